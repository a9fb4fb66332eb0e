// Buildings fought over by damage rather than by capture.
//
// BonusObjective: an attackable building whose defence value takes part of
// every hit away (the battle's defence curve, pierced by the attacking
// squad's armour piercing). On the host a hit runs the scripts that show
// its damage emitters and play its attack sound:
//   level reaches 1                     SendStrongholdDestoryEmitters(id, client)
//   else the first of 0.8, 0.6, 0.4, 0.2 above the old level that the new
//   level reaches (one per hit)         SendStrongholdEmitters(id, level, client)
//   always                              PlayStrongholdAttackedSound(id)
// (each emitter call once per connection of "ClientGroup").
//
// ProtectionLocation: a player's defended building (a stronghold, a
// tactical location's building, a mission's destructible target). On the
// host it warns its owner of an attack (ActionNetEvent kind 0 for a
// stronghold, 2 otherwise) at the first hit and again only after 3000 ms
// without hits; the hit that disables or destroys it makes the attacker its
// destroyer, which tells its listener (the action point bound to it) and
// sends the destruction notices (stronghold: kind 1 to the owner, 12 to every
// other client; otherwise kind 3 to the owner). A hospital's queue holds the
// squads that reached it: the host's tick reports each that still has units
// to the game server (UnitEnterHospitalMessage) and deletes it. Clients run
// no part of this: a ghost squad would report and lose its units.
//
// The destroyer is held by safe pointer, and its squad's id is kept as it was
// at the destruction, so a report made after the unit died names the squad.
// Queued squads are held by safe pointer too. The listener is not owned:
// a listener clears itself (setListener(nullptr)) before it goes. Every
// script a hit runs may delete the building or the attacker: each step
// checks.
//
// Ghost update after the building's (bits, in order):
//   1  owner section (mask bit 27): [32 defence (f32)]        BonusObjective
//   1  datablock section (mask bit 1): [32 action point id,
//      1 select on start, 1 hospital]                         ProtectionLocation
// A defence that is not finite arrives as 0.
//
// On a client the location owns its rally display, a waypoint marker with
// the one point its owner last gave it (setRallyPoint); it shows only to the
// local owner, while the battle view's selection holds the building (asked
// through the selection test the battle view installs; none: not selected).
// Main thread only.
#pragma once

#include "stormgild/battle/building.h"
#include "stormgild/battleview/waypointMarker.h"

#include <vector>

class ThaumarchsConnection;

namespace Thaumarchs
{
class Squad;
class Unit;

class BonusObjectiveData : public RTSUnitData
{
public:
   typedef RTSUnitData Parent;
   DECLARE_CONOBJECT(BonusObjectiveData);
   static void registerFields();

   // The unit datablock's stream, then 32 bits defence (f32).
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   F32 defence = 0.0f;
};

// The datablock class of the players' strongholds.
class StrongholdData : public BonusObjectiveData
{
public:
   typedef BonusObjectiveData Parent;
   DECLARE_CONOBJECT(StrongholdData);
};

class BonusObjective : public Building
{
public:
   typedef Building Parent;
   DECLARE_CONOBJECT(BonusObjective);

   // Units that attack an objective add this much to their reach.
   static constexpr S32 TargetMargin = 10;
   // The damage levels whose crossing shows the damage emitters.
   static constexpr F32 EmitterLevels[] = {0.8f, 0.6f, 0.4f, 0.2f};

   BonusObjective();

   // Only a BonusObjectiveData; maximum damage and defence come from it.
   bool assignDataBlock(GameBaseData* dataBlock) override;
   void onRemove() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   // A hit of amount by attacker (null for none) with the attacking squad's
   // armour piercing; returns what was applied. The building may be gone
   // when it returns (a script ran): callers hold it by safe pointer.
   virtual F32 takeDamage(Unit* attacker, F32 amount, F32 piercing);
   // The target of the script method "process": nothing.
   virtual void process() {}

   // Flags the owner section for sending.
   void setDefence(F32 defence);
   F32 getDefence() const { return mDefence; }
   void setFriendly(bool friendly) { mFriendly = friendly; }
   bool isFriendly() const { return mFriendly; }
   S32 getTargetMargin() const { return mTargetMargin; }

protected:
   // The host's emitter and sound scripts of a hit from level before to
   // level after; false when they deleted the building.
   bool runHitScripts(F32 before, F32 after);

   S32 mScheduledEvent = 0;
   S32 mTargetMargin = TargetMargin;
   bool mFriendly = false;
   F32 mDefence = 0.0f;
};

class ProtectionLocationListener
{
public:
   virtual ~ProtectionLocationListener() = default;
   // The building was destroyed by a unit of squad (null when the unit had
   // none or it is gone).
   virtual void buildingDestroyed(Squad* squad) = 0;
};

// What ProtectionLocation and Hospital share: the squads waiting to be sent
// home, taken from the back.
class HospitalQueue
{
public:
   // A squad is queued once.
   void add(Squad* squad);
   bool holds(const Squad* squad) const;
   size_t size() const { return mSquads.size(); }
   // Takes every squad from the back: each that still has units is reported
   // to the game server (UnitEnterHospitalMessage) and deleted with its
   // units; the others only leave the queue.
   void sendHome();

private:
   std::vector<SimObjectPtr<SimObject>> mSquads;
};

class ProtectionLocation : public BonusObjective
{
public:
   typedef BonusObjective Parent;
   DECLARE_CONOBJECT(ProtectionLocation);

   static constexpr U32 DataBlockMask = 1u << 1;
   // The time after a hit before the next under-attack notice.
   static constexpr S32 NoticeCooldownMs = 3000;
   static constexpr S32 TickMs = 32;

   // The action net event kinds the location sends.
   enum Notice : S32
   {
      StrongholdUnderAttack = 0,
      StrongholdDestroyed = 1,
      LocationUnderAttack = 2,
      LocationDestroyed = 3,
      EnemyStrongholdLost = 12,
   };

   ProtectionLocation();
   static void registerFields();

   bool onAdd() override;
   void onRemove() override;
   void simulateTick(const MoveRecord* move) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   F32 takeDamage(Unit* attacker, F32 amount, F32 piercing) override;

   // Records the destroyer and its squad's id, tells the listener; on the
   // host, with an owner, sends the destruction notices.
   void setDestroyer(Unit* unit);
   Unit* getDestroyer() const;
   // Whether a unit destroyed the building (it may be gone since).
   bool hasDestroyer() const { return mHasDestroyer; }
   // The destroyer's squad's id at the destruction, -1 for none.
   S32 getDestroyerSquadId() const { return mDestroyerSquadId; }
   void setListener(ProtectionLocationListener* listener) { mListener = listener; }
   ProtectionLocationListener* getListener() const { return mListener; }
   S32 getNoticeCooldown() const { return mNoticeCooldown; }

   // A squad that reached a hospital waits here to be sent home.
   void queueSquad(Squad* squad);
   bool isQueued(const Squad* squad) const { return mHospitalQueue.holds(squad); }
   bool isStronghold() const { return mIsStronghold != 0; }
   void setStronghold(bool stronghold) { mIsStronghold = stronghold ? 1 : 0; }
   bool getSelectOnStart() const { return mSelectOnStart; }

   // A new location at position, owned by the match player of ownerIndex
   // (-1: the local player), turned by rotation; null (with the reason
   // logged) when the datablock, the registration, the match or the owner
   // is missing.
   static ProtectionLocation* create(const Point3F& position, S32 ownerIndex, BonusObjectiveData* data,
                                     const Point3F& rotation, bool selectOnStart);
   // The same with the datablock named: it must be a StrongholdData.
   static ProtectionLocation* create(const Point3F& position, S32 ownerIndex, const char* dataName,
                                     const Point3F& rotation, bool selectOnStart);

   // The rally display (client only) takes point as its one flag when the
   // current match's local player owns the building.
   void setRallyPoint(const Point3F& point);
   WaypointMarker* getRallyDisplay() const;

   // The script field.
   bool isHospital = false;

protected:
   // Queues an action net event of kind at the building on connection
   // (nothing for none).
   virtual void sendNotice(ThaumarchsConnection* connection, S32 kind);
   // The notice of kind to the owner's connection (none without one).
   void noticeOwner(S32 kind);
   void sendDestructionNotices();

   bool mSelectOnStart = false;
   bool mSelectDone = false;
   SimObjectPtr<SimObject> mDestroyer;
   S32 mDestroyerSquadId = -1;
   bool mHasDestroyer = false;
   S32 mNoticeCooldown = 0;
   ProtectionLocationListener* mListener = nullptr;
   HospitalQueue mHospitalQueue;
   S32 mIsStronghold = 0;

private:
   bool ownedByLocalPlayer() const;
   // Shows the rally display exactly while the owner has the building
   // selected and the display holds one point.
   void updateRallyDisplay();

   SimObjectPtr<WaypointMarker> mRally;
};
} // namespace Thaumarchs
