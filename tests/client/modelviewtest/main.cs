// The model viewer test's mod: once the client started with "--models" shows
// the viewer, it is set to four soldiers (tools/makeSoldier.py) five apart,
// and once the view has settled the mod logs where each model's feet lie on
// the screen, then says the shot may be taken ("viewer shot ready"). The key
// "g" then shows the ground as a click on "Display ground" would.

package ModelViewTest
{
   function startModelViewer()
   {
      %shown = Parent::startModelViewer();
      if (%shown)
         schedule(500, 0, "modelViewTestSet");
      return %shown;
   }
};
activatePackage(ModelViewTest);

function modelViewTestSet()
{
   GUI_ModelViewer.setNumModels(4);
   GUI_ModelViewer.setSpread(5);
   GUI_ModelViewer.setModel("soldier");
   echo("viewer models " @ GUI_ModelViewer.getModelCount());
   schedule(1000, 0, "modelViewTestReport");
}

// The places are told once two readings a fifth of a second apart agree
// (the orbit camera's start swing has died down by then).
function modelViewTestReport()
{
   %places = "";
   for (%i = 0; %i < GUI_ModelViewer.getModelCount(); %i++)
      %places = %places @ GUI_ModelViewer.getModelOnScreen(%i) @ ";";
   if (%places !$= $ModelViewTest::Places)
   {
      $ModelViewTest::Places = %places;
      schedule(200, 0, "modelViewTestReport");
      return;
   }
   for (%i = 0; %i < GUI_ModelViewer.getModelCount(); %i++)
      echo("viewer model " @ %i @ " " @ GUI_ModelViewer.getModelOnScreen(%i));
   GlobalActionMap.bindCmd(keyboard, "g", "modelViewTestGround();", "");
   echo("viewer shot ready");
}

function modelViewTestGround()
{
   if ($ModelViewTest::Ground)
      return;
   $ModelViewTest::Ground = true;
   GUI_ModelViewer.showGround(true);
   echo("viewer ground on");
}
