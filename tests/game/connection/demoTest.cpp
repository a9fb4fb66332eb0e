// Demos: a client records its host while its player walks; a fresh client
// without a host plays the file back, its control object at the recorded
// position tick for tick, the recorded mission file and "demo" fields
// restored, and "demoPlaybackComplete" runs at the end. The file's layout
// is read independently by tools/demoReader.py. A demo is outside data:
// its mission file, field names and datablocks are checked as a host's
// would be, and cut or oversized parts end playback with an error.
#include "hostedPlayerWorld.h"

#include "../../core/consoleCapture.h"
#include "console/simObjects/simDataBlock.h"
#include "core/resManager.h"
#include "game/camera/camera.h"
#include "game/objects/item.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

namespace
{
constexpr const char* kDemo = "demos/walk.dem";
// 10 s of 32 ms ticks.
constexpr int kRecordedFrames = 313;

std::vector<U8> readBytes(const char* path)
{
   std::ifstream file(path, std::ios::binary);
   return std::vector<U8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeBytes(const char* path, const std::vector<U8>& bytes)
{
   std::ofstream file(path, std::ios::binary | std::ios::trunc);
   file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
   file.close();
   ResourceManager->addWrittenFile(path);
}

U32 wordAt(const std::vector<U8>& bytes, size_t at)
{
   return U32(bytes[at]) | U32(bytes[at + 1]) << 8 | U32(bytes[at + 2]) << 16 | U32(bytes[at + 3]) << 24;
}

void putWord(std::vector<U8>& bytes, size_t at, U32 value)
{
   for (int i = 0; i < 4; ++i)
      bytes[at + size_t(i)] = U8(value >> (8 * i));
}

class DemoTest : public HostedPlayerWorld
{
protected:
   void SetUp() override
   {
      zeroMoveVariables();
      eval("$demoDone = 0; function demoPlaybackComplete() { $demoDone++; }"
           "$Client::MissionFile = \"common/missions/glade.mis\";");
   }

   // Connects, starts recording and walks for frames: forward, then
   // turning, then standing. The client's player's position after each
   // frame's tick goes to path (when given).
   void recordWalk(int frames, std::vector<Point3F>* path = nullptr,
                   const std::function<void(GameConnection*)>& beforeRecording = nullptr)
   {
      floor();
      connect(Point3F(0, 0, 0), 100);
      if (HasFatalFailure())
         return;
      for (int i = 0; i < 30; ++i)
         frame();
      eval("$mvForwardAction = 1;");
      for (int i = 0; i < 10; ++i)
         frame(); // moves are under way when recording starts
      if (beforeRecording)
         beforeRecording(client);
      eval(std::to_string(client->getId()) + ".startRecording(\"" + kDemo + "\");");
      ASSERT_EQ("1", eval("return " + std::to_string(client->getId()) + ".isDemoRecording();"));
      for (int i = 0; i < frames; ++i)
      {
         if (i == frames / 2)
            eval("$mvYaw = 0.02;");
         if (i == frames * 3 / 4)
            eval("$mvForwardAction = 0; $mvYaw = 0;");
         frame();
         ASSERT_TRUE(clientPlayer()) << "frame " << i;
         if (path)
            path->push_back(clientPlayer()->getPosition());
      }
      eval(std::to_string(client->getId()) + ".stopRecording();");
      EXPECT_EQ("0", eval("return " + std::to_string(client->getId()) + ".isDemoRecording();"));
      client->deleteObject(); // and its host
      EXPECT_FALSE(host);
      served->deleteObject();
      served = nullptr;
      zeroMoveVariables();
   }

   // A fresh connection plays the demo; its id, or 0 when playDemo failed.
   U32 play(const char* file = kDemo)
   {
      const std::string id = eval("$player = new GameConnection(); return $player;");
      const std::string started = eval("return $player.playDemo(\"" + std::string(file) + "\");");
      if (started != "1")
      {
         EXPECT_FALSE(Sim::findObject(id.c_str())) << "a failed playback deletes its connection";
         return 0;
      }
      return U32(std::atoi(id.c_str()));
   }

   // Frames without a host until the playing connection is gone.
   void playToEnd(U32 id, std::vector<Point3F>* path = nullptr)
   {
      for (int i = 0; i < 2 * kRecordedFrames && Sim::findObject(id); ++i)
      {
         Platform::advanceTime(FrameMs);
         Sim::advanceTime(FrameMs);
         clientProcess(FrameMs);
         auto* connection = dynamic_cast<GameConnection*>(Sim::findObject(id));
         if (path && connection && connection->getControlObject())
            path->push_back(connection->getControlObject()->getPosition());
      }
      Sim::advanceTime(FrameMs); // the end's event
   }
};

TEST_F(DemoTest, AWalkPlaysBackTickForTickWithoutTheHost)
{
   std::vector<Point3F> recorded;
   recordWalk(kRecordedFrames, &recorded,
              [](GameConnection* connection)
              {
                 const std::string id = std::to_string(connection->getId());
                 eval(id + ".demoScore = 7; " + id + ".DemoName = \"walker\"; " + id + ".other = \"x\";");
              });
   if (HasFatalFailure())
      return;
   ASSERT_EQ(size_t(kRecordedFrames), recorded.size());
   EXPECT_GT((recorded.back() - recorded.front()).len(), 20.0f); // it walked

   eval("$Client::MissionFile = \"\";");
   const U32 id = play();
   ASSERT_NE(0u, id);
   auto* player = dynamic_cast<GameConnection*>(Sim::findObject(id));
   ASSERT_TRUE(player);
   EXPECT_TRUE(player->isPlayingBack());
   EXPECT_TRUE(player->isConnectionToServer());
   EXPECT_EQ("1", eval("return $player.isDemoPlaying();"));
   EXPECT_EQ("common/missions/glade.mis", eval("return $Client::MissionFile;"));
   EXPECT_EQ("7", eval("return $player.demoScore;"));
   EXPECT_EQ("walker", eval("return $player.demoName;"));
   EXPECT_EQ("", eval("return $player.other;"));

   std::vector<Point3F> played;
   playToEnd(id, &played);
   EXPECT_FALSE(Sim::findObject(id));
   EXPECT_EQ("1", eval("return $demoDone;"));
   ASSERT_EQ(recorded.size(), played.size());
   for (size_t i = 0; i < recorded.size(); ++i)
      ASSERT_NEAR(0.0f, (recorded[i] - played[i]).len(), 1e-4f)
          << "tick " << i << ": recorded " << recorded[i].x << " " << recorded[i].y << ", played "
          << played[i].x << " " << played[i].y;
}

// The file read by a reader of its own: the version, a start block within
// the file, then whole blocks to its end, one 64-byte move (header 0x2040)
// per recorded tick.
TEST_F(DemoTest, AnIndependentReaderFindsTheHeaderAndAMoveBlockPerTick)
{
   recordWalk(40);
   if (HasFatalFailure())
      return;
   const std::string command = "python3 '" + std::string(THAUM_TOOLS) + "/demoReader.py' " + kDemo;
   FILE* pipe = popen(command.c_str(), "r");
   ASSERT_TRUE(pipe);
   char line[256] = {};
   const bool read = std::fgets(line, sizeof(line), pipe) != nullptr;
   EXPECT_EQ(0, pclose(pipe));
   ASSERT_TRUE(read);
   unsigned version = 0, startBytes = 0, packets = 0, sends = 0, moves = 0, others = 0;
   ASSERT_EQ(6, std::sscanf(line, "version %u start %u packets %u sends %u moves %u others %u", &version,
                            &startBytes, &packets, &sends, &moves, &others))
       << line;
   const std::vector<U8> bytes = readBytes(kDemo);
   EXPECT_EQ(GameConnection::ProtocolVersion, version);
   EXPECT_EQ(wordAt(bytes, 4), startBytes);
   EXPECT_EQ(40u, moves);
   EXPECT_GT(packets, 0u);
   EXPECT_GT(sends, 0u);
   EXPECT_EQ(0u, others);
}

// The mission file must lie below a mod path; a field name must be an
// identifier after "demo".
TEST_F(DemoTest, AMissionFileOutsideTheModPathsOrABadFieldNameIsRefused)
{
   struct Case
   {
      const char* missionFile;
      const char* field; // set on the recording connection
      bool plays;
   };
   const Case cases[] = {
      {"common/missions/glade.mis", "demoGood_1", true},
      {"", "DEMOcase", true},
      {"../secret.mis", "demoA", false},
      {"/etc/passwd", "demoA", false},
      {"elsewhere/glade.mis", "demoA", false},
      {"common/../x.mis", "demoA", false},
      {"common/missions/glade.mis", "demo x", false},
      {"common/missions/glade.mis", "demoA[1]", false},
   };
   for (const Case& c : cases)
   {
      Con::setVariable("$Client::MissionFile", c.missionFile);
      recordWalk(5, nullptr,
                 [&c](GameConnection* connection)
                 { connection->setDataField(StringTable::insert(c.field), nullptr, "1"); });
      if (HasFatalFailure())
         return;
      ConsoleCapture console;
      const U32 id = play();
      EXPECT_EQ(c.plays, id != 0) << c.missionFile << " " << c.field;
      if (id)
      {
         EXPECT_EQ("1", eval(std::string("return $player.") + c.field + ";"));
         playToEnd(id);
      }
      else
         EXPECT_FALSE(console.errors().empty()) << c.missionFile << " " << c.field;
      for (SimObjectPtr<SimObject>& object : made)
         if (object)
            object->deleteObject();
      made.clear();
   }
}
// A recording's parts as outside data: a start block larger than the file,
// a file that ends after it, a block over the 1,500-byte buffer, a file cut
// inside a block, blocks of unknown types or a move of the wrong size.
TEST_F(DemoTest, CutOrOversizedPartsEndPlaybackWithAnError)
{
   recordWalk(20);
   if (HasFatalFailure())
      return;
   const std::vector<U8> good = readBytes(kDemo);
   const U32 start = wordAt(good, 4);
   ASSERT_LT(8 + size_t(start), good.size());
   struct Case
   {
      const char* what;
      std::function<void(std::vector<U8>&)> change;
      bool starts;
      const char* error; // a part of the error, "" for none
   };
   const Case cases[] = {
      {"start block beyond the file", [](std::vector<U8>& b) { putWord(b, 4, U32(b.size())); }, false,
       "cut short"},
      {"start block of 4 GB", [](std::vector<U8>& b) { putWord(b, 4, 0xFFFFFFFFu); }, false, "cut short"},
      {"no block after the start block", [start](std::vector<U8>& b) { b.resize(8 + start); }, false,
       "no recorded blocks"},
      {"a packet over 1500 bytes",
       [](std::vector<U8>& b)
       {
          const U16 header = 1600;
          b.push_back(U8(header));
          b.push_back(U8(header >> 8));
          b.resize(b.size() + 1600, 0);
       },
       true, "exceeds"},
      {"a file cut inside its last block", [](std::vector<U8>& b) { b.resize(b.size() - 10); }, true,
       "inside a block"},
      {"unknown blocks and a short move",
       [](std::vector<U8>& b)
       {
          for (U8 byte : {U8(0x04), U8(0x50), U8(1), U8(2), U8(3), U8(4), U8(0x10), U8(0x20)})
             b.push_back(byte);
          b.resize(b.size() + 16, 0);
       },
       true, ""},
   };
   for (const Case& c : cases)
   {
      std::vector<U8> bytes = good;
      c.change(bytes);
      writeBytes("demos/changed.dem", bytes);
      eval("$demoDone = 0;");
      ConsoleCapture console;
      const U32 id = play("demos/changed.dem");
      EXPECT_EQ(c.starts, id != 0) << c.what;
      if (id)
      {
         playToEnd(id);
         EXPECT_FALSE(Sim::findObject(id)) << c.what;
         EXPECT_EQ("1", eval("return $demoDone;")) << c.what;
      }
      std::string errors;
      for (const std::string& line : console.errors())
         errors += line + "\n";
      if (*c.error)
         EXPECT_NE(std::string::npos, errors.find(c.error)) << c.what << ": " << errors;
      else
         EXPECT_EQ("", errors) << c.what;
      if (!id)
      {
         bool reported = false;
         for (const std::string& line : console.at(Con::Normal))
            reported |= line == "Unable to open demo file demos/changed.dem.";
         EXPECT_TRUE(reported) << c.what;
      }
   }
}

// The demo's datablocks go through the host's checks: one that would
// replace a datablock of another class that a game object uses is refused.
TEST_F(DemoTest, ADatablockAHostCouldNotSendIsRefused)
{
   eval("datablock ItemData(SpareItem) { mass = 2; };");
   SimObjectPtr<SimObject> spare(Sim::findObject("SpareItem"));
   ASSERT_TRUE(spare);
   const U32 spareId = spare->getId();
   recordWalk(5);
   if (HasFatalFailure())
      return;
   spare->deleteObject();
   eval("datablock PlayerData(Imposter) { boundingBox = \"0.5 0.5 2\"; };");
   SimObjectPtr<SimObject> imposter(Sim::findObject("Imposter"));
   ASSERT_TRUE(imposter);
   imposter->setId(spareId);
   SimObjectPtr<SimObject> user(makePlayer("Imposter", Point3F(50, 50, 0)));
   ConsoleCapture console;
   EXPECT_EQ(0u, play());
   std::string errors;
   for (const std::string& line : console.errors())
      errors += line + "\n";
   EXPECT_NE(std::string::npos, errors.find("is in use")) << errors;
   EXPECT_EQ(imposter.getObject(), Sim::findObject(spareId));
   user->deleteObject();
   imposter->deleteObject();
}
// A connection that plays a demo may record at the same time: each move it
// replays is recorded again, as the client made it.
TEST_F(DemoTest, APlayingConnectionRecordsTheMovesItReplays)
{
   recordWalk(30);
   if (HasFatalFailure())
      return;
   const U32 id = play();
   ASSERT_NE(0u, id);
   eval("$player.startRecording(\"demos/again.dem\");");
   EXPECT_EQ("1", eval("return $player.isDemoRecording();"));
   playToEnd(id);
   ASSERT_FALSE(Sim::findObject(id));
   const std::vector<U8> first = readBytes(kDemo);
   const std::vector<U8> again = readBytes("demos/again.dem");
   // The moves of both files, block by block.
   auto moves = [](const std::vector<U8>& bytes)
   {
      std::vector<std::vector<U8>> found;
      size_t at = 8 + wordAt(bytes, 4);
      while (at + 2 <= bytes.size())
      {
         const U32 header = U32(bytes[at]) | U32(bytes[at + 1]) << 8;
         const size_t size = header & 0xFFF;
         at += 2;
         if (header >> 12 == GameConnection::MoveBlockType && at + size <= bytes.size())
            found.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + size));
         at += size;
      }
      return found;
   };
   const auto recorded = moves(first);
   EXPECT_EQ(30u, recorded.size());
   EXPECT_EQ(recorded, moves(again));
}
// A datablock the client received belongs to its connection, not to the
// datablock group: it travels in the demo all the same and is made again
// by the playing connection, which owns it.
TEST_F(DemoTest, TheClientsReceivedDatablocksAreMadeAgainOnPlayback)
{
   eval("datablock GameBaseData(ReceivedData) { category = \"kept\"; };");
   const U32 id = Sim::findObject("ReceivedData")->getId();
   recordWalk(5, nullptr,
              [](GameConnection* connection) { connection->addObject(Sim::findObject("ReceivedData")); });
   if (HasFatalFailure())
      return;
   EXPECT_FALSE(Sim::findObject(id)); // gone with its connection
   const U32 player = play();
   ASSERT_NE(0u, player);
   auto* made = dynamic_cast<GameBaseData*>(Sim::findObject(id));
   ASSERT_TRUE(made);
   EXPECT_EQ(Sim::findObject(player), made->getGroup());
   playToEnd(player);
   EXPECT_FALSE(Sim::findObject(id));
}
// A camera driven at double speed (trigger 0) plays back as recorded too,
// with frames on the tick boundaries and with frames half a tick off them:
// then the objects are drawn between two ticks, and a recorded send step
// played inside the tick loop must leave the camera at its tick state.
TEST_F(DemoTest, ADrivenCameraPlaysBackTickForTick)
{
   eval("datablock CameraData(DemoObserver) { category = \"test\"; };");
   for (const U32 firstFrameMs : {U32(FrameMs), U32(FrameMs / 2)})
   {
      SCOPED_TRACE(firstFrameMs);
      SimObjectPtr<SimObject> camera(
          Sim::findObject(eval("return new Camera() { dataBlock = DemoObserver; };").c_str()));
      ASSERT_TRUE(camera);
      keep(camera.getObject());
      connectControlling(dynamic_cast<ShapeBase*>(camera.getObject()), 100);
      if (HasFatalFailure())
         return;
      // The clock keeps this offset from the tick boundaries for the
      // playback too.
      frameOf(firstFrameMs);
      eval(std::to_string(client->getId()) + ".startRecording(\"" + kDemo + "\");");
      eval("$mvForwardAction = 1; $mvTriggerCount0 = 1;");
      std::vector<Point3F> recorded, played;
      for (int i = 0; i < 60; ++i)
      {
         if (i == 50)
            eval("$mvForwardAction = 0; $mvTriggerCount0 = 0;");
         frame();
         recorded.push_back(client->getControlObject()->getPosition());
      }
      EXPECT_GT((recorded.back() - recorded.front()).len(), 100.0f); // it drove
      client->stopRecording();
      client->deleteObject();
      camera->deleteObject();
      const U32 id = play();
      ASSERT_NE(0u, id);
      playToEnd(id, &played);
      ASSERT_EQ(recorded.size(), played.size());
      for (size_t i = 0; i < recorded.size(); ++i)
         ASSERT_NEAR(0.0f, (recorded[i] - played[i]).len(), 1e-3f)
             << "tick " << i << ": recorded " << recorded[i].y << ", played " << played[i].y;
   }
}
} // namespace
