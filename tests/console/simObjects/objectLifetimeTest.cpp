// Script callbacks that delete objects while the engine still works on them:
// an object deleted by its own onAdd or with the group its onAdd deletes, groups whose members delete each other
// while the group goes, objects deleting each other from onRemove, and
// schedules and methods that delete their own caller. Each case runs script
// text through the console; the sanitizers catch any use of a freed object.
#include "../../core/consoleCapture.h"

#include "console/console.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string eval(const std::string& text)
{
   return Con::evaluate(text.c_str());
}

std::string var(const char* name)
{
   return Con::getVariable(name);
}

// The script classes the cases use: each deletes something from a callback.
class ObjectLifetime : public testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      eval("function SelfKill::onAdd(%this) { %this.delete(); }"
           "function Killer::onRemove(%this) { if (isObject(%this.victim)) %this.victim.delete(); }"
           "function Pair::onRemove(%this) {"
           "   $pairRemoves++;"
           "   if (isObject(%this.partner)) %this.partner.delete(); }"
           "function Wrecker::onRemove(%this) { %this.getGroup().delete(); }"
           "function GroupKill::onAdd(%this) { $gk.add(%this); $gk.delete(); }"
           "function Doomed::suicide(%this) { %this.delete(); return \"after\"; }"
           "function Doomed::relay(%this) { %r = %this.suicide(); return %r @ \"-\" @ isObject(%this); }");
   }
};
} // namespace

// --- an object deleted by its own onAdd ------------------------------------------------------

TEST_F(ObjectLifetime, AnObjectDeletedByItsOnAddMakesNewAnswerZero)
{
   struct Case
   {
      const char* script;
      const char* expected; // $r afterwards
   };
   const Case cases[] = {
       {"$r = new ScriptObject(SelfKillA) { class = SelfKill; };", "0"},
       {"$r = new ScriptObject() { class = SelfKill; x = 1; };", "0"},
       // A child deleted by its onAdd leaves its group intact.
       {"$g = new SimGroup(SelfKillG) { new ScriptObject() { class = SelfKill; }; };"
        "$r = $g.getCount();",
        "0"},
   };
   for (const Case& c : cases)
   {
      eval(c.script);
      EXPECT_EQ(c.expected, var("$r")) << c.script;
   }
   EXPECT_EQ(nullptr, Sim::findObject("SelfKillA"));
   // An object whose onAdd joins a group and deletes it goes with the group,
   // once its registration is done.
   eval("$gk = new SimGroup(); $r = new ScriptObject(GroupKillA) { class = GroupKill; };"
        "$r = isObject($gk) SPC isObject(GroupKillA);");
   EXPECT_EQ("0 0", var("$r"));
   ASSERT_NE(nullptr, Sim::findObject("SelfKillG"));
   Sim::findObject("SelfKillG")->deleteObject();
}

// --- groups whose members delete each other while the group goes ----------------------------

TEST_F(ObjectLifetime, AMemberDeletingALowerSiblingWhileItsGroupGoes)
{
   eval("$g = new SimGroup();"
        "$a = new ScriptObject();"
        "$b = new ScriptObject() { class = Killer; victim = $a; };"
        "$g.add($a); $g.add($b);"
        "$g.delete();"
        "$r = isObject($g) SPC isObject($a) SPC isObject($b);");
   EXPECT_EQ("0 0 0", var("$r"));
}

TEST_F(ObjectLifetime, AMemberDeletingAHigherSiblingThatAlreadyWent)
{
   // The group unregisters from the highest id down: $b is unregistered (but
   // still owned by the group) when $a's onRemove deletes it.
   eval("$g = new SimGroup();"
        "$a = new ScriptObject() { class = Killer; };"
        "$b = new ScriptObject();"
        "$a.victim = $b;"
        "$g.add($a); $g.add($b);"
        "$g.delete();"
        "$r = isObject($a) SPC isObject($b);");
   EXPECT_EQ("0 0", var("$r"));
}

// An object that says when it is freed.
class FreedFlag : public SimObject
{
public:
   explicit FreedFlag(bool& freed) : mFreed(freed) {}
   ~FreedFlag() override { mFreed = true; }

private:
   bool& mFreed;
};

TEST_F(ObjectLifetime, AMemberClearingItsGoingGroupLeavesTheGoneSiblingsToIt)
{
   // The group unregisters from the highest id down: the flag object is
   // unregistered (still the group's) when $a's onRemove clears the group.
   eval("function Clearer::onRemove(%this) { $g.clear(); }"
        "$g = new SimGroup();"
        "$a = new ScriptObject() { class = Clearer; };"
        "$g.add($a);");
   bool freed = false;
   auto* flag = new FreedFlag(freed);
   ASSERT_TRUE(flag->registerObject());
   auto* group = dynamic_cast<SimGroup*>(Sim::findObject(var("$g").c_str()));
   ASSERT_TRUE(group);
   group->addObject(flag);
   group->deleteObject();
   EXPECT_TRUE(freed) << "the cleared member was left unowned";
}

TEST_F(ObjectLifetime, AMemberDeletingItsGroupWhileItIsDeleted)
{
   eval("$g = new SimGroup() {"
        "   new ScriptObject(WreckA) { class = Wrecker; };"
        "   new ScriptObject(WreckB);"
        "};"
        "WreckA.delete();"
        "$r = isObject($g) SPC isObject(WreckA) SPC isObject(WreckB);");
   EXPECT_EQ("0 0 0", var("$r"));
}

// --- objects deleting each other from onRemove --------------------------------------------

TEST_F(ObjectLifetime, TwoObjectsDeletingEachOtherEachGoOnce)
{
   eval("$pairRemoves = 0;"
        "$a = new ScriptObject() { class = Pair; };"
        "$b = new ScriptObject() { class = Pair; partner = $a; };"
        "$a.partner = $b;"
        "$a.delete();"
        "$r = isObject($a) SPC isObject($b) SPC $pairRemoves;");
   EXPECT_EQ("0 0 2", var("$r"));
}

TEST_F(ObjectLifetime, PairsInsideAGroupGoWithTheGroup)
{
   eval("$pairRemoves = 0;"
        "$g = new SimGroup() {"
        "   new ScriptObject(PairA) { class = Pair; partner = PairB; };"
        "   new ScriptObject(PairB) { class = Pair; partner = PairA; };"
        "};"
        "$g.delete();"
        "$r = isObject(PairA) SPC isObject(PairB) SPC $pairRemoves;");
   EXPECT_EQ("0 0 2", var("$r"));
}

// --- methods and schedules that delete their caller ----------------------------------------

TEST_F(ObjectLifetime, AMethodThatDeletesItsObjectReturnsToItsCaller)
{
   eval("$o = new ScriptObject() { class = Doomed; };"
        "$r = $o.relay();");
   EXPECT_EQ("after-0", var("$r"));
}

TEST_F(ObjectLifetime, AScheduledSelfDeleteRunsOnceAndLaterEventsAreDropped)
{
   eval("$o = new ScriptObject() { class = Doomed; };"
        "$o.schedule(10, suicide);"
        "$o.schedule(10, suicide);");
   Sim::advanceTime(20);
   EXPECT_EQ("0", eval("return isObject($o);"));
}

// A parent call reaches a compiled method with whatever object is current:
// none after the method's object was deleted, none at top level.
TEST_F(ObjectLifetime, ParentCallsWithoutTheirObjectAreRefused)
{
   eval("function Gone::idAfter(%this) { %this.delete(); return \"[\" @ Parent::getId(%this) @ \"]\"; }"
        "function Gone::direct(%x) { return \"[\" @ Parent::getName(%x) @ \"]\"; }"
        "$keep = new ScriptObject() { class = Gone; };" // keeps Gone linked to its parent
        "$o = new ScriptObject() { class = Gone; };");
   ConsoleCapture capture;
   EXPECT_EQ("[0]", eval("return $o.idAfter();"));
   EXPECT_EQ("[]", eval("return Gone::direct(1);"));
   EXPECT_EQ((std::vector<std::string>{"SimObject::getId - called without an object of that class.",
                                       "SimObject::getName - called without an object of that class."}),
             capture.errors());
   eval("$keep.delete();");
}

// A group cannot take in a group that holds it: the two would own each
// other, out of reach of every deletion.
TEST_F(ObjectLifetime, AGroupRefusesAGroupThatHoldsIt)
{
   ConsoleCapture capture;
   eval("$outer = new SimGroup(); $inner = new SimGroup(); $deep = new SimGroup();"
        "$outer.add($inner); $inner.add($deep);"
        "$inner.add($outer); $deep.add($outer);"
        "$r = ($outer.getGroup() == nameToID(RootGroup)) SPC $outer.isChildOfGroup($deep)"
        "   SPC $deep.isChildOfGroup($outer);");
   EXPECT_EQ("1 0 1", var("$r"));
   EXPECT_EQ(2u, capture.errors().size());
   eval("$outer.delete(); $r = isObject($inner) SPC isObject($deep);");
   EXPECT_EQ("0 0", var("$r"));
}

// Scripts run while objects go may add them, or add to a group that goes:
// neither joins, so no set keeps a freed member and no group frees a member
// that is still registered.
TEST_F(ObjectLifetime, NothingJoinsASetOnItsWayOutAndNothingOnItsWayOutJoins)
{
   eval("function Clinger::onRemove(%this) { $keeper.add(%this); $watch.add(%this); }"
        "function Recruiter::onRemove(%this) { $recruit = new ScriptObject(); $g.add($recruit);"
        "   $watchers = new SimSet(); $watchers.add($recruit); }"
        "$keeper = new SimGroup(); $watch = new SimSet();"
        "$c = new ScriptObject() { class = Clinger; }; $c.delete();"
        "$r = $keeper.getCount() SPC $watch.getCount();");
   EXPECT_EQ("0 0", var("$r"));
   eval("$g = new SimGroup() { new ScriptObject() { class = Recruiter; }; }; $g.delete();"
        "$r = isObject($recruit) SPC ($recruit.getGroup() == nameToID(RootGroup));");
   EXPECT_EQ("1 1", var("$r"));
   eval("$recruit.delete(); $r = $watchers.getCount(); $keeper.delete(); $watch.delete(); $watchers.delete();");
   EXPECT_EQ("0", var("$r"));
}
