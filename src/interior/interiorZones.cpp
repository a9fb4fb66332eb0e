// The zone traversals through portals: what a camera sees through which
// part of the screen (render), and which zones a point sees at all
// (scoping).
#include "interior/interiorZones.h"

#include "console/console.h"
#include "core/frameTemp.h"
#include "gfx/gfxDevice.h"
#include "interior/interior.h"
#include "sceneGraph/sceneState.h"
#include "sceneGraph/windingClipper.h"

#include <algorithm>
#include <cmath>

// Clips in place: points and count are both rewritten, and the traversals below take a count of 0
// as nothing left to see.
void CSGPlane::clipWindingToPlaneFront(Point3F* points, U32& count) const
{
   SGUtil::clipToPlane(points, count, *this);
}

// Prepares what the render traversal needs in interior space: the camera's position, five clipping
// planes and the matrix from interior points to clip space. The window is ordered left, right,
// bottom, top.
void InteriorZoneFrustum::set(const F64 frustumWindow[4], const RectI& baseViewport,
                              F64 nearDistance, F64 farDistance, const MatrixF& interiorToCamera,
                              bool mirrored)
{
   std::copy(frustumWindow, frustumWindow + 4, window);
   viewport = baseViewport;
   nearPlane = nearDistance;
   farPlane = farDistance;
   toClip = GFXDevice::makeFrustumMatrix(F32(window[0]), F32(window[1]), F32(window[2]),
                                         F32(window[3]), F32(nearPlane), F32(farPlane));
   // Projection times interior-to-camera, so RenderWalk::project can feed it the level's points
   // directly.
   toClip.mul(interiorToCamera);
   MatrixF cameraToInterior = interiorToCamera;
   cameraToInterior.inverse();
   camera = cameraToInterior.getPosition();

   const F64 frustum[6] = {window[0], window[1], window[2], window[3], nearPlane, farPlane};
   // Receives the far plane and is then dropped: portals are clipped to the near and side planes
   // alone.
   PlaneF farSide;
   buildViewPlanes(frustum, cameraToInterior, camera, farSide, planes + 1);
   // The camera looks along its +y axis, so the near plane passes through (0, near, 0) and faces
   // that way. It becomes planes[0], ahead of the side planes in 1 to 4.
   Point3F forward, nearPoint(0.0f, F32(nearPlane), 0.0f);
   cameraToInterior.mulVector(Point3F(0, 1, 0), forward);
   cameraToInterior.mulPointInPlace(nearPoint);
   planes[0].setFromPointNormal(nearPoint, forward);
   // Mirroring turns the four side planes to face outwards, so they are negated. planes[0] is
   // built from a carried point and direction and needs no change.
   if (mirrored)
      for (U32 i = 1; i < 5; ++i)
         planes[i].set(-planes[i].x, -planes[i].y, -planes[i].z, -planes[i].d);
}

// Copies a fan's points out of the level, since clipping overwrites them. A fan too large for the
// buffer gives false and a count of 0, and the traversals pass over that fan alone.
bool Interior::copyFanPoints(const TriFan& fan, Point3F* out, U32& count) const
{
   if (fan.windingCount > CSGPlane::MaxWindingPoints)
   {
      Con::errorf("Increase maxWindingPoints.");
      count = 0;
      return false;
   }
   count = fan.windingCount;
   for (U32 i = 0; i < count; ++i)
      out[i] = mPoints[mWindings[fan.windingStart + i]];
   return true;
}

namespace
{
using Side = Interior::PlaneSide;

bool onPath(const Vector<U16>& path, U16 zone)
{
   return std::find(path.begin(), path.end(), zone) != path.end();
}

// The p-th portal of a zone as seen by a viewer at eye: the portal, the
// zone beyond, the side of its plane to look through it from and the
// viewer's side.
struct PortalView
{
   const Interior::Portal* portal;
   // The zone on the far side of the portal.
   U16 other;
   // In front of the portal's plane when the zone being left is the portal's zoneFront, behind it
   // otherwise.
   Side expected;
   // Set only when lookThrough returns true.
   Side side;
};

// False when the portal is skipped: it leads back into the zone or to a
// zone on the path.
bool lookThrough(const Interior& level, U16 zone, U32 p, const Vector<U16>& path,
                 const Point3F& eye, PortalView& view)
{
   const Interior::Zone& z = level.mZones[zone];
   const Interior::Portal& portal = level.mPortals[level.mZonePortalList[z.portalStart + p]];
   const bool fromFront = portal.zoneFront == zone;
   view.portal = &portal;
   view.other = fromFront ? portal.zoneBack : portal.zoneFront;
   view.expected = fromFront ? Interior::InFront : Interior::Behind;
   // The path holds the zones before the current one, which is pushed just for the visits beyond
   // it; the current zone therefore needs its own test.
   if (view.other == zone || onPath(path, view.other))
      return false;
   view.side = Interior::sideOf(level.getPlane(portal.planeIndex), eye);
   return true;
}

// Both traversals follow every path of portals that does not revisit a
// zone, so a file whose zones are all joined to each other would make them
// exponential: each traversal stops after Interior::MaxZoneVisits visits,
// with one warning.
struct VisitBudget
{
   U32 visits = 0;

   bool take()
   {
      // The visit that reaches the limit still runs and gives the warning. Later calls stop here
      // with the count unchanged, so the warning is not repeated.
      if (visits == Interior::MaxZoneVisits)
         return false;
      if (++visits == Interior::MaxZoneVisits)
         Con::warnf("Interior zone traversal stopped after %u zone visits", visits);
      return true;
   }
};

// A rectangle in frustum-window units.
struct WindowRect
{
   F64 x, y, width, height;
};

// The smallest rectangle around both, including any gap: x from 0 to 2 and from 5 to 6 unite to 0
// to 6. A zone's final window can therefore be larger than what is really seen.
WindowRect unite(const WindowRect& a, const WindowRect& b)
{
   const F64 x = std::min(a.x, b.x), y = std::min(a.y, b.y);
   return {x, y, std::max(a.x + a.width, b.x + b.width) - x,
           std::max(a.y + a.height, b.y + b.height) - y};
}

// The render traversal's working state.
struct RenderWalk
{
   const Interior& level;
   const InteriorZoneFrustum& frustum;
   // One rectangle per zone, meaningful only where reached is true.
   Vector<WindowRect> accumulated;
   Vector<bool> reached;
   Vector<U16> path;
   // One buffer serves all depths of the recursion. A deeper visit overwrites it, so a fan must be
   // projected before going on, and the next fan is copied afresh.
   Point3F fan[CSGPlane::MaxWindingPoints];
   VisitBudget budget;

   // The screen rectangle of a clipped fan of count points, in window units.
   WindowRect project(U32 count) const
   {
      F64 minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
      for (U32 i = 0; i < count; ++i)
      {
         Point4F clip;
         // Needs the fan already clipped to the near plane: points level with or behind the camera
         // would make the division by w meaningless.
         frustum.toClip.mul(Point4F(fan[i].x, fan[i].y, fan[i].z, 1.0f), clip);
         const F64 x = F64(clip.x) / clip.w, y = F64(clip.y) / clip.w;
         minX = std::min(minX, x);
         maxX = std::max(maxX, x);
         minY = std::min(minY, y);
         maxY = std::max(maxY, y);
      }
      // Clip space runs from -1 to 1 across the window, and parts beyond it are cut off. With a
      // window from -2 to 2, the range -0.5 to 0.5 becomes x = -1 and width 2.
      minX = std::max(minX, -1.0), minY = std::max(minY, -1.0);
      maxX = std::min(maxX, 1.0), maxY = std::min(maxY, 1.0);
      const F64 l = frustum.window[0], r = frustum.window[1];
      const F64 b = frustum.window[2], t = frustum.window[3];
      const F64 x = l + (r - l) * (minX + 1) / 2, y = b + (t - b) * (minY + 1) / 2;
      return {x, y, l + (r - l) * (maxX + 1) / 2 - x, b + (t - b) * (maxY + 1) / 2 - y};
   }

   // Visits a zone seen through the given windows, which belong to the current path alone. count
   // must be at least 1, as rects[0] is read unconditionally; both recursive calls keep to this.
   void visit(U16 zone, const WindowRect* rects, U32 count)
   {
      if (!budget.take())
         return;
      WindowRect all = rects[0];
      for (U32 i = 1; i < count; ++i)
         all = unite(all, rects[i]);
      // A zone can be reached by several paths, so its window grows with each visit instead of
      // being replaced.
      accumulated[zone] = reached[zone] ? unite(accumulated[zone], all) : all;
      reached[zone] = true;

      for (U32 p = 0; p < level.mZones[zone].portalCount; ++p)
      {
         PortalView view;
         if (!lookThrough(level, zone, p, path, frustum.camera, view))
            continue;
         const Interior::Portal& portal = *view.portal;
         const Side side = view.side;
         // With the camera in the portal's plane the opening has no area to project, so the zone
         // beyond gets the current windows unreduced.
         if (side == Interior::OnPlane)
         {
            path.push_back(zone);
            visit(view.other, rects, count);
            path.pop_back();
            continue;
         }
         // From the wrong side of the portal's plane, one cannot look out of this zone through it.
         if (side != view.expected)
            continue;
         for (U32 f = 0; f < portal.triFanCount; ++f)
         {
            U32 points = 0;
            if (!level.copyFanPoints(level.mWindingIndices[portal.triFanStart + f], fan, points))
               continue;
            for (U32 c = 0; c < 5 && points; ++c)
               CSGPlane(frustum.planes[c]).clipWindingToPlaneFront(fan, points);
            if (!points)
               continue;
            const WindowRect seen = project(points);
            // Each window meets the fan's rectangle in at most one rectangle, so count entries are
            // enough. Without frame memory the loop does not run and the fan is skipped.
            FrameTempArray<WindowRect> kept(count);
            U32 keptCount = 0;
            for (U32 i = 0; i < count && kept; ++i)
            {
               const F64 x = std::max(seen.x, rects[i].x), y = std::max(seen.y, rects[i].y);
               const F64 right = std::min(seen.x + seen.width, rects[i].x + rects[i].width);
               const F64 top = std::min(seen.y + seen.height, rects[i].y + rects[i].height);
               // A fan from 0 to 4 and a window from 3 to 6 leave 3 to 4; rectangles that only
               // share an edge leave a width of 0 and are dropped.
               if (right - x > 0 && top - y > 0)
                  kept[keptCount++] = {x, y, right - x, top - y};
            }
            if (!keptCount)
               continue;
            path.push_back(zone);
            visit(view.other, kept.get(), keptCount);
            path.pop_back();
         }
      }
   }
};

// The viewport of a zone's window, whose edges move with the pixel snapping.
void snapToPixels(const InteriorZoneFrustum& base, F64 window[4], RectI& viewport)
{
   const F64 L = base.window[0], R = base.window[1], B = base.window[2], T = base.window[3];
   const F64 vx = base.viewport.point.x, vy = base.viewport.point.y;
   const F64 vw = base.viewport.extent.x, vh = base.viewport.extent.y;
   F64 &x0 = window[0], &x1 = window[1], &y0 = window[2], &y1 = window[3];

   // Edges in fractional pixels, rounded outwards below. For a base window from -1 to 1 over
   // pixels 0 to 100, x0 = -0.505 gives 24.75 and then 24, and x1 = 0.503 gives 75.15 and then 76:
   // a viewport 52 pixels wide.
   const F64 hx = vx + vw * (x0 - L) / (R - L);
   const F64 gx = vx + vw - vw * (R - x1) / (R - L);
   const F64 px0 = std::max(std::floor(hx), vx);
   F64 px1 = std::min(std::ceil(gx), vx + vw);
   // Keeps at least one pixel: edges that both fall on 10 give 10 to 11.
   if (px1 - px0 <= 1)
      px1 = px0 + 1;
   const F64 a = (x1 - x0) / vw;
   x0 -= a * (hx - px0);
   x1 += a * (px1 - gx);

   // Viewport rows count downwards while the window's y counts upwards, so the window's top, y1,
   // gives the first row.
   const F64 hy = vy + vh * (T - y1) / (T - B);
   const F64 gy = vy + vh - vh * (y0 - B) / (T - B);
   const F64 py0 = std::max(std::floor(hy), vy);
   const F64 py1 = std::max(std::min(std::ceil(gy), vy + vh), py0 + 1);
   const F64 b = (y1 - y0) / vh;
   y0 -= b * (py1 - gy);
   y1 += b * (hy - py0);

   viewport.set(S32(px0), S32(py0), S32(px1 - px0), S32(py1 - py0));
}
} // namespace

// Fills one state per zone and returns whether zone 0, the outside, is seen. A startZone of -1
// means the viewer is outside: all zones are rendered with the base window and no portal is
// followed.
bool Interior::traverseZones(const InteriorZoneFrustum& frustum, S32 startZone,
                             Vector<InteriorZoneState>& states) const
{
   states.setSize(mZones.size());
   for (InteriorZoneState& state : states)
   {
      // The caller may pass a vector used before, so old results are reset first.
      state = InteriorZoneState();
      if (startZone == -1)
      {
         state.render = true;
         std::copy(frustum.window, frustum.window + 4, state.frustum);
         state.viewport = frustum.viewport;
      }
   }
   // Any other index without a zone returns false and leaves the states at their defaults.
   if (startZone == -1 || U32(startZone) >= mZones.size())
      return startZone == -1;

   FrameTemp::Mark mark;
   RenderWalk walk{*this, frustum, {}, {}, {}, {}, {}};
   walk.accumulated.setSize(mZones.size());
   walk.reached.setSize(mZones.size());
   // Cleared because visit() reads the flag to choose between storing and uniting; accumulated
   // needs no clearing, as it is read just where the flag is set.
   std::fill(walk.reached.begin(), walk.reached.end(), false);
   const F64* w = frustum.window;
   // From left, right, bottom, top to corner and size: -2, 2, -1, 1 becomes x -2, y -1, width 4,
   // height 2.
   const WindowRect whole = {w[0], w[2], w[1] - w[0], w[3] - w[2]};
   walk.visit(U16(startZone), &whole, 1);

   for (U32 z = 0; z < mZones.size(); ++z)
   {
      if (!walk.reached[z])
         continue;
      const WindowRect& r = walk.accumulated[z];
      InteriorZoneState& state = states[z];
      state.render = true;
      state.frustum[0] = r.x;
      state.frustum[1] = r.x + r.width;
      state.frustum[2] = r.y;
      state.frustum[3] = r.y + r.height;
      snapToPixels(frustum, state.frustum, state.viewport);
   }
   return !states.empty() && states[0].render;
}

bool Interior::computeZoneVisibility(SceneState* state, U32 baseZoneState, S32 startZone,
                                     U32 zoneRangeStart, const MatrixF& renderTransform,
                                     const Point3F& scale, bool useBaseWindow, bool spansZones,
                                     bool mirrored) const
{
   // The base window also serves as the fallback when baseZoneState is no valid index.
   const bool ownWindow = useBaseWindow || spansZones || baseZoneState >= state->getZoneCount();
   const SceneState::ZoneState& base =
       ownWindow ? state->getBaseZoneState() : state->getZoneState(baseZoneState);

   // Interior space into camera space: the device's world matrix (the
   // camera's view), the render transform and the scale.
   GFXDevice* device = GFXDevice::getActive();
   MatrixF interiorToCamera = device ? device->getWorldMatrix() : MatrixF();
   interiorToCamera.mul(renderTransform);
   MatrixF scaling;
   scaling.scale(scale);
   interiorToCamera.mul(scaling);

   InteriorZoneFrustum frustum;
   // frustum.set copies the window and viewport, so the writes to the zone states below cannot
   // disturb the traversal even if they hit the state that base refers to.
   frustum.set(base.frustum, base.viewport, state->getNearPlane(), state->getFarPlane(),
               interiorToCamera, mirrored);
   // Kept between calls to reuse its memory. The contents last until the next call, and two calls
   // must not run at the same time.
   static Vector<InteriorZoneState> zones;
   const bool outside = traverseZones(frustum, startZone, zones);

   for (U32 z = 1; z < zones.size(); ++z)
   {
      // Zone 0 has no slot in the range. With zoneRangeStart 10, zone 1 goes to slot 10 and zone 3
      // to slot 12.
      const U32 slot = zoneRangeStart + z - 1;
      if (slot >= state->getZoneCount())
         break;
      SceneState::ZoneState& out = state->getZoneState(slot);
      out.render = zones[z].render;
      if (!out.render)
         continue;
      std::copy(zones[z].frustum, zones[z].frustum + 4, out.frustum);
      out.viewport = zones[z].viewport;
      // The window has changed, so clip planes made from the former one no longer fit.
      out.clipPlanesValid = false;
   }
   if (useBaseWindow && outside)
   {
      // When the outside is seen through portals, the base state is narrowed to the window that
      // zone 0 received.
      SceneState::ZoneState& own = state->getBaseZoneState();
      std::copy(zones[0].frustum, zones[0].frustum + 4, own.frustum);
      own.viewport = zones[0].viewport;
      own.clipPlanesValid = false;
   }
   return outside;
}

namespace
{
// The scoping traversal's working state: the path, and a stack of plane
// ranges over one stack of planes.
struct ScopeWalk
{
   struct Range
   {
      U32 first, count;
   };

   const Interior& level;
   const Point3F& point;
   bool* visible;
   Vector<U16> path;
   Vector<PlaneF> planes;
   // The top range bounds what the point sees through the portals passed so far. It is never empty
   // of ranges during a walk, because scopeZonesFromPoint pushes one with no planes first.
   Vector<Range> ranges;
   Point3F fan[CSGPlane::MaxWindingPoints];
   VisitBudget budget;

   void pushCopy()
   {
      // Taken by value, as pushing another range may move the stack's storage.
      const Range current = ranges.last();
      ranges.push_back({planes.size(), current.count});
      for (U32 i = 0; i < current.count; ++i)
         planes.push_back(planes[current.first + i]);
   }
   void popRange()
   {
      // Cuts the planes back to where the top range began, so ranges must be popped in the reverse
      // order of their pushing.
      planes.setSize(ranges.last().first);
      ranges.pop_back();
   }

   // Marks the zone, then follows its portals as the render traversal does, but with planes
   // through the point in place of screen windows. There is no view direction, so the point looks
   // all ways.
   void visit(U16 zone)
   {
      if (!budget.take())
         return;
      visible[zone] = true;
      for (U32 p = 0; p < level.mZones[zone].portalCount; ++p)
      {
         PortalView view;
         if (!lookThrough(level, zone, p, path, point, view))
            continue;
         const Interior::Portal& portal = *view.portal;
         const Side side = view.side;
         if (side == Interior::OnPlane)
         {
            path.push_back(zone);
            // In the portal's plane there is no opening to build planes from, so the zone beyond
            // inherits the present bounds.
            pushCopy();
            visit(view.other);
            popRange();
            path.pop_back();
            continue;
         }
         if (side != view.expected)
            continue;
         path.push_back(zone);
         for (U32 f = 0; f < portal.triFanCount; ++f)
         {
            U32 count = 0;
            if (!level.copyFanPoints(level.mWindingIndices[portal.triFanStart + f], fan, count))
               continue;
            const Range current = ranges.last();
            // At the start the range has no planes, so the first portal's fans pass whole.
            for (U32 i = 0; i < current.count && count; ++i)
               CSGPlane(planes[current.first + i]).clipWindingToPlaneFront(fan, count);
            if (!count)
               continue;
            // The new range holds just the planes of the clipped fan. The old ones need not be
            // repeated, because the fan was already cut to lie inside them.
            ranges.push_back({planes.size(), count});
            for (U32 k = 0; k < count; ++k)
            {
               PlaneF side;
               // One plane through the point and each edge, the modulo closing the ring: four
               // corners give the edges 0-1, 1-2, 2-3 and 3-0. All are made before the recursion,
               // which overwrites fan.
               side.setFromPoints(point, fan[(k + 1) % count], fan[k]);
               // Seen from behind, the fan winds the other way, so the plane is negated to keep
               // the inside on its front, the part that clipping retains.
               if (view.expected == Interior::Behind)
                  side.set(-side.x, -side.y, -side.z, -side.d);
               planes.push_back(side);
            }
            visit(view.other);
            popRange();
         }
         path.pop_back();
      }
   }
};
} // namespace

// visible must have one entry per zone. From outside (-1) all zones count as visible; from a
// startZone that does not exist none do. The result tells whether the outside, zone 0, is visible.
bool Interior::scopeZonesFromPoint(S32 startZone, const Point3F& point, bool* visible) const
{
   std::fill(visible, visible + mZones.size(), startZone == -1);
   if (startZone == -1)
      return true;
   if (U32(startZone) >= mZones.size())
      return false;
   ScopeWalk walk{*this, point, visible, {}, {}, {}, {}, {}};
   walk.ranges.push_back({0, 0});
   walk.visit(U16(startZone));
   return visible[0];
}
