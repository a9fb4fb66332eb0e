/*
 * Shows the terrain as a grey height map with the mission area as a rectangle on it, and lets the
 * mouse or scripts change that rectangle. Waking looks up the mission area and the terrain;
 * sleeping drops both, so methods test them before use. With editing on, a press stores the hit
 * flags, point and rectangle from which each drag computes a new area; with it off, a press moves
 * the camera. Changes pass through applyArea, which snaps, stores and runs "onUpdate". That script
 * may delete the control, so code continuing after it checks a guarded pointer.
 */
#include "editor/missionAreaEditor.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simObjects/simSet.h"
#include "game/connection/gameConnection.h"
#include "game/gameBase.h"
#include "game/objects/missionArea.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxDevice.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "platform/platformString.h"
#include "terrain/terrData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

IMPLEMENT_CONOBJECT(MissionAreaEditor);

namespace
{
// Indexed by the Cursor values, so the order here must follow that enumeration.
const char* const CursorNames[MissionAreaEditor::CursorCount] = {
   "DefaultCursor",         "EditorHandCursor",      "EditorMoveCursor",    "EditorUpDownCursor",
   "EditorLeftRightCursor", "EditorDiagRightCursor", "EditorDiagLeftCursor",
};

// The distance between an editor's lower-right corner and its parent's
// lower-right corner, taken at the first resize of any editor's parent.
bool gResizeDistanceKnown = false;
Point2I gResizeDistance;

// A world or pixel value as an integer; values beyond S32 saturate (NaN
// gives 0), so that no script's area overflows the arithmetic.
S32 toS32(F64 v)
{
   // NaN is the one value unequal to itself and must be caught first, since converting it to an
   // integer is undefined. Both limits are exact in F64, and fractions are cut toward zero.
   return v == v ? S32(std::clamp(v, -2147483648.0, 2147483647.0)) : 0;
}

// Pixel positions are kept within this reach of the control, so that the
// handle arithmetic on them cannot overflow.
constexpr F64 PixelLimit = 16777216.0;

S32 toPixel(F64 v)
{
   // floor, unlike a plain conversion, keeps positions just outside the control apart from pixel
   // 0: -0.5 becomes -1.
   return v == v ? S32(std::clamp(std::floor(v), -PixelLimit, PixelLimit)) : 0;
}

// A handle's centre and the edges it moves: two bits for a corner, one for an edge middle.
struct Handle
{
   Point2I at;
   U32 flags;
};

// The eight handles of a rectangle in pixels, in hit-test order: corners and
// edge middles (centres rounded toward minus infinity).
std::array<Handle, 8> handlesOf(const RectI& r)
{
   using H = MissionAreaEditor;
   const S32 left = r.point.x, top = r.point.y;
   // These are the last pixels inside the rectangle: left 10 and width 20 give right 29 and a
   // centre of floor(39 / 2.0) = 19.
   const S32 right = left + r.extent.x - 1, bottom = top + r.extent.y - 1;
   const S32 cx = S32(std::floor((left + right) / 2.0)), cy = S32(std::floor((top + bottom) / 2.0));
   return {{{{left, top}, H::HitLeft | H::HitTop},
            {{cx, top}, H::HitTop},
            {{right, top}, H::HitRight | H::HitTop},
            {{left, bottom}, H::HitLeft | H::HitBottom},
            {{cx, bottom}, H::HitBottom},
            {{right, bottom}, H::HitRight | H::HitBottom},
            {{left, cy}, H::HitLeft},
            {{right, cy}, H::HitRight}}};
}

// a to the nearest multiple of b, the quotient rounded with halves away from zero.
S32 snapTo(F64 a, F64 b)
{
   // With b 16, 37 gives 2.31, so 2 and 32; -24 gives -1.5, so -2 and -32. b must not be 0;
   // snapArea passes at least 1.
   return toS32(std::round(a / b) * b);
}

// The first server-side terrain block below a set, nested sets included.
TerrainBlock* findServerTerrain(SimSet* set)
{
   for (SimObject* object : *set)
   {
      auto* block = dynamic_cast<TerrainBlock*>(object);
      // A ghost is a client's copy of a server object, so the search passes over it and goes on.
      if (block && !block->isGhost())
         return block;
      if (auto* inner = dynamic_cast<SimSet*>(object))
         if (TerrainBlock* found = findServerTerrain(inner))
            return found;
   }
   return nullptr;
}

// Every scene object below a set, nested sets included.
void collectSceneObjects(SimSet* set, Vector<SimObjectPtr<SceneObject>>& out)
{
   for (SimObject* object : *set)
   {
      // The two casts are independent tests, so an object that is both a scene object and a set is
      // stored and also searched.
      if (auto* scene = dynamic_cast<SceneObject*>(object))
         out.push_back(scene);
      if (auto* inner = dynamic_cast<SimSet*>(object))
         collectSceneObjects(inner, out);
   }
}

// Rolls a 256 x 256 grid so that the value at (x, y) is the old one at
// ((x + gx) AND 255, (y + gy) AND 255).
template <class T>
void rollGrid(T* grid, S32 gx, S32 gy, std::vector<T>& scratch)
{
   // The copy is needed because writing in place would overwrite values that later cells still
   // have to read. x + gx can reach 510, so the read depends on the index wrapping.
   scratch.assign(grid, grid + TerrainGrid::Points);
   for (S32 y = 0; y < TerrainGrid::Size; ++y)
      for (S32 x = 0; x < TerrainGrid::Size; ++x)
         grid[TerrainGrid::index(x, y)] = scratch[TerrainGrid::index(x + gx, y + gy)];
}
// Rolls a terrain under a world shift of (cx, cy) units by whole squares:
// heights, base materials and square flags move together, then the derived
// data and the hole runs follow.
void rollTerrain(TerrainBlock& block, S32 cx, S32 cy)
{
   TerrainFile* file = block.getFile();
   const S32 s = std::max(block.getSquareSize(), 1);
   // The shift is cut to whole squares and the mask turns a negative one into a forward roll: with
   // squares of 8, cx -24 gives -3, and -3 & 255 is 253. A shift of exactly 256 squares comes out
   // as 0 and changes nothing.
   const S32 gx = (cx / s) & TerrainGrid::Mask, gy = (cy / s) & TerrainGrid::Mask;
   if (!file || (gx == 0 && gy == 0))
      return;
   std::vector<U16> words;
   std::vector<U8> bytes;
   rollGrid(file->mHeightMap, gx, gy, words);
   rollGrid(file->mBaseMaterialMap, gx, gy, bytes);
   rollGrid(file->mFlagMap, gx, gy, words);
   // These calls must come after all three rolls, or they would work from grids that are only
   // partly moved.
   block.rebuildPyramid();
   block.refreshEmptyBits();
   block.packEmptySquares();
}
} // namespace

MissionAreaEditor::MissionAreaEditor() = default;
MissionAreaEditor::~MissionAreaEditor() = default;

void MissionAreaEditor::registerFields()
{
   Parent::registerFields();
   // The quoted names are what scripts use to reach these members, so changing one breaks the
   // scripts that set it.
   addGroup("Mirror");
   addField("enableMirroring", TypeBool, Offset(mEnableMirroring, MissionAreaEditor));
   addField("mirrorIndex", TypeS32, Offset(mMirrorIndex, MissionAreaEditor));
   addField("mirrorLineColor", TypeColorI, Offset(mMirrorLineColor, MissionAreaEditor));
   addField("mirrorArrowColor", TypeColorI, Offset(mMirrorArrowColor, MissionAreaEditor));
   endGroup("Mirror");
   addGroup("Misc");
   addField("handleFrameColor", TypeColorI, Offset(mHandleFrameColor, MissionAreaEditor));
   addField("handleFillColor", TypeColorI, Offset(mHandleFillColor, MissionAreaEditor));
   addField("defaultObjectColor", TypeColorI, Offset(mDefaultObjectColor, MissionAreaEditor));
   addField("waterObjectColor", TypeColorI, Offset(mWaterObjectColor, MissionAreaEditor));
   addField("missionBoundsColor", TypeColorI, Offset(mMissionBoundsColor, MissionAreaEditor));
   addField("cameraColor", TypeColorI, Offset(mCameraColor, MissionAreaEditor));
   addField("squareBitmap", TypeBool, Offset(mSquareBitmap, MissionAreaEditor));
   addField("enableEditing", TypeBool, Offset(mEnableEditing, MissionAreaEditor));
   addField("renderCamera", TypeBool, Offset(mRenderCamera, MissionAreaEditor));
   endGroup("Misc");
}

// --- objects and lifecycle ---------------------------------------------------------------------

bool MissionAreaEditor::grabCursors()
{
   // Success means that each slot was filled. The first missing or wrong object ends the loop and
   // makes onAdd fail, so the cursors must exist before this control is added.
   for (S32 i = 0; i < CursorCount; ++i)
   {
      SimObject* object = Sim::findObject(CursorNames[i]);
      if (!object)
      {
         Con::errorf("MissionAreaEditor::grabCursors: failed to find cursor '%s'.", CursorNames[i]);
         return false;
      }
      mCursors[i] = dynamic_cast<GuiCursor*>(object);
      if (!mCursors[i])
      {
         Con::errorf("MissionAreaEditor::grabCursors: object is not a cursor '%s'.", CursorNames[i]);
         return false;
      }
   }
   return true;
}

bool MissionAreaEditor::onAdd()
{
   if (!Parent::onAdd() || !grabCursors())
      return false;
   mCurrentCursor = DefaultCursor;
   return true;
}

MissionArea* MissionAreaEditor::getMissionArea() const
{
   return mMissionArea;
}

TerrainBlock* MissionAreaEditor::getTerrain() const
{
   return mTerrain;
}

bool MissionAreaEditor::findObjects()
{
   mMissionArea = MissionArea::getServerObject();
   // The area is required and the terrain is not: without an area the wake fails, while without a
   // terrain the control wakes but shows only a cross.
   if (!mMissionArea)
   {
      Con::errorf("MissionAreaEditor::onWake: no MissionArea object.");
      return false;
   }
   mTerrain = findServerTerrain(Sim::getRootGroup());
   if (!mTerrain)
      Con::errorf("MissionAreaEditor::onWake: no TerrainBlock object.");
   return true;
}

bool MissionAreaEditor::onWake()
{
   SimObjectPtr<MissionAreaEditor> self = this; // the onWake script may delete it
   if (!Parent::onWake() || !self || !findObjects())
      return false;
   if (mTerrain)
   {
      updateTerrainBitmap();
      // Writing the area back to itself snaps it to this terrain's squares, so waking alone can
      // change an area that was off the grid.
      applyArea(mMissionArea->getArea()); // runs "onUpdate"
      if (!self)
         return false;
      setActive(true);
   }
   return true;
}

void MissionAreaEditor::onSleep()
{
   // Both objects are looked up again at the next wake. The bitmap is kept here, but a wake that
   // finds a terrain builds it anew.
   mMissionArea = nullptr;
   mTerrain = nullptr;
   mTerrainTexture = nullptr;
   Parent::onSleep();
}

void MissionAreaEditor::onParentResized(const Point2I& oldParentExtent, const Point2I& newParentExtent)
{
   if (!gResizeDistanceKnown)
   {
      // With a parent 800 wide and the editor's right edge at 780, the distance is 20. If the
      // parent grows to 1000 and the editor stands at x 100, its width becomes 1000 - 100 - 20 =
      // 880. The position stays the same.
      gResizeDistance = oldParentExtent - (mBounds.point + mBounds.extent);
      gResizeDistanceKnown = true;
   }
   resize(mBounds.point, newParentExtent - mBounds.point - gResizeDistance);
}

// --- the area ----------------------------------------------------------------------------------

RectI MissionAreaEditor::snapArea(const RectI& area) const
{
   const F64 s = mTerrain ? F64(std::max(mTerrain->getSquareSize(), 1)) : 1.0;
   // Sizes snap to two squares so that half a size is a whole number of squares and the centre
   // lies on the grid, which centerWorld needs. With squares of 8, x 13 becomes 16 and width 100
   // becomes 96, half of which is 6 squares.
   return RectI(snapTo(area.point.x, s), snapTo(area.point.y, s), snapTo(area.extent.x, 2.0 * s),
                snapTo(area.extent.y, 2.0 * s));
}

void MissionAreaEditor::applyArea(const RectI& area)
{
   // Without a terrain there is no square size to snap to, so the area stays as it is and
   // "onUpdate" does not run.
   if (!mMissionArea || !mTerrain)
      return;
   // The snapped copy is complete before setArea runs, since the argument may refer to the mission
   // area's own rectangle.
   const RectI snapped = snapArea(area);
   mMissionArea->setArea(snapped);
   // Four numbers of at most 11 characters, three spaces and the terminator take 48 bytes, so 64
   // is enough for any area.
   char text[64];
   strFormat(text, sizeof(text), "%d %d %d %d", snapped.point.x, snapped.point.y, snapped.extent.x,
             snapped.extent.y);
   // This stays the last step, because the script may delete the control; callers that go on must
   // check for that themselves.
   Con::executefObject(this, 2, "onUpdate", text);
}

Point2F MissionAreaEditor::worldToScreen(const Point2F& world) const
{
   const F32 blockSize = mTerrain ? mTerrain->getBlockWorldSize() : 2048.0f;
   const Point2F scale(F32(mBounds.extent.x) / blockSize, F32(mBounds.extent.y) / blockSize);
   // World 0 lies at the middle of the control, and one terrain block spans its whole extent. With
   // 512 pixels for 2048 units the scale is 0.25, so x 400 lands at 100 + 256 = 356. y is not
   // flipped.
   return Point2F(scale.x * world.x + F32(mBounds.extent.x) * 0.5f,
                  scale.y * world.y + F32(mBounds.extent.y) * 0.5f);
}

Point2F MissionAreaEditor::screenToWorld(const Point2F& screen) const
{
   const F32 blockSize = mTerrain ? mTerrain->getBlockWorldSize() : 2048.0f;
   // The inverse of worldToScreen: (356 - 256) / 0.25 is 400 again. The minimum of 1 keeps the
   // scale from becoming 0 in an empty control, which would make the division below fail.
   const Point2F scale(F32(std::max(mBounds.extent.x, 1)) / blockSize,
                       F32(std::max(mBounds.extent.y, 1)) / blockSize);
   return Point2F((screen.x - F32(mBounds.extent.x) * 0.5f) / scale.x,
                  (screen.y - F32(mBounds.extent.y) * 0.5f) / scale.y);
}

RectI MissionAreaEditor::getAreaPixels() const
{
   if (!mMissionArea)
      return RectI(0, 0, 0, 0);
   const RectI& area = mMissionArea->getArea();
   const Point2F a = worldToScreen(Point2F(F32(area.point.x), F32(area.point.y)));
   // Point plus extent is added in F64 because the sum can exceed the S32 range.
   const Point2F b = worldToScreen(Point2F(F32(F64(area.point.x) + area.extent.x), F32(F64(area.point.y) + area.extent.y)));
   // Position and size are floored separately: corners at 10.6 and 20.5 give x 10 and width 9.
   return RectI(toPixel(a.x), toPixel(a.y), toPixel(F64(b.x) - a.x), toPixel(F64(b.y) - a.y));
}

// --- hit test, cursors and the mouse ----------------------------------------------------------

U32 MissionAreaEditor::hitTest(const Point2I& p) const
{
   if (!editingOn() || !mMissionArea)
      return 0;
   const RectI r = getAreaPixels();
   // Handles are tested before the inside, and the first match in the order of handlesOf wins:
   // where the top-left corner and the left middle overlap on a small area, the corner is taken.
   for (const Handle& h : handlesOf(r))
      if (std::abs(p.x - h.at.x) <= HandleReach && std::abs(p.y - h.at.y) <= HandleReach)
         return h.flags;
   const S32 left = r.point.x, top = r.point.y;
   const S32 right = left + r.extent.x - 1, bottom = top + r.extent.y - 1;
   // Both ends are inclusive. A rectangle of width 0 has right below left, so no point is inside
   // it.
   return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom ? HitInside : 0;
}

MissionAreaEditor::Cursor MissionAreaEditor::cursorFor(U32 hit)
{
   // The whole flag set is compared, not single bits, so corners need cases of their own; opposite
   // corners share a diagonal. MoveCursor is not chosen here, as onMouseDown sets it for a press
   // inside the area.
   switch (hit)
   {
   case HitLeft:
   case HitRight: return LeftRightCursor;
   case HitTop:
   case HitBottom: return UpDownCursor;
   case HitInside: return HandCursor;
   case HitLeft | HitTop:
   case HitRight | HitBottom: return DiagLeftCursor;
   case HitRight | HitTop:
   case HitLeft | HitBottom: return DiagRightCursor;
   default: return DefaultCursor;
   }
}

void MissionAreaEditor::getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEventInfo&)
{
   showCursor = true;
   cursor = mCursors[mCurrentCursor];
}

void MissionAreaEditor::onMouseMove(const GuiEventInfo& event)
{
   if (!mMissionArea)
      return;
   mHitFlags = hitTest(globalToLocalCoord(event.mousePoint));
   setCursor(cursorFor(mHitFlags));
}

void MissionAreaEditor::onMouseUp(const GuiEventInfo& event)
{
   // Testing again at the release point replaces the flags of the finished drag and swaps the move
   // cursor for the one that fits the place.
   onMouseMove(event);
}

void MissionAreaEditor::onMouseEnter(const GuiEventInfo&)
{
   // With the flags at 0, onMouseDragged does nothing until a move or a press sets them again.
   mHitFlags = 0;
   setCursor(DefaultCursor);
}

void MissionAreaEditor::onMouseLeave(const GuiEventInfo&)
{
   mHitFlags = 0;
   setCursor(DefaultCursor);
}

void MissionAreaEditor::moveCamera(const Point2I& local)
{
   auto* connection = dynamic_cast<GameConnection*>(NetConnection::getLocalClientConnection());
   SceneObject* camera = connection ? connection->getControlObject() : nullptr;
   if (!camera)
   {
      Con::errorf("MissionAreaEditor::setControlObjPos: could not get a control object!");
      return;
   }
   const Point2F world = screenToWorld(Point2F(F32(local.x), F32(local.y)));
   MatrixF transform = camera->getTransform();
   Point3F position = transform.getPosition();
   // Only x and y follow the click; the rotation stays, and so does z unless the camera would end
   // up below the terrain.
   position.x = world.x;
   position.y = world.y;
   if (mTerrain)
   {
      Point3F inBlock(world.x, world.y, 0.0f);
      mTerrain->getWorldTransform().mulPointInPlace(inBlock);
      F32 height = 0.0f;
      // With ground at 50, a camera at z 30 is lifted to 60 and one at 55 stays. Where getHeight
      // answers false, z is left alone.
      if (mTerrain->getHeight(Point2F(inBlock.x, inBlock.y), &height) && position.z < height)
         position.z = height + 10.0f;
   }
   transform.setPosition(position);
   camera->setTransform(transform);
}

void MissionAreaEditor::onMouseDown(const GuiEventInfo& event)
{
   if (!mMissionArea)
      return;
   const Point2I local = globalToLocalCoord(event.mousePoint);
   if (!editingOn())
   {
      moveCamera(local);
      return;
   }
   mHitFlags = hitTest(local);
   if (mHitFlags == HitInside)
      setCursor(MoveCursor);
   // Drags measure from this point and rectangle rather than from the previous event, so the
   // snapping of one step does not add up over the next ones.
   mDragStart = local;
   mDragStartPixels = getAreaPixels();
}

void MissionAreaEditor::dragArea(const Point2I& local)
{
   const RectI& pixels = mDragStartPixels;
   F32 x = F32(pixels.point.x), y = F32(pixels.point.y);
   F32 w = F32(pixels.extent.x), h = F32(pixels.extent.y);
   F32 dx = F32(local.x - mDragStart.x), dy = F32(local.y - mDragStart.y);
   // Moving the inside shifts the corner alone, so the size in pixels stays what it was at the
   // press.
   if (mHitFlags == HitInside)
      x += dx, y += dy;
   // One axis of edges: a near edge moves the corner and shrinks the side,
   // at most to one pixel; a far edge grows or shrinks the side alone.
   auto edges = [](U32 flags, U32 nearFlag, U32 farFlag, F32 d, F32& pos, F32& size) {
      if (flags & nearFlag)
      {
         // With size 20 and d 25, d becomes 19: the near edge moves by 19 and one pixel is left.
         // Position plus size is still the same, so the opposite edge does not move.
         if (d >= size)
            d = size - 1.0f;
         pos += d;
         size -= d;
      }
      // With size 20 and d -30 the sum is not positive, so the side stops at one pixel.
      if (flags & farFlag)
         size = size + d > 0.0f ? size + d : 1.0f;
   };
   if (mHitFlags != HitInside)
   {
      // Each axis is handled on its own: a corner handle has a flag for both and changes both, an
      // edge middle only one.
      edges(mHitFlags, HitLeft, HitRight, dx, x, w);
      edges(mHitFlags, HitTop, HitBottom, dy, y, h);
   }
   const Point2F a = screenToWorld(Point2F(x, y));
   const Point2F b = screenToWorld(Point2F(x + w, y + h));
   // The size is the difference of the two converted corners. Values are rounded to whole units
   // here, and applyArea then snaps them to the terrain's squares.
   applyArea(RectI(toS32(std::round(a.x)), toS32(std::round(a.y)), toS32(std::round(F64(b.x) - a.x)),
                   toS32(std::round(F64(b.y) - a.y))));
}

void MissionAreaEditor::onMouseDragged(const GuiEventInfo& event)
{
   if (!mMissionArea || mHitFlags == 0)
      return;
   dragArea(globalToLocalCoord(event.mousePoint)); // "onUpdate" may delete this
}

// --- the terrain map and drawing ---------------------------------------------------------------

void MissionAreaEditor::updateTerrainBitmap()
{
   // The texture was made from the old bitmap, so it goes in each case; the next render makes one
   // from the new bitmap.
   mTerrainTexture = nullptr;
   TerrainFile* file = mTerrain ? mTerrain->getFile() : nullptr;
   if (!file)
   {
      mTerrainBitmap.reset();
      return;
   }
   const auto [lo, hi] = std::minmax_element(file->mHeightMap, file->mHeightMap + TerrainGrid::Points);
   // The lowest height becomes 0 and the highest 255: between 1000 and 3000, a height of 1500
   // gives 0.25 * 255 = 63.75, stored as 63. A flat terrain has span 0 and is drawn black instead
   // of dividing by zero.
   const F32 span = F32(*hi) - F32(*lo);
   mTerrainBitmap = std::make_unique<GBitmap>(U32(TerrainGrid::Size), U32(TerrainGrid::Size));
   for (S32 y = 0; y < TerrainGrid::Size; ++y)
      for (S32 x = 0; x < TerrainGrid::Size; ++x)
      {
         const F32 l = span > 0.0f ? (F32(file->getHeight(x, y)) - F32(*lo)) / span : 0.0f;
         U8* pixel = mTerrainBitmap->getAddress(U32(x), U32(y));
         pixel[0] = pixel[1] = pixel[2] = U8(std::clamp(S32(l * 255.0f), 0, 255));
      }
}

void MissionAreaEditor::drawArea(const Point2I& offset)
{
   GFXDevice* device = GFXDevice::getActive();
   RectI r = getAreaPixels();
   r.point = r.point + offset;
   device->drawRectOutlineI(r, mMissionBoundsColor);
   for (const Handle& handle : handlesOf(r))
   {
      const Point2I& h = handle.at;
      // The side of 2 * HandleReach + 1 centres the box on its handle and covers exactly the
      // pixels that hitTest accepts. The fill is given its last pixel, hence the 1 taken off.
      const RectI box(h.x - HandleReach, h.y - HandleReach, 2 * HandleReach + 1, 2 * HandleReach + 1);
      device->drawRectFill(box.point, box.point + box.extent - Point2I(1, 1), mHandleFillColor);
      device->drawRectOutlineI(box, mHandleFrameColor);
   }
}

void MissionAreaEditor::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   // With either object missing, a black cross fills the control and the children are not drawn.
   if (!mMissionArea || !mTerrain)
   {
      const Point2I far = offset + mBounds.extent;
      device->drawLine(F32(offset.x), F32(offset.y), F32(far.x), F32(far.y), ColorI(0, 0, 0, 255));
      device->drawLine(F32(offset.x), F32(far.y), F32(far.x), F32(offset.y), ColorI(0, 0, 0, 255));
      return;
   }
   if (mTerrainBitmap && !mTerrainTexture)
      mTerrainTexture = GFXTexHandle(mTerrainBitmap.get(), &GFXDefaultStaticDiffuseProfile, false);
   if (mTerrainTexture)
   {
      device->mBitmapModulation = kWhite;
      // The full map is stretched over the control's extent, the same span that worldToScreen
      // gives to one terrain block.
      device->drawBitmapSubRect(mTerrainTexture, RectI(offset, mBounds.extent),
                                RectI(0, 0, TerrainGrid::Size, TerrainGrid::Size));
   }
   // The area comes after the map so that it lies on top of it, and the children come last.
   drawArea(offset);
   drawChildren(offset, updateRect);
}

// --- re-centring the world ---------------------------------------------------------------------

void MissionAreaEditor::centerWorld()
{
   SimObjectPtr<MissionAreaEditor> self = this;
   auto* group = dynamic_cast<SimSet*>(Sim::findObject("missionGroup"));
   if (!mMissionArea)
   {
      Con::errorf("MissionAreaEditor::cCenterWorld: no MissionArea obj!");
      return;
   }
   if (!group)
   {
      Con::errorf("MissionAreaEditor::cCenterWorld: no mission group found!");
      return;
   }
   // Snapping first puts the centre on a square boundary, so the terrain can roll by whole squares
   // over the same distance as the objects move.
   applyArea(mMissionArea->getArea());
   if (!self || !mMissionArea)
      return;
   // Read again because the area was just snapped and the script may have changed it. The copy
   // keeps these values for the final step, after more script has run.
   const RectI area = mMissionArea->getArea();
   // x 64 and width 128 give a centre of 128. Halving in F64 avoids overflow, and floor gives the
   // same rounding on both sides of 0.
   const S32 cx = toS32(std::floor(area.point.x + area.extent.x / 2.0));
   const S32 cy = toS32(std::floor(area.point.y + area.extent.y / 2.0));
   // An area already centred moves nothing and does not run "onWorldOffset".
   if (cx == 0 && cy == 0)
      return;
   Vector<SimObjectPtr<SceneObject>> objects;
   // All objects are gathered before the first one moves, so changes to the sets during the loop
   // do not disturb it; one deleted meanwhile reads as null and is skipped.
   collectSceneObjects(group, objects);
   for (SimObjectPtr<SceneObject>& object : objects)
   {
      if (!object)
         continue;
      if (auto* block = dynamic_cast<TerrainBlock*>(static_cast<SceneObject*>(object)))
      {
         // A terrain keeps its transform. Its grids are rolled by the same distance instead, so
         // the ground shifts under the objects as they move.
         rollTerrain(*block, cx, cy);
         continue;
      }
      MatrixF transform = object->getTransform();
      const Point3F position = transform.getPosition();
      transform.setPosition(Point3F(position.x - F32(cx), position.y - F32(cy), position.z));
      object->setTransform(transform);
   }
   // The roll changed the heights, so the map is made again before the script is told.
   updateTerrainBitmap();
   char text[96];
   // Subtracting from 0.0 in F64 prints 0 rather than -0 when there is no shift, and it cannot
   // overflow as negating the smallest S32 would.
   strFormat(text, sizeof(text), "%g %g %g", 0.0 - F64(cx), 0.0 - F64(cy), 0.0);
   Con::executefObject(this, 2, "onWorldOffset", text);
   if (!self || !mMissionArea)
      return;
   // The area follows the same shift: x 64 with a centre of 128 becomes -64, and with width 128 it
   // then runs from -64 to 64.
   applyArea(RectI(toS32(F64(area.point.x) - cx), toS32(F64(area.point.y) - cy), area.extent.x, area.extent.y));
}

// --- script methods ----------------------------------------------------------------------------

ConsoleMethod(MissionAreaEditor, getArea, const char*, 2, 2, "()")
{
   MissionArea* area = object->getMissionArea();
   if (!area)
   {
      Con::errorf("MissionAreaEditor::cGetArea: no MissionArea obj!");
      return "";
   }
   const RectI& r = area->getArea();
   char* buffer = Con::getReturnBuffer(64);
   strFormat(buffer, 64, "%d %d %d %d", r.point.x, r.point.y, r.extent.x, r.extent.y);
   return buffer;
}

ConsoleMethod(MissionAreaEditor, setArea, void, 3, 6, "(\"x y w h\") or (x, y, w, h)")
{
   if (!object->getMissionArea())
   {
      Con::errorf("MissionAreaEditor::cSetArea: no MissionArea obj!");
      return;
   }
   RectI area;
   // argc also counts the method name and the object, so 3 means one string and 6 means four
   // numbers. Counts of 4 and 5 pass the declared range and are refused below.
   if (argc == 3)
      strScan(argv[2], "%d %d %d %d", &area.point.x, &area.point.y, &area.extent.x, &area.extent.y);
   else if (argc == 6)
      area = RectI(strToInt(argv[2]), strToInt(argv[3]), strToInt(argv[4]), strToInt(argv[5]));
   else
   {
      Con::errorf("MissionAreaEditor::cSetArea: invalid number of arguments!");
      return;
   }
   // The area is snapped on the way, so a later getArea can return other numbers than the script
   // passed in.
   object->applyArea(area);
}

ConsoleMethod(MissionAreaEditor, centerWorld, void, 2, 2, "()")
{
   object->centerWorld();
}

ConsoleMethod(MissionAreaEditor, updateTerrain, void, 2, 2, "()")
{
   if (!object->getTerrain())
   {
      Con::errorf("MissionAreaEditor::cUpdateTerrain: no terrain found!");
      return;
   }
   // Rendering reuses the bitmap, so heights edited while the control is awake show on the map
   // only after this has run.
   object->updateTerrainBitmap();
}
