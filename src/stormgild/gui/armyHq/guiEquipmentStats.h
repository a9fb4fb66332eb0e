// GuiEquipmentStats: the stat rows under the slots of both equipment
// panes (six for the hero, eight for a squad). Each row is an icon and a
// one-line text (label, value, unit) that may carry the change an item
// would bring, green for a gain and red for a loss; icon and text share a
// tooltip explaining the stat. Numbers are written as printf's "%g" writes
// them with the row's precision (0: six significant digits). A change
// that an integer row (precision 0) would show as less than 1 leaves the
// row as it was.
//
// The rows stand in columns (the rows sharing an x). A row's text reaches
// to the next column's icon, or to the panel's edge in the last column,
// and is never narrower than 135 pixels; a text longer than that wraps,
// its row grows down and the rows below it in its column move down as
// far, so that every label shows whole in every language.
#pragma once

#include "stormgild/gui/kit/guiDropshadowText.h"
#include "stormgild/gui/tooltips/guiTooltipCarriers.h"

#include <map>
#include <string>

namespace Thaumarchs
{
class GuiEquipmentStats : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiEquipmentStats);

   struct Row
   {
      SimObjectPtr<GuiDropshadowText> text;
      SimObjectPtr<GuiBitmapWithTooltip> icon;
      Point2I at; // the row's place before any row above it grew
   };

   void onRemove() override;

   void createRows(bool heroRows);
   void addRow(const std::string& key, const std::string& iconPath, const Point2I& position);
   void setRow(const std::string& key, const std::string& label, const std::string& unitText,
               F32 value, F32 comparison, S32 precision, S32 tooltipCount);

   const Row* findRow(const std::string& key) const;
   const std::map<std::string, Row>& getRows() const { return mRows; }

   // A number as a stream writes it in general notation with the
   // precision (0: the default of six digits).
   static std::string formatNumber(F64 value, S32 precision);
   // The defence tooltip's percentage for a defence value.
   static std::string defencePercent(F32 defence);
   static std::string tooltipText(const std::string& key, F32 value, S32 tooltipCount,
                                  bool withCounts);

private:
   // Lays every column out again (see above).
   void layOutRows();
   // The width of the texts of the column whose icons stand at that x.
   S32 textWidthOfColumn(S32 column) const;

   std::map<std::string, Row> mRows;
};
} // namespace Thaumarchs
