// The assembly's deployed army in the management frame's assembly mode:
// the slots' rules against the capacity meter, the saved expedition, the
// start (once per assembly, only with units or none required, without a
// local wave nothing) and the buttons' exits.
#include "lobbyTestSupport.h"

#include "stormgild/gameserver/army/armyHq.h"
#include "stormgild/gameserver/match/patria.h"
#include "stormgild/gameserver/match/singlePlayerMission.h"
#include "stormgild/gui/assembly/assemblyButtons.h"
#include "stormgild/gui/assembly/guiAssemblyDeployedFrame.h"
#include "stormgild/gui/assembly/guiFrameAssembly.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/unit/unitPool.h"
#include "stormgild/unit/unitType.h"
#include "../recordSupport.h"
#include "stormgild/unit/wave.h"

using namespace lobbyTest;

namespace
{
std::vector<std::string>& logLines()
{
   static std::vector<std::string> lines;
   return lines;
}

void recordLine(U32, const char* line)
{
   logLines().push_back(line);
}

bool logged(const std::string& part)
{
   for (const std::string& line : logLines())
      if (line.find(part) != std::string::npos)
         return true;
   return false;
}

// An army unit of a type with an expedition size.
class SizedUnit : public ArmyHq::ArmyUnit
{
public:
   SizedUnit(S32 id, S32 size, const char* icon = "wolf")
   {
      mTypeId = id;
      mRecordFlag = true;
      mSortValue = id;
      mName = "Unit <color:ff0000>" + std::to_string(id);
      mIconName = icon;
      mUnitCost = size;
      mUnitCount = 9;
   }
};

std::shared_ptr<ArmyHq::ArmyUnitInterface> unit(S32 id, S32 size, const char* icon = "wolf")
{
   return std::make_shared<SizedUnit>(id, size, icon);
}

class AssemblyDeployedTest : public LobbyTest
{
protected:
   void SetUp() override
   {
      LobbyTest::SetUp();
      logLines().clear();
      Con::addConsumer(recordLine);
      Con::setVariable("$Pref::Assembly::defaultExpedition", "");
      // The scripts' side of a start that sent the set-up.
      Con::evaluate("$started = 0; function onAssemblyStart() { $started++; }");
   }
   void TearDown() override
   {
      Con::removeConsumer(recordLine);
      Con::evaluate("GUI_Destroy_Assembly();");
      GameServer::ServerCoupling::getInstance()->setMatch(nullptr); // deletes the mission
      LobbyTest::TearDown();
   }

   // A mission whose local player may send an expedition of size (no
   // player at all for -1, a player without wave for 0).
   void makeMission(S32 size)
   {
      mission = new GameServer::SinglePlayerMission;
      ASSERT_TRUE(mission->registerObject());
      GameServer::ServerCoupling::getInstance()->setMatch(mission);
      if (size < 0)
         return;
      GameServer::MatchPlayer& local = mission->addPlayer(0);
      auto* patria = new GameServer::Patria;
      ASSERT_TRUE(patria->registerObject());
      local.mPatria = patria;
      patria->mExpeditionSize = U32(size);
      if (size > 0)
         ASSERT_TRUE(local.createWaves(true));
   }
   // The assembly screen as the scripts open it.
   GuiAssemblyDeployedFrame* openAssembly()
   {
      Con::evaluate(readText(ScreenDataRoot::Shipped + "client/ui/assembly/assembly.cs").c_str());
      Con::evaluate("openAssembly();");
      return dynamic_cast<GuiAssemblyDeployedFrame*>(Sim::findObject("AssemblyDeployedFrame"));
   }
   static GuiArmyList* armyList() { return dynamic_cast<GuiArmyList*>(Sim::findObject("GUI_L_ArmyList")); }
   static StartGameButton* startButton()
   {
      auto* frame = dynamic_cast<ManagementFrame*>(Sim::findObject("ManagementFrame"));
      return frame ? dynamic_cast<StartGameButton*>(frame->getLowerRightBox()->last()) : nullptr;
   }
   // A right click on the army list's entry of a type deploys one squad.
   static void deployFromList(S32 typeId)
   {
      for (GuiArmyListSquadButton* entry : armyList()->getSquadButtons())
         if (entry->getUnit()->getTypeId() == typeId)
            entry->onRightMouseUp(GuiEventInfo());
   }
   static std::vector<S32> waveUnits(GameServer::Match* match)
   {
      return match->getPlayer(0)->getWave(0)->getUnitIds();
   }

   SimObjectPtr<GameServer::SinglePlayerMission> mission;
};

TEST_F(AssemblyDeployedTest, ExpeditionTextSplitsAtSpacesAndTabs)
{
   const std::pair<const char*, std::vector<S32>> cases[] = {
       {"", {}},
       {"5 5  9\t", {5, 5, 0, 9, 0}},
       {"12", {12}},
       {"\t3", {0, 3}},
       {"x 4", {0, 4}},
   };
   for (const auto& [text, ids] : cases)
      EXPECT_EQ(ids, splitExpedition(text)) << "'" << text << "'";
}

// Seven units at most, each within the meter; the hero's slot takes none;
// a removed unit leaves a gap the next one fills.
TEST_F(AssemblyDeployedTest, SlotsTakeSevenUnitsWithinTheMeter)
{
   makeMission(20);
   GuiAssemblyDeployedFrame* deployed = openAssembly();
   ASSERT_NE(nullptr, deployed);
   ASSERT_EQ(8u, deployed->getSlots().size());
   EXPECT_EQ(Point2I(115, 150), deployed->getSlots().back()->getPosition());
   EXPECT_EQ(20, deployed->getMeter()->mMaxValue);
   for (S32 i = 0; i < 7; ++i)
      EXPECT_TRUE(deployed->addUnit(unit(i + 1, 1))) << "unit " << i + 1;
   deployed->updateSize();
   EXPECT_EQ(7, deployed->getMeter()->mValue);
   EXPECT_FALSE(deployed->addUnit(unit(8, 1))) << "an eighth unit, with room on the meter";
   EXPECT_EQ(nullptr, deployed->getSlots().back()->getUnit());

   deployed->getSlots()[2]->onRightMouseUp(GuiEventInfo());
   EXPECT_EQ(6, deployed->getMeter()->mValue);
   ASSERT_TRUE(deployed->addUnit(unit(9, 14))) << "exactly fills the meter: 6 + 14 = 20";
   EXPECT_EQ(9, deployed->getSlots()[2]->getUnit()->getTypeId());
   deployed->getSlots()[2]->onRightMouseUp(GuiEventInfo());
   EXPECT_FALSE(deployed->addUnit(unit(10, 15))) << "6 + 15 is beyond 20";
   EXPECT_NE(std::string::npos, std::string(deployed->getSizeText()->getText()).find("6/20"));
}

TEST_F(AssemblyDeployedTest, CanAffordPlainAndReversed)
{
   makeMission(10);
   GuiAssemblyDeployedFrame* deployed = openAssembly();
   ASSERT_NE(nullptr, deployed);
   struct Case
   {
      bool reversed;
      S32 value, size;
      bool afford;
   };
   const Case cases[] = {
       {false, 4, 6, true}, {false, 4, 7, false}, {false, 0, 0, true},
       {true, 4, 3, true},  {true, 4, 4, false},  {true, 0, 0, false},
   };
   for (const Case& c : cases)
   {
      deployed->getMeter()->mReversed = c.reversed;
      deployed->getMeter()->mValue = c.value;
      EXPECT_EQ(c.afford, deployed->canAfford(c.size))
          << (c.reversed ? "reversed " : "") << c.value << " + " << c.size << " of 10";
   }
}

// Deployed from the army list, started twice: the wave gets the units once
// and the expedition is saved; the start stays shut until the match moves on.
TEST_F(AssemblyDeployedTest, StartSendsTheExpeditionOnce)
{
   makeMission(30);
   mission->mState = GameServer::Match::Assembly;
   GuiAssemblyDeployedFrame* deployed = openAssembly();
   ASSERT_NE(nullptr, deployed);
   armyList()->setArmy(nullptr, {unit(5, 3), unit(9, 4)});
   for (S32 id : {5, 5, 9})
      deployFromList(id);
   EXPECT_EQ(10, deployed->getMeter()->mValue);
   StartGameButton* start = startButton();
   ASSERT_NE(nullptr, start);
   start->followDeployedFrame();
   ASSERT_TRUE(start->isActive());
   start->onMouseUp(GuiEventInfo());
   start->onMouseUp(GuiEventInfo());
   EXPECT_EQ(1, Con::getIntVariable("$started"));
   EXPECT_TRUE(deployed->startBattle() == false) << "a third start from code";
   EXPECT_EQ((std::vector<S32>{5, 5, 9}), waveUnits(mission));
   EXPECT_STREQ("5 5 9 ", Con::getVariable("$Pref::Assembly::defaultExpedition"));
   start->followDeployedFrame();
   EXPECT_FALSE(start->isActive());
   mission->mState = GameServer::Match::Running;
   start->followDeployedFrame();
   EXPECT_TRUE(start->isActive());
}

// Units required: an empty expedition keeps the start shut and sends
// nothing; one unit opens it. Not required: an empty start saves "".
TEST_F(AssemblyDeployedTest, StartNeedsUnitsOnlyWhenRequired)
{
   makeMission(30);
   mission->mState = GameServer::Match::Assembly;
   GuiAssemblyDeployedFrame* deployed = openAssembly();
   ASSERT_NE(nullptr, deployed);
   Con::setVariable("$Pref::Assembly::defaultExpedition", "7 ");
   StartGameButton* start = startButton();
   deployed->setUnitsRequired(true);
   start->followDeployedFrame();
   EXPECT_FALSE(start->isActive());
   start->onMouseUp(GuiEventInfo());
   EXPECT_FALSE(deployed->startBattle());
   EXPECT_EQ(0, Con::getIntVariable("$started"));
   EXPECT_STREQ("7 ", Con::getVariable("$Pref::Assembly::defaultExpedition"));
   ASSERT_TRUE(deployed->addUnit(unit(4, 2)));
   start->followDeployedFrame();
   EXPECT_TRUE(start->isActive());

   deployed->getSlots()[0]->removeUnit();
   deployed->setUnitsRequired(false);
   start->followDeployedFrame();
   EXPECT_TRUE(start->isActive());
   start->onMouseUp(GuiEventInfo());
   EXPECT_STREQ("", Con::getVariable("$Pref::Assembly::defaultExpedition"));
   EXPECT_TRUE(waveUnits(mission).empty());
}

// A player-versus-player assembly shows the battle map: its start logs the
// squads' item changes and sends the local player's waves as they stand.
TEST_F(AssemblyDeployedTest, MapStartSendsTheWaves)
{
   auto* match = new GameServer::Match;
   ASSERT_TRUE(match->registerObject());
   GameServer::ServerCoupling::getInstance()->setMatch(match);
   GameServer::MatchPlayer& local = match->addPlayer(0);
   auto* patria = new GameServer::Patria;
   ASSERT_TRUE(patria->registerObject());
   local.mPatria = patria;
   patria->mExpeditionSize = 10;
   ASSERT_TRUE(local.createWaves(true));
   match->mState = GameServer::Match::Assembly;
   EXPECT_EQ(nullptr, openAssembly());
   ASSERT_NE(nullptr, Sim::findObject("AssemblyMapFrame"));
   StartGameButton* start = startButton();
   ASSERT_NE(nullptr, start);
   start->onMouseUp(GuiEventInfo());
   EXPECT_TRUE(logged("Wave 0 found"));
   EXPECT_EQ(1, Con::getIntVariable("$started"));
}

// Without local player or wave the meter allows nothing and the start
// sends nothing, each saying why.
TEST_F(AssemblyDeployedTest, NoLocalWaveAllowsNothing)
{
   for (S32 size : {-1, 0})
   {
      logLines().clear();
      makeMission(size);
      GuiAssemblyDeployedFrame* deployed = openAssembly();
      ASSERT_NE(nullptr, deployed);
      EXPECT_EQ(0, deployed->getMeter()->mMaxValue);
      EXPECT_FALSE(deployed->addUnit(unit(1, 1)));
      EXPECT_FALSE(deployed->startBattle());
      EXPECT_TRUE(logged(size < 0 ? "no local player" : "no wave")) << size;
      Con::evaluate("GUI_Destroy_Assembly();");
      GameServer::ServerCoupling::getInstance()->setMatch(nullptr);
   }
}

// The saved expedition comes back through the army list: known units that
// fit, in order; the hero goes to the last slot.
TEST_F(AssemblyDeployedTest, DefaultExpeditionComesBack)
{
   makeMission(10);
   Con::setVariable("$Pref::Assembly::defaultExpedition", "5 5  9\t4 3");
   GuiAssemblyDeployedFrame* deployed = openAssembly();
   ASSERT_NE(nullptr, deployed);
   armyList()->setArmy(nullptr, {unit(5, 3), unit(9, 5), unit(3, 1)});
   std::vector<S32> ids;
   for (const auto& deployedUnit : deployed->getDeployedUnits())
      ids.push_back(deployedUnit->getTypeId());
   EXPECT_EQ((std::vector<S32>{5, 5, 3}), ids) << "9 does not fit after 5 and 5, 4 is unknown";
   EXPECT_EQ(7, deployed->getMeter()->mValue);
}

// Names go into the tooltip as text; an icon name that leaves the unit
// icon folder shows no picture.
TEST_F(AssemblyDeployedTest, ServerNamesStayText)
{
   makeMission(10);
   GuiAssemblyDeployedFrame* deployed = openAssembly();
   ASSERT_NE(nullptr, deployed);
   ASSERT_TRUE(deployed->addUnit(unit(1, 1, "../../../secret")));
   GuiAssemblyDeployedUnit* slot = deployed->getSlots()[0];
   EXPECT_FALSE(bool(slot->mImageTexture));
   ASSERT_NE(nullptr, slot->getTooltip());
   const std::string tip = slot->getTooltip()->getText();
   EXPECT_EQ(std::string::npos, tip.find("<color:ff0000>")) << tip;
   EXPECT_NE(std::string::npos, tip.find("color:ff0000>1")) << tip;
}

// The retreat leaves the game server when a quest is required, else gives
// the match request up.
TEST_F(AssemblyDeployedTest, RetreatLeavesWithARequiredQuest)
{
   makeMission(10);
   ASSERT_NE(nullptr, openAssembly());
   Con::evaluate("function loadLoginGui() { $log = $log @ \"loadLoginGui() \"; }");
   auto* frame = dynamic_cast<ManagementFrame*>(Sim::findObject("ManagementFrame"));
   auto* retreat = dynamic_cast<RetreatButton*>(frame->getLowerLeftBox()->last());
   ASSERT_NE(nullptr, retreat);
   GameServer::ServerCoupling::getInstance()->setRequiredQuest(0);
   retreat->onMouseUp(GuiEventInfo());
   EXPECT_EQ(std::string::npos, std::string(Con::getVariable("$log")).find("loadLoginGui()"));
   GameServer::ServerCoupling::getInstance()->setRequiredQuest(12);
   retreat->onMouseUp(GuiEventInfo());
   EXPECT_NE(std::string::npos, std::string(Con::getVariable("$log")).find("loadLoginGui()"));
   GameServer::ServerCoupling::getInstance()->setRequiredQuest(0);
}

// A forward click without customisation and management frame does
// nothing; with only the management frame it closes it.
TEST_F(AssemblyDeployedTest, ForwardClosesTheManagementFrame)
{
   auto* box = new ForwardFrame;
   ASSERT_TRUE(box->registerObject());
   ForwardButton* forward = box->getButton();
   ASSERT_NE(nullptr, forward);
   forward->onMouseUp(GuiEventInfo());
   auto* frame = new ManagementFrame;
   frame->setStaticField("ManagementType", "army");
   frame->assignName("ManagementFrame");
   ASSERT_TRUE(frame->registerObject());
   forward->onMouseUp(GuiEventInfo());
   EXPECT_EQ(nullptr, Sim::findObject("ManagementFrame"));
   box->deleteObject();
}
} // namespace

// --- the assembly screen of its own ---------------------------------------------------------------

namespace
{
// A squad record as the assembly init carries it (big-endian): id,
// available count, no items.
std::shared_ptr<GameServer::PatriaUnit> squadRecord(U32 id, S32 available)
{
   std::vector<U8> bytes;
   const auto u32 = [&](U32 v) { for (S32 i = 3; i >= 0; --i) bytes.push_back(U8(v >> (8 * i))); };
   u32(id);
   u32(U32(available)); // bought
   u32(0);              // lost
   u32(0);              // in use
   bytes.push_back(0);  // equipment slots
   bytes.push_back(0);  // tome slots
   u32(0);              // value
   u32(0);              // no items
   records::RecordStream in(bytes);
   return GameServer::PatriaUnit::read(in.stream());
}

class AssemblyFrameTest : public AssemblyDeployedTest
{
protected:
   void TearDown() override
   {
      if (frame)
         frame->deleteObject();
      UnitType::clearRegistry();
      AssemblyDeployedTest::TearDown();
   }
   // Types 5 (cost 3), 9 (cost 4), 7 (cost 20) and 11; squads available:
   // 3 of 5, 1 of 9, 2 of 7, none of 11. The expedition may be 10.
   void makeFrame(bool mission = true)
   {
      if (mission)
         makeMission(10);
      else
      {
         auto* match = new GameServer::Match;
         ASSERT_TRUE(match->registerObject());
         GameServer::ServerCoupling::getInstance()->setMatch(match);
         auto* patria = new GameServer::Patria;
         ASSERT_TRUE(patria->registerObject());
         match->addPlayer(0).mPatria = patria;
      }
      for (auto [id, cost] : {std::pair{5, 3}, {9, 4}, {7, 20}, {11, 1}})
      {
         auto* type = new UnitType;
         type->setUnitId(id);
         type->setUnitCost(cost);
         type->setUnitIcon("wolf");
         ASSERT_TRUE(type->registerObject());
         ASSERT_TRUE(UnitType::registerType(type));
      }
      for (const char* piece : {"l", "m", "r"})
         ScreenDataRoot::copy(std::string(THAUM_FIXTURES "/gui/dyn_") + piece + "_n.png",
                              std::string("vexa/client/gui/images/button_") + piece + "_n.png");
      ScreenDataRoot::rescan();
      GameServer::Match* match = GameServer::ServerCoupling::getInstance()->getMatch();
      match->getLocalUnitPool()->mAssemblyUnits = {squadRecord(9, 1), squadRecord(5, 3), squadRecord(7, 2),
                                                   squadRecord(11, 0)};
      Con::evaluate(readText(ScreenDataRoot::Shipped + "client/ui/assembly/assembly.cs").c_str());
      Con::evaluate("openAssemblyFrame();");
      frame = dynamic_cast<GuiFrameAssembly*>(Sim::findObject("AssemblyFrame"));
      ASSERT_NE(nullptr, frame.getObject());
      ASSERT_EQ(Sim::findObject("GUI_Assembly"), frame->getParent());
      ASSERT_TRUE(frame->isAwake());
   }
   GuiUnitObject* stack(U32 id) const
   {
      for (GuiUnitObject* each : frame->getAvailableUnits()->getStacks())
         if (each->getSquad()->getUnitId() == id)
            return each;
      return nullptr;
   }
   // The middle of a control, in screen coordinates.
   static GuiEventInfo at(GuiControl* control)
   {
      GuiEventInfo event;
      const Point2I extent = control->getExtent();
      event.mousePoint = control->localToGlobalCoord(Point2I(extent.x / 2, extent.y / 2));
      return event;
   }
   static GuiEventInfo atPoint(S32 x, S32 y)
   {
      GuiEventInfo event;
      event.mousePoint.set(x, y);
      return event;
   }
   std::vector<S32> counts() const
   {
      std::vector<S32> all;
      for (GuiUnitObject* each : frame->getAvailableUnits()->getStacks())
         all.push_back(each->getCount());
      return all;
   }
   std::vector<S32> deployedIds() const
   {
      std::vector<S32> ids;
      for (const auto& each : frame->getDeployed()->getDeployedUnits())
         ids.push_back(each->getTypeId());
      return ids;
   }

   SimObjectPtr<GuiFrameAssembly> frame;
};

// Stacks in squad-id order; a record with none available is not greyed
// and gives nothing.
TEST_F(AssemblyFrameTest, StacksFollowTheSquadIds)
{
   makeFrame();
   std::vector<std::pair<U32, S32>> stacks;
   for (GuiUnitObject* each : frame->getAvailableUnits()->getStacks())
      stacks.emplace_back(each->getSquad()->getUnitId(), each->getPosition().x);
   EXPECT_EQ((std::vector<std::pair<U32, S32>>{{5, 10}, {7, 70}, {9, 130}, {11, 190}}), stacks);
   EXPECT_STREQ("<just:right>3", stack(5)->getCountText()->getText());
   EXPECT_STREQ("", stack(9)->getCountText()->getText());
   EXPECT_FALSE(stack(11)->isEmpty());
   EXPECT_EQ(nullptr, frame->getAvailableUnits()->takeSquadById(11));
   EXPECT_EQ(nullptr, frame->getAvailableUnits()->takeSquadById(4));
   ASSERT_NE(nullptr, frame->getAvailableUnits()->takeSquadById(9));
   EXPECT_TRUE(stack(9)->isEmpty());
   frame->getAvailableUnits()->returnSquadById(9);
   EXPECT_FALSE(stack(9)->isEmpty());
}

// A drag takes one squad; a release elsewhere gives it back, a second press
// during the drag is ignored, a release on a slot deploys it; a squad with
// no room is taken and given back at once, its stack still selected; a
// right press on the slot gives the squad back.
TEST_F(AssemblyFrameTest, DragsCountAndDeploy)
{
   makeFrame();
   GuiAssemblyDeployedFrame* deployed = frame->getDeployed();
   ASSERT_NE(nullptr, deployed);
   frame->updatePendingCost(at(stack(9)).mousePoint);
   EXPECT_EQ(4, deployed->getPendingCost()) << "the cost of the stack under the cursor";
   frame->onMouseDown(at(stack(5)));
   EXPECT_TRUE(frame->getDragged()->isDragging());
   EXPECT_EQ((std::vector<S32>{2, 2, 1, 0}), counts());
   frame->updatePendingCost(at(stack(9)).mousePoint);
   EXPECT_EQ(4, deployed->getPendingCost()) << "over a stack the preview stays";
   frame->updatePendingCost(Point2I(300, 300));
   EXPECT_EQ(3, deployed->getPendingCost()) << "the dragged squad's cost";
   frame->onMouseUp(atPoint(300, 300));
   frame->updatePendingCost(Point2I(300, 300));
   EXPECT_EQ(0, deployed->getPendingCost());
   EXPECT_FALSE(frame->getDragged()->isDragging());
   EXPECT_EQ((std::vector<S32>{3, 2, 1, 0}), counts());

   frame->onMouseDown(at(stack(5)));
   frame->onMouseDown(at(stack(9)));
   EXPECT_EQ((std::vector<S32>{2, 2, 1, 0}), counts()) << "the second press takes nothing";
   EXPECT_TRUE(stack(5)->isSelected());
   frame->onMouseUp(at(deployed->getSlots()[3]));
   EXPECT_FALSE(frame->getDragged()->isDragging());
   EXPECT_EQ((std::vector<S32>{5}), deployedIds());
   EXPECT_EQ((std::vector<S32>{2, 2, 1, 0}), counts());
   EXPECT_EQ(3, deployed->getMeter()->mValue);

   frame->onMouseDown(at(stack(7)));
   EXPECT_FALSE(frame->getDragged()->isDragging()) << "20 does not fit beside 3 of 10";
   EXPECT_EQ((std::vector<S32>{2, 2, 1, 0}), counts());
   EXPECT_TRUE(stack(7)->isSelected());
   EXPECT_FALSE(stack(5)->isSelected());

   frame->onRightMouseDown(at(deployed->getSlots()[0]));
   EXPECT_TRUE(deployedIds().empty());
   EXPECT_EQ((std::vector<S32>{3, 2, 1, 0}), counts());
   EXPECT_EQ(0, deployed->getMeter()->mValue);
}

TEST_F(AssemblyFrameTest, NoDragInPlayerVersusPlayer)
{
   makeFrame(false);
   EXPECT_TRUE(frame->isPvp());
   EXPECT_EQ(nullptr, frame->getDeployed());
   frame->onMouseDown(at(stack(5)));
   EXPECT_FALSE(frame->getDragged()->isDragging());
   EXPECT_EQ((std::vector<S32>{3, 2, 1, 0}), counts());
}

// The saved expedition fills the slots from the stacks at the start; the
// start button, created greyed, starts on release, once.
TEST_F(AssemblyFrameTest, SavedExpeditionStartsOnce)
{
   Con::setVariable("$Pref::Assembly::defaultExpedition", "5 5  9\t7");
   makeFrame();
   EXPECT_EQ((std::vector<S32>{5, 5, 9}), deployedIds()) << "7 does not fit, 0 is no squad";
   EXPECT_EQ((std::vector<S32>{1, 2, 0, 0}), counts());
   EXPECT_EQ(10, frame->getDeployed()->getMeter()->mValue);
   GuiAssemblyStartButton* start = frame->getStartButton();
   ASSERT_NE(nullptr, start);
   EXPECT_FALSE(start->isActive());
   for (S32 press = 0; press < 2; ++press)
   {
      frame->onMouseDown(at(start));
      frame->onMouseUp(at(start));
   }
   EXPECT_EQ((std::vector<S32>{5, 5, 9}), waveUnits(mission));
   EXPECT_STREQ("5 5 9 ", Con::getVariable("$Pref::Assembly::defaultExpedition"));
}

// The block of panes is centred on the screen on every wake, the buttons
// under its corners.
TEST_F(AssemblyFrameTest, LayoutCentresThePanes)
{
   makeFrame();
   frame->layout();
   frame->layout();
   const Point2I screen = currentScreenSize();
   const Point2I shift(screen.x / 2 - 380, screen.y / 2 - 242);
   EXPECT_EQ(shift, frame->getAvailableUnits()->getPosition());
   EXPECT_EQ(shift + Point2I(480, 94), frame->getDeployed()->getPosition());
   EXPECT_EQ(Point2I(shift.x, shift.y + 484), frame->getRetreatButton()->getPosition());
   EXPECT_EQ(shift.x + 760, frame->getStartButton()->getPosition().x + frame->getStartButton()->getExtent().x);
}
} // namespace
