// The lobby's script side: building and taking down the lobby frame after a
// login, leaving the game for the title screen, and the hero customisation
// screen the game server may ask for at a login.

// Builds the lobby once, names it "GUI_Lobby" and shows it. The frame builds
// its panes itself, for the canvas's size.
function GUI_Build_Lobby()
{
   if (!isObject(GUI_Lobby))
      new GuiFrameLobby(GUI_Lobby)
      {
         profile = "gui_profile_default";
         horizSizing = "width";
         vertSizing = "height";
         position = "0 0";
         extent = Canvas.getExtent();
      };
   Canvas.setContent(GUI_Lobby);
}

// Leaving the title screen for the lobby after an accepted login (and coming
// back to it after a battle).
function loadStartMatchGui2(%firstLogin)
{
   $StartMatchGui::FirstLogin = %firstLogin;
   GUI_Build_Lobby();
}

function GUI_Destroy_Lobby()
{
   if (isObject(GUI_Lobby))
      GUI_Lobby.delete();
}

// The script side of a game's end: a battle over, an offer refused or
// cancelled, or the player logging off. The lobby's island scenes and the
// login stay: the lobby may be on screen (an offer refused there) and the
// player still logged in (back to the lobby after a battle). What a log-off
// ends goes when the title screen comes back (leaveLogin, frontEnd.cs).
function endGameDisconnect2()
{
   $ServerCoupling::MatchRequested = false;
}

// The game server cancelled the match it offered: the lobby says why, in
// a box under the phrase "match_cancelled".
function ServerCoupling::onMatchCanceled(%reason)
{
   $ServerCoupling::MatchRequested = false;
   if (isObject(GUI_Lobby))
      GUI_Lobby.cancelMatch(%reason);
   else
      echo("The match was cancelled: " @ %reason);
}

// The hero customisation a login may ask for; the connection controller
// shows it.
function GUI_Build_Customization()
{
   if (isObject(ManagementFrame))
      return;
   new ManagementFrame(ManagementFrame)
   {
      profile = "gui_profile_default";
      ManagementType = "customization";
      horizSizing = "width";
      vertSizing = "height";
      position = "0 0";
      extent = Canvas.getExtent();
   };
}

function GUI_Destroy_Customization()
{
   if (isObject(ManagementFrame))
      ManagementFrame.delete();
}
