// The enemy targets pane of a precautions page: the enemy unit types,
// abilities or items of the page's kind that the player's side identified
// this turn, each an icon button with a bar of the selected precaution's
// chance of success beside it, seven to a row. Targets the precaution
// cannot touch are inactive; the others carry a tooltip with the overall
// chance and each effect's share. Targets are held by safe pointers and
// dropped from the list when deleted. Main thread only.
#pragma once

#include "gui/controls/guiBitmapCtrl.h"
#include "stormgild/gui/kit/guiProgressBar.h"
#include "stormgild/gui/precautions/precautionChances.h"
#include "stormgild/gui/precautions/precautionsButtons.h"
#include "stormgild/gui/precautions/precautionsContainers.h"

#include <string>
#include <vector>

namespace Thaumarchs
{
class GuiEnemyTargetsButtonContainer : public GuiControl
{
public:
   typedef GuiControl Parent;

   explicit GuiEnemyTargetsButtonContainer(GuiControl* owner = nullptr,
                                           const std::string& iconName = std::string());
   DECLARE_CONOBJECT(GuiEnemyTargetsButtonContainer);

   bool onAdd() override;
   void onRemove() override;

   // The chance of the precaution against this target into the bar; the
   // button active when above 0.
   void updateChance(GameServer::Precaution* precaution);
   void resetChance();

   GuiEnemyTargetsButton* getButton() const { return mButton; }
   GuiVerticalProgressbar* getChanceBar() const { return mChanceBar; }
   F32 getChance() const { return mChance; }

private:
   SimObjectPtr<GuiEnemyTargetsButton> mButton;
   SimObjectPtr<GuiVerticalProgressbar> mChanceBar;
   SimObjectPtr<GuiBitmapCtrl> mBarFrame;
   std::string mIconName;
   F32 mChance = 0.0f;
   SimObjectPtr<GuiControl> mOwner;
};

class GuiEnemyTargets : public GuiPrecautionsContainer
{
public:
   typedef GuiPrecautionsContainer Parent;
   DECLARE_CONOBJECT(GuiEnemyTargets);

   bool onAdd() override;
   void onRemove() override;
   // By unit sort value or record value, per the first target's kind.
   void sortButtons() override;

   // Registers the container, adds it to the scroll control, lists and lays
   // it out. False when it could not be registered (it is gone then).
   bool addTarget(GuiEnemyTargetsButtonContainer* container);
   void layoutTargets();
   void clearTargets();
   GuiEnemyTargetsButtonContainer* getPressedTarget() const;
   void setAllPressed(bool pressed);
   void setAllActive(bool active);
   void unpressOthers(GuiEnemyTargetsButton* button);
   void resetChances();
   void updateChances(GameServer::Precaution* precaution);
   void updateTooltips(GameServer::Precaution* precaution);

   // The listed targets still alive, in display order.
   std::vector<GuiEnemyTargetsButtonContainer*> getTargets() const;
   GuiMLTextCtrl* getTitle() const { return mTitle; }

private:
   std::vector<SimObjectPtr<GuiEnemyTargetsButtonContainer>> mTargets;
   SimObjectPtr<GuiMLTextCtrl> mTitle;
};

// The tooltip of a target against a precaution (empty when they do not fit).
std::string enemyTargetTooltip(const GameServer::Precaution& precaution, const SimObject* target,
                               S32 kind, S32 value, const ChanceRule& rule);
} // namespace Thaumarchs
