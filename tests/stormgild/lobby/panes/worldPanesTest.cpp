// The world-map panes beside the territory pane: the city's resources, the
// mobs list, the convergence page and its conquest status, the minimap's
// grid and tooltips, the zone grid's cells, the cloud layer's drift on an
// injected clock and the texture operations' names.
#include "worldPaneTestSupport.h"

#include "../../../core/consoleCapture.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gameserver/worldMap/mobDescription.h"
#include "stormgild/gui/kit/guiCloudLayer.h"
#include "stormgild/gui/lobby/panes/guiConvergenceInfo.h"
#include "stormgild/gui/lobby/panes/guiTerritoryMobs.h"
#include "stormgild/gui/lobby/island/lobbyMinimap.h"

#include <cmath>

using namespace worldPaneTest;

namespace
{
using Member = ConvergenceMembershipNotification::Member;

// The extent is set before registerObject, so whatever the control builds when it is added can
// already use its width. Nobody owns the result: each test that makes a control ends it with
// deleteObject. A failed registration is recorded, but the pointer is still returned.
template <class T> T* made(T* control, const Point2I& extent)
{
   control->setExtent(extent);
   EXPECT_TRUE(control->registerObject());
   return control;
}

// The amount is compared as raw markup, so the colour tag belongs to the wanted text and has no
// closing tag.
std::string gold(const std::string& amount)
{
   return "<color:efd783>" + amount;
}

// The clock lambda captures nothing and reads the time through this function, while the test
// writes through the same reference. The value outlives a test, so a user has to set it before
// relying on it.
U32& cloudTicks()
{
   static U32 ticks = 0;
   return ticks;
}

using WorldPanesTest = WorldPaneTest;

TEST_F(WorldPanesTest, CityAmountsAreGoldAndGnosisRoundsUp)
{
   GuiCityInfo* city = pane->getCityInfo();
   ASSERT_NE(nullptr, city);
   EXPECT_EQ(city, Sim::findObject("GUI_L_CityInfo"));
   GuiCityInfoContent* resources = city->getResources();
   ASSERT_NE(nullptr, resources);
   struct Case
   {
      S32 wood, stone, metal, shards;
      F32 gnosis;
      // The value is rounded up first and then written with six significant digits: 12.2 becomes
      // 13, and 2500000.4 becomes a seven-digit number that shows as 2.5e+06. 999999 still fits in
      // six digits and stays plain.
      const char* gnosisText;
   } cases[] = {{0, 0, 0, 0, 0.0f, "0"},
                {5, 6, 7, 8, 12.2f, "13"},
                {1, 2, 3, 4, 2500000.4f, "2.5e+06"},
                {-3, 0, 0, 0, 999999.0f, "999999"}};
   // All cases go through the same control, so each pass also proves that new amounts replace the
   // previous ones. The -3 shows that a negative amount is written as it is, not clamped to 0.
   for (const Case& c : cases)
   {
      resources->setAmounts(c.wood, c.stone, c.metal, c.shards, c.gnosis);
      EXPECT_EQ(gold(std::to_string(c.wood)), textOf(resources->getAmountText(GuiCityInfoContent::Wood)));
      EXPECT_EQ(gold(std::to_string(c.stone)),
                textOf(resources->getAmountText(GuiCityInfoContent::Stone)));
      EXPECT_EQ(gold(std::to_string(c.metal)),
                textOf(resources->getAmountText(GuiCityInfoContent::Metal)));
      EXPECT_EQ(gold(std::to_string(c.shards)),
                textOf(resources->getAmountText(GuiCityInfoContent::SoulShards)));
      EXPECT_EQ(gold(c.gnosisText), textOf(resources->getAmountText(GuiCityInfoContent::Gnosis)))
          << c.gnosis;
   }
   // The cells: wood, stone, metal down the first column, the rest beside.
   EXPECT_EQ(Point2I(24, 74), resources->cellOf(GuiCityInfoContent::Metal));
   EXPECT_EQ(Point2I(104, 57), resources->cellOf(GuiCityInfoContent::Gnosis));
   EXPECT_EQ(Point2I(56, 55),
             resources->getAmountText(GuiCityInfoContent::Stone)->getPosition());
}

// A script may move the castle text straight into the city pane: laying it
// out then resizes a child of the pane, whose update lays it out again.
TEST_F(WorldPanesTest, ACastleTextMovedIntoTheCityPaneIsLaidOutOnce)
{
   // As the canvas content the pane is awake, which the check on the moved text below depends on.
   window->canvas->setContent(pane);
   GuiCityInfo* city = pane->getCityInfo();
   ASSERT_NE(nullptr, city);
   // A SimObjectPtr turns null when its object is deleted, so testing it again after update()
   // tells whether the text survived.
   SimObjectPtr<GuiMLTextCtrl> text = city->getCastleText();
   ASSERT_TRUE(text);
   city->addObject(text);
   ASSERT_EQ(city, text->getParent());
   ASSERT_TRUE(text->isAwake());
   city->update();
   ASSERT_TRUE(text);
   // Measured after the first update, so both heights come from a finished layout. A layout that
   // reacted to its own resize would show up as a different height after the second one.
   const S32 height = text->getExtent().y;
   city->update();
   EXPECT_EQ(height, text->getExtent().y) << "an update laid the text out a second time";
   EXPECT_EQ(city, text->getParent());
}

TEST_F(WorldPanesTest, MobRowsAlternateTheirBackgroundsAndTakeTheirHeight)
{
   // The width is fixed and the height starts at 0, because the list sets its own height from its
   // rows. With no mobs it has to stay 0.
   auto* list = made(new GuiTerritoryMobsContent, Point2I(196, 0));
   list->setMobs({});
   EXPECT_EQ(0, list->getExtent().y);
   std::vector<std::shared_ptr<MobDescription>> mobs;
   // The middle name climbs out of its folder on purpose, with an ordinary name on either side, so
   // its refusal can be seen not to disturb the neighbouring rows.
   for (const char* icon : {"wolf", "../../secret", "bear"})
   {
      auto mob = std::make_shared<MobDescription>();
      mob->firstText = std::string("name of ") + icon;
      mob->secondText = "Bites.";
      mob->thirdText = icon;
      mobs.push_back(mob);
   }
   auto* filled = made(new GuiTerritoryMobsContent, Point2I(196, 0));
   filled->setMobs(mobs);
   ASSERT_EQ(3u, filled->getRows().size());
   // Before the rows wake, each is 96 high: 3 * 96 = 288, with the rows at 0, 96 and 192.
   EXPECT_EQ(288, filled->getExtent().y);
   // Only the last digit is missing here: rows 0 and 2 end in "01", row 1 in "02".
   const std::string divider = "vexa/client/gui/lobby/images/armyhq/equip_window_divider_0";
   for (size_t i = 0; i < 3; ++i)
   {
      GuiTerritoryMobsObject* row = filled->getRows()[i];
      EXPECT_EQ(divider + (i == 1 ? "2" : "1"), std::string(row->getBitmapName())) << i;
      EXPECT_EQ(S32(i) * 96, row->getPosition().y);
   }
   GuiTerritoryMobsObject* first = filled->getRows()[0];
   EXPECT_EQ("<color:9ed5ff>name of wolf", textOf(first->getNameText()));
   // (Names are interned without regard to case: a test before may have
   // given the table this name as "Wolf".)
   EXPECT_STRCASEEQ("vexa/data/icons/items/wolf", first->getIcon()->getBitmapName());
   // A name that leaves the icon folder names no picture.
   EXPECT_EQ("", std::string(filled->getRows()[1]->getIcon()->getBitmapName()));
   // Woken, a row takes its description's height + 21, at least 48, and the
   // list stacks the rows again.
   window->canvas->addObject(filled);
   // A description 20 high gives 41 and is raised to 48; one 40 high gives 61.
   const S32 row = std::max(48, first->getDescriptionText()->getExtent().y + 21);
   // The row has to come out below 96, the height before waking, or the checks that follow could
   // not tell a restacked list from an untouched one.
   EXPECT_LT(row, 96);
   EXPECT_EQ(row, first->getExtent().y);
   EXPECT_EQ(3 * row, filled->getExtent().y);
   EXPECT_EQ(2 * row, filled->getRows()[2]->getPosition().y);
   filled->deleteObject();
   list->deleteObject();
}

TEST_F(WorldPanesTest, ConvergenceFillsOnceAfterTheMapToldOfIt)
{
   auto* page = made(new GuiConvergenceInfo, Point2I(230, 500));
   // No notification yet: the page stays open for a later refresh.
   page->refresh();
   // A refresh without data must not mark the page as done, otherwise the one after the
   // notification would be skipped and the page would stay empty.
   EXPECT_FALSE(page->isRefreshed());
   EXPECT_EQ(0u, page->getStatus()->getRowCount());
   deliver({"bm16_notifications.bin"});
   page->refresh();
   EXPECT_TRUE(page->isRefreshed());
   EXPECT_EQ("<just:center>Iron Pact [IP]", textOf(page->getHeader()));
   const auto& rows = page->getMembers()->getRows();
   // An ASSERT, because the lines below index both rows.
   ASSERT_EQ(2u, rows.size());
   EXPECT_EQ("Aldric", textOf(rows[0]->getNameText()));
   EXPECT_EQ("chancellor", rows[0]->getShownRole());
   EXPECT_EQ("archmage", rows[1]->getShownRole());
   // 4 above the rows, two rows of 16 and 20 below make 56; the single-member list further down
   // gives 4 + 16 + 20 = 40 by the same sum.
   EXPECT_EQ(4 + 2 * 16 + 20, page->getMembers()->getExtent().y);
   // The wanted text is formatted from the same language key with the argument 2, so the check
   // does not depend on the wording of the phrase.
   LocalizedText territories(LanguageParser::getInstance(), "cv_conquest_territories");
   territories.addIntArg(2);
   EXPECT_EQ(territories.format() + "<just:right><color:efd783>(3/5)",
             textOf(page->getStatus()->findRow("claim_cap")));
   ASSERT_EQ(3u, page->getStatus()->getRowCount());
   // Rows by key: claim cap, territory bonus, warlord bonus, top to bottom.
   EXPECT_LT(page->getStatus()->findRow("claim_cap")->getPosition().y,
             page->getStatus()->findRow("territory_bonus")->getPosition().y);
   EXPECT_LT(page->getStatus()->findRow("territory_bonus")->getPosition().y,
             page->getStatus()->findRow("warlord_bonus")->getPosition().y);
   // Each section opens to the rows it holds.
   for (GuiControl* list : {static_cast<GuiControl*>(page->getMembers()),
                            static_cast<GuiControl*>(page->getStatus())})
   {
      // The parent's height must end exactly at the list's lower edge, so a section that was sized
      // before its list had grown would fail here.
      GuiControl* section = list->getParent();
      ASSERT_NE(nullptr, section);
      EXPECT_EQ(list->getPosition().y + list->getExtent().y, section->getExtent().y);
   }
   // A second refresh keeps the rows it made.
   GuiCVMember* kept = rows[0];
   page->refresh();
   // Comparing the pointer and not the text shows that the row was kept; a rebuilt row could carry
   // the same name.
   EXPECT_EQ(kept, page->getMembers()->getRows()[0].getObject());
   page->deleteObject();
}

TEST_F(WorldPanesTest, MemberRowsShowOneRoleAndTheListGrows)
{
   // The flags may be set together but one role is shown: archmage wins over chancellor, and
   // chancellor over warlord. Without a flag the role is empty.
   struct Case
   {
      bool chancellor, archmage, warlord;
      const char* shown;
   } cases[] = {{true, true, true, "archmage"}, {true, false, true, "chancellor"},
                {false, false, true, "warlord"}, {false, false, false, ""}};
   for (const Case& c : cases)
   {
      // A fresh list for each case, so the row count of 1 and the height of 40 come from this
      // member alone.
      auto* list = made(new GuiCVMembers, Point2I(197, 20));
      Member member;
      // The name carries a colour tag of its own, which must show as text and not colour the row.
      member.name = "<color:ff0000>Ana";
      member.chancellor = c.chancellor;
      member.archmage = c.archmage;
      member.warlord = c.warlord;
      list->addMember(member);
      ASSERT_EQ(1u, list->getRows().size());
      EXPECT_EQ(c.shown, list->getRows()[0]->getShownRole());
      EXPECT_EQ(40, list->getExtent().y);
      EXPECT_EQ(Point2I(4, 4), list->getRows()[0]->getPosition());
      EXPECT_EQ(neutraliseMLText("<color:ff0000>Ana"), textOf(list->getRows()[0]->getNameText()));
      list->deleteObject();
   }
   auto* status = made(new GuiConquestStatus, Point2I(197, 20));
   // Rows are found by key and sorted by it: the second "b" rewrites the existing row, which
   // leaves two rows, and "a" goes above "b" although it came later.
   status->setRow("b", "x", "1");
   status->setRow("a", "y", "2");
   status->setRow("b", "z", "3");
   EXPECT_EQ(2u, status->getRowCount());
   EXPECT_EQ("z<just:right><color:efd783>3", textOf(status->findRow("b")));
   EXPECT_LT(status->findRow("a")->getPosition().y, status->findRow("b")->getPosition().y);
   status->deleteObject();
}

TEST_F(WorldPanesTest, MinimapHitsZonesInsideTheGridOnly)
{
   auto* minimap = made(new LobbyMinimap, Point2I(230, 262));
   // These bounds feed both the printed range and the verdicts below: 900 is under 1000, 1600 is
   // over 1500 and 1200 lies between them.
   map->getCurrentZone()->minRating = 1000;
   map->getCurrentZone()->maxRating = 1500;
   // Ashen Vale's grid: 6 columns, 4 rows; cells of 21 pixels.
   struct Case
   {
      // The grid starts at (10, 42) and zones count from 1 along each row. For (52, 63) the column
      // is 42 / 21 = 2 and the row 21 / 21 = 1, so the zone is 1 * 6 + 2 + 1 = 9. The point 125
      // pixels in is still column 5, while 126 is already outside.
      Point2I at;
      S32 zone; // 0: no hit
   } cases[] = {{{10, 42}, 1},   {{10 + 2 * 21, 42 + 21}, 9}, {{10 + 5 * 21 + 20, 42}, 6},
                {{10 + 6 * 21, 42}, 0}, {{10, 42 + 4 * 21}, 0}, {{9, 42}, 0}, {{10, 41}, 0}};
   for (const Case& c : cases)
   {
      S32 zone = 0;
      EXPECT_EQ(c.zone != 0, minimap->gridHit(c.at, zone)) << c.at.x << "," << c.at.y;
      if (c.zone)
         EXPECT_EQ(c.zone, zone);
   }
   // A picture smaller than the grid has no cells.
   minimap->mMapSize = Point2I(9, 9);
   S32 zone = 0;
   EXPECT_FALSE(minimap->gridHit(Point2I(10, 42), zone));
   minimap->mMapSize = Point2I(210, 210);

   struct Rating
   {
      S32 rating;
      const char* key;
      const char* lineColour;
   } ratings[] = {{900, "lobby_tooltip_cannotbattle_low", "<color:ea3f3f>"},
                  {1600, "lobby_tooltip_cannotbattle_high", "<color:ea3f3f>"},
                  {1200, "lobby_tooltip_canbattle", "<color:4bbd2d>"}};
   for (const Rating& r : ratings)
   {
      coupling->setRating(r.rating);
      const std::string colour = std::string(r.key) == "lobby_tooltip_canbattle"
                                     ? "<color:4bbd2d>"
                                     : "<color:ea3f3f>";
      EXPECT_EQ("<color:9ed5ff>Ashen Vale (1000 - 1500)\n" + colour + phrase(r.key),
                minimap->zoneTooltipText(1))
          << r.rating;
      // The zone line is stored text and has to be rebuilt after each rating change, whereas the
      // tooltip text is asked for afresh.
      minimap->updateZoneText();
      EXPECT_EQ(std::string("<just:center><color:9ed5ff>Ashen Vale") + r.lineColour +
                    " (1000 - 1500)",
                textOf(minimap->getZoneText()));
   }
   // A zone without territories, or unknown, has no tooltip.
   EXPECT_EQ("", minimap->zoneTooltipText(2));
   EXPECT_EQ("", minimap->zoneTooltipText(3));
   // No upper bound: never too high for the tooltip, yet red in the line.
   map->getCurrentZone()->maxRating = 0;
   coupling->setRating(5000);
   EXPECT_NE(std::string::npos, minimap->zoneTooltipText(1).find(phrase("lobby_tooltip_canbattle")));
   minimap->updateZoneText();
   EXPECT_NE(std::string::npos, textOf(minimap->getZoneText()).find("<color:ea3f3f>"));
   minimap->deleteObject();
}

TEST_F(WorldPanesTest, GridCellsAndAMapWithoutColumns)
{
   // Zone 6 in a 4 by 4 grid: 6 - 1 = 5, and 5 over 4 gives quotient 1 and remainder 1, hence
   // column 1, row 1. Zone 16 gives 15, the last cell (3, 3).
   Point2I cell, columnRow;
   ASSERT_TRUE(GuiGridDrawer::cellOf(6, 4, 4, Point2I(101, 101), cell, columnRow));
   EXPECT_EQ(Point2I(1, 1), columnRow);
   EXPECT_EQ(Point2I(25, 25), cell);
   ASSERT_TRUE(GuiGridDrawer::cellOf(16, 4, 4, Point2I(101, 101), cell, columnRow));
   EXPECT_EQ(Point2I(3, 3), columnRow);
   // No columns, no rows, or an id below 1 has no cell; the first two would otherwise mean
   // dividing by zero.
   EXPECT_FALSE(GuiGridDrawer::cellOf(6, 0, 4, Point2I(101, 101), cell, columnRow));
   EXPECT_FALSE(GuiGridDrawer::cellOf(6, 4, 0, Point2I(101, 101), cell, columnRow));
   EXPECT_FALSE(GuiGridDrawer::cellOf(0, 4, 4, Point2I(101, 101), cell, columnRow));
   EXPECT_FALSE(GuiGridDrawer::cellOf(-3, 4, 4, Point2I(101, 101), cell, columnRow));
   // Drawn: the grid's 7 + 5 lines over the player icons of the zone.
   auto* grid = made(new GuiGridDrawer, Point2I(121, 81));
   // Earlier drawing is already on record, so only the difference counts.
   const size_t before = window->device->recordsOf(GFXRecord::Draw).size();
   grid->onRender(Point2I(0, 0), RectI(0, 0, 800, 600));
   // Six columns need 7 lines and four rows need 5, as the closing edges are drawn too.
   EXPECT_EQ(before + 7 + 5, window->device->recordsOf(GFXRecord::Draw).size());
   // Without the world map nothing at all, children neither.
   map->deleteObject();
   // Counted anew, because the render above added its own 12 records.
   const size_t without = window->device->recordsOf(GFXRecord::Draw).size();
   grid->onRender(Point2I(0, 0), RectI(0, 0, 800, 600));
   EXPECT_EQ(without, window->device->recordsOf(GFXRecord::Draw).size());
   grid->deleteObject();
}

TEST_F(WorldPanesTest, CloudsDriftOnePictureASecondAndStandStillWithoutSize)
{
   // The clock is set on the class and not on one layer, so it has to be in place before the layer
   // exists and taken out at the end.
   GuiCloudLayer::setTickClock([] { return cloudTicks(); });
   auto* clouds = made(new GuiCloudLayer, Point2I(200, 100));
   clouds->mWindX = 100.0f;
   clouds->mWindY = -25.0f;
   cloudTicks() = 5000;
   // Lining the last tick up with the clock makes the first step measure its own 1000 ms and
   // nothing from before.
   clouds->mLastTick = cloudTicks();
   // At this size a wind of 100 moves one whole picture in 1000 ms, and offsets wrap: u goes 1.0,
   // then 1.5 to 0.5, while v goes 0.75, then 0.625. Time spent without a size is dropped, not
   // made up later: the last step moves v by 2000 ms, from 0.625 to 0.125, and not by 2500.
   struct Step
   {
      U32 ms;
      Point2I size;
      F32 u, v;
   } steps[] = {{1000, {200, 100}, 1.0f, 0.75f},
                {500, {200, 100}, 0.5f, 0.625f},
                {250, {0, 100}, 0.5f, 0.625f},
                {250, {200, 0}, 0.5f, 0.625f},
                {2000, {200, 100}, 0.5f, 0.125f}};
   for (const Step& s : steps)
   {
      cloudTicks() += s.ms;
      clouds->advance(s.size);
      EXPECT_FLOAT_EQ(s.u, clouds->mOffsetU) << s.ms;
      EXPECT_FLOAT_EQ(s.v, clouds->mOffsetV) << s.ms;
   }
   // A wind that is no number moves nothing and leaves the offsets numbers.
   clouds->mWindX = std::nanf("");
   cloudTicks() += 1000;
   clouds->advance(Point2I(200, 100));
   // This comparison also fails for a NaN, so it covers both halves of the rule.
   EXPECT_FLOAT_EQ(0.5f, clouds->mOffsetU);
   // A clock that wrapped around still counts forward.
   clouds->mWindX = 100.0f;
   cloudTicks() = 0xFFFFFE0C; // 500 ms before the wrap
   clouds->mLastTick = cloudTicks();
   // The U32 sum wraps to 500, and the unsigned difference from the last tick is still 1000 ms.
   // That is one whole picture, so u goes from 0.5 to 1.5 and wraps back to 0.5.
   cloudTicks() += 1000;
   clouds->advance(Point2I(200, 100));
   EXPECT_FLOAT_EQ(0.5f, clouds->mOffsetU);
   clouds->deleteObject();
   // Without this, layers in later tests would go on reading cloudTicks.
   GuiCloudLayer::setTickClock(nullptr);
}

TEST_F(WorldPanesTest, TwentyOneTextureOperationsAreListed)
{
   // The capture has to exist before the call, since the names are read back from the console
   // lines it collects.
   ConsoleCapture capture;
   Con::evaluate("availableTextureOps();");
   std::vector<std::string> printed;
   for (const auto& [level, line] : capture.all())
      printed.push_back(line);
   // The whole list is compared, so a changed order, a missing name or an extra console line fails
   // as well.
   const std::vector<std::string> expected = {
       "disable", "selectArg1", "selectArg2", "modulate", "modulate2X", "modulate4X", "add",
       "addSigned", "addSigned2X", "subtract", "addSmooth", "blendDiffuseAlpha",
       "blendTextureAlpha", "blendFactorAlpha", "blendTextureAlphaPM", "blendCurrentAlpha",
       "preModulate", "modulateAlphaAddColor", "modulateColorAddAlpha",
       "modulateInvAlphaAddColor", "modulateInvColorAddAlpha"};
   EXPECT_EQ(expected, printed);
}
} // namespace
