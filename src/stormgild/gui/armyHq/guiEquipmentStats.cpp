/*
 * Fills a panel with stat rows and keeps their texts, tooltips and places up to date. createRows
 * walks one of two fixed tables and passes each entry to addRow, which builds the icon and text
 * and stores them in mRows under the entry's key. setRow then finds a row by that key, so it does
 * nothing for a key that was not added before. Adding rows and changing a text both end in
 * layOutRows, which places every column from the rows' original positions. Calls into child
 * controls may delete the panel, so methods hold a SimObjectPtr to it and test that before
 * touching members again.
 */
#include "stormgild/gui/armyHq/guiEquipmentStats.h"

#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gui/armyHq/armyHqSupport.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/unit/damageReduction.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <sstream>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiEquipmentStats);

using namespace ArmyHqPanes;

namespace
{
struct StatRowSpec
{
   // Serves both as the key in mRows and as the phrase key of the tooltip; the phrase with
   // "_title" appended is the tooltip's heading.
   const char* key;
   const char* icon;
   // Relative to the panel. The x value decides the column, so rows meant to stand under each
   // other need exactly the same x.
   Point2I position;
};
const StatRowSpec kHeroStatRows[] = {
    {"spirit_stats_hitpoints", "squad_stat_hitpoints", {0, 0}},
    {"spirit_stats_defence", "squad_stat_defence", {0, 19}},
    {"spirit_stats_melee", "squad_stat_melee", {154, 0}},
    {"spirit_stats_range", "squad_stat_range", {154, 19}},
    {"spirit_stats_rangedist", "squad_stat_rangedist", {154, 38}},
    {"spirit_stats_speed", "squad_stat_speed", {154, 57}},
};
const StatRowSpec kSquadStatRows[] = {
    {"stats_hitpoints", "squad_stat_hitpoints", {0, 0}},
    {"stats_defence", "squad_stat_defence", {0, 19}},
    {"stats_morale", "squad_stat_morale", {0, 38}},
    {"stats_moraleregen", "squad_stat_moraleregen", {0, 57}},
    {"stats_melee", "squad_stat_melee", {154, 0}},
    {"stats_range", "squad_stat_range", {154, 19}},
    {"stats_rangedist", "squad_stat_rangedist", {154, 38}},
    {"stats_speed", "squad_stat_speed", {154, 57}},
};
// Stands in for the real value in the tooltip of a defence row until setRow supplies one; the
// other tooltips of new rows do not use it.
constexpr F32 kDefenceOfNewRows = 2.0f;
// A row: its icon, then its text 20 pixels right of the icon's left, at
// least this wide and this high (one line).
constexpr S32 kTextOffset = 20;
constexpr S32 kTextMinWidth = 135;
constexpr S32 kRowHeight = 20;

// The defence factor the battle rules give a defence value, with the army
// headquarters' curve (none: 0).
F32 defenceFactor(F32 defence)
{
   std::shared_ptr<ArmyHq::ArmyHq> army = GameServer::ServerCoupling::getInstance()->getArmyHq();
   return army ? computeDamageReduction(defence, defenceCurveOf(*army)) : 0.0f;
}
} // namespace

std::string GuiEquipmentStats::formatNumber(F64 value, S32 precision)
{
   std::ostringstream stream;
   // In general notation the precision counts significant digits, not decimals: 12.345 with
   // precision 3 gives 12.3. With 0 the stream keeps its default of six, so 1234567 becomes
   // 1.23457e+06.
   if (precision > 0)
      stream.precision(precision);
   stream << value;
   return stream.str();
}

std::string GuiEquipmentStats::defencePercent(F32 defence)
{
   return defencePercentText(defenceFactor(defence));
}

// Only the squad's melee and range keys take counts; the hero's "spirit_" keys for the same stats
// fall through to the plain phrase, as does each key but the defence ones when withCounts is
// false.
std::string GuiEquipmentStats::tooltipText(const std::string& key, F32 value, S32 tooltipCount,
                                           bool withCounts)
{
   std::string body;
   if (key == "stats_defence" || key == "spirit_stats_defence")
      body = formatPhrase(key.c_str(), {"<color:4bbd2d>" + defencePercent(value), "<color:ffffff>"});
   else if (withCounts && (key == "stats_melee" || key == "stats_range"))
   {
      const std::string n = std::to_string(tooltipCount);
      body = formatPhrase(key.c_str(), {"<color:4bbd2d>" + n, "<color:4bbd2d>" + n + "<color:ffffff>",
                                        "<color:4bbd2d>" + formatNumber(value, 0)});
   }
   else
      body = screenPhrase(key.c_str());
   return "<color:9ed5ff>" + screenPhrase((key + "_title").c_str()) + "\n<color:ffffff>" + body;
}

void GuiEquipmentStats::onRemove()
{
   // The map is emptied before the parts are deleted, so code run by a deletion finds no
   // half-deleted rows and cannot disturb this loop.
   std::map<std::string, Row> rows;
   rows.swap(mRows);
   for (auto& [key, row] : rows)
      deleteParts(row.text, row.icon);
   Parent::onRemove();
}

void GuiEquipmentStats::createRows(bool heroRows)
{
   SimObjectPtr<GuiEquipmentStats> self = this;
   for (const StatRowSpec& spec : heroRows ? std::span<const StatRowSpec>(kHeroStatRows)
                                       : std::span<const StatRowSpec>(kSquadStatRows))
   {
      if (!self)
         return;
      addRow(spec.key, std::string("vexa/client/gui/combat/images/") + spec.icon, spec.position);
   }
   // One layout after the last row is enough, as addRow only puts parts at their original places.
   if (self)
      layOutRows();
}

void GuiEquipmentStats::addRow(const std::string& key, const std::string& iconPath,
                               const Point2I& position)
{
   SimObjectPtr<GuiEquipmentStats> self = this;
   const std::string tooltip = tooltipText(key, kDefenceOfNewRows, 0, false);
   Row row;
   row.at = position;
   auto* text = new GuiDropshadowText;
   text->setPosition(Point2I(position.x + kTextOffset, position.y));
   text->setExtent(Point2I(kTextMinWidth, kRowHeight));
   row.text = buildScreenChild<GuiDropshadowText>(
       nullptr, text, nullptr,
       {{"textprofile", "gui_profile_small_ml_text"},
        {"shadowprofile", "gui_profile_small_ml_text_shadow"}});
   if (!self)
      return;
   // A part that could not be built is null; the row is stored all the same, and later uses test
   // each part separately.
   if (GuiDropshadowText* held = row.text)
   {
      held->setTooltip(tooltip);
      addObject(held);
   }
   if (!self)
      return;
   auto* icon = new GuiBitmapWithTooltip;
   icon->setExtent(Point2I(16, 14));
   icon->setPosition(position);
   icon->setBitmap(iconPath.c_str(), false);
   row.icon = buildScreenChild<GuiBitmapWithTooltip>(nullptr, icon, nullptr,
                                                     {{"profile", "gui_profile_default_modal"}});
   if (!self)
      return;
   if (GuiBitmapWithTooltip* held = row.icon)
   {
      held->setTooltip(tooltip);
      addObject(held);
   }
   if (!self)
      return;
   // Creates an empty row for a new key, or finds the old one, whose parts must go before the new
   // row replaces it. The entry is looked up again afterwards because the deletion may have
   // changed the map or removed the panel.
   Row& slot = mRows[key];
   deleteParts(slot.text, slot.icon);
   if (self)
      mRows[key] = row;
}

// The nearest column to the right ends the text, otherwise the panel's edge does. In a panel 320
// wide with columns at 0 and 154, the first gets 154 - 0 - 20 = 134, raised to 135, and the second
// 320 - 154 - 20 = 146.
S32 GuiEquipmentStats::textWidthOfColumn(S32 column) const
{
   S32 end = getExtent().x;
   for (const auto& [key, row] : mRows)
      if (row.at.x > column)
         end = std::min(end, row.at.x);
   return std::max(kTextMinWidth, end - column - kTextOffset);
}

void GuiEquipmentStats::layOutRows()
{
   SimObjectPtr<GuiEquipmentStats> self = this;
   // Each column top down: (x, y) -> key.
   std::map<std::pair<S32, S32>, std::string> order;
   // The place is the key here, so each row needs a place of its own; of two rows at the same
   // place only the last would be laid out.
   for (const auto& [key, row] : mRows)
      order[{row.at.x, row.at.y}] = key;
   // A row moves down as far as the row above it did, and further when
   // that row's lines reach below its place.
   S32 column = std::numeric_limits<S32>::min(), shift = 0, below = 0;
   for (const auto& [place, key] : order)
   {
      if (place.first != column)
      {
         column = place.first;
         shift = below = 0;
      }
      // The order holds copies of the keys, and the row is fetched anew and copied, because laying
      // out a text may change mRows.
      auto found = mRows.find(key);
      if (found == mRows.end())
         continue;
      const Row row = found->second;
      // With rows at 0, 19 and 38 and text heights of 40, 20 and 20, the second row goes to
      // max(19, 40) = 40, a shift of 21, and the third to max(38 + 21, 60) = 60.
      const S32 y = std::max(row.at.y + shift, below);
      shift = y - row.at.y;
      if (GuiBitmapWithTooltip* icon = row.icon)
         icon->setPosition(Point2I(row.at.x, y));
      GuiDropshadowText* text = row.text;
      if (!text)
         continue;
      text->setPosition(Point2I(row.at.x + kTextOffset, y));
      below = y + text->layOut(textWidthOfColumn(column), kRowHeight);
      if (!self)
         return;
   }
}

// The pointer leads into mRows and holds only as long as that entry exists; onRemove empties the
// map.
const GuiEquipmentStats::Row* GuiEquipmentStats::findRow(const std::string& key) const
{
   auto found = mRows.find(key);
   return found == mRows.end() ? nullptr : &found->second;
}

// The comparison is the stat's whole value with the item, not the difference, and 0 means there is
// nothing to compare.
void GuiEquipmentStats::setRow(const std::string& key, const std::string& label,
                               const std::string& unitText, F32 value, F32 comparison,
                               S32 precision, S32 tooltipCount)
{
   auto found = mRows.find(key);
   if (found == mRows.end())
      return;
   std::string text;
   if (value == 0.0f)
      text = "<color:808080>" + label + ": -";
   else
      text = label + ": " + formatNumber(value, precision) + " " + unitText;
   if (comparison != 0.0f)
   {
      const F32 change = comparison - value;
      // With value 100, a comparison of 100.6 truncates to no change and returns before text or
      // tooltip is touched, while 103.5 goes on and shows (+3.5).
      if (precision == 0 && std::trunc(change) == 0.0f)
         return;
      // A loss already brings its minus sign from formatNumber, so only a gain needs a sign added.
      if (change > 0.0f)
         text += "<color:4bbd2d>(+" + formatNumber(change, precision) + ")";
      else if (change < 0.0f)
         text += "<color:ea3f3f>(" + formatNumber(change, precision) + ")";
   }
   SimObjectPtr<GuiEquipmentStats> self = this;
   // A copy, so that the handles for the tooltips below stay usable whatever setText and
   // layOutRows do to the map.
   const Row row = found->second;
   if (GuiDropshadowText* line = row.text)
      line->setText(text);
   if (self)
      layOutRows();
   if (!self)
      return;
   // The tooltip explains the current value, not the compared one.
   const std::string tooltip = tooltipText(key, value, tooltipCount, true);
   if (GuiDropshadowText* line = row.text)
      line->setTooltip(tooltip);
   if (GuiBitmapWithTooltip* icon = row.icon)
      icon->setTooltip(tooltip);
}
} // namespace Thaumarchs
