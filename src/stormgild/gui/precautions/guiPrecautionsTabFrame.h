// One page of the precautions screen's tab book (units, abilities or
// equipment): the player's precautions of its kind top left, the selected
// precaution's information bottom left, the identified enemy targets top
// right and the selected target's information bottom right. The page puts
// precautions and targets into its panes and carries the selection: a
// precaution chosen, a target chosen, the points preview and the state of
// the frame's perform and skip buttons. The owning frame is reached through
// a safe pointer and its PrecautionsFrameLink. Main thread only.
#pragma once

#include "stormgild/gui/precautions/guiEnemyTargets.h"
#include "stormgild/gui/precautions/precautionsContainers.h"
#include "stormgild/gui/precautions/precautionsInfoPanes.h"

namespace Thaumarchs
{
class GuiPrecautionsTabFrame : public GuiControl
{
public:
   typedef GuiControl Parent;

   // frame: the precautions frame owning the page (null from a script).
   explicit GuiPrecautionsTabFrame(GuiControl* frame = nullptr);
   DECLARE_CONOBJECT(GuiPrecautionsTabFrame);

   bool onAdd() override;
   void onRemove() override;

   // The kit's thin border pictures on a box, by its fields.
   static void setThinBorder(GuiResizableBox* box);

   void addPrecaution(GameServer::Precaution* precaution);
   // target: a UnitType (kind 1), Ability (2) or EquippedItem (3).
   void addTarget(SimObject* target, S32 kind, S32 value);
   void clearInfo();
   void clearTargets();
   GuiYourPrecautionsButton* getPressedPrecautionButton() const;
   void removePressedPrecaution();
   GuiEnemyTargetsButton* getSelectedTargetButton() const;
   void showTargetInfo(GuiEnemyTargetsButton* targetButton);
   void onPrecautionClicked(GuiYourPrecautionsButton* button);
   void onTargetClicked(GuiEnemyTargetsButton* targetButton);
   void updateActionButtons();

   GuiYourPrecautions* getYourPrecautions() const { return mYourPrecautions; }
   GuiPrecautionsInfo* getPrecautionsInfo() const { return mPrecautionsInfo; }
   GuiEnemyTargets* getEnemyTargets() const { return mEnemyTargets; }
   GuiTargetInfo* getTargetInfo() const { return mTargetInfo; }

private:
   SimObjectPtr<GuiYourPrecautions> mYourPrecautions;
   SimObjectPtr<GuiPrecautionsInfo> mPrecautionsInfo;
   SimObjectPtr<GuiEnemyTargets> mEnemyTargets;
   SimObjectPtr<GuiTargetInfo> mTargetInfo;
   SimObjectPtr<GuiControl> mFrame;
};
} // namespace Thaumarchs
