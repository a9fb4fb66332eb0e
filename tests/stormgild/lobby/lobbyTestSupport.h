// The setting of the lobby's tests: the connection controller against the
// stand-in game server (couplingTestSupport.h), a window of the size a test
// asks for (screenTestSupport.h), a data root in a temporary folder with
// the shipped phrases and a picture for the army headquarters' background,
// and the shipped lobby scripts (data/vexa/client/ui/lobby/lobby.cs), which
// build the lobby as the game does ("loadStartMatchGui2(1);"). The
// controller's stand-in management frame is gone: the scripts make the
// real one when a login asks for the customisation.
#pragma once

#include "../gameserver/couplingTestSupport.h"
#include "../screenTestSupport.h"

#include "core/resManager.h"
#include "platform/iTickable.h"
#include "gfx/bitmap/gBitmap.h"
#include "stormgild/gui/armyHq/managementFrame.h"
#include "stormgild/gui/lobby/guiFrameLobby.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace lobbyTest
{
using namespace couplingTest;
using namespace screenTest;
using namespace Thaumarchs;

const std::string kData = THAUM_FIXTURES "/../../data/vexa/";

inline std::string readText(const std::string& path)
{
   std::ifstream file(path, std::ios::binary);
   return std::string{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline std::string phrase(const char* key)
{
   return LanguageParser::getInstance()->findPhrase(key);
}

class LobbyTest : public CouplingTest
{
protected:
   void SetUp() override
   {
      CouplingTest::SetUp();
      mOldDir = std::filesystem::current_path();
      std::filesystem::current_path(mRoot.path());
      for (const char* language : {"en", "de"})
         copy(kData + "system/locale/locale_" + language + ".xml",
              std::string("vexa/system/locale/locale_") + language + ".xml");
      copy(THAUM_FIXTURES "/gui/border.png",
           "vexa/client/gui/lobby/images/armyhq/background.png");
      ResManager::create();
      ResourceManager->registerExtension(".png", constructBitmapPNG);
      const char* modPaths[] = {"vexa"};
      ResourceManager->setModPaths(1, modPaths);
      ASSERT_TRUE(LanguageParser::getInstance()->loadFile("vexa/system/locale/locale_en.xml"));
      Con::setVariable("$GUI::fontCacheDirectory", "vexa/fonts");
      Con::setVariable("$pref::Audio::EnableLobbyMusic", "0");
      if (SimObject* fake = Sim::findObject("ManagementFrame"))
         fake->deleteObject();
      window = std::make_unique<ScreenWindow>(screenSize());
      Con::evaluate(readText(kData + "client/ui/lobby/lobby.cs").c_str());
   }
   void TearDown() override
   {
      for (const char* name : {"GUI_Lobby", "ManagementFrame", "IslandMap", "PveIslandMap"})
         if (SimObject* object = Sim::findObject(name))
            object->deleteObject();
      window.reset();
      CouplingTest::TearDown();
      ResManager::destroy();
      std::filesystem::current_path(mOldDir);
   }

   virtual Point2I screenSize() const { return Point2I(800, 600); }

   void put(const std::string& to, const std::string& text)
   {
      std::filesystem::create_directories(std::filesystem::path(to).parent_path());
      writeFileText(to, text);
   }
   void copy(const std::string& from, const std::string& to)
   {
      std::filesystem::create_directories(std::filesystem::path(to).parent_path());
      std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
   }

   // The lobby as the scripts build and show it after a login.
   GuiFrameLobby* openLobby()
   {
      Con::evaluate("loadStartMatchGui2(1);");
      return findLobby();
   }
   static void closeLobby() { Con::evaluate("GUI_Destroy_Lobby();"); }
   // Runs the screen-change fade to its end: the picture faded out, the
   // frame drawn after that deletes it, the canvas is the lobby's alone.
   static void finishFade()
   {
      for (S32 tick = 0; tick <= FadeManager::ClearTicks; ++tick)
         ITickable::advanceTime(ITickable::TickMs);
      if (FadeManager* fade = shownFade())
         fade->onRender(Point2I(0, 0), RectI(Point2I(0, 0), fade->getExtent()));
      pumpUntil([] { return shownFade() == nullptr; });
   }

   // Sends the player's home-island data and waits until the controller
   // took them (the rating is the marker).
   void sendPatriaData(const std::string& fields, S32 rating)
   {
      server->command("send patria_data rating=" + std::to_string(rating) + " " + fields);
      ASSERT_TRUE(pumpUntil([rating] { return coupling()->getRating() == rating; }));
   }

   std::unique_ptr<ScreenWindow> window;
   TempDir mRoot;
   std::filesystem::path mOldDir;
};
} // namespace lobbyTest
