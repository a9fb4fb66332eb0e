// GuiIdentifyTargets: the overlay that opens each of the local player's
// precaution turns over the precautions screen's tab book for five seconds:
// the chance of detection, a title, and one after another (after 1.5, 2
// and 2.5 s) how many enemy unit types, special abilities and equipment
// items were identified, each beside its icon in a slot frame. When it
// closes by itself (the first tick past 5000 ms, every 32 ms while shown)
// it activates the screen's perform and skip buttons, found by name, so
// the player cannot act before. Hiding it any other way stops its clock
// and leaves the buttons alone. Owned by the screen; main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "platform/iTickable.h"

namespace Thaumarchs
{
class GuiIdentifyTargets : public GuiBitmapCtrl, public virtual ITickable
{
public:
   typedef GuiBitmapCtrl Parent;
   DECLARE_CONOBJECT(GuiIdentifyTargets);

   static constexpr S32 ShowMs = 5000;
   // When each row appears, in milliseconds after showing.
   static constexpr S32 UnitsRowMs = 1500;
   static constexpr S32 AbilitiesRowMs = 2000;
   static constexpr S32 EquipmentRowMs = 2500;

   bool onAdd() override;
   void onRemove() override;
   void setVisible(bool visible) override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   bool onWake() override;
   void onSleep() override;

   void interpolate(F32) override {}
   void tick() override;
   void advanceFrame(F32) override {}

   void setIdentified(U32 units, U32 abilities, U32 equipment, S32 detectPercent);
   // Title and detection line centred on the overlay's picture.
   void centerTexts();

   S32 getElapsed() const { return mElapsed; }
   GuiMLTextCtrl* getUnitsText() const { return mUnitsText; }
   GuiMLTextCtrl* getAbilitiesText() const { return mAbilitiesText; }
   GuiMLTextCtrl* getEquipmentText() const { return mEquipmentText; }
   GuiMLTextCtrl* getDetectText() const { return mDetectText; }
   GuiMLTextCtrl* getTitleText() const { return mTitleText; }

private:
   void close();
   // Draws a row's icon in its slot frame at (x, y) once its time has come
   // and shows its text; the icon's height, or 0 when the row is not drawn.
   S32 drawRow(GFXTextureObject* icon, GuiMLTextCtrl* text, S32 fromMs, const Point2I& at);

   GFXTexHandle mUnitsTexture;
   GFXTexHandle mAbilitiesTexture;
   GFXTexHandle mEquipmentTexture;
   GFXTexHandle mSlotFrameTexture;
   SimObjectPtr<GuiMLTextCtrl> mUnitsText;
   SimObjectPtr<GuiMLTextCtrl> mAbilitiesText;
   SimObjectPtr<GuiMLTextCtrl> mEquipmentText;
   SimObjectPtr<GuiMLTextCtrl> mDetectText;
   SimObjectPtr<GuiMLTextCtrl> mTitleText;
   S32 mDuration = ShowMs;
   S32 mElapsed = 0;
};
} // namespace Thaumarchs
