// The local 3D view the client's scene tests share (clientModTest.sh copies
// this file into each mod's folder): "PlayGui" filling the canvas, a test
// camera datablock, and a local connection that takes the datablocks,
// stands a Camera named "ViewCamera" where the mod asked and starts
// ghosting. A mod that must place more before ghosting starts defines
// onLocalCamera(%connection, %camera); it is called right after the camera
// is placed. localViewReady tells when the client's view shows what the
// host placed.

exec("./steps.cs");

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
// %cameraTransform. The client quits when the run's time is up (steps.cs).
function connectLocalView(%cameraTransform, %connection)
{
   $LocalView::cameraTransform = %cameraTransform;
   if (!isObject(%connection))
      %connection = new GameConnection(ServerConnection);
   echo("check local connection " @ (%connection.connectLocal() $= ""));
   stepsQuitAtLimit("the scene's steps");
}

// Whether the client's view shows what the host placed: it holds a ghost of
// each host object named in %objects (a list of names) and its control
// camera stands where the host's ViewCamera stands. Both reach the client
// in the host's packets, which go out once a frame at most: on a busy
// machine far fewer of them come in a second than on an idle one.
function localViewReady(%objects)
{
   if (!isObject(ServerConnection) || ClientGroup.getCount() == 0)
      return false;
   %host = ClientGroup.getObject(0);
   for (%i = 0; %i < getWordCount(%objects); %i++)
   {
      %index = %host.getGhostID(getWord(%objects, %i));
      if (%index < 0 || !isObject(ServerConnection.resolveGhostID(%index)))
         return false;
   }
   %camera = ServerConnection.getControlObject();
   return isObject(%camera) && VectorDist(%camera.getPosition(), ViewCamera.getPosition()) < 0.01 &&
          VectorDist(%camera.getForwardVector(), ViewCamera.getForwardVector()) < 0.001;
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
