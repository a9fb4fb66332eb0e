// The GUI's shared looks. Every control without a profile of its own falls
// back to GuiDefaultProfile, and every profile made after it starts as a copy
// of it, so it comes first.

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
