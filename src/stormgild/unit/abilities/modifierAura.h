// ModifierAura: an invisible area on the battle's host that gives one
// modifier to every squad its filter accepts while one of the squad's units
// is inside the radius, and takes it away (revert, then remove) in the
// first tick none is. Scripts make one with
// ModifierAura::createModifierAura("x y z", modifierId, radius); action
// points make theirs with create and set filter, team and owner id; a
// building may carry one (setCarrier), which then also keeps the gifts of
// other auras of that modifier alive near it. Never ghosted; works on the
// 32-ms tick of ITickable, on the host only and only while enabled.
//
// A squad that already held the modifier when it entered is put into the
// map without a second entry and still loses the modifier when it leaves.
// Deleting the aura leaves the modifier on the squads (disable it first to
// take it away). Main thread only.
#pragma once

#include "platform/iTickable.h"
#include "sim/sceneObject.h"

#include <map>
#include <memory>
#include <vector>

namespace Thaumarchs
{
namespace GameServer
{
class Modifier;
}
class Squad;

class ModifierAura : public SceneObject, public virtual ITickable
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(ModifierAura);

   // Which squads the aura affects.
   enum Filter : S32
   {
      PlayerSquads = 1, // not mob squads, or mob squads a player controls
      MobSquads = 2,    // mob squads no player controls
      SameTeam = 3,     // player id equal to the aura's team
      OtherTeams = 4,   // player id different from the aura's team
      Everyone = 5,
      OwnSpawns = 6,    // spawned by the record whose data id is the owner id
   };
   // Buildings carry this type bit.
   static constexpr U32 BuildingObjectType = 0x10000;

   ModifierAura();
   ~ModifierAura() override;

   // A registered aura at position, not yet enabled; null without a modifier
   // or when it cannot be registered ("Error, could not register ModifierAura").
   static ModifierAura* create(const Point3F& position, F32 radius,
                               const std::shared_ptr<GameServer::Modifier>& modifier);

   bool onAdd() override;
   void onRemove() override;
   void tick() override;
   void interpolate(F32) override {}
   void advanceFrame(F32) override {}

   // Off: every affected squad that still exists loses the modifier.
   void setEnabled(bool enabled);
   bool isEnabled() const { return mEnabled; }
   void setFilter(S32 filter) { mFilter = filter; }
   S32 getFilter() const { return mFilter; }
   void setTeam(S32 team) { mTeam = team; }
   void setOwnerId(S32 id) { mOwnerId = id; }
   F32 getRadius() const { return mRadius; }
   const std::shared_ptr<GameServer::Modifier>& getModifier() const { return mModifier; }
   bool affects(const Squad* squad) const;
   size_t getAffectedCount() const { return mAffected.size(); }
   // Whether the filter takes squad.
   bool accepts(const Squad& squad) const;
   void setCarrier(SceneObject* building) { mCarrier = building; }

   // Whether object is a building carrying an aura of this modifier.
   static bool buildingApplies(SimObject* object, const std::shared_ptr<GameServer::Modifier>& modifier);

private:
   // Revert, then remove the modifier on the squad.
   void takeFrom(Squad* squad);

   F32 mRadius = 0.0f;
   std::shared_ptr<GameServer::Modifier> mModifier;
   // Squads given the modifier, ordered by id, with the in-range flag of a tick.
   std::map<U32, std::pair<SimObjectPtr<SimObject>, bool>> mAffected;
   S32 mFilter = Everyone;
   bool mEnabled = false;
   S32 mTeam = 0;
   S32 mOwnerId = 0;
   SimObjectPtr<SceneObject> mCarrier;
};
} // namespace Thaumarchs
