// A mod that shows pictures of every file format the GUI reads in bitmap
// controls, and a state-picture bitmap button, inside the running client,
// and takes screenshots: one of the screen as built, one after the button
// moved under the mouse pointer (which pointer.py put on the screen point
// 48 232) and a dialog came and went, after which the canvas finds the
// control under the mouse again: the button's highlight picture shows.
// check.py reads the pixels of both.

exec("./steps.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/gui/profiles.cs");
   Canvas.setCursor(DefaultCursor);
   new GuiControlProfile(BitmapTestProfile) { opaque = true; fillColor = "0 0 0 255"; };
   new GuiControlProfile(PassingProfile) { modal = false; };
   %screen = new GuiControl(BitmapScreen) { Profile = BitmapTestProfile; Extent = "800 600"; };
   %formats = "png jpg bmp tga dds";
   for (%i = 0; %i < 5; %i++)
   {
      %format = getWord(%formats, %i);
      %screen.add(new GuiBitmapCtrl("Picture_" @ %format) {
         Position = 20 + %i * 100 SPC 20;
         Extent = "64 64";
         bitmap = "bitmaptest/images/picture_" @ %format;
      });
   }
   %screen.add(new GuiBitmapButtonCtrl(StateButton) {
      Position = "300 200";
      Extent = "64 64";
      bitmap = "bitmaptest/images/button";
   });
   Canvas.setContent(%screen);
   for (%i = 0; %i < 5; %i++)
   {
      %picture = "Picture_" @ getWord(%formats, %i);
      echo("check loaded " @ getWord(%formats, %i) SPC %picture.getExtent());
   }
   stepSettle(300, "takeShot", "bitmaptest/shots/normal.png", "moveUnderPointer");
}

function takeShot(%file, %next)
{
   screenShot(%file);
   waitForFile(%file, %next);
}

function moveUnderPointer()
{
   echo("check normal shot " @ isFile("bitmaptest/shots/normal.png"));
   echo("check pointer " @ Canvas.getCursorPos());
   StateButton.setPosition(20, 200);
   %dialog = new GuiControl(PassingDialog) { Profile = PassingProfile; };
   Canvas.pushDialog(%dialog);
   Canvas.popDialog(%dialog);
   stepSettle(500, "takeShot", "bitmaptest/shots/hover.png", "finish");
}

function finish()
{
   echo("check hover shot " @ isFile("bitmaptest/shots/hover.png"));
   quit();
}
