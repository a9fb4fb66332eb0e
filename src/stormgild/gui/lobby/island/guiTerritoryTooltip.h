// GuiTerritoryTooltip: the box that follows the mouse over the island
// editor's territories, one text line per property of the territory under
// the cursor (name and id, levels, edge flag, neighbours, preferred
// ingredient, climate, bonus, icon, sound, description, type, comment). The
// editor creates it hidden with its background and profile, moves it beside
// the mouse and calls showTerritory. It hides itself while the cursor is
// over the editor's control panel ("GUI_I_IslandCp") and never leaves the
// screen to the right or the bottom. Named "GUI_I_Tooltip"; main thread.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/kit/guiResizableBox.h"
#include "stormgild/tools/island/zoneDefinition.h"

namespace Thaumarchs
{
class GuiTerritoryTooltip : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiTerritoryTooltip);

   enum Line
   {
      TitleLine,
      LevelLine,
      EdgeLine,
      NeighboursLine,
      IngredientLine,
      ClimateLine,
      BonusLine,
      IconLine,
      SoundLine,
      DescriptionLine,
      TypeLine,
      CommentLine,
      LineCount,
   };

   bool onAdd() override;
   void onRemove() override;
   // As the box, but pulled back to keep the box inside the screen's right
   // and bottom edges.
   void setPosition(const Point2I& position) override;

   // Fills the lines for the territory of that id and shows the box (unless
   // the cursor is over the control panel); hides it without a territory.
   void showTerritory(const TerritoryDefinition* territory, S32 id);
   // Line i of the children at (8, 8 + 12 i).
   void layoutLines();

   GuiMLTextCtrl* getLine(Line line) const { return mLines[line]; }

private:
   SimObjectPtr<GuiMLTextCtrl> mLines[LineCount];
};
} // namespace Thaumarchs
