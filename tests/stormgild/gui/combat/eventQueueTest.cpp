// The combat display's event queue: which row a full queue gives up, expiry
// on the 32 ms tick, the six-tick slide, the rows' icon and text, rows that
// scripts delete; and the match's event path from the battle host's notice
// to a row in the queue.
#include "../../recordSupport.h"

#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/actionEventManager.h"
#include "stormgild/gameserver/match/actionNetEvent.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gui/combat/guiEventQueue.h"

#include <vector>

using namespace Thaumarchs;

namespace
{
class EventQueueTest : public records::RecordSuite
{
protected:
   void SetUp() override
   {
      // The looks the rows are made with.
      for (const char* profile : {"gui_profile_default", "gui_profile_small_ml_text",
                                  "gui_profile_small_ml_text_shadow"})
         if (!Sim::findObject(profile))
            evalScript(std::string("new GuiControlProfile(") + profile +
                 ") { fontType = \"Fixed\"; fontSize = 12; };");
   }
   void TearDown() override
   {
      if (queue)
         queue->deleteObject();
   }
   GuiEventQueue* makeQueue(F32 lifetime, const char* name = nullptr)
   {
      queue = new GuiEventQueue(lifetime);
      queue->setExtent(Point2I(512, 240));
      if (name)
         queue->assignName(name);
      EXPECT_TRUE(queue->registerObject());
      return queue;
   }
   // A row whose event id tells it apart.
   void add(S32 id, S32 priority)
   {
      queue->addEvent("event " + std::to_string(id), "icons/event", Point3F(1.0f, 2.0f, 3.0f),
                      priority, id);
   }
   // The event ids of the rows, newest first.
   std::vector<S32> ids() const
   {
      std::vector<S32> shown;
      for (GuiEventQueueEvent* row : queue->getRows())
         shown.push_back(row->getEventId());
      return shown;
   }
   void ticks(S32 count)
   {
      for (S32 i = 0; i < count && queue; ++i)
         queue->tick();
   }

   SimObjectPtr<GuiEventQueue> queue;
};
} // namespace

// Rows of a full queue, oldest first, by priority; the new row's priority;
// the event ids that remain (the new row is id 9), newest first.
TEST_F(EventQueueTest, AFullQueueGivesUpTheOldestRowOfLowerPriority)
{
   struct Case
   {
      const char* name;
      std::vector<S32> priorities;
      S32 newPriority;
      std::vector<S32> remaining;
   };
   const Case cases[] = {
      {"a sixth priority-1 row drops the oldest", {1, 1, 1, 1, 1}, 1, {9, 5, 4, 3, 2}},
      {"a priority-0 row is dropped", {1, 1, 1, 1, 1}, 0, {5, 4, 3, 2, 1}},
      {"a negative priority too", {1, 1, 1, 1, 1}, -2, {5, 4, 3, 2, 1}},
      {"priority 0 among the newest goes", {1, 1, 1, 1, 0}, 1, {9, 4, 3, 2, 1}},
      {"priority 0 in the middle goes", {1, 1, 0, 1, 1}, 1, {9, 5, 4, 2, 1}},
      {"the oldest of two lower ones goes", {1, 0, 1, 0, 1}, 1, {9, 5, 4, 3, 1}},
      {"the oldest lower one, not the lowest", {2, 1, 3, 0, 2}, 2, {9, 5, 4, 3, 1}},
      {"a room left: nothing goes", {1, 1, 1, 1}, 0, {9, 4, 3, 2, 1}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      if (queue)
         queue->deleteObject();
      makeQueue(0.0f);
      for (size_t i = 0; i < c.priorities.size(); ++i)
         add(S32(i) + 1, c.priorities[i]);
      add(9, c.newPriority);
      EXPECT_EQ(c.remaining, ids());
      // Rows given up are deleted, not just forgotten.
      EXPECT_EQ(c.remaining.size(), size_t(queue->size()));
   }
}

// With a lifetime of 5000 ms a row goes on its 157th tick (157 x 32 >=
// 5000), the later row staying; a lifetime of 0 keeps rows for good.
TEST_F(EventQueueTest, RowsExpireOnTheTickTheirLifetimeIsUsedUp)
{
   makeQueue(GuiEventQueue::CombatLifetime);
   add(1, 1);
   ticks(100);
   add(2, 1);
   ticks(56);
   EXPECT_EQ((std::vector<S32>{2, 1}), ids());
   ticks(1);
   EXPECT_EQ((std::vector<S32>{2}), ids());
   EXPECT_EQ(1, queue->size());
   ticks(99);
   EXPECT_EQ((std::vector<S32>{2}), ids());
   ticks(1);
   EXPECT_TRUE(ids().empty());

   queue->deleteObject();
   makeQueue(0.0f);
   add(1, 1);
   ticks(2000);
   EXPECT_EQ((std::vector<S32>{1}), ids());
}

// A new row slides the older ones up 8 pixels a tick for six ticks; the new
// row waits hidden at the bottom and shows when the slide ends. The rows
// stay where the slide left them.
TEST_F(EventQueueTest, ANewRowSlidesTheOlderOnesUpInSixTicks)
{
   makeQueue(0.0f);
   add(1, 1);
   ticks(6);
   add(2, 1);
   add(3, 1);
   ASSERT_TRUE(queue->isSliding());
   GuiEventQueueEvent* newest = queue->getRows()[0];
   GuiEventQueueEvent* middle = queue->getRows()[1];
   GuiEventQueueEvent* oldest = queue->getRows()[2];
   std::vector<S32> middleY, oldestY;
   std::vector<bool> newestShown;
   for (S32 tick = 0; tick < 7; ++tick)
   {
      queue->tick();
      middleY.push_back(middle->getPosition().y);
      oldestY.push_back(oldest->getPosition().y);
      newestShown.push_back(newest->isVisible());
      EXPECT_EQ(240 - 42, newest->getPosition().y);
      EXPECT_TRUE(middle->isVisible());
   }
   EXPECT_EQ((std::vector<S32>{198, 190, 182, 174, 166, 158, 158}), middleY);
   EXPECT_EQ((std::vector<S32>{156, 148, 140, 132, 124, 116, 116}), oldestY);
   EXPECT_EQ((std::vector<bool>{false, false, false, false, false, true, true}), newestShown);
   EXPECT_FALSE(queue->isSliding());
   EXPECT_EQ(0, queue->getSlideOffset());
}

// A row: the icon button at its left holding the event's place, the text
// beside it, as wide and high as the row, the queue's width.
TEST_F(EventQueueTest, ARowIsAnIconButtonAndItsText)
{
   makeQueue(0.0f);
   queue->addEvent("Gate taken", "icons/gate", Point3F(4.0f, 5.0f, 6.0f), 2, 31);
   ASSERT_EQ(1u, queue->getRows().size());
   GuiEventQueueEvent* row = queue->getRows()[0];
   EXPECT_EQ(Point2I(512, 40), row->getExtent());
   EXPECT_EQ(31, row->getEventId());
   EXPECT_EQ(2, row->getPriority());
   EXPECT_EQ(0.0f, row->getRemaining());
   ASSERT_TRUE(row->getButton() && row->getText());
   EXPECT_EQ(row, row->getButton()->getParent());
   EXPECT_EQ(RectI(0, 0, 40, 40), row->getButton()->getBounds());
   EXPECT_STREQ("icons/gate", row->getButton()->getBitmapName());
   EXPECT_EQ(Point3F(4.0f, 5.0f, 6.0f), row->getButton()->getTargetPosition());
   EXPECT_EQ(row, row->getText()->getParent());
   EXPECT_EQ(RectI(44, 2, 512, 40), row->getText()->getBounds());
   EXPECT_EQ("Gate taken", row->getText()->getText());

   // Building again replaces both children.
   SimObjectPtr<GuiControl> oldText = row->getText();
   row->build("Gate lost", "icons/lost", Point3F(0.0f, 0.0f, 0.0f), 32);
   EXPECT_FALSE(oldText);
   EXPECT_EQ(2, row->size());
   EXPECT_EQ("Gate lost", row->getText()->getText());
   EXPECT_EQ(32, row->getEventId());
}

// The script's demonstration row: fixed text and icon, no place, priority
// 0 (so a full queue of real events drops it) and no event id. A queue a
// script makes keeps its rows.
TEST_F(EventQueueTest, TheScriptAddsTheDemonstrationRow)
{
   evalScript("new GuiEventQueue(ScriptQueue) { extent = \"512 240\"; };"
              "ScriptQueue.addEvent();");
   queue = dynamic_cast<GuiEventQueue*>(Sim::findObject("ScriptQueue"));
   ASSERT_TRUE(queue);
   EXPECT_EQ(0.0f, queue->getLifetime());
   ASSERT_EQ(1u, queue->getRows().size());
   GuiEventQueueEvent* row = queue->getRows()[0];
   EXPECT_EQ(-1, row->getEventId());
   EXPECT_EQ(0, row->getPriority());
   EXPECT_EQ("Demonstration event.", row->getText()->getText());
   EXPECT_STREQ("vexa/client/gui/combat/images/tactical_cov_03", row->getButton()->getBitmapName());
   EXPECT_EQ(Point3F(0.0f, 0.0f, 0.0f), row->getButton()->getTargetPosition());

   for (S32 id = 1; id <= 5; ++id)
      add(id, 1);
   evalScript("ScriptQueue.addEvent();");
   EXPECT_EQ((std::vector<S32>{5, 4, 3, 2, 1}), ids());
}

// Scripts may delete rows at any time: the queue forgets them, and a row's
// deletion during expiry may take the queue with it.
TEST_F(EventQueueTest, RowsAndQueueDeletedByScripts)
{
   makeQueue(GuiEventQueue::CombatLifetime, "GUI_C_EventQueue");
   for (S32 id = 1; id <= 5; ++id)
      add(id, 1);
   queue->getRows()[2]->deleteObject();
   EXPECT_EQ((std::vector<S32>{5, 4, 2, 1}), ids());
   ticks(3);
   add(6, 1);
   EXPECT_EQ((std::vector<S32>{6, 5, 4, 2, 1}), ids()) << "room for one more";

   evalScript("function GuiEventQueueEvent::onRemove(%this) { GUI_C_EventQueue.delete(); }");
   ticks(157);
   EXPECT_FALSE(queue);
   evalScript("function GuiEventQueueEvent::onRemove(%this) { }");
}

// Deleting the queue deletes its rows.
TEST_F(EventQueueTest, RemovingTheQueueDeletesItsRows)
{
   makeQueue(0.0f);
   add(1, 1);
   add(2, 1);
   std::vector<SimObjectPtr<GuiEventQueueEvent>> rows;
   for (GuiEventQueueEvent* row : queue->getRows())
      rows.push_back(row);
   queue->deleteObject();
   for (const auto& row : rows)
      EXPECT_FALSE(row);
}

// --- the match's event path ---------------------------------------------------------------

namespace
{
class MatchEventPath : public EventQueueTest
{
protected:
   void SetUp() override
   {
      EventQueueTest::SetUp();
      auto* match = new GameServer::Match;
      ASSERT_TRUE(match->registerObject());
      GameServer::ServerCoupling::getInstance()->setMatch(match);
      makeQueue(GuiEventQueue::CombatLifetime, "GUI_C_EventQueue");
   }
   void TearDown() override
   {
      EventQueueTest::TearDown();
      GameServer::ServerCoupling::destroyInstance();
   }
};
} // namespace

// The battle host's notice that a location is under attack becomes an event
// of the match's log and a row of the queue with the under-attack icon, the
// place to look at and the location as the event's id; the same location
// again is held back by the log.
TEST_F(MatchEventPath, AnActionEventLandsARowInTheQueue)
{
   GameServer::ActionNetEvent notice(2, Point3F(10.0f, 20.0f, 0.5f), 77);
   notice.onReceived(nullptr);
   notice.onReceived(nullptr);
   ASSERT_EQ(1u, queue->getRows().size());
   GuiEventQueueEvent* row = queue->getRows()[0];
   EXPECT_EQ(77, row->getEventId());
   EXPECT_STREQ("vexa/client/gui/combat/images/actionevent_unitunderattack",
                row->getButton()->getBitmapName());
   EXPECT_EQ(Point3F(10.0f, 20.0f, 0.5f), row->getButton()->getTargetPosition());
   const auto& events = GameServer::ServerCoupling::getInstance()->getMatch()->getEventLog()->getEvents();
   ASSERT_EQ(1u, events.size());
   EXPECT_EQ(events.front()->mText, row->getText()->getText());
   EXPECT_NE("", row->getText()->getText());
   EXPECT_EQ(GuiEventQueue::CombatLifetime, row->getRemaining());
}
