// The territory pane showing a territory of the home island: a table of
// kinds and what each leaves on the pane, the island map's ticks on the
// enter and go-to buttons, and the three actions (enter as the fixture's
// bytes, go-to through the island map's link, the web page's request).
#include "worldPaneTestSupport.h"

#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gameserver/worldMap/mobDescription.h"
#include "stormgild/gameserver/worldMap/patriaMapMessage.h"
#include "stormgild/gui/lobby/panes/guiCityInfo.h"
#include "stormgild/gui/lobby/panes/guiTerritoryInformation.h"
#include "stormgild/gui/lobby/panes/guiTerritoryMobs.h"
#include "stormgild/gui/lobby/island/pveIslandMapLink.h"

#include <fstream>
#include <memory>

using namespace worldPaneTest;

namespace
{
using PatriaTerritoryPaneTest = WorldPaneTest;

Bytes lobbyFixture(const std::string& name)
{
   std::ifstream in(std::string(THAUM_FIXTURES) + "/lobby/" + name, std::ios::binary);
   return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::shared_ptr<MobDescription> mob(const std::string& name)
{
   auto made = std::make_shared<MobDescription>();
   made->firstText = name;
   made->secondText = "A pack";
   made->thirdText = "wolf";
   return made;
}

TerritoryPanelRecord record(U16 kind, S32 minLevel = 3, S32 maxLevel = 7)
{
   TerritoryPanelRecord info;
   info.territoryId = 11;
   info.caption = "Thornwood";
   info.description = "Wild lands";
   info.iconName = "icon_thorn";
   info.minLevel = minLevel;
   info.maxLevel = maxLevel;
   info.territoryType = kind;
   info.mobs = {mob("Wolves"), mob("Bears")};
   return info;
}

bool shown(GuiControl* control)
{
   return control && control->isVisible();
}

bool active(GuiControl* control)
{
   return control && control->isActive();
}

class FakeIslandMap : public PveIslandMapLink
{
public:
   S32 getLastClickedTerritory() const override { return lastClicked; }
   void walkToTerritory(S32 territoryId) override { walks.push_back(territoryId); }

   S32 lastClicked = -1;
   std::vector<S32> walks;
};

TEST_F(PatriaTerritoryPaneTest, EachKindShowsItsPartsAndButtons)
{
   const std::string guiIcon = "<bitmap:vexa/client/gui/images/icon_thorn>";
   const std::string name = "<spush><color:9ed5ff>Thornwood<spop>";
   const std::string levels = "\n" + phrase("battlemap_level") + "<spush><color:efd783>";
   const std::string mobsCaption =
       "\n\n\n<spush><color:ffffff>" + phrase("territory_info_pvecaption") + "<spop>\n\n";
   struct Case
   {
      U16 kind;
      S32 minLevel, maxLevel;
      std::string header, body;
      size_t mobRows, extras;
      bool divider, city, enter, enterActive, web, peaceful, cityShown;
   };
   const std::vector<Case> cases = {
       {0, 3, 7, guiIcon + name + levels + "3-7" + mobsCaption, "", 2, 0, true, false, true, true,
        false, false, false},
       {2, 5, 5, guiIcon + name + levels + "5" + mobsCaption, "", 2, 0, true, false, true, true,
        false, false, false},
       {1, 3, 7, guiIcon + name, "", 0, 1, false, false, true, false, false, true, false},
       {3, 4, 4,
        "<bitmap:vexa/data/icons/items/icon_thorn>" + name + levels + "4",
        "<tab:0,110>Wild lands\n", 0, 0, false, false, true, true, false, false, false},
       {4, 3, 7, guiIcon + name, "", 0, 0, false, true, false, true, true, false, true},
       {9, 1, 2, guiIcon + name + levels + "1-2", "", 0, 0, false, false, true, true, false, false,
        false},
       // The levels are signed: all bits set is -1, not 4294967295.
       {2, -1, -1, guiIcon + name + levels + "-1" + mobsCaption, "", 2, 0, true, false, true, true,
        false, false, false},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE("kind " + std::to_string(c.kind));
      freshPane();
      // What a world-map display left behind goes.
      TerritoryInfoView world;
      world.isTerritory = true;
      world.territoryId = 3;
      pane->showTerritory(world);
      ASSERT_TRUE(shown(pane->getAttackButton()));
      pane->showPatriaTerritory(record(c.kind, c.minLevel, c.maxLevel));

      EXPECT_EQ(c.header, textOf(pane->getHeaderText()));
      EXPECT_EQ(c.body, textOf(pane->getBodyText()));
      auto* mobs = dynamic_cast<GuiTerritoryMobsContent*>(pane->getMobsContent());
      EXPECT_EQ(c.mobRows, mobs ? mobs->getRows().size() : 0);
      if (mobs)
      {
         EXPECT_EQ(pane->getContent(), mobs->getParent());
         EXPECT_EQ(Point2I(10, 82), mobs->getPosition());
         EXPECT_EQ(230 - 34, mobs->getExtent().x);
      }
      ASSERT_EQ(c.extras, pane->getExtraControls().size());
      if (c.extras)
      {
         auto* note = dynamic_cast<GuiMLTextCtrl*>(pane->getExtraControls()[0].getObject());
         ASSERT_NE(nullptr, note);
         EXPECT_EQ("<color:4bbd2d>" + phrase("territory_info_peaceful"), textOf(note));
         EXPECT_EQ(pane->getContent(), note->getParent());
      }
      EXPECT_EQ(c.divider, shown(pane->getDivider()));
      EXPECT_EQ(c.city, shown(pane->getCityInfo()));
      EXPECT_EQ(c.enter, shown(pane->getEnterButton()));
      EXPECT_EQ(c.enterActive, active(pane->getEnterButton()));
      EXPECT_EQ(c.web, shown(pane->getWebButton()));
      EXPECT_FALSE(shown(pane->getGotoButton()));
      for (GuiControl* pvp : {static_cast<GuiControl*>(pane->getAttackButton()),
                              static_cast<GuiControl*>(pane->getCancelButton()),
                              static_cast<GuiControl*>(pane->getAbandonButton()),
                              static_cast<GuiControl*>(pane->getClaimLabel())})
         EXPECT_FALSE(shown(pvp));
      EXPECT_EQ(c.peaceful, pane->isPeaceful());
      EXPECT_EQ(c.cityShown, pane->isCityShown());
      EXPECT_EQ(11, pane->getTerritoryId());
      // The body's height counts twice, even while it is empty; what is
      // placed below the texts (the peaceful note, the city's labels) lies
      // inside the content as well.
      const S32 mobsHeight = mobs ? mobs->getExtent().y : 0;
      const S32 texts = pane->getHeaderText()->getExtent().y +
                        2 * pane->getBodyText()->getExtent().y + mobsHeight;
      const S32 height = pane->getContent()->getExtent().y;
      if (!c.peaceful && !c.cityShown)
         EXPECT_EQ(texts, height);
      EXPECT_LE(texts, height);
      for (const SimObjectPtr<GuiControl>& extra : pane->getExtraControls())
         EXPECT_LE(extra->getPosition().y + extra->getExtent().y, height) << "the note is cut off";
      GuiCityInfo* city = pane->getCityInfo();
      for (U32 i = 0; c.cityShown && i < city->size(); ++i)
      {
         auto* label = static_cast<GuiControl*>(city->at(i));
         EXPECT_LE(city->getPosition().y + label->getPosition().y + label->getExtent().y, height)
            << "a city label is cut off";
      }
   }
   // A second display replaces the first's mob list and peaceful note.
   freshPane();
   pane->showPatriaTerritory(record(0));
   SimObjectPtr<GuiControl> oldMobs = pane->getMobsContent();
   pane->showPatriaTerritory(record(1));
   EXPECT_EQ(nullptr, oldMobs.getObject());
   SimObjectPtr<GuiControl> note = pane->getExtraControls().at(0).getObject();
   pane->showPatriaTerritory(record(3));
   EXPECT_EQ(nullptr, note.getObject());
   EXPECT_TRUE(pane->getExtraControls().empty());
}

// Names, descriptions and icon names come from the server: markup in them
// is neutralised, and an icon name that is not a plain file name gives no
// picture at all.
TEST_F(PatriaTerritoryPaneTest, ServerTextsCannotInjectMarkupOrPaths)
{
   TerritoryPanelRecord info = record(3);
   info.caption = "Thorn<bitmap:secret>";
   info.description = "<a:evil>click</a>";
   for (const char* icon : {"../../../etc/passwd", "x><bitmap:y", "a/b", "..", "c:icon"})
   {
      SCOPED_TRACE(icon);
      info.iconName = icon;
      pane->showPatriaTerritory(info);
      const std::string header = textOf(pane->getHeaderText());
      EXPECT_EQ("<spush><color:9ed5ff>" + neutraliseMLText(info.caption) + "<spop>",
                header.substr(0, header.find('\n')));
      EXPECT_EQ(std::string::npos, header.find("<bitmap"));
      EXPECT_EQ("<tab:0,110>" + neutraliseMLText(info.description) + "\n",
                textOf(pane->getBodyText()));
   }
}

// The island map's tick sets the buttons by whether the hero stands on the
// selected territory; then go-to shows exactly when he does not.
TEST_F(PatriaTerritoryPaneTest, TicksOfferEnterOnTheSpotAndGotoElsewhere)
{
   struct Case
   {
      U16 kind;
      bool standing;
      bool enterShown, enterActive, gotoShown, gotoActive;
   };
   const std::vector<Case> cases = {
       {0, true, true, true, false, true},   {0, false, false, false, true, true},
       {3, true, true, true, false, true},   {3, false, false, false, true, true},
       {1, true, true, false, false, false}, {1, false, true, false, true, true},
       {4, true, false, true, false, true},  {4, false, false, false, false, true},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE("kind " + std::to_string(c.kind) + (c.standing ? " standing" : " away"));
      freshPane();
      pane->showPatriaTerritory(record(c.kind));
      // Two ticks, to see that the state does not drift from tick to tick.
      for (int tick = 0; tick < 2; ++tick)
      {
         pane->setPveButtonsEnabled(c.standing);
         pane->setGotoVisible(!c.standing);
      }
      EXPECT_EQ(c.enterShown, shown(pane->getEnterButton()));
      EXPECT_EQ(c.enterActive, active(pane->getEnterButton()));
      EXPECT_EQ(c.gotoShown, shown(pane->getGotoButton()));
      EXPECT_EQ(c.gotoActive, active(pane->getGotoButton()));
   }
   // A world-map display afterwards leaves the single-player flags alone.
   freshPane();
   pane->showPatriaTerritory(record(1));
   TerritoryInfoView world;
   world.isTerritory = true;
   pane->showTerritory(world);
   EXPECT_TRUE(pane->isPeaceful());
   // A fresh pane counts as showing a city until its first display.
   freshPane();
   EXPECT_TRUE(pane->isCityShown());
}

TEST_F(PatriaTerritoryPaneTest, EnterSendsTheTerritorysEnterRequest)
{
   pane->showPatriaTerritory(record(0));
   pane->setPveButtonsEnabled(true);
   sent();
   click(pane->getEnterButton());
   EXPECT_EQ(readFixture("out_pm_enter11.bin"), sent());
   // Inactive (the hero is elsewhere): nothing.
   pane->setPveButtonsEnabled(false);
   click(pane->getEnterButton());
   EXPECT_TRUE(sent().empty());
}

TEST_F(PatriaTerritoryPaneTest, GotoWalksTheHeroToTheLastClickedTerritory)
{
   pane->showPatriaTerritory(record(0));
   pane->setPveButtonsEnabled(false);
   pane->setGotoVisible(true);
   ASSERT_EQ(nullptr, gPveIslandMap);
   click(pane->getGotoButton()); // no map: nothing happens
   FakeIslandMap island;
   island.lastClicked = 6;
   gPveIslandMap = &island;
   click(pane->getGotoButton());
   island.lastClicked = -1;
   click(pane->getGotoButton());
   gPveIslandMap = nullptr;
   EXPECT_EQ((std::vector<S32>{6, -1}), island.walks);
   EXPECT_TRUE(sent().empty());
}

// The city's web button asks first; only yes sends the single sign-on
// request, as the lobby's web-page button does.
TEST_F(PatriaTerritoryPaneTest, WebButtonAsksThenRequestsTheSignOnAddress)
{
   pane->showPatriaTerritory(record(4));
   ASSERT_TRUE(shown(pane->getWebButton()));
   sent();
   click(pane->getWebButton());
   ASSERT_NE(nullptr, shownBox());
   EXPECT_EQ(phrase("lobby_openbrowser_title"), titleOf(shownBox()));
   EXPECT_EQ(phrase("lobby_openbrowser_yesbutton"), okCaptionOf(shownBox()));
   EXPECT_EQ(phrase("lobby_openbrowser_nobutton"),
             std::string(shownBox()->getNoButton()->getText()));
   shownBox()->answerNo();
   EXPECT_TRUE(sent().empty());
   click(pane->getWebButton());
   ASSERT_NE(nullptr, shownBox());
   shownBox()->answerYes();
   EXPECT_EQ(lobbyFixture("single_sign_on_request.bin"), sent());
}
} // namespace

namespace
{
// A text's onResize script may delete the pane while the pane lays that
// text out: the pane stops there.
// Every text control runs this after its layout; the test names the text
// and what it deletes.
void defineResizeScript()
{
   Con::evaluate("function GuiMLTextCtrl::onResize(%this, %w, %h) {"
                 "  if ($ResizeText !$= \"\" && %this.getId() == $ResizeText)"
                 "    $ResizeVictim.delete(); }");
}

TEST_F(PatriaTerritoryPaneTest, PaneDeletedByItsTextsResizeScriptStops)
{
   defineResizeScript();
   for (const char* text : {"header", "body"})
   {
      SCOPED_TRACE(text);
      freshPane();
      GuiMLTextCtrl* target =
          std::string(text) == "header" ? pane->getHeaderText() : pane->getBodyText();
      Con::setIntVariable("$ResizeText", S32(target->getId()));
      Con::setIntVariable("$ResizeVictim", S32(pane->getId()));
      TerritoryInfoView world;
      world.isTerritory = true;
      world.territoryId = 3;
      pane->showTerritory(world);
      EXPECT_EQ(nullptr, pane.getObject());
      Con::setVariable("$ResizeText", "");
   }
}
} // namespace
