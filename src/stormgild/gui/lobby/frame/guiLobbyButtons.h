// The lobby's own buttons.
//
// GuiLobbyButton: a tab button of the lobby frame. Its owner frame shows
// the button's tab when it acts. While pressed (its tab is shown) or
// inactive it ignores the mouse: clicking the shown tab neither clicks nor
// selects. Waking loads its pictures but leaves its active state alone, so
// a tab the server switched off stays off through sleep and wake.
//
// GuiLobbyOpenBrowserButton ("GUI_L_OpenBrowserButton"): asks in a yes/no
// box whether to open the game's web page; yes sends the single sign-on
// request (type 38, flag set, empty text) and nothing more. The server
// answers with the page's address, which the connection controller checks
// (http or https only) and hands to the desktop's opener; no text of the
// server is ever given to a shell. It has no script class of its own.
//
// GuiOptionsButton opens the options dialog ("GUI_Options_Dialog();").
//
// GuiLogoffButton logs off, in this order: its own action, the scripts
// " GUI_Destroy_Lobby(); " and "endGameDisconnect2" (the lobby, this
// button with it, is gone after the first), the chat's log-out, the game
// server's log-out, and "loadLoginGui" back to the title screen.
#pragma once

#include "stormgild/gameserver/coupling/lobbyScreens.h"
#include "stormgild/gui/buttons/guiPressableButton.h"
#include "stormgild/gui/guiMessageBox.h"

namespace Thaumarchs
{
class GuiFrameLobby;

class GuiLobbyButton : public GuiPressableButton
{
public:
   typedef GuiPressableButton Parent;

   explicit GuiLobbyButton(GuiFrameLobby* ownerFrame = nullptr);
   DECLARE_CONOBJECT(GuiLobbyButton);

   GuiFrameLobby* getOwnerFrame() const;

   bool onWake() override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onAction() override;

protected:
   SimObjectPtr<GuiControl> mOwnerFrame; // a GuiFrameLobby
};

class GuiLobbyOpenBrowserButton : public GuiLobbyButton, public GameServer::BrowserButtonScreen
{
public:
   typedef GuiLobbyButton Parent;

   void onMouseUp(const GuiEventInfo& event) override;
   void onAction() override;
   // BrowserButtonScreen: the server switches the web page on or off.
   void setActive(bool active) override { GuiControl::setActive(active); }

   // The yes answer of the box: the single sign-on request.
   void requestSingleSignOn();
};

class GuiOptionsButton : public GuiPressableButton
{
public:
   typedef GuiPressableButton Parent;
   DECLARE_CONOBJECT(GuiOptionsButton);
   void onAction() override;
};

class GuiLogoffButton : public GuiPressableButton
{
public:
   typedef GuiPressableButton Parent;
   DECLARE_CONOBJECT(GuiLogoffButton);
   // Those of GuiPressableButton; the script namespace links under
   // GuiBitmapButtonCtrl (lobbyRegistrations.h).
   static void registerFields();
   void onAction() override;
};

// The yes/no box that asks whether to open the game's web page (not yet
// registered), and how it is shown: registered, its buttons captioned, on
// the first root frame.
GuiMessageBox* newWebPageBox();
void showWebPageBox(GuiMessageBox* box);
// The box's yes answer: the single sign-on request (type 38, flag set,
// empty text).
void requestWebPageSignOn();

// Asks in the box; yes runs confirmed on owner.
template <class Owner> void askToOpenWebPage(Owner* owner, void (Owner::*confirmed)())
{
   GuiMessageBox* box = newWebPageBox();
   box->mYesCallback.bind(owner, confirmed);
   showWebPageBox(box);
}
} // namespace Thaumarchs
