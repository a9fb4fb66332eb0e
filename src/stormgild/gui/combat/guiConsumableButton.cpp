/*
 * Draws one consumable in layers, counts down its reuse time on a 32 ms timer and turns mouse
 * input into calls on the hero panel. onAdd loads the pictures and starts the timer; the cooldown
 * that the timer counts down gates both onMouseDown and onMouseUp, and onMouseUp hands a valid
 * click to the static onClick. Scripts reached on the way can delete the button, so methods hold a
 * safe pointer to it and test that before they touch members again.
 */
#include "stormgild/gui/combat/guiConsumableContainer.h"

#include "core/stringTable.h"
#include "platform/event.h"
#include "stormgild/gameserver/army/legacyConsumable.h"
#include "stormgild/gui/buttons/kitButtonLook.h"
#include "stormgild/gui/combat/cooldownSweep.h"
#include "stormgild/gui/combat/guiThaumarchPanel.h"
#include "stormgild/gui/combat/heroPanelInternal.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/tooltips/tooltipCarrier.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiConsumableButton);

using namespace HeroPanel;

namespace
{
constexpr S32 kConsumableCountHeight = 14;

void drawConsumablePart(const GFXTexHandle& texture, const Point2I& at)
{
   drawWholeBitmap(texture, RectI(at, Point2I(S32(texture.getWidth()), S32(texture.getHeight()))));
}
} // namespace

GuiConsumableButton::GuiConsumableButton(GuiConsumableContainer* container)
   : mContainer(container)
{
}

bool GuiConsumableButton::onAdd()
{
   SimObjectPtr<GuiConsumableButton> self = this;
   if (!Parent::onAdd())
      return false;
   // Registration succeeded but a script deleted the button during it, so the result is still true
   // and no member may be touched.
   if (!self)
      return true;
   const std::string folder = kPanelImages;
   const std::string images = HeroPanel::kImages;
   loadKitTexture(mBackground, folder + "thpanel_background");
   // A consumable set before registration has already loaded its own icon, which the placeholder
   // must not replace.
   if (!mConsumable)
      loadKitTexture(mIcon, "vexa/client/gui/port");
   loadKitTexture(mFontShade, folder + "thpanel_font_shade");
   loadKitTexture(mHighlight, folder + "thpanel_hilight");
   loadKitTexture(mPressedImage, folder + "thpanel_depressed");
   loadKitTexture(mFrame, images + "small_frame_default");
   auto* text = new GuiDropshadowText;
   text->setDataField(StringTable::insert("profile"), nullptr, "gui_profile_default");
   text->setDataField(StringTable::insert("textprofile"), nullptr, "gui_profile_small_ml_text");
   text->setDataField(StringTable::insert("shadowprofile"), nullptr,
                      "gui_profile_small_ml_text_shadow");
   text->setExtent(Point2I(mBounds.extent.x - 6, kConsumableCountHeight));
   // On the 31 pixel button that the row makes, the text is 25 wide and starts at y 13, so it ends
   // 4 pixels above the bottom edge.
   text->setPosition(Point2I(0, mBounds.extent.y - kConsumableCountHeight - 4));
   // The result waits in a local: if adding the child deleted the button, storing it straight into
   // mCountText would write to freed memory.
   GuiDropshadowText* added = adoptChild(this, text);
   if (!self)
      return true;
   mCountText = added;
   CallbackTimer::attachToOwner(new CallbackTimer(this), mTimer);
   mTimer->setTickCallback(&GuiConsumableButton::onTimerTick);
   mTimer->setTicking(true);
   return true;
}

void GuiConsumableButton::onRemove()
{
   deleteParts(mCountText);
   for (GFXTexHandle* texture :
        {&mBackground, &mIcon, &mFontShade, &mHighlight, &mPressedImage, &mFrame})
      *texture = nullptr;
   mTooltip.reset();
   mTimer.reset();
   Parent::onRemove();
}

// --- the consumable ------------------------------------------------------------------------------

void GuiConsumableButton::setConsumable(const SharedConsumable& consumable)
{
   mConsumable = consumable;
   // A null consumable is stored, but the icon and count shown last stay on the button.
   if (!consumable)
      return;
   setCount(consumable->getCount(), true);
   loadKitTexture(mIcon, "vexa/data/icons/items/" + consumable->getIconName());
}

void GuiConsumableButton::updateCountText()
{
   if (mConsumable)
      setCount(mConsumable->getCount(), false);
}

// "T" (buy with tribute) for a count of 0, or for any count not above 0
// unless zeroOnly.
void GuiConsumableButton::setCount(S32 count, bool zeroOnly)
{
   // A count of -1 reads "-1" through setConsumable, which passes true, and "T" through
   // updateCountText, which passes false.
   const bool none = zeroOnly ? count == 0 : count <= 0;
   // Before onAdd has made the text nothing is written, so a count set that early shows only after
   // a later update.
   if (mCountText)
      mCountText->setText("<just:right>" + (none ? std::string("T") : std::to_string(count)));
}

void GuiConsumableButton::startCooldown()
{
   // Both times start equal, so the sweep begins at a share of 1. They count in milliseconds, as
   // each tick takes 32 off. Without a consumable both are 0, which draws no sweep and blocks no
   // click.
   mCooldownTotal = mCooldownRemaining = mConsumable ? mConsumable->getReuseTime() : 0.0f;
   mHighlighted = false;
   mPressed = false;
   updateCountText();
}

void GuiConsumableButton::setSelected(bool selected)
{
   mSelected = selected;
   loadKitTexture(mFrame, std::string(HeroPanel::kImages) + (selected ? "small_frame_gold" : "small_frame_default"));
}

// --- drawing and the tick ------------------------------------------------------------------------

void GuiConsumableButton::onRender(Point2I offset, const RectI& updateRect)
{
   drawConsumablePart(mBackground, offset);
   drawWholeBitmap(mIcon, RectI(offset + Point2I(3, 3), Point2I(25, 25)));
   drawConsumablePart(mFontShade, offset);
   // The test of the total guards the division. With 2500 of 10000 remaining the sweep gets a
   // share of 0.25; it lies over the icon and under the frame drawn next.
   if (mCooldownRemaining > 0.0f && mCooldownTotal != 0.0f)
      drawCooldownSweep(kReuseSweepColor, RectI(offset + Point2I(4, 4), Point2I(23, 23)),
                        mCooldownRemaining / mCooldownTotal);
   drawConsumablePart(mFrame, offset);
   if (mPressed)
      drawConsumablePart(mPressedImage, offset);
   else if (mHighlighted)
      drawConsumablePart(mHighlight, offset);
   drawChildren(offset, updateRect);
}

void GuiConsumableButton::onTimerTick()
{
   SimObjectPtr<GuiConsumableButton> self = this; // the tooltip's box runs scripts
   tickTooltip(mTooltip);
   if (!self)
      return;
   // A reuse time of 1000 runs out on the 32nd tick at -24; the tests elsewhere ask for more than
   // 0, so the overshoot counts as ready. An inactive button is made active again only on a tick
   // that finds no cooldown left.
   if (mCooldownRemaining > 0.0f)
      mCooldownRemaining -= TickMs;
   else if (!mActive)
      setActive(true);
}

// --- the mouse -----------------------------------------------------------------------------------

void GuiConsumableButton::onMouseDown(const GuiEventInfo& event)
{
   const bool ctrl = (event.modifier & SI_CTRL) != 0;
   // Ctrl gets past the cooldown here and the stock test below, since buying needs neither, but an
   // inactive button ignores it too.
   if ((mCooldownRemaining > 0.0f && !ctrl) || !mActive)
      return;
   if (ctrl || (mConsumable && mConsumable->getCount() > 0))
      mPressed = true;
}

void GuiConsumableButton::onMouseUp(const GuiEventInfo& event)
{
   const bool ctrl = (event.modifier & SI_CTRL) != 0;
   const bool shift = (event.modifier & SI_SHIFT) != 0;
   // The conditions are tested afresh and not taken from mPressed, because cooldown and stock may
   // have changed since the press.
   if ((mCooldownRemaining > 0.0f && !ctrl) || !mActive)
      return;
   SimObjectPtr<GuiConsumableButton> self = this;
   // Selecting and using need stock. With none, or with no consumable set, the player gets a
   // notice and onClick is not reached.
   if (!ctrl && (!mConsumable || mConsumable->getCount() <= 0))
   {
      queueNotice(phraseOf("thpanel_outof"), kNoticeIcon, S32(getId()), 1);
      return;
   }
   // Cleared before onClick, after which the button may no longer exist.
   mPressed = false;
   if (mContainer)
      onClick(mContainer, this, shift, ctrl);
   if (self)
      hideTooltip();
}

void GuiConsumableButton::onClick(GuiConsumableContainer* container, GuiConsumableButton* button,
                                  bool shift, bool ctrl)
{
   GuiThaumarchPanel* panel = nullptr;
   if (!findThaumarchPanel(panel) || !button)
      return;
   // This copy of the shared pointer keeps the consumable alive even if a panel call deletes the
   // button. Ctrl is tested before shift, so holding both buys.
   const SharedConsumable consumable = button->getConsumable();
   if (ctrl)
   {
      // A locked purchase lock flashes and nothing is bought; a panel without a lock buys at once.
      GuiPurchaseLock* lock = panel->getPurchaseLock();
      if (lock && lock->isLocked())
         lock->flash();
      else
         panel->buyConsumable(consumable);
   }
   else if (shift)
      panel->useConsumableOnSelectedSquad(consumable);
   else
   {
      // The calls before setActiveConsumable may delete the panel, hence the safe pointer.
      // selectButtonConsumable only adds gold frames and takes none away, so it follows the reset.
      SimObjectPtr<GuiThaumarchPanel> keepPanel = panel;
      panel->resetConsumableButtons();
      if (container)
         container->selectButtonConsumable(button);
      if (keepPanel)
         keepPanel->setActiveConsumable(consumable);
   }
}

void GuiConsumableButton::onMouseEnter(const GuiEventInfo& event)
{
   SimObjectPtr<GuiConsumableButton> self = this;
   Parent::onMouseEnter(event);
   if (!self || !mConsumable)
      return;
   GuiThaumarchPanel* panel = nullptr;
   // Also true without a panel or without a lock. The order of the tests keeps a null pointer from
   // being read.
   const bool mayBuy = !findThaumarchPanel(panel) || !panel->getPurchaseLock() ||
                       !panel->getPurchaseLock()->isLocked();
   // Built anew on each entry, so the last line matches the state of the lock at that moment.
   mTooltip = std::make_shared<ScheduledTooltip>(
       mConsumable->getTooltipText() + "\n\n<color:efd783>" +
       phraseOf(mayBuy ? "thpanel_tooltip_purchase" : "thpanel_tooltip_unlock"));
   scheduleTooltip(mTooltip, TooltipCarrier::ShowDelayMs, true, event.mousePoint);
}

void GuiConsumableButton::onMouseLeave(const GuiEventInfo& event)
{
   SimObjectPtr<GuiConsumableButton> self = this;
   Parent::onMouseLeave(event);
   if (self)
      hideTooltip();
}

void GuiConsumableButton::onMouseEnterArea(const GuiEventInfo&)
{
   // Entering a button also restarts the row's hover limit, because setHovered zeroes the time
   // counted towards it. The highlight needs an active button, the hover does not.
   if (mContainer)
      mContainer->setHovered(true);
   if (mActive)
      mHighlighted = true;
}

void GuiConsumableButton::onMouseLeaveArea(const GuiEventInfo&)
{
   SimObjectPtr<GuiConsumableButton> self = this;
   hideTooltip();
   if (self && mActive)
      mHighlighted = mPressed = false;
}

void GuiConsumableButton::hideTooltip()
{
   scheduleTooltip(mTooltip, 0, false, Point2I(0, 0));
}
} // namespace Thaumarchs
