// The seventeen terrain editor actions; see terrainActions.h.
#include "editor/terrainActions.h"

#include "editor/terrainEditor.h"
#include "platform/event.h"
#include "terrain/terrData.h"

#include <algorithm>
#include <cmath>

namespace
{
// One step of raise and lower: the field is the change over a second at the
// 30 ms repeat.
constexpr F32 kHeightStep = 0.033333335f;
// The top of a height drag: 65504 of the 1/32 height steps that TerrainEditor::getGridHeight
// reads.
constexpr F32 kMaxHeight = 2047.0f;
} // namespace

// The undo selection exists from the start of a stroke or script call until finishUndoSelection
// takes it. Without one, nothing is recorded.
void TerrainAction::addUndo(const GridInfo& info)
{
   if (Selection* undo = mTerrainEditor->getUndoSelection())
      undo->add(info);
}

// Works on the records in sel by reference, so they keep the new values and the next repeat of a
// held button continues from them.
void TerrainAction::changeEach(Selection* sel, const std::function<void(GridInfo&)>& change)
{
   for (GridInfo& info : *sel)
   {
      // Must come before change, because the undo record has to hold the old state.
      addUndo(info);
      change(info);
      mTerrainEditor->setGridInfo(info);
   }
   // setGridInfo only widens the dirty rectangle; this one call refreshes the block for the whole
   // selection.
   mTerrainEditor->gridUpdateComplete();
}

// --- selections -------------------------------------------------------------------------------

void SelectAction::process(Selection* sel, const Gui3DMouseEvent& event, bool selChanged, Type type)
{
   // Merges the brush into the current selection, or takes it out with Ctrl. When sel is the
   // current selection itself there is nothing to merge, and the loops would alter the list they
   // walk.
   Selection* current = mTerrainEditor->getCurrentSelection();
   if (!selChanged || type == Process || sel == current)
      return;
   if (event.modifier & SI_CTRL)
   {
      for (const GridInfo& info : *sel)
         current->remove(info.gridPos);
      return;
   }
   for (const GridInfo& info : *sel)
   {
      GridInfo stored;
      if (!current->getInfo(info.gridPos, stored))
      {
         current->add(info);
         continue;
      }
      // Merging only strengthens a point: the primary flag is set but not cleared, and the larger
      // weight wins. A stored 0.4 meeting a brush weight of 0.7 becomes 0.7.
      if (info.primarySelect)
         stored.primarySelect = true;
      stored.weight = std::max(stored.weight, info.weight);
      current->setInfo(stored);
   }
}

void SoftSelectAction::process(Selection* sel, const Gui3DMouseEvent&, bool selChanged, Type type)
{
   Selection* current = mTerrainEditor->getCurrentSelection();
   const Selection source = *sel; // the current selection grows while it is walked
   // The filter text is parsed at Begin and Process, so the updates of a stroke keep the curve it
   // began with.
   if (type == Begin || type == Process)
   {
      const char* text = mTerrainEditor->getSoftSelectFilter();
      mFilter.set(1, &text);
   }
   const F32 radius = mTerrainEditor->mSoftSelectRadius;
   TerrainBlock* block = mTerrainEditor->getTerrainBlock();
   if (!selChanged || radius == 0.0f || !block)
      return;
   const F32 squareSize = F32(block->getSquareSize());
   // Rounds up to cover the radius: radius 10 with squares of 8 gives S32(1.25) + 1 = 2. Offsets
   // that turn out too far away, here (2, 0) at 16, are dropped by the distance test.
   const S32 reach = S32(radius / squareSize) + 1;
   for (GridInfo p : source)
   {
      // A source point becomes primary with the curve's centre weight. If an earlier point's
      // falloff already added it as secondary, setInfo promotes it.
      p.primarySelect = true;
      p.weight = mFilter.getValue(0.0f);
      if (!current->add(p))
         current->setInfo(p);
      for (S32 dx = -reach; dx <= reach; ++dx)
         for (S32 dy = -reach; dy <= reach; ++dy)
         {
            const F32 d = std::sqrt(F32(dx * dx + dy * dy)) * squareSize;
            if (d > radius)
               continue;
            const F32 w = mFilter.getValue(d / radius);
            const Point2I pos(p.gridPos.x + dx, p.gridPos.y + dy);
            GridInfo q;
            if (!current->getInfo(pos, q))
            {
               mTerrainEditor->getGridInfo(pos, q);
               q.weight = w;
               q.primarySelect = false;
               // Falloff points are secondary. Where the reach of several source points overlaps,
               // the branch below keeps the highest weight, and it leaves primary points alone.
               current->add(q);
            }
            else if (!q.primarySelect && q.weight < w)
            {
               q.weight = w;
               current->setInfo(q);
            }
         }
   }
}

void OutlineSelectAction::process(Selection*, const Gui3DMouseEvent& event, bool, Type type)
{
   // Starts a fresh selection unless Shift is held; the other phases do nothing here.
   if (type == Begin && !(event.modifier & SI_SHIFT))
      mTerrainEditor->getCurrentSelection()->reset();
}

// --- materials --------------------------------------------------------------------------------

void PaintMaterialAction::process(Selection* sel, const Gui3DMouseEvent&, bool selChanged, Type)
{
   TerrainBlock* client = mTerrainEditor->getClientTerrain();
   const char* name = mTerrainEditor->mPaintMaterial;
   if (!selChanged || !client || !name || !*name)
      return;
   // The slot index also selects the alpha channel below; a negative result means that no slot
   // could be had.
   const S32 slot = client->addMaterialSlot(name);
   if (slot < 0)
      return;
   for (GridInfo& info : *sel)
   {
      // Marked before the undo record is taken, so that undo writes the
      // alphas back as well.
      info.materialChanged = true;
      addUndo(info);
      // Weight 0.5 gives alpha 127. Paint only raises the chosen alpha, so a second pass with a
      // weaker weight leaves the point as it was.
      const U8 v = U8(S32(info.weight * 255.0f));
      if (info.materialAlpha[slot] < v)
      {
         info.materialAlpha[slot] = v;
         U32 others = 0;
         for (U32 m = 0; m < GridInfo::MaterialSlots; ++m)
            if (S32(m) != slot)
               others += info.materialAlpha[m];
         // Scales the other alphas to share what v leaves. With v = 155 and others of 200 and 50,
         // f = 100 / 250 = 0.4 and they become 80 and 20. Truncation can leave the total slightly
         // under 255. The test avoids dividing by zero when no other material is present.
         if (others != 0)
         {
            const F32 f = F32(255 - v) / F32(others);
            for (U32 m = 0; m < GridInfo::MaterialSlots; ++m)
               if (S32(m) != slot)
                  info.materialAlpha[m] = U8(S32(F32(info.materialAlpha[m]) * f));
         }
      }
      mTerrainEditor->setGridInfo(info);
   }
   // Takes the place of gridUpdateComplete, since the client block's material bits need refreshing
   // too.
   mTerrainEditor->materialUpdateComplete();
}

void SetMaterialGroupAction::process(Selection* sel, const Gui3DMouseEvent&, bool selChanged, Type)
{
   if (!selChanged)
      return;
   // Keeps the low eight bits of the field.
   const U8 group = U8(mTerrainEditor->mMaterialGroup & 0xFF);
   changeEach(sel, [group](GridInfo& info) {
      info.material |= GridInfo::Modified;
      info.materialGroup = group;
   });
}

// --- heights ----------------------------------------------------------------------------------

void RaiseHeightAction::process(Selection* sel, const Gui3DMouseEvent&, bool, Type)
{
   // The limit is taken from the height at the brush position, so a plain selection, which has
   // none, is ignored.
   Brush* brush = dynamic_cast<Brush*>(sel);
   if (!brush)
      return;
   const F32 delta = mTerrainEditor->mAdjustHeightVal * kHeightStep;
   // The centre's height plus one step caps the whole brush, so lower points catch up and higher
   // ones stay put. With a centre at 100 and delta 1, a full-weight point at 100.8 stops at 101.
   const F32 ceiling = delta + mTerrainEditor->getGridHeight(brush->getPosition());
   changeEach(sel, [delta, ceiling](GridInfo& info) {
      if (info.height < ceiling)
         info.height = std::min(info.height + info.weight * delta, ceiling);
   });
}

// The mirror image of raising: points above the floor sink towards it, and lower ones are left
// alone.
void LowerHeightAction::process(Selection* sel, const Gui3DMouseEvent&, bool, Type)
{
   Brush* brush = dynamic_cast<Brush*>(sel);
   if (!brush)
      return;
   const F32 delta = -mTerrainEditor->mAdjustHeightVal * kHeightStep;
   // The floor follows the centre's height down by one step at a time but stops at 0.
   const F32 floor = std::max(0.0f, delta + mTerrainEditor->getGridHeight(brush->getPosition()));
   changeEach(sel, [delta, floor](GridInfo& info) {
      if (info.height > floor)
         info.height = std::max(info.height + info.weight * delta, floor);
   });
}

// Each point gets the same height; its weight plays no part.
void SetHeightAction::process(Selection* sel, const Gui3DMouseEvent&, bool selChanged, Type)
{
   if (!selChanged)
      return;
   const F32 height = mTerrainEditor->mSetHeightVal;
   changeEach(sel, [height](GridInfo& info) { info.height = height; });
}

// Multiplies heights about zero and takes no account of weight, so a soft edge is scaled as much
// as the centre.
void ScaleHeightAction::process(Selection* sel, const Gui3DMouseEvent&, bool selChanged, Type)
{
   if (!selChanged)
      return;
   const F32 scale = mTerrainEditor->mScaleVal;
   changeEach(sel, [scale](GridInfo& info) { info.height *= scale; });
}

// Primary points go to their own average and the rest move towards it by weight. Primaries at 10
// and 20 give 15, and a secondary point at 5 with weight 0.5 ends at 10.
void FlattenHeightAction::process(Selection* sel, const Gui3DMouseEvent&, bool selChanged, Type)
{
   if (!selChanged || sel->empty())
      return;
   F32 sum = 0.0f;
   U32 primaries = 0;
   for (const GridInfo& info : *sel)
      if (info.primarySelect)
      {
         sum += info.height;
         ++primaries;
      }
   // Without a primary point there is no height to flatten to.
   if (primaries == 0)
      return;
   const F32 avg = sum / F32(primaries);
   changeEach(sel, [avg](GridInfo& info) {
      info.height = info.primarySelect ? avg : info.height + (avg - info.height) * info.weight;
   });
}

// Moves points towards the mean height of the whole selection. Heights 0 and 10 at full weight
// with factor 0.5 become 2.5 and 7.5. The empty test also guards the division by size.
void SmoothHeightAction::process(Selection* sel, const Gui3DMouseEvent&, bool selChanged, Type)
{
   if (!selChanged || sel->empty())
      return;
   F32 sum = 0.0f;
   for (const GridInfo& info : *sel)
   {
      addUndo(info);
      sum += info.height;
   }
   const F32 avg = sum / F32(sel->size());
   // A reference, so the clamped factor is written back to the editor's field.
   F32& factor = mTerrainEditor->mSmoothFactor;
   factor = std::clamp(factor, 0.0f, 1.0f);
   const F32 strength = factor;
   changeEach(sel, [avg, strength](GridInfo& info) {
      info.height += strength * (avg - info.height) * info.weight;
   });
}

// --- flags ------------------------------------------------------------------------------------

#define FLAG_ACTION(Class, flag, set, marksMission)                                                \
   void Class::process(Selection* sel, const Gui3DMouseEvent&, bool selChanged, Type)              \
   {                                                                                               \
      if (!selChanged)                                                                             \
         return;                                                                                   \
      if (marksMission)                                                                            \
         mTerrainEditor->setMissionDirty();                                                        \
      changeEach(sel, [](GridInfo& info) {                                                         \
         info.material = set ? U16(info.material | (flag)) : U16(info.material & ~(flag));       \
      });                                                                                          \
   }
// When the Empty bit really changes, setGridMaterial notes it, and the editor rebuilds its empty
// squares once the stroke or script call is over. The last argument marks the mission dirty for
// the Empty pair only.
FLAG_ACTION(SetEmptyAction, GridInfo::Empty, true, true)
FLAG_ACTION(ClearEmptyAction, GridInfo::Empty, false, true)
FLAG_ACTION(SetModifiedAction, GridInfo::Modified, true, false)
FLAG_ACTION(ClearModifiedAction, GridInfo::Modified, false, false)
#undef FLAG_ACTION

// --- interactive height drags -----------------------------------------------------------------

void BrushAdjustHeightAction::process(Selection* sel, const Gui3DMouseEvent& event, bool, Type type)
{
   TerrainBlock* block = mTerrainEditor->getTerrainBlock();
   // A script call has no mouse ray to drag with, so Process is ignored.
   if (!block || type == Process)
      return;
   if (type == Begin)
   {
      mDragging = false;
      Point3F hit;
      if (!mTerrainEditor->collide(event, hit))
         return; // no plane to drag on
      mDragging = true;
      // Stops on3DMouseDragged from moving the brush, so the set of points stays fixed. Updates
      // then arrive through the 30 ms repeat, which passes the last mouse event.
      mTerrainEditor->setHeightDragLock(true);
      mMousePos = event.mousePoint;
      mTerrainEditor->lockCanvasMouse(true, mMousePos);
      block->getTransform().getColumn(2, mTerrainUpVector);
      Point3F forward;
      EditTSCtrl::getCameraMatrix().getColumn(1, forward);
      // side is horizontal with respect to the terrain's up vector, and crossing up with it gives
      // a normal at right angles to up. The plane therefore contains the up direction, and moving
      // along it can change height.
      Point3F side = mCross(forward, mTerrainUpVector);
      side.normalize();
      mIntersectionNormal = mCross(mTerrainUpVector, side);
      mIntersectionNormal.normalize();
      // Puts the plane through the hit: dot(normal, p) + offset is 0 for points p on it.
      mIntersectionOffset = -mDot(mIntersectionNormal, hit);
      mPreviousZ = mDot(mTerrainUpVector, hit);
      for (GridInfo& info : *sel)
      {
         addUndo(info);
         // Updates work from this height and not from the last one, so errors do not build up and
         // dragging back restores the shape.
         info.startHeight = info.height;
      }
      return;
   }
   if (!mDragging)
      return;
   if (type == End)
   {
      mDragging = false;
      // Returns the cursor to where the drag began; mDragging makes sure this pairs with a lock
      // taken at Begin.
      mTerrainEditor->lockCanvasMouse(false, mMousePos);
      return;
   }
   const Point3F start = event.pos;
   const Point3F dir = event.vec * 1000.0f;
   const F32 denominator = mDot(mIntersectionNormal, dir);
   // The ray runs parallel to the plane and meets it nowhere; the heights stay as they are.
   if (denominator == 0.0f)
      return;
   // Solves dot(normal, start + dir * t) + offset = 0 for t.
   const F32 t = -(mDot(mIntersectionNormal, start) + mIntersectionOffset) / denominator;
   const F32 h = mDot(mTerrainUpVector, start + dir * t) - mPreviousZ;
   for (GridInfo& info : *sel)
   {
      // A rise of 10 takes a point that started at 50 with weight 0.5 to 55.
      info.height = std::clamp(h * info.weight + info.startHeight, 0.0f, kMaxHeight);
      mTerrainEditor->setGridHeight(info.gridPos, info.height);
   }
   mTerrainEditor->gridUpdateComplete();
}

// The same drag applied to the current selection in place of the brush that was passed in.
void AdjustHeightAction::process(Selection*, const Gui3DMouseEvent& event, bool selChanged, Type type)
{
   BrushAdjustHeightAction::process(mTerrainEditor->getCurrentSelection(), event, selChanged, type);
}
