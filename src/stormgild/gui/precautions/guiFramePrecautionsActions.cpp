// The precautions screen's phase set-up, targets and actions: the offered
// precautions onto their pages, the identified targets of a turn, performing
// a precaution on a target and skipping, and the match's entry points
// (PrecautionsScreen) that lead to them.
#include "stormgild/gui/precautions/guiFramePrecautions.h"

#include "stormgild/gameserver/army/equippedItem.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/precaution.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gui/precautions/precautionChances.h"
#include "stormgild/gui/precautions/precautionsButtons.h"
#include "stormgild/gui/precautions/precautionsText.h"
#include "stormgild/unit/unitType.h"

#include <algorithm>
#include <limits>

namespace Thaumarchs
{
namespace
{
using GameServer::Precaution;

// Points as the points bar counts them (a signed number).
S32 barPoints(U32 points)
{
   // Anything above 2147483647 is held at that value; 3000000000, for instance, would otherwise
   // turn negative in the cast.
   return S32(std::min<U32>(points, U32(std::numeric_limits<S32>::max())));
}

// The id the server knows a target by: the unit type's, ability's or
// item's own id; 0 for a kind or record that does not fit.
U32 targetIdOf(const GuiEnemyTargetsButton& button)
{
   // The casts below yield null for a null target as well as for one of the wrong class, so both
   // end in id 0.
   SimObject* target = button.getTarget();
   switch (button.getKind())
   {
   case TargetUnitType:
      if (auto* unitType = dynamic_cast<UnitType*>(target))
         return U32(unitType->getUnitId());
      return 0;
   case TargetAbility:
      if (auto* ability = dynamic_cast<GameServer::Ability*>(target))
         return ability->getAbilityId();
      return 0;
   case TargetItem:
      if (auto* item = dynamic_cast<GameServer::EquippedItem*>(target))
         return item->getItemId();
      return 0;
   default:
      return 0;
   }
}
} // namespace

// --- the phase's set-up --------------------------------------------------------------------------

void GuiFramePrecautions::setPoints(U32 points)
{
   // mPoints keeps the last figure set here, so that setMaxPoints can pass it on again. onPerform
   // charges its cost to the bar alone and leaves this field as it is.
   mPoints = points;
   if (GuiPrecautionsPointsProgress* bar = mPointsProgress)
      bar->setPoints(barPoints(mMaxPoints), barPoints(mPoints));
}

void GuiFramePrecautions::setMaxPoints(U32 maxPoints)
{
   mMaxPoints = maxPoints;
   if (GuiPrecautionsPointsProgress* bar = mPointsProgress)
      bar->setPoints(barPoints(mMaxPoints), barPoints(mPoints));
}

void GuiFramePrecautions::addPendingPrecaution(Precaution* precaution)
{
   mPendingPrecautions.emplace_back(precaution);
}

// Reads the bar rather than mPoints, because the cost of a performed precaution is taken off there
// only.
U32 GuiFramePrecautions::currentPoints() const
{
   const GuiPrecautionsPointsProgress* bar = mPointsProgress;
   return bar ? U32(std::max(bar->getPoints(), 0)) : 0;
}

bool GuiFramePrecautions::refreshPages(U32 points)
{
   SimObjectPtr<GuiFramePrecautions> self = this;
   // Starts true, so a missing page or pane counts as holding nothing affordable. One pane with a
   // cheaper precaution turns the answer false for good.
   bool noneCheaper = true;
   for (S32 kind : {Units, Abilities, Equipment})
   {
      GuiPrecautionsTabFrame* page = self ? getPage(kind) : nullptr;
      GuiYourPrecautions* pane = page ? page->getYourPrecautions() : nullptr;
      if (!pane)
         continue;
      pane->refreshButtons(points, mMaxPoints);
      // The pane is fetched again because refreshing its buttons may have removed it or the whole
      // frame. The call stands left of && so that each pane is asked even after the answer is
      // already false.
      if (self && (pane = page->getYourPrecautions()))
         noneCheaper = pane->noneCheaperThan(points, mMaxPoints) && noneCheaper;
   }
   return noneCheaper;
}

void GuiFramePrecautions::fillPrecautions()
{
   SimObjectPtr<GuiFramePrecautions> self = this;
   // Precautions a disconnect deleted meanwhile are dropped.
   std::vector<Precaution*> pending;
   for (const SimObjectPtr<Precaution>& precaution : mPendingPrecautions)
      if (precaution)
         pending.push_back(precaution);
   // Equal costs keep the order in which they were offered: costs 5, 2, 5 become 2, 5, 5 with the
   // earlier 5 still ahead.
   std::stable_sort(pending.begin(), pending.end(),
                    [](const Precaution* a, const Precaution* b) { return a->mCost < b->mCost; });
   // Back into safe pointers before the pages are touched, since adding one precaution may delete
   // a later one or the frame; the loop tests both each time.
   std::vector<SimObjectPtr<Precaution>> kept(pending.begin(), pending.end());
   for (const SimObjectPtr<Precaution>& precaution : kept)
      if (GuiPrecautionsTabFrame* page = self && precaution ? getPage(precaution->mType) : nullptr)
         page->addPrecaution(precaution);
   for (S32 kind : {Units, Abilities, Equipment})
      if (GuiPrecautionsTabFrame* page = self ? getPage(kind) : nullptr)
         if (GuiYourPrecautions* pane = page->getYourPrecautions())
            pane->sortButtons();
   if (!self)
      return;
   if (refreshPages(currentPoints()) && self)
   {
      // Must be set before onSkip: the setTurn(false) in there reads it to show the "cannot
      // afford" status instead of the waiting one.
      mCannotAfford = true;
      onSkip();
      return;
   }
   if (self)
      mPendingPrecautions.clear();
}

// --- targets -------------------------------------------------------------------------------------

void GuiFramePrecautions::resetTargets()
{
   // Clears the pages only; the identified counters stay until startTurn hands them to the
   // overlay.
   SimObjectPtr<GuiFramePrecautions> self = this;
   for (S32 kind : {Units, Abilities, Equipment})
      if (GuiPrecautionsTabFrame* page = self ? getPage(kind) : nullptr)
         page->clearTargets();
}

void GuiFramePrecautions::addIdentifiedTarget(S32 kind, SimObject* target, S32 value)
{
   GuiPrecautionsTabFrame* page = getPage(kind);
   U32* counters[] = {&mIdentifiedUnits, &mIdentifiedAbilities, &mIdentifiedEquipment};
   // Guards the array index below: kind 1 maps to slot 0 and kind 3 to slot 2, and any other kind
   // is ignored.
   if (kind < Units || kind > Equipment)
      return;
   // Counted even when the page is gone, because the overlay shows the totals. Targets must
   // therefore be added before startTurn, which passes the counts on and zeroes them.
   ++*counters[kind - Units];
   if (page)
      page->addTarget(target, kind, value);
}

// --- perform and skip ----------------------------------------------------------------------------

GuiPrecautionsTabFrame* GuiFramePrecautions::currentPage() const
{
   // A page counts as shown when its parent control is visible; the first such page in kind order
   // wins.
   for (S32 kind : {Units, Abilities, Equipment})
      if (GuiPrecautionsTabFrame* page = getPage(kind))
         if (GuiControl* holder = page->getParent(); holder && holder->isVisible())
            return page;
   return nullptr;
}

void GuiFramePrecautions::onPerform()
{
   SimObjectPtr<GuiPrecautionsTabFrame> page = currentPage();
   GuiYourPrecautionsButton* pressed = page ? page->getPressedPrecautionButton() : nullptr;
   if (!pressed)
      return;
   SimObjectPtr<Precaution> precaution = pressed->getPrecaution();
   // The precaution may have been deleted while its button stayed pressed. Then nothing is sent or
   // charged, and only the targets are cleared.
   if (!precaution)
   {
      resetTargets();
      return;
   }
   SimObjectPtr<GuiEnemyTargetsButton> target = page->getSelectedTargetButton();
   if (!target)
      return;
   // Worked out before the request, as the precaution may no longer exist by the time the bar is
   // charged. The cost depends on the maximum points, not on those left.
   const U32 cost = precautionCost(*precaution, mMaxPoints);
   SimObjectPtr<GuiFramePrecautions> self = this;
   if (GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::getInstance())
      coupling->requestPrecaution(precaution->mPrecId, targetIdOf(*target));
   if (!self)
      return;
   if (GuiPrecautionsPointsProgress* bar = mPointsProgress)
      bar->spendPoints(barPoints(cost));
   if (page)
      page->removePressedPrecaution();
   if (page)
      page->clearInfo();
   if (target)
      target->setPressed(false);
   // Has to follow the charge to the bar, so that the buttons are judged by the points that
   // remain.
   if (self)
      refreshPages(currentPoints());
   if (self)
      resetTargets();
}

// Reached from the countdown and from both checks that find nothing affordable, so it must work
// without a button press.
void GuiFramePrecautions::onSkip()
{
   SimObjectPtr<GuiFramePrecautions> self = this;
   resetTargets();
   if (GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::getInstance(); self && coupling)
      coupling->requestPrecaution(0, 0);
   if (!self)
      return;
   setTurn(false);
   if (!self)
      return;
   // onStatus tests this flag before it changes the turn on a turn length, an enemy skip or a
   // return to the player.
   mSkipped = true;
   if (GuiCallbackButton* skip = mSkipButton)
   {
      skip->setActive(false);
      // The caption is copied first, so setText is not handed the button's own text, and a null
      // caption becomes an empty string.
      if (GuiCallbackButton* still = mSkipButton)
         still->setText(std::string(still->getText() ? still->getText() : "").c_str());
   }
   if (GuiPlayerField* field = mPlayerField; self && field)
      field->addLogEntry(PrecautionsText::phrase("precautions_playerskipped"),
                         "vexa/client/gui/precautions/player_skipped",
                         "vexa/client/gui/precautions/logevent_inform");
}

// --- the match's entry points --------------------------------------------------------------------

// Maximum first, with the points it had; then the points.
void GuiFramePrecautions::setPoints(U32 points, U32 maximum)
{
   // With no earlier points, setPoints(30, 50) sends the bar first (50, 0) and then (50, 30).
   setMaxPoints(maximum);
   setPoints(points);
}

void GuiFramePrecautions::setTimes(F32 first, F32 second)
{
   // Neither value reaches the timer; they are handed out through getPowerFactor and
   // getCapPercent.
   mPowerFactor = first;
   mCapPercent = second;
}

void GuiFramePrecautions::setPrecautions(const std::vector<Precaution*>& offered)
{
   // Only queues them; they reach the pages when refresh is called.
   for (Precaution* precaution : offered)
      addPendingPrecaution(precaution);
}

void GuiFramePrecautions::refresh()
{
   // The points must be set beforehand: with the bar still at 0 no precaution is cheaper, and the
   // frame would skip at once.
   fillPrecautions();
}

void GuiFramePrecautions::resetTurn()
{
   resetTargets();
}

void GuiFramePrecautions::addUnitTypeTarget(UnitType& unitType, U32 value)
{
   addIdentifiedTarget(Units, &unitType, S32(value));
}

void GuiFramePrecautions::addAbilityTarget(GameServer::Ability& ability, U32 value)
{
   addIdentifiedTarget(Abilities, &ability, S32(value));
}

// The page keeps the record by a safe pointer and only reads it.
void GuiFramePrecautions::addItemTarget(const GameServer::EquippedItem& item, U32 value)
{
   addIdentifiedTarget(Equipment, const_cast<GameServer::EquippedItem*>(&item), S32(value));
}
} // namespace Thaumarchs
