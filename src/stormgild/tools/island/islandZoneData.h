// IslandZoneData: the island connections editor's data of one island (zone):
// its territories with their neighbour links and texts, the dynamic meshes
// placed on it and its particle systems, and the zone header. It keeps the
// scene in step: every mesh record may hold a client-only static shape of
// its type (placed at the record's position, turned about the vertical axis
// and scaled uniformly) and every particle record an island emitter effect.
// The data owns those shapes while their records live (changing a mesh's
// type or removing it deletes its shape; clearMeshes deletes them all);
// destroying the data lets go of shapes and effects without deleting the
// shapes, which stay in the simulation until their owner deletes them.
//
// Operations on a name or id the data does not hold do nothing (or answer
// none, false, the shared empty list). Main thread only.
#pragma once

#include "math/mPoint.h"
#include "stormgild/tools/island/zoneDefinition.h"

#include <string>
#include <vector>

class TSStatic;

namespace Thaumarchs
{
class IslandZoneData
{
public:
   explicit IslandZoneData(const std::string& fileName);
   IslandZoneData(const IslandZoneData&) = delete;
   IslandZoneData& operator=(const IslandZoneData&) = delete;

   // --- territories ---------------------------------------------------------------------------
   TerritoryDefinition* findTerritory(S32 id);
   // Adds a default territory when the id is new.
   void addTerritory(S32 id);
   bool isEdge(S32 id) const;
   void setEdge(S32 id, bool edge);
   const std::vector<S32>& getNeighbours(S32 id) const;
   // One direction only; creates the territory when absent.
   void addNeighbour(S32 from, S32 to);
   void removeNeighbour(S32 from, S32 to);
   void clearNeighbours();
   // Ascending ids.
   std::vector<S32> territoriesWithoutNeighbours() const;
   std::vector<S32> territoriesWithIngredient() const;
   // Level, max level, name, icon and edge flag of every territory both
   // hold, from the other zone.
   void complementFrom(const ZoneDefinition& zone);

   // --- dynamic meshes ------------------------------------------------------------------------
   // A registered client-only static shape of the type's shape file; null,
   // with the shape's console error, when it cannot be loaded.
   static TSStatic* createMeshShape(S32 type);
   static const char* meshShapeFile(S32 type);
   void addDynamicMesh(const std::string& name);
   // Replaces the mesh's shape by one of the type, placed as the record says.
   void setDynamicMeshType(const std::string& name, S32 type);
   void setMeshTypeValue(const std::string& name, S32 type);
   void setMeshPosition(const std::string& name, const Point3F& position);
   void setMeshRotation(const std::string& name, F32 rotation);
   void setMeshScale(const std::string& name, F32 scale);
   void placeMeshShape(const std::string& name);
   void clearMeshes();

   // --- particle systems ----------------------------------------------------------------------
   // An effect of the emitter datablock (without emitter when there is none).
   static std::shared_ptr<IslandEmitterRecord> createParticleEffect(const std::string& emitter);
   void addParticleSystem(const std::string& name, const std::string& emitter);
   void setParticleEmitter(const std::string& name, const std::string& emitter);
   void setParticlePosition(const std::string& name, const Point3F& position);
   void placeParticleEffect(const std::string& name);
   void clearParticleSystems();

   // --- zone ----------------------------------------------------------------------------------
   void setZoneInfo(S32 id, const std::string& name, S32 soulShards, S32 level,
                    const std::string& fileName);
   // A record pointing at this data's tables, with a copy of the header.
   ZoneDefinition getDefinition();
   // Replaces everything by the zone's content: territories copied, meshes
   // without shapes (setDynamicMeshType makes them), particle systems with
   // new effects.
   void loadDefinition(const ZoneDefinition& zone);

   TerritoryTable& territories() { return mTerritories; }
   DynamicMeshTable& dynamicMeshes() { return mMeshes; }
   ParticleSystemTable& particleSystems() { return mParticles; }
   DynamicMeshDefinition* findMesh(const std::string& name);
   ParticleSystemDefinition* findParticleSystem(const std::string& name);

   S32 mId = 0;
   std::string mName = "NO_NAME";
   S32 mSoulShards = 0;
   S32 mLevel = 0;
   std::string mFileName;

private:
   TerritoryTable mTerritories;
   DynamicMeshTable mMeshes;
   ParticleSystemTable mParticles;
};
} // namespace Thaumarchs
