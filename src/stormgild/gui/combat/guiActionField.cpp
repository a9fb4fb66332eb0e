/*
 * Keeps one array of cells shared by permanent order buttons and by buttons that come and go with
 * the selection. mCells says what stands in each cell now, while mFixed keeps the order buttons
 * even when they are hidden; showFixed lends a pair to its cell or takes it back, which frees the
 * cell for setCell. layoutCells has to run before the field is registered, because onAdd places
 * the order buttons at the stored positions. After that a selection change calls setSquadMode
 * first, then setCell and setCellAbility for each button. Adding or deleting controls can end in
 * the field's own deletion, so safe pointers are tested again after such steps.
 */
#include "stormgild/gui/combat/guiActionField.h"

#include "console/console.h"
#include "console/sim.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/buttons/guiExBitmapButtonCtrl.h"
#include "stormgild/gui/combat/guiAbilityButtons.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/utility/languageParser.h"


namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiActionField);

const char* const GuiActionField::DefaultFrame = "vexa/client/gui/combat/images/main_action_button_frame_default";
const char* const GuiActionField::AbilityFrame = "vexa/client/gui/combat/images/main_action_button_frame_ability";

namespace
{
// What makeFixedPair needs to build one order button. The table below is indexed by the Fixed
// value, so its rows must stay in the order of that enum.
struct FixedLook
{
   // Index into mCells, counted down the columns: 13 is column 13 / 3 = 4, row 13 % 3 = 1. No two
   // rows of the table may share a cell, since each pair claims its cell for itself.
   S32 cell;
   const char* icon;
   const char* tooltip;
   void (GuiActionField::*command)();
};
// By GuiActionField::Fixed.
const FixedLook kFixedLooks[GuiActionField::FixedCount] = {
   {13, "vexa/client/gui/combat/images/button_attackmove", "defaultbutton_attackmove",
    &GuiActionField::toggleAttackMode},
   {17, "vexa/client/gui/combat/images/button_selectall", "defaultbutton_selectall",
    &GuiActionField::selectAllFriendlySquads},
   {16, "vexa/client/gui/combat/images/button_cyclesquads", "defaultbutton_cyclesquads",
    &GuiActionField::toggleSquad},
   {10, "vexa/client/gui/combat/images/button_move", "defaultbutton_move", &GuiActionField::toggleMoveMode},
   {11, "vexa/client/gui/combat/images/button_holdposition", "defaultbutton_holdposition",
    &GuiActionField::issueHoldPosition},
   {15, "vexa/client/gui/combat/images/button_rallypoint", "defaultbutton_setrallypoint",
    &GuiActionField::toggleSetRallyPoint},
};

std::string phraseOf(const char* key)
{
   // Without a language parser the key itself becomes the text, so a tooltip is still set.
   auto language = LanguageParser::getInstance();
   return language ? language->findPhrase(key) : std::string(key);
}
} // namespace

S32 GuiActionField::fixedCell(Fixed which) { return kFixedLooks[which].cell; }

bool findAbility(S32 abilityId, GameServer::Ability*& ability)
{
   // Ids of zero or less are turned away before the cast to U32, where -1 would become 4294967295.
   // An object of another type gives null through the cast, the same result as an unknown id.
   ability = abilityId > 0 ? dynamic_cast<GameServer::Ability*>(Sim::findObjectById(U32(abilityId))) : nullptr;
   return ability != nullptr;
}

void deleteButtonWithTooltip(GuiControl* button)
{
   if (!button)
      return;
   // The two button families each have their own clearTooltip, so each is tried in turn. A control
   // of neither kind is simply deleted.
   if (auto* pressable = dynamic_cast<GuiPressableButton*>(button))
      pressable->clearTooltip();
   else if (auto* battle = dynamic_cast<GuiExBitmapButtonCtrl*>(button))
      battle->clearTooltip();
   button->deleteObject();
}

// --- cells --------------------------------------------------------------------------------------

void GuiActionField::layoutCells(const Point2I& spacing)
{
   // With a spacing of (4, 4), cell 13 lies at x = 4 + 44 * 4 = 180 and y = 4 + 44 * 1 = 48. The
   // pointers are only dropped here and no control is deleted, so a filled grid has to be cleared
   // first.
   for (S32 index = 0; index < CellCount; ++index)
   {
      const S32 column = index / Rows;
      const S32 row = index % Rows;
      Cell& cell = mCells[index];
      cell.position.set(spacing.x + (spacing.x + ButtonSize) * column, spacing.y + (spacing.y + ButtonSize) * row);
      cell.button = nullptr;
      cell.overlay = nullptr;
   }
}

GuiControl* GuiActionField::getCellButton(S32 index) const
{
   return validCell(index) ? mCells[index].button.getObject() : nullptr;
}

GuiBitmapCtrl* GuiActionField::getCellOverlay(S32 index) const
{
   return validCell(index) ? mCells[index].overlay.getObject() : nullptr;
}

Point2I GuiActionField::getCellPosition(S32 index) const
{
   return validCell(index) ? mCells[index].position : Point2I(0, 0);
}

GuiControl* GuiActionField::getFixedButton(Fixed which) const { return mFixed[which].button; }
GuiBitmapCtrl* GuiActionField::getFixedFrame(Fixed which) const { return mFixed[which].frame; }

bool GuiActionField::isFixedControl(const GuiControl* control) const
{
   // A fixed control that was deleted leaves a null pointer in its pair. Without this test an
   // empty cell would match that null and count as holding a fixed button.
   if (!control)
      return false;
   for (const FixedPair& pair : mFixed)
      if (pair.button == control || pair.frame == control)
         return true;
   return false;
}

bool GuiActionField::holdsFixedButton(S32 index) const
{
   // False for an index out of range too, so callers that need a usable cell also test validCell.
   return validCell(index) && isFixedControl(mCells[index].button);
}

bool GuiActionField::setCell(GuiControl* button, S32 index, const char* overlayBitmap)
{
   if (!button)
      return false;
   // The caller has handed the button over, so it is deleted on refusal as well: through
   // deleteObject once it is registered, with a plain delete before that.
   if (!validCell(index) || holdsFixedButton(index))
   {
      Con::warnf("GuiActionField::setCell - cell %d is not free for a button", index);
      if (button->isProperlyAdded())
         button->deleteObject();
      else
         delete button;
      return false;
   }
   SimObjectPtr<GuiActionField> self = this;
   // Emptying the cell also wipes its ability and squad notes, which is why setCellAbility has to
   // come after setCell.
   clearCell(index);
   Cell& cell = mCells[index];
   button->setPosition(cell.position);
   // Registered before the overlay is made, because the overlay takes its size from the button's
   // extent as it stands after registration.
   SimObjectPtr<GuiControl> held = registerOrDelete(button);
   if (!held || !self)
      return false;
   cell.button = held;

   auto* overlay = new GuiBitmapCtrl;
   overlay->setStaticField("profile", "gui_profile_default");
   overlay->setBitmap(overlayBitmap ? overlayBitmap : "");
   overlay->setPosition(cell.position);
   overlay->setExtent(held->getExtent());
   // The overlay goes in before the button: with insertion at the head, the later button draws
   // beneath it.
   cell.overlay = adoptChild(this, overlay);
   if (!self || !held)
      return false;
   addObject(held);
   // The self test comes first, so that this is used only while the field still exists. True means
   // the button really ended up as a child of the field.
   return self && held && held->getParent() == this;
}

void GuiActionField::clearCell(S32 index)
{
   if (!validCell(index))
      return;
   Cell& cell = mCells[index];
   // Leaves the frame in place as well, since a fixed button and its frame stand in the cell
   // together.
   if (isFixedControl(cell.button))
      return;
   // The cell is emptied before anything is deleted, so code that runs during the deletion finds a
   // free cell and cannot delete the same controls again.
   SimObjectPtr<GuiControl> button = cell.button.getObject();
   SimObjectPtr<GuiBitmapCtrl> overlay = cell.overlay.getObject();
   cell.button = nullptr;
   cell.overlay = nullptr;
   cell.ability = nullptr;
   cell.squad = nullptr;
   deleteButtonWithTooltip(button);
   // When a fixed button has been deleted from outside, its frame can still be the cell's overlay.
   // The cell then lets go of the frame, but the frame itself is kept for mFixed.
   if (overlay && !isFixedControl(overlay))
      overlay->deleteObject();
}

void GuiActionField::clearCells()
{
   for (S32 index = 0; index < CellCount; ++index)
      clearCell(index);
}

// --- fixed buttons ------------------------------------------------------------------------------

bool GuiActionField::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Adding a pair may delete the field, so the loop tests self before touching it for the next
   // one.
   SimObjectPtr<GuiActionField> self = this;
   for (S32 which = 0; which < FixedCount && self; ++which)
      makeFixedPair(Fixed(which));
   return true;
}

void GuiActionField::makeFixedPair(Fixed which)
{
   const FixedLook& look = kFixedLooks[which];
   // Read from the cell, so it is only right once layoutCells has set the positions.
   const Point2I at = mCells[look.cell].position;
   auto* frame = new GuiBitmapCtrl;
   frame->setBitmap(DefaultFrame);
   frame->setStaticField("profile", "gui_profile_default");
   frame->setPosition(at);
   frame->setExtent(Point2I(ButtonSize, ButtonSize));
   // Frame first, button second, for the same drawing order as in setCell. Both are entered in
   // mFixed and in the cell, so the pair counts as shown from the start.
   mFixed[which].frame = adoptChild(this, frame);
   mCells[look.cell].overlay = mFixed[which].frame.getObject();

   auto* button = new GuiCallbackBitmapButton(this, look.command);
   button->setStaticField("bitmap", look.icon);
   button->setStaticField("bitmap_i", look.icon);
   button->setStaticField("bitmap_p", look.icon);
   button->setStaticField("bitmap_h", "vexa/client/gui/images/button_hilight");
   button->setStaticField("bitmap_d", "vexa/client/gui/images/button_depressed");
   button->setStaticField("overlayed", "true");
   button->setExtent(Point2I(ButtonSize, ButtonSize));
   button->setPosition(at);
   button->setTooltip(phraseOf(look.tooltip));
   mFixed[which].button = adoptChild(this, button);
   mCells[look.cell].button = mFixed[which].button.getObject();
}

// Showing claims the cell and hiding releases it. A hidden pair stays alive in mFixed, but its
// cell no longer refuses setCell.
void GuiActionField::showFixed(Fixed which, bool show)
{
   FixedPair& pair = mFixed[which];
   Cell& cell = mCells[kFixedLooks[which].cell];
   if (show)
   {
      // Whatever else stands in the cell gives way to the order button.
      if (cell.button != pair.button)
         clearCell(kFixedLooks[which].cell);
      cell.button = pair.button.getObject();
      cell.overlay = pair.frame.getObject();
   }
   else if (cell.button == pair.button)
   {
      cell.button = nullptr;
      cell.overlay = nullptr;
   }
   if (GuiControl* button = pair.button)
      button->setVisible(show);
   if (GuiBitmapCtrl* frame = pair.frame)
      frame->setVisible(show);
}

void GuiActionField::setSquadMode(bool squad)
{
   // The order buttons survive this, and the calls below then claim or release their cells. In
   // squad mode cells 10, 11, 13, 16 and 17 are taken and 15 is free; in building mode only 15 is
   // taken.
   clearCells();
   showAttackMoveButton(squad);
   showSelectAllButton(squad);
   showCycleSquadsButton(squad);
   showMoveButton(squad);
   showHoldPositionButton(squad);
   showRallyPointButton(!squad);
}

void GuiActionField::setCellAbility(S32 index, GameServer::Ability* ability, SimObject* squad)
{
   // Fixed buttons carry no notes, so setAbilityAutomatic cannot match them.
   if (!validCell(index) || holdsFixedButton(index))
      return;
   mCells[index].ability = ability;
   mCells[index].squad = squad;
}

// The ability column's button has changed its own automatic use and told
// the host; the field's button for the same ability and squad only follows
// on screen: its automatic-use marker shows the new setting, and nothing is
// sent again.
void GuiActionField::setAbilityAutomatic(GameServer::Ability* ability, SimObject* squad, bool automatic)
{
   // Cells without notes hold null for both, so a null argument would match them.
   if (!ability || !squad)
      return;
   for (Cell& cell : mCells)
   {
      // Both must match, because two squads can have the same ability with different settings.
      if (cell.ability != ability || cell.squad != squad)
         continue;
      // One kind of button shows the setting through a marker picture, which may be absent; the
      // other keeps a flag of its own.
      if (auto* square = dynamic_cast<GuiAbilityCooldownButton*>(cell.button.getObject()))
      {
         if (GuiBitmapAnimation* marker = square->getAutocastAnimation())
            marker->setVisible(automatic);
      }
      else if (auto* round = dynamic_cast<GuiExBitmapButtonCtrl*>(cell.button.getObject()))
         round->setAutoCastEnabled(automatic);
   }
}

// The commands run console script, so the named script functions must exist when a button is
// pressed. Only the hold order names its server command here directly.
void GuiActionField::toggleAttackMode() { Con::evaluate("toggleAttackMode();"); }
void GuiActionField::selectAllFriendlySquads() { Con::evaluate("SelectAllFriendlySquads();"); }
void GuiActionField::toggleSquad() { Con::evaluate("PlayGui.toggleSquad();"); }
void GuiActionField::toggleMoveMode() { Con::evaluate("toggleMoveMode();"); }
void GuiActionField::issueHoldPosition() { Con::evaluate("commandToServer('IssueHoldPosition', true);"); }
void GuiActionField::toggleSetRallyPoint() { Con::evaluate("toggleSetRallyPoint();"); }

// --- children -----------------------------------------------------------------------------------

void GuiActionField::addObject(SimObject* object)
{
   // A group that contained itself would make every walk through the children endless, so this is
   // refused with an error.
   if (object == this)
   {
      Con::errorf("SimGroup::addObject - (%d) can't add self!", S32(getId()));
      return;
   }
   // Head insertion: the same as the tab books' non-tab children.
   addTabBookChild(*this, object, false);
}

GuiControl* GuiActionField::findHitControl(const Point2I& point, S32 initialLayer)
{
   // The usual search runs first and its result is changed only if it belongs to a cell. A hit on
   // the cost text, for example, climbs through its parents to the button, which is returned
   // instead; a hit on the field itself or on an unrelated child is returned unchanged.
   GuiControl* hit = Parent::findHitControl(point, initialLayer);
   for (const Cell& cell : mCells)
   {
      GuiControl* button = cell.button;
      if (!button || !button->isVisible() || !button->pointInControl(point))
         continue;
      // The frame over the cell or a part of the button (its shade, cost,
      // cover) stands for the button.
      for (GuiControl* part = hit; part && part != this; part = part->getParent())
         if (part == button || part == cell.overlay.getObject())
            return button;
   }
   return hit;
}

void GuiActionField::onRemove()
{
   // Takes only the changing buttons, since clearCell passes over the fixed ones. It has to run
   // while mFixed is still filled, as that is how the fixed ones are recognised.
   for (S32 index = 0; index < CellCount; ++index)
      clearCell(index);
   for (FixedPair& pair : mFixed)
   {
      // The scheduled tooltip is dropped before its button is deleted, as deleteButtonWithTooltip
      // does for the other cells.
      if (auto* pressable = dynamic_cast<GuiPressableButton*>(pair.button.getObject()))
         pressable->clearTooltip();
      deleteParts(pair.button, pair.frame);
   }
   for (Cell& cell : mCells)
   {
      cell.button = nullptr;
      cell.overlay = nullptr;
   }
   Parent::onRemove();
}
} // namespace Thaumarchs
