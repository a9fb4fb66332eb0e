// Runs beside the game's own scripts when runShMatchTest.py starts the
// client as ./run.sh does, with "-m:runshtest": it only tells the test what
// shows and where the controls it clicks lie; the test shoots the screen
// and clicks through the X server. Lines starting with "check " are read
// by the test:
//   check title                       the title screen (the test logs in)
//   check lobby W H                   the lobby; the online list follows
//   check unranked X Y W H            a player chosen: the battle button
//   check offer X Y W H | PX PY PW PH the match start window's box and play
//   check assembly X Y W H | SX SY SW SH  the assembly's frame and its start
//   check precautions X Y W H         the precautions screen's tab book
//   check precautions skip X Y W H    its skip button, active after the
//                                     identified targets' overlay
//   check battle                      the battle view holds the canvas
//   check squads OWN MOBS             the units of both sides, hosted here
//   check result TITLE | X Y W H | NX NY NW NH  the combat result screen
//                                     filled: its first (gains) frame, its
//                                     heading and next button; the
//                                     count-down is held still so that the
//                                     test's clicks meet the frames they aim at
//   check revival X Y W H             the resurrection frame after next: its
//                                     done button
//   check lobby again                 back in the lobby after done; the
//                                     client quits at the next F8
// and, while the battle runs (its combat display, runShHudWatch):
//   check hud selected N              F7 selected the player's own squads
//                                     ("GUI_C_SquadField" shows N buttons)
//   check chat at Y                   the open battle chat's place, on each
//                                     change (Return opened it)

exec("./steps.cs");
exec("./cursorReport.cs");
exec("./combatRes.cs");

function runShTitle()
{
   echo("check title");
   stepWait("screenShows(GUI_Lobby)", "runShLobby");
}

function runShLobby()
{
   echo("check lobby " @ Canvas.getExtent());
   stepWait("GUI_L_UnrankedButton.isActive()", "runShUnranked");
}

function runShUnranked()
{
   echo("check unranked " @ GUI_L_UnrankedButton.getGlobalPosition() SPC
        GUI_L_UnrankedButton.getExtent());
   stepWait("MatchStartWindow.isVisible()", "runShOffer");
}

// The window's box holds the heading, the versus word, play, refuse, ...
function runShOffer()
{
   %box = MatchStartWindow.getObject(1);
   %play = %box.getObject(2);
   echo("check offer " @ %box.getGlobalPosition() SPC %box.getExtent() @ " | " @
        %play.getGlobalPosition() SPC %play.getExtent());
   stepWait("isObject(GUI_Assembly) && Canvas.getContent() == GUI_Assembly.getId() && " @
            "isObject(ManagementFrame) && ManagementFrame.isAwake()", "runShAssembly");
}

// The assembly the match shows: its frame and the start button the test
// clicks; the battle view follows the start.
function runShAssembly()
{
   %start = stepsControlOfClass(ManagementFrame, "StartGameButton");
   echo("check assembly " @ ManagementFrame.getGlobalPosition() SPC ManagementFrame.getExtent() @
        " | " @ %start.getGlobalPosition() SPC %start.getExtent());
   stepWait("isObject(GUI_Precautions) && Canvas.getContent() == GUI_Precautions.getId() && " @
            "GUI_Precautions.isAwake()", "runShPrecautions");
}

// The precautions turn after the assembly: the test shoots the screen,
// then skips once the overlay has made the button active.
function runShPrecautions()
{
   echo("check precautions " @ GUI_P_Main.getGlobalPosition() SPC GUI_P_Main.getExtent());
   stepWait("isObject(GUI_P_SkipButton) && GUI_P_SkipButton.isActive()", "runShSkip");
}

function runShSkip()
{
   echo("check precautions skip " @ GUI_P_SkipButton.getGlobalPosition() SPC
        GUI_P_SkipButton.getExtent());
   stepWait("isObject(PlayGui) && Canvas.getContent() == PlayGui.getId()", "runShBattle");
}

function runShBattle()
{
   echo("check battle");
   runShHudWatch();
   stepWait("runShSide(false) > 0 && runShSide(true) > 0", "runShSquads");
}

// The units of the mobs' squads or of the players' this client hosts.
function runShSide(%mobs)
{
   %found = 0;
   for (%i = 0; isObject(MissionCleanup) && %i < MissionCleanup.getCount(); %i++)
   {
      %object = MissionCleanup.getObject(%i);
      if (%object.getClassName() $= (%mobs ? "MobSquad" : "Squad"))
         %found += %object.getCount();
   }
   return %found;
}

function runShSquads()
{
   echo("check squads " @ runShSide(false) SPC runShSide(true));
   combatResHoldClock();
   stepWait("combatResFilled()", "runShResult");
}

function runShResult()
{
   %frame = combatResFrame("GuiGainsFrame");
   %next = combatResButton(%frame, "combatres_next");
   echo("check result " @ combatResHeading(%frame) @ " | " @ %frame.getGlobalPosition() SPC
        %frame.getExtent() @ " | " @ %next.getGlobalPosition() SPC %next.getExtent());
   stepWait("combatResFrame(\"GuiPvpResurrectionFrame\").isVisible()", "runShRevival");
}

function runShRevival()
{
   %done = combatResButton(combatResFrame("GuiPvpResurrectionFrame"), "gui_done");
   echo("check revival " @ %done.getGlobalPosition() SPC %done.getExtent());
   stepWait("screenShows(GUI_Lobby)", "runShLobbyAgain");
}

// The client quits once the test has shot the lobby and asks where the
// cursor is (F8).
function runShLobbyAgain()
{
   echo("check lobby again");
   $RunSh::Asked = $CursorReport::Asked;
   stepWait("$CursorReport::Asked > $RunSh::Asked", "quit");
}

stepWait("screenShows(GUI_Mainmenu)", "runShTitle");



// --- the combat display while the battle runs -------------------------------------

// F7 selects the player's own squads, as a drag over them would.
function runShHudWatch()
{
   GlobalActionMap.bindCmd(keyboard, "f7", "runShSelectOwn();", "");
   runShHudTell();
}

function runShSelectOwn()
{
   %team = PlayGui.getLocalTeam();
   PlayGui.clearSelection();
   for (%i = 0; %i < ServerConnection.getCount(); %i++)
   {
      %squad = ServerConnection.getObject(%i);
      if (%squad.getClassName() $= "Squad" && %squad.getCount() > 0 &&
          %squad.getObject(0).getTeam() == %team)
         PlayGui.selectSquad(%squad);
   }
   PlayGui.refreshSelectionDisplay();
}

function runShHudOnce(%key, %line)
{
   if ($RunSh::told[%key] $= %line)
      return;
   $RunSh::told[%key] = %line;
   echo(%line);
}

// The squad buttons shown, and the open chat's place.
function runShHudTell()
{
   schedule(20, 0, "runShHudTell");
   if (!isObject(GUI_Combat))
      return;
   %buttons = stepsCount(GUI_C_SquadField, "GuiSquadButton");
   if (%buttons > 0)
      runShHudOnce("selected", "check hud selected " @ %buttons);
   if (isObject(GUI_C_CombatChat) && GUI_C_CombatChat.isOpen())
      runShHudOnce("chat", "check chat at " @ getWord(GUI_C_CombatChat.getPosition(), 1));
}
