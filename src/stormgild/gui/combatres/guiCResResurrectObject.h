// GuiCResResurrectObject: one unit type's row of a resurrection frame
// (guiResurrectionFrame.h). Its three buttons (GuiCResResurrectButton):
//
// - in army (left): the units of the type still in the army (after a
//   single-player mission the survivors), or the all-dead look; never acts;
// - resurrect (middle): the units chosen and their total cost; a click
//   chooses one more while the points cover it;
// - dead (right): the units left dead and the cost of one, green while
//   affordable; a click takes one chosen unit back.
//
// The unit's icon is "vexa/data/icons/units/square/" and its type's icon
// name, taken only when that is a plain file name; an unknown type shows
// "Avicia (ERROR)". Pointing at a button previews the change on the
// frame's points bar. Main thread only.
#pragma once

#include "stormgild/gui/combatres/guiCResButton.h"
#include "stormgild/gui/combatres/guiCResRows.h"
#include "stormgild/gui/combatres/guiResurrectionFrame.h"

namespace Thaumarchs
{
class GuiCResResurrectObject : public GuiCResObject
{
public:
   typedef GuiCResObject Parent;

   // The most units of a type resurrect-all chooses, so that an absurd
   // count from the server cannot stall the screen.
   static constexpr S32 MaxUnits = 999;

   GuiCResResurrectObject() = default;
   GuiCResResurrectObject(GuiResurrectionFrame* frame, bool pvp, const UnitLoss& loss,
                          S32 rowIndex);
   DECLARE_CONOBJECT(GuiCResResurrectObject);

   bool onAdd() override;
   bool onWake() override;

   void onLeftButton() override {}
   void onMiddleButton() override { resurrectOne(); }
   void onRightButton() override { disregardOne(); }
   void onButtonEnter(const GuiEventInfo& event, GuiCResButton* button) override;
   void onButtonLeave(const GuiEventInfo& event, GuiCResButton* button) override;

   // One more unit of the type chosen, when one is left and affordable.
   void resurrectOne();
   // One chosen unit of the type taken back.
   void disregardOne();
   // Refills the resurrect and dead buttons after a change.
   void updateButtons();
   // The dead button's cost line, green when the frame can afford one
   // unit (written only when that changes).
   void refreshCost();

   S32 getUnitTypeId() const { return mUnitTypeId; }
   S32 getLost() const { return mLost; }
   S32 getCost() const { return mCost; }
   S32 getResurrected() const { return mResurrected; }
   S32 getInArmy() const { return mInArmy; }
   S32 getRowIndex() const { return mRowIndex; }

   // The picture path of a unit type's icon name: the square icons' folder
   // and the name when it is a plain file name, else the fallback icon.
   static std::string unitIconPath(const std::string& iconName);

private:
   // Icon, frame and name of the unit type (or the fallback).
   CResButtonInfo unitInfo() const;
   // mInArmy from the local unit pool of the current match.
   void countInArmy();
   // The three buttons as the row starts.
   void fillButtons();
   std::string costIcon() const;
   bool affordsOne() const;
   std::string deadCostLine(bool affordable) const;
   static std::string centredPhrase(const char* key);
   bool canResurrectMore() const;
   // The bar previews the cost of a unit the pointed button would add or
   // take back.
   void previewOn(GuiCResButton* button, bool entered);

   S32 mUnitTypeId = 0;
   S32 mLost = 0;
   S32 mCost = 0;
   S32 mTakenPart = 0;
   SimObjectPtr<GuiResurrectionFrame> mOwnerFrame;
   S32 mResurrected = 0;
   S32 mInArmy = 1;
   bool mPvp = false;
   bool mHasLosses = false;
   S32 mRowIndex = 0;
   bool mDeadAffordable = false; // the colour the dead button's cost shows
};
} // namespace Thaumarchs
