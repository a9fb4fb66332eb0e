// The front end's script side: building and leaving the title screen, the
// terms-of-use check of the login, the hooks the title screen calls on a
// successful login, and those by which the game-server connection ends a
// login (a lost connection, another protocol version, the server shutting
// down) or reports a match request.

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

// Back to the title screen (after a log-off or a failed home-island request).
function loadLoginGui()
{
   GUI_Build_Mainmenu();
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

function LoginGui::disconnected(%this)
{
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

// The game server announces that it shuts down: back to the title screen,
// which says so.
function ServerCoupling::serverShutdown()
{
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

// Leaving the title screen for the lobby after an accepted login. The lobby
// screens come later; until then the title screen stays and the console
// says where the player is.
function loadStartMatchGui2(%firstLogin)
{
   $StartMatchGui::FirstLogin = %firstLogin;
   echo("Logged in; the lobby would open now.");
}

function GUI_Destroy_Customization()
{
   if (isObject(GUI_L_ManagementFrame))
      GUI_L_ManagementFrame.delete();
}

function GUI_Options_Dialog()
{
   echo("The options dialog is not part of this client yet.");
}
