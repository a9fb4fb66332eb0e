// AutoUpdate: the client's update check and patch download, the script class
// "AutoUpdate". checkVersion asks the update server ($Pref::UpdateServer::IP
// and ::Port) over plain HTTP/1.0 which patches exist for this build and
// keeps their list; downloadPatch starts the object's thread, which fetches
// the patches in turn into the update folder and starts the first complete
// one as a process of its own, after which the client quits.
//
// Plain HTTP is not trusted to say what runs on this machine. A patch is
// fetched only from a host of the allow-list $Pref::UpdateServer::PatchHosts
// (blank-separated; the game-server alias counts as $Pref::MatchServer::IP,
// which is always allowed), only under a file name of letters, digits, '.',
// '_' and '-', only in full (its whole Content-Length, at most
// $Pref::UpdateServer::MaxPatchSize bytes), and it is started only when its
// SHA-256 equals the digest the game server gave for that file name
// (trustPatch). Anything else is refused with a message, the partial file
// is removed and nothing is started.
//
// Threads: the thread touches no script state. The settings are read on
// the main thread when the download starts, and every effect on scripts and
// screens goes through events posted to the main thread.
#pragma once

#include "console/simObject.h"
#include "platform/platformThread.h"
#include "stormgild/gameserver/updateReply.h"

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Thaumarchs::GameServer
{
class Socket;

// The download's progress: each call posts an event to the main thread,
// where it sets $BytesToDownload or $BytesDownloaded and updates the screen.
class AutoUpdateCallback
{
public:
   virtual ~AutoUpdateCallback() = default;
   virtual void setBytesToDownload(U64 total);
   virtual void setBytesDownloaded(U64 soFar);
};

class AutoUpdate : public SimObject, public Thread
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(AutoUpdate);

   static constexpr S32 BuildNumber = 8661;
   static constexpr const char* VersionText = "1.3.0";
   // The host name in a patch list that stands for the game server.
   static constexpr const char* GameServerAlias = "gamehost";
   // The check's reply body is a short text.
   static constexpr U64 MaxCheckBody = 64 * 1024;
   static constexpr U64 DefaultMaxPatchSize = 512ull * 1024 * 1024;

   AutoUpdate();
   ~AutoUpdate() override;

   // The number of patches listed and kept; 0 when up to date; -1 on failure.
   S32 checkVersion();
   // Reads the settings and starts the thread (nothing while it runs).
   void downloadPatch();
   // Opens the update server's page for this build in the web browser.
   void launchBrowser();
   // The digest (64 hexadecimal digits, either case) the patch of fileName
   // must have to be started; false for a malformed digest.
   bool trustPatch(const std::string& fileName, const std::string& sha256);

   // <data folder>/Thaumarchs/, made when missing; empty when it cannot be.
   static std::string findUpdateFolder();
   // A plain TCP connection to host on port can be opened (it is closed again).
   static bool testWebServer(const std::string& host, S32 port);

   const std::string& getUpdateFolder() const { return mUpdateFolder; }
   const std::string& getPatchPath() const { return mPatchPath; }
   const std::string& getLastError() const { return mLastError; }
   const std::list<PatchEntry>& getPatchList() const { return mPatchList; }
   void setCallback(std::unique_ptr<AutoUpdateCallback> callback);

   S32 run(void* data) override;

private:
   struct DownloadSettings
   {
      std::string gameServer;
      std::vector<std::string> allowedHosts;
      U64 maxPatchSize = DefaultMaxPatchSize;
      std::map<std::string, std::string> trustedDigests;
   };

   bool downloadPatches();
   // One entry: true when its file is complete and trusted.
   bool downloadEntry(const PatchEntry& entry, bool& stop);
   bool isAllowedHost(const std::string& host) const;
   // Receives the body into the open file; false when it came short or could
   // not be written. The digest of what was written goes to sha256.
   bool receiveBody(Socket& socket, int file, U64 length, std::string& sha256);
   void launchPatch();
   // Logs why the entry is not fetched or started and keeps error for the
   // update screen; false.
   bool refuse(const PatchEntry& entry, const std::string& reason, const std::string& error);
   std::shared_ptr<Socket> connectTo(const std::string& host, S32 port);
   void forgetSocket();

   std::string mLastError;
   std::list<PatchEntry> mPatchList;
   std::string mPatchPath;
   std::string mUpdateFolder;
   std::unique_ptr<AutoUpdateCallback> mCallback;
   // Lower-case hexadecimal SHA-256 by file name.
   std::map<std::string, std::string> mTrustedDigests;
   DownloadSettings mSettings;
   // The thread's current connection, shut down when the object goes.
   std::mutex mSocketLock;
   std::shared_ptr<Socket> mSocket;
};
} // namespace Thaumarchs::GameServer
