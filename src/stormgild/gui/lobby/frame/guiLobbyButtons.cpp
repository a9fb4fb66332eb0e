/*
 * Turns clicks on the lobby's buttons into a tab change, a web page question, the options dialog
 * or the log-off. A tab button keeps a weak link to its frame and lets selectTab do the switching;
 * the frame writes back the pressed state that onMouseDown tests. The web page button asks in a
 * box whose yes answer comes back to it and ends in requestWebPageSignOn. Actions may delete their
 * button, so a weak self pointer is tested where the button is used afterwards.
 */
#include "stormgild/gui/lobby/frame/guiLobbyButtons.h"

#include "stormgild/gui/assembly/assemblyExits.h"

#include "console/console.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/gameserver/coupling/loginMessages.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gui/guiMessageBox.h"
#include "stormgild/gui/lobby/frame/guiFrameLobby.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiLobbyButton);
IMPLEMENT_CONOBJECT(GuiOptionsButton);
IMPLEMENT_CONOBJECT(GuiLogoffButton);

// --- GuiLobbyButton ------------------------------------------------------------------------------

GuiLobbyButton::GuiLobbyButton(GuiFrameLobby* ownerFrame) : mOwnerFrame(ownerFrame) {}

// The cast relies on mOwnerFrame holding nothing but a GuiFrameLobby, as the constructor's
// parameter ensures. Null when no frame was given or it is gone.
GuiFrameLobby* GuiLobbyButton::getOwnerFrame() const
{
   return static_cast<GuiFrameLobby*>(mOwnerFrame.getObject());
}

// The button base's wake, skipping the bitmap button's, which would make
// the button active again.
bool GuiLobbyButton::onWake()
{
   SimObjectPtr<GuiLobbyButton> self = this;
   if (!GuiButtonBaseCtrl::onWake() || !self)
      return false;
   // The skipped wake would have loaded the pictures, so it is done here.
   setBitmap(mBitmapName);
   return true;
}

void GuiLobbyButton::onMouseDown(const GuiEventInfo& event)
{
   if (mPressed || !mActive)
      return;
   Parent::onMouseDown(event);
}

void GuiLobbyButton::onAction()
{
   if (!mActive)
      return;
   SimObjectPtr<GuiLobbyButton> self = this;
   // The tab is switched first, so the button's own command already finds it shown.
   if (GuiFrameLobby* frame = getOwnerFrame())
      frame->selectTab(this);
   if (self)
      GuiButtonBaseCtrl::onAction();
}

// --- GuiLobbyOpenBrowserButton -------------------------------------------------------------------

void GuiLobbyOpenBrowserButton::onMouseUp(const GuiEventInfo& event)
{
   // The server may switch the button off between press and release, so the release is tested too.
   if (mPressed || !mActive)
      return;
   GuiPressableButton::onMouseUp(event);
}

void GuiLobbyOpenBrowserButton::onAction()
{
   if (!mActive)
      return;
   SimObjectPtr<GuiLobbyOpenBrowserButton> self = this;
   Parent::onAction();
   if (!self)
      return;
   askToOpenWebPage(this, &GuiLobbyOpenBrowserButton::requestSingleSignOn);
}

void GuiLobbyOpenBrowserButton::requestSingleSignOn()
{
   requestWebPageSignOn();
}

// Left unregistered so that askToOpenWebPage can bind the yes answer before the box appears.
GuiMessageBox* newWebPageBox()
{
   return new GuiMessageBox(screenPhrase("lobby_openbrowser_title"),
                            screenPhrase("lobby_openbrowser_text"), GuiMessageBox::TypeQuestion,
                            "", "");
}

// Takes the box over: if registering fails it is deleted, and the caller's pointer must not be
// used again.
void showWebPageBox(GuiMessageBox* box)
{
   SimObjectPtr<GuiMessageBox> shown = registerOrDelete(box);
   if (!shown)
      return;
   shown->setOkText(screenPhrase("lobby_openbrowser_yesbutton"));
   shown->setNoText(screenPhrase("lobby_openbrowser_nobutton"));
   if (shown)
      shown->attachToScreen();
}

void requestWebPageSignOn()
{
   GameServer::ServerCoupling::getInstance()->sendMessage(GameServer::SingleSignOnMessage(true, ""));
}

// --- GuiOptionsButton and GuiLogoffButton --------------------------------------------------------

void GuiOptionsButton::onAction()
{
   if (!mActive)
      return;
   // The dialog's script may delete the button, whose own action is then skipped.
   SimObjectPtr<GuiOptionsButton> self = this;
   Con::evaluatef("GUI_Options_Dialog();");
   if (self)
      GuiButtonBaseCtrl::onAction();
}

// The scripts delete the lobby and this button with it: nothing of the
// button is touched after its own action, and the log-off goes on whatever
// the scripts did.
void GuiLogoffButton::onAction()
{
   if (!mActive)
      return;
   GuiButtonBaseCtrl::onAction();
   leaveGameServer();
}
} // namespace Thaumarchs
