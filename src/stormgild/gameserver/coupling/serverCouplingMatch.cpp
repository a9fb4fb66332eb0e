// The controller's side of a match's start: the match information that
// makes the current match, the two match-data handlers that let it set
// itself up and start the battle's scripts, the script functions that read
// the match's data, and the provider that makes the current match the data
// lookup of abilities, items and modifiers.
#include "stormgild/gameserver/coupling/serverCoupling.h"

#include "console/console.h"
#include "console/sim.h"
#include "platform/platformString.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/wire/bioSocket.h"
#include "stormgild/gameserver/match/matchDataMessage.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/match/matchInfoMessage.h"
#include "stormgild/gameserver/coupling/matchScreens.h"
#include "stormgild/gameserver/match/matchSettings.h"
#include "stormgild/gameserver/matchTraffic/matchStateMessage.h"
#include "stormgild/gameserver/matchTraffic/matchStateParts.h"
#include "stormgild/gameserver/match/patria.h"
#include "stormgild/gameserver/match/singlePlayerMission.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/scriptCall.h"

#include <cstring>
#include <stdexcept>

namespace Thaumarchs::GameServer
{
namespace
{
LegacyDataLookupInterface* currentMatchLookup()
{
   ServerCoupling* coupling = ServerCoupling::findInstance();
   return coupling ? coupling->getMatch() : nullptr;
}
const bool gLookupInstalled = (setCurrentLookupProvider(currentMatchLookup), true);

void reportInvalidMatchInfo(const std::string& text)
{
   callScriptFunction("ServerCoupling::invalidMatchInfo", {text});
}

std::string matchPhrase(const char* id)
{
   return LanguageParser::getInstance()->findPhrase(id);
}
} // namespace

// The announced match replaces the current one, also when the
// announcement turns out invalid; the chat shows the player as busy. A
// battle between players goes on only with the lobby's start-match window
// "MatchStartWindow", which shows the match to the player.
void ServerCoupling::handleMatchInfo(NetworkMessage& message)
{
   setMatch(nullptr);
   auto* info = dynamic_cast<MatchInfoMessage*>(&message);
   if (!info)
      return reportInvalidMatchInfo(matchPhrase("match_invalidinfo_message"));
   std::unique_ptr<Match> match = info->takeMatch();
   if (!match || !match->registerObject())
      return reportInvalidMatchInfo(matchPhrase("match_invalidinfo_object"));
   SimObjectPtr<Match> current(match.release());
   setMatch(current);
   Con::executef(1, "loadSonds");
   if (!current)
      return;
   if (current->isSinglePlayer())
      return getChatLink()->setStatus(ChatLink::StatusInMission);
   if (current->mPlayers.empty())
      return reportInvalidMatchInfo("Invalid match object.");
   resetHolePunching();
   auto* window = findScreen<MatchStartScreen>("MatchStartWindow");
   if (!window)
      return;
   window->showMatch(*current);
   getChatLink()->setStatus(ChatLink::StatusInMatch);
}

void ServerCoupling::handleMatchData(NetworkMessage& message)
{
   auto* data = dynamic_cast<PvpMatchDataMessage*>(&message);
   if (setupMatch(data))
      startMatch(*getMatch(), *data, false);
}

void ServerCoupling::handleSinglePlayerData(NetworkMessage& message)
{
   auto* data = dynamic_cast<SinglePlayerDataMessage*>(&message);
   if (setupMatch(data))
      startMatch(*getMatch(), *data, true);
}

// Without a current match the data is dropped. A failed set-up is reported
// to the scripts; the match stays.
bool ServerCoupling::setupMatch(MatchDataMessage* data)
{
   Match* match = getMatch();
   if (!data || !match)
      return false;
   SimObjectPtr<Match> alive(match);
   match->trustScripts(dynamic_cast<BIOSSLSocket*>(mSocket.get()) != nullptr);
   try
   {
      match->setup(*data);
   }
   catch (const std::exception& error)
   {
      callScriptFunction("ServerCoupling::onInvalidMatchData", {error.what()});
      return false;
   }
   catch (...)
   {
      callScriptFunction("ServerCoupling::onInvalidMatchData");
      return false;
   }
   return alive && alive == getMatch();
}

// The scripts hear that the match is ready, every player makes its waves,
// the host starts the battle's server and the others prepare to join it;
// then the server hears that this client is ready. Any script may end the
// match: the steps stop when it is gone.
void ServerCoupling::startMatch(Match& match, const MatchDataMessage& data, bool singlePlayerData)
{
   SimObjectPtr<Match> alive(&match);
   Con::evaluate("ServerCoupling::onMatchReady();");
   callScriptFunction("GUI_Destroy_Lobby");
   if (!alive)
      return;
   match.mState = Match::Startup;
   if (!createWaves(match, singlePlayerData || match.isSinglePlayer()))
   {
      callScriptFunction("ServerCoupling::onInvalidMatchData",
                         {"Could not create wave information."});
      return;
   }
   startBattleScripts(match, data, singlePlayerData);
   if (!alive)
      return;
   sendActionPointMessage(nullptr, MatchStateMessage(PlayerReadyMessage()));
   Con::printf("Notified sever that we are ready.");
}

// Players 1 to the number of players, each human one with its waves.
bool ServerCoupling::createWaves(Match& match, bool singleWave)
{
   Con::errorf("Creating waves");
   for (U32 id = 1; id <= match.mPlayers.size(); ++id)
   {
      MatchPlayer* player = match.getPlayer(U16(id));
      if (!player)
         return false;
      if (player->mIsHuman && !player->createWaves(singleWave))
         return false;
   }
   return true;
}

void ServerCoupling::startBattleScripts(Match& match, const MatchDataMessage& data,
                                        bool singlePlayerData)
{
   bool host = match.isLocalHost();
   if (!singlePlayerData)
   {
      if (host && !match.isSinglePlayer())
      {
         Con::printf("Received match data.");
         callScriptFunction("initMatch", {match.mMapName});
         Con::printf("Initiated server.");
      }
      else if (!match.isSinglePlayer())
      {
         callScriptFunction("preMatchCleanup");
         callScriptFunction("setupMatch");
      }
      return;
   }
   SimObjectPtr<Match> alive(&match);
   if (host && match.isSinglePlayer())
   {
      Con::printf("Received single player data.");
      callScriptFunction("initSingleplayer", {data.mMissionName, std::to_string(match.getId())});
      Con::printf("Initiated server.");
   }
   if (alive)
      callScriptFunction("setMissionDescription", {data.mSixthText});
}

// --- script functions ------------------------------------------------------------------------

namespace
{
Match* currentMatch()
{
   return ServerCoupling::getInstance()->getMatch();
}

S32 objectId(SimObject* object)
{
   return object ? S32(object->getId()) : 0;
}

S32 scGetPatria(SimObject*, S32, const char** argv)
{
   Match* match = currentMatch();
   if (!match)
      return 0;
   try
   {
      U16 id;
      if (!Match::parsePlayerId(argv[1], id))
         throw std::runtime_error("Player not found");
      return objectId(match->getPatriaOf(id));
   }
   catch (const std::exception& error)
   {
      Con::errorf("Could not get patria: %s", error.what());
   }
   return 0;
}

S32 scGetPlayerRace(SimObject*, S32, const char** argv)
{
   Match* match = currentMatch();
   U16 id;
   MatchPlayer* player = match && Match::parsePlayerId(argv[1], id) ? match->getPlayer(id) : nullptr;
   Patria* patria = player ? player->mPatria.getObject() : nullptr;
   return patria ? S32(patria->mRace) : 0;
}

S32 scResolveAbility(SimObject*, S32, const char** argv)
{
   Match* match = currentMatch();
   Ability* ability = match ? match->findAbility(strToInt(argv[1])) : nullptr;
   if (!ability)
      Con::errorf("Unable to resolve the ability (%s)", argv[1]);
   return objectId(ability);
}

S32 scGetPrecautions(SimObject*, S32, const char**)
{
   Match* match = currentMatch();
   return match ? objectId(match->getPrecautions()) : 0;
}

S32 scGetUnitDeathTime(SimObject*, S32, const char**)
{
   Match* match = currentMatch();
   MatchSettings* settings = match ? match->getSettings() : nullptr;
   return settings ? S32(settings->mUnitDeathTime) : 0;
}

S32 scGetUnitFadeTime(SimObject*, S32, const char**)
{
   Match* match = currentMatch();
   MatchSettings* settings = match ? match->getSettings() : nullptr;
   return settings ? S32(settings->mUnitFadeTime) : 0;
}

S32 scGetObjectives(SimObject*, S32, const char**)
{
   Match* match = currentMatch();
   if (!match)
   {
      Con::warnf("Warning, no match was found");
      return 0;
   }
   return objectId(match->getObjectives());
}

SinglePlayerMission* currentMission()
{
   return dynamic_cast<SinglePlayerMission*>(currentMatch());
}

S32 scGetMobList(SimObject*, S32, const char**)
{
   SinglePlayerMission* mission = currentMission();
   return mission ? objectId(mission->mMobList) : 0;
}

S32 scGetDropObjectId(SimObject*, S32, const char**)
{
   SinglePlayerMission* mission = currentMission();
   return mission ? S32(mission->mDropObjectId) : 0;
}

// namespace, function, callback, usage, minimum and maximum count
ConsoleRegistration gGetPatria("ServerCoupling", "getPatria", scGetPatria, "", 2, 2);
ConsoleRegistration gGetPlayerRace("ServerCoupling", "getPlayerRace", scGetPlayerRace, "", 2, 2);
ConsoleRegistration gResolveAbility("ServerCoupling", "resolveAbility", scResolveAbility, "", 2, 2);
ConsoleRegistration gGetObjectives("ServerCoupling", "getObjectives", scGetObjectives, "", 1, 1);
ConsoleRegistration gGetMobList("ServerCoupling", "getMobList", scGetMobList, "", 1, 1);
ConsoleRegistration gGetDropObjectId("ServerCoupling", "getDropObjectId", scGetDropObjectId, "", 1,
                                     1);
ConsoleRegistration gGetPrecautions("ServerCoupling", "getPrecautions", scGetPrecautions, "", 1, 1);
ConsoleRegistration gGetUnitDeathTime("ServerCoupling", "getUnitDeathTime", scGetUnitDeathTime, "",
                                      1, 1);
ConsoleRegistration gGetUnitFadeTime("ServerCoupling", "getUnitFadeTime", scGetUnitFadeTime, "", 1,
                                     1);
} // namespace
} // namespace Thaumarchs::GameServer
