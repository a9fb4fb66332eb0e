// The match's life after its set-up: the 32 ms step with the points, the
// states, the match updates it carries out, the scripts of the match data,
// the end of the battle and its combat resolution.
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/squadCreation.h"

#include "console/console.h"
#include "console/sim.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/battle/apUpgradeable.h"
#include "stormgild/battle/protectionLocation.h"
#include "stormgild/battle/strategicLocation.h"
#include "stormgild/gameserver/matchTraffic/combatResolutionInit.h"
#include "stormgild/gameserver/wire/digest.h"
#include "stormgild/gui/combat/guiVictoryBar.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/match/battleScreens.h"
#include "stormgild/gameserver/match/matchDataMessage.h"
#include "stormgild/gameserver/matchTraffic/matchEventParts.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/gameserver/records/unitTemplate.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/objectives.h"
#include "stormgild/unit/unitPool.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/scriptCall.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace Thaumarchs::GameServer
{
// Nothing is made until the parent has accepted the match, since the ticker and the ability hooks
// are handed a reference to it. Objectives that cannot be registered are deleted, and the match is
// still added without them.
bool Match::onAdd()
{
   if (!Parent::onAdd())
      return false;
   auto* objectives = new Objectives;
   if (objectives->registerObject())
      mObjectives = objectives;
   else
      delete objectives;
   mEventLog = std::make_unique<ActionEventManager>();
   mTicker = std::make_unique<Ticker>(*this);
   installMatchAbilityHooks(*this);
   Con::setVariable("$Game::Running", "");
   return true;
}

// --- states ----------------------------------------------------------------------------------

namespace
{
// The state texts by value; the precautions phase (2) has none.
constexpr const char* kStateTexts[] = {nullptr,   "STARTUP",          nullptr,    "ASSEMBLY",
                                       "RUNNING", "COMBATRESOLUTION", "FINISHED", "ABORTED"};
} // namespace

// Both a state past the table and one with a null slot give "UNKNOWN": 4 gives "RUNNING", while 0,
// 2 and 9 give "UNKNOWN".
const char* Match::getStateText(U32 state)
{
   const char* text = state < std::size(kStateTexts) ? kStateTexts[state] : nullptr;
   return text ? text : "UNKNOWN";
}

// The inverse of getStateText for the states that have a text; the match is exact and
// case-sensitive. Null or unmatched text gives 0, so state 2 does not survive a round trip: it is
// written as "UNKNOWN" and read back as 0.
U32 Match::parseState(const char* text)
{
   for (U32 state = 0; state < std::size(kStateTexts); ++state)
      if (kStateTexts[state] && text && std::strcmp(kStateTexts[state], text) == 0)
         return state;
   return 0;
}

// --- the 32 ms step and the points ----------------------------------------------------------

void Match::tick()
{
   // Counted down ahead of the early return, so the cooldown also runs out in single-player
   // matches and outside the Running state. A value of 10 lasts ten steps, about 320 ms.
   if (mRequestCooldown > 0)
      --mRequestCooldown;
   if (!Sim::findObject("PlayGui") || isSinglePlayer() || mState != Running)
      return;
   // The points of the tactical location or stronghold the player chose
   // ("SelectedTacticalLocation"): its points, income and upkeep a minute,
   // and whether its upgrade lets reinforcements be called.
   S32 points = 0, income = 0, upkeep = 0, reinforcements = 0;
   // Everything needed is copied into locals before the first script call. With no usable
   // selection all four stay 0, so the display is cleared to "0 + 0 - 0" instead of keeping old
   // numbers.
   if (const APUpgradeable* location = selectedUpgradeable())
   {
      points = S32(location->getPoints());
      income = S32(location->getPointGainPerMinute());
      upkeep = S32(location->getPointDrainPerMinute());
      reinforcements =
         (location->getCurrentUpgrade().mFlags & StrategicLocationUpgrade::SpawnsUnits) != 0 ? 1 : 0;
   }
   // The script calls below may delete this match. The safe pointer turns null when that happens,
   // and it is checked before the match is used again.
   SimObjectPtr<Match> alive(this);
   if (SimObject* display = Sim::findObject("TacticalPointsDisplay"))
   {
      char text[64];
      // The three numbers are shown side by side, not summed: 120 points, 30 income and 5 upkeep
      // give "120 + 30 - 5". Three 32-bit numbers with the signs between them take at most 39
      // characters, so 64 is enough.
      std::snprintf(text, sizeof(text), "%d + %d - %d", points, income, upkeep);
      Con::executefObject(display, 2, "setText", text);
   }
   if (!alive)
      return;
   // Looked up again because the script just run may have removed the screen found at the top of
   // the step.
   if (SimObject* playGui = Sim::findObject("PlayGui"))
      Con::executefObject(playGui, 3, "updateReinforcementMenu", std::to_string(points).c_str(),
                          std::to_string(reinforcements).c_str());
   if (alive)
      showVictoryBar();
}

// Goes from the script variable to the chosen building, from its action point id to the location,
// and returns the location's upgrade side. A step that finds nothing gives null, which tick shows
// as zeros.
const APUpgradeable* Match::selectedUpgradeable() const
{
   SimObject* chosen = Sim::findObject(Con::getVariable("SelectedTacticalLocation"));
   auto* building = dynamic_cast<Building*>(chosen);
   if (!building || !(dynamic_cast<ProtectionLocation*>(building) || dynamic_cast<TacticalLocation*>(building)))
      return nullptr;
   const S32 id = building->getActionPointId();
   // The sign is tested before the conversion, because -1 would turn into the id 4294967295.
   ActionPointLocation* location = id >= 0 ? findActionPointLocation(U32(id)) : nullptr;
   ActionPoint* record = location ? location->getRecord() : nullptr;
   if (!record || (record->mType != 9 && record->mType != 11))
      return nullptr;
   // The cast is made on the location, not on the building, so the points shown are those of the
   // action point. It gives null for a location that cannot be upgraded.
   return dynamic_cast<const APUpgradeable*>(location);
}

// The local player's points against the opponent's: the last human player,
// in id order, who is not the local one.
void Match::showVictoryBar()
{
   auto* bar = findScreen<GuiVictoryBar>("GUI_C_VictoryBar");
   const PlayerPoints* local = findPoints(mLocalPlayerId);
   if (!bar || !local)
      return;
   const PlayerPoints* opponent = nullptr;
   // There is no break, so a later match replaces an earlier one: with human players 2, 5 and 8
   // and the local player 5, the bar shows player 8. If that player has no points record, the bar
   // shows 0.
   for (const auto& [id, player] : mPlayers)
      if (id != mLocalPlayerId && player->mIsHuman)
         opponent = findPoints(id);
   SimObjectPtr<GuiVictoryBar> alive(bar);
   // The points come as 16-bit numbers and move by a 16-bit rate: whole
   // numbers the bar takes, truncated.
   bar->setPointsToWin(S32(local->mTarget));
   if (alive)
      bar->setPoints(S32(local->mPoints), opponent ? S32(opponent->mPoints) : 0);
}

// The pointer leads into mPoints, so it must not be kept across handlePointsUpdate, which replaces
// the table.
const PlayerPoints* Match::findPoints(U32 playerId) const
{
   auto found = mPoints.find(playerId);
   return found == mPoints.end() ? nullptr : &found->second;
}

// Moves the points that handlePointsUpdate last stored along at their rates, never below 0: 10
// points at a rate of -4 over 3 seconds would be -2 and become 0.
void Match::advancePoints(F32 seconds)
{
   for (auto& [id, record] : mPoints)
   {
      record.mPoints = std::max(0.0f, record.mPoints + record.mRate * seconds);
      // A negative step turns back the player's own points only; the points of the locations are
      // left as they are.
      if (seconds < 0.0f)
         continue;
      // Income and upkeep count per second here: 5 points with income 2 and upkeep 3 are 3 points
      // after 2 seconds.
      for (LocationPoints& location : record.mLocations)
         location.mPoints =
            std::max(0.0f, location.mPoints + seconds * (location.mIncome - location.mUpkeep));
   }
}

// --- the scripts of the match data ------------------------------------------------------------

bool Match::evaluateMission()
{
   return evaluateScript(mMissionScript, "mission script");
}

bool Match::evaluateVisGraphData()
{
   return evaluateScript(mVisGraphData, "path-finding script");
}

// The game server's scripts run with the client's full rights: only those
// that came over the verified link to the game server run, and each run is
// logged with the script's size and digest.
bool Match::evaluateScript(const std::shared_ptr<LevelData>& script, const char* what)
{
   // A block that failed to arrive is empty, so it ends here quietly; the refusal below is logged
   // only for a script that has content.
   if (!script || !script->getSize())
      return false;
   if (!mScriptsTrusted)
   {
      Con::errorf("Refused to run the %s: it did not come over the verified game-server link",
                  what);
      return false;
   }
   // The copy stops at the first zero byte, so the digest covers exactly the text that is
   // evaluated: a block of 10 bytes with a zero at index 4 is logged and run as 4 bytes. Being a
   // copy, it also outlives the block if the script replaces the match data.
   std::string text(script->getText(), strnlen(script->getText(), script->getSize()));
   Con::printf("Running the %s (%u bytes, SHA-256 %s)", what, U32(text.size()),
               toHexUpper(sha256OfString(text)).c_str());
   Con::evaluate(text.c_str(), false);
   // True means that the script was run, not that it succeeded: the result of the evaluation is
   // not looked at.
   return true;
}

// --- match updates ------------------------------------------------------------------------------

// The updates of the battle's objects, spawns and screens are carried out as
// those arrive; the match itself follows its phases, points and outcome.
void Match::handleMatchUpdate(MatchUpdateMessage& message)
{
   const U32 kind = message.getPartKind();
   // Tested once ahead of the dispatch, so the handlers of host-only kinds are not reached from
   // here on other clients, which drop such updates without a log line.
   if (isHostOnlyKind(kind) && !isLocalHost())
      return;
   switch (MatchUpdateKind(kind))
   {
   case MatchUpdateKind::ActionPointInfo:
   {
      // -1 means the message held no record. Other failures are logged but still return the id,
      // and the handler's own look-up decides whether there is a location to build on.
      const S32 id = createActionPointFromInfo(message);
      if (id >= 0)
         handleActionPointInfoMessage(U32(id));
      return;
   }
   case MatchUpdateKind::SpawnMob:
      return handleSpawnMobMessage(message);
   case MatchUpdateKind::ActionPointActivated:
      return handleActionPointActivatedMessage(message);
   case MatchUpdateKind::ActionPointFailed:
      return handleActionPointFailedMessage(message);
   case MatchUpdateKind::ActionPointCompleted:
      return handleActionPointCompletedMessage(message);
   case MatchUpdateKind::SpawnUnitWave:
      return handleSpawnUnitWaveMessage(message);
   case MatchUpdateKind::SpawnUnitSquad:
      return handleSpawnUnitSquadMessage(message);
   case MatchUpdateKind::ObjectiveUpdate:
      return handleObjectiveUpdateMessage(message);
   case MatchUpdateKind::MobOrderUpdate:
      return handleMobOrderUpdateMessage(message);
   case MatchUpdateKind::PointsUpdate:
      return handlePointsUpdate(message);
   case MatchUpdateKind::PrecautionResult:
      return handlePrecautionResultMessage(message);
   case MatchUpdateKind::WaveSpawnStatus:
      return handleWaveSpawnStatus(message);
   case MatchUpdateKind::PlayerSurrendered:
      return handlePlayerSurrenderedMessage(message);
   case MatchUpdateKind::PlayerWon:
   case MatchUpdateKind::PlayerDisconnected:
      return handleOutcome(message);
   case MatchUpdateKind::AssemblyInit:
      return handleAssemblyInitMessage(message);
   case MatchUpdateKind::MatchReady:
      return handleMatchReady();
   case MatchUpdateKind::PrecautionInit:
      return handlePrecautionInitMessage(message);
   case MatchUpdateKind::CombatResolutionInit:
      return handleCombatResolution(message);
   case MatchUpdateKind::PrecautionTurnInit:
      return handlePrecautionTurnInitMessage(message);
   case MatchUpdateKind::MatchStart:
      return handleMatchStart();
   case MatchUpdateKind::SpawnSpiritSquad:
      return handleSpawnSpiritSquadMessage(message);
   case MatchUpdateKind::SpawnSummon:
      return handleSpawnSummonMessage(message);
   case MatchUpdateKind::PerformResurrect:
      return handleResurrectMessage(message);
   case MatchUpdateKind::MindControl:
      return handleMindControlMessage(message);
   case MatchUpdateKind::MindControlExpiration:
      return handleMindControlExpirationMessage(message);
   case MatchUpdateKind::Splash:
      return handleSplashMessage(message);
   case MatchUpdateKind::SpawnCivilianSquad:
      return handleSpawnCivilianSquadMessage(message);
   case MatchUpdateKind::PrecautionStatus:
      return handlePrecautionStatusMessage(message);
   case MatchUpdateKind::ThaumarchPanel:
      return handleThaumarchPanelMessage(message);
   case MatchUpdateKind::ConsumableUse:
      return handleConsumableUseMessage(message);
   case MatchUpdateKind::SpawnArmyUnitTemplate:
      return handleSpawnArmyUnitTemplateMessage(message);
   default:
      // Kinds 5, 6, 31 and 32 belong to the match's kinds (a mission, a
      // battle between players); anything else is not a match update.
      return;
   }
}

// A kind left out of this list is carried out by every client that receives it, so a new kind
// meant for the host alone has to be added here as well as to the dispatch.
bool Match::isHostOnlyKind(U32 kind)
{
   switch (MatchUpdateKind(kind))
   {
   case MatchUpdateKind::SpawnUnitWave:
   case MatchUpdateKind::SpawnUnitSquad:
   case MatchUpdateKind::SpawnSpiritSquad:
   case MatchUpdateKind::SpawnSummon:
   case MatchUpdateKind::PerformResurrect:
   case MatchUpdateKind::MindControl:
   case MatchUpdateKind::MindControlExpiration:
   case MatchUpdateKind::SpawnCivilianSquad:
   case MatchUpdateKind::ConsumableUse:
   case MatchUpdateKind::SpawnArmyUnitTemplate:
      return true;
   default:
      return false;
   }
}

void Match::handlePointsUpdate(MatchUpdateMessage& message)
{
   if (auto* points = message.getPartAs<PointsUpdateMessage>())
   {
      Con::printf("Points update received");
      // The whole table is replaced: a player the update does not name has no record afterwards,
      // and findPoints gives null for that id.
      mPoints = points->mPlayers;
   }
}

void Match::handleWaveSpawnStatus(MatchUpdateMessage& message)
{
   if (auto* status = message.getPartAs<WaveSpawnStatusMessage>())
   {
      mWaveSpawnStatus.mUnitCounts = status->mUnitCounts;
      mWaveSpawnStatus.mLeaders = status->mLeaders;
   }
}

void Match::handlePlayerSurrenderedMessage(MatchUpdateMessage& message)
{
   handleOutcome(message);
}

// A player surrendered, won or left: the battle ends with the music of its
// outcome for the local player.
void Match::handleOutcome(MatchUpdateMessage& message)
{
   // The value indexes both the outcome words and the music names: 0 victory, 1 defeat, 2 retreat.
   // It stays 2 for a disconnect that ends the match. With local player 5, a surrender by 5 gives
   // 1, a win by 5 gives 0 and a win by 8 gives 1.
   S32 music = 2;
   if (auto* surrendered = message.getPartAs<PlayerSurrenderedMessage>())
   {
      Con::printf("A player has surrendered! We may now init combat resolution!");
      music = surrendered->getPlayerId() == mLocalPlayerId ? 1 : 0;
   }
   else if (auto* won = message.getPartAs<PlayerWonMessage>())
   {
      Con::printf("A player has won! We may now init combat resolution!");
      music = won->getPlayerId() == mLocalPlayerId ? 0 : 1;
   }
   else
   {
      auto* left = message.getPartAs<PlayerDisconnectedMessage>();
      // A disconnect that does not carry the match-over flag, or a message with none of the three
      // parts, ends the battle without results screen or music.
      if (!left || !left->mMatchOver)
      {
         endMatch();
         callScriptFunction("opponentDisconnect");
         return;
      }
      Con::printf("A player has disconnected! We may now init combat resolution!");
   }
   showResultsAndEnd(music);
}

// The results screen is told the local player's outcome, in the words of
// the end music (victory, defeat, retreat), so that its title says it.
void Match::showResultsAndEnd(S32 music)
{
   static const char* const outcome[] = {"victory", "defeat", "retreat"};
   SimObjectPtr<Match> alive(this);
   callScriptFunction("loadCombatResolutionGui",
                      {music >= 0 && music < S32(std::size(outcome)) ? outcome[music] : ""});
   if (!alive)
      return;
   // The results script may have deleted the match, and endMatch runs further scripts, so the
   // pointer is tested before each step.
   endMatch();
   if (alive)
      playEndMusic(music);
}

// Every client but the host joins the host's battle server.
void Match::handleMatchReady()
{
   if (isLocalHost() || !mHostPlayer)
      return;
   // A reference into the host player's record. The "host:port" argument is built from it before
   // the script starts, so the record is not read once the script is running.
   const SocketAddress& host = mHostPlayer->mAddress;
   callScriptFunction("connectToMatch",
                      {host.getHostText() + ":" + std::to_string(host.port)});
}

void Match::handleCombatResolution(MatchUpdateMessage& message)
{
   if (auto* init = message.getPartAs<CombatResolutionInit>())
      initCombatResolution(*init);
}

void Match::handleMatchStart()
{
   Con::errorf("MATCH START!!");
   // Set before the scripts run, so whatever they call already finds the match in the Running
   // state.
   mState = Running;
   SimObjectPtr<Match> alive(this);
   if (isSinglePlayer())
   {
      // mStarted is set only after the script has returned and only for a single-player match; the
      // other branch leaves it alone.
      callScriptFunction("handleMatchStart");
      if (alive)
         mStarted = true;
   }
   else
   {
      callScriptFunction("GUI_Destroy_Precautions");
      callScriptFunction("handlePvpAssemblyDone");
   }
   // The action points start waiting after the start scripts are done. The foliage call below
   // needs nothing from the match and runs even if the match is gone.
   if (alive)
      startActionPoints();
   Con::evaluate("replicateFoliage();");
}

// --- the end of the battle ------------------------------------------------------------------------

void Match::initCombatResolution(const CombatResolutionInit& init)
{
   // Set before the player check, so the state leaves Running, and tick stops showing points, even
   // when there is no player to show results for.
   mState = CombatResolution;
   if (!getPlayer(0))
      return;
   if (UnitPool* pool = getLocalUnitPool())
      for (const CombatResolutionInit::UnitEntry& entry : init.mUnitEntries)
         if (UnitType::findById(S32(entry.mUnitTypeId)) && S32(entry.mCount) > 0)
            pool->setDead(S32(entry.mUnitTypeId), S32(entry.mCount), S32(entry.mValue));
   if (auto* screen = findScreen<CombatResultScreen>("GUI_CombatRes"))
      screen->initResults(&init, getPlayer(0));
}

// Both script variables are set first, so the scripts called below already see the battle as
// finished. mState is not changed here; initCombatResolution does that when the resolution data
// arrives.
void Match::endMatch()
{
   Con::setBoolVariable("$Game::Running", false);
   Con::setBoolVariable("$Match::Finished", true);
   SimObjectPtr<Match> alive(this);
   callScriptFunction("disableClientLogic");
   if (alive)
      ThaumarchsConnection::enterCombatResolutionAll();
   if (alive)
      callScriptFunction("endGameDisconnect2");
}

void Match::playEndMusic(S32 kind)
{
   static const char* const music[] = {"victory_music", "defeat_music", "retreat_music"};
   // The parentheses matter: in braces the two values would be taken as a list of characters and
   // give a string of length 2.
   const std::string dashes(73, '-');
   Con::errorf("%s", dashes.c_str());
   Con::errorf("PLAYING MUSIC: %d", kind);
   Con::errorf("%s", dashes.c_str());
   // A kind outside the table is logged but plays nothing and leaves the current sounds running;
   // the cursor is reset either way.
   if (kind >= 0 && kind < S32(std::size(music)))
   {
      std::shared_ptr<SoundManager> sounds = SoundManager::getInstance();
      // The fade-out has to come first, since it applies to everything playing and would otherwise
      // take the new music with it.
      sounds->fadeOutAll(1000);
      sounds->fadeIn(music[kind], 1000, false);
   }
   Con::evaluate("Canvas.setCursor( DefaultCursor );");
}

// Makes the data blocks of the unit types first, then one for each unit template through a script
// function. A block is named after its map id, so template 42 becomes "UnitTemplateBlock42".
void Match::createUnitDataBlocks()
{
   UnitType::createAllDataBlocks();
   for (const auto& [id, unitTemplate] : mUnitTemplates)
   {
      const F32* box = unitTemplate->mBoundingBox;
      char extent[96];
      // The script takes the box as one text of three numbers parted by spaces, such as "1.5 2
      // 0.75"; %g drops trailing zeros and keeps six significant digits.
      std::snprintf(extent, sizeof(extent), "%g %g %g", box[0], box[1], box[2]);
      char scale[32];
      std::snprintf(scale, sizeof(scale), "%g", unitTemplate->mScale);
      callScriptFunction("createUnitDataBlock",
                         {unitTemplate->mShape, "UnitTemplateBlock" + std::to_string(id),
                          unitTemplate->mSecondText, extent, scale});
   }
}
} // namespace Thaumarchs::GameServer
