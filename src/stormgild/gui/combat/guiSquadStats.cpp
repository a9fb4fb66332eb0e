/*
 * Shows the statistics of one unit and its squad as two columns of rows, each with an icon, a
 * value text and a hot spot for the tooltip. Setting a unit rebuilds the tooltips and makes the
 * next timer tick refresh the values; later ticks compute them again from the squad's present
 * units. Rows are stored under plain keys, while tooltip phrases are looked up under a key that
 * differs for spirits. The timer starts only after the rows exist, and onRemove takes both down
 * before the base class is removed.
 */
#include "stormgild/gui/combat/guiSquadStats.h"

#include "platform/platformString.h"
#include "stormgild/gui/kit/callbackTimer.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/unit/damageReduction.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/utility/languageParser.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiSquadStats);

// Static, so the last unit count and defence seen are shared by all panels of this class.
S32 GuiSquadStats::sLastUnitCount = 0;
F32 GuiSquadStats::sLastDefenceValue = 0.0f;

namespace
{
const char* const kStatIconFolder = "vexa/client/gui/combat/images/";
// The rows in the order they are made: four down the left column, four
// down the right.
const char* const kStatRowKeys[][2] = {
   {"stats_hitpoints", "squad_stat_hitpoints"}, {"stats_defence", "squad_stat_defence"},
   {"stats_morale", "squad_stat_morale"},       {"stats_moraleregen", "squad_stat_moraleregen"},
   {"stats_melee", "squad_stat_melee"},         {"stats_range", "squad_stat_range"},
   {"stats_rangedist", "squad_stat_rangedist"}, {"stats_speed", "squad_stat_speed"},
};
constexpr S32 kStatRowsPerColumn = 4;
constexpr S32 kStatSecondColumnX = 56;
constexpr S32 kStatFirstRowY = 7;
constexpr S32 kStatRowStep = 14;
// The icon is 16 wide, so the text starts 2 pixels to the right of it.
constexpr S32 kStatTextOffset = 18;
const Point2I kStatIconExtent(16, 14);
const Point2I kStatTextExtent(40, 20);
const char* const kStatGreen = "<color:4bbd2d>";
const char* const kStatWhite = "<color:ffffff>";

std::string statPhrase(const std::string& key)
{
   return LanguageParser::getInstance()->findPhrase(key);
}

// The phrase with its placeholders filled in order.
std::string statPhraseWith(const std::string& key, std::initializer_list<std::string> arguments)
{
   LocalizedText text(LanguageParser::getInstance(), key);
   for (const std::string& argument : arguments)
      text.addArg(argument);
   return text.format();
}

// A float as a standard stream writes it ("12.5", "30", "0.1").
std::string streamedStat(F32 value)
{
   std::ostringstream text;
   text << value;
   return text.str();
}

// The value in a 32-byte buffer, by a printf format.
std::string printedStat(const char* format, F64 value)
{
   char buffer[32];
   // The format also rounds: "%.0f" turns 37.6 into "38". A result longer than 31 characters is
   // cut.
   std::snprintf(buffer, sizeof(buffer), format, value);
   return buffer;
}
} // namespace

GuiSquadStats::GuiSquadStats() = default;
GuiSquadStats::~GuiSquadStats() = default;

bool GuiSquadStats::onAdd()
{
   // Adding a row may run scripts that delete this panel, so it is tested before each row and
   // before the timer is made.
   SimObjectPtr<GuiSquadStats> self = this;
   if (!Parent::onAdd())
      return false;
   for (const auto& [key, icon] : kStatRowKeys)
      if (self)
         addStatRow(key, "", std::string(kStatIconFolder) + icon);
   if (!self)
      return true;
   // Comes after the rows, so that no tick runs before they are there.
   CallbackTimer::attachToOwner(new CallbackTimer(this), mRefreshTimer);
   mRefreshTimer->setTickCallback(&GuiSquadStats::onTimerTick);
   mRefreshTimer->setTicking(true);
   return true;
}

void GuiSquadStats::onRemove()
{
   deleteStatRows(mRows);
   // The timer calls back into this panel, so it has to go before the base class takes the panel
   // down.
   mRefreshTimer.reset();
   Parent::onRemove();
}

std::string GuiSquadStats::phraseKey(const std::string& key) const
{
   // For a spirit "stats_morale" becomes "spirit_stats_morale"; without a unit the key stays
   // plain. Use the result for phrases only, as the rows are stored under the plain key.
   return mUnit && mUnit->isSpirit() ? "spirit_" + key : key;
}

std::string GuiSquadStats::tooltipText(const std::string& key, const std::string& body) const
{
   // Each phrase needs a second one for its title: "stats_speed" goes with "stats_speed_title".
   // The white tag ends the title's colour before the body.
   return "<color:9ed5ff>" + statPhrase(key + "_title") + "\n" + kStatWhite + body;
}

bool buildStatRow(GuiControl& panel, const Point2I& origin, const std::string& initialText,
                  const std::string& tooltip, const std::string& iconPath, StatRow& row)
{
   // A reference cannot show that its object was deleted, so a safe pointer watches the panel
   // through the steps below.
   SimObjectPtr<GuiControl> self = &panel;
   auto* text = new GuiMLTextTooltipCtrl;
   setScreenField(text, "profile", "gui_profile_small_modal_ml_text");
   text->setPosition(Point2I(origin.x + kStatTextOffset, origin.y));
   text->setExtent(kStatTextExtent);
   text->setText(initialText.c_str(), U32(initialText.size()));
   // The text is empty when registration failed; the row is then built on without it.
   row.text = registerOrDelete(text);
   if (!self)
      return false;
   if (row.text)
   {
      row.text->setTooltip(tooltip);
      panel.addObject(row.text);
      if (!self)
         return false;
   }

   auto* icon = new GuiBitmapCtrl;
   setScreenField(icon, "profile", "gui_profile_default");
   icon->setBitmap(iconPath.c_str(), false);
   icon->setExtent(kStatIconExtent);
   icon->setPosition(origin);
   row.icon = adoptChild(&panel, icon);
   if (!self)
      return false;

   // The icon gets no tooltip of its own. This control of the same size carries it, and is added
   // after the icon so that it lies on top and receives the pointer.
   auto* hotSpot = new GuiCtrlWithTooltip;
   hotSpot->setPosition(origin);
   hotSpot->setExtent(kStatIconExtent);
   if (registerOrDelete(hotSpot) && self)
   {
      hotSpot->setTooltip(tooltip);
      panel.addObject(hotSpot);
      row.hotSpot = hotSpot;
   }
   // False means that the panel is gone. A row that lacks a control still counts as built, so
   // users of a row test each pointer.
   return bool(self);
}

void GuiSquadStats::addStatRow(const std::string& key, const std::string& initialText,
                               const std::string& iconPath)
{
   const std::string phraseId = phraseKey(key);
   // No defence is known when the row is made, so the phrase gets a green 0 in its placeholder
   // until updateRowTooltip fills in a real figure.
   const std::string body = phraseId == "stats_defence"
                               ? statPhraseWith(phraseId, {std::string(kStatGreen) + "0", kStatWhite})
                               : statPhrase(phraseId);
   StatRow row;
   // On false this object no longer exists, so its members must not be touched.
   if (!buildStatRow(*this, Point2I(mNextX, mNextY), initialText, tooltipText(phraseId, body), iconPath, row))
      return;
   storeStatRow(mRows, key, row, mNextX, mNextY, kStatFirstRowY, kStatRowStep);
}

void storeStatRow(StatRows& rows, const std::string& key, const StatRow& row, S32& x, S32& y, S32 firstY,
                  S32 step)
{
   rows[key] = row;
   // The fourth row moves the next position to the top of the second column, so rows five to eight
   // stand at x 56 and y 7, 21, 35 and 49. The count is the size of the map, so each row needs a
   // key of its own.
   if (rows.size() == kStatRowsPerColumn)
   {
      y = firstY;
      x = kStatSecondColumnX;
   }
   else
      y += step;
}

const StatRow* findStatRow(const StatRows& rows, const std::string& key)
{
   auto found = rows.find(key);
   return found == rows.end() ? nullptr : &found->second;
}

std::string statRowText(const StatRow* row)
{
   // An unknown key and a deleted text control both read as an empty string.
   return row && row->text ? row->text->getText() : "";
}

void deleteStatRows(StatRows& rows)
{
   StatRows held;
   // The caller's map is emptied first, so code that runs during the deletions finds no rows.
   held.swap(rows);
   for (auto& [key, row] : held)
      deleteParts(row.text, row.icon, row.hotSpot);
}

const StatRow* GuiSquadStats::getRow(const std::string& key) const { return findStatRow(mRows, key); }

std::string GuiSquadStats::getRowValue(const std::string& key) const { return statRowText(getRow(key)); }

void GuiSquadStats::setRowText(StatRow& row, const std::string& text)
{
   if (row.text)
      row.text->setText(text.c_str(), U32(text.size()));
}

void GuiSquadStats::setRowValue(const std::string& key, const std::string& value)
{
   auto found = mRows.find(key);
   if (found == mRows.end())
      return;
   // Works on the printed text: "0", "0.00" and text that is no number, such as "-", all show as a
   // dash.
   if (strToFloat(value.c_str()) == 0.0f)
   {
      setRowText(found->second, "-");
      return;
   }
   setRowText(found->second, value);
   // Read back from the rounded text, so a change from 12.1 to 12.4 stays 12 and does not rebuild
   // the tooltip.
   const F32 defence = F32(std::atof(value.c_str()));
   if (phraseKey(key) == "stats_defence" && defence != sLastDefenceValue)
   {
      sLastDefenceValue = defence;
      updateRowTooltip(key, defence, 0, 0);
   }
}

void GuiSquadStats::updateRowTooltip(const std::string& key, F32 value, S32 count, S32 total)
{
   auto found = mRows.find(key);
   if (found == mRows.end())
      return;
   // The tests below use the key after the spirit prefix is added, so a spirit's melee and range
   // phrases are shown without numbers. The meaning of value depends on the row: defence for the
   // defence row, the damage of the full squad for melee and range, and unused for the others.
   const std::string phraseId = phraseKey(key);
   std::string body;
   if (phraseId == "stats_defence" || phraseId == "spirit_stats_defence")
      body = statPhraseWith(phraseId, {kStatGreen + defencePercentText(computeDamageReduction(
                                              value, currentDefenceCurve())),
                                  kStatWhite});
   else if (phraseId == "stats_melee" || phraseId == "stats_range")
      body = statPhraseWith(phraseId, {kStatGreen + std::to_string(count),
                                  kStatGreen + std::to_string(total) + kStatWhite, kStatGreen + streamedStat(value)});
   else
      body = statPhrase(phraseId);
   const std::string tooltip = tooltipText(phraseId, body);
   StatRow& row = found->second;
   if (row.text)
      row.text->setTooltip(tooltip);
   if (row.hotSpot)
      row.hotSpot->setTooltip(tooltip);
}

Unit* GuiSquadStats::getUnit() const
{
   return mUnit;
}

void GuiSquadStats::setUnit(Unit* unit)
{
   // Must be set before the tooltips are built, because phraseKey reads it to choose between plain
   // and spirit phrases.
   mUnit = unit;
   const F32 defence = unit ? unit->getDefence() : 0.0f;
   updateRowTooltip("stats_hitpoints", 0.0f, 0, 0);
   updateRowTooltip("stats_defence", defence, 0, 0);
   updateRowTooltip("stats_morale", 0.0f, 0, 0);
   updateRowTooltip("stats_moraleregen", 0.0f, 0, 0);
   Squad* squad = unit ? unit->getSquad() : nullptr;
   if (squad)
   {
      const S32 count = S32(squad->getUnitCount());
      const S32 total = squad->getInitialUnitCount();
      // The tooltip tells the damage at full strength, the row that of the present units. With 5
      // damage per unit and 8 of 10 units left, the tooltip gets 8, 10 and 50, while refreshValues
      // writes 40 into the row.
      updateRowTooltip("stats_melee", unit->getMeleeDamage() * F32(total), count, total);
      updateRowTooltip("stats_range", unit->getRangedDamage() * F32(total), count, total);
   }
   else
   {
      updateRowTooltip("stats_melee", 0.0f, 0, 0);
      updateRowTooltip("stats_range", 0.0f, 0, 0);
   }
   updateRowTooltip("stats_rangedist", 0.0f, 0, 0);
   updateRowTooltip("stats_speed", 0.0f, 0, 0);
   // Puts the elapsed time at the limit, so the next tick refreshes the rows without waiting a
   // whole interval.
   mRefreshElapsed = RefreshInterval;
}

void GuiSquadStats::clear()
{
   // The dashes stay, because refreshValues returns early once the unit is dropped. The tooltips
   // are left as they were.
   for (auto& [key, row] : mRows)
      setRowText(row, "-");
   mUnit = nullptr;
}

void GuiSquadStats::setRefreshing(bool on)
{
   // There is no timer before onAdd has made it or after onRemove; the call then does nothing.
   if (mRefreshTimer)
      mRefreshTimer->setTicking(on);
}

void GuiSquadStats::onTimerTick()
{
   mRefreshElapsed += ITickable::TickSec;
   if (mRefreshElapsed < RefreshInterval)
      return;
   mRefreshElapsed -= 1.0f;
   refreshValues();
}

void GuiSquadStats::refreshValues()
{
   // When the unit or its squad is gone, the rows keep their last values until clear or another
   // unit replaces them.
   Unit* unit = mUnit;
   Squad* squad = unit ? unit->getSquad() : nullptr;
   if (!squad)
      return;
   const std::vector<Unit*> units = squad->getUnits();
   const S32 n = S32(units.size());
   F32 hp = 0.0f;
   // Negative damage counts as none: units of 100 hit points with damage 20, -5 and 0 add up to 80
   // + 100 + 100 = 280.
   for (Unit* member : units)
      hp += member->getHitPoints() - std::max(member->getDamageLevel(), 0.0f);
   if (n != sLastUnitCount)
   {
      // The melee and range tooltips contain the unit count, so a change rebuilds them through
      // setUnit. That also makes the next tick refresh again; the count is stored first, so that
      // refresh finds it unchanged unless another unit was lost.
      sLastUnitCount = n;
      setUnit(unit);
   }
   setRowValue("stats_defence", printedStat("%.0f", unit->getDefence()));
   setRowValue("stats_hitpoints", printedStat("%.0f", hp));
   setRowValue("stats_melee", printedStat("%.0f", unit->getMeleeDamage() * F32(n)));
   if (squad->hasMorale())
   {
      // The squad keeps its morale as a loss: a maximum of 100 with 35 lost shows 65.
      const F32 morale = squad->getMaxMorale() - squad->getMoraleLoss();
      setRowValue("stats_morale", morale == 0.0f ? "-" : printedStat("%.0f", morale));
   }
   else if (squad->isLocalPlayerSquad())
   {
      // The phrase itself, without the test for 0.
      auto morale = mRows.find("stats_morale");
      if (morale != mRows.end())
         setRowText(morale->second, statPhrase("sign_infinity"));
   }
   else
      setRowValue("stats_morale", "-");
   setRowValue("stats_range", printedStat("%.0f", unit->getRangedDamage() * F32(n)));
   // The number of decimals decides what counts as zero: a speed of 0.004 prints as "0.00" and
   // becomes a dash.
   setRowValue("stats_speed", printedStat("%.2f", unit->getSpeed()));
   // Shown times 100, so a regeneration of 0.05 reads 5.
   setRowValue("stats_moraleregen", printedStat("%.0f", squad->getMoraleRegen() * 100.0f));
   setRowValue("stats_rangedist", printedStat("%.1f", unit->getRangedDistance()));
}
} // namespace Thaumarchs
