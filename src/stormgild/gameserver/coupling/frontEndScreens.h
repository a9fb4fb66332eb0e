// What the connection controller asks of the two front-end screens it calls
// directly during a login. The screens implement these interfaces: the
// title screen, registered as "GUI_Mainmenu", and the army management frame,
// registered as "ManagementFrame". The controller looks them up by name at
// each use (findMainMenu, findManagementFrame); a missing screen, or an
// object of that name that is not such a screen, is not told anything.
// Main thread only.
#pragma once

#include "console/sim.h"
#include "console/simObjects/simObject.h"
#include "platform/types.h"

#include <string>

namespace Thaumarchs::GameServer
{
class AccountRegistrationResponse;

class MainMenuScreen
{
public:
   virtual ~MainMenuScreen() = default;
   // Shows the login progress and calls the controller's login with the
   // typed name and password and $ServerCoupling::Port.
   virtual void sendLoginRequest() = 0;
   // The login was accepted; requiredQuest is the mission the player must
   // play (0 for none).
   virtual void onLoginOk(S32 requiredQuest) = 0;
   virtual void showMessageBox(const std::string& caption, const std::string& text) = 0;
   virtual void openCreatePatria(const std::string& text, const std::string& userName,
                                 const std::string& password) = 0;
   virtual void showCreatePatriaFailure(S32 code) = 0;
   // The server is full: the place in its queue and the seconds to wait
   // before logging in again.
   virtual void showQueuePosition(S32 position, S32 waitSeconds) = 0;
   // The server's verdict on an account registration.
   virtual void showAccountResult(const AccountRegistrationResponse& response) = 0;
};

class ManagementScreen
{
public:
   virtual ~ManagementScreen() = default;
   // Shows the hero's customisation; nameEntry: the player also names the
   // hero. The credentials stay with the controller, which sends the
   // customisation over its own login.
   virtual void openCustomization(bool nameEntry) = 0;
   virtual void showCustomizeResult(S32 code) = 0;
};

// The object registered as name when it is a Screen, else null.
template <class Screen>
Screen* findScreen(const char* name)
{
   return dynamic_cast<Screen*>(Sim::findObject(name));
}

MainMenuScreen* findMainMenu();
ManagementScreen* findManagementFrame();
} // namespace Thaumarchs::GameServer
