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
