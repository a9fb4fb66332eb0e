// GuiAnnouncement: the pop-up of a server announcement. A small framed
// panel slides in from the screen's right edge, grows to the height of its
// text, fades the text in, holds it, fades it out, shrinks, slides out and
// deletes itself half a second later. A click cuts it short to the fade
// out. The chat client makes one per announcement (they may overlap):
//
//   auto* note = new GuiAnnouncement;
//   note->setStaticField("profile", "gui_profile_default_modal");
//   note->registerObject();
//   note->attachToScreen();
//   note->show("Announcement", text);
//
// The sequence runs once per frame on the frame's elapsed time.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiControl.h"
#include "stormgild/gui/kit/callbackTimer.h"
#include "stormgild/gui/kit/guiResizableBox.h"

#include <memory>
#include <string>

namespace Thaumarchs
{
class GuiAnnouncement : public GuiControl
{
public:
   typedef GuiControl Parent;

   enum State
   {
      Idle,
      SlideIn,
      Grow,
      FadeIn,
      Hold,
      FadeOut,
      Shrink,
      SlideOut,
   };
   static constexpr S32 Width = 192;
   static constexpr S32 MinHeight = 20;
   static constexpr U32 DeleteDelayMs = 500;

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseUp(const GuiEventInfo& event) override;

   // Adds the announcement to the current screen's root frame (the first
   // found of its fixed names); without one it is not shown but still runs
   // its course.
   void attachToScreen();
   // Starts the sequence with a title line and the message (markup).
   void show(const std::string& title, const std::string& message);
   // One step of the sequence for the elapsed seconds.
   void step(F32 seconds);

   S32 getState() const { return mState; }
   F32 getTextAlpha() const { return mTextAlpha; }
   F32 getDisplayTime() const { return mDisplayTime; }
   GuiMLTextCtrl* getTextCtrl() const { return mTextCtrl; }
   GuiResizableBox* getPanel() const { return mPanel; }

   F32 mFadeSpeed = 2.0f;    // text alpha per second
   F32 mSlideSpeed = 300.0f; // pixels per second
   F32 mCentreY = 150.0f;

private:
   static S32 screenWidth();
   void setHeightAroundCentre(S32 height);

   SimObjectPtr<GuiResizableBox> mPanel;
   SimObjectPtr<GuiMLTextCtrl> mTextCtrl;
   std::shared_ptr<CallbackTimer> mTimer;
   S32 mState = Idle;
   F32 mSlideOffset = 0.0f;
   F32 mHeight = 0.0f;
   F32 mTargetHeight = 100.0f;
   F32 mTextAlpha = 0.0f;
   F32 mDisplayTime = 7.0f;
   F32 mShownTime = 0.0f;
};
} // namespace Thaumarchs
