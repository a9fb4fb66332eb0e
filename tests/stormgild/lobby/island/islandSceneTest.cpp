// The lobby's island scene objects on the shapes of tools/makeIslandShapes.py:
// territory nodes from the materials, joints and their positions, the
// colour table of the node flags, ray casts reporting the territory key,
// the underside that rays pass through with the sea it brings, and the
// "hidden" island.
#include "stormgild/gui/lobby/island/island3D.h"

#include "islandWorld.h"

#include "gfx/materials/matInstance.h"
#include "sim/container.h"
#include "stormgild/gui/lobby/island/lobbyRenderWindow.h"
#include "stormgild/gameserver/worldMap/patriaMap.h"

using namespace Thaumarchs;

namespace
{
// Objects handed to keep() are deleted after each test, while the console, the simulation and the
// generated shapes last for the whole suite. An island left behind would still be hit by the next
// test's rays.
class IslandSceneTest : public IslandWorld
{
protected:
   // Gives null when registration fails, so callers assert on the result before they use it.
   Island3D* makeIsland(const char* shape = IslandShape)
   {
      auto* island = new Island3D;
      island->setStaticField("shapeName", shape);
      island->setStaticField("position", "0 0 0");
      if (!island->registerObject())
      {
         // An object that failed to register is not in the simulation, so it is freed with plain
         // delete and never reaches keep().
         delete island;
         return nullptr;
      }
      return keep(island);
   }
   // The key a ray straight down at (x, y) hits, -1 for none.
   static S32 keyBelow(F32 x, F32 y) { return keyAlong(Point3F(x, y, 50.0f), Point3F(x, y, -100.0f)); }
   // The territory key travels in RayInfo's face field. On a miss the result is -1 and point is
   // left unwritten.
   static S32 keyAlong(const Point3F& start, const Point3F& end, Point3F* point = nullptr)
   {
      RayInfo hit;
      if (!gClientContainer.castRay(start, end, 1u, &hit))
         return -1;
      if (point)
         *point = hit.point;
      return hit.face;
   }
};

// The text in what names the failing case, since several loops share this helper.
void expectColour(const ColorF& expected, const ColorF& actual, const std::string& what)
{
   EXPECT_NEAR(expected.red, actual.red, 1e-6) << what;
   EXPECT_NEAR(expected.green, actual.green, 1e-6) << what;
   EXPECT_NEAR(expected.blue, actual.blue, 1e-6) << what;
   EXPECT_NEAR(expected.alpha, actual.alpha, 1e-6) << what;
}
} // namespace

TEST(IslandNames, JointsAndJointShapes)
{
   // The joint number is read after the first underscore and stops at the first non-digit: "a_7_9"
   // gives 7, not 9. No underscore gives -1, while an underscore with nothing behind it gives 0.
   const std::pair<const char*, const char*> joints[] = {
       {"field_12", "joint12"}, {"field_0", "joint0"}, {"plain", "joint-1"}, {"a_7_9", "joint7"}, {"x_", "joint0"}};
   for (const auto& [material, joint] : joints)
      EXPECT_EQ(joint, jointNameForMaterial(material)) << material;
   // "Nodes" goes in before the ending, which is matched whatever its case and kept as written.
   EXPECT_EQ("vexa/data/islands/pve/patriaNodes.dts", jointShapeNameFor("vexa/data/islands/pve/patria.dts"));
   EXPECT_EQ("aNodes.DTS", jointShapeNameFor("a.DTS"));
   // Short names and other endings take "Nodes" at the end.
   EXPECT_EQ("dtsNodes", jointShapeNameFor("dts"));
   EXPECT_EQ("xNodes", jointShapeNameFor("x"));
   EXPECT_EQ("island.difNodes", jointShapeNameFor("island.dif"));
}

TEST(IslandColours, EveryFlagSetHasItsColourAndWeight)
{
   const ColorF custom(0.2f, 0.4f, 0.6f, 0.8f);
   const ColorF grey(0.5f, 0.5f, 0.5f, 0.7f);
   struct Case
   {
      U32 flags; // H 1, S 2, U 4, C 8
      ColorF colour;
      F32 weight;
   };
   // Hover on a selected territory adds 0.1 to the alpha (0.3 becomes 0.4). A custom colour with
   // hover alone gains 0.1 in each channel and takes alpha 0.35; with selection it keeps its
   // channels and takes only the alpha. Once U joins C, the custom colour stands unchanged. The
   // weight is 1 just for U without C, flags 4 to 7.
   const Case cases[] = {
       {0, ColorF(0, 0, 0, 0), 0},
       {1, ColorF(1, 1, 0, 0.1f), 0},
       {2, ColorF(1, 0.5f, 0, 0.3f), 0},
       {3, ColorF(1, 0.5f, 0, 0.4f), 0},
       {4, grey, 1},
       {5, grey, 1},
       {6, ColorF(1, 0, 1, 0.5f), 1},
       {7, ColorF(1, 0.5f, 1, 0.5f), 1},
       {8, custom, 0},
       {9, ColorF(0.3f, 0.5f, 0.7f, 0.35f), 0},
       {10, ColorF(0.2f, 0.4f, 0.6f, 0.35f), 0},
       {11, ColorF(0.2f, 0.4f, 0.6f, 0.35f), 0},
       {12, custom, 0},
       {13, custom, 0},
       {14, custom, 0},
       {15, custom, 0},
   };
   for (const Case& c : cases)
   {
      const TerritoryLook look = territoryLook(c.flags, custom);
      expectColour(c.colour, look.colour, "flags " + std::to_string(c.flags));
      EXPECT_FLOAT_EQ(c.weight, look.weight) << "flags " << c.flags;
   }
}

TEST_F(IslandSceneTest, NodesJointsAndMaterialOverrides)
{
   // The capture has to start before the island is made, because missing joints are logged while
   // it registers.
   ConsoleCapture capture;
   Island3D* island = makeIsland();
   ASSERT_NE(nullptr, island);
   // Every material has its joint (the tests load no textures).
   for (const std::string& error : capture.errors())
      EXPECT_EQ(std::string::npos, error.find("Missing")) << error;
   // The seven nodes are keys 0 to 6, one for each field material.
   EXPECT_EQ(7, island->getNodeCount());
   EXPECT_EQ(1, island->getSelectedTerritory());
   const F32* params = island->getAnimParams();
   EXPECT_EQ((std::vector<F32>{0, 0, 4, 8}), std::vector<F32>(params, params + 4));
   ASSERT_NE(nullptr, island->getJointShape());
   EXPECT_STREQ("vexa/data/islands/pve/patriaNodes.dts", island->getJointShape()->mShapeName);
   for (S32 key = 0; key < 7; key++)
   {
      MatInstance* material = island->getMaterialInstance(key);
      ASSERT_NE(nullptr, material) << key;
      // Territory 1 already counts as selected here, yet its override is the same opaque black as
      // the others: the colour table is first applied by a later change of selection or hover.
      EXPECT_TRUE(material->hasWeightOverride());
      EXPECT_FLOAT_EQ(0.0f, material->getWeightOverride());
      expectColour(ColorF(0, 0, 0, 1), material->getColourOverride(), "after onAdd");
   }
   // Indexed by key: 0 is the middle, 1 to 3 the row at y 20, 4 to 6 the row at y -20. Only x and
   // y are compared.
   const Point3F centres[] = {{0, 0, 0}, {-40, 20, 0}, {0, 20, 0}, {40, 20, 0}, {-40, -20, 0}, {0, -20, 0}, {40, -20, 0}};
   for (S32 key = 0; key < 7; key++)
   {
      const Point3F at = island->getNodePosition(key);
      EXPECT_NEAR(centres[key].x, at.x, 1e-4) << key;
      EXPECT_NEAR(centres[key].y, at.y, 1e-4) << key;
   }

   // Both flags on key 2 make 3, alpha 0.4; clearing the hover leaves 2, alpha 0.3. Key 1 lost its
   // initial selection on the way, so it falls to the fully transparent colour of flags 0.
   island->setSelectedTerritory(2);
   island->setHoverTerritory(2);
   EXPECT_TRUE(island->isTerritorySelected(2));
   expectColour(ColorF(1, 0.5f, 0, 0.4f), island->getMaterialInstance(2)->getColourOverride(), "hover + select");
   island->clearHover();
   expectColour(ColorF(1, 0.5f, 0, 0.3f), island->getMaterialInstance(2)->getColourOverride(), "select");
   expectColour(ColorF(0, 0, 0, 0), island->getMaterialInstance(1)->getColourOverride(), "plain");

   // A key without a node clears every selection but is recorded.
   island->setSelectedTerritory(42);
   EXPECT_EQ(42, island->getSelectedTerritory());
   EXPECT_FALSE(island->isTerritorySelected(2));
   EXPECT_FALSE(island->isTerritorySelected(42));

   // A custom colour wins over the grey of an unavailable territory.
   GameServer::PatriaMapZone zone;
   // Territories 1 and 2 are open, 3 is listed but disabled, and 0, 4, 5 and 6 are absent from the
   // zone. Disabled and absent ones must both end up unavailable.
   for (S32 id : {1, 2, 3})
   {
      auto territory = std::make_shared<GameServer::PatriaMapTerritory>();
      territory->id = id;
      territory->isEnabled = id != 3;
      zone.territories[id] = territory;
   }
   island->disableMissingTerritories(zone);
   for (S32 key : {0, 3, 4, 5, 6})
   {
      EXPECT_TRUE(island->getNodes().at(key).flags & TerritoryNode::Unavailable) << key;
      expectColour(Island3D::UnavailableGrey, island->getMaterialInstance(key)->getColourOverride(), "grey");
   }
   EXPECT_FALSE(island->getNodes().at(2).flags & TerritoryNode::Unavailable);
   // With the hover set below, key 3 carries flags 1 + 4 + 8 = 13, which shows the custom colour
   // without the hover's brightening.
   island->setTerritoryColour(3, ColorF(0.1f, 0.2f, 0.3f, 0.9f));
   island->setHoverTerritory(3);
   expectColour(ColorF(0.1f, 0.2f, 0.3f, 0.9f), island->getMaterialInstance(3)->getColourOverride(), "custom");
   EXPECT_FLOAT_EQ(0.0f, island->getMaterialInstance(3)->getWeightOverride());
   // Without the custom colour flags 5 remain, hover and unavailable, so grey and weight 1 return
   // although the hover is still set.
   island->clearTerritoryColour(3);
   island->refreshColours();
   expectColour(Island3D::UnavailableGrey, island->getMaterialInstance(3)->getColourOverride(), "hovered grey");
   EXPECT_FLOAT_EQ(1.0f, island->getMaterialInstance(3)->getWeightOverride());
}

TEST_F(IslandSceneTest, RaysReportTheTerritoryKeyAndPassTheUnderside)
{
   Island3D* island = makeIsland();
   ASSERT_NE(nullptr, island);
   auto* bottom = new IslandBottom;
   bottom->setStaticField("shapeName", "vexa/data/islands/pve/patriaBottom.dts");
   ASSERT_TRUE(bottom->registerObject());
   keep(bottom);
   // Under the island, through its underside, a ray finds nothing.
   RayInfo below;
   // The mask takes every object type, so the miss comes from the shapes themselves and not from
   // filtering.
   EXPECT_FALSE(gClientContainer.castRay(Point3F(0, 0, -10), Point3F(0, 0, -100), ~0u, &below));

   // Most points lie off the tile centres: (45, 25) is 5 units from the centre of territory 3 on
   // both axes.
   const std::pair<Point2F, S32> probes[] = {{{-40, 20}, 1}, {{0, 20}, 2}, {{45, 25}, 3},
                                             {{-30, -10}, 4}, {{5, -35}, 5}, {{55, -5}, 6}};
   for (const auto& [at, key] : probes)
   {
      Point3F ground;
      EXPECT_EQ(key, keyAlong(Point3F(at.x, at.y, 50.0f), Point3F(at.x, at.y, -100.0f), &ground))
          << at.x << "," << at.y;
      // Slanted as the lobby's camera looks, the ray meets the hills where
      // they are drawn, not a hull of them.
      const Point3F back(0.0f, -60.0f, 50.0f);
      Point3F slanted;
      EXPECT_EQ(key, keyAlong(ground + back, ground - back, &slanted)) << at.x << "," << at.y;
      EXPECT_LT((slanted - ground).len(), 0.01f) << at.x << "," << at.y;
   }
   EXPECT_EQ(-1, keyBelow(100.0f, 0.0f));
   // The joint shape takes no rays.
   RayInfo hit;
   // This is the centre of territory 2, where its joint lies as well, so the object hit tells the
   // island from its joint shape.
   EXPECT_TRUE(gClientContainer.castRay(Point3F(0, 20, 50), Point3F(0, 20, -100), 1u, &hit));
   EXPECT_EQ(island, hit.object);

   // The field name goes through the string table because the console compares field names by
   // their interned pointers. The same ray found territory 2 before.
   island->setDataField(StringTable::insert("hidden"), nullptr, "true");
   EXPECT_EQ(-1, keyBelow(0.0f, 20.0f));
}

TEST_F(IslandSceneTest, TheShoreBringsTheSeaWhichPicksPass)
{
   // The lambda returns a value, so it uses EXPECT_TRUE; gtest's ASSERT macros work only in
   // functions returning void.
   const auto makeBottom = [this](const char* position)
   {
      auto* bottom = new IslandBottom;
      bottom->setStaticField("shapeName", "vexa/data/islands/pve/patriaBottom.dts");
      bottom->setStaticField("position", position);
      EXPECT_TRUE(bottom->registerObject());
      return keep(bottom);
   };
   // Without the water's materials there is no sea.
   EXPECT_EQ(nullptr, makeBottom("0 0 0")->getWater());
   // Deletes the underside without a sea before the next one is made. The fixture's own call later
   // is harmless, as the list is emptied here.
   TearDown();

   // These must exist before the underside is made, or it gets no sea, as just shown.
   for (const char* name : IslandBottom::WaterMaterialNames)
      Con::evaluatef("new CustomMaterial(%s) {};", name);
   IslandBottom* bottom = makeBottom("10 -5 0");
   // A SimObjectPtr turns null when its object is deleted, which the check after deleting the
   // underside relies on.
   SimObjectPtr<WaterBlock> water = bottom->getWater();
   ASSERT_TRUE(water);
   EXPECT_TRUE(water->isGhost());
   EXPECT_FALSE(water->isScopeable());
   EXPECT_NEAR(0.0f, (water->getPosition() - Point3F(10, -5, 0)).len(), 1e-4);
   EXPECT_FLOAT_EQ(IslandBottom::SeaSize, water->getScale().x);
   EXPECT_FLOAT_EQ(IslandBottom::SeaSize, water->getScale().y);
   // Far off the island a ray meets the sea, a pick of the lobby's view
   // does not.
   RayInfo hit;
   ASSERT_TRUE(gClientContainer.castRay(Point3F(300, 0, 50), Point3F(300, 0, -50), ~0u, &hit));
   EXPECT_EQ(static_cast<SceneObject*>(water), hit.object);
   EXPECT_FALSE(gClientContainer.castRay(Point3F(300, 0, 50), Point3F(300, 0, -50), LobbyRenderWindow::PickMask,
                                         &hit));
   // The underside owns its sea and takes it along. The list of kept objects holds SimObjectPtrs
   // too, so TearDown skips this one.
   bottom->deleteObject();
   EXPECT_FALSE(water);
   // The materials outlive a test unless deleted, and later undersides in the suite would then
   // bring a sea.
   for (const char* name : IslandBottom::WaterMaterialNames)
      Con::evaluatef("%s.delete();", name);
}

TEST_F(IslandSceneTest, AnIslandWithoutJointsLogsThemAndAnswersTheOrigin)
{
   ConsoleCapture capture;
   // The underside's single material "earth" has no number and no joint shape.
   Island3D* island = makeIsland("vexa/data/islands/pve/patriaBottom.dts");
   ASSERT_NE(nullptr, island);
   EXPECT_EQ(1, island->getNodeCount());
   // Only the last error is compared, since others may come before it. This is a copy, so the
   // missing node logged below does not show in it.
   const std::vector<std::string> errors = capture.errors();
   ASSERT_FALSE(errors.empty());
   EXPECT_EQ("Missing joint: joint-1", errors.back());
   const Point3F at = island->getNodePosition(0);
   EXPECT_FLOAT_EQ(0.0f, at.len());
   EXPECT_EQ("Missing node: 0", capture.errors().back());
}
