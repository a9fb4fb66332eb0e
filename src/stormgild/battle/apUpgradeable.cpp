// The upgradeable action point: its queue, requests, the game server's
// action reports, the panel's offers, its network form and the rally point
// event (apUpgradeable.h).
#include "stormgild/battle/apUpgradeable.h"

#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/battle/battleInternal.h"
#include "stormgild/gameserver/match/actionEventManager.h"
#include "stormgild/gameserver/match/patria.h"
#include "stormgild/gameserver/match/strategicLocationActions.h"
#include "stormgild/gameserver/matchTraffic/matchEventParts.h"
#include "stormgild/gameserver/matchTraffic/matchStateMessage.h"
#include "stormgild/gameserver/matchTraffic/matchStateParts.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/unitPool.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/languageParser.h"

#include <algorithm>
#include <cmath>

namespace Thaumarchs
{
// Keeps an upgradeable location's action queue, current upgrade and panel offers in step with the
// game server. Requests check local conditions and send a message; they leave the queue alone. The
// server's answer enters through handleActionMessage, and its state (queued, initiated, completed
// or canceled) moves the queue entry, calls the derived class's upgrade hook and rebuilds the
// cached offers that getActions hands out. Hooks and notices can run scripts that delete the
// location, hence the SimObjectPtr guards around them. tick and advanceFrame carry elapsed time
// and tactical points forward between reports.
IMPLEMENT_CO_NETOBJECT_V1(APUpgradeable);
IMPLEMENT_CO_NETEVENT_V1(APUpgradeableRallypoint);

using GameServer::MatchPlayer;
using GameServer::StrategicLocationUpgrade;
using GameServer::StrategicLocationActions::ActionData;

namespace
{
constexpr F32 kUpgradeableTickMs = 32.0f;
const char* const kPortraitFolder = "vexa/client/gui/combat/images/portrait_buttons/";
const char* const kCombatImageFolder = "vexa/client/gui/combat/images/";

// "cov", "nih" or "thul" of a race word.
const char* shortRaceWord(const char* race)
{
   // The word is turned into a string for a comparison by letters. Any other word, "thul" among
   // them, comes back as the caller's own pointer and lives no longer than the argument does.
   if (std::string(race) == "covenant")
      return "cov";
   if (std::string(race) == "nihilim")
      return "nih";
   return race;
}

std::string localisedPhrase(const char* id, std::initializer_list<std::string> args)
{
   // Arguments are added in list order, so a caller must list them as the phrase expects: the
   // opponent's leader alert passes the player's name first and the unit's second.
   LocalizedText text(LanguageParser::getInstance(), id);
   for (const std::string& arg : args)
      text.addArg(arg);
   return text.format();
}

// The panel's tooltip of a unit or leader offer.
std::string spawnOfferTooltip(const std::string& name, S32 count, S32 cost)
{
   return "<spush><color:9ed5ff>" + name + "<spop>\n" +
          localisedPhrase("unitinfo_available", {std::to_string(count)}) + "\n" +
          localisedPhrase("unitinfo_cost", {std::to_string(cost)});
}

const StrategicLocationUpgrade* findPlayerUpgrade(const MatchPlayer* player, U32 id)
{
   // Null for a missing player, an unknown id or an empty slot. The result points into the
   // player's own table, so copy it before anything runs that could change that table.
   if (!player)
      return nullptr;
   auto found = player->mUpgrades.find(id);
   return found != player->mUpgrades.end() && found->second ? found->second.get() : nullptr;
}
} // namespace

APUpgradeable* findUpgradeableLocation(S32 actionPointId)
{
   // Null both for an unknown id and for an action point that is not upgradeable.
   return dynamic_cast<APUpgradeable*>(findActionPointLocation(actionPointId));
}

// --- the queue ---------------------------------------------------------------------------------------

bool BuildingActionQueue::isFull() const
{
   // Both parts must hold: with no action running the queue is not full, however many entries
   // wait. This limit gates requests; enqueue has its own, MaxWaiting, for what the server
   // reports.
   return mCurrent.mActionId != 0 && S32(mWaiting.size()) >= Limit;
}

bool BuildingActionQueue::contains(S32 actionId) const
{
   return mCurrent.mActionId == actionId ||
          std::any_of(mWaiting.begin(), mWaiting.end(), [&](const Entry& e) { return e.mActionId == actionId; });
}

void BuildingActionQueue::remove(S32 actionId)
{
   // Removing the running action leaves the slot empty and moves no waiting entry up. The next one
   // starts when the server reports it initiated. An unknown id changes nothing.
   if (mCurrent.mActionId == actionId)
   {
      mCurrent = Entry();
      return;
   }
   auto found =
      std::find_if(mWaiting.begin(), mWaiting.end(), [&](const Entry& e) { return e.mActionId == actionId; });
   if (found != mWaiting.end())
      mWaiting.erase(found);
}

bool BuildingActionQueue::enqueue(const Entry& entry)
{
   // False means the entry was dropped; unitSpawnStatus then logs it through queueOverflow.
   if (mWaiting.size() >= MaxWaiting)
      return false;
   mWaiting.push_back(entry);
   return true;
}

void BuildingActionQueue::start(Entry entry)
{
   // Takes the entry out of the waiting list first, so that one action is not both waiting and
   // running. The parameter is a copy, so it survives even if the caller passed an element that
   // this erases.
   remove(entry.mActionId);
   entry.mElapsed = 0.0f;
   mCurrent = std::move(entry);
}

// --- the location --------------------------------------------------------------------------------------

APUpgradeable::APUpgradeable(bool ghostable) : ActionPointLocation(ghostable)
{
}

void APUpgradeable::onRemove()
{
   stopBuildSound();
   Parent::onRemove();
}

void APUpgradeable::tick()
{
   // Host and ghost both count the time, 32 ms a tick, so 125 ticks make 4000 ms. The dirty mark
   // belongs to the host alone.
   mQueue.addElapsed(kUpgradeableTickMs);
   if (!isGhost())
      markDirty(TickMask);
}

void APUpgradeable::advanceFrame(F32 dt)
{
   // Written as a negation so that NaN is turned away as well as negative times; dt < 0 would let
   // NaN through into the points.
   if (!(dt >= 0.0f))
      return;
   // With 10 points, a gain of 2 and a drain of 5, two seconds leave 10 + 2 * (2 - 5) = 4; four
   // seconds would give -2 and stop at 0.
   mTacticalPoints = std::max(0.0f, mTacticalPoints + dt * (mPointGain - mPointDrain));
}

void APUpgradeable::setPoints(F32 points, F32 drain, F32 gain)
{
   // Replaces whatever advanceFrame has added up so far. The drain comes before the gain, and both
   // are F32, so swapped arguments would still compile.
   mTacticalPoints = points;
   mPointDrain = drain;
   mPointGain = gain;
}

void APUpgradeable::setRallyOffset(F32 x, F32 y)
{
   // Stored as given, so callers such as onReceived test for finite values first.
   mRallyOffset.set(x, y);
}

bool APUpgradeable::canAct() const
{
   GameServer::Match* match = Battle::currentMatch();
   // The location must be allowed to act and belong to the local player; without a match the
   // answer is no.
   return mCanAct && match && S32(match->mLocalPlayerId) == mOwnerId;
}

// --- requests ---------------------------------------------------------------------------------------------

void APUpgradeable::sendRequest(U32 stateKind, const GameServer::ActionDataMessage& part)
{
   // Without a coupling the request is dropped silently, and callers are not told.
   if (GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::findInstance())
      coupling->sendActionPointMessage(nullptr, GameServer::MatchStateMessage(stateKind, part));
}

bool APUpgradeable::requestUpgrade(S32 upgradeId)
{
   // Marked before the checks, so the panel refreshes even when the request is refused.
   mPanelChanged = true;
   // -1 asks for the first of the next upgrades; the empty case must be caught before begin() is
   // dereferenced.
   if (upgradeId == -1)
   {
      // Nothing may follow the current level: there is nothing to ask for.
      if (mCurrentUpgrade.mNextUpgrades.empty())
      {
         Con::errorf("Upgrade not available");
         return false;
      }
      upgradeId = *mCurrentUpgrade.mNextUpgrades.begin();
   }
   GameServer::Match* match = Battle::currentMatch();
   // The price is tested when the local player is known; otherwise that test is skipped and the
   // request goes on to the next one.
   if (const MatchPlayer* local = match ? Battle::playerOf(match->mLocalPlayerId) : nullptr)
   {
      const StrategicLocationUpgrade& upgrade = local->getUpgrade(U32(upgradeId));
      Con::errorf("Upgrade time %d", S32(upgrade.mBuildTime));
      // An exact match is enough: a cost of 50 passes with 50 points.
      if (F32(upgrade.mCost) > mTacticalPoints)
      {
         Con::errorf("Not enough tactical points");
         return false;
      }
   }
   if (mQueue.isFull() || !mCurrentUpgrade.isUpgradeAvailable(upgradeId))
   {
      Con::errorf("Upgrade not available");
      return false;
   }
   // True says that the request passed the local checks. The queue and the level do not change
   // until upgradeStatus handles the server's report.
   sendRequest(GameServer::StrategicLocationUpgradeRequest::StateKind,
               GameServer::StrategicLocationUpgradeRequest(U32(getActionPointId()), U32(upgradeId)));
   return true;
}

void APUpgradeable::requestCancel(S32 actionId)
{
   mPanelChanged = true;
   // -1 stands for the running action. The entry stays in the queue until the server reports the
   // cancel.
   if (actionId == -1)
      actionId = mQueue.getCurrent().mActionId;
   if (!mQueue.contains(actionId))
      return;
   sendRequest(GameServer::StrategicLocationCancelRequest::StateKind,
               GameServer::StrategicLocationCancelRequest(U32(getActionPointId()), U32(actionId)));
}

void APUpgradeable::requestLeader(S32 leaderId)
{
   mPanelChanged = true;
   if (mQueue.isFull())
      return;
   // The leader's id precedes the action point's here and in the reinforcement request, the
   // reverse of the upgrade and cancel requests. Both are U32, so a swap would compile unnoticed.
   sendRequest(GameServer::LeaderSpawnRequestMessage::StateKind,
               GameServer::LeaderSpawnRequestMessage(U32(leaderId), U32(getActionPointId())));
}

void APUpgradeable::requestReinforcements(S32 unitTypeId)
{
   mPanelChanged = true;
   if (mQueue.isFull())
      return;
   sendRequest(GameServer::PveRequestReinforcementsMessage::StateKind,
               GameServer::PveRequestReinforcementsMessage(U32(unitTypeId), U32(getActionPointId())));
   Con::printf("Sending RequestReinforcement message to server");
}

void APUpgradeable::performAction(S32 kind, S32 id)
{
   mPanelChanged = true;
   // The kinds are plain numbers here and must agree with what the callers pass. An unknown kind
   // does no more than mark the panel as changed.
   switch (kind)
   {
   case 0: requestUpgrade(id); break;
   case 1: requestReinforcements(id); break;
   case 2: requestCancel(id); break;
   case 3: requestLeader(id); break;
   default: break;
   }
}

// --- the panel ------------------------------------------------------------------------------------------------

const BuildingActionQueue* APUpgradeable::getMirroredQueue() const
{
   auto* mirror = dynamic_cast<const APUpgradeable*>(mirrorTarget());
   // Points at a member of the other location, so it is valid only while that location exists.
   return mirror ? &mirror->mQueue : nullptr;
}

void APUpgradeable::getActions(std::vector<BuildingActionOffer>& out) const
{
   // Cleared first, so that a location that may not act yields an empty list and not the caller's
   // old one.
   out.clear();
   GameServer::Match* match = Battle::currentMatch();
   if (!canAct() || !match || !Battle::playerOf(mOwnerId))
      return;
   out = mUpgradeOffers;
   // The cached spawn offers may be out of date once the level no longer spawns units, because
   // rebuildSpawnOffers then returns without clearing them. This test keeps them off the panel.
   if (mCurrentUpgrade.mFlags == StrategicLocationUpgrade::SpawnsUnits)
      out.insert(out.end(), mSpawnOffers.begin(), mSpawnOffers.end());
}

void APUpgradeable::postLocationEvent(const SceneObject* location, const std::string& text, const std::string& icon)
{
   GameServer::Match* match = Battle::currentMatch();
   GameServer::ActionEventManager* log = match ? match->getEventLog() : nullptr;
   // Without a match, a log or a location the notice is dropped.
   if (!log || !location)
      return;
   auto event = std::make_unique<GameServer::ActionEvent>();
   event->mText = text;
   event->mIcon = icon;
   event->mPosition = location->getPosition();
   event->mKey = S32(location->getId());
   event->mPriority = 1;
   log->addEvent(std::move(event));
}

// --- the game server's action reports ----------------------------------------------------------------------------

BuildingActionQueue::Entry APUpgradeable::entryOf(const ActionData& action, const std::string& name)
{
   BuildingActionQueue::Entry entry;
   entry.mActionId = S32(action.mActionId);
   entry.mKind = action.mKind;
   entry.mItemId = S32(action.mSubjectId);
   entry.mTotalTime = F32(action.mTime);
   entry.mElapsed = 0.0f;
   // The name is the caller's choice: spawns pass the action's own name, upgrades the image name
   // from levelImage.
   entry.mName = name;
   return entry;
}

void APUpgradeable::handleActionMessage(const GameServer::StrategicLocationActions::ActionMessage& message)
{
   // Ids beyond S32_MAX are refused before the cast: 4294967295 would otherwise turn into -1.
   if (message.mActionPointId > U32(S32_MAX) || !message.mAction)
      return;
   if (APUpgradeable* location = findUpgradeableLocation(S32(message.mActionPointId)))
      location->handleAction(*message.mAction);
}

void APUpgradeable::handleAction(const ActionData& action)
{
   GameServer::Match* match = Battle::currentMatch();
   // Spawn reports matter to the player who asked for them. Upgrades concern everyone, and so does
   // a finished leader, who is announced whoever owns it.
   const bool requester = match && action.mOwnerPlayerId == match->mLocalPlayerId;
   switch (action.mKind)
   {
   case ActionData::UnitSpawn:
      if (requester)
         unitSpawnStatus(action, false);
      break;
   case ActionData::LeaderSpawn:
   {
      // unitSpawnStatus may run a script that deletes this location, so the guard is tested before
      // the announcement.
      SimObjectPtr<APUpgradeable> alive(this);
      if (requester)
         unitSpawnStatus(action, true);
      if (alive && action.mState == ActionData::Completed)
         announceLeader(action);
      break;
   }
   case ActionData::Upgrade: upgradeStatus(action); break;
   default: break;
   }
}

void APUpgradeable::unitSpawnStatus(const ActionData& action, bool leader)
{
   mPanelChanged = true;
   Con::printf("Time: %d", S32(action.mTime));
   const S32 point = getActionPointId();
   const S32 id = S32(action.mActionId);
   const S32 type = S32(action.mSubjectId);
   const char* what = leader ? "Spawn of leader with unit type" : "Spawn of unit type";
   switch (action.mState)
   {
   case ActionData::Initiated:
      // start also takes the entry out of the waiting list if it had been queued before.
      mQueue.start(entryOf(action, action.getName()));
      Con::errorf("ActionPoint: %d, Action %d: %s %d initiated. Time: %d", point, id, what, type,
                  S32(action.mTime / 1000));
      break;
   case ActionData::Completed:
   {
      mQueue.remove(id);
      Con::errorf("ActionPoint: %d, Action %d: %s %d completed.", point, id, what, type);
      const MatrixF& at = getTransform();
      // The owner hears the unit's own sound, type 12 playing "unit_complete_12". For anyone else
      // a finished leader plays the warning for the local player's race.
      if (isOwnedByLocalPlayer())
         SoundManager::getInstance()->play("unit_complete_" + std::to_string(type), &at);
      else if (leader)
      {
         // currentMatch() is used without a test because handleAction calls this method only when
         // a match exists.
         const MatchPlayer* local = Battle::playerOf(Battle::currentMatch()->mLocalPlayerId);
         const std::string profile = std::string("enemy_leader_warning_") + (local ? local->getRaceName() : "");
         Con::printf("%s", profile.c_str());
         if (auto* data = dynamic_cast<AudioProfile*>(Sim::findObject(profile.c_str())))
            alxPlayProfile(data, &at);
      }
      GameServer::Match* match = Battle::currentMatch();
      // Leaders skip the pool search; announceLeader posts their notice.
      UnitPool* pool = !leader && match ? match->getLocalUnitPool() : nullptr;
      UnitPoolEntry* entry = pool ? pool->findEntry(type) : nullptr;
      if (UnitType* unitType = entry ? entry->unitType.getObject() : nullptr)
         postLocationEvent(this, localisedPhrase("match_unitreadyforcombat", {unitType->getUnitName()}),
                           kPortraitFolder + unitType->getUnitIcon());
      break;
   }
   case ActionData::Canceled:
      mQueue.remove(id);
      Con::errorf("ActionPoint: %d, Action %d: %s %d canceled.", point, id, what, type);
      break;
   case ActionData::Queued:
      // A full waiting list ends the method here, so the "queued" line is not logged for a dropped
      // action.
      if (!mQueue.enqueue(entryOf(action, action.getName())))
         return queueOverflow(id);
      Con::errorf("ActionPoint: %d, Action %d: %s %d queued.", point, id, what, type);
      break;
   default: break;
   }
}

void APUpgradeable::queueOverflow(S32 actionId)
{
   Con::errorf("Error, actionpoint %d has too many queued actions, action %d dropped", getActionPointId(),
               actionId);
}

void APUpgradeable::announceLeader(const ActionData& action)
{
   GameServer::Match* match = Battle::currentMatch();
   UnitType* type = UnitType::findById(S32(action.mSubjectId));
   if (!match || !type)
      return;
   // The owner's id is clamped before it is narrowed to 16 bits: 70000 becomes 65535, where a bare
   // cast would wrap to 4464 and could name another player.
   const std::string text =
      isOwnedByLocalPlayer()
         ? localisedPhrase("match_leaderalert", {type->getUnitName()})
         : localisedPhrase("match_leaderalert_opponent",
                     {match->getPlayerName(U16(std::min<U32>(action.mOwnerPlayerId, U16_MAX))), type->getUnitName()});
   postLocationEvent(this, text, kPortraitFolder + type->getUnitIcon());
}

std::string APUpgradeable::levelImage(const char* race, S32 level) const
{
   const char* kind = isStronghold() ? "stronghold_" : "tactical_";
   // Stronghold images count from one and tactical ones use the level itself: a covenant
   // stronghold at level 0 gives "stronghold_cov_01", a covenant tactical location at level 2
   // "tactical_cov_02".
   return kind + std::string(shortRaceWord(race)) + "_0" + std::to_string(isStronghold() ? level + 1 : level);
}

void APUpgradeable::stopBuildSound()
{
   if (mBuildSound != NULL_AUDIOHANDLE)
      alxStop(mBuildSound);
   // The handle is reset so that a second call does nothing.
   mBuildSound = NULL_AUDIOHANDLE;
}

void APUpgradeable::upgradeStatus(const ActionData& action)
{
   const MatchPlayer* player = Battle::playerOf(S32(std::min<U32>(action.mOwnerPlayerId, U16_MAX)));
   const StrategicLocationUpgrade* found = findPlayerUpgrade(player, action.mSubjectId);
   // An unknown player or upgrade leaves the location untouched.
   if (!found)
      return;
   // A copy: the player's table may change under a script the notices run.
   const StrategicLocationUpgrade upgrade = *found;
   const char* race = player->getRaceName();
   const std::string image = levelImage(race, upgrade.mLevel);
   // Read before the switch, because completing an upgrade replaces mCurrentUpgrade; the
   // comparison at the end then shows whether the ability to spawn was gained or lost.
   const bool spawnedBefore = mCurrentUpgrade.mFlags == StrategicLocationUpgrade::SpawnsUnits;
   const S32 point = getActionPointId();
   const S32 id = S32(action.mActionId);
   const S32 upgradeId = S32(upgrade.mUpgradeId);
   SimObjectPtr<APUpgradeable> alive(this);
   mPanelChanged = true;
   switch (action.mState)
   {
   case ActionData::Initiated:
   {
      // Set before the hook. mCurrentUpgrade still describes the level held, which the hooks rely
      // on for animation numbers and health.
      mUpgrading = true;
      onUpgradeStarted(upgrade);
      if (!alive)
         return;
      mQueue.start(entryOf(action, image));
      // The former sound is stopped before its handle is overwritten; after that it could no
      // longer be stopped.
      stopBuildSound();
      const MatrixF& at = getTransform();
      mBuildSound = SoundManager::getInstance()->play(std::string(race) + "_build", &at);
      Con::errorf("ActionPoint: %d, Action %d: Upgrade type %d initiated. Time: %d", point, id, upgradeId,
                  S32(action.mTime));
      break;
   }
   case ActionData::Completed:
      stopBuildSound();
      mQueue.remove(id);
      mUpgrading = false;
      onUpgradeCompleted(upgrade);
      if (!alive)
         return;
      // Assigned after the hook and the check that the location is still there. The new record
      // brings its own set of next upgrades, from which the offers are rebuilt below.
      mCurrentUpgrade = upgrade;
      // Level 0 is the starting state and gets no notice.
      if (upgrade.mLevel > 0 && isOwnedByLocalPlayer())
         postLocationEvent(this, localisedPhrase(isStronghold() ? "match_upgradestronghold" : "match_upgradetactical", {}),
                           kCombatImageFolder + image);
      Con::errorf("ActionPoint: %d, Action %d: Upgrade type %d completed.", point, id, upgradeId);
      break;
   case ActionData::Canceled:
      mUpgrading = false;
      onUpgradeCanceled(upgrade);
      if (!alive)
         return;
      mQueue.remove(id);
      // Puts back what the queued case erased, so the upgrade can be offered and requested again.
      mCurrentUpgrade.mNextUpgrades.insert(upgradeId);
      stopBuildSound();
      Con::errorf("ActionPoint: %d, Action %d: Upgrade type %d canceled.", point, id, upgradeId);
      break;
   case ActionData::Queued:
      // Tested before the hook and the erase, so a dropped action leaves the next upgrades as they
      // were.
      if (mQueue.getWaiting().size() >= BuildingActionQueue::MaxWaiting)
         return queueOverflow(id);
      onUpgradeQueued(upgrade);
      if (!alive)
         return;
      mQueue.enqueue(entryOf(action, image));
      mCurrentUpgrade.mNextUpgrades.erase(upgradeId);
      Con::errorf("ActionPoint: %d, Action %d: Upgrade type %d queued.", point, id, upgradeId);
      break;
   default: break;
   }
   // Reached by the cases that ended normally; a dropped action or a deleted location has returned
   // earlier.
   rebuildUpgradeOffers(player);
   if (spawnedBefore != (mCurrentUpgrade.mFlags == StrategicLocationUpgrade::SpawnsUnits))
      rebuildSpawnOffers(player);
}

// --- offers ---------------------------------------------------------------------------------------------------------

void APUpgradeable::rebuildUpgradeOffers(const MatchPlayer* player)
{
   mUpgradeOffers.clear();
   // While an upgrade is being built the list stays empty, so no other upgrade is offered.
   if (mUpgrading || !player)
      return;
   for (S32 id : mCurrentUpgrade.mNextUpgrades)
   {
      const StrategicLocationUpgrade* upgrade = findPlayerUpgrade(player, U32(id));
      if (!upgrade || mQueue.contains(id))
         continue;
      BuildingActionOffer offer;
      offer.mKind = BuildingActionOffer::Upgrade;
      offer.mId = id;
      offer.mCost = S32(upgrade->mCost);
      offer.mCount = 1;
      offer.mTooltip = upgrade->mDescription;
      // Numbered like levelImage: an upgrade to level 1 ends in "_02" for a stronghold and in
      // "_01" for a tactical location.
      const S32 level = isStronghold() ? upgrade->mLevel + 1 : upgrade->mLevel;
      offer.mImage = upgrade->mName + "_" + shortRaceWord(player->getRaceName()) + "_0" + std::to_string(level);
      mUpgradeOffers.push_back(std::move(offer));
   }
}

void APUpgradeable::rebuildSpawnOffers(const MatchPlayer* player)
{
   GameServer::Match* match = Battle::currentMatch();
   // Spawn offers are built for the local player's own location at a level that spawns units. In
   // other cases the old list stays, and getActions decides whether it is shown.
   if (!match || !player || player->mId != mOwnerId || mOwnerId != S32(match->mLocalPlayerId) ||
       mCurrentUpgrade.mFlags != StrategicLocationUpgrade::SpawnsUnits)
      return;
   // The cast gives access to the pool and the patria, which are only read here.
   auto* owner = const_cast<MatchPlayer*>(player);
   UnitPool* pool = owner->getUnitPool();
   if (!pool)
      return;
   mSpawnOffers.clear();
   const GameServer::WaveSpawnStatusMessage& status = match->mWaveSpawnStatus;
   for (const auto& [typeId, entry] : pool->getEntries())
   {
      UnitType* type = entry ? entry->unitType.getObject() : nullptr;
      const S32 count = status.getUnitCount(typeId);
      // Types with no units left in the wave status are not offered.
      if (!type || count == 0)
         continue;
      mSpawnOffers.push_back({BuildingActionOffer::UnitSpawn, typeId, entry->reviveCost, count, type->getUnitIcon(),
                              spawnOfferTooltip(type->getUnitName(), count, entry->reviveCost)});
   }
   GameServer::Patria* patria = owner->mPatria;
   // The null test is part of the loop condition, so a player without a patria simply gets no
   // leader offers.
   for (U32 index = 0; patria && index < patria->getLeaderCount(); ++index)
   {
      GameServer::Leader* leader = patria->getLeader(S32(index));
      UnitType* type = leader ? leader->getUnitType() : nullptr;
      if (!type || !status.isLeaderAvailable(type->getUnitId()))
         continue;
      const S32 cost = leader->getSpawnCost();
      // A leader is a single unit, so the count is fixed at 1 in both the offer and its tooltip.
      mSpawnOffers.push_back({BuildingActionOffer::LeaderSpawn, type->getUnitId(), cost, 1, type->getUnitIcon(),
                              spawnOfferTooltip(type->getUnitName(), 1, cost)});
   }
}

// --- network form ---------------------------------------------------------------------------------------------------

U32 APUpgradeable::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   // The parent's fields go first and derived classes append theirs after these. unpackUpdate must
   // keep the same order and StageBits width, or everything read after them shifts.
   const U32 left = Parent::packUpdate(connection, mask, stream);
   stream->writeInt(mStage, StageBits);
   stream->write(U8(mUpgrading ? 1 : 0));
   return left;
}

void APUpgradeable::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   mStage = stream->readInt(StageBits);
   // Starts at 0, so that the flag has a defined value even if the read delivers nothing.
   U8 upgrading = 0;
   stream->read(&upgrading);
   mUpgrading = upgrading != 0;
}

// --- the rally point event -------------------------------------------------------------------------------------------

void APUpgradeableRallypoint::pack(NetConnection*, BitStream* stream)
{
   // The order must match unpack: the action point, then x and y.
   stream->write(mActionPointId);
   stream->write(mX);
   stream->write(mY);
}

void APUpgradeableRallypoint::unpack(NetConnection*, BitStream* stream)
{
   stream->read(&mActionPointId);
   stream->read(&mX);
   stream->read(&mY);
}

void APUpgradeableRallypoint::onReceived(NetConnection* connection)
{
   APUpgradeable* location = findUpgradeableLocation(mActionPointId);
   if (!location)
      return;
   auto* sender = dynamic_cast<ThaumarchsConnection*>(connection);
   const S32 owner = location->getOwnerId();
   // The offset is accepted from the connection of the player who owns the location. An owner of 0
   // or below counts as none, and x and y must be finite because setRallyOffset does not test
   // them.
   if (!sender || owner <= 0 || sender->getPlayerId() != owner || !std::isfinite(mX) || !std::isfinite(mY))
   {
      Con::errorf("Error, rally point of action point %d refused", mActionPointId);
      return;
   }
   location->setRallyOffset(mX, mY);
}
} // namespace Thaumarchs
