// The territory pane as the world map feeds it: a table of territory views
// and the buttons, captions, tooltips, header and body each leaves; the
// player blocks; the claim label; and the attack, cancel and abandon
// requests as the map sends them, against the world-map fixture writer's
// bytes.
#include "worldPaneTestSupport.h"

#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gui/lobby/panes/guiTerritoryInformation.h"
#include "stormgild/utility/languageParser.h"

#include <memory>

using namespace worldPaneTest;

namespace
{
using TerritoryPaneTest = WorldPaneTest;

// A missing button and a button without a tooltip both come back as an empty string, so a case
// that expects "" accepts either and does not insist on a tooltip object.
std::string tooltipOf(GuiPressableButton* button)
{
   return button && button->getTooltip() ? button->getTooltip()->getText() : "";
}

// Builds the expected tooltip as a coloured heading, a pop back to the former style, a newline and
// then the text exactly as passed. Nothing is neutralised here, so a caller with a player's name
// in the text must neutralise it first.
std::string twoPart(const char* heading, const std::string& text)
{
   return "<spush><color:9ed5ff>" + phrase(heading) + "<spop>\n" + text;
}

bool contains(const std::string& text, const std::string& part)
{
   return text.find(part) != std::string::npos;
}

// Race and titles are parameters because the block's text branches on them. The other values are
// fixed so that expectations can quote them: level 7 with "Adept" must read "Adept (7)", and the
// matches won must read 25.
UserInfoView player(const std::string& name, S32 race, std::vector<std::string> titles)
{
   UserInfoView view;
   view.heroName = name;
   view.levelText = "Adept";
   view.level = 7;
   view.rating = 1300;
   view.race = race;
   view.convergenceName = "Oaks";
   view.eras = 2;
   view.matchesPlayed = 40;
   view.matchesWon = 25;
   view.titles = std::move(titles);
   return view;
}

// Each case starts from the same free territory 3 in zone Vale, changes only the fields it is
// about, and is then compared with everything the pane shows. A new rule for the pane therefore
// usually means one more row rather than another test.
TEST_F(TerritoryPaneTest, ViewsSetButtonsCaptionsTooltipsAndTexts)
{
   // The owner's name goes into the phrase already neutralised, because the cases compare the
   // tooltip as a whole: a pane that inserted the raw name would not match.
   const std::string attackTooltip =
       twoPart("territory_info_attack_tooltip_h", [] {
          LocalizedText text(LanguageParser::getInstance(), "territory_info_attack_tooltip");
          text.addArg(neutraliseMLText("Ivy<color:ff0000>"));
          return text.format();
       }());
   const std::string claimTooltip =
       twoPart("territory_info_claim_tooltip_h", phrase("territory_info_claim_tooltip"));
   const std::string maxClaim = phrase("territory_info_button_maxclaim_tooltip");
   struct Case
   {
      // headerStart must match the beginning of the header, while bodyPart may lie anywhere in the
      // body. The claims, cap and selected territory are not part of the view; they reach the pane
      // by other ways before the display.
      const char* name;
      std::function<void(TerritoryInfoView&)> view;
      S32 claims, cap, selected;
      bool attackShown, attackActive, cancelShown, abandonShown, abandonActive;
      std::string caption, tooltip, headerStart, bodyPart;
   };
   const std::string territoryIcon = "<bitmap:vexa/client/gui/images/infostatus_territory>";
   // The two blocked cases differ only in the selected territory. Selected 2 is the one the local
   // user contests, so cancel replaces attack; with 5, attack stays visible but inactive. Reaching
   // the cap, 3 of 3, leaves the claim button active and changes only its tooltip.
   const std::vector<Case> cases = {
       {"zone", [](TerritoryInfoView& v) { v.isTerritory = false; }, 0, 0, -1, false, false,
        false, false, false, phrase("battlemap_attack"), "",
        "<bitmap:vexa/client/gui/images/infostatus_island><color:9ed5ff>Vale\n", ""},
       {"free claimable", [](TerritoryInfoView&) {}, 0, 0, -1, true, true, false, false, false,
        phrase("territory_info_claim"), claimTooltip, territoryIcon,
        "<tab:60,110><color:9ed5ff>" + phrase("territory_info_owner") + "\n<color:ffffff>" +
            phrase("territory_info_no_owner") + "\n\n"},
       {"cap reached", [](TerritoryInfoView&) {}, 3, 3, -1, true, true, false, false, false,
        phrase("territory_info_claim"), maxClaim, territoryIcon, ""},
       {"blocked and contested",
        [](TerritoryInfoView& v)
        {
           v.canAttack = false;
           v.attackError = "No";
        },
        0, 0, 2, false, false, true, false, false, phrase("territory_info_claim"), "",
        territoryIcon, "<tab:60,110><color:ea3f3f>No\n\n"},
       {"blocked elsewhere",
        [](TerritoryInfoView& v)
        {
           v.canAttack = false;
           v.attackError = "No";
        },
        0, 0, 5, true, false, false, false, false, phrase("territory_info_claim"), "",
        territoryIcon, "<tab:60,110><color:ea3f3f>No\n\n"},
       {"own convergence",
        [](TerritoryInfoView& v)
        {
           // Owning the territory hides attack and shows abandon. Since abandoning is not allowed
           // here, the abandon button is inactive and its reason, "Held", stands in the body. The
           // hidden attack button still gets the caption for an owned territory.
           v.hasOwner = true;
           v.ownerText = "Us";
           v.isOwnTerritory = true;
           v.canAttack = false;
           v.abandonError = "Held";
        },
        0, 0, -1, false, false, false, true, false, phrase("territory_info_attack"), "", territoryIcon,
        "<color:ea3f3f>Held\n\n<color:9ed5ff>"},
       {"owned by others",
        [](TerritoryInfoView& v)
        {
           // The markup in the name tests both places where it is shown, the tooltip and the body.
           // The case sets no position, and the body shows "-" for it.
           v.hasOwner = true;
           v.ownerText = "Ivy<color:ff0000>";
           v.ownerStrata = 4;
           v.ownerGnosis = 90;
        },
        0, 0, -1, true, true, false, false, false, phrase("territory_info_attack"), attackTooltip,
        territoryIcon,
        "<color:ffffff>" + neutraliseMLText("Ivy<color:ff0000>") + "\n\n<color:9ed5ff>" +
            phrase("territory_info_convergence_info") +
            "\n<rmargin:180><color:efd783><spush><color:ffffff><just:left>" +
            phrase("territory_info_position") + "<spop>\t<just:right>-\n"},
       {"contested",
        [](TerritoryInfoView& v)
        {
           v.hasOwner = true;
           v.ownerText = "Ivy<color:ff0000>";
           v.showsContest = true;
           v.firstUser = player("Rook", 1, {});
        },
        0, 0, -1, true, true, false, false, false, phrase("territory_info_attack"), attackTooltip,
        "<bitmap:vexa/client/gui/images/infostatus_territory_claimed>",
        buildThaumarchInfoText(player("Rook", 1, {}))},
       {"battle",
        [](TerritoryInfoView& v)
        {
           // Both players' blocks must follow each other directly, first user before second, with
           // nothing between them. Attack stays visible but inactive and has no tooltip.
           v.hasOwner = true;
           v.ownerText = "Ivy<color:ff0000>";
           v.canAttack = false;
           v.showsBattle = true;
           v.firstUser = player("Rook", 1, {});
           v.secondUser = player("Wren", 2, {"Chancellor"});
        },
        0, 0, -1, true, false, false, false, false, phrase("territory_info_attack"), "",
        "<bitmap:vexa/client/gui/images/infostatus_thaumarch_fight>",
        buildThaumarchInfoText(player("Rook", 1, {})) +
            buildThaumarchInfoText(player("Wren", 2, {"Chancellor"}))},
   };
   for (const Case& c : cases)
   {
      // A new pane for each case keeps buttons, tooltips and claims of the previous row from
      // satisfying this one.
      freshPane();
      TerritoryInfoView view;
      view.isTerritory = true;
      view.territoryId = 3;
      view.zoneName = "Vale";
      view.minRating = 900;
      view.maxRating = 1400;
      view.stateText = "[state]";
      // Runs after the common values are filled in, so a case can override any of them, as "zone"
      // does with isTerritory.
      c.view(view);
      screens.selected = c.selected;
      pane->setClaims(c.claims, c.cap);
      pane->showTerritory(view);
      GuiCallbackButton* attack = pane->getAttackButton();
      EXPECT_EQ(c.attackShown, attack->isVisible()) << c.name;
      EXPECT_EQ(c.attackActive, attack->isActive()) << c.name;
      EXPECT_EQ(c.cancelShown, pane->getCancelButton()->isVisible()) << c.name;
      EXPECT_EQ(c.abandonShown, pane->getAbandonButton()->isVisible()) << c.name;
      if (c.abandonShown)
         EXPECT_EQ(c.abandonActive, pane->getAbandonButton()->isActive()) << c.name;
      EXPECT_EQ(c.caption, std::string(attack->getText())) << c.name;
      EXPECT_EQ(c.tooltip, tooltipOf(attack)) << c.name;
      const std::string header = textOf(pane->getHeaderText());
      // rfind with position 0 can only match at the very start, which makes this a "starts with"
      // check.
      EXPECT_EQ(0u, header.rfind(c.headerStart, 0)) << c.name << ": " << header;
      EXPECT_TRUE(contains(header, "<color:9ed5ff>Vale\n<color:4bbd2d>" +
                                       phrase("playerinfo_pvprating") +
                                       " 900-1400\n<color:ffffff>[state]"))
          << c.name << ": " << header;
      const std::string body = textOf(pane->getBodyText());
      // An empty bodyPart is contained in every string, so the check below says nothing for it.
      // For a zone the body must really be empty, and that is tested here.
      if (c.bodyPart.empty() && !view.isTerritory)
         EXPECT_EQ("", body) << c.name;
      EXPECT_TRUE(contains(body, c.bodyPart)) << c.name << ": " << body;
      // In this table ff0000 occurs only inside the owner's name, so finding the tag in the body
      // means the name was written without being neutralised.
      EXPECT_FALSE(contains(body, "<color:ff0000>")) << c.name;
      // The button carries the territory's id even in the cases where it is hidden.
      if (view.isTerritory)
         EXPECT_EQ(3, pane->getAbandonButton()->mTerritoryId) << c.name;
   }
}

TEST_F(TerritoryPaneTest, PlayerBlocks)
{
   // An empty hero name yields no block at all, even when titles are present.
   EXPECT_EQ("", buildThaumarchInfoText(player("", 1, {"Chancellor"})));
   const std::string plain = buildThaumarchInfoText(player("Rook", 1, {}));
   EXPECT_EQ(0u, plain.rfind("<color:9ed5ff><tab:60><just:left>" +
                                 phrase("territory_info_thaumarch_info") + "\n<color:efd783>",
                             0));
   EXPECT_TRUE(contains(plain, "<spop>\t" + phrase("race_thul") + "\n"));
   EXPECT_TRUE(contains(plain, phrase("playerinfo_titles") + "<spop>\n\n<rmargin:180>"));
   EXPECT_TRUE(contains(plain, "<spop>\tAdept (7)\n"));
   EXPECT_TRUE(contains(plain, phrase("territory_info_thaumarch_matches_won") +
                                   "<spop><just:right>25\n<rmargin:180>\n"));
   const std::string titled = buildThaumarchInfoText(player("Rook", 5, {"A", "B"}));
   // A race of 5 has no name to show: the value after the tab is empty and the next styled part
   // follows at once.
   EXPECT_TRUE(contains(titled, phrase("territory_info_thaumarch_race") + "<spop>\t<spush>"));
   // Each title gets its own line behind a tab, so the second lines up under the first. Without
   // titles, as above, the caption's line simply ends.
   EXPECT_TRUE(contains(titled, phrase("playerinfo_titles") + "<spop>\tA\n\tB\n\n<rmargin:180>"));
   EXPECT_TRUE(contains(buildThaumarchInfoText(player("<color:ff0000>x", 1, {})),
                        neutraliseMLText("<color:ff0000>x")));
}

TEST_F(TerritoryPaneTest, ClaimLabelShowsOnlyWithACap)
{
   pane->setClaims(2, 0);
   EXPECT_FALSE(pane->getClaimLabel()->isVisible());
   pane->setClaims(2, 5);
   EXPECT_TRUE(pane->getClaimLabel()->isVisible());
   LocalizedText text(LanguageParser::getInstance(), "territory_info_claimcap");
   text.addIntArg(2);
   text.addIntArg(5);
   EXPECT_EQ(text.format(), textOf(pane->getClaimLabel()));
   // A cap of 0 hides the label; the next display shows it with that text.
   pane->setClaims(4, 0);
   EXPECT_FALSE(pane->getClaimLabel()->isVisible());
   // The view is left at its defaults, so the label's return comes from the display itself and not
   // from a flag set here.
   TerritoryInfoView view;
   pane->showTerritory(view);
   EXPECT_TRUE(pane->getClaimLabel()->isVisible());
   LocalizedText hidden(LanguageParser::getInstance(), "territory_info_claimcap");
   // The text must read 4 and 0, the values of the last setClaims, not the 2 and 5 that were last
   // visible.
   hidden.addIntArg(4);
   hidden.addIntArg(0);
   EXPECT_EQ(hidden.format(), textOf(pane->getClaimLabel()));
}

// With a contest pending, attack asks first; yes withdraws the pending
// contest and contests this territory, in that order.
TEST_F(TerritoryPaneTest, AttackWithAPendingContestCancelsThenContests)
{
   // The question depends on this pending contest from SetUp: the pane shows territory 3 while the
   // user still contests 2.
   ASSERT_EQ(2, map->getAttackedTerritory());
   TerritoryInfoView view;
   view.isTerritory = true;
   view.territoryId = 3;
   pane->showTerritory(view);
   // Reading the requests also empties them, so whatever was sent before does not count in the
   // checks that follow.
   sent();
   pane->onAttack();
   EXPECT_TRUE(sent().empty());
   GuiMessageBox* box = shownBox();
   ASSERT_NE(nullptr, box);
   box->answerYes();
   Bytes expected = readFixture("out_bm_cancel.bin");
   const Bytes contest = readFixture("out_bm_contest3.bin");
   // Joining both requests into one byte string makes the comparison fail on a swapped order as
   // well as on a missing or additional request.
   expected.insert(expected.end(), contest.begin(), contest.end());
   EXPECT_EQ(expected, sent());
}

// The handlers are called directly, so it does not matter which buttons this view leaves visible.
// An own territory that can be abandoned lets the same view serve all three actions.
TEST_F(TerritoryPaneTest, AnsweringNoSendsNothing)
{
   TerritoryInfoView view;
   view.isTerritory = true;
   view.territoryId = 4;
   view.isOwnTerritory = true;
   view.canAbandon = true;
   pane->showTerritory(view);
   sent();
   for (std::function<void()> act : {std::function<void()>([&] { pane->onAttack(); }),
                                     std::function<void()>([&] { pane->onCancelContest(); }),
                                     std::function<void()>([&] { pane->getAbandonButton()->onAction(); })})
   {
      act();
      ASSERT_NE(nullptr, shownBox());
      shownBox()->answerNo();
      EXPECT_TRUE(sent().empty());
   }
   // Having refused once must not block the action: asked again and answered with yes, the button
   // sends the abandon request for territory 4.
   pane->getAbandonButton()->onAction();
   ASSERT_NE(nullptr, shownBox());
   shownBox()->answerYes();
   EXPECT_EQ(readFixture("out_bm_abandon4.bin"), sent());
}
} // namespace
