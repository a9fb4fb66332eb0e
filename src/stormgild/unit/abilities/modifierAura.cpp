/*
 * Keeps a map of the squads an aura has served and updates it every host tick: marks are cleared,
 * roster units in range mark or add their squads, and entries left unmarked are dropped and lose
 * the modifier. Giving and taking go through the squad's stats block and can run scripts, so these
 * loops hold the aura by a safe pointer and stop once it is gone. A shared list of live auras,
 * kept by onAdd and onRemove, answers buildingApplies. An aura from create stays idle until
 * setEnabled(true).
 */
#include "stormgild/unit/abilities/modifierAura.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/unit/soldier/battleRoster.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/unit/squad/squadHooks.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/soldier/unitQueries.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace Thaumarchs
{
IMPLEMENT_CO_NETOBJECT_V1(ModifierAura);

namespace
{
// Every live aura, for the buildings that carry one.
std::vector<SimObjectPtr<ModifierAura>>& liveAuras()
{
   // Built at the first call, so it does not depend on the order of static initialisation. The
   // safe pointers turn null when an aura is deleted.
   static std::vector<SimObjectPtr<ModifierAura>> auras;
   return auras;
}
} // namespace

ModifierAura::ModifierAura()
{
   setTicking(true);
}

ModifierAura::~ModifierAura() = default;

ModifierAura* ModifierAura::create(const Point3F& position, F32 radius,
                                   const std::shared_ptr<GameServer::Modifier>& modifier)
{
   if (!modifier)
      return nullptr;
   auto* aura = new ModifierAura;
   aura->mRadius = radius;
   aura->mModifier = modifier;
   aura->setPosition(position);
   // Registration runs onAdd, so the fields are filled in first. After a failure the object is
   // unknown to the simulation, hence the plain delete.
   if (!aura->registerObject())
   {
      Con::errorf("Error, could not register ModifierAura");
      delete aura;
      return nullptr;
   }
   return aura;
}

bool ModifierAura::onAdd()
{
   if (!Parent::onAdd())
      return false;
   auto& auras = liveAuras();
   auras.erase(std::remove_if(auras.begin(), auras.end(), [](const auto& a) { return !a; }), auras.end());
   auras.emplace_back(this);
   if (!isGhost())
      Con::evaluatef("MissionCleanup.add(%d);", getId());
   return true;
}

void ModifierAura::onRemove()
{
   // The squads keep the modifier: a caller that wants it taken away
   // disables the aura first.
   if (!isGhost() && mEnabled && mModifier)
      mAffected.clear();
   auto& auras = liveAuras();
   auras.erase(std::remove_if(auras.begin(), auras.end(), [&](const auto& a) { return !a || a == this; }),
               auras.end());
   Parent::onRemove();
}

bool ModifierAura::buildingApplies(SimObject* object, const std::shared_ptr<GameServer::Modifier>& modifier)
{
   auto* building = dynamic_cast<SceneObject*>(object);
   if (!building || !(building->getType() & BuildingObjectType) || !modifier)
      return false;
   // Compares shared pointers: the aura must hold the very same Modifier object, not one with an
   // equal id.
   const auto& auras = liveAuras();
   return std::any_of(auras.begin(), auras.end(), [&](const SimObjectPtr<ModifierAura>& aura) {
      return aura && aura->mCarrier == building && aura->mModifier == modifier;
   });
}

bool ModifierAura::affects(const Squad* squad) const
{
   return squad && mAffected.count(squad->getId()) != 0;
}

bool ModifierAura::accepts(const Squad& squad) const
{
   switch (mFilter)
   {
   case PlayerSquads:
      return !squad.isMob() || SquadHooks::get().isPlayerControlled(squad);
   case MobSquads:
      return squad.isMob() && !SquadHooks::get().isPlayerControlled(squad);
   case SameTeam:
      return squad.getPlayerId() == mTeam;
   case OtherTeams:
      return squad.getPlayerId() != mTeam;
   case Everyone:
      return true;
   case OwnSpawns:
      // Without the first test, a squad with spawn id -1 would match an aura whose owner id is -1.
      return squad.getSpawnDataId() >= 0 && squad.getSpawnDataId() == mOwnerId;
   default:
      return false;
   }
}

void ModifierAura::takeFrom(Squad* squad)
{
   squad->getStats().removeModifierWithEffects(mModifier);
}

void ModifierAura::setEnabled(bool enabled)
{
   mEnabled = enabled;
   if (enabled || !mModifier)
      return;
   // Taking a modifier away may run scripts: work from a copy.
   const auto affected = mAffected;
   // Emptied before the removals, so a script that calls back into this aura finds no squad still
   // listed.
   mAffected.clear();
   SimObjectPtr<ModifierAura> self(this);
   for (const auto& entry : affected)
      if (auto* squad = dynamic_cast<Squad*>(entry.second.first.getObject()))
      {
         takeFrom(squad);
         if (!self)
            return;
      }
}

void ModifierAura::tick()
{
   if (isGhost() || !mEnabled)
      return;
   if (!mModifier)
   {
      Con::warnf("Warning, Modifier Aura is disabled. Modifier doesn't exist");
      return;
   }
   std::vector<U32> removal;
   // Marks are reset first. A squad of two units with one still inside is marked again below; with
   // both outside the flag stays false and it loses the modifier in this same tick.
   for (auto& [id, entry] : mAffected)
   {
      if (!entry.first)
         removal.push_back(id);
      entry.second = false;
   }

   UnitRangeQuery query(getPosition(), mRadius);
   for (Unit* unit : BattleRoster::get(false).getUnits())
      query.test(unit);
   const std::vector<SimObjectPtr<Unit>> found = query.takeAll<Unit>();

   SimObjectPtr<ModifierAura> self(this);
   for (const SimObjectPtr<Unit>& unit : found)
   {
      if (!self)
         return;
      Squad* squad = unit ? unit->getSquad() : nullptr;
      if (!squad || !accepts(*squad))
         continue;
      auto known = mAffected.find(squad->getId());
      if (known == mAffected.end())
      {
         // The gift can run scripts that delete the squad; then nothing is entered for it. A new
         // entry starts as true, otherwise the sweep below would take the modifier back at once.
         SimObjectPtr<Squad> held(squad);
         if (!squad->getStats().hasModifier(mModifier))
            squad->getStats().addModifier(mModifier, nullptr, nullptr, false);
         if (!self)
            return;
         if (held)
            mAffected[held->getId()] = {SimObjectPtr<SimObject>(held.getObject()), true};
      }
      else if (known->second.first && !squad->getUnits().empty())
         known->second.second = true;
   }

   // Ids are gathered before anything is taken, because takeFrom can run scripts that change the
   // map during iteration. The search keeps out ids already listed for deleted squads.
   for (const auto& [id, entry] : mAffected)
      if (!entry.second && std::find(removal.begin(), removal.end(), id) == removal.end())
         removal.push_back(id);
   for (U32 id : removal)
   {
      // Looked up afresh, since an earlier removal may have disabled the aura and emptied the map.
      auto entry = mAffected.find(id);
      if (entry == mAffected.end())
         continue;
      SimObjectPtr<SimObject> squad = entry->second.first;
      mAffected.erase(entry);
      if (auto* held = dynamic_cast<Squad*>(squad.getObject()))
      {
         takeFrom(held);
         if (!self)
            return;
      }
   }
}

// --- script ---------------------------------------------------------------------------------------

namespace
{
// Missing coordinates stay 0: "10 20" gives (10, 20, 0). The result is the new aura's id, or -1
// without a match or when create returns null, as it does for a null modifier.
S32 createFromScript(SimObject*, S32, const char** argv)
{
   GameServer::Match* match = Squad::currentMatch();
   if (!match)
      return -1;
   Point3F position(0.0f, 0.0f, 0.0f);
   std::sscanf(argv[1], "%f %f %f", &position.x, &position.y, &position.z);
   ModifierAura* aura = ModifierAura::create(position, F32(std::atof(argv[3])),
                                             match->findModifier(std::atoi(argv[2])));
   if (!aura)
      return -1;
   aura->setEnabled(true);
   return S32(aura->getId());
}

ConsoleRegistration gCreateModifierAura("ModifierAura", "createModifierAura", createFromScript, "", 4, 4);
} // namespace

// The comparison is case-sensitive, and an unknown name leaves the filter as it was. SameTeam,
// OtherTeams and OwnSpawns cannot be chosen from here.
ConsoleMethod(ModifierAura, setApplyOnType, void, 3, 3, "")
{
   if (std::strcmp(argv[2], "PlayerSquad") == 0)
      object->setFilter(ModifierAura::PlayerSquads);
   else if (std::strcmp(argv[2], "MobSquad") == 0)
      object->setFilter(ModifierAura::MobSquads);
   else if (std::strcmp(argv[2], "Everyone") == 0)
      object->setFilter(ModifierAura::Everyone);
}

ConsoleMethod(ModifierAura, setEnabled, void, 3, 3, "")
{
   // "TRUE", "1" and "0.5" enable; "false" reads as the number 0 and disables.
   object->setEnabled(strcasecmp(argv[2], "true") == 0 || std::atof(argv[2]) != 0.0);
}
} // namespace Thaumarchs
