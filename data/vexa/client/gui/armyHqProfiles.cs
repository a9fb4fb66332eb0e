// The army headquarters panes' own profiles: the dark outline of their
// small texts (counts, stat rows), the stat icons that take the mouse for
// their tooltips, and the assign animation of an equipment slot.

new GuiControlProfile(gui_profile_small_ml_text_shadow)
{
   modal = false;
   fontType = "Arial";
   fontSize = 12;
   fontColor = "16 12 8 255";
};

new GuiControlProfile(gui_profile_default_modal)
{
   modal = true;
};

new GuiControlProfile(gui_profile_assign_animation)
{
   modal = false;
   bitmap = "./lobby/images/armyhq/assign_animation";
};
