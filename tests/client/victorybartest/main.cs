// The battle screen's victory bar in the real client: made by script with
// the sides' colours and the points to win, and shot once it has drawn a
// few frames (the divider takes its place at the first). checkShot.py reads
// the background, both fills and the divider from the shot.

exec("./steps.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/gui/profiles.cs");
   new GuiControlProfile(VictoryBarTestScreen) { opaque = true; fillColor = "0 0 0 255"; };
   %screen = new GuiControl(VictoryBarScreen) { Profile = VictoryBarTestScreen; Extent = "800 600"; };
   %bar = new GuiVictoryBar(GUI_C_VictoryBar)
   {
      Profile = "gui_profile_default";
      Position = "100 0";
      Extent = "294 44";
   };
   %screen.add(%bar);
   Canvas.setContent(%screen);
   // The split stays the placeholders' (80 and 50 of 666) until the next
   // points arrive.
   %bar.setTeamColors("0.9 0.1 0.1", "0.1 0.2 0.9");
   %bar.setTotalPointsToWin(100);
   echo("check bar " @ %bar.getPosition() SPC %bar.getExtent());
   stepSettle(300, "takeShot", "victorybartest/shots/bar.png", "finish");
}

function takeShot(%file, %next)
{
   screenShot(%file);
   waitForFile(%file, %next);
}

function finish()
{
   echo("check shot " @ isFile("victorybartest/shots/bar.png"));
   quit();
}
