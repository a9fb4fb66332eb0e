// A mod that edits markup text in the running client with real keys: a
// GuiMLTextEditCtrl fills the upper part of a grey frame; pointer.py clicks
// into it once the first screenshot is written and types "h i Return y o x
// BackSpace Up !" through the X server. Up moves from the end of "yo" to the
// end of "hi", so the text becomes "hi!" over "yo" with the cursor after
// the "!". The control, as tall as its frame, shows its fill down to the
// frame's bottom. checkShot.py finds the cursor and the fill in the second
// screenshot.

exec("./steps.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/gui/profiles.cs");
   Canvas.setCursor(DefaultCursor);
   new GuiControlProfile(EditScreen) { opaque = true; fillColor = "0 0 0 255"; };
   new GuiControlProfile(EditFrame) { opaque = true; fillColor = "60 60 60 255"; };
   new GuiControlProfile(EditText) { opaque = true; fillColor = "0 0 128 255";
      fontType = "Arial"; fontSize = 32; fontColor = "255 255 255 255";
      cursorColor = "255 0 0 255"; canKeyFocus = true; };
   new GuiControl(EditContent) {
      profile = EditScreen;
      extent = "1024 768";
      new GuiControl(EditBox) {
         profile = EditFrame;
         position = "100 100";
         extent = "400 200";
         new GuiMLTextEditCtrl(EditLines) {
            profile = EditText;
            position = "0 0";
            extent = "400 10";
         };
      };
   };
   Canvas.setContent(EditContent);
   stepSettle(300, "takeShot", "mledittest/shots/ready.png", "waitForTyping");
}

function takeShot(%file, %next)
{
   screenShot(%file);
   waitForFile(%file, %next);
}

// The typing ends with the "!"; the shot shows it once it has settled.
function waitForTyping()
{
   stepWaitSettle("strstr(EditLines.getText(), \"!\") >= 0", 300, "takeShot",
                  "mledittest/shots/edited.png", "finish");
}

function finish()
{
   echo("check text " @ strreplace(EditLines.getText(), "\n", "|"));
   echo("check height " @ getWord(EditLines.getExtent(), 1));
   echo("check shot " @ isFile("mledittest/shots/edited.png"));
   quit();
}
