// lxShadowProjector: the shadow of one shape for one light. It draws the
// shape, seen from the light, into a small shadow texture taken from the
// shadow texture cache, gathers the terrain, interior and streamed-terrain
// polygons inside a box reaching from the shape away from the light (through
// a DepthSortList), and draws those polygons with the texture projected on
// them (ShaderData objects of the game's data, found by name: the builder
// draws the texture, the shadow shader the receivers).
//
// Light space ("shadow space"): x = a, y = the light direction, z = b, where
// b = normalise(dir x up) (or dir x (1, 0, 0) when the light is steep) and
// a = normalise(dir x b). The shadow box spans x and z in [-d, d] and y in
// [-d, d + projection distance] around the shape's render position, d being
// 1.2 x the world sphere radius x shadowSphereAdjust.
//
// Owned by the shape's shadow set (ObjectShadows); holds at most one cache
// texture at a time. The shared depth target is process-wide and only grows;
// releaseSharedDepthTarget frees it at shutdown. Main thread only.
#pragma once

#include "collision/concretePolyList.h"
#include "collision/depthSortList.h"
#include "core/vector.h"
#include "gfx/gfxEnums.h"
#include "lighting/shadowCache.h"
#include "math/mBox.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"

class GFXTextureObject;
class ShaderData;
class ShapeBase;
class TSShapeInstance;
struct SceneLight;

class lxObjectBasedProjector
{
public:
   explicit lxObjectBasedProjector(ShapeBase* shape) : mParentObject(shape) {}
   virtual void calculateShadow() = 0;
   virtual ~lxObjectBasedProjector() = default;

protected:
   ShapeBase* mParentObject; // owns the projector through its shadow set
};

class lxShadowProjector : public lxObjectBasedProjector
{
public:
   static constexpr U32 LodCount = 5;

   lxShadowProjector(ShapeBase* shape, SceneLight* light, TSShapeInstance* instance);
   ~lxShadowProjector() override;
   lxShadowProjector(const lxShadowProjector&) = delete;
   lxShadowProjector& operator=(const lxShadowProjector&) = delete;

   void calculateShadow() override;
   // Once per frame for the light, distance = camera to render position:
   // prepare, then draw.
   virtual void render(F32 distance);
   // The first half of a frame's shadow: the shadow texture brought up to
   // date (drawn into its own target). A frame prepares every shadow before
   // it draws any, so that the frame's target is left once for all of them.
   void prepare(F32 distance);
   // The second half: the receivers with the texture projected on them,
   // when this frame's prepare left something to draw (once per prepare).
   void draw(F32 distance);

   // The direction of the one shadow a shape casts when only one is drawn:
   // the two strongest of the best lights blended, eased towards over time
   // (recomputed at most every 20 ms).
   Point3F blendedLightDirection();

   // Frees the shared depth target (game shutdown).
   static void releaseSharedDepthTarget();

   // --- state the tests read ---------------------------------------------------------------
   S32 getMode() const { return mMode; }
   const Point2I& getLodSize(U32 lod) const { return mLodSizes[lod]; }
   U32 getLodSizeCount() const { return mLodSizes.size(); }
   const lxShadowTextureHandle& getTextureSlot() const { return mTextureSlot; }
   S32 getTextureKey() const { return mTextureLod; }
   U32 getLastRenderTime() const { return mLastRenderTime; }
   void setLastRenderTime(U32 time) { mLastRenderTime = time; }
   // Shadow textures drawn and receiver passes made since construction.
   U32 getTextureDrawCount() const { return mTextureDrawCount; }
   U32 getReceiverPassCount() const { return mReceiverPassCount; }
   U32 getReceiverPolyCount() const { return mReceiverPolys.size(); }
   const Point3F& getDirection() const { return mDirection; }
   static Point2I getSharedDepthSize();
   static GFXTextureObject* getSharedDepthTarget();

private:
   struct ReceiverPoly
   {
      PlaneF plane;
      U32 vertexStart = 0;
      U32 vertexCount = 0;
   };
   struct ReceiverVertex
   {
      Point3F position; // shadow space at the render position
      Point3F normal;
   };
   // Where the shadow texture's shape lies, in shadow x and z: what it
   // drew spans [minX, maxX] x [minZ, maxZ]; min > max when it drew nothing.
   struct ShadowCover
   {
      F32 minX = 1.0f, maxX = -1.0f, minZ = 1.0f, maxZ = -1.0f;
   };

   void copyDatablockFields();
   // Clears the texture slot, the LOD sizes and the receivers; marks all
   // for set-up.
   void clearResources();
   void setupTextures();
   Point3F shadowDirection();
   void computeLightSpace(const Point3F& direction, F32 d);
   void gatherReceivers(F32 d);
   void buildReceiverVertices(const Vector<PolyListPoly>& pieces, const Vector<Point3F>& points);
   // The strength f of the light at this distance; false: no shadow.
   bool lightStrength(F32 distance, F32& strength) const;
   S32 lodFor(F32 distance) const;
   bool updateTexture(F32 distance);
   void drawShadowTexture();
   void drawShapeMeshes(ShapeBase* shape, const MatrixF& toTarget);
   void drawReceivers(F32 distance, F32 strength);
   // The receivers cut to the texture's cover (with a margin of two texels
   // for the filtering), into mCutPolys and mCutVertices: outside it the
   // texture shades nothing, so the pixels there need not be drawn.
   void cutReceiversToCover();
   // Modes 1 and 2 near the camera: the shape (and with shadowDTSShadow the
   // shapes around it) shaded by the shadow texture too.
   void drawSelfShadow(F32 distance, F32 strength);

   SceneLight* mLight; // not owned

   // From the datablock, every render.
   bool mShadowEnable = false;
   bool mShadowCanMove = false;
   bool mShadowCanAnimate = false;
   bool mShadowSelfShadow = false;
   S32 mShadowSize = 128;
   S32 mShadowAnimationFrameSkip = 5;
   F32 mShadowMaxVisibleDistance = 50.0f;
   F32 mShadowProjectionDistance = 14.0f;
   F32 mShadowSphereAdjust = 1.0f;
   F32 mShadowBias = 0.0f;
   F32 mShadowIntensity = 0.0f;
   bool mShadowDTSShadow = false;

   S32 mMode = -1;
   S32 mDetailSizeAtSetup = -1;
   Vector<Point2I> mLodSizes;
   lxShadowTextureHandle mTextureSlot;
   S32 mTextureLod = -1;
   GFXFormat mTextureFormat = GFXFormatR8G8B8A8;
   ShaderData* mBuilderShader = nullptr; // looked up by name at each set-up
   ShaderData* mShadowShader = nullptr;
   ShaderData* mFastPartitionShader = nullptr;

   Point3F mDirection = Point3F(0, 0, 0);
   Point3F mPosition = Point3F(0, 0, 0);
   Point3F mCachedLightDirection = Point3F(0, 0, -1);
   U32 mCachedLightDirectionTime = 0;

   MatrixF mShadowToWorld;     // origin: render position
   MatrixF mWorldToShadow;     // origin: render position
   MatrixF mWorldToLightSpace; // origin: start point (the list's view)
   MatrixF mStartToRender;     // start point's shadow space to the render position's
   Point3F mBoxCorners[8];
   Box3F mShadowWorldBox;
   Point3F mShadowCenter = Point3F(0, 0, 0);
   F32 mShadowRadius = 0.0f;
   F32 mRadius = 1.0f; // d
   F32 mInvRadius = 1.0f;

   DepthSortList mReceiverList;
   Vector<ReceiverPoly> mReceiverPolys;
   Vector<ReceiverVertex> mReceiverVertices;
   // Scratch of the shadow texture's drawing, kept to spare allocations.
   ConcretePolyList mShapePolys;
   Vector<Point3F> mClipPoints;
   ShadowCover mCover; // of the texture as last drawn
   // Scratch of the receivers' drawing.
   Vector<ReceiverPoly> mCutPolys;
   Vector<ReceiverVertex> mCutVertices;
   Vector<ReceiverVertex> mCutScratch[2];

   S32 mFramesSinceUpdate = 0;
   U32 mTransformCrc = 0;
   U32 mLastRenderTime = 0;
   U32 mTextureDrawCount = 0;
   U32 mReceiverPassCount = 0;

   F32 mPreparedStrength = 0.0f;
   bool mPrepared = false; // prepare left receivers to draw

   bool mDirty = true;
   bool mRecalculate = true;
   bool mRedraw = true;
};
