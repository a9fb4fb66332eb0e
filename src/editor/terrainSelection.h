// Terrain grid records and the sets the terrain editor works on.
//
// GridInfo is a snapshot of one grid point of the attached TerrainBlock: the
// editor reads a point into a record, an action changes the record and the
// editor writes it back. Grid positions may lie outside 0..255; such a
// position addresses the wrapped square, yet (-1, 5) and (255, 5) are two
// different records of a selection.
//
// Selection: records in insertion order (removal moves the last record into
// the gap) with a 1024-bucket hash by grid position. Each record carries the
// links of its bucket chain as element indices (-1 = none); a record copied
// from one selection into another gets fresh links.
//
// Brush: a selection that rebuilds itself around a grid position in a shape
// (box, ellipse, or none for the selection brush), weighting its points by
// the editor's soft-select curve when soft brushes are on. Owned by the
// terrain editor; main thread only.
#pragma once

#include "core/vector.h"
#include "gui/editor/guiFilterCtrl.h"
#include "math/mPoint.h"
#include "platform/types.h"

class TerrainEditor;

struct GridInfo
{
   static constexpr U32 MaterialSlots = 8;
   enum MaterialFlags : U16
   {
      Empty = 0x08,
      Modified = 0x80,
   };

   Point2I gridPos{0, 0};
   U16 material = 0;
   U8 materialAlpha[MaterialSlots] = {};
   F32 height = 0.0f;
   U8 materialGroup = 0;
   F32 weight = 1.0f;
   F32 startHeight = 0.0f;
   bool primarySelect = true;
   bool materialChanged = false;
   S32 hashNext = -1;
   S32 hashPrev = -1;
};

class Selection : public Vector<GridInfo>
{
public:
   static constexpr U32 TableSize = 1024;

   Selection();
   virtual ~Selection() = default;
   Selection(const Selection&) = default;
   Selection& operator=(const Selection&) = default;

   static U32 getHashIndex(const Point2I& pos);
   S32 lookup(const Point2I& pos) const;
   // False when a record with that position is present (it stays as it was).
   bool add(const GridInfo& info);
   bool remove(const Point2I& pos);
   bool getInfo(const Point2I& pos, GridInfo& info) const;
   // Overwrites the stored record of info's position, keeping its links.
   bool setInfo(const GridInfo& info);
   void reset();
   F32 getAvgHeight() const;
   U32 getTableSize() const { return mTableSize; }

protected:
   // Appends without the presence test (brushes never hold a position twice).
   void append(const GridInfo& info);

private:
   void unlink(S32 index);
   void moveRecord(S32 from, S32 to);

   Vector<S32> mHashLists;
   U32 mTableSize = TableSize;
};

class Brush : public Selection
{
public:
   explicit Brush(TerrainEditor* editor);
   virtual void rebuild() = 0;
   virtual void setSize(const Point2I& size) { mSize = size; }
   void setPosition(const Point2I& pos);
   const Point2I& getPosition() const { return mGridPos; }
   const Point2I& getSize() const { return mSize; }

protected:
   // Empties the brush and reads the editor's soft-select curve; true when
   // soft brushes are on.
   bool beginRebuild();
   // Appends the editor's record of grid point pos, weighted by curve(t)
   // when soft.
   void addPoint(const Point2I& pos, bool soft, F32 t);

   TerrainEditor* mTerrainEditor;
   Filter mFilter;
   Point2I mSize{1, 1};
   Point2I mGridPos{0, 0};
};

class BoxBrush : public Brush
{
public:
   using Brush::Brush;
   void rebuild() override;
};

class EllipseBrush : public Brush
{
public:
   using Brush::Brush;
   void rebuild() override;
};

// Never holds points: actions on the mouse brush change nothing with it.
class SelectionBrush : public Brush
{
public:
   using Brush::Brush;
   void rebuild() override { reset(); }
   void setSize(const Point2I&) override {}
};
