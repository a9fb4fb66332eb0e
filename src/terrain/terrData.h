// The legacy terrain: TerrainBlock, a scene object that shows one terrain
// file (terrFile.h) repeated endlessly in x and y, with `squareSize` world
// units per grid square and the first repetition centred on the origin.
//
// Where things are: the file format and the derived square pyramid in
// terrFile.h and terrPyramid.cpp; the block's fields, ghosting, hole runs,
// materials and script functions in terrData.cpp; height and normal queries
// and the editor's refreshes in terrPyramid.cpp; convexes, polygon lists and
// ray casts in terrCollision.cpp; drawing in terrRender.h and the texture
// blending in blender.h.
//
// Holes. The block's `emptySquares` runs set the Empty bit of squares of the
// shared file. A run is a U32: low 16 bits the first square's index, high
// 16 bits the count of squares. At most 100 runs are kept; a peer that sends
// more, or a run that leaves the grid, changes nothing.
//
// Names from the host (the terrain file, the material textures) are used
// only when they lie below the mod paths (ResManager::isWritablePath and
// isBelowModPath). Main thread only.
#pragma once

#include "core/resManager.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "math/mPoint.h"
#include "sim/sceneObject.h"
#include "terrain/terrFile.h"

#include <memory>

class GBitmap;
class TerrainBlender;
class TerrainConvex;

// The ".ter" creator registered with the resource manager.
ResourceInstance* constructTerrainFile(Stream& stream);

class TerrainBlock : public SceneObject
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(TerrainBlock);
   static void registerFields();

   enum TerrainUpdateMasks : U32
   {
      InitMask = 0x1,
      EmptyMask = 0x4,
   };
   static constexpr U32 MaxEmptyRunPairs = 100;
   static constexpr S32 LightMapSize = 1024;

   TerrainBlock();
   ~TerrainBlock() override;

   bool onAdd() override;
   void onRemove() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void setTransform(const MatrixF& transform) override;

   // --- file and holes -------------------------------------------------------------------
   // Releases the previous file and takes the new one's data.
   void attachFile(const Resource<TerrainFile>& file);
   TerrainFile* getFile() const { return mFile.getObject(); }
   // Rebuilds the runs from the file's Empty bits (at most 100 kept) and
   // sends them to clients.
   void packEmptySquares();
   // Sets the Empty bits from the runs; false on a run that leaves the grid.
   bool unpackEmpties();
   const Vector<S32>& getEmptyRuns() const { return mEmptySquareRuns; }
   void setEmptyRuns(const Vector<S32>& runs) { mEmptySquareRuns = runs; }

   // --- materials --------------------------------------------------------------------------
   void readAlphas(S32 x, S32 y, U8 out[TerrainGrid::MaterialSlots]) const;
   void writeAlphas(S32 x, S32 y, const U8 in[TerrainGrid::MaterialSlots]);
   S32 addMaterialSlot(const char* name);
   void setMaterialNames(U32 count, const char** names);
   bool rebuildMaterials();
   TerrainBlender* getBlender() const { return mBlender.get(); }
   GFXTexHandle getLightMapTexture();
   GBitmap* getLightMap() const { return mLightMap.get(); }
   // Takes a new light map (the lighting pass); its texture is made anew.
   void setLightMap(std::unique_ptr<GBitmap> map);
   // The light map's colour under a ray's hit, doubled (the ground light of
   // objects standing on the block); false without a light map.
   bool sampleLightMap(const RayInfo& hit, ColorF* colour) override;
   static void onDeviceEvent(U32 eventCode, void* userData);

   // --- surface queries (object space; false on a hole) ------------------------------
   bool getHeight(const Point2F& pos, F32* height) const;
   bool getSurfaceNormal(const Point2F& pos, Point3F* normal, bool normalize = true) const;
   bool getHeightAndNormal(const Point2F& pos, Point3F* normal, F32* height,
                           bool normalize = true) const;
   // Which holes a surface query falls through: the height queries every
   // copy of a hole, collision only the first repetition's holes, the
   // editor's collision none.
   enum class Holes
   {
      EveryRepetition,
      FirstRepetition,
      None,
   };
   bool getSurface(const Point2F& pos, Point3F* normal, F32* height, bool normalize, Holes holes) const;
   S32 getSquareSize() const { return mSquareSize; }
   F32 getBlockWorldSize() const { return F32(mSquareSize) * TerrainGrid::Size; }

   // --- editor refreshes ---------------------------------------------------------------
   void setGridHeight(const Point2I& point, F32 height);
   void refreshEmptyBits();
   void rebuildPyramid();
   void refreshHeightRange(const Point2I& min, const Point2I& max);
   void refreshMaterialBits(const Point2I& min, const Point2I& max);

   // --- collision (terrCollision.cpp) -------------------------------------------------------
   void collectConvexes(const Box3F& box, Convex* convex) override;
   bool buildPolyList(AbstractPolyList* polyList, const Box3F& box, const SphereF& sphere) override;
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override;
   bool castRayCoarse(const Point3F& start, const Point3F& end, RayInfo* info) override;
   bool castRayWithHoles(const Point3F& start, const Point3F& end, RayInfo* info,
                         bool holesCollide);
   // The scene traversal's questions: the ground under a point of object
   // space (false over a hole) and the block's lowest and highest ground.
   bool getTerrainHeight(const Point2F& pos, F32& height) override;
   bool getTerrainHeightRange(F32& lowest, F32& highest) override;
   // Every terrain convex of the process (their ring's head).
   static Convex& getConvexList();

   // --- drawing (terrRender.cpp) -----------------------------------------------------------
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState* state, RenderInst* inst) override;
   bool isFirstRender() const { return mFirstRender; }

   // The fields, for the editors and tests.
   StringTableEntry mTerrFileName = nullptr;
   StringTableEntry mDetailTextureName = nullptr;
   StringTableEntry mBumpTextureName = nullptr;
   F32 mBumpScale = 1.0f;
   F32 mBumpOffset = 0.01f;
   S32 mZeroBumpScale = 8;
   U32 mCRC = 0;

private:
   // The box set-up of collectConvexes and buildPolyList: the square range
   // and the height window of a world box, false when nothing can touch it.
   struct SquareRange
   {
      S32 xStart, xEnd, yStart, yEnd;
      U16 bottom, top;
   };
   bool setupSquareRange(const Box3F& box, SquareRange* range) const;
   bool squareTakesPart(const SquareRange& range, S32 x, S32 y) const;
   void fillConvex(TerrainConvex* convex, S32 x, S32 y) const;
   bool castVerticalRay(const Point3F& start, const Point3F& end, RayInfo* info, bool holesCollide) const;
   bool loadFile(bool isClient);
   bool checkedOnAdd();

   Resource<TerrainFile> mFile;
   S32 mSquareSize = 8;
   Vector<S32> mEmptySquareRuns;
   bool mFirstRender = false;
   std::unique_ptr<TerrainBlender> mBlender;
   std::unique_ptr<GBitmap> mLightMap;
   GFXTexHandle mLightMapTexture;
   GFXTexHandle mDynamicLightTexture;
   S32 mTexCallbackId = -1;

};
