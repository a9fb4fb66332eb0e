// The match updates of the battle's objectives, orders and screens: the
// precautions, the assembly, mind control, splashes, the hero panel and
// consumables. The screens are found by name at each use (battleScreens.h);
// every call that may run a script is followed by a check that the match
// still lives.
#include "stormgild/gameserver/match/match.h"

#include "console/console.h"
#include "console/sim.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/gameserver/army/equippedItem.h"
#include "stormgild/gameserver/army/thaumarchPanel.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/match/battleScreens.h"
#include "stormgild/gameserver/match/precaution.h"
#include "stormgild/gameserver/matchTraffic/assemblyInitMessage.h"
#include "stormgild/gameserver/matchTraffic/matchEventParts.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/gameserver/matchTraffic/precautionParts.h"
#include "stormgild/gameserver/matchTraffic/spawnParts.h"
#include "stormgild/gameserver/matchTraffic/thaumarchPanelParts.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/mobSquad.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/scriptCall.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Thaumarchs::GameServer
{
namespace
{
constexpr const char* kFaultyData = "Error, data from MatchUpdateMessage was faulty";
constexpr const char* kObjectiveIcons = "vexa/client/gui/combat/images/";

// The event's key is the objective's object id. The icon name is put behind the image folder, so
// "objective_new" becomes "vexa/client/gui/combat/images/objective_new". Failed and new objectives
// are logged with priority 2, completed ones with 1.
std::unique_ptr<ActionEvent> objectiveEvent(const Objectives& objective, const char* icon, S32 priority)
{
   auto event = std::make_unique<ActionEvent>();
   event->mKey = S32(objective.getId());
   event->mText = objective.mText;
   event->mIcon = std::string(kObjectiveIcons) + icon;
   event->mPriority = priority;
   return event;
}

void playRaceSound(const MatchPlayer* host, const char* sound)
{
   // Without a host player, or with an empty race name, no sound is played. Otherwise the sound's
   // name is the race name followed by the given ending, so sound must start with its own
   // underscore.
   const std::string race = host ? host->getRaceName() : "";
   if (!race.empty())
      SoundManager::getInstance()->playUnique(race + sound);
}
} // namespace

// --- objectives ----------------------------------------------------------------------------------

void Match::handleObjectiveUpdateMessage(MatchUpdateMessage& message)
{
   auto* update = message.getPartAs<ObjectiveUpdateMessage>();
   if (!update)
   {
      Con::errorf("%s", kFaultyData);
      return;
   }
   // Without a root there is nothing to apply the update to, and the message is dropped without an
   // error.
   if (!mObjectives)
      return;
   // A new objective always joins the root; a known one stays where it is.
   const U32 before = mObjectives->size();
   SimObjectPtr<Objectives> objective = mObjectives->applyUpdate(*update);
   if (!objective)
      return;
   // The growth of the tree tells a new objective from a known one: 3 before and 4 after means
   // new, 3 and 3 means an update.
   const bool isNew = mObjectives->size() > before;
   // Read once, so the sounds and the branches below work with the same status even if a script
   // changes the objective in between.
   const S32 status = objective->mStatus;
   // Being new outranks the status: an objective that arrives already completed or failed still
   // gets the sound for new ones. A known one that is still active plays nothing.
   if (isNew)
      playRaceSound(mHostPlayer, "_new_objective");
   else if (status == Objectives::Completed)
      playRaceSound(mHostPlayer, "_objective_completed");
   else if (status == Objectives::Failed)
      SoundManager::getInstance()->playUnique("objective_failed");

   SimObjectPtr<Match> alive(this);
   auto* box = findScreen<ObjectivesScreen>("GUI_C_Objectives");
   // Failure and completion are reported just for objectives already known, and only while the
   // screen exists.
   if (status == Objectives::Failed && box && !isNew)
   {
      // The order of the tests matters. acceptFailed may run scripts, so the match must be checked
      // before its member mEventLog is read, and the objective before it is dereferenced. A false
      // result from the screen keeps the event out of the log.
      if (box->acceptFailed(*objective) && alive && objective && mEventLog)
         mEventLog->addEvent(objectiveEvent(*objective, "objective_failed", 2));
   }
   else if (status == Objectives::Completed && box && !isNew)
   {
      // Same order of tests as for a failed objective.
      if (box->acceptCompleted(*objective) && alive && objective && mEventLog)
         mEventLog->addEvent(objectiveEvent(*objective, "objective_completed", 1));
   }
   else if (status == Objectives::Active && (box || isNew))
   {
      // A new active objective gets here even without the screen; a known one needs it.
      if (mEventLog)
         mEventLog->addEvent(objectiveEvent(*objective, "objective_new", 2));
      // Looked up afresh, since box may be null here for a new objective.
      if (auto* shown = findScreen<ObjectivesScreen>("GUI_C_Objectives"))
         shown->showNotice(std::string(kObjectiveIcons) + "objective_small_new", objective->mText,
                           S32(objective->getId()));
   }
}

// --- mob orders ----------------------------------------------------------------------------------

void Match::handleMobOrderUpdateMessage(MatchUpdateMessage& message)
{
   auto* orders = message.getPartAs<MobOrderUpdateMessage>();
   if (!orders)
   {
      Con::errorf("Error, data was not a spawn mob data");
      return;
   }
   ActionPointLocation* location = findActionPointLocation(orders->mActionPointId);
   if (!location)
   {
      Con::errorf("Error, could not find actionpoint: %d", S32(orders->mActionPointId));
      return;
   }
   // An order's start may run scripts that delete the match, the location
   // or a squad: the ids are copied and each squad looked up when its turn
   // comes.
   SimObjectPtr<Match> alive(this);
   const std::vector<S32> squadIds = location->getSpawnedSquads();
   for (S32 squadId : squadIds)
   {
      // Checked ahead of each squad, because the order started for the one before may have deleted
      // the match.
      if (!alive)
         return;
      // An id whose object is gone, or is not a mob squad, gives null and is passed over.
      if (auto* squad = dynamic_cast<MobSquad*>(Sim::findObjectById(U32(squadId))))
         squad->applyOrderUpdate(orders->mOrders, S32(orders->mActionPointId));
   }
}

// --- precautions ---------------------------------------------------------------------------------

void Match::handlePrecautionInitMessage(MatchUpdateMessage& message)
{
   auto* init = message.getPartAs<PrecautionInitMessage>();
   if (!init)
      return;
   // Precautions can begin from Startup or Assembly. Once they have begun, a second init message
   // is refused here.
   if (mState != Startup && mState != Assembly)
   {
      Con::printf("Not processing precaution init message: Incorrect state.");
      return;
   }
   // Set before the scripts run. The turn, result and status handlers accept messages in this
   // state alone, and it stays set even if the screen is not found below.
   mState = Precautions;
   Con::printf("Processing precaution init message.");
   SimObjectPtr<Match> alive(this);
   callScriptFunction("GUI_Build_Precautions");
   if (!alive)
      return;
   Con::evaluate("Canvas.setContent( GUI_Precautions );");
   if (!alive)
      return;
   // Looked up after both script calls, as a pointer taken earlier might not survive them.
   auto* frame = findScreen<PrecautionsScreen>("GUI_Precautions");
   if (!frame)
      return;
   std::vector<Precaution*> offered;
   // Ids that findPrecaution does not know are left out; the rest keep the order of the message.
   for (U32 id : init->mPrecautionIds)
      if (Precaution* precaution = findPrecaution(id))
         offered.push_back(precaution);
   // The frame is searched for again after each of these calls, so one that removes the screen
   // ends the sequence without a stale pointer.
   frame->setPoints(init->mPoints, init->mPointsMaximum);
   if ((frame = findScreen<PrecautionsScreen>("GUI_Precautions")))
      frame->setTimes(init->mFirstTime, init->mSecondTime);
   if ((frame = findScreen<PrecautionsScreen>("GUI_Precautions")))
      frame->setPrecautions(offered);
   // Refreshed last, when points, times and precautions have been handed over.
   if ((frame = findScreen<PrecautionsScreen>("GUI_Precautions")))
      frame->refresh();
}

void Match::handlePrecautionTurnInitMessage(MatchUpdateMessage& message)
{
   auto* turn = message.getPartAs<PrecautionTurnInitMessage>();
   if (!turn)
      return;
   if (mState != Precautions)
   {
      Con::printf("Not processing precaution turn init message: Incorrect state.");
      return;
   }
   auto* frame = findScreen<PrecautionsScreen>("GUI_Precautions");
   if (!frame)
      return;
   // Clears the turn before the targets of the new one are added.
   frame->resetTurn();
   for (const PrecautionTarget& target : turn->mTargets)
   {
      // Each call may have run a script that removed the frame or the match.
      frame = findScreen<PrecautionsScreen>("GUI_Precautions");
      if (!frame)
         return;
      // The kind decides where the id is looked up. An id that is not found adds no target, and
      // the loop goes on with the next one.
      switch (target.mKind)
      {
      case PrecautionTarget::UnitType:
         if (UnitType* unitType = UnitType::findById(S32(target.mTargetId)))
            frame->addUnitTypeTarget(*unitType, target.mValue);
         break;
      case PrecautionTarget::Ability:
         if (Ability* ability = findAbility(S32(target.mTargetId)))
            frame->addAbilityTarget(*ability, target.mValue);
         break;
      case PrecautionTarget::EquippedItem:
         if (const EquippedItem* item = findItem(S32(target.mTargetId)))
            frame->addItemTarget(*item, target.mValue);
         break;
      case PrecautionTarget::MetaTarget:
         // Meta targets are written to the console and not added to the frame.
         Con::printf("Meta target %d", S32(target.mTargetId));
         break;
      default:
         break;
      }
   }
   S32 percent = 0;
   // Only the first chance counts, as a whole percentage rounded down: 0.375 gives 37, 1.5 is held
   // at 100 and -0.2 at 0. An empty list, a NaN or an infinity leaves 0. The clamp comes before
   // the cast because converting a float outside the range of S32 is undefined.
   if (!turn->mChances.empty() && std::isfinite(turn->mChances.front()))
      percent = S32(std::clamp(std::floor(turn->mChances.front() * 100.0f), 0.0f, 100.0f));
   // The turn starts once its targets are in place, and only if the frame outlived adding them.
   if ((frame = findScreen<PrecautionsScreen>("GUI_Precautions")))
      frame->startTurn(turn->mTurnTime, percent);
}

void Match::handlePrecautionResultMessage(MatchUpdateMessage& message)
{
   auto* result = message.getPartAs<PrecautionResultMessage>();
   if (!result)
   {
      Con::errorf("Not processing precaution result message: No message.");
      return;
   }
   if (mState != Precautions)
   {
      Con::printf("Not processing precaution result message: Incorrect state.");
      return;
   }
   SimSet* results = result->getResultSet();
   // Needs both the screen and the result set; if either is missing the results are not shown and
   // nothing is logged.
   if (auto* frame = findScreen<PrecautionsScreen>("GUI_Precautions"); frame && results)
      frame->showResults(*results, result->mFirstValue, result->mSecondValue);
}

void Match::handlePrecautionStatusMessage(MatchUpdateMessage& message)
{
   auto* status = message.getPartAs<PrecautionStatusMessage>();
   if (!status)
      return;
   if (mState != Precautions)
   {
      Con::printf("Not processing precaution status message: Incorrect state.");
      return;
   }
   // The three values are passed on unchanged; without the screen the status is dropped and not
   // kept for later.
   if (auto* frame = findScreen<PrecautionsScreen>("GUI_Precautions"))
      frame->showStatus(status->mStatus, status->mArgument, status->mValue);
}

// --- the assembly --------------------------------------------------------------------------------

void Match::takeAssembly(const AssemblyInitMessage& init)
{
   // Without a local unit pool the units are not stored, but the items still are.
   if (UnitPool* pool = getLocalUnitPool())
   {
      pool->mAssemblyUnits = init.mUnits;
      pool->takeArmyUnits(init.mUnits);
   }
   Con::errorf("Number of units: %d", S32(init.mUnits.size()));
   mAssemblyItems = init.mItems;
}

void Match::handleAssemblyInitMessage(MatchUpdateMessage& message)
{
   auto* init = message.getPartAs<AssemblyInitMessage>();
   if (!init)
      return;
   // A first init is accepted in Startup alone. A continuing one is accepted in any state, because
   // it refreshes the data and the pane and leaves mState as it is.
   if (mState != Startup && !init->mContinuing)
   {
      Con::printf("Not processing assembly init message: Incorrect state.");
      return;
   }
   // The units and items are stored before loadAssembly runs, so the script already finds the new
   // data.
   takeAssembly(*init);
   SimObjectPtr<Match> alive(this);
   if (!init->mContinuing)
   {
      mState = Assembly;
      callScriptFunction("loadAssembly");
      if (!alive)
         return;
   }
   // Done for first and continuing messages alike.
   showAssemblyPane(init->mPane);
}

void Match::showAssemblyPane(S32 pane)
{
   // If the frame does not exist, the request for the pane is dropped.
   if (auto* frame = findScreen<AssemblyScreen>("ManagementFrame"))
      frame->showAssemblyPane(pane);
}

// --- mind control --------------------------------------------------------------------------------

void Match::handleMindControlMessage(MatchUpdateMessage& message)
{
   auto* control = message.getPartAs<MindControlMessage>();
   if (!control)
   {
      Con::errorf("%s", kFaultyData);
      return;
   }
   // The id is a spawn id, the key of mSquads, and not the squad's object id.
   Squad* squad = getSquad(control->mSquadId);
   if (!squad)
   {
      Con::errorf("Error, could not mind control squad %d because it wasn't found", S32(control->mSquadId));
      return;
   }
   ThaumarchsConnection* connection = ThaumarchsConnection::findByPlayerId(control->mControllerPlayerId);
   if (!connection)
   {
      Con::errorf("Error, no connection available");
      return;
   }
   // The connection serves to find the controller's team; the squad is told nothing else about the
   // player.
   squad->mindControl(connection->getTeam());
}

void Match::handleMindControlExpirationMessage(MatchUpdateMessage& message)
{
   auto* expiration = message.getPartAs<MindControlExpirationMessage>();
   if (!expiration)
   {
      Con::errorf("%s", kFaultyData);
      return;
   }
   Squad* squad = getSquad(expiration->mSquadId);
   if (!squad)
   {
      Con::errorf("Error, could not remove mind control on squad %d because it wasn't found",
                  S32(expiration->mSquadId));
      return;
   }
   // The message names just the squad, so no team is passed: going back is left to the squad
   // itself.
   squad->mindControlExpired();
}

// --- splash, hero panel, consumables -------------------------------------------------------------

void Match::handleSplashMessage(MatchUpdateMessage& message)
{
   auto* splash = message.getPartAs<SplashMessage>();
   if (!splash)
   {
      Con::errorf("%s", kFaultyData);
      return;
   }
   // The sound needs a single player match and exactly this text. The splash call below is made
   // either way, with the same text.
   if (isSinglePlayer() && splash->mText == "END:VICTORY")
      SoundManager::getInstance()->play("match_victory");
   callScriptFunction("clientCmdPrintSplash", {splash->mText, "0"});
}

void Match::handleThaumarchPanelMessage(MatchUpdateMessage& message)
{
   auto* panel = message.getPartAs<ThaumarchPanelMessage>();
   if (!panel)
   {
      Con::errorf("Error, data was not a thaumarch panel message");
      return;
   }
   static const char* const kSpawnStatusLine =
      "*********************************** THAUMARCH SPAWN STATUS *************************";
   // The payload is shared, so it outlives a script that deletes the message.
   const std::shared_ptr<ThaumarchPanelMessageData> data = panel->mData;
   SimObjectPtr<Match> alive(this);
   // The payload's type selects the case. An empty payload fails all three casts and nothing
   // happens.
   if (auto* init = dynamic_cast<ThaumarchPanelInit*>(data.get()))
   {
      // The flag is stored inverted: a set flag means the hero panel is not shown.
      mShowHeroPanel = !init->getFlag();
      Con::errorf("%s", kSpawnStatusLine);
      if (auto* button = findScreen<SummonScreen>("GUI_C_SummonThaumarch"))
         button->updateSpawnStatus(*init->getSpawnStatus());
      else
         mPanelStatus = init->getSpawnStatus();
      // The screen update may have run a script, and the code below can write to a member of the
      // match.
      if (!alive)
         return;
      if (auto* heroPanel = findScreen<HeroPanelScreen>("GUI_C_THPanel"))
         heroPanel->showPanel(*init);
      else
         mPanelInit = std::static_pointer_cast<ThaumarchPanelInit>(data);
   }
   else if (auto* status = dynamic_cast<ThaumarchSpawnStatus*>(data.get()))
   {
      Con::errorf("%s", kSpawnStatusLine);
      // Unlike the status inside an init, one that arrives by itself is not kept when the screen
      // is missing.
      if (auto* button = findScreen<SummonScreen>("GUI_C_SummonThaumarch"))
         button->updateSpawnStatus(*status);
   }
   else if (auto* result = dynamic_cast<ConsumableUseResult*>(data.get()))
   {
      // A result is likewise dropped if the hero panel does not exist.
      if (auto* heroPanel = findScreen<HeroPanelScreen>("GUI_C_THPanel"))
         heroPanel->showConsumableResult(*result);
   }
}

void Match::handleConsumableUseMessage(MatchUpdateMessage& message)
{
   auto* use = message.getPartAs<ConsumableUseMessage>();
   if (!use)
   {
      Con::errorf("Error, data was not a thaumarch panel message");
      return;
   }
   Squad* squad = getSquad(use->getSquadId());
   if (!squad)
   {
      Con::errorf("Error, could not use consumable on squad %d because it wasn't found",
                  S32(use->getSquadId()));
      return;
   }
   // The chain runs from the item id to the item and from there to its ability. If a link is
   // missing, or the squad has no commander, the use ends without an error.
   const EquippedItem* item = findItem(S32(use->getItemId()));
   Ability* ability = item ? findAbility(item->getAbilityId()) : nullptr;
   Unit* commander = squad->getCommander();
   if (ability && commander)
      squad->handleAbility(ability, commander, commander->getPosition(), squad);
}
} // namespace Thaumarchs::GameServer
