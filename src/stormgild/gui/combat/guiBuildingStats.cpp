/*
 * Shows defence and hit points of one action point as two text rows that a timer keeps current.
 * onAdd builds the rows and starts the timer; each tick reads both values, formats them with
 * statText and writes them through setRowValue. setBuilding only swaps the action point, so new
 * values appear with the next tick while the timer runs. Without an action point the last texts
 * stay.
 */
#include "stormgild/gui/combat/guiBuildingStats.h"

#include "stormgild/battle/actionPointLocation.h"
#include "stormgild/gui/kit/callbackTimer.h"
#include "stormgild/utility/languageParser.h"

#include <cstdio>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiBuildingStats);

namespace
{
const char* const kHitPointsKey = "stats_hitpoints";
const char* const kDefenceKey = "stats_defence_title";
// The rows stand 15 pixels apart from y 15 down.
constexpr S32 kFirstRowY = 15;
constexpr S32 kRowStep = 15;
} // namespace

GuiBuildingStats::GuiBuildingStats() = default;
GuiBuildingStats::~GuiBuildingStats() = default;

bool GuiBuildingStats::onAdd()
{
   SimObjectPtr<GuiBuildingStats> self = this;
   if (!Parent::onAdd())
      return false;
   // The order of the two calls decides the places: the first row goes to y 15, the second to y
   // 30.
   addStatRow(kHitPointsKey, "vexa/client/gui/combat/images/squad_stat_hitpoints");
   if (self)
      addStatRow(kDefenceKey, "vexa/client/gui/combat/images/squad_stat_defence");
   if (!self)
      return true;
   // The timer must be attached first, because the next two lines work through mRefreshTimer.
   CallbackTimer::attachToOwner(new CallbackTimer(this), mRefreshTimer);
   mRefreshTimer->setTickCallback(&GuiBuildingStats::onTimerTick);
   mRefreshTimer->setTicking(true);
   return true;
}

void GuiBuildingStats::onRemove()
{
   deleteStatRows(mRows);
   mRefreshTimer.reset();
   Parent::onRemove();
}

void GuiBuildingStats::setBuilding(ActionPointLocation* actionPoint)
{
   mActionPoint = actionPoint;
}

ActionPointLocation* GuiBuildingStats::getBuilding() const
{
   return mActionPoint;
}

void GuiBuildingStats::addStatRow(const std::string& key, const std::string& iconPath)
{
   StatRow row;
   const std::string tooltip = LanguageParser::getInstance()->findPhrase(key);
   if (!buildStatRow(*this, Point2I(mNextX, mNextY), "", tooltip, iconPath, row))
      return;
   storeStatRow(mRows, key, row, mNextX, mNextY, kFirstRowY, kRowStep);
}

const StatRow* GuiBuildingStats::getRow(const std::string& key) const
{
   return findStatRow(mRows, key);
}

std::string GuiBuildingStats::getRowValue(const std::string& key) const
{
   return statRowText(getRow(key));
}

void GuiBuildingStats::setRowValue(const std::string& key, const std::string& text)
{
   const StatRow* row = getRow(key);
   if (!row || !row->text)
      return;
   // The test looks at the first character, so 0.4, formatted as "0", also shows "-", while 0.6 is
   // rounded to "1" and shown.
   const std::string shown = !text.empty() && text[0] == '0' ? "-" : text;
   row->text->setText(shown.c_str(), U32(shown.size()));
}

void GuiBuildingStats::setTimerActive(bool on)
{
   if (mRefreshTimer)
      mRefreshTimer->setTicking(on);
}

bool GuiBuildingStats::isTimerActive() const
{
   return mRefreshTimer && mRefreshTimer->isTicking();
}

std::string GuiBuildingStats::statText(F32 value)
{
   if (value < 0.0f)
      return "-";
   char buffer[32];
   std::snprintf(buffer, sizeof(buffer), "%.0f", F64(value));
   return buffer;
}

void GuiBuildingStats::onTimerTick()
{
   ActionPointLocation* actionPoint = mActionPoint;
   if (!actionPoint)
      return;
   // The pair holds defence first and hit points second, the reverse of the order of the rows.
   const auto [defence, hitPoints] =
       static_cast<GUIBuildingListener*>(actionPoint)->getArmourAndHealth();
   setRowValue(kDefenceKey, statText(defence));
   setRowValue(kHitPointsKey, statText(hitPoints));
}
} // namespace Thaumarchs
