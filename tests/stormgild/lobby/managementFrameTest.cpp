// The management frame in its three modes: the panes of each, their places
// around the centred 800 x 600 area, the background with its black bars on
// wide screens, the refill from the army headquarters the game server
// sends, the customisation the login asks for with its error boxes, and the
// Match's restrictions of the assembly.
#include "lobbyTestSupport.h"

#include "stormgild/gameserver/army/armyHq.h"
#include "stormgild/gameserver/match/singlePlayerMission.h"
#include "../gameserver/army/armyHqSupport.h"

using namespace lobbyTest;

namespace
{
RectI rectOf(GuiControl* control)
{
   return control ? RectI(control->getPosition(), control->getExtent()) : RectI(-1, -1, 0, 0);
}

// The black quads drawn, each as its left and right edge.
std::vector<std::pair<F32, F32>> blackQuads(GFXRecordingDevice* device)
{
   std::vector<std::pair<F32, F32>> quads;
   for (const GFXRecord& draw : device->recordsOf(GFXRecord::Draw))
   {
      if (draw.d != GFXVertexPC::FormatCode)
         continue;
      const auto* vertices = reinterpret_cast<const GFXVertexPC*>(draw.vertices.data());
      const size_t count = draw.vertices.size() / sizeof(GFXVertexPC);
      const ColorI colour = vertices[0].color.getColor();
      if (count != 4 || colour != ColorI(0, 0, 0, 255))
         continue;
      F32 left = vertices[0].point.x, right = left;
      for (size_t i = 1; i < count; ++i)
      {
         left = std::min(left, vertices[i].point.x);
         right = std::max(right, vertices[i].point.x);
      }
      quads.emplace_back(left, right);
   }
   return quads;
}

class ManagementFrameTest : public LobbyTest
{
protected:
   ManagementFrame* makeFrame(const char* type, const char* name = nullptr)
   {
      auto* frame = new ManagementFrame;
      frame->setExtent(currentScreenSize());
      frame->setStaticField("ManagementType", type);
      if (name)
         frame->assignName(name);
      EXPECT_TRUE(frame->registerObject());
      return frame;
   }
   static Point2I currentScreenSize()
   {
      const GFXVideoMode& mode = GFXDevice::getActive()->getCurrentVideoMode();
      return Point2I(mode.width, mode.height);
   }
};

// In every mode the army list's bottom, and every pane below it, lies at
// y0 + 139; the background is centred on the screen.
TEST_F(ManagementFrameTest, PanesLieAroundTheCentredArea)
{
   struct Case
   {
      const char* type;
      Point2I screen;
      RectI list;
   };
   const Case cases[] = {
       {"army", {800, 600}, {0, 57, 800, 82}},
       {"army", {1024, 768}, {112, 141, 800, 82}},
       {"assembly", {1024, 768}, {112, 141, 800, 82}},
       {"customization", {1024, 768}, {112, 84, 800, 139}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::string(c.type) + " at " + std::to_string(c.screen.x));
      window->resize(c.screen);
      ManagementFrame* frame = makeFrame(c.type);
      const S32 x0 = (c.screen.x - 800) / 2, y0 = (c.screen.y - 600) / 2;
      EXPECT_EQ(c.list, rectOf(frame->getArmyList()));
      EXPECT_EQ(y0 + 139, c.list.point.y + c.list.extent.y);
      EXPECT_EQ(RectI(x0, y0 + 139, 228, 400), rectOf(frame->getLeftPane()));
      EXPECT_EQ(RectI(x0 + 228, y0 + 139, 344, 461), rectOf(frame->getMiddlePane()));
      EXPECT_EQ(RectI(x0 + 572, y0 + 139, 228, 400), rectOf(frame->getRightPane()));
      EXPECT_EQ(RectI(x0, y0 + 539, 228, 61), rectOf(frame->getLowerLeftBox()));
      EXPECT_EQ(RectI(x0 + 572, y0 + 539, 228, 61), rectOf(frame->getLowerRightBox()));
      EXPECT_EQ(Point2I(x0 - 400, y0 - 300), frame->getBackgroundOrigin());
      if (frame->getThaumarchWindow())
      {
         EXPECT_EQ(RectI(0, 0, c.screen.x, c.screen.y), rectOf(frame->getThaumarchWindow()));
         EXPECT_EQ(rectOf(frame->getMiddlePane()), rectOf(frame->getThaumarchEquip()));
      }
      frame->deleteObject();
   }
}

// Which panes each mode builds, under which names.
TEST_F(ManagementFrameTest, EachModeBuildsItsPanes)
{
   ManagementFrame* army = makeFrame("army");
   EXPECT_EQ(ManagementFrame::Army, army->getManagementType());
   EXPECT_EQ(army->getArmyList(), Sim::findObject("GUI_L_ArmyList"));
   EXPECT_EQ(army->getLeftPane(), Sim::findObject("GUI_L_Stockpile"));
   EXPECT_EQ(army->getRightPane(), Sim::findObject("GUI_L_Market"));
   EXPECT_EQ(army->getSquadEquip(), Sim::findObject("GUI_L_EquipSquad"));
   EXPECT_EQ(army->getSquadEquip(), army->getMiddlePane());
   EXPECT_EQ(army->getThaumarchEquip(), Sim::findObject("GUI_L_EquipThaumarch"));
   EXPECT_EQ(army->getThaumarchWindow(), army->getThaumarchEquip()->getParent());
   EXPECT_FALSE(army->getThaumarchWindow()->isVisible());
   EXPECT_FALSE(army->getThaumarchEquip()->hasOwnStage());
   // The hero in the middle, then a squad again.
   army->showThaumarchWindow(true);
   EXPECT_EQ(army->getThaumarchWindow(), army->getMiddlePane());
   EXPECT_TRUE(army->getThaumarchWindow()->isVisible());
   EXPECT_FALSE(army->getSquadEquip()->isVisible());
   EXPECT_EQ(RectI(0, 0, 800, 600), rectOf(army->getThaumarchWindow()));
   army->showThaumarchWindow(false);
   EXPECT_EQ(army->getSquadEquip(), army->getMiddlePane());
   EXPECT_FALSE(army->getThaumarchWindow()->isVisible());
   army->deleteObject();
   EXPECT_EQ(nullptr, Sim::findObject("GUI_L_ArmyList"));

   // Assembly without a match: the map, and the start and retreat buttons.
   ManagementFrame* assembly = makeFrame("assembly");
   EXPECT_EQ(assembly->getRightPane(), Sim::findObject("AssemblyMapFrame"));
   EXPECT_NE(nullptr, dynamic_cast<GuiAssemblyMap*>(assembly->getRightPane()));
   EXPECT_TRUE(assembly->getThaumarchEquip()->hasOwnStage());
   auto* start = dynamic_cast<StartGameButton*>(assembly->getLowerRightBox()->last());
   ASSERT_NE(nullptr, start);
   EXPECT_EQ(Point2I(16, 16), start->getPosition());
   EXPECT_STREQ("Start", start->getText());
   auto* retreat = dynamic_cast<RetreatButton*>(assembly->getLowerLeftBox()->last());
   ASSERT_NE(nullptr, retreat);
   EXPECT_STREQ("Retreat", retreat->getText());
   assembly->deleteObject();

   ManagementFrame* customization = makeFrame("customization");
   EXPECT_NE(nullptr, dynamic_cast<CustomizeFrame*>(customization->getLeftPane()));
   EXPECT_NE(nullptr, dynamic_cast<ThaumarchWindow*>(customization->getMiddlePane()));
   ASSERT_NE(nullptr, customization->getCaption());
   EXPECT_EQ(customization->getArmyList(), customization->getCaption()->getParent());
   EXPECT_STREQ("<just:center>CUSTOMIZE THAUMARCH", customization->getCaption()->getText());
   EXPECT_EQ(Point2I(800, 10), customization->getCaption()->getExtent());
   EXPECT_EQ(RectI(228, 139, 344, 461), rectOf(customization->getPreviewBox()));
   // Showing or hiding the frame leaves it with the army panes.
   customization->setVisible(true);
   EXPECT_NE(nullptr, dynamic_cast<GuiStockpile*>(customization->getLeftPane()));
   EXPECT_NE(nullptr, dynamic_cast<GuiMarket*>(customization->getRightPane()));
   EXPECT_EQ(nullptr, customization->getPreviewBox());
   customization->deleteObject();
}

// The picture covers 1600 x 1200 around the area; beyond it, black.
TEST_F(ManagementFrameTest, WideScreensGetBlackBarsBesideTheBackground)
{
   const struct
   {
      Point2I screen;
      std::vector<std::pair<F32, F32>> bars;
   } cases[] = {
       {{1600, 1200}, {}},
       {{1920, 1200}, {{-0.5f, 159.5f}, {1759.5f, 1919.5f}}},
       {{1024, 768}, {}},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.screen.x);
      window->resize(c.screen);
      ManagementFrame* frame = makeFrame("army");
      window->device->clearLog();
      frame->onRender(Point2I(0, 0), RectI(Point2I(0, 0), c.screen));
      EXPECT_EQ(c.bars, blackQuads(window->device));
      frame->deleteObject();
   }
}

// The army headquarters of a login reaches the lobby's frame by its name;
// the frame hands each pane its part.
TEST_F(ManagementFrameTest, ArmyHeadquartersDataRefillThePanes)
{
   logIn();
   GuiFrameLobby* lobby = openLobby();
   ASSERT_NE(nullptr, lobby);
   ManagementFrame* frame = lobby->getManagementFrame();
   ASSERT_EQ(frame, Sim::findObject("GUI_L_ManagementFrame"));
   auto* stockpile = dynamic_cast<GuiStockpile*>(frame->getLeftPane());
   auto* market = dynamic_cast<GuiMarket*>(frame->getRightPane());
   ASSERT_TRUE(stockpile && market);
   EXPECT_EQ(nullptr, stockpile->getStockpile());

   // The army fixture: tribute 500, stockpile counters 11 and 12, two
   // offers, two units and a hero.
   const std::string init = readText(THAUM_FIXTURES "/armyhq/armyHqInit.bin");
   ASSERT_GT(init.size(), 7u);
   server->command(frameCommand(U8(init[2]), std::vector<U8>(init.begin() + 7, init.end())));
   ASSERT_TRUE(pumpUntil([stockpile] { return stockpile->getStockpile() != nullptr; }));
   std::shared_ptr<ArmyHq::ArmyHq> army = coupling()->getArmyHq();
   EXPECT_EQ(army->getStockpile(), stockpile->getStockpile());
   EXPECT_EQ(11, stockpile->getFirstCounter());
   EXPECT_EQ(12, stockpile->getSecondCounter());
   EXPECT_EQ(500, market->getTribute());
   EXPECT_EQ(2u, market->getCells(GuiMarket::PagePotions).size() +
                     market->getCells(GuiMarket::PageMisc).size());
   GuiArmyList* list = frame->getArmyList();
   EXPECT_EQ(army->getUnits().size(),
             list->getSquadButtons().size() + list->getHeroUnitButtons().size());
   EXPECT_FALSE(list->getSquadButtons().empty());
   EXPECT_EQ(army->getThaumarch(), list->getThaumarch());
   EXPECT_TRUE(list->isThaumarchSelected());

   // Opening the army tab with the hero selected shows the hero's page anew.
   ThaumarchEquipFrame* heroPane = frame->getThaumarchEquip();
   heroPane->setThaumarch(nullptr);
   click(lobby->getTabs()[GuiFrameLobby::ArmyTab].button);
   EXPECT_EQ(army->getThaumarch(), heroPane->getThaumarch());
}

// A login that asks for the customisation has the scripts build the frame
// and show it (the hero's name entry as asked); each failure code shows its
// phrase in a box on the frame.
TEST_F(ManagementFrameTest, CustomizationOpensAndShowsItsErrors)
{
   server->command("on 1 send login_response result=9 customization_flag=1");
   ASSERT_NE("", connectAndLogin());
   ASSERT_TRUE(pumpUntil([] { return Sim::findObject("ManagementFrame") != nullptr; }));
   auto* frame = dynamic_cast<ManagementFrame*>(Sim::findObject("ManagementFrame"));
   ASSERT_NE(nullptr, frame);
   EXPECT_EQ(ManagementFrame::Customization, frame->getManagementType());
   EXPECT_EQ(frame, Canvas->getContent());
   auto* customize = dynamic_cast<CustomizeFrame*>(frame->getLeftPane());
   ASSERT_NE(nullptr, customize);
   EXPECT_TRUE(customize->isNameEntryShown());

   const std::pair<S32, const char*> codes[] = {{1, "customize_missing"},
                                                {2, "customize_avatarinvalid"},
                                                {3, "customize_avatarinuse"},
                                                {4, "customize_failed"},
                                                {0, "customize_missing"}};
   for (const auto& [code, key] : codes)
   {
      SCOPED_TRACE(code);
      GuiMessageBox* box = frame->showCustomizationError(code);
      ASSERT_NE(nullptr, box);
      EXPECT_EQ(frame, box->getParent());
      EXPECT_EQ(phrase("customize_errorcaption"), titleOf(box));
      EXPECT_EQ(phrase(key), messageOf(box));
      EXPECT_EQ(nullptr, box->getNoButton());
      box->deleteObject();
   }

   // The controller's own path, from the server's reply.
   server->command("clear 1");
   server->command("on 1 send login_response result=10 customization_code=3");
   ASSERT_NE("", connectAndLogin());
   ASSERT_TRUE(pumpUntil([] { return shownBox() != nullptr; }));
   EXPECT_EQ(phrase("customize_avatarinuse"), messageOf(shownBox()));
}

// The Match's restrictions find their panes by name and skip missing ones.
TEST_F(ManagementFrameTest, AssemblyRestrictionsFindTheirPanes)
{
   ManagementFrame::hideEquipmentPanes();
   ManagementFrame::restrictToSquads();
   ManagementFrame::restrictToThaumarch();

   ManagementFrame* assembly = makeFrame("assembly", "ManagementFrame");
   GuiArmyList* list = assembly->getArmyList();
   std::unique_ptr<ArmyHq::ArmyHqMessage> army =
       army::receiveArmyHq(army::readArmyFixture("armyHqInit.bin"));
   auto init = std::dynamic_pointer_cast<ArmyHq::ArmyHqInitInterface>(army->getEntries().at(0));
   ASSERT_NE(nullptr, init);
   list->setArmy(init->getThaumarch(), init->getUnits());
   ASSERT_NE(nullptr, list->getThaumarchButton());
   ASSERT_FALSE(list->getSquadButtons().empty());
   ManagementFrame::restrictToSquads();
   EXPECT_FALSE(list->getThaumarchButton()->isVisible());
   EXPECT_TRUE(list->getSquadButtons().front()->isVisible());
   EXPECT_FALSE(list->isThaumarchSelected());
   EXPECT_EQ(list->getSquadButtons().front(), list->getSelectedEntry());
   EXPECT_EQ(assembly->getSquadEquip(), assembly->getMiddlePane());
   ManagementFrame::restrictToThaumarch();
   EXPECT_FALSE(list->getSquadButtons().front()->isVisible());
   EXPECT_TRUE(list->isThaumarchSelected());
   EXPECT_EQ(assembly->getThaumarchWindow(), assembly->getMiddlePane());
   ManagementFrame::hideEquipmentPanes();
   EXPECT_FALSE(assembly->getLeftPane()->isVisible());
   EXPECT_FALSE(assembly->getSquadEquip()->isVisible());
   assembly->deleteObject();
}

// The assembly frame is the match's assembly screen: the pane of an
// assembly update picks the restriction; other panes change nothing.
TEST_F(ManagementFrameTest, AssemblyPanesComeFromTheMatch)
{
   // A mission's assembly, with its deployed units beside the list.
   auto* mission = new GameServer::SinglePlayerMission;
   ASSERT_TRUE(mission->registerObject());
   GameServer::ServerCoupling::getInstance()->setMatch(mission);
   ManagementFrame* assembly = makeFrame("assembly", "ManagementFrame");
   auto* screen = GameServer::findScreen<GameServer::AssemblyScreen>("ManagementFrame");
   ASSERT_EQ(static_cast<GameServer::AssemblyScreen*>(assembly), screen);
   for (S32 pane : {0, 3, 9})
      screen->showAssemblyPane(pane);
   EXPECT_TRUE(assembly->getLeftPane()->isVisible());
   EXPECT_TRUE(assembly->getSquadEquip()->isVisible());
   auto* deployed = dynamic_cast<GuiAssemblyDeployedFrame*>(Sim::findObject("AssemblyDeployedFrame"));
   ASSERT_NE(nullptr, deployed);
   EXPECT_FALSE(deployed->areUnitsRequired());
   screen->showAssemblyPane(GameServer::AssemblyScreen::NoEquipment);
   EXPECT_FALSE(assembly->getLeftPane()->isVisible());
   EXPECT_FALSE(assembly->getSquadEquip()->isVisible());
   screen->showAssemblyPane(GameServer::AssemblyScreen::SquadsOnly);
   EXPECT_TRUE(deployed->areUnitsRequired());
   assembly->deleteObject();
   GameServer::ServerCoupling::getInstance()->setMatch(nullptr);
}
} // namespace
