// The looks the game's widget kit names: message boxes, their texts and
// the panel frame. Made after profiles.cs (which holds the tooltips' and
// the small markup text's), so each starts as a copy of GuiDefaultProfile.

new GuiControlProfile(gui_profile_messagebox)
{
   modal = true;
   canKeyFocus = true;
   opaque = false;
};

// The dimmed screen behind a message box, and the strip under its title.
new GuiControlProfile(gui_profile_messagebox_background)
{
   modal = true;
   opaque = true;
   fillColor = "0 0 0 140";
};

new GuiControlProfile(gui_profile_tooltip)
{
   opaque = false;
   modal = true;
};

new GuiControlProfile(gui_profile_small_modal_ml_text)
{
   modal = true;
   fontType = "Arial";
   fontSize = 15;
   fontColor = "236 226 196 255";
};

new GuiControlProfile(gui_profile_medium_ml_text)
{
   modal = false;
   fontType = "Arial";
   fontSize = 18;
   fontColor = "255 232 160 255";
};

// The check images: off, on, off held or inactive, on held (a bitmap array).
new GuiControlProfile(gui_profile_checkbox)
{
   bitmap = "./images/checkbox";
   fontType = "Arial";
   fontSize = 14;
   fontColor = "236 226 196 255";
};

// The text of the battle's objective rows.
new GuiControlProfile(GuiTextArrayProfile)
{
   modal = false;
   fontType = "Arial";
   fontSize = 14;
   fontColor = "236 226 196 255";
};

// --- the lobby and the army headquarters ---------------------------------------------------------

// The framed panes: the kit's default frame pictures over a transparent
// inside (each pane brings its background picture).
new GuiControlProfile(GuiStartupProgressProfile)
{
   modal = true;
   opaque = false;
   fontType = "Arial";
   fontSize = 14;
   fontColor = "236 226 196 255";
};

// The tab books' scroll arrows and close buttons: plain and modal.
new GuiControlProfile(xGuiSolidProfile)
{
   modal = true;
   opaque = false;
};
