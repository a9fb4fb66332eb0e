/*
 * Turns the server's spawn status into a button state, and a click into a summon request or a
 * selection of the hero's squad. A status arrives through updateSpawnStatus, or is read from the
 * match on waking, and both ways end in applySpawnStatus. That either marks the hero as available
 * or starts a countdown, whose end in onCooldownFinished opens the state in which onAction sends
 * the request. Many calls may run scripts that delete the button, so a safe pointer to itself is
 * tested before members are used again.
 */
#include "stormgild/gui/combat/guiSummonThaumarchButton.h"

#include "stormgild/battleview/guiRTSTSCtrl.h"
#include "stormgild/gameserver/army/thaumarchPanel.h"
#include "stormgild/gameserver/matchTraffic/matchStateMessage.h"
#include "stormgild/gameserver/matchTraffic/thaumarchPanelParts.h"
#include "stormgild/gui/combat/cooldownSweep.h"
#include "stormgild/gui/combat/heroPanelInternal.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/unitType.h"

namespace Thaumarchs
{
using namespace HeroPanel;

const ColorI GuiSummonThaumarchButton::SweepColor(143, 56, 56, 255);

namespace
{
constexpr const char* kHeroAlertIcon = "vexa/client/gui/combat/images/portrait_buttons/Thaumarch";

// The colour is pushed before the title and popped after it, so the description on the next line
// falls back to the tooltip's own colour.
std::string tooltipOf(const char* title, const char* description)
{
   return "<spush><color:9ed5ff>" + phraseOf(title) + "<spop>\n" + phraseOf(description);
}

// The hero's squads are those of a hero model's unit type.
bool isHeroSquad(const Squad& squad)
{
   const UnitType* type = UnitType::findById(squad.getUnitTypeId());
   return type && (type->getUnitModel() == "Thaumarch" || type->getUnitModel() == "FemaleThaumarch");
}
} // namespace

GuiSummonThaumarchButton* findSummonThaumarchButton()
{
   return dynamic_cast<GuiSummonThaumarchButton*>(Sim::findObject("GUI_C_SummonThaumarch"));
}

bool GuiSummonThaumarchButton::onWake()
{
   SimObjectPtr<GuiSummonThaumarchButton> self = this;
   if (!Parent::onWake() || !self)
      return false;
   // The bitmap button wakes active; the summon state says otherwise.
   setActive(mSummonState != CannotSummon);
   // The stored status overrides the state set above, so a status that reached the match while the
   // button was asleep still takes effect.
   GameServer::Match* match = currentMatch();
   if (match && match->mPanelStatus)
   {
      const std::shared_ptr<GameServer::ThaumarchSpawnStatus> status = match->mPanelStatus;
      applySpawnStatus(status->isSummonAvailable(), status->getSummonCooldown());
   }
   return true;
}

// --- the spawn status ----------------------------------------------------------------------------

void GuiSummonThaumarchButton::updateSpawnStatus(const GameServer::ThaumarchSpawnStatus& status)
{
   applySpawnStatus(status.isSummonAvailable(), status.getSummonCooldown());
}

// Available gives HeroOnField and no countdown. Unavailable with 45000 ms gives CannotSummon and a
// countdown of 45.0 seconds. Unavailable with 0 or less leaves the button inactive with no new
// countdown, so only a later status or state change enables it.
void GuiSummonThaumarchButton::applySpawnStatus(bool available, S32 cooldownMs)
{
   setActive(available);
   mSummonState = available ? HeroOnField : CannotSummon;
   if (available || cooldownMs <= 0)
      return;
   const F32 total = F32(cooldownMs) * 0.001f;
   setCooldownTime(total);
   setTimeLeft(total);
   // Starts the countdown from the total and runs the button's action.
   GuiCDButton::onAction();
}

void GuiSummonThaumarchButton::onCooldownFinished()
{
   SimObjectPtr<GuiSummonThaumarchButton> self = this;
   // State and activity are set before the animation and the notice, so scripts run by those
   // already meet a button that may summon.
   mSummonState = MaySummon;
   setActive(true);
   startAnimationOnce("gui_profile_thpanel_activated_animation", -1);
   if (!self)
      return;
   queueNotice(phraseOf("match_thaumarchalert"), kHeroAlertIcon, S32(getId()), 0);
   if (!self)
      return;
   Parent::onCooldownFinished();
   clearTooltip();
   setCooldownTooltip(tooltipOf("thpanel_materialize", "thpanel_materialize_description"));
}

// --- clicks --------------------------------------------------------------------------------------

void GuiSummonThaumarchButton::onAction()
{
   SimObjectPtr<GuiSummonThaumarchButton> self = this;
   if (mSummonState == MaySummon)
      requestSummon();
   else if (mSummonState == HeroOnField)
      selectThaumarchSquad();
   // The plain action and callbacks; the countdown is not restarted.
   if (self)
      GuiCallbackBitmapButton::onAction();
}

// Sends the request without touching mSummonState: the switch to HeroOnField comes from the
// server's next status, not from the click.
void GuiSummonThaumarchButton::requestSummon()
{
   SimObjectPtr<GuiSummonThaumarchButton> self = this;
   const GameServer::ThaumarchPanelRequest summon;
   if (GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::findInstance())
      coupling->sendActionPointMessage(nullptr, GameServer::MatchStateMessage(summon));
   if (!self)
      return;
   setCooldownTooltip(tooltipOf("thpanel_selectth", "thpanel_selectth_description"));
   startAnimationOnce("gui_profile_thpanel_summon_animation", 1);
}

Squad* GuiSummonThaumarchButton::findThaumarchSquad(const std::vector<Squad*>& squads)
{
   GameServer::Match* match = currentMatch();
   // Without a match the local player counts as 0, so only squads of player 0 can qualify.
   const S32 localPlayer = match ? S32(match->mLocalPlayerId) : 0;
   for (Squad* squad : squads)
      if (squad && squad->getUnitCount() > 0 && squad->getPlayerId() == localPlayer &&
          squad->getCommander() && isHeroSquad(*squad))
         return squad;
   return nullptr;
}

void GuiSummonThaumarchButton::selectThaumarchSquad()
{
   SimObjectPtr<GuiRTSTSCtrl> view = dynamic_cast<GuiRTSTSCtrl*>(Sim::findObject("PlayGui"));
   if (!view)
      return;
   SimObjectPtr<Squad> squad = findThaumarchSquad(view->getSquads());
   if (!squad)
      return;
   // Changing the selection may delete the view or the squad, so both are tested again before each
   // further step.
   view->getSelection().clearSelection();
   if (view && squad)
      view->getSelection().tryAddSquad(squad);
   if (view && squad && squad->getCommander())
      view->getSelection().centreCameraOn(squad->getCommander());
}

void GuiSummonThaumarchButton::renderCooldown(Point2I offset, const RectI&)
{
   // The sweep is the share still to wait: 15 of 60 seconds gives 0.25. A total of 0 draws
   // nothing, which also avoids dividing by it.
   const F32 total = getCooldownTime();
   if (total > 0.0f)
      drawRoundCooldownSweep(SweepColor, RectI(offset, mBounds.extent), getTimeLeft() / total);
}
} // namespace Thaumarchs
