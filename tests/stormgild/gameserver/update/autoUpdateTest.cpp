// The auto-update client against Python's http.server
// (tools/standInUpdateServer/updateServer.py): the check's replies, a
// trusted patch fetched and started, one signed with the patch key that the
// openssl tool made for the run, and each refused download (cut short, a bad
// file name, a host off the list, a wrong digest, a wrong or missing
// signature, no usable patch key), which leaves nothing in the update folder
// and starts nothing. The reply parsing is checked on texts written by hand.
#include "stormgild/gameserver/update/autoUpdate.h"
#include "console/console.h"
#include "console/sim.h"
#include "stormgild/gameserver/coupling/loginMessages.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/update/updateReply.h"
#include "stormgild/utility/languageParser.h"

#include "../../../consoleTestSupport.h"
#include "../../../fileTestSupport.h"
#include "../childProcess.h"
#include "../drivenSocketClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
using namespace Thaumarchs;
using namespace Thaumarchs::GameServer;

// The patch writes "<its own path>.ran" when it is started.
constexpr const char* kPatch = "#!/bin/sh\necho ran > \"$0.ran\"\n";
// sha256sum of kPatch.
constexpr const char* kPatchDigest =
    "ffa40156f4c72a7010587342f518629df8e954a05bed6eb15d41bd0a6436fa4b";

constexpr const char* kScripts = R"(
function onPatchingFailed(%text) { $failed = %text; }
function setPatchDownloadMessage(%text) { $message = %text; }
new ScriptObject(AutoUpdateGui);
function AutoUpdateGui::update(%this) { $updates++; }
)";

// A TCP port of 127.0.0.1 that was free a moment ago: nothing listens there.
int freeLocalPort()
{
   int handle = ::socket(AF_INET, SOCK_STREAM, 0);
   sockaddr_in address{};
   address.sin_family = AF_INET;
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   socklen_t size = sizeof(address);
   ::bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address));
   ::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &size);
   ::close(handle);
   return ntohs(address.sin_port);
}

class AutoUpdateTest : public ::testing::Test
{
protected:
   // One update server for the suite; each test writes the list it serves.
   static void SetUpTestSuite()
   {
      startConsoleAndSimulation();
      sServed = new TempDir;
      std::filesystem::create_directories(*sServed / "d");
      writeFileText(*sServed / "d/patch.sh", kPatch);
      sKeysMade = makeKeys();
      writeFileText(*sServed / "phrases.xml",
                    "<phrases lang=\"en\">"
                    "<phrase id=\"autoupdate_downloading\" text=\"Fetching ${0}\"/>"
                    "<phrase id=\"autoupdate_downloaderror\" text=\"No download of ${0}\"/>"
                    "<phrase id=\"autoupdate_connecterror\" text=\"No update server\"/>"
                    "<phrase id=\"autoupdate_runerror\" text=\"Cannot run ${0}\"/></phrases>");
      sServer = new ChildProcess(
          {"python3", "-u", THAUM_TOOLS "/standInUpdateServer/updateServer.py", sServed->path()});
      if (!sServer->readLine(sPort, 60000))
         sPort.clear();
   }
   static void TearDownTestSuite()
   {
      delete sServer;
      delete sServed;
      delete sKeys;
      stopConsoleAndSimulation();
   }

   void SetUp() override
   {
      ASSERT_FALSE(sPort.empty()) << "the update server did not start";
      ASSERT_TRUE(LanguageParser::getInstance()->loadFile(*sServed / "phrases.xml"));
      port = sPort;
      setenv("XDG_DATA_HOME", mData.path().c_str(), 1);
      Con::setVariable("$Pref::UpdateServer::IP", "127.0.0.1");
      Con::setVariable("$Pref::UpdateServer::Port", port.c_str());
      Con::setVariable("$Pref::UpdateServer::PatchHosts", "127.0.0.1");
      Con::setVariable("$Pref::MatchServer::IP", "");
      Con::setVariable("$Pref::UpdateServer::PatchKey", "");
      Con::evaluate(kScripts);
      for (const char* name :
           {"$failed", "$message", "$updates", "$BytesToDownload", "$BytesDownloaded"})
         Con::setVariable(name, "");
      update = new AutoUpdate;
      ASSERT_TRUE(update->registerObject());
   }
   void TearDown() override
   {
      if (update)
         update->deleteObject();
      if (SimObject* gui = Sim::findObject("AutoUpdateGui"))
         gui->deleteObject();
      unsetenv("XDG_DATA_HOME");
   }

   // The patch key and an ed25519 key in sKeys; beside the patch of d/ its
   // signature, beside the same patch in w/ the signature of another key,
   // and in n/ the patch without a signature.
   static bool makeKeys()
   {
      sKeys = new TempDir;
      const std::string keys = sKeys->path(), served = sServed->path();
      std::filesystem::create_directories(*sServed / "w");
      std::filesystem::create_directories(*sServed / "n");
      writeFileText(*sServed / "w/patch.sh", kPatch);
      writeFileText(*sServed / "n/patch.sh", kPatch);
      const std::string ec = "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ";
      for (const std::string& command :
           {ec + keys + "/patch.key", ec + keys + "/other.key",
            "openssl pkey -in " + keys + "/patch.key -pubout -out " + keys + "/patch.pub",
            "openssl genpkey -algorithm ED25519 -out " + keys + "/ed.key",
            "openssl pkey -in " + keys + "/ed.key -pubout -out " + keys + "/ed.pub",
            "openssl dgst -sha256 -sign " + keys + "/patch.key -out " + served +
                "/d/patch.sh.sig " + served + "/d/patch.sh",
            "openssl dgst -sha256 -sign " + keys + "/other.key -out " + served +
                "/w/patch.sh.sig " + served + "/w/patch.sh"})
         if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
            return false;
      return true;
   }

   void serveList(const std::string& list) { writeFileText(*sServed / "autoUpdate", list); }
   std::string entry(const std::string& host, const std::string& path)
   {
      return host + ":" + port + path + ";";
   }

   // Runs the main thread until the download thread has started its patch
   // or reported the failure, then lets its last events run.
   void runDownload()
   {
      update->downloadPatch();
      const std::string ran = mData / "Thaumarchs/patch.sh.ran";
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (std::string(Con::getVariable("$failed")).empty() && !std::filesystem::exists(ran) &&
             std::chrono::steady_clock::now() < deadline)
      {
         Sim::advanceTime(10);
         std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      update->join();
      Sim::advanceTime(10);
   }

   // Steps the main thread (10 ms of simulation time in at least 1 ms of
   // real time) until condition holds, for at most 30 s (a loaded machine
   // may take seconds for what the update server or the check's thread do).
   struct Steps
   {
      bool held = false;
      int longestStepMs = 0;
   };
   static int msSince(std::chrono::steady_clock::time_point start)
   {
      return int(std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start)
                    .count());
   }
   static Steps stepUntil(const std::function<bool()>& condition)
   {
      Steps steps;
      const auto start = std::chrono::steady_clock::now();
      while (!(steps.held = condition()) && msSince(start) < 30000)
      {
         const auto step = std::chrono::steady_clock::now();
         Sim::advanceTime(10);
         std::this_thread::sleep_for(std::chrono::milliseconds(1));
         steps.longestStepMs = std::max(steps.longestStepMs, msSince(step));
      }
      return steps;
   }

   // The update folder holds nothing (no partial file, no started patch).
   void expectNothingKept()
   {
      EXPECT_TRUE(std::filesystem::is_empty(mData / "Thaumarchs"));
      EXPECT_EQ("", update->getPatchPath());
   }

   static inline TempDir* sServed = nullptr;
   static inline TempDir* sKeys = nullptr;
   static inline bool sKeysMade = false;
   static inline ChildProcess* sServer = nullptr;
   static inline std::string sPort;
   TempDir mData;
   std::string port;
   AutoUpdate* update = nullptr;
};

TEST_F(AutoUpdateTest, CheckRepliesGiveTheirPatchCounts)
{
   struct Case
   {
      std::string body;
      S32 expected;
   };
   const Case cases[] = {
       {"0", 0},
       {"1", -1},
       {"ERROR no such build", -1},
       {"", -1},
       {"2;127.0.0.1:81/a/b.exe;10.0.0.8:80/p2.exe;", 2},
   };
   for (const Case& c : cases)
   {
      serveList(c.body);
      EXPECT_EQ(c.expected, update->checkVersion()) << "reply \"" << c.body << "\"";
   }
   ASSERT_EQ(2u, update->getPatchList().size());
   const PatchEntry& first = update->getPatchList().front();
   EXPECT_EQ("127.0.0.1", first.host);
   EXPECT_EQ(81, first.port);
   EXPECT_EQ("/a/b.exe", first.path);
   EXPECT_EQ("b.exe", first.fileName);
   EXPECT_EQ("patch.exe", update->getPatchList().back().fileName);
   EXPECT_EQ(mData / "Thaumarchs/", update->getUpdateFolder());
}

TEST_F(AutoUpdateTest, UnreachableUpdateServerFailsTheCheck)
{
   const std::string freePort = std::to_string(freeLocalPort());
   Con::setVariable("$Pref::UpdateServer::Port", freePort.c_str());
   ConsoleCapture capture;
   EXPECT_EQ(-1, update->checkVersion());
   EXPECT_EQ(std::vector<std::string>{"Error, could not connect to web-server"}, capture.errors());
   EXPECT_FALSE(AutoUpdate::testWebServer("127.0.0.1", std::atoi(freePort.c_str())));
}

TEST_F(AutoUpdateTest, TrustedPatchIsFetchedAndStarted)
{
   EXPECT_TRUE(AutoUpdate::testWebServer("127.0.0.1", std::atoi(port.c_str())));
   serveList("1;" + entry("127.0.0.1", "/d/patch.sh"));
   ASSERT_EQ(1, update->checkVersion());
   ASSERT_TRUE(update->trustPatch("patch.sh", kPatchDigest));
   runDownload();
   const std::string target = mData / "Thaumarchs/patch.sh";
   EXPECT_EQ(target, update->getPatchPath());
   std::vector<U8> written = readFileBytes(target);
   EXPECT_EQ(kPatch, std::string(written.begin(), written.end()));
   EXPECT_TRUE(std::filesystem::exists(target + ".ran")) << "the patch was not started";
   EXPECT_STREQ("", Con::getVariable("$failed"));
   EXPECT_STREQ("Fetching patch.sh", Con::getVariable("$message"));
   const std::string size = std::to_string(std::string(kPatch).size());
   EXPECT_EQ(size, Con::getVariable("$BytesToDownload"));
   EXPECT_EQ(size, Con::getVariable("$BytesDownloaded"));
   EXPECT_GE(Con::getIntVariable("$updates", 0), 2);
}

TEST_F(AutoUpdateTest, UntrustedDownloadsAreRefusedAndNothingStarts)
{
   struct Case
   {
      const char* what;
      std::string host;
      std::string path;
      const char* digest;
      const char* failure;
   };
   const Case cases[] = {
       {"cut short", "127.0.0.1", "/cut/d/patch.sh", kPatchDigest, "No download of patch.sh"},
       {"bad file name", "127.0.0.1", "/d/..", kPatchDigest, "No download of .."},
       {"host off the list", "localhost", "/d/patch.sh", kPatchDigest, "No update server"},
       {"wrong digest", "127.0.0.1", "/d/patch.sh",
        "0000000000000000000000000000000000000000000000000000000000000000",
        "No download of patch.sh"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      Con::setVariable("$failed", "");
      serveList("1;" + entry(c.host, c.path));
      ASSERT_EQ(1, update->checkVersion());
      update->trustPatch(update->getPatchList().front().fileName, c.digest);
      runDownload();
      EXPECT_STREQ(c.failure, Con::getVariable("$failed"));
      expectNothingKept();
   }
}

TEST_F(AutoUpdateTest, SignedPatchIsFetchedAndStarted)
{
   ASSERT_TRUE(sKeysMade) << "openssl could not make the keys";
   Con::setVariable("$Pref::UpdateServer::PatchKey", (*sKeys / "patch.pub").c_str());
   serveList("1;" + entry("127.0.0.1", "/d/patch.sh"));
   ASSERT_EQ(1, update->checkVersion());
   runDownload();
   const std::string target = mData / "Thaumarchs/patch.sh";
   EXPECT_EQ(target, update->getPatchPath());
   EXPECT_TRUE(std::filesystem::exists(target + ".ran")) << "the patch was not started";
   EXPECT_STREQ("", Con::getVariable("$failed"));
}

// Each refusal names its reason; a patch that nothing can vouch for is not
// even fetched ($BytesToDownload stays unset). With a patch key and a digest
// both set, a well-signed patch must also have the digest (the last case:
// the digest stays given).
TEST_F(AutoUpdateTest, PatchesFailingTheirChecksAreRefusedAndNothingStarts)
{
   ASSERT_TRUE(sKeysMade) << "openssl could not make the keys";
   const std::string key = *sKeys / "patch.pub";
   struct Case
   {
      const char* what;
      std::string key;
      const char* path;
      bool fetched;
      const char* reason;
      std::string digest;
   };
   const Case cases[] = {
       {"signed with another key", key, "/w/patch.sh", true,
        "its signature does not verify with the patch key.", ""},
       {"no signature", key, "/n/patch.sh", false, "it has no signature at /n/patch.sh.sig.", ""},
       {"no patch key set", "", "/d/patch.sh", false,
        "no patch key is set and no digest was given for it.", ""},
       {"key file missing", *sKeys / "none.pub", "/d/patch.sh", false,
        "the patch key cannot be used: cannot read the public key", ""},
       {"key that signs no SHA-256 digest", *sKeys / "ed.pub", "/d/patch.sh", false,
        "the patch key cannot be used: the key", ""},
       {"signed, another digest", key, "/d/patch.sh", true,
        "its SHA-256 is not the one that was given for it.", std::string(64, 'a')},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      for (const char* name : {"$failed", "$BytesToDownload"})
         Con::setVariable(name, "");
      Con::setVariable("$Pref::UpdateServer::PatchKey", c.key.c_str());
      serveList("1;" + entry("127.0.0.1", c.path));
      ASSERT_EQ(1, update->checkVersion());
      if (!c.digest.empty())
         ASSERT_TRUE(update->trustPatch("patch.sh", c.digest));
      ConsoleCapture capture;
      runDownload();
      EXPECT_STREQ("No download of patch.sh", Con::getVariable("$failed"));
      EXPECT_EQ(c.fetched, !std::string(Con::getVariable("$BytesToDownload")).empty());
      const std::string refusal = std::string("Refusing patch ") + c.path + ": " + c.reason;
      const std::vector<std::string> errors = capture.errors();
      EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& line)
                              { return line.rfind(refusal, 0) == 0; }))
          << "no \"" << refusal << "\"";
      expectNothingKept();
   }
}

TEST_F(AutoUpdateTest, BrowserOpensTheUpdatePageOfThisBuild)
{
   static std::string opened;
   setUrlOpener([](const std::string& url) { opened = url; });
   Con::setVariable("$Pref::UpdateServer::IP", "updates.example.org");
   Con::setVariable("$Pref::UpdateServer::Port", "80");
   Con::evaluate((std::to_string(update->getId()) + ".launchBrowser();").c_str());
   setUrlOpener(nullptr);
   EXPECT_EQ("http://updates.example.org:80/autoUpdate?version=8661&hr=1.3.0", opened);
}

// The login's check runs beside the main loop: without patches the login
// goes on, with one the update screen takes over and no login follows.
TEST_F(AutoUpdateTest, LoginCheckHandsOverToTheUpdateScreen)
{
   Con::evaluate("function AutoUpdateGui::init(%this) { $init++; }");
   Con::setVariable("$init", "0");
   ServerCoupling* coupling = ServerCoupling::getInstance();
   int logins = 0;
   auto logIn = [&logins] { ++logins; };
   serveList("0");
   EXPECT_TRUE(coupling->checkForUpdates(logIn));
   EXPECT_TRUE(stepUntil([&logins] { return logins == 1; }).held);
   EXPECT_EQ(0, Con::getIntVariable("$init", -1));
   // A patch exists: the screen takes over and the download starts; the
   // game server gave no digest for it, so it is refused.
   serveList("1;" + entry("127.0.0.1", "/d/patch.sh"));
   EXPECT_TRUE(coupling->checkForUpdates(logIn));
   EXPECT_TRUE(stepUntil([] { return !std::string(Con::getVariable("$failed")).empty(); }).held);
   EXPECT_EQ(1, Con::getIntVariable("$init", -1));
   EXPECT_EQ(1, logins) << "no login while the update screen is up";
   EXPECT_STREQ("No download of patch.sh", Con::getVariable("$failed"));
   EXPECT_TRUE(std::filesystem::is_empty(mData / "Thaumarchs"));
   // Asked again while the client is held, the check drops it and the
   // caller goes on at once.
   EXPECT_FALSE(coupling->checkForUpdates(logIn));
   EXPECT_EQ(1, logins);
   ServerCoupling::destroyInstance();
}

// An update server that takes the request and never answers: the script's
// check gives up at its time limit and not before, and the login's check
// does so without holding up a single step of the main loop; then the login
// goes on. The limit runs on the sockets' deadline clock, which the test
// moves; the steps are timed on the system's clock.
TEST_F(AutoUpdateTest, ASilentUpdateServerEndsTheCheckInTime)
{
   constexpr int limitMs = 800;
   // A call or a step that waited for the check would wait until the clock
   // passes the limit, which it never does before the test moves it: the
   // bound is far above the milliseconds they take.
   constexpr int longestMs = 10000;
   writeFileText(*sServed / "stall", "");
   Con::setIntVariable("$Pref::UpdateServer::CheckTimeout", limitMs);
   serveList("1;" + entry("127.0.0.1", "/d/patch.sh"));
   DrivenSocketClock clock;

   // The script's check waits for its answer; the clock moves meanwhile.
   std::atomic<bool> checked{false};
   bool armed = false, looked = false, endedEarly = false;
   std::thread mover([&] {
      armed = clock.waitForReadings(1); // the limit counts from the start
      clock.moveTo(clock.start() + limitMs - 1);
      looked = clock.waitForReadings(6);
      endedEarly = checked;
      clock.moveTo(clock.start() + limitMs);
   });
   EXPECT_EQ(-1, update->checkVersion());
   checked = true;
   mover.join();
   EXPECT_TRUE(armed && looked) << "the check did not wait on the clock";
   EXPECT_FALSE(endedEarly) << "the check gave up before its limit";

   ServerCoupling* coupling = ServerCoupling::getInstance();
   bool loggedIn = false;
   const S64 base = clock.now();
   clock.moveTo(base); // counts the readings of this check only
   StuckGuard guard([base] { DrivenSocketClock::moveTo(base + limitMs); });
   auto start = std::chrono::steady_clock::now();
   EXPECT_TRUE(coupling->checkForUpdates([&loggedIn] { loggedIn = true; }));
   EXPECT_LT(msSince(start), longestMs) << "the call waited for the check";
   Steps arming = stepUntil([] { return DrivenSocketClock::readings() >= 1; });
   clock.moveTo(base + limitMs - 1);
   Steps before = stepUntil([] { return DrivenSocketClock::readings() >= 6; });
   EXPECT_TRUE(arming.held && before.held) << "the check did not wait on the clock";
   EXPECT_FALSE(loggedIn) << "the login went on before the check's limit";
   clock.moveTo(base + limitMs);
   Steps steps = stepUntil([&loggedIn] { return loggedIn; });
   guard.disarm();
   EXPECT_TRUE(steps.held);
   EXPECT_FALSE(guard.rescued()) << "something waited for the check";
   EXPECT_LT(std::max({arming.longestStepMs, before.longestStepMs, steps.longestStepMs}),
             longestMs);

   std::filesystem::remove(*sServed / "stall");
   Con::setVariable("$Pref::UpdateServer::CheckTimeout", "");
   ServerCoupling::destroyInstance();
}

TEST_F(AutoUpdateTest, ScriptMethodsDriveTheCheck)
{
   serveList("0");
   std::string id = std::to_string(update->getId());
   EXPECT_EQ("0", std::string(Con::evaluate(("return " + id + ".checkVersion();").c_str())));
   EXPECT_EQ("0",
             std::string(Con::evaluate(("return " + id + ".trustPatch(\"a\", \"12\");").c_str())));
}

// --- the reply texts ---------------------------------------------------------------------------

TEST(UpdateReplyTest, ContentLengthSkipsTheColonAndBlanks)
{
   struct Case
   {
      const char* line;
      U64 expected;
   };
   const Case cases[] = {
       {"Content-Length: 123\r", 123},
       {"Content-Length:123", 123},
       {"Content-Length:   7x", 7},
       {"Content-Length: none", 0},
       {"Content-Length: 99999999999999999999999", 0},
       {"Content-Length", 0},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.expected, UpdateReply::parseContentLength(c.line)) << c.line;
}

TEST(UpdateReplyTest, PatchListCountsOnlyCompleteEntries)
{
   struct Case
   {
      const char* body;
      std::vector<std::string> fileNames;
   };
   const Case cases[] = {
       {"1;h:80/p.exe;", {"patch.exe"}},
       {"1;h:80/d/p.exe;", {"p.exe"}},
       {"1;h:80/d/", {"patch.exe"}},
       {"3;h:80/a/x;h:8", {"x"}},
       {"5;h:80/a/x", {"x"}},
       {"2;h:80/a/x;h:0/a/y;h:80/a/z;", {"x"}},
       {"9", {}},
       {"-3;h:80/a/x;", {}},
       {"1;:80/a/x;", {}},
   };
   for (const Case& c : cases)
   {
      std::list<PatchEntry> patches;
      EXPECT_EQ(S32(c.fileNames.size()), UpdateReply::parsePatchList(c.body, patches)) << c.body;
      std::vector<std::string> names;
      for (const PatchEntry& patch : patches)
         names.push_back(patch.fileName);
      EXPECT_EQ(c.fileNames, names) << c.body;
   }
}

TEST(UpdateReplyTest, OnlyPlainFileNamesAreSafe)
{
   for (const char* name : {"patch.exe", "p-1_2.bin", "A"})
      EXPECT_TRUE(UpdateReply::isSafeFileName(name)) << name;
   for (const char* name : {"", ".", "..", "a/b", "a b", "x\\y", "%2e%2e", "\xc3\xa9"})
      EXPECT_FALSE(UpdateReply::isSafeFileName(name)) << name;
   EXPECT_FALSE(UpdateReply::isSafeFileName(std::string(256, 'a')));
}
} // namespace
