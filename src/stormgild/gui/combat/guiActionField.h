// GuiActionField: the grid of square buttons at the right end of the combat
// main panel. 18 cells in 6 columns and 3 rows (index = column x 3 + row)
// hold the six fixed order buttons (attack move, select all, cycle squads,
// move, hold position, set rally point), each with its frame, and whatever
// the selection puts there: the selected squad's ability buttons or a
// building's offers, each placed with setCell under an overlay frame.
//
// Every child is inserted at the head of the child list, so a control added
// later draws below the ones before it: a cell's overlay is added before its
// button and draws over it.
//
// A cell's overlay is a frame drawn over its button, and a button has parts
// of its own (shade, cost, cover), all in a profile that takes the mouse: a
// click on any of them is the button's (findHitControl).
//
// Cells and fixed pairs hold their controls by safe pointers: scripts and
// ghost updates may delete any of them. A fixed button is never replaced or
// deleted by a cell operation: setCell refuses a cell that holds one, and
// clearCell leaves it in place. Main thread only.
#pragma once

#include "gui/controls/guiBitmapCtrl.h"
#include "gui/core/guiControl.h"

#include <array>

namespace Thaumarchs
{
namespace GameServer
{
class Ability;
}
class GuiCallbackBitmapButton;

class GuiActionField : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiActionField);

   static constexpr S32 Columns = 6;
   static constexpr S32 Rows = 3;
   static constexpr S32 CellCount = Columns * Rows;
   static constexpr S32 ButtonSize = 40;

   // The fixed order buttons, in the order they are made.
   enum Fixed
   {
      AttackMove,
      SelectAll,
      CycleSquads,
      Move,
      HoldPosition,
      RallyPoint,
      FixedCount
   };
   // The cell of each fixed button.
   static S32 fixedCell(Fixed which);

   static const char* const DefaultFrame;
   static const char* const AbilityFrame;

   bool onAdd() override;
   void onRemove() override;
   void addObject(SimObject* object) override;
   // As every control's, but a point on a cell's overlay or on a part of
   // its button hits the button.
   GuiControl* findHitControl(const Point2I& point, S32 initialLayer = -1) override;

   // Cell positions (sx + (sx + 40) x column, sy + (sy + 40) x row); empties
   // every cell's pointers.
   void layoutCells(const Point2I& spacing);
   // Puts a new, unregistered button into the cell under a new overlay of
   // the bitmap: empties the cell, registers the button, adds overlay then
   // button. Takes the button: a bad index or a cell holding a fixed button
   // is refused (false) and the button deleted.
   bool setCell(GuiControl* button, S32 index, const char* overlayBitmap);
   // Deletes the cell's button (with its tooltip) and overlay; a fixed
   // button stays.
   void clearCell(S32 index);
   // clearCell on every cell: the fixed buttons stay where they are.
   void clearCells();

   void showAttackMoveButton(bool show) { showFixed(AttackMove, show); }
   void showSelectAllButton(bool show) { showFixed(SelectAll, show); }
   void showCycleSquadsButton(bool show) { showFixed(CycleSquads, show); }
   void showMoveButton(bool show) { showFixed(Move, show); }
   void showHoldPositionButton(bool show) { showFixed(HoldPosition, show); }
   void showRallyPointButton(bool show) { showFixed(RallyPoint, show); }
   // Clears the cells, then shows the five squad orders (squad) or the
   // rally point (building).
   void setSquadMode(bool squad);
   // Notes which ability of which squad the cell's button stands for (the
   // notes go with the cell's contents).
   void setCellAbility(S32 index, GameServer::Ability* ability, SimObject* squad);
   // The cell buttons that stand for this ability of this squad follow an
   // automatic-use change made elsewhere (see the source).
   void setAbilityAutomatic(GameServer::Ability* ability, SimObject* squad, bool automatic);

   // What a cell holds (null when empty or deleted).
   GuiControl* getCellButton(S32 index) const;
   GuiBitmapCtrl* getCellOverlay(S32 index) const;
   Point2I getCellPosition(S32 index) const;
   // Whether the cell holds one of the fixed buttons.
   bool holdsFixedButton(S32 index) const;
   GuiControl* getFixedButton(Fixed which) const;
   GuiBitmapCtrl* getFixedFrame(Fixed which) const;

   // The six commands.
   void toggleAttackMode();
   void selectAllFriendlySquads();
   void toggleSquad();
   void toggleMoveMode();
   void issueHoldPosition();
   void toggleSetRallyPoint();

private:
   struct Cell
   {
      Point2I position{0, 0};
      SimObjectPtr<GuiControl> button;
      SimObjectPtr<GuiBitmapCtrl> overlay;
      SimObjectPtr<SimObject> ability;
      SimObjectPtr<SimObject> squad;
   };
   struct FixedPair
   {
      SimObjectPtr<GuiControl> button;
      SimObjectPtr<GuiBitmapCtrl> frame;
   };
   static bool validCell(S32 index) { return index >= 0 && index < CellCount; }
   bool isFixedControl(const GuiControl* control) const;
   void makeFixedPair(Fixed which);
   void showFixed(Fixed which, bool show);

   std::array<Cell, CellCount> mCells;
   std::array<FixedPair, FixedCount> mFixed;
};

// The ability of that object id; false when there is none.
bool findAbility(S32 abilityId, GameServer::Ability*& ability);

// Deletes a button of the combat display, dropping its scheduled tooltip
// first (pressable and battle bitmap buttons carry one).
void deleteButtonWithTooltip(GuiControl* button);
} // namespace Thaumarchs
