// File download through a local connection pair in a temporary data root
// whose mod path "common" holds the host's files. Client and host share one
// process and so one disk: a host file is made known to the resource manager
// only after the client asked for it, and removed from the disk once the host
// has opened it, so that what the client saves can only have come over the
// connection.
#include "../../core/consoleCapture.h"
#include "../../fileTestSupport.h"
#include "handshakeSupport.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "sim/net/netEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Records how download runs end and the errors that fail the connection.
class DownloadConnection : public TestConnection
{
public:
   typedef TestConnection Parent;
   DECLARE_CONOBJECT(DownloadConnection);
   void onFileDownloadsDone() override { ++runsEnded; }
   void onConnectionError(const char* text) override { errors.push_back(text); }

   // A run covers a whole list of missing files, so forty refused names still count as one.
   U32 runsEnded = 0;
   std::vector<std::string> errors;
};
IMPLEMENT_CONOBJECT(DownloadConnection);

// Bytes that run 3, 10, 17 and so on. As 7 is odd, 256 neighbouring bytes all differ, so a chunk
// that is lost, repeated or out of place shows up in the comparison.
std::vector<U8> pattern(U32 size)
{
   std::vector<U8> bytes(size);
   for (U32 i = 0; i < size; ++i)
      bytes[i] = U8(i * 7 + 3);
   return bytes;
}

// The wire form of a chunk packed bit by bit, least significant bit first:
// the length in 6 bits, then the bytes.
std::vector<U8> handChunkBytes(const std::vector<U8>& data)
{
   // Rounds the bit count up to whole bytes: two data bytes give 6 + 16 = 22 bits and so 3 bytes,
   // a full chunk of 63 gives 510 bits and 64 bytes.
   std::vector<U8> out((6 + data.size() * 8 + 7) / 8);
   U32 bit = 0;
   auto put = [&](U32 value, U32 count)
   {
      // bit runs on from call to call, so a value starts where the last one stopped. After the
      // 6-bit length each data byte is spread over two output bytes.
      for (U32 i = 0; i < count; ++i, ++bit)
         if (value & (1u << i)) out[bit / 8] |= U8(1u << (bit % 8));
   };
   put(U32(data.size()), 6);
   for (U8 byte : data)
      put(byte, 8);
   return out;
}

// A FileChunkEvent read from hand-packed bytes: what a hostile server sends.
NetEvent* makeChunk(NetConnection* connection, const std::vector<U8>& data)
{
   std::vector<U8> bytes = handChunkBytes(data);
   bytes.resize(bytes.size() + 1);
   BitStream stream(bytes.data(), S32(bytes.size()));
   // Created by class name, so the test needs no declaration of the event class. If that or the
   // cast gives null, null is passed on. No reference is taken here; a caller that does not queue
   // the event has to hold its own.
   auto* event = dynamic_cast<NetEvent*>(AbstractClassRep::createByName("FileChunkEvent"));
   if (event) event->unpack(connection, &stream);
   return event;
}

// Gives a test its own data root as working directory, a new resource manager and a connected
// pair. The usual path is request() for the client's names, putHostFile() to make the file known,
// firstRound() to let the host open it, and exchange() until the run ends. The order matters: with
// the file known before request(), the client would find it in the shared resource manager and
// have no need to ask.
class NetDownloadTest : public testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_FALSE(root.path().empty());
      // Has to come before the first file is written, since the names used here are relative to
      // the root.
      workingDirectory = std::make_unique<WorkingDirectory>(root.path());
      fs::create_directories("common");
      writeFileText("common/readme.txt", "host data");
      ResManager::create();
      rescan();
      for (const char* name : Variables)
         Con::setVariable(name, "");
      // Appends one entry per call, such as "common/art/a.png 63 126;", so that a test can compare
      // the number, order and arguments of the calls in one string.
      Con::evaluate("function onFileChunkReceived(%file, %received, %size) "
                    "{ $chunks = $chunks @ %file SPC %received SPC %size @ \";\"; }");
      Con::setVariable("$chunks", "");
      connect();
   }
   // Goes backwards through the set-up: connections are deleted while the resource manager still
   // exists, and the working directory is left before root is destroyed.
   void TearDown() override
   {
      disconnect();
      for (const char* name : Variables)
         Con::setVariable(name, "");
      ResManager::destroy();
      workingDirectory.reset();
   }

   void connect()
   {
      client = new DownloadConnection;
      ASSERT_TRUE(client->registerObject());
      ASSERT_STREQ("", client->connectLocal());
      // The cast needs the host's end to be of the same class as the client; if it were not, host
      // would be null and the assertion below would stop the set-up.
      host = dynamic_cast<DownloadConnection*>(NetConnection::getLocalClientConnection());
      ASSERT_TRUE(host);
   }
   void disconnect()
   {
      if (host) host->deleteObject();
      if (client) client->deleteObject();
      // Cleared so that TearDown() can call this again after a test that has disconnected by
      // itself.
      host = client = nullptr;
   }

   // Setting the mod paths anew makes the manager look at the disk again; a file written since the
   // last call is unknown to it until then.
   void rescan()
   {
      const char* paths[] = {"common"};
      ResourceManager->setModPaths(1, paths);
   }
   // A host file, known to the resource manager from now on.
   void putHostFile(const std::string& name, const std::vector<U8>& bytes)
   {
      fs::create_directories(fs::path(name).parent_path());
      writeFileBytes(name, bytes);
      rescan();
   }

   // Puts the names into the client's list of files it lacks and starts a run. A request is merely
   // queued here and leaves with the next processClient(); if no name may be asked for, the run
   // can end within this call.
   void request(std::vector<std::string> names)
   {
      client->mMissingFiles = std::move(names);
      client->mFilesDownloaded = 0;
      client->sendNextFileRequest();
   }

   // The client's packet carries its request to the host, which answers at
   // once; afterHostRead runs before the host's packet goes out.
   void firstRound(const std::function<void()>& afterHostRead = nullptr)
   {
      Platform::advanceTime(200);
      wire.client.processClient();
      if (afterHostRead) afterHostRead();
      wire.host.processServer();
   }
   // Both ends send until the client's run ended or failed (at most rounds).
   void exchange(U32 rounds = 400)
   {
      // The condition is tested before a round, so nothing more is sent once the client has
      // counted a run or an error. It watches the client alone: an error at the host does not stop
      // the loop.
      for (U32 i = 0; i < rounds && client->runsEnded == 0 && client->errors.empty(); ++i)
      {
         Platform::advanceTime(200);
         wire.client.processClient();
         wire.host.processServer();
      }
   }
   // Serves one host file: known to the host only after the request was
   // sent, and gone from the disk once the host has opened it.
   void serve(const std::string& name, const std::vector<U8>& bytes)
   {
      putHostFile(name, bytes);
      firstRound([&] { fs::remove(name); });
      exchange();
   }

   static std::vector<std::string> lines(const ConsoleCapture& capture, const std::string& prefix)
   {
      std::vector<std::string> found;
      // Searching backwards from position 0 can match at the start alone, so this is a prefix
      // test. Client and host share one console, and a capture holds the lines of both.
      for (const auto& line : capture.all())
         if (line.second.rfind(prefix, 0) == 0) found.push_back(line.second);
      return found;
   }

   // Settings cleared before and after a test, because console variables outlive the fixture. A
   // test that changes another setting should add it here, or it leaks into the next one.
   static constexpr const char* Variables[] = {
       "$NetConnection::neverUploadFiles",
       "$NetConnection::neverDownloadFiles",
       "$pref::Net::MaxDownloadSize",
   };

   // Declared first and so destroyed last, after the wire has deleted what connections remain.
   TempDir root;
   std::unique_ptr<WorkingDirectory> workingDirectory;
   Wire wire;
   DownloadConnection* client = nullptr;
   DownloadConnection* host = nullptr;
};

// --- transfers ------------------------------------------------------------------------------

TEST_F(NetDownloadTest, A126ByteFileTravelsInTwoChunksOf63AndArrivesByteEqual)
{
   ConsoleCapture capture;
   // Two full chunks, as the 6-bit length allows at most 63 bytes in one.
   std::vector<U8> bytes = pattern(126);
   request({"common/art/a.png"});
   serve("common/art/a.png", bytes);

   // The host's copy was deleted after it was opened, so the file read here is the one the client
   // saved.
   EXPECT_EQ(bytes, readFileBytes("common/art/a.png"));
   // Called for every chunk but the last: one chunk of 63, then the rest.
   EXPECT_STREQ("common/art/a.png 63 126;", Con::getVariable("$chunks"));
   EXPECT_EQ((std::vector<std::string>{"Sending request for file common/art/a.png"}),
             lines(capture, "Sending request"));
   EXPECT_EQ((std::vector<std::string>{"Sending file 'common/art/a.png'."}),
             lines(capture, "Sending file"));
   EXPECT_EQ((std::vector<std::string>{"Saving file common/art/a.png."}), lines(capture, "Saving"));
   EXPECT_EQ(1u, client->mFilesDownloaded);
   EXPECT_EQ(1u, client->runsEnded);
   EXPECT_TRUE(client->mMissingFiles.empty());
   EXPECT_TRUE(client->errors.empty());
   EXPECT_TRUE(host->errors.empty());
}

TEST_F(NetDownloadTest, AFileOfManyChunksStartsWith32InFlightAndKeepsFlowingOnDelivery)
{
   // 79 chunks of 63 bytes make 4977, and the last one holds the remaining 23.
   std::vector<U8> bytes = pattern(5000); // 80 chunks
   request({"common/art/big.dds"});
   putHostFile("common/art/big.dds", bytes);
   // Taken after request(), so that the difference covers what the host queues in answer: one size
   // message and 32 chunks, 33 in all. The callback runs before the host sends, so none of them
   // has been delivered and released yet.
   U32 notesBefore = NetConnection::getEventNotesInUse();
   firstRound(
       [&]
       {
          // The size message and 32 chunks are queued at once.
          EXPECT_EQ(notesBefore + 33, NetConnection::getEventNotesInUse());
          fs::remove("common/art/big.dds");
       });
   exchange();
   EXPECT_EQ(bytes, readFileBytes("common/art/big.dds"));
   EXPECT_EQ(1u, client->mFilesDownloaded);
   EXPECT_EQ(1u, client->runsEnded);
}

TEST_F(NetDownloadTest, AFileOfZeroBytesIsSavedEmptyAndTheRunEnds)
{
   // The host does not have next.png. Listing it after the empty file shows that the client goes
   // on to the rest of its list, while the count of downloaded files stays at 1.
   request({"common/art/empty.png", "common/art/next.png"});
   putHostFile("common/art/empty.png", {});
   firstRound([] { fs::remove("common/art/empty.png"); });
   exchange();
   ASSERT_TRUE(fs::is_regular_file("common/art/empty.png"));
   EXPECT_EQ(0u, fs::file_size("common/art/empty.png"));
   EXPECT_EQ(1u, client->mFilesDownloaded);
   EXPECT_EQ(1u, client->runsEnded);
   EXPECT_TRUE(client->errors.empty());
}

TEST_F(NetDownloadTest, FortyMissingFilesAreAskedForThirtyOneAtATime)
{
   std::vector<std::string> names;
   for (U32 i = 0; i < 40; ++i)
      names.push_back("common/art/f" + std::to_string(i) + ".png");
   ConsoleCapture capture;
   request(names);
   std::vector<std::string> expected;
   for (U32 i = 0; i < 31; ++i)
      expected.push_back("Sending request for file " + names[i]);
   // Compared before a packet is exchanged: the first request takes 31 of the 40 names, and the
   // other 9 wait until those are answered.
   EXPECT_EQ(expected, lines(capture, "Sending request"));

   // The host has none: each name is answered "no such file", then the
   // client asks for the other nine and the run ends.
   exchange();
   EXPECT_EQ(40u, lines(capture, "Sending request").size());
   EXPECT_EQ(40u, lines(capture, "No such file").size());
   EXPECT_EQ(1u, client->runsEnded);
   EXPECT_EQ(0u, client->mFilesDownloaded);
   EXPECT_TRUE(client->mMissingFiles.empty());
   EXPECT_TRUE(client->errors.empty());
}

// Thirty-one names of 100 characters do not fit one packet: a request takes
// only the names that fit, and the rest follow in the next ones.
TEST_F(NetDownloadTest, LongNamesAreAskedForInRequestsThatFitAPacket)
{
   std::vector<std::string> names;
   for (U32 i = 0; i < 31; ++i)
   {
      std::string name = "common/art/" + std::to_string(i) + "_";
      // Pads to exactly 100 characters: "common/art/0_" has 13, so 83 times x and the 4 of ".png"
      // follow. From number 10 on the prefix is one longer and the padding one shorter.
      names.push_back(name + std::string(100 - name.size() - 4, 'x') + ".png");
   }
   ConsoleCapture capture;
   request(names);
   exchange();
   EXPECT_EQ(31u, lines(capture, "No such file").size());
   EXPECT_EQ(1u, client->runsEnded);
   EXPECT_TRUE(client->mMissingFiles.empty());
   EXPECT_TRUE(client->errors.empty());
   EXPECT_TRUE(capture.errors().empty());
}

TEST_F(NetDownloadTest, NeverDownloadFilesSendsNoRequestAndEndsTheRunAtOnce)
{
   Con::setBoolVariable("$NetConnection::neverDownloadFiles", true);
   putHostFile("common/art/a.png", pattern(10));
   ConsoleCapture capture;
   request({"common/art/b.png", "common/art/c.png"});
   // The run has ended inside request(), before a packet was sent, and the names were dropped with
   // it.
   EXPECT_EQ(1u, client->runsEnded);
   EXPECT_TRUE(client->mMissingFiles.empty());
   exchange(4);
   EXPECT_TRUE(lines(capture, "Sending request").empty());
   EXPECT_TRUE(lines(capture, "No such file").empty());
   EXPECT_EQ(1u, client->runsEnded);
}

TEST_F(NetDownloadTest, NeverUploadFilesAnswersEachRequestOnceAndTheClientMovesOn)
{
   Con::setBoolVariable("$NetConnection::neverUploadFiles", true);
   // Forty names need a request of 31 and one of 9, so the client has to move on from the first
   // refusal to reach the end of the list.
   std::vector<std::string> names;
   for (U32 i = 0; i < 40; ++i)
      names.push_back("common/art/f" + std::to_string(i) + ".png");
   ConsoleCapture capture;
   request(names);
   // This file exists, so it is the setting and not a missing file that stops the upload.
   putHostFile("common/art/f0.png", pattern(10));
   // Further notices, as a server that answers each name with one sends,
   // change nothing: the run still ends once.
   host->sendConnectionMessage(NetConnection::ConnMsgNextDownloadRequest);
   host->sendConnectionMessage(NetConnection::ConnMsgNextDownloadRequest);
   exchange();
   exchange(4);
   EXPECT_EQ(1u, client->runsEnded);
   EXPECT_EQ(0u, client->mFilesDownloaded);
   EXPECT_TRUE(client->mMissingFiles.empty());
   EXPECT_TRUE(lines(capture, "Sending file").empty());
   EXPECT_TRUE(client->errors.empty());
}

TEST_F(NetDownloadTest, ScriptsAndCompiledScriptsAreRefusedWhileDataFilesDownload)
{
   {
      ConsoleCapture capture;
      request({"common/a.cs", "common/b.dso", "common/art/c.png"});
      EXPECT_EQ((std::vector<std::string>{"Sending request for file common/art/c.png"}),
                lines(capture, "Sending request"));
      // One warning for each of the two script names, which the client itself leaves out of its
      // request.
      EXPECT_EQ(2u, capture.warnings().size());
   }
   // 70 bytes travel as a chunk of 63 and one of 7.
   std::vector<U8> bytes = pattern(70);
   serve("common/art/c.png", bytes);
   EXPECT_EQ(bytes, readFileBytes("common/art/c.png"));
   EXPECT_FALSE(fs::exists("common/a.cs"));
   EXPECT_FALSE(fs::exists("common/b.dso"));
   EXPECT_EQ(1u, client->runsEnded);

   // The host refuses them too, answering as for a missing file.
   writeFileText("common/s.cs", "quit();");
   writeFileText("common/s.dso", "x");
   writeFileText("secret.png", "x");
   rescan();
   ConsoleCapture capture;
   // The three files exist on disk, so the refusals rest on their names. The host is called
   // directly, because the client would not ask for such names.
   EXPECT_FALSE(host->startSendingFile("common/s.cs"));
   EXPECT_FALSE(host->startSendingFile("common/s.dso"));
   EXPECT_FALSE(host->startSendingFile("common/../secret.png"));
   EXPECT_EQ(
       (std::vector<std::string>{"No such file 'common/s.cs'.", "No such file 'common/s.dso'.",
                                 "No such file 'common/../secret.png'."}),
       lines(capture, "No such file"));
   EXPECT_EQ(3u, capture.warnings().size());
}

TEST_F(NetDownloadTest, UploadsRefuseSystemFolders)
{
   ConsoleCapture capture;
   request({"common/System/s.png"});
   putHostFile("common/System/s.png", pattern(10));
   exchange();
   EXPECT_EQ((std::vector<std::string>{"No such file 'common/System/s.png'."}),
             lines(capture, "No such file"));
   // The one warning is the host's. The client may ask for this name, as the system folder limits
   // uploads and not downloads.
   EXPECT_EQ(1u, capture.warnings().size());
   EXPECT_EQ(1u, client->runsEnded);
   EXPECT_EQ(0u, client->mFilesDownloaded);
   EXPECT_TRUE(client->errors.empty());
}

TEST_F(NetDownloadTest, FileNamesThatMayTravel)
{
   struct Case
   {
      std::string name;
      bool download;
      bool upload;
   };
   // The last extension decides, whatever its case, so a.png.cs is refused as a script. A path has
   // to start with the folder common and may hold no dot parts, empty parts, backslashes or drive
   // letters, nor parts that end in a dot or space. The two answers differ just for a folder named
   // system, however capitalised; systems is a different name. A full path may have 255
   // characters: 7 + 244 + 4.
   const Case cases[] = {
       {"common/art/a.png", true, true},
       {"COMMON/Art/A.PNG", true, true},
       {"common/a.jpg", true, true},
       {"common/a.jpeg", true, true},
       {"common/a.bmp", true, true},
       {"common/a.gif", true, true},
       {"common/a.dds", true, true},
       {"common/a.tga", true, true},
       {"common/a.DBM", true, true},
       {"common/a.dts", true, true},
       {"common/a.dif", true, true},
       {"common/a.ter", true, true},
       {"common/a.map", true, true},
       {"common/a.atlas", true, true},
       {"common/a.chu", true, true},
       {"common/a.ifl", true, true},
       {"common/a.wav", true, true},
       {"common/a.ogg", true, true},
       {"common/a.cs", false, false},
       {"common/a.CS", false, false},
       {"common/a.dso", false, false},
       {"common/a.edso", false, false},
       {"common/a.gui", false, false},
       {"common/a.mis", false, false},
       {"common/a.bas", false, false},
       {"common/a.so", false, false},
       {"common/a.exe", false, false},
       {"common/a.dll", false, false},
       {"common/a.png.cs", false, false},
       {"common/a", false, false},
       {"common/a.cs.", false, false},
       {"common/a.cs ", false, false},
       {"common/a.png.", false, false},
       {"common/a.png ", false, false},
       {"common/dir./a.png", false, false},
       {"common/dir /a.png", false, false},
       {"common/a\x01.png", false, false},
       {"common/../a.png", false, false},
       {"common/./a.png", false, false},
       {"/common/a.png", false, false},
       {"common\\a.png", false, false},
       {"c:common/a.png", false, false},
       {"common//a.png", false, false},
       {"other/a.png", false, false},
       {"commonx/a.png", false, false},
       {"a.png", false, false},
       {"common/", false, false},
       {"common/system/a.png", true, false},
       {"common/SyStem/x/a.png", true, false},
       {"common/systems/a.png", true, true},
       {"common/" + std::string(244, 'x') + ".png", true, true},   // 255 characters
       {"common/" + std::string(245, 'x') + ".png", false, false}, // 256
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(c.download, NetConnection::isDownloadableFile(c.name.c_str())) << c.name;
      EXPECT_EQ(c.upload, NetConnection::isUploadableFile(c.name.c_str())) << c.name;
   }
   EXPECT_FALSE(NetConnection::isDownloadableFile(nullptr));
}

// --- failures -------------------------------------------------------------------------------

TEST_F(NetDownloadTest, AChunkPastTheAnnouncedSizeFailsTheConnection)
{
   // A server that announces 100 bytes and sends 126 (its own answer, a
   // notice to move on, comes after them).
   Con::setBoolVariable("$NetConnection::neverUploadFiles", true);
   request({"common/art/a.png"});
   // The first chunk brings 63 of the 100 announced bytes and is accepted; the second would make
   // 126 and fails the connection, with nothing saved.
   host->sendConnectionMessage(NetConnection::ConnMsgDownloadSize, 100);
   host->queueEvent(makeChunk(host, pattern(63)));
   host->queueEvent(makeChunk(host, pattern(63)));
   exchange();
   EXPECT_EQ(std::vector<std::string>{"Invalid file chunk from server."}, client->errors);
   EXPECT_FALSE(fs::exists("common/art/a.png"));
   EXPECT_EQ(0u, client->runsEnded);
}

TEST_F(NetDownloadTest, ASizeAboveTheCapFailsTheConnectionBeforeAnyChunk)
{
   // One byte below the file's size. The size message is refused by itself, so the script callback
   // is not reached and $chunks stays empty.
   Con::setIntVariable("$pref::Net::MaxDownloadSize", 125);
   ConsoleCapture capture;
   request({"common/art/a.png"});
   serve("common/art/a.png", pattern(126));
   EXPECT_EQ(std::vector<std::string>{"Invalid file size from server."}, client->errors);
   EXPECT_EQ(1u, capture.errors().size());
   EXPECT_STREQ("", Con::getVariable("$chunks"));
   EXPECT_FALSE(fs::exists("common/art/a.png"));
}

TEST_F(NetDownloadTest, TheCapIsAPositiveByteCountOrTheDefault)
{
   // Zero, negative and non-numeric values fall back to the default of 16 MiB, so 0 means neither
   // "no downloads" nor "no limit".
   const std::pair<const char*, U32> cases[] = {
       {"", NetConnection::DefaultMaxDownloadSize},
       {"100", 100},
       {"0", NetConnection::DefaultMaxDownloadSize},
       {"-5", NetConnection::DefaultMaxDownloadSize},
       {"abc", NetConnection::DefaultMaxDownloadSize},
   };
   for (const auto& c : cases)
   {
      Con::setVariable("$pref::Net::MaxDownloadSize", c.first);
      EXPECT_EQ(c.second, NetConnection::getMaxDownloadSize()) << c.first;
   }
   EXPECT_EQ(16u * 1024 * 1024, NetConnection::DefaultMaxDownloadSize);
}

TEST_F(NetDownloadTest, SizesAndChunksNobodyAskedForFailTheConnection)
{
   struct Case
   {
      const char* what;
      std::function<void(DownloadConnection*)> send;
      const char* error;
   };
   const Case cases[] = {
       {"size",
        [](DownloadConnection* h)
        { h->sendConnectionMessage(NetConnection::ConnMsgDownloadSize, 10); },
        "Invalid file size from server."},
       {"chunk", [](DownloadConnection* h) { h->queueEvent(makeChunk(h, pattern(5))); },
        "Invalid file chunk from server."},
       {"empty chunk", [](DownloadConnection* h) { h->queueEvent(makeChunk(h, {})); },
        "Invalid file chunk from server."},
   };
   // A case ends with its connection failed, so the next one needs a new pair with an empty error
   // list. The last reconnect provides the pair for the stray notice below.
   for (const Case& c : cases)
   {
      c.send(host);
      exchange(4);
      EXPECT_EQ(std::vector<std::string>{c.error}, client->errors) << c.what;
      disconnect();
      connect();
   }
   // A stray notice to move on is harmless: no run was going.
   host->sendConnectionMessage(NetConnection::ConnMsgNextDownloadRequest);
   exchange(4);
   EXPECT_TRUE(client->errors.empty());
   EXPECT_EQ(0u, client->runsEnded);
}

TEST_F(NetDownloadTest, ChunksTravelOnlyFromServerToClientAndRequestsTheOtherWay)
{
   // Sends a chunk from client to host, the direction in which it is not allowed. The error
   // appears at the host, which is why host->errors is checked here.
   client->queueEvent(makeChunk(client, pattern(5)));
   exchange(4);
   EXPECT_EQ(std::vector<std::string>{"Invalid Packet."}, host->errors);
}

TEST_F(NetDownloadTest, AFileThatCannotBeOpenedForWritingFailsTheConnection)
{
   request({"common/blocked/a.png"});
   putHostFile("common/blocked/a.png", pattern(20));
   firstRound(
       []
       {
          // The host has the file open by now and goes on sending from it, although the folder is
          // gone. With a plain file named blocked in its place, the client cannot create a path
          // below it.
          fs::remove_all("common/blocked");
          writeFileText("common/blocked", "a file where the folder would go");
       });
   exchange();
   EXPECT_EQ(std::vector<std::string>{"Couldn't open file downloaded by server."}, client->errors);
   EXPECT_EQ(0u, client->mFilesDownloaded);
}

TEST_F(NetDownloadTest, AFileThatCannotBeWrittenCompletelyIsRemovedAndFailsTheConnection)
{
   request({"common/art/full.png"});
   putHostFile("common/art/full.png", pattern(126));
   firstRound(
       []
       {
          fs::remove("common/art/full.png");
          // /dev/full can be opened but fails writes as a full disk does. Saving through this link
          // therefore passes the open and fails at the write, unlike in the test before.
          fs::create_symlink("/dev/full", "common/art/full.png");
       });
   exchange();
   EXPECT_EQ(std::vector<std::string>{"Couldn't write file downloaded by server."}, client->errors);
   // symlink_status() looks at the link itself and does not follow it to the device, so this asks
   // whether the client removed its own file name.
   EXPECT_FALSE(fs::exists(fs::symlink_status("common/art/full.png")));
}

TEST_F(NetDownloadTest, AHostFileThatShrinksWhileSentIsAbandonedAndTheClientMovesOn)
{
   ConsoleCapture capture;
   request({"common/art/shrinks.png"});
   putHostFile("common/art/shrinks.png", pattern(20000));
   // The host has already read its first 32 chunks, 2016 bytes, when the file is cut to 100. Its
   // next read lies past the new end, so it gives up and tells the client, which drops what it has
   // received.
   firstRound([] { fs::resize_file("common/art/shrinks.png", 100); });
   exchange(1000);
   EXPECT_EQ(1u, client->runsEnded);
   EXPECT_EQ(0u, client->mFilesDownloaded);
   EXPECT_TRUE(client->errors.empty());
   EXPECT_EQ(1u, lines(capture, "The server stopped sending file common/art/shrinks.png").size());
   EXPECT_EQ(100u, fs::file_size("common/art/shrinks.png")); // the host's copy, untouched
}

// Counts the process's open descriptors through Linux's /proc. The directory iterator holds one
// itself, which adds one to each count and cancels out when two counts are compared.
U32 openDescriptors()
{
   U32 count = 0;
   for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
      count += entry.exists() ? 1 : 0;
   return count;
}

TEST_F(NetDownloadTest, DeletingTheConnectionsMidTransferClosesTheFileBeingSent)
{
   // Counted once the pair is connected, so that the difference comes from the transfer alone.
   U32 before = openDescriptors();
   request({"common/art/big.png"});
   // 80 chunks are more than the 32 sent at first, so the upload is still going on, with its file
   // open, when the descriptors are counted.
   putHostFile("common/art/big.png", pattern(5000));
   firstRound();
   Platform::advanceTime(200);
   wire.client.processClient();
   EXPECT_EQ(before + 1, openDescriptors()); // the host's upload stream
   disconnect();
   EXPECT_EQ(before, openDescriptors());
}

// --- wire form ------------------------------------------------------------------------------

TEST_F(NetDownloadTest, AChunkPacksItsLengthIn6BitsThenItsBytes)
{
   NetEvent* event = makeChunk(client, {0xAB, 0xCD});
   ASSERT_TRUE(event);
   // This event is not queued, so the test holds a reference while packing it and drops it at the
   // end.
   event->incRef();
   U8 out[8] = {};
   BitStream stream(out, sizeof(out));
   event->pack(client, &stream);
   EXPECT_EQ(6 + 16, stream.getCurPos());
   // 2 in 6 bits, then 0xAB and 0xCD least significant bit first.
   const U8 expected[3] = {0xC2, 0x6A, 0x33};
   EXPECT_EQ(0, std::memcmp(expected, out, 3));
   event->decRef();
}
} // namespace
