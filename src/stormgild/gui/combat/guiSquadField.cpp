/*
 * Turns the current selection into a row of portrait buttons and keeps the combat main panel in
 * step with it. A refresh copies the set, clears the old buttons while noting which squad was
 * selected, adds a button per squad and lets one button put its details into the panel. Wheel and
 * script steps move the selected state along the row, and drawing an empty row blanks the panel's
 * statistics once. Making, selecting or deleting controls may run scripts that delete the field or
 * a button, so safe pointers are tested again after such calls.
 */
#include "stormgild/gui/combat/guiSquadField.h"

#include "console/console.h"
#include "console/sim.h"
#include "stormgild/gui/combat/guiAbilityExtender.h"
#include "stormgild/gui/combat/guiActionField.h"
#include "stormgild/gui/combat/guiBuffCtrl.h"
#include "stormgild/gui/combat/guiCombat.h"
#include "stormgild/gui/combat/guiEquipmentField.h"
#include "stormgild/gui/combat/guiSquadButton.h"
#include "stormgild/gui/combat/guiSquadStats.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/unit/soldier/unit.h"

#include <algorithm>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiSquadField);

namespace
{
const char* const kPortraits = "vexa/client/gui/combat/images/portraits/";

// Gives null when the lookup leaves the pointer unset; callers test for that before they use the
// panel.
GuiCombat* mainPanel()
{
   GuiCombat* panel = nullptr;
   findMainPanel(panel);
   return panel;
}

// The action field's move, attack-move and hold-position buttons leave
// their cells.
void hideMovementOrders()
{
   GuiCombat* panel = mainPanel();
   GuiActionField* field = panel ? panel->getActionField() : nullptr;
   if (!field)
      return;
   field->showAttackMoveButton(false);
   field->showMoveButton(false);
   field->showHoldPositionButton(false);
}

// A squad must pass both tests. A single selected squad that fails either one loses the movement
// buttons.
bool commandable(const Squad& squad) { return squad.isLocalPlayerSquad() && squad.isControllable(); }

// The units' health left over their whole health (unhurt units count whole,
// negative damage as none); 0 for a squad without units or health.
F32 initialHealthShare(const Squad& squad)
{
   F32 left = 0.0f;
   F32 whole = 0.0f;
   for (Unit* unit : squad.getUnits())
   {
      whole += unit->getMaxDamage();
      // Two units with a maximum of 100 and damage of 30 and -5 leave 70 + 100 of 200, a share of
      // 0.85.
      left += unit->getMaxDamage() - std::max(0.0f, unit->getDamageLevel());
   }
   return whole > 0.0f ? left / whole : 0.0f;
}
} // namespace

bool findSquadField(GuiSquadField*& field)
{
   // A missing object and an object of another class both end as null, and the caller's pointer is
   // overwritten in either case.
   field = dynamic_cast<GuiSquadField*>(Sim::findObject(GuiSquadField::ObjectName));
   return field != nullptr;
}

GuiAbilityExtender* GuiSquadField::getAbilityExtender() const { return mAbilityExtender; }

std::vector<GuiSquadButton*> GuiSquadField::liveButtons() const
{
   // Buttons deleted elsewhere stay in mSquadButtons as empty entries until the list is swapped
   // out, so they are skipped here. The result holds raw pointers: after a call that may delete a
   // button, take a new list or hold the button by a safe pointer.
   std::vector<GuiSquadButton*> live;
   for (const SimObjectPtr<GuiSquadButton>& button : mSquadButtons)
      if (button)
         live.push_back(button);
   return live;
}

U32 GuiSquadField::getButtonCount() const { return U32(liveButtons().size()); }

GuiSquadButton* GuiSquadField::getButton(U32 index) const
{
   // The index counts live buttons only, so a button moves down one place when an earlier one is
   // deleted.
   const std::vector<GuiSquadButton*> live = liveButtons();
   return index < live.size() ? live[index] : nullptr;
}

bool GuiSquadField::onAdd()
{
   if (!Parent::onAdd())
      return false;
   auto* extender = new GuiAbilityExtender;
   extender->setPosition(Point2I(0, 0));
   extender->setExtent(Point2I(100, 300));
   SimObjectPtr<GuiAbilityExtender> held = registerOrDelete(extender);
   // The field works without its pop-up column; placeAbilityExtender and the buttons test for
   // null.
   if (!held)
      return true;
   // Stays hidden until placeAbilityExtender puts it over a button.
   held->setVisible(false);
   mAbilityExtender = held;
   addObject(held);
   return true;
}

void GuiSquadField::onRemove()
{
   deleteParts(mAbilityExtender);
   std::vector<SimObjectPtr<GuiSquadButton>> buttons;
   // The list is emptied before the first deletion, so code that runs during a deletion finds no
   // half-deleted row.
   buttons.swap(mSquadButtons);
   for (SimObjectPtr<GuiSquadButton>& button : buttons)
      if (button)
         button->deleteWithChildren();
   Parent::onRemove();
}

// --- refresh -------------------------------------------------------------------------------------

void GuiSquadField::refreshSelectionDisplayWithSquads(SimSet* set)
{
   SimObjectPtr<GuiSquadField> self = this;
   // The members are copied first: the scripts that adding buttons runs may
   // change the set.
   std::vector<SimObjectPtr<SimObject>> members;
   for (SimObject* member : *set)
      members.push_back(member);
   const size_t n = members.size();
   if (n == 0)
   {
      // This also empties the equipment and buff displays; the statistics follow in
      // updateEmptyDisplay on the next drawn frame.
      clearSquadButtons();
      if (GuiCombat* panel = mainPanel())
         panel->setEmptyPanelVisible(true);
      return;
   }
   const std::vector<GuiSquadButton*> live = liveButtons();
   if (n == 1 && live.size() == 1 && live[0]->getSquad() && live[0]->getSquad() == members[0])
   {
      // Held safely because showing the details may run scripts that delete the squad, which is
      // tested afterwards.
      SimObjectPtr<Squad> only = live[0]->getSquad();
      live[0]->showSquadDetails();
      if (only && !commandable(*only))
      {
         if (GuiCombat* panel = mainPanel())
            panel->setEmptyPanelVisible(false);
         hideMovementOrders();
      }
      return;
   }

   // The selected id must be taken before the buttons go. With 42 selected among squads 41 and 42,
   // this answers 42, and a new set of 42 and 43 gets its button for 42 already selected. With a
   // new set of 43 and 44 nothing matches, and the first button is selected further down.
   const S32 previous = clearSquadButtons();
   SimObjectPtr<Squad> matched;
   for (SimObjectPtr<SimObject>& member : members)
   {
      auto* squad = dynamic_cast<Squad*>(member.getObject());
      if (!squad || !self)
         return;
      const bool wasSelected = S32(squad->getId()) == previous;
      if (wasSelected)
         matched = squad;
      addSquadButton(squad, wasSelected);
   }
   if (!self)
      return;
   // Looked up only after the loop, because adding a later button may have deleted an earlier one.
   GuiSquadButton* shown = nullptr;
   for (GuiSquadButton* button : liveButtons())
      if (matched && button->getSquad() == matched)
      {
         shown = button;
         break;
      }
   if (!matched && getButton(0))
   {
      shown = getButton(0);
      // Selecting fills the action field and may delete the button; going through the safe pointer
      // turns shown into null in that case.
      SimObjectPtr<GuiSquadButton> first = shown;
      shown->setSelected(true);
      shown = first;
   }
   if (shown)
      shown->showSquadDetails();
   if (!self)
      return;
   updateAllBuffIcons();
   // Only a lone squad can hide the orders here; a selection of several keeps them even when some
   // squads fail the test.
   SimObjectPtr<Squad> only = n == 1 ? dynamic_cast<Squad*>(members[0].getObject()) : nullptr;
   if (only && !commandable(*only))
      hideMovementOrders();
   if (GuiCombat* panel = mainPanel())
      panel->setEmptyPanelVisible(false);
}

S32 GuiSquadField::clearSquadButtons()
{
   Con::errorf("GuiSquadField_clear");
   S32 selected = 0;
   std::vector<SimObjectPtr<GuiSquadButton>> buttons;
   buttons.swap(mSquadButtons);
   for (SimObjectPtr<GuiSquadButton>& button : buttons)
   {
      if (!button)
         continue;
      // The first selected button in row order wins. One whose squad is gone is passed over, so 0
      // can also mean that the selected squad no longer exists.
      if (button->isSelected() && button->getSquad() && selected == 0)
         selected = S32(button->getSquad()->getId());
      button->clearTooltip();
      button->deleteWithChildren();
   }
   // The panel may still show details of a squad whose button was just deleted; a rebuild fills
   // them again through showSquadDetails.
   if (GuiCombat* panel = mainPanel())
   {
      if (GuiEquipmentField* equipment = panel->getEquipmentField())
      {
         equipment->setCaption("");
         equipment->clearSlots();
      }
      if (GuiBuffCtrl* buffs = panel->getBuffCtrl())
         buffs->setSquad(nullptr);
   }
   return selected;
}

void GuiSquadField::addSquadButton(Squad* squad, bool selected)
{
   GuiCombat* panel = mainPanel();
   if (!panel || !squad)
      return;
   SimObjectPtr<GuiSquadField> self = this;
   SimObjectPtr<GuiCombat> heldPanel = panel;
   auto* made = new GuiSquadButton(panel, squad);
   made->setExtent(Point2I(GuiSquadButton::Width, GuiSquadButton::Height));
   const std::string portrait = kPortraits + squad->getPortraitName();
   made->setStaticField("bitmap", portrait.c_str());
   made->setStaticField("bitmap_h", "vexa/client/gui/combat/images/squad_portrait_highlight");
   made->setStaticField("bitmap_i", "vexa/client/gui/combat/passive_buff");
   made->setStaticField("bitmap_d", (portrait + "_p").c_str());
   made->setStaticField("bitmap_p", (portrait + "_p").c_str());
   // From here on only the safe pointer is used; it is empty when the new button did not survive
   // being added.
   SimObjectPtr<GuiSquadButton> button = adoptChild(this, made);
   if (!button || !self)
      return;
   // The button updates itself from its squad after its base drawing, so the first frame needs
   // these starting values.
   button->setMoraleValue(GuiSquadButton::moraleShare(*squad));
   button->setHealthValue(initialHealthShare(*squad), false);
   button->setAmountText(GuiSquadButton::amountText(S32(squad->getUnitCount())));
   // Must come before the layout, which places listed buttons only, and before selecting, so that
   // scripts run by it find the button in the row.
   mSquadButtons.push_back(button);
   if (selected)
   {
      button->setSelected(true);
      if (button)
         button->showSquadDetails();
   }
   if (!self)
      return;
   if (heldPanel && heldPanel->getActionField())
      heldPanel->getActionField()->setSquadMode(true);
   if (!self)
      return;
   layoutSquadButtons();
   if (heldPanel)
      heldPanel->setGuiMode(0);
   // Ends the empty period, so updateEmptyDisplay clears the panel again the next time the row
   // runs empty.
   mEmptyDisplayCleared = false;
}

void GuiSquadField::layoutSquadButtons()
{
   // The row stands on the field's bottom edge. In a field 100 high the buttons get y = 100 - 57 =
   // 43, and with a width of 50 their x is 20, 70, 120 and so on.
   Point2I at(20, getExtent().y - GuiSquadButton::Height);
   for (GuiSquadButton* button : liveButtons())
   {
      button->setPosition(at);
      at.x += button->getExtent().x;
   }
}

// --- selection -----------------------------------------------------------------------------------

void GuiSquadField::deselectOtherButtons(GuiSquadButton* keep)
{
   // Deselecting only drops the pressed state; the panel keeps the old details until another
   // button shows its own. A null argument deselects the whole row.
   for (GuiSquadButton* button : liveButtons())
      if (button != keep)
         button->setSelected(false);
}

void GuiSquadField::updateAllBuffIcons()
{
   for (GuiSquadButton* button : liveButtons())
      button->updateBuffIcons();
}

void GuiSquadField::placeAbilityExtender(GuiSquadButton* button)
{
   GuiAbilityExtender* extender = mAbilityExtender;
   if (!extender || !button)
      return;
   extender->setVisible(true);
   const Point2I& at = button->getPosition();
   // Centres the column on the button and lets its lower end overlap the button's top by 16
   // pixels. For a button at (70, 43), 50 wide, and a column of 100 by 300, x is 70 + 25 - 50 = 45
   // and y is 43 - 300 + 16 = -241.
   extender->setPosition(Point2I(at.x + button->getExtent().x / 2 - extender->getExtent().x / 2,
                                 at.y - extender->getExtent().y + 16));
}

S32 GuiSquadField::getSelectedSquad() const
{
   // A selected button whose squad is gone also answers -1, while clearSquadButtons uses 0 for no
   // squad.
   for (GuiSquadButton* button : liveButtons())
      if (button->isSelected())
         return button->getSquad() ? S32(button->getSquad()->getId()) : -1;
   return -1;
}

void GuiSquadField::selectNeighbour(S32 step)
{
   const std::vector<GuiSquadButton*> live = liveButtons();
   const S32 count = S32(live.size());
   for (S32 i = 0; i < count; ++i)
   {
      if (!live[i]->isSelected())
         continue;
      // Adding count keeps the index from going negative and the remainder wraps it: with three
      // buttons, a step of -1 from index 0 gives (0 - 1 + 3) % 3 = 2, and a step of 1 from index 2
      // gives 0.
      SimObjectPtr<GuiSquadButton> next = live[(i + step + count) % count];
      // Deselecting comes first because a lone button is its own neighbour and must end up
      // selected.
      live[i]->setSelected(false);
      if (next)
         next->setSelected(true);
      // Tested again, since selecting may have deleted the button.
      if (next)
         next->showSquadDetails();
      return;
   }
}

// --- drawing -------------------------------------------------------------------------------------

void GuiSquadField::updateEmptyDisplay()
{
   GuiCombat* panel = mainPanel();
   // Without a panel the flag stays unset, so the clearing is tried again on the next frame.
   if (mEmptyDisplayCleared || !liveButtons().empty() || !panel)
      return;
   SimObjectPtr<GuiSquadField> self = this;
   if (GuiSquadStats* stats = panel->getSquadStats())
      stats->clear();
   if (GuiBuffCtrl* buffs = panel->getBuffCtrl())
      buffs->clear();
   hideMovementOrders();
   if (self)
      mEmptyDisplayCleared = true;
}

void GuiSquadField::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiSquadField> self = this;
   Parent::onRender(offset, updateRect);
   if (self)
      updateEmptyDisplay();
}

// --- script --------------------------------------------------------------------------------------

ConsoleMethod(GuiSquadField, getSelectedSquad, S32, 2, 2, "")
{
   return object->getSelectedSquad();
}

ConsoleMethod(GuiSquadField, selectPrevious, void, 2, 2, "")
{
   object->selectPrevious();
}

ConsoleMethod(GuiSquadField, selectNext, void, 2, 2, "")
{
   object->selectNext();
}

ConsoleMethod(GuiSquadField, refreshSelectionDisplayWithSquads, void, 3, 3, "")
{
   // An argument that names no object, or one that is not a set, leaves the display as it is.
   if (auto* set = dynamic_cast<SimSet*>(Sim::findObject(argv[2])))
      object->refreshSelectionDisplayWithSquads(set);
}
} // namespace Thaumarchs
