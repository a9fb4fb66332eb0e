// The deployed army of a single-player mission, "AssemblyDeployedFrame":
// eight slots (six in two rows, two under them; the last is the hero's), a
// capacity meter of the expedition size against what the local player's
// first wave allows, the size as text and the expedition's health. Units
// come from the army list (its squad entries call addUnit, then
// updateSize), from the saved default expedition, and leave by a right
// click on their slot. The start turns the slots into the first wave and
// sends the set-up once per assembly.
//
// Without a local player or wave the meter's maximum is 0 and the start
// sends nothing (a console line says why). Names from the game server go
// into markup neutralised; unit pictures only under the unit icon folder.
// Main thread only; the army list and the match are looked up at each use.
#pragma once

#include "stormgild/gameserver/army/armyHq.h"
#include "stormgild/gui/buttons/guiLightweightButton.h"
#include "stormgild/gui/kit/guiFramedProgressBar.h"
#include "stormgild/gui/kit/guiResizableBox.h"

#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs
{
namespace GameServer
{
class Match;
}
class GuiAssemblyDeployedFrame;

// "$Pref::Assembly::defaultExpedition" and its like: the text cut at every
// space and tab, each piece read as a decimal integer (an empty piece as 0).
std::vector<S32> splitExpedition(const char* text);

// One slot: a unit, the hero (last slot only) or nothing.
class GuiAssemblyDeployedUnit : public GuiGeneralButton
{
public:
   typedef GuiGeneralButton Parent;
   DECLARE_CONOBJECT(GuiAssemblyDeployedUnit);

   bool onAdd() override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   void onRightMouseUp(const GuiEventInfo& event) override;

   void setThaumarch(const std::shared_ptr<ArmyHq::ThaumarchInterface>& hero);
   void setUnit(const std::shared_ptr<ArmyHq::ArmyUnitInterface>& unit);
   // Gives the unit back to the army list and empties the slot.
   void removeUnit();
   void setSelected(bool selected) { mSelected = selected; }
   const std::shared_ptr<ArmyHq::ArmyUnitInterface>& getUnit() const { return mUnit; }
   const std::shared_ptr<ArmyHq::ThaumarchInterface>& getThaumarch() const { return mThaumarch; }
   bool isEmpty() const { return !mUnit && !mThaumarch; }

private:
   GuiAssemblyDeployedFrame* owner() const;
   void showPicture(const std::string& icon, const std::string& name);

   std::shared_ptr<ArmyHq::ArmyUnitInterface> mUnit;
   std::shared_ptr<ArmyHq::ThaumarchInterface> mThaumarch;
};

class GuiAssemblyDeployedFrame : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiAssemblyDeployedFrame);

   static constexpr S32 MaxUnits = 7;
   static constexpr S32 SlotCount = 8;

   bool onAdd() override;

   // Puts the unit into the first free unit slot; false for an eighth unit
   // or one whose expedition size does not fit.
   bool addUnit(const std::shared_ptr<ArmyHq::ArmyUnitInterface>& unit);
   std::vector<std::shared_ptr<ArmyHq::ArmyUnitInterface>> getDeployedUnits() const;
   bool isEmpty() const { return getDeployedUnits().empty(); }
   // Reversed meter: size below the value; else value + size within the maximum.
   bool canAfford(S32 size) const;
   // Meter value = the slots' expedition sizes; the size text follows.
   void updateSize();
   void setPendingCost(S32 cost);
   void setHoverCost(S32 cost);
   S32 getPendingCost() const { return mMeter ? mMeter->mPendingValue : 0; }
   // Only the given slot is selected, and only when it holds something; the
   // army list shows what it holds. Null selects nothing.
   void selectSlot(GuiAssemblyDeployedUnit* slot);
   // The saved expedition, through the army list "GUI_L_ArmyList".
   void loadDefaultExpedition();
   // Whether the start may run now: units deployed or none required, and
   // not yet sent in this match's assembly.
   bool canStart() const;
   // The slots become the local player's first wave, are saved as the next
   // default expedition and sent; false when nothing was sent.
   bool startBattle();

   void setUnitsRequired(bool required) { mUnitsRequired = required; }
   bool areUnitsRequired() const { return mUnitsRequired; }
   const std::vector<SimObjectPtr<GuiAssemblyDeployedUnit>>& getSlots() const { return mSlots; }
   GuiFramedProgressBar* getMeter() const { return mMeter; }
   GuiMLTextCtrl* getSizeText() const { return mSizeText; }
   GuiMLTextCtrl* getHealthText() const { return mHealthText; }

private:
   bool buildSlots();
   bool buildTexts();
   bool alreadySent() const;

   bool mUnitsRequired = false;
   std::vector<SimObjectPtr<GuiAssemblyDeployedUnit>> mSlots;
   SimObjectPtr<GuiFramedProgressBar> mMeter;
   SimObjectPtr<GuiMLTextCtrl> mTitleText;
   SimObjectPtr<GuiMLTextCtrl> mSizeText;
   SimObjectPtr<GuiMLTextCtrl> mHealthText;
   std::string mSizePrefix;
   std::string mHealthLine;
   // The match the expedition was sent in and its state then (its
   // assembly): the start stays shut until that match moves on.
   SimObjectPtr<GameServer::Match> mSentIn;
   U32 mSentState = 0;
};
} // namespace Thaumarchs
