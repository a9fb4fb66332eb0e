// A mod that checks the graphics device from inside the running client: the
// window opens on the OpenGL device, frames are drawn, a mode change takes
// effect, and the client quits. Every result goes to the log.

exec("./steps.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   echo("check devices " @ getDisplayDeviceList());
   echo("check pixel shaders " @ getPixelShaderVersion());
   setVideoMode(800, 600, 16, 0);
   echo("check resolution " @ getResolution());
   stepSettle(300, "changeModeAgain");
}

// Frames were drawn in the 16-bit mode; a few more follow in the next one.
function changeModeAgain()
{
   setVideoMode(640, 480, 32, 0);
   echo("check resolution " @ getResolution());
   echo("check preference " @ $pref::Video::resolution);
   stepSettle(300, "quit");
}
