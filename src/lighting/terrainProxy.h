// The lighting pass's proxy of a terrain block: directional lights through
// the shadow march over the height field, with the shadows of interiors and
// static shapes standing on the block, static point and spot lights through
// a terrain light map; both results are summed, smoothed and written into
// the block's light map when the block has seen every light. The cache file
// keeps that light map. Main thread only.
#pragma once

#include "lighting/sceneLighting.h"
#include "lighting/terrainLighting.h"
#include "math/mPlane.h"

class InteriorInstance;
class ShadowVolumeTree;
class TerrainBlock;

class SceneLighting::TerrainProxy : public SceneLighting::ObjectProxy
{
public:
   static constexpr U32 SquareCount = 256 * 256;
   // March positions per step of the pass.
   static constexpr U64 MarchBudget = U64(1) << 22;

   explicit TerrainProxy(TerrainBlock* block);
   ~TerrainProxy() override;

   // The pass whose interiors may shadow the block (may be null).
   void setPass(SceneLighting* pass) { mPass = pass; }

   void prepareForLighting() override;
   bool prepareLight(SceneLight* light) override;
   void applyLight(SceneLight* light) override;
   void finishLighting(bool commit) override;
   bool lightingPending() const override { return mMarch != nullptr; }
   void continueLighting() override;
   U32 getValidationCrc() override;
   bool restoreFromChunk(PersistInfo::PersistChunk* chunk) override;
   bool storeToChunk(PersistInfo::PersistChunk* chunk) override;

   TerrainBlock* getBlock() const;

   // The squares of the block (index y x 256 + x) whose quadtree boxes lie
   // on the positive side of, or across, all of the first eight planes (no
   // plane: every square). True when any was found.
   bool collectShadowSquares(const Vector<PlaneF>& planes, std::vector<U32>& out) const;
   // Flags in shadowMask the squares the shape's box may shadow for a
   // directional light; true when any was flagged.
   bool collectShapeShadowSquares(SceneObject* shape, const SceneLight& light);

   std::vector<bool> shadowMask;
   std::vector<ColorF> lexelGrid;
   std::vector<ColorF> staticLightGrid;
   std::vector<SceneLight*> staticLights;

private:
   void lightStaticLights();
   void gatherOccluders(const SceneLight& light);
   void addShapeOccluders(SceneObject* shape, const SceneLight& light);
   void addInteriorOccluders(InteriorInstance* interior, const SceneLight& light);
   F32 litFraction(U32 x, U32 y, F32 h, F32 a, F32 b);
   TerrainLighting::MarchField makeField() const;

   SceneLighting* mPass = nullptr;
   ShadowVolumeTree* mShadowTree = nullptr;
   std::unique_ptr<TerrainLighting::Marcher> mMarch;
};
