// A mod that shows coloured markup text in a scroll pane inside the running
// client and takes a screenshot of it. Five lines of 40 pixels, each in its
// own colour, are laid out in a GuiMLTextCtrl inside a GuiScrollCtrl whose
// content area is 128 pixels high; scrolled to the bottom, the last three
// lines and the end of the second show, and the first is scrolled away.
// checkShot.py then finds each colour where this layout puts it.

exec("./steps.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   new GuiControlProfile(MarkupScreen) { opaque = true; fillColor = "0 0 0 255"; };
   new GuiControlProfile(MarkupPane) { opaque = true; fillColor = "0 0 0 255"; border = 0;
      borderThickness = 1; };
   new GuiControlProfile(MarkupText) { fontType = "Arial"; fontSize = 40;
      fontColor = "255 255 255 255"; };
   new GuiControl(MarkupContent) {
      profile = MarkupScreen;
      new GuiScrollCtrl(MarkupScroll) {
         profile = MarkupPane;
         position = "40 40";
         extent = "400 130";
         hScrollBar = "alwaysOff";
         vScrollBar = "dynamic";
         new GuiMLTextCtrl(MarkupLines) {
            profile = MarkupText;
            position = "1 1";
            extent = "380 10";
         };
      };
   };
   Canvas.setContent(MarkupContent);
   MarkupLines.setText("<color:ff0000>HHHHHH\n<color:ff00ff>HHHHHH\n<color:00ff00>HHHHHH\n" @
                       "<color:0000ff>HHHHHH\n<color:ffff00>HHHHHH");
   MarkupLines.forceReflow();
   MarkupScroll.scrollToBottom();
   echo("check child " @ MarkupScroll.getChildPos());
   stepSettle(200, "takeShot");
}

function MarkupLines::onResize(%this, %width, %height)
{
   echo("check laid out " @ %width SPC %height);
}

function takeShot()
{
   screenShot("markuptest/shots/markup.png");
   waitForFile("markuptest/shots/markup.png", "finish");
}

function finish()
{
   echo("check shot " @ isFile("markuptest/shots/markup.png"));
   quit();
}
