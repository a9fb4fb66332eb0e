// The combat display's own profiles (made after profiles.cs and
// armyHqProfiles.cs, whose text profiles they copy): the shadow of the hero
// panel's large counter, its pictures that take no clicks, and the one-shot and looping animations of the
// hero panel's buttons and of the ability buttons (bitmap arrays drawn by
// tools/makeHeroPanelArt.py), and the speech bubbles' text.

if (!isObject(gui_profile_very_large_ml_text_shadow))
   new GuiControlProfile(gui_profile_very_large_ml_text_shadow : gui_profile_very_large_ml_text)
   {
      modal = false;
      fontColor = "16 12 8 255";
   };

// A speech bubble's line: it leaves clicks to its bubble, which a click
// closes.
if (!isObject(gui_profile_dialogue_ml_text))
   new GuiControlProfile(gui_profile_dialogue_ml_text)
   {
      modal = false;
      fontType = "Arial";
      fontSize = 15;
      fontColor = "236 226 196 255";
   };

// A picture that leaves the mouse to the controls under it.
new GuiControlProfile(gui_profile_thpanel_picture)
{
   modal = false;
};

new GuiControlProfile(gui_profile_locked_animation)
{
   modal = false;
   bitmap = "./combat/images/thpanel/locked_animation";
};

new GuiControlProfile(gui_profile_thpanel_activated_animation)
{
   modal = false;
   bitmap = "./combat/images/thpanel/activated_animation";
};

new GuiControlProfile(gui_profile_thpanel_summon_animation)
{
   modal = false;
   bitmap = "./combat/images/thpanel/summon_animation";
};

new GuiControlProfile(gui_profile_round_autocast_animation)
{
   modal = false;
   bitmap = "./combat/images/autocast_round_animation";
};

new GuiControlProfile(gui_profile_square_autocast_animation)
{
   modal = false;
   bitmap = "./combat/images/autocast_square_animation";
};

// The tribute counter's points.
new GuiControlProfile(gui_profile_medium_text : gui_profile_medium_ml_text)
{
   modal = false;
};

// The objectives button's flash while new objectives wait unread (a bitmap
// array drawn by tools/makeVictoryBarArt.py).
new GuiControlProfile(gui_profile_objectives_flash_animation)
{
   modal = false;
   bitmap = "./combat/images/objectives_flash";
};
