// The combat display's client test (combatHudClientTest.py) in two runs.
//
// The HUD run (tests/client/common/hudRun.cs; port.cs gives $hudPlayer):
// the stand-in's battle gives player 2 colours, victory points, a
// stronghold with offers and objectives (matchplayer.py --hud 2). The host
// builds the strongholds on its own datablocks. Player 2 watches its
// display and logs each change the test reads:
//   hud ready                  "GUI_Combat" with its main panel and victory bar,
//                              its fade-in gone
//   where panel X Y            the main panel's place on the screen
//   where objbutton X Y W H    the objectives button
//   objectives N SHOWN FLASH   the box's rows, whether it is shown, whether
//                              the objectives button flashes
//   where objectives X Y W H   the objectives box
//   training N X Y             the training overview's rows and its place
//   where stronghold X Y       the own stronghold's building on the screen
//                              (again on F7)
//   buildings SHOWN            the main panel's building background
//   offer X Y W H ACTIVE       the action field's first building offer ("offer
//                              none" without one)
//   queue X Y W H              the process queue's first button ("queue none")
//   minimap FILE               the minimap file the combat display shows
// The host hands player 2 the tactical location: once player 2's wave stands
// it starts the capture for player 2's first squad ("capturing ...").
//
// The mission (no $hudPlayer; common/gladeHost.cs): the client hosts the
// stand-in's mission on the glade. Once its squad stands it logs
//   mission ready BAR          "GUI_Combat" up; BAR: a victory bar exists
//   where panel X Y            the main panel's place
//   retreat boxes N            the message boxes open, on each change
//   where yes X Y W H          the open box's first (Yes) button
//   bubble SHOWN X Y W H       the speech bubble, on each change
//   fade STATE DRAWN AT        the bubble's fade state and whether it is drawn
//                              (getFadeState), on each change, AT the mission's
//                              clock (ms) since the dialogue line came
//   where speaker X Y          the speaking squad's leader on the screen
//   chat OPEN X Y              the battle chat (logged into the stand-in
//                              chat server), on each change

exec("./steps.cs");
exec("./cursorReport.cs");

// The players' strongholds (the host builds "StrongholdData<player id>"):
// makeBattleProps.py's house.
function combatHudStrongholds()
{
   for (%player = 1; %player <= 3; %player++)
      eval("datablock StrongholdData(StrongholdData" @ %player @ ") {" @
           " shapeFile = \"vexa/data/shapes/battle/building.dts\"; maxDamage = 1000;" @
           " defence = 10; boundingBox = \"8 8 6\"; };");
}

function OnStart()
{
   exec("./port.cs");
   if ($hudPlayer !$= "")
   {
      exec("./hudRun.cs");
      %next = "";
      if ($hudPlayer == 1)
      {
         combatHudStrongholds();
         %next = "combatHudCaptureAwait";
      }
      if ($hudPlayer == 2)
         %next = "combatHudAwait";
      return hudRunStart(%next);
   }
   exec("./gladeHost.cs");
   hostGlade("missionAwait");
}

function combatHudTell(%key, %line)
{
   if ($CombatHud::told[%key] $= %line)
      return;
   $CombatHud::told[%key] = %line;
   echo(%line);
}

// The first squad of the player's battle connection (on the host), or 0.
function combatHudSquadOf(%player)
{
   %connection = ThaumarchsConnection::getConnectionFromPlayerId(%player);
   if (!isObject(%connection) || !isObject(%connection.squads) || %connection.squads.getCount() == 0)
      return 0;
   return %connection.squads.getObject(0);
}

// --- the HUD run's host --------------------------------------------------------------------------

// The stand-in's tactical location (matchplayer.py's PVP_TACTICAL).
$CombatHud::tacticalPoint = 12;

function combatHudCaptureAwait()
{
   stepWait("isObject(combatHudSquadOf(2)) && combatHudSquadOf(2).getCount() > 0 && " @
            "isObject(combatHudTactical())", "combatHudCapture");
}

// The host's tactical location building (a building, 65536 its type mask,
// at the action point's place), or 0.
function combatHudTactical()
{
   %point = "AP" @ $CombatHud::tacticalPoint;
   if (!isObject(%point))
      return 0;
   initContainerRadiusSearch(%point.getPosition(), 20, 65536);
   while ((%found = containerSearchNext()) != 0)
      if (%found.isMemberOfClass("TacticalLocation"))
         return %found;
   return 0;
}

function combatHudCapture()
{
   %squad = combatHudSquadOf(2);
   %connection = ThaumarchsConnection::getConnectionFromPlayerId(2);
   echo("capturing " @ combatHudTactical().tryCapture(%connection, %squad));
}

// --- the HUD run's watched player ---------------------------------------------------------------

function combatHudAwait()
{
   // Once the display's fade-in has gone from the canvas.
   stepWait("isObject(GUI_Combat) && GUI_Combat.isAwake() && isObject(GUI_C_MainPanel) && " @
            "isObject(GUI_C_VictoryBar) && isObject(GUI_C_ObjectivesButton) && screenShows(PlayGui)",
            "combatHudReady");
}

function combatHudReady()
{
   GlobalActionMap.bindCmd(keyboard, "f7", "combatHudWhereStronghold(true);", "");
   echo("hud ready");
   echo("where panel " @ GUI_C_MainPanel.getGlobalPosition());
   echo("where objbutton " @ GUI_C_ObjectivesButton.getGlobalPosition() SPC
        GUI_C_ObjectivesButton.getExtent());
   combatHudWatch();
}

// The own stronghold's building among the connection's ghosts, or 0.
function combatHudStronghold()
{
   for (%i = 0; %i < ServerConnection.getCount(); %i++)
   {
      %object = ServerConnection.getObject(%i);
      if (%object.isMemberOfClass("ProtectionLocation") && %object.getOwnerId() == $hudPlayer)
         return %object;
   }
   return 0;
}

function combatHudWhereStronghold(%again)
{
   %building = combatHudStronghold();
   if (!isObject(%building))
      return;
   %at = PlayGui.project(%building.getWorldBoxCenter());
   %line = "where stronghold " @ mFloor(getWord(%at, 0)) SPC mFloor(getWord(%at, 1));
   if (%again)
      echo(%line);
   else
      combatHudTell("stronghold", %line);
}

function combatHudBuildingsShown()
{
   for (%i = 0; %i < GUI_C_MainPanel.getCount(); %i++)
   {
      %child = GUI_C_MainPanel.getObject(%i);
      if (%child.getClassName() $= "GuiBitmapCtrl" && strstr(%child.bitmap, "main_panel_buildings") >= 0)
         return %child.isVisible();
   }
   return 0;
}

function combatHudWatch()
{
   if (!isObject(GUI_Combat))
      return;
   combatHudTell("objectives", "objectives " @ stepsCount(GUI_C_Objectives, "GuiObjectivesObjective") SPC
                 GUI_C_Objectives.isVisible() SPC
                 (stepsCount(GUI_C_ObjectivesButton, "GuiBitmapAnimationOnce") > 0));
   combatHudTell("objbox", "where objectives " @ GUI_C_Objectives.getGlobalPosition() SPC
                 GUI_C_Objectives.getExtent());
   combatHudTell("training", "training " @ stepsCount(GUI_C_TrainingOverview, "GuiTrainingOverviewObject") SPC
                 GUI_C_TrainingOverview.getGlobalPosition());
   combatHudWhereStronghold(false);
   combatHudTell("buildings", "buildings " @ combatHudBuildingsShown());
   %offer = stepsControlOfClass(GUI_C_MainPanel, "GuiActionAvailableSquadsButton");
   combatHudTell("offer", "offer " @ (%offer ? %offer.getGlobalPosition() SPC %offer.getExtent() SPC
                                               %offer.isActive() : "none"));
   %queued = stepsControlOfClass(GUI_C_MainPanel, "GuiProcessQueueButton");
   combatHudTell("queue", "queue " @ (%queued && %queued.isVisible() ?
                                      %queued.getGlobalPosition() SPC %queued.getExtent() : "none"));
   combatHudTell("minimap", "minimap " @ battleMinimapFile());
   schedule(20, 0, "combatHudWatch");
}

// --- the mission the client hosts ---------------------------------------------------------------

function missionAwait()
{
   awaitAssembly("missionAwaitSquad");
}

function missionSquad()
{
   return combatHudSquadOf(1);
}

function missionAwaitSquad()
{
   stepWait("isObject(missionSquad()) && missionSquad().getCount() > 0 && isObject(GUI_Combat) && " @
            "GUI_Combat.isAwake() && isObject(GUI_C_MainPanel) && screenShows(PlayGui)", "missionReady");
}

// The mission's clock at the dialogue line: the bubble's age.
package CombatHudLines
{
   function clientCmdPrintSplash(%text, %option, %speaker, %position)
   {
      if (getSubStr(%text, 0, 1) $= "[")
         $CombatHud::lineAt = getSimTime();
      Parent::clientCmdPrintSplash(%text, %option, %speaker, %position);
   }
};

function missionReady()
{
   // Each frame 32 ms of the mission's clock, however long it takes, until
   // the bubble has faded in: its times are counted in frames of a known
   // length.
   stepsTickAFrame(true);
   activatePackage(CombatHudLines);
   echo("mission ready " @ isObject(GUI_C_VictoryBar));
   echo("where panel " @ GUI_C_MainPanel.getGlobalPosition());
   missionWatch();
}

function missionWatch()
{
   if (!isObject(GUI_Combat))
      return;
   %boxes = stepsCount(GUI_Combat, "GuiMessageBox");
   combatHudTell("boxes", "retreat boxes " @ %boxes);
   %box = stepsControlOfClass(GUI_Combat, "GuiMessageBox");
   %yes = %box ? stepsControlOfClass(%box, "GuiCallbackButton") : 0;
   if (%yes)
      combatHudTell("yes", "where yes " @ %yes.getGlobalPosition() SPC %yes.getExtent());
   if (isObject(GUI_C_CombatChat))
      combatHudTell("chat", "chat " @ GUI_C_CombatChat.isOpen() SPC GUI_C_CombatChat.getGlobalPosition());
   %bubble = stepsControlOfClass(GUI_C_SpeechBubbleFrame, "GuiSpeechBubble");
   if (%bubble)
   {
      combatHudTell("bubble", "bubble " @ %bubble.isVisible() SPC %bubble.getGlobalPosition() SPC
                    %bubble.getExtent());
      %leader = missionSquad().getObject(0);
      %at = PlayGui.project(%leader.getPosition());
      combatHudTell("speaker", "where speaker " @ mFloor(getWord(%at, 0)) SPC mFloor(getWord(%at, 1)));
      %fade = %bubble.getFadeState();
      if ($CombatHud::fade !$= %fade)
      {
         $CombatHud::fade = %fade;
         echo("fade " @ %fade SPC (getSimTime() - $CombatHud::lineAt));
         // Faded in: the clock runs free again for the pointer's steps.
         if (getWord(%fade, 0) == 2)
            stepsTickAFrame(false);
      }
   }
   schedule(20, 0, "missionWatch");
}
