// The assembly screen: the management frame in its assembly mode (army
// list, stockpile, equipment, the deployed army or the battle map, start
// and retreat) inside the screen's root "GUI_Assembly", which the panes'
// tooltips are added to. The match finds the frame as "ManagementFrame".

function openAssembly()
{
   GUI_Destroy_Assembly();
   new GuiControl(GUI_Assembly)
   {
      profile = "gui_profile_default";
      horizSizing = "width";
      vertSizing = "height";
      position = "0 0";
      extent = Canvas.getExtent();
   };
   Canvas.setContent(GUI_Assembly);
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
   if (isObject(ManagementFrame))
      ManagementFrame.delete();
   if (isObject(GUI_Assembly))
      GUI_Assembly.delete();
}
