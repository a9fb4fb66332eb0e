// The looks of the GUI's containers for modders' dialogs and the editors:
// the window frame, the tab book and its pages, the collapsible pane, the
// frame set and the stack. Their pictures are bitmap arrays drawn by
// tools/makeGuiContainerArt.py. Made after profiles.cs, so each starts as a
// copy of GuiDefaultProfile.

// The window: its frame, title bar and buttons from the 23 pieces of
// images/containers/window; the title left-justified, the buttons lined up
// from the right edge.
new GuiControlProfile(GuiWindowProfile)
{
   opaque = true;
   fillColor = "32 36 46 255";
   fontColor = "240 236 220 255";
   textOffset = "4 2";
   justify = "left";
   bitmap = "./images/containers/window";
};

// The tab book's tabs: the shown page's, another page's and the one under
// the cursor (images/containers/tabs).
new GuiControlProfile(GuiTabBookProfile)
{
   fillColor = "36 40 52 255";
   fontColor = "20 20 24 255";
   fontColorHL = "200 40 40 255";
   justify = "center";
   bitmap = "./images/containers/tabs";
};

// A tab page fills its area; new pages of addPage take this profile.
new GuiControlProfile(GuiTabPageProfile)
{
   opaque = true;
   fillColor = "44 52 68 255";
};

new GuiControlProfile(GuiPaneProfile)
{
   fontColor = "230 220 190 255";
   fontColorHL = "255 240 200 255";
   bitmap = "./images/containers/pane";
};

new GuiControlProfile(GuiFrameSetProfile)
{
   opaque = true;
   fillColor = "28 30 38 255";
   border = 1;
   borderColor = "120 110 80 255";
};

new GuiControlProfile(GuiStackProfile)
{
   opaque = false;
};
