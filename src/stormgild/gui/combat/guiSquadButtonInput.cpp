// The squad button's mouse handling and the squad details it puts into the
// main panel. Clicks with Shift or Control narrow the battle view's
// selection (through the battle view "PlayGui", whose answer rebuilds the
// squad field); a plain click selects the button, or, while an ability or a
// consumable waits for its target, aims it at this squad. Every script line
// run here may delete this button, its squad or the field: each is checked
// again after it.
#include "stormgild/gui/combat/guiSquadButton.h"

#include "console/console.h"
#include "console/sim.h"
#include "platform/event.h"
#include "stormgild/gameserver/army/equippedItem.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/gui/combat/guiAbilityButtons.h"
#include "stormgild/gui/combat/guiAbilityExtender.h"
#include "stormgild/gui/combat/guiActionField.h"
#include "stormgild/gui/combat/guiBuffCtrl.h"
#include "stormgild/gui/combat/guiEquipmentField.h"
#include "stormgild/gui/combat/guiSquadField.h"
#include "stormgild/gui/combat/guiSquadStats.h"
#include "stormgild/gui/combat/guiThaumarchPanel.h"
#include "stormgild/unit/soldier/unit.h"

namespace Thaumarchs
{
namespace
{
bool shiftHeld(const GuiEventInfo& event) { return (event.modifier & SI_SHIFT) != 0; }
bool controlHeld(const GuiEventInfo& event) { return (event.modifier & SI_CTRL) != 0; }
S32 activeAbility() { return Con::getIntVariable("$activeAbility", 0); }
S32 activePotion() { return Con::getIntVariable("$activePotion", 0); }

// The cells the action field keeps for a squad's abilities.
constexpr S32 AbilityCells = 6;

void clearAbilityCells(GuiActionField& field)
{
   for (S32 cell = 0; cell < AbilityCells; ++cell)
      field.clearCell(cell);
}

// The item's category in the match's item data; empty without one.
std::string categoryOf(S32 itemTypeId)
{
   GameServer::Match* match = Squad::currentMatch();
   const GameServer::EquippedItem* item = match ? match->findItem(itemTypeId) : nullptr;
   return item ? item->getCategoryName() : std::string();
}
} // namespace

GuiSquadField* GuiSquadButton::field() const { return dynamic_cast<GuiSquadField*>(getParent()); }

void GuiSquadButton::onMouseDown(const GuiEventInfo& event)
{
   Squad* squad = mSquad;
   if (!squad)
      return;
   if (shiftHeld(event))
      Con::evaluatef("PlayGui.removeSquad(%d);", S32(squad->getId()));
   else if (controlHeld(event))
      Con::evaluatef("PlayGui.selectSquadsLikeThis(%d);", S32(squad->getId()));
   else if (activeAbility() == -1 && activePotion() == -1 && !isSelected())
   {
      if (GuiSquadField* squads = field())
         squads->deselectOtherButtons(this);
   }
}

void GuiSquadButton::onMouseUp(const GuiEventInfo& event)
{
   SimObjectPtr<GuiSquadButton> self = this;
   Squad* squad = mSquad;
   if (!squad || shiftHeld(event))
      return;
   if (controlHeld(event))
   {
      if (GuiSquadField* squads = field())
         squads->deselectOtherButtons(this);
      if (self)
         mPressed = true;
      return;
   }
   if (activeAbility() != -1)
   {
      castPendingAbilityHere();
      return;
   }
   if (activePotion() != -1)
   {
      GuiThaumarchPanel* hero = nullptr;
      if (findThaumarchPanel(hero))
         hero->useActiveConsumable(squad->getSquadId());
      return;
   }
   if (isSelected())
   {
      Con::evaluatef("PlayGui.selectOnly(%d);", S32(squad->getId()));
      return;
   }
   if (GuiCombat* panel = mMainPanel; panel && panel->getActionField())
      clearAbilityCells(*panel->getActionField());
   if (GuiSquadField* squads = self ? field() : nullptr)
      squads->deselectOtherButtons(this);
   if (!self)
      return;
   Parent::onMouseUp(event);
   if (self)
      showSquadDetails();
}

// The pending ability goes to this squad's commander when its target rules
// accept the squad; a refused target leaves the ability pending.
bool GuiSquadButton::castPendingAbilityHere()
{
   GameServer::Ability* ability = nullptr;
   auto* caster = dynamic_cast<Squad*>(Sim::findObjectById(U32(Con::getIntVariable("$caster", 0))));
   Squad* target = mSquad;
   if (!findAbility(activeAbility(), ability) || !caster || !target)
      return false;
   Unit* casterCommander = caster->getCommander();
   Unit* targetCommander = target->getCommander();
   if (!casterCommander || !targetCommander)
      return false;
   if (!ability->teamCheck(casterCommander->getTeam(), targetCommander->getTeam()))
      return false;
   const Point3F at = targetCommander->getPosition();
   Con::evaluatef("useAbility($caster, %d, \"%f %f %f\", $ability);", S32(targetCommander->getId()), at.x,
                  at.y, at.z);
   Con::evaluate("PlayGui.setCommandState(\"None\");");
   Con::evaluate("$activeAbility = -1;");
   return true;
}

void GuiSquadButton::onMouseEnter(const GuiEventInfo& event)
{
   SimObjectPtr<GuiSquadButton> self = this;
   Parent::onMouseEnter(event);
   Squad* squad = self ? mSquad.getObject() : nullptr;
   if (!squad || !squad->isControllable() || !squad->isLocalPlayerSquad())
      return;
   GuiSquadField* squads = field();
   GuiAbilityExtender* extender = squads ? squads->getAbilityExtender() : nullptr;
   if (!extender)
      return;
   SimObjectPtr<GuiAbilityExtender> column = extender;
   column->clear();
   const AbilityList& abilities = squad->getAbilityList();
   for (U32 i = 0; i < abilities.size() && column && mSquad; ++i)
      column->addAbility(abilities.getAbility(S32(i)), mSquad);
   if (self && column && (squads = field()) != nullptr)
      squads->placeAbilityExtender(this);
}

bool GuiSquadButton::onMouseWheelUp(const GuiEventInfo&)
{
   if (GuiSquadField* squads = field())
      squads->selectPrevious();
   return true;
}

bool GuiSquadButton::onMouseWheelDown(const GuiEventInfo&)
{
   if (GuiSquadField* squads = field())
      squads->selectNext();
   return true;
}

void GuiSquadButton::setSelected(bool selected)
{
   mPressed = selected;
   if (selected)
      fillAbilityButtons();
}

// --- squad details -------------------------------------------------------------------------------

void GuiSquadButton::showSquadDetails()
{
   SimObjectPtr<GuiSquadButton> self = this;
   GuiCombat* panel = mMainPanel;
   Squad* squad = mSquad;
   if (!panel || !squad)
      return;
   if (GuiSquadStats* stats = panel->getSquadStats())
      if (Unit* commander = squad->getCommander())
         stats->setUnit(commander);
   if (GuiEquipmentField* equipment = panel->getEquipmentField())
   {
      equipment->setCaption(squad->getDisplayName().empty() ? squad->getUnitName() : squad->getDisplayName());
      equipment->clearSlots();
      for (S32 i = 0; i < squad->getModifierCount(); ++i)
      {
         std::shared_ptr<GameServer::Modifier> item = squad->getStats().getModifierAt(size_t(i));
         if (!item || item->getItemTypeId() == 0)
            continue;
         const std::string category = categoryOf(item->getItemTypeId());
         item->buildDescription(Squad::currentMatch(), true);
         const std::string icon = "vexa/data/icons/items/" + item->getIconName();
         const bool top = category == "Weapon" || category == "Armor" ||
                          (category == "Thaumarch Gear" &&
                           panel->countFreeTopRowSlots() > panel->countFreeBottomRowSlots());
         if (top)
            panel->addTopRowEquipment(icon, item->getFullText());
         else
            panel->addBottomRowEquipment(icon, item->getFullText());
      }
   }
   if (GuiBuffCtrl* buffs = panel->getBuffCtrl())
      buffs->setSquad(squad);
   if (self)
      fillAbilityButtons();
}

// Ability i goes to the i-th cell that holds no fixed order button; the
// order buttons are never replaced, and abilities beyond the last free cell
// are not shown. A squad may have more abilities than the six cells kept
// for them: every cell but the order buttons' is emptied first, so that no
// button of the squad shown before stays behind.
void GuiSquadButton::fillAbilityButtons()
{
   GuiCombat* panel = mMainPanel;
   SimObjectPtr<GuiActionField> field = panel ? panel->getActionField() : nullptr;
   if (!field)
      return;
   field->clearCells();
   S32 cell = 0;
   for (U32 i = 0; field && mSquad && i < mSquad->getAbilityList().size(); ++i)
   {
      while (cell < GuiActionField::CellCount && field->holdsFixedButton(cell))
         ++cell;
      if (cell >= GuiActionField::CellCount)
         return;
      GameServer::Ability* ability = mSquad->getAbilityList().getAbility(S32(i));
      if (!ability)
         continue;
      auto* button = new GuiAbilityCooldownButton(ability, mSquad);
      const std::string icon = "vexa/data/icons/items/" + ability->getIcon();
      button->setStaticField("bitmap", icon.c_str());
      button->setStaticField("bitmap_h", "vexa/client/gui/images/button_hilight");
      button->setStaticField("bitmap_i", "vexa/client/gui/images/button_inactive");
      button->setStaticField("bitmap_d", "vexa/client/gui/images/button_depressed");
      button->setStaticField("bitmap_p", "vexa/client/gui/combat/images/button_attackmove");
      button->setStaticField("overlayed", "true");
      button->setAutocastProfile("gui_profile_square_autocast_animation");
      button->setExtent(Point2I(GuiActionField::ButtonSize, GuiActionField::ButtonSize));
      if (field->setCell(button, cell, GuiActionField::AbilityFrame) && field && mSquad)
         field->setCellAbility(cell, ability, mSquad);
      ++cell;
   }
}
} // namespace Thaumarchs
