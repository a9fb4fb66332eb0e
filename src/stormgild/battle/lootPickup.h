// Two small battle buildings.
//
// LootPickup: a chest placed in the world (by a mission's script or by the
// loot action point) that the first player unit to come near takes. It is
// a strategic location only for the body, ghosting and script hooks: it is
// never captured. On the host every 16th tick (512 ms) it looks for the
// nearest battle unit within 5 units that is not a mob's; the first found
// takes it (the taker's squad id is kept for the action point's report).
// A taken pickup is not drawn. Its object box is (-4, -4, 0) to (4, 4, 4)
// whatever its shape.
//
// Ghost update after the strategic location's (bits, in order):
//   1  taken section (mask bit 31): [1 taken]
//
// LootPickupData: the pickup's datablock, a unit datablock with nothing
// added (a shape and a box).
//
// Hospital: a building squads may be sent to by name (Squad::setHospitalMove);
// on the host its tick sends the squads of its queue home as a hospital
// protection location does (protectionLocation.h). Its add is the player's
// with the building's owner, race and mode checks, without joining the
// building list. Main thread only.
#pragma once

#include "stormgild/battle/protectionLocation.h"
#include "stormgild/battle/strategicLocation.h"

namespace Thaumarchs
{
class LootPickupData : public RTSUnitData
{
public:
   typedef RTSUnitData Parent;
   DECLARE_CONOBJECT(LootPickupData);
};

class LootPickup : public StrategicLocation
{
public:
   typedef StrategicLocation Parent;
   DECLARE_CONOBJECT(LootPickup);

   static constexpr U32 TakenMask = 1u << 31;
   static constexpr S32 SearchTicks = 16;
   static constexpr F32 PickupRadius = 5.0f;

   LootPickup();

   // Any unit datablock; the box is the pickup's own.
   bool assignDataBlock(GameBaseData* dataBlock) override;
   bool onAdd() override;
   void simulateTick(const MoveRecord* move) override;
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void getMapColor(ColorF* out) const override;
   // No squad captures a pickup.
   bool tryCapture(ThaumarchsConnection* connection, Squad* squad) override;

   bool isTaken() const { return mTaken; }
   S32 getTakerSquadId() const { return mTakerSquadId; }

   // A new pickup at position, scaled, named "Loot"; null (with the reason
   // logged) when the datablock or the registration fails.
   static LootPickup* create(RTSUnitData* data, const Point3F& position, const Point3F& scale);

protected:
   // The nearest unit in reach that is not a mob's, or null.
   Unit* findPicker() const;

   S32 mTicks = 0;
   bool mTaken = false;
   S32 mTakerSquadId = 0;
};

class Hospital : public Building
{
public:
   typedef Building Parent;
   DECLARE_CONOBJECT(Hospital);

   bool onAdd() override;
   void onRemove() override;
   void simulateTick(const MoveRecord* move) override;

   void queueSquad(Squad* squad) { mHospitalQueue.add(squad); }
   bool isQueued(const Squad* squad) const { return mHospitalQueue.holds(squad); }

private:
   HospitalQueue mHospitalQueue;
};
} // namespace Thaumarchs
