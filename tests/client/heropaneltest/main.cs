// A player of the HUD run (heroPanelClientTest.py; tests/client/common/
// hudRun.cs): player 2's battle shows the hero panel, which the test plays
// through the X server while the stand-in sends the panel's updates. Once
// the panel is on the screen the mod logs "panel ready", then watches it
// and logs each change the test reads:
//   where unit X Y              an own unit's body on the screen (again on F7)
//   tribute TEXT                the tribute's text
//   counter TEXT VISIBLE        the summon counter
//   rising TEXT Y               a spending's rising text and its height
//   where unlock X Y W H        the lock's message box: its first button
//   box closed                  the box gone again
//   potion VALUE                $activePotion

exec("./steps.cs");
exec("./cursorReport.cs");
exec("./hudRun.cs");
exec("./port.cs");

function OnStart()
{
   hudRunStart($hudPlayer == 2 ? "heroPanelAwait" : "");
}

function heroPanelAwait()
{
   stepWait("isObject(GUI_C_THPanel) && GUI_C_THPanel.isAwake()", "heroPanelReady");
}

function heroPanelReady()
{
   // The battle camera starts with the army at the bottom edge of the view,
   // under the combat display's main panel and its side tiles, which take
   // the clicks meant for the units; this run is about the hero panel, so
   // they go.
   if (isObject(GUI_C_MainPanel))
      GUI_C_MainPanel.setVisible(false);
   for (%i = 0; isObject(GUI_Combat) && %i < GUI_Combat.getCount(); %i++)
      if (strstr(GUI_Combat.getObject(%i).bitmap, "main_panel_extend") >= 0)
         GUI_Combat.getObject(%i).setVisible(false);
   GlobalActionMap.bindCmd(keyboard, "f7", "heroPanelUnit();", "");
   heroPanelUnit();
   echo("check panel at " @ GUI_C_THPanel.getPosition());
   echo("panel ready");
   heroPanelWatch();
}

// The own unit farthest right on the screen (clear of the panel), at the
// middle of its body.
function heroPanelUnit()
{
   %squad = hudRunOwnSquad();
   %best = "";
   for (%i = 0; %i < %squad.getCount(); %i++)
   {
      %unit = %squad.getObject(%i);
      %at = PlayGui.project(VectorAdd(%unit.getPosition(), "0 0 0.9"));
      if (%at !$= "" && (%best $= "" || getWord(%at, 0) > getWord(%best, 0)))
         %best = %at;
   }
   echo("where unit " @ mFloor(getWord(%best, 0)) SPC mFloor(getWord(%best, 1)));
}

// The front text of a drop-shadow caption (its last text child).
function heroPanelText(%caption)
{
   for (%i = %caption.getCount() - 1; %i >= 0; %i--)
      if (%caption.getObject(%i).isMemberOfClass("GuiMLTextCtrl"))
         return %caption.getObject(%i).getText();
   return "";
}

function heroPanelTell(%key, %line)
{
   if ($HeroPanel::told[%key] $= %line)
      return;
   $HeroPanel::told[%key] = %line;
   echo(%line);
}

function heroPanelWatch()
{
   if (!isObject(GUI_C_THPanel))
      return;
   for (%i = 0; %i < GUI_C_THPanel.getCount(); %i++)
   {
      %child = GUI_C_THPanel.getObject(%i);
      %class = %child.getClassName();
      if (%class $= "GuiDropshadowText" && getWord(%child.getPosition(), 1) == 67)
         heroPanelTell("tribute", "tribute " @ heroPanelText(%child));
      else if (%class $= "GuiDropshadowText")
         heroPanelTell("counter", "counter " @ heroPanelText(%child) SPC %child.isVisible());
      else if (%class $= "GuiPurchaseText")
         heroPanelTell("rising" @ %child, "rising " @ %child.getText() SPC
                       getWord(%child.getPosition(), 1));
   }
   %box = stepsControlOfClass(Canvas, "GuiMessageBox");
   if (%box)
   {
      %button = stepsControlOfClass(%box, "GuiCallbackButton");
      if (%button)
         heroPanelTell("unlock", "where unlock " @ %button.getGlobalPosition() SPC
                       %button.getExtent());
   }
   else if ($HeroPanel::told["unlock"] !$= "")
      heroPanelTell("unlock", "box closed");
   heroPanelTell("potion", "potion " @ $activePotion);
   schedule(20, 0, "heroPanelWatch");
}
