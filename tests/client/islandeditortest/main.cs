// Runs beside the game's own scripts when islandEditorClientTest.py starts
// the client with "--islands" and "-m:islandeditortest" in a fresh working
// folder. Once the island connections editor shows, the mod answers every
// Yes/No box with Yes and tells where its panel lies and where the Open and
// Save buttons are ("check panel <x> <y> <width> <height>", "check open
// <x> <y>", "check save <x> <y>"). The test clicks through the X server;
// F7 asks where the canvas's cursor is (cursorReport.cs; F8 is the
// editor's own key), F9 asks where the island's territories are drawn
// ("check territory <id> <x> <y>" for each territory 1 to
// $IslandTest::Joints whose joint $IslandTest::Joint[id] joints.cs gives,
// written by the test, once two readings agree; then "check territories told"),
// F12 quits (the editor saves its autosave file as it closes). The tooltip
// is told with the territories and on F7 ("check tooltip <x> <y> <width>
// <height> <visible>").

exec("./steps.cs");
exec("./cursorReport.cs");
exec("./joints.cs");

GlobalActionMap.unbind(keyboard, "f8");
GlobalActionMap.bindCmd(keyboard, "f7", "cursorReportAsk(); islandTestTellTooltip();", "");
GlobalActionMap.bindCmd(keyboard, "f9", "islandTestTellTerritories();", "");
GlobalActionMap.bindCmd(keyboard, "f12", "quit();", "");

package IslandEditorTest
{
   function startIslandTool()
   {
      %shown = Parent::startIslandTool();
      if (%shown)
         stepWait("screenShows(GUI_Mainmenu)", "islandTestShown");
      else
         echo("check no editor");
      return %shown;
   }
};
activatePackage(IslandEditorTest);

function islandTestShown()
{
   $Platform::messageBoxAnswer = "Yes";
   echo("check panel " @ GUI_I_IslandCp.getGlobalPosition() SPC GUI_I_IslandCp.getExtent());
   echo("check open " @ GUI_I_LoadIslandButton.getGlobalCenter());
   echo("check save " @ GUI_I_SaveButton.getGlobalCenter());
}

// The editor's 3D view (the lobby's view, whose scripts know it by its
// engine class).
function islandTestView()
{
   return stepsControlOfClass(GUI_Mainmenu, "EditTSCtrl");
}

function islandTestTellTooltip()
{
   %tip = stepsControlOfClass(GUI_Mainmenu, "GuiTerritoryTooltip");
   if (%tip)
      echo("check tooltip " @ %tip.getGlobalPosition() SPC %tip.getExtent() SPC %tip.isVisible());
}

// Where each joint is drawn: a field "id x y" for each.
function islandTestPlaces()
{
   %view = islandTestView();
   %places = "";
   for (%id = 1; %id <= $IslandTest::Joints; %id++)
   {
      %at = %view.project($IslandTest::Joint[%id]);
      if (%at !$= "")
         %places = %places @ %id SPC mFloor(getWord(%at, 0)) SPC mFloor(getWord(%at, 1)) @ "\t";
   }
   return %places;
}

// The places are told once two readings a fifth of a second and two frames
// apart agree (the orbit camera's start swing has died down by then).
function islandTestTellTerritories()
{
   %places = islandTestPlaces();
   if (%places $= "" || %places !$= $IslandTest::Places)
   {
      $IslandTest::Places = %places;
      if (stepsTimeIsUp())
         return stepsGiveUp("the island's territories to stand still");
      return stepSettle(200, "islandTestTellTerritories");
   }
   $IslandTest::Places = "";
   for (%i = 0; %i < getFieldCount(%places); %i++)
      if (getField(%places, %i) !$= "")
         echo("check territory " @ getField(%places, %i));
   islandTestTellTooltip();
   echo("check territories told");
}
