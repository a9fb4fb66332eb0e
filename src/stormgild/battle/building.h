// Building: a battle object with a body that never moves: an RTSUnit that
// belongs to a player of the match (or to nobody), carries a team, a race
// and a team colour, may carry a modifier aura that stands where it stands,
// and may be made attackable. Strategic locations (strategicLocation.h)
// derive from it. The host owns buildings through the simulation; its local
// connection to the server lists them (ThaumarchsConnection::getBuildings),
// which is where the units' steering finds them. Main thread only.
//
// Adding (host and client): the player's add; on the host, when `team` is
// 0 or more and `race` above 0, the owner becomes match player `team` + 1,
// whose patria must exist and be of that race (else the add fails); with a
// current match the mode must allow it (`useInSinglePlayer` in a mission,
// `useInMultiPlayer` otherwise; no match fails); the building then joins
// the building list of the local connection to the server.
//
// Ghost update after RTSUnit's (bits, in order):
//   2  team (-1 arrives as 3)
//   1  first update: [32 owner player id, 0 for none]
//   1  flags (mask bit 28): 1 [8 was hit], 1 [8 attackable]
//   32 maximum damage (f32)   32 damage (f32)
//   1  owner section (mask bit 27): [32 owner id, 32 action point id, -1 none]
//   32 animation time scale (f32)
// Values that are not finite arrive as 0 (time scale 1).
#pragma once

#include "core/color.h"
#include "stormgild/unit/body/rtsUnit.h"

#include <string>

namespace Thaumarchs
{
class ModifierAura;
namespace GameServer
{
struct MatchPlayer;
class Match;
} // namespace GameServer

class Building : public RTSUnit
{
public:
   typedef RTSUnit Parent;
   DECLARE_CONOBJECT(Building);

   static constexpr U32 BuildingObjectType = 0x10000;
   // The update-mask bits of the buildings and their locations.
   static constexpr U32 OwnerMask = 1u << 27;
   static constexpr U32 FlagsMask = 1u << 28;
   static constexpr U32 CaptureStateMask = 1u << 29;
   static constexpr U32 CapturerChangedMask = 1u << 30;
   // Pending flag bits of the flags section.
   static constexpr U8 HitPending = 1;
   static constexpr U8 AttackablePending = 2;
   static constexpr U32 TeamBits = 2;

   Building();
   ~Building() override;
   static void registerFields();

   bool onAdd() override;
   void onRemove() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void simulateTick(const MoveRecord* move) override;
   // The shape, then the selection ring while the battle view selects the
   // building (buildingRing.cpp).
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState* state, RenderInst* inst) override;

   // --- selection ring (buildingRing.cpp) --------------------------------------------------
   static constexpr U32 RingPoints = 18;
   // Whether the battle view shows the ring: it selects the building and
   // the building is not damaged beyond its first state.
   bool isRingShown() const;
   // The ring's colour: green for the local connection's team, yellow for
   // team 3 (no team), red for any other.
   ColorI getRingColor() const;
   F32 getRingRadius() const;
   // Point i of the ring's line strip of the radius: half a unit above the
   // building's foot for simple rings, else on the ground below it.
   Point3F getRingPoint(U32 index, F32 radius, bool simple) const;

   // --- RTSUnit's questions --------------------------------------------------------------
   F32 getAnimationTimeScale(const char* actionName) const override;
   void setTeam(S32 team) override;
   S32 getTeam() const override { return team; }
   bool hasLargeMapSymbol() const override { return true; }
   bool isBuilding() const override { return true; }
   // The match settings' building value (0 without match or settings).
   F32 getExtraValue() const override;

   // --- owner, aura, attackable -----------------------------------------------------------
   // Flags the owner section; the owner race follows the player's patria (-1).
   void setOwner(GameServer::MatchPlayer* player);
   // The owner in the current match, or null (also once the match is gone).
   GameServer::MatchPlayer* getOwner() const;
   // The owner's player id, -1 without owner.
   S32 getOwnerId() const { return mOwnerId; }
   bool isLocalPlayer() const;
   void setModifierAura(ModifierAura* aura);
   ModifierAura* getModifierAura() const;
   // Places the building (and its aura) at position, turned by rotation.
   void place(const Point3F& position, const Point3F& rotation);
   virtual void setAttackable(bool attackable);
   bool isAttackable() const { return mAttackable; }
   void setWasHit(bool hit);
   S32 getActionPointId() const { return mActionPointId; }
   void setActionPointId(S32 id);
   const ColorF& getTeamColor() const { return mTeamColor; }
   S32 getOwnerRace() const { return mOwnerRace; }
   void setTimeScale(F32 scale) { mTimeScale = scale; }
   F32 getTimeScale() const { return mTimeScale; }
   // A notice of the current match's event log at the building (key: its
   // id); nothing without a match.
   void addEvent(const char* text, const char* icon, S32 priority = 1);

   // The script fields.
   S32 useInSinglePlayer = 1;
   S32 useInMultiPlayer = 1;
   S32 race = 0;
   S32 team = 0;

protected:
   // The owner, team and race check of the add; false refuses the add.
   bool claimOwner(GameServer::Match* match);
   bool allowedInMode(GameServer::Match* match) const;
   void readOwner(S32 ownerId);

   U8 mPendingFlags = 0;
   ColorF mTeamColor{0.5f, 0.5f, 0.5f, 1.0f};
   // The owner is kept by its player id (-1: none) and looked up in the
   // current match at each use, so a match deleted under the building
   // leaves nothing dangling.
   S32 mOwnerId = -1;
   bool mAttackable = false;
   SimObjectPtr<SimObject> mModifierAura;
   S32 mOwnerRace = -1;
   S32 mLocalPlayerId = 0;
   bool mWasHit = false;
   S32 mActionPointId = -1;
   F32 mTimeScale = 1.0f;
   // The add went through (a refused one never joined the building list).
   bool mAdded = false;
   // The scene state and key the ring was last submitted for.
   SceneState* mRingState = nullptr;
   U32 mRingKey = 0;
};
} // namespace Thaumarchs
