// The update folder (stormgild/gameserver/update/): the update check and
// patch download before a login. AutoUpdate asks and fetches, updateReply.h
// reads the update server's HTTP replies and patchVerifier.h checks what a
// patch must show before it runs. A newcomer starts with this header.
//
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
// $Pref::UpdateServer::MaxPatchSize bytes), and it is started only when it
// passes every check it has, of which it needs at least one:
// - with the patch key $Pref::UpdateServer::PatchKey (the path of a PEM
//   public key), the detached signature that the update server publishes
//   beside the patch (its path followed by ".sig", from the same host and
//   port) must verify over the patch's bytes (patchVerifier.h gives the
//   form); a patch without one is not even fetched;
// - with a digest given for its file name (trustPatch), its SHA-256 must
//   equal that digest.
// Anything else is refused with a message, the partial file is removed and
// nothing is started. A patch key that is set but cannot be loaded refuses
// every patch.
//
// Time limits: every connection gives up after ConnectTimeoutMs, and the
// check's whole exchange (connect, request, reply) after CheckTimeoutMs (or
// $Pref::UpdateServer::CheckTimeout milliseconds), so that a server that
// accepts and never answers cannot hold a check for good.
//
// Threads: the thread touches no script state. The settings are read on
// the main thread when the check or the download starts, and every effect on
// scripts and screens goes through events posted to the main thread. The
// login's check (startCheck) runs on the thread as well; only the script
// method checkVersion waits for its answer (at most CheckTimeoutMs).
#pragma once

#include "console/simObjects/simObject.h"
#include "platform/platformThread.h"
#include "stormgild/gameserver/update/updateReply.h"

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Thaumarchs::GameServer
{
class PatchKey;
class PatchVerifier;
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
   // A detached signature is a few hundred bytes (2 KiB for RSA-16384).
   static constexpr U64 MaxSignatureSize = 16 * 1024;
   static constexpr const char* SignatureSuffix = ".sig";
   static constexpr S32 ConnectTimeoutMs = 10000;
   static constexpr S32 CheckTimeoutMs = 15000;

   AutoUpdate();
   ~AutoUpdate() override;

   // The number of patches listed and kept; 0 when up to date; -1 on failure.
   S32 checkVersion();
   // The same check on the object's thread (nothing while the thread runs);
   // done hears the number on the main thread, unless the object is deleted
   // first.
   void startCheck(std::function<void(S32 patches)> done);
   // The thread's check is over: done hears its number (the check's event).
   void finishCheck(S32 patches);
   // Reads the settings and starts the thread (nothing while it runs).
   void downloadPatch();
   // Opens the update server's page for this build in the web browser.
   void launchBrowser();
   // The SHA-256 (64 hexadecimal digits, either case) the patch of fileName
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
   // The check against host and port, on whichever thread calls it.
   S32 runCheck(const std::string& host, S32 port);
   // Reads the check's server and time limit from the settings.
   void readCheckSettings();

   struct DownloadSettings
   {
      std::string gameServer;
      std::vector<std::string> allowedHosts;
      U64 maxPatchSize = DefaultMaxPatchSize;
      std::map<std::string, std::string> trustedDigests;
      std::shared_ptr<const PatchKey> patchKey;
      // Why the patch key that is set could not be loaded; empty when it was.
      std::string patchKeyProblem;
   };

   void readPatchKey();
   bool downloadPatches();
   // One entry: true when its file is complete and trusted; stop when no
   // later entry can do better.
   bool downloadEntry(const PatchEntry& entry, bool& stop);
   // Fetches the patch of a checked entry into the update folder and keeps
   // it when it passes its checks.
   bool fetchPatch(const PatchEntry& entry, const std::vector<U8>& signature,
                   const std::string& downloadError, bool& stop);
   bool isAllowedHost(const std::string& host) const;
   // Why nothing could vouch for the patch of fileName; empty when something can.
   std::string missingTrust(const std::string& fileName) const;
   // The signature published beside the patch; false when there is none.
   bool fetchSignature(const PatchEntry& entry, std::vector<U8>& signature);
   // Sends "GET path" and reads the reply head; socket failures pass through.
   ReplyHead requestPath(const std::string& host, S32 port, const std::string& path,
                         std::shared_ptr<Socket>& socket);
   // Receives the body into the open file and the verifier; false when it
   // came short or could not be written.
   bool receiveBody(Socket& socket, int file, U64 length, PatchVerifier& verifier);
   // Why the complete patch fails its checks; empty when it passes them.
   std::string failedCheck(PatchVerifier& verifier, const std::string& fileName,
                           const std::vector<U8>& signature) const;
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
   // Upper-case hexadecimal SHA-256 by file name.
   std::map<std::string, std::string> mTrustedDigests;
   DownloadSettings mSettings;
   // The thread's current connection, shut down when the object goes.
   std::mutex mSocketLock;
   std::shared_ptr<Socket> mSocket;
   // The thread's next run is a check of this server (else the download).
   bool mCheckOnly = false;
   std::string mCheckHost;
   S32 mCheckPort = 0;
   S32 mCheckTimeoutMs = CheckTimeoutMs;
   std::function<void(S32)> mCheckDone;
   // Set by the thread when its check is over (it only returns afterwards).
   std::atomic<bool> mCheckFinished{false};
};
} // namespace Thaumarchs::GameServer
