// World props on a data root written by tools/makeBattleProps.py: tree
// replicators place the same trees on the host and, once the scripts start
// client replication, on the client of a local game connection; placement
// limits (ellipse, retries, the largest count, all alloweds off); static
// buildings refused by race and game kind, and hidden over the network.
#include "stormgild/ambience/worldProps.h"

#include "../../consoleTestSupport.h"
#include "../../core/consoleCapture.h"
#include "../../fileTestSupport.h"
#include "console/simObjects/simSet.h"
#include "core/resManager.h"
#include "game/connection/gameConnection.h"
#include "game/gameProcess.h"
#include "sceneGraph/sceneGraph.h"
#include "shapes/tsShape.h"
#include "sim/container.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/patria.h"
#include "stormgild/gameserver/match/singlePlayerMission.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

using namespace Thaumarchs;
using namespace Thaumarchs::GameServer;

namespace
{
// The result is held in a std::string of its own, so a later script call cannot change an id that
// a test still uses.
std::string eval(const std::string& text)
{
   return Con::evaluate(text.c_str());
}

// Flat terrain-typed ground at height z over -1000..1000, on one side.
class FlatGround : public SceneObject
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(FlatGround);
   // Gives null when registration fails; SetUp stores the result unchecked, and TearDown skips
   // null entries.
   static FlatGround* make(F32 z, bool client)
   {
      auto* ground = new FlatGround;
      // The terrain bit is what AllowOnTerrain is matched against: with that field off,
      // PlacementLimits expects no trees on this ground.
      ground->mTypeMask |= TerrainObjectType;
      // The flag has to be set before registerObject, because that runs onAdd, which puts the
      // ground into the scene, and by then it must count as a client object.
      if (client)
         ground->mNetFlags |= IsGhost;
      // One unit thick with its top at z: for z = 5 the box spans 4 to 5, and castRay takes the
      // upper face as the surface.
      ground->mObjBox = Box3F(Point3F(-1000, -1000, z - 1), Point3F(1000, 1000, z));
      MatrixF identity;
      ground->setTransform(identity);
      return ground->registerObject() ? ground : (delete ground, nullptr);
   }
   bool onAdd() override
   {
      if (!Parent::onAdd())
         return false;
      addToScene();
      return true;
   }
   // Undoes onAdd in reverse: the ground leaves the scene while the parent class still has it
   // registered.
   void onRemove() override
   {
      removeFromScene();
      Parent::onRemove();
   }
   // Treats the ground as a level plane at the box's top and ignores x and y. A ray from height 10
   // to height 0 over a top of 5 gives t = (10 - 5) / (10 - 0) = 0.5, the fraction of the way from
   // start to end.
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override
   {
      const F32 top = mObjBox.maxExtents.z;
      // A positive product means both ends lie on the same side of the plane. An end exactly on it
      // gives 0 and still counts as a hit, so a level ray lying in the plane needs the second
      // test, or the division below would be 0 / 0.
      if ((start.z - top) * (end.z - top) > 0.0f || start.z == end.z)
         return false;
      info->t = (start.z - top) / (start.z - end.z);
      info->object = this;
      info->normal.set(0.0f, 0.0f, 1.0f);
      return true;
   }
};
IMPLEMENT_CONOBJECT(FlatGround);

// The data root, the working directory and the resource manager are shared by the whole suite; the
// grounds, connections and match belong to one test and are taken down after it.
class WorldPropsTest : public testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      startConsoleAndSimulation();
      TSShape::initStatics();
      root = std::make_unique<TempDir>();
      // Needs python3 on the path. A non-zero exit fails the assertion and leaves this function
      // before the working directory is changed or the resource manager exists.
      const std::string command =
          std::string("python3 ") + THAUM_TOOLS + "/makeBattleProps.py " + root->path();
      ASSERT_EQ(0, std::system(command.c_str()));
      // Saved before the change below so that TearDownTestSuite can go back. The mod path "vexa"
      // is relative, so shapes are found only while the process stands in the data root.
      oldDir = std::filesystem::current_path().string();
      std::filesystem::current_path(root->path());
      ResManager::create();
      // Registered before any test names a .dts file, since the resource manager picks the
      // constructor by extension.
      ResourceManager->registerExtension(".dts", constructTSShape);
      const char* paths[] = {"vexa"};
      ResourceManager->setModPaths(1, paths);
      auto* cleanup = new SimGroup;
      cleanup->registerObject("MissionCleanup");
   }
   static void TearDownTestSuite()
   {
      if (SimObject* cleanup = Sim::findObject("MissionCleanup"))
         cleanup->deleteObject();
      ServerCoupling::destroyInstance();
      stopConsoleAndSimulation();
      ResManager::destroy();
      // Leaves the data root before root is reset, so the process does not stand in a directory
      // that is being given up.
      std::filesystem::current_path(oldDir);
      root.reset();
   }
   void SetUp() override
   {
      // One ground for the host and one for the client, at the same height: each side casts its
      // own rays when it places trees, and the transforms could not match if only one side had
      // ground.
      for (bool client : {false, true})
         made.emplace_back(FlatGround::make(5.0f, client));
   }
   // The connections go first, then the test's own objects, newest first, then whatever the code
   // under test left in MissionCleanup. Objects a test has already deleted show up as null
   // pointers and are skipped.
   void TearDown() override
   {
      if (client)
         client->deleteObject();
      if (host)
         host->deleteObject();
      for (auto it = made.rbegin(); it != made.rend(); ++it)
         if (*it)
            (*it)->deleteObject();
      // Takes the first member until the group is empty, because deleting an object also removes
      // it from its group; a counting index would skip members.
      if (auto* cleanup = dynamic_cast<SimGroup*>(Sim::findObject("MissionCleanup")))
         while (cleanup->size())
            cleanup->at(0)->deleteObject();
      ServerCoupling::destroyInstance();
   }
   fxTreeReplicator* replicator(const std::string& fields)
   {
      // The caller's fields come last, so they can also replace the position or shape file given
      // here.
      const std::string id = eval("return new fxTreeReplicator() { position = \"10 20 0\"; "
                                  "ShapeFile = \"vexa/data/shapes/battle/tree.dts\"; " +
                                  fields + " };");
      auto* object = dynamic_cast<fxTreeReplicator*>(Sim::findObject(id.c_str()));
      if (object)
         made.emplace_back(object);
      return object;
   }
   // Joins a client and a host connection within this process. The assertions only leave this
   // helper, not the calling test. An empty string from connectLocal means success.
   void connect()
   {
      client = new GameConnection;
      ASSERT_TRUE(client->registerObject());
      ASSERT_STREQ("", client->connectLocal());
      host = dynamic_cast<GameConnection*>(NetConnection::getLocalClientConnection());
      ASSERT_TRUE(host);
      // Objects are sent to the client only once ghosting is active; the ten frames let that
      // exchange finish before a test makes its objects.
      host->activateGhosting();
      frames(10);
   }
   // Works only after connect, as it uses both connections. One round is a 32 ms tick.
   void frames(int count)
   {
      for (int i = 0; i < count; ++i)
      {
         Sim::advanceTime(32);
         serverProcess(32);
         clientProcess(32);
         // Gathers the changes made in this tick before the packets are written, so they can
         // travel in the same round. Passing true sends at once instead of waiting for the
         // connection's packet rate.
         NetObject::collapseDirtyList();
         host->checkPacketSend(true);
         client->checkPacketSend(true);
      }
   }
   // The client's copy of a host object, or null while the host has given it no ghost index; call
   // frames first so that the object has had time to arrive.
   template <class T> T* ghostOf(T* served)
   {
      const S32 index = host->getGhostIndex(served);
      return index < 0 ? nullptr : dynamic_cast<T*>(client->resolveGhost(index));
   }
   // Matrix and scale as text, so one comparison covers position, rotation and size;
   // std::to_string rounds to six decimals.
   static std::string transformText(const SceneObject* object)
   {
      const MatrixF& m = object->getTransform();
      std::string text;
      for (U32 i = 0; i < 16; ++i)
         text += std::to_string(m[i]) + " ";
      const Point3F& scale = object->getScale();
      return text + std::to_string(scale.x) + " " + std::to_string(scale.y) + " " +
             std::to_string(scale.z);
   }
   // A match whose player 1 is of race (its user record's; its patria says
   // 3, which does not count), a single-player mission or not.
   void matchWithRace(U8 race, bool singlePlayer)
   {
      Match* match = singlePlayer ? new SinglePlayerMission : new Match;
      ASSERT_TRUE(match->registerObject());
      auto* patria = new Patria;
      ASSERT_TRUE(patria->registerObject());
      patria->mRace = 3;
      MatchPlayer& player = match->addPlayer(1);
      player.mPatria = patria;
      player.mInfo = std::make_shared<UserInfo>();
      player.mInfo->raceCode = race;
      // Buildings made after this call are judged by the new match, which lets one test switch
      // from versus to single player.
      ServerCoupling::getInstance()->setMatch(match);
   }

   static inline std::unique_ptr<TempDir> root;
   static inline std::string oldDir;
   // These pointers turn null when their object is deleted, so a test may delete something listed
   // here itself.
   std::vector<SimObjectPtr<SimObject>> made;
   SimObjectPtr<GameConnection> client;
   SimObjectPtr<GameConnection> host;
};

TEST_F(WorldPropsTest, HostAndClientPlaceTheSameTreesFromTheSameSeed)
{
   connect();
   fxTreeReplicator* served =
       replicator("Seed = 77; ShapeCount = 12; ShapeRotateMax = \"0 0 360\";"
                  " ShapeScaleMin = \"0.5 0.5 0.5\"; ShapeScaleMax = \"2 2 2\";");
   ASSERT_NE(nullptr, served);
   ASSERT_EQ(12u, served->getTrees().size())
       << "with Interactions the host places its trees at once";
   frames(10);
   fxTreeReplicator* ghost = ghostOf(served);
   ASSERT_NE(nullptr, ghost);
   EXPECT_TRUE(ghost->getTrees().empty()) << "a client waits for the scripts";
   {
      ConsoleCapture capture;
      eval("StartClientTreeReplication();");
      EXPECT_EQ("Client Tree Replication Startup has Happened!", capture.all().back().second);
   }
   ASSERT_EQ(12u, ghost->getTrees().size());
   for (U32 i = 0; i < 12; ++i)
   {
      EXPECT_EQ(transformText(served->getTrees()[i]), transformText(ghost->getTrees()[i])) << i;
      EXPECT_TRUE(ghost->getTrees()[i]->isGhost());
      EXPECT_TRUE(served->getTrees()[i]->isLocked());
      EXPECT_NEAR(5.0f, served->getTrees()[i]->getPosition().z, 0.001f) << "on the ground";
   }
   // The trees spread out: not all in one place.
   EXPECT_NE(transformText(served->getTrees()[0]), transformText(served->getTrees()[1]));

   // An edit on the host places the client's trees anew.
   const std::vector<std::string> before = {transformText(ghost->getTrees()[3])};
   eval(std::string(served->getIdString()) + ".Seed = 78;");
   // The assignment from script is followed by this call by hand, which completes the edit; the
   // frames after it carry the new seed to the ghost.
   served->afterFieldEdit();
   frames(5);
   EXPECT_NE(before[0], transformText(ghost->getTrees()[3]));
   ASSERT_EQ(12u, ghost->getTrees().size());
   EXPECT_EQ(transformText(served->getTrees()[3]), transformText(ghost->getTrees()[3]));
   served->deleteObject();
   frames(5);
}

TEST_F(WorldPropsTest, PlacementLimits)
{
   // Equal inner and outer radii: an ellipse around the replicator.
   fxTreeReplicator* ring =
       replicator("InnerRadiusX = 30; OuterRadiusX = 30; InnerRadiusY = 10; OuterRadiusY = 10;");
   ASSERT_NE(nullptr, ring);
   for (fxTreeReplicatedStatic* tree : ring->getTrees())
   {
      const Point3F p = tree->getPosition();
      // Offsets from the replicator at (10, 20), divided by the radii, so a point on the ellipse
      // gives 1: (40, 20) gives 1 + 0.
      const F32 dx = (p.x - 10.0f) / 30.0f, dy = (p.y - 20.0f) / 10.0f;
      EXPECT_NEAR(1.0f, dx * dx + dy * dy, 0.001f);
   }
   // No ShapeCount was given, so this also pins the default of 10.
   EXPECT_EQ(10u, ring->getTrees().size());

   // No retries still tries once (the count is raised with a warning); when
   // no try can succeed the placement still ends, one warning a tree.
   fxTreeReplicator* once = replicator("ShapeRetries = 0; ShapeCount = 3;");
   EXPECT_EQ(3u, once->getTrees().size());
   // Starts after the replicator above, so its warning about the raised retry count is not among
   // those expected below.
   ConsoleCapture capture;
   fxTreeReplicator* steep = replicator("ShapeRetries = -5; ShapeCount = 2; AllowOnTerrain = 0;");
   EXPECT_TRUE(steep->getTrees().empty());
   const std::string unplaced =
       "[] - Could not find satisfactory position for shape 'vexa/data/shapes/battle/tree.dts' on Server!";
   EXPECT_EQ((std::vector<std::string>{"[] - ShapeRetries -5 gives no attempt; each copy gets 1.", unplaced,
                                       unplaced}),
             capture.warnings());

   // Too large a count places nothing at all; it is not cut down to the limit.
   fxTreeReplicator* many = replicator("ShapeCount = 10001;");
   EXPECT_TRUE(many->getTrees().empty());
   fxTreeReplicator* none =
       replicator("AllowOnTerrain = 0; AllowOnInteriors = 0; AllowOnStatics = 0;");
   EXPECT_TRUE(none->getTrees().empty());
   fxTreeReplicator* hidden = replicator("HideReplications = 1;");
   EXPECT_TRUE(hidden->getTrees().empty());
   // Unlike the case with every surface off, interiors and statics are still allowed here, but
   // only terrain lies below, so all three tries fail.
   fxTreeReplicator* offGround =
       replicator("AllowOnTerrain = 0; ShapeCount = 1; ShapeRetries = 3;");
   EXPECT_TRUE(offGround->getTrees().empty());
}

TEST_F(WorldPropsTest, BuildingsFollowTheTeamsRaceAndTheGameKind)
{
   const char* shape = "vexa/data/shapes/battle/building.dts";
   // Tells whether the building was accepted: a refused one leaves $b without an object to find.
   // The capture keeps the refusal's messages off the console.
   auto build = [&](S32 team, S32 race, S32 single, S32 multi)
   {
      ConsoleCapture capture;
      eval("$b = new StaticBuilding() { shapeName = \"" + std::string(shape) +
           "\"; team = " + std::to_string(team) + "; race = " + std::to_string(race) +
           "; useInSinglePlayer = " + std::to_string(single) +
           "; useInMultiPlayer = " + std::to_string(multi) + "; };");
      auto* building = dynamic_cast<StaticBuilding*>(Sim::findObject(Con::getVariable("$b")));
      if (building)
         made.emplace_back(building);
      return building != nullptr;
   };
   // Team 0 is player 1 in these cases, so its race is 1; team 5 has no player behind it.
   matchWithRace(1, false);
   EXPECT_FALSE(build(0, 2, 1, 1)) << "race 2 on a race-1 team";
   EXPECT_TRUE(build(0, 1, 1, 1));
   EXPECT_TRUE(build(0, 0, 1, 1)) << "race 0: any";
   EXPECT_FALSE(build(5, 1, 1, 1)) << "no player for the team";
   EXPECT_FALSE(build(0, 0, 1, 0)) << "not in versus matches";
   matchWithRace(1, true);
   EXPECT_FALSE(build(0, 0, 0, 1)) << "not in single-player missions";
   EXPECT_TRUE(build(0, 0, 1, 0));

   ConsoleCapture capture;
   matchWithRace(1, false);
   EXPECT_EQ(nullptr,
             StaticBuilding::create(Point3F(0, 0, 0), "vexa/data/shapes/battle/nothing.dts",
                                    Point3F(1, 1, 1), Point3F(0, 0, 0), false));
   EXPECT_EQ(
       "Error, could not register StaticBuilding with shape vexa/data/shapes/battle/nothing.dts",
       capture.errors().back());
   StaticBuilding* placed = StaticBuilding::create(Point3F(1, 2, 3), shape, Point3F(2, 2, 2),
                                                   Point3F(0, 0, 1.5f), false);
   ASSERT_NE(nullptr, placed);
   // Membership matters for ownership: the building is not in made, and TearDown deletes it by
   // emptying this group.
   EXPECT_TRUE(dynamic_cast<SimGroup*>(Sim::findObject("MissionCleanup"))->isMember(placed));
   EXPECT_EQ(Point3F(1, 2, 3), placed->getPosition());
   EXPECT_TRUE(placed->isPlayingIdle());
}

TEST_F(WorldPropsTest, HidingABuildingOnTheHostHidesItOnTheClient)
{
   connect();
   StaticBuilding* building =
       StaticBuilding::create(Point3F(0, 0, 5), "vexa/data/shapes/battle/building.dts",
                              Point3F(1, 1, 1), Point3F(0, 0, 0), false);
   ASSERT_NE(nullptr, building);
   frames(10);
   StaticBuilding* ghost = ghostOf(building);
   ASSERT_NE(nullptr, ghost);
   EXPECT_FALSE(ghost->isBuildingHidden());
   EXPECT_TRUE(ghost->isPlayingIdle());
   building->setHidden(true);
   EXPECT_TRUE(building->isHidden());
   frames(5);
   EXPECT_TRUE(ghost->isBuildingHidden());
   EXPECT_TRUE(ghost->isHidden());
   // Hiding takes the ghost out of its container but does not delete it, so the same pointer is
   // good for the checks after it is shown again.
   EXPECT_EQ(nullptr, ghost->getContainer()) << "out of the scene";
   building->setHidden(false);
   frames(5);
   EXPECT_FALSE(ghost->isBuildingHidden());
   EXPECT_NE(nullptr, ghost->getContainer());
}

TEST_F(WorldPropsTest, TreesSkipReflectionPassesUnlessAsked)
{
   // The test installs its own client scene in this global, so none may be there already.
   ASSERT_EQ(nullptr, gClientSceneGraph);
   EXPECT_TRUE(Tree::drawsInCurrentPass()) << "no client scene: no reflection pass";
   gClientSceneGraph = new SceneGraph(true);
   EXPECT_TRUE(Tree::drawsInCurrentPass());
   gClientSceneGraph->setReflectPass(true);
   EXPECT_FALSE(Tree::drawsInCurrentPass());
   Con::setIntVariable("$pref::Tree::RenderInReflectPass", 1);
   EXPECT_TRUE(Tree::drawsInCurrentPass());
   // Console variables outlast the test, so the preference is put back to 0 for those that follow.
   Con::setIntVariable("$pref::Tree::RenderInReflectPass", 0);
   delete gClientSceneGraph;
   // Cleared after the delete, since drawsInCurrentPass takes null to mean that there is no client
   // scene.
   gClientSceneGraph = nullptr;
}
} // namespace
