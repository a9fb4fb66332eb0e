#include "stormgild/demoGame.h"

#include "console/console.h"
#include "console/telnetConsole.h"
#include "console/telnetDebugger.h"
#include "core/resManager.h"
#include "game/gameMain.h"
#include "platform/platformMessageBox.h"
#include "platform/platformNet.h"
#include "platform/platformTimer.h"
#include "platform/platformWindow.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/gameScriptFunctions.h"
#include "stormgild/gameserver/coupling/connectionTest.h"
#include "stormgild/gameserver/coupling/crashReporter.h"
#include "stormgild/gameserver/wire/netInterface.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/utility/fileLogging.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/settingsManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Thaumarchs
{
namespace
{
const char* const kDefaultsFile = "vexa/system/defaults/preferences_default.xml";

// The user's cache folder ($XDG_CACHE_HOME, else ~/.cache) for what the
// client can make again but need not: the linked GL programs of earlier
// runs. Empty (nothing kept) without either.
std::string programCacheFolder()
{
   if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
      return std::string(cache) + "/thaumarchs/programs";
   if (const char* home = std::getenv("HOME"); home && home[0] == '/')
      return std::string(home) + "/.cache/thaumarchs/programs";
   return std::string();
}
} // namespace

// Sleeps 1 ms while the pass took less than the frame time of the limit.
bool DemoGame::limitFrameRate(U32& lastPassEnd)
{
   U32 limit = getFpsLimit();
   if (limit == 0)
      return false;
   F32 frameMs = 1000.0f / F32(limit);
   bool early = frameMs - F32(Platform::getTickCount() - lastPassEnd) > 0.0f;
   if (early)
      Platform::sleep(1);
   lastPassEnd = Platform::getTickCount();
   return early;
}

// The phrase file of the chosen language, or the English one.
void DemoGame::loadLocalisation(const std::string& language)
{
   auto phrases = LanguageParser::getInstance();
   if (!phrases->loadLanguage("vexa/system/locale/language", "vexa/system/locale/locale",
                              language))
      phrases->loadFile("vexa/system/locale/locale_en.xml");
}

// The defaults, the language's defaults, the overrides capturing what those
// two set, then the player's file (after which the overrides restore their
// settings), and the paths the options screens and the shutdown save with.
void DemoGame::loadSettings(const std::string& preferencesFile)
{
   auto networkOverride = std::make_shared<NetworkSettingsOverride>();
   auto lightingOverride = std::make_shared<SettingsOverride>("");
   lightingOverride->addSetting("lightmanager::lxusedrlhighdynamicrange");

   auto settings = SettingsManager::getInstance();
   settings->load(kDefaultsFile);
   settings->loadAndApply("vexa/system/defaults/preferences_" +
                          LanguageParser::getInstance()->getLanguage() + ".xml");
   settings->addOverride(networkOverride);
   settings->addOverride(lightingOverride);
   settings->loadAndApply(preferencesFile);
   settings->setUserPath(preferencesFile);
   settings->setDefaultsPath(kDefaultsFile);
}

void DemoGame::saveSettings(const std::string& preferencesFile)
{
   SettingsManager::getInstance()->save(preferencesFile);
}

std::string DemoGame::parsePreferencesFile(S32 argc, const char** argv)
{
   static const std::string option = "preferences=";
   static const std::string folder = "vexa/system/";
   std::string file = kPreferencesFile;
   for (S32 i = 0; i < argc; ++i)
   {
      const std::string argument = argv[i];
      if (argument.rfind(option, 0) != 0)
         continue;
      const std::string path = argument.substr(option.size());
      bool plain = path.size() > folder.size() + 4 && path.rfind(folder, 0) == 0 &&
                   path.compare(path.size() - 4, 4, ".xml") == 0;
      for (size_t start = 0; plain && start <= path.size();)
      {
         size_t end = path.find('/', start);
         if (end == std::string::npos)
            end = path.size();
         const std::string part = path.substr(start, end - start);
         plain = !part.empty() && part != "." && part != ".." &&
                 part.find('\\') == std::string::npos;
         start = end + 1;
      }
      if (plain)
         file = path;
      else
         Con::warnf("Ignoring \"%s\": the preferences file must lie under %s and end in .xml.",
                    argument.c_str(), folder.c_str());
   }
   return file;
}

std::string DemoGame::parseLanguage(S32 argc, const char** argv)
{
   std::string language;
   for (S32 i = 0; i < argc; ++i)
   {
      if (std::strcmp(argv[i], "language=en") == 0)
         language = "en";
      else if (std::strcmp(argv[i], "language=de") == 0)
         language = "de";
   }
   return language;
}

S32 DemoGame::main(S32 argc, const char** argv)
{
   // The game's net interface becomes GNet for as long as the game runs.
   static NetInterface netInterface;
   // A dump holds the game object and the net interface.
   CrashReporter::install(this, sizeof(*this), &netInterface, sizeof(netInterface));
   if (!initLibraries())
      return 0;
   // The game's trace categories decide, through their switches, which
   // console messages of categories 5 to 13 are shown and logged.
   installGameLogFilter();
   Con::setVariable("$GFX::programCacheFolder", programCacheFolder().c_str());
   std::string language = parseLanguage(argc, argv);
   const char* modPaths[] = {"common", "vexa"};
   ResManager::get()->setModPaths(2, modPaths);
   loadLocalisation(language);
   const std::string preferencesFile = parsePreferencesFile(argc, argv);
   loadSettings(preferencesFile);
   SoundManager::getInstance()->load("vexa/data/soundfiles.xml");
   publishArguments(argc, argv);

   setConnectionTestHandler(runConnectionTest);
   if (!initGame(argc, argv))
   {
      Platform::messageBoxOK("Error", "Failed to initialize game, shutting down.");
      shutdownGame();
      shutdownLibraries();
      return 0;
   }
   runMainLoop();
   // The connection thread ends before the simulation it posts to.
   GameServer::ServerCoupling::destroyInstance();
   saveSettings(preferencesFile);
   SoundManager::getInstance()->clear();
   shutdownGame();
   shutdownLibraries();
   return 0;
}

void DemoGame::runMainLoop()
{
   U32 lastPassEnd = Platform::getTickCount();
   while (isRunning())
   {
      processJournal();
      Net::process();
      // The remote consoles' steps: accept clients, read their lines.
      if (TelConsole)
         TelConsole->process();
      if (TelDebugger)
         TelDebugger->process();
      Platform::process();
      TimeManager::process();
      processFrame();
      CrashReporter::prepareReport();
      limitFrameRate(lastPassEnd);
   }
}

void DemoGame::handleQuitEvent(const QuitEvent&)
{
   setRunning(false);
}

void DemoGame::handleTimeEvent(const TimeEvent& event)
{
   processTimeEvent(event);
}

void DemoGame::handleInputEvent(const InputEvent& event)
{
   processInputEvent(event);
}

void DemoGame::handleMouseMoveEvent(const MouseMoveEvent& event)
{
   processMouseMoveEvent(event);
}

void DemoGame::refreshWindow()
{
   processRefreshWindow();
}

void DemoGame::handlePacketReceiveEvent(const PacketReceiveEvent& event)
{
   processPacketReceiveEvent(event);
}

void DemoGame::handleConsoleEvent(const ConsoleEvent& event)
{
   processConsoleEvent(event);
}

void DemoGame::handleConnectedAcceptEvent(const ConnectedAcceptEvent& event)
{
   processConnectedAcceptEvent(event);
}

void DemoGame::handleConnectedReceiveEvent(const ConnectedReceiveEvent& event)
{
   processConnectedReceiveEvent(event);
}

void DemoGame::handleConnectedNotifyEvent(const ConnectedNotifyEvent& event)
{
   processConnectedNotifyEvent(event);
}

// The one game object of the process, constructed before main() runs.
static DemoGame sGame;
} // namespace Thaumarchs
