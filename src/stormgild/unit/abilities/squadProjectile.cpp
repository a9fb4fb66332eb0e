// "<squad>.fireAbilityProjectile( <ability>, <target unit> );": the bolt an
// activated ability throws on this client, from the casting squad's
// commander (else its first unit) to the target unit, an RTSProjectile of
// the data root's "BattleBolt". The projectile is local to this client and
// goes with the battle's client objects (ClientMissionCleanup).
//
// Adding the projectile may run script (a target at the start explodes at
// once, "onClientExplode"), which may delete the squad, the units or the
// projectile itself: the script method answers the projectile's id while it
// is there, else 0, and touches nothing it held before the call.
#include "stormgild/unit/squad/squad.h"

#include "console/console.h"
#include "console/simObjects/simObject.h"
#include "stormgild/unit/body/rtsProjectile.h"
#include "stormgild/unit/soldier/unit.h"

#include <cstdio>
#include <string>

namespace Thaumarchs
{
namespace
{
constexpr const char* BoltDataName = "BattleBolt";
constexpr F32 BoltSpeed = 40.0f;

std::string pointText(const Point3F& p)
{
   char text[96];
   std::snprintf(text, sizeof(text), "%g %g %g", p.x, p.y, p.z);
   return text;
}

Unit* castingUnit(const Squad& squad)
{
   if (Unit* commander = squad.getCommander())
      return commander;
   for (Unit* unit : squad.getUnits())
      if (unit)
         return unit;
   return nullptr;
}
} // namespace

S32 fireAbilityProjectile(Squad& squad, Unit& target)
{
   auto* data = dynamic_cast<ProjectileData*>(Sim::findObject(BoltDataName));
   if (!data)
   {
      Con::errorf("Squad::fireAbilityProjectile: there is no projectile datablock \"%s\".", BoltDataName);
      return 0;
   }
   Unit* caster = castingUnit(squad);
   if (!caster)
   {
      Con::warnf("Squad::fireAbilityProjectile: squad %d has no unit to cast from.", S32(squad.getId()));
      return 0;
   }
   auto* made = new RTSProjectile;
   const char* dataId = data->getIdString();
   char speed[32];
   std::snprintf(speed, sizeof(speed), "%g", BoltSpeed);
   made->setDataField(StringTable::insert("dataBlock"), nullptr, dataId);
   made->setDataField(StringTable::insert("datablockName"), nullptr, dataId);
   made->setDataField(StringTable::insert("initialPosition"), nullptr, pointText(caster->getBoxCenter()).c_str());
   made->setDataField(StringTable::insert("targetPos"), nullptr, pointText(target.getBoxCenter()).c_str());
   made->setDataField(StringTable::insert("speed"), nullptr, speed);
   made->setDataField(StringTable::insert("sourceObject"), nullptr, caster->getIdString());
   const S32 squadId = S32(squad.getId());
   // Held from before its registration: a script run while it is added may
   // delete it.
   SimObjectPtr<RTSProjectile> bolt(made);
   if (!made->registerObject())
   {
      Con::errorf("Squad::fireAbilityProjectile: the bolt of squad %d could not be added.", squadId);
      delete made;
      return 0;
   }
   // Adding it may have run script that deleted it.
   if (!bolt)
      return 0;
   if (auto* cleanup = dynamic_cast<SimGroup*>(Sim::findObject("ClientMissionCleanup")))
      cleanup->addObject(bolt);
   return S32(bolt->getId());
}

ConsoleMethod(Squad, fireAbilityProjectile, S32, 4, 4, "(ability, target unit) the ability's bolt")
{
   auto* target = dynamic_cast<Unit*>(Sim::findObject(argv[3]));
   if (!target)
   {
      Con::errorf("Squad::fireAbilityProjectile: \"%s\" is not a unit.", argv[3]);
      return 0;
   }
   return fireAbilityProjectile(*object, *target);
}
} // namespace Thaumarchs
