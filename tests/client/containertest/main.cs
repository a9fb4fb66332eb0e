// A mod that shows a window holding a two-page tab book, a frame set of
// two cells and a slider, with the containers' own profiles and pictures
// (drawn by prepare.sh), and takes screenshots: one of the screen as
// built, after which pointer.py drags the window by its title bar through
// the X server, and one once the window has followed the pointer.
// checkShot.py reads the pixels of both.

exec("./steps.cs");

function OnStart()
{
   createCanvas("Thaumarchs");
   exec("vexa/client/gui/profiles.cs");
   exec("vexa/client/gui/containerProfiles.cs");
   Canvas.setCursor(DefaultCursor);
   new GuiControlProfile(ContainerScreenProfile) { opaque = true; fillColor = "0 0 0 255"; };
   new GuiControlProfile(LeftCellProfile) { opaque = true; fillColor = "180 40 40 255"; };
   new GuiControlProfile(RightCellProfile) { opaque = true; fillColor = "40 160 60 255"; };

   %screen = new GuiControl(ContainerScreen) { Profile = ContainerScreenProfile; Extent = "1024 768"; };
   %window = new GuiWindowCtrl(ContainerWindow) {
      Profile = GuiWindowProfile;
      Position = "100 100";
      Extent = "420 320";
      text = "Containers";
   };
   %screen.add(%window);
   %window.add(new GuiTabBookCtrl(ContainerTabs) {
      Profile = GuiTabBookProfile;
      Position = "8 24";
      Extent = "404 160";
      TabWidth = 80;
      TabHeight = 16;
   });
   ContainerTabs.add(new GuiTabPageCtrl(FirstPage) { Profile = GuiTabPageProfile; text = "First"; });
   ContainerTabs.add(new GuiTabPageCtrl(SecondPage) { Profile = GuiTabPageProfile; text = "Second"; });
   %window.add(new GuiFrameSetCtrl(ContainerFrames) {
      Profile = GuiFrameSetProfile;
      Position = "8 190";
      Extent = "404 80";
      borderColor = "250 250 0 255";
      new GuiControl(LeftCell) { Profile = LeftCellProfile; };
      new GuiControl(RightCell) { Profile = RightCellProfile; };
   });
   ContainerFrames.addColumn();
   %window.add(new GuiSliderCtrl(ContainerSlider) {
      Position = "8 280";
      Extent = "404 30";
      range = "0 10";
      ticks = 10;
      value = 5;
   });
   Canvas.setContent(%screen);
   ContainerTabs.selectPage(0);

   %shown = ContainerTabs.getActivePage();
   echo("check pages " @ ContainerTabs.getCount() @ " shown " @ %shown.getName());
   echo("check frame columns " @ ContainerFrames.getColumnCount() @ " at " @
        ContainerFrames.getColumnOffset(1));
   %holder = ContainerSlider.getParent();
   echo("check slider " @ ContainerSlider.getClassName() @ " in " @ %holder.getName());
   stepSettle(300, "takeShot", "containertest/shots/ready.png", "waitForDrag");
}

function GuiTabBookCtrl::onTabSelected(%this, %caption)
{
   echo("check tab selected " @ %caption);
}

function takeShot(%file, %next)
{
   screenShot(%file);
   waitForFile(%file, %next);
}

// pointer.py presses on the title bar at (150, 108) once the first shot is
// there and lets go at (350, 258).
function waitForDrag()
{
   echo("check ready shot " @ isFile("containertest/shots/ready.png"));
   stepWait("ContainerWindow.getPosition() $= \"300 250\"", "takeShot",
            "containertest/shots/moved.png", "finish");
}

function finish()
{
   echo("check window at " @ ContainerWindow.getPosition() @ " extent " @ ContainerWindow.getExtent());
   echo("check moved shot " @ isFile("containertest/shots/moved.png"));
   quit();
}
