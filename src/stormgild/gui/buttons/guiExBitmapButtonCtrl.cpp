/*
 * Runs a bitmap button that lays a state picture over its normal one, and a second button that
 * adds a cooldown. Time comes in by two routes: draws add up simulation time to close the double
 * click window, while timer ticks count the cooldown down. The mouse handlers set the flags from
 * which the next draw chooses its picture. Handlers that may run scripts hold a SimObjectPtr to
 * the button and stop once it reads null.
 */
#include "stormgild/gui/buttons/guiExBitmapButtonCtrl.h"

#include "console/consoleTypes.h"
#include "console/sim.h"
#include "core/stringTable.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiDefaultControlRender.h"
#include "stormgild/gui/combat/cooldownSweep.h"

#include <cstdlib>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiExBitmapButtonCtrl);

namespace
{
const ColorI kCooldownColor(255, 0, 0, 77);
constexpr S32 kCooldownInset = 2;
// Taken off the time left at each tick, so it has to equal the timer's period or the countdown
// drifts from real time.
constexpr F32 kTickSeconds = 0.032f;
} // namespace

// Starting from the current time keeps the first draw from adding the whole simulation time so far
// to mSinceLastClick.
GuiExBitmapButtonCtrl::GuiExBitmapButtonCtrl() : mLastTime(Sim::getCurrentTime())
{
   mCarrier.start(this);
}

GuiExBitmapButtonCtrl::~GuiExBitmapButtonCtrl()
{
   // The destructor's body runs before the members and bases are destroyed, so the timer goes
   // while the button is still whole.
   mCarrier.timer.reset();
}

void GuiExBitmapButtonCtrl::registerFields()
{
   Parent::registerFields();
   addField("bitmap_h", TypeFilename, Offset(mHoverBitmapName, GuiExBitmapButtonCtrl));
   addField("bitmap_d", TypeFilename, Offset(mDownBitmapName, GuiExBitmapButtonCtrl));
   addField("bitmap_i", TypeFilename, Offset(mInactiveBitmapName, GuiExBitmapButtonCtrl));
   addField("bitmap_p", TypeFilename, Offset(mPressedBitmapName, GuiExBitmapButtonCtrl));
   addField("pressable", TypeBool, Offset(mPressable, GuiExBitmapButtonCtrl));
   addField("squadId", TypeS32, Offset(mSquadId, GuiExBitmapButtonCtrl));
   addField("abilityId", TypeS32, Offset(mAbilityId, GuiExBitmapButtonCtrl));
}

void GuiExBitmapButtonCtrl::onRemove()
{
   if (mAutoCastIndicator)
      mAutoCastIndicator->deleteObject();
   mCarrier.drop();
   Parent::onRemove();
}

void GuiExBitmapButtonCtrl::setAutoCastEnabled(bool enabled)
{
   if (mAutoCastIndicator)
      mAutoCastIndicator->setVisible(enabled);
}

void GuiExBitmapButtonCtrl::setExtent(const Point2I& extent)
{
   Parent::setExtent(extent);
   // Each child takes the full extent, so one given a size of its own loses it at the next resize;
   // positions stay as they are.
   for (const Held& child : childSnapshot())
      if (child)
         child->setExtent(extent);
}

// --- pictures and drawing ------------------------------------------------------------------------

void GuiExBitmapButtonCtrl::setBitmap(const char* name)
{
   mBitmapName = StringTable::insert(name ? name : "");
   if (!mAwake)
      return;
   if (*mBitmapName)
   {
      const std::string base = mBitmapName;
      // For "icons/fire" this tries "icons/fire" first and "icons/fire_n" only if that fails.
      if (!loadKitTexture(mTextureNormal, base))
         loadKitTexture(mTextureNormal, base + "_n");
      // A state without a file is not loaded here. drawButtonImage ignores a null texture, so such
      // a state shows the normal picture alone.
      const std::pair<GFXTexHandle*, StringTableEntry> states[] = {
          {&mTextureHilight, mHoverBitmapName},
          {&mTextureDepressed, mDownBitmapName},
          {&mTextureInactive, mInactiveBitmapName},
          {&mPressedTexture, mPressedBitmapName},
      };
      for (const auto& [texture, file] : states)
         if (isSet(file))
            loadKitTexture(*texture, file);
   }
   else
   {
      // The inherited release cannot know mPressedTexture, which this class declares, so that
      // handle is cleared separately.
      releaseTextures();
      mPressedTexture = nullptr;
   }
   invalidate();
}

void GuiExBitmapButtonCtrl::drawButtonImage(GFXTextureObject* texture, const Point2I& offset,
                                            const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!texture || !device)
      return;
   // Bitmaps are tinted by the device's current modulation; white shows the picture in its own
   // colours.
   device->mBitmapModulation = ColorI(255, 255, 255, 255);
   device->drawBitmapSubRect(texture, RectI(offset, mBounds.extent),
                             RectI(Point2I(0, 0), getBitmapExtent(texture)));
   drawChildren(offset, updateRect);
}

void GuiExBitmapButtonCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   const U32 now = Sim::getCurrentTime();
   // The unsigned subtraction stays right when the clock wraps: from 4294967290 to 10 it gives 16.
   mSinceLastClick += S32(now - mLastTime);
   mLastTime = now;
   // With draws 16 ms apart, the fifteenth after a release reaches 240 and keeps the click recent;
   // the sixteenth reaches 256 and ends it.
   if (mSinceLastClick > mDoubleClickWindow)
      mRecentClick = false;

   // Indexed by the draw state, so the order here must match KitDrawState.
   GFXTextureObject* const textures[KitStateCount] = {
       mTextureNormal, mTextureHilight, mTextureDepressed, mTextureInactive, mPressedTexture};
   const KitDrawState state = chooseKitDrawState(mActive, mPressed, mMouseDown, mMouseOver);
   // drawButtonImage draws the children after its picture, so a state picture laid on top is
   // followed by the children again and does not hide them.
   drawButtonImage(mTextureNormal, offset, updateRect);
   if (state != KitStateNormal)
      drawButtonImage(textures[state], offset, updateRect);
}

// --- the mouse -----------------------------------------------------------------------------------

void GuiExBitmapButtonCtrl::onMouseDown(const GuiEventInfo& event)
{
   SimObjectPtr<GuiExBitmapButtonCtrl> self = this; // focus changes may run scripts
   Parent::onMouseDown(event);
   if (!self)
      return;
   if (mInHoverChain && mActive)
      playKitClickSound();
   mMouseDown = true;
}

void GuiExBitmapButtonCtrl::onMouseUp(const GuiEventInfo& event)
{
   SimObjectPtr<GuiExBitmapButtonCtrl> self = this; // the action may delete the button
   Parent::onMouseUp(event);
   if (!self)
      return;
   mMouseDown = false;
   // Toggled after the parent's handler, so an action run from there still sees the latch as it
   // was before this release.
   if (mPressable)
      mPressed = !mPressed;
   noteRelease();
}

// The window restarts after a double click too, so releases at 0, 200 and 300 ms, with draws
// between them, give two double clicks: at 200 and at 300.
bool GuiExBitmapButtonCtrl::noteRelease()
{
   SimObjectPtr<GuiExBitmapButtonCtrl> self = this;
   if (mRecentClick)
   {
      onDoubleClick();
      if (!self)
         return false;
   }
   mRecentClick = true;
   mSinceLastClick = 0;
   return true;
}

void GuiExBitmapButtonCtrl::onMouseEnter(const GuiEventInfo& event)
{
   SimObjectPtr<GuiExBitmapButtonCtrl> self = this;
   Parent::onMouseEnter(event);
   if (self)
      mCarrier.show(event.mousePoint);
}

void GuiExBitmapButtonCtrl::onMouseLeave(const GuiEventInfo& event)
{
   SimObjectPtr<GuiExBitmapButtonCtrl> self = this;
   Parent::onMouseLeave(event);
   if (!self)
      return;
   mCarrier.hide();
   mMouseDown = false;
}

ConsoleMethod(GuiExBitmapButtonCtrl, setAutoCastEnabled, void, 3, 3, "(enabled)")
{
   object->setAutoCastEnabled(std::atoi(argv[2]) != 0);
}

// --- GuiCDButton ---------------------------------------------------------------------------------

GuiCDButton::~GuiCDButton() = default;

void GuiCDButton::setTimeLeft(F32 seconds)
{
   // The margin keeps a rounding result such as -0.00005 from counting as ready. Zero is not ready
   // either: with a cooldown time set, the next tick ends it through onCooldownFinished.
   mReady = seconds < -0.0001f;
   mTimeLeft = mReady ? 0.0f : seconds;
}

void GuiCDButton::setCooldownTooltip(const std::string& text)
{
   mCooldownTooltip = std::make_shared<ScheduledTooltip>(text);
}

void GuiCDButton::onRemove()
{
   mCooldownTooltip.reset();
   Parent::onRemove();
}

void GuiCDButton::onAction()
{
   // The cooldown starts before the parent's action, so a setTimeLeft made during that action is
   // not overwritten.
   mTimeLeft = mCooldownTime;
   mReady = false;
   Parent::onAction();
}

void GuiCDButton::onTimerTick()
{
   SimObjectPtr<GuiCDButton> self = this; // subclasses' reports may run scripts
   if (mCooldownTime > 0.0f && !mReady)
   {
      mTimeLeft -= kTickSeconds;
      // Rounds to the nearest second: from 3 seconds, 15 ticks leave 2.52, shown as 3, and the
      // 16th leaves 2.488, shown as 2.
      const S32 seconds = S32(mTimeLeft + 0.5f);
      // An override of setSecondsLeft must call the base one, which stores mSecondsShown;
      // otherwise the same second is reported at every tick.
      if (seconds != mSecondsShown)
         setSecondsLeft(seconds);
      // The base onCooldownFinished sets mReady, which stops the count. An override that neither
      // calls it nor passes setTimeLeft a negative time is called again at each tick.
      if (self && mTimeLeft <= 0.0f)
         onCooldownFinished();
   }
   if (self)
      tickTooltip(mCooldownTooltip);
}

void GuiCDButton::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiCDButton> self = this; // a child's drawing may run a script that deletes it
   Parent::onRender(offset, updateRect);
   if (!self)
      return;
   if (mCooldownTime > 0.0f && mTimeLeft > 0.0f)
      renderCooldown(offset, updateRect);
}

void GuiCDButton::renderCooldown(Point2I offset, const RectI&)
{
   const RectI sweep(offset + Point2I(kCooldownInset, kCooldownInset),
                     mBounds.extent - Point2I(2 * kCooldownInset, 2 * kCooldownInset));
   // The share still to wait, 0.25 with 2 of 8 seconds left. onRender has checked that
   // mCooldownTime is above zero; any other caller must do the same.
   drawCooldownSweep(kCooldownColor, sweep, mTimeLeft / mCooldownTime);
}

void GuiCDButton::onMouseEnter(const GuiEventInfo& event)
{
   SimObjectPtr<GuiCDButton> self = this;
   if (mActive)
   {
      // Goes straight to the base button, as this method shows the carrier's tooltip itself, and
      // only while active. The cooldown tooltip is scheduled in both cases.
      GuiButtonBaseCtrl::onMouseEnter(event);
      if (!self)
         return;
      mCarrier.show(event.mousePoint); // the box's scripts may delete the button
   }
   if (self)
      scheduleTooltip(mCooldownTooltip, TooltipCarrier::ShowDelayMs, true, event.mousePoint);
}

void GuiCDButton::onMouseLeave(const GuiEventInfo& event)
{
   SimObjectPtr<GuiCDButton> self = this;
   // Not tied to mActive, so a button made inactive under the cursor still loses its hover and
   // both tooltips.
   GuiButtonBaseCtrl::onMouseLeave(event);
   if (!self)
      return;
   mCarrier.hide(); // the box's onRemove script may delete the button
   if (self)
      scheduleTooltip(mCooldownTooltip, 0, false, Point2I(0, 0));
}
} // namespace Thaumarchs
