// SceneState: one view of the scene for one frame. The render entry point
// (SceneGraph::renderScene) makes a root state from the device's camera; the
// traversal fills it: zone managers mark the zones they show, objects found
// in the view prepare their render instances. A state keeps the camera, its
// frustum and viewport, the far distance, the fog settings turned into fog
// bands above and below the camera, one ZoneState per zone slot, the portals
// seen (with a child state each) and the interior zones queued to draw.
//
// Fog: distance fog rises from 0 at the fog start to 1 at the fog end; height
// fog comes from up to three horizontal fog volumes, each a slab between two
// heights with its own density. Bands walk outwards from the camera height
// (up: positive bands, down: negative bands); a clear band is a gap between
// volumes. fogFactor is the fog of a point, isFogVisible whether fog hides a
// box completely (used to cull).
//
// Planes: the frustum's five planes (left, top, right, bottom, far) face
// into the frustum; a box wholly behind one of them is out of view.
#pragma once

#include "core/color.h"
#include "core/vector.h"
#include "math/mBox.h"
#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "math/mPoint.h"
#include "math/mRect.h"

class SceneObject;

// One of the scene graph's fog volumes.
struct FogVolume
{
   F32 visibleDistance = 0.0f;
   F32 minHeight = 0.0f;
   F32 maxHeight = 0.0f;
   F32 percentage = 0.0f;
   ColorF color;
};

struct FogBand
{
   bool isFog = false;
   F32 height = 0.0f; // vertical thickness
   F32 factor = 0.0f; // fog per unit of path inside the band; 0 when clear
   ColorF color;
};

// The five planes through apex and the far corners c0 left-top, c1
// left-bottom, c2 right-top, c3 right-bottom: left, top, right, bottom, far,
// all facing into the frustum.
void buildFrustumPlanes(PlaneF planes[5], const Point3F& apex, const Point3F& c0, const Point3F& c1,
                        const Point3F& c2, const Point3F& c3);
// The far plane (facing the camera) and the four side planes (left, right,
// top, bottom) of a frustum given as the near rectangle, near and far
// distances, with the camera-to-world matrix and the camera point.
void buildViewPlanes(const F64 frustum[6], const MatrixF& cameraToWorld, const Point3F& cameraPoint,
                     PlaneF& farPlane, PlaneF sidePlanes[4]);
// Whether the object's render box (its object box, scaled, carried by its
// render transform) lies wholly behind one of the five planes.
bool isRenderBoxOutside(const SceneObject* object, const PlaneF planes[5]);

class SceneState
{
public:
   struct ZoneState
   {
      bool render = false;
      F64 frustum[4] = {}; // left, right, bottom, top
      RectI viewport;
      bool clipPlanesValid = false;
      PlaneF clipPlanes[5];
   };

   struct PortalRecord
   {
      SceneObject* owner = nullptr;
      U32 portalIndex = 0;
      U32 zoneIndex = 0; // whose zone state gives the frustum
      Point3F point;     // a point beyond the portal, to find the zone there
      bool flip = false;
   };

   // An interior zone to draw with renderImages.
   struct InteriorZoneRender
   {
      SceneObject* interior = nullptr;
      U32 data[2] = {};
      U32 zoneOrDetail = 0;
      const MatrixF* worldMatrix = nullptr;
   };

   // Draws one queued interior zone (the interiors set it).
   typedef void (*InteriorZoneRenderer)(const InteriorZoneRender& render, SceneState* state);
   static void setInteriorZoneRenderer(InteriorZoneRenderer renderer);

   SceneState(SceneState* parent, U32 zoneCount, F64 left, F64 right, F64 bottom, F64 top,
              F64 nearPlane, F64 farPlane, const RectI& viewport, const Point3F& cameraPosition,
              const MatrixF& cameraMatrix, F32 fogStart, F32 fogEnd, const ColorF& fogColor,
              U32 fogVolumeCount, const FogVolume* fogVolumes, F32 visibleDistanceMod);
   ~SceneState();
   SceneState(const SceneState&) = delete;
   SceneState& operator=(const SceneState&) = delete;

   void setPortal(SceneObject* owner, U32 index);
   bool isObjectVisible(SceneObject* object);
   // Draws the queued interior zones, then sorts, renders and clears the
   // render bins.
   void renderImages();

   // --- fog --------------------------------------------------------------------------
   // The fog of a point at distance that lies deltaZ above the camera, 0..1.
   F32 fogFactor(F32 distance, F32 deltaZ) const;
   // The height fog alone of that path (not clamped).
   F32 getHeightFog(F32 distance, F32 deltaZ) const;
   // Whether something at distance spanning bottom..top (world z) can show
   // through the fog.
   bool isFogVisible(F32 distance, F32 top, F32 bottom) const;
   // The distance fog at x, without the clamp beyond the fog end.
   F32 distanceFog(F32 x) const;
   const Vector<FogBand>& getPositiveBands() const { return mPosFogBands; }
   const Vector<FogBand>& getNegativeBands() const { return mNegFogBands; }
   F32 getFogStart() const { return mFogStart; }
   F32 getFogEnd() const { return mFogEnd; }
   const ColorF& getFogColor() const { return mFogColor; }
   // The camera height fog is measured from (a reflection pass measures from
   // its plane).
   F32 getFogHeight() const { return mFogHeight; }
   void setFogHeight(F32 height);

   // --- what the traversal and zone managers use -----------------------------------
   ZoneState& getZoneState(U32 zone) { return mZoneStates[zone]; }
   U32 getZoneCount() const { return mZoneStates.size(); }
   ZoneState& getBaseZoneState() { return mBaseZoneState; }
   // Computes the zone's clip planes when they are not valid yet.
   const PlaneF* getClipPlanes(U32 zone);
   void addPortal(const PortalRecord& portal) { mPortalList.push_back(portal); }
   const Vector<PortalRecord>& getPortals() const { return mPortalList; }
   void addChild(SceneState* child) { mChildStates.push_back(child); }
   const Vector<SceneState*>& getChildren() const { return mChildStates; }
   void queueInteriorZone(const InteriorZoneRender& render) { mInteriorList.push_back(render); }
   SceneState* getParent() const { return mParent; }
   SceneObject* getPortalOwner() const { return mPortalOwner; }
   S32 getPortalIndex() const { return mPortalIndex; }

   const Point3F& getCameraPosition() const { return mCamPosition; }
   const MatrixF& getCameraMatrix() const { return mCamMatrix; }
   F64 getNearPlane() const { return mNearPlane; }
   F64 getFarPlane() const { return mFarPlane; }
   F32 getVisibleDistanceMod() const { return mVisFactor; }
   bool isMirrored() const { return mMirrored; }
   void setMirrored(bool mirrored) { mMirrored = mirrored; }
   // Set when a terrain is drawn whatever its visibility (its first frame).
   bool isTerrainForced() const { return mForceTerrain; }
   void setTerrainForced(bool forced) { mForceTerrain = forced; }

   // The corners of the far rectangle (left-top, left-bottom, right-top,
   // right-bottom) of a frustum, in world space.
   void getFarCorners(const F64 frustum[4], Point3F corners[4]) const;

private:
   void setupFog();
   bool bandTest(F32 x, F32 d, F32 nearZ, F32 farZ, const Vector<FogBand>& bands) const;

   Vector<ZoneState> mZoneStates;
   Vector<SceneState*> mChildStates;
   Vector<PortalRecord> mPortalList;
   Vector<FogBand> mPosFogBands;
   Vector<FogBand> mNegFogBands;
   ZoneState mBaseZoneState;
   Point3F mCamPosition;
   F64 mNearPlane;
   F64 mFarPlane;
   F32 mVisFactor;
   SceneState* mParent;
   SceneObject* mPortalOwner = nullptr;
   S32 mPortalIndex = -1;
   ColorF mFogColor;
   F32 mFogStart;
   F32 mFogEnd;
   F32 mFogInvRange;
   F32 mFogHeight;
   U32 mFogVolumeCount;
   FogVolume mFogVolumes[3];
   Vector<InteriorZoneRender> mInteriorList;
   bool mMirrored = false;
   bool mForceTerrain = false;
   MatrixF mCamMatrix;
   MatrixF mCamToWorld;
};
