/*
 * Runs an announcement as a state machine driven by the elapsed time of each frame. onAdd builds
 * the panel, the text inside it and the timer that calls step; nothing moves until show leaves
 * Idle. step changes position, height and text alpha, while onRender hands the alpha to the text
 * and feeds the laid-out text height back as the target to grow to. The children are held by safe
 * pointers, since scripts may delete them at many points.
 */
#include "stormgild/gui/kit/guiAnnouncement.h"

#include "console/sim.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiCanvas.h"
#include "stormgild/gui/objectDeleteEvent.h"
#include "stormgild/utility/settingsManager.h"

#include <algorithm>

#include "stormgild/gui/kit/kitChildren.h"

namespace Thaumarchs
{
namespace
{
const char* const kScreenNames[] = {"GUI_Lobby",     "GUI_Combat",      "GUI_MainMenu",
                                    "GUI_CombatRes", "ManagementFrame", "GUI_Precautions"};
} // namespace

S32 GuiAnnouncement::screenWidth()
{
   GFXDevice* device = GFXDevice::getActive();
   return device ? device->getCurrentVideoMode().width : 0;
}

bool GuiAnnouncement::onAdd()
{
   // An object its onAdd script deleted still counts as added; nothing more
   // may touch it.
   SimObjectPtr<SimObject> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   setExtent(Point2I(Width, MinHeight));
   // Starts just past the right edge, so nothing shows before the slide. The y keeps the box
   // centred on mCentreY: 150 - 20/2 = 140.
   setPosition(Point2I(screenWidth(), S32(mCentreY - F32(MinHeight) * 0.5f)));

   CallbackTimer::attachToOwner(new CallbackTimer(this), mTimer);
   mTimer->setAdvanceFrameCallback(&GuiAnnouncement::step);
   mTimer->setTicking(true);

   auto* panel = new GuiResizableBox;
   panel->setStaticField("profile", "gui_profile_default");
   panel->setStaticField("Background", "vexa/client/gui/images/innerbg");
   panel->setExtent(getExtent());
   panel->setPosition(Point2I(0, 0));
   mPanel = adoptChild(this, panel);
   // Adding the panel can run scripts, so the announcement is checked before its members are read
   // again.
   if (!self)
      return true;
   if (!mPanel)
      return false;

   auto* text = new GuiMLTextCtrl;
   text->setStaticField("profile", "gui_profile_small_ml_text");
   text->setPosition(Point2I(12, 12));
   text->setExtent(Point2I(panel->getExtent().x - 24, panel->getExtent().y));
   text->setVisible(false);
   mTextCtrl = adoptChild(panel, text);
   // A deleted announcement still counts as added; a living one fails without its text control.
   return !self || mTextCtrl;
}

void GuiAnnouncement::onRemove()
{
   // The timer goes first, so no step reaches the announcement while its children are being
   // deleted.
   mTimer.reset();
   if (mTextCtrl)
      mTextCtrl->deleteObject();
   if (mPanel)
      mPanel->deleteObject();
   Parent::onRemove();
}

void GuiAnnouncement::attachToScreen()
{
   for (const char* name : kScreenNames)
      if (auto* screen = dynamic_cast<GuiControl*>(Sim::findObject(name)))
      {
         screen->addObject(this);
         return;
      }
}

// Expects a fresh announcement: slide offset, text alpha and shown time are not reset here and
// must still be zero.
void GuiAnnouncement::show(const std::string& title, const std::string& message)
{
   if (!mTextCtrl)
      return;
   const std::string text = "<color:9ed5ff>" + title + "\n<color:ffffff>" + message;
   mTextCtrl->setText(text.c_str(), U32(text.size()));
   mTextCtrl->setVisible(true);
   mHeight = F32(MinHeight);
   // Only a first value; onRender replaces it once the text is awake and laid out.
   mTargetHeight = F32(mTextCtrl->getExtent().y);
   mState = SlideIn;
   // The setting alone decides the hold, not the message: a value of 2 gives 2 * 0.35 + 5 = 5.7
   // seconds.
   mDisplayTime = SettingsManager::getInstance()->getFloat("announcetimeperword") * 0.35f + 5.0f;
}

void GuiAnnouncement::setHeightAroundCentre(S32 height)
{
   setExtent(Point2I(getExtent().x, height));
   // A height of 100 around centre 150 puts the top at 100, so the box grows and shrinks evenly up
   // and down.
   setPosition(Point2I(getPosition().x, S32(mCentreY - F32(height) / 2.0f)));
   if (mPanel)
      mPanel->setExtent(getExtent());
}

// Makes at most one change of state per call. Each phase clamps its value at its end, and time
// left over from that frame is not carried into the next phase.
void GuiAnnouncement::step(F32 seconds)
{
   const S32 screen = screenWidth();
   switch (mState)
   {
   case SlideIn:
   {
      mSlideOffset += mSlideSpeed * seconds;
      S32 x = screen - S32(mSlideOffset);
      // On a screen 1024 wide the slide stops at 1024 - 192 = 832, after 0.64 seconds at 300
      // pixels per second.
      if (x < screen - getExtent().x)
      {
         x = screen - getExtent().x;
         mSlideOffset = F32(getExtent().x);
         mState = Grow;
      }
      setPosition(Point2I(x, getPosition().y));
      break;
   }
   case Grow:
   {
      mHeight += mSlideSpeed * seconds;
      S32 height = S32(mHeight);
      // The target is read on every frame, so a layout that changes it while the box grows still
      // counts. A target below the current height ends the phase at once.
      if (F32(height) > mTargetHeight)
      {
         height = S32(mTargetHeight);
         mHeight = mTargetHeight;
         mState = FadeIn;
      }
      setHeightAroundCentre(height);
      break;
   }
   case FadeIn:
      mTextAlpha += mFadeSpeed * seconds;
      if (mTextAlpha >= 1.0f)
      {
         mTextAlpha = 1.0f;
         mState = Hold;
      }
      break;
   case Hold:
      mShownTime += seconds;
      if (mShownTime >= mDisplayTime)
      {
         mShownTime = mDisplayTime;
         mState = FadeOut;
      }
      break;
   case FadeOut:
      mTextAlpha -= mFadeSpeed * seconds;
      if (mTextAlpha <= 0.0f)
      {
         mTextAlpha = 0.0f;
         // Hides the text before the box starts to close over it.
         if (mTextCtrl)
            mTextCtrl->setVisible(false);
         mState = Shrink;
      }
      break;
   case Shrink:
   {
      mHeight -= mSlideSpeed * seconds;
      S32 height = S32(mHeight);
      // Snaps back to MinHeight, so the box slides out at the size it slid in.
      if (height < MinHeight)
      {
         height = MinHeight;
         mState = SlideOut;
      }
      setHeightAroundCentre(height);
      break;
   }
   case SlideOut:
   {
      mSlideOffset -= mSlideSpeed * seconds;
      S32 x = screen - S32(mSlideOffset);
      // The cast truncates towards zero, so the phase ends only once the offset has reached -1 or
      // less.
      if (x > screen)
      {
         x = screen;
         mTimer->setTicking(false);
         // The timer's frames keep coming: rest until the deletion.
         mState = Idle;
         // Posted rather than deleted here, because onRemove releases the timer whose advanceFrame
         // is running this step.
         Sim::postEvent(this, new ObjectDeleteEvent, Sim::getCurrentTime() + DeleteDelayMs);
      }
      setPosition(Point2I(x, getPosition().y));
      break;
   }
   default:
      break;
   }
}

// The layout runs the text's onResize script, which may delete the text or
// this announcement.
void GuiAnnouncement::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiAnnouncement> self = this;
   if (mTextCtrl)
   {
      mTextCtrl->mAlpha = mTextAlpha;
      if (mTextCtrl->isAwake())
      {
         mTextCtrl->reflow();
         if (!self)
            return;
         // The 24 is the text's inset of 12 above and below: a text 60 high needs a box of 84.
         if (mTextCtrl)
            mTargetHeight = F32(mTextCtrl->getExtent().y + 24);
      }
   }
   Parent::onRender(offset, updateRect);
}

void GuiAnnouncement::onMouseUp(const GuiEventInfo& event)
{
   Parent::onMouseUp(event);
   // The fade starts from the current alpha. A click during SlideIn, with alpha 0, passes quickly
   // through FadeOut and Shrink and slides back from where the box stood.
   mState = FadeOut;
}
} // namespace Thaumarchs
