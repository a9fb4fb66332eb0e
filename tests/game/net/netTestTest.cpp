// The network test objects on their own: what SimpleMessageEvent and
// SimpleNetObject write and print, the text limit of setMessage and the
// script function msg with arguments that are no connection. Their travel
// over a connection is tested in tests/sim/net/netGhostLoopbackTest.cpp.
#include "../../consoleTestSupport.h"
#include "../../core/consoleCapture.h"
#include "console/console.h"
#include "console/sim.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/net/netTest.h"
#include "sim/net/netConnection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
class NetTestObjects : public testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite()
   {
      stopConsoleAndSimulation();
      StringTable::destroy();
   }
};

// The written form is the bit stream's string and nothing else.
std::vector<U8> written(const std::function<void(BitStream*)>& write, S32* bits)
{
   // Zero filling makes the unused bits of the last byte equal in any two results, so they can be
   // compared as bytes.
   std::vector<U8> bytes(512, 0);
   BitStream stream(bytes.data(), S32(bytes.size()));
   write(&stream);
   *bits = stream.getCurPos();
   // Trimming to whole bytes hides the exact length, which is why the bit count is handed back
   // separately.
   bytes.resize(stream.getPosition());
   return bytes;
}

TEST_F(NetTestObjects, MessageEventWritesTheTextAsAStreamString)
{
   SimpleMessageEvent event("Hello there");
   S32 eventBits = 0, stringBits = 0;
   auto packed = written([&](BitStream* s) { event.pack(nullptr, s); }, &eventBits);
   auto string = written([](BitStream* s) { s->writeString("Hello there"); }, &stringBits);
   EXPECT_EQ(string, packed);
   // Equal bytes alone would miss extra zero bits that still fit in the last byte.
   EXPECT_EQ(stringBits, eventBits);

   BitStream reader(packed.data(), S32(packed.size()));
   SimpleMessageEvent received;
   received.unpack(nullptr, &reader);
   EXPECT_EQ("Hello there", received.getMessage());
   // The id is set by hand because no connection delivers this event; the expected line has two
   // spaces after it.
   received.mSourceId = 4711;
   ConsoleCapture capture;
   received.onReceived(nullptr);
   ASSERT_EQ(1u, capture.all().size());
   EXPECT_EQ("RMSG 4711  Hello there", capture.all()[0].second);
}

TEST_F(NetTestObjects, SimpleNetObjectStartsGhostableScopeAlwaysWithHelloWorld)
{
   SimpleNetObject object;
   EXPECT_STREQ("Hello World!", object.getMessage());
   EXPECT_EQ(U32(NetObject::Ghostable | NetObject::ScopeAlways), object.getNetFlags());

   // Any mask packs the text; nothing is left to send.
   U8 buffer[300] = {};
   BitStream stream(buffer, sizeof(buffer));
   EXPECT_EQ(0u, object.packUpdate(nullptr, 0, &stream));
   // Back to the start, so that the ghost reads what the object has just written into the same
   // buffer.
   stream.setPosition(0);
   SimpleNetObject ghost;
   // A new object already holds "Hello World!", so without another text first the check below
   // would pass even if unpackUpdate changed nothing.
   ghost.setMessage("before");
   ConsoleCapture capture;
   ghost.unpackUpdate(nullptr, &stream);
   EXPECT_STREQ("Hello World!", ghost.getMessage());
   ASSERT_EQ(1u, capture.all().size());
   EXPECT_EQ("Got message: Hello World!", capture.all()[0].second);
}

TEST_F(NetTestObjects, SetMessageCutsTheTextAndMarksBitOneDirty)
{
   auto* object = new SimpleNetObject;
   ASSERT_TRUE(object->registerObject());
   // 300 characters go in and 255 are kept, which shows that the text is cut rather than refused.
   std::string longText(300, 'x');
   Con::executefObject(object, 2, "setMessage", longText.c_str());
   EXPECT_EQ(std::string(255, 'x'), object->getMessage());
   // Comparing the whole mask also shows that no other bit was set.
   EXPECT_EQ(SimpleNetObject::MessageMask, object->getDirtyMask());
   object->deleteObject();
}

TEST_F(NetTestObjects, MsgToSomethingThatIsNoConnectionDoesNothing)
{
   auto* object = new SimpleNetObject;
   ASSERT_TRUE(object->registerObject());
   // The id names an object that does exist but is no connection, so the two calls cover a failed
   // lookup and a wrong type.
   std::string id = std::to_string(object->getId());
   ConsoleCapture capture;
   EXPECT_STREQ("", Con::executef(3, "msg", "noSuchObject", "text"));
   EXPECT_STREQ("", Con::executef(3, "msg", id.c_str(), "text"));
   // Neither call may print anything, not even a warning about the bad target.
   EXPECT_TRUE(capture.all().empty());
   object->deleteObject();
}
} // namespace
