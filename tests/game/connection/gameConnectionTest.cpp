// A game connection's local pair: the datablock transfer and its window of
// 16 events, stale deliveries, new, clobbered and updated datablocks, one
// in use that is not clobbered, the caps on what a host may send, the
// sound and mission checksum events (the 3D sound's bits against
// tests/fixtures/game/makeAudioEvent.py), control and camera objects and
// the packets that carry them.
#include "gameConnectionSupport.h"

#include "../player/playerTestSupport.h"

#include "../../audio/audioLayerSupport.h"
#include "../../consoleTestSupport.h"
#include "../../core/consoleCapture.h"
#include "audio/audioDataBlock.h"
#include "core/bitStream.h"
#include "game/camera/camera.h"
#include "game/connection/gameConnectionEvents.h"
#include "math/mAngAxis.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

// A datablock whose network form is as long as its payload.
class BigTestData : public SimDataBlock
{
public:
   typedef SimDataBlock Parent;
   DECLARE_CONOBJECT(BigTestData);
   void packData(BitStream* stream) override
   {
      stream->write(U32(payload.size()));
      for (U32 word : payload)
         stream->write(word);
   }
   void unpackData(BitStream* stream) override
   {
      U32 count = 0;
      stream->read(&count);
      payload.assign(std::min(count, 100000u), 0);
      for (U32& word : payload)
         stream->read(&word);
   }
   bool preload(bool server, char errorBuffer[256]) override
   {
      ++preloads;
      return Parent::preload(server, errorBuffer);
   }
   std::vector<U32> payload;
   U32 preloads = 0;
};
IMPLEMENT_CO_DATABLOCK_V1(BigTestData);

namespace
{
// The one OpenAL source that is playing, or 0 when none or several play.
ALuint playingSource()
{
   ALuint found = 0;
   U32 playing = 0;
   for (ALuint source = 1; source < 256; ++source)
   {
      ALint state = 0;
      if (!OpenAL::alIsSource(source))
         continue;
      OpenAL::alGetSourcei(source, AL_SOURCE_STATE, &state);
      if (state == AL_PLAYING && ++playing == 1)
         found = source;
   }
   return playing == 1 ? found : 0;
}

std::vector<U8> fixture(const char* name)
{
   std::ifstream file(std::string(THAUM_FIXTURES) + "/game/" + name, std::ios::binary);
   return std::vector<U8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class GameConnectionPair : public testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
   void SetUp() override
   {
      Con::evaluate("function onDataBlockObjectReceived(%index, %total)"
                    "{ $received++; $lastIndex = %index; $lastTotal = %total; }"
                    "function GameConnection::onDataBlocksDone(%this, %sequence)"
                    "{ $done = %sequence; }"
                    "function GameConnection::initialControlSet(%this) { $controlSet++; }"
                    "$received = 0; $done = \"\"; $controlSet = 0;");
      client = new GameConnection;
      ASSERT_TRUE(client->registerObject());
      ASSERT_STREQ("", client->connectLocal());
      host = dynamic_cast<GameConnection*>(NetConnection::getLocalClientConnection());
      ASSERT_TRUE(host);
   }
   void TearDown() override
   {
      if (client)
         client->deleteObject();
      if (host)
         host->deleteObject();
      for (SimObjectPtr<SimObject>& object : made)
         if (object)
            object->deleteObject();
      // Datablocks a test's script made go too: the next test counts its own.
      if (SimDataBlockGroup* dataBlocks = Sim::getDataBlockGroup())
         while (dataBlocks->size() > 0)
            dataBlocks->last()->deleteObject();
      NetConnection::clearPacketError();
   }
   void hostSends() { host->checkPacketSend(true); }
   void clientSends() { client->checkPacketSend(true); }
   static S32 received() { return Con::getIntVariable("received"); }
   // Registered as a datablock: an id of theirs and a place in their group.
   template <class T>
   T* add(T* object)
   {
      object->assignId();
      EXPECT_TRUE(object->registerObject());
      made.push_back(object);
      return object;
   }
   SimObjectPtr<GameConnection> client;
   SimObjectPtr<GameConnection> host;
   std::vector<SimObjectPtr<SimObject>> made;
};

TEST_F(GameConnectionPair, FortyDataBlocksTravelSixteenAtATime)
{
   for (U32 i = 0; i < 40; ++i)
      add(new GameBaseData);
   host->transmitDataBlocks(7);
   hostSends();
   EXPECT_EQ(16, received());
   hostSends(); // nothing was delivered yet: no more may go
   EXPECT_EQ(16, received());
   clientSends(); // the acknowledgement: each delivery queues one more
   hostSends();
   EXPECT_EQ(32, received());
   clientSends();
   hostSends();
   EXPECT_EQ(40, received());
   EXPECT_EQ(39, Con::getIntVariable("lastIndex"));
   EXPECT_EQ(40, Con::getIntVariable("lastTotal"));
   EXPECT_STREQ("", Con::getVariable("done"));
   clientSends(); // index 39 delivered: message 6 goes
   hostSends();
   clientSends(); // everything preloaded: message 7
   hostSends();
   EXPECT_STREQ("7", Con::getVariable("done"));
   EXPECT_EQ(host->getMaxDataBlockModifiedKey(), host->getDataBlockModifiedKey());

   // Nothing new: the end at once.
   Con::setVariable("done", "");
   host->transmitDataBlocks(8);
   for (int i = 0; i < 3; ++i)
   {
      hostSends();
      clientSends();
   }
   EXPECT_STREQ("8", Con::getVariable("done"));
   EXPECT_EQ(40, received());

   // A delivery of an earlier transfer queues nothing; one of this transfer does.
   host->onDataBlockDelivered(5, 40, 7);
   hostSends();
   EXPECT_EQ(40, received());
}

TEST_F(GameConnectionPair, ADeliveryOfTheCurrentTransferQueuesTheNextWindowsEvent)
{
   for (U32 i = 0; i < 40; ++i)
      add(new GameBaseData);
   host->transmitDataBlocks(3);
   hostSends();
   ASSERT_EQ(16, received());
   host->onDataBlockDelivered(2, 40, 3);
   host->onDataBlockDelivered(2, 40, 4);
   hostSends();
   EXPECT_EQ(17, received());
   EXPECT_EQ(18, Con::getIntVariable("lastIndex"));
}

// One event's bits, packed by the host.
std::vector<U8> packedEvent(NetEvent& event, NetConnection* connection, S32* bits)
{
   std::vector<U8> bytes(8192, 0);
   BitStream stream(bytes.data(), S32(bytes.size()));
   event.pack(connection, &stream);
   *bits = stream.getCurPos();
   return bytes;
}

void receive(std::vector<U8>& bytes, NetConnection* connection)
{
   SimDataBlockEvent event;
   BitStream stream(bytes.data(), S32(bytes.size()));
   event.unpack(connection, &stream);
   if (!NetConnection::getPacketError()[0])
      event.onReceived(connection);
}

TEST_F(GameConnectionPair, ANewDataBlockJoinsTheConnectionAndIsPreloaded)
{
   auto* sent = add(new BigTestData);
   sent->payload = {5, 6, 7};
   const U32 id = sent->getId();
   SimDataBlockEvent event(sent, 3, 40, 1);
   S32 bits = 0;
   std::vector<U8> bytes = packedEvent(event, host, &bits);
   sent->deleteObject(); // the client's process has none of its own

   receive(bytes, client);
   auto* arrived = dynamic_cast<BigTestData*>(Sim::findObject(id));
   ASSERT_TRUE(arrived);
   EXPECT_EQ((std::vector<U32>{5, 6, 7}), arrived->payload);
   EXPECT_EQ(client.getObject(), arrived->getGroup());
   EXPECT_EQ(1u, arrived->preloads); // at once: nothing was waiting before it
   EXPECT_EQ(0u, client->getDataBlockLoadCount());
   EXPECT_EQ(1, received());

   // Another class under that id is replaced, with a warning.
   auto* other = add(new BigTestData);
   SimDataBlockEvent otherEvent(other, 4, 40, 1);
   std::vector<U8> otherBytes = packedEvent(otherEvent, host, &bits);
   const U32 otherId = other->getId();
   other->deleteObject();
   auto* squatter = new GameBaseData;
   ASSERT_TRUE(squatter->registerObject(otherId));
   {
      ConsoleCapture capture;
      receive(otherBytes, client);
      ASSERT_EQ(1u, capture.warnings().size());
      EXPECT_EQ("A 'GameBaseData' datablock with id: " + std::to_string(otherId) +
                   " already existed. Clobbering it with new 'BigTestData' datablock from server.",
                capture.warnings()[0]);
   }
   auto* replaced = dynamic_cast<BigTestData*>(Sim::findObject(otherId));
   ASSERT_TRUE(replaced);
   EXPECT_EQ(1u, replaced->preloads);
}

// A host's datablock event for id with the fields (and class) of fields;
// bytes is the size of the fields alone.
std::vector<U8> dataBlockEvent(NetConnection* connection, U32 id, SimDataBlock& fields,
                               U32* bytes = nullptr)
{
   std::vector<U8> event(128 * 1024, 0);
   BitStream stream(event.data(), S32(event.size()));
   stream.writeFlag(true);
   stream.writeInt(S32(id - SimDataBlock::FirstId), 17);
   connection->writeNetClassIndex(&stream, NetClassTypeDataBlock,
                                  U32(connection->getNetClassId(&fields)));
   stream.writeInt(0, 17);
   stream.writeInt(1, 18);
   const S32 start = stream.getCurPos();
   fields.packData(&stream);
   if (bytes)
      *bytes = U32(stream.getCurPos() - start + 7) / 8;
   return event;
}

BigTestData* words(U32 count)
{
   auto* fields = new BigTestData;
   fields->payload.assign(count, 0);
   for (U32 i = 0; i < count; ++i)
      fields->payload[i] = i * 7 + 1;
   return fields;
}

TEST_F(GameConnectionPair, TheSameDataBlockAgainIsUpdatedInPlaceAtAnySize)
{
   for (U32 count : {10u, 1000u})
   {
      auto* held = add(new BigTestData);
      std::unique_ptr<BigTestData> fresh(words(count));
      // The new fields under the held datablock's id.
      U32 bytes = 0;
      std::vector<U8> event = dataBlockEvent(client, held->getId(), *fresh, &bytes);
      ASSERT_EQ(count > 100, bytes > 1500u);
      receive(event, client);
      EXPECT_STREQ("", NetConnection::getPacketError());
      EXPECT_EQ(fresh->payload, held->payload) << count;
      EXPECT_EQ(1u, held->preloads); // preloaded again
      EXPECT_EQ(0u, client->getDataBlockLoadCount()); // no second preload list entry
   }
}

// A datablock a live ghost uses stays: one of another class under its id
// ends the connection instead. Once nothing uses it, it is replaced.
TEST_F(GameConnectionPair, ADataBlockALiveGhostUsesIsNotClobbered)
{
   auto* playerData = add(new PlayerData);
   auto* itemData = add(new ItemData);
   char error[256] = {};
   ASSERT_TRUE(playerData->preload(true, error)) << error;
   ASSERT_TRUE(itemData->preload(true, error)) << error;
   auto* player = new PlayerProbe;
   player->makeGhost();
   auto* item = new GhostItem;
   const struct
   {
      GameBaseData* data;
      GameBase* ghost;
      const char* className;
   } cases[] = {{playerData, player, "PlayerData"}, {itemData, item, "ItemData"}};
   for (const auto& c : cases)
   {
      c.ghost->setDataBlock(c.data);
      ASSERT_TRUE(c.ghost->registerObject());
   }
   for (const auto& c : cases)
   {
      SimObjectPtr<GameBase> ghost(c.ghost);
      const U32 id = c.data->getId();
      std::unique_ptr<BigTestData> fields(words(3));
      std::vector<U8> event = dataBlockEvent(client, id, *fields);
      receive(event, client);
      EXPECT_EQ(std::string("A '") + c.className + "' datablock with id: " + std::to_string(id) +
                    " is in use: the server cannot replace it with a new 'BigTestData' datablock.",
                NetConnection::getPacketError());
      EXPECT_EQ(c.data, Sim::findObject(id));
      EXPECT_EQ(c.data, ghost->getDataBlock());
      NetConnection::clearPacketError();

      ghost->deleteObject();
      receive(event, client);
      EXPECT_STREQ("", NetConnection::getPacketError());
      EXPECT_TRUE(dynamic_cast<BigTestData*>(Sim::findObject(id))) << c.className;
   }
}

// What a host's datablock events may make a client hold is capped: new
// datablocks in count, and the bytes of all the fields the events carry
// (in-place updates too). Past a cap the connection ends.
TEST_F(GameConnectionPair, AHostsDataBlocksAreCappedInCount)
{
   GameBaseData fields;
   const U32 firstId = 60000;
   for (U32 i = 0; i < GameConnection::MaxDataBlocks; ++i)
   {
      std::vector<U8> event = dataBlockEvent(client, firstId + i, fields);
      receive(event, client);
      ASSERT_STREQ("", NetConnection::getPacketError()) << i;
   }
   std::vector<U8> event = dataBlockEvent(client, firstId + GameConnection::MaxDataBlocks, fields);
   receive(event, client);
   EXPECT_EQ("The server sent more than " + std::to_string(GameConnection::MaxDataBlocks) +
                 " datablocks.",
             NetConnection::getPacketError());
   EXPECT_FALSE(Sim::findObject(firstId + GameConnection::MaxDataBlocks));
}

TEST_F(GameConnectionPair, AHostsDataBlocksAreCappedInBytes)
{
   std::unique_ptr<BigTestData> fields(words(16000));
   const U32 firstId = 60000;
   U32 bytes = 0;
   dataBlockEvent(client, firstId, *fields, &bytes);
   const U32 fitting = GameConnection::MaxDataBlockBytes / bytes;
   for (U32 i = 0; i < fitting; ++i)
   {
      std::vector<U8> event = dataBlockEvent(client, firstId + i, *fields);
      receive(event, client);
      ASSERT_STREQ("", NetConnection::getPacketError()) << i;
   }
   // One more event is past the cap, even an update in place.
   std::vector<U8> event = dataBlockEvent(client, firstId, *fields);
   receive(event, client);
   EXPECT_EQ("The server sent more than " + std::to_string(GameConnection::MaxDataBlockBytes) +
                 " bytes of datablocks.",
             NetConnection::getPacketError());
   auto* first = dynamic_cast<BigTestData*>(Sim::findObject(firstId));
   ASSERT_TRUE(first);
   EXPECT_EQ(1u, first->preloads);
}

TEST_F(GameConnectionPair, AClassIndexBeyondTheDataBlockClassesIsAPacketError)
{
   std::vector<U8> bytes(64, 0);
   BitStream stream(bytes.data(), S32(bytes.size()));
   stream.writeFlag(true);
   stream.writeInt(100, 17);
   const U32 width = AbstractClassRep::getNetClassBitSize(NetClassGroupGame, NetClassTypeDataBlock);
   stream.writeInt(S32((1u << width) - 1), S32(width));
   receive(bytes, client);
   EXPECT_STREQ("Invalid packet in SimDataBlockEvent::unpack()", NetConnection::getPacketError());
   EXPECT_FALSE(Sim::findObject(103));
}

TEST_F(GameConnectionPair, AConedThreeDSoundTravelsAsTheGolden)
{
   Con::evaluate("datablock AudioDescription(ConeDescription) { is3D = true; coneInsideAngle = 90;"
                 "   coneOutsideAngle = 180; };");
   auto* profile = new AudioProfile;
   profile->mDescriptionObject = dynamic_cast<AudioDescription*>(Sim::findObject("ConeDescription"));
   ASSERT_TRUE(profile->registerObject(1234));
   made.push_back(profile);

   Sim3DAudioEvent event(profile, [] {
      MatrixF transform;
      AxisAngleF(Point3F(0.0f, 0.0f, 1.0f), 0.5f).toMatrix(transform);
      transform.setPosition(Point3F(1.0f, 2.0f, 3.0f));
      return transform;
   }());
   S32 bits = 0;
   std::vector<U8> bytes = packedEvent(event, host, &bits);
   std::vector<U8> golden = fixture("audio3D.bin");
   bytes.resize(golden.size());
   EXPECT_EQ(golden, bytes);

   Sim3DAudioEvent arrived;
   BitStream stream(bytes.data(), S32(bytes.size()));
   arrived.unpack(client, &stream);
   EXPECT_EQ(bits, stream.getCurPos());
   const MatrixF& at = arrived.getTransform();
   EXPECT_EQ(Point3F(1.0f, 2.0f, 3.0f), at.getPosition());
   MatrixF expected;
   AxisAngleF(Point3F(0.0f, 0.0f, 1.0f), 0.5f).toMatrix(expected);
   for (U32 i : {0u, 1u, 4u, 5u, 10u})
      EXPECT_NEAR(expected[i], at[i], 0.01f) << i;

   // Received, it plays where it was sent, in the world and with the
   // profile's cone, as the device holds the source.
   {
      TempDir root;
      const std::filesystem::path saved = std::filesystem::current_path();
      std::filesystem::current_path(root.path());
      ResManager::create();
      AudioBuffer::registerResourceTypes(*ResourceManager);
      std::filesystem::create_directories(root / "sounds");
      writeFileBytes(root / "sounds/cone.wav",
                     wavFile({wavFormatChunk(1, 1, 8000, 8), {"data", std::vector<U8>(8000, 160)}}));
      const char* paths[] = {"sounds"};
      ResourceManager->setModPaths(1, paths);
      profile->mFilename = StringTable::insert("sounds/cone.wav");
      Audio::setDeviceSetup(&LoopbackAudio::kSetup);
      ASSERT_TRUE(alxOpen());
      EXPECT_EQ(0u, playingSource());
      arrived.onReceived(client);
      const ALuint source = playingSource();
      ASSERT_NE(0u, source);
      Point3F position;
      OpenAL::alGetSourcefv(source, AL_POSITION, &position.x);
      EXPECT_NEAR(1.0f, position.x, 0.01f);
      EXPECT_NEAR(2.0f, position.y, 0.01f);
      EXPECT_NEAR(3.0f, position.z, 0.01f);
      ALint relative = AL_TRUE, inside = 0, outside = 0;
      OpenAL::alGetSourcei(source, AL_SOURCE_RELATIVE, &relative);
      OpenAL::alGetSourcei(source, AL_CONE_INNER_ANGLE, &inside);
      OpenAL::alGetSourcei(source, AL_CONE_OUTER_ANGLE, &outside);
      EXPECT_EQ(AL_FALSE, relative);
      EXPECT_EQ(90, inside);
      EXPECT_EQ(180, outside);
      alxClose();
      Audio::setDeviceSetup(nullptr);
      profile->mFilename = nullptr;
      ResManager::destroy();
      std::filesystem::current_path(saved);
   }

   // Script: a profile by name; none is false.
   Con::evaluate("datablock AudioProfile(ConeSound) { description = ConeDescription; };");
   const std::string id = std::to_string(host->getId());
   EXPECT_STREQ("1", Con::evaluate(("return " + id + ".play3D(ConeSound, \"1 2 3\");").c_str()));
   EXPECT_STREQ("0", Con::evaluate(("return " + id + ".play3D(NoSound, \"1 2 3\");").c_str()));
   EXPECT_STREQ("1", Con::evaluate(("return " + id + ".play2D(ConeSound);").c_str()));
}

TEST_F(GameConnectionPair, TheMissionChecksumGoesOnlyFromTheHost)
{
   EXPECT_EQ(-1, client->getMissionCRC());
   Con::evaluate(("$c = " + std::to_string(client->getId()) + "; $h = " +
                  std::to_string(host->getId()) + ";" + "$c.setMissionCRC(5); $h.setMissionCRC(-77);")
                    .c_str());
   hostSends();
   clientSends();
   EXPECT_EQ(-77, client->getMissionCRC());
   EXPECT_EQ(-1, host->getMissionCRC());
}
} // namespace
