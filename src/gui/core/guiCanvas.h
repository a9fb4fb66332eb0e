// GuiCanvas: the root control of the GUI, bound to the game window. Its
// children are the screen: the content at the bottom and the dialogs pushed
// above it, ordered by layer (a dialog lies above every dialog of its own or
// a lower layer). Every frame resizes them to the display.
//
// Input: the platform's dispatch offers each input event to the canvas after
// the global key bindings; the keyboard focus (the first responder) gets the
// first chance, then mouse motion moves a software cursor, presses are
// counted into clicks, the control under the cursor (or the one holding the
// mouse capture) gets mouse events, keys go to the focus, to Tab navigation
// and to accelerator keys, and game-pad buttons become script callbacks on
// the top-most dialog. An event the canvas does not consume goes on to the
// remaining key bindings.
//
// There is one canvas: the script function createCanvas makes it, names it
// "Canvas" and stores it in the global pointer `Canvas`, through which the
// platform, the main loop and the canvas's script methods reach it; the
// destructor clears the pointer. The canvas is awake from construction.
//
// Files: guiCanvas.cpp (layers, dirty regions, the frame, script methods)
// and guiCanvasInput.cpp (input routing). Main thread only.
#pragma once

#include "gui/core/guiControl.h"
#include "gui/core/guiCursor.h"

#include <vector>

struct InputEvent;
struct MouseMoveEvent;

class GuiCanvas : public GuiControl
{
public:
   typedef GuiControl Parent;

   GuiCanvas();
   ~GuiCanvas() override;
   DECLARE_CONOBJECT(GuiCanvas);
   // No fields; binds "LastInputEventTime".
   static void registerFields();
   // Puts the screen to sleep before the controls go.
   void onRemove() override;

   // --- layers (guiCanvas.cpp) -----------------------------------------------------------------
   // The first child, or null.
   GuiControl* getContent() const;
   // Replaces the layer-0 children by the control; the replaced ones are
   // parked asleep in "GuiGroup". Null changes nothing.
   void setContent(GuiControl* control);
   void pushDialog(GuiControl* control, S32 layer = 0);
   // Null pops the top-most child.
   void popDialog(GuiControl* control);
   // The top-most child of the layer, or the bottom child when none has it.
   void popLayer(S32 layer);

   // The keyboard focus moves to the next (previous) Tab stop of the top
   // layer, wrapping around.
   void focusNextTabStop();
   void focusPrevTabStop();

   // --- the frame -----------------------------------------------------------------------------
   // Resizes every layer to the device's render target, runs the pre-render
   // pass and, unless preRenderOnly, draws the layers and the cursor into a
   // new frame and presents it. Nothing while the target has no size.
   void drawFrame(bool preRenderOnly);
   // Draws a frame now when the device is ready (progress displays).
   void repaint();
   // A repaint only once the renderer has finished the frames shown before,
   // so that a run of quick repaints (the loading screen's steps) never
   // queues frames that a later one must wait behind. True when drawn.
   bool repaintIfRendererIdle();
   void addDirtyRect(S32 x, S32 y, S32 width, S32 height);
   void resetDirtyRects();
   // The union of the last two frames' and the current dirty rectangle;
   // then the rectangles move one frame on.
   void unionDirtyRects(RectI& out);
   // Shown where no control under the mouse supplies a cursor.
   void setDefaultCursor(GuiCursor* cursor) { mDefaultCursor = cursor; }
   GuiCursor* getDefaultCursor() const { return mDefaultCursor; }
   void updateReflections();
   void showCursor(bool show) { mShowCursor = show; }
   bool isCursorShown() const { return mShowCursor; }
   void setRenderFront(bool front) { mRenderFront = front; }

   // --- input (guiCanvasInput.cpp) -----------------------------------------------------------
   // True when the event was consumed.
   bool routeInputEvent(const InputEvent& event);
   // An absolute mouse position, routed as X and then Y motion.
   void routeMouseMoveEvent(const MouseMoveEvent& event);
   // The first capture wins until its holder releases it.
   void captureMouse(GuiControl* control);
   void releaseMouse(GuiControl* control);
   // While off the canvas handles no mouse events.
   void enableCursor(bool on);
   bool isCursorOn() const { return mCursorEnabled; }
   void addAccelerator(GuiControl* control, S32 index, U32 keyCode, U32 modifier);
   void updateHoverControl(const GuiEventInfo& event);
   void refreshHoverControl();
   using GuiControl::setFirstResponder;
   // Tells the previous focus that it lost the focus.
   void setFirstResponder(GuiControl* firstResponder) override;

   GuiControl* getMouseCapture() const { return mMouseCapture; }
   GuiControl* getMouseControl() const { return mMouseControl; }
   const Point2F& getCursorPos() const { return mCursorPt; }
   // Places the cursor directly, without events.
   void setCursorPos(const Point2F& point) { mCursorPt = point; }
   const GuiEventInfo& getLastEvent() const { return mLastEvent; }
   // Milliseconds: the simulation time of the last mouse, key or pad button
   // that reached the canvas (the tick count of the last stick callback).
   static S32 getLastInputEventTime() { return smLastInputEventTime; }

   // Set by the platform whenever it hides or shows the system cursor.
   bool mCursorHidden = false;

private:
   // One accelerator key: the control, its index and the key with its
   // modifier bits (each pair folded to both keys).
   struct AcceleratorKey
   {
      SimObjectPtr<GuiControl> control;
      S32 index;
      U32 keyCode;
      U32 modifier;
   };
   // Repeat state of one axis of one game pad's stick.
   struct StickRepeat
   {
      F32 rate = 1.0f;
      U32 lastTime = 0;
   };
   static constexpr U32 MaxGamePads = 4;

   // --- layers ---
   void parkInGuiGroup(GuiControl* control);
   void moveFocusTo(GuiControl* responder);
   // Empties the accelerator table and fills it from the top-most child; with
   // downToModal, from every child down to the first modal one.
   void rebuildAccelerators(bool downToModal);
   void finishLayerChange(bool acceleratorsDownToModal);
   void chooseCursor(GuiCursor*& cursor, bool& show);
   void addCursorArea(GuiCursor* cursor, const Point2I& point);
   void renderLayers(const RectI& updateRect, GuiCursor* cursor);

   // --- input ---
   bool routeKeyboardEvent(const InputEvent& event);
   bool routeMouseEvent(const InputEvent& event);
   bool routeGamePadEvent(const InputEvent& event);
   bool routeStickEvent(const InputEvent& event);
   bool moveCursorAxis(const InputEvent& event);
   bool routeMouseButton(const InputEvent& event);
   bool fireAccelerator(U32 keyCode, U32 modifier, bool down);
   void changeFocus(GuiControl* next);
   Point2I cursorPoint() const;
   Point2I cursorDrawPoint() const;
   void dispatchMouseDown();
   void dispatchMouseUp();
   void dispatchMouseMove();
   void dispatchMouseDragged();
   void dispatchRightMouseDown();
   void dispatchRightMouseUp();
   void dispatchRightMouseDragged();
   void dispatchMouseWheelUp();
   void dispatchMouseWheelDown();
   template <class Handler>
   void dispatchToMouse(Handler handler);
   template <class Handler>
   void dispatchMotion(Handler handler);
   void trackCapturedMouse(const GuiEventInfo& event);
   // The mouse control after updateHoverControl, or null.
   GuiControl* hoverControl();

   // --- input state ---
   F32 mPixelsPerMickey = 1.0f;
   bool mCursorEnabled = true;
   Point2F mCursorPt;
   SimObjectPtr<GuiControl> mMouseCapture;
   SimObjectPtr<GuiControl> mMouseControl;
   bool mMouseControlClicked = false;
   U32 mPrevMouseTime = 0;
   bool mMouseButtonDown = false;
   bool mMouseRightButtonDown = false;
   GuiEventInfo mLastEvent;
   U8 mLastMouseClickCount = 0;
   U32 mLastMouseDownTime = 0;
   bool mLeftMouseLast = false;
   std::vector<AcceleratorKey> mAcceleratorMap;
   StickRepeat mStickRepeat[MaxGamePads][2]; // X, Y
   static S32 smLastInputEventTime;

   // --- drawing state ---
   RectI mOldUpdateRects[2];
   RectI mCurUpdateRect;
   bool mShowCursor = true;
   bool mRenderFront = false;
   bool mLastCursorEnabled = false;
   Point2I mLastCursorPt;
   SimObjectPtr<GuiCursor> mDefaultCursor;
   SimObjectPtr<GuiCursor> mLastCursor;
   SimObjectPtr<SimSet> mReflectiveSet;
};

// The one canvas, null while there is none.
extern GuiCanvas* Canvas;
