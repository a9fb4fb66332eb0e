// Thaumarchs::Mob: a soldier of a mob squad. A Unit with the mob type bit
// that the AI steers while no player controls its squad, drawn in the mob
// colours, whose death is reported to the game server as a mob's and which
// plays its first idle variant most of the time. Its hits reach its squad
// as every unit's of a mob squad do (Unit::takeDamage).
//
// The creation functions make a mob for a mob squad on the host: from a
// spawn template ("UnitTemplateBlock<n>"), as a copy of an existing unit,
// or from a unit type ("UnitDataBlock<n>"); each mounts the model map's
// images, joins the squad and counts the mob in the script variable
// "NumMobs". Main thread only.
#pragma once

#include "stormgild/unit/soldier/unit.h"

namespace Thaumarchs
{
class Mob : public Unit
{
public:
   typedef Unit Parent;
   DECLARE_CONOBJECT(Mob);

   Mob() : Mob(0) {}
   explicit Mob(S32 unitId);

   // On the host the mob joins MissionCleanup.
   bool onAdd() override;
   bool isAiControlledForTeam(S32 team) const override;
   ColorI getHealthBarBackColor() const override;
   ColorI getHealthBarColor() const override;
   // Mostly the first idle variant: the variant is drawn from 0 to 60.
   void playIdleAnimation() override { playActionVariant("Idle", 60); }

   // The script name of the mob's squad, "" without a mob squad.
   const char* getScriptFriendlyName() const;

   static Mob* createFromTemplate(const UnitSpawnTemplate& spawnTemplate, S32 unitId, Squad* squad);
   static Mob* createCopy(const Unit& existing, S32 unitId, Squad* squad);
   static Mob* createFromUnitType(S32 unitTypeId, S32 unitId, Squad* squad);

private:
   // The common steps after the datablock is known; null (and the mob
   // deleted) when it cannot be set up.
   static Mob* finishMob(Mob* mob, Squad* squad, UnitData* data, const std::string& model,
                         const std::string& templateName);
};
} // namespace Thaumarchs
