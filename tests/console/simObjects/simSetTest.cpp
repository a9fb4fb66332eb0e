// Sets, groups and datablocks.
#include "console/simObjects/simSet.h"
#include "../../consoleTestSupport.h"
#include "../../core/consoleCapture.h"
#include "console/sim.h"
#include "console/simObjects/simDataBlock.h"
#include "core/stringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The id as decimal text, used both as a script argument and as the expected script result. Calls
// that take its c_str() do so within one expression, so the temporary string outlives the call.
std::string idOf(SimObject* object)
{
   return std::to_string(object->getId());
}

// Copies the set in iteration order, so one comparison checks membership, order and duplicates
// together.
std::vector<SimObject*> members(SimSet& set)
{
   return std::vector<SimObject*>(set.begin(), set.end());
}

// Registered objects deleted at the end of a test.
class SetFixture : public testing::Test
{
protected:
   // Each object goes into mMade, so TearDown deletes it unless the test reports it through
   // deleted().
   SimObject* make(const char* objectName = nullptr)
   {
      SimObject* object = new SimObject;
      object->registerObject(objectName);
      mMade.push_back(object);
      return object;
   }
   // Runs after the test body, when a set local to the test is already gone. Objects listed in
   // mDeleted are skipped, since their pointers no longer lead to live objects.
   void TearDown() override
   {
      for (SimObject* object : mMade)
         if (!mDeleted.contains(object))
            object->deleteObject();
   }
   // Deletes nothing itself: a test that calls deleteObject() on an object from make() must also
   // call this, or TearDown would delete it a second time.
   void deleted(SimObject* object) { mDeleted.push_back(object); }
   std::vector<SimObject*> mMade;
   Vector<SimObject*> mDeleted;
};
} // namespace

TEST_F(SetFixture, SetsListEachObjectOnceAndForgetDeletedOnes)
{
   SimSet set;
   set.registerObject();
   SimObject* a = make();
   SimObject* b = make();
   set.addObject(a);
   set.addObject(a);
   set.addObject(b);
   EXPECT_EQ((std::vector<SimObject*>{a, b}), members(set));
   // The object is deleted while still a member; the set has to drop it without a removeObject
   // call.
   a->deleteObject();
   deleted(a);
   EXPECT_EQ((std::vector<SimObject*>{b}), members(set));
   set.removeObject(b);
   EXPECT_TRUE(set.empty());
   // The set is a local variable, so it is unregistered before it goes out of scope instead of
   // being deleted like the heap objects.
   set.unregisterObject();
}

TEST_F(SetFixture, ReorderMovesInFrontOfTheTargetOrToTheEnd)
{
   SimSet set;
   set.registerObject();
   SimObject* a = make();
   SimObject* b = make();
   SimObject* c = make();
   SimObject* outsider = make();
   for (SimObject* o : {a, b, c})
      set.addObject(o);
   EXPECT_TRUE(set.reorderChild(c, a));
   EXPECT_EQ((std::vector<SimObject*>{c, a, b}), members(set));
   // Moving an object in front of itself succeeds and changes nothing, then a null target sends c
   // to the end: {c, a, b} becomes {a, b, c}.
   EXPECT_TRUE(set.reorderChild(c, c));
   EXPECT_TRUE(set.reorderChild(c, nullptr));
   EXPECT_EQ((std::vector<SimObject*>{a, b, c}), members(set));
   // Fails when either the object or the target is not a member. The order must stay {a, b, c}, or
   // the check after bringToFront would not find {b, a, c}.
   EXPECT_FALSE(set.reorderChild(outsider, a));
   EXPECT_FALSE(set.reorderChild(a, outsider));
   callMethod(&set, {"bringToFront", idOf(b).c_str()});
   EXPECT_EQ((std::vector<SimObject*>{b, a, c}), members(set));
   callMethod(&set, {"pushToBack", idOf(b).c_str()});
   EXPECT_EQ((std::vector<SimObject*>{a, c, b}), members(set));
   // Pushing an existing member moves it instead of listing it twice: {a, c, b} becomes {c, b, a}.
   set.pushBackObject(a);
   EXPECT_EQ((std::vector<SimObject*>{c, b, a}), members(set));
   // Takes a out of the set without deleting it; TearDown still does that.
   set.popBackObject();
   EXPECT_EQ((std::vector<SimObject*>{c, b}), members(set));
   set.unregisterObject();
}

// Members leave from anywhere (the front half, the back half, the last one)
// and the rest keep their order through inserts, reorders and appends: the
// list is checked after every step against a plain vector doing the same.
TEST_F(SetFixture, MembersKeepTheirOrderThroughRemovalsAnywhere)
{
   SimSet set;
   set.registerObject();
   std::vector<SimObject*> expected;
   for (int i = 0; i < 60; i++)
   {
      expected.push_back(make());
      set.addObject(expected.back());
   }
   // A fixed seed repeats the same removals on every run, and the trace prints it with a failure.
   const U32 seed = 12345;
   SCOPED_TRACE("seed " + std::to_string(seed));
   U32 state = seed;
   // A linear congruential generator that wraps at 32 bits. The low 8 bits are dropped because
   // they repeat with short periods. The result lies in 0 to bound - 1, so bound must not be zero.
   auto next = [&state](U32 bound) {
      state = state * 1664525u + 1013904223u;
      return (state >> 8) % bound;
   };
   // Each step removes one member, and steps 5, 16, 27, 38 and 49 add one, so the 60 members
   // shrink to 60 - 55 + 5 = 10. There are thus always at least three to pick from, as next(3)
   // needs.
   for (int step = 0; step < 55; step++)
   {
      // Mostly from the front, as objects deleted in the order they were made.
      const U32 index = step % 3 == 0 ? next(U32(expected.size())) : next(3);
      SimObject* gone = expected[index];
      expected.erase(expected.begin() + index);
      // Odd steps only take the object out of the set, leaving it for TearDown. Even steps delete
      // it, so the set must notice by itself.
      step % 2 ? set.removeObject(gone) : (gone->deleteObject(), deleted(gone));
      if (step % 11 == 5)
      {
         SimObject* added = make();
         set.addObject(added);
         expected.push_back(added);
         // The set is reordered before the vector, because expected.front() must still be the old
         // first member here.
         EXPECT_TRUE(set.reorderChild(added, expected.front()));
         // Copies the last entry to the front before pop_back drops the original, which mirrors
         // the reorder.
         expected.insert(expected.begin(), expected.back());
         expected.pop_back();
      }
      ASSERT_EQ(expected, members(set)) << "after step " << step;
      ASSERT_EQ(expected.size(), set.size());
      ASSERT_EQ(expected.front(), set.first());
      ASSERT_EQ(expected.back(), set.last());
      // Looks up a position in the middle as well as the ends: after step 0 there are 59 members,
      // so index 29.
      ASSERT_EQ(expected[expected.size() / 2], set.at(U32(expected.size() / 2)));
   }
   set.unregisterObject();
}

TEST_F(SetFixture, ScriptMethodsCheckTheirArguments)
{
   SimSet set;
   set.registerObject();
   SimObject* a = make();
   ConsoleCapture capture;
   // The unknown name is reported, but the valid object before it is still added, so the count is
   // 1.
   callMethod(&set, {"add", idOf(a).c_str(), "NoSuchSetMember"});
   EXPECT_EQ("1", callMethod(&set, {"getCount"}));
   EXPECT_EQ(idOf(a), callMethod(&set, {"getObject", "0"}));
   EXPECT_EQ("-1", callMethod(&set, {"getObject", "1"}));
   EXPECT_EQ("-1", callMethod(&set, {"getObject", "-1"}));
   EXPECT_EQ("1", callMethod(&set, {"isMember", idOf(a).c_str()}));
   EXPECT_EQ("0", callMethod(&set, {"isMember", "NoSuchSetMember"}));
   callMethod(&set, {"remove", "NoSuchSetMember"});
   callMethod(&set, {"clear"});
   EXPECT_EQ("0", callMethod(&set, {"getCount"}));
   // Messages in call order. The two bad indexes, 1 and -1, give one line each, and clear adds
   // none.
   std::vector<std::string> expected = {"Set::add: Object \"NoSuchSetMember\" doesn't exist",
                                        "Set::getObject index out of range.",
                                        "Set::getObject index out of range.",
                                        "SimSet::isMember: NoSuchSetMember is not an object.",
                                        "Set::remove: Object \"NoSuchSetMember\" does not exist in set"};
   EXPECT_EQ(expected, capture.at(Con::Normal));
   set.unregisterObject();
}

TEST(SimGroups, MovingBetweenGroupsRefilesTheName)
{
   SimGroup* a = new SimGroup;
   SimGroup* b = new SimGroup;
   a->registerObject();
   b->registerObject();
   SimObject* object = new SimObject;
   object->registerObject("Wanderer");
   a->addObject(object);
   // No removal from a is needed: an object has one group, so joining b takes it and its name out
   // of a.
   b->addObject(object);
   EXPECT_TRUE(a->empty());
   EXPECT_EQ(b, object->getGroup());
   StringTableEntry wanderer = StringTable::insert("Wanderer");
   EXPECT_EQ(nullptr, a->findObject(wanderer));
   EXPECT_EQ(object, b->findObject(wanderer));
   EXPECT_TRUE(object->isChildOfGroup(b));
   EXPECT_FALSE(object->isChildOfGroup(a));

   object->deleteObject();
   EXPECT_TRUE(b->empty());
   a->deleteObject();
   b->deleteObject();
}

TEST(SimGroups, AGroupRefusesItselfAndDeletesItsMembers)
{
   SimGroup* group = new SimGroup;
   group->registerObject();
   ConsoleCapture capture;
   group->addObject(group);
   EXPECT_EQ(std::vector<std::string>{"SimGroup::addObject - (" + idOf(group) + ") can't add self!"},
             capture.errors());

   SimObject* member = new SimObject;
   member->registerObject("GroupMemberToDelete");
   // Turns null when its object is deleted, so the check after the group's deletion never touches
   // the freed member.
   SimObjectPtr<SimObject> watch = member;
   group->addObject(member);
   group->deleteObject();
   EXPECT_TRUE(watch.isNull());
   EXPECT_EQ(nullptr, Sim::findObject("GroupMemberToDelete"));
}

TEST(SimGroups, PathsAndInternalNamesFindMembers)
{
   SimGroup* outer = new SimGroup;
   SimGroup* inner = new SimGroup;
   SimObject* leaf = new SimObject;
   outer->registerObject("PathOuter");
   inner->registerObject("a");
   leaf->registerObject("b");
   outer->addObject(inner);
   inner->addObject(leaf);
   leaf->setInternalName("deepLeaf");
   EXPECT_EQ(leaf, outer->findObjectByPath("a/b"));
   // The first part of the path is looked up globally, by name or, as in the next check, by id;
   // the remaining parts are looked up group by group.
   EXPECT_EQ(leaf, Sim::findObject("PathOuter/a/b"));
   EXPECT_EQ(leaf, Sim::findObject((idOf(outer) + "/a/b").c_str()));
   EXPECT_EQ(nullptr, outer->findObjectByPath("a/zzzNeverInterned"));
   StringTableEntry deep = StringTable::insert("deepLeaf");
   // By default only direct members are searched, and leaf sits one level down in inner. Passing
   // true searches nested groups too.
   EXPECT_EQ(nullptr, outer->findObjectByInternalName(deep));
   EXPECT_EQ(leaf, outer->findObjectByInternalName(deep, true));
   EXPECT_EQ(idOf(leaf), callMethod(outer, {"findObjectByInternalName", "deepLeaf", "1"}));

   std::vector<SimObject*> walked;
   // The iterator goes down into nested groups, visits a group before its members, leaves out
   // outer itself and ends on a null entry.
   for (SimSetIterator it(outer); *it; ++it)
      walked.push_back(*it);
   EXPECT_EQ((std::vector<SimObject*>{inner, leaf}), walked);
   outer->deleteObject();
}

// --- datablocks -------------------------------------------------------------------------------

TEST(SimDataBlocks, IdsStartAtThreeAndJoinTheDataBlockGroup)
{
   // Restarts the id and modified key counters, so the numbers below don't depend on datablocks
   // made by earlier tests.
   SimDataBlock::resetCounters();
   SimDataBlock* first = new SimDataBlock;
   // Taking an id before registering is what puts the block in the datablock group; the one below
   // that skips this gets no group.
   first->assignId();
   EXPECT_EQ(3u, first->getId());
   ASSERT_TRUE(first->registerObject());
   EXPECT_EQ(1, first->getModifiedKey());
   EXPECT_EQ(static_cast<SimGroup*>(Sim::getDataBlockGroup()), first->getGroup());
   // Setting a field leaves the block's modified key at 1, and the next key to hand out is 2.
   first->setDataField(StringTable::insert("internalName"), nullptr, "x");
   EXPECT_EQ(1, first->getModifiedKey());
   EXPECT_EQ(2, SimDataBlock::getNextModifiedKey());

   SimDataBlock* second = new SimDataBlock;
   second->assignId();
   second->registerObject();
   EXPECT_EQ(4u, second->getId());

   SimDataBlock* outside = new SimDataBlock; // dynamic id: not a member
   outside->registerObject();
   EXPECT_EQ(nullptr, outside->getGroup());
   outside->deleteObject();

   const char* argv[] = {"deleteDataBlocks"};
   Con::executeGlobal(1, argv);
   EXPECT_TRUE(Sim::getDataBlockGroup()->empty());
   SimDataBlock* again = new SimDataBlock;
   again->assignId();
   // deleteDataBlocks also restarts the ids, so the next block gets 3 again instead of 5.
   EXPECT_EQ(3u, again->getId());
   // Never registered, so a plain delete is used instead of deleteObject.
   delete again;
}

namespace
{
class TestRefData : public SimDataBlock
{
public:
   typedef SimDataBlock Parent;
   DECLARE_CONOBJECT(TestRefData);
};
} // namespace
IMPLEMENT_CO_DATABLOCK_V1(TestRefData);
ConsoleDataBlockPtrType(TypeTestRefDataPtr, TestRefData);

TEST(SimDataBlocks, ReferenceTypesAcceptOnlyTheirClass)
{
   TestRefData* block = new TestRefData;
   block->registerObject("RefBlock");
   SimObject* plain = new SimObject;
   plain->registerObject("NotABlock");
   ConsoleCapture capture;

   TestRefData* pointer = nullptr;
   const char* name[] = {"RefBlock"};
   Con::setData(TypeTestRefDataPtr, &pointer, 0, 1, name);
   EXPECT_EQ(block, pointer);
   EXPECT_STREQ("RefBlock", Con::getData(TypeTestRefDataPtr, &pointer, 0));
   const char* wrong[] = {"NotABlock"};
   // The pointer still holds RefBlock from before, so the null afterwards shows that an object of
   // the wrong class clears it instead of leaving the old value.
   Con::setData(TypeTestRefDataPtr, &pointer, 0, 1, wrong);
   EXPECT_EQ(nullptr, pointer);
   // An argument count of 0 gets the same message as too many: exactly one is accepted.
   Con::setData(TypeTestRefDataPtr, &pointer, 0, 0, wrong);
   EXPECT_EQ((std::vector<std::string>{
                "Object 'NotABlock' is not a member of the 'TestRefData' data block class",
                "Cannot set multiple args to a single pointer."}),
             capture.at(Con::Normal));
   EXPECT_TRUE(ConsoleBaseType::getType(TypeTestRefDataPtr)->isDatablockType());
   plain->deleteObject();
   block->deleteObject();
}
