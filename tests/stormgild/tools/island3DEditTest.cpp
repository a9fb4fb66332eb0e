// The island editor's island shape on the lobby's island scene (seven
// territories 0 to 6, their joints at (0, 0), x -40, 0, 40 by y 20 and -20):
// the tint of every flag combination, toggled highlights, the preview that
// leaves the other tints, the selection and the territories near one.
#include "stormgild/tools/island/island3DEdit.h"

#include "../lobby/island/islandWorld.h"

#include "gfx/materials/matInstance.h"

#include <cmath>

using namespace Thaumarchs;

namespace
{
using Ids = std::vector<S32>;

// The tests drive an island shape through selection, highlight, hover and preview calls and then
// read two results: the flags kept for each territory and the colour override on its material.
// Outside preview the override follows from the flags through tintFor, so both must agree after
// every call. In preview the flags still change while the tints stand still, and leaving it brings
// the tints up to date. The fixture's keep takes over each registered island.
class Island3DEditTest : public IslandWorld
{
protected:
   // The fields are set before the island is registered. An island that fails to register never
   // reaches keep, so it is deleted here and the caller gets null, which each test checks first.
   Island3DEdit* makeIsland()
   {
      auto* island = new Island3DEdit;
      island->setStaticField("shapeName", IslandShape);
      island->setStaticField("position", "0 0 0");
      if (!island->registerObject())
      {
         delete island;
         return nullptr;
      }
      return keep(island);
   }
   // Reads the colour the material would be drawn with, not the flags behind it. A territory
   // without a material is reported as a failure and yields a default colour, so a loop over the
   // ids can go on.
   static ColorF tintOf(Island3DEdit* island, S32 id)
   {
      MatInstance* material = island->getMaterialInstance(id);
      EXPECT_NE(nullptr, material) << id;
      return material ? material->getColourOverride() : ColorF();
   }
   // The tint and the material's colour are different types with different member names, so the
   // channels are compared one by one.
   static void expectTint(const Island3DEdit::Tint& expected, const ColorF& actual, const std::string& what)
   {
      EXPECT_NEAR(expected.r, actual.red, 1e-6) << what;
      EXPECT_NEAR(expected.g, actual.green, 1e-6) << what;
      EXPECT_NEAR(expected.b, actual.blue, 1e-6) << what;
      EXPECT_NEAR(expected.alpha, actual.alpha, 1e-6) << what;
   }
};
} // namespace

TEST(Island3DEditColours, EveryFlagCombinationHasItsTint)
{
   // Flags: hovered 1, highlighted 2, unavailable 4, selected 8.
   const struct
   {
      // The flags add up, so 10 is selected 8 plus highlighted 2. Grey covers the unavailable ones
      // that are not highlighted (4, 5, 12, 13), whatever else is set. Selected and highlighted
      // together give the same orange in 10, 11, 14 and 15, while 3, hovered and highlighted
      // without selection, is the more opaque orange.
      U32 flags;
      Island3DEdit::Tint tint;
   } cases[] = {
       {0, {0.0f, 0.0f, 0.0f, 0.0f}},  {1, {1.0f, 1.0f, 0.0f, 0.6f}},  {2, {1.0f, 0.5f, 0.0f, 0.6f}},
       {3, {1.0f, 0.5f, 0.0f, 0.8f}},  {4, {0.5f, 0.5f, 0.5f, 0.7f}},  {5, {0.5f, 0.5f, 0.5f, 0.7f}},
       {6, {1.0f, 0.0f, 1.0f, 0.5f}},  {7, {1.0f, 0.5f, 1.0f, 0.5f}},  {8, {0.0f, 1.0f, 0.0f, 0.6f}},
       {9, {0.0f, 0.5f, 1.0f, 0.1f}},  {10, {1.0f, 0.5f, 0.0f, 0.6f}}, {11, {1.0f, 0.5f, 0.0f, 0.6f}},
       {12, {0.5f, 0.5f, 0.5f, 0.7f}}, {13, {0.5f, 0.5f, 0.5f, 0.7f}}, {14, {1.0f, 0.5f, 0.0f, 0.6f}},
       {15, {1.0f, 0.5f, 0.0f, 0.6f}},
   };
   for (const auto& c : cases)
   {
      // tintFor is static and depends on the flags alone, so this test needs no island scene.
      const Island3DEdit::Tint tint = Island3DEdit::tintFor(c.flags);
      const std::string what = "flags " + std::to_string(c.flags);
      EXPECT_FLOAT_EQ(c.tint.r, tint.r) << what;
      EXPECT_FLOAT_EQ(c.tint.g, tint.g) << what;
      EXPECT_FLOAT_EQ(c.tint.b, tint.b) << what;
      EXPECT_FLOAT_EQ(c.tint.alpha, tint.alpha) << what;
   }
}

TEST_F(Island3DEditTest, TheIslandsMaterialsTakeTheTintsOfTheirFlags)
{
   Island3DEdit* island = makeIsland();
   ASSERT_NE(nullptr, island);
   EXPECT_EQ((Ids{0, 1, 2, 3, 4, 5, 6}), island->getTerritoryIds());
   // Selecting 3 later takes the selection from 1, which ends at 0. Territory 3 gets 8 and then 2,
   // making 10, and 4 gets 1 and then 2, making 3.
   island->selectTerritory(1);
   island->highlightTerritory(2);
   island->selectTerritory(3);
   island->highlightTerritory(3);
   island->setHoverTerritory(4);
   island->highlightTerritory(4);
   const U32 expected[] = {0, 0, 2, 10, 3, 0, 0};
   for (S32 id = 0; id < 7; ++id)
   {
      EXPECT_EQ(expected[id], island->getEditFlags(id)) << id;
      expectTint(Island3DEdit::tintFor(expected[id]), tintOf(island, id), "territory " + std::to_string(id));
   }
   // Selected and hovered.
   island->setHoverTerritory(3);
   // The second highlight of 3 switches its flag off: 10 loses 2 and gains 1 for the hover, which
   // leaves 9.
   island->highlightTerritory(3);
   EXPECT_EQ(9u, island->getEditFlags(3));
   expectTint({0.0f, 0.5f, 1.0f, 0.1f}, tintOf(island, 3), "selected and hovered");
   // An id the island does not have reads as no flags.
   EXPECT_EQ(0u, island->getEditFlags(42));
}

TEST_F(Island3DEditTest, HighlightingTogglesOneTerritoryAndKeepsTheOthers)
{
   Island3DEdit* island = makeIsland();
   ASSERT_NE(nullptr, island);
   island->highlightTerritory(2);
   island->highlightTerritory(5);
   EXPECT_EQ((Ids{2, 5}), island->getHighlightedTerritories());
   // The qualified call bypasses the editor's own version: the base class answers with the last
   // highlight, the editor with the territory that carries flag 8.
   EXPECT_EQ(5, island->Island3D::getSelectedTerritory()) << "the last highlighted";
   island->highlightTerritory(2);
   EXPECT_EQ((Ids{5}), island->getHighlightedTerritories());
   EXPECT_TRUE(island->isHighlighted(5));
   EXPECT_FALSE(island->isHighlighted(2));
   // 2 is added after 5 and still comes first, as the list is in order of id and not of
   // highlighting.
   island->highlightTerritory(2);
   island->highlightTerritory(42); // no such territory: nothing changes
   EXPECT_EQ((Ids{2, 5}), island->getHighlightedTerritories());
   island->clearHighlights();
   EXPECT_EQ(Ids{}, island->getHighlightedTerritories());

   // The lobby's island keeps one highlight.
   auto* lobby = new Island3D;
   lobby->setStaticField("shapeName", IslandShape);
   ASSERT_TRUE(lobby->registerObject());
   keep(lobby);
   // Here a new highlight replaces the old one, and repeating it on 5 leaves it on where the
   // editor's island would switch it off.
   lobby->highlightTerritory(2);
   lobby->highlightTerritory(5);
   lobby->highlightTerritory(5);
   EXPECT_FALSE(lobby->isTerritorySelected(2));
   EXPECT_TRUE(lobby->isTerritorySelected(5));
}

TEST_F(Island3DEditTest, PreviewDarkensItsTerritoriesAndLeavesTheOthersTints)
{
   Island3DEdit* island = makeIsland();
   ASSERT_NE(nullptr, island);
   island->selectTerritory(6);
   island->setHoverTerritory(1); // 1 yellow, 6 green
   island->setPreview(true, {2, 3});
   EXPECT_TRUE(island->isPreview());
   // The preview's tint is black at half opacity. It differs from the tint of flags 0, which is
   // also black but fully transparent.
   const Island3DEdit::Tint dark = {0.0f, 0.0f, 0.0f, 0.5f};
   const Island3DEdit::Tint before[] = {Island3DEdit::tintFor(0), Island3DEdit::tintFor(1), dark, dark,
                                        Island3DEdit::tintFor(0), Island3DEdit::tintFor(0), Island3DEdit::tintFor(8)};
   for (S32 id = 0; id < 7; ++id)
      expectTint(before[id], tintOf(island, id), "preview, territory " + std::to_string(id));
   // Hover, cleared highlights and refreshes change no tint in preview.
   island->setHoverTerritory(4);
   island->clearHighlights();
   island->refreshTerritoryColours();
   for (S32 id = 0; id < 7; ++id)
      expectTint(before[id], tintOf(island, id), "still, territory " + std::to_string(id));
   // Leaving preview computes the tints from the current flags: 4 turns yellow from the hover set
   // meanwhile, and 2 is plain because the list passed here is ignored.
   island->setPreview(false, {2});
   EXPECT_FALSE(island->isPreview());
   EXPECT_EQ(Ids{}, island->getHighlightedTerritories()) << "ids count only in preview";
   expectTint(Island3DEdit::tintFor(1), tintOf(island, 4), "hovered");
   expectTint(Island3DEdit::tintFor(0), tintOf(island, 2), "plain again");
}

TEST_F(Island3DEditTest, SelectionIsOneTerritoryOrNone)
{
   Island3DEdit* island = makeIsland();
   ASSERT_NE(nullptr, island);
   EXPECT_EQ(-1, island->getSelectedTerritory());
   EXPECT_FALSE(island->hasPlainSelection());
   island->selectTerritory(3);
   EXPECT_EQ(3, island->getSelectedTerritory());
   // A plain selection is a selected territory that may be hovered but not highlighted: 8 and 9
   // pass, 11 does not.
   EXPECT_TRUE(island->hasPlainSelection()) << "flags 8";
   island->setHoverTerritory(3);
   EXPECT_TRUE(island->hasPlainSelection()) << "flags 9";
   island->highlightTerritory(3);
   EXPECT_FALSE(island->hasPlainSelection()) << "flags 11";
   island->selectTerritory(4);
   EXPECT_EQ(4, island->getSelectedTerritory());
   // Losing the selection takes only the 8 from 11, so hover and highlight remain as 3.
   EXPECT_EQ(3u, island->getEditFlags(3));
   // A missed pick's id, and an id no territory has, select none.
   for (S32 none : {-1, 7, 1000})
   {
      // Selecting 2 before each try makes sure that the -1 comes from the call that follows. 7 is
      // the first id past the last territory.
      island->selectTerritory(2);
      island->selectTerritory(none);
      EXPECT_EQ(-1, island->getSelectedTerritory()) << none;
   }
}

TEST_F(Island3DEditTest, NearbyTerritoriesIncludeTheDistanceAndNeverTheTerritoryItself)
{
   Island3DEdit* island = makeIsland();
   ASSERT_NE(nullptr, island);
   // The joints stand on the ground: x and y are the tiles' centres, the
   // heights differ a little (2 to 5 is a little under 2 to 1, 2 to 3 over).
   EXPECT_EQ(Point2F(-40.0f, 20.0f), Point2F(island->getNodePosition(1).x, island->getNodePosition(1).y));
   const Point3F from = island->getNodePosition(2), to = island->getNodePosition(1);
   // The limit is measured on the shape instead of written as 40, because the heights add a little
   // to it and the cases below need the exact value.
   const F32 toOne = (to - from).len();
   EXPECT_NEAR(40.0f, toOne, 0.01f);
   EXPECT_EQ(toOne, island->getTerritoryDistance(2, 1));
   // nextafter gives the largest float below the distance, which drops 1 from the list and so
   // shows that the limit itself counts. At 45, territory 0 reaches the corners (40 across and 20
   // up make about 44.7), while 2 does not reach 4 (40 and 40 make about 56.6). Distance 0 gives
   // an empty list, not the territory itself.
   const struct
   {
      S32 id;
      F32 distance;
      Ids near;
   } cases[] = {
       {2, toOne, {0, 1, 5}},      {2, std::nextafter(toOne, 0.0f), {0, 5}}, {2, 45.0f, {0, 1, 3, 5}},
       {2, 1000.0f, {0, 1, 3, 4, 5, 6}}, {2, 0.0f, {}},                  {4, 45.0f, {0, 1, 5}},
       {0, 45.0f, {1, 2, 3, 4, 5, 6}},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.near, island->findNearbyTerritories(c.id, c.distance)) << c.id << " within " << c.distance;
}
