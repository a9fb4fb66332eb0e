/*
 * Shows a lock that is open or closed and lets the player choose between the two in a message box.
 * The state is loaded from the settings when the control is added, lives in mLocked, and is
 * written back on removal. A flash is a child animation that plays once; onRender deletes it when
 * it has finished, so a new flash never relies on the old one being gone. The tooltip is built
 * anew whenever the mouse enters, to match the state at that moment.
 */
#include "stormgild/gui/combat/guiPurchaseLock.h"

#include "core/stringTable.h"
#include "stormgild/gui/buttons/kitButtonLook.h"
#include "stormgild/gui/combat/heroPanelInternal.h"
#include "stormgild/gui/guiMessageBox.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/tooltips/tooltipCarrier.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/settingsManager.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiPurchaseLock);

bool GuiPurchaseLock::onAdd()
{
   SimObjectPtr<GuiPurchaseLock> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   const std::string folder = HeroPanel::kPanelImages;
   loadKitTexture(mLockedImage, folder + "purchaselock_locked");
   loadKitTexture(mUnlockedImage, folder + "purchaselock_unlocked");
   loadKitTexture(mHighlightImage, folder + "purchaselock_hilight");
   mLocked = SettingsManager::getInstance()->getBool(SettingName);
   return true;
}

void GuiPurchaseLock::onRemove()
{
   mLockedImage = nullptr;
   mUnlockedImage = nullptr;
   mHighlightImage = nullptr;
   deleteParts(mAnimation);
   mTooltip.reset();
   // Stored as text, "1" for locked, which getBool in onAdd reads back the next time.
   SettingsManager::getInstance()->set(SettingName, mLocked ? "1" : "0");
   Parent::onRemove();
}

void GuiPurchaseLock::onRender(Point2I offset, const RectI& updateRect)
{
   const RectI area(offset, mBounds.extent);
   drawWholeBitmap(mLocked ? mLockedImage : mUnlockedImage, area);
   // Drawn second, so that the highlight lies over the lock's picture.
   if (mHovered)
      drawWholeBitmap(mHighlightImage, area);
   SimObjectPtr<GuiPurchaseLock> self = this; // the animation's onRemove may delete the lock
   // A finished flash goes before the children are drawn, so it does not appear for another frame.
   if (mAnimation && mAnimation->mFinished)
      deleteParts(mAnimation);
   if (self)
      drawChildren(offset, updateRect);
}

// --- the flash and the tooltip -------------------------------------------------------------------

void GuiPurchaseLock::flash()
{
   SimObjectPtr<GuiPurchaseLock> self = this;
   // A flash still running is deleted first: repeated calls restart it instead of stacking
   // animations.
   deleteParts(mAnimation);
   if (!self)
      return;
   auto* animation = new GuiBitmapAnimationOnce;
   animation->mLoops = 1;
   animation->setExtent(mBounds.extent);
   animation->setDataField(StringTable::insert("profile"), nullptr, "gui_profile_locked_animation");
   animation->setDataField(StringTable::insert("AnimationFrameDelay"), nullptr, "20");
   animation->setDataField(StringTable::insert("BoundsCorrect"), nullptr, "true");
   GuiBitmapAnimationOnce* added = adoptChild(this, animation);
   // The add may run scripts, so the member is written only if the lock still exists.
   if (self)
      mAnimation = added;
}

void GuiPurchaseLock::setTooltip(const std::string& text)
{
   mTooltip = std::make_shared<ScheduledTooltip>(text);
}

void GuiPurchaseLock::tickTooltip()
{
   // The qualified name is required: inside the class the plain name finds this method, which
   // hides the free function.
   Thaumarchs::tickTooltip(mTooltip);
}

// --- the mouse -----------------------------------------------------------------------------------

// The message box's buttons reach the lock through safe pointers (the
// box's callbacks): a lock deleted while the box is open is not called.
void GuiPurchaseLock::onMouseDown(const GuiEventInfo& event)
{
   SimObjectPtr<GuiPurchaseLock> self = this;
   Parent::onMouseDown(event);
   if (!self)
      return;
   mMouseOver = false;
   // Cleared by hand, so the highlight does not stay on behind the open message box.
   mHovered = false;
   auto* box = new GuiMessageBox(HeroPanel::phraseOf("thpanel_unlock_header"), HeroPanel::phraseOf("thpanel_unlock_body"),
                                 GuiMessageBox::TypeQuestion, "", "");
   // Yes unlocks and No locks, so the two button texts set below must keep this order.
   box->mYesCallback.bind(this, &GuiPurchaseLock::unlockCallback);
   box->mNoCallback.bind(this, &GuiPurchaseLock::lockCallback);
   SimObjectPtr<GuiMessageBox> opened = openMessageBox(box);
   if (opened)
      opened->setOkText(HeroPanel::phraseOf("thpanel_unlock_unlock"));
   if (opened)
      opened->setNoText(HeroPanel::phraseOf("thpanel_unlock_lock"));
   // Drops the tooltip requested on entering, so it is not left to appear while the question is
   // open.
   if (self)
      mTooltip.reset();
}

void GuiPurchaseLock::onMouseEnterArea(const GuiEventInfo& event)
{
   mHovered = true;
   // A locked lock gets its first line in red, an unlocked one in green; the second line is white
   // in both cases.
   std::string text = mLocked ? "<color:ea3f3f>" : "<color:4bbd2d>";
   text += HeroPanel::phraseOf(mLocked ? "thpanel_lock_locked" : "thpanel_lock_unlocked") + "\n";
   text += "<color:ffffff>" + HeroPanel::phraseOf(mLocked ? "thpanel_lock_enable" : "thpanel_lock_disable");
   setTooltip(text);
   // Must follow setTooltip, which replaces the tooltip object that is scheduled here.
   scheduleTooltip(mTooltip, TooltipCarrier::ShowDelayMs, true, event.mousePoint);
}

void GuiPurchaseLock::onMouseLeaveArea(const GuiEventInfo& event)
{
   SimObjectPtr<GuiPurchaseLock> self = this;
   Parent::onMouseLeaveArea(event);
   if (!self)
      return;
   mHovered = false;
   // A delay of 0 hides the tooltip without waiting, unlike the delayed show on entering.
   scheduleTooltip(mTooltip, 0, false, Point2I(0, 0));
}
} // namespace Thaumarchs
