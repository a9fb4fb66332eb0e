/*
 * Slides a row of consumable buttons open and shut and keeps the main button in step with the
 * others. addConsumable builds the buttons, setHovered records whether the pointer is over the
 * row, and each animate step turns the hover time into mWidth, from which layoutButtons places the
 * buttons. The buttons are held by safe pointers, so an entry of mButtons can turn null while
 * keeping its place.
 */
#include "stormgild/gui/combat/guiConsumableContainer.h"

#include "stormgild/gameserver/army/legacyConsumable.h"
#include "stormgild/gui/buttons/kitButtonLook.h"
#include "stormgild/gui/combat/heroPanelInternal.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/kit/kitDraw.h"

#include <algorithm>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiConsumableContainer);

namespace
{
constexpr S32 kRowTickMs = 32;
// The gap between the main button and the first further one.
constexpr S32 kRowGap = 18;
constexpr F32 kRowOpenStep = 40.0f;
constexpr F32 kRowSmallestOpenShare = 0.2f;
constexpr F32 kRowCloseStep = 20.0f;

bool buttonHolds(const GuiConsumableButton* button, S32 id)
{
   return button && button->getConsumable() && button->getConsumable()->getTypeId() == id;
}
} // namespace

bool GuiConsumableContainer::onAdd()
{
   SimObjectPtr<GuiConsumableContainer> self = this;
   if (!Parent::onAdd())
      return false;
   if (self)
      loadKitTexture(mDivider, std::string(HeroPanel::kPanelImages) + "thpanel_divider");
   return true;
}

void GuiConsumableContainer::onRemove()
{
   deleteParts(mMainButton);
   mDivider = nullptr;
   Parent::onRemove();
}

// --- the consumables -----------------------------------------------------------------------------

GuiConsumableButton* GuiConsumableContainer::makeButton(const SharedConsumable& consumable)
{
   SimObjectPtr<GuiConsumableContainer> self = this;
   auto* made = new GuiConsumableButton(this);
   made->setExtent(Point2I(ButtonSize, ButtonSize));
   SimObjectPtr<GuiConsumableButton> button = registerOrDelete(made);
   if (!button || !self)
      return button;
   // Set only after registration, because the button's onAdd makes the text that setConsumable
   // writes the count into.
   button->setConsumable(consumable);
   addObject(button);
   return button;
}

void GuiConsumableContainer::addConsumable(const SharedConsumable& consumable)
{
   SimObjectPtr<GuiConsumableContainer> self = this;
   GuiConsumableButton* button = makeButton(consumable);
   if (!self)
      return;
   if (!mMainButton)
   {
      // The first consumable gets two buttons, one for mButtons and this one, which startCooldown
      // later switches to whatever was used last. Three consumables therefore make four buttons,
      // while getButtonCount gives 3.
      GuiConsumableButton* main = makeButton(consumable);
      if (!self)
         return;
      mMainButton = main;
   }
   if (button)
      mButtons.push_back(button);
   // The main button goes last: drawn over the others, hit first.
   if (GuiConsumableButton* main = mMainButton)
   {
      removeObject(main);
      if (self && mMainButton)
         addObject(main);
   }
}

GuiConsumableButton* GuiConsumableContainer::getButton(U32 index) const
{
   // Null both for an index past the end and for a button deleted since it was added.
   return index < mButtons.size() ? mButtons[index].getObject() : nullptr;
}

GuiConsumableButton* GuiConsumableContainer::findButton(S32 id) const
{
   for (const SimObjectPtr<GuiConsumableButton>& button : mButtons)
      if (buttonHolds(button, id))
         return button;
   return nullptr;
}

SharedConsumable GuiConsumableContainer::findConsumable(S32 id) const
{
   if (!mMainButton)
      return nullptr;
   if (buttonHolds(mMainButton, id))
      return mMainButton->getConsumable();
   GuiConsumableButton* button = findButton(id);
   return button ? button->getConsumable() : nullptr;
}

// More than a query: when the id is found, the count text of the buttons holding it is refreshed
// as well.
bool GuiConsumableContainer::hasConsumable(S32 id)
{
   GuiConsumableButton* button = findButton(id);
   if (!button)
      return false;
   button->updateCountText();
   if (buttonHolds(mMainButton, id))
      mMainButton->updateCountText();
   return true;
}

bool GuiConsumableContainer::startCooldown(S32 id)
{
   GuiConsumableButton* button = findButton(id);
   if (!button)
      return false;
   button->startCooldown();
   // This is how the main button comes to show the consumable used last. setConsumable goes first,
   // as the button's startCooldown reads the reuse time from the consumable it holds.
   if (GuiConsumableButton* main = mMainButton)
   {
      main->setConsumable(button->getConsumable());
      main->startCooldown();
   }
   return true;
}

void GuiConsumableContainer::selectConsumable(S32 id)
{
   // The main button is framed without comparing ids, so a closed row shows a selection even when
   // its main button holds another consumable.
   if (mMainButton)
      mMainButton->setSelected(true);
   for (const SimObjectPtr<GuiConsumableButton>& button : mButtons)
      if (buttonHolds(button, id))
         button->setSelected(true);
}

void GuiConsumableContainer::selectButtonConsumable(GuiConsumableButton* button)
{
   if (button && button->getConsumable())
      selectConsumable(button->getConsumable()->getTypeId());
}

void GuiConsumableContainer::clearSelection()
{
   if (mMainButton)
      mMainButton->setSelected(false);
   for (const SimObjectPtr<GuiConsumableButton>& button : mButtons)
      if (button)
         button->setSelected(false);
}

// --- opening and closing -------------------------------------------------------------------------

void GuiConsumableContainer::setHovered(bool hovered)
{
   // mHoverTime is left alone, so a pointer that leaves and soon returns carries on from the delay
   // already reached.
   mHovered = hovered;
   mHoveredDuration = 0;
}

void GuiConsumableContainer::animate()
{
   // Three consumables give 31 * 3 + 31 + 18 = 142. Even an empty row gives 49, so the upper bound
   // of the clamp below stays above the lower one.
   const F32 fullWidth = F32(ButtonSize * S32(mButtons.size()) + ButtonSize + kRowGap);
   const F32 before = mWidth;
   if (mHovered)
   {
      mHoverTime += kRowTickMs;
      mHoveredDuration += kRowTickMs;
      // A closed row waits ten steps (320 ms) to pass the 300 ms delay; one still partly open
      // grows again at once. Holding mHoverTime at the delay also limits the wait before closing
      // to ten steps.
      if (mHoverTime >= mOpenDelay || mWidth > F32(ButtonSize))
      {
         mHoverTime = mOpenDelay;
         // The step shrinks with the distance left: at a full width of 142 the first one from 31
         // is about 31 pixels, and near the end the smallest share of 0.2 keeps it at 8. The clamp
         // below cuts off any overshoot.
         if (mWidth < fullWidth)
            mWidth += kRowOpenStep * std::max((fullWidth - mWidth) / fullWidth, kRowSmallestOpenShare);
      }
      // Reached on the 313th step, at 10016 ms. The row then closes under a resting pointer until
      // another enter event sets the hover again.
      if (mHoveredDuration > HoverLimitMs)
         setHovered(false);
   }
   else
   {
      mHoverTime -= kRowTickMs;
      if (mHoverTime <= 0)
      {
         mHoverTime = 0;
         if (mWidth > F32(ButtonSize))
            mWidth -= kRowCloseStep;
      }
   }
   // mWidth starts at 0, so the first call raises it to 31, which counts as a change and lays the
   // buttons out even in a closed row.
   mWidth = std::clamp(mWidth, F32(ButtonSize), fullWidth);
   if (mWidth != before)
   {
      SimObjectPtr<GuiConsumableContainer> self = this;
      setWidth(S32(mWidth));
      if (self)
         layoutButtons();
   }
}

void GuiConsumableContainer::layoutButtons()
{
   if (mMainButton)
      mMainButton->setPosition(Point2I(0, 0));
   S32 x = S32(mWidth);
   // Placed from the right edge leftwards: at width 142 three buttons stand at 111, 80 and 49,
   // which leaves the 18 pixel gap after the main button. At width 31 they stand at 0, -31 and
   // -62. A deleted button still takes up its place.
   for (auto button = mButtons.rbegin(); button != mButtons.rend(); ++button)
   {
      x -= ButtonSize;
      if (*button)
         (*button)->setPosition(Point2I(x, 0));
   }
}

void GuiConsumableContainer::onRender(Point2I offset, const RectI& updateRect)
{
   // Drawn ahead of the children, so buttons sliding across the divider cover it.
   if (!mButtons.empty() && mDivider && mMainButton)
   {
      const Point2I at = offset + mMainButton->getPosition() + Point2I(ButtonSize, 0);
      drawWholeBitmap(mDivider, RectI(at, Point2I(S32(mDivider.getWidth()), S32(mDivider.getHeight()))));
   }
   drawChildren(offset, updateRect);
}

void GuiConsumableContainer::onMouseEnterArea(const GuiEventInfo&)
{
   setHovered(true);
}

void GuiConsumableContainer::onMouseLeaveArea(const GuiEventInfo&)
{
   setHovered(false);
}
} // namespace Thaumarchs
