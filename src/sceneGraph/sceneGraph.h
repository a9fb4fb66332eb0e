// SceneGraph: the rendering and scoping view of one side's world. The engine
// keeps two: the client's, which renders, and the server's, which answers
// network scoping; the start-up creates each with its SceneRoot.
//
// Zones: space is divided into zones; zone 0 is the outside, owned by the
// scene root, and zone managers (interiors) own further zones. Zone ids are
// handed out from a count of slots and never reused. Every object in the
// graph keeps a chain of ZoneRefs, one per zone it is in, each also linked
// into its zone's list behind the zone's head record. References come from
// blocks of 4096 kept until the graph goes, through a free list. Moving an
// object re-zones it; adding or removing a manager re-zones what stands in
// its box.
//
// The graph also remembers the current terrain, sky and decal manager and
// the water objects, holds the fog and visible-distance settings, builds
// the 64 x 64 fog texture (sceneGraphFog.cpp) and runs the per-frame render
// entry point renderScene (sceneTraversal.cpp): it builds a SceneState from
// the device's camera, traverses the zones from the camera's, culls objects
// by distance, fog, frustum and terrain, lets each visible object submit its
// render instances (SceneObject::prepareRender) and draws the render bins.
//
// Main thread only. The traversal key is shared by scoping and rendering,
// which must not interleave.
#pragma once

#include "core/color.h"
#include "core/vector.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"
#include "sceneGraph/sceneState.h"

#include <memory>

class GBitmap;
class LightManager;
class GlowBuffer;
class NetConnection;
class SceneObject;

struct ZoneRef
{
   SceneObject* object = nullptr;
   ZoneRef* nextInBin = nullptr; // the next object of the zone
   ZoneRef* prevInBin = nullptr; // the previous one, or the zone's head
   ZoneRef* nextInObj = nullptr; // the object's next zone; links the free list too
   U32 zone = U32(-1);           // -1 while free
};

class SceneGraph
{
public:
   static constexpr U32 MaxFogVolumes = 3;
   static constexpr U32 MaxZonesPerObject = 128;
   static constexpr U32 ZoneRefBlockSize = 4096;
   static constexpr U32 FogTextureSize = 64;
   // Reported when a zone manager on the walk outwards is not in one zone.
   static constexpr const char* TraversalRootError =
       "Error, must have one and only one zone to be a traversal root.  %s has %d";

   explicit SceneGraph(bool isClient);
   ~SceneGraph();
   SceneGraph(const SceneGraph&) = delete;
   SceneGraph& operator=(const SceneGraph&) = delete;

   bool isClient() const { return mIsClient; }

   // --- membership ---------------------------------------------------------------------
   // Terrain (type bit 4) becomes the current terrain, the sky (2) the current
   // sky, the decal manager (512) the current decal manager, water (16) joins
   // the water list; then the object's onSceneAdd places it in its zones.
   bool addObjectToScene(SceneObject* object);
   void removeObjectFromScene(SceneObject* object);
   U32 getObjectCount() const { return mObjects.size(); }
   void getWaterObjectList(Vector<SceneObject*>& out) const { out = mWaterObjects; }
   SceneObject* getCurrentSky() const { return mCurrSky; }
   SceneObject* getCurrentTerrain() const { return mCurrTerrain; }
   SceneObject* getCurrentDecalManager() const { return mCurrDecalManager; }

   // --- zones ----------------------------------------------------------------------------
   void registerZones(SceneObject* manager, U32 count);
   void unregisterZones(SceneObject* manager);
   // Places the object in the zones it overlaps; a zone manager also re-zones
   // the objects in its box.
   void zoneInsert(SceneObject* object);
   void zoneRemove(SceneObject* object);
   void rezone(SceneObject* object);
   // The innermost zone manager claiming the point, and its zone.
   void findZone(const Point3F& point, SceneObject*& manager, U32& zone);
   U32 getZoneSlotCount() const { return mNumZones; }
   U32 getLiveZoneCount() const { return mNumActiveZones; }
   // The manager owning a zone id, or null.
   SceneObject* getZoneOwner(U32 zone) const;
   // The objects in a zone, in list order.
   void getZoneObjects(U32 zone, Vector<SceneObject*>& out) const;
   // The zones the object is in, in chain order.
   static void getObjectZones(const SceneObject* object, Vector<U32>& out);
   U32 getZoneRefBlockCount() const { return mZoneRefBlocks.size(); }

   // Marks the objects a connection should see from the camera: those in the
   // zones visible from it within the visible distance.
   void scopeScene(const Point3F& cameraPosition, F32 visibleDistance, NetConnection* connection);

   // --- fog and distance -------------------------------------------------------------
   void setFogDistance(F32 distance);
   void setVisibleDistance(F32 distance);
   void setFogColor(const ColorF& color) { mFogColor = color; }
   // At most MaxFogVolumes are kept, in order of increasing height.
   void setFogVolumes(U32 count, const FogVolume* volumes);
   F32 getFogDistance() const { return mFogDistance; }
   F32 getVisibleDistance() const { return mVisibleDistance; }
   const ColorF& getFogColor() const { return mFogColor; }
   U32 getFogVolumeCount() const { return mNumFogVolumes; }
   const FogVolume* getFogVolumes() const { return mFogVolumes; }
   bool isFogDirty() const { return mFogDirty; }
   // What rendering samples the fog texture with.
   F32 getInvVisibleDistance() const { return mInvVisibleDistance; }
   F32 getFogHeightOffset() const { return mHeightOffset; }
   F32 getInvFogHeightRange() const { return mInvHeightRange; }
   GFXTextureObject* getFogTexture() const { return mFogTexture.get(); }
   // The fog texture's texels as last built (red, green, blue, alpha bytes).
   const GBitmap* getFogBitmap() const { return mFogBitmap.get(); }
   // Refreshes the fog texture for the state's camera.
   void buildFogTexture(SceneState* state);
   // $pref::visibleDistanceMod kept within 0.5 .. 1 (NaN counts as 1, the
   // default), stored back when it was outside.
   static F32 visibleDistanceMod();

   // --- reflection passes -----------------------------------------------------------
   // Set while a mirrored view of the scene draws (water, interiors, dynamic
   // cube maps): height fog measures from the plane height, the fog texture
   // stays as it is and new states cull mirrored.
   bool isReflectPass() const { return mReflectPass; }
   void setReflectPass(bool reflectPass) { mReflectPass = reflectPass; }
   F32 getReflectPlaneHeight() const { return mReflectPlaneHeight; }
   void setReflectPlaneHeight(F32 height) { mReflectPlaneHeight = height; }
   const MatrixF& getSavedCameraMatrix() const { return mSavedCameraMatrix; }
   void setSavedCameraMatrix(const MatrixF& matrix) { mSavedCameraMatrix = matrix; }
   // The projection of a reflection pass before its near plane was moved
   // onto the mirror (the sky fills the screen with it).
   const MatrixF& getNonClipProjection() const { return mNonClipProjection; }
   void setNonClipProjection(const MatrixF& matrix) { mNonClipProjection = matrix; }

   // --- rendering --------------------------------------------------------------------
   // One frame from the device's current world matrix, frustum and viewport
   // into the current render target, for the objects whose type meets mask.
   void renderScene(U32 typeMask);
   void traverseZones(SceneState* state, SceneObject* start, U32 startZone, U32 depth, U32 typeMask);
   void traverseObject(SceneObject* object, SceneState* state, U32 key);
   // Whether the current terrain hides the object from the camera.
   bool isTerrainOccluded(const SceneObject* object, const Point3F& camera) const;
   const Point3F& getCameraPosition() const { return mCameraPosition; }
   GlowBuffer* getGlowBuffer() const { return mGlowBuffer; }
   // The client graph's light manager (null on the server's): every light
   // is registered when a frame starts rendering and let go when it ends.
   LightManager* getLightManager() const { return mLightManager.get(); }
   // The key of the last traversal or scoping pass.
   static U32 getStateKey() { return smStateKey; }

private:
   struct ZoneManager
   {
      SceneObject* object;
      U32 zoneRangeStart;
      U32 numZones;
   };

   ZoneRef* allocZoneRef();
   void freeZoneRef(ZoneRef* ref);
   // Returns the object's references to the free list.
   void releaseZoneRefs(SceneObject* object);
   // The objects of this graph whose world box overlaps box (on this side).
   void findGraphObjects(const Box3F& box, Vector<SceneObject*>& out) const;
   void renderStateTree(SceneState* state);
   void lookUpGlowBuffer();

   GFXTexHandle mFogTexture;
   GFXTexHandle mFogTextureIntensity;
   std::unique_ptr<GBitmap> mFogBitmap;
   F32 mReflectPlaneHeight = 0.0f;
   bool mReflectPass = false;
   bool mIsClient;
   MatrixF mSavedCameraMatrix;
   MatrixF mNonClipProjection;
   bool mFogDirty = true;
   F32 mInvVisibleDistance = 1.0f / 500.0f;
   F32 mHeightOffset = 0.0f;
   F32 mInvHeightRange = 1.0f / 250.0f;
   U32 mNumZones = 0;
   U32 mNumActiveZones = 0;
   Point3F mCameraPosition;
   U32 mNumFogVolumes = 0;
   FogVolume mFogVolumes[MaxFogVolumes];
   F32 mFogDistance = 250.0f;
   F32 mVisibleDistance = 500.0f;
   // Grey until the sky sets it: 128 in every byte of the fog texture.
   ColorF mFogColor{128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f};
   SceneObject* mCurrSky = nullptr;
   SceneObject* mCurrTerrain = nullptr;
   SceneObject* mCurrDecalManager = nullptr;
   Vector<SceneObject*> mWaterObjects;
   GlowBuffer* mGlowBuffer = nullptr;
   std::unique_ptr<LightManager> mLightManager;
   // renderScene calls under way (a frame may render mirrored views inside).
   U32 mRenderDepth = 0;
   // The distance fog and the distance ratio of each fog texture column.
   F32 mDistanceFog[FogTextureSize] = {};
   F32 mDistanceRatio[FogTextureSize] = {};

   ZoneRef* mFreeRefPool = nullptr;
   Vector<ZoneRef*> mZoneRefBlocks;
   Vector<ZoneManager> mZoneManagers;
   Vector<ZoneRef*> mZoneLists;
   Vector<SceneObject*> mObjects;

   static U32 smStateKey;
};

extern SceneGraph* gClientSceneGraph;
extern SceneGraph* gServerSceneGraph;
