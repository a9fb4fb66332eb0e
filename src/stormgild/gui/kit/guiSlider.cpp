/*
 * Creates its parts at registration, then works by polling: a press is handed to the knob, and
 * while the knob reports the mouse down each timer tick places it, applies the limits and tells
 * the owner. getValue, setValue and onRender share no stored number, only the knob's x position.
 * The parts sit in safe pointers and are tested before use, since scripts can delete them.
 */
#include "stormgild/gui/kit/guiSlider.h"

#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiCanvas.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/kit/kitDraw.h"

#include <algorithm>
#include <cmath>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiSlider);

namespace
{
constexpr S32 KnobSize = 27;
const ColorF kInactive(0.5f, 0.5f, 0.5f, 1.0f);

const char* const kTrackFields[][2] = {
    {"profile", "gui_profile_default"},
    {"Background", ""},
};

} // namespace

void GuiSlider::registerFields()
{
   Parent::registerFields();
   addField("buttonbitmap", TypeFilename, Offset(mButtonBitmap, GuiSlider));
}

bool GuiSlider::onAdd()
{
   // Filled in only when no field set a picture, and before makeKnob, which hands it to the knob.
   if (!mButtonBitmap)
      mButtonBitmap = StringTable::insert("vexa/client/gui/images/slider_button");
   // An object its onAdd script deleted still counts as added; nothing more
   // may touch it.
   SimObjectPtr<SimObject> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   // The timer exists before the knob does; a tick that early is harmless because onTimerTick
   // returns while mKnob is null.
   CallbackTimer::attachToOwner(new CallbackTimer(this), mTimer);
   mTimer->setTickCallback(&GuiSlider::onTimerTick);
   mTimer->setTicking(true);
   // The children's scripts may delete the slider: then it is added and done.
   for (bool (GuiSlider::*make)() : {&GuiSlider::makeTrack, &GuiSlider::makeOverlay,
                                     &GuiSlider::makeKnob})
   {
      const bool made = (this->*make)();
      // Tested before the result: a step also reports failure when its scripts deleted the slider,
      // and that case must count as added.
      if (!self)
         return true;
      if (!made)
         return false;
   }
   return true;
}

bool GuiSlider::makeTrack()
{
   auto* track = new GuiResizableBox;
   track->useThinFrame();
   for (const auto& field : kTrackFields)
      track->setStaticField(field[0], field[1]);
   const Point2I extent = getExtent();
   // A 200 x 40 slider gets a 176 x 28 track at (12, 6).
   track->setExtent(Point2I(extent.x - 24, extent.y - 12));
   track->setPosition(Point2I(12, extent.y / 2 - track->getExtent().y / 2));
   mTrack = adoptChild(this, track);
   return mTrack;
}

bool GuiSlider::makeOverlay()
{
   auto* overlay = new GuiBitmapCtrl;
   overlay->setStaticField("profile", "gui_profile_default");
   overlay->setPosition(Point2I(15, 9));
   overlay->setExtent(Point2I(getExtent().x - 30, 9));
   overlay->setBitmap("vexa/client/gui/images/slider_overlay", false);
   mOverlay = adoptChild(this, overlay);
   return mOverlay;
}

// Made last, so it ends the child list: drawn over the track and the overlay, and hit before them.
bool GuiSlider::makeKnob()
{
   auto* knob = new GuiPressableButton;
   knob->setStaticField("bitmap", mButtonBitmap);
   knob->setExtent(Point2I(KnobSize, KnobSize));
   knob->setPosition(Point2I(0, 0));
   mKnob = adoptChild(this, knob);
   return mKnob;
}

void GuiSlider::onRemove()
{
   deleteParts(mTrack, mKnob, mOverlay);
   mTimer.reset();
   Parent::onRemove();
}

bool GuiSlider::onWake()
{
   SimObjectPtr<SimObject> self = this; // its onWake script may delete it
   if (!Parent::onWake() || !self)
      return false;
   // A slider switched off before it slept is active again after waking; the knob has its own flag
   // and must follow.
   setActive(true);
   if (mKnob)
      mKnob->setActive(true);
   return true;
}

S32 GuiSlider::travel() const
{
   // A 227 pixel slider with its 27 pixel knob has 200 pixels of travel.
   return mKnob ? getExtent().x - mKnob->getExtent().x : 0;
}

F32 GuiSlider::getValue() const
{
   const S32 room = travel();
   if (room <= 0)
      return 0.0f;
   return std::clamp(F32(mKnob->getPosition().x) / F32(room), 0.0f, 1.0f);
}

void GuiSlider::setValue(F32 value)
{
   if (!mKnob)
      return;
   const S32 room = travel();
   const F32 share = std::clamp(value, 0.0f, 1.0f);
   const F32 x = F32(room) * share;
   // With 200 pixels of travel, 0.333 gives 66.6 and lands on pixel 67, so getValue then answers
   // 0.335.
   mKnob->setPosition(Point2I(room > 0 ? S32(std::ceil(x)) : 0, 0));
}

void GuiSlider::onTimerTick()
{
   if (!mKnob || !mKnob->isMouseDown() || !Canvas)
      return;
   const Point2F& cursor = Canvas->getCursorPos();
   Point2I local;
   toLocalPoint(local, Point2I(S32(cursor.x), S32(cursor.y)));
   const S32 half = mKnob->getExtent().x / 2;
   // The outer max wins on a slider narrower than its knob, which puts the knob at 0. Half of 27
   // is 13, so at 227 pixels the far end lets the knob reach 201, one past its travel; getValue
   // clamps that to 1 and setValue below puts it back at 200.
   const S32 x = std::max(half, std::min(local.x, getExtent().x - half));
   mKnob->setPosition(Point2I(x - half, 0));

   F32 value = getValue();
   if (value > mMaxLimit)
      value = mMaxLimit;
   // Tested after the upper limit, so the lower one wins should the two cross.
   if (mMinLimit > value)
      value = mMinLimit;
   setValue(value);
   // Called on every tick while the knob is held, moved or not, with the value as rounded to a
   // pixel. It comes last, so nothing here is touched after the owner's code has run.
   mValueCallback.call(getValue());
}

void GuiSlider::onMouseDown(const GuiEventInfo& event)
{
   if (!isActive())
      return;
   Parent::onMouseDown(event);
   // This puts the knob in the pressed state that onTimerTick polls; the next tick brings it under
   // the cursor.
   if (mKnob)
      mKnob->onMouseDown(event);
}

void GuiSlider::onRender(Point2I offset, const RectI& updateRect)
{
   if (mTrack && mKnob)
   {
      const RectI track = mTrack->getBounds();
      const F32 left = F32(offset.x + track.point.x);
      const F32 right = left + F32(track.extent.x);
      const F32 top = F32(offset.y + track.point.y);
      const F32 bottom = top + F32(track.extent.y);
      const F32 centre = F32(offset.x + mKnob->getPosition().x + mKnob->getExtent().x / 2);
      const bool active = isActive();
      // drawColorQuad sets no render state itself, so this must come before the quads.
      GFXDevice::getActive()->setupFixedFunction2D();
      drawColorQuad(left, top, centre, bottom, active ? mFillColor : kInactive);
      // Painted over the fill, so it must follow it. The limit is measured along the track: with
      // 176 pixels and a limit of 0.25 it starts 44 pixels in.
      if (mMinLimit != 0.0f || mMaxLimit != 1.0f)
         drawColorQuad(left + F32(track.extent.x) * mMinLimit, top, centre, bottom, mRangeColor);
      drawColorQuad(centre, top, right, bottom, active ? mEmptyColor : kInactive);
   }
   // The children are drawn after the colours, or the quads would cover the frame, the overlay and
   // the knob.
   Parent::onRender(offset, updateRect);
}
} // namespace Thaumarchs
