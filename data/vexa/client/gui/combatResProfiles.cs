// The combat result screen's own text profiles (made after profiles.cs and
// kitProfiles.cs, whose text profiles they copy): the notes under the
// headings and on the row buttons, and the large counts of the rows.

if (!isObject(gui_profile_small_bl_ml_text))
   new GuiControlProfile(gui_profile_small_bl_ml_text : gui_profile_small_ml_text)
   {
      modal = false;
      fontColor = "239 215 131 255";
   };

if (!isObject(gui_profile_halflarge_text))
   new GuiControlProfile(gui_profile_halflarge_text : gui_profile_small_ml_text)
   {
      modal = false;
      fontSize = 22;
      fontColor = "255 240 200 255";
   };
