// The combat result screen "GUI_CombatRes" as the client tests' mods see
// it (exec'd after steps.cs): whether it is filled, its frames, buttons and
// rows, found by class and caption (the screen names none of them), and
// their places on the screen.

// The screen with its frames and count-down, on top of the canvas (the
// fade from the battle gone).
function combatResFilled()
{
   return isObject(GUI_CombatRes) && GUI_CombatRes.getClassName() $= "GuiFrameCombatRes" &&
          GUI_CombatRes.isAwake() && combatResTimer() != 0 &&
          Canvas.getObject(Canvas.getCount() - 1) == GUI_CombatRes.getId();
}

function combatResTimer()
{
   return stepsControlOfClass(GUI_CombatRes, "GuiCombatResTimer");
}

// The screen's frame of the class, or 0.
function combatResFrame(%class)
{
   for (%i = 0; isObject(GUI_CombatRes) && %i < GUI_CombatRes.getCount(); %i++)
      if (GUI_CombatRes.getObject(%i).getClassName() $= %class)
         return GUI_CombatRes.getObject(%i);
   return 0;
}

// The frame's button whose caption holds the phrase, or 0.
function combatResButton(%frame, %phrase)
{
   %caption = LanguageParser::getPhrase(%phrase);
   for (%i = 0; %i < %frame.getCount(); %i++)
   {
      %child = %frame.getObject(%i);
      if (%child.getClassName() $= "GuiCallbackButton" && %child.getCount() > 0 &&
          strstr(%child.getObject(0).getText(), %caption) >= 0)
         return %child;
   }
   return 0;
}

// The frame's rows, space-separated, in their order.
function combatResRows(%frame, %class)
{
   %rows = "";
   %container = stepsControlOfClass(%frame, "GuiCResObjectContainer");
   %first = stepsControlOfClass(%container, %class);
   if (!%first)
      return "";
   %parent = %first.getParent();
   for (%i = 0; %i < %parent.getCount(); %i++)
      if (%parent.getObject(%i).getClassName() $= %class)
         %rows = trim(%rows SPC %parent.getObject(%i));
   return %rows;
}

// The row's button of the position (0 left, 1 middle, 2 right).
function combatResRowButton(%row, %class, %which)
{
   %found = 0;
   for (%i = 0; %i < %row.getCount(); %i++)
      if (%row.getObject(%i).getClassName() $= %class && %found++ == %which + 1)
         return %row.getObject(%i);
   return 0;
}

function combatResWhere(%name, %control)
{
   echo("where " @ %name SPC %control.getGlobalPosition() SPC %control.getExtent());
}

// Holds the count-down still once it has counted its first tick (it shows
// its seconds and its disc from then on): the test's clicks then meet the
// frames they aim at however slowly the machine draws. Polls every 10 ms of
// simulated time until then.
function combatResHoldClock()
{
   %timer = isObject(GUI_CombatRes) ? combatResTimer() : 0;
   %text = %timer ? stepsControlOfClass(%timer, "GuiMLTextCtrl") : 0;
   if (%text && %text.getText() !$= "")
      return %timer.setProcessTicks(false);
   schedule(10, 0, "combatResHoldClock");
}

// The frame's heading (its first text) without its markup.
function combatResHeading(%frame)
{
   for (%i = 0; %i < %frame.getCount(); %i++)
      if (%frame.getObject(%i).getClassName() $= "GuiMLTextCtrl")
      {
         %text = %frame.getObject(%i).getText();
         return getSubStr(%text, strpos(%text, ">") + 1, 1000);
      }
   return "";
}
