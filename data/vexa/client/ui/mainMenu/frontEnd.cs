// The front end's script side: building and leaving the title screen and
// the terms-of-use check of the login (the lobby that follows a login is in
// ../lobby/lobby.cs).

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

// The connection is gone: the lobby goes with it (lobby.cs).
function LoginGui::disconnected(%this)
{
   GUI_Destroy_Lobby();
   loadLoginGui();
}

function GUI_Options_Dialog()
{
   echo("The options dialog is not part of this client yet.");
}
