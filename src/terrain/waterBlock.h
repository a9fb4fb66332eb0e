// WaterBlock: a flat rectangular water surface placed in a mission. Its
// grid of vertices (split into pieces whose indices fit 16 bits) lies on the
// object's z = 0 plane over scale x by scale y, and is drawn with shader
// materials that animate four waves and mix in a reflection of the scene
// and a Fresnel term. With `fullReflect` (and pixel shaders 1.4) the block
// renders a planar reflection through the view "PlayGui"'s camera into a
// render target at most every "$pref::video::water::reflectionFreq" ms,
// with the water plane as the projection's near plane; otherwise a bump
// texture is animated by a material and a radial fog mesh lies over the
// water pixels (marked in the stencil). Under the surface the screen is
// tinted with `underwaterColor`. Ray casts hit the plane.
//
// Material slots (surfMaterial): 0 the surface, 1 the surface from below,
// 2 the radial fog mesh, 3 the bump texture generator, 4 the surface without
// reflection.
//
// What a host sends is checked: a grid size that is not positive is refused,
// a grid of more than MaxGridVertices vertices (or rows wider than 16-bit
// indices allow two of) is not built, and the reflection target's size is
// kept between 16 and the device's largest texture. Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "core/color.h"
#include "gfx/gfxPrimitiveBuffer.h"
#include "gfx/gfxVertexBuffer.h"
#include "gfx/materials/customMaterial.h"
#include "gfx/materials/sceneRenderData.h"
#include "gfx/reflectPlane.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "math/mPlane.h"
#include "sim/sceneObject.h"

#include <vector>



class WaterBlock : public SceneObject
{
   typedef SceneObject Parent;

public:
   enum WaterMasks : U32
   {
      InitialUpdateMask = 0x2,
      UpdateMask = 0x4,
   };
   enum MaterialSlot : U32
   {
      BaseMaterial,
      UnderwaterMaterial,
      FogMaterial,
      BumpMaterial,
      NoReflectMaterial,
      NumMaterials,
   };
   static constexpr U32 NumWaves = 4;
   static constexpr U32 MaxGridVertices = 1u << 20;
   // Two rows of a piece must fit 16-bit indices.
   static constexpr U32 MaxGridWidth = 32768;
   static constexpr U32 BumpTextureSize = 256;
   static constexpr U32 MinReflectTexSize = 16;
   static constexpr U32 PositionOnlyFormat = 2; // x, y, z floats
   static constexpr U32 RadialRings = 30;
   static constexpr U32 RadialSegments = 15;

   // One piece of the grid: rows startRow .. startRow + rows - 1.
   struct GridPiece
   {
      U32 startRow = 0;
      U32 rows = 0;
      GFXVertexBufferHandle vertices;
      GFXPrimitiveBufferHandle indices;
   };
   // The grid a scale and a grid size make: width x height vertices and the
   // first row and row count of each piece. False (with a console error)
   // when no grid can be built.
   struct GridPlan
   {
      U32 width = 0;
      U32 height = 0;
      std::vector<std::pair<U32, U32>> pieces;
   };
   static bool planGrid(F32 scaleX, F32 scaleY, F32 gridSize, GridPlan& plan);

   WaterBlock();
   ~WaterBlock() override;
   DECLARE_CONOBJECT(WaterBlock);
   static void registerFields();

   bool onAdd() override;
   void onRemove() override;
   // The editor's apply: sends the whole block again.
   void inspectPostApply();
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override;
   bool prepareRender(SceneState* state, U32 key, U32 zone, bool modifyBase) override;
   void renderObject(SceneState* state, RenderInst* inst) override;
   void updateReflection() override;

   // Whether a world point is under the surface: more than 0.005 below the
   // plane and inside the block's box.
   bool isUnderwater(const Point3F& point);
   const PlaneF& getWaterPlane() const { return mWaterPlane; }
   void setupGrid();
   void setupRadialMesh();

   const GridPlan& getGridPlan() const { return mGridPlan; }
   const std::vector<GridPiece>& getGridPieces() const { return mGridPieces; }
   bool hasRadialMesh() const { return bool(mRadialVerts); }
   const GFXVertexBufferHandle& getRadialVertices() const { return mRadialVerts; }
   const GFXPrimitiveBufferHandle& getRadialIndices() const { return mRadialIndices; }
   bool isReflective() const { return mReflective; }
   GFXTextureObject* getReflectionTexture() { return mReflectPlane.getTexture(); }
   GFXTextureObject* getBumpTexture() const { return mBumpTex.get(); }
   U32 getReflectTexSize() const { return U32(mReflectTexSize); }
   F32 getGridSize() const { return mGridSize; }
   CustomMaterial* getMaterial(U32 slot) const { return slot < NumMaterials ? mMaterial[slot] : nullptr; }
   U32 getReflectionCount() const { return mReflectionCount; }

   static S32 reflectionFreq();

protected:
   void updatePlane();
   void setupShaderConstants();
   void setupSceneData(SceneRenderData& data);
   void drawGrid();
   void animBumpTex(SceneRenderData& data);
   void renderFull(SceneRenderData& data, bool underwater);
   void renderSimple(SceneRenderData& data, bool underwater);
   void drawUnderwaterTint();
   void beginSurface();
   CustomMaterial* underwaterMaterial() const;
   bool drawWithMaterial(CustomMaterial* material, SceneRenderData& data, void (WaterBlock::*draw)());
   void drawFogMesh();
   // The size the reflection target takes: reflectTexSize kept in 16 .. the
   // device's largest texture.
   U32 clampedReflectSize() const;

   // Fields.
   Point2F mWaveDir[NumWaves];
   F32 mWaveSpeed[NumWaves] = {};
   Point2F mWaveTexScale[NumWaves];
   S32 mReflectTexSize = 512;
   ColorI mBaseColor{11, 26, 44, 255};
   ColorI mUnderwaterColor{25, 51, 76, 153};
   F32 mGridSize = 100.0f;
   StringTableEntry mSurfMaterialName[NumMaterials] = {};
   bool mFullReflect = true;
   F32 mClarity = 0.15f;
   F32 mFresnelBias = 0.12f;
   F32 mFresnelPower = 6.0f;
   bool mRenderFogMesh = true;

   // State.
   // Safe pointers: a script may delete a material while the block lives.
   SimObjectPtr<CustomMaterial> mMaterial[NumMaterials];
   GridPlan mGridPlan;
   std::vector<GridPiece> mGridPieces;
   GFXVertexBufferHandle mRadialVerts;
   GFXPrimitiveBufferHandle mRadialIndices;
   GFXTexHandle mBumpTex;
   ReflectPlane mReflectPlane;
   bool mReflective = false;
   PlaneF mWaterPlane{0.0f, 0.0f, 1.0f, 0.0f};
   F32 mElapsedTime = 0.0f;
   U32 mRenderCount = 0;
   U32 mReflectRenderCount = 0;
   U32 mLastReflectTime = 0;
   U32 mReflectionCount = 0;
};
