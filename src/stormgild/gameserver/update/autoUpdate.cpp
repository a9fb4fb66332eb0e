/*
 * Asks the update server over HTTP for a list of patches, downloads the first one that passes the
 * checks, starts it and asks the game to quit. A check runs on the caller's thread or on the
 * object's own; either fills mPatchList, which the download then empties from the front. Settings
 * are copied from script variables before the thread starts, so it does not read them itself.
 * Results and progress return to the main thread as posted events. The connection in use is shared
 * through mSocket under mSocketLock, so that the destructor can break off a waiting thread.
 */
#include "stormgild/gameserver/update/autoUpdate.h"

#include "console/consoleObject.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "platform/platformProcess.h"
#include "platform/platformString.h"
#include "stormgild/gameserver/coupling/loginMessages.h"
#include "stormgild/gameserver/update/patchVerifier.h"
#include "stormgild/gameserver/wire/socket.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/scriptResult.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(AutoUpdate);

namespace
{
// --- events to the main thread ----------------------------------------------------------

void postToMainThread(SimEvent* event)
{
   // The event is aimed at the root group, so it does not depend on the AutoUpdate object still
   // existing when it runs.
   Sim::postEventIn(Sim::getRootGroup(), event, 1);
}

// Calls a script function with one text.
class ScriptCallEvent : public SimEvent
{
public:
   // The function name is kept as a bare pointer, so it must outlive the event; the callers pass
   // literals. The text is owned, because the thread's string may be gone by then.
   ScriptCallEvent(const char* function, std::string text) : mFunction(function), mText(text) {}
   void run(SimObject*) override
   {
      const char* argv[] = {mFunction, mText.c_str()};
      Con::executeGlobal(2, argv);
   }

private:
   const char* mFunction;
   std::string mText;
};

// Sets a byte count and lets the update screen show it.
class ByteCountEvent : public SimEvent
{
public:
   ByteCountEvent(const char* variable, U64 count) : mVariable(variable), mCount(count) {}
   void run(SimObject*) override
   {
      // Passed as text, so a count beyond 32 bits arrives whole.
      Con::setVariable(mVariable, std::to_string(mCount).c_str());
      Con::evaluate("AutoUpdateGui.update();");
   }

private:
   const char* mVariable;
   U64 mCount;
};

// The thread's check is over: the object, if it still exists, tells whoever
// started it. The object is named by its id: the thread takes no reference
// the main thread could see change.
class CheckDoneEvent : public SimEvent
{
public:
   CheckDoneEvent(U32 update, S32 patches) : mUpdate(update), mPatches(patches) {}
   void run(SimObject*) override
   {
      // An object deleted in the meantime is not found by its id, and the result is dropped.
      if (auto* update = dynamic_cast<AutoUpdate*>(Sim::findObject(mUpdate)))
         update->finishCheck(mPatches);
   }

private:
   U32 mUpdate;
   S32 mPatches;
};

class AutoUpdateShutdownEvent : public SimEvent
{
public:
   void run(SimObject*) override { Platform::requestQuit(); }
};

void postPatchingFailed(const std::string& text)
{
   postToMainThread(new ScriptCallEvent("onPatchingFailed", text));
}

std::string phrase(const char* id, const std::string& argument = std::string())
{
   // An empty argument means the phrase takes none, so an empty list is passed and not a list
   // holding an empty string.
   return PhraseScript::getPhrase(id, argument.empty() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{argument});
}

std::string upperCase(std::string text)
{
   for (char& c : text)
      c = char(std::toupper(U8(c)));
   return text;
}

std::vector<std::string> splitBlanks(const std::string& text)
{
   std::vector<std::string> words;
   std::istringstream stream(text);
   // Reading by words skips runs of blanks, so empty text gives an empty list and no empty host
   // name ever gets into it.
   for (std::string word; stream >> word;)
      words.push_back(word);
   return words;
}

// Writes all of count bytes; false on a write error.
bool writeAll(int file, const char* bytes, size_t count)
{
   while (count > 0)
   {
      // write may take fewer bytes than asked, so the loop goes on from where it stopped. An
      // interrupted call is repeated, and a result of 0 counts as failure so that the loop cannot
      // spin.
      ssize_t written = ::write(file, bytes, count);
      if (written < 0 && errno == EINTR)
         continue;
      if (written <= 0)
         return false;
      bytes += written;
      count -= size_t(written);
   }
   return true;
}

// Opens name inside folder for writing, never through a link, replacing an
// older file; -1 on failure.
int openInFolder(const std::string& folder, const std::string& name)
{
   int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
   if (directory < 0)
      return -1;
   int file = ::openat(directory, name.c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0700);
   ::close(directory);
   // The mode given to openat applies only to a newly made file and is cut by the umask. Setting
   // it again gives a replaced older file the same rights, among them the execute bit that
   // launchPatch needs.
   if (file >= 0 && ::fchmod(file, 0700) != 0)
   {
      ::close(file);
      return -1;
   }
   return file;
}

bool makeDirectory(const std::string& path)
{
   // Makes one level only, so the parent must exist. A plain file of that name also counts as
   // existing here; it fails later, when openInFolder asks for a directory.
   return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}
} // namespace

// --- the progress callback ----------------------------------------------------------------

void AutoUpdateCallback::setBytesToDownload(U64 total)
{
   postToMainThread(new ByteCountEvent("$BytesToDownload", total));
}

void AutoUpdateCallback::setBytesDownloaded(U64 soFar)
{
   // Called from the download thread after each piece received, so the script variable is set
   // through an event and not directly.
   postToMainThread(new ByteCountEvent("$BytesDownloaded", soFar));
}

// --- the object ------------------------------------------------------------------------------

AutoUpdate::AutoUpdate()
    : Thread(nullptr, nullptr, false), mUpdateFolder(findUpdateFolder()),
      mCallback(std::make_unique<AutoUpdateCallback>())
{
}

AutoUpdate::~AutoUpdate()
{
   {
      // Shutting the socket down ends a wait on the network, so that join does not last as long as
      // the server likes. The lock is released before join, because the thread needs it in
      // forgetSocket and would otherwise never finish.
      std::lock_guard<std::mutex> lock(mSocketLock);
      if (mSocket)
         mSocket->shutdown();
   }
   join();
}

void AutoUpdate::setCallback(std::unique_ptr<AutoUpdateCallback> callback)
{
   // A null callback brings back the default one, so mCallback always points to an object and the
   // download can call it without a test.
   mCallback = callback ? std::move(callback) : std::make_unique<AutoUpdateCallback>();
}

// The XDG data folder ($XDG_DATA_HOME, else ~/.local/share) stands in for
// the application-data folder.
std::string AutoUpdate::findUpdateFolder()
{
   std::string base;
   // Only an absolute path is accepted; a relative one would depend on the working directory, so
   // it is passed over in favour of HOME.
   if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
      base = data;
   else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
   {
      base = std::string(home) + "/.local";
      // The levels are made one after the other, as makeDirectory makes no parents. With
      // HOME=/home/me the result is /home/me/.local/share/Thaumarchs/.
      if (!makeDirectory(base) || !makeDirectory(base += "/share"))
         return std::string();
   }
   else
      return std::string();
   std::string folder = base + "/Thaumarchs";
   // The closing slash lets fetchPatch append the file name directly. An empty string stands for
   // failure, and both runCheck and fetchPatch test for it.
   return makeDirectory(folder) ? folder + "/" : std::string();
}

bool AutoUpdate::trustPatch(const std::string& fileName, const std::string& sha256)
{
   // A SHA-256 digest has 32 bytes, so its hexadecimal text has exactly 64 digits; anything else
   // is refused and changes nothing.
   if (sha256.size() != 64 ||
       !std::all_of(sha256.begin(), sha256.end(), [](char c) { return std::isxdigit(U8(c)) != 0; }))
      return false;
   // Stored in upper case because failedCheck compares the text exactly. A second digest for the
   // same file replaces the first. A running download works on its own copy and does not see it.
   mTrustedDigests[fileName] = upperCase(sha256);
   return true;
}

std::shared_ptr<Socket> AutoUpdate::connectTo(const std::string& host, S32 port)
{
   auto socket = std::make_shared<Socket>();
   socket->setConnectTimeout(ConnectTimeoutMs);
   // Only a check gets a limit on its waits, since a script may be standing still for the answer;
   // a download is not limited here.
   if (mCheckOnly)
      socket->setWaitLimit(mCheckTimeoutMs);
   {
      // The socket is published before it connects, so the destructor can reach it during the
      // connection attempt as well.
      std::lock_guard<std::mutex> lock(mSocketLock);
      mSocket = socket;
   }
   socket->connect(resolveAddress(host, U16(port)));
   return socket;
}

void AutoUpdate::forgetSocket()
{
   std::lock_guard<std::mutex> lock(mSocketLock);
   // Only the shared reference goes; a caller that still holds the socket keeps it alive.
   mSocket.reset();
}

bool AutoUpdate::testWebServer(const std::string& host, S32 port)
{
   try
   {
      // Tested before the port is narrowed to 16 bits: 65616 would otherwise become 80. The throw
      // lands in the handler below, so a bad port is answered like a server that cannot be
      // reached.
      if (port < 1 || port > 65535)
         throw std::runtime_error("Invalid port.");
      // A local socket that is not published in mSocket, so this test does not disturb a check or
      // download on the thread.
      Socket socket;
      socket.setConnectTimeout(ConnectTimeoutMs);
      socket.connect(resolveAddress(host, U16(port)));
      return true;
   }
   catch (const std::exception&)
   {
      Con::errorf("Error, could not connect to web-server");
      return false;
   }
}

// --- the check ------------------------------------------------------------------------------

// The script's check waits for the answer; the thread's limits hold for it
// as well.
S32 AutoUpdate::checkVersion()
{
   // The thread uses the same patch list and settings, so the direct check gives up with -1 while
   // it is alive.
   if (isAlive())
      return -1;
   readCheckSettings();
   mCheckOnly = true;
   S32 patches = runCheck(mCheckHost, mCheckPort);
   mCheckOnly = false;
   return patches;
}

void AutoUpdate::readCheckSettings()
{
   mCheckHost = Con::getVariable("$Pref::UpdateServer::IP");
   mCheckPort = Con::getIntVariable("$Pref::UpdateServer::Port", 0);
   S32 limit = Con::getIntVariable("$Pref::UpdateServer::CheckTimeout", CheckTimeoutMs);
   // Zero or a negative number falls back to the default limit.
   mCheckTimeoutMs = limit > 0 ? limit : CheckTimeoutMs;
}

void AutoUpdate::startCheck(std::function<void(S32 patches)> done)
{
   if (isAlive())
      return;
   // The former thread has ended but must still be joined before a new one starts. The members
   // below are set before start() because the new thread reads them.
   join();
   readCheckSettings();
   mCheckDone = std::move(done);
   mCheckOnly = true;
   mCheckFinished = false;
   start();
}

void AutoUpdate::finishCheck(S32 patches)
{
   // The callback is moved out before it is called. It may then start another check, whose own
   // callback is stored in mCheckDone without being overwritten on return.
   std::function<void(S32)> done = std::move(mCheckDone);
   mCheckDone = nullptr;
   if (done)
      done(patches);
}

S32 AutoUpdate::runCheck(const std::string& host, S32 port)
{
   try
   {
      std::shared_ptr<Socket> socket;
      ReplyHead head = requestPath(host, port,
                                   "/autoUpdate?version=" + std::to_string(BuildNumber), socket);
      std::string body;
      // The length is checked against the limit before memory is taken for it. Any other status or
      // length leaves the body empty, which counts as a failed check.
      if (head.status == 200 && head.contentLength > 0 && head.contentLength <= MaxCheckBody)
      {
         body.resize(size_t(head.contentLength));
         socket->readFully(body.data(), S32(body.size()));
      }
      forgetSocket();
      if (body.empty())
         return -1;
      // A single character is a plain answer: "0" means no patches, any other one is a failure.
      // Longer text is a list, unless it begins with ERROR.
      if (body.size() == 1)
         return body == "0" ? 0 : -1;
      if (body.rfind("ERROR", 0) == 0)
         return -1;
      if (mUpdateFolder.empty())
      {
         Con::errorf("Could not create application data folder");
         // Without a folder to store a patch in, the check answers 0, as if there were none, and
         // the list is not read.
         return 0;
      }
      return UpdateReply::parsePatchList(body, mPatchList);
   }
   catch (const std::exception&)
   {
      forgetSocket();
      Con::errorf("Error, could not connect to web-server");
      return -1;
   }
}

// --- the download ----------------------------------------------------------------------------

void AutoUpdate::downloadPatch()
{
   // A check that is over may not have returned yet: it ends at once.
   if (isAlive() && !(mCheckOnly && mCheckFinished))
      return;
   // Waits for a finished check to return or collects an ended thread; from here on no other
   // thread uses the settings filled in below.
   join();
   mCheckOnly = false;
   mSettings.gameServer = Con::getVariable("$Pref::MatchServer::IP");
   mSettings.allowedHosts = splitBlanks(Con::getVariable("$Pref::UpdateServer::PatchHosts"));
   // atoll gives 0 for empty text or text that is no number, so the default limit applies then, as
   // it does for a negative value.
   S64 cap = std::atoll(Con::getVariable("$Pref::UpdateServer::MaxPatchSize"));
   mSettings.maxPatchSize = cap > 0 ? U64(cap) : DefaultMaxPatchSize;
   mSettings.trustedDigests = mTrustedDigests;
   readPatchKey();
   start();
}

void AutoUpdate::readPatchKey()
{
   // Key and problem are both cleared first, so a key removed from the settings since the last
   // download is not used again.
   mSettings.patchKey.reset();
   mSettings.patchKeyProblem.clear();
   const std::string path = Con::getVariable("$Pref::UpdateServer::PatchKey");
   if (path.empty())
      return;
   mSettings.patchKey = PatchKey::load(path, mSettings.patchKeyProblem);
   if (!mSettings.patchKey)
      Con::errorf("The patch key cannot be used: %s", mSettings.patchKeyProblem.c_str());
}

S32 AutoUpdate::run(void*)
{
   if (mCheckOnly)
   {
      S32 patches = runCheck(mCheckHost, mCheckPort);
      // Set before the event is posted. The callback may call downloadPatch while this thread is
      // still returning, and the flag tells it that joining will be short.
      mCheckFinished = true;
      postToMainThread(new CheckDoneEvent(getId(), patches));
      return 0;
   }
   if (downloadPatches())
      launchPatch();
   else
   {
      Con::errorf("I'm sorry but the patching failed.");
      postPatchingFailed(mLastError);
   }
   return 0;
}

bool AutoUpdate::isAllowedHost(const std::string& host) const
{
   // The empty test keeps an unset game server from matching an entry with an empty host. Hosts
   // are compared as exact text, so another spelling of the same host is not accepted.
   if (!mSettings.gameServer.empty() && host == mSettings.gameServer)
      return true;
   return std::find(mSettings.allowedHosts.begin(), mSettings.allowedHosts.end(), host) !=
          mSettings.allowedHosts.end();
}

bool AutoUpdate::refuse(const PatchEntry& entry, const std::string& reason,
                        const std::string& error)
{
   // The reason goes to the log and error becomes the text the script is given. The result is
   // false in every case, so that callers can return it directly.
   Con::errorf("Refusing patch %s: %s", entry.path.c_str(), reason.c_str());
   mLastError = error;
   return false;
}

bool AutoUpdate::downloadPatches()
{
   while (!mPatchList.empty())
   {
      // The entry is copied and taken off the list before it is tried, so a failed one is not
      // tried again by a later download.
      PatchEntry entry = mPatchList.front();
      mPatchList.pop_front();
      bool stop = false;
      if (downloadEntry(entry, stop))
         return true;
      // Set when the file cannot be created: that trouble lies with this computer, and the other
      // entries would be written to the same folder.
      if (stop)
         return false;
   }
   return false;
}

bool AutoUpdate::downloadEntry(const PatchEntry& original, bool& stop)
{
   PatchEntry entry = original;
   Con::printf("Attempting to download %s %d %s", entry.host.c_str(), entry.port,
               entry.path.c_str());
   postToMainThread(new ScriptCallEvent("setPatchDownloadMessage",
                                        phrase("autoupdate_downloading", entry.fileName)));
   // The alias is resolved before the host check, so the real name is the one compared and
   // connected to.
   if (entry.host == GameServerAlias)
      entry.host = mSettings.gameServer;
   const std::string downloadError = phrase("autoupdate_downloaderror", entry.fileName);
   // The name becomes part of a path in the update folder, so it is checked before anything is
   // fetched. The host and trust checks follow, also without using the network.
   if (!UpdateReply::isSafeFileName(entry.fileName))
      return refuse(entry, "its file name is not allowed.", downloadError);
   if (!isAllowedHost(entry.host))
      return refuse(entry, "host " + entry.host + " is not on the update host list.",
                    phrase("autoupdate_connecterror"));
   if (std::string missing = missingTrust(entry.fileName); !missing.empty())
      return refuse(entry, missing, downloadError);
   std::vector<U8> signature;
   // The signature is fetched ahead of the patch, so an entry without one costs no large download.
   if (mSettings.patchKey && !fetchSignature(entry, signature))
      return refuse(entry, "it has no signature at " + entry.path + SignatureSuffix + ".",
                    downloadError);
   return fetchPatch(entry, signature, downloadError, stop);
}

bool AutoUpdate::fetchPatch(const PatchEntry& entry, const std::vector<U8>& signature,
                            const std::string& downloadError, bool& stop)
{
   std::shared_ptr<Socket> socket;
   ReplyHead head;
   try
   {
      head = requestPath(entry.host, entry.port, entry.path, socket);
   }
   catch (const std::exception&)
   {
      forgetSocket();
      mLastError = phrase("autoupdate_connecterror");
      Con::errorf("Error, could not connect to web-server");
      return false;
   }
   // The announced length is tested before a file is made. It is also the exact number of bytes
   // receiveBody will wait for, so a reply without a length cannot be used.
   if (head.status != 200 || head.contentLength == 0 || head.contentLength > mSettings.maxPatchSize)
   {
      forgetSocket();
      mLastError = downloadError;
      Con::warnf("Could not download %s", entry.path.c_str());
      return false;
   }

   const std::string target = mUpdateFolder + entry.fileName;
   int file = mUpdateFolder.empty() ? -1 : openInFolder(mUpdateFolder, entry.fileName);
   if (file < 0)
   {
      forgetSocket();
      Con::errorf("Error, could not create file %s on client", target.c_str());
      stop = true;
      return false;
   }
   mCallback->setBytesToDownload(head.contentLength);
   // The verifier takes in the bytes while they are written, so the file need not be read again.
   // Its key pointer is null when only digests are used.
   PatchVerifier verifier(mSettings.patchKey.get());
   bool complete = receiveBody(*socket, file, head.contentLength, verifier);
   ::close(file);
   forgetSocket();
   const std::string failure =
       complete ? failedCheck(verifier, entry.fileName, signature) : std::string();
   // An incomplete body leaves failure empty, so both have to be tested. In either case the file
   // is deleted, and no unchecked patch stays in the folder.
   if (!complete || !failure.empty())
   {
      ::unlink(target.c_str());
      if (complete)
         return refuse(entry, failure, downloadError);
      Con::errorf("Error, reading data from server was faulty");
      mLastError = downloadError;
      return false;
   }
   // Set only here, after every check has passed; launchPatch starts whatever this names.
   mPatchPath = target;
   return true;
}

std::string AutoUpdate::missingTrust(const std::string& fileName) const
{
   // A key that was set but cannot be loaded blocks every patch, even one with a known digest. A
   // damaged key file thus never lowers the demands to digests alone.
   if (!mSettings.patchKeyProblem.empty())
      return "the patch key cannot be used: " + mSettings.patchKeyProblem + ".";
   if (!mSettings.patchKey && !mSettings.trustedDigests.count(fileName))
      return "no patch key is set and no digest was given for it.";
   return std::string();
}

std::string AutoUpdate::failedCheck(PatchVerifier& verifier, const std::string& fileName,
                                    const std::vector<U8>& signature) const
{
   auto trusted = mSettings.trustedDigests.find(fileName);
   // The two checks add up: with a digest and a key, both must agree. A file without a digest gets
   // this far only when there is a key, as missingTrust has seen to that.
   if (trusted != mSettings.trustedDigests.end() && verifier.sha256() != trusted->second)
      return "its SHA-256 is not the one that was given for it.";
   if (mSettings.patchKey && !verifier.signatureVerifies(signature))
      return "its signature does not verify with the patch key.";
   return std::string();
}

bool AutoUpdate::fetchSignature(const PatchEntry& entry, std::vector<U8>& signature)
{
   try
   {
      std::shared_ptr<Socket> socket;
      ReplyHead head = requestPath(entry.host, entry.port, entry.path + SignatureSuffix, socket);
      if (head.status == 200 && head.contentLength > 0 && head.contentLength <= MaxSignatureSize)
      {
         signature.resize(size_t(head.contentLength));
         socket->readFully(signature.data(), S32(signature.size()));
      }
   }
   catch (const std::exception&)
   {
      // The buffer already has its full size when readFully throws, so without this a half-read
      // signature would pass as a complete one.
      signature.clear();
   }
   forgetSocket();
   return !signature.empty();
}

ReplyHead AutoUpdate::requestPath(const std::string& host, S32 port, const std::string& path,
                                  std::shared_ptr<Socket>& socket)
{
   socket = connectTo(host, port);
   // The request line fits the update server's 1000-byte buffer.
   std::string request = "GET " + path.substr(0, 1000 - 16) + " HTTP/1.0\n\n";
   // With the path cut to 984 characters the request has at most 4 + 984 + 11 = 999 bytes. A
   // longer path is shortened without an error.
   socket->writeFully(request.data(), S32(request.size()));
   return UpdateReply::readHead(*socket);
}

bool AutoUpdate::receiveBody(Socket& socket, int file, U64 length, PatchVerifier& verifier)
{
   U64 total = 0;
   char buffer[1000];
   try
   {
      while (total < length)
      {
         // Never asks for more than is still missing: a body of 2500 bytes takes at least three
         // reads, of up to 1000, 1000 and 500 bytes.
         S32 got = socket.receive(buffer, S32(std::min<U64>(sizeof(buffer), length - total)));
         // The connection ended before the announced length was reached, so the file is
         // incomplete.
         if (got <= 0)
            return false;
         total += U64(got);
         mCallback->setBytesDownloaded(total);
         // The same buffer goes to the file and to the verifier, so the checks speak for exactly
         // the bytes written.
         if (!writeAll(file, buffer, size_t(got)) || !verifier.update(buffer, size_t(got)))
            return false;
      }
   }
   catch (const std::exception&)
   {
      return false;
   }
   return true;
}

// The patch is started directly (no shell), with its own path as its only
// argument.
void AutoUpdate::launchPatch()
{
   if (mPatchPath.empty())
   {
      Con::errorf("Couldn't launch patch!");
      return;
   }
   Con::printf("Launching patch %s", mPatchPath.c_str());
   // argv wants writable characters, which a copy of the path provides.
   std::string path = mPatchPath;
   char* argv[] = {path.data(), nullptr};
   pid_t child = 0;
   // posix_spawn returns the error number itself and does not set errno. The patch inherits the
   // game's environment through environ.
   int error = posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ);
   if (error == 0)
   {
      // The game is asked to quit only after the patch has started; if the start fails, it keeps
      // running and the script is told.
      postToMainThread(new AutoUpdateShutdownEvent());
      return;
   }
   Con::errorf("Starting the patch failed (%d).", error);
   postPatchingFailed(phrase("autoupdate_runerror", mPatchPath));
}

void AutoUpdate::launchBrowser()
{
   // Built from the script variables at the time of the call and not from the last check's
   // settings, so it needs no check beforehand.
   std::string url = std::string("http://") + Con::getVariable("$Pref::UpdateServer::IP") + ":" +
                     std::to_string(Con::getIntVariable("$Pref::UpdateServer::Port", 0)) +
                     "/autoUpdate?version=" + std::to_string(BuildNumber) + "&hr=" + VersionText;
   openWebPage(url);
}

// --- script methods ----------------------------------------------------------------------------

ConsoleMethod(AutoUpdate, checkVersion, S32, 2, 2, "")
{
   // The script stands still until the server answers or a limit is reached; startCheck is the way
   // that does not wait.
   return object->checkVersion();
}

ConsoleMethod(AutoUpdate, downloadPatch, void, 2, 2, "")
{
   object->downloadPatch();
}

ConsoleMethod(AutoUpdate, launchBrowser, void, 2, 2, "")
{
   object->launchBrowser();
}

ConsoleMethod(AutoUpdate, trustPatch, bool, 4, 4, "")
{
   // The first two arguments are the method name and the object, so the file name is argv[2] and
   // the digest argv[3]. It has to be called before downloadPatch to count for that download.
   return object->trustPatch(argv[2], argv[3]);
}
} // namespace Thaumarchs::GameServer
