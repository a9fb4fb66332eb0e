// GuiCanvas: construction, the content and dialog layers, dirty regions,
// drawing a frame, and the canvas's script methods.
#include "gui/core/guiCanvas.h"

#include "console/consoleTypes.h"
#include "console/sim.h"
#include "gfx/gfxDevice.h"
#include "gfx/screenshot.h"
#include "platform/platformString.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

GuiCanvas* Canvas = nullptr;
S32 GuiCanvas::smLastInputEventTime = 0;

IMPLEMENT_CONOBJECT(GuiCanvas);

namespace
{
// The dirty area kept around a cursor image, in pixels on every side.
constexpr S32 CursorMargin = 2;
// The square shown where no cursor image is available: its far corner lies
// this many pixels right of and below the cursor point.
constexpr S32 MissingCursorSize = 2;
const ColorI kMissingCursorColor(255, 0, 0, 255);
} // namespace

GuiCanvas::GuiCanvas()
{
   mBounds = RectI(0, 0, 640, 480);
   mAwake = true;
}

GuiCanvas::~GuiCanvas()
{
   if (Canvas == this)
      Canvas = nullptr;
}

void GuiCanvas::registerFields()
{
   Con::addVariable("LastInputEventTime", TypeS32, &smLastInputEventTime);
}

void GuiCanvas::onRemove()
{
   sleep();
   Parent::onRemove();
}

// --- layers ------------------------------------------------------------------------------------

GuiControl* GuiCanvas::getContent() const
{
   return getChild(0);
}

// Replaced and popped controls are kept, asleep, for scripts to show again
// (unless a script run while they went to sleep deleted them).
void GuiCanvas::parkInGuiGroup(GuiControl* control)
{
   SimObjectPtr<GuiControl> parked = control;
   removeObject(control);
   if (!parked)
      return;
   if (SimGroup* group = dynamic_cast<SimGroup*>(Sim::getStandardObject("GuiGroup")))
      group->addObject(parked);
}

// The canvas's focus becomes the responder; the previous one, when it
// changes, is told.
void GuiCanvas::moveFocusTo(GuiControl* responder)
{
   SimObjectPtr<GuiControl> previous = mFirstResponder;
   mFirstResponder = responder;
   if (previous && previous != responder)
      previous->onFocusLost();
}

void GuiCanvas::rebuildAccelerators(bool downToModal)
{
   mAcceleratorMap.clear();
   for (U32 i = size(); i-- > 0;)
   {
      GuiControl* child = getChild(i);
      child->collectAccelerators();
      GuiControlProfile* profile = child->getControlProfile();
      if (!downToModal || (profile && profile->mModal))
         break;
   }
}

// After every layer change the whole screen is redrawn and the accelerator
// table and the control under the mouse are found again.
void GuiCanvas::finishLayerChange(bool acceleratorsDownToModal)
{
   resetDirtyRects();
   rebuildAccelerators(acceleratorsDownToModal);
   refreshHoverControl();
}

// Scripts run all along the way (sleep and wake callbacks, onFocusLost,
// dialog callbacks) and may delete any control, the canvas included: every
// step holds what it works on by safe pointers and stops when the canvas is
// gone.
void GuiCanvas::setContent(GuiControl* control)
{
   if (!control)
      return;
   if (control == this)
   {
      Con::errorf("GuiCanvas::setContent - the canvas can't be its own content");
      return;
   }
   SimObjectPtr<GuiCanvas> self = this;
   SimObjectPtr<GuiControl> content = control;
   for (const Held& child : childSnapshot())
   {
      if (child && child != content && child->getLayer() == 0)
         parkInGuiGroup(child);
      if (!self)
         return;
   }
   if (content)
      moveFocusTo(content->firstTabStop());
   if (!self)
      return;
   if (content && (empty() || first() != content))
   {
      addObject(content); // wakes it; a control that fails to wake is deleted
      if (!self)
         return;
      if (content && size() >= 2)
         reorderChild(content, first());
   }
   finishLayerChange(true);
}

void GuiCanvas::pushDialog(GuiControl* control, S32 layer)
{
   if (!control)
      return;
   if (control == this)
   {
      Con::errorf("GuiCanvas::pushDialog - the canvas can't be its own dialog");
      return;
   }
   control->setLayer(layer);
   SimObjectPtr<GuiCanvas> self = this;
   SimObjectPtr<GuiControl> dialog = control;
   addObject(control);
   if (!self)
      return;
   if (dialog)
   {
      for (U32 i = 0; i < size(); ++i)
      {
         GuiControl* child = getChild(i);
         if (child != dialog && child->getLayer() > layer)
         {
            reorderChild(dialog, child);
            break;
         }
      }
      dialog->onDialogPush();
   }
   if (self && dialog)
      moveFocusTo(dialog->firstTabStop());
   if (self)
      finishLayerChange(false);
}

void GuiCanvas::popDialog(GuiControl* control)
{
   if (empty() || (control && control->getGroup() != this))
      return;
   SimObjectPtr<GuiCanvas> self = this;
   SimObjectPtr<GuiControl> dialog = control ? control : static_cast<GuiControl*>(last());
   dialog->onDialogPop();
   if (self && dialog && dialog->getGroup() == this)
      parkInGuiGroup(dialog);
   if (!self)
      return;
   GuiControl* top = empty() ? nullptr : getChild(size() - 1);
   moveFocusTo(top ? top->getFirstResponder() : nullptr);
   if (self)
      finishLayerChange(false);
}

void GuiCanvas::popLayer(S32 layer)
{
   if (empty())
      return;
   for (U32 i = size(); i-- > 1;)
      if (getChild(i)->getLayer() == layer)
         return popDialog(getChild(i));
   popDialog(getChild(0));
}

// --- dirty regions ---------------------------------------------------------------------------

void GuiCanvas::addDirtyRect(S32 x, S32 y, S32 width, S32 height)
{
   if (mCurUpdateRect.extent.x == 0)
   {
      mCurUpdateRect.set(x, y, width, height);
      return;
   }
   const S32 left = std::min(mCurUpdateRect.point.x, x);
   const S32 top = std::min(mCurUpdateRect.point.y, y);
   const S32 right = std::max(mCurUpdateRect.point.x + mCurUpdateRect.extent.x, x + width);
   const S32 bottom = std::max(mCurUpdateRect.point.y + mCurUpdateRect.extent.y, y + height);
   mCurUpdateRect.set(left, top, right - left, bottom - top);
}

void GuiCanvas::resetDirtyRects()
{
   mOldUpdateRects[0] = mOldUpdateRects[1] = mCurUpdateRect = mBounds;
}

// Corners are taken as minima and maxima even of empty rectangles.
void GuiCanvas::unionDirtyRects(RectI& out)
{
   const RectI* rects[3] = {&mOldUpdateRects[0], &mOldUpdateRects[1], &mCurUpdateRect};
   S32 left = rects[0]->point.x, top = rects[0]->point.y;
   S32 right = left + rects[0]->extent.x, bottom = top + rects[0]->extent.y;
   for (const RectI* rect : rects)
   {
      left = std::min(left, rect->point.x);
      top = std::min(top, rect->point.y);
      right = std::max(right, rect->point.x + rect->extent.x);
      bottom = std::max(bottom, rect->point.y + rect->extent.y);
   }
   out.set(left, top, right - left, bottom - top);
   mOldUpdateRects[0] = mOldUpdateRects[1];
   mOldUpdateRects[1] = mCurUpdateRect;
   mCurUpdateRect.set(0, 0, 0, 0);
}

// --- drawing a frame -------------------------------------------------------------------------

// The capture's cursor, else the one of the control under the mouse, else
// the default cursor. The show flag only decides which areas are redrawn.
void GuiCanvas::chooseCursor(GuiCursor*& cursor, bool& show)
{
   cursor = nullptr;
   show = true;
   if (mMouseCapture)
      mMouseCapture->getCursor(cursor, show, mLastEvent);
   else if (mMouseControl)
      mMouseControl->getCursor(cursor, show, mLastEvent);
   if (!cursor)
      cursor = mDefaultCursor;
}

void GuiCanvas::addCursorArea(GuiCursor* cursor, const Point2I& point)
{
   const Point2I corner = point - cursor->getHotSpot() - Point2I(CursorMargin, CursorMargin);
   const Point2I extent = cursor->getExtent() + Point2I(2 * CursorMargin, 2 * CursorMargin);
   addDirtyRect(corner.x, corner.y, extent.x, extent.y);
}

// The layers bottom first, each clipped to the update rectangle, then the
// cursor over everything. Texts that follow one another are drawn together.
void GuiCanvas::renderLayers(const RectI& updateRect, GuiCursor* cursor)
{
   GFXDevice* device = GFXDevice::getActive();
   const GFXTextBatch batch(device);
   // A layer's drawing may run scripts that delete the canvas or the cursor.
   SimObjectPtr<GuiCanvas> self = this;
   SimObjectPtr<GuiCursor> heldCursor = cursor;
   for (const Held& child : childSnapshot())
   {
      if (!child || !child->isVisible())
         continue;
      device->setClipRect(updateRect);
      device->setRenderState(GFXRSCullMode, GFXCullNone);
      child->onRender(child->getPosition(), updateRect);
   }
   device->setClipRect(updateRect);
   if (!self || !mCursorEnabled || !mShowCursor)
      return;
   cursor = heldCursor;
   const Point2I point = cursorDrawPoint();
   if (cursor)
      cursor->render(point - cursor->getHotSpot());
   else
      device->drawRectFill(point, point + Point2I(MissingCursorSize, MissingCursorSize),
                           kMissingCursorColor);
}

void GuiCanvas::drawFrame(bool preRenderOnly)
{
   GFXDevice* device = GFXDevice::getActive();
   if (device && !device->isRenderingAllowed())
      return;
   const Point2I size = device ? device->getTargetSize() : Point2I(0, 0);
   if (size.x <= 0 || size.y <= 0)
      return; // a minimised window has nothing to draw into
   const RectI screen(Point2I(0, 0), size);
   mBounds = screen;
   // Controls' resize and pre-render work may run scripts.
   SimObjectPtr<GuiCanvas> self = this;
   bool resized = false;
   for (const Held& child : childSnapshot())
      if (self && child && child->getBounds() != screen)
      {
         child->resize(screen.point, screen.extent);
         resized = true;
      }
   if (!self)
      return;
   if (resized)
      resetDirtyRects();
   preRender();
   if (!self || preRenderOnly)
      return;

   resetDirtyRects();
   GuiCursor* cursor = nullptr;
   bool show = true;
   chooseCursor(cursor, show);
   if (mLastCursorEnabled && mLastCursor)
      addCursorArea(mLastCursor, mLastCursorPt);
   if (show && cursor)
      addCursorArea(cursor, cursorDrawPoint());
   mLastCursorEnabled = show;
   mLastCursor = cursor;
   mLastCursorPt = cursorDrawPoint();

   GFXDevice::setActive(0);
   device = GFXDevice::getActive();
   device->beginScene();
   updateReflections();
   device->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer | GFXDevice::ClearStencil,
                 ColorI(0, 0, 0, 255), 1.0f, 0);
   resetDirtyRects();
   RectI updateRect;
   unionDirtyRects(updateRect);
   if (updateRect.intersect(screen))
      renderLayers(updateRect, cursor);
   // A screenshot asked for by script is taken from the finished frame.
   ScreenShot::capturePending();
   device->endScene();
   device->swapBuffers();
}

void GuiCanvas::repaint()
{
   resetDirtyRects();
   GFXDevice* device = GFXDevice::getActive();
   if (device && device->isReadyToDraw())
      drawFrame(false);
}

bool GuiCanvas::repaintIfRendererIdle()
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !device->isReadyToDraw() || device->isDrawingShownFrames())
      return false;
   repaint();
   return true;
}

// Before the GUI: every object of "reflectiveSet" (shapes, interiors and
// water put themselves there) renders its reflection, once a 3D view has
// set up a frustum.
void GuiCanvas::updateReflections()
{
   GFXDevice* device = GFXDevice::getActive();
   F32 left, right, bottom, top, nearPlane, farPlane;
   device->getFrustum(&left, &right, &bottom, &top, &nearPlane, &farPlane);
   if (std::fabs(left) < 0.00001f)
      return;
   if (!mReflectiveSet)
      mReflectiveSet = dynamic_cast<SimSet*>(Sim::getStandardObject("reflectiveSet"));
   if (!mReflectiveSet)
      return;
   device->setRenderState(GFXRSZEnable, 1);
   for (SimSetIterator it(mReflectiveSet); *it; ++it)
      if (auto* object = dynamic_cast<SceneObject*>(*it))
         object->updateReflection();
}

// --- script methods: they act on the one canvas, whatever object they are called on -------------

namespace
{
GuiCanvas* theCanvas(GuiCanvas* object)
{
   return Canvas ? Canvas : object;
}

// The control a script argument names; null (with the message) when none.
GuiControl* namedControl(const char* method, const char* text)
{
   GuiControl* control = nullptr;
   if (!Sim::findObject(text, control))
      Con::printf("%s(): Invalid control: %s", method, text);
   return control;
}
} // namespace

ConsoleMethod(GuiCanvas, getContent, S32, 2, 2, "()")
{
   GuiControl* content = theCanvas(object)->getContent();
   return content ? S32(content->getId()) : -1;
}

ConsoleMethod(GuiCanvas, setContent, void, 3, 3, "(control)")
{
   if (!*argv[2])
      return;
   if (GuiControl* control = namedControl(argv[0], argv[2]))
      theCanvas(object)->setContent(control);
}

ConsoleMethod(GuiCanvas, pushDialog, void, 3, 4, "(control [, layer])")
{
   if (GuiControl* control = namedControl(argv[0], argv[2]))
      theCanvas(object)->pushDialog(control, argc == 4 ? strToInt(argv[3]) : 0);
}

ConsoleMethod(GuiCanvas, popDialog, void, 2, 3, "([control])")
{
   if (argc == 2)
      return theCanvas(object)->popLayer(0);
   if (GuiControl* control = namedControl(argv[0], argv[2]))
      theCanvas(object)->popDialog(control);
}

ConsoleMethod(GuiCanvas, popLayer, void, 2, 3, "([layer])")
{
   theCanvas(object)->popLayer(argc == 3 ? strToInt(argv[2]) : 0);
}

ConsoleMethod(GuiCanvas, cursorOn, void, 2, 2, "()")
{
   theCanvas(object)->enableCursor(true);
}

ConsoleMethod(GuiCanvas, cursorOff, void, 2, 2, "()")
{
   theCanvas(object)->enableCursor(false);
}

ConsoleMethod(GuiCanvas, isCursorOn, bool, 2, 2, "()")
{
   return theCanvas(object)->isCursorOn();
}

ConsoleMethod(GuiCanvas, showCursor, void, 2, 2, "()")
{
   theCanvas(object)->showCursor(true);
}

ConsoleMethod(GuiCanvas, hideCursor, void, 2, 2, "()")
{
   theCanvas(object)->showCursor(false);
}

ConsoleMethod(GuiCanvas, setCursor, bool, 3, 3, "(cursor)")
{
   GuiCursor* cursor = nullptr;
   if (!Sim::findObject(argv[2], cursor))
      return false;
   theCanvas(object)->setDefaultCursor(cursor);
   return true;
}

ConsoleMethod(GuiCanvas, renderFront, void, 3, 3, "(bool)")
{
   theCanvas(object)->setRenderFront(strToBool(argv[2]));
}

ConsoleMethod(GuiCanvas, repaint, void, 2, 2, "()")
{
   theCanvas(object)->repaint();
}

ConsoleMethod(GuiCanvas, repaintIfRendererIdle, bool, 2, 2, "()")
{
   return theCanvas(object)->repaintIfRendererIdle();
}

ConsoleMethod(GuiCanvas, reset, void, 2, 2, "()")
{
   theCanvas(object)->resetDirtyRects();
}

ConsoleMethod(GuiCanvas, getCursorPos, const char*, 2, 2, "()")
{
   const Point2F& point = theCanvas(object)->getCursorPos();
   char* text = Con::getReturnBuffer(32);
   std::snprintf(text, 32, "%d %d", S32(point.x), S32(point.y));
   return text;
}

ConsoleMethod(GuiCanvas, setCursorPos, void, 3, 4, "(\"x y\") or (x, y)")
{
   S32 x = 0, y = 0;
   if (argc == 4)
   {
      x = strToInt(argv[2]);
      y = strToInt(argv[3]);
   }
   else
      std::sscanf(argv[2], "%d %d", &x, &y);
   theCanvas(object)->setCursorPos(Point2F(F32(x), F32(y)));
}
