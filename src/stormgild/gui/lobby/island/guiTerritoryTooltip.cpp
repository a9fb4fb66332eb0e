/*
 * Fills a box of twelve text lines describing one territory and keeps it on the screen. onAdd
 * makes the line controls and holds them by safe pointers; showTerritory sets the visibility,
 * rewrites the lines that still exist and lays the children out again; onRemove deletes the lines
 * before the base is removed. Text goes to a line by its Line value, but position follows the
 * order of the children, so the two agree only while the lines are the first children, in the
 * order they were made.
 */
#include "stormgild/gui/lobby/island/guiTerritoryTooltip.h"

#include "gfx/gfxDevice.h"
#include "stormgild/gui/screenBuilding.h"

#include <vector>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiTerritoryTooltip);

namespace
{
constexpr S32 kLineX = 8;
constexpr S32 kLineTop = 8;
constexpr S32 kLineStep = 12;
constexpr S32 kLineHeight = 20;
// The last two lines are narrower.
constexpr S32 kLineWidths[GuiTerritoryTooltip::LineCount] = {400, 400, 400, 400, 400, 400,
                                                             400, 400, 400, 400, 180, 180};
const char* const kValueColour = "<color:9ed5ff>";

// "Label: " + value colour.
std::string labelled(const char* key)
{
   // The colour tag is left open on purpose: whatever the caller appends takes the value colour. A
   // line that needs another colour, such as the edge flag, builds its label itself.
   return screenPhrase(key) + ": " + kValueColour;
}
} // namespace

// Named before the base links the script namespaces, which include the
// object's name (the removal unlinks the same chain).
bool GuiTerritoryTooltip::onAdd()
{
   assignName("GUI_I_Tooltip");
   if (!Parent::onAdd())
      return false;
   for (S32 i = 0; i < LineCount; ++i)
   {
      auto* line = new GuiMLTextCtrl;
      line->setExtent(Point2I(kLineWidths[i], kLineHeight));
      mLines[i] = buildScreenChild<GuiMLTextCtrl>(this, line, nullptr,
                                                  {{"profile", "gui_profile_small_ml_text"}});
   }
   layoutLines();
   setVisible(false);
   setExtent(Point2I(200, 200));
   return true;
}

void GuiTerritoryTooltip::onRemove()
{
   for (SimObjectPtr<GuiMLTextCtrl>& line : mLines)
      deleteScreenChild(line);
   Parent::onRemove();
}

// On a 1920 wide screen a 200 wide box asked for x = 1800 overshoots by 80 and lands at 1720. Left
// and top are not limited, and without a device the position passes unchanged.
void GuiTerritoryTooltip::setPosition(const Point2I& position)
{
   Point2I at = position;
   if (GFXDevice* device = GFXDevice::getActive())
   {
      const GFXVideoMode& mode = device->getCurrentVideoMode();
      if (S32(mode.width) - getExtent().x - at.x < 0)
         at.x = S32(mode.width) - getExtent().x;
      if (S32(mode.height) - getExtent().y - at.y < 0)
         at.y = S32(mode.height) - getExtent().y;
   }
   Parent::setPosition(at);
}

void GuiTerritoryTooltip::layoutLines()
{
   // Moving a line may run its scripts, which may delete any child.
   std::vector<SimObjectPtr<GuiControl>> children;
   for (SimObject* child : *this)
      children.emplace_back(dynamic_cast<GuiControl*>(child));
   // The index counts every child, including one that is deleted or no control, so a gap stays
   // where a line is lost. The fourth child lands at y = 8 + 12 * 3 = 44.
   for (size_t i = 0; i < children.size(); ++i)
      if (children[i])
         children[i]->setPosition(Point2I(kLineX, kLineTop + kLineStep * S32(i)));
}

void GuiTerritoryTooltip::showTerritory(const TerritoryDefinition* territory, S32 id)
{
   if (!territory)
   {
      setVisible(false);
      return;
   }
   GuiControl* panel = dynamic_cast<GuiControl*>(Sim::findObject("GUI_I_IslandCp"));
   // Without a control panel the box is shown. The lines are filled even when it stays hidden.
   setVisible(!panel || !panel->cursorInControl());
   std::string neighbours;
   // Each id brings its own separator, so neighbours 3 and 7 read "3, 7, " with the last comma
   // kept.
   for (S32 neighbour : territory->neighbours)
      neighbours += std::to_string(neighbour) + ", ";
   const std::pair<Line, std::string> texts[] = {
      {TitleLine, "<color:efd783>" + territory->name + " (" + screenPhrase("islandtool_tip_id") + ": " +
                      std::to_string(id) + ")"},
      {LevelLine, labelled("islandtool_tip_level") + std::to_string(territory->level) + " (" +
                      std::to_string(territory->maxLevel) + ")"},
      {EdgeLine, screenPhrase("islandtool_tip_edge") + ": " +
                     (territory->isEdge ? "<color:4bbd2d>" + screenPhrase("islandtool_tip_yes")
                                        : "<color:ea3f3f>" + screenPhrase("islandtool_tip_no"))},
      {NeighboursLine, labelled("islandtool_tip_neighbours") + neighbours},
      {IngredientLine, labelled("islandtool_tip_ingredient") + territory->preferredIngredient},
      {ClimateLine, labelled("islandtool_tip_climate") + territory->climateMaps},
      {BonusLine, labelled("islandtool_tip_bonus") + territory->bonus},
      {IconLine, labelled("islandtool_tip_icon") + territory->icon},
      {DescriptionLine, labelled("islandtool_tip_description") + territory->description},
      {SoundLine, labelled("islandtool_tip_sound") + territory->sound},
      {CommentLine, "\n" + screenPhrase("islandtool_tip_comment") + "\n<color:beee60>" + territory->comment},
      {TypeLine, labelled("islandtool_tip_type") + territory->territoryType},
   };
   // Each text carries its target line, so the order of the table above does not matter.
   for (const auto& [line, text] : texts)
      if (mLines[line])
         mLines[line]->setText(text.c_str(), U32(text.size()));
   layoutLines();
}
} // namespace Thaumarchs
