/*
 * Holds one island's editable data: territories with their neighbour links, named meshes and named
 * particle systems, plus the zone's own details. Meshes and particle systems pair stored values
 * with a live shape or effect; the position, rotation and scale setters change only the values,
 * and placeMeshShape or placeParticleEffect carries them over to the live side. Changing a mesh's
 * type or a system's emitter builds a new live object and places it at once. getDefinition and
 * loadDefinition exchange the whole state with a ZoneDefinition, the first by pointer and the
 * second by copying.
 */
#include "stormgild/tools/island/islandZoneData.h"

#include "game/objects/tsStatic.h"
#include "stormgild/gui/lobby/island/island3D.h"

#include <algorithm>

namespace Thaumarchs
{
namespace
{
// Shape files of the mesh types 1 to 7; 0 and every other number is the
// camp fire.
const char* const kCampfire = "vexa/data/newShapes/world/campfire/campfire.dts";
const char* const kMeshShapes[] = {
   "vexa/data/newShapes/world/Church/churchRuin.dts",
   "vexa/data/newShapes/Thul/Buildings/stronghold/Thulstronghold.dts",
   "vexa/data/newShapes/Covenant/Buildings/patria/city_level1.dts",
   "vexa/data/newShapes/Covenant/Buildings/patria/city_level2.dts",
   "vexa/data/newShapes/Covenant/Buildings/patria/city_level3.dts",
   "vexa/data/newShapes/Covenant/Buildings/patria/city_level4.dts",
   "vexa/data/newShapes/Covenant/Buildings/patria/city_level5.dts",
};

// Clears the pointer after deleting, so a second call finds nothing to delete.
void deleteShape(DynamicMeshDefinition& mesh)
{
   if (mesh.object)
      mesh.object->deleteObject();
   mesh.object = nullptr;
}

// The test is a plain function pointer, so callers can pass only lambdas without captures. Ids
// come back in table order.
template <class Table> std::vector<S32> idsWhere(const Table& table, bool (*test)(const TerritoryDefinition&))
{
   std::vector<S32> ids;
   for (const auto& [id, territory] : table)
      if (test(territory))
         ids.push_back(id);
   return ids;
}
} // namespace

IslandZoneData::IslandZoneData(const std::string& fileName) : mFileName(fileName) {}

// --- territories -------------------------------------------------------------------------------

TerritoryDefinition* IslandZoneData::findTerritory(S32 id)
{
   auto found = mTerritories.find(id);
   return found == mTerritories.end() ? nullptr : &found->second;
}

void IslandZoneData::addTerritory(S32 id)
{
   // try_emplace leaves an existing territory and its links untouched.
   mTerritories.try_emplace(id);
}

bool IslandZoneData::isEdge(S32 id) const
{
   auto found = mTerritories.find(id);
   return found != mTerritories.end() && found->second.isEdge;
}

void IslandZoneData::setEdge(S32 id, bool edge)
{
   if (TerritoryDefinition* territory = findTerritory(id))
      territory->isEdge = edge;
}

const std::vector<S32>& IslandZoneData::getNeighbours(S32 id) const
{
   // Static, so the reference returned for an unknown id stays valid. For a known id the reference
   // points into the table and follows later changes to the links; copy it before changing them in
   // a loop.
   static const std::vector<S32> none;
   auto found = mTerritories.find(id);
   return found == mTerritories.end() ? none : found->second.neighbours;
}

void IslandZoneData::addNeighbour(S32 from, S32 to)
{
   // Creates the from territory when it is missing, unlike setEdge, which ignores unknown ids. The
   // link runs one way: addNeighbour(3, 5) leaves the list of 5 alone, so a mutual link takes two
   // calls. A repeated link is not stored twice.
   std::vector<S32>& links = mTerritories[from].neighbours;
   if (std::find(links.begin(), links.end(), to) == links.end())
      links.push_back(to);
}

void IslandZoneData::removeNeighbour(S32 from, S32 to)
{
   // Takes away one direction only and keeps the order of the remaining links. An unknown
   // territory or link changes nothing.
   TerritoryDefinition* territory = findTerritory(from);
   if (!territory)
      return;
   auto found = std::find(territory->neighbours.begin(), territory->neighbours.end(), to);
   if (found != territory->neighbours.end())
      territory->neighbours.erase(found);
}

void IslandZoneData::clearNeighbours()
{
   for (auto& entry : mTerritories)
      entry.second.neighbours.clear();
}

std::vector<S32> IslandZoneData::territoriesWithoutNeighbours() const
{
   return idsWhere(mTerritories, [](const TerritoryDefinition& t) { return t.neighbours.empty(); });
}

std::vector<S32> IslandZoneData::territoriesWithIngredient() const
{
   return idsWhere(mTerritories, [](const TerritoryDefinition& t) { return !t.preferredIngredient.empty(); });
}

void IslandZoneData::complementFrom(const ZoneDefinition& zone)
{
   if (!zone.territories)
      return;
   // Fills in only territories that exist on both sides and adds none. The neighbour links and
   // preferred ingredient held here survive, while the edge flag is overwritten.
   for (auto& [id, territory] : mTerritories)
   {
      auto found = zone.territories->find(id);
      if (found == zone.territories->end())
         continue;
      const TerritoryDefinition& other = found->second;
      territory.level = other.level;
      territory.maxLevel = other.maxLevel;
      territory.name = other.name;
      territory.icon = other.icon;
      territory.isEdge = other.isEdge;
   }
}

// --- dynamic meshes ----------------------------------------------------------------------------

const char* IslandZoneData::meshShapeFile(S32 type)
{
   // Type 1 reads index 0 and type 7 index 6, the last entry; 0, 8 or -1 never reach the array.
   return type >= 1 && type <= 7 ? kMeshShapes[type - 1] : kCampfire;
}

TSStatic* IslandZoneData::createMeshShape(S32 type)
{
   auto* shape = new TSStatic;
   shape->makeClientOnly();
   // The file name has to be set before registration, which is when a TSStatic loads its shape.
   shape->setStaticField("shapeName", meshShapeFile(type));
   if (!shape->registerObject())
   {
      // An unregistered object is still ours to delete. Callers store the null, and placeMeshShape
      // skips such a mesh.
      delete shape;
      return nullptr;
   }
   return shape;
}

DynamicMeshDefinition* IslandZoneData::findMesh(const std::string& name)
{
   auto found = mMeshes.find(name);
   return found == mMeshes.end() ? nullptr : &found->second;
}

void IslandZoneData::addDynamicMesh(const std::string& name)
{
   // A second add under the same name must stop here, or the assignment below would replace the
   // first shape's pointer without deleting the shape.
   if (mMeshes.count(name))
      return;
   mMeshes[name].object = createMeshShape(0);
   placeMeshShape(name);
}

void IslandZoneData::setDynamicMeshType(const std::string& name, S32 type)
{
   DynamicMeshDefinition* mesh = findMesh(name);
   if (!mesh)
      return;
   // The old shape goes before its pointer is overwritten. The type is stored even if the new
   // shape could not be made, and the new shape must be placed because it knows nothing of the
   // mesh's stored position, rotation and scale.
   deleteShape(*mesh);
   mesh->object = createMeshShape(type);
   mesh->type = type;
   placeMeshShape(name);
}

// Changes the number alone: the shape on display stays until setDynamicMeshType builds another.
void IslandZoneData::setMeshTypeValue(const std::string& name, S32 type)
{
   if (DynamicMeshDefinition* mesh = findMesh(name))
      mesh->type = type;
}

// Stores the values without moving the shape, as do the rotation and scale setters below; call
// placeMeshShape after the last of them.
void IslandZoneData::setMeshPosition(const std::string& name, const Point3F& position)
{
   if (DynamicMeshDefinition* mesh = findMesh(name))
   {
      mesh->x = position.x;
      mesh->y = position.y;
      mesh->z = position.z;
   }
}

void IslandZoneData::setMeshRotation(const std::string& name, F32 rotation)
{
   if (DynamicMeshDefinition* mesh = findMesh(name))
      mesh->rotation = rotation;
}

void IslandZoneData::setMeshScale(const std::string& name, F32 scale)
{
   if (DynamicMeshDefinition* mesh = findMesh(name))
      mesh->scale = scale;
}

void IslandZoneData::placeMeshShape(const std::string& name)
{
   // Safe to call for an unknown name or a mesh without a shape; both do nothing. The one scale
   // value applies to all three axes, and the rotation is in radians, so about 1.57 is a quarter
   // turn.
   DynamicMeshDefinition* mesh = findMesh(name);
   if (!mesh || !mesh->object)
      return;
   mesh->object->setScale(Point3F(mesh->scale, mesh->scale, mesh->scale));
   // Only a turn about the vertical axis: the shape never tilts.
   MatrixF transform(EulerF(0.0f, 0.0f, mesh->rotation));
   transform.setPosition(Point3F(mesh->x, mesh->y, mesh->z));
   mesh->object->setTransform(transform);
}

void IslandZoneData::clearMeshes()
{
   // Shapes go first: once the entries are dropped, nothing here could find them to delete.
   for (auto& entry : mMeshes)
      deleteShape(entry.second);
   mMeshes.clear();
}

// --- particle systems --------------------------------------------------------------------------

std::shared_ptr<IslandEmitterRecord> IslandZoneData::createParticleEffect(const std::string& emitter)
{
   // Each effect starts at the origin and at rest; a system stored elsewhere needs
   // placeParticleEffect afterwards.
   auto effect = std::make_shared<IslandEmitterRecord>();
   effect->emitter = createIslandEmitter(emitter.c_str());
   effect->position.set(0.0f, 0.0f, 0.0f);
   effect->velocity.set(0.0f, 0.0f, 0.0f);
   return effect;
}

ParticleSystemDefinition* IslandZoneData::findParticleSystem(const std::string& name)
{
   auto found = mParticles.find(name);
   return found == mParticles.end() ? nullptr : &found->second;
}

void IslandZoneData::addParticleSystem(const std::string& name, const std::string& emitter)
{
   // An existing system keeps its emitter even when another one is given; setParticleEmitter is
   // the way to change it.
   if (mParticles.count(name))
      return;
   ParticleSystemDefinition& system = mParticles[name];
   system.emitter = emitter;
   system.effect = createParticleEffect(emitter);
}

void IslandZoneData::setParticleEmitter(const std::string& name, const std::string& emitter)
{
   ParticleSystemDefinition* system = findParticleSystem(name);
   if (!system)
      return;
   system->emitter = emitter;
   // Assigning drops this table's hold on the old effect, which is freed once no one else shares
   // it. The new one starts at the origin, hence the placing that follows.
   system->effect = createParticleEffect(emitter);
   placeParticleEffect(name);
}

void IslandZoneData::setParticlePosition(const std::string& name, const Point3F& position)
{
   if (ParticleSystemDefinition* system = findParticleSystem(name))
   {
      system->x = position.x;
      system->y = position.y;
      system->z = position.z;
   }
}

void IslandZoneData::placeParticleEffect(const std::string& name)
{
   ParticleSystemDefinition* system = findParticleSystem(name);
   if (system && system->effect)
      system->effect->position.set(system->x, system->y, system->z);
}

void IslandZoneData::clearParticleSystems()
{
   mParticles.clear(); // releases every effect
}

// --- zone --------------------------------------------------------------------------------------

void IslandZoneData::setZoneInfo(S32 id, const std::string& name, S32 soulShards, S32 level,
                                 const std::string& fileName)
{
   mId = id;
   mName = name;
   mSoulShards = soulShards;
   mLevel = level;
   mFileName = fileName;
}

ZoneDefinition IslandZoneData::getDefinition()
{
   ZoneDefinition zone;
   // The three tables are lent by pointer, not copied: the result must not outlive this object,
   // and later edits here show through it. The plain fields below are a snapshot.
   zone.territories = &mTerritories;
   zone.dynamicMeshes = &mMeshes;
   zone.particleSystems = &mParticles;
   zone.id = mId;
   zone.name = mName;
   zone.soulShards = mSoulShards;
   zone.level = mLevel;
   zone.fileName = mFileName;
   return zone;
}

void IslandZoneData::loadDefinition(const ZoneDefinition& zone)
{
   // A null table in the zone loads as an empty one. The zone must not point at this object's own
   // tables, since the meshes and particle systems are emptied before they are copied.
   mTerritories = zone.territories ? *zone.territories : TerritoryTable();
   clearMeshes();
   if (zone.dynamicMeshes)
      for (const auto& [name, mesh] : *zone.dynamicMeshes)
      {
         // Copied value by value to leave out the object pointer: sharing it would let two tables
         // delete the same shape. No shape is built here; setDynamicMeshType does that for a
         // loaded mesh.
         DynamicMeshDefinition& copy = mMeshes[name];
         copy.type = mesh.type;
         copy.x = mesh.x;
         copy.y = mesh.y;
         copy.z = mesh.z;
         copy.rotation = mesh.rotation;
         copy.scale = mesh.scale;
      }
   clearParticleSystems();
   if (zone.particleSystems)
      for (const auto& [name, system] : *zone.particleSystems)
      {
         // Creates the entry first, because both setters ignore unknown names. The position comes
         // before the emitter, since setParticleEmitter places its new effect from the stored
         // position: a system at (10, 0, 5) gets its effect there straight away.
         mParticles[name];
         setParticlePosition(name, Point3F(system.x, system.y, system.z));
         setParticleEmitter(name, system.emitter);
      }
   setZoneInfo(zone.id, zone.name, zone.soulShards, zone.level, zone.fileName);
}
} // namespace Thaumarchs
