/*
 * Works out a squad's stats from its items and writes them as two columns of markup. setSquad
 * computes the current stats and copies them to the preview; computePreviewStats replaces the
 * preview for another set of items but leaves the redraw to refreshText. Both go through
 * statsWith, which starts again from the unit type's base stats, so nothing adds up from one call
 * to the next. The frame builds the stats text, the slots and the stockpile row hidden, and
 * showUnit reveals them and hands them the squad.
 */
#include "stormgild/gui/assembly/guiAssemblyUnitInfo.h"

#include "gui/controls/guiMLTextMarkup.h"
#include "platform/platformString.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/gameserver/records/modifierStatsCalculator.h"
#include "stormgild/gui/assembly/guiAssemblyEquip.h"
#include "stormgild/gui/assembly/guiAssemblyStockpile.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/unit/abilities/modifierContainer.h"
#include "stormgild/unit/unitType.h"

#include <cstdio>
#include <locale>
#include <sstream>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiAssemblyUnitInfo);
IMPLEMENT_CONOBJECT(GuiAssemblyUnitInfoFrame);

using namespace AssemblyPanes;

namespace
{
// One stats row: its phrase, its sign, the stat, the decimals of its value
// (-1: the default six significant digits) and of its difference.
struct StatRow
{
   // The key given to screenPhrase, not the text shown.
   const char* phrase;
   // The end of the picture's file name, appended to kStatPictures.
   const char* picture;
   UnitStats::Stat stat;
   S32 valueDecimals;
   S32 differenceDecimals;
   // Set for rows that show "-" when the unit type has no ranged attack speed.
   bool ranged;
};

constexpr const char* kStatPictures = "vexa/client/gui/combat/images/squad_stat_";
// The order here is the order on screen. A difference can have fewer decimals than its value: a
// defence going from 10 to 12.6 is shown as 10 with +3 beside it.
const StatRow kStatRows[] = {
   {"assembly_unitinfo_defence", "defence", UnitStats::Defence, -1, 0, false},
   {"assembly_unitinfo_hitpoints", "hitpoints", UnitStats::HitPoints, -1, 0, false},
   {"assembly_unitinfo_damage", "melee", UnitStats::MeleeDamage, -1, 0, false},
   {"assembly_unitinfo_meleespeed", "meleespeed", UnitStats::MeleeSpeed, 1, 1, false},
   {"assembly_unitinfo_morale", "morale", UnitStats::MaxMorale, -1, 0, false},
   {"assembly_unitinfo_rangedmg", "range", UnitStats::RangedDamage, -1, 0, true},
   {"assembly_unitinfo_rangespeed", "rangespeed", UnitStats::RangedSpeed, 1, 1, true},
   {"assembly_unitinfo_rangedist", "range", UnitStats::RangedDistance, 1, 1, true},
   {"assembly_unitinfo_movement", "speed", UnitStats::Speed, -1, 0, false},
};

constexpr const char* kHeader = "<color:ffffff><tab:175,210>";

// With decimals given, 2.46 at 1 becomes "2.5". The largest F32 has 39 digits before the point, so
// with the table's one decimal at most the 64 bytes are enough.
std::string formatStat(F32 value, S32 decimals)
{
   if (decimals >= 0)
   {
      char text[64];
      std::snprintf(text, sizeof(text), "%.*f", decimals, double(value));
      return text;
   }
   // The default stream format drops trailing zeros: 40 gives "40" and 12.5 gives "12.5". The
   // classic locale keeps the point as decimal sign and puts no separators between thousands.
   std::ostringstream out;
   out.imbue(std::locale::classic());
   out << value;
   return out.str();
}

// Only the plus is written here, since a negative number brings its own minus: -3 becomes a red
// "-3", 1.5 a green "+1.5". The style is pushed and popped so the colour ends with the number. A
// zero would come out as a green "+0", so the caller leaves it out.
std::string signedDifference(F32 difference, S32 decimals)
{
   return std::string("<spush>") + (difference < 0.0f ? "<color:ff0000>" : "<color:00ff00>+") +
          formatStat(difference, decimals) + "<spop>";
}
} // namespace

AssemblyStatColumns buildAssemblyStatColumns(const UnitType& type, const UnitStats& current,
                                             const UnitStats& preview)
{
   AssemblyStatColumns columns;
   // The unit name is data placed in markup, so it goes through neutraliseMLText first.
   columns.left = kHeader + neutraliseMLText(type.getUnitName()) + "\n\n" +
                  screenPhrase("assembly_unitinfo_cost") + ": " +
                  std::to_string(type.getUnitCost()) + "\n" +
                  screenPhrase("assembly_unitinfo_squadsize") + ": " +
                  std::to_string(type.getSquadUnitCount()) + "\n\n";
   // Five line breaks match the five in the heading of the left column (two after the name, one
   // after the cost, two after the squad size). Changing one heading without the other shifts the
   // differences to the wrong rows.
   columns.right = "<color:ffffff><just:right>\n\n\n\n\n";
   // Decided by the base stats, not by the current or previewed ones, so no item turns these rows
   // on. A base speed of 0.9 truncates to 0 and counts as not ranged.
   const bool ranged = S32(type.getStats().getRangedSpeed()) != 0;
   for (const StatRow& row : kStatRows)
   {
      columns.left += std::string("<just:left><bitmap:") + kStatPictures + row.picture + ">" +
                      screenPhrase(row.phrase) + ":<just:right>";
      if (row.ranged && !ranged)
      {
         // The right column still gets its line break, or the rows below would no longer line up.
         columns.left += "-\n";
         columns.right += "\n";
         continue;
      }
      columns.left += formatStat(current.get(row.stat), row.valueDecimals) + "\n";
      // An exact comparison is enough when nothing is previewed, because setSquad makes the
      // preview a copy of the current stats. The line break follows whether or not there is a
      // difference.
      const F32 difference = preview.get(row.stat) - current.get(row.stat);
      if (difference != 0.0f)
         columns.right += signedDifference(difference, row.differenceDecimals);
      columns.right += "\n";
   }
   return columns;
}

// --- GuiAssemblyUnitInfo ------------------------------------------------------------

bool GuiAssemblyUnitInfo::onAdd()
{
   SimObjectPtr<GuiAssemblyUnitInfo> self = this;
   // Named before the base links the namespaces, which follow the name.
   assignName("GuiAssemblyInformation");
   if (!Parent::onAdd())
      return false;
   // If no such profile is found, the control keeps the one it has.
   if (auto* profile = dynamic_cast<GuiControlProfile*>(Sim::findObject("GuiModelessButtonProfile")))
      setProfile(profile);
   const auto makeText = [this](const Point2I& position, const Point2I& extent)
   {
      auto* text = new GuiMLTextCtrl;
      text->setPosition(position);
      text->setExtent(extent);
      return buildScreenChild(this, text, nullptr);
   };
   mLeftText = makeText(Point2I(10, 10), Point2I(195, 500));
   if (self)
      mRightText = makeText(Point2I(200, 10), Point2I(45, 500));
   mSquad = nullptr;
   return true;
}

void GuiAssemblyUnitInfo::onRemove()
{
   deleteParts(mLeftText, mRightText);
   mSquad = nullptr;
   Parent::onRemove();
}

void GuiAssemblyUnitInfo::setSquad(const SquadPtr& squad)
{
   // A null squad clears mSquad but leaves the current stats and the text as they were, since
   // refreshText then returns early. Copying the current stats to the preview drops the
   // differences of the squad shown before.
   mSquad = squad;
   if (squad)
      mCurrentStats = computeCurrentStats(*squad);
   mPreviewStats = mCurrentStats;
   refreshText();
}

// Gathers the items from the four places a squad keeps them: equipment, tomes, armour and weapon.
// Items for which no type is found are skipped in statsWith, so nothing is filtered here.
UnitStats GuiAssemblyUnitInfo::computeCurrentStats(const GameServer::PatriaUnit& squad) const
{
   std::vector<ItemPtr> items;
   for (const auto& [slot, item] : squad.getEquipment())
      items.push_back(item);
   for (const auto& [slot, item] : squad.getTomes())
      items.push_back(item);
   items.push_back(squad.getArmor());
   items.push_back(squad.getWeapon());
   return statsWith(squad, items);
}

// The list must be the full set the squad would wear, not just the changed item, because the sum
// starts from the base stats. Without a squad the last preview is returned unchanged. The text
// does not change until refreshText is called.
UnitStats GuiAssemblyUnitInfo::computePreviewStats(const std::vector<ItemPtr>& items)
{
   if (mSquad)
      mPreviewStats = statsWith(*mSquad, items);
   return mPreviewStats;
}

// The unit type's base stats and squad size, then every modifier of every
// item's type that the match knows.
UnitStats GuiAssemblyUnitInfo::statsWith(const GameServer::PatriaUnit& squad,
                                         const std::vector<ItemPtr>& items) const
{
   // A unit type that isn't found gives default stats instead of an error.
   const UnitType* type = UnitType::findById(S32(squad.getUnitId()));
   if (!type)
      return UnitStats();
   GameServer::ModifierStatsCalculator calculator;
   calculator.reset(type->getStats());
   calculator.setUnitCount(F32(type->getSquadUnitCount()));
   GameServer::Match* match = currentMatch();
   for (const ItemPtr& item : items)
   {
      const GameServer::EquippedItem* itemType = itemTypeOf(item.get());
      if (!itemType)
         continue;
      // Modifiers are added item by item, so two items of the same type hand theirs over twice. An
      // id the match does not know is passed over.
      for (S32 id : itemType->getModifierIds())
         if (std::shared_ptr<GameServer::Modifier> modifier = match->findModifier(id))
            calculator.addModifier(std::make_shared<ModifierContainer>(
                modifier, nullptr, nullptr, nullptr, nullptr, true, 0.0f));
   }
   // The calculator is local, so its result is turned into a UnitStats value before it goes.
   return UnitStats::fromInterface(*calculator.getResult());
}

void GuiAssemblyUnitInfo::refreshText()
{
   const UnitType* type = mSquad ? UnitType::findById(S32(mSquad->getUnitId())) : nullptr;
   // Without a squad or its type the old text stays on screen; it is not blanked.
   if (!type)
      return;
   const AssemblyStatColumns columns = buildAssemblyStatColumns(*type, mCurrentStats, mPreviewStats);
   if (GuiMLTextCtrl* left = mLeftText)
      left->setText(columns.left.c_str(), U32(columns.left.size()));
   if (GuiMLTextCtrl* right = mRightText)
      right->setText(columns.right.c_str(), U32(columns.right.size()));
}

ConsoleMethod(GuiAssemblyUnitInfo, setSquad, void, 3, 3, "(unit id): shows that assembly squad")
{
   object->setSquad(findAssemblySquad(strToInt(argv[2])));
}

// --- GuiAssemblyUnitInfoFrame -------------------------------------------------------

bool GuiAssemblyUnitInfoFrame::onAdd()
{
   SimObjectPtr<GuiAssemblyUnitInfoFrame> self = this;
   if (!Parent::onAdd())
      return false;
   // The part is hidden before it is built into the frame, so it doesn't appear before showUnit
   // reveals it.
   const auto place = [this](auto* child, const Point2I& position, const Point2I& extent)
   {
      child->setPosition(position);
      child->setExtent(extent);
      child->setVisible(false);
      return buildScreenChild(this, child, nullptr);
   };
   // Building a part may delete this frame, so self is checked before the next member is written.
   mUnitInfo = place(new GuiAssemblyUnitInfo, Point2I(10, 10), Point2I(250, 400));
   if (!self)
      return true;
   mEquipFrame = place(new GuiAssemblyEquipFrame, Point2I(300, 70), Point2I(230, 200));
   if (!self)
      return true;
   mStockpile = place(new GuiAssemblyStockpile, Point2I(15, 300), Point2I(450, 70));
   // The slots are built before the stockpile row, so the link between them can only be made here.
   if (GuiAssemblyEquipFrame* equip = mEquipFrame)
      equip->mStockpile = mStockpile;
   return true;
}

void GuiAssemblyUnitInfoFrame::onRemove()
{
   deleteParts(mUnitInfo, mEquipFrame, mStockpile);
   Parent::onRemove();
}

void GuiAssemblyUnitInfoFrame::showUnit(const SquadPtr& squad)
{
   SimObjectPtr<GuiAssemblyUnitInfoFrame> self = this;
   // The parts become visible even when the squad is null; only the filling below needs one. self
   // is checked before each part because a change of visibility could remove the frame.
   for (GuiControl* part : {static_cast<GuiControl*>(mUnitInfo), static_cast<GuiControl*>(mEquipFrame),
                            static_cast<GuiControl*>(mStockpile)})
      if (part && self)
         part->setVisible(true);
   if (!self || !squad)
      return;
   // Filters just the category now in the scroll, so a later change of category needs its own
   // call.
   if (GuiAssemblyStockpile* stockpile = mStockpile)
      stockpile->filterForUnitType(S32(squad->getUnitId()));
   // Comes before the equipment frame is filled, because computePreviewStats works on the squad
   // set here and would otherwise still use the previous one.
   if (GuiAssemblyUnitInfo* info = mUnitInfo)
      info->setSquad(squad);
   if (GuiAssemblyEquipFrame* equip = mEquipFrame)
   {
      equip->clearSlots();
      equip->showUnit(squad);
   }
}

ConsoleMethod(GuiAssemblyUnitInfoFrame, showUnit, void, 3, 3,
              "(unit id): shows that squad of the assembly")
{
   object->showUnit(findAssemblySquad(strToInt(argv[2])));
}

ConsoleMethod(GuiAssemblyUnitInfoFrame, setUnit, void, 3, 3, "(unit id): as showUnit")
{
   object->showUnit(findAssemblySquad(strToInt(argv[2])));
}
} // namespace Thaumarchs
