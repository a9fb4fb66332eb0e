// Ghosting between the two ends of a local connection pair: records and
// their runs, update masks under loss, scoping, the ghost section's bits,
// the ghost-always phase, the look-ups and their script methods, and bad
// ghost data.
#include "handshakeSupport.h"

#include "../../core/consoleCapture.h"
#include "console/console.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "core/resManager.h"
#include "sim/net/netEvent.h"
#include "sim/net/netObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// "pack <tag> <mask>" and "unpack <tag> <mask>" of the test objects.
std::vector<std::string> gGhostLog;
// What the scope object puts in scope.
std::vector<NetObject*> gVisible;

// A ghostable object with a 4-bit tag. Its update is the low 4 bits of the
// mask, then the tag in 4 bits.
class GhostTestObject : public NetObject
{
public:
   typedef NetObject Parent;
   DECLARE_CONOBJECT(GhostTestObject);
   GhostTestObject() { mNetFlags |= Ghostable; }
   void makeScopeAlways() { mNetFlags |= ScopeAlways; }
   void setFlags(U32 flags) { mNetFlags = flags; }

   F32 updatePriority(CameraScopeInfo* camera, U32 mask, S32 skips) override
   {
      return priority >= 0.0f ? priority : Parent::updatePriority(camera, mask, skips);
   }
   U32 packUpdate(NetConnection*, U32 mask, BitStream* stream) override
   {
      stream->writeInt(S32(mask & 0xF), 4);
      stream->writeInt(S32(tag), 4);
      std::vector<U8> zeros(payload, 0);
      stream->writeBits(S32(payload * 8), zeros.data());
      note("pack", mask & 0xF);
      return mask & leaveBits;
   }
   void unpackUpdate(NetConnection*, BitStream* stream) override
   {
      U32 mask = U32(stream->readInt(4));
      tag = U32(stream->readInt(4));
      std::vector<U8> bytes(payload);
      stream->readBits(S32(payload * 8), bytes.data());
      note("unpack", mask);
   }

   U32 tag = 0;
   F32 priority = -1.0f;
   U32 leaveBits = 0;
   U32 payload = 0; // zero bytes after the tag, on both ends

private:
   void note(const char* what, U32 mask)
   {
      gGhostLog.push_back(std::string(what) + " " + std::to_string(tag) + " " +
                          std::to_string(mask));
   }
};
IMPLEMENT_CO_NETOBJECT_V1(GhostTestObject);

// Fails to register while its file is missing, logging the file.
bool gNeededFilePresent = false;
class FileNeedingObject : public GhostTestObject
{
public:
   typedef GhostTestObject Parent;
   DECLARE_CONOBJECT(FileNeedingObject);
   bool onAdd() override
   {
      if (isGhost() && !gNeededFilePresent)
      {
         ResourceManager->logMissingFile("shapes/needed.dts");
         return false;
      }
      return Parent::onAdd();
   }
};
IMPLEMENT_CO_NETOBJECT_V1(FileNeedingObject);

// Puts gVisible in scope.
class ScopeTestObject : public NetObject
{
public:
   typedef NetObject Parent;
   DECLARE_CONOBJECT(ScopeTestObject);
   void queryScope(NetConnection* connection, CameraScopeInfo*) override
   {
      for (NetObject* object : gVisible)
         connection->markInScope(object);
   }
};
IMPLEMENT_CONOBJECT(ScopeTestObject);

// The bits of bytes from bit position from up to to, as "0"/"1".
std::string bitsOf(const U8* bytes, S32 from, S32 to)
{
   std::string text;
   for (S32 bit = from; bit < to; ++bit)
      text += (bytes[bit >> 3] >> (bit & 7)) & 1 ? '1' : '0';
   return text;
}

// Drops its next outgoing packet on request and keeps the body bits of the
// last packet it wrote after the rates, as "0"/"1" in stream order.
class GhostTestConnection : public GhostingConnection
{
public:
   typedef GhostingConnection Parent;
   DECLARE_CONOBJECT(GhostTestConnection);
   void transmitPacket(BitStream* stream) override
   {
      if (dropNext)
         dropNext = false;
      else
         Parent::transmitPacket(stream);
   }
   void writePacket(BitStream* stream, PacketNotify* notify) override
   {
      S32 start = stream->getCurPos();
      Parent::writePacket(stream, notify);
      lastBody = bitsOf(stream->getBuffer(), start, stream->getCurPos());
   }
   bool dropNext = false;
   std::string lastBody;
};
IMPLEMENT_CONOBJECT(GhostTestConnection);

// A stream over bits given as "0"/"1" in stream order (spaces ignored).
class BitText
{
public:
   explicit BitText(const std::string& text)
   {
      U32 bit = 0;
      for (char c : text)
         if (c == '0' || c == '1')
         {
            if (c == '1')
               mBytes[bit >> 3] |= U8(1u << (bit & 7));
            ++bit;
         }
      mStream.setBuffer(mBytes, S32((bit + 7) / 8));
   }
   BitStream* stream() { return &mStream; }

private:
   U8 mBytes[64] = {};
   BitStream mStream{mBytes, 0};
};

// value in width bits, least significant first.
std::string bits(U32 value, U32 width)
{
   std::string out;
   for (U32 i = 0; i < width; ++i)
      out += (value >> i) & 1 ? '1' : '0';
   return out;
}

class NetGhostTest : public testing::Test
{
protected:
   void SetUp() override
   {
      gGhostLog.clear();
      gVisible.clear();
      client = new GhostTestConnection;
      ASSERT_TRUE(client->registerObject());
      ASSERT_STREQ("", client->connectLocal());
      host = dynamic_cast<GhostTestConnection*>(NetConnection::getLocalClientConnection());
      ASSERT_TRUE(host);
      scope = new ScopeTestObject;
      ASSERT_TRUE(scope->registerObject());
      host->setScopeObject(scope);
      host->activateGhosting();
      exchange(4);
      ASSERT_TRUE(host->isGhosting());
   }
   void TearDown() override
   {
      for (GhostTestObject* object : objects)
         if (object)
            object->deleteObject();
      scope->deleteObject();
      host->deleteObject();
      client->deleteObject();
   }

   // Rounds of: time beyond both update delays, the client sends, the host
   // sends (a local partner receives at once).
   void exchange(U32 rounds = 1)
   {
      for (U32 i = 0; i < rounds; ++i)
      {
         Platform::advanceTime(200);
         wire.client.processClient();
         wire.host.processServer();
      }
   }

   GhostTestObject* makeObject(U32 tag, bool visible = true)
   {
      auto* object = new GhostTestObject;
      object->tag = tag;
      EXPECT_TRUE(object->registerObject());
      objects.push_back(object);
      if (visible)
         gVisible.push_back(object);
      return object;
   }
   // A scope-always object, sent in the ghost-always phase of the next
   // activation.
   GhostTestObject* makeScopeAlwaysObject(U32 tag)
   {
      auto* object = new GhostTestObject;
      object->tag = tag;
      object->makeScopeAlways();
      EXPECT_TRUE(object->registerObject());
      objects.push_back(object);
      return object;
   }
   // Before the object is deleted: the test no longer deletes it.
   void forget(GhostTestObject* object)
   {
      gVisible.erase(std::remove(gVisible.begin(), gVisible.end(), object), gVisible.end());
      std::replace(objects.begin(), objects.end(), object, static_cast<GhostTestObject*>(nullptr));
   }
   GhostTestObject* clientGhost(S32 index)
   {
      return dynamic_cast<GhostTestObject*>(client->resolveGhost(index));
   }

   Wire wire;
   GhostTestConnection* client = nullptr;
   GhostTestConnection* host = nullptr;
   ScopeTestObject* scope = nullptr;
   std::vector<GhostTestObject*> objects;
};

TEST_F(NetGhostTest, ObjectInScopeIsCreatedOnTheClientAndLinkedToItsServerObject)
{
   GhostTestObject* object = makeObject(7);
   exchange(3);
   GhostTestObject* ghost = clientGhost(0);
   ASSERT_TRUE(ghost);
   EXPECT_EQ(7u, ghost->tag);
   EXPECT_TRUE(ghost->isGhost());
   EXPECT_EQ(0, ghost->getNetIndex());
   EXPECT_EQ(object, ghost->getServerObject());
   EXPECT_EQ(client, ghost->getGroup());
   EXPECT_EQ(1u, client->getGhostsActive());
   EXPECT_EQ(0, host->getGhostIndex(object));
   EXPECT_EQ(0, client->getGhostIndex(ghost));
   EXPECT_EQ((std::vector<std::string>{"pack 7 15", "unpack 7 15"}), gGhostLog);
}

TEST_F(NetGhostTest, ObjectMadeDirtyTwiceIsWrittenOnceWithBothBits)
{
   GhostTestObject* object = makeObject(1);
   exchange(3);
   gGhostLog.clear();
   Con::setIntVariable("Stats::netGhostUpdates", 0);
   object->markDirty(1);
   object->markDirty(2);
   exchange(3);
   EXPECT_EQ((std::vector<std::string>{"pack 1 3", "unpack 1 3"}), gGhostLog);
   EXPECT_EQ(1, Con::getIntVariable("Stats::netGhostUpdates"));
}

// The first packet carries bit 1 and is lost; the next one carries the
// second mask. Bits a newer packet carried again are not resent.
TEST_F(NetGhostTest, LostBitsAreResentUnlessANewerPacketCarriedThem)
{
   struct Case
   {
      U32 second;
      std::vector<std::string> packs;
   } cases[] = {
      {3, {"pack 1 1", "pack 1 3"}},
      {2, {"pack 1 1", "pack 1 2", "pack 1 1"}},
   };
   for (const Case& c : cases)
   {
      GhostTestObject* object = makeObject(1);
      exchange(3);
      gGhostLog.clear();
      object->markDirty(1);
      host->dropNext = true;
      exchange();
      object->markDirty(c.second);
      exchange(4);
      std::vector<std::string> packs;
      for (const std::string& line : gGhostLog)
         if (line.rfind("pack", 0) == 0)
            packs.push_back(line);
      EXPECT_EQ(c.packs, packs) << "second mask " << c.second;
      forget(object);
      object->deleteObject();
      exchange(3);
   }
}

// The record is freed in the pass without any ghost written: the section
// is the ghosting flag, width 3 and the end flag (after the two event end
// flags).
TEST_F(NetGhostTest, ObjectLeavingScopeBeforeItsCreationIsFreedWithoutAPacket)
{
   GhostTestObject* object = makeObject(3, false);
   host->setScopedByScript(object, true);
   host->setScopedByScript(object, false);
   EXPECT_EQ(1u, host->getGhostRecordsInUse());
   exchange();
   EXPECT_EQ("00" "1" "0000" "0", host->lastBody);
   EXPECT_EQ(0u, host->getGhostRecordsInUse());
   EXPECT_TRUE(gGhostLog.empty());
   EXPECT_EQ(0u, client->getGhostsActive());
}

// Ghosts 0..9 exist; 0, 5 and 9 are dirty with priorities that write 9,
// then 5, then 0. The width is 4 bits (written as 1).
TEST_F(NetGhostTest, IndexWidthComesFromTheLargestPendingIndex)
{
   for (U32 i = 0; i < 10; ++i)
      makeObject(i);
   exchange(4);
   ASSERT_EQ(10u, client->getGhostsActive());
   const F32 priorities[] = {1.0f, 2.0f, 3.0f};
   const U32 dirty[] = {0, 5, 9};
   for (U32 i = 0; i < 3; ++i)
   {
      objects[dirty[i]]->priority = priorities[i];
      objects[dirty[i]]->markDirty(1);
   }
   exchange();
   std::string expected = "00" "1" "1000";
   for (U32 index : {9u, 5u, 0u})
      expected += "1" + bits(index, 4) + "0" + bits(1, 4) + bits(index, 4);
   expected += "0";
   EXPECT_EQ(expected, host->lastBody);
}

// The first ghost fills the packet nearly to its nominal size; the second
// would run past the 1500-byte buffer, so it is taken back and goes whole in
// the next packet.
TEST_F(NetGhostTest, GhostThatDoesNotFitThePacketWaitsForTheNext)
{
   GhostTestObject* small = makeObject(1);
   GhostTestObject* large = makeObject(2);
   exchange(3);
   GhostTestObject* ghosts[] = {clientGhost(0), clientGhost(1)};
   ASSERT_TRUE(ghosts[0] && ghosts[1]);
   small->payload = ghosts[0]->payload = 180;
   large->payload = ghosts[1]->payload = 1400;
   small->priority = 2.0f;
   large->priority = 1.0f;
   small->markDirty(1);
   large->markDirty(1);
   gGhostLog.clear();
   exchange();
   // Both are packed; only the small one travels.
   EXPECT_LT(host->lastBody.size(), 200u * 8);
   EXPECT_EQ((std::vector<std::string>{"pack 1 1", "pack 2 1", "unpack 1 1"}), gGhostLog);
   exchange();
   EXPECT_EQ((std::vector<std::string>{"pack 1 1", "pack 2 1", "unpack 1 1", "pack 2 1",
                                       "unpack 2 1"}),
             gGhostLog);
   EXPECT_TRUE(client->errors.empty());
}

// An update that fits the scratch stream but no packet after its header is
// reported once and its bits are dropped; the other ghosts keep going.
TEST_F(NetGhostTest, GhostLargerThanAnyPacketIsReportedOnceAndOthersGoOn)
{
   GhostTestObject* huge = makeObject(1);
   GhostTestObject* small = makeObject(2);
   exchange(3);
   huge->payload = 1490; // an entry of about 11940 bits
   ConsoleCapture capture;
   gGhostLog.clear();
   huge->markDirty(1);
   small->markDirty(1);
   exchange(3);
   EXPECT_EQ((std::vector<std::string>{"pack 1 1", "pack 2 1", "unpack 2 1"}), gGhostLog);
   EXPECT_EQ(std::vector<std::string>{"NetConnection::writePacket - cannot send a ghost of class "
                                      "GhostTestObject: it is larger than a packet"},
             capture.errors());
   EXPECT_EQ(0u, host->getDirtyGhostRecords());
   EXPECT_TRUE(client->errors.empty());
}

TEST_F(NetGhostTest, LostDeletionIsSentAgain)
{
   GhostTestObject* object = makeObject(2);
   exchange(3);
   ASSERT_TRUE(clientGhost(0));
   forget(object);
   object->deleteObject();
   host->dropNext = true;
   exchange();
   EXPECT_EQ("00" "1" "0000" "1" "000" "1" "0", host->lastBody);
   EXPECT_TRUE(clientGhost(0));
   exchange(4);
   EXPECT_FALSE(clientGhost(0));
   EXPECT_EQ(0u, client->getGhostsActive());
   EXPECT_EQ(0u, host->getGhostRecordsInUse());
}

TEST_F(NetGhostTest, GhostAlwaysObjectsTakeTheHighestIndicesInSetOrder)
{
   Con::evaluate("function onGhostAlwaysStarted(%count) { $ghostAlwaysCount = %count; }"
                 "function onGhostAlwaysObjectReceived() { $ghostAlwaysReceived++; }"
                 "function GhostTestConnection::onGhostAlwaysObjectsReceived(%this)"
                 "{ $ghostAlwaysDone = %this; }");
   Con::setIntVariable("ghostAlwaysReceived", 0);
   for (U32 i = 0; i < 3; ++i)
      makeScopeAlwaysObject(i);
   host->activateGhosting();
   exchange(6);
   ASSERT_TRUE(host->isGhosting());
   EXPECT_EQ(3u, client->getGhostsActive());
   EXPECT_EQ(3, Con::getIntVariable("ghostAlwaysCount"));
   EXPECT_EQ(3, Con::getIntVariable("ghostAlwaysReceived"));
   EXPECT_EQ(S32(host->getId()), Con::getIntVariable("ghostAlwaysDone"));
   for (U32 i = 0; i < 3; ++i)
   {
      EXPECT_EQ(S32(4094 - i), host->getGhostIndex(objects[i]));
      GhostTestObject* ghost = clientGhost(S32(4094 - i));
      ASSERT_TRUE(ghost) << i;
      EXPECT_EQ(i, ghost->tag);
      EXPECT_EQ(objects[i], ghost->getServerObject());
   }
   // Others still start at 0.
   makeObject(9);
   exchange(3);
   EXPECT_EQ(0, host->getGhostIndex(objects.back()));
}

// Index 4095 is "none" in the 12-bit object references of ghost updates:
// a full table holds 4095 records and never hands that index out.
TEST_F(NetGhostTest, AFullTableNeverHandsOutIndex4095)
{
   for (U32 i = 0; i < NetConnection::MaxGhostCount; ++i)
      makeObject(i);
   exchange(1);
   EXPECT_EQ(NetConnection::UsableGhostCount, host->getGhostRecordsInUse());
   EXPECT_EQ(nullptr, host->resolveObjectFromGhostIndex(S32(NetConnection::NoGhostIndex)));
   EXPECT_TRUE(host->resolveObjectFromGhostIndex(S32(NetConnection::NoGhostIndex) - 1));
   U32 placed = 0;
   for (U32 index = 0; index < NetConnection::MaxGhostCount; ++index)
      if (dynamic_cast<GhostTestObject*>(host->resolveObjectFromGhostIndex(S32(index))))
         ++placed;
   EXPECT_LT(placed, NetConnection::MaxGhostCount); // one object found no record
}

TEST_F(NetGhostTest, ResetGhostingDeletesTheClientsGhostsAndFreesTheRecords)
{
   makeObject(1);
   makeObject(2);
   exchange(3);
   ASSERT_EQ(2u, client->getGhostsActive());
   U32 sequence = host->getGhostingSequence();
   host->resetGhosting();
   exchange(3);
   EXPECT_FALSE(host->isGhosting());
   EXPECT_EQ(sequence + 1, host->getGhostingSequence());
   EXPECT_EQ(0u, host->getGhostRecordsInUse());
   EXPECT_EQ(0u, client->getGhostsActive());
   EXPECT_FALSE(clientGhost(0));
   host->activateGhosting();
   exchange(6);
   EXPECT_TRUE(host->isGhosting());
   EXPECT_EQ(2u, client->getGhostsActive());
}

TEST_F(NetGhostTest, ScriptLookUpsCheckTheirIndex)
{
   GhostTestObject* object = makeObject(4);
   exchange(3);
   GhostTestObject* ghost = clientGhost(0);
   ASSERT_TRUE(ghost);
   std::string objectId = std::to_string(object->getId());
   std::string ghostId = std::to_string(ghost->getId());
   std::string scopeId = std::to_string(scope->getId());
   struct Case
   {
      NetConnection* connection;
      const char* method;
      std::string argument;
      S32 expected;
   } cases[] = {
      {client, "resolveGhostID", "0", S32(ghost->getId())},
      {client, "resolveGhostID", "4096", 0},
      {client, "resolveGhostID", "-1", 0},
      {client, "resolveGhostID", "17", 0},
      {host, "resolveGhostID", "0", 0},
      {host, "resolveObjectFromGhostIndex", "0", S32(object->getId())},
      {host, "resolveObjectFromGhostIndex", "4096", 0},
      {client, "resolveObjectFromGhostIndex", "0", 0},
      {host, "getGhostID", objectId, 0},
      {client, "getGhostID", ghostId, 0},
      {host, "getGhostID", scopeId, -1},
   };
   for (const Case& c : cases)
      EXPECT_EQ(std::to_string(c.expected),
                Con::executefObject(c.connection, 2, c.method, c.argument.c_str()))
         << c.method << " " << c.argument;
   EXPECT_STREQ("1", Con::executefObject(client, 1, "getGhostsActive"));
   EXPECT_STREQ("0", Con::executefObject(ghost, 1, "getGhostID"));
   EXPECT_STREQ("-1", Con::executefObject(object, 1, "getGhostID"));

   ConsoleCapture capture;
   EXPECT_STREQ("-1", Con::executefObject(host, 2, "getGhostID", "noSuchObject"));
   EXPECT_EQ(std::vector<std::string>{
                "NetConnection::serverToGhostID - could not find specified object"},
             capture.errors());
}

TEST_F(NetGhostTest, ScriptScopingKeepsAnObjectInScopeUntilCleared)
{
   GhostTestObject* object = makeObject(5, false);
   std::string hostId = std::to_string(host->getId());
   std::string scopeId = std::to_string(scope->getId());
   EXPECT_STREQ("", Con::executefObject(object, 2, "scopeToClient", hostId.c_str()));
   exchange(3);
   ASSERT_TRUE(clientGhost(0));
   object->markDirty(1);
   exchange(3);
   EXPECT_TRUE(clientGhost(0)) << "kept in scope across passes";
   Con::executefObject(object, 2, "clearScopeToClient", hostId.c_str());
   object->markDirty(1);
   exchange(3);
   EXPECT_FALSE(clientGhost(0));

   ConsoleCapture capture;
   Con::executefObject(object, 2, "scopeToClient", "nothing");
   Con::executefObject(object, 2, "clearScopeToClient", scopeId.c_str());
   EXPECT_EQ((std::vector<std::string>{"NetObject::scopeToClient: Couldn't find connection nothing",
                                       "NetObject::clearScopeToClient: Couldn't find connection " +
                                          scopeId}),
             capture.errors());
}

TEST_F(NetGhostTest, ScopeAlwaysReachesScopingClientsAndClearingItDeletesTheGhost)
{
   auto* clients = dynamic_cast<SimSet*>(Sim::getStandardObject("ClientGroup"));
   auto* ghostAlways = dynamic_cast<SimSet*>(Sim::getStandardObject("GhostAlwaysSet"));
   ASSERT_TRUE(clients && ghostAlways);
   clients->addObject(host);
   GhostTestObject* object = makeObject(6, false);
   Con::executefObject(object, 1, "setScopeAlways");
   EXPECT_TRUE(ghostAlways->isMember(object));
   exchange(3);
   ASSERT_TRUE(clientGhost(0));
   object->clearScopeAlways();
   EXPECT_FALSE(ghostAlways->isMember(object));
   exchange(3);
   EXPECT_FALSE(clientGhost(0));
   EXPECT_EQ(0u, host->getGhostRecordsInUse());
}

// An object already ghosted by the scope object becomes scope-always: the
// base scoping no longer picks it, so its record must keep it in scope.
TEST_F(NetGhostTest, ObjectMadeScopeAlwaysAfterItWasGhostedStaysOnTheClient)
{
   auto* clients = dynamic_cast<SimSet*>(Sim::getStandardObject("ClientGroup"));
   ASSERT_TRUE(clients);
   clients->addObject(host);
   GhostTestObject* object = makeObject(6);
   exchange(3);
   ASSERT_TRUE(clientGhost(0));
   gVisible.clear();
   object->setScopeAlways();
   object->markDirty(1);
   exchange(3);
   EXPECT_TRUE(clientGhost(0));
   EXPECT_EQ(0, host->getGhostIndex(object));
}

TEST_F(NetGhostTest, ObjectsThatMayNotTravelAreNeverGhosted)
{
   GhostTestObject* clientOnly = makeObject(1);
   clientOnly->makeClientOnly();
   GhostTestObject* notGhostable = makeObject(2);
   notGhostable->setFlags(0);
   GhostTestObject* localOnly = makeObject(3);
   localOnly->setFlags(NetObject::Ghostable | NetObject::ScopeLocal);
   exchange(3);
   // Only the local-only one travels, over this local connection.
   EXPECT_EQ(1u, host->getGhostRecordsInUse());
   EXPECT_EQ(3u, clientGhost(0)->tag);
}

TEST_F(NetGhostTest, ClearMaskBitsLeavesRecordsWithoutBitsClean)
{
   GhostTestObject* object = makeObject(1);
   exchange(3);
   object->markDirty(1);
   NetObject::collapseDirtyList();
   EXPECT_EQ(1u, host->getDirtyGhostRecords());
   object->markDirty(4);
   object->clearMaskBits(5);
   EXPECT_EQ(0u, object->getDirtyMask());
   EXPECT_EQ(0u, host->getDirtyGhostRecords());
   gGhostLog.clear();
   exchange(2);
   EXPECT_TRUE(gGhostLog.empty());
}

TEST_F(NetGhostTest, TheGhostAlwaysCountLeavesOutMembersThatDoNotTravel)
{
   Con::evaluate("function onGhostAlwaysStarted(%count) { $ghostAlwaysCount = %count; }");
   makeScopeAlwaysObject(1);
   auto* bystander = new NetObject; // not ghostable
   ASSERT_TRUE(bystander->registerObject());
   dynamic_cast<SimSet*>(Sim::getStandardObject("GhostAlwaysSet"))->addObject(bystander);
   host->activateGhosting();
   exchange(6);
   bystander->deleteObject();
   ASSERT_TRUE(host->isGhosting());
   EXPECT_EQ(1, Con::getIntVariable("ghostAlwaysCount"));
   EXPECT_EQ(1u, client->getGhostsActive());
}

TEST_F(NetGhostTest, BitsAGhostAlwaysObjectLeftUnsentFollowOnceGhostingStarts)
{
   GhostTestObject* object = makeScopeAlwaysObject(3);
   object->leaveBits = 2;
   host->activateGhosting();
   exchange(6);
   ASSERT_TRUE(host->isGhosting());
   object->leaveBits = 0;
   gGhostLog.clear();
   exchange(2);
   EXPECT_EQ((std::vector<std::string>{"pack 3 2", "unpack 3 2"}), gGhostLog);
}

TEST_F(NetGhostTest, ClearingTheBitsOfAGhostNotYetCreatedStillCreatesIt)
{
   GhostTestObject* object = makeObject(1, false);
   host->markInScope(object);
   object->clearMaskBits(~0u);
   gVisible.push_back(object);
   exchange(2);
   EXPECT_TRUE(clientGhost(host->getGhostIndex(object)));
}

// Bodies after the protocol header: rates "00", events "00", then the
// ghost section.
TEST_F(NetGhostTest, BadGhostDataIsAnInvalidPacket)
{
   makeObject(1);
   exchange(3);
   ASSERT_EQ(1u, client->getGhostsActive());
   U32 classBits = AbstractClassRep::getNetClassBitSize(NetClassGroupGame, NetClassTypeObject);
   U32 classCount = AbstractClassRep::getNetClassCount(NetClassGroupGame, NetClassTypeObject);
   std::vector<std::string> bodies = {
      "0000" "1" "1111",                                   // index width 18
      "0000" "1" "1000" "1" "0100" "1",                   // deletion of empty slot 2
      "0000" "1" "0000" "1" "010" "0" + bits(classCount, classBits) + "0", // bad class
      "0000" "1" "0000" "1" "000" "0",                    // update cut off
   };
   if (classCount == (1u << classBits))
      bodies.erase(bodies.begin() + 2);
   for (const std::string& body : bodies)
   {
      client->errors.clear();
      BitText packet(body);
      client->onPacketData(packet.stream());
      EXPECT_EQ(std::vector<std::string>{"Invalid packet."}, client->errors) << body;
      EXPECT_EQ(1u, client->getGhostsActive()) << body;
   }
}

TEST_F(NetGhostTest, GhostAlwaysTrafficNeedsTheRightTables)
{
   client->sendConnectionMessage(NetConnection::ConnMsgGhostAlwaysStart, 1, 1);
   exchange(2);
   EXPECT_EQ(std::vector<std::string>{"Invalid packet."}, host->errors);
   host->errors.clear();
   auto* event = dynamic_cast<NetEvent*>(AbstractClassRep::createByName("GhostAlwaysObjectEvent"));
   ASSERT_TRUE(event);
   client->queueEvent(event);
   exchange(2);
   EXPECT_EQ(std::vector<std::string>{"Invalid packet."}, host->errors);
   host->sendConnectionMessage(NetConnection::ConnMsgReadyForGhosts, host->getGhostingSequence());
   exchange(2);
   EXPECT_EQ(std::vector<std::string>{"Invalid packet."}, client->errors);
}

// A new receiving connection that has read the recorded ghost state given as
// bits; the packet error tells how it went.
GhostTestConnection* restoreGhostState(const std::string& state)
{
   auto* replay = new GhostTestConnection;
   EXPECT_TRUE(replay->registerObject());
   replay->allocateReceivingTable();
   BitText text(state);
   NetConnection::clearPacketError();
   replay->ghostReadStartBlock(text.stream());
   return replay;
}

// The recorded ghost state of a receiving connection, bit by bit: U32
// ghosting sequence; per ghost 1, index (12 bits), class index; 0; then the
// ghosts' data of all bits.
TEST_F(NetGhostTest, RecordedGhostStateHoldsTheGhostsAndRestoresThem)
{
   makeObject(5);
   exchange(3);
   ResizeBitStream recorded(64);
   client->ghostWriteStartBlock(&recorded);
   U32 classBits = AbstractClassRep::getNetClassBitSize(NetClassGroupGame, NetClassTypeObject);
   U32 classId = U32(GhostTestObject::getStaticClassRep()->getClassId(NetClassGroupGame));
   std::string written = bitsOf(recorded.getBuffer(), 0, recorded.getCurPos());
   U32 sequence = client->getGhostingSequence();
   EXPECT_EQ(bits(sequence, 32) + "1" + bits(0, 12) + bits(classId, classBits) + "0" +
                bits(15, 4) + bits(5, 4),
             written);

   GhostTestConnection* replay = restoreGhostState(written);
   EXPECT_STREQ("", NetConnection::getPacketError());
   EXPECT_EQ(sequence, replay->getGhostingSequence());
   auto* ghost = dynamic_cast<GhostTestObject*>(replay->resolveGhost(0));
   ASSERT_TRUE(ghost);
   EXPECT_EQ(5u, ghost->tag);
   EXPECT_TRUE(ghost->isGhost() && ghost->isProperlyAdded());
   EXPECT_EQ(replay, ghost->getGroup());
   replay->deleteObject();
}

TEST_F(NetGhostTest, BadRecordedGhostStateIsRefusedAndLeavesNoGhost)
{
   U32 classBits = AbstractClassRep::getNetClassBitSize(NetClassGroupGame, NetClassTypeObject);
   U32 classCount = AbstractClassRep::getNetClassCount(NetClassGroupGame, NetClassTypeObject);
   U32 classId = U32(GhostTestObject::getStaticClassRep()->getClassId(NetClassGroupGame));
   std::string entry = "1" + bits(3, 12) + bits(classId, classBits);
   std::vector<std::string> states = {
      bits(1, 32) + entry + entry + "0" + bits(15, 4) + bits(1, 4), // slot listed twice
      bits(1, 32) + entry + "1" + bits(4, 12) + bits(classCount, classBits) + "0",
      bits(1, 32) + entry + "0",                                   // data cut off
   };
   if (classCount == (1u << classBits))
      states.erase(states.begin() + 1);
   for (const std::string& text : states)
   {
      GhostTestConnection* replay = restoreGhostState(text);
      EXPECT_STREQ("Invalid packet.", NetConnection::getPacketError()) << text;
      EXPECT_EQ(0u, replay->getGhostsActive()) << text;
      EXPECT_FALSE(replay->resolveGhost(3)) << text;
      replay->deleteObject();
   }
   NetConnection::clearPacketError();
}

// A ghost-always object that cannot load for a missing file: the file is
// asked for (here refused), the loader resumes without new files and the
// error stands; once the file is there a finished download run resumes
// loading and normal ghosting starts.
TEST_F(NetGhostTest, GhostAlwaysLoaderWaitsForMissingFiles)
{
   ResManager::create();
   Con::setBoolVariable("NetConnection::neverDownloadFiles", true);
   gNeededFilePresent = false;
   auto* object = new FileNeedingObject;
   object->makeScopeAlways();
   ASSERT_TRUE(object->registerObject());
   objects.push_back(object);
   host->activateGhosting();
   exchange(6);
   EXPECT_EQ(std::vector<std::string>{"Invalid packet."}, client->errors);
   EXPECT_FALSE(host->isGhosting());
   EXPECT_EQ(0u, client->getGhostsActive());

   gNeededFilePresent = true;
   client->mFilesDownloaded = 1;
   client->onFileDownloadsDone();
   exchange(4);
   EXPECT_TRUE(host->isGhosting());
   EXPECT_TRUE(client->resolveGhost(4094));
   EXPECT_EQ(1u, client->getGhostsActive());
   Con::setBoolVariable("NetConnection::neverDownloadFiles", false);
   ResManager::destroy();
}
} // namespace

namespace
{
// The ghost-always callbacks run scripts while a packet is read; a script
// may delete the connection it was called for (a host kicking a client),
// and nothing may touch that connection afterwards.
TEST(NetGhostCallbacks, AScriptMayDeleteTheConnectionItWasCalledFor)
{
   Con::evaluate(
       "function onGhostAlwaysStarted(%n) { if ($ghostKill $= \"started\") $ghostVictim.delete(); }"
       "function onGhostAlwaysObjectReceived() { if ($ghostKill $= \"object\") "
       "$ghostVictim.delete(); }"
       "function GhostingConnection::onGhostAlwaysObjectsReceived(%this)"
       "{ if ($ghostKill $= \"ready\") %this.delete(); }");
   struct Case
   {
      const char* kill;
      bool hostIsVictim;
   };
   for (const Case& c : {Case{"started", false}, Case{"object", false}, Case{"ready", true}})
   {
      SCOPED_TRACE(c.kill);
      Wire wire;
      auto* client = new GhostingConnection;
      ASSERT_TRUE(client->registerObject());
      ASSERT_STREQ("", client->connectLocal());
      SimObjectPtr<NetConnection> clientPtr(client);
      SimObjectPtr<NetConnection> host(NetConnection::getLocalClientConnection());
      ASSERT_FALSE(host.isNull());
      auto* object = new GhostTestObject;
      object->makeScopeAlways();
      ASSERT_TRUE(object->registerObject());
      Con::setVariable("$ghostKill", c.kill);
      Con::setIntVariable("$ghostVictim", S32(c.hostIsVictim ? host->getId() : client->getId()));

      host->activateGhosting();
      for (U32 i = 0; i < 6; ++i)
      {
         Platform::advanceTime(200);
         wire.client.processClient();
         wire.host.processServer();
      }
      EXPECT_EQ(c.hostIsVictim, host.isNull());
      EXPECT_EQ(!c.hostIsVictim, clientPtr.isNull());
      for (NetConnection* end : {clientPtr.getObject(), host.getObject()})
         if (end)
            end->deleteObject();
      object->deleteObject();
   }
   Con::setVariable("$ghostKill", "");
}
} // namespace
