// The simulation manager: standard objects, lookup by text, the name
// dictionary's growth and the event queue.
#include "console/sim.h"
#include "console/simObjects/simDataBlock.h"
#include "console/simObjects/simSet.h"
#include "core/stringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// Labels in the order their events and calls ran. It outlives each test, so the fixture empties it
// in SetUp.
std::vector<std::string> gRan;

// Holds its label by value, so the caller's text may be gone by the time the event runs.
class RecordEvent : public SimEvent
{
public:
   explicit RecordEvent(std::string label) : mLabel(std::move(label)) {}
   void run(SimObject*) override { gRan.push_back(mLabel); }

private:
   std::string mLabel;
};

// Posts another event for the same time while it runs.
class ChainEvent : public SimEvent
{
public:
   // Posts for the current time, not a later one, so the new event is due within the same advance
   // that runs this one.
   void run(SimObject* object) override
   {
      gRan.push_back("chain");
      Sim::postEvent(object, new RecordEvent("posted while running"), Sim::getCurrentTime());
   }
};

// The counts 2 and 3 include the function's own name in argv[0], so the optional extra is argv[2].
// "onRef" with "x" is recorded as "onRef+x", "onRoot" alone as "onRoot".
ConsoleFunction(testRecordCall, void, 2, 3, "(label, [extra])")
{
   gRan.push_back(std::string(argv[1]) + (argc > 2 ? std::string("+") + argv[2] : ""));
}

// For a method argv[1] is the object's id and the label comes after it in argv[2], so "m" is
// recorded as "m@" and the id.
ConsoleMethod(SimObject, testRecordMethod, void, 3, 3, "(label)")
{
   gRan.push_back(std::string(argv[2]) + "@" + argv[1]);
}

// argv[0] is the function's name. The pointers need to last only for this call, so callers may
// pass c_str() of a temporary made in the same expression.
std::string run(std::vector<const char*> argv)
{
   return Con::executeGlobal(S32(argv.size()), argv.data());
}

// The simulation clock runs on from test to test, so the fixture notes it as mBase and the tests
// reckon their times from there.
class SimEvents : public testing::Test
{
protected:
   void SetUp() override
   {
      gRan.clear();
      mBase = Sim::getCurrentTime();
      mTarget = new SimObject;
      mTarget->registerObject();
   }
   // A test that deletes the target itself must set mTarget to null, or it would be deleted twice
   // here.
   void TearDown() override
   {
      if (mTarget)
         mTarget->deleteObject();
   }
   // Takes an offset from mBase, not an absolute time, and returns the number by which the event
   // is cancelled or queried.
   U32 post(U32 at, const char* label)
   {
      return Sim::postEvent(mTarget, new RecordEvent(label), mBase + at);
   }
   SimTime mBase = 0;
   SimObject* mTarget = nullptr;
};
} // namespace

TEST(SimManager, StandardObjectsAreFoundByNameIdAndPath)
{
   SimObject* dataBlocks = Sim::findObject("DataBlockGroup");
   EXPECT_EQ(static_cast<SimObject*>(Sim::getDataBlockGroup()), dataBlocks);
   EXPECT_EQ(Sim::findObject("ClientGroup"), Sim::findObject("/ClientGroup"));
   // An all-digit text is looked up as an id; 131075 is 0x20003.
   ASSERT_NE(nullptr, Sim::findObject("131075"));
   EXPECT_STREQ("ActiveActionMapSet", Sim::findObject("131075")->getName());
   EXPECT_EQ(Sim::getRootGroup(), static_cast<SimGroup*>(Sim::findObject("RootGroup")));
   EXPECT_EQ(0xFFFFFFFFu, Sim::getRootGroup()->getId());
   // An id holds at most 4294967295, so this text must find nothing rather than wrap round to some
   // other object's id.
   EXPECT_EQ(nullptr, Sim::findObject("99999999999999")); // beyond 32 bits
   // The cast picks the overload that takes text, since findObject also takes an id.
   EXPECT_EQ(nullptr, Sim::findObject(static_cast<const char*>(nullptr)));
   // The two functions report a miss differently: nameToID answers -1, isObject answers 0.
   EXPECT_EQ("-1", run({"nameToID", "NoSuchObjectAtAll"}));
   EXPECT_EQ("0", run({"isObject", "0"}));
   EXPECT_EQ("0", run({"isObject", ""}));
   EXPECT_EQ("1", run({"isObject", "GuiGroup"}));
}

TEST(SimManager, IsClassAnswersForRegisteredClassesOnly)
{
   const std::pair<const char*, const char*> cases[] = {
      {"SimGroup", "1"}, {"ScriptObject", "1"}, {"NoSuchClassAtAll", "0"}, {"", "0"}};
   for (const auto& [name, expected] : cases)
      EXPECT_EQ(expected, run({"isClass", name})) << name;
}

// Callers often look objects up from one buffer they write again: each
// look-up finds what the buffer names now, and a name nothing was ever
// called is not added to the string table by looking for it.
TEST(SimManager, ObjectsNamedFromAReusedBufferAreTheOnesItNamesNow)
{
   SimObject* first = new SimObject;
   SimObject* second = new SimObject;
   ASSERT_TRUE(first->registerObject("ReusedFindFirst"));
   ASSERT_TRUE(second->registerObject("ReusedFindSecond"));
   // The address stays the same while the text changes, so an answer remembered by address alone
   // would show up as the wrong object. The first name comes round again at the end for the same
   // reason.
   char text[32];
   const struct
   {
      const char* name;
      SimObject* found;
   } cases[] = {{"ReusedFindFirst", first},
                {"ReusedFindSecond", second},
                {"ReusedFindNeverNamed", nullptr},
                {"ReusedFindFirst", first}};
   for (const auto& c : cases)
   {
      std::snprintf(text, sizeof(text), "%s", c.name);
      EXPECT_EQ(c.found, Sim::findObject(text)) << c.name;
   }
   // The name was only ever written into the buffer, so an entry here could come only from the
   // search.
   EXPECT_EQ(nullptr, StringTable::lookup("ReusedFindNeverNamed"));
   first->deleteObject();
   // The buffer already held this name after the last case. Same address and same text, but the
   // object is gone, so a remembered pointer would dangle.
   std::snprintf(text, sizeof(text), "%s", "ReusedFindFirst");
   EXPECT_EQ(nullptr, Sim::findObject(text));
   second->deleteObject();
}

TEST(SimManager, ANameDictionaryGrowsPastItsBucketsAndFindsEveryName)
{
   SimNameDictionary dictionary(true);
   // The vector is made at its full size and never grows, because the dictionary keeps the
   // addresses of its elements.
   std::vector<SimObject> objects(30);
   for (size_t i = 0; i < objects.size(); ++i)
   {
      objects[i].assignName(("GrowName" + std::to_string(i)).c_str());
      dictionary.insert(&objects[i]);
      // The 29th name (i = 28) still fits in 29 buckets; the 30th (i = 29) makes the dictionary
      // grow to 59, which is 2 * 29 + 1.
      EXPECT_EQ(i < 29 ? 29u : 59u, dictionary.getBucketCount()) << i;
   }
   for (SimObject& object : objects)
      EXPECT_EQ(&object, dictionary.find(object.getName()));
   // The objects are destroyed before the dictionary, which was declared first, so they are taken
   // out while they still exist.
   for (SimObject& object : objects)
      dictionary.remove(&object);
   EXPECT_EQ(nullptr, dictionary.find(objects[0].getName()));
}

// The newest of two objects sharing a name is the one found, also after the
// global and a group's name dictionaries grew in between.
TEST(SimManager, ADuplicatedNameFindsTheNewestAfterTheDictionariesGrow)
{
   // Each lookup pair asks the global dictionary first and the group's second, by path. The 200
   // fillers are named and added to the group, so both dictionaries have to grow between the two
   // pairs.
   Con::evaluate("$dupGroup = new SimGroup();"
                 "$dupOld = new ScriptObject(DupName); $dupNew = new ScriptObject(DupName);"
                 "$dupGroup.add($dupOld); $dupGroup.add($dupNew);"
                 "$dupBefore = nameToID(DupName) SPC nameToID($dupGroup @ \"/DupName\");"
                 "for ($dupI = 0; $dupI < 200; $dupI++)"
                 "   $dupGroup.add(new ScriptObject(\"DupFiller\" @ $dupI));"
                 "$dupAfter = nameToID(DupName) SPC nameToID($dupGroup @ \"/DupName\");");
   std::string newest = Con::getVariable("$dupNew");
   EXPECT_EQ(newest + " " + newest, std::string(Con::getVariable("$dupBefore")));
   EXPECT_EQ(newest + " " + newest, std::string(Con::getVariable("$dupAfter")));
   // The group takes its members with it, both DupName objects and the fillers.
   Con::evaluate("$dupGroup.delete();");
}

TEST_F(SimEvents, SameTimeRunsInPostingOrderEarlierTimeFirst)
{
   post(20, "b");
   post(20, "c");
   // Posted last but due first, so the order must come from the time before the order of posting.
   post(10, "a");
   Sim::postEvent(mTarget, new ChainEvent, mBase + 30);
   post(30, "d");
   // Nothing is due before 10, yet the clock must still move to the time asked for.
   Sim::advanceToTime(mBase + 5);
   EXPECT_TRUE(gRan.empty());
   EXPECT_EQ(mBase + 5, Sim::getCurrentTime());
   Sim::advanceToTime(mBase + 30);
   // "d" was posted before the advance and the chained event during it, so at time 30 "d" goes
   // first.
   EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "chain", "d", "posted while running"}), gRan);
}

TEST_F(SimEvents, CancelledEventsDoNotRun)
{
   U32 gone = post(10, "gone");
   post(10, "kept");
   EXPECT_TRUE(Sim::isEventPending(gone));
   Sim::cancelEvent(gone);
   // Cancelling a number that is no longer pending has to do nothing.
   Sim::cancelEvent(gone);
   EXPECT_FALSE(Sim::isEventPending(gone));
   run({"cancel", std::to_string(post(10, "also gone")).c_str()});
   Sim::advanceTime(10);
   EXPECT_EQ(std::vector<std::string>{"kept"}, gRan);
}

TEST_F(SimEvents, DeletingTheTargetCancelsItsEvents)
{
   post(10, "never");
   mTarget->deleteObject();
   mTarget = nullptr;
   Sim::advanceTime(10);
   EXPECT_TRUE(gRan.empty());
   // An event without a target is refused, and 0 stands for no event.
   EXPECT_EQ(0u, Sim::postEvent(nullptr, new RecordEvent("null target"), mBase));
}

TEST_F(SimEvents, TimingQueries)
{
   Sim::advanceToTime(mBase + 1000);
   U32 seq = post(1500, "timed");
   Sim::advanceToTime(mBase + 1200);
   // Posted at 1000 for 1500, the event has a duration of 500. At 1200 it has waited 200 and has
   // 300 left.
   EXPECT_EQ(500, Sim::getScheduleDuration(seq));
   EXPECT_EQ(200, Sim::getTimeSinceStart(seq));
   EXPECT_EQ(300, Sim::getEventTimeLeft(seq));
   EXPECT_EQ("300", run({"getEventTimeLeft", std::to_string(seq).c_str()}));
   Sim::advanceToTime(mBase + 1500);
   // Once the event has run its number is unknown, and the time left is 0.
   EXPECT_EQ(0, Sim::getEventTimeLeft(seq));
   EXPECT_EQ(std::vector<std::string>{"timed"}, gRan);
}

TEST_F(SimEvents, ScheduleCallsFunctionsAndMethodsLater)
{
   std::string id = std::to_string(mTarget->getId());
   EXPECT_NE("0", run({"schedule", "100", "0", "testRecordCall", "onRoot"}));
   // The fraction of 100.9 is dropped: the call runs when the clock reaches 100, as the checks
   // below show.
   EXPECT_NE("0", run({"schedule", "100.9", id.c_str(), "testRecordCall", "onRef", "x"}));
   // A reference object that cannot be found means nothing is scheduled and 0 comes back.
   EXPECT_EQ("0", run({"schedule", "100", "NoSuchRefObject", "testRecordCall", "never"}));
   // The empty second entry is the slot for the object's id, which every method call has.
   const char* method[] = {"schedule", "", "50", "testRecordMethod", "m"};
   EXPECT_NE("0", std::string(Con::execute(mTarget, 5, method)));
   // 99 reaches the method call at 50 but neither of the calls at 100; one step more runs those
   // two in posting order.
   Sim::advanceTime(99);
   EXPECT_EQ(std::vector<std::string>{"m@" + id}, gRan);
   Sim::advanceTime(1);
   EXPECT_EQ((std::vector<std::string>{"m@" + id, "onRoot", "onRef+x"}), gRan);
}

TEST_F(SimEvents, AScheduledCallDiesWithItsReferenceObject)
{
   std::string id = std::to_string(mTarget->getId());
   // The function called makes no use of the object; the reference alone ties the event to the
   // object's life.
   run({"schedule", "10", id.c_str(), "testRecordCall", "never"});
   mTarget->deleteObject();
   mTarget = nullptr;
   Sim::advanceTime(10);
   EXPECT_TRUE(gRan.empty());
}
