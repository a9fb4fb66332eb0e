/*
 * Shows how likely a precaution is to work against each listed enemy target, as a bar, an enabled
 * or disabled button and a tooltip. The pane holds safe pointers to containers, and each container
 * owns an icon button, a bar and the bar's frame. updateChances has to run before updateTooltips,
 * because a tooltip is given only to a button that the chance left active. Both leave what is
 * shown untouched while currentChanceRule has no rule to offer.
 */
#include "stormgild/gui/precautions/guiEnemyTargets.h"

#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gameserver/army/equippedItem.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/unit/unitType.h"

#include <algorithm>
#include <optional>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiEnemyTargetsButtonContainer);
IMPLEMENT_CONOBJECT(GuiEnemyTargets);

using GameServer::ArmyPrecaution;
using GameServer::Precaution;

namespace
{
// The targets' grid: seven targets 47 pixels apart to a row.
constexpr S32 kTargetStep = 47;
// A full row takes 7 * 47 = 329 pixels. The step equals the container's width set in onAdd (40 for
// the icon, 7 for the bar's frame), so neighbours touch without overlapping.
constexpr S32 kTargetsPerRow = 7;

// The label goes in as markup, unescaped; a name taken from a record has to be neutralised by the
// caller, as armyTooltip does for debuffs.
std::string percentLine(const std::string& label, F32 chance)
{
   return label + ": " + chancePercentText(chance) + "\n";
}

// The colour is pushed and popped around the name, so the lines that follow keep the default one.
std::string headline(const std::string& name)
{
   return "<spush><color:9ed5ff>" + neutraliseMLText(name) + "<spop>\n\n";
}

std::string armyTooltip(const ArmyPrecaution& army, const UnitType& unit, F32 c,
                        const ChanceRule& rule)
{
   const ArmyChances chances = armyChances(army, rule, c);
   // The chances decide which lines appear, while the figures printed on those lines are the
   // shares derived from them; only the headline figure is the overall chance.
   const ArmyChances shares = effectShares(chances);
   std::string text = headline(unit.getUnitName()) +
                      percentLine(screenPhrase("precautions_chanceofsuccess"),
                                  overallChance(chances)) +
                      "\n";
   if (chances.kill > 0.0f)
      text += percentLine(screenPhrase("precautions_tooltip_death"), shares.kill);
   if (chances.disable > 0.0f)
      text += percentLine(screenPhrase("precautions_tooltip_disable"), shares.disable);
   const std::pair<F32, U32> debuffs[] = {{chances.debuff1, army.mDebuff1},
                                          {chances.debuff2, army.mDebuff2}};
   const F32 debuffShares[] = {shares.debuff1, shares.debuff2};
   // Index i pairs a debuff's chance and id with its share, so both arrays must keep the same
   // order. A debuff whose name is not found gets no line, and the other shares stay as they were.
   for (size_t i = 0; i < 2; ++i)
      if (debuffs[i].first > 0.0f)
         if (std::optional<std::string> name = findDebuffName(debuffs[i].second))
            text += percentLine(neutraliseMLText(*name), debuffShares[i]);
   return text;
}

std::string disablingTooltip(const std::string& name, F32 chance)
{
   // With a single effect the overall chance comes down to that effect's own: 0.35 gives 1 - (1 -
   // 0.35) = 0.35, so both lines show the same figure.
   std::string text = headline(name) +
                      percentLine(screenPhrase("precautions_chanceofsuccess"),
                                  1.0f - (1.0f - chance)) +
                      "\n";
   if (chance > 0.0f)
      text += percentLine(screenPhrase("precautions_tooltip_disable"), chance);
   return text;
}

// The sort key of a target by the kind of the pane's first target.
std::optional<S32> sortKey(const GuiEnemyTargetsButtonContainer* container, S32 kind)
{
   // A null container, a missing button and a deleted target all end in nullopt, because
   // dynamic_cast of a null pointer gives null.
   const GuiEnemyTargetsButton* button = container ? container->getButton() : nullptr;
   const SimObject* target = button ? button->getTarget() : nullptr;
   if (kind == TargetUnitType)
      if (const auto* unit = dynamic_cast<const UnitType*>(target))
         return unit->getSortValue();
   if (kind == TargetAbility)
      if (const auto* ability = dynamic_cast<const GameServer::Ability*>(target))
         return ability->getValue();
   if (kind == TargetItem)
      if (const auto* item = dynamic_cast<const GameServer::EquippedItem*>(target))
         return item->getValue();
   return std::nullopt;
}
} // namespace

std::string enemyTargetTooltip(const Precaution& precaution, const SimObject* target, S32 kind,
                               S32 value, const ChanceRule& rule)
{
   const F32 c = targetRuleValue(target, kind, value);
   if (kind == TargetUnitType)
   {
      // Both casts have to succeed, since the kind alone does not prove the class of either the
      // precaution or the target.
      const auto* army = dynamic_cast<const ArmyPrecaution*>(&precaution);
      const auto* unit = dynamic_cast<const UnitType*>(target);
      return army && unit ? armyTooltip(*army, *unit, c, rule) : std::string();
   }
   if (kind == TargetAbility)
   {
      const auto* disabling = dynamic_cast<const GameServer::AbilityPrecaution*>(&precaution);
      const auto* ability = dynamic_cast<const GameServer::Ability*>(target);
      return disabling && ability ? disablingTooltip(ability->getAbilityName(),
                                                     disabling->disableChance(rule.a, rule.b, c))
                                  : std::string();
   }
   if (kind == TargetItem)
   {
      const auto* disabling = dynamic_cast<const GameServer::EquipmentPrecaution*>(&precaution);
      const auto* item = dynamic_cast<const GameServer::EquippedItem*>(target);
      return disabling && item ? disablingTooltip(item->getItemName(),
                                                  disabling->disableChance(rule.a, rule.b, c))
                               : std::string();
   }
   return {};
}

// --- one target ----------------------------------------------------------------------------------

GuiEnemyTargetsButtonContainer::GuiEnemyTargetsButtonContainer(GuiControl* owner,
                                                               const std::string& iconName)
    : mIconName(iconName), mOwner(owner)
{
}

bool GuiEnemyTargetsButtonContainer::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiEnemyTargetsButtonContainer> self = this;
   setExtent(Point2I(47, 40));

   auto* button = new GuiEnemyTargetsButton(mOwner);
   button->setExtent(Point2I(40, 40));
   setPrecautionButtonLook(button, mIconName);
   mButton = registerOrDelete(button);

   auto* bar = new GuiVerticalProgressbar;
   setScreenField(bar, "minExtent", "4 4");
   bar->setPosition(Point2I(40, 4));
   bar->setExtent(Point2I(4, 32));
   bar->mValue = 0.0f;
   mChanceBar = registerOrDelete(bar);
   // Registering the parts may run scripts that delete this container, so nothing is added to it
   // before this check.
   if (!self)
      return false;
   if (mChanceBar)
      addObject(mChanceBar);
   if (mButton && self)
      addObject(mButton);

   // Added after the bar, so the 7 by 40 frame is drawn over the bar's 4 by 32 strip at the same x
   // of 40.
   auto* frame = new GuiBitmapCtrl;
   setScreenField(frame, "minExtent", "7 7");
   frame->setPosition(Point2I(40, 0));
   frame->setExtent(Point2I(7, 40));
   frame->setBitmap("vexa/client/gui/precautions/precaution_button_progress_frame");
   // Until it is adopted the frame belongs to nobody, so it is deleted here when the container
   // went during the addObject calls.
   if (self)
      mBarFrame = adoptChild<GuiBitmapCtrl>(this, frame);
   else
      delete frame;
   return bool(self);
}

void GuiEnemyTargetsButtonContainer::onRemove()
{
   deleteParts(mButton, mChanceBar, mBarFrame);
   Parent::onRemove();
}

void GuiEnemyTargetsButtonContainer::updateChance(Precaution* precaution)
{
   const std::optional<ChanceRule> rule = currentChanceRule();
   if (!rule)
      return;
   // A container without a button counts as chance 0. For 0.35 the bar gets 0.35 and the button is
   // enabled; for 0 the bar is empty and the button disabled, which also makes updateTooltips
   // clear its tooltip.
   GuiEnemyTargetsButton* button = mButton;
   mChance = button ? targetChance(precaution, button->getTarget(), button->getKind(),
                                   button->getValue(), *rule)
                    : 0.0f;
   if (mChanceBar)
      mChanceBar->mValue = mChance;
   if (button)
      button->setActive(mChance > 0.0f);
}

// Gives the same state as a computed chance of 0, but needs neither a rule nor a precaution.
void GuiEnemyTargetsButtonContainer::resetChance()
{
   mChance = 0.0f;
   if (mChanceBar)
      mChanceBar->mValue = 0.0f;
   if (mButton)
      mButton->setActive(false);
}

// --- the pane ------------------------------------------------------------------------------------

bool GuiEnemyTargets::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiEnemyTargets> self = this;
   // Without a content control the pane still registers, only untitled, and getTitle answers null.
   if (mContent)
   {
      auto* title = new GuiMLTextCtrl;
      title->setPosition(Point2I(7, 3));
      title->setExtent(Point2I(200, 200));
      mTitle = buildScreenChild(mContent.getObject(), title, nullptr,
                                {{"profile", "gui_profile_small_bold_ml_text"}});
      setPaneMarkup(mTitle, screenPhrase("precautions_enemytargets"));
   }
   return bool(self);
}

void GuiEnemyTargets::onRemove()
{
   deleteParts(mTitle);
   clearTargets();
   Parent::onRemove();
}

std::vector<GuiEnemyTargetsButtonContainer*> GuiEnemyTargets::getTargets() const
{
   // A snapshot of raw pointers: good for a loop right away, but not to be kept, as a deleted
   // target leaves it dangling.
   return aliveOf(mTargets);
}

bool GuiEnemyTargets::addTarget(GuiEnemyTargetsButtonContainer* container)
{
   if (!addListed(mTargets, container))
      return false;
   // Nothing is sorted here; a caller that wants key order runs sortButtons after the last
   // addition, which lays the pane out again.
   layoutTargets();
   return true;
}

void GuiEnemyTargets::layoutTargets()
{
   layoutListed(mTargets, kTargetStep, kTargetsPerRow);
}

// Ascending by key; a target without one (its record gone, or of another
// class) goes after those with one, so the order stays a strict one.
void GuiEnemyTargets::sortButtons()
{
   // Dead pointers go first, because the front target is dereferenced below.
   std::erase_if(mTargets, [](const auto& target) { return target.isNull(); });
   if (mTargets.size() < 2)
      return;
   const GuiEnemyTargetsButton* first = mTargets.front()->getButton();
   // The first target's kind stands for the whole pane. A kind other than the three below leaves
   // the order alone and only lays the targets out again.
   const S32 kind = first ? first->getKind() : 0;
   if (kind == TargetUnitType || kind == TargetAbility || kind == TargetItem)
   {
      std::vector<std::pair<std::optional<S32>, SimObjectPtr<GuiEnemyTargetsButtonContainer>>> keyed;
      for (const auto& target : mTargets)
         keyed.emplace_back(sortKey(target, kind), target);
      // The keys were computed once above, so comparing needs no casts. Being stable, the sort
      // keeps equal keys in their earlier order: 30, none, 10, 30 becomes 10, 30, 30, none.
      std::stable_sort(keyed.begin(), keyed.end(), [](const auto& left, const auto& right) {
         if (!left.first || !right.first)
            return left.first.has_value() && !right.first.has_value();
         return *left.first < *right.first;
      });
      mTargets.clear();
      for (auto& [key, target] : keyed)
         mTargets.push_back(target);
   }
   layoutTargets();
}

void GuiEnemyTargets::clearTargets()
{
   // The list is emptied before the first deletion, so code that a deletion runs finds no
   // half-deleted targets in the pane. The clear is needed because a moved-from vector has no
   // guaranteed content.
   std::vector<SimObjectPtr<GuiEnemyTargetsButtonContainer>> targets = std::move(mTargets);
   mTargets.clear();
   for (auto& target : targets)
      deleteIfSet(target);
}

GuiEnemyTargetsButtonContainer* GuiEnemyTargets::getPressedTarget() const
{
   // When several are pressed, the first in display order wins.
   for (GuiEnemyTargetsButtonContainer* target : getTargets())
      if (target->getButton() && target->getButton()->isPressed())
         return target;
   return nullptr;
}

void GuiEnemyTargets::setAllPressed(bool pressed)
{
   for (GuiEnemyTargetsButtonContainer* target : getTargets())
      if (GuiEnemyTargetsButton* button = target->getButton())
         button->setPressed(pressed);
}

// Sets the containers' flag only: the buttons' own active state follows the
// chance (updateChances, resetChances).
void GuiEnemyTargets::setAllActive(bool active)
{
   for (GuiEnemyTargetsButtonContainer* target : getTargets())
      target->setActive(active);
}

// A null keep releases every button.
void GuiEnemyTargets::unpressOthers(GuiEnemyTargetsButton* keep)
{
   for (GuiEnemyTargetsButtonContainer* target : getTargets())
      if (GuiEnemyTargetsButton* button = target->getButton(); button && button != keep)
         button->setPressed(false);
}

void GuiEnemyTargets::resetChances()
{
   for (GuiEnemyTargetsButtonContainer* target : getTargets())
      target->resetChance();
}

void GuiEnemyTargets::updateChances(Precaution* precaution)
{
   for (GuiEnemyTargetsButtonContainer* target : getTargets())
      target->updateChance(precaution);
}

void GuiEnemyTargets::updateTooltips(Precaution* precaution)
{
   const std::optional<ChanceRule> rule = currentChanceRule();
   if (!rule)
      return;
   for (GuiEnemyTargetsButtonContainer* target : getTargets())
   {
      GuiEnemyTargetsButton* button = target->getButton();
      if (!button)
         continue;
      // The old text is cleared rather than left, or a button would go on showing the figures of
      // the precaution selected before.
      if (!button->isActive() || !precaution)
         button->clearTooltip();
      else
         button->setTooltip(enemyTargetTooltip(*precaution, button->getTarget(),
                                               button->getKind(), button->getValue(), *rule));
   }
}
} // namespace Thaumarchs
