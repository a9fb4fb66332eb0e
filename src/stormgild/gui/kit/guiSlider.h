// GuiSlider: the game's horizontal slider. It builds itself from a thin
// framed track, a bitmap overlay and a pressable knob. While the knob is
// held (a press anywhere on the slider grabs it), a 32 ms timer moves it
// under the cursor, keeps the value between mMinLimit and mMaxLimit and
// calls the owner back with the new value. The track is light left of the
// knob and dark right of it; with limits in use, the stretch from the
// lower limit to the knob has a colour of its own (what is being added to
// what is already there).
//
// The value is not stored: it is the knob's share of the travel (the width
// less the knob's). A slider not wider than its knob has no travel: its
// value is 0 and its knob stays at the start.
#pragma once

#include "gui/controls/guiBitmapCtrl.h"
#include "gui/core/guiControl.h"
#include "stormgild/gui/buttons/buttonCallback.h"
#include "stormgild/gui/kit/callbackTimer.h"
#include "stormgild/gui/buttons/guiPressableButton.h"
#include "stormgild/gui/kit/guiResizableBox.h"

#include <memory>

namespace Thaumarchs
{
class GuiSlider : public GuiControl
{
public:
   typedef GuiControl Parent;

   GuiSlider() = default;
   template <class Owner> GuiSlider(Owner* owner, void (Owner::*operation)(F32))
   {
      mValueCallback.bind(owner, operation);
   }
   DECLARE_CONOBJECT(GuiSlider);
   static void registerFields();

   bool onAdd() override;
   void onRemove() override;
   bool onWake() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseDown(const GuiEventInfo& event) override;

   // The knob's share of the travel, 0 to 1.
   F32 getValue() const;
   // Moves the knob to the value (clamped to 0..1, rounded up to a whole
   // pixel); no limits, no callback.
   void setValue(F32 value);
   // One drag step: while the knob is held, the knob under the cursor.
   void onTimerTick();

   GuiPressableButton* getKnob() const { return mKnob; }
   GuiResizableBox* getTrack() const { return mTrack; }

   ColorF mFillColor{113.0f / 255.0f, 187.0f / 255.0f, 240.0f / 255.0f, 1.0f};
   ColorF mEmptyColor{20.0f / 255.0f, 20.0f / 255.0f, 20.0f / 255.0f, 1.0f};
   ColorF mRangeColor{3.0f / 7.0f, 0.0f, 0.0f, 1.0f};
   F32 mMinLimit = 0.0f;
   F32 mMaxLimit = 1.0f;

private:
   // The knob's room to move: the width less the knob's (0 or less: none).
   S32 travel() const;
   bool makeTrack();
   bool makeOverlay();
   bool makeKnob();

   SimObjectPtr<GuiResizableBox> mTrack;
   SimObjectPtr<GuiPressableButton> mKnob;
   SimObjectPtr<GuiBitmapCtrl> mOverlay;
   std::shared_ptr<CallbackTimer> mTimer;
   OwnerCallback<F32> mValueCallback;
   StringTableEntry mButtonBitmap = nullptr;
};
} // namespace Thaumarchs
