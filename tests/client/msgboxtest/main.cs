// A mod that opens a script message box in the running client: the box is
// pushed as a dialog, a frame shows it (a screenshot is written), and a
// click on its OK button runs the command and closes it.

exec("./steps.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/gui/profiles.cs");
   exec("vexa/client/gui/kitProfiles.cs");
   Canvas.setContent(new GuiControl(MsgScreen) { Extent = "800 600"; });
   $answered = 0;
   MessageBoxOk("Title", "Text", "$answered = 1;");
   echo("check box open " @ isObject(GUI_MessageBox));
   screenShot("msgboxtest/shot.png");
   waitForFile("msgboxtest/shot.png", "clickOk");
}

function clickOk()
{
   echo("check screenshot " @ isFile("msgboxtest/shot.png"));
   for (%i = 0; %i < GUI_MessageBox.getCount(); %i++)
   {
      %child = GUI_MessageBox.getObject(%i);
      if (%child.getClassName() $= "GuiCallbackButton")
         %ok = %child;
   }
   echo("check ok button " @ isObject(%ok));
   %ok.performClick();
   echo("check answered " @ $answered);
   echo("check box closed " @ !isObject(GUI_MessageBox));
   quit();
}
