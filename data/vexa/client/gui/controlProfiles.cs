// The looks of the standard controls that modders' screens and the editors
// use (made after profiles.cs, whose default they start from): the slider,
// the radio button, the number spinner and the console views. The radio
// button's pictures (images/radioButton, a bitmap array) are drawn by
// tools/makeGuiControlArt.py.

// The slider's thumb is a raised box in the fill and border colours; a
// slider tall enough prints its value in fontColor.
new GuiControlProfile(gui_profile_slider)
{
   fillColor = "150 140 110 255";
   borderColor = "90 84 64 255";
   fontSize = 12;
};

// Pieces: off, on, off and held or inactive, on and held.
new GuiControlProfile(gui_profile_radio)
{
   bitmap = "./images/radioButton";
   fontSize = 14;
   canKeyFocus = true;
};

// The spinner: a text edit whose arrows sit on fillColor, split by lines
// in fontColor.
new GuiControlProfile(gui_profile_spinner)
{
   opaque = true;
   border = 1;
   fillColor = "36 42 54 255";
   fontColor = "255 255 255 255";
   tab = true;
   canKeyFocus = true;
};

// The console log: plain lines in fontColor, warnings in fontColorHL,
// errors in fontColorNA.
new GuiControlProfile(gui_profile_console)
{
   fontType = "Courier New";
   fontSize = 12;
   fontColor = "220 220 220 255";
   fontColorHL = "240 200 80 255";
   fontColorNA = "240 90 80 255";
   canKeyFocus = true;
};

// The expression box: black text on its white box, sized to the text.
new GuiControlProfile(gui_profile_console_text)
{
   fontType = "Courier New";
   fontSize = 12;
   fontColor = "0 0 0 255";
   autoSizeWidth = true;
   autoSizeHeight = true;
};
