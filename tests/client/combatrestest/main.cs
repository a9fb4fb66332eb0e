// The combat result screen's client test (combatResClientTest.py), in the
// HUD run (tests/client/common/hudRun.cs; port.cs gives $hudPlayer): the
// stand-in ends the battle on the test's word with player 2 the winner and
// sends every player the full combat resolution (matchplayer.py
// --resolution 2). Player 2, the watched one, logs what the test reads:
//   ready to win               its wave stands: the test may end the battle
//   results shown CLOCK        "GUI_CombatRes" filled, alone on the canvas;
//                              CLOCK: "stopped" when $combatResClock is set
//                              (the count-down then stands still, so that the
//                              test's clicks meet the frames it aims at),
//                              else "running"
//   where frame X Y W H        the gains frame
//   where timer X Y W H        the count-down
//   where alltognosis X Y W H  the gains frame's all-to-gnosis button
//   where next X Y W H         the gains frame's next button
//   rows N                     the gains frame's rows
//   where keep I X Y W H       row I's keep (middle) button
//   revival shown              the resurrection frame is the one shown
//                              (with the count-down stopped only)
//   where dead X Y W H         its first row's dead (right) button
//   where done X Y W H         its done button
//   lobby again                the finish took the player to the lobby
// and "check " lines for the comparison.

exec("./steps.cs");
exec("./cursorReport.cs");
exec("./combatRes.cs");
exec("vexa/client/ui/lobby/lobby.cs");

function OnStart()
{
   exec("./port.cs");
   exec("./hudRun.cs");
   hudRunStart($hudPlayer == 2 ? "combatResAwait" : "");
}

function combatResAwait()
{
   echo("ready to win");
   if ($combatResClock)
      combatResHoldClock();
   stepWait("combatResFilled()", "combatResShown");
}

function combatResShown()
{
   echo("results shown " @ ($combatResClock ? "stopped" : "running"));
   %gains = combatResFrame("GuiGainsFrame");
   echo("check frames " @ GUI_CombatRes.getCount() SPC %gains.isVisible() SPC
        combatResFrame("GuiPvpResurrectionFrame").isVisible());
   combatResWhere("frame", %gains);
   combatResWhere("timer", combatResTimer());
   combatResWhere("alltognosis", combatResButton(%gains, "combatres_gains_alltognosis"));
   combatResWhere("next", combatResButton(%gains, "combatres_next"));
   %rows = combatResRows(%gains, "GuiCResGainsObject");
   echo("rows " @ getWordCount(%rows));
   for (%i = 0; %i < getWordCount(%rows); %i++)
      combatResWhere("keep " @ %i, combatResRowButton(getWord(%rows, %i), "GuiCResButton", 1));
   if ($combatResClock)
      stepWait("combatResFrame(\"GuiPvpResurrectionFrame\").isVisible()", "combatResRevival");
   else
      combatResAwaitLobby();
}

function combatResRevival()
{
   echo("revival shown");
   %frame = combatResFrame("GuiPvpResurrectionFrame");
   %first = getWord(combatResRows(%frame, "GuiCResResurrectObject"), 0);
   combatResWhere("dead", combatResRowButton(%first, "GuiCResResurrectButton", 2));
   combatResWhere("done", combatResButton(%frame, "gui_done"));
   combatResAwaitLobby();
}

function combatResAwaitLobby()
{
   stepWait("isObject(GUI_Lobby) && GUI_Lobby.isAwake() && !isObject(GUI_CombatRes)",
            "combatResLobby");
}

function combatResLobby()
{
   echo("check lobby after the results " @ (Canvas.getContent() == GUI_Lobby.getId()));
   echo("lobby again");
}
