// The foliage replicator: many billboards of one texture (grass, flowers,
// small plants) scattered on the ground around the replicator. The host
// object only carries the configuration; each client places the billboards
// itself with the seeded ground search of replicatorPlacement.h (once the
// scripts call "StartFoliageReplication", on the first draw otherwise, and
// after every update from then on), groups them in a quad tree whose
// smallest cells are CullResolution wide, fills static vertex and index
// buffers leaf by leaf and frees the per-billboard records. A frame walks
// the tree against the five planes of an fxFoliageCuller (or draws all in
// one call without culling); the shaders sway the tops, vary the brightness
// and fade with distance through a 1024 x 1 fade texture. While the editor
// is active the placement area shows as two coloured elliptic rings.
//
// Update (bits, lowest first): 1 configMask flag; when set the transform
// (BitStream::writeTransform); 1 UseDebugInfo; F32 DebugBoxHeight; S32
// Seed, FoliageCount, FoliageRetries; FoliageFile (string, at most 255
// characters); S32 InnerRadiusX, InnerRadiusY, OuterRadiusX, OuterRadiusY;
// F32 MinWidth, MaxWidth, MinHeight, MaxHeight; U8 FixAspectRatio,
// FixSizeToMax; F32 OffsetZ; U8 RandomFlip, UseCulling; S32 CullResolution;
// F32 ViewDistance, ViewClosest, FadeInRegion, FadeOutRegion, AlphaCutoff,
// GroundAlpha; 1 SwayOn, SwaySync; F32 SwayMagSide, SwayMagFront,
// MinSwayTime, MaxSwayTime; 1 LightOn, LightSync; F32 MinLuminance,
// MaxLuminance, LightTime; 1 each AllowOnTerrain, AllowOnInteriors,
// AllowOnStatics, AllowOnWater, AllowWaterSurface; S32 AllowedTerrainSlope;
// 1 HideFoliage, ShowPlacementArea; S32 PlacementAreaHeight; the colour (4
// bytes).
//
// Limits: every billboard gets at least one attempt and at most
// Replication::MaxAttempts (FoliageRetries below 1 is raised to 1); the
// fade regions are kept positive, ViewClosest within 0..FadeOutRegion and
// ViewDistance at least ViewClosest, so that every fade lies in 0..1 (a
// warning names each change, when the object is added and after each
// update); a FoliageCount above MaxFoliageCount (what 16-bit indices
// address) places nothing, as does a quad tree of more than MaxQuadNodes
// nodes or MaxItemReferences billboards in leaves.
//
// Main thread only.
#pragma once

#include "core/color.h"
#include "gfx/gfxPrimitiveBuffer.h"
#include "gfx/gfxVertexBuffer.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "math/mBox.h"
#include "math/mPlane.h"
#include "math/mRandom.h"
#include "sim/sceneObject.h"

#include <memory>
#include <vector>

class GFXShader;
class SceneState;

// One placed billboard until its vertices are written.
struct fxFoliageItem
{
   MatrixF transform; // identity rotation, the base point as translation
   F32 width = 0.0f, height = 0.0f;
   Box3F box;
   bool flipped = false;
   F32 swayPhase = 0.0f, swayRate = 0.0f;
   F32 lightPhase = 0.0f, lightRate = 0.0f;
   bool written = false;
};

// A quad-tree node: level 0 is a leaf. Children by quadrant (0 low x / high
// y, 1 high x / high y, 2 low x / low y, 3 high x / low y), null when empty.
struct fxFoliageQuadNode
{
   U32 level = 0;
   Box3F box;
   fxFoliageQuadNode* children[4] = {};
   std::vector<fxFoliageItem*> items; // leaves only, until the buffers are built
   U32 startIndex = 0;
   U32 triangleCount = 0;
};

// The five planes of the camera's view out to a distance, for node boxes.
class fxFoliageCuller
{
public:
   // From the camera (camera to world), the near rectangle and distance.
   void setup(const MatrixF& cameraToWorld, F32 left, F32 right, F32 bottom, F32 top,
              F32 nearDistance, F32 distance);
   // Whether any of the box, carried by transform, may be seen.
   bool isBoxVisible(const Box3F& box, const MatrixF& transform) const;
   // The box's six faces as line loops, the top at min z + factor x height.
   void renderBox(const Box3F& box, const ColorF& colour) const;

   F32 mBoxHeightFactor = 1.0f;

private:
   Point3F mCamera;
   Box3F mBounds;
   PlaneF mPlanes[5];
};

// The 40-byte vertex: base point; (corner x offset x width, light phase,
// corner height); uv (mirrored when flipped); (sway rate / common rate, 1)
// at the top corners, (0, 0) at the bottom.
struct fxFoliageVertex
{
   static constexpr U32 FormatCode = 0x212; // position, normal, two uv pairs
   Point3F point;
   Point3F corner;
   Point2F uv;
   Point2F sway;
};
static_assert(sizeof(fxFoliageVertex) == 40);

class fxFoliageReplicator : public SceneObject
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(fxFoliageReplicator);
   static void registerFields();

   static constexpr U32 configMask = 1u << 0;
   static constexpr S32 MaxFoliageCount = 16384;
   static constexpr U32 FadeWidth = 1024;
   // A tree beyond these (billboards wider than the area straddle every
   // leaf) places nothing.
   static constexpr U32 MaxQuadNodes = 1u << 17;
   static constexpr U32 MaxItemReferences = 1u << 20;

   fxFoliageReplicator();
   ~fxFoliageReplicator() override;
   bool onAdd() override;
   void onRemove() override;
   void afterFieldEdit() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   // Drawn from the foliage bin.
   void renderObject(SceneState* state, RenderInst* inst) override;
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState) override;

   void replicateClient();
   void createFoliage();
   void destroyFoliage();

   // The red channel of each fade texel (alpha 255, green and blue 0).
   std::vector<U8> buildFadeBitmap() const;

   // What a replication left, for the diagnostics and tests.
   U32 getPlacedCount() const { return mPlacedCount; }
   U32 getLevelCount() const { return mLevelCount; }
   U32 getPotentialNodeCount() const { return mPotentialNodes; }
   // Nodes other than the root.
   U32 getUsedNodeCount() const { return mNodes.empty() ? 0 : U32(mNodes.size()) - 1; }
   U32 getItemReferenceCount() const { return mItemReferences; }
   const std::vector<std::unique_ptr<fxFoliageQuadNode>>& getNodes() const { return mNodes; }
   const std::vector<fxFoliageVertex>& getVertices() const { return mVertices; }
   const std::vector<U16>& getIndices() const { return mIndices; }
   bool isReplicationRequested() const { return mReplicationRequested; }
   // Walks the tree against culler and counts what a frame would draw.
   U32 countVisibleTriangles(const fxFoliageCuller& culler) const;

   struct Fields
   {
      bool useDebugInfo = false;
      F32 debugBoxHeight = 1.0f;
      bool hideFoliage = false;
      bool showPlacementArea = true;
      S32 placementAreaHeight = 25;
      ColorF placementColour{0.4f, 0.0f, 0.8f, 1.0f};
      S32 seed = 1376312589;
      StringTableEntry foliageFile = nullptr;
      S32 foliageCount = 10;
      S32 foliageRetries = 100;
      S32 innerRadiusX = 0, innerRadiusY = 0, outerRadiusX = 128, outerRadiusY = 128;
      F32 minWidth = 1.0f, maxWidth = 3.0f, minHeight = 1.0f, maxHeight = 5.0f;
      bool fixAspectRatio = true, fixSizeToMax = false;
      F32 offsetZ = 0.0f;
      bool randomFlip = true, useCulling = true;
      S32 cullResolution = 64;
      F32 viewDistance = 50.0f, viewClosest = 1.0f, fadeInRegion = 10.0f, fadeOutRegion = 1.0f;
      F32 alphaCutoff = 0.2f, groundAlpha = 1.0f;
      bool swayOn = false, swaySync = false;
      F32 swayMagSide = 0.1f, swayMagFront = 0.2f, minSwayTime = 3.0f, maxSwayTime = 10.0f;
      bool lightOn = false, lightSync = false;
      F32 minLuminance = 0.7f, maxLuminance = 1.0f, lightTime = 5.0f;
      bool allowOnTerrain = true, allowOnInteriors = true, allowOnStatics = true;
      bool allowOnWater = false, allowWaterSurface = false;
      S32 allowedTerrainSlope = 90;
   };
   Fields mFields;

private:
   // Keeps retries and the fade bounds in their ranges (see the top).
   void clampFields();
   void placeItems();
   void buildQuadTree();
   void buildQuadrant(fxFoliageQuadNode* parent, U32 quadrant);
   void buildBuffers();
   void freeItems();
   void loadTexture();
   void buildFadeTexture();
   void renderNode(const fxFoliageQuadNode* node, bool debugPass);
   void renderPlacementArea(F32 dt);
   void renderPlacementRing(F32 rx, F32 ry);
   void setShaderConstants(SceneState* state, F32 dt);

   bool mAdded = false;
   bool mReplicationRequested = false;
   S32 mRampAngle = 0;
   U32 mPlacedCount = 0;
   U32 mLevelCount = 0, mPotentialNodes = 0, mItemReferences = 0;
   bool mTreeTooLarge = false;
   std::vector<std::unique_ptr<fxFoliageQuadNode>> mNodes; // the root first
   std::vector<std::unique_ptr<fxFoliageItem>> mItems;
   std::vector<fxFoliageVertex> mVertices;
   std::vector<U16> mIndices;
   fxFoliageCuller mCuller;
   GFXVertexBufferHandle mVertexBuffer;
   GFXPrimitiveBufferHandle mIndexBuffer;
   GFXShader* mShader = nullptr;
   GFXTexHandle mFadeTexture;
   GFXTexHandle mTexture;
   MRandomLCG mRandom{1376312589};
   U32 mLastRenderTime = 0;
   F32 mSwayTime = 0.0f, mSwayRate = 0.0f;
   F32 mLightTime = 0.0f, mLightRate = 0.0f;
   F32 mFadeInScale = 0.1f, mFadeOutScale = 1.0f;
};
