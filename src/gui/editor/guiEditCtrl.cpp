// GuiEditCtrl: the selection and its callbacks, the mouse (select, move,
// size, rubber band), keys, alignment and order, saving and pasting, the
// drawing of frames, knobs and guides; GuiEditorRuler.
#include "gui/editor/guiEditCtrl.h"

#include "console/console.h"
#include "console/consoleInternal.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "gfx/gfxDevice.h"
#include "gui/controls/guiScrollCtrl.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiCursor.h"
#include "platform/event.h"
#include "platform/platformInput.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

IMPLEMENT_CONOBJECT(GuiEditCtrl);
IMPLEMENT_CONOBJECT(GuiEditorRuler);

namespace
{
// The pointer turns null when the editor is deleted, while the flag alone would stay set;
// guiEditorAwake therefore tests both.
SimObjectPtr<GuiEditCtrl> gActiveEditor;
bool gEditorAwake = false;

// A knob reacts within 3 pixels of its centre on both axes.
constexpr S32 KnobReach = 3;
// Shift-moves stay on their row or column within 9 pixels of the press.
constexpr S32 AxisLock = 9;

const ColorI kBlack(0, 0, 0, 255);
const ColorI kEditWhite(255, 255, 255, 255);
const ColorI kKnobGrey(128, 128, 128, 255);
const ColorI kAddSetOuter(0, 0, 128, 140);
const ColorI kAddSetMiddle(0, 255, 0, 140);
const ColorI kAddSetInner(255, 255, 0, 140);

// The 7 by 7 square accepted here is the one drawKnobs outlines around a knob's centre.
bool near(const Point2I& point, S32 x, S32 y)
{
   return std::abs(point.x - x) <= KnobReach && std::abs(point.y - y) <= KnobReach;
}

RectI grown(const RectI& rect, S32 by)
{
   return RectI(rect.point - Point2I(by, by), rect.extent + Point2I(2 * by, 2 * by));
}

std::string idText(SimObject* object)
{
   char text[16];
   std::snprintf(text, sizeof(text), "%d", object ? S32(object->getId()) : 0);
   return text;
}

// Gives null for an unknown name and also for an object that is not a GuiControl, as the cast
// fails.
GuiControl* guiControlNamed(const char* name)
{
   return dynamic_cast<GuiControl*>(Sim::findObject(name));
}

GuiControl* guiControlWithId(const char* id)
{
   return dynamic_cast<GuiControl*>(Sim::findObject(U32(strToInt(id))));
}
} // namespace

GuiEditCtrl::GuiEditCtrl()
{
   mActive = true;
}

GuiEditCtrl* GuiEditCtrl::activeGuiEditor()
{
   return gActiveEditor;
}

bool GuiEditCtrl::guiEditorAwake()
{
   return gEditorAwake && gActiveEditor;
}

// --- the selection ---------------------------------------------------------------------------------

void GuiEditCtrl::dropDeadSelection()
{
   // Deleted controls leave null entries behind. They are dropped before code that counts the
   // selection or takes front(), which would otherwise treat a dead entry as a selected control.
   mSelection.erase(std::remove_if(mSelection.begin(), mSelection.end(),
                                   [](const SimObjectPtr<GuiControl>& c) { return !c; }),
                    mSelection.end());
}

std::vector<GuiControl*> GuiEditCtrl::getSelection() const
{
   // The plain pointers hold until something runs that can delete a control, so loops around
   // callbacks keep SimObjectPtr copies instead.
   std::vector<GuiControl*> controls;
   for (const SimObjectPtr<GuiControl>& control : mSelection)
      if (control)
         controls.push_back(control);
   return controls;
}

bool GuiEditCtrl::isSelected(GuiControl* control) const
{
   return std::any_of(mSelection.begin(), mSelection.end(),
                      [control](const SimObjectPtr<GuiControl>& c) { return c == control; });
}

// The script handler may delete controls or the editor itself. clearWithCallback and
// addWithCallback report the editor's end with false, and a caller that gets false must return
// without touching a member.
void GuiEditCtrl::callback(const char* name, GuiControl* control)
{
   if (control)
      Con::executefObject(this, 2, name, idText(control).c_str());
   else
      Con::executefObject(this, 1, name);
}

bool GuiEditCtrl::clearWithCallback()
{
   SimObjectPtr<GuiEditCtrl> self = this;
   // The handler runs while the old selection is still in place, so getSelected answers with what
   // is about to be cleared.
   callback("onClearSelected");
   if (!self)
      return false;
   mSelection.clear();
   return true;
}

bool GuiEditCtrl::addWithCallback(GuiControl* control)
{
   SimObjectPtr<GuiEditCtrl> self = this;
   // The control is in the list before the callback, so the handler finds it in getSelected. The
   // lock is not tested here: loadSelection adds locked controls too, the other callers test
   // first.
   mSelection.emplace_back(control);
   callback("onAddSelected", control);
   return bool(self);
}

void GuiEditCtrl::selectedOnly()
{
   dropDeadSelection();
   if (mSelection.size() == 1)
      callback("onSelect", mSelection.front());
}

void GuiEditCtrl::setRoot(GuiControl* root)
{
   if (!root)
      return;
   mRoot = root;
   mCurrentAddSet = root;
   clearWithCallback();
}

void GuiEditCtrl::setEditMode(bool on)
{
   mActive = on;
   if (!clearWithCallback())
      return;
   // Switching on while awake leaves no add set; the root takes its place at the next press, drag,
   // new control or paste.
   if (on && mAwake)
      mCurrentAddSet = nullptr;
}

void GuiEditCtrl::setCurrentAddSet(GuiControl* addSet)
{
   if (!addSet || addSet == mCurrentAddSet)
      return;
   // The clear callback may delete the new set, so it is held by a guarded pointer and tested
   // again before it is stored. Choosing the current set again has returned above and keeps the
   // selection.
   SimObjectPtr<GuiControl> held = addSet;
   if (clearWithCallback() && held)
      mCurrentAddSet = held;
}

void GuiEditCtrl::selectOnly(GuiControl* control)
{
   selectAfresh(control, true);
}

void GuiEditCtrl::selectControl(GuiControl* control)
{
   selectAfresh(control, false);
}

// Both empty the selection with "onClearSelected"; the root becomes the add
// set. Any other control joins the selection unless locked: told with
// "onAddSelected" by the tools' selectOnly, while the script's select makes
// the control's parent the add set and tells nothing.
void GuiEditCtrl::selectAfresh(GuiControl* control, bool announce)
{
   SimObjectPtr<GuiControl> held = control;
   if (!clearWithCallback() || !held)
      return;
   // The root becomes the add set but is not selected, so the selection stays empty.
   if (held == mRoot)
   {
      mCurrentAddSet = held;
      return;
   }
   if (!announce)
      mCurrentAddSet = held->getParent();
   // A locked control leaves the selection empty, though the script's select has already moved the
   // add set to its parent.
   if (held->isLocked())
      return;
   if (announce)
      addWithCallback(held);
   else
      mSelection.emplace_back(held);
}

void GuiEditCtrl::addNewControl(GuiControl* control)
{
   if (!mCurrentAddSet)
      mCurrentAddSet = mRoot;
   GuiControl* addSet = mCurrentAddSet;
   if (!control || !addSet)
      return;
   // The clear callback may delete the control just added, hence the guarded pointer. A locked
   // control is added but not selected.
   SimObjectPtr<GuiControl> held = control;
   addSet->addObject(control);
   if (!clearWithCallback() || !held)
      return;
   if (!held->isLocked())
      addWithCallback(held);
}

// Joins silently, with no callback and no lock test. Null is ignored, so an id that names no
// control does nothing.
void GuiEditCtrl::addSelection(GuiControl* control)
{
   if (control)
      mSelection.emplace_back(control);
}

void GuiEditCtrl::removeSelection(GuiControl* control)
{
   auto at = std::find_if(mSelection.begin(), mSelection.end(),
                          [control](const SimObjectPtr<GuiControl>& c) { return c == control; });
   if (at != mSelection.end())
      mSelection.erase(at);
}

void GuiEditCtrl::selectAll()
{
   GuiControl* addSet = mCurrentAddSet;
   if (!addSet)
      return;
   SimObjectPtr<GuiControl> heldSet = addSet;
   if (!clearWithCallback())
      return;
   // The children are copied before the first "onAddSelected", since its handler could add, remove
   // or delete some while the set is walked.
   std::vector<SimObjectPtr<GuiControl>> children;
   for (U32 i = 0; heldSet && i < heldSet->size(); ++i)
      children.emplace_back(heldSet->getChild(i));
   for (SimObjectPtr<GuiControl>& child : children)
      if (child && !child->isLocked() && !addWithCallback(child))
         return;
}

void GuiEditCtrl::deleteSelection()
{
   // The selection is emptied before the first deletion and the copies are guarded: when a
   // selected parent takes a selected child with it, the child's entry is null by its turn and is
   // skipped.
   std::vector<SimObjectPtr<GuiControl>> doomed = mSelection;
   mSelection.clear();
   for (SimObjectPtr<GuiControl>& control : doomed)
      if (control)
         control->deleteObject();
}

void GuiEditCtrl::moveSelection(const Point2I& delta)
{
   dropDeadSelection();
   for (GuiControl* control : getSelection())
      control->resize(control->getPosition() + delta, control->getExtent());
   selectedOnly();
}

std::string GuiEditCtrl::getSelectedText() const
{
   std::string text;
   // Each id is followed by a space, the last one too: "1201 1202 ".
   for (GuiControl* control : getSelection())
      text += idText(control) + " ";
   return text;
}

void GuiEditCtrl::bringToFront()
{
   // Works for exactly one selected control. The null target asks for the end of the child list,
   // while pushToBack puts the control ahead of child 0.
   dropDeadSelection();
   if (GuiControl* addSet = mCurrentAddSet; addSet && mSelection.size() == 1)
      addSet->reorderChild(mSelection.front(), nullptr);
}

void GuiEditCtrl::pushToBack()
{
   dropDeadSelection();
   GuiControl* addSet = mCurrentAddSet;
   if (addSet && mSelection.size() == 1 && addSet->size() > 0)
      addSet->reorderChild(mSelection.front(), addSet->getChild(0));
}

void GuiEditCtrl::justify(S32 mode)
{
   // Modes 0 to 2 align horizontally (left, centre, right), 3 and 4 vertically (top, bottom); 5
   // spaces the controls out vertically, 6 horizontally. The reference is the box around the
   // selection, measured before the first move, so the order of the controls does not matter for
   // aligning.
   const std::vector<GuiControl*> controls = getSelection();
   if (controls.size() < 2)
      return;
   S32 minX = S32_MAX, minY = S32_MAX, maxX = S32_MIN, maxY = S32_MIN;
   S32 widths = 0, heights = 0;
   for (GuiControl* c : controls)
   {
      const RectI& r = c->getBounds();
      minX = std::min(minX, r.point.x);
      minY = std::min(minY, r.point.y);
      maxX = std::max(maxX, r.point.x + r.extent.x);
      maxY = std::max(maxY, r.point.y + r.extent.y);
      widths += r.extent.x;
      heights += r.extent.y;
   }
   auto place = [](GuiControl* c, S32 x, S32 y) { c->resize(Point2I(x, y), c->getExtent()); };
   // Spacing along one axis: by position (stable), evenly between the ends.
   auto space = [&](bool vertical)
   {
      std::vector<GuiControl*> ordered = controls;
      std::stable_sort(ordered.begin(), ordered.end(),
                       [vertical](GuiControl* a, GuiControl* b)
                       { return vertical ? a->getPosition().y < b->getPosition().y
                                         : a->getPosition().x < b->getPosition().x; });
      // Heights of 10, 20 and 10 between 0 and 100 get a gap of (100 - 40) / 2 = 30, and the
      // controls land at 0, 40 and 90. The division drops any remainder, so the last may end a few
      // pixels short. The test for two controls above keeps the divisor from being 0.
      const S32 gap = vertical ? (maxY - minY - heights) / S32(ordered.size() - 1)
                               : (maxX - minX - widths) / S32(ordered.size() - 1);
      S32 at = vertical ? minY : minX;
      for (GuiControl* c : ordered)
      {
         vertical ? place(c, c->getPosition().x, at) : place(c, at, c->getPosition().y);
         at += (vertical ? c->getExtent().y : c->getExtent().x) + gap;
      }
   };
   for (GuiControl* c : controls)
   {
      const Point2I p = c->getPosition(), e = c->getExtent();
      switch (mode)
      {
      case 0: place(c, minX, p.y); break;
      // With a box from 10 to 110 and a control 20 wide, x is 10 + (80 >> 1) = 50, leaving 40
      // pixels free on both sides.
      case 1: place(c, minX + ((maxX - minX - e.x) >> 1), p.y); break;
      case 2: place(c, maxX - e.x + 1, p.y); break;
      case 3: place(c, p.x, minY); break;
      case 4: place(c, p.x, maxY - e.y + 1); break;
      default: break;
      }
   }
   if (mode == 5 || mode == 6)
      space(mode == 5);
}

// --- saving and pasting ---------------------------------------------------------------------------

bool GuiEditCtrl::saveSelection(const char* fileName)
{
   dropDeadSelection();
   if (mSelection.empty() || !fileName)
      return false;
   FileStream stream;
   if (!ResManager::openFileForWrite(stream, fileName))
      return false;
   // A SimSet, unlike a SimGroup, does not own its members, so the controls keep their parent
   // while they are in it and survive its deletion below.
   auto* clipboard = new SimSet;
   if (!clipboard->registerObject())
   {
      delete clipboard;
      return false;
   }
   SimObjectPtr<SimSet> held = clipboard;
   Sim::getRootGroup()->addObject(clipboard);
   // The name goes into the file with the set; loadSelection looks the set up by it after running
   // the file.
   clipboard->assignName("guiClipboard");
   for (GuiControl* control : getSelection())
      clipboard->addObject(control);
   clipboard->writeObject(stream, 0, 0);
   if (held)
      held->deleteObject();
   // Closed before compiling, so that the compiler reads the complete file.
   stream.close();
   // Scripts run only compiled: the file is compiled for loadSelection.
   return Con::compileFile(fileName);
}

void GuiEditCtrl::loadSelection(const char* fileName)
{
   if (!mCurrentAddSet)
      mCurrentAddSet = mRoot;
   SimObjectPtr<GuiEditCtrl> self = this;
   // Running the file creates the controls and the set that holds them. It is script, so the
   // editor is tested before going on.
   Con::executef(2, "exec", fileName ? fileName : "");
   if (!self)
      return;
   SimSet* clipboard = dynamic_cast<SimSet*>(Sim::findObject("guiClipboard"));
   if (!clipboard)
      return;
   SimObjectPtr<SimSet> heldSet = clipboard;
   // Copied first because addObject and the callbacks may change the set during the walk. An empty
   // set leaves the present selection alone.
   std::vector<SimObjectPtr<SimObject>> members;
   for (U32 i = 0; i < clipboard->size(); ++i)
      members.emplace_back(clipboard->at(i));
   if (!members.empty())
   {
      if (!clearWithCallback())
         return;
      for (SimObjectPtr<SimObject>& member : members)
      {
         auto* control = dynamic_cast<GuiControl*>(member.getObject());
         // Read again on each round, since an "onAddSelected" handler may choose another add set
         // or delete this one.
         GuiControl* addSet = mCurrentAddSet;
         if (!control || !addSet)
            continue;
         addSet->addObject(control);
         if (!addWithCallback(control))
            return;
      }
   }
   // Deleting the set frees its name for the next paste; the controls stay, as the set does not
   // own them.
   if (heldSet)
      heldSet->deleteObject();
}

// --- waking and drawing ---------------------------------------------------------------------------

bool GuiEditCtrl::onWake()
{
   SimObjectPtr<GuiEditCtrl> self = this;
   if (!Parent::onWake() || !self)
      return false;
   // Both globals are set before setEditMode, whose "onClearSelected" handler may already ask for
   // the active editor.
   gEditorAwake = true;
   gActiveEditor = this;
   setEditMode(true);
   return bool(self);
}

void GuiEditCtrl::onSleep()
{
   // Another editor may have woken since and taken the globals; this one then leaves them alone.
   if (gActiveEditor == this)
   {
      gActiveEditor = nullptr;
      gEditorAwake = false;
   }
   Parent::onSleep();
}

void GuiEditCtrl::onPreRender()
{
   invalidate();
}

void GuiEditCtrl::onFocusLost()
{
   Parent::onFocusLost();
   // Knobs turn grey without the first responder, so losing it calls for a redraw.
   invalidate();
}

RectI GuiEditCtrl::globalRectOf(GuiControl* control) const
{
   return RectI(control->localToGlobalCoord(Point2I(0, 0)), control->getExtent());
}

void GuiEditCtrl::drawKnobs(const RectI& rect, const ColorI& outline, const ColorI& knob)
{
   GFXDevice* device = GFXDevice::getActive();
   // rect is in screen coordinates, and r and b are its last pixels: left 100 and width 50 give r
   // = 149 and the middle knobs at 124.
   const S32 l = rect.point.x, t = rect.point.y;
   const S32 r = l + rect.extent.x - 1, b = t + rect.extent.y - 1;
   const S32 cx = (l + r) >> 1, cy = (t + b) >> 1;
   // This is the editor's lower right corner on the screen. The stronger guides run from screen
   // coordinate 0 up to the control, the fainter ones from the control on to this corner.
   const Point2I e = localToGlobalCoord(mBounds.extent);
   const ColorI nearGuide(ColorF(0.0f, 1.0f, 0.0f, 0.6f));
   const ColorI farGuide(ColorF(0.0f, 1.0f, 0.0f, 0.3f));
   auto line = [device](S32 x1, S32 y1, S32 x2, S32 y2, const ColorI& color)
   { device->drawLine(F32(x1), F32(y1), F32(x2), F32(y2), color); };
   if (l > 0 && t > 0)
   {
      line(0, t, l, t, nearGuide);
      line(l, 0, l, t, nearGuide);
   }
   if (l > 0 && b > 0)
      line(0, b, l, b, nearGuide);
   if (r > 0 && t > 0)
      line(r, 0, r, t, nearGuide);
   if (l < e.x && b < e.y)
      line(l, b, l, e.y, farGuide);
   if (r < e.x && b < e.y)
   {
      line(r, b, r, e.y, farGuide);
      line(r, b, e.x, b, farGuide);
   }
   if (r < e.x && t < e.y)
      line(r, t, e.x, t, farGuide);
   // These centres must match those in hitKnob, or a press would miss the knob that is seen.
   const Point2I knobs[] = {{l, t}, {l, cy}, {l, b}, {r, t}, {r, cy}, {r, b}, {cx, t}, {cx, b}};
   for (const Point2I& k : knobs)
   {
      device->drawRectFill(k - Point2I(2, 2), k + Point2I(2, 2), knob);
      device->drawRectOutline(k - Point2I(3, 3), k + Point2I(3, 3), outline);
   }
}

void GuiEditCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (mActive && device)
   {
      // Five nested outlines, from 2 pixels outside to 2 inside, mark the add set; a negative
      // amount makes grown shrink the rectangle.
      if (GuiControl* addSet = mCurrentAddSet)
      {
         const RectI r = globalRectOf(addSet);
         device->drawRectOutlineI(grown(r, 2), kAddSetOuter);
         device->drawRectOutlineI(grown(r, 1), kAddSetOuter);
         device->drawRectOutlineI(r, kAddSetMiddle);
         device->drawRectOutlineI(grown(r, -1), kAddSetInner);
         device->drawRectOutlineI(grown(r, -2), kAddSetInner);
      }
      const std::vector<GuiControl*> selection = getSelection();
      const bool one = selection.size() == 1;
      const bool focused = holdsFirstResponder();
      for (GuiControl* control : selection)
      {
         const ColorI& outline = one ? kEditWhite : kBlack;
         const ColorI& knob = !focused ? kKnobGrey : one ? kBlack : kEditWhite;
         drawKnobs(globalRectOf(control), outline, knob);
      }
      if (mMouseMode == RubberBand)
      {
         // Anchor and pointer are in the editor's coordinates, so the offset is added for drawing.
         // The minimum and the absolute difference allow a drag in any direction, and the 1 counts
         // both end pixels: from 50,50 to 20,80 the band starts at 20,50 and is 31 by 31.
         const Point2I from(std::min(mDragAnchor.x, mLastMousePos.x),
                            std::min(mDragAnchor.y, mLastMousePos.y));
         const Point2I size(std::abs(mDragAnchor.x - mLastMousePos.x) + 1,
                            std::abs(mDragAnchor.y - mLastMousePos.y) + 1);
         device->drawRectOutlineI(RectI(from + offset, size), kEditWhite);
      }
   }
   drawChildren(offset, updateRect);
}

// --- knobs and cursors ----------------------------------------------------------------------------

U32 GuiEditCtrl::hitKnob(const Point2I& point, const RectI& rect)
{
   const S32 l = rect.point.x, t = rect.point.y;
   const S32 r = l + rect.extent.x - 1, b = t + rect.extent.y - 1;
   const S32 cx = (l + r) >> 1, cy = (t + b) >> 1;
   struct Knob
   {
      S32 x, y;
      U32 edges;
   };
   // On a control so small that its knobs overlap, the first match in this order wins. The point
   // and the rectangle must share one coordinate system. SizeNone must be 0, as onMouseDown uses
   // the result as a condition.
   const Knob knobs[] = {{l, t, SizeLeft | SizeTop},     {cx, t, SizeTop},
                         {r, t, SizeRight | SizeTop},    {l, b, SizeLeft | SizeBottom},
                         {cx, b, SizeBottom},            {r, b, SizeRight | SizeBottom},
                         {l, cy, SizeLeft},              {r, cy, SizeRight}};
   for (const Knob& k : knobs)
      if (near(point, k.x, k.y))
         return k.edges;
   return SizeNone;
}

bool GuiEditCtrl::lookUpCursors()
{
   // While one of the six is missing, all are looked up again at each call, so cursors created
   // later are still picked up.
   if (mDefaultCursor && mLeftRightCursor && mUpDownCursor && mNWSECursor && mNESWCursor && mMoveCursor)
      return true;
   auto find = [](const char* name) { return dynamic_cast<GuiCursor*>(Sim::findObject(name)); };
   mMoveCursor = find("MoveCursor");
   mUpDownCursor = find("UpDownCursor");
   mLeftRightCursor = find("LeftRightCursor");
   mDefaultCursor = find("DefaultCursor");
   mNESWCursor = find("NESWCursor");
   mNWSECursor = find("NWSECursor");
   return mDefaultCursor && mLeftRightCursor && mUpDownCursor && mNWSECursor && mNESWCursor &&
          mMoveCursor;
}

void GuiEditCtrl::getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEventInfo& lastEvent)
{
   showCursor = true;
   cursor = nullptr;
   if (!lookUpCursors())
      return;
   const std::vector<GuiControl*> selection = getSelection();
   if (selection.size() == 1)
   {
      RectI rect = globalRectOf(selection.front());
      rect.point = globalToLocalCoord(rect.point);
      // During sizing the grabbed edges choose the cursor, so it does not change when the pointer
      // runs off the knob.
      const U32 edges = mMouseMode == Sizing ? mSizingEdges
                                             : hitKnob(globalToLocalCoord(lastEvent.mousePoint), rect);
      if (edges == SizeLeft || edges == SizeRight)
         cursor = mLeftRightCursor;
      else if (edges == SizeTop || edges == SizeBottom)
         cursor = mUpDownCursor;
      else if (edges == (SizeLeft | SizeTop) || edges == (SizeRight | SizeBottom))
         cursor = mNWSECursor;
      else if (edges == (SizeRight | SizeTop) || edges == (SizeLeft | SizeBottom))
         cursor = mNESWCursor;
   }
   if (!cursor && mMouseMode == Moving)
      cursor = mMoveCursor;
}

// --- the mouse --------------------------------------------------------------------------------------

GuiControl* GuiEditCtrl::hitControl(const Point2I& local) const
{
   GuiControl* root = mRoot;
   GuiControl* addSet = mCurrentAddSet ? mCurrentAddSet.getObject() : root;
   if (!root || !addSet)
      return nullptr;
   // The editor and the root may lie at different places, so the point goes through screen
   // coordinates.
   const Point2I inRoot = root->globalToLocalCoord(localToGlobalCoord(local));
   return root->findHitControl(inRoot, addSet->getLayer());
}

void GuiEditCtrl::onMouseDown(const GuiEventInfo& event)
{
   if (!mActive || !mRoot)
      return Parent::onMouseDown(event);
   SimObjectPtr<GuiEditCtrl> self = this;
   setFirstResponder();
   if (!self)
      return;
   captureMouse();
   mLastMousePos = globalToLocalCoord(event.mousePoint);
   dropDeadSelection();
   // Knobs are tried before controls, so a knob that lies over a neighbour still sizes. They react
   // just when one control is selected.
   if (mSelection.size() == 1)
   {
      RectI rect = globalRectOf(mSelection.front());
      rect.point = globalToLocalCoord(rect.point);
      if (const U32 edges = hitKnob(mLastMousePos, rect))
      {
         mSizingEdges = edges;
         mMouseMode = Sizing;
         return;
      }
   }
   if (!mCurrentAddSet)
      mCurrentAddSet = mRoot;
   SimObjectPtr<GuiControl> hit = hitControl(mLastMousePos);
   if (!hit)
      return;
   const Point2I origin = localToGlobalCoord(Point2I(0, 0));
   // The control itself gets the press first and can claim it by returning true; the selection and
   // the mouse mode then stay as they are.
   if (hit->editorMouseDown(event, origin) || !self || !hit)
      return;
   const bool shift = (event.modifier & SI_SHIFT) != 0;
   if (isSelected(hit))
   {
      if (shift)
      {
         removeSelection(hit);
         mMouseMode = Idle;
         callback("onRemoveSelected", hit);
      }
      else
      {
         // mStartPositions runs parallel to mSelection, so a dead entry gets a filler to keep the
         // indexes in step. Together with the press point, kept in screen coordinates, it serves
         // the shift lock in onMouseDragged.
         mMouseDownPoint = event.mousePoint;
         mStartPositions.clear();
         for (const SimObjectPtr<GuiControl>& control : mSelection)
            mStartPositions.push_back(control ? control->getPosition() : Point2I(0, 0));
         mMouseMode = Moving;
      }
   }
   else if (hit == mCurrentAddSet)
   {
      // With shift the old selection stays and the band adds to it.
      if (!shift && !clearWithCallback())
         return;
      mDragAnchor = mLastMousePos;
      mMouseMode = RubberBand;
   }
   else
   {
      mMouseMode = Idle;
      // Shift adds a control when it is a child of the add set. Otherwise the hit control's parent
      // becomes the add set and the selection starts afresh, so that it holds siblings. The mode
      // stays Idle: moving takes another press on the selected control.
      if (shift && hit->getParent() == mCurrentAddSet)
      {
         if (!hit->isLocked() && !addWithCallback(hit))
            return;
      }
      else if (hit != mRoot)
      {
         mCurrentAddSet = hit->getParent();
         if (!clearWithCallback())
            return;
         if (hit && !hit->isLocked() && !addWithCallback(hit))
            return;
      }
   }
   if (!self || !hit)
      return;
   GuiEventInfo moved = event;
   moved.mousePoint = mLastMousePos;
   hit->editorMouseDown(moved, origin);
}

void GuiEditCtrl::onMouseDragged(const GuiEventInfo& event)
{
   if (!mActive)
      return Parent::onMouseDragged(event);
   if (!mCurrentAddSet)
      mCurrentAddSet = mRoot;
   const Point2I pointer = globalToLocalCoord(event.mousePoint);
   SimObjectPtr<GuiEditCtrl> self = this;
   // The control under the pointer may claim the drag, as it may the press.
   if (GuiControl* under = hitControl(pointer))
      if (under->editorMouseDragged(event, localToGlobalCoord(Point2I(0, 0))) || !self)
         return;
   dropDeadSelection();
   GuiControl* addSet = mCurrentAddSet;
   if (mMouseMode == Sizing && !mSelection.empty() && addSet)
   {
      GuiControl* control = mSelection.front();
      const Point2I p = addSet->globalToLocalCoord(event.mousePoint);
      Point2I pos = control->getPosition(), ext = control->getExtent();
      const Point2I minimum = control->getMinExtent();
      if (mSizingEdges & SizeLeft)
      {
         // The right edge is fixed and the width follows the pointer. For a control at 100 and 50
         // wide, a pointer at 120 gives 30 wide at 120; with a minimum of 20, a pointer at 145
         // gives 20 wide at 130. Taking x from the limited width keeps the right edge from moving.
         const S32 right = pos.x + ext.x;
         ext.x = std::max(right - p.x, minimum.x);
         pos.x = right - ext.x;
      }
      else if (mSizingEdges & SizeRight)
         ext.x = std::max(p.x - pos.x, minimum.x);
      if (mSizingEdges & SizeTop)
      {
         const S32 bottom = pos.y + ext.y;
         ext.y = std::max(bottom - p.y, minimum.y);
         pos.y = bottom - ext.y;
      }
      else if (mSizingEdges & SizeBottom)
         ext.y = std::max(p.y - pos.y, minimum.y);
      SimObjectPtr<GuiControl> held = control;
      control->resize(pos, ext);
      // The add set is told of the new size first; then each step of the drag sends "onSelect", so
      // scripts can follow the bounds.
      if (GuiControl* set = mCurrentAddSet; set && held)
         set->onChildResized(held);
      if (self && held)
         callback("onSelect", held);
      return;
   }
   if (mMouseMode == Moving && !mSelection.empty())
   {
      Point2I delta = pointer - mLastMousePos;
      if (event.modifier & SI_SHIFT)
      {
         // Travel is counted from the press, not from the last event. At a travel of 40,6 the
         // controls go back to their starting rows and delta.y is cleared; with both axes within 9
         // they stay where they started.
         const Point2I travel = event.mousePoint - mMouseDownPoint;
         if (std::abs(travel.y) <= AxisLock)
         {
            for (size_t i = 0; i < mSelection.size() && i < mStartPositions.size(); ++i)
               if (GuiControl* c = mSelection[i]; c && c->getPosition().y != mStartPositions[i].y)
                  c->resize(Point2I(c->getPosition().x, mStartPositions[i].y), c->getExtent());
            delta.y = 0;
         }
         if (std::abs(travel.x) <= AxisLock)
         {
            for (size_t i = 0; i < mSelection.size() && i < mStartPositions.size(); ++i)
               if (GuiControl* c = mSelection[i]; c && c->getPosition().x != mStartPositions[i].x)
                  c->resize(Point2I(mStartPositions[i].x, c->getPosition().y), c->getExtent());
            delta.x = 0;
         }
      }
      moveSelection(delta);
      // Just the delta applied is added, so what the lock held back stays in the next difference:
      // after 9 locked pixels the tenth moves the control by 10.
      if (self)
         mLastMousePos = mLastMousePos + delta;
      return;
   }
   mLastMousePos = pointer;
}

void GuiEditCtrl::onMouseUp(const GuiEventInfo& event)
{
   if (!mActive)
      return Parent::onMouseUp(event);
   SimObjectPtr<GuiEditCtrl> self = this;
   if (GuiControl* under = hitControl(mLastMousePos))
      if (under->editorMouseUp(event, localToGlobalCoord(Point2I(0, 0))) || !self)
         return;
   releaseMouse();
   mMouseDownPoint.set(-1, -1);
   mStartPositions.clear();
   mLastMousePos = globalToLocalCoord(event.mousePoint);
   if (mMouseMode == RubberBand)
   {
      const Point2I from(std::min(mDragAnchor.x, mLastMousePos.x), std::min(mDragAnchor.y, mLastMousePos.y));
      const RectI band(from, Point2I(std::abs(mDragAnchor.x - mLastMousePos.x) + 1,
                                     std::abs(mDragAnchor.y - mLastMousePos.y) + 1));
      std::vector<SimObjectPtr<GuiControl>> children;
      if (GuiControl* addSet = mCurrentAddSet)
         for (U32 i = 0; i < addSet->size(); ++i)
            children.emplace_back(addSet->getChild(i));
      for (SimObjectPtr<GuiControl>& child : children)
      {
         // Children already selected are passed over, so a band drawn with shift adds none of them
         // twice.
         if (!child || isSelected(child) || child->isLocked())
            continue;
         RectI r = globalRectOf(child);
         r.point = globalToLocalCoord(r.point);
         // A child counts when its first and last pixels are both in the band: at 10,10 and 20 by
         // 20, these are 10,10 and 29,29. Touching it is not enough.
         if (band.pointInRect(r.point) && band.pointInRect(r.point + r.extent - Point2I(1, 1)) &&
             !addWithCallback(child))
            return;
      }
   }
   // A plain click sends "onSelect" too when one control is selected. The handler may take the
   // focus or delete the editor, hence the test and the second setFirstResponder.
   selectedOnly();
   if (!self)
      return;
   setFirstResponder();
   if (self)
      mMouseMode = Idle;
}

void GuiEditCtrl::onRightMouseDown(const GuiEventInfo& event)
{
   if (!mActive || !mRoot)
      return Parent::onRightMouseDown(event);
   SimObjectPtr<GuiEditCtrl> self = this;
   setFirstResponder();
   GuiControl* root = mRoot;
   if (!self || !root)
      return;
   SimObjectPtr<GuiControl> hit = root->findHitControl(root->globalToLocalCoord(event.mousePoint), mLayer - 1);
   if (!hit)
      return;
   // A right press makes the hit control itself the add set, where a left press takes its parent.
   // Pressing on the present add set keeps the selection.
   if (hit != mCurrentAddSet)
   {
      if (!clearWithCallback() || !hit)
         return;
      mCurrentAddSet = hit;
   }
   GuiEventInfo moved = event;
   moved.mousePoint = mLastMousePos;
   hit->editorRightMouseDown(moved, localToGlobalCoord(Point2I(0, 0)));
}

bool GuiEditCtrl::onKeyDown(const GuiEventInfo& event)
{
   if (!mActive)
      return Parent::onKeyDown(event);
   // "onDelete" runs before the deletion, while its handler can still read the selection. The key
   // counts as handled even when the handler has deleted the editor. With Ctrl held neither key is
   // taken.
   if ((event.modifier & SI_CTRL) == 0 && (event.keyCode == KEY_BACKSPACE || event.keyCode == KEY_DELETE))
   {
      SimObjectPtr<GuiEditCtrl> self = this;
      callback("onDelete");
      if (self)
         deleteSelection();
      return true;
   }
   return false;
}

// --- the ruler --------------------------------------------------------------------------------------

void GuiEditorRuler::registerFields()
{
   Parent::registerFields();
   addField("refCtrl", TypeString, Offset(mRefCtrl, GuiEditorRuler));
}

void GuiEditorRuler::onPreRender()
{
   invalidate();
}

void GuiEditorRuler::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   device->fillRectI(updateRect, kEditWhite);
   Point2I child(0, 0);
   // The reference is a name looked up on each frame, so the scroll control may appear later or be
   // gone; without it the ruler starts at 0.
   if (auto* scroll = dynamic_cast<GuiScrollCtrl*>(mRefCtrl ? Sim::findObject(mRefCtrl) : nullptr))
      child = scroll->getChildPos();
   const bool horizontal = mBounds.extent.x > mBounds.extent.y;
   const S32 length = horizontal ? mBounds.extent.x : mBounds.extent.y;
   const S32 shift = horizontal ? child.x : child.y;
   for (S32 p = 0; p < length; ++p)
   {
      // c is the place in the scrolled content: with the child at -35, p = 5 is c = 40. Marks run
      // from d to 10, so they are longest at multiples of 100, shorter at other multiples of 20
      // and shortest at the remaining tens.
      const S32 c = p - shift;
      if (c % 10 != 0)
         continue;
      const S32 d = c % 100 == 0 ? 1 : c % 20 == 0 ? 4 : 6;
      if (horizontal)
         device->drawLine(F32(offset.x + p), F32(offset.y + d), F32(offset.x + p), F32(offset.y + 10), kBlack);
      else
         device->drawLine(F32(offset.x + d), F32(offset.y + p), F32(offset.x + 10), F32(offset.y + p), kBlack);
   }
}

// --- script methods ---------------------------------------------------------------------------------

ConsoleMethod(GuiEditCtrl, setRoot, void, 3, 3, "")
{
   object->setRoot(guiControlNamed(argv[2]));
}

ConsoleMethod(GuiEditCtrl, addNewCtrl, void, 3, 3, "")
{
   if (GuiControl* control = guiControlNamed(argv[2]))
      object->addNewControl(control);
}

ConsoleMethod(GuiEditCtrl, addSelection, void, 3, 3, "")
{
   // Takes an id, the form in which getSelected and the callbacks give controls, while select and
   // setRoot look them up by name.
   object->addSelection(guiControlWithId(argv[2]));
}

ConsoleMethod(GuiEditCtrl, removeSelection, void, 3, 3, "")
{
   if (GuiControl* control = guiControlWithId(argv[2]))
      object->removeSelection(control);
}

ConsoleMethod(GuiEditCtrl, clearSelection, void, 2, 2, "")
{
   object->clearSelection();
}

ConsoleMethod(GuiEditCtrl, select, void, 3, 3, "")
{
   if (GuiControl* control = guiControlNamed(argv[2]))
      object->selectControl(control);
}

ConsoleMethod(GuiEditCtrl, setCurrentAddSet, void, 3, 3, "")
{
   GuiControl* control = guiControlNamed(argv[2]);
   if (!control)
   {
      Con::printf("%s(): Invalid control: %s", argv[0], argv[2]);
      return;
   }
   object->setCurrentAddSet(control);
}

ConsoleMethod(GuiEditCtrl, toggle, void, 2, 2, "")
{
   // setEditMode clears the selection in both directions, so toggling twice does not bring it
   // back.
   object->setEditMode(!object->isActive());
}

ConsoleMethod(GuiEditCtrl, justify, void, 3, 3, "")
{
   object->justify(strToInt(argv[2]));
}

ConsoleMethod(GuiEditCtrl, bringToFront, void, 2, 2, "")
{
   object->bringToFront();
}

ConsoleMethod(GuiEditCtrl, pushToBack, void, 2, 2, "")
{
   object->pushToBack();
}

ConsoleMethod(GuiEditCtrl, deleteSelection, void, 2, 2, "")
{
   object->deleteSelection();
}

ConsoleMethod(GuiEditCtrl, moveSelection, void, 4, 4, "")
{
   object->moveSelection(Point2I(strToInt(argv[2]), strToInt(argv[3])));
}

ConsoleMethod(GuiEditCtrl, saveSelection, void, 3, 3, "")
{
   object->saveSelection(argv[2]);
}

ConsoleMethod(GuiEditCtrl, loadSelection, void, 3, 3, "")
{
   object->loadSelection(argv[2]);
}

ConsoleMethod(GuiEditCtrl, selectAll, void, 2, 2, "")
{
   object->selectAll();
}

ConsoleMethod(GuiEditCtrl, getSelected, const char*, 2, 2, "")
{
   const std::string text = object->getSelectedText();
   // The local string ends with this call, so its text and terminator are copied into the
   // console's return buffer.
   char* result = Con::getReturnBuffer(U32(text.size() + 1));
   std::memcpy(result, text.c_str(), text.size() + 1);
   return result;
}
