// GuiSpeechBubbleFrame ("GUI_C_SpeechBubbleFrame"): a transparent control as
// large as the screen that holds the speech bubbles of a battle's scripted
// dialogue. The battle scripts call its method createBubble with a dialogue
// line; each frame it projects every speaker's leader through the battle
// view "PlayGui" to the screen, places the bubble above it and, when the
// speaker is off screen or behind the camera, hides the bubble and shows an
// arrow at the screen edge pointing towards it.
//
// GuiSpeechBubble: one bubble, a bordered box with a tail and a centred
// text. It is invisible for its first second, fades in over 0.3 s, stays
// for 0.3 s per word plus 5 s (counted in 32 ms ticks from the start) less
// the fade, fades out and is deleted by the frame on the next frame. A
// newer bubble, a click on it or a speaker without a position starts the
// fade-out early.
//
// Dialogue lines: "[<speaker squad id>] text (stage direction) text". The
// id is the game server's squad id; stage directions are not shown.
//
// Ownership and safety: the frame owns its bubble records, each record its
// bubble and arrow (children of the frame, deleted with the record). The
// speaker squad is held by a safe pointer and the battle view is looked up
// by name every frame: without either the bubble and its arrow are hidden
// (a speaker gone also starts the fade-out). At most MaxBubbles live at once
// (the oldest goes first) and a line is cut to MaxLineBytes before it is
// read and its shown text to MaxTextBytes, so a script cannot grow the frame
// without bound. Main thread only.
#pragma once

#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiControl.h"
#include "platform/iTickable.h"
#include "stormgild/gui/kit/guiResizableBox.h"
#include "stormgild/unit/squad/squad.h"

#include <list>
#include <memory>
#include <string>

namespace Thaumarchs
{

// The text rules of dialogue lines.
namespace Dialogue
{
// The decimal number after the first "[" up to the next "]"; 0 without
// brackets or number (out of range: clamped to 32 bits).
S32 speakerId(const std::string& line);
// The line without its "(...)" parts (with the spaces and line breaks right
// after each ")") and, when it then begins with "[", without everything up to
// and including the first "]".
std::string displayedText(const std::string& line);
// The number of spaces + 1.
S32 wordCount(const std::string& text);
// The text cut to at most maxBytes bytes, never inside a UTF-8 sequence.
std::string capBytes(const std::string& text, size_t maxBytes);
} // namespace Dialogue

class GuiSpeechBubble : public GuiControl, public virtual ITickable
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiSpeechBubble);

   enum State : S32
   {
      Finished = 0,
      FadingIn = 1,
      Shown = 2,
      FadingOut = 3,
   };
   static constexpr S32 TailSize = 19;
   static constexpr F32 SecondsPerWord = 0.3f;
   static constexpr F32 BaseLifetime = 5.0f;
   static constexpr F32 FadeSeconds = 0.3f;
   static constexpr F32 DelaySeconds = 1.0f;
   static constexpr S32 TextWidth = 250;
   // Space around the text inside the bubble.
   static constexpr S32 Padding = 32;

   // Extent 300 x 200.
   bool onAdd() override;
   // Deletes tail, box and text.
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   // A click starts the fade-out.
   void onMouseUp(const GuiEventInfo& event) override;
   void onRightMouseUp(const GuiEventInfo& event) override;

   // The tail follows the speaker point; the lifetime counts down.
   void tick() override;
   void interpolate(F32) override {}
   // Delay, fades and the box's and text's opacity.
   void advanceFrame(F32 dt) override;

   // Makes tail, box and text anew for the shown text of a speaker;
   // lifetime from its word count; ticking on.
   void setContent(const std::string& text, Squad* squad);
   // Sizes bubble, box and text from the laid-out text; false while the text
   // is not awake.
   bool layout();
   // Starts the fade-out.
   void startFadeOut() { mState = FadingOut; }

   Squad* getSquad() const;
   void setSpeakerPoint(const Point2I& point) { mSpeakerPoint = point; }
   const Point2I& getSpeakerPoint() const { return mSpeakerPoint; }
   F32 getLifetime() const { return mLifetime; }
   F32 getDelay() const { return mDelay; }
   F32 getAlpha() const { return mAlpha; }
   S32 getState() const { return mState; }
   GuiBitmapCtrl* getTail() const { return mTail; }
   GuiResizableBox* getBox() const { return mBox; }
   GuiMLTextCtrl* getText() const { return mText; }

private:
   void deleteContent();
   // Box colour and text opacity from the current alpha.
   void applyAlpha();

   SimObjectPtr<Squad> mSquad;
   SimObjectPtr<GuiBitmapCtrl> mTail;
   SimObjectPtr<GuiResizableBox> mBox;
   SimObjectPtr<GuiMLTextCtrl> mText;
   Point2I mSpeakerPoint{0, 0};
   F32 mLifetime = 0.0f;
   F32 mFadeTime = FadeSeconds;
   F32 mFadeClock = 0.0f;
   F32 mDelay = DelaySeconds;
   S32 mState = FadingIn;
   F32 mAlpha = 1.0f;
};

// One bubble of the frame with its off-screen arrow; deletes both when it
// goes.
struct SpeechBubble
{
   SpeechBubble() = default;
   SpeechBubble(const SpeechBubble&) = delete;
   SpeechBubble& operator=(const SpeechBubble&) = delete;
   ~SpeechBubble();

   SimObjectPtr<GuiSpeechBubble> bubble;
   SimObjectPtr<GuiBitmapCtrl> arrow;
};

class GuiSpeechBubbleFrame : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiSpeechBubbleFrame);

   // Bubbles alive at once; a new one beyond deletes the oldest.
   static constexpr size_t MaxBubbles = 8;
   // A dialogue line is read from at most this many bytes, its shown text
   // kept to at most MaxTextBytes.
   static constexpr size_t MaxLineBytes = 4096;
   static constexpr size_t MaxTextBytes = 1024;
   // How far the bubble's bottom lies above the speaker and its left edge
   // right of centred over him.
   static constexpr S32 SpeakerGap = 48;
   static constexpr S32 ArrowSize = 39;
   // Projected points are kept within this many pixels of the origin.
   static constexpr F32 ScreenReach = 1.0e6f;

   // Where a world point lies on the screen.
   struct Projection
   {
      Point2I point{0, 0};
      bool inFront = false;
      // False without a battle view to project through.
      bool valid = false;
   };

   // At (0, 0) with the extent of the current video mode.
   bool onAdd() override;
   // Releases every bubble record (deleting their controls).
   void onRemove() override;
   // Places the bubbles and arrows (placeBubbles), then draws the children.
   void onRender(Point2I offset, const RectI& updateRect) override;

   // A bubble for a dialogue line over its speaker's leader; the leader's
   // position, or (0, 0, 0) when no squad of the line's id with a leader is
   // in the scene (then no bubble is made).
   Point3F createBubble(const std::string& line);
   // The per-frame step of onRender: retires a bubble whose lifetime ran
   // out, fades out one whose speaker has no position, places the others.
   void placeBubbles();
   // Through the battle view's saved matrices and viewport, looked up now;
   // not valid without the view or for a point that lands nowhere.
   Projection project(const Point3F& world) const;

   // The arrow's picture for the sides (-1, 0, +1 each); null for (0, 0).
   static const char* arrowImage(S32 horizontal, S32 vertical);
   // The first squad in the scene whose game-server id is id, or null.
   static Squad* findSpeaker(S32 id);

   const std::list<std::shared_ptr<SpeechBubble>>& getBubbles() const { return mBubbles; }

private:
   // Places one record; false when the loop must end for this frame.
   bool placeBubble(SpeechBubble& record);
   void hideBoth(SpeechBubble& record);

   std::list<std::shared_ptr<SpeechBubble>> mBubbles;
};
} // namespace Thaumarchs
