// Game objects and their datablocks: namespaces of named datablocks, the
// datablock pointer type, adding, setDataBlock and its script methods, a
// deleted datablock, the controlling connection's script calls, the
// ghosting priority, and the ghost update: its bits against a vector from
// an independent writer (tests/fixtures/game/makeGameBaseUpdate.py), bad
// updates, and a host object and its ghost over a local connection.
#include "gameTestSupport.h"

#include "../consoleTestSupport.h"
#include "../core/consoleCapture.h"
#include "console/consoleTypes.h"
#include "console/simObjects/simSet.h"
#include "core/bitStream.h"
#include "game/gameProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Console and simulation start once for the suite, so script functions and $ variables set by one
// test are still there in the next. Objects are different: those listed in made are deleted after
// each test.
class GameBaseTest : public testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
   void TearDown() override
   {
      // A SimObjectPtr turns null when its object is deleted, so objects a test has already
      // deleted are skipped here, as is a null entry pushed by a failed lookup. Deletion runs in
      // creation order, which removes a datablock before the probes that use it.
      for (SimObjectPtr<SimObject>& object : made)
         if (object)
            object->deleteObject();
      made.clear();
   }
   static std::string eval(const std::string& text) { return Con::evaluate(text.c_str()); }
   // Declares the datablock through script and looks it up again by name, so the name must not
   // belong to another live object. A failed lookup is reported by EXPECT, since ASSERT cannot be
   // used in a function that returns a value, and the null goes on to the caller.
   GameBaseData* dataBlock(const char* name)
   {
      eval(std::string("datablock GameBaseData(") + name + ") { category = \"test\"; };");
      auto* data = dynamic_cast<GameBaseData*>(Sim::findObject(name));
      EXPECT_TRUE(data);
      made.push_back(data);
      return data;
   }
   // The order matters: the ghost flag has to be set before registering, because adding picks the
   // tick list by it, and the datablock has to be set before registering, because an object
   // without one is refused.
   TickProbe* object(GameBaseData* data, bool ghost = false)
   {
      auto* probe = new TickProbe;
      if (ghost)
         probe->makeGhost();
      probe->setDataBlock(data);
      EXPECT_TRUE(probe->registerObject());
      made.push_back(probe);
      return probe;
   }
   // Deleted after each test unless gone already.
   std::vector<SimObjectPtr<SimObject>> made;
};

// A named datablock's calls reach its own functions, then its className's,
// then its engine class's.
TEST_F(GameBaseTest, NamedDataBlocksChainTheirNamespaces)
{
   // Three shapes of chain: NsA goes through NsB to GameBaseData, NsC has no className and goes
   // straight to GameBaseData, and NsD names the engine class in lower case. The functions are
   // spread so that each answer tells which link was reached.
   eval("datablock GameBaseData(NsA) { className = \"NsB\"; };"
        "datablock GameBaseData(NsC) { category = \"Misc\"; };"
        "datablock GameBaseData(NsD) { className = \"gamebasedata\"; category = \"Misc\"; };"
        "function NsA::who(%this) { return \"A\"; }"
        "function NsB::who(%this) { return \"B\"; }"
        "function NsB::onlyB(%this) { return \"B\"; }"
        "function GameBaseData::who(%this) { return \"base\"; }"
        "function GameBaseData::onlyBase(%this) { return \"base\"; }");
   // These datablocks came from script text and not from dataBlock(), so they are listed for
   // deletion by hand.
   for (const char* name : {"NsA", "NsC", "NsD"})
      made.push_back(Sim::findObject(name));
   // All three levels define who(), and the nearest one wins. The next two calls use functions
   // missing from the nearer levels, so the lookup has to walk one and then two links further.
   EXPECT_EQ("A", eval("return NsA.who();"));
   EXPECT_EQ("B", eval("return NsA.onlyB();"));
   EXPECT_EQ("base", eval("return NsA.onlyBase();"));
   EXPECT_EQ("NsB", eval("return NsA.className;"));
   EXPECT_EQ("base", eval("return NsC.who();"));
   // NsC set no className, yet the field reads back as the engine class's name.
   EXPECT_EQ("GameBaseData", eval("return NsC.className;"));
   // A className that names the engine class itself (in any letter case) is
   // not linked between.
   EXPECT_EQ("base", eval("return NsD.who();"));
   EXPECT_EQ("Misc", eval("return NsD.category;"));
}

TEST_F(GameBaseTest, TheDataBlockPointerTypeTakesOneGameBaseData)
{
   GameBaseData* data = dataBlock("PtrData");
   eval("new ScriptObject(NotData);");
   made.push_back(Sim::findObject("NotData"));
   ConsoleBaseType* type = ConsoleBaseType::getType(TypeGameBaseDataPtr);
   ASSERT_TRUE(type);
   EXPECT_STREQ("GameBaseData", type->getTypeClassName());
   GameBaseData* pointer = nullptr;
   const char* one[] = {"PtrData"};
   type->parseValue(&pointer, 1, one, nullptr, 0);
   EXPECT_EQ(data, pointer);

   ConsoleCapture capture;
   // Too many values is refused before anything is stored, so the pointer keeps the datablock from
   // the first parse.
   const char* two[] = {"PtrData", "PtrData"};
   type->parseValue(&pointer, 2, two, nullptr, 0);
   EXPECT_EQ(data, pointer);
   // An existing object of another class does not leave the old value standing as the case above
   // does: the pointer is cleared and a message logged.
   const char* wrong[] = {"NotData"};
   type->parseValue(&pointer, 1, wrong, nullptr, 0);
   EXPECT_EQ(nullptr, pointer);
   const char* none[] = {""};
   type->parseValue(&pointer, 1, none, nullptr, 0);
   // The whole list is compared, which also shows that the empty string clears the pointer without
   // a message.
   EXPECT_EQ((std::vector<std::string>{"Cannot set multiple args to a single pointer.",
                                       "Object 'NotData' is not a member of the 'GameBaseData' "
                                       "data block class"}),
             capture.at(Con::Normal));
}

TEST_F(GameBaseTest, AddingNeedsADataBlockAndJoinsTheSidesTickList)
{
   // This probe lives on the stack and is not put in made, whose entries are ended with
   // deleteObject().
   TickProbe bare;
   EXPECT_FALSE(bare.registerObject());
   EXPECT_EQ(nullptr, bare.getTickList());

   GameBaseData* data = dataBlock("AddData");
   TickProbe* server = object(data);
   EXPECT_EQ(&getServerTickList(), server->getTickList());
   EXPECT_TRUE(server->getType() & GameBaseObjectType);
   EXPECT_TRUE(server->getNetFlags() & NetObject::Ghostable);
   EXPECT_TRUE(server->getDirtyMask() & GameBase::DataBlockMask); // applied by onAdd
   // Both sides live in one process and share the datablock; the ghost flag alone sends this probe
   // to the client's list.
   TickProbe* ghost = object(data, true);
   EXPECT_EQ(&getClientTickList(), ghost->getTickList());

   // Script: new GameBase with a datablock field.
   eval("new TickProbe(ScriptProbe) { dataBlock = AddData; nameTag = \"hero\"; };");
   // Finding the object shows that the fields in the braces are set before it is registered, since
   // without its datablock it would have been refused.
   auto* scripted = dynamic_cast<TickProbe*>(Sim::findObject("ScriptProbe"));
   ASSERT_TRUE(scripted);
   made.push_back(scripted);
   EXPECT_EQ(data, scripted->getDataBlock());
   EXPECT_STREQ("hero", scripted->getNameTag());
   // The server list holds two probes here, server and scripted, as the ghost is on the client's
   // list. Once scripted is gone, nothing can follow server.
   scripted->deleteObject();
   EXPECT_EQ(nullptr, getServerTickList().getNext(server)); // it left the list
}

TEST_F(GameBaseTest, SetDataBlockAndItsScriptMethods)
{
   GameBaseData* first = dataBlock("FirstData");
   GameBaseData* second = dataBlock("SecondData");
   TickProbe* probe = object(first);
   const std::string id = std::to_string(probe->getId());
   // Adding has already marked the datablock as changed. Clearing all bits first lets the checks
   // below compare the exact mask that setDataBlock leaves.
   probe->clearMaskBits(~0u);
   EXPECT_TRUE(probe->setDataBlock(first)); // the same: nothing to send
   EXPECT_EQ(0u, probe->getDirtyMask());
   EXPECT_EQ(std::to_string(first->getId()), eval("return " + id + ".getDataBlock();"));
   EXPECT_EQ("1", eval("return " + id + ".setDataBlock(SecondData);"));
   EXPECT_EQ(second, probe->getDataBlock());
   EXPECT_EQ(U32(GameBase::DataBlockMask), probe->getDirtyMask());

   ConsoleCapture capture;
   // An unknown name returns 0 and logs an error, and the probe keeps the datablock it had.
   EXPECT_EQ("0", eval("return " + id + ".setDataBlock(NoSuchData);"));
   EXPECT_EQ(std::vector<std::string>{"Could not find data block \"NoSuchData\""},
             capture.errors());
   EXPECT_EQ(second, probe->getDataBlock());

   // A deleted datablock leaves no pointer behind.
   second->deleteObject();
   EXPECT_EQ(nullptr, probe->getDataBlock());
   EXPECT_EQ("0", eval("return " + id + ".getDataBlock();"));
   // Also when the field was assigned directly.
   GameBaseData* third = dataBlock("ThirdData");
   eval(id + ".dataBlock = ThirdData;");
   EXPECT_EQ(third, probe->getDataBlock());
   third->deleteObject();
   EXPECT_EQ(nullptr, probe->getDataBlock());
}

TEST_F(GameBaseTest, AGhostTellsScriptsWhenItsControllingConnectionChanges)
{
   // The script method writes its argument to a log that the test reads back, and on request
   // deletes the object in the middle of the call.
   eval("function TickProbe::setControl(%this, %on) { $controlLog = $controlLog @ %on; "
        "if ($killOnControl) %this.delete(); }");
   GameBaseData* data = dataBlock("ControlData");
   // The two connections are not listed in made, so the test deletes them itself at its end.
   auto* first = new FakeGameConnection;
   auto* second = new FakeGameConnection;
   ASSERT_TRUE(first->registerObject() && second->registerObject());
   TickProbe* ghost = object(data, true);
   TickProbe* server = object(data);
   eval("$controlLog = \"\"; $killOnControl = false;");

   ghost->setControllingConnection(first);
   ghost->setControllingConnection(second);
   // Read as 1 for gaining the first connection, then 0 for losing it and 1 for gaining the
   // second.
   EXPECT_EQ("101", eval("return $controlLog;"));
   EXPECT_EQ(second, ghost->getControllingConnection());
   EXPECT_TRUE(ghost->getDirtyMask() & GameBase::ControlMask);

   eval("$controlLog = \"\";");
   // On the host's object the change makes no script call, but it still sets the mask bit.
   server->setControllingConnection(first);
   server->setControllingConnection(nullptr);
   EXPECT_EQ("", eval("return $controlLog;"));
   EXPECT_TRUE(server->getDirtyMask() & GameBase::ControlMask);

   // A script that deletes the object: nothing of it is touched afterwards.
   eval("$killOnControl = true;");
   // The raw ghost pointer dangles once the script deletes the object, so the outcome is read
   // through a pointer that becomes null instead.
   SimObjectPtr<TickProbe> watched(ghost);
   ghost->setControllingConnection(first);
   EXPECT_TRUE(watched.isNull());
   // The variable outlives this test, and left true it would make later probes delete themselves
   // when setControl is called.
   eval("$killOnControl = false;");
   first->deleteObject();
   second->deleteObject();
}

TEST_F(GameBaseTest, PriorityAtTheCameraCountsTheDistanceAsATiny)
{
   GameBaseData* data = dataBlock("PriorityData");
   TickProbe* probe = object(data);
   CameraScopeInfo camera;
   camera.visibleDistance = 100.0f;
   camera.pos = probe->getBoxCenter();
   // Not in view (no direction), distance 0.001: 0.4 (1 - 0.001 / 100).
   EXPECT_FLOAT_EQ(0.4f * (1.0f - 0.001f / 100.0f), probe->updatePriority(&camera, 0, 0));
   // Two skipped updates add 0.2 x 2 x 0.5.
   EXPECT_FLOAT_EQ(0.4f * (1.0f - 0.001f / 100.0f) + 0.2f, probe->updatePriority(&camera, 0, 2));
   // In view, 50 away along the view: 1 + 0.4 x 0.5.
   camera.pos = probe->getBoxCenter() - Point3F(0, 50, 0);
   // The camera stands 50 below the probe on the y axis and looks along +y, so the probe is
   // straight ahead.
   camera.orientation.set(0, 1, 0);
   EXPECT_FLOAT_EQ(1.2f, probe->updatePriority(&camera, 0, 0));
   // Beyond the visible distance and behind the camera: nothing.
   camera.pos = probe->getBoxCenter() + Point3F(0, 500, 0);
   // At 500 away the distance term would be 1 - 500 / 100 = -4, so the zero shows that it is held
   // at nothing and does not pull the priority negative.
   EXPECT_FLOAT_EQ(0.0f, probe->updatePriority(&camera, 0, 0));
}

// --- the ghost update ------------------------------------------------------------------------

std::vector<U8> fixture(const char* name)
{
   // A file that cannot be opened gives an empty vector, which then shows up as a mismatch in the
   // comparison. Binary mode keeps line end translation from changing the bytes.
   std::ifstream file(std::string(THAUM_FIXTURES) + "/game/" + name, std::ios::binary);
   return std::vector<U8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Returns the written bytes and, through bits, the exact bit count, because the bytes are rounded
// up: 19 bits come back as 3 bytes. The buffer starts zeroed so that the unused bits of the last
// byte compare equal.
std::vector<U8> packed(GameBase* object, U32 mask, S32* bits)
{
   std::vector<U8> bytes(64, 0);
   BitStream stream(bytes.data(), S32(bytes.size()));
   object->packUpdate(nullptr, mask, &stream);
   *bits = stream.getCurPos();
   bytes.resize(stream.getPosition());
   return bytes;
}

// The datablock of the fixtures has id 109517.
class GameBaseUpdate : public GameBaseTest
{
protected:
   // The id is part of the fixture bytes, so the datablock must be registered under exactly that
   // number and not one the simulation hands out.
   void SetUp() override
   {
      fixed = new GameBaseData;
      ASSERT_TRUE(fixed->registerObject(109517u));
      made.push_back(fixed);
   }
   GameBaseData* fixed = nullptr;
};

TEST_F(GameBaseUpdate, TheUpdateBitsMatchTheIndependentWriter)
{
   TickProbe* probe = object(fixed);
   // These values are exact in binary floating point, so both the bits and the scale read back can
   // be compared without a tolerance.
   probe->setScale(Point3F(1.5f, -2.0f, 0.25f));
   S32 bits = 0;
   EXPECT_EQ(fixture("gameBaseUpdate.bin"),
             packed(probe, U32(SceneObject::ScaleMask) | GameBase::DataBlockMask, &bits));
   // One flag, three 32-bit floats, one flag and a 17-bit id: 1 + 96 + 1 + 17 = 115. Without the
   // scale it is 1 + 1 + 17 = 19.
   EXPECT_EQ(115, bits);
   EXPECT_EQ(fixture("gameBaseUpdateDataBlock.bin"), packed(probe, GameBase::DataBlockMask, &bits));
   EXPECT_EQ(19, bits);
   // Other bits carry nothing here: two clear flags.
   EXPECT_EQ(std::vector<U8>{0}, packed(probe, GameBase::ControlMask, &bits));
   EXPECT_EQ(2, bits);

   // The writer's bytes read into a new ghost.
   std::vector<U8> bytes = fixture("gameBaseUpdate.bin");
   BitStream stream(bytes.data(), S32(bytes.size()));
   TickProbe ghost;
   ghost.makeGhost();
   // The packet error is shared by all connections and stays until cleared, so an older one would
   // fail the check below.
   NetConnection::clearPacketError();
   ghost.unpackUpdate(nullptr, &stream);
   EXPECT_STREQ("", NetConnection::getPacketError());
   EXPECT_EQ(Point3F(1.5f, -2.0f, 0.25f), ghost.getScale());
   EXPECT_EQ(fixed, ghost.getDataBlock());
}

TEST_F(GameBaseUpdate, BadUpdatesFailThePacket)
{
   auto* plain = new SimDataBlock; // a datablock of another class
   ASSERT_TRUE(plain->registerObject(109518u));
   made.push_back(plain);
   const F32 nan = std::numeric_limits<F32>::quiet_NaN();
   const F32 inf = std::numeric_limits<F32>::infinity();
   // The scale member selects which half of the update is sent; the other half goes out as a clear
   // flag and its value here is not used.
   struct Case
   {
      bool scale;
      Point3F value;
      U32 id;
   } cases[] = {
       {true, Point3F(nan, 1, 1), 0},      {true, Point3F(1, inf, 1), 0},
       {true, Point3F(1, 1, -inf), 0},     {false, Point3F(), 131074}, // no such datablock
       {false, Point3F(), plain->getId()},                             // not a GameBaseData
   };
   for (const Case& c : cases)
   {
      U8 bytes[32] = {};
      BitStream writer(bytes, sizeof(bytes));
      // writeFlag returns the flag it wrote, so one expression writes the bit and decides whether
      // the payload follows. This must keep the order that packUpdate uses: scale first, then
      // datablock.
      if (writer.writeFlag(c.scale))
         writer.writePoint3F(c.value);
      // The id travels less 3 in 17 bits. For 131074 that is 131071, the largest number 17 bits
      // hold, so the id is lost to the lookup and not to truncation.
      if (writer.writeFlag(!c.scale))
         writer.writeInt(S32(c.id - 3), 17);
      BitStream reader(bytes, sizeof(bytes));
      TickProbe ghost;
      ghost.makeGhost();
      NetConnection::clearPacketError();
      ghost.unpackUpdate(nullptr, &reader);
      EXPECT_STREQ("Invalid packet GameBase::unpackUpdate()", NetConnection::getPacketError())
          << c.id;
      // A refused update must leave the ghost as it was built, with unit scale and no datablock.
      EXPECT_EQ(Point3F(1, 1, 1), ghost.getScale());
      EXPECT_EQ(nullptr, ghost.getDataBlock());
   }
   NetConnection::clearPacketError();
}

// A host object in scope of a local connection: its ghost gets its scale
// and datablock, and later changes of both.
TEST_F(GameBaseUpdate, AHostObjectAndItsGhostOverALocalConnection)
{
   GameBaseData* other = dataBlock("OtherGhostData");
   auto* client = new FakeGameConnection;
   ASSERT_TRUE(client->registerObject());
   made.push_back(client);
   ASSERT_STREQ("", client->connectLocal());
   NetConnection* host = NetConnection::getLocalClientConnection();
   made.push_back(host);
   auto* scope = new NetObject;
   ASSERT_TRUE(scope->registerObject());
   made.push_back(scope);
   host->setScopeObject(scope);
   TickProbe* served = object(fixed);
   Sim::getRootGroup()->addObject(served); // the scope takes the root group's objects
   // Set before ghosting starts, so the first update the ghost receives has to carry it.
   served->setScale(Point3F(2, 3, 4));
   host->activateGhosting();
   // Changes are first collected from the dirty list, then both ends are made to send. It takes
   // several rounds because starting to ghost needs messages in both directions before objects are
   // sent.
   auto exchange = [&]
   {
      for (U32 i = 0; i < 8; ++i)
      {
         NetObject::collapseDirtyList();
         client->checkPacketSend(true);
         host->checkPacketSend(true);
      }
   };
   exchange();
   auto* ghost = dynamic_cast<TickProbe*>(client->resolveGhost(host->getGhostIndex(served)));
   ASSERT_TRUE(ghost);
   EXPECT_TRUE(ghost->isGhost());
   EXPECT_EQ(Point3F(2, 3, 4), ghost->getScale());
   // Host and client share one simulation here, so the id sent resolves to the very same datablock
   // object.
   EXPECT_EQ(fixed, ghost->getDataBlock());
   EXPECT_EQ(&getClientTickList(), ghost->getTickList());

   // The ghost pointer found above is kept, so the checks after the exchange show that the
   // existing ghost is updated in place.
   served->setDataBlock(other);
   served->setScale(Point3F(1, 1, 5));
   exchange();
   EXPECT_EQ(other, ghost->getDataBlock());
   EXPECT_EQ(Point3F(1, 1, 5), ghost->getScale());
   EXPECT_TRUE(client->errors.empty());
}
} // namespace
