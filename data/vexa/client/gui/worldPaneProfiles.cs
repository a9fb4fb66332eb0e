// The looks of the lobby's world-map panes, medals and match start window.
// Made after profiles.cs and kitProfiles.cs, whose profiles some copy.

// Headings of the match start window.
new GuiControlProfile(GuiLargeMLTextProfile : gui_profile_large_ml_text)
{
   modal = false;
   fontSize = 22;
};

// A box that draws only its pictures.
new GuiControlProfile(gui_profile_transparent_background)
{
   modal = true;
   opaque = false;
   border = false;
};

// A medal's count: medium, bold and bright.
new GuiControlProfile(gui_profile_medium_bl_ml_text : gui_profile_medium_ml_text)
{
   modal = false;
   fontColor = "239 215 131 255";
};

// The control a scroll pane moves: transparent, lets clicks through to
// what it holds.
new GuiControlProfile(gui_profile_scroll_content)
{
   modal = false;
   opaque = false;
   border = false;
};

// Medal tiles take the mouse so that their tooltips show.
new GuiControlProfile(gui_profile_default_modal : gui_profile_default)
{
   modal = true;
};

// The claim count beside the territory pane's action button.
new GuiControlProfile(gui_profile_small_ml_text_tooltip : gui_profile_small_ml_text)
{
   modal = true;
};

// The label on a convergence's flag over a world-map territory: white
// letters with a black outline.
new GuiControlProfile(gui_profile_large_text_cvtag : gui_profile_large_ml_text)
{
   modal = false;
   fontSize = 14;
   fontColor = "255 255 255 255";
};

new GuiControlProfile(gui_profile_large_text_shadow_cvtag : gui_profile_large_text_cvtag)
{
   fontColor = "0 0 0 255";
};
