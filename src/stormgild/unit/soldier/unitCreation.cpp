// The creation of battle units (from a spawn template, a unit type or an
// existing unit) on the host, and of client-only display units for the
// preview screens.
#include "stormgild/unit/soldier/unit.h"

#include "console/console.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/body/modelMap.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/unit/body/unitResources.h"
#include "stormgild/unit/unitType.h"

namespace Thaumarchs
{
namespace
{
// Gives null both when no object has the name and when the object found is not a UnitData, so
// callers need only one test.
UnitData* findUnitData(const std::string& name)
{
   return dynamic_cast<UnitData*>(Sim::findObject(name.c_str()));
}
} // namespace

// Template 7 gives "UnitTemplateBlock7". The datablocks must be registered under exactly this
// name, or createFromTemplate finds nothing.
std::string Unit::templateDataBlockName(S32 templateId)
{
   return "UnitTemplateBlock" + std::to_string(templateId);
}

// The type's prefix comes first: prefix "Red" and unit id 12 give "RedUnitDataBlock12".
std::string Unit::typeDataBlockName(const UnitType& type)
{
   return type.getDatablockPrefix() + "UnitDataBlock" + std::to_string(type.getUnitId());
}

// Takes over a newly allocated unit and brings it into the game: squad and owner, datablock and
// registration, script lists, then model images. It returns null if the unit was deleted on the
// way, so callers must go on with the result and not with the pointer they passed in.
Unit* Unit::finishCreation(Unit* unit, ThaumarchsConnection* connection, Squad* squad, UnitData* data,
                           const std::string& model)
{
   unit->mSquad = squad;
   if (squad)
      unit->ensureSelectionRing();
   if (connection)
   {
      unit->setUnitConnection(connection);
      unit->setTeam(connection->getTeam());
      unit->mTeamColor = connection->getPlayerColor();
   }
   // If the datablock is refused, registration is not tried. Either failure frees the unit here,
   // so the callers have nothing to clean up.
   if (!unit->setDataBlock(data) || !unit->registerObject())
   {
      delete unit;
      return nullptr;
   }
   SimObjectPtr<Unit> self(unit);
   if (connection)
      connection->addUnit(unit);
   // The ids are copied because the script lines below may delete the unit; each later step asks
   // the safe pointer first.
   const S32 id = S32(unit->getId());
   const S32 connectionId = connection ? S32(connection->getId()) : 0;
   Con::evaluatef("%d.client = %d;", id, connectionId);
   if (self)
      Con::evaluatef("MissionCleanup.add( %d );", id);
   if (self)
      Con::evaluatef("%d.units.add( %d );", connectionId, id);
   if (!self)
      return nullptr;
   unit->mountModelImages(model);
   return self;
}

void Unit::mountModelImages(const std::string& model)
{
   // A slot without an effect, or whose effect has no image, is passed over and the next is tried.
   // A missing model map ends the whole loop.
   for (S32 slot = 0; slot < S32(MaxUnitImages); ++slot)
   {
      ModelMap* map = findModelMap();
      if (!map)
         return;
      const std::string effect = map->getEffect(model, slot);
      if (effect.empty())
         continue;
      if (UnitImageData* data = UnitResources::getInstance().findImage(effect))
         mountUnitImage(data, slot, -1, true);
   }
}

Unit* Unit::createFromTemplate(ThaumarchsConnection* connection, S32 unitId, Squad* squad,
                               const UnitSpawnTemplate& spawnTemplate)
{
   const std::string name = templateDataBlockName(spawnTemplate.templateId);
   UnitData* data = findUnitData(name);
   if (!data)
   {
      Con::errorf("Could not find unit template datablock %s", name.c_str());
      return nullptr;
   }
   auto* unit = new Unit(unitId);
   unit->mUnitScale = spawnTemplate.unitScale;
   unit->mAnimScale = spawnTemplate.animScale;
   // The customization goes on only after creation has succeeded, as the unit may already be
   // deleted otherwise.
   Unit* made = finishCreation(unit, connection, squad, data, data->modelName ? data->modelName : "");
   if (made)
      made->setSharedUnitInfo(spawnTemplate.customization);
   return made;
}

Unit* Unit::createForUnitType(ThaumarchsConnection* connection, S32 unitId, S32 unitTypeId, Squad* squad)
{
   UnitType* type = UnitType::findById(unitTypeId);
   UnitData* data = type ? findUnitData(typeDataBlockName(*type)) : nullptr;
   // Tested before the unit is allocated, so an unknown type or a missing datablock leaves nothing
   // to free.
   if (!data)
      return nullptr;
   auto* unit = new Unit(unitId);
   unit->mUnitScale = type->getUnitScale();
   unit->mAnimScale = type->getAnimSpeed();
   return finishCreation(unit, connection, squad, data, type->getUnitModel());
}

Unit* Unit::createCustomizedForUnitType(Squad* squad, ThaumarchsConnection* connection,
                                        const std::shared_ptr<UnitCustomizeData>& customization, S32 unitId,
                                        S32 unitTypeId)
{
   Unit* unit = createForUnitType(connection, unitId, unitTypeId, squad);
   if (unit)
      unit->setSharedUnitInfo(customization);
   return unit;
}

// Copies the datablock and the two scales only. Squad and connection come from the arguments, and
// damage, targets and customization are not carried over.
Unit* Unit::cloneForSquad(const Unit& source, ThaumarchsConnection* connection, S32 unitId, Squad* squad)
{
   UnitData* data = source.mUnitData;
   if (!data)
      return nullptr;
   auto* unit = new Unit(unitId);
   unit->mUnitScale = source.mUnitScale;
   unit->mAnimScale = source.mAnimScale;
   return finishCreation(unit, connection, squad, data, data->modelName ? data->modelName : "");
}

Unit* Unit::createDisplayUnit(const UnitType& type)
{
   UnitData* data = findUnitData(typeDataBlockName(type));
   if (!data)
      return nullptr;
   // A display unit has id 0, no squad and no connection, and skips finishCreation, so it joins
   // none of the script lists. The caller must see to its removal.
   auto* unit = new Unit(0);
   unit->mUnitScale = type.getUnitScale();
   unit->makeClientOnly();
   if (!unit->setDataBlock(data) || !unit->registerObject())
   {
      delete unit;
      return nullptr;
   }
   unit->setPositionYaw(Point3F(0.0f, 0.0f, 0.0f), Point3F(0.0f, 0.0f, 0.0f));
   unit->setState(UnitStateIdle);
   return unit;
}

ConsoleMethod(UnitType, createDisplayUnit, S32, 2, 2, "")
{
   Unit* unit = Unit::createDisplayUnit(*object);
   // Scripts get the object id, or 0 if the unit could not be made.
   return unit ? S32(unit->getId()) : 0;
}
} // namespace Thaumarchs
