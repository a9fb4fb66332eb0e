// The battle's event log: one notice per source while the source's last
// notice is kept, the ten-second lifetime on the 32 ms step, the event queue
// it shows notices in, and the camera's cycling; the battle host's action net
// event: its bits against a hand-made fixture and the notice it becomes.
#include "../../recordSupport.h"

#include "core/bitStream.h"
#include "stormgild/gui/combat/guiEventQueue.h"
#include "stormgild/gameserver/match/actionEventManager.h"
#include "stormgild/gameserver/match/actionNetEvent.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/utility/languageParser.h"

#include "../../../core/consoleCapture.h"

using namespace records;
using Thaumarchs::GuiEventQueue;

namespace
{
// The combat display's queue, writing down the key and text of each row.
class RecordingQueue : public GuiEventQueue
{
public:
   void addEvent(const std::string& text, const std::string& icon, const Point3F&, S32 priority,
                 S32 key) override
   {
      rows.push_back(std::to_string(key) + ":" + text + ":" + icon + ":" + std::to_string(priority));
   }
   std::vector<std::string> rows;
};

std::unique_ptr<ActionEvent> event(S32 key, const std::string& text = "t")
{
   auto made = std::make_unique<ActionEvent>();
   made->mKey = key;
   made->mText = text;
   return made;
}

class EventLog : public RecordSuite
{
protected:
   void SetUp() override { ASSERT_TRUE(queue->registerObject("GUI_C_EventQueue")); }
   void TearDown() override
   {
      if (queue)
         queue->deleteObject();
   }
   void ticks(U32 count)
   {
      for (U32 i = 0; i < count; ++i)
         log.tick();
   }
   std::vector<std::string> texts() const
   {
      std::vector<std::string> kept;
      for (const auto& held : log.getEvents())
         kept.push_back(held->mText);
      return kept;
   }

   ActionEventManager log;
   SimObjectPtr<RecordingQueue> queue = new RecordingQueue;
};
} // namespace

// Two notices of a source: the second is held back while the first is kept.
TEST_F(EventLog, OneNoticePerSourceAndLifetime)
{
   struct Case
   {
      const char* name;
      S32 firstKey, secondKey;
      U32 ticksBetween;
      size_t shown, kept;
   };
   const Case cases[] = {
      {"same key, 0.5 s apart", 4, 4, 16, 1, 1},
      {"same key, 11 s apart", 4, 4, 344, 2, 1},
      {"same key, 312 ticks apart", 4, 4, 312, 1, 1},
      {"same key, 313 ticks apart", 4, 4, 313, 2, 1},
      {"no key, same moment", -1, -1, 0, 2, 2},
      {"two keys", 4, 5, 0, 2, 2},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      log.clear();
      queue->rows.clear();
      log.addEvent(event(c.firstKey, "first"));
      ticks(c.ticksBetween);
      log.addEvent(event(c.secondKey, "second"));
      EXPECT_EQ(c.shown, queue->rows.size());
      EXPECT_EQ(c.kept, log.getEvents().size());
   }
}

// The row shows text, icon, priority and key as the event gave them.
TEST_F(EventLog, ShowsTheEventInTheQueue)
{
   auto notice = event(12, "Gate taken");
   notice->mIcon = "icons/gate";
   notice->mPriority = 2;
   log.addEvent(std::move(notice));
   EXPECT_EQ((std::vector<std::string>{"12:Gate taken:icons/gate:2"}), queue->rows);
}

// Without the combat display nothing is shown, but the event still holds
// its source back for its lifetime.
TEST_F(EventLog, EventWithoutQueueStillHoldsItsSource)
{
   queue->deleteObject();
   log.addEvent(event(7, "unseen"));
   auto* later = new RecordingQueue;
   ASSERT_TRUE(later->registerObject("GUI_C_EventQueue"));
   log.addEvent(event(7, "again"));
   EXPECT_TRUE(later->rows.empty());
   ticks(313);
   log.addEvent(event(7, "fresh"));
   EXPECT_EQ((std::vector<std::string>{"7:fresh::1"}), later->rows);
   later->deleteObject();
}

// The log joins the 32 ms step when made: an event leaves on the 313th tick.
TEST_F(EventLog, AgesOnTheTickStep)
{
   log.addEvent(event(1, "a"));
   ITickable::advanceTime(312 * ITickable::TickMs);
   ASSERT_EQ(1u, log.getEvents().size());
   EXPECT_EQ(9984.0f, log.getEvents().front()->mAge);
   ITickable::advanceTime(ITickable::TickMs);
   EXPECT_TRUE(log.getEvents().empty());
}

// The camera visits the events oldest first and starts again when all were
// visited; afterwards only the first carries the mark.
TEST_F(EventLog, CyclesThroughTheEvents)
{
   EXPECT_EQ(nullptr, log.nextEvent());
   for (const char* text : {"one", "two", "three"})
      log.addEvent(event(-1, text));
   std::vector<std::string> visits;
   for (int i = 0; i < 4; ++i)
      visits.push_back(log.nextEvent()->mText);
   log.addEvent(event(-1, "four"));
   for (int i = 0; i < 3; ++i)
      visits.push_back(log.nextEvent()->mText);
   EXPECT_EQ((std::vector<std::string>{"one", "two", "three", "one", "two", "three", "four"}),
             visits);
}

// --- the action net event ----------------------------------------------------------------

namespace
{
class ActionNetEvents : public RecordSuite
{
protected:
   void SetUp() override
   {
      auto* match = new Match;
      ASSERT_TRUE(match->registerObject());
      ServerCoupling::getInstance()->setMatch(match);
   }
   void TearDown() override { ServerCoupling::destroyInstance(); }

   static ActionEventManager& eventLog()
   {
      return *ServerCoupling::getInstance()->getMatch()->getEventLog();
   }
   static void receive(S32 kind, S32 key)
   {
      ActionNetEvent received(kind, Point3F(1.0f, 2.0f, 3.0f), key);
      received.onReceived(nullptr);
   }
};
} // namespace

// A notice's text is the phrase of the language loaded now: the texts kept
// from the first notice give way when other phrases are loaded (here after
// a first notice that came before any phrase).
TEST_F(ActionNetEvents, TheTextsFollowThePhrasesLoadedSinceTheFirstNotice)
{
   loadPhrases({});
   receive(8, 80);
   loadPhrases({{"match_victoryobjectivecaptured", "Objective taken"}});
   receive(8, 81);
   loadPhrases({{"match_victoryobjectivecaptured", "Ziel erobert"}});
   receive(8, 82);
   std::vector<std::string> texts;
   for (const auto& event : eventLog().getEvents())
      texts.push_back(event->mText);
   EXPECT_EQ((std::vector<std::string>{"!match_victoryobjectivecaptured", "Objective taken", "Ziel erobert"}),
             texts);
}

TEST_F(ActionNetEvents, PacksTheFixtureBits)
{
   std::vector<U8> fixture = readFixture("actionNetEvent.bin", "match");
   U8 buffer[64] = {};
   BitStream out(buffer, sizeof(buffer));
   ActionNetEvent(9, Point3F(1.5f, -2.0f, 0.25f), 0x01020304).pack(nullptr, &out);
   ASSERT_EQ(fixture.size(), out.getPosition());
   EXPECT_EQ(fixture, std::vector<U8>(buffer, buffer + fixture.size()));

   BitStream in(fixture.data(), S32(fixture.size()));
   ActionNetEvent read;
   read.unpack(nullptr, &in);
   EXPECT_EQ(Stream::Ok, in.getStatus());
   EXPECT_EQ(9, read.mKind);
   EXPECT_EQ(Point3F(1.5f, -2.0f, 0.25f), read.mPosition);
   EXPECT_EQ(0x01020304, read.mKey);
}

// A notice becomes an event of the match's log with its kind's text and
// icon; the same location again within ten seconds is held back.
TEST_F(ActionNetEvents, BecomesAnEventOfTheMatch)
{
   receive(8, 70);
   receive(10, 71);
   receive(0, 72);
   receive(0, 72);
   const auto& events = eventLog().getEvents();
   ASSERT_EQ(3u, events.size());
   const ActionEvent& captured = *events.front();
   EXPECT_EQ(Thaumarchs::LanguageParser::getInstance()->findPhrase("match_victoryobjectivecaptured"),
             captured.mText);
   EXPECT_EQ("vexa/client/gui/combat/images/actionevent_victorycaptured", captured.mIcon);
   EXPECT_EQ(Point3F(1.0f, 2.0f, 3.0f), captured.mPosition);
   EXPECT_EQ(70, captured.mKey);
   EXPECT_NE(captured.mText, (*++events.begin())->mText) << "the enemy's capture reads otherwise";
   EXPECT_EQ("vexa/client/gui/combat/images/actionevent_strongholdunderattack",
             events.back()->mIcon);
}

// Kinds 13-15 fit the field but name no notice; after the match nothing
// is noted.
TEST_F(ActionNetEvents, UnknownKindsAndEventsAfterTheMatchAreDropped)
{
   ConsoleCapture capture;
   for (S32 kind : {13, 14, 15})
      receive(kind, 80 + kind);
   EXPECT_TRUE(eventLog().getEvents().empty());
   EXPECT_EQ(3u, capture.warnings().size());

   ServerCoupling::getInstance()->setMatch(nullptr);
   receive(1, 90); // nothing to note it in (ASan sees any stray access)
}
