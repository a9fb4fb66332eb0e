// The battle view "PlayGui": the field of view for the window's shape, the
// rally point of the owner's selected stronghold reaching the host over a
// local battle connection (once, with the offsets from the stronghold; none
// outside the map or for another's stronghold) and mouse callbacks that
// delete the view while it handles them.
#include "../battle/protectionWorld.h"
#include "../../localConnectionFrame.h"

#include "stormgild/battle/apUpgradeable.h"
#include "stormgild/battleview/guiRTSTSCtrl.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/unit/path/visGraph.h"

#include <cmath>

using namespace Thaumarchs;

namespace
{
// The map is the square -50..50.
class SquareGraph : public VisGraph
{
public:
   bool isInsideMap(const Point3F& p) const override { return std::fabs(p.x) < 50 && std::fabs(p.y) < 50; }
};

TEST(GuiRTSTSCtrlFov, WiderWindowsWidenTheAngleAndFourThreeKeepsIt)
{
   const struct
   {
      F32 fov;
      S32 width, height;
      F32 expected;
   } cases[] = {
      {60.0f, 1600, 900, 75.18f},
      {60.0f, 1024, 768, 60.0f},
      {90.0f, 800, 600, 90.0f},
      {60.0f, 1280, 1024, 56.85f},
   };
   for (const auto& c : cases)
      EXPECT_NEAR(c.expected, GuiRTSTSCtrl::aspectFov(c.fov, c.width, c.height), 0.01f)
         << c.width << " x " << c.height;
}

class GuiRTSTSCtrlTest : public ProtectionWorld
{
protected:
   void SetUp() override
   {
      ProtectionWorld::SetUp();
      eval("$log = \"\";"
           "function PlayGui::onRightMouseDown(%this, %o, %x, %y, %z, %s) { $log = $log @ %o SPC %s @ \"|\"; }");
      view = new GuiRTSTSCtrl;
      ASSERT_TRUE(view->registerObject("PlayGui"));
   }
   void TearDown() override
   {
      if (view)
         view->deleteObject();
      if (client)
         client->deleteObject();
      if (host)
         host->deleteObject();
      ProtectionWorld::TearDown();
   }
   // This process's connection to a host in the same process; the host's
   // end serves player 1, the local player.
   void connect()
   {
      dynamic_cast<SimSet*>(Sim::getStandardObject("ClientGroup"))->removeObject(connections[1]);
      client = new ThaumarchsConnection;
      ASSERT_TRUE(client->registerObject());
      ASSERT_STREQ("", client->connectLocal());
      host = dynamic_cast<ThaumarchsConnection*>(NetConnection::getLocalClientConnection());
      ASSERT_TRUE(host);
      ASSERT_EQ(1, host->getPlayerId());
   }
   // The upgradeable action point of id, owned by player 1.
   APUpgradeable* upgradeable(S32 id)
   {
      auto* made = new APUpgradeable;
      EXPECT_TRUE(made->registerObject());
      keep(made);
      auto* record = new GameServer::ActionPoint;
      record->mActionPointId = U32(id);
      EXPECT_TRUE(record->registerObject());
      made->setRecord(record);
      made->setOwnerId(1);
      match->mActionPoints[U32(id)] = made;
      return made;
   }
   // Sends the rally point and delivers it; the events it queued.
   U32 rally(const Point3F& point)
   {
      const U32 before = NetConnection::getEventNotesInUse();
      view->sendRallyPoint(point);
      const U32 queued = NetConnection::getEventNotesInUse() - before;
      frames();
      return queued;
   }
   void frames()
   {
      for (S32 i = 0; i < 4; ++i)
         stepLocalFrame(host, client);
   }

   SimObjectPtr<GuiRTSTSCtrl> view;
   SimObjectPtr<ThaumarchsConnection> client;
   SimObjectPtr<ThaumarchsConnection> host;
};

TEST_F(GuiRTSTSCtrlTest, TheOwnersStrongholdSendsItsRallyOffsetOnceAndOthersNone)
{
   connect();
   APUpgradeable* point = upgradeable(7);
   ProtectionProbe* own = makeStronghold(1, true, true);
   ProtectionProbe* enemy = makeStronghold(2, true, true);
   ASSERT_TRUE(own && enemy);
   MatrixF at;
   at.setPosition(Point3F(10.0f, 20.0f, 0.0f));
   own->setTransform(at);
   own->setActionPointId(7);
   enemy->setActionPointId(7);

   auto* graph = new SquareGraph;
   ASSERT_TRUE(graph->registerObject());
   keep(graph);
   ASSERT_EQ(graph, VisGraph::getCurrent());

   EXPECT_EQ(0u, rally(Point3F(30.0f, 5.0f, 0.0f))) << "nothing selected";
   view->getSelection().selectBuilding(enemy);
   EXPECT_EQ(0u, rally(Point3F(30.0f, 5.0f, 0.0f))) << "another player's stronghold";
   view->getSelection().clearSelection();
   view->getSelection().selectBuilding(own);
   EXPECT_EQ(0u, rally(Point3F(60.0f, 5.0f, 0.0f))) << "outside the map";
   EXPECT_EQ(Point2F(0.0f, 0.0f), point->getRallyOffset());

   EXPECT_EQ(1u, rally(Point3F(11.5f, 17.75f, 3.0f)));
   EXPECT_EQ(Point2F(1.5f, -2.25f), point->getRallyOffset());
}

// A callback that deletes the view ends the handler that raised it.
TEST_F(GuiRTSTSCtrlTest, CallbacksThatDeleteTheViewEndItsHandlers)
{
   ProtectionProbe* own = makeStronghold(1, true, true);
   ASSERT_TRUE(own);
   const struct
   {
      const char* callback;
      void (*handle)(GuiRTSTSCtrl*);
   } cases[] = {
      {"onRightMouseDown", [](GuiRTSTSCtrl* v) { v->onRightMouseDown(GuiEventInfo()); }},
      {"onMouseUp", [](GuiRTSTSCtrl* v) { v->onMouseUp(GuiEventInfo()); }},
      {"onMouseDown", [](GuiRTSTSCtrl* v) { v->onMouseDown(GuiEventInfo()); }},
      {"onMouseOverTerrain", [](GuiRTSTSCtrl* v) { v->onMouseMove(GuiEventInfo()); }},
   };
   for (const auto& c : cases)
   {
      if (!view)
      {
         view = new GuiRTSTSCtrl;
         ASSERT_TRUE(view->registerObject("PlayGui"));
      }
      view->getSelection().selectBuilding(own);
      eval((std::string("function PlayGui::") + c.callback + "(%this) { %this.delete(); }").c_str());
      c.handle(view);
      EXPECT_FALSE(view) << c.callback;
      eval((std::string("function PlayGui::") + c.callback + "(%this) {}").c_str());
   }
}

// The squads' own "PlayGui.removeSquad" leaves the view's selection; names
// of no squad change nothing.
TEST_F(GuiRTSTSCtrlTest, RemoveSquadTakesTheSquadOutOfTheSelection)
{
   Squad* squad = squadOf(1, 1);
   Squad* other = squadOf(1, 1);
   ASSERT_TRUE(squad && other);
   Selection& selection = view->getSelection();
   selection.getSelectedSet()->addObject(squad);
   selection.getSelectedSet()->addObject(other);
   for (const std::string& name : {std::string("NoSuchSquad"), std::to_string(view->getId())})
      eval(("PlayGui.removeSquad(" + name + ");").c_str());
   EXPECT_EQ(2u, selection.getSelectedSet()->size());
   eval(("PlayGui.removeSquad(" + std::to_string(squad->getId()) + ");").c_str());
   EXPECT_EQ(std::vector<Squad*>{other}, selection.getSelectedSquads());
}
// The mouse's ray picks the ground while the match runs; outside a running
// match the ground point is (0, 0, 0) and the hovered object stays.
TEST_F(GuiRTSTSCtrlTest, TheMouseRayPicksTheGroundOnlyWhileTheMatchRuns)
{
   GroundSlab* ground = GroundSlab::make(-50, -50, 50, 50, 3.0f);
   ASSERT_TRUE(ground);
   keep(ground);
   eval("function PlayGui::onMouseOverTerrain(%this, %x, %y, %z) { $log = %x SPC %y SPC %z; }");
   Gui3DMouseEvent event;
   event.pos = Point3F(5.0f, -7.5f, 100.0f);
   event.vec = Point3F(0.0f, 0.0f, -1.0f);
   const struct
   {
      U32 state;
      const char* reported;
   } cases[] = {
      {GameServer::Match::Running, "5 -7.5 3"},
      {GameServer::Match::Assembly, "0 0 0"},
   };
   for (const auto& c : cases)
   {
      match->mState = c.state;
      view->on3DMouseMove(event);
      EXPECT_EQ(c.reported, eval("return $log;")) << c.state;
      EXPECT_EQ(std::to_string(ground->getId()), eval("return PlayGui.getActiveObject();")) << c.state;
   }
}
// What the script methods answer from the view's state.
TEST_F(GuiRTSTSCtrlTest, ScriptMethodsAnswerFromTheViewsState)
{
   const std::string squads = std::to_string(view->getSelection().getSelectedSet()->getId());
   const std::string buildings = std::to_string(view->getSelection().getBuildingSet()->getId());
   EXPECT_EQ(squads, eval("return PlayGui.getActiveSelection();")) << "nothing selected";
   view->getSelection().selectBuilding(makeStronghold(1));
   EXPECT_EQ(buildings, eval("return PlayGui.getActiveSelection();"));

   EXPECT_EQ("0", eval("return PlayGui.mouseHoverGUI();"));
   view->onMouseLeave(GuiEventInfo());
   EXPECT_EQ("1", eval("return PlayGui.mouseHoverGUI();")) << "over another control";
   view->onMouseEnter(GuiEventInfo());
   EXPECT_EQ("0", eval("return PlayGui.mouseHoverGUI();"));

   eval("PlayGui.setAOEEffectActive(99);");
   EXPECT_EQ(nullptr, view->getAOERing()) << "no ability of that id";
}
} // namespace
