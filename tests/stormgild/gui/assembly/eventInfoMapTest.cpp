// The event information of a mission and the battle map of any other
// match: texts from the match, names from the game server shown as text,
// pictures from it only when they are plain file names below the mod
// paths, and the markers of the strategic locations on the minimap.
#include "assemblyPaneSupport.h"

#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/battle/actionPointLocation.h"
#include "stormgild/gui/assembly/guiAssemblyEventInfo.h"
#include "stormgild/gui/assembly/guiAssemblyMap.h"

#include <algorithm>

using namespace assemblyTest;

namespace
{
// Puts values into a match and checks what two panes, GuiAssemblyEventInfoFrame and
// GuiAssemblyMap, make of them. The match is prepared before a pane is shown; where a test changes
// mission data afterwards it calls fill() again, and where it changes the map's input it makes a
// new map. Picture files are copied below the screen data root and rescanned before the map that
// needs them exists. The marker test goes one step further and compares the recorded draw and clip
// calls with the position that markerPoint computes.
class EventInfoMapTest : public AssemblyPaneTest
{
protected:
   // An action point of the match of a type at (x, y).
   static void addActionPoint(Match* match, U32 id, U32 type, F32 x, F32 y)
   {
      auto* location = new ActionPointLocation;
      // A failed ASSERT in this helper leaves the helper only, so the calling test runs on without
      // this action point in the match.
      ASSERT_TRUE(location->registerObject());
      auto* record = new GameServer::ActionPoint;
      record->mActionPointId = id;
      record->mType = type;
      record->mX = x;
      record->mY = y;
      ASSERT_TRUE(record->registerObject());
      location->setRecord(record);
      match->mActionPoints[id] = location;
   }
};

TEST_F(EventInfoMapTest, MissionInformationFillsTheThreeTexts)
{
   auto* mission = startMatch<GameServer::SinglePlayerMission>();
   // The braces fill the members in order: 7 comes out as the mob rating, 3 as the player's own,
   // then the picture markup, the title and the kind.
   mission->mMissionInfo = {7, 3, "<bitmap:vexa/data/icons/items/icon_glade>", "<color:ff0000>Glade",
                            "Boss"};
   auto* pane = show(new GuiAssemblyEventInfoFrame, Point2I(280, 100));
   // The title is the kind, a colon and the neutralised name. The expected text uses
   // neutraliseMLText itself, so this checks that the pane applies it, not how it rewrites a tag.
   EXPECT_EQ("Boss: " + neutraliseMLText("<color:ff0000>Glade"), textOf(pane->getTitleText()));
   EXPECT_EQ(phrase("assembly_mob_rating") + ": 7\n" + phrase("assembly_your_rating") + ": 3",
             textOf(pane->getRatingsText()));
   // Unlike the title, the icon has to stay live markup, or the pane would print the tag instead
   // of the picture.
   EXPECT_EQ("<bitmap:vexa/data/icons/items/icon_glade>", textOf(pane->getPictureText()));
   // The texts are registered parts of the pane.
   for (GuiMLTextCtrl* text : {pane->getTitleText(), pane->getRatingsText(), pane->getPictureText()})
   {
      EXPECT_TRUE(text->isProperlyAdded());
      EXPECT_EQ(pane, text->getParent());
   }
   // A mission without a kind.
   mission->mMissionInfo.mTypeText.clear();
   // Goes through the console by object id, so it also proves that fill is callable from script.
   // The pane is reused, so the old title has to be overwritten.
   evalScript(std::to_string(pane->getId()) + ".fill();");
   // The separator stays even when there is no kind before it.
   EXPECT_EQ(": " + neutraliseMLText("<color:ff0000>Glade"), textOf(pane->getTitleText()));
}

TEST_F(EventInfoMapTest, MissionPictureOnlyOfAPlainItemIcon)
{
   auto* mission = startMatch<GameServer::SinglePlayerMission>();
   auto* pane = show(new GuiAssemblyEventInfoFrame, Point2I(280, 100));
   // Accepted is exactly one bitmap tag with the item icon directory and a single plain name. The
   // refused cases each break one part of that: climbing out with "..", a subdirectory, a colon in
   // the name, no name at all, another directory, and a second tag after a good first one.
   const struct
   {
      const char* markup;
      bool shown;
   } cases[] = {
      {"<bitmap:vexa/data/icons/items/icon_glade>", true},
      {"<bitmap:vexa/data/icons/items/../../../secret>", false},
      {"<bitmap:vexa/data/icons/items/sub/icon>", false},
      {"<bitmap:vexa/data/icons/items/a:b>", false},
      {"<bitmap:vexa/data/icons/items/>", false},
      {"<bitmap:/etc/icon>", false},
      {"<bitmap:vexa/data/icons/items/x><bitmap:y>", false},
   };
   for (const auto& c : cases)
   {
      mission->mMissionInfo.mIcon = c.markup;
      pane->fill();
      // The same pane is refilled for each case, so a refused picture must also clear the text
      // which the accepted first case left behind.
      EXPECT_EQ(c.shown ? c.markup : "", textOf(pane->getPictureText())) << c.markup;
   }
}

TEST_F(EventInfoMapTest, AnotherMatchShowsNoEventAndTheOpponentOnTheMap)
{
   Match* match = startMatch();
   // The two ratings differ, 1200 here and 900 for the opponent, so that swapping them in the text
   // would fail the test.
   match->getPlayer(0)->mInfo->pvpRating = 1200;
   GameServer::MatchPlayer& other = match->addPlayer(2);
   other.mInfo = std::make_shared<GameServer::UserInfo>();
   other.mInfo->name = "<color:ff0000>Bo<br>";
   other.mInfo->pvpRating = 900;
   auto* event = show(new GuiAssemblyEventInfoFrame, Point2I(280, 100));
   for (GuiMLTextCtrl* text : {event->getTitleText(), event->getRatingsText(), event->getPictureText()})
      EXPECT_EQ("", textOf(text));
   auto* map = show(new GuiAssemblyMap, Point2I(280, 290));
   // The expected lines are literals and not phrase() lookups, because the map's text does not
   // follow the language. The opponent's name carries two tags and must appear neutralised.
   const std::string text = "Prepare for combat against: " + neutraliseMLText("<color:ff0000>Bo<br>") +
                            "\n\nYour PvP rating: 1200\nOpponents PvP rating: 900";
   EXPECT_EQ(text, textOf(map->getText()));
   // The text leaves 16 pixels of the pane in each direction: 280 - 16 = 264 and 290 - 16 = 274.
   EXPECT_EQ(Point2I(264, 274), map->getText()->getExtent());
   // The same English lines in German.
   map->deleteObject();
   // The language is switched before the second map is made, so its text is composed under the new
   // setting.
   ScreenDataRoot::useLanguage("de");
   map = show(new GuiAssemblyMap, Point2I(280, 290));
   EXPECT_EQ(text, textOf(map->getText()));
}

TEST_F(EventInfoMapTest, MinimapOnlyOfAPlainFileName)
{
   // Real files lie where the refused names lead: "sub/glade.png" has its copy, and
   // "../../glade.png" climbs from vexa/data/missions to vexa/glade.png. A refusal therefore comes
   // from the form of the name, not from a file that is absent.
   ScreenDataRoot::copy(THAUM_FIXTURES "/gui/border.png", "vexa/data/missions/glade.png");
   ScreenDataRoot::copy(THAUM_FIXTURES "/gui/border.png", "vexa/data/missions/sub/glade.png");
   ScreenDataRoot::copy(THAUM_FIXTURES "/gui/border.png", "vexa/glade.png");
   ScreenDataRoot::rescan();
   Match* match = startMatch();
   const struct
   {
      const char* name;
      bool shown;
   } cases[] = {
      {"glade.png", true}, {"glade", true},      {"sub/glade.png", false}, {"../../glade.png", false},
      {"..", false},       {"sub\\glade", false}, {"", false},
   };
   for (const auto& c : cases)
   {
      // The name is set before the map is made, and each case gets its own map.
      match->mMinimapFile = c.name;
      auto* map = show(new GuiAssemblyMap, Point2I(280, 290));
      EXPECT_EQ(c.shown, map->hasMinimap()) << c.name;
      map->deleteObject();
   }
}

TEST_F(EventInfoMapTest, MarkersOfTheStrategicLocationsLandOnTheMinimap)
{
   // One source image serves under three names, so the three markers have the same size and the
   // width of one is enough below.
   for (const char* name : {"overview_type_stronghold", "overview_type_tactical", "overview_type_victory"})
      ScreenDataRoot::copy(THAUM_FIXTURES "/gui/border.png",
                           std::string("vexa/client/gui/combat/images/") + name + ".png");
   ScreenDataRoot::rescan();
   Match* match = startMatch();
   addActionPoint(match, 1, GameServer::ActionPoint::Stronghold, 0.0f, 0.0f);
   addActionPoint(match, 2, GameServer::ActionPoint::TacticalLocation, 100.9f, -50.9f);
   addActionPoint(match, 3, GameServer::ActionPoint::VictoryLocation, -256.0f, 255.0f);
   addActionPoint(match, 4, GameServer::ActionPoint::CapturePoint, 10.0f, 10.0f);
   auto* map = show(new GuiAssemblyMap, Point2I(280, 290));
   // Four action points give three markers, since a capture point has none.
   ASSERT_EQ(3u, map->getMarkers().size());
   for (const GuiAssemblyMap::Marker& marker : map->getMarkers())
      EXPECT_TRUE(bool(marker.picture));
   // Coordinates are cut towards zero: 100.9 becomes 100 and -50.9 becomes -50, where rounding
   // down would give -51.
   EXPECT_EQ(Point2I(100, -50), Point2I(map->getMarkers()[1].x, map->getMarkers()[1].y));

   // Drawn at 0, 0: the stronghold at (0, 0) in the middle of the square.
   window->device->clearLog();
   map->onRender(Point2I(0, 0), RectI(0, 0, 1024, 768));
   const S32 w = S32(map->getMarkers()[0].picture.getWidth());
   ASSERT_GT(w, 0);
   const RectI expected(GuiAssemblyMap::markerPoint(Point2I(8, 18), 264, Point2I(512, 512), Point2I(0, 0), w),
                        Point2I(w, w));
   // The square of 264 starts at (8, 18), so its middle is at (140, 150), and the marker is moved
   // back by half its width to be centred there.
   EXPECT_EQ(Point2I(8 + 132 - w / 2, 18 + 132 - w / 2), expected.point);
   bool drawn = false;
   for (const GFXRecord& draw : window->device->recordsOf(GFXRecord::Draw))
   {
      if (draw.textureName.find("overview_type_stronghold") == std::string::npos)
         continue;
      const auto* corners = reinterpret_cast<const GFXVertexPCT*>(draw.vertices.data());
      // Starting from reversed extremes lets the first vertex replace all four. The bounding box
      // makes the check independent of the order in which the corners are drawn.
      F32 left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
      for (size_t i = 0; i < draw.vertices.size() / sizeof(GFXVertexPCT); ++i)
      {
         left = std::min(left, corners[i].point.x);
         right = std::max(right, corners[i].point.x);
         top = std::min(top, corners[i].point.y);
         bottom = std::max(bottom, corners[i].point.y);
      }
      drawn = RectI(S32(left), S32(top), S32(right - left), S32(bottom - top)) == expected;
   }
   EXPECT_TRUE(drawn);
   // Clipped to the pane, not to its last child, the text.
   const std::vector<GFXRecord> clips = window->device->recordsOf(GFXRecord::ClipRect);
   // back() on an empty vector is undefined, so the test has to stop here if nothing was clipped.
   ASSERT_FALSE(clips.empty());
   EXPECT_EQ(RectI(0, 0, 1024, 768), RectI(S32(clips.back().a), S32(clips.back().b),
                                           S32(clips.back().c), S32(clips.back().d)));

   struct Kind
   {
      S32 kind;
      const char* picture;
   };
   // Kinds outside 0 to 2 give an empty string and not a null pointer, which EXPECT_STREQ tells
   // apart. The victory picture is named without its extension.
   for (const Kind& k : {Kind{0, "vexa/client/gui/combat/images/overview_type_stronghold.png"},
                         Kind{1, "vexa/client/gui/combat/images/overview_type_tactical.png"},
                         Kind{2, "vexa/client/gui/combat/images/overview_type_victory"},
                         Kind{3, ""}, Kind{-1, ""}})
      EXPECT_STREQ(k.picture, GuiAssemblyMap::markerPicture(k.kind)) << k.kind;

   // A 264-pixel square at (8, 34) of a 280 x 290 pane, markers 16 wide.
   struct Place
   {
      Point2I world;
      Point2I at;
      Point2I drawn;
   };
   const Point2I corner(8, 34);
   // World (0, 0) is the middle of the square and y points up. For world 1024 x 256 and point
   // (256, 64), x is 264 * (256 + 512) / 1024 = 198 and y is 264 * (128 - 64) / 256 = 66; then the
   // corner is added and half the marker's 16 pixels taken off. A marker on the edge is not pushed
   // inwards, so half of it hangs outside.
   const Place places[] = {
      {{512, 512}, {0, 0}, {8 + 132 - 8, 34 + 132 - 8}},     // the centre
      {{512, 512}, {0, 128}, {8 + 132 - 8, 34 + 66 - 8}},    // larger y is higher
      {{512, 512}, {-256, -256}, {8 - 8, 34 + 264 - 8}},     // the lower left corner
      {{512, 512}, {100, 0}, {8 + 183 - 8, 34 + 132 - 8}},   // 264 * 356 / 512 = 183.56
      {{1024, 256}, {0, 0}, {8 + 132 - 8, 34 + 132 - 8}},    // a mission area's own size
      {{1024, 256}, {256, 64}, {8 + 198 - 8, 34 + 66 - 8}},
   };
   for (const Place& p : places)
      EXPECT_EQ(p.drawn, GuiAssemblyMap::markerPoint(corner, 264, p.world, p.at, 16))
          << p.at.x << "," << p.at.y;
}
} // namespace
