// Player 2 of the precautions duel (precautionsClientTest.py): connects to
// the stand-in, which sends the match and the precautions turn, and tells
// the test where the screen's parts lie and what they show; the test shoots
// the screen and clicks through the X server. Lines:
//   precautions shown                 the screen holds the canvas, the
//                                     local player's countdown shows
//   where field N X Y W H             the local (0) and the rival's (1) field
//   where badge X Y W H               the detection badge
//   where precaution X Y W H          the units page's first precaution
//   where target X Y W H              the units page's first enemy target
//   where perform X Y W H             the perform button, once skip is
//                                     active (the identified targets'
//                                     overlay gone)
//   points TEXT                       the points bar's text
//   settled                           60 frames drawn after the F9 key
//   enemy log N | X Y W H SHOWN ...   the rival's log entries, top first

exec("./steps.cs");
exec("./cursorReport.cs");
exec("./port.cs");

function OnStart()
{
   $pref::Video::resolution = $precautionsSize SPC "32";
   $pref::Video::fullScreen = false;
   createCanvas("Thaumarchs");
   exec("vexa/client/gui/profiles.cs");
   exec("vexa/client/gui/kitProfiles.cs");
   exec("vexa/client/gui/armyHqProfiles.cs");
   exec("vexa/client/ui/precautions/precautions.cs");
   $Pref::Server::Password = "";
   // No login: the stand-in sends its match to the bare connection.
   $Pref::MatchServer::LoginTimeout = 600000;
   ServerCoupling::connect();
   stepWait("isObject(GUI_Precautions) && Canvas.getContent() == GUI_Precautions.getId() && " @
            "GUI_Precautions.isAwake() && precautionsField(1) != 0 && precautionsOnTurn()",
            "precautionsShown");
   stepsQuitAtLimit("the precautions run's steps");
   GlobalActionMap.bindCmd(keyboard, "f9", "stepsAfterFrames(60, \"precautionsSettled\");", "");
}

function precautionsSettled()
{
   echo("settled");
}

// The screen's N-th player field (0 the local player's).
function precautionsField(%n)
{
   for (%i = 0; isObject(GUI_Precautions) && %i < GUI_Precautions.getCount(); %i++)
   {
      %child = GUI_Precautions.getObject(%i);
      if (%child.getClassName() $= "GuiPlayerField" && %n-- < 0)
         return %child;
   }
   return 0;
}

// The local field's countdown shows: the turn has started.
function precautionsOnTurn()
{
   %countdown = stepsControlOfClass(precautionsField(0), "GuiDropshadowText");
   return %countdown != 0 && %countdown.isVisible();
}

function precautionsWhere(%name, %control)
{
   echo("where " @ %name SPC %control.getGlobalPosition() SPC %control.getExtent());
}

function precautionsShown()
{
   for (%n = 0; %n < 2; %n++)
      precautionsWhere("field" SPC %n, precautionsField(%n));
   precautionsWhere("badge", stepsControlOfClass(GUI_Precautions, "GuiDetectProbability"));
   echo("precautions shown");
   precautionsWatch();
   stepWait("isObject(GUI_P_SkipButton) && GUI_P_SkipButton.isActive()",
            "precautionsActive");
}

function precautionsActive()
{
   precautionsWhere("precaution", stepsControlOfClass(GUI_P_Main, "GuiYourPrecautionsButton"));
   precautionsWhere("target", stepsControlOfClass(stepsControlOfClass(GUI_P_Main,
      "GuiEnemyTargetsButtonContainer"), "GuiPrecautionsButton"));
   precautionsWhere("perform", GUI_P_PerformButton);
}

function precautionsTell(%key, %line)
{
   if ($Precautions::told[%key] $= %line)
      return;
   $Precautions::told[%key] = %line;
   echo(%line);
}

function precautionsEntries(%group)
{
   %found = "";
   for (%i = 0; %i < %group.getCount(); %i++)
   {
      %child = %group.getObject(%i);
      if (%child.getClassName() $= "GuiPrecautionsLossContainer")
      {
         %found = %found @ " | " @ %child.getGlobalPosition() SPC %child.getExtent() SPC
                  %child.isVisible();
         $Precautions::entries++;
      }
      else
         %found = %found @ precautionsEntries(%child);
   }
   return %found;
}

function precautionsWatch()
{
   if (!isObject(GUI_Precautions))
      return;
   if (isObject(GUI_P_PointsProgress))
   {
      %text = stepsControlOfClass(GUI_P_PointsProgress, "GuiMLTextCtrl");
      if (%text)
         precautionsTell("points", "points " @ %text.getText());
   }
   $Precautions::entries = 0;
   %entries = precautionsEntries(precautionsField(1));
   precautionsTell("enemy", "enemy log " @ $Precautions::entries @ %entries);
   schedule(20, 0, "precautionsWatch");
}
