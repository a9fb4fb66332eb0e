/*
 * Creates the single soldiers of a mob squad and answers questions about their control, colours
 * and script name. Each creation function finds a datablock, makes a Mob and sets its scales, then
 * passes it to finishMob, which registers it, mounts its images, joins it to the squad and counts
 * it. Callers get null when the datablock is missing or the setup fails. The control and colour
 * answers read the squad on each call, so a change of control shows without any state kept here.
 */
#include "stormgild/unit/squad/mob.h"

#include "console/console.h"
#include "stormgild/unit/squad/mobSquad.h"
#include "stormgild/unit/unitType.h"

#include <cstdlib>

namespace Thaumarchs
{
IMPLEMENT_CO_NETOBJECT_V1(Mob);

namespace
{
UnitData* findUnitData(const std::string& name)
{
   // A missing object and one of another class both come back as null, so callers need a single
   // check.
   return dynamic_cast<UnitData*>(Sim::findObject(name.c_str()));
}

void announce(S32 unitId)
{
   Con::printf("===============");
   Con::printf("Creating Mob %d", unitId);
   Con::printf("===============");
}
} // namespace

Mob::Mob(S32 unitId) : Unit(unitId)
{
   mTypeMask |= Squad::MobObjectType;
}

bool Mob::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (!isGhost())
      Con::evaluatef("MissionCleanup.add(%d);", getId());
   return true;
}

bool Mob::isAiControlledForTeam(S32 team) const
{
   Squad* squad = getSquad();
   // Without a squad, or in a squad that is not a MobSquad, the answer is false whatever the team.
   return squad && dynamic_cast<MobSquad*>(squad) && team == getTeam() && !squad->isControllable();
}

ColorI Mob::getHealthBarBackColor() const
{
   // A mob without a squad gets the same colours as one no player controls.
   Squad* squad = getSquad();
   return squad && squad->isControllable() ? ColorI(75, 189, 45, 255) : ColorI(158, 213, 255, 255);
}

ColorI Mob::getHealthBarColor() const
{
   Squad* squad = getSquad();
   return squad && squad->isControllable() ? ColorI(0, 255, 0, 255) : ColorI(0, 0, 255, 255);
}

const char* Mob::getScriptFriendlyName() const
{
   // The text belongs to the squad, so the pointer must not be kept beyond the squad or a change
   // of its script name.
   auto* squad = dynamic_cast<MobSquad*>(getSquad());
   return squad ? squad->getScriptName().c_str() : "";
}

Mob* Mob::finishMob(Mob* mob, Squad* squad, UnitData* data, const std::string& model,
                    const std::string& templateName)
{
   const S32 unitId = mob->getUnitId();
   mob->setSquad(squad);
   // The datablock has to be in place before registerObject runs onAdd. In both failures below the
   // mob is not registered, so it is freed with plain delete rather than deleteObject.
   if (!mob->setDataBlock(data))
   {
      Con::errorf("Could not set datablock on mob %d", unitId);
      delete mob;
      return nullptr;
   }
   if (!mob->registerObject())
   {
      if (templateName.empty())
         Con::errorf("Error, could not register mob: %d", unitId);
      else
         Con::errorf("Error, could not register mob: %d (%s)", unitId, templateName.c_str());
      delete mob;
      return nullptr;
   }
   // onAdd ran a script, which may have deleted the mob or its squad.
   SimObjectPtr<Mob> self(mob);
   SimObjectPtr<Squad> owner(squad);
   mob->mountModelImages(model);
   if (!self)
      return nullptr;
   if (owner)
      owner->addUnit(mob);
   // Script variables are text: an unset NumMobs reads as empty, which atoi turns into 0, so the
   // first mob makes it 1.
   Con::setIntVariable("NumMobs", std::atoi(Con::getVariable("NumMobs")) + 1);
   Con::printf("Mob created %d", unitId);
   return mob;
}

Mob* Mob::createFromTemplate(const UnitSpawnTemplate& spawnTemplate, S32 unitId, Squad* squad)
{
   announce(unitId);
   const std::string name = templateDataBlockName(spawnTemplate.templateId);
   UnitData* data = findUnitData(name);
   if (!data)
   {
      Con::errorf("Could not find unit template datablock %s", name.c_str());
      return nullptr;
   }
   auto* mob = new Mob(unitId);
   // Scales are set before finishMob so that they already hold when the mob is registered.
   mob->mUnitScale = spawnTemplate.unitScale;
   mob->mAnimScale = spawnTemplate.animScale;
   Mob* made = finishMob(mob, squad, data, data->modelName ? data->modelName : "", name);
   if (made)
      made->setSharedUnitInfo(spawnTemplate.customization);
   return made;
}

Mob* Mob::createCopy(const Unit& existing, S32 unitId, Squad* squad)
{
   announce(unitId);
   // The copy shares the existing unit's datablock and takes its two scales; nothing else is read
   // from that unit.
   UnitData* data = existing.getUnitData();
   if (!data)
   {
      Con::errorf("Could not set datablock on mob %d", unitId);
      return nullptr;
   }
   auto* mob = new Mob(unitId);
   mob->mUnitScale = existing.getUnitScale();
   mob->mAnimScale = existing.getAnimScale();
   return finishMob(mob, squad, data, data->modelName ? data->modelName : "", "");
}

Mob* Mob::createFromUnitType(S32 unitTypeId, S32 unitId, Squad* squad)
{
   announce(unitId);
   UnitType* type = UnitType::findById(unitTypeId);
   // An unknown type also ends as null data, so type can be used without a check after the test
   // below.
   UnitData* data = type ? findUnitData(typeDataBlockName(*type)) : nullptr;
   if (!data)
   {
      Con::errorf("Could not set datablock on mob %d", unitId);
      return nullptr;
   }
   auto* mob = new Mob(unitId);
   mob->mUnitScale = type->getUnitScale();
   mob->mAnimScale = type->getAnimSpeed();
   return finishMob(mob, squad, data, type->getUnitModel(), "");
}

// --- script ------------------------------------------------------------------------------------------------

ConsoleMethod(Mob, getScriptFriendlyName, const char*, 2, 2, "")
{
   return object->getScriptFriendlyName();
}

// Mobs take threat through their squad: a mob's own addThreat does nothing.
ConsoleMethod(Mob, addThreat, void, 4, 4, "")
{
}
} // namespace Thaumarchs
