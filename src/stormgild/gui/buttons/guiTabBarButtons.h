// The buttons of the resizable tab book's tab row:
//
// GuiResizableButton: a tab, drawn from left, middle and right pieces in
// five states (LeftImage + "_n", MiddleImage + "_h", ... as for the kit's
// text buttons). Every draw sizes it to its caption child (or to a fixed
// caption width): caps + caption, plus twice the close button's width while
// it is the selected tab, when its close button shows; the children settle
// one frame after a change. A click latches it and tells its tab book,
// which selects it (again). An animation child flashes it until the next
// release.
//
// GuiCloseTabButton: the small button inside a closable tab; its release
// removes that tab from the tab book.
//
// GuiScrollTabBarButton: an arrow beside the tab row; it only counts its
// releases, which the tab book reads and resets to scroll the row.
#pragma once

#include "gui/controls/guiBitmapAnimation.h"
#include "gui/controls/guiBitmapButtonCtrl.h"
#include "stormgild/gui/buttons/kitButtonLook.h"

namespace Thaumarchs
{
class GuiResizableTabbook;

class GuiResizableButton : public GuiButtonCtrl
{
public:
   typedef GuiButtonCtrl Parent;

   GuiResizableButton() : GuiResizableButton(false, 0.0f) {}
   GuiResizableButton(bool useFixedTextWidth, F32 fixedTextWidth);
   ~GuiResizableButton() override;
   DECLARE_CONOBJECT(GuiResizableButton);
   static void registerFields();

   void setPressed(bool pressed) { mPressed = pressed; }
   bool isPressed() const { return mPressed; }
   void setOwner(GuiResizableTabbook* owner);
   GuiResizableTabbook* getOwner() const;
   void loadPieces();
   void removeFromOwner();
   GuiBitmapAnimation* getAnimation() const { return mAnimation; }

   bool onAdd() override;
   void onRemove() override;
   void afterFieldEdit() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseDown(const GuiEventInfo& event) override;

private:
   // Places the close button and the caption for the state; the caption's
   // width and the close space come back.
   void placeChildren(S32& textWidth, S32& closeSpace);

   ThreePieces mPieces[KitStateCount]; // in KitDrawState order
   bool mMouseDown = false;
   bool mPressed = false;
   StringTableEntry mLeftBitmapName = nullptr;
   StringTableEntry mMiddleBitmapName = nullptr;
   StringTableEntry mRightBitmapName = nullptr;
   SimObjectPtr<GuiControl> mOwner; // the tab book
   bool mPressable = false;
   bool mDrawPressed = false;
   bool mUseFixedTextWidth = false;
   F32 mFixedTextWidth = 0.0f;
   SimObjectPtr<GuiBitmapAnimation> mAnimation;
};

class GuiCloseTabButton : public GuiBitmapButtonCtrl
{
public:
   typedef GuiBitmapButtonCtrl Parent;
   DECLARE_CONOBJECT(GuiCloseTabButton);
   void onMouseUp(const GuiEventInfo& event) override;
};

class GuiScrollTabBarButton : public GuiBitmapButtonCtrl
{
public:
   typedef GuiBitmapButtonCtrl Parent;
   DECLARE_CONOBJECT(GuiScrollTabBarButton);
   void onMouseUp(const GuiEventInfo& event) override;

   S32 mClickCount = 0;
};
} // namespace Thaumarchs
