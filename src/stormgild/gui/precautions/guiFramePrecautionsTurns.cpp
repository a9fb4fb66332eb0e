// The precautions screen's turns: switching between the local player's
// turn and the opponent's, the start of the local player's turn, the
// server's status updates and the countdown with its automatic skip.
#include "stormgild/gui/precautions/guiFramePrecautions.h"

#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gui/assembly/assemblyPanes.h"
#include "stormgild/gui/precautions/precautionsText.h"

#include <algorithm>
#include <cmath>

namespace Thaumarchs
{
namespace
{
using PrecautionsText::phrase;

// A time of the timer as a whole number of milliseconds, truncated and
// limited to the range of the number (a turn of billions of seconds, or a
// value that is not a number, must not make the conversion undefined).
S32 wholeMs(F32 ms)
{
   if (std::isnan(ms))
      return 0;
   return S32(std::clamp(ms, -2147483520.0f, 2147483520.0f));
}

// Sets the button inactive and lays its caption out again, greyed.
void deactivate(GuiCallbackButton* button)
{
   if (!button)
      return;
   SimObjectPtr<GuiCallbackButton> kept = button;
   button->setActive(false);
   if (kept)
      kept->setText(std::string(kept->getText() ? kept->getText() : "").c_str());
}

// The first opponent of the current match's players, as markup; "" without.
std::string firstOpponentName()
{
   GameServer::Match* match = AssemblyPanes::currentMatch();
   if (!match)
      return "";
   for (const auto& [id, player] : match->mPlayers)
      if (id != match->mLocalPlayerId && player)
         return neutraliseMLText(match->getPlayerName(id));
   return "";
}
} // namespace

void GuiFramePrecautions::setTurn(bool yourTurn)
{
   SimObjectPtr<GuiFramePrecautions> self = this;
   deactivate(mSkipButton);
   if (self)
      deactivate(mPerformButton);
   if (!self)
      return;
   if (GuiPrecautionsTimer* timer = mTimer)
   {
      timer->mElapsed = GuiPrecautionsTimer::LeadInMs;
      timer->mExpired = false;
   }
   mYourTurn = yourTurn;
   GuiPlayerField* player = mPlayerField;
   GuiPlayerField* enemy = mEnemyField;
   if (!player || !enemy)
      return;
   if (yourTurn)
   {
      player->setStatus(phrase("precaution_status_yourturn"));
      enemy->setStatus(phrase("precaution_status_waiting"));
      return;
   }
   enemy->setStatus(PrecautionsText::phraseWith("precaution_status_sabotagearmy", {enemy->getName()}));
   if (mCannotAfford)
   {
      player->setStatus("<color:ea3f3f>" + phrase("precautions_cantafford"));
      player->disableTimerFrame();
   }
   else
      player->setStatus(phrase("precaution_status_waiting"));
}

void GuiFramePrecautions::startTurn(U32 seconds, S32 detectPercent)
{
   SimObjectPtr<GuiFramePrecautions> self = this;
   // The server's chance may arrive as anything: the screen shows 0 to 100.
   detectPercent = std::clamp(detectPercent, 0, 100);
   setTurn(true);
   if (!self)
      return;
   if (GuiPrecautionsTimer* timer = mTimer)
   {
      timer->mDuration = F32(seconds) * 1000.0f;
      timer->mElapsed = GuiPrecautionsTimer::LeadInMs;
   }
   if (refreshPages(currentPoints()))
   {
      if (!self)
         return;
      mCannotAfford = true;
      onSkip();
      return;
   }
   if (!self)
      return;
   if (GuiIdentifyTargets* overlay = mIdentifyTargets)
   {
      overlay->setIdentified(mIdentifiedUnits, mIdentifiedAbilities, mIdentifiedEquipment,
                             detectPercent);
      mIdentifiedUnits = mIdentifiedAbilities = mIdentifiedEquipment = 0;
      overlay->setVisible(true);
   }
   if (GuiDetectProbability* badge = mDetectProbability; self && badge)
      badge->setPercent(detectPercent);
   for (S32 kind : {Units, Abilities, Equipment})
      if (GuiPrecautionsTabFrame* page = self ? getPage(kind) : nullptr)
         if (GuiEnemyTargets* targets = page->getEnemyTargets())
            targets->sortButtons();
}

void GuiFramePrecautions::onStatus(U32 value, S32 status)
{
   switch (status)
   {
   case StatusYourTurn:
      if (GuiPlayerField* field = mPlayerField)
         field->setStatus(phrase("precaution_status_yourturn"));
      setTurn(true);
      break;
   case StatusTurnLength:
      if (GuiPrecautionsTimer* timer = mTimer)
      {
         timer->mDuration = F32(value) * 1000.0f;
         timer->mElapsed = GuiPrecautionsTimer::LeadInMs;
      }
      if (!mSkipped)
         setTurn(false);
      break;
   case StatusPressedSkip:
      if (GuiPlayerField* field = mPlayerField)
      {
         if (!mCannotAfford)
            field->setStatus(phrase("precaution_status_pressedskip"));
         if (GuiPlayerField* still = mPlayerField)
            still->disableTimerFrame();
      }
      break;
   case StatusEnemySkipped:
   {
      SimObjectPtr<GuiFramePrecautions> self = this;
      if (GuiPlayerField* field = mEnemyField)
         field->addLogEntry(
             PrecautionsText::phraseWith("precautions_enemyskipped", {firstOpponentName()}),
             "vexa/client/gui/precautions/player_skipped",
             "vexa/client/gui/precautions/logevent_inform");
      if (self && !mSkipped)
         setTurn(true);
      break;
   }
   case StatusEnemyTurn:
      setTurn(false);
      break;
   case StatusBackToYou:
      if (!mSkipped)
         setTurn(true);
      break;
   default:
      break;
   }
}

// The status is a signed byte on the wire: 255 is -1.
void GuiFramePrecautions::showStatus(U8 status, const std::string&, U32 value)
{
   onStatus(value, S32(S8(status)));
}

void GuiFramePrecautions::updateCountdowns()
{
   GuiPrecautionsTimer* timer = mTimer;
   GuiPlayerField* onTurn = mYourTurn ? mPlayerField : mEnemyField;
   if (!timer)
      return;
   const S32 duration = wholeMs(timer->mDuration);
   const S32 elapsed = wholeMs(timer->mElapsed);
   SimObjectPtr<GuiFramePrecautions> self = this;
   if (onTurn)
      onTurn->updateCountdown(duration, elapsed);
   if (GuiPlayerField* other = !self ? nullptr : mYourTurn ? mEnemyField : mPlayerField)
      other->stopCountdown();
   if (self && mYourTurn && mTimer && mTimer->takeExpired())
      onSkip();
}
} // namespace Thaumarchs
