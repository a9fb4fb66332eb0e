// Container: the spatial index of one side's scene objects (sceneObject.h).
// There are two, gClientContainer (ghosts and client-only objects: picking,
// rendering, client collision) and gServerContainer (the hosting side: the
// script functions below). Objects enter through SceneObject::addToScene.
//
// The world plane is covered by 16 x 16 bins of 64 units that repeat every
// 1024 units in x and y. On one axis a coordinate v lies in bin
//
//    floor(w / 64),  w = fmod(v, 1024) taken into 0..1024 (1023.99 for 1024)
//
// and grid cell (x, y) is bin (y & 15) * 16 + (x & 15). An object is linked
// into every bin its world box covers in x and y; a box of 960 units or more
// on both axes (or a box that is not finite) goes into the overflow bin,
// which every query visits.
//
//    BinRef            one object in one bin
//      object          the object
//      nextInBin       next reference of the bin
//      prevInBin       previous reference, or the bin head
//      nextInChain     next reference of the same object (or the next free one)
//      box             a copy of the object's reference box: its world box
//                      grown by RefBoxMargin on every side, renewed (and
//                      copied here by updateRefBoxes) only when the world
//                      box leaves it, so that a query rejects the objects of
//                      a bin without touching them and an object that moves
//                      a little leaves its references alone. A reference
//                      that passes is tested again on the object's own world
//                      box, so queries answer as for the exact box
//      stamp           when it was linked: a bin lists its references by
//                      decreasing stamp (each goes in at the head)
//      bin, cells, nextWide, prevWide, filing, cellRange
//                      where the cell index files it (below)
//
// References come from blocks of 4096 that live as long as the container,
// with a free list, so moving objects re-bin without heap traffic.
//
// The cell index answers the vertical rays (the ground under a point) of a
// crowded bin without walking all of it. Each bin is cut into 16 x 16 cells
// of 4 units; a reference whose box covers at most 2 x 2 cells of its bin
// is filed in those cells (a node per cell, from blocks like the
// references), any larger one in its bin's list of wide references. A
// vertical ray takes the references of its point's cell and the wide ones
// of its bin, in the bin's order (by stamp): every reference of the bin
// whose box holds the point is among them, so the ray tests the same
// objects in the same order as a walk of the whole bin would.
//
// Queries stamp every object they visit with a sequence key shared by all
// containers, so an object in several bins is handled once per query. Hence
// queries must not nest: a callback of findObjects must not start another
// query of any container. Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "core/vector.h"
#include "math/mBox.h"
#include "math/mPoint.h"
#include "math/mSphere.h"

#include <cstddef>
#include <vector>

class AbstractPolyList;
class SceneObject;

// The result of a ray cast. The container fills object, point, normal and t;
// the object's own cast fills face and the data words (interiors put the hit
// surface there, shapes the material in face and the texture coordinate in
// the first two words).
struct RayInfo
{
   SceneObject* object = nullptr;
   Point3F point;
   Point3F normal;
   S32 face = -1;
   U32 data[4] = {};
   F32 distance = F32_MAX;
   // The fraction of the segment at the hit; an object's cast starts at 1e8.
   F32 t = 1e8f;
};

class Container
{
public:
   // The two-pointer link through which the container lists all its objects
   // (SceneObject derives from it).
   struct Link
   {
      Link* next = nullptr;
      Link* prev = nullptr;
      void unlink();
      void linkAfter(Link* at);
   };
   struct CellNode;
   // Aligned to a cache line, with what a move (updateRefBoxes, fileRef)
   // and a bin walk read in the first line of the two.
   struct alignas(64) BinRef
   {
      Box3F box;
      SceneObject* object;
      BinRef* nextInBin;
      BinRef* nextInChain;
      U64 stamp;
      U16 bin;
      U8 filing;
      U8 cellRange[4]; // x first, x last, y first, y last, in the bin
      // The second line: relinking and filing.
      BinRef* prevInBin;
      CellNode* cells;
      BinRef* nextWide;
      BinRef* prevWide;
   };
   static_assert(offsetof(BinRef, prevInBin) == 64, "a move reads one line of its reference");
   // A reference filed in one cell.
   struct CellNode
   {
      BinRef* ref;
      CellNode* next;
      CellNode* prev;
      CellNode* nextOfRef; // the reference's next node (or the next free one)
      U32 cell;
   };

   static constexpr U32 BinsPerAxis = 16;
   static constexpr F32 BinSize = 64.0f;
   static constexpr F32 WrapSize = 1024.0f;
   static constexpr U32 BinCount = BinsPerAxis * BinsPerAxis;
   static constexpr U32 RefBlockSize = 4096;
   // How far a reference's box reaches past its object's world box: a unit
   // walking a tick's step stays inside it for a few ticks, and a query box
   // barely larger rejects as many objects without touching them.
   static constexpr F32 RefBoxMargin = 0.5f;
   static constexpr F32 CellSize = 4.0f;
   static constexpr U32 CellsPerBin = 16;
   static constexpr U32 CellsPerAxis = BinsPerAxis * CellsPerBin;
   static_assert(CellSize * CellsPerBin == BinSize, "a bin's cells cover it");
   // getObjectBins' number for the overflow bin.
   static constexpr U32 OverflowBin = BinCount;

   typedef void (*FindCallback)(SceneObject* object, void* key);

   Container();
   ~Container();
   Container(const Container&) = delete;
   Container& operator=(const Container&) = delete;

   // --- membership -----------------------------------------------------------------
   // Both answer true. Adding links the object first in the object list and
   // into its bins; removing undoes both.
   bool addObject(SceneObject* object);
   bool removeObject(SceneObject* object);
   // The first object of the list (newest first) and the one after an object.
   SceneObject* getFirstObject() const;
   SceneObject* getNextObject(const SceneObject* object) const;

   // --- bins -------------------------------------------------------------------------
   void insertIntoBins(SceneObject* object);
   void insertIntoBinRange(SceneObject* object, U32 minX, U32 maxX, U32 minY, U32 maxY);
   void removeFromBins(SceneObject* object);
   // Re-bins an object whose world box moved; nothing while its bin range
   // is the same.
   void checkBins(SceneObject* object);
   // Renews the object's reference box when its world box has left it, and
   // then copies it into its references and files them (resetWorldBox).
   void updateRefBoxes(SceneObject* object);
   // Grows the object's reference box from its world box when the world box
   // has left it; true when it did.
   static bool renewRefBox(SceneObject* object);
   // The bin range of min..max on one axis; last may run past 15 (bins are
   // used modulo 16). A non-finite value gives the full range.
   static void getBinRange(F32 min, F32 max, U32& first, U32& last);
   // The cell of a finite coordinate within the 1024-unit repeat,
   // 0..CellsPerAxis - 1 (cell / CellsPerBin is its bin).
   static U32 getCell(F32 v);

   // --- queries ----------------------------------------------------------------------
   // Calls callback(object, key) once for every object whose type shares a
   // bit with mask, whose collision is not suspended and whose world box
   // overlaps box.
   void findObjects(const Box3F& box, U32 mask, FindCallback callback, void* key);
   // The same, appending the objects.
   void findObjects(const Box3F& box, U32 mask, Vector<SceneObject*>& out);
   // The nearest hit of the segment start..end (world space) among the
   // selected objects; swapPlayerBoxes casts players against their other box.
   bool castRay(const Point3F& start, const Point3F& end, U32 mask, RayInfo* info,
                bool swapPlayerBoxes = false);
   // Every hit, in the order found (overflow bin first, then along the ray).
   bool castRayAll(const Point3F& start, const Point3F& end, U32 mask, Vector<RayInfo>& hits,
                   bool swapPlayerBoxes = false);
   // The nearest hit over every object of the list by each object's coarse
   // cast; no bins.
   bool castRayCoarse(const Point3F& start, const Point3F& end, U32 mask, RayInfo* info);
   // Asks every selected object near box for its polygons (or calls
   // callback instead); true when the list is not empty afterwards.
   bool buildPolyList(const Box3F& box, U32 mask, AbstractPolyList* list,
                      FindCallback callback = nullptr, void* key = nullptr);

   // --- radius search ----------------------------------------------------------------
   // Collects the objects of mask whose world box comes within radius of
   // centre, nearest world-box centre first. The list holds safe pointers.
   void initRadiusSearch(const Point3F& centre, F32 radius, U32 mask);
   // The id of the next object still alive; 0 at the end (and after it).
   U32 searchNext();
   // Distance from the centre to the current object's world-box centre; 0
   // before the first, past the end or for a deleted object.
   F32 searchCurrDist();
   // That distance less the object's smallest world-box extent, at least 0.
   F32 searchCurrRadiusDist();
   void clearSearchList();

   // --- introspection (tests, diagnostics) -------------------------------------------
   // The bins holding the object, in link order (OverflowBin for the overflow bin).
   void getObjectBins(const SceneObject* object, Vector<U32>& bins) const;
   // The objects of a bin (OverflowBin for the overflow bin), in its order.
   void getBinObjects(U32 bin, Vector<SceneObject*>& objects) const;
   // Bins the last castRay or castRayAll walked (the overflow bin not counted).
   U32 getLastRayBinVisits() const { return mLastRayBinVisits; }
   U32 getRefBlockCount() const { return mRefBlocks.size(); }

private:
   struct RayWalk;
   static U32 nextSequenceKey();
   void addRefBlock();
   BinRef* allocRef();
   void linkRef(SceneObject* object, BinRef* head);
   void getBinRanges(const Box3F& box, U32 ranges[4]) const;
   void findInBin(const BinRef* head, const Box3F& box, U32 mask, FindCallback callback, void* key);
   void walkRay(RayWalk& walk);
   void walkBin(RayWalk& walk, U32 bin);
   void walkVerticalRay(RayWalk& walk);
   // The cell index.
   enum Filing : U8
   {
      NotFiled, // overflow, or a box that covers no cell of its bin
      InCells,
      Wide,
   };
   static Filing cellRangeOf(const Box3F& box, U32 bin, U8 range[4]);
   void fileRef(BinRef* ref);
   void unfileRef(BinRef* ref);
   CellNode* allocCellNode();
   void releaseObjectsLeftInBins();
   SceneObject* searchEntry(S32 index) const;

   Link mStart;
   Link mEnd;
   Vector<BinRef*> mRefBlocks;
   BinRef* mBins = nullptr; // BinCount heads
   BinRef mOverflow = {};
   BinRef* mFreeList = nullptr;
   U64 mNextStamp = 0;
   CellNode** mCells = nullptr;     // CellsPerAxis^2 heads, made at the first filing
   BinRef* mWide[BinCount] = {};    // each bin's wide references
   Vector<CellNode*> mCellNodeBlocks;
   CellNode* mFreeCellNodes = nullptr;
   std::vector<BinRef*> mRayRefs;   // a vertical ray's references
   std::vector<SimObjectPtr<SceneObject>> mSearchList;
   S32 mSearchCursor = -1;
   Point3F mSearchCentre;
   U32 mLastRayBinVisits = 0;
};

extern Container gClientContainer;
extern Container gServerContainer;
