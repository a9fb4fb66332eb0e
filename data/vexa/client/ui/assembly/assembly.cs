// The assembly screen: the management frame in its assembly mode (army
// list, stockpile, equipment, the deployed army or the battle map, start
// and retreat) inside the screen's root "GUI_Assembly", which the panes'
// tooltips are added to. The match finds the frame as "ManagementFrame".
// openAssemblyFrame() shows the assembly's own frame (the match's squads
// as stacks to drag into the deployed slots) in the same root instead.

// The drag icon's look: never hit, so the control under it is.
if (!isObject(GuiModelessButtonProfile))
   new GuiControlProfile(GuiModelessButtonProfile)
   {
      modal = false;
      opaque = false;
   };

function openAssemblyRoot()
{
   GUI_Destroy_Assembly();
   new GuiControl(GUI_Assembly)
   {
      profile = "GuiDefaultProfile";
      horizSizing = "width";
      vertSizing = "height";
      position = "0 0";
      extent = Canvas.getExtent();
   };
   Canvas.setContent(GUI_Assembly);
}

function openAssemblyFrame()
{
   openAssemblyRoot();
   %frame = new GuiFrameAssembly(AssemblyFrame)
   {
      profile = "GuiDefaultProfile";
      position = "0 0";
      extent = Canvas.getExtent();
   };
   if (isObject(GUI_Assembly) && isObject(%frame))
      GUI_Assembly.add(%frame);
}

function openAssembly()
{
   openAssemblyRoot();
   %frame = new ManagementFrame(ManagementFrame)
   {
      profile = "gui_profile_default";
      ManagementType = "assembly";
      horizSizing = "width";
      vertSizing = "height";
      position = "0 0";
      extent = Canvas.getExtent();
   };
   if (isObject(GUI_Assembly) && isObject(%frame))
      GUI_Assembly.add(%frame);
}

function GUI_Destroy_Assembly()
{
   if (isObject(AssemblyFrame))
      AssemblyFrame.delete();
   if (isObject(ManagementFrame))
      ManagementFrame.delete();
   if (isObject(GUI_Assembly))
      GUI_Assembly.delete();
}
