// WorldEditor: the frame over the scene. In the 3D view: the relight
// filter's interiors, the arrows of paths with a selected marker, wire
// boxes of the selected, drag-selected and pointed-at objects, the grabbed
// face in scale mode, the axis gizmo, the selection's box and the grid
// plane. Then in screen space: the gizmo's axis letters, an icon and a text
// for every pickable object (collecting the rubber band's objects on the
// way), the coordinate popup and the rubber band.
#include "editor/worldEditor.h"

#include "game/camera/cameraSpline.h"
#include "game/gameFunctions.h"
#include "gfx/gfxDevice.h"
#include "gfx/primBuilder.h"
#include "gui/core/guiControlProfile.h"
#include "gui/core/guiCursor.h"
#include "lighting/lightManager.h"
#include "math/mAngAxis.h"
#include "math/mMathFn.h"
#include "math/mQuat.h"
#include "sim/container.h"
#include "sim/path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Corner k of a box: bit 2 the maximum x, bit 1 the maximum y, bit 0 the
// maximum z. Each face's corners in drawing order: -x, +x, -y, +y, -z, +z.
const U8 kFaceCorners[6][4] = {{0, 2, 3, 1}, {7, 6, 4, 5}, {0, 1, 5, 4},
                               {3, 2, 6, 7}, {0, 4, 6, 2}, {3, 7, 5, 1}};
const ColorI kAxisColour(0, 128, 128, 255);
const ColorI kSelectedAxisColour(0, 255, 255, 255);
const ColorI kArrowColour(0, 255, 0, 100);
// Path arrows: world units between arrows, triangles per batch.
constexpr F32 kArrowSpacing = 4.0f;
// Each arrow is one triangle, so a full batch hands 4000 * 3 = 12000 vertices to a single
// primBegin. Longer paths are split into several batches by drawPathArrows.
constexpr U32 kMaxArrows = 4000;

void cornersOf(const Box3F& box, Point3F out[8])
{
   // The bits of k choose the extents: k = 5 (binary 101) gives maximum x, minimum y, maximum z.
   // kFaceCorners indexes this numbering, so the two must change together.
   for (U32 k = 0; k < 8; ++k)
      out[k].set((k & 4) ? box.maxExtents.x : box.minExtents.x, (k & 2) ? box.maxExtents.y : box.minExtents.y,
                 (k & 1) ? box.maxExtents.z : box.minExtents.z);
}

// The object box's corners, scaled and placed in the world.
void worldCorners(const SceneObject* object, Point3F out[8])
{
   cornersOf(object->getObjBox(), out);
   // Scale comes before the transform because the box is in object space: scaling after the
   // placement would stretch along the world axes and move the object's position too.
   for (U32 k = 0; k < 8; ++k)
   {
      out[k].mulComponents(object->getScale(), out[k]);
      object->getTransform().mulPointInPlace(out[k]);
   }
}

// Each face is an open strip of three edges, and its missing fourth edge is drawn by a
// neighbouring face. The -x face draws 0-2, 2-3 and 3-1, and the -y face supplies 0-1. The six
// strips cover all 12 edges, so reordering kFaceCorners can leave gaps in the box.
void drawWireBox(const Point3F corners[8], const ColorI& colour)
{
   for (const U8* face : kFaceCorners)
   {
      GFX::primBegin(GFXLineStrip, 4);
      GFX::primColorI(colour);
      for (U32 i = 0; i < 4; ++i)
         GFX::primVertex3fv(corners[face[i]]);
      GFX::primEnd();
   }
}

// With blending on, a colour is mixed by its alpha: the default grid colour's 20 of 255 covers
// about 8% of what lies behind it. Turning it off leaves the blend factors as they were, so code
// that needs blending must come through here with true.
void setBlend(GFXDevice* device, bool on)
{
   device->setRenderState(GFXRSAlphaBlendEnable, on);
   if (on)
   {
      device->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
      device->setRenderState(GFXRSDestBlend, GFXBlendInvSrcAlpha);
   }
}

// Stage 0's colour operation is disabled so that lines take their vertex colour alone. renderScene
// has to set the stage's texture arguments again before the icons and texts.
void solidStates(GFXDevice* device)
{
   device->setRenderState(GFXRSCullMode, GFXCullNone);
   device->setTextureStageState(0, GFXTSSColorOp, GFXTOPDisable);
   device->setRenderState(GFXRSZEnable, true);
}

// Null without a profile, or when the profile's font resource holds no object. Callers check the
// result before they measure or draw text.
GFont* profileFont(GuiControlProfile* profile)
{
   return profile ? profile->mFont.getObject() : nullptr;
}
} // namespace

// --- 3D decorations ------------------------------------------------------------------------------

void WorldEditor::drawObjectBox(SceneObject* object, const ColorI& colour)
{
   solidStates(GFXDevice::getActive());
   Point3F corners[8];
   worldCorners(object, corners);
   drawWireBox(corners, colour);
}

// The normal is in world space; faceOfNormal turns it into the row of kFaceCorners to fill. Those
// corners run around the face, so a four-vertex fan covers it as a quad.
void WorldEditor::drawFaceHighlight(SceneObject* object, const Point3F& normal, const ColorI& colour)
{
   GFXDevice* device = GFXDevice::getActive();
   const U32 face = faceOfNormal(object, normal);
   Point3F corners[8];
   worldCorners(object, corners);
   device->setRenderState(GFXRSCullMode, GFXCullNone);
   setBlend(device, true);
   // The highlight lies exactly on the box's face, so a depth test could let the object's own
   // surface hide or break it up. The test is switched on again for the drawing that follows.
   device->setRenderState(GFXRSZEnable, false);
   GFX::primBegin(GFXTriangleFan, 4);
   GFX::primColorI(colour);
   for (U32 i = 0; i < 4; ++i)
      GFX::primVertex3fv(corners[kFaceCorners[face][i]]);
   GFX::primEnd();
   setBlend(device, false);
   device->setRenderState(GFXRSZEnable, true);
}

void WorldEditor::drawGizmo()
{
   GFXDevice* device = GFXDevice::getActive();
   // This must come before the centre, axes and length are read below. drawGizmoLabels uses the
   // same members later in the frame without another update, so the letters sit at the ends of the
   // lines drawn here.
   updateGizmo();
   device->setRenderState(GFXRSCullMode, GFXCullNone);
   device->setRenderState(GFXRSZEnable, false);
   for (S32 i = 0; i < 3; ++i)
   {
      GFX::primBegin(GFXLineList, 2);
      // The selected axis is -1 when none is picked; it then matches no i and the three lines
      // share the plain colour.
      GFX::primColorI(i == mGizmoSelAxis ? kSelectedAxisColour : kAxisColour);
      GFX::primVertex3fv(mGizmoCentre);
      GFX::primVertex3fv(mGizmoCentre + mGizmoAxes[i] * mGizmoLength);
      GFX::primEnd();
   }
   device->setRenderState(GFXRSZEnable, true);
}

void WorldEditor::drawSelectionBounds()
{
   if (!mRenderSelectionBox || mSelected->empty())
      return;
   // The first object's world box seeds the union and the others widen it, which is why the empty
   // selection has to return above. Starting from a zero box instead would pull the world origin
   // into the bounds.
   Box3F bounds = (*mSelected)[0]->getWorldBox();
   for (U32 i = 1; i < mSelected->size(); ++i)
   {
      bounds.minExtents.setMin((*mSelected)[i]->getWorldBox().minExtents);
      bounds.maxExtents.setMax((*mSelected)[i]->getWorldBox().maxExtents);
   }
   GFXDevice* device = GFXDevice::getActive();
   setBlend(device, false);
   solidStates(device);
   Point3F corners[8];
   cornersOf(bounds, corners);
   drawWireBox(corners, mSelectionBoxColor);
}

// Draws a horizontal square of side mPlaneDim through the given centre, as a fill, as grid lines
// or both. The lines follow world multiples of the grid size, so they stay put while the square
// moves with the selection.
void WorldEditor::drawGridPlane(const Point3F& centre)
{
   if (!mRenderPlane && !mRenderPlaneHashes)
      return;
   GFXDevice* device = GFXDevice::getActive();
   device->setRenderState(GFXRSCullMode, GFXCullNone);
   setBlend(device, true);
   const F32 d = mPlaneDim, x0 = centre.x - d / 2.0f, y0 = centre.y - d / 2.0f, z = centre.z;
   if (mRenderPlane)
   {
      GFX::primBegin(GFXTriangleFan, 4);
      GFX::primColorI(mGridColor);
      GFX::primVertex3f(x0, y0, z);
      GFX::primVertex3f(x0, y0 + d, z);
      GFX::primVertex3f(x0 + d, y0 + d, z);
      GFX::primVertex3f(x0 + d, y0, z);
      GFX::primEnd();
   }
   if (mRenderPlaneHashes)
      for (U32 axis = 0; axis < 2; ++axis)
      {
         const F32 step = mGridSize[axis];
         // A zero or negative step would break the division below, so that axis simply gets no
         // lines.
         if (step <= 0.0f)
            continue;
         // Bounded by the plane: a tiny grid step draws no more than a million lines.
         const U32 count = U32(std::min(d / step, 1.0e6f));
         // Rounds the plane's edge up to the next multiple of the step. With a plane of 500, a
         // step of 10 and a centre at x = 3, the edge is -247, the first line is at -240 and the
         // 50th at 250, still inside the far edge at 253.
         F32 at = std::ceil((axis == 0 ? x0 : y0) / step) * step;
         for (U32 i = 0; i < count; ++i, at += step)
         {
            GFX::primBegin(GFXLineList, 2);
            GFX::primColorI(mGridColor);
            if (axis == 0)
            {
               // The lines are lifted by 0.001 so that they do not compete in depth with the
               // filled plane at the same height.
               GFX::primVertex3f(at, y0, z + 0.001f);
               GFX::primVertex3f(at, y0 + d, z + 0.001f);
            }
            else
            {
               GFX::primVertex3f(x0, at, z + 0.001f);
               GFX::primVertex3f(x0 + d, at, z + 0.001f);
            }
            GFX::primEnd();
         }
      }
   setBlend(device, false);
}

// --- paths ---------------------------------------------------------------------------------------

void WorldEditor::drawPaths(SimObject* object)
{
   // The cast gives null for a null object too, so a lookup of the mission group that finds
   // nothing draws no paths.
   auto* group = dynamic_cast<SimSet*>(object);
   if (!group)
      return;
   // Paths are gathered first and drawn after the walk. The safe pointers turn null if a path is
   // deleted in between, and the drawing loop skips those.
   std::vector<SimObjectPtr<Path>> paths;
   auto consider = [&paths](SimObject* member) {
      auto* path = dynamic_cast<Path*>(member);
      if (!path)
         return;
      // A path counts as selected when it is selected itself or when one of its members is; the
      // inner loop stops at the first selected member.
      bool selected = path->isSelected();
      for (SimSetIterator it(path); *it && !selected; ++it)
         selected = (*it)->isSelected();
      if (selected)
         paths.emplace_back(path);
   };
   consider(group);
   for (SimSetIterator it(group); *it; ++it)
      consider(*it);
   for (SimObjectPtr<Path>& path : paths)
      if (path)
         drawPathArrows(path);
}

// Builds a camera spline from the path's markers, walks it in steps of equal distance and draws a
// flat arrow at each step, turned by the spline's orientation there. The walk is also recorded in
// mLastPathWalk, which keeps the values of the path drawn last.
void WorldEditor::drawPathArrows(Path* path)
{
   std::vector<Marker*> markers;
   for (SimObject* member : *path)
      if (auto* marker = dynamic_cast<Marker*>(member))
         markers.push_back(marker);
   // Markers are joined by sequence number, not by their place in the set. The stable sort keeps
   // markers with equal numbers in set order, so the curve does not change between frames.
   std::stable_sort(markers.begin(), markers.end(),
                    [](const Marker* a, const Marker* b) { return a->getSeqNum() < b->getSeqNum(); });
   CameraSpline spline;
   for (Marker* marker : markers)
   {
      const U32 type = marker->getMarkerType() == Marker::PositionOnly ? CameraSpline::Knot::PositionOnly
                       : marker->getMarkerType() == Marker::Kink       ? CameraSpline::Knot::Kink
                                                                 : CameraSpline::Knot::Normal;
      const U32 kind = marker->getSmoothingType() ? CameraSpline::Knot::Spline : CameraSpline::Knot::Linear;
      spline.pushBack(new CameraSpline::Knot(marker->getPosition(), QuatF(marker->getTransform()), 1.0f, type, kind));
   }
   // Reset before the early return, so a path with fewer than two markers reports zero knots and
   // arrows instead of the previous path's values.
   mLastPathWalk = PathWalk();
   if (spline.size() < 2)
      return;
   F32 start = 0.0f;
   if (path->isLooping())
   {
      // Repeating the first two knots closes the loop. Markers A, B, C become A B C A B, and the
      // walk runs from parameter 1 to 4: B to C, C to A, A to B. Each piece is covered once and
      // has a knot on both sides.
      for (U32 i = 0; i < 2; ++i)
      {
         const CameraSpline::Knot* copy = spline.getKnot(i);
         spline.pushBack(new CameraSpline::Knot(copy->position, copy->orientation, copy->speed, copy->type,
                                                copy->pathKind));
      }
      start = 1.0f;
   }
   const F32 last = F32(spline.size() - 1);
   std::vector<F32> steps;
   // The end parameter is left out. On a looping path it is the copy of the knot where the walk
   // began, so including it would put two arrows on the same spot.
   for (F32 t = start; t < last;)
   {
      steps.push_back(t);
      const F32 next = spline.advanceDistance(t, kArrowSpacing);
      // Written as a negated comparison so that a NaN also ends the walk, not just a parameter
      // that stands still. Without this exit the list of steps would grow without end.
      if (!(next > t))
         break; // a degenerate spline makes no progress
      t = next;
   }
   mLastPathWalk.knots = spline.size();
   mLastPathWalk.start = start;
   mLastPathWalk.arrows = U32(steps.size());

   GFXDevice* device = GFXDevice::getActive();
   device->setupFixedFunction2D();
   device->setRenderState(GFXRSLighting, false);
   device->setRenderState(GFXRSCullMode, GFXCullNone);
   device->setTextureStageState(0, GFXTSSColorOp, GFXTOPDisable);
   setBlend(device, true);
   // A triangle in the local x-y plane, 0.9 wide and 1.1 long, with its tip towards +y; the knot's
   // orientation turns that tip along with it.
   static const Point3F kArrow[3] = {Point3F(-0.45f, -0.55f, 0), Point3F(0, 0.55f, 0), Point3F(0.45f, -0.55f, 0)};
   const U32 batch = std::min(U32(steps.size()), kMaxArrows);
   for (size_t first = 0; first < steps.size(); first += batch)
   {
      // The last batch takes what is left over: 9000 arrows are drawn as 4000, 4000 and 1000. The
      // vertex count given to primBegin is computed from this number.
      const size_t count = std::min(size_t(batch), steps.size() - first);
      GFX::primBegin(GFXTriangleList, U32(count * 3));
      GFX::primColorI(kArrowColour);
      for (size_t i = first; i < first + count; ++i)
      {
         CameraSpline::Knot knot;
         spline.value(steps[i], &knot);
         for (const Point3F& corner : kArrow)
         {
            Point3F p;
            knot.orientation.mulPoint(corner, p);
            GFX::primVertex3fv(p + knot.position);
         }
      }
      GFX::primEnd();
   }
   setBlend(device, false);
}

// --- screen decorations --------------------------------------------------------------------------

void WorldEditor::drawGizmoLabels()
{
   GFXDevice* device = GFXDevice::getActive();
   GuiControlProfile* profile = getControlProfile();
   GFont* font = profileFont(profile);
   device->setRenderState(GFXRSZEnable, false);
   setBlend(device, true);
   static const char* const kLetters[3] = {"x", "y", "z"};
   for (S32 i = 0; i < 3; ++i)
   {
      Point3F screen;
      // Skips an axis end that cannot be projected or whose depth lies outside 0 to 1, so no
      // letter appears for a point outside the view's depth range.
      if (!project(mGizmoCentre + mGizmoAxes[i] * mGizmoLength, screen) || screen.z < 0.0f || screen.z > 1.0f)
         continue;
      const Point2I at(S32(screen.x), S32(screen.y));
      if (!profile || !font)
         continue;
      if (i == mGizmoSelAxis)
      {
         // The plate behind the selected letter reaches from 3 pixels left to 8 pixels right of
         // the text position. With the text at (100, 50) and a font 14 high it spans (97, 52) to
         // (108, 67).
         const Point2I lower(at.x + 8, at.y + S32(font->getHeight()) + 3);
         device->drawRectFill(Point2I(at.x - 3, at.y + 2), lower, profile->mFillColor);
         device->drawRectOutline(Point2I(at.x - 3, at.y + 2), lower, profile->mFontColorHL);
         device->mBitmapModulation = profile->mFontColorHL;
      }
      else
         device->mBitmapModulation = profile->mFontColor;
      device->drawText(font, at, kLetters[i]);
   }
   setBlend(device, false);
   device->setRenderState(GFXRSZEnable, true);
}

// Draws the class's icon centred on the point and the expanded text under it. The camera's control
// object and hidden objects get neither.
void WorldEditor::drawObjectIcon(SceneObject* object, const Point2I& point)
{
   if (object == getControlObject() || object->isHidden())
      return;
   GFXDevice* device = GFXDevice::getActive();
   const ClassEntry* entry = findClassEntry(object->getClassName());
   if (!entry)
      entry = &mDefaultClassEntry;
   RectI icon(point, Point2I(0, 0));
   bool drewIcon = false;
   if (mRenderObjHandle)
   {
      const bool locked = object->isLocked(), selected = mSelected->contains(object);
      // Locked wins over selected. If the class has no texture for that state, the default entry's
      // texture for the same state is used; if that is missing as well, only the text is drawn.
      GFXTexHandle texture = locked ? entry->lockedIcon : selected ? entry->selectIcon : entry->defaultIcon;
      if (!texture)
         texture = locked   ? mDefaultClassEntry.lockedIcon
                   : selected ? mDefaultClassEntry.selectIcon
                              : mDefaultClassEntry.defaultIcon;
      if (texture)
      {
         icon.extent.set(S32(texture.getWidth()), S32(texture.getHeight()));
         icon.point.set(point.x - icon.extent.x / 2, point.y - icon.extent.y / 2);
         device->mBitmapModulation = ColorI(255, 255, 255, 255);
         device->drawBitmapAt(texture, icon.point);
         drewIcon = true;
      }
   }
   GFont* font = profileFont(getControlProfile());
   if (!mRenderObjText || !font)
      return;
   device->setRenderState(GFXRSZEnable, false);
   // The text lives only until the next expandObjectText call, so it is measured and drawn at once
   // and not kept.
   const char* text = expandObjectText(object, mObjTextFormat);
   Point2I at = point;
   // Centres the text on the icon and starts it 3 pixels below the icon's middle. A 16 by 16 icon
   // at (100, 80) has its corner at (92, 72), so a text 40 wide starts at (80, 83). Without an
   // icon the text starts at the point itself.
   if (drewIcon)
      at.set(icon.point.x + icon.extent.x / 2 - S32(font->getStrWidth(text)) / 2,
             icon.point.y + icon.extent.y / 2 + 3);
   // The modulation colour is device state that the previous draw leaves behind, so it is set
   // before each bitmap or text.
   device->mBitmapModulation = mObjectTextColor;
   device->drawText(font, at, text);
   device->setRenderState(GFXRSZEnable, true);
}

void WorldEditor::drawObjectIcons()
{
   // Collected first: drawing runs no script, but the list must not change under the walk.
   std::vector<SimObjectPtr<SceneObject>> objects;
   for (SceneObject* object = gServerContainer.getFirstObject(); object;
        object = gServerContainer.getNextObject(object))
      if (object->getType() && !object->isCollisionSuspended())
         objects.emplace_back(object);
   for (SimObjectPtr<SceneObject>& object : objects)
   {
      if (!object || isClassIgnored(object))
         continue;
      const Point3F anchorPoint = mObjectsUseBoxCenter ? getBoxCenter(object) : object->getPosition();
      Point3F screen;
      if (!project(anchorPoint, screen) || screen.z < 0.0f || screen.z > 1.0f)
         continue;
      const Point2I point(S32(screen.x), S32(screen.y));
      // The band includes its left and top edges but not its right and bottom ones: from x = 5
      // with a width of 10 it takes 5 to 14. What is tested is the projected anchor point, not the
      // object's outline. Objects already selected are left out of the drag selection.
      if (mDragSelecting && point.x >= mDragRect.point.x && point.x < mDragRect.point.x + mDragRect.extent.x &&
          point.y >= mDragRect.point.y && point.y < mDragRect.point.y + mDragRect.extent.y &&
          !mSelected->contains(object))
         mDragSelected->add(object);
      drawObjectIcon(object, point);
   }
}

void WorldEditor::drawPopupInfo()
{
   GFXDevice* device = GFXDevice::getActive();
   GFont* font = profileFont(getControlProfile());
   // In move mode the popup waits for a real drag, so a plain click on an object does not flash
   // its coordinates.
   if (!font || (mCurrentMode == Move && !mHasDragged))
      return;
   char text[256] = "";
   const bool oneHit = mHitObject && mSelected->size() == 1;
   if (mCurrentMode == Move && !mSelected->empty())
   {
      const Point3F a = anchor();
      std::snprintf(text, sizeof(text), "x: %0.3f, y: %0.3f, z: %0.3f", a.x, a.y, a.z);
   }
   else if (mCurrentMode == Rotate && oneHit)
   {
      AxisAngleF rotation;
      // The rotation is shown as an axis and an angle in degrees: a quarter turn, about 1.5708
      // radians, reads as 90.000.
      rotation.setFromMatrix(mHitObject->getTransform());
      std::snprintf(text, sizeof(text), "x: %0.3f, y: %0.3f, z: %0.3f, a: %0.3f", rotation.axis.x,
                    rotation.axis.y, rotation.axis.z, rotation.angle * 180.0f / M_PI_F);
   }
   else if (mCurrentMode == Scale && oneHit)
   {
      Point3F size = mHitObject->getObjBox().maxExtents - mHitObject->getObjBox().minExtents;
      // The object box is unscaled, so its size is multiplied by the scale: a box 2 wide at scale
      // 3 shows w: 6.000.
      size.mulComponents(mHitObject->getScale(), size);
      std::snprintf(text, sizeof(text), "w: %0.3f, h: %0.3f, d: %0.3f", size.x, size.y, size.z);
   }
   if (!*text)
      return;
   device->setRenderState(GFXRSZEnable, false);
   const S32 width = S32(font->getStrWidth(text));
   const Point2I mouse = mLastMouseEvent.mousePoint;
   S32 below = 0;
   if (mCurrentCursor)
      below = mCurrentCursor->getExtent().y - mCurrentCursor->getHotSpot().y;
   const Point2I at(mouse.x - width / 2, mouse.y + below);
   if (mRenderPopupBackground)
      device->drawRectFill(Point2I(at.x - 2, at.y - 1),
                           Point2I(mouse.x + width / 2 + 2, at.y + S32(font->getHeight()) + 1), mPopupBackgroundColor);
   device->mBitmapModulation = mPopupTextColor;
   device->drawText(font, at, text);
   device->setRenderState(GFXRSZEnable, true);
}

// --- the frame -----------------------------------------------------------------------------------

void WorldEditor::refreshGuiInfo()
{
   // The script run here may delete the editor, so no member may be used after this call.
   Con::executefObject(redirectTarget(), 3, "onGuiUpdate", "");
}

void WorldEditor::renderScene(const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   // The drawing helpers fetch the active device again without testing it and rely on this check.
   if (!device)
      return;
   LightManager::renderRelightFilter([this](SceneObject* object) { return isClassIgnored(object); });
   drawPaths(Sim::findObject("MissionGroup"));
   // The object under the mouse is skipped because it gets its own box below, in a colour that
   // tells whether it is also selected.
   for (U32 i = 0; i < mSelected->size(); ++i)
      if ((*mSelected)[i] != mHitObject)
         drawObjectBox((*mSelected)[i], mObjSelectColor);
   // These are the objects that the previous frame's icon pass collected; this frame's set is only
   // built further down.
   for (U32 i = 0; i < mDragSelected->size(); ++i)
      drawObjectBox((*mDragSelected)[i], mObjSelectColor);
   if (mHitObject)
   {
      drawObjectBox(mHitObject, mSelected->contains(mHitObject) ? mObjMouseOverSelectColor : mObjMouseOverColor);
      if (mCurrentMode == Scale && !mGizmoHot && mSelected->size() == 1)
         drawFaceHighlight(mHitObject, mPickInfo.normal, mFaceSelectColor);
   }
   if (!mSelected->empty())
   {
      if (mAxisGizmoActive)
         drawGizmo();
      drawSelectionBounds();
      drawGridPlane(anchor());
   }
   device->setClipRect(updateRect);
   // The icons and texts are textured: stage 0 takes the texture again
   // (the overlay states of the 3D part take the vertex colour alone).
   device->setTextureStageState(0, GFXTSSColorArg1, OverlayTexture);
   device->setTextureStageState(0, GFXTSSColorArg2, OverlayVertexColour);
   device->setTextureStageState(0, GFXTSSAlphaArg1, OverlayTexture);
   device->setTextureStageState(0, GFXTSSAlphaArg2, OverlayVertexColour);
   if (!mSelected->empty() && mAxisGizmoActive)
      drawGizmoLabels();
   // Emptied before each icon pass, which fills it again from the band's present position. This is
   // how an object drops out once the band shrinks away from it.
   if (mDragSelecting)
      mDragSelected->clear();
   drawObjectIcons();
   if (mShowMousePopupInfo && mButtonHeld)
      drawPopupInfo();
   device->setRenderState(GFXRSCullMode, GFXCullNone);
   device->setTextureStageState(0, GFXTSSColorOp, GFXTOPDisable);
   device->setRenderState(GFXRSZEnable, true);
   if (mDragSelecting)
      device->drawRectOutline(mDragRect.point,
                              mDragRect.point + mDragRect.extent - Point2I(1, 1), mDragRectColor);
}
