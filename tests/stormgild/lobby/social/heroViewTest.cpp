// A player's inspection: the hero datablocks the game's script defines
// (data/vexa/server/scripts/avatars/base.cs over the shapes of
// tools/makeHeroShapes.py), the inspection title's buttons and the hero's 3D
// view (figure, pedestal, sky and sun in and out of the scene, the return
// to the maps).
#include "stormgild/gui/lobby/social/guiInspectThaumarch.h"

#include "../../chat/chatTestSupport.h"
#include "../../unit/soldierWorld.h"

#include "console/simObjects/simDictionary.h"
#include "core/resManager.h"
#include "game/objects/tsStatic.h"
#include "stormgild/chat/commandParser.h"
#include "stormgild/chat/messages/chatMessage.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/heroScene.h"
#include "stormgild/gui/lobby/frame/lobbyPanes.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/unitCustomizeData.h"
#include "terrain/sun.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace Thaumarchs;

namespace
{
std::string fileText(const std::string& path)
{
   std::ifstream file(path, std::ios::binary);
   return std::string{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class HeroViewTest : public SoldierWorld
{
protected:
   static void SetUpTestSuite()
   {
      SoldierWorld::SetUpTestSuite();
      for (const char* tool : {"makeHeroShapes.py", "makeIslandShapes.py"})
      {
         const std::string command =
             std::string("python3 '") + THAUM_TOOLS + "/" + tool + "' '" + root->path() + "'";
         ASSERT_EQ(0, std::system(command.c_str()));
      }
      const char* paths[] = {"common", "vexa"};
      ResourceManager->setModPaths(2, paths);
      Con::evaluate(fileText(std::string(THAUM_DATA) + "/vexa/server/scripts/avatars/base.cs").c_str());
   }
   void TearDown() override
   {
      UnitType::clearRegistry();
      for (const char* name : {"Thaumarch3dView", "PveIslandMap", "IslandMap"})
         if (SimObject* object = Sim::findObject(name))
            object->deleteObject();
      SoldierWorld::TearDown();
   }

   // A registered unit type as the hero screens make it; its
   // "createUnitDataBlock" has run.
   UnitType* heroType(const char* prefix, S32 id, const char* model)
   {
      auto* type = new UnitType;
      type->setDatablockPrefix(prefix);
      type->setUnitId(id);
      type->setUnitModel(model);
      EXPECT_TRUE(type->registerObject());
      keep(type);
      Con::executefObject(type, 1, "createUnitDataBlock");
      return type;
   }
   GuiThaumarch3dView* makeView()
   {
      auto* view = new GuiThaumarch3dView;
      view->assignName("Thaumarch3dView");
      EXPECT_TRUE(view->registerObject());
      return view;
   }
   static bool inScene(SceneObject* object)
   {
      return object && (object->getContainer() != nullptr || object->getSceneManager() != nullptr);
   }
   // The object of that name (a name only: one of digits is not an id here).
   static SimObject* named(const char* name)
   {
      return Sim::getNameDictionary()->find(StringTable::insert(name));
   }
   // The yaw the object's transform turns it by, as a forward axis.
   static void expectYaw(F32 yaw, SceneObject* object)
   {
      const Point3F wanted = MatrixF(EulerF(0.0f, 0.0f, yaw)).getColumn(1);
      const Point3F forward = object->getTransform().getColumn(1);
      EXPECT_NEAR(wanted.x, forward.x, 1e-5f);
      EXPECT_NEAR(wanted.y, forward.y, 1e-5f);
   }
   static bool inLightSet(Sun* sun)
   {
      auto* lights = dynamic_cast<SimSet*>(Sim::getStandardObject("LightSet"));
      return lights && sun && lights->isMember(sun);
   }
};
} // namespace

TEST_F(HeroViewTest, TheScriptDefinesEachHeroDatablockFromItsModel)
{
   struct Case
   {
      const char* prefix;
      S32 id;
      const char* model;
      const char* name;
      const char* shape; // null: no datablock
      bool warned = false;
   } cases[] = {
       {"PveIsland", 2, "Thaumarch", "PveIslandUnitDataBlock2", "vexa/data/units/thaumarch/thaumarch.dts"},
       {"InspectThaumarch", 4, "FemaleThaumarch", "InspectThaumarchUnitDataBlock4",
        "vexa/data/units/thaumarch/femaleThaumarch.dts"},
       {"CustomizationGround", 3, "CustomizationGround", "CustomizationGroundUnitDataBlock3",
        "vexa/data/NewShapes/Customize/customizationGround.dts"},
       // Not a hero model: the battle's own datablocks are made elsewhere.
       {"Elf", 7, "Archer", "ElfUnitDataBlock7", nullptr},
       // Names that cannot be a datablock's are refused, not evaluated.
       {"x(); quit", 1, "Thaumarch", "x(); quitUnitDataBlock1", nullptr, true},
       {"Neg", -1, "Thaumarch", "NegUnitDataBlock-1", nullptr, true},
       {"9Lives", 1, "Thaumarch", "9LivesUnitDataBlock1", nullptr, true},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      ConsoleCapture capture;
      heroType(c.prefix, c.id, c.model);
      auto* data = dynamic_cast<UnitData*>(named(c.name));
      EXPECT_EQ(c.warned, logged(capture, "No hero datablock for the unit type named"));
      if (!c.shape)
      {
         EXPECT_EQ(nullptr, data);
         continue;
      }
      ASSERT_NE(nullptr, data);
      EXPECT_STREQ(c.shape, data->shapeName);
      // The string table keeps the first spelling of a word it meets in any
      // case ("units" of the battle scripts may come first).
      EXPECT_STRCASEEQ("Units", data->getDataField(StringTable::insert("category"), nullptr));
   }
   // A second type of the same name keeps the first datablock.
   SimObject* first = named("PveIslandUnitDataBlock2");
   heroType("PveIsland", 2, "FemaleThaumarch");
   EXPECT_EQ(first, named("PveIslandUnitDataBlock2"));
}

TEST_F(HeroViewTest, TheViewBuildsItsSceneOutOfSightAndShowsItOnce)
{
   GuiThaumarch3dView* view = makeView();
   Unit* hero = view->getHero();
   ASSERT_NE(nullptr, hero);
   EXPECT_STREQ("InspectThaumarchUnitDataBlock3", hero->getDataBlock()->getName());
   EXPECT_EQ(Point3F(0.0f, 0.0f, 10100.0f), hero->getPosition());
   EXPECT_EQ(Point3F(4.0f, 4.0f, 4.0f), hero->getScale());
   expectYaw(3.1415f, hero);
   EXPECT_NEAR(3.1415f, heroYaw(*hero), 1e-4f);
   TSStatic* pedestal = view->getPedestal();
   TSStatic* sky = view->getSkySphere();
   ASSERT_NE(nullptr, pedestal);
   ASSERT_NE(nullptr, sky);
   ASSERT_NE(nullptr, view->getSun());
   EXPECT_EQ(hero->getPosition(), pedestal->getPosition());
   EXPECT_EQ(Point3F(4.0f, 4.0f, 4.0f), pedestal->getScale());
   EXPECT_EQ(Point3F(0.0f, 0.0f, -9970.0f), sky->getPosition());
   // Shape names are interned without regard to case.
   EXPECT_STRCASEEQ(GuiThaumarch3dView::PedestalShape,
                pedestal->getDataField(StringTable::insert("shapeName"), nullptr));
   for (SceneObject* object : {static_cast<SceneObject*>(hero), static_cast<SceneObject*>(pedestal),
                               static_cast<SceneObject*>(sky)})
      EXPECT_FALSE(inScene(object));
   EXPECT_FALSE(inLightSet(view->getSun()));
   EXPECT_FALSE(GuiThaumarch3dView::isHeroShown());

   view->setVisible(true);
   view->setVisible(true); // the second time changes nothing
   EXPECT_TRUE(view->isShown());
   EXPECT_TRUE(GuiThaumarch3dView::isHeroShown());
   for (SceneObject* object : {static_cast<SceneObject*>(hero), static_cast<SceneObject*>(pedestal),
                               static_cast<SceneObject*>(sky)})
      EXPECT_TRUE(inScene(object));
   EXPECT_TRUE(inLightSet(view->getSun()));

   // Hidden with the world map to return to: that map is shown again.
   GuiIslandCtrl* world = GuiIslandCtrl::getInstance();
   ASSERT_NE(nullptr, world);
   world->setVisible(false);
   view->setReturnMap(GuiThaumarch3dView::ReturnToWorldMap);
   view->setVisible(false);
   EXPECT_TRUE(world->isVisible());
   EXPECT_FALSE(view->isShown());
   EXPECT_FALSE(inScene(hero));
   EXPECT_FALSE(inLightSet(view->getSun()));
   // Another return map shows nothing.
   world->setVisible(false);
   view->setVisible(true);
   view->setReturnMap(7);
   view->setVisible(false);
   EXPECT_FALSE(world->isVisible());

   SimObjectPtr<SimObject> heroHeld = hero, sunHeld = view->getSun(), pedestalHeld = pedestal;
   view->deleteObject();
   EXPECT_TRUE(heroHeld.isNull());
   EXPECT_TRUE(sunHeld.isNull());
   EXPECT_TRUE(pedestalHeld.isNull());
}

TEST_F(HeroViewTest, AFemaleAppearanceRebuildsTheFigureFromItsDatablock)
{
   GuiThaumarch3dView* view = makeView();
   view->setVisible(true);
   auto female = std::make_shared<UnitCustomizeData>();
   female->baseValue = 1;
   female->patternIndex = 1;
   view->setHero(female);
   Unit* hero = view->getHero();
   ASSERT_NE(nullptr, hero);
   EXPECT_STREQ("InspectThaumarchUnitDataBlock4", hero->getDataBlock()->getName());
   EXPECT_EQ(female, view->getAppearance());
   EXPECT_EQ(female, hero->getSharedUnitInfo());
   EXPECT_EQ(Point3F(0.0f, 0.0f, 10100.0f), hero->getPosition());
   EXPECT_EQ(Point3F(4.0f, 4.0f, 4.0f), hero->getScale());
   EXPECT_TRUE(inScene(hero)) << "made while shown";
   EXPECT_EQ(nullptr, UnitType::findById(GuiThaumarch3dView::FemaleId)) << "the registry was emptied";

   // The same gender keeps the figure; a male one replaces it.
   SimObjectPtr<Unit> kept = hero;
   auto other = std::make_shared<UnitCustomizeData>(*female);
   view->setHero(other);
   EXPECT_EQ(kept.getObject(), view->getHero());
   view->setVisible(false);
   view->setHero(std::make_shared<UnitCustomizeData>());
   EXPECT_TRUE(kept.isNull());
   ASSERT_NE(nullptr, view->getHero());
   EXPECT_STREQ("InspectThaumarchUnitDataBlock3", view->getHero()->getDataBlock()->getName());
   EXPECT_FALSE(inScene(view->getHero())) << "made while hidden";
}

TEST_F(HeroViewTest, TheTitleShowsThePlayerAndItsIgnoreButtonToggles)
{
   auto* title = new GuiInspectThaumarchTitle;
   title->setExtent(Point2I(300, 100));
   ASSERT_TRUE(title->registerObject());
   keep(title);
   ASSERT_NE(nullptr, title->getIgnoreButton());
   EXPECT_EQ("<just:center>" + screenPhrase("inspectthaumarch_caption"),
             title->getCaptionText()->getText());
   EXPECT_EQ(Point2I(300, 100), title->getNameText()->getExtent());
   EXPECT_EQ(Point2I(12, 80), title->getViewCheckBox()->getPosition());

   auto player = std::make_shared<GameServer::UserInfo>();
   player->userId = 5;
   player->name = "Bo<color:ff0000>rin";
   player->namePrefix = "[SG]";
   title->setUser(false, player, nullptr);
   // The name cannot add a tag of its own.
   EXPECT_STREQ("<just:center>[SG]Bo\xE2\x80\xB9" "color:ff0000>rin", title->getNameText()->getText());
   EXPECT_TRUE(title->getPmButton()->isActive());
   EXPECT_TRUE(title->getIgnoreButton()->isActive());

   // Each click sends the same "/ignore" and flips the caption.
   Chat::CommandParser* parser = Chat::CommandParser::getInstance();
   const std::string ignore = frameHex(Chat::CommandMessage(Chat::IgnoreCommand, {"[SG]Bo<color:ff0000>rin"}));
   const char* captions[] = {"inspectthaumarch_unignore", "inspectthaumarch_ignore",
                             "inspectthaumarch_unignore"};
   for (const char* caption : captions)
   {
      parser->takePending();
      title->getIgnoreButton()->onAction();
      ASSERT_NE(nullptr, parser->getPending());
      EXPECT_EQ(ignore, frameHex(*parser->getPending()));
      EXPECT_EQ(screenPhrase(caption), title->getIgnoreButton()->getText());
   }
   EXPECT_TRUE(title->isIgnored());

   // A name the command cannot carry as one word sends nothing.
   player->name = "Bo rin";
   title->setUser(false, player, nullptr);
   parser->takePending();
   {
      ConsoleCapture capture;
      title->getIgnoreButton()->onAction();
   }
   EXPECT_EQ(nullptr, parser->getPending());
   EXPECT_FALSE(title->isIgnored());

   // The own player: both buttons inactive, a click does nothing.
   title->setUser(true, player, nullptr);
   EXPECT_FALSE(title->getPmButton()->isActive());
   EXPECT_FALSE(title->getIgnoreButton()->isActive());
   title->getIgnoreButton()->onAction();
   EXPECT_EQ(nullptr, parser->getPending());
}

TEST_F(HeroViewTest, TheCheckBoxShowsTheViewAndFollowsItsWantedState)
{
   GuiThaumarch3dView* view = makeView();
   auto* title = new GuiInspectThaumarchTitle;
   ASSERT_TRUE(title->registerObject());
   keep(title);
   GuiCallbackCheckBoxNoArg* box = title->getViewCheckBox();
   ASSERT_NE(nullptr, box);
   box->setStateViaAction(true);
   title->toggleView();
   EXPECT_TRUE(view->isShown());
   EXPECT_TRUE(view->isWanted());
   EXPECT_TRUE(title->isViewShown());
   box->setStateViaAction(false);
   title->toggleView();
   EXPECT_FALSE(view->isShown());
   EXPECT_FALSE(view->isWanted());

   // Another title follows the view's wanted state.
   view->setWanted(true);
   auto* other = new GuiInspectThaumarchTitle;
   ASSERT_TRUE(other->registerObject());
   keep(other);
   other->syncViewCheckBox();
   EXPECT_TRUE(other->getViewCheckBox()->isStateOn());
   EXPECT_TRUE(view->isShown());
   EXPECT_TRUE(other->isViewWanted());
}
