// WorldEditor: the mouse. The modifiers choose the mode (alt and control
// scale, alt rotates, else move); a press picks the axis gizmo, an object
// (click, shift-click toggles) or starts a rubber-band selection; drags
// move, rotate or scale the selection, snapped as the fields say, and end
// every step by copying the result onto the client ghosts.
//
// A press that changed the selection makes the drags of that press do
// nothing, so a click on an object never moves it by accident. The first
// drag step pushes one undo snapshot for the whole drag. Scale steps that
// would divide by a zero scale or a zero box extent are skipped.
#include "editor/worldEditor.h"

#include "game/connection/gameConnection.h"
#include "math/mMathFn.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <cmath>

namespace
{
// Turns mouse events into edits of mSelected. A press records reference values (mPressPoint,
// mPressCentroid, mPressRotation, mHitOffset and the pick), and the drag steps compute from these
// or from mLastMouseEvent. on3DMouseDragged prepares the selection and the undo entry once, then
// hands each step to the rotate, scale or move helper. hitGizmo tests against the centre and axes
// that updateGizmo stored, so those must be current. Script callbacks run in the middle of presses
// and releases, so pointers are held there as SimObjectPtr and tested again afterwards.
constexpr F32 kAxisEpsilon = 0.0001f;

// The parameter of the segment start..end where it meets the plane
// (point, normal); false when it runs parallel to it.
bool intersectPlane(const Point3F& point, const Point3F& normal, const Point3F& start,
                    const Point3F& end, F32& t)
{
   // For the plane z = 0 and a segment from z = 10 to z = -30, the denominator is -40 and t is -10
   // / -40 = 0.25. Callers must reject t outside 0..1 themselves.
   const F32 denominator = mDot(normal, end - start);
   if (denominator == 0.0f)
      return false;
   t = mDot(normal, point - start) / denominator;
   return true;
}
} // namespace

// --- gizmo ---------------------------------------------------------------------------------------

void WorldEditor::updateGizmo()
{
   if (mSelected->empty())
      return;
   mGizmoCentre = anchor();
   mGizmoAxes = {Point3F(1, 0, 0), Point3F(0, 1, 0), Point3F(0, 0, 1)};
   // Shift in move mode shows world axes, matching dragGizmoMove, which then moves along the world
   // axis. Otherwise a single object lends its own axes, and several objects share the world ones.
   const bool worldAxes = (mLastMouseEvent.modifier & ShiftBits) && mCurrentMode == Move;
   if (mSelected->size() == 1 && !worldAxes)
      for (U32 i = 0; i < 3; ++i)
      {
         mGizmoAxes[i] = (*mSelected)[0]->getTransform().getColumn(i);
         if (mGizmoAxes[i].len() > kAxisEpsilon)
            mGizmoAxes[i].normalize();
      }
   SceneObject* control = getControlObject();
   if (!control || getExtent().x <= 0)
      return;
   const Point3F difference = mGizmoCentre - control->getPosition();
   const F32 distance = difference.isZero() ? 0.0f : difference.len();
   // The length grows with distance, so the gizmo keeps its size on screen. tan(pi/4) is 1: at
   // distance 20, with 100 pixels allowed in a control 800 wide, it is 20 * 100 / 800 = 2.5 units.
   mGizmoLength = std::tan(M_PI_F / 4.0f) * distance * F32(mAxisGizmoMaxScreenLen) / F32(getExtent().x);
}

// Casts the mouse ray against a flat rectangle around each axis and leaves the index of the first
// one hit in mGizmoSelAxis. True implies a non-empty selection, so callers may read element 0 at
// once.
bool WorldEditor::hitGizmo(const Gui3DMouseEvent& event)
{
   auto* connection = GameConnection::getConnectionToServer();
   if (!mAxisGizmoActive || mSelected->empty() || !connection)
      return false;
   MatrixF camera;
   if (!connection->computeCameraTransform(0.0f, &camera) || getExtent().x <= 0)
      return false;
   const Point3F eye = camera.getPosition();
   Point3F dir = mGizmoCentre - eye;
   const F32 length = std::tan(M_PI_F / 4.0f) * dir.len() * F32(mAxisGizmoMaxScreenLen) / F32(getExtent().x);
   mGizmoLength = length;
   // A gizmo of no length (the eye on its centre) has nothing to grab.
   if (!(length > 0.0f))
      return false;
   if (!dir.isZero())
      dir.normalize();
   mGizmoSelAxis = -1;
   const Point3F end = eye + event.vec * mProjectDistance;
   for (S32 i = 0; i < 3; ++i)
   {
      const Point3F& a = mGizmoAxes[i];
      // u is perpendicular to both the view direction and the axis, and n to both u and the axis.
      // The test plane therefore contains the axis and is turned towards the eye as far as the
      // axis allows.
      const Point3F u = mCross(dir, a);
      Point3F n = mCross(u, a);
      // An axis seen end-on has no plane to test: it and the later ones are out.
      if (n.isZero())
         return false;
      n.normalize();
      F32 t;
      if (!intersectPlane(mGizmoCentre, n, eye, end, t) || t < 0.0f || t > 1.0f)
         continue;
      const Point3F p = eye + (end - eye) * t;
      // The rectangle runs one gizmo length along the axis and reaches 0.1 of it to each side.
      // Seen square on, a length of 5 gives a strip 5 by 1; u shortens as the axis turns towards
      // the eye, so the strip narrows.
      const Point3F side = u * (0.1f * length);
      const Point3F corners[4] = {mGizmoCentre + side, mGizmoCentre + side + a * length,
                                  mGizmoCentre - side + a * length, mGizmoCentre - side};
      bool inside = true;
      for (U32 k = 0; k < 4 && inside; ++k)
      {
         const Point3F& from = corners[k];
         const Point3F& to = corners[(k + 1) % 4];
         // The point may not lie beyond the end of an edge, measured along that edge. Going round
         // all four edges of a rectangle bounds it in both directions.
         inside = mDot(to - from, p - to) <= 0.0f;
      }
      if (inside)
      {
         mGizmoSelAxis = i;
         return true;
      }
   }
   return false;
}

// --- move and press ------------------------------------------------------------------------------

void WorldEditor::on3DMouseMove(const Gui3DMouseEvent& event)
{
   // Hovering keeps mode, cursor and pick current between presses. The pick is reset first, so
   // with the gizmo under the mouse no old object stays in mPickInfo.
   setModeFromModifiers(event.modifier);
   setCursor(ArrowCursor);
   mPickInfo = PickInfo();
   mGizmoHot = false;
   if (hitGizmo(event))
   {
      setCursor(HandCursor);
      mGizmoHot = true;
      mPressPoint = event.mousePoint;
      mPressCentroid = mSelected->centroid();
      mPressRotation = matrixToEuler((*mSelected)[0]->getTransform());
   }
   else if (pickUnignored(event, mPickInfo))
      setCursor(HandCursor);
   mHitObject = mPickInfo.object;
   mLastMouseEvent = event;
}

// Returns false as soon as a callback reports false, and on3DMouseDown then leaves without
// touching the editor further. A locked selection skips the selection changes but still sends the
// click callback.
bool WorldEditor::pressOnObject(const Gui3DMouseEvent& event, SceneObject* picked)
{
   SimObjectPtr<SceneObject> object(picked);
   if (!mSelectionLocked)
   {
      if (event.modifier & ShiftBits)
      {
         mPressChangedSelection = true;
         if (mSelected->remove(object))
         {
            if (!callback(this, "onUnSelect", object))
               return false;
         }
         else
         {
            mSelected->add(object);
            if (!callback(this, "onSelect", object))
               return false;
         }
      }
      else if (!mSelected->contains(object))
      {
         mPressChangedSelection = true;
         // Copies: a callback may change the selection.
         std::vector<SimObjectPtr<SceneObject>> old;
         for (U32 i = 0; i < mSelected->size(); ++i)
            old.emplace_back((*mSelected)[i]);
         for (SimObjectPtr<SceneObject>& gone : old)
            if (gone && !callback(this, "onUnSelect", gone))
               return false;
         mSelected->clear();
         // The unselect callbacks may have deleted the pressed object. The press then ends with an
         // empty selection.
         if (!object)
            return true;
         mSelected->add(object);
         if (!callback(this, "onSelect", object))
            return false;
      }
   }
   if (!object)
      return true;
   if (!callback(redirectTarget(), event.mouseClickCount < 2 ? "onClick" : "onDblClick", object))
      return false;
   if (!object)
      return true;
   mHitObject = object;
   // The offset from the centroid to the grabbed point keeps that point under the mouse. With the
   // centroid at x = 10 and the grab at 12 it is 2; when the mouse meets x = 20, dragPlain moves
   // by 20 - 10 - 2 = 8.
   mHitOffset = mPickInfo.point - mSelected->centroid();
   mPressRotation = matrixToEuler(object->getTransform());
   mPressPoint = event.mousePoint;
   mPressCentroid = mSelected->centroid();
   return true;
}

void WorldEditor::on3DMouseDown(const Gui3DMouseEvent& event)
{
   // Becomes null if a callback deletes the editor, so it is checked before any member is used
   // after pressOnObject.
   SimObjectPtr<WorldEditor> self(this);
   mAppliedRotation = 0.0f;
   mButtonHeld = true;
   mHasDragged = false;
   captureMouse();
   // Latched here because dragMove chooses between vertical and plain movement by the control key
   // at the press, not by its state during the drag.
   mControlAtPress = (event.modifier & ControlBits) != 0;
   setModeFromModifiers(event.modifier);
   mGizmoHot = false;
   mPressChangedSelection = false;
   PickInfo pick;
   if (hitGizmo(event))
   {
      mGizmoHot = true;
      mPressPoint = event.mousePoint;
      mPressCentroid = mSelected->centroid();
      mPressRotation = matrixToEuler((*mSelected)[0]->getTransform());
      mHitObject = (*mSelected)[0];
   }
   else if (pickUnignored(event, pick))
   {
      // Must be set before the call, since pressOnObject takes mHitOffset from mPickInfo.point.
      mPickInfo = pick;
      if (!pressOnObject(event, pick.object) || !self)
         return;
      // Set again so the drag steps start from this press's pick, whatever the callbacks did
      // meanwhile.
      mPickInfo = pick;
   }
   else if (!mSelectionLocked)
   {
      if (!(event.modifier & ShiftBits))
         mSelected->clear();
      mDragSelecting = true;
      mDragSelected->clear();
      mDragRect = RectI(event.mousePoint, Point2I(0, 0));
      mDragStart = event.mousePoint;
   }
   mLastMouseEvent = event;
}

// --- drags ---------------------------------------------------------------------------------------

void WorldEditor::on3DMouseDragged(const Gui3DMouseEvent& event)
{
   if (!mButtonHeld || mPressChangedSelection)
      return;
   if (!mHasDragged)
   {
      // A callback may have taken the pressed object out of the selection. It goes back in before
      // the snapshot, so undo covers it, and the offset is recomputed because the centroid has
      // changed.
      if (!mGizmoHot && mHitObject && !mSelected->contains(mHitObject) && !mSelectionLocked)
      {
         mSelected->add(mHitObject);
         mHitOffset = mPickInfo.point - mSelected->centroid();
      }
      // A rubber band changes no object, so it needs no undo entry. The snapshot is taken before
      // the first step so that it holds the state from before the drag.
      if (!mDragSelecting)
      {
         pushUndo(mUndoList, std::make_unique<UndoSnapshot>(takeSnapshot(*mSelected)));
         clearUndoList(mRedoList);
      }
      mHasDragged = true;
   }
   if (mDragSelecting)
   {
      // Keeps the extent non-negative in whichever direction the mouse goes: from (50, 40) to (30,
      // 60) the corner is (30, 40) and the extent (20, 20).
      mDragRect.point.x = std::min(mDragStart.x, event.mousePoint.x);
      mDragRect.point.y = std::min(mDragStart.y, event.mousePoint.y);
      mDragRect.extent.x = std::abs(event.mousePoint.x - mDragStart.x);
      mDragRect.extent.y = std::abs(event.mousePoint.y - mDragStart.y);
      return;
   }
   if (!mGizmoHot && !(mHitObject && mSelected->contains(mHitObject)))
      return;
   if (anySelectedLocked())
      return;
   bool store = true;
   if (mCurrentMode == Rotate)
      dragRotate(event);
   else if (mCurrentMode == Scale)
      store = dragScale(event);
   else
      store = dragMove(event);
   // A step that returns false leaves the older event in place, so the next step that measures
   // from mLastMouseEvent also covers this movement.
   if (store)
      mLastMouseEvent = event;
}

void WorldEditor::dragRotate(const Gui3DMouseEvent& event)
{
   setCursor(RotateCursor);
   const S32 axis = mGizmoHot && mGizmoSelAxis >= 0 ? mGizmoSelAxis : 2;
   // The angle is the total since the press. Only its difference from mAppliedRotation is applied:
   // a total of 0.3 with 0.2 already done rotates by 0.1.
   F32 angle = F32(event.mousePoint.x - mPressPoint.x) * mMouseRotateScale;
   if (mSnapRotations)
   {
      // Snapping works in degrees. For one object the press rotation is taken off, so the object
      // itself lands on a step: pressed at 10 and dragged to a snapped 45, it turns by 35.
      angle = mDegToRad(snapFloat(mRadToDeg(angle), mRotationSnap));
      if (mSelected->size() == 1)
         angle -= mPressRotation[U32(axis)];
   }
   EulerF rotation(0, 0, 0);
   rotation[U32(axis)] = angle - mAppliedRotation;
   mSelected->rotate(rotation, anchor());
   syncGhosts(*mSelected);
   mAppliedRotation = angle;
}

bool WorldEditor::dragScale(const Gui3DMouseEvent& event)
{
   setCursor(ScaleCursor);
   if (mSelected->size() != 1)
      return true;
   if (mGizmoHot)
      dragGizmoScale(event);
   else
      dragScaleFace(event);
   return true;
}

void WorldEditor::dragGizmoScale(const Gui3DMouseEvent& event)
{
   if (mGizmoSelAxis < 0)
      return;
   const Point3F& scale = (*mSelected)[0]->getScale();
   // Measured from the last event, since each step multiplies the current scale. Moving left gives
   // a positive d and enlarges.
   const F32 d = F32(mLastMouseEvent.mousePoint.x - event.mousePoint.x);
   Point3F factors(1, 1, 1);
   factors[U32(mGizmoSelAxis)] = 1.0f + d * mMouseScaleScale;
   for (U32 i = 0; i < 3; ++i)
   {
      // A zero scale component has no factor that reaches the limits.
      if (scale[i] == 0.0f)
         return;
      // The limits apply to the resulting scale, not the factor. With scale 2, factor 0.01 and a
      // minimum of 0.1, the factor becomes 0.1 / 2 = 0.05.
      if (scale[i] * factors[i] < mMinScaleFactor)
         factors[i] = mMinScaleFactor / scale[i];
      if (scale[i] * factors[i] > mMaxScaleFactor)
         factors[i] = mMaxScaleFactor / scale[i];
   }
   mSelected->scale(factors);
   syncGhosts(*mSelected);
}

// Numbers the box faces as axis * 2, plus 1 on the maximum side, from the largest component of the
// normal in object space. (1, 0, 0) gives 1 and (0, 0, -1) gives 4; ties prefer z, then y.
U32 WorldEditor::faceOfNormal(const SceneObject* object, const Point3F& normal)
{
   Point3F n;
   object->getWorldTransform().mulVector(normal, n);
   const F32 ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
   U32 axis = 0;
   if (az >= ax && az >= ay)
      axis = 2;
   else if (ay >= ax)
      axis = 1;
   return axis * 2 + (n[axis] > 0.0f ? 1 : 0);
}

bool WorldEditor::dragScaleFace(const Gui3DMouseEvent& event)
{
   SceneObject* object = (*mSelected)[0];
   if (!mHitObject || mHitObject != object)
      return false;
   if (!mBoundingBoxCollision)
   {
      // Picks again with box collision switched on, so the normal belongs to a box face rather
      // than the object's detailed shape. The flag is put back before any return.
      mBoundingBoxCollision = true;
      PickInfo pick;
      const bool hit = pickObject(event, pick);
      mBoundingBoxCollision = false;
      if (!hit || pick.object != mHitObject)
         return false;
      mPickInfo = pick;
   }
   const Point3F& normal = mPickInfo.normal;
   // This plane contains the face normal and faces the view as far as it can, so the mouse ray
   // yields a position along the normal. Looking straight down the normal makes it zero, and
   // intersectPlane then fails.
   const Point3F planeNormal = mCross(normal, mCross(normal, event.vec));
   const Point3F end = event.pos + event.vec * mProjectDistance;
   F32 t;
   if (!intersectPlane(mPickInfo.point, planeNormal, event.pos, end, t) || t < 0.0f || t > 1.0f)
      return false;
   const Point3F q = event.pos + (end - event.pos) * t;
   const U32 face = faceOfNormal(object, normal);
   const U32 axis = face / 2;
   const bool maxSide = (face & 1) != 0;
   const Box3F& box = object->getObjBox();
   const F32 extent = box.maxExtents[axis] - box.minExtents[axis];
   Point3F scale = object->getScale();
   const F32 s = scale[axis];
   // A flat box or a zero scale gives no step.
   if (extent == 0.0f || s == 0.0f)
      return false;
   Point3F dragged = maxSide ? box.maxExtents : box.minExtents;
   Point3F opposite = maxSide ? box.minExtents : box.maxExtents;
   dragged.mulComponents(scale, dragged);
   opposite.mulComponents(scale, opposite);
   object->getTransform().mulPointInPlace(dragged);
   object->getTransform().mulPointInPlace(opposite);
   const F32 dist = mDot(q - dragged, normal);
   // The extent is unscaled, so distance divided by extent is a change of scale. A box 2 wide at
   // scale 1, with its face pulled out by 1, goes to 1.5 and becomes 3 wide.
   const F32 next = std::clamp(s + dist / extent, mMinScaleFactor, mMaxScaleFactor);
   Point3F toCentroid;
   object->getWorldTransform().mulVector(mSelected->centroid() - opposite, toCentroid);
   const F32 o = toCentroid[axis];
   Point3F local(0, 0, 0);
   // Moves the object so that the opposite face stays put while it grows. With the centroid 1 from
   // that face and the scale going from 1 to 1.5, the shift is 1.5 * 1 / 1 - 1 = 0.5.
   local[axis] = next * o / s - o;
   Point3F offset;
   object->getTransform().mulVector(local, offset);
   mSelected->translate(offset);
   scale[axis] = next;
   object->setScale(scale);
   syncGhosts(*mSelected);
   return true;
}

bool WorldEditor::dragMove(const Gui3DMouseEvent& event)
{
   setCursor(MoveCursor);
   bool store = true;
   if (mGizmoHot)
      dragGizmoMove(event);
   else if (mControlAtPress)
      store = dragVertical(event);
   else
      dragPlain(event);
   syncGhosts(*mSelected);
   return store;
}

void WorldEditor::dragGizmoMove(const Gui3DMouseEvent& event)
{
   if (mGizmoSelAxis < 0)
      return;
   const U32 axis = U32(mGizmoSelAxis);
   F32 d;
   // Screen y grows downwards, hence the sign. With a move scale of 0.1, 50 pixels up raise the
   // selection by 5.
   if (axis == 2)
      d = F32(event.mousePoint.y - mPressPoint.y) * mMouseMoveScale * -1.0f;
   else
   {
      d = F32(event.mousePoint.x - mPressPoint.x) * mMouseMoveScale;
      const Point3F a = (*mSelected)[0]->getTransform().getColumn(axis);
      const Point3F forward = getCameraMatrix().getColumn(1);
      // Flips the direction when the axis points left on screen, so dragging right moves right.
      // For axis x and a camera looking along +y the cross product's z is 1, so d is kept.
      if (mCross(a, forward).z < 0.0f)
         d = -d;
   }
   Point3F p = mPressCentroid;
   p[axis] += d;
   Point3F target;
   if (mSelected->size() > 1 || (event.modifier & ShiftBits))
   {
      target = p;
      // Only the dragged component is snapped; the other two stay as they were at the press.
      target[axis] = snapToGrid(p)[axis];
   }
   else
      target = mPressCentroid + (*mSelected)[0]->getTransform().getColumn(axis) * d;
   // The target is absolute, so moving by its gap from the current centroid keeps repeated steps
   // from adding up errors.
   mSelected->translate(target - mSelected->centroid());
}

bool WorldEditor::dragVertical(const Gui3DMouseEvent& event)
{
   const Point3F c = mSelected->centroid();
   if (mPlanarMovement)
   {
      Point3F h = mPickInfo.point - event.pos;
      h.z = 0.0f;
      const F32 horizontal = h.len();
      if (horizontal == 0.0f)
         return false;
      h *= 1.0f / horizontal;
      const F32 k = mDot(event.vec, h);
      if (k == 0.0f)
         return false;
      // Finds the height of the mouse ray directly above or below the picked point. With the eye
      // at z = 5, the point 10 away and a ray of 0.8 across and 0.6 up, it is 5 + 0.6 * 10 / 0.8 =
      // 12.5.
      const F32 z = (event.pos + event.vec * (horizontal / k)).z;
      const Point3F target(mPickInfo.point.x, mPickInfo.point.y, z);
      mSelected->translate(target - c - mHitOffset);
      return true;
   }
   const F32 d = F32(mLastMouseEvent.mousePoint.x - event.mousePoint.x) * mMouseMoveScale;
   const F32 z = snapToGrid(Point3F(c.x, c.y, c.z + d)).z;
   mSelected->translate(Point3F(0, 0, z - c.z));
   return true;
}

void WorldEditor::dragPlain(const Gui3DMouseEvent& event)
{
   const Point3F c = mSelected->centroid();
   if (!mPlanarMovement)
   {
      // The selection must not stop the ray, or it would be placed on itself. Collision is resumed
      // whether or not the pick hits.
      mSelected->suspendCollision();
      PickInfo pick;
      if (pickObject(event, pick))
      {
         mSelected->translate(pick.point - c - mHitOffset);
         syncGhosts(*mSelected);
      }
      mSelected->resumeCollision();
      return;
   }
   const F32 k = -event.vec.z;
   if (k == 0.0f)
      return;
   // Meets the ray with the level plane through the picked point. Eye at z = 10, point at z = 2
   // and a ray falling 0.5 per unit give 8 / 0.5 = 16 units along the ray.
   Point3F p = event.pos + event.vec * ((event.pos.z - mPickInfo.point.z) / k);
   p -= mHitOffset;
   const Point3F snapped = snapToGrid(p);
   // Only x and y follow the grid; z comes from the pick and offset, so planar movement keeps its
   // height.
   mSelected->translate(Point3F(snapped.x, snapped.y, p.z) - c);
}

// --- release -------------------------------------------------------------------------------------

void WorldEditor::finishDragSelection()
{
   SimObjectPtr<WorldEditor> self(this);
   mDragSelecting = false;
   clearSelection();
   if (!self)
      return;
   // Copied because the callbacks below may delete objects or change mDragSelected.
   std::vector<SimObjectPtr<SceneObject>> chosen;
   for (U32 i = 0; i < mDragSelected->size(); ++i)
      chosen.emplace_back((*mDragSelected)[i]);
   mDragSelected->clear();
   for (SimObjectPtr<SceneObject>& object : chosen)
   {
      // A failed callback skips just that object, unless the editor itself is gone.
      if (!object || !callback(this, "onSelect", object))
      {
         if (!self)
            return;
         continue;
      }
      if (object)
         mSelected->add(object);
   }
   if (!mSelected->empty())
      callback(redirectTarget(), "onClick", (*mSelected)[0]);
}

void WorldEditor::on3DMouseUp(const Gui3DMouseEvent& event)
{
   SimObjectPtr<WorldEditor> self(this);
   mButtonHeld = false;
   mGizmoHot = false;
   if (mDragSelecting)
      finishDragSelection();
   else
   {
      if (mHasDragged && !mSelected->empty() && isMethod("onEndDrag") &&
          !callback(redirectTarget(), "onEndDrag", (*mSelected)[0]))
         return;
      SimObjectPtr<SceneObject> picked(mPickInfo.object);
      // Must run before mPickInfo is reset below, as it needs the object that was picked for this
      // drag.
      if (picked)
         picked->afterFieldEdit();
      if (!self)
         return;
      mPickInfo = PickInfo();
      if (hitGizmo(event))
         setCursor(HandCursor);
      else if (pickUnignored(event, mPickInfo))
         setCursor(HandCursor);
      else
         setCursor(ArrowCursor);
      mHitObject = mPickInfo.object;
   }
   if (self)
      releaseMouse();
}
