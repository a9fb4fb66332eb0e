// The local 3D view the client's scene tests share (clientModTest.sh copies
// this file into each mod's folder): "PlayGui" filling the canvas, a test
// camera datablock, and a local connection that takes the datablocks,
// stands a Camera named "ViewCamera" where the mod asked and starts
// ghosting. A mod that must place more before ghosting starts defines
// onLocalCamera(%connection, %camera); it is called right after the camera
// is placed.

// The canvas with "PlayGui" as its content; a field of view is forced only
// when one is given.
function showLocalView(%forceFov)
{
   new GuiControlProfile(PlayGuiProfile) { opaque = false; };
   new GameTSCtrl(PlayGui)
   {
      profile = PlayGuiProfile;
      horizSizing = "width";
      vertSizing = "height";
      position = "0 0";
      extent = Canvas.getExtent();
   };
   if (%forceFov !$= "")
      PlayGui.forceFov = %forceFov;
   Canvas.setContent(PlayGui);
   datablock CameraData(ShotCameraData) { category = "test"; };
}

// Connects to the local host through %connection (a new GameConnection
// named "ServerConnection" when none is given); the camera will stand at
// %cameraTransform. The client quits after %quitAfterMs when one is given.
function connectLocalView(%cameraTransform, %quitAfterMs, %connection)
{
   $LocalView::cameraTransform = %cameraTransform;
   if (!isObject(%connection))
      %connection = new GameConnection(ServerConnection);
   echo("check local connection " @ (%connection.connectLocal() $= ""));
   if (%quitAfterMs !$= "")
      schedule(%quitAfterMs, 0, "quit");
}

function GameConnection::onConnect(%this)
{
   %this.transmitDataBlocks(1);
}

function GameConnection::onDataBlocksDone(%this, %sequence)
{
   %camera = new Camera(ViewCamera) { dataBlock = ShotCameraData; };
   %camera.setTransform($LocalView::cameraTransform);
   if (isFunction("onLocalCamera"))
      onLocalCamera(%this, %camera);
   %this.activateGhosting();
   %this.setControlObject(%camera);
}
