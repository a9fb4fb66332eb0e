// The GUI's shared looks. Every control without a profile of its own falls
// back to GuiDefaultProfile, and every profile made after it starts as a copy
// of it, so it comes first.

// Fonts made from the system faces are cached here.
$GUI::fontCacheDirectory = "vexa/system/cache/fonts";

new GuiControlProfile(GuiDefaultProfile)
{
   modal = true;
   opaque = false;
   fillColor = "24 28 36 255";
   fillColorHL = "48 56 72 255";
   fillColorNA = "24 28 36 160";
   borderColor = "120 110 80 255";
   borderColorHL = "200 180 120 255";
   borderColorNA = "80 80 80 255";
   fontType = "Arial";
   fontSize = 14;
   fontColor = "230 220 190 255";
   fontColorHL = "255 240 200 255";
   fontColorNA = "128 128 128 255";
   fontColorSEL = "255 255 255 255";
   fontColorLink = "120 170 255 255";
   fontColorLinkHL = "170 210 255 255";
};

// The mouse pointer: the system's own is hidden over the window, so the
// canvas draws this one.
new GuiCursor(DefaultCursor)
{
   bitmapName = "./images/defaultCursor";
   hotSpot = "0 0";
};

// Tooltips: the box draws only its pictures (no fill, no border); the text
// inside is small markup text.
new GuiControlProfile(gui_profile_tooltip_empty)
{
   modal = false;
   opaque = false;
   border = 0;
};

new GuiControlProfile(gui_profile_small_ml_text)
{
   modal = false;
   fontType = "Arial";
   fontSize = 12;
   fontColor = "230 220 190 255";
   fontColorLink = "120 170 255 255";
   fontColorLinkHL = "170 210 255 255";
};

// The options' column headings, and the striped rows of their controls table
// (the rows fill themselves with fillColor).
new GuiControlProfile(gui_profile_small_bl_ml_text)
{
   modal = false;
   fontType = "Arial Bold";
   fontSize = 12;
   fontColor = "158 213 255 255";
};

new GuiControlProfile(gui_profile_small_ml_text_lightbg)
{
   modal = false;
   fontType = "Arial";
   fontSize = 12;
   fontColor = "230 220 190 255";
   fillColor = "70 62 90 255";
};

new GuiControlProfile(gui_profile_small_ml_text_darkbg)
{
   modal = false;
   fontType = "Arial";
   fontSize = 12;
   fontColor = "230 220 190 255";
   fillColor = "40 34 56 255";
};

// --- the front end ------------------------------------------------------------------------

new GuiControlProfile(gui_profile_default)
{
   modal = true;
};

// A layer over the battle view whose empty parts leave the mouse to the
// world under it (the squad field, the event queue): only its children
// take clicks.
new GuiControlProfile(gui_profile_hud_layer)
{
   modal = false;
};

new GuiControlProfile(gui_profile_version_text)
{
   fontSize = 14;
   fontColor = "200 200 210 255";
};

new GuiControlProfile(gui_profile_login_text)
{
   fontType = "Arial";
   fontSize = 14;
   fontColor = "240 226 182 255";
};

new GuiControlProfile(gui_profile_large_ml_text)
{
   fontType = "Times New Roman";
   fontSize = 26;
   fontColor = "239 215 131 255";
};

new GuiControlProfile(gui_profile_very_large_ml_text : gui_profile_large_ml_text)
{
   fontSize = 34;
};

// The edit inside a framed text field: the field draws the frame.
new GuiControlProfile(gui_profile_textedit)
{
   opaque = false;
   border = 0;
   fontType = "Arial";
   fontSize = 14;
   fontColor = "255 255 255 255";
   tab = true;
   canKeyFocus = true;
};

new GuiControlProfile(gui_profile_dropdown)
{
   fontSize = 14;
   fontColor = "240 226 182 255";
};

// The scroll bars' pieces (images/scroll, a bitmap array).
new GuiControlProfile(gui_profile_scroll)
{
   opaque = false;
   bitmap = "./images/scroll";
};

// Tree views (the profile a GuiTreeViewCtrl takes by default): the tree
// lines are the pieces of images/treeView, a bitmap array drawn by
// tools/makeGuiTreeArt.py; rows are as high as the font or the pieces,
// whichever is higher. The selected row's text is white on blue.
new GuiControlProfile(GuiTreeViewProfile)
{
   opaque = false;
   bitmap = "./images/treeView";
   autoSizeHeight = true;
   canKeyFocus = true;
   fontSize = 14;
   fontColor = "230 220 190 255";
   fontColorHL = "255 240 200 255";
   fontColorNA = "64 72 90 255";
   fontColorSEL = "255 255 255 255";
   fillColorHL = "40 70 140 255";
};

// List boxes and directory file lists: a selected row is filled blue.
new GuiControlProfile(GuiListBoxProfile)
{
   fontSize = 14;
   fillColor = "40 70 140 255";
   textOffset = "2 0";
};

// Message views: plain lines in the default colour, links in the view's
// own matchColor.
new GuiControlProfile(GuiMessageVectorProfile)
{
   fontSize = 14;
   fontColor = "230 220 190 255";
};

// The bubble a GuiBubbleTextCtrl opens: a full-screen dialog that lets
// clicks through, a framed dark box and its markup text.
new GuiControlProfile(GuiModelessDialogProfile)
{
   modal = false;
};

new GuiControlProfile(GuiBubblePopupProfile)
{
   opaque = true;
   fillColor = "16 20 28 235";
   border = 1;
   borderColor = "200 180 120 255";
};

new GuiControlProfile(GuiBubbleTextProfile)
{
   fontSize = 14;
   fontColor = "230 220 190 255";
};

// The combat display's small scroll views (the buff display).
new GuiControlProfile(gui_profile_scroll_slim)
{
   opaque = false;
   bitmap = "./images/scroll";
};

new GuiControlProfile(gui_profile_scroll_horiz)
{
   bitmap = "./images/scroll";
   opaque = true;
   fillColor = "10 12 18 170";
   border = 1;
   borderColor = "120 100 60 255";
};

