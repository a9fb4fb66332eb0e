// A mod that checks the font cache and screenshots from inside the running
// client: fonts are made through the rasteriser and written to the cache
// folder, an old font is generated, and screenshots of frames are written
// as PNG and JPEG. Every result goes to the log.

exec("./steps.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   $GUI::fontCacheDirectory = "fonttest/fonts";
   populateFontCacheString("Arial", 14, "Thaumarchs");
   populateFontCacheRange("Times New Roman", 12, 65, 91);
   writeFontCache();
   echo("check arial cache " @ isFile("fonttest/fonts/Arial 14 (ansi).uft"));
   echo("check times cache " @ isFile("fonttest/fonts/Times New Roman 12 (ansi).uft"));
   generateFont("Arial", "oldArial", 16, 1);
   echo("check old font " @ isFile("fonttest/fonts/oldArial_16.gf2") SPC
        isFile("fonttest/fonts/oldArial_16_0.png"));
   screenShot("fonttest/shots/frame.png");
   waitForFile("fonttest/shots/frame.png", "takeJpeg");
}

function takeJpeg()
{
   echo("check png " @ isFile("fonttest/shots/frame.png"));
   screenShot("fonttest/shots/frame.jpg", "JPEG");
   waitForFile("fonttest/shots/frame.jpg", "finish");
}

function finish()
{
   echo("check jpeg " @ isFile("fonttest/shots/frame.jpg"));
   quit();
}
