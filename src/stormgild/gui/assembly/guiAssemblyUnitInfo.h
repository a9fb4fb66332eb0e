// The assembly screen's unit information (left pane): GuiAssemblyUnitInfoFrame
// holds the stats text of the shown squad (GuiAssemblyUnitInfo, named
// "GuiAssemblyInformation"), its equipment slots and the stockpile row; all
// three stay hidden until the first squad is shown.
//
// The stats text has two columns of markup: names and values on the left,
// and on the right, row for row, what the equipment being previewed would
// change (green "+" for a gain, red for a loss, an empty line for none).
// The three ranged rows show "-" for a unit type whose base ranged speed
// truncates to 0. Stats come from the unit type's base stats and the
// modifiers of the squad's items (ModifierStatsCalculator); an item type or
// modifier the match does not know adds nothing. Main thread only.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/assembly/assemblyPanes.h"
#include "stormgild/gui/assembly/guiAssemblyEquip.h"
#include "stormgild/gui/kit/guiResizableBox.h"
#include "stormgild/unit/unitStats.h"

#include <string>
#include <vector>

namespace Thaumarchs
{
class GuiAssemblyEquipFrame;
class GuiAssemblyStockpile;
class UnitType;

// The two columns of the stats text.
struct AssemblyStatColumns
{
   std::string left;
   std::string right;
};
// The columns of a unit type with its current stats and the previewed ones.
AssemblyStatColumns buildAssemblyStatColumns(const UnitType& type, const UnitStats& current,
                                             const UnitStats& preview);

class GuiAssemblyUnitInfo : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiAssemblyUnitInfo);

   bool onAdd() override;
   void onRemove() override;

   // The squad becomes the shown one: current stats computed, the preview
   // the same, the text rebuilt.
   void setSquad(const AssemblyPanes::SquadPtr& squad);
   UnitStats computeCurrentStats(const GameServer::PatriaUnit& squad) const;
   // The shown squad's base stats with the items' modifiers; they become
   // the preview stats.
   UnitStats computePreviewStats(const std::vector<AssemblyPanes::ItemPtr>& items);
   // Rebuilds both columns; nothing without a squad or its unit type.
   void refreshText();

   const AssemblyPanes::SquadPtr& getSquad() const { return mSquad; }
   const UnitStats& getCurrentStats() const { return mCurrentStats; }
   const UnitStats& getPreviewStats() const { return mPreviewStats; }
   GuiMLTextCtrl* getLeftText() const { return mLeftText; }
   GuiMLTextCtrl* getRightText() const { return mRightText; }

private:
   UnitStats statsWith(const GameServer::PatriaUnit& squad,
                       const std::vector<AssemblyPanes::ItemPtr>& items) const;

   UnitStats mCurrentStats;
   UnitStats mPreviewStats;
   SimObjectPtr<GuiMLTextCtrl> mLeftText;
   SimObjectPtr<GuiMLTextCtrl> mRightText;
   AssemblyPanes::SquadPtr mSquad;
};

class GuiAssemblyUnitInfoFrame : public GuiResizableBox
{
public:
   typedef GuiResizableBox Parent;
   DECLARE_CONOBJECT(GuiAssemblyUnitInfoFrame);

   bool onAdd() override;
   void onRemove() override;

   // Shows the squad: the three parts made visible, the stockpile filtered
   // for its unit type, its stats and its equipment.
   void showUnit(const AssemblyPanes::SquadPtr& squad);

   GuiAssemblyUnitInfo* getUnitInfo() const { return mUnitInfo; }
   GuiAssemblyEquipFrame* getEquipFrame() const { return mEquipFrame; }
   GuiAssemblyStockpile* getStockpile() const { return mStockpile; }
   // The assembly frame that built the pane.
   SimObjectPtr<GuiControl> mOwner;

private:
   SimObjectPtr<GuiAssemblyUnitInfo> mUnitInfo;
   SimObjectPtr<GuiAssemblyEquipFrame> mEquipFrame;
   SimObjectPtr<GuiAssemblyStockpile> mStockpile;
};
} // namespace Thaumarchs
