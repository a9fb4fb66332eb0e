// The deployed army frame and its slots. Scripts may run from any
// registration, addition or army-list call (a pane's onAdd, a list's
// selection): the frame holds its children by safe pointers and checks
// itself after each such call.
#include "stormgild/gui/assembly/guiAssemblyDeployedFrame.h"

#include "console/console.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/singlePlayerMission.h"
#include "stormgild/gui/armyHq/armyHqSupport.h"
#include "stormgild/gui/armyHq/guiArmyList.h"
#include "stormgild/gui/assembly/assemblyExits.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/unit/wave.h"

#include <string>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiAssemblyDeployedUnit);
IMPLEMENT_CONOBJECT(GuiAssemblyDeployedFrame);

using ArmyHqPanes::armyHqPicture;
using ArmyHqPanes::findPane;
using ArmyHqPanes::unitIconPicture;

namespace
{
constexpr Point2I kSlotExtent(60, 60);
constexpr const char* kDefaultExpedition = "$Pref::Assembly::defaultExpedition";

GameServer::Match* currentMatch()
{
   return GameServer::ServerCoupling::getInstance()->getMatch();
}

// The local player's first wave, or null with a line saying what is missing.
Wave* localFirstWave(GameServer::Match* match)
{
   // The chain is followed link by link and each step tolerates a null before it, so the message
   // names the first link that is missing.
   GameServer::MatchPlayer* local = match ? match->getPlayer(0) : nullptr;
   Wave* wave = local ? local->getWave(0) : nullptr;
   if (!wave)
      Con::errorf("Assembly: %s.", !match   ? "no match"
                                   : !local ? "the match has no local player"
                                            : "the local player has no wave");
   return wave;
}

void setMarkup(GuiMLTextCtrl* text, const std::string& markup)
{
   if (text)
      text->setText(markup.c_str(), U32(markup.size()));
}

GuiMLTextCtrl* buildText(GuiControl* parent, Point2I position, Point2I extent, const char* profile)
{
   auto* text = new GuiMLTextCtrl;
   text->setPosition(position);
   text->setExtent(extent);
   // Without a profile name no field is passed, so the text keeps whatever profile the control
   // gets by itself.
   if (!profile)
      return buildScreenChild(parent, text, nullptr);
   return buildScreenChild(parent, text, nullptr, {{"profile", profile}});
}
} // namespace

// Cuts at every single space or tab, so an empty piece between or after separators counts as the
// id 0. The text "12 7 " gives 12, 7 and 0: after the last space start equals the length, the
// piece is empty and strtol answers 0. Callers must cope with such extra zeros; null or empty text
// gives no ids.
std::vector<S32> splitExpedition(const char* text)
{
   std::vector<S32> ids;
   const std::string all = text ? text : "";
   size_t start = 0;
   if (all.empty())
      return ids;
   while (true)
   {
      const size_t end = all.find_first_of(" \t", start);
      const std::string piece = all.substr(start, end == std::string::npos ? end : end - start);
      ids.push_back(S32(std::strtol(piece.c_str(), nullptr, 10)));
      if (end == std::string::npos)
         return ids;
      start = end + 1;
   }
}

// --- the slots ----------------------------------------------------------------------------------

bool GuiAssemblyDeployedUnit::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mActive = true;
   mTooltipWhenInactive = false;
   // The empty-slot background; removeUnit puts the same picture back when the unit leaves.
   mImageTexture.setFromFile(armyHqPicture("unit_empty_frame_background").c_str(), &GFXDefaultGUIProfile);
   mFrameTexture.setFromFile(armyHqPicture("unit_frame").c_str(), &GFXDefaultGUIProfile);
   mSelectedFrameTexture.setFromFile(armyHqPicture("unit_frame_d").c_str(), &GFXDefaultGUIProfile);
   mHoverFrameTexture.setFromFile(armyHqPicture("unit_frame_h").c_str(), &GFXDefaultGUIProfile);
   mPressedFrameTexture.setFromFile(armyHqPicture("unit_frame_p").c_str(), &GFXDefaultGUIProfile);
   return true;
}

GuiAssemblyDeployedFrame* GuiAssemblyDeployedUnit::owner() const
{
   // Null when the slot lies in any other kind of parent, so each caller tests the answer.
   return dynamic_cast<GuiAssemblyDeployedFrame*>(getParent());
}

// The picture from the game server's icon name (nothing for a refused
// name) and the name as plain text in the tooltip's markup.
void GuiAssemblyDeployedUnit::showPicture(const std::string& icon, const std::string& name)
{
   const std::string picture = unitIconPicture(icon);
   // Cleared before loading, so a refused icon name does not leave the previous occupant's picture
   // in the slot.
   mImageTexture = nullptr;
   if (!picture.empty())
      mImageTexture.setFromFile(picture.c_str(), &GFXDefaultGUIProfile);
   setTooltip("<spush><color:9ed5ff>" + neutraliseMLText(name) + "<spop>");
}

void GuiAssemblyDeployedUnit::setThaumarch(const std::shared_ptr<ArmyHq::ThaumarchInterface>& hero)
{
   mThaumarch = hero;
   if (hero)
      showPicture(hero->getIconName(), hero->getName());
}

void GuiAssemblyDeployedUnit::setUnit(const std::shared_ptr<ArmyHq::ArmyUnitInterface>& unit)
{
   // A slot that holds the hero refuses units, and a null unit leaves the slot as it is;
   // removeUnit is the way to empty it.
   if (mThaumarch || !unit)
      return;
   mUnit = unit;
   showPicture(unit->getIconName(), unit->getName());
}

void GuiAssemblyDeployedUnit::removeUnit()
{
   if (!mUnit)
      return;
   // The local pointer keeps the unit alive for its type id after the slot has let go of it. The
   // slot is emptied before the army list is told, so scripts run by the list find it empty, and
   // no member is touched after that call.
   const std::shared_ptr<ArmyHq::ArmyUnitInterface> unit = std::move(mUnit);
   mUnit = nullptr;
   clearTooltip();
   mImageTexture.setFromFile(armyHqPicture("unit_empty_frame_background").c_str(), &GFXDefaultGUIProfile);
   if (auto* list = findPane<GuiArmyList>("GUI_L_ArmyList"))
      list->unitRemovedFromDeployed(unit->getTypeId());
}

void GuiAssemblyDeployedUnit::onMouseUp(const GuiEventInfo& event)
{
   SimObjectPtr<GuiAssemblyDeployedUnit> self = this;
   // An inactive slot skips the button's own handling but can still be selected.
   if (mActive)
      Parent::onMouseUp(event);
   if (!self)
      return;
   if (GuiAssemblyDeployedFrame* frame = owner())
      frame->selectSlot(this);
}

void GuiAssemblyDeployedUnit::onMouseEnter(const GuiEventInfo& event)
{
   SimObjectPtr<GuiAssemblyDeployedUnit> self = this;
   Parent::onMouseEnter(event);
   // Only a unit has a cost to preview; hovering over the hero's slot or an empty one leaves the
   // meter alone.
   if (self && mUnit)
      if (GuiAssemblyDeployedFrame* frame = owner())
         frame->setHoverCost(mUnit->getUnitCost());
}

void GuiAssemblyDeployedUnit::onMouseLeave(const GuiEventInfo& event)
{
   SimObjectPtr<GuiAssemblyDeployedUnit> self = this;
   Parent::onMouseLeave(event);
   if (self)
      if (GuiAssemblyDeployedFrame* frame = owner())
         frame->setHoverCost(0);
}

void GuiAssemblyDeployedUnit::onRightMouseUp(const GuiEventInfo&)
{
   SimObjectPtr<GuiAssemblyDeployedUnit> self = this;
   // Does nothing for the hero, who is not a unit. The frame's total is summed again afterwards,
   // because removeUnit itself does not touch the meter.
   removeUnit();
   if (self)
      if (GuiAssemblyDeployedFrame* frame = owner())
         frame->updateSize();
}

// --- building -----------------------------------------------------------------------------------

bool GuiAssemblyDeployedFrame::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiAssemblyDeployedFrame> self = this;
   const std::string title = "<just:center>" + screenPhrase("lobby_armyhq_expedition_title");
   mTitleText = buildText(this, Point2I(0, 10), Point2I(230, 15), "gui_profile_medium_ml_text");
   setMarkup(mTitleText, title);
   // Both builders answer false only when the frame has been deleted, so bool(self) is false here.
   // The || order keeps buildTexts from running on a deleted frame.
   if (!self || !buildSlots() || !buildTexts())
      return bool(self);
   // While this is false, canStart and startBattle accept an expedition without units.
   mUnitsRequired = false;
   return true;
}

// Six slots in two rows from (25, 30), 60 apart, then (55, 150) and the
// hero's slot at (115, 150).
bool GuiAssemblyDeployedFrame::buildSlots()
{
   SimObjectPtr<GuiAssemblyDeployedFrame> self = this;
   std::vector<Point2I> places;
   // y takes 30 and 90, x takes 25, 85 and 145, which makes six places; the two below bring them
   // to eight. The hero's place must stay last, because loadDefaultExpedition puts the hero into
   // mSlots.back().
   for (S32 y = 30; y < 150; y += 60)
      for (S32 x = 25; x < 205; x += 60)
         places.emplace_back(x, y);
   places.emplace_back(55, 150);
   places.emplace_back(115, 150);
   for (const Point2I& place : places)
   {
      auto* slot = new GuiAssemblyDeployedUnit;
      slot->setExtent(kSlotExtent);
      slot->setPosition(place);
      // Kept in a local first: mSlots belongs to the frame and may be touched only once self is
      // known to be alive.
      SimObjectPtr<GuiAssemblyDeployedUnit> built = buildScreenChild(this, slot, nullptr);
      if (!self)
         return false;
      // A slot deleted while being built is stored as null, which keeps the order of the places;
      // loops over mSlots therefore test each entry.
      mSlots.push_back(built);
   }
   return true;
}

bool GuiAssemblyDeployedFrame::buildTexts()
{
   SimObjectPtr<GuiAssemblyDeployedFrame> self = this;
   auto* meter = new GuiFramedProgressBar;
   meter->setPosition(Point2I(16, 228));
   meter->setExtent(Point2I(200, 32));
   GameServer::Match* match = currentMatch();
   Wave* wave = localFirstWave(match);
   // Without a wave the limit is 0, so on a meter that is not reversed a unit with a positive cost
   // cannot be afforded.
   meter->mMaxValue = wave ? wave->getMaxCost() : 0;
   mMeter = buildScreenChild(this, meter, nullptr);
   if (!self)
      return false;
   mSizePrefix = "<just:left>" + screenPhrase("assembly_expedition_size_text") + "<just:right>";
   mSizeText = buildText(this, Point2I(16, 210), Point2I(196, 10), nullptr);
   if (!self)
      return false;
   // Needs both the meter and the prefix, so it comes after them; it writes the first total, 0
   // against the meter's limit, while the slots are empty.
   updateSize();
   mHealthLine = screenPhrase("assembly_expedition_health") + ": ";
   // Fetched again, because building the controls may have run scripts that ended or replaced the
   // match.
   match = currentMatch();
   // One icon per point, capped at 64 so that a large value cannot blow up the markup: 3 gives
   // three icons, 200 gives 64. Any other kind of match, or none, shows the label alone.
   if (auto* mission = dynamic_cast<GameServer::SinglePlayerMission*>(match))
      for (U32 point = 0; point < std::min<U32>(mission->mMissionExtra, 64); ++point)
         mHealthLine += "<bitmap:vexa/client/gui/lobby/images/status_online> ";
   mHealthText = buildText(this, Point2I(10, 248), Point2I(256, 64), nullptr);
   setMarkup(mHealthText, mHealthLine);
   return bool(self);
}

// --- the expedition -----------------------------------------------------------------------------

std::vector<std::shared_ptr<ArmyHq::ArmyUnitInterface>> GuiAssemblyDeployedFrame::getDeployedUnits() const
{
   // Units come in slot order, which is also the order in which startBattle adds them to the wave.
   // The hero is not among them.
   std::vector<std::shared_ptr<ArmyHq::ArmyUnitInterface>> units;
   for (GuiAssemblyDeployedUnit* slot : mSlots)
      if (slot && slot->getUnit())
         units.push_back(slot->getUnit());
   return units;
}

bool GuiAssemblyDeployedFrame::canAfford(S32 size) const
{
   if (!mMeter)
      return false;
   // A reversed meter compares the cost with its value alone and strictly: at value 50 a cost of
   // 49 passes and 50 does not. The normal meter below allows an exact fit: 30 used of 50 takes a
   // cost of 20 but not 21.
   if (mMeter->mReversed)
      return size < mMeter->mValue;
   return mMeter->mValue + size <= mMeter->mMaxValue;
}

bool GuiAssemblyDeployedFrame::addUnit(const std::shared_ptr<ArmyHq::ArmyUnitInterface>& unit)
{
   // Only fills the first empty slot. The caller has to tell the army list and call updateSize, as
   // loadDefaultExpedition does; until then canAfford still reckons with the old total.
   if (!unit || S32(getDeployedUnits().size()) >= MaxUnits || !canAfford(unit->getUnitCost()))
      return false;
   for (GuiAssemblyDeployedUnit* slot : mSlots)
      if (slot && slot->isEmpty())
      {
         slot->setUnit(unit);
         return true;
      }
   return false;
}

void GuiAssemblyDeployedFrame::updateSize()
{
   if (!mMeter)
      return;
   // Summed afresh from the slots rather than adjusted, so a missed step cannot make the total
   // drift. Units costing 10 and 15 under a limit of 50 show as 25/50.
   S32 size = 0;
   for (const auto& unit : getDeployedUnits())
      size += unit->getUnitCost();
   mMeter->mValue = size;
   setMarkup(mSizeText, mSizePrefix + std::to_string(size) + "/" + std::to_string(mMeter->mMaxValue));
}

void GuiAssemblyDeployedFrame::setPendingCost(S32 cost)
{
   if (mMeter)
      mMeter->mPendingValue = cost;
}

void GuiAssemblyDeployedFrame::setHoverCost(S32 cost)
{
   // Changes the preview only; mValue, and with it canAfford, stays as it was.
   if (mMeter)
      mMeter->mPreviewValue = cost;
}

void GuiAssemblyDeployedFrame::selectSlot(GuiAssemblyDeployedUnit* selected)
{
   bool shown = false;
   for (GuiAssemblyDeployedUnit* slot : mSlots)
      if (slot)
      {
         // Clicking an empty slot clears the selection everywhere and leaves shown false, so the
         // army list is not told.
         const bool on = slot == selected && !slot->isEmpty();
         slot->setSelected(on);
         shown |= on;
      }
   auto* list = findPane<GuiArmyList>("GUI_L_ArmyList");
   if (!shown || !list)
      return;
   // selected is one of the frame's own filled slots here, since shown is true; a filled slot
   // without a unit holds the hero. The list comes last because its selection may run scripts.
   if (selected->getUnit())
      list->onSquadSelected(selected->getUnit());
   else
      list->onThaumarchSelected();
}

void GuiAssemblyDeployedFrame::loadDefaultExpedition()
{
   const std::vector<S32> ids = splitExpedition(Con::getVariable(kDefaultExpedition));
   SimObjectPtr<GuiAssemblyDeployedFrame> self = this;
   SimObjectPtr<GuiArmyList> list = findPane<GuiArmyList>("GUI_L_ArmyList");
   if (!list)
      return;
   // The hero goes in before the units, so that addUnit does not find his slot empty and fill it.
   if (auto hero = list->getThaumarch(); hero && !mSlots.empty() && mSlots.back())
      mSlots.back()->setThaumarch(hero);
   for (S32 id : ids)
   {
      // The list calls of the previous round may have deleted the frame or the list.
      if (!self || !list)
         return;
      auto unit = list->findUnit(id);
      // The list hears of a unit only after addUnit has really placed it; unknown ids and units
      // that may not be deployed or do not fit are passed over, and the loop goes on.
      if (unit && list->canDeploy(id) && canAfford(unit->getUnitCost()) && addUnit(unit))
         list->unitAddedToDeployed(id);
      // Needed in every round, because the next canAfford reads the meter. With a limit of 50 and
      // costs 30, 30 and 20, the second unit is refused at 60 and the third still fits at exactly
      // 50.
      updateSize();
   }
}

// --- the start ----------------------------------------------------------------------------------

bool GuiAssemblyDeployedFrame::alreadySent() const
{
   // Sent counts only for the same match in the same state: once the match is deleted or its state
   // changes, the expedition may be sent again.
   return mSentIn && mSentIn->mState == mSentState;
}

bool GuiAssemblyDeployedFrame::canStart() const
{
   return (!isEmpty() || !mUnitsRequired) && !alreadySent();
}

bool GuiAssemblyDeployedFrame::startBattle()
{
   SimObjectPtr<GameServer::Match> match = currentMatch();
   if (!match)
   {
      retreatFromAssembly();
      return false;
   }
   if (alreadySent())
   {
      Con::errorf("Assembly: the expedition has been sent already.");
      return false;
   }
   logItemChanges(match);
   const auto units = getDeployedUnits();
   // The match is tested again after the logging, which may have outlived it.
   Wave* wave = match ? localFirstWave(match) : nullptr;
   if ((units.empty() && mUnitsRequired) || !wave)
      return false;
   // Each id is followed by a space, so units 12 and 7 are saved as "12 7 "; loadDefaultExpedition
   // reads this back through splitExpedition. Starting without units saves an empty text.
   std::string saved;
   for (const auto& unit : units)
   {
      wave->addUnit(unit->getTypeId());
      saved += std::to_string(unit->getTypeId()) + " ";
   }
   Con::setVariable(kDefaultExpedition, saved.c_str());
   // Match and state are noted before sendWaves, since scripts run by the sending may delete the
   // frame; no member is touched afterwards.
   mSentIn = match;
   mSentState = match->mState;
   match->sendWaves();
   return true;
}
} // namespace Thaumarchs
