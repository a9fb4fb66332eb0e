// Runs beside the game's own scripts when optionsClientTest.py starts the
// client with "-m:optionstest" on an 800 x 600 window of a larger X screen
// that offers 800 x 600 and 1024 x 768 at 60 Hz. It tells where the title
// screen's options button lies (the test clicks it), shoots the options
// screen, picks 1024 x 768 in the resolution list as the list's own script
// methods do (open, choose, close), tells where the save button lies (the
// test clicks it), tells when the keep-resolution box shows (the test
// presses Y), and once the screen has gone tells the window's size and the
// title screen's, shoots it and quits. Lines starting with "check " are
// read by the test.

exec("./steps.cs");
exec("./cursorReport.cs");

function optionsTestRect(%control)
{
   return %control.getGlobalPosition() SPC %control.getExtent();
}

// The title screen's picture button whose bitmap names the options.
function optionsTestButton()
{
   for (%i = 0; %i < GUI_Mainmenu.getCount(); %i++)
   {
      %child = GUI_Mainmenu.getObject(%i);
      if (%child.getClassName() $= "GuiCallbackBitmapButton" && strstr(%child.bitmap, "options") >= 0)
         return %child;
   }
   return 0;
}

// The first drop-down under %parent, depth first, that lists %text.
function optionsTestFindList(%parent, %text)
{
   for (%i = 0; %i < %parent.getCount(); %i++)
   {
      %child = %parent.getObject(%i);
      if (%child.isMemberOfClass("GuiPopUpMenuCtrl") && %child.findText(%text) > 0)
         return %child;
      %found = optionsTestFindList(%child, %text);
      if (%found)
         return %found;
   }
   return 0;
}

function optionsTestTitle()
{
   $OptionsTest::Button = optionsTestButton();
   echo("check title " @ optionsTestRect($OptionsTest::Button));
   stepWait("isObject(GUI_Options)", "optionsTestShown");
}

function optionsTestShown()
{
   stepSettle(500, "optionsTestShoot");
}

function optionsTestShoot()
{
   screenShot("optionstest/shots/options.png");
   echo("check options " @ optionsTestRect(GUI_OptionsDlg));
   stepsAfterFrames(2, "optionsTestChoose");
}

// The resolution list: the drop-down that lists the new mode.
function optionsTestChoose()
{
   %list = optionsTestFindList(GUI_OptionsDlg, "1024 x 768, 32-bit");
   if (!%list)
      return stepsGiveUp("a resolution list with 1024 x 768 (modes: " @ getResolutionList() @ ")");
   echo("check shown " @ %list.getText());
   %list.forceOnAction();
   %list.setSelected(%list.findText("1024 x 768, 32-bit"));
   %list.forceClose();
   echo("check chosen " @ %list.getText());
   // Save is the button in the right half, cancel the one in the left.
   %save = 0;
   for (%i = 0; %i < GUI_OptionsDlg.getCount(); %i++)
   {
      %child = GUI_OptionsDlg.getObject(%i);
      if (%child.getClassName() $= "GuiCallbackButton" && getWord(%child.getPosition(), 0) > 300)
         %save = %child;
   }
   echo("check save " @ optionsTestRect(%save));
   stepWait("isObject(GUI_MessageBox)", "optionsTestAsked");
}

function optionsTestAsked()
{
   echo("check keep " @ getResolution());
   stepWait("!isObject(GUI_Options)", "optionsTestClosed");
}

function optionsTestClosed()
{
   stepSettle(500, "optionsTestAfter");
}

function optionsTestAfter()
{
   screenShot("optionstest/shots/after.png");
   echo("check after " @ getResolution() @ " title " @ GUI_Mainmenu.getExtent() @ " button " @
        optionsTestRect($OptionsTest::Button) @ " saved " @ $pref::Video::resolution);
   quit();
}

stepWait("screenShows(GUI_Mainmenu)", "optionsTestTitle");
