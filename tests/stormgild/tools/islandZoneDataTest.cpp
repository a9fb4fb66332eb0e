// The island editor's zone data: territory links and queries, the mesh
// shapes it keeps in the scene (made, replaced, placed, deleted), particle
// effects of emitter datablocks, and the zone record it loads and gives.
#include "stormgild/tools/island/islandZoneData.h"

#include "../lobby/island/islandWorld.h"

#include "console/console.h"
#include "console/simObjects/simSet.h"
#include "stormgild/gui/lobby/island/island3D.h"

#include <filesystem>

using namespace Thaumarchs;

namespace
{
// The island scene's data root, with the sky's box standing in for the camp
// fire and the ruin, and a particle emitter datablock "IslandSmoke".
class IslandZoneDataTest : public IslandWorld
{
protected:
   // The shape copies and the resource paths are relative, so they resolve against the working
   // directory. The files go in first, then the mod paths are set, because setting them makes the
   // resource manager scan the directories; a file copied afterwards would not be found by name.
   static void SetUpTestSuite()
   {
      IslandWorld::SetUpTestSuite();
      const char* box = "vexa/data/islands/pve/skySphere/skysphere.dts";
      // Only types 0 and 1 get a file here. MeshTypesNameTheirShapeFiles relies on type 5 having
      // none, so copying more types here would break its last check.
      for (S32 type : {0, 1})
      {
         const std::filesystem::path to = IslandZoneData::meshShapeFile(type);
         std::filesystem::create_directories(to.parent_path());
         std::filesystem::copy_file(box, to, std::filesystem::copy_options::overwrite_existing);
      }
      const char* paths[] = {"common", "vexa"};
      ResourceManager->setModPaths(2, paths);
      // The particle datablock is declared before the emitter datablock, which refers to it by
      // name.
      Con::evaluate("datablock ParticleData(IslandSmokeParticle) { lifetimeMS = 1000; };"
                    "datablock ParticleEmitterData(IslandSmoke) { particles = \"IslandSmokeParticle\"; };");
   }
   // Emitters join the client's mission clean-up group.
   void SetUp() override
   {
      auto* cleanup = new SimGroup;
      ASSERT_TRUE(cleanup->registerObject("ClientMissionCleanup"));
      keep(cleanup);
   }
};
} // namespace

// No fixture is needed: the territory calls make no scene objects, so this test runs without the
// island world.
TEST(IslandZoneDataTerritories, LinksAreDirectedAndAddNeighbourMakesItsTerritory)
{
   IslandZoneData data("isle");
   EXPECT_EQ("NO_NAME", data.getDefinition().name);
   EXPECT_EQ("isle", data.getDefinition().fileName);
   // The repeated call adds no second link: 1 to 2 twice and 1 to 3 once leaves {2, 3}, in the
   // order added.
   data.addNeighbour(1, 2);
   data.addNeighbour(1, 2);
   data.addNeighbour(1, 3);
   ASSERT_NE(nullptr, data.findTerritory(1));
   EXPECT_EQ(nullptr, data.findTerritory(2)) << "B gets no link back";
   EXPECT_EQ((std::vector<S32>{2, 3}), data.getNeighbours(1));
   // Asking for the neighbours of an unknown territory gives an empty list and does not create it;
   // the list of territories without neighbours further down would otherwise contain 2.
   EXPECT_TRUE(data.getNeighbours(2).empty());
   EXPECT_EQ("", data.findTerritory(1)->name);
   // Writing through the pointer gets past the duplicate check of addNeighbour. The list becomes
   // {2, 3, 2}, and removing 2 once leaves {3, 2}.
   data.findTerritory(1)->neighbours.push_back(2); // a doubled link as a file could not give
   data.removeNeighbour(1, 2);
   EXPECT_EQ((std::vector<S32>{3, 2}), data.getNeighbours(1)) << "only the first goes";
   // Neither an unlinked neighbour nor an unknown territory is an error, and removing a link does
   // not make the territory as adding one does.
   data.removeNeighbour(1, 9);
   data.removeNeighbour(5, 1);
   EXPECT_EQ(nullptr, data.findTerritory(5));
   data.addTerritory(4);
   data.findTerritory(4)->preferredIngredient = "salt";
   data.addTerritory(4);
   EXPECT_EQ("salt", data.findTerritory(4)->preferredIngredient) << "an existing territory stays";
   // Negative ids are accepted, and results come in ascending id order, so -1 precedes 4.
   // Territory 1 still has {3, 2} and is left out.
   data.addTerritory(-1);
   EXPECT_EQ((std::vector<S32>{-1, 4}), data.territoriesWithoutNeighbours());
   EXPECT_EQ((std::vector<S32>{4}), data.territoriesWithIngredient());
   data.setEdge(4, true);
   // Setting the edge flag of an unknown territory is ignored, unlike addNeighbour, which would
   // create it.
   data.setEdge(8, true);
   EXPECT_TRUE(data.isEdge(4));
   EXPECT_FALSE(data.isEdge(8));
   EXPECT_EQ(nullptr, data.findTerritory(8));
   // Clearing drops the links but keeps the territories, so 1 now joins -1 and 4.
   data.clearNeighbours();
   EXPECT_EQ((std::vector<S32>{-1, 1, 4}), data.territoriesWithoutNeighbours());
}

// Own values win or lose by field, not by whether they are empty: the edge flag, both levels, the
// name and the icon are overwritten, everything else checked here stays. Ids held by one side
// only, 2 in the source and 3 in the data, are neither added nor changed.
TEST(IslandZoneDataTerritories, ComplementCopiesFiveFieldsOfTerritoriesBothHold)
{
   IslandZoneData data("isle");
   TerritoryDefinition& own = data.territories()[1];
   own.neighbours = {2};
   own.comment = "kept";
   own.sound = "kept";
   own.bonus = "kept";
   data.addTerritory(3);
   TerritoryTable other;
   TerritoryDefinition& from = other[1];
   // The values follow the member order of TerritoryDefinition, so reordering or inserting members
   // there shifts them here.
   from = {true, {7, 8}, 4, 9, "Name", "icon.png", "ing", "comment", "climate", "bonus", "desc", "CITY", "snd"};
   other[2].name = "only there";
   ZoneDefinition zone;
   // The zone only points to the table, so the table has to outlive the call below.
   zone.territories = &other;
   data.complementFrom(zone);
   const TerritoryDefinition& t = *data.findTerritory(1);
   EXPECT_TRUE(t.isEdge);
   EXPECT_EQ(4, t.level);
   EXPECT_EQ(9, t.maxLevel);
   EXPECT_EQ("Name", t.name);
   EXPECT_EQ("icon.png", t.icon);
   EXPECT_EQ((std::vector<S32>{2}), t.neighbours);
   EXPECT_EQ("kept", t.comment);
   EXPECT_EQ("kept", t.sound);
   EXPECT_EQ("kept", t.bonus);
   // These were empty before and stay empty, although the source row gives texts such as "ing" and
   // "CITY".
   EXPECT_EQ("", t.preferredIngredient);
   EXPECT_EQ("", t.territoryType);
   EXPECT_EQ(nullptr, data.findTerritory(2));
   EXPECT_EQ("", data.findTerritory(3)->name);
}

TEST_F(IslandZoneDataTest, MeshShapesFollowTheirRecords)
{
   IslandZoneData data("isle");
   data.addDynamicMesh("fire");
   DynamicMeshDefinition* mesh = data.findMesh("fire");
   ASSERT_NE(nullptr, mesh);
   // A SimObjectPtr turns null when its object is deleted, which is how the test sees the old
   // shape go without touching freed memory.
   SimObjectPtr<TSStatic> first = mesh->object;
   ASSERT_TRUE(first);
   EXPECT_STREQ(IslandZoneData::meshShapeFile(0), first->mShapeName);
   EXPECT_TRUE(first->isGhost()) << "client-only";
   EXPECT_FALSE(first->isScopeable());
   data.addDynamicMesh("fire");
   EXPECT_EQ(first.getObject(), data.findMesh("fire")->object.getObject()) << "an existing name keeps its record";

   // The setters only store values; setDynamicMeshType then builds a new shape from them. The
   // stored type is already 1 when it is called with 1, so it has to rebuild even if the type does
   // not change, or the new position, rotation and scale would never reach the scene.
   data.setMeshPosition("fire", Point3F(10.0f, -4.0f, 2.0f));
   data.setMeshRotation("fire", F32(M_PI / 2));
   data.setMeshScale("fire", 3.0f);
   data.setMeshTypeValue("fire", 1);
   EXPECT_EQ(first.getObject(), mesh->object.getObject()) << "storing values leaves the shape";
   data.setDynamicMeshType("fire", 1);
   EXPECT_FALSE(first) << "the old shape is deleted";
   ASSERT_TRUE(mesh->object);
   EXPECT_STREQ(IslandZoneData::meshShapeFile(1), mesh->object->mShapeName);
   const MatrixF& transform = mesh->object->getTransform();
   Point3F position = transform.getPosition();
   EXPECT_NEAR(10.0f, position.x, 1e-5);
   EXPECT_NEAR(-4.0f, position.y, 1e-5);
   EXPECT_NEAR(2.0f, position.z, 1e-5);
   // Column 0 is where the x axis ends up. It has length 1 despite the scale of 3, because the
   // scale is kept apart from the transform and read with getScale.
   const Point3F xAxis = transform.getColumn(0);
   // A quarter turn about z as the engine's Euler angles turn (x to -y).
   EXPECT_NEAR(0.0f, xAxis.x, 1e-5);
   EXPECT_NEAR(-1.0f, xAxis.y, 1e-5);
   EXPECT_NEAR(0.0f, xAxis.z, 1e-5);
   EXPECT_NEAR(3.0f, mesh->object->getScale().x, 1e-6);
   EXPECT_NEAR(3.0f, mesh->object->getScale().z, 1e-6);

   data.setDynamicMeshType("missing", 1);
   EXPECT_EQ(nullptr, data.findMesh("missing"));
   // Taken before clearing, since clearMeshes removes the record that mesh points to; mesh must
   // not be used afterwards.
   SimObjectPtr<TSStatic> second = mesh->object;
   data.clearMeshes();
   EXPECT_FALSE(second);
   EXPECT_TRUE(data.dynamicMeshes().empty());
}

TEST_F(IslandZoneDataTest, MeshTypesNameTheirShapeFiles)
{
   // Types 3 and 7 are the ends of the city range, level 1 and level 5. Values outside the known
   // range, 8 above and -1 below, fall back to the camp fire of type 0.
   const std::pair<S32, const char*> cases[] = {
       {0, "vexa/data/newShapes/world/campfire/campfire.dts"},
       {1, "vexa/data/newShapes/world/Church/churchRuin.dts"},
       {2, "vexa/data/newShapes/Thul/Buildings/stronghold/Thulstronghold.dts"},
       {3, "vexa/data/newShapes/Covenant/Buildings/patria/city_level1.dts"},
       {7, "vexa/data/newShapes/Covenant/Buildings/patria/city_level5.dts"},
       {8, "vexa/data/newShapes/world/campfire/campfire.dts"},
       {-1, "vexa/data/newShapes/world/campfire/campfire.dts"},
   };
   for (const auto& [type, file] : cases)
      EXPECT_STREQ(file, IslandZoneData::meshShapeFile(type)) << type;
   // A type whose shape the data root lacks gives a mesh without shape.
   IslandZoneData data("isle");
   data.addDynamicMesh("city");
   // The type is stored even though no shape can be loaded, and the object is left null, so users
   // of a record must check it.
   data.setDynamicMeshType("city", 5);
   EXPECT_EQ(5, data.findMesh("city")->type);
   EXPECT_FALSE(data.findMesh("city")->object);
}

TEST_F(IslandZoneDataTest, ParticleSystemsMakeEffectsOfTheirEmitters)
{
   IslandZoneData data("isle");
   data.addParticleSystem("smoke", "IslandSmoke");
   // An unknown emitter name still gives a record and an effect; only the emitter inside the
   // effect is null.
   data.addParticleSystem("nothing", "NoSuchEmitter");
   ParticleSystemDefinition* smoke = data.findParticleSystem("smoke");
   ASSERT_NE(nullptr, smoke);
   ASSERT_TRUE(smoke->effect);
   EXPECT_TRUE(smoke->effect->emitter);
   EXPECT_EQ("NoSuchEmitter", data.findParticleSystem("nothing")->emitter);
   EXPECT_FALSE(data.findParticleSystem("nothing")->effect->emitter);
   // A weak pointer watches the effect without keeping it alive. It expires only if the record
   // held the last reference, so another lasting owner would fail the checks below.
   std::weak_ptr<IslandEmitterRecord> old = smoke->effect;
   data.addParticleSystem("smoke", "Other");
   EXPECT_EQ("IslandSmoke", smoke->emitter) << "an existing name keeps its record";
   data.setParticlePosition("smoke", Point3F(1.0f, 2.0f, 3.0f));
   EXPECT_EQ(0.0f, smoke->effect->position.x) << "only stored";
   // Giving the same emitter name again still makes a new effect, and that one takes up the stored
   // position (1, 2, 3).
   data.setParticleEmitter("smoke", "IslandSmoke");
   EXPECT_TRUE(old.expired()) << "the old effect is released";
   EXPECT_EQ(Point3F(1.0f, 2.0f, 3.0f), smoke->effect->position);
   std::weak_ptr<IslandEmitterRecord> current = smoke->effect;
   data.clearParticleSystems();
   EXPECT_TRUE(current.expired());
}

TEST_F(IslandZoneDataTest, ZoneRecordsLoadAndShareTheTables)
{
   TerritoryTable territories;
   territories[2].name = "two";
   territories[2].neighbours = {5};
   DynamicMeshTable meshes;
   meshes["b"].type = 1;
   meshes["b"].x = 4.0f;
   meshes["b"].scale = 2.0f;
   ParticleSystemTable particles;
   particles["p"].emitter = "IslandSmoke";
   particles["p"].y = 6.0f;
   ZoneDefinition zone;
   zone.territories = &territories;
   zone.dynamicMeshes = &meshes;
   zone.particleSystems = &particles;
   zone.id = 9;
   zone.name = "Isle";
   zone.soulShards = 30;
   zone.level = 2;
   zone.fileName = "island1";

   // The data starts with content of its own, one territory, one mesh and one particle system, to
   // show that loading replaces the tables and does not merge into them.
   IslandZoneData data("isle");
   data.addTerritory(1);
   data.addDynamicMesh("a");
   SimObjectPtr<TSStatic> oldShape = data.findMesh("a")->object;
   data.addParticleSystem("q", "IslandSmoke");
   data.loadDefinition(zone);
   EXPECT_FALSE(oldShape);
   EXPECT_EQ(nullptr, data.findTerritory(1));
   EXPECT_EQ((std::vector<S32>{5}), data.getNeighbours(2));
   ASSERT_EQ(1u, data.dynamicMeshes().size());
   const DynamicMeshDefinition& b = data.dynamicMeshes().at("b");
   EXPECT_EQ(1, b.type);
   EXPECT_EQ(4.0f, b.x);
   EXPECT_EQ(2.0f, b.scale);
   EXPECT_FALSE(b.object) << "shapes wait for setDynamicMeshType";
   ASSERT_EQ(1u, data.particleSystems().size());
   const ParticleSystemDefinition& p = data.particleSystems().at("p");
   // Unlike meshes, particle systems get their effects during the load, already at the loaded
   // position.
   ASSERT_TRUE(p.effect);
   EXPECT_TRUE(p.effect->emitter);
   EXPECT_EQ(6.0f, p.effect->position.y);

   // The header fields are copied, but the table pointers lead to the tables the data itself uses.
   // A change made through them shows in the data, while changing the name below does not.
   ZoneDefinition given = data.getDefinition();
   EXPECT_EQ(&data.territories(), given.territories);
   EXPECT_EQ(&data.dynamicMeshes(), given.dynamicMeshes);
   EXPECT_EQ(&data.particleSystems(), given.particleSystems);
   EXPECT_EQ(9, given.id);
   EXPECT_EQ("Isle", given.name);
   EXPECT_EQ(30, given.soulShards);
   EXPECT_EQ(2, given.level);
   EXPECT_EQ("island1", given.fileName);
   given.name = "changed";
   EXPECT_EQ("Isle", data.getDefinition().name) << "the header is a copy";
}
