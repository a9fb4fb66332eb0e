// The panes the management frame lays out whose own screens come later:
// the hero equipment pane and the hero window, the two assembly panes, the
// customisation frame and the assembly and customisation buttons (the army
// list, stockpile, market and squad pane have their own headers). Each is registered for scripts
// under its class name and offers the operations the management frame
// calls; beyond that each is a framed box (or a text button) of the widget
// kit that keeps what it was given.
#pragma once

#include "stormgild/gameserver/army/legacyArmyHqInit.h"
#include "stormgild/gui/buttons/guiDynamicButton.h"
#include "stormgild/gui/guiResizableBox.h"

#include <memory>

namespace Thaumarchs
{
// The hero's window: a full-screen box holding the hero equipment pane.
class ThaumarchWindow : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(ThaumarchWindow);
};

// The hero's equipment, "GUI_L_EquipThaumarch"; with its own stage it
// builds its own hero model (in the assembly). It keeps the hero it is
// shown; the rest of what the army panes ask of it answers "nothing".
class ThaumarchEquipFrame : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(ThaumarchEquipFrame);

   void setOwnStage(bool ownStage) { mOwnStage = ownStage; }
   bool hasOwnStage() const { return mOwnStage; }

   void setThaumarch(const std::shared_ptr<ArmyHq::ThaumarchInterface>& hero) { mHero = hero; }
   const std::shared_ptr<ArmyHq::ThaumarchInterface>& getThaumarch() const { return mHero; }
   bool isEquipped(S32 /*itemId*/) const { return false; }
   void previewItem(const ArmyHq::ItemPtr& /*item*/) {}
   void previewItemImages(const ArmyHq::ItemPtr& /*item*/) {}
   void clearPreview() {}
   void clearSlotSelection() {}
   ArmyHq::ItemPtr getSelectedSlotItem() const { return nullptr; }
   void requestEquip(const ArmyHq::ItemPtr& /*item*/) {}
   void onEquipResult(S32 /*entryId*/, S32 /*returnedEntryId*/) {}
   void onUnequipResult(S32 /*itemId*/, S32 /*entryId*/) {}

private:
   bool mOwnStage = false;
   std::shared_ptr<ArmyHq::ThaumarchInterface> mHero;
};

// The deployed army of a single-player mission, "AssemblyDeployedFrame".
class GuiAssemblyDeployedFrame : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiAssemblyDeployedFrame);

   // The army list's hooks: it takes no unit yet and fills no expedition.
   void loadDefaultExpedition() {}
   bool addUnit(const std::shared_ptr<ArmyHq::ArmyUnitInterface>& /*unit*/) { return false; }
   void updateSize() {}
   void setPendingCost(S32 cost) { mPendingCost = cost; }
   S32 getPendingCost() const { return mPendingCost; }

private:
   S32 mPendingCost = 0;
};

// The assembly's battle map of any other match, "AssemblyMapFrame".
class GuiAssemblyMap : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiAssemblyMap);
};

// The hero's customisation (the name entry shown when the hero is new).
class CustomizeFrame : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(CustomizeFrame);

   void showNameEntry(bool shown) { mNameEntryShown = shown; }
   bool isNameEntryShown() const { return mNameEntryShown; }

private:
   bool mNameEntryShown = false;
};

// The box of the customisation's forward button.
class ForwardFrame : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(ForwardFrame);
};

// The assembly's start and retreat buttons, the customisation's back button.
class StartGameButton : public GuiDynamicButton
{
public:
   typedef GuiDynamicButton Parent;
   DECLARE_CONOBJECT(StartGameButton);
};

class RetreatButton : public GuiDynamicButton
{
public:
   typedef GuiDynamicButton Parent;
   DECLARE_CONOBJECT(RetreatButton);
};

class BackButton : public GuiDynamicButton
{
public:
   typedef GuiDynamicButton Parent;
   DECLARE_CONOBJECT(BackButton);
};
} // namespace Thaumarchs
