// The setting of the lobby's tests: the connection controller against the
// stand-in game server (couplingTestSupport.h), an 800 x 600 window and a
// data root with the shipped phrases (screenTestSupport.h) and a picture
// for the army headquarters' background, and the shipped lobby scripts
// (data/vexa/client/ui/lobby/lobby.cs), which build the lobby as the game
// does ("loadStartMatchGui2(1);"). The controller's stand-in management
// frame is gone: the scripts make the real one when a login asks for the
// customisation.
#pragma once

#include "../gameserver/couplingTestSupport.h"
#include "../screenTestSupport.h"

#include "platform/iTickable.h"
#include "stormgild/gameserver/wire/simpleMessages.h"
#include "stormgild/gui/armyHq/managementFrame.h"
#include "stormgild/gui/lobby/frame/guiFrameLobby.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace lobbyTest
{
using namespace couplingTest;
using namespace screenTest;
using namespace Thaumarchs;

inline std::string readText(const std::string& path)
{
   std::ifstream file(path, std::ios::binary);
   return std::string{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class LobbyTest : public CouplingTest
{
protected:
   void SetUp() override
   {
      CouplingTest::SetUp();
      data = std::make_unique<ScreenDataRoot>();
      ScreenDataRoot::copy(THAUM_FIXTURES "/gui/border.png",
                           "vexa/client/gui/lobby/images/armyhq/background.png");
      ScreenDataRoot::rescan();
      Con::setVariable("$pref::Audio::EnableLobbyMusic", "0");
      if (SimObject* fake = Sim::findObject("ManagementFrame"))
         fake->deleteObject();
      window = std::make_unique<ScreenWindow>();
      Con::evaluate(readText(ScreenDataRoot::Shipped + "client/ui/lobby/lobby.cs").c_str());
   }
   void TearDown() override
   {
      for (const char* name : {"GUI_Lobby", "ManagementFrame", "IslandMap", "PveIslandMap"})
         if (SimObject* object = Sim::findObject(name))
            object->deleteObject();
      window.reset();
      CouplingTest::TearDown();
      data.reset();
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

   // The frames of type ("FRAME <type> <hex body>") the client sent and no
   // waitFor took yet. A marker frame follows them, a player information
   // request for an id no test uses, and the stand-in server reports the
   // frames in the order they came: once the marker's line is there, so is
   // every earlier frame's, however slow the machine. Needs the connection.
   std::vector<std::string> framesSentSoFar(const std::string& type)
   {
      static const std::string markerFrame = "FRAME 21 00999999";
      coupling()->sendMessage(GameServer::PlayerInfoRequestMessage(0x00999999));
      std::vector<std::string> frames;
      if (server->waitFor(markerFrame, pump) != markerFrame)
      {
         ADD_FAILURE() << "the marker frame never reached the stand-in server";
         return frames;
      }
      const std::string prefix = "FRAME " + type + " ";
      for (std::string frame = server->waitFor(prefix, nullptr, 0); !frame.empty();
           frame = server->waitFor(prefix, nullptr, 0))
         frames.push_back(frame);
      return frames;
   }

   std::unique_ptr<ScreenDataRoot> data;
   std::unique_ptr<ScreenWindow> window;
};
} // namespace lobbyTest
