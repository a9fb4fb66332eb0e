// The precautions screen between the assembly and a PvP battle: the match
// builds it with GUI_Build_Precautions when the phase starts, shows it with
// Canvas.setContent(GUI_Precautions) and finds it by that name; it goes
// with GUI_Destroy_Precautions when the battle starts. The frame builds its
// pages, fields and buttons itself.

// The countdown's large digits and their outline.
if (!isObject(gui_profile_very_large_ml_text))
   new GuiControlProfile(gui_profile_very_large_ml_text)
   {
      modal = false;
      fontType = "Arial Bold";
      fontSize = 40;
      fontColor = "255 255 255 255";
   };
if (!isObject(gui_profile_very_large_ml_text_shadow))
   new GuiControlProfile(gui_profile_very_large_ml_text_shadow)
   {
      modal = false;
      fontType = "Arial Bold";
      fontSize = 40;
      fontColor = "0 0 0 255";
   };
// The panes' titles.
if (!isObject(gui_profile_small_bold_ml_text))
   new GuiControlProfile(gui_profile_small_bold_ml_text)
   {
      modal = false;
      fontType = "Arial Bold";
      fontSize = 14;
      fontColor = "255 232 160 255";
   };

function GUI_Build_Precautions()
{
   GUI_Destroy_Precautions();
   new GuiFramePrecautions(GUI_Precautions)
   {
      profile = "GuiDefaultProfile";
      position = "0 0";
      extent = Canvas.getExtent();
   };
}

// The screen goes as the battle starts: the battle view takes the canvas,
// with its combat display, when the screen held it (the assembly before it
// is gone by then).
function GUI_Destroy_Precautions()
{
   if (!isObject(GUI_Precautions))
      return;
   %shown = Canvas.getContent() == GUI_Precautions.getId();
   GUI_Precautions.delete();
   if (%shown && isObject(PlayGui))
   {
      Canvas.setContent(PlayGui);
      showCombatDisplay();
   }
}
