/*
 * Builds one page of the precautions screen as four panes in a two by two grid and keeps them in
 * step with what the player has pressed. Clicks arrive at onPrecautionClicked and onTargetClicked,
 * which settle which button stays pressed, refresh the information panes and, except for a target
 * click under an untargeted precaution, finish in updateActionButtons. The page stores no
 * selection of its own: it reads the pressed buttons back from the panes whenever it needs them.
 * Panes, page and buttons are held through safe pointers across calls that may delete them.
 */
#include "stormgild/gui/precautions/guiPrecautionsTabFrame.h"

#include "stormgild/gameserver/army/equippedItem.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gui/assembly/assemblyPanes.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/precautions/guiPrecautionsPointsProgress.h"
#include "stormgild/gui/precautions/precautionsFrameLink.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/unit/unitType.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiPrecautionsTabFrame);

using GameServer::Precaution;

namespace
{
// A pane of the page: no background, the thin border.
template <class T> T* newPane()
{
   auto* pane = new T;
   pane->setStaticField("Background", "");
   GuiPrecautionsTabFrame::setThinBorder(pane);
   return pane;
}

// The icon of a target: a unit type's portrait, an ability's or item's
// icon; "" for anything else or a name that is not a plain file name.
std::string targetIcon(const SimObject* target, S32 kind)
{
   // The kind and the object's class have to agree: an Ability passed as TargetItem fails its cast
   // and falls through to the empty result.
   if (kind == TargetUnitType)
      if (const auto* unit = dynamic_cast<const UnitType*>(target))
         return AssemblyPanes::serverPicture("vexa/client/gui/combat/images/portrait_buttons/",
                                            unit->getUnitIcon());
   if (kind == TargetAbility)
      if (const auto* ability = dynamic_cast<const GameServer::Ability*>(target))
         return AssemblyPanes::serverPicture("vexa/data/icons/items/", ability->getIcon());
   if (kind == TargetItem)
      if (const auto* item = dynamic_cast<const GameServer::EquippedItem*>(target))
         return AssemblyPanes::serverPicture("vexa/data/icons/items/", item->getIcon());
   return {};
}

// The button's state, its caption laid out again to be drawn in it.
void relayOut(GuiCallbackButton* button, bool active)
{
   if (!button)
      return;
   button->setActive(active);
   // The caption is copied first, so that setText does not read from the button's own text while
   // replacing it. The active state is set before this, so the new layout is made for the new
   // state.
   const std::string caption = button->getText() ? button->getText() : "";
   button->setText(caption.c_str());
}

void place(GuiControl* pane, const Point2I& position, const Point2I& extent)
{
   if (!pane)
      return;
   pane->setPosition(position);
   pane->setExtent(extent);
}
} // namespace

GuiPrecautionsTabFrame::GuiPrecautionsTabFrame(GuiControl* frame) : mFrame(frame) {}

void GuiPrecautionsTabFrame::setThinBorder(GuiResizableBox* box)
{
   if (box)
      box->useThinFrame();
}

bool GuiPrecautionsTabFrame::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Building a pane can end up deleting the page. This pointer then turns null, the remaining
   // panes are not built and onAdd fails without touching the members again.
   SimObjectPtr<GuiPrecautionsTabFrame> self = this;
   mYourPrecautions = buildScreenChild(this, newPane<GuiYourPrecautions>(), nullptr);
   if (self)
      mPrecautionsInfo = buildScreenChild(this, newPane<GuiPrecautionsInfo>(), nullptr);
   if (self)
      mEnemyTargets = buildScreenChild(this, newPane<GuiEnemyTargets>(), nullptr);
   if (self)
      mTargetInfo = buildScreenChild(this, newPane<GuiTargetInfo>(), nullptr);
   if (!self)
      return false;
   // The 24 pixels are three gaps of 8: before, between and after the two panes in each direction.
   // A page of 824 by 624 gives panes of 400 by 300 at (8, 8), (8, 316), (416, 8) and (416, 316).
   // An odd remainder is dropped by the integer division.
   const Point2I quarter((getExtent().x - 24) / 2, (getExtent().y - 24) / 2);
   const S32 rightX = quarter.x + 16;
   place(mYourPrecautions, Point2I(8, 8), quarter);
   place(mPrecautionsInfo, Point2I(8, quarter.y + 16), quarter);
   place(mEnemyTargets, Point2I(rightX, 8), quarter);
   place(mTargetInfo, Point2I(rightX, 8 + quarter.y + 8), quarter);
   return bool(self);
}

void GuiPrecautionsTabFrame::onRemove()
{
   deleteParts(mYourPrecautions, mPrecautionsInfo, mEnemyTargets, mTargetInfo);
   Parent::onRemove();
}

void GuiPrecautionsTabFrame::addPrecaution(Precaution* precaution)
{
   if (!precaution || !mYourPrecautions)
      return;
   // Adding the button may delete the precaution or the button, so both are held safely until the
   // add is done.
   SimObjectPtr<Precaution> held = precaution;
   auto* button = new GuiYourPrecautionsButton(this);
   setPrecautionButtonLook(
       button, AssemblyPanes::serverPicture("vexa/data/icons/items/", precaution->mIcon));
   button->setExtent(Point2I(40, 40));
   SimObjectPtr<GuiYourPrecautionsButton> added = button;
   // The precaution is set after the add, because a GuiPrecautionsButton that wakes loads its
   // default frame and would replace the frame chosen by targeting.
   if (mYourPrecautions->addButton(button) && added)
      added->setPrecaution(held);
}

void GuiPrecautionsTabFrame::addTarget(SimObject* target, S32 kind, S32 value)
{
   if (!mEnemyTargets)
      return;
   SimObjectPtr<SimObject> held = target;
   auto* container = new GuiEnemyTargetsButtonContainer(this, targetIcon(target, kind));
   container->setExtent(Point2I(50, 40));
   SimObjectPtr<GuiEnemyTargetsButtonContainer> added = container;
   if (!mEnemyTargets->addTarget(container) || !added)
      return;
   if (GuiEnemyTargetsButton* button = added->getButton())
   {
      button->setTarget(held, kind, value);
      // A new target starts inactive, the same state onPrecautionClicked restores when no
      // precaution is pressed.
      button->setActive(false);
   }
}

void GuiPrecautionsTabFrame::clearInfo()
{
   if (mPrecautionsInfo)
      mPrecautionsInfo->clear();
   if (mTargetInfo)
      mTargetInfo->clear();
}

void GuiPrecautionsTabFrame::clearTargets()
{
   if (mEnemyTargets)
      mEnemyTargets->clearTargets();
   // The pane may still describe one of the targets just removed, so it is emptied with them.
   if (mTargetInfo)
      mTargetInfo->clear();
}

GuiYourPrecautionsButton* GuiPrecautionsTabFrame::getPressedPrecautionButton() const
{
   return mYourPrecautions ? mYourPrecautions->getPressedButton() : nullptr;
}

void GuiPrecautionsTabFrame::removePressedPrecaution()
{
   if (mYourPrecautions)
      mYourPrecautions->removePressedButton();
}

GuiEnemyTargetsButton* GuiPrecautionsTabFrame::getSelectedTargetButton() const
{
   GuiEnemyTargetsButtonContainer* target = mEnemyTargets ? mEnemyTargets->getPressedTarget() : nullptr;
   return target ? target->getButton() : nullptr;
}

void GuiPrecautionsTabFrame::showTargetInfo(GuiEnemyTargetsButton* targetButton)
{
   // The target pane describes a pair, the target and the pressed precaution. With either missing
   // the call changes nothing, and whatever the pane showed before stays.
   GuiYourPrecautionsButton* pressed = getPressedPrecautionButton();
   if (pressed && targetButton && mTargetInfo)
      mTargetInfo->show(targetButton->getTarget(), targetButton->getKind(), pressed->getPrecaution(),
                        targetButton->getValue());
}

void GuiPrecautionsTabFrame::onPrecautionClicked(GuiYourPrecautionsButton* button)
{
   if (!mYourPrecautions || !mEnemyTargets)
      return;
   // The clicked button only decides which others are released. What is selected is read back
   // afterwards, so a click that leaves nothing pressed takes the else branch.
   mYourPrecautions->unpressOthers(button);
   GuiPrecautionsPointsProgress* points = findPointsProgress();
   GuiYourPrecautionsButton* pressed = mYourPrecautions->getPressedButton();
   Precaution* precaution = pressed ? pressed->getPrecaution() : nullptr;
   if (pressed && precaution)
   {
      if (mPrecautionsInfo)
         mPrecautionsInfo->show(precaution);
      // An untargeted precaution presses all the targets at once. Any other targeting releases
      // them all, so a target picked for the previous precaution does not carry over.
      mEnemyTargets->setAllPressed(precaution->mTargeting == Precaution::Untargeted);
      if (mTargetInfo)
         mTargetInfo->clear();
      // precautionCost gives 4294967295 for a cost out of range, which would turn into -1 as an
      // S32. The limit keeps the preview at 2147483647 instead.
      if (points)
         points->previewCost(S32(std::min<U32>(precautionCost(*precaution, currentMaxPoints()),
                                               U32(0x7fffffff))));
   }
   else
   {
      if (mPrecautionsInfo)
         mPrecautionsInfo->clear();
      mEnemyTargets->setAllActive(false);
      mEnemyTargets->setAllPressed(false);
      if (points)
         points->clearPreview();
   }
   updateActionButtons();
}

void GuiPrecautionsTabFrame::onTargetClicked(GuiEnemyTargetsButton* targetButton)
{
   if (!mEnemyTargets)
      return;
   GuiYourPrecautionsButton* pressed = getPressedPrecautionButton();
   const Precaution* precaution = pressed ? pressed->getPrecaution() : nullptr;
   // An untargeted precaution cannot be narrowed to one target: the click presses them all again
   // and only changes which target is described. Since the pressed selection stays complete, the
   // perform and skip buttons are left as they are.
   if (precaution && precaution->mTargeting == Precaution::Untargeted)
   {
      mEnemyTargets->setAllActive(true);
      mEnemyTargets->setAllPressed(true);
      showTargetInfo(targetButton);
      return;
   }
   mEnemyTargets->unpressOthers(targetButton);
   // No container pressed after unpressOthers means that the click released the selected target,
   // so its information goes too.
   if (!mEnemyTargets->getPressedTarget())
   {
      if (mTargetInfo)
         mTargetInfo->clear();
      mEnemyTargets->setAllActive(false);
   }
   else
      showTargetInfo(targetButton);
   updateActionButtons();
}

void GuiPrecautionsTabFrame::updateActionButtons()
{
   PrecautionsFrameLink* frame = precautionsFrameOf(mFrame);
   GuiCallbackButton* perform = frame ? frame->getPerformButton() : nullptr;
   GuiCallbackButton* skip = frame ? frame->getSkipButton() : nullptr;
   // Without both buttons the method stops here, so the targets' chances and tooltips are not
   // updated either.
   if (!perform || !skip)
      return;
   SimObjectPtr<GuiCallbackButton> heldPerform = perform;
   SimObjectPtr<GuiCallbackButton> heldSkip = skip;
   // Outside the player's turn both buttons are disabled, while the chances and information
   // already shown stay in place.
   if (!frame->isYourTurn())
   {
      relayOut(heldPerform, false);
      relayOut(heldSkip, false);
      return;
   }
   GuiYourPrecautionsButton* pressed = getPressedPrecautionButton();
   const bool targetPressed = mEnemyTargets && mEnemyTargets->getPressedTarget();
   Precaution* precaution = pressed ? pressed->getPrecaution() : nullptr;
   if (pressed && mEnemyTargets)
   {
      mEnemyTargets->updateChances(precaution);
      mEnemyTargets->updateTooltips(precaution);
   }
   else
   {
      if (mEnemyTargets)
         mEnemyTargets->resetChances();
      clearInfo();
   }
   // Performing needs a pressed precaution and a pressed target; skipping needs only the player's
   // turn. Both pointers are safe ones, and relayOut ignores a button deleted by the updates
   // above.
   relayOut(heldPerform, pressed && targetPressed);
   relayOut(heldSkip, true);
}
} // namespace Thaumarchs
