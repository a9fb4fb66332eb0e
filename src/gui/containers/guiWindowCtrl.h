// GuiWindowCtrl: a movable, resizable frame around its children, with a
// title bar showing its text (it is a text control) and close, minimize and
// maximize buttons. Everything is drawn from the profile's bitmap array,
// which must hold at least 23 pieces (a window with fewer refuses to wake):
//
//   0, 1   close: normal, pressed         12, 13, 14  title left, right, middle (focused)
//   3, 4   maximize: normal, pressed      15, 16, 17  the same without the focus
//   6, 7   restore: normal, pressed       18, 19      left edge, right edge
//   9, 10  minimize: normal, pressed      20, 21, 22  bottom-left, bottom, bottom-right
//
// (2, 5, 8 and 11 are not drawn.) The title bar is the height of the close
// button's picture plus 4; the right and bottom edges, half that deep,
// drag the width and height. Dragging the title moves the window, always
// kept inside its parent; a resize stops at the parent's size and minSize.
// Minimized windows line up as 98-wide title bars along the bottom of the
// parent, in the lowest free slot; maximized ones fill the parent. Button
// actions happen on the release over the same button; the close button
// evaluates closeCommand. Tab and Shift+Tab cycle the focus inside the
// window; Ctrl+Tab brings the next sibling window to the front.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiTextCtrl.h"

class GuiWindowCtrl : public GuiTextCtrl
{
public:
   typedef GuiTextCtrl Parent;
   static constexpr S32 PieceCount = 23;
   // How many of the parent's children count when looking for a free slot.
   static constexpr S32 MinimizeSlots = 32;

   GuiWindowCtrl();
   ~GuiWindowCtrl() override;
   DECLARE_CONOBJECT(GuiWindowCtrl);
   static void registerFields();

   void getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEventInfo& lastEvent) override;
   void resize(const Point2I& newPosition, const Point2I& newExtent) override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   GuiControl* findHitControl(const Point2I& point, S32 initialLayer = -1) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseDragged(const GuiEventInfo& event) override;
   GuiControl* prevTabStop(GuiControl* currentResponder, bool firstCall = true) override;
   GuiControl* nextTabStop(GuiControl* currentResponder, bool firstCall = true) override;
   bool onKeyDown(const GuiEventInfo& event) override;

   // True when minimized and visible; the slot is written either way.
   bool isMinimized(S32& slot) const;
   void placeTitleButtons();

   bool isMaximized() const { return mMaximized; }
   S32 getTitleHeight() const { return mTitleHeight; }
   S32 getTabIndex() const { return mTabIndex; }
   const RectI& getCloseButton() const { return mCloseButton; }
   const RectI& getMinimizeButton() const { return mMinimizeButton; }
   const RectI& getMaximizeButton() const { return mMaximizeButton; }

   // Moves the control to the end of its parent's child order (drawn last,
   // hit first) and gives the focus back to what it remembers. Shared with
   // the tab pages' Ctrl+Tab.
   static void bringToFront(GuiControl* control);
   // Ctrl+Tab among the parent's children of type T: the one whose tab index
   // follows the control's comes to the front, else the one with index 0
   // (unless that is the control). False when no key of that kind or
   // nothing to bring forward.
   template <class T>
   static bool cycleSiblings(T* control, const GuiEventInfo& event);
   // Tab (forward) or Shift+Tab inside a container: the next (previous)
   // stop among its children, wrapping round to its first (last), never
   // leaving it; null when the focus is not inside it. The answer is also
   // stored in remembered (the container's remembered focus).
   static GuiControl* tabStopWithin(GuiControl* container, GuiControl* currentResponder,
                                    bool forward, SimObjectPtr<GuiControl>& remembered);

private:
   void minimize(GuiControl* parent);
   void maximize(GuiControl* parent);
   // Back to the saved bounds, kept inside the parent.
   void restore(GuiControl* parent);
   bool isFocused() const;
   void renderFrame(const Point2I& offset);
   void renderTitleButtons(const Point2I& offset);

   bool mResizeWidth = true;
   bool mResizeHeight = true;
   bool mCanMove = true;
   bool mCanClose = true;
   bool mCanMinimize = true;
   bool mCanMaximize = true;
   bool mClosePressed = false;
   bool mMinimizePressed = false;
   bool mMaximizePressed = false;
   Point2I mMinSize{50, 50};
   StringTableEntry mCloseCommand = nullptr;
   S32 mTitleHeight = 20;
   S32 mResizeRightWidth = 10;
   S32 mResizeBottomHeight = 10;
   bool mDraggingWindow = false;
   bool mMouseResizeWidth = false;
   bool mMouseResizeHeight = false;
   bool mMinimized = false;
   bool mMaximized = false;
   Point2I mPressPoint;
   RectI mBoundsAtPress;
   RectI mRestoreBounds;
   RectI mCloseButton{80, 2, 16, 16};
   RectI mMinimizeButton{44, 2, 16, 16};
   RectI mMaximizeButton{62, 2, 16, 16};
   S32 mMinimizeIndex = -1;
   S32 mTabIndex = -1;
   const RectI* mBitmapBounds = nullptr; // the profile's rectangles while awake
   GFXTexHandle mTextureObject;          // the profile's picture while awake
};

// Ctrl is either control key of the event's modifier.
inline bool isCtrlTab(const GuiEventInfo& event)
{
   return event.keyCode == 2 && (event.modifier & 0xC) != 0;
}

template <class T>
bool GuiWindowCtrl::cycleSiblings(T* control, const GuiEventInfo& event)
{
   GuiControl* parent = control->getParent();
   if (!isCtrlTab(event) || !parent)
      return false;
   T* next = nullptr;
   T* first = nullptr;
   for (U32 i = 0; i < parent->size(); ++i)
   {
      T* sibling = dynamic_cast<T*>(parent->getChild(i));
      if (!sibling)
         continue;
      if (!next && sibling->getTabIndex() == control->getTabIndex() + 1)
         next = sibling;
      if (!first && sibling->getTabIndex() == 0)
         first = sibling;
   }
   if (!next && first != control)
      next = first;
   if (!next)
      return false;
   bringToFront(next);
   return true;
}
