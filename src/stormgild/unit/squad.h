// Thaumarchs::Squad: the unit of command in a battle, a group of battle
// units that move and fight as one. This is the part of the squad its units
// read: the unit set (in order; the first unit is the default commander),
// the target squad, hold position, the enable flags, the ranged flag, the
// capture and charge flags, the player id and the centre. The host sends a
// client the unit set and hold position; the rest of the squad (orders,
// tick, abilities, the full network form) builds on this class.
//
// Ghost update after GameBase's part (bits, in order):
//   1 [4 unit count, per unit 12 ghost index]    mask 0x1000 (units; sent
//     again while a unit has no ghost on the connection yet)
//   1 hold position                              always
//
// Main thread only.
#pragma once

#include "game/gameBase.h"
#include "stormgild/unit/unitResources.h"

#include <string>
#include <vector>

class ThaumarchsConnection;

namespace Thaumarchs
{
class Unit;

class Squad : public GameBase
{
public:
   typedef GameBase Parent;
   DECLARE_CONOBJECT(Squad);

   static constexpr U32 SquadObjectType = 0x80000000;
   // The unit set's bit of the update mask.
   static constexpr U32 UnitsMask = 0x1000;
   // A squad's units fit the 4-bit count of its update.
   static constexpr U32 MaxUnits = 15;

   Squad();

   bool onAdd() override;
   void onRemove() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   // --- units ------------------------------------------------------------------------------------
   // Adds a unit once (null ignored); takes its controlling connection.
   void addUnit(Unit* unit);
   virtual void removeUnit(Unit* unit);
   // The live units, in order.
   std::vector<Unit*> getUnits() const;
   U32 getUnitCount() const { return U32(getUnits().size()); }
   bool holdsUnit(const Unit* unit) const;
   // The commander: the one set, else the first unit; null without units.
   Unit* getCommander() const;
   void setCommander(Unit* unit) { mCommander = unit; }
   bool hasLivingUnit() const;
   // The mean position of the units (the squad's position without units).
   Point3F calcCenter() const;
   const Point3F& getCenter() const { return mCenter; }
   void setCenter(const Point3F& center) { mCenter = center; }

   // --- what units read ---------------------------------------------------------------------------
   Squad* getTargetSquad() const { return mTargetSquad; }
   void setTargetSquad(Squad* squad) { mTargetSquad = squad; }
   bool isHoldingPosition() const { return mHoldPosition; }
   void setHoldPosition(bool hold);
   bool isMovementEnabled() const { return mMovementEnabled; }
   void setMovementEnabled(bool on) { mMovementEnabled = on; }
   bool isAttackEnabled() const { return mAttackEnabled; }
   void setAttackEnabled(bool on) { mAttackEnabled = on; }
   bool isRanged() const { return mRanged; }
   void setRanged(bool on) { mRanged = on; }
   bool isCapturing() const { return mCapturing; }
   void setCapturing(bool on) { mCapturing = on; }
   bool isCharging() const { return mCharging; }
   void disableCharging() { mCharging = false; }
   void setCharging(bool on) { mCharging = on; }
   bool isImmune() const { return mImmune; }
   void setImmune(bool on) { mImmune = on; }
   S32 getPlayerId() const { return mPlayerId; }
   void setPlayerId(S32 id) { mPlayerId = id; }
   // Waypoints still to walk (the orders keep the queue).
   U32 getWaypointCount() const { return mWaypointCount; }
   void setWaypointCount(U32 count) { mWaypointCount = count; }
   F32 getScanRange() const { return mScanRange; }
   void setScanRange(F32 range) { mScanRange = range; }
   ThaumarchsConnection* getOwningConnection() const;

   // --- images and rings on every unit (clients show them) ------------------------------------------
   void mountImageOnUnits(S32 slot, UnitImageData* data);
   void unmountImageFromUnits(S32 slot);
   void mountRingOnUnits(const std::string& name);
   void unmountRingFromUnits(const std::string& name);

private:
   std::vector<SimObjectPtr<Unit>> mUnits;
   SimObjectPtr<Unit> mCommander;
   SimObjectPtr<Squad> mTargetSquad;
   SimObjectPtr<SimObject> mOwningConnection;
   Point3F mCenter{0.0f, 0.0f, 0.0f};
   S32 mPlayerId = -1;
   U32 mWaypointCount = 0;
   F32 mScanRange = 0.0f;
   bool mHoldPosition = false;
   bool mMovementEnabled = true;
   bool mAttackEnabled = true;
   bool mRanged = false;
   bool mCapturing = false;
   bool mCharging = false;
   bool mImmune = false;
};
} // namespace Thaumarchs
