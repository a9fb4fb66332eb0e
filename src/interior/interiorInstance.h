// InteriorInstance: a building placed in a mission. It holds a counted
// handle to its ".dif" resource, is ghosted to every client, registers the
// building's zones with the scene graph (interior zone z >= 1 is scene
// zone zone range start + z - 1; zone 0 is the outside), collides and
// answers zone queries through detail level 0, and on a client draws the
// detail level its projected size asks for, through a render request the
// scene state hands to Interior::render.
//
// Update (after SceneObject's):
//   flag initial
//     set:   U32 file CRC, string file (<= 255), flag showTerrainInside,
//            16 floats transform, 3 floats scale, flag alarm, string skin
//     clear: flag transform [16 + 3 floats], flag alarm, flag skin [string],
//            flag audio (clear: the update ends here)
//   audio:   flag profile [17 bits id - 3], flag environment [17 bits id - 3]
//
// A file name a host sends is opened only as a plain ".dif" data file of
// the mod paths (no "../", no absolute path); otherwise the ghost is
// refused with a packet error. Main thread only.
#pragma once

#include "collision/convex.h"
#include "core/resManager.h"
#include "interior/interior.h"
#include "interior/interiorLMManager.h"
#include "interior/interiorPlacement.h"
#include "sceneGraph/sceneState.h"
#include "sim/sceneObject.h"

class InteriorResource;
class AudioProfile;
class AudioEnvironment;

class InteriorInstance : public SceneObject, public InteriorLightMapOwner, public InteriorPlacement
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(InteriorInstance);
   static void registerFields();
   static void consoleInit();

   enum MaskBits : U32
   {
      InitMask = 0x1,
      TransformMask = 0x2,
      AlarmMask = 0x4,
      SkinBaseMask = 0x800,
      AudioMask = 0x1000,
   };
   // The most zones findObjectZones answers.
   static constexpr U32 MaxObjectZones = 128;

   InteriorInstance();
   ~InteriorInstance() override;

   bool onAdd() override;
   void onRemove() override;
   void beforeFieldEdit() override;
   void afterFieldEdit() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void setTransform(const MatrixF& transform) override;

   // --- collision and zones (detail level 0) -----------------------------------------
   void collectConvexes(const Box3F& box, Convex* convex) override;
   bool buildPolyList(AbstractPolyList* list, const Box3F& box, const SphereF& sphere) override;
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override;
   bool listOverlappedZones(SceneObject* object, U32* zones, U32* count) override;
   U32 getZoneOfPoint(const Point3F& point) override;
   bool scopeZones(const Point3F& camera, F32 distance, U8* zoneFlags) override;
   bool onSceneAdd(SceneGraph* graph) override;
   void onSceneRemove() override;
   bool sampleLightMap(const RayInfo& hit, ColorF* colour) override;

   // --- drawing -----------------------------------------------------------------------
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState* state, RenderInst* inst) override;
   // Renders the scene mirrored in each reflect plane into the plane's
   // texture (the camera of "PlayGui"; static scenery left out).
   void updateReflection() override;
   // The detail level for this state and camera (the selection rules).
   U32 selectDetailLevel(SceneState* state, const Point3F& camera);
   // Draws one queued render request (set as the scene state's renderer).
   static void renderQueued(const SceneState::InteriorZoneRender& render, SceneState* state);

   // --- the building ------------------------------------------------------------------
   InteriorResource* getResource() const;
   U32 getNumDetailLevels() const;
   Interior* getDetailLevel(U32 index) const;
   // For tools (the terrain editor marks the squares under buildings).
   const Interior* getPlacedInterior(U32 detailLevel) const override { return getDetailLevel(detailLevel); }
   // The inside scale of a world point: 0 outside, 1 deep inside or in a
   // zone with no door to the outside, fading near the doors.
   bool getPointInsideScale(const Point3F& point, F32* scale) const;
   // The scene zone of a surface of detail level 0.
   U32 getSurfaceZone(U32 surface) const;
   void setAlarmMode(bool alarm);
   bool getAlarmMode() const { return mAlarmMode; }
   void setSkinBase(const char* name);
   StringTableEntry getSkinBase() const { return mSkinBase; }
   void setForcedDetailLevel(S32 level) { mForcedDetailLevel = level; }
   S32 getForcedDetailLevel() const { return mForcedDetailLevel; }
   U32 getFileCrc() const { return mCrc; }
   S32 getLightMapEntry() const { return mLMEntry; }
   S32 getZoneRangeStart() const { return mZoneRangeStart; }
   const Vector<Interior::ReflectPlane>& getReflectPlanes() const { return mReflectPlanes; }

   // InteriorLightMapOwner
   InteriorResource* getLightMapResource() override { return getResource(); }
   bool reloadLightMaps(std::vector<std::vector<std::unique_ptr<GBitmap>>>& bitmaps) override;

   // Script-visible fields.
   StringTableEntry mInteriorFileName = nullptr;
   AudioProfile* mAudioProfile = nullptr;
   AudioEnvironment* mAudioEnvironment = nullptr;
   bool mShowTerrainInside = false;

protected:
   U32 mCrc = 0;

private:
   bool loadResource();
   bool addClientSide();
   void removeLightMapEntries();
   // A world point in detail level 0's space.
   Point3F toInterior(const Point3F& world) const;
   void packAudio(BitStream* stream) const;
   void unpackAudio(BitStream* stream);

   Resource<InteriorResource> mInteriorRes;
   StringTableEntry mSkinBase = nullptr;
   S32 mForcedDetailLevel = -1;
   bool mAlarmMode = false;
   Convex mConvexList;
   S32 mLMEntry = -1;
   Vector<Interior::ReflectPlane> mReflectPlanes;
   // The audio choices when a field edit began.
   AudioProfile* mEditAudioProfile = nullptr;
   AudioEnvironment* mEditAudioEnvironment = nullptr;
};
