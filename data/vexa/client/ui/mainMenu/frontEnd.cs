// The front end's script side: building and leaving the title screen, the
// terms-of-use check of the login, and the hooks by which the game-server
// connection ends a login (a lost connection, another protocol version, the
// server shutting down) or reports a match request. The lobby that follows
// a login is in ../lobby/lobby.cs.

// Builds the title screen once, names it "GUI_Mainmenu" and shows it.
function GUI_Build_Mainmenu()
{
   if (!isObject(GUI_Mainmenu))
      new GuiFrameMainmenu(GUI_Mainmenu)
      {
         profile = "gui_profile_default";
         horizSizing = "width";
         vertSizing = "height";
         position = "0 0";
         extent = Canvas.getExtent();
      };
   Canvas.setContent(GUI_Mainmenu);
}

// Back to the title screen (after a log-off, a lost connection or a failed
// home-island request): the login is over.
function loadLoginGui()
{
   leaveLogin();
   GUI_Build_Mainmenu();
}

// What a login kept for the lobby goes: the island scenes, the login flag.
function leaveLogin()
{
   clearLobbyModels();
   $ServerCoupling::loginOK = false;
}

// The login screen as other screens name it.
if (!isObject(LoginGui))
   new ScriptObject(LoginGui);

// The server asks the player to accept the terms of use (the title screen's
// terms button shows them): once the player agrees, the next login carries
// the acceptance.
function LoginGui::checkTermsOfUse(%this)
{
   MessageBoxYesNo2(LanguageParser::getPhrase("mainmenu_terms_accept_title"),
                    LanguageParser::getPhrase("mainmenu_terms_accept_text"),
                    "ServerCoupling::acceptTermsOfUse();", "");
}

// The connection is gone: the lobby goes with it (lobby.cs).
function LoginGui::disconnected(%this)
{
   GUI_Destroy_Lobby();
   loadLoginGui();
}

// The game server speaks another version of the protocol: the login ends
// with a message instead of its progress box.
function LoginGui::versionMismatch(%this)
{
   loadLoginGui();
   onLoginFailed(LanguageParser::getPhrase("network_loginfailed"),
                 LanguageParser::getPhrase("network_versionmismatch"));
}

// The game server announces that it shuts down: the lobby goes, back to the
// title screen, which says so.
function ServerCoupling::serverShutdown()
{
   GUI_Destroy_Lobby();
   loadLoginGui();
   onLoginFailed(LanguageParser::getPhrase("network_servershutdown_title"),
                 LanguageParser::getPhrase("network_servershutdown"));
}

// A match or mission was asked for; the server's match information follows.
// The start screens come later: until then the console says so.
function ServerCoupling::onMatchRequested()
{
   $ServerCoupling::MatchRequested = true;
   echo("A match was requested; waiting for the game server.");
}

function ServerCoupling::onMatchRequestCanceled()
{
   $ServerCoupling::MatchRequested = false;
   echo("The match request was cancelled.");
}

// The options screen of every other screen's options button: made once,
// named "GUI_Options" (the name tooltips look for), laid over the screen.
// It takes itself apart when the player saves or cancels.
function GUI_Options_Dialog()
{
   if (isObject(GUI_Options))
      return;
   new GuiFrameOptions(GUI_Options)
   {
      profile = "gui_profile_default";
      horizSizing = "width";
      vertSizing = "height";
      position = "0 0";
      extent = Canvas.getExtent();
   };
   Canvas.pushDialog(GUI_Options);
}
