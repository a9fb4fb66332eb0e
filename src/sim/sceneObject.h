// SceneObject: everything with a place in the 3D world (terrain, interiors,
// sky, water, decals, markers, static shapes, every game object and the
// game's world objects). It owns its transforms, scale and boxes, its place
// in its side's container bins (container.h) and scene graph zones, and the
// virtual interface through which the container, the scene traversal,
// collision and rendering reach it.
//
// Transforms: object-to-world (rotation and translation, no scale) with its
// inverse; the render transform, which may run ahead of or behind it for
// drawing, with its inverse. The object box is in unscaled object space and
// set by subclasses; the world box is that box scaled and carried by
// object-to-world, the render box the same by the render transform.
//
// Sides: a ghost or client-only object (NetObject::isGhost) lives in the
// client container and scene graph, every other object in the server ones.
// A subclass calls addToScene from its onAdd and removeFromScene from its
// onRemove. Scene objects send no state of their own: subclasses pack it,
// the scale included (ScaleMask). Main thread only.
#pragma once

#include "core/color.h"
#include "core/vector.h"
#include "math/mBox.h"
#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "math/mRect.h"
#include "math/mSphere.h"
#include "sim/container.h"
#include "sim/net/netObject.h"

class AbstractPolyList;
class Convex;
class SceneGraph;
class SceneState;
class SimSet;
struct RenderInst;
struct ZoneRef;

// The type-mask bits of scene objects (name, bit); scripts see each as
// $TypeMasks::<name>. A query selects the objects whose mask shares a bit
// with its own.
#define SCENE_OBJECT_TYPES(X)                                                                      \
   X(StaticObjectType, 0)                                                                          \
   X(EnvironmentObjectType, 1)                                                                     \
   X(TerrainObjectType, 2)                                                                         \
   X(InteriorObjectType, 3)                                                                        \
   X(WaterObjectType, 4)                                                                           \
   X(TriggerObjectType, 5)                                                                         \
   X(MarkerObjectType, 6)                                                                          \
   X(AtlasObjectType, 7)                                                                           \
   X(InteriorMapObjectType, 8)                                                                     \
   X(GameBaseObjectType, 10)                                                                       \
   X(ShapeBaseObjectType, 11)                                                                      \
   X(CameraObjectType, 12)                                                                         \
   X(StaticShapeObjectType, 13)                                                                    \
   X(PlayerObjectType, 14)                                                                         \
   X(ItemObjectType, 15)                                                                           \
   X(VehicleBlockerObjectType, 17)                                                                 \
   X(ProjectileObjectType, 18)                                                                     \
   X(ExplosionObjectType, 19)                                                                      \
   X(CorpseObjectType, 20)                                                                         \
   X(DebrisObjectType, 22)                                                                         \
   X(PhysicalZoneObjectType, 23)                                                                   \
   X(StaticTSObjectType, 24)                                                                       \
   X(StaticRenderedObjectType, 26)                                                                 \
   X(DamagableItemObjectType, 27)                                                                  \
   X(UnitObjectType, 29)

enum SceneObjectTypes : U32
{
#define SCENE_OBJECT_TYPE_ENUM(name, bit) name = 1u << (bit),
   SCENE_OBJECT_TYPES(SCENE_OBJECT_TYPE_ENUM)
#undef SCENE_OBJECT_TYPE_ENUM
   // The decal manager's bit; scripts have no constant for it.
   DecalManagerObjectType = 1u << 9,
};

// What shape rendering copies into the render instances of an object's
// meshes; the base clears it.
// What mesh rendering reads of the object it draws: a colour to draw with
// (values 0-3, with ColorOn), a colour scale and fade (values 4-6 and 7,
// with ColorScaleOn) and whether an effect timer runs (EffectTimer).
struct RenderDescriptor
{
   enum Flags : U32
   {
      ColorOn = 0x1,
      ColorScaleOn = 0x2,
      EffectTimer = 0x4,
   };
   enum Values : U32
   {
      Color = 0,
      ColorScale = 4,
      Fade = 7,
   };
   SceneObject* object = nullptr;
   U32 flags = 0;
   F32 values[8] = {};
};

class SceneObject : public NetObject, public Container::Link
{
public:
   typedef NetObject Parent;
   DECLARE_CONOBJECT(SceneObject);
   static void registerFields();

   // Update-mask bits: the scene object owns the scale's bit; subclasses
   // take the bits from NextFreeMask up.
   enum SceneObjectMasks : U32
   {
      ScaleMask = 0x1,
      NextFreeMask = 0x2,
   };

   SceneObject();
   ~SceneObject() override;

   bool onAdd() override;
   void onRemove() override;
   // Edited "position", "rotation" and "scale" take effect (not on ghosts).
   void afterFieldEdit() override;

   // --- the virtual interface ---------------------------------------------------------
   virtual void getRenderDescriptor(RenderDescriptor* out);
   // While the suspend count is above 0 every container query skips the object.
   virtual void suspendCollision();
   virtual void resumeCollision();
   virtual bool isDisplaceable() const { return false; }
   virtual Point3F getMomentum() const { return Point3F(); }
   virtual void setMomentum(const Point3F&) {}
   virtual F32 getMass() const { return 1.0f; }
   virtual bool applyDisplacement(const Point3F&) { return false; }
   virtual void setTransform(const MatrixF& transform);
   virtual void setScale(const Point3F& scale);
   virtual void setRenderTransform(const MatrixF& transform);
   virtual void collectConvexes(const Box3F&, Convex*) {}
   virtual bool buildPolyList(AbstractPolyList*, const Box3F&, const SphereF&) { return false; }
   // start and end in unscaled object space.
   virtual bool castRay(const Point3F&, const Point3F&, RayInfo*) { return false; }
   // The segment against the object box: entered faces only, a start
   // inside the box is no hit.
   virtual bool castRayCoarse(const Point3F& start, const Point3F& end, RayInfo* info);
   // Terrains answer the ground height under a point of their object space
   // (false over a hole or off the terrain); the scene traversal hides
   // objects behind hills with it and castRay.
   virtual bool getTerrainHeight(const Point2F&, F32&) { return false; }
   // Terrains answer their lowest and highest ground height (world units);
   // the fog texture spans that range.
   virtual bool getTerrainHeightRange(F32&, F32&) { return false; }
   virtual Point3F getVelocity() const { return Point3F(); }
   virtual void setVelocity(const Point3F&) {}
   // Zone managers (the scene root, interiors) answer these three.
   virtual bool listOverlappedZones(SceneObject* object, U32* zones, U32* count);
   virtual U32 getZoneOfPoint(const Point3F& point);
   virtual bool scopeZones(const Point3F&, F32, U8*) { return false; }
   virtual void renderObject(SceneState* state, RenderInst* inst);
   virtual void renderHook(SceneState*, RenderInst*) {}
   virtual bool prepareRender(SceneState*, U32, U32, bool) { return false; }
   virtual void updateHook() {}
   virtual bool onSceneAdd(SceneGraph* graph);
   virtual void onSceneRemove();
   virtual void onScaleChanged() {}
   // Portal owners answer these six; no class here is one.
   virtual void transformPortalView(U32 portal, const MatrixF& view, MatrixF* out);
   virtual void transformPortalPoint(U32 portal, Point3F* point);
   virtual bool computePortalFrustum(U32 portal, const F64* frustum, F64 nearPlane, F64 farPlane,
                                     const RectI& viewport, F64* frustumOut, RectI* viewportOut,
                                     bool flipCull);
   virtual void beginPortal(U32 portal, SceneState* state, SceneObject* parent);
   virtual void endPortal(U32 portal, SceneState* state, SceneObject* parent);
   virtual void getPortalPlane(U32 portal, PlaneF* plane);
   // The light-map colour under the object, filtered over time; grey when
   // nothing lit lies below. Always true.
   virtual bool sampleGroundLight(ColorF* colour);
   // The colour of the object's light map at a hit of a downward ray
   // (terrain, interiors, streamed terrain answer it); false when it has none.
   virtual bool sampleLightMap(const RayInfo&, ColorF*) { return false; }
   // The ambient colour of the object's surroundings for the light manager:
   // the light map beneath it. False when it has none.
   virtual bool getLightingAmbientColor(ColorF* colour) { return sampleGroundLight(colour); }
   // Players exchange their object box with their other collision box
   // (a ray cast asked for it calls this before and after the cast).
   virtual void swapRayCastBox() {}
   // Renders the object's reflection; objects of "reflectiveSet" are asked
   // once per frame before the GUI draws.
   virtual void updateReflection() {}

   // --- transforms and boxes ---------------------------------------------------------------
   const MatrixF& getTransform() const { return mObjToWorld; }
   const MatrixF& getWorldTransform() const { return mWorldToObj; }
   const MatrixF& getRenderTransform() const { return mRenderObjToWorld; }
   const MatrixF& getRenderWorldTransform() const { return mRenderWorldToObj; }
   const Point3F& getScale() const { return mObjScale; }
   const Box3F& getObjBox() const { return mObjBox; }
   const Box3F& getWorldBox() const { return mWorldBox; }
   // The container's first reference to this object (null outside a
   // container).
   const void* getFirstBinRef() const { return mBinRefHead; }
   const SphereF& getWorldSphere() const { return mWorldSphere; }
   const Box3F& getRenderWorldBox() const { return mRenderWorldBox; }
   const SphereF& getRenderWorldSphere() const { return mRenderWorldSphere; }
   Point3F getBoxCenter() const { return mWorldBox.getCenter(); }
   Point3F getPosition() const { return mObjToWorld.getPosition(); }
   Point3F getRenderPosition() const { return mRenderObjToWorld.getPosition(); }
   void setPosition(const Point3F& position);
   // Turns about z by euler.z (x and y are ignored) and places at position.
   void setPositionAndHeading(const Point3F& position, const Point3F& euler);
   void resetWorldBox();
   void resetRenderWorldBox();

   // --- scene membership --------------------------------------------------------------------
   void addToScene();
   void removeFromScene();
   SceneGraph* getSceneManager() const { return mSceneManager; }
   Container* getContainer() const { return mContainer; }
   U32 getZoneCount() const { return mNumCurrZones; }
   // The chain of the object's zone references (ZoneRef::nextInObj).
   const ZoneRef* getZoneRefHead() const { return mZoneRefHead; }
   // The render traversal's mark and the state and key of the object's last
   // preparation, so that prepareRender works once per state.
   U32 getTraversalState() const { return mTraversalState; }
   SceneState* getLastState() const { return mLastState; }
   U32 getLastStateKey() const { return mLastStateKey; }
   void setLastState(SceneState* state, U32 key)
   {
      mLastState = state;
      mLastStateKey = key;
   }
   bool isCollisionSuspended() const { return mCollisionCount != 0; }

   // --- lighting --------------------------------------------------------------------------------
   // Fills the light id list with the ghost indices, on connection, of the
   // lights that lightGroupName names (";"-separated object or group names).
   void resolveLightGroups(NetConnection* connection);
   void addLightGroup(const char* name, NetConnection* connection);
   const Vector<S32>& getLightIds() const { return mLightIds; }
   StringTableEntry getLightGroupName() const { return mLightGroupName; }
   void setLightGroupName(const char* names);
   // The "Lighting" field group of the static shapes (receiveSunLight,
   // receiveLMLighting, useCustomAmbientLighting, customAmbientLighting,
   // lightGroupName), for a class whose base at offset 0 is SceneObject.
   static void addLightingFields();
   // The lighting options block of the static shapes' updates:
   //   flags receive sun, adaptive self-illumination, custom ambient,
   //   custom ambient self-illumination; the ambient colour as 4 bytes; flag
   //   receive light-map lighting; 3 bits count (at most 7) and that many
   //   12-bit light ghost indices.
   // A server object resolves its light groups for the connection first; a
   // ghost writes the list it holds.
   void packLightingOptions(NetConnection* connection, BitStream* stream);
   // The received indices replace the list; false when the stream ran out.
   bool unpackLightingOptions(BitStream* stream);

   // --- hooks of subsystems outside the engine's scene code ------------------------------
   // The collision-object set of the game's connection to the battle server,
   // or null; a scene object with "collision" set joins it when added.
   typedef SimSet* (*CollisionSetProvider)();
   static void setCollisionSetProvider(CollisionSetProvider provider);
   bool hasCollisionField() const { return mCollisionField; }
   // The class of the light objects that lightGroupName may name (the
   // lighting subsystem sets it); null: no object counts as a light.
   static void setLightObjectClass(AbstractClassRep* lightClass);
   // A number the moved listener (sceneObjectMoves.h) keeps on the object,
   // so that it finds its own record of the object without a look-up; the
   // engine never reads it. U32_MAX until the listener sets it.
   U32 getMovedListenerSlot() const { return mMovedListenerSlot; }
   void setMovedListenerSlot(U32 slot) { mMovedListenerSlot = slot; }

protected:
   friend class Container;
   friend class SceneGraph;
   friend class LightManager; // reads the lighting options

   // The ground-light sample of sampleGroundLight.
   struct GroundLightSample
   {
      bool sampleValid = false;
      bool resampleRequested = false;
      ColorF sampled{0.5f, 0.5f, 0.5f, 1.0f};
      bool filteredValid = false;
      ColorF filtered{0.5f, 0.5f, 0.5f, 1.0f};
      U32 lastFilterTime = 0;
   };

   // Lighting options. Only the named ones are fields (of static shapes);
   // what the others mean is the lighting system's.
   bool mLightingOverride = true;
   bool mReceiveLMLighting = true;
   bool mReceiveSunLight = true;
   bool mAdaptiveSelfIllumination = false;
   bool mUseCustomAmbientLighting = false;
   bool mCustomAmbientSelfIllumination = false;
   ColorF mCustomAmbientLighting{0.0f, 0.0f, 0.0f, 1.0f};
   StringTableEntry mLightGroupName = nullptr; // null reads as empty
   Vector<S32> mLightIds;
   GroundLightSample mGroundLight;

   Container* mContainer = nullptr;
   MatrixF mObjToWorld;
   MatrixF mWorldToObj;
   Point3F mObjScale{1.0f, 1.0f, 1.0f};
   Box3F mObjBox;
   // Set only by resetWorldBox.
   Box3F mWorldBox;
   // The box the container's references hold, around the world box
   // (Container::renewRefBox).
   Box3F mRefBox;
   SphereF mWorldSphere;
   MatrixF mRenderObjToWorld;
   MatrixF mRenderWorldToObj;
   Box3F mRenderWorldBox;
   SphereF mRenderWorldSphere;
   // Set by setTransform around its call of setRenderTransform, whose
   // inverse and boxes are then those of the world side.
   bool mRenderCopiesWorld = false;

   ZoneRef* mZoneRefHead = nullptr;
   Container::BinRef* mBinRefHead = nullptr;
   // x first, x last, y first, y last of the last binning.
   U32 mBinRange[4] = {U32_MAX, U32_MAX, U32_MAX, U32_MAX};
   U32 mContainerSeqKey = 0;
   U32 mCollisionCount = 0;
   bool mCollisionField = false;

   SceneGraph* mSceneManager = nullptr;
   S32 mZoneRangeStart = -1;
   U32 mNumCurrZones = 0;
   U32 mTraversalState = 0;
   SceneState* mLastState = nullptr;
   U32 mLastStateKey = 0;

private:
   U32 mMovedListenerSlot = U32_MAX;

   bool takeGroundSample(ColorF* colour);
   void filterGroundSample(ColorF* colour);
};
