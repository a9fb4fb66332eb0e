// The body folder (stormgild/unit/body/): what a battle unit is and shows
// beneath the soldier: RTSUnit with its compact ghost form, its 32 mounted
// image records (unitImage.h), its ground rings (unitRing.h), the
// unit-resource registry both are drawn from (unitResources.h), the model map
// scripts fill and the battle's client-only projectile. A unit keeps its image
// records for its life and deletes the rings it filed; the registry is one
// per process, read-only once read, its entries borrowed. Main thread only.
// A newcomer starts with this header, then unitResources.h.
//
// RTSUnit: the body of every bodied object of a battle (soldiers, mobs,
// buildings). A Player with a team, the battle connection that controls it,
// a projectile datablock, 32 mounted unit-image slots (rtsUnitImages.cpp), a
// map of named unit rings (client only) and a network form of its own, much
// smaller than ShapeBase's and Player's, tuned for hundreds of ghosts.
//
// RTSUnitData after PlayerData's form: 1 doWaterInteraction, 1 doShadow,
// 1 doLookAnimation, className (text of at most 255 characters).
//
// Ghost update after GameBase's part (bits, in order):
//   1 anything follows (mask & 0x3FFD242); when clear the update ends
//   1 threads (a thread bit and not Destroyed): per thread 1 [6 sequence,
//     2 state, 1 forward, 1 at end]
//   1 damage: 32 level truncated, 2 state
//   1 a sound bit (nothing follows)
//   1 skin name handle
//   1 [3 impact sound]                       not on the first update
//   1 action (1..510): 9 action, 1 hold, 1 at end, 1 first person, not at
//     end: 1 [5 signed position]             the position on a first update
//   1 move: 1 falling, 3 move state, packed position (0.1), 1 [speed >
//     0.02: normal 8 angle + 2 z bits, 13 speed x 32 (at most 8191)],
//     F32 yaw, last move, 1 warp allowed (no-warp bit clear)
//   1 [17 projectile datablock id - 3]
//   1 cloak: 1 cloaked, 1 fading past its delay [1 fade out, F32 fade time]
//     else 1 fade value is 1
//   1 teleport: packed position (0.1), packed rotation (0.1)
//
// A client corrects its copy with a fixed warp: half a tick's travel or less
// is taken at once, more is spread over up to 3 ticks (3 when standing).
// Main thread only.
#pragma once

#include "game/player/player.h"
#include "stormgild/unit/body/unitResources.h"

#include <map>
#include <memory>
#include <string>

class ProjectileData;
class ThaumarchsConnection;
class ColorF;

namespace Thaumarchs
{
class UnitCustomizeData;
class UnitImage;
class UnitRing;
} // namespace Thaumarchs

class RTSUnitData : public PlayerData
{
public:
   typedef PlayerData Parent;
   DECLARE_CONOBJECT(RTSUnitData);
   static void registerFields();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   bool doWaterInteraction = false;
   bool doShadow = false;
   bool doLookAnimation = false;
};

class RTSUnit : public Player
{
public:
   typedef Player Parent;
   DECLARE_CONOBJECT(RTSUnit);

   enum RTSUnitMasks : U32
   {
      ProjectileDataMask = Parent::NextFreeMask, // 0x2000000
      TeleportMask = ProjectileDataMask << 1,    // 0x4000000
      NextFreeMask = TeleportMask << 1,
   };
   // Every bit the update's sections carry but the teleport.
   static constexpr U32 UpdateSectionMask = 0x3FFD242;
   static constexpr U32 RTSUnitObjectType = 0x40000000;
   static constexpr U32 MaxUnitImages = 32;

   // The fixed warp of the move section.
   static constexpr F32 WarpHalfTickSpeed = 0.016f;
   static constexpr F32 WarpMinSpeed = 0.00001f;
   static constexpr F32 WarpMinTicks = 0.5f;
   static constexpr S32 WarpMaxTicks = 3;
   static constexpr S32 PredictionTicks = 30;

   RTSUnit();
   ~RTSUnit() override;

   bool onAdd() override;
   void onRemove() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void blendTick(F32 dt) override;
   void advanceFrame(F32 dt) override;
   void advanceActionThread() override;

   // --- the unit's own operations ------------------------------------------------------------
   // The move time scale for action names beginning "Move" (any case), else 1.
   virtual F32 getAnimationTimeScale(const char* actionName) const;
   virtual void setTeam(S32 team) { mTeam = team; }
   virtual S32 getTeam() const { return mTeam; }
   virtual void getMapColor(ColorF* out) const;
   virtual bool hasLargeMapSymbol() const { return false; }
   virtual bool isBuilding() const { return false; }
   virtual F32 getExtraValue() const { return 0.0f; }

   // --- mounted unit images (rtsUnitImages.cpp) ------------------------------------------------
   virtual void renderUnitImage(SceneState* state, Thaumarchs::UnitImage& image);
   virtual void getUnitImageTransform(const Thaumarchs::UnitImage& image, S32 node, MatrixF* out);
   virtual void getUnitImageRenderTransform(const Thaumarchs::UnitImage& image, MatrixF* out);
   virtual void setUnitImageData(Thaumarchs::UnitImage& image, UnitImageData* data);
   // setUnitImageData below the sub-image depth limit.
   void setUnitImageDataAt(Thaumarchs::UnitImage& image, UnitImageData* data, U32 depth);
   // False for a slot outside 0..31; true when the slot now shows data.
   virtual bool mountUnitImage(UnitImageData* data, S32 slot, S32 node, bool flag);
   // True when the slot held an image; false for a slot outside 0..31.
   virtual bool unmountUnitImage(S32 slot);
   virtual void unmountAllUnitImages();
   void updateMountedEffects(F32 dt);
   // The record of a slot (0..31), or null.
   Thaumarchs::UnitImage* getUnitImage(S32 slot) const;
   U32 getMountedSlotMask() const { return mMountedSlots; }
   void setMountedSlotBit(S32 slot, bool on);

   // --- rings (unitRing.cpp; client units only) --------------------------------------------------
   // Creates and files a ring of the entry under name; nothing on a host, for
   // a name already filed or an entry a ring cannot draw.
   void addRing(const UnitRingEntry* entry, const std::string& name);
   void removeRing(const std::string& name);
   void deleteRings();
   Thaumarchs::UnitRing* getRing(const std::string& name) const;
   U32 getRingCount() const { return U32(mRings.size()); }

   // --- state read by the battle code ----------------------------------------------------------
   ProjectileData* getProjectileData() const;
   void setProjectileData(ProjectileData* data);
   ThaumarchsConnection* getUnitConnection() const;
   void setUnitConnection(ThaumarchsConnection* connection);
   void setMoveAnimationTimeScale(F32 scale) { mMoveAnimTimeScale = scale; }
   void setNoInterpolation(bool on) { mNoInterpolation = on; }
   void setSharedUnitInfo(const std::shared_ptr<Thaumarchs::UnitCustomizeData>& customization);
   const std::shared_ptr<Thaumarchs::UnitCustomizeData>& getSharedUnitInfo() const { return mCustomization; }
   bool isFemale() const;
   bool mAppliedFading = false;

   // The status symbol's colour of unit as the player of viewerTeam sees it.
   static void getStatusColor(ColorF* out, const RTSUnit& unit, S32 viewerTeam);
   // Warp ticks of a correction of offsetLength at the mean of two speeds.
   static S32 warpTicksFor(F32 offsetLength, F32 newSpeed, F32 oldSpeed);

protected:
   void clearImage(Thaumarchs::UnitImage& image);
   void shakeCamera(const UnitImageData& data);
   void startImage(Thaumarchs::UnitImage& image);
   void attachEmitter(Thaumarchs::UnitImage& image, const UnitImageData::EmitterData& emitterData);
   void updateImageEffects(Thaumarchs::UnitImage& image, F32 dt, U32 depth);
   void renderImageAt(SceneState* state, Thaumarchs::UnitImage& image, U32 depth);
   void readMove(BitStream* stream);
   void warpTo(const Point3F& position, const Point3F& rotation, F32 oldSpeed);
   void jumpTo(const Point3F& position, const Point3F& rotation);

   SimObjectPtr<SimObject> mProjectileData;
   SimObjectPtr<SimObject> mConnection;
   F32 mMoveAnimTimeScale = 1.0f;
   S32 mTeam = -1;
   bool mNoInterpolation = false;
   std::map<S32, std::shared_ptr<Thaumarchs::UnitImage>> mImages;
   U32 mMountedSlots = 0;
   std::shared_ptr<Thaumarchs::UnitCustomizeData> mCustomization;
   std::map<std::string, SimObjectPtr<Thaumarchs::UnitRing>> mRings;
   bool mWarnedImageDepth = false;
};
