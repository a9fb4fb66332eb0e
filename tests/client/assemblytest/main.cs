// A client at the assembly of the single-player mission Glade
// (assemblyClientTest.py drives it): once the mission is hosted ("view
// ready") the test's stand-in game server opens the assembly with squads
// of types 5 and 9; the assembly's own frame shows them, the saved
// expedition "5 5 9" fills the deployed slots, and the start button's
// centre is told ("where start x y") for the test's shot and its two
// clicks through the X server. F9, pressed after the clicks, surrenders:
// the surrender reaches the stand-in after every set-up the clicks sent.
// F10 then makes a quest required, and a click on retreat logs out.

exec("./gladeHost.cs");
exec("vexa/client/ui/lobby/lobby.cs");
exec("vexa/client/ui/assembly/assembly.cs");

function OnStart()
{
   hostGlade("viewReady");
}

GlobalActionMap.bindCmd(keyboard, "f9", "ServerCoupling::getMatch().surrender();", "");
// F10: a quest is required, so the retreat leaves the game server.
GlobalActionMap.bindCmd(keyboard, "f10", "ServerCoupling::setRequiredQuest(3);", "");

function viewReady()
{
   echo("view ready");
}

function loadAssembly()
{
   $Pref::Assembly::defaultExpedition = "5 5 9";
   openAssemblyFrame();
   Canvas.cursorOn();
   stepsAfterFrames(3, "tellStart");
}

function tellStart()
{
   for (%i = 0; %i < AssemblyFrame.getCount(); %i++)
   {
      %child = AssemblyFrame.getObject(%i);
      %class = %child.getClassName();
      if (%class $= "GuiAssemblyStartButton" || %class $= "GuiAssemblyRetreatButton")
      {
         %at = %child.getGlobalPosition();
         %size = %child.getExtent();
         echo("where " @ (%class $= "GuiAssemblyStartButton" ? "start " : "retreat ") @
              (getWord(%at, 0) + mFloor(getWord(%size, 0) / 2)) SPC
              (getWord(%at, 1) + mFloor(getWord(%size, 1) / 2)));
      }
   }
   echo("where deployed " @ AssemblyDeployedFrame.getGlobalPosition() SPC AssemblyDeployedFrame.getExtent());
   echo("canvas " @ Canvas.getExtent());
   echo("assembly shown");
}
