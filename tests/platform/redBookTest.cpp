// CD audio: the manager and the redbook* script functions, with the machine's
// (empty) device list and with scripted devices standing in for drives.
#include "../consoleTestSupport.h"

#include "platform/platformRedBook.h"

#include <string>
#include <vector>

namespace
{
// A drive with a disc of trackCount tracks; records what it was asked.
class ScriptedDrive : public RedBookDevice
{
public:
   // The log is borrowed and must outlive the drive, which still writes to it when it is closed.
   ScriptedDrive(const char* name, std::vector<std::string>* log, U32 trackCount = 12)
       : mLog(log), mTrackCount(trackCount)
   {
      mDeviceName = name;
   }
   // The comma operator runs note first and then returns the value of the assignment, true. close
   // uses the same form and negates the stored false, so it also reports success.
   bool open() override { return note("open"), mAcquired = true; }
   bool close() override { return note("close"), !(mAcquired = false); }
   // Tracks count from 0: a disc of 3 has tracks 0 to 2. A refused track returns before note, so
   // it leaves no entry in the log.
   bool play(U32 track) override
   {
      if (track >= mTrackCount)
         return RedBook::setLastError("Track index is out of range"), false;
      return note("play " + std::to_string(track)), succeed();
   }
   bool stop() override { return note("stop"), succeed(); }
   bool getTrackCount(U32* count) override { return *count = mTrackCount, succeed(); }
   bool getVolume(F32* volume) override { return *volume = mVolume, succeed(); }
   bool setVolume(F32 volume) override { return mVolume = volume, succeed(); }

private:
   void note(const std::string& what) { mLog->push_back(mDeviceName + " " + what); }
   // Clears the error text, so a message from an earlier failure is not read as the outcome of
   // this call.
   bool succeed() { return RedBook::setLastError(""), true; }
   std::vector<std::string>* mLog;
   U32 mTrackCount;
   F32 mVolume = 0.5f;
};

class RedBookFunctions : public ConsoleSuite
{
protected:
   // The device list is global; building and destroying it around each test keeps one test's
   // drives out of the next.
   void SetUp() override { RedBook::init(); }
   void TearDown() override { RedBook::destroy(); }
   // argv[0] is the script function's name and the arguments follow it.
   std::string call(std::vector<const char*> argv) { return callScript(argv); }
   std::string lastError() { return call({"redbookGetLastError"}); }
   // What the drives were asked; it outlives them (TearDown closes them).
   std::vector<std::string> log;
};
} // namespace

TEST_F(RedBookFunctions, WithoutADeviceEveryCallFailsWithItsMessage)
{
   EXPECT_EQ("0", call({"redbookGetDeviceCount"}));
   const struct
   {
      std::vector<const char*> argv;
      const char* result;
      const char* error;
   } cases[] = {
       {{"redbookOpen"}, "0", "Failed to find device"},
       {{"redbookOpen", "D:\\"}, "0", "Failed to find device"},
       {{"redbookPlay", "0"}, "0", "No device is currently open"},
       {{"redbookClose"}, "0", "No device is currently open"},
       {{"redbookStop"}, "0", "No device is currently open"},
       {{"redbookGetTrackCount"}, "0", "No device is currently open"},
       {{"redbookGetVolume"}, "0", "No device is currently open"},
       {{"redbookSetVolume", "1"}, "0", "No device is currently open"},
       {{"redbookGetDeviceName", "0"}, "", "Invalid device index"},
   };
   for (const auto& c : cases)
   {
      // Cleared before each case: most cases expect the same message, and one left over from the
      // case before would hide a call that sets none.
      RedBook::setLastError("");
      EXPECT_EQ(c.result, call(c.argv)) << c.argv[0];
      EXPECT_EQ(c.error, lastError()) << c.argv[0];
   }
}

TEST_F(RedBookFunctions, OpeningASecondDeviceClosesTheFirst)
{
   // The manager takes over both drives; the test keeps no pointer and deletes neither.
   RedBook::installDevice(new ScriptedDrive("D:\\", &log));
   // Three tracks against the default twelve, so the track count tells which drive is answering.
   RedBook::installDevice(new ScriptedDrive("E:\\", &log, 3));
   EXPECT_EQ("2", call({"redbookGetDeviceCount"}));
   EXPECT_EQ("E:\\", call({"redbookGetDeviceName", "1"}));

   EXPECT_EQ("1", call({"redbookOpen"}));
   EXPECT_EQ("1", call({"redbookPlay", "0"}));
   EXPECT_EQ("12", call({"redbookGetTrackCount"}));
   // Names match without regard to case. The log must show D: closed before E: is opened.
   EXPECT_EQ("1", call({"redbookOpen", "e:\\"}));
   EXPECT_EQ("3", call({"redbookGetTrackCount"}));
   // Index 3 is one past the last track of this disc.
   EXPECT_EQ("0", call({"redbookPlay", "3"}));
   EXPECT_EQ("Track index is out of range", lastError());
   // 0.25 differs from the drive's initial 0.5 and is exact in binary, so it comes back as the
   // same text.
   EXPECT_EQ("1", call({"redbookSetVolume", "0.25"}));
   EXPECT_EQ("0.25", call({"redbookGetVolume"}));
   EXPECT_EQ("1", call({"redbookClose"}));
   EXPECT_EQ("0", call({"redbookClose"}));
   EXPECT_EQ("No device is currently open", lastError());

   const std::vector<std::string> expected = {"D:\\ open", "D:\\ play 0", "D:\\ close", "E:\\ open",
                                              "E:\\ close"};
   EXPECT_EQ(expected, log);
}

TEST_F(RedBookFunctions, BadArgumentsOfTheManagerAreRefused)
{
   EXPECT_FALSE(RedBook::open(nullptr));
   EXPECT_STREQ("Invalid device passed", RedBook::getLastError());
   EXPECT_FALSE(RedBook::openByName(nullptr));
   EXPECT_STREQ("Invalid device name", RedBook::getLastError());
   // 1023 characters are the most that is accepted. A longer text is not cut short: a fixed
   // message replaces it, as it does for null.
   RedBook::setLastError(std::string(1024, 'x').c_str());
   EXPECT_STREQ("Invalid error string passed", RedBook::getLastError());
   RedBook::setLastError(std::string(1023, 'x').c_str());
   EXPECT_EQ(1023u, std::string(RedBook::getLastError()).size());
   RedBook::setLastError(nullptr);
   EXPECT_STREQ("Invalid error string passed", RedBook::getLastError());
}

TEST_F(RedBookFunctions, AFinishedTrackCallsTheScriptOnlyWithAnOpenDevice)
{
   // The callback appends to $finished and ends each entry with a semicolon, so a second call
   // would show up in the result.
   evalScript("$finished = \"\"; function RedBookCallback(%what) { $finished = $finished @ %what @ "
              "\";\"; }");
   RedBook::installDevice(new ScriptedDrive("D:\\", &log));
   // No drive is open yet, so this must not reach the script. Of the two calls after the open, the
   // one with false stays silent too, which leaves one entry.
   RedBook::handlePlayFinished(true);
   ASSERT_TRUE(RedBook::openByName("d:\\"));
   RedBook::handlePlayFinished(false);
   RedBook::handlePlayFinished(true);
   EXPECT_EQ("PlayFinished;", evalScript("return $finished;"));
}
