// A client hosting the mission Glade in a player-versus-player match for
// its test's stand-in game server (assemblyMapClientTest.py drives it),
// showing the assembly's battle map on a screen of its own. Once the host's
// battle connection is up ("assembly map host ready") the stand-in
// describes a stronghold, a tactical and a victory location; once the map
// has their three markers and has been drawn a while, the mod tells where
// the map lies, the world it shows and each marker's world position
// ("assembly map ready"), and the test shoots the screen.

exec("./gladeHost.cs");

function OnStart()
{
   hostGlade("hostReady");
}

function hostReady()
{
   new GuiControlProfile(AssemblyTestScreenProfile) { opaque = true; fillColor = "0 0 0 255"; };
   %screen = new GuiControl(GUI_Assembly) { Profile = AssemblyTestScreenProfile; Extent = "1024 768"; };
   %map = new GuiAssemblyMap(AssemblyTestMap)
   {
      Profile = GuiDefaultProfile;
      Position = "600 300";
      Extent = "280 290";
   };
   %screen.add(%map);
   Canvas.setContent(%screen);
   echo("assembly map host ready");
   stepWait("AssemblyTestMap.refreshMarkers() == 3", "markersShown");
}

function markersShown()
{
   stepSettle(1000, "tellMapReady");
}

function tellMapReady()
{
   echo("map at " @ AssemblyTestMap.getPosition() SPC AssemblyTestMap.getExtent());
   echo("world " @ AssemblyTestMap.getWorldSize());
   for (%i = 0; %i < 3; %i++)
      echo("marker " @ %i SPC AssemblyTestMap.getMarkerPosition(%i));
   echo("assembly map ready");
}
