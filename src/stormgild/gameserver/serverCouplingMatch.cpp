// The controller's side of a match's start: the match information that
// makes the current match, the two match-data handlers that let it set
// itself up and start the battle's scripts, the script functions that read
// the match's data, and the provider that makes the current match the data
// lookup of abilities, items and modifiers.
#include "stormgild/gameserver/serverCoupling.h"

#include "console/console.h"
#include "platform/platformString.h"
#include "stormgild/gameserver/ability.h"
#include "stormgild/gameserver/matchDataMessage.h"
#include "stormgild/gameserver/matchInfoMessage.h"
#include "stormgild/gameserver/matchSettings.h"
#include "stormgild/gameserver/patria.h"
#include "stormgild/utility/languageParser.h"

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

// Text escaped for a quoted script string: what the server sends stays one
// string of the call it is put in.
std::string scriptString(const std::string& text)
{
   std::string escaped(4 * text.size() + 1, '\0');
   Con::expandEscape(escaped.data(), text.c_str());
   return escaped.c_str();
}

// Calls a script function with text as its one quoted argument.
void callWithText(const char* function, const std::string& text)
{
   Con::evaluate((std::string(function) + "( \"" + scriptString(text) + "\" );").c_str());
}

void reportInvalidMatchInfo(const std::string& text)
{
   callWithText("ServerCoupling::invalidMatchInfo", text);
}

std::string phrase(const char* id)
{
   return LanguageParser::getInstance()->findPhrase(id);
}
} // namespace

// The announced match replaces the current one, also when the
// announcement turns out invalid. The start-match window and the chat
// status that the lobby shows a match with belong to the lobby's screens.
void ServerCoupling::handleMatchInfo(NetworkMessage& message)
{
   setMatch(nullptr);
   auto* info = dynamic_cast<MatchInfoMessage*>(&message);
   if (!info)
      return reportInvalidMatchInfo(phrase("match_invalidinfo_message"));
   std::unique_ptr<Match> match = info->takeMatch();
   if (!match || !match->registerObject())
      return reportInvalidMatchInfo(phrase("match_invalidinfo_object"));
   SimObjectPtr<Match> current(match.release());
   setMatch(current);
   Con::executef(1, "loadSonds");
   if (!current || current->isSinglePlayer())
      return;
   if (current->mPlayers.empty())
      return reportInvalidMatchInfo("Invalid match object.");
   resetHolePunching();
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
   try
   {
      match->setup(*data);
   }
   catch (const std::exception& error)
   {
      callWithText("ServerCoupling::onInvalidMatchData", error.what());
      return false;
   }
   catch (...)
   {
      Con::evaluate("ServerCoupling::onInvalidMatchData();");
      return false;
   }
   return alive && alive == getMatch();
}

// The scripts hear that the match is ready and the host starts the battle's
// server; the others prepare to join it. Any script may end the match: the
// steps stop when it is gone.
void ServerCoupling::startMatch(Match& match, const MatchDataMessage& data, bool singlePlayerData)
{
   SimObjectPtr<Match> alive(&match);
   Con::evaluate("ServerCoupling::onMatchReady();");
   Con::executef(1, "GUI_Destroy_Lobby");
   if (!alive)
      return;
   match.mState = Match::Startup;
   // The players' reinforcement waves are made here once the match flow
   // builds them from the patrias; the ready report to the server follows
   // the scripts below once the match states are sent.
   Con::errorf("Creating waves");
   bool host = match.isLocalHost();
   if (!singlePlayerData)
   {
      if (host && !match.isSinglePlayer())
      {
         Con::printf("Received match data.");
         callWithText("initMatch", match.mMapName);
         Con::printf("Initiated server.");
      }
      else if (!match.isSinglePlayer())
      {
         Con::executef(1, "preMatchCleanup");
         Con::evaluate("setupMatch();");
      }
      return;
   }
   if (host && match.isSinglePlayer())
   {
      Con::printf("Received single player data.");
      Con::evaluatef("initSingleplayer(\"%s\", %d);", scriptString(data.mMissionName).c_str(),
                     S32(match.getId()));
      Con::printf("Initiated server.");
   }
   Con::executef(2, "setMissionDescription", data.mSixthText.c_str());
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

// A player id argument; one beyond 16 bits names no player.
bool playerIdArg(const char* text, U16& id)
{
   S32 value = strToInt(text);
   id = U16(value);
   return value >= 0 && value <= U16_MAX;
}

S32 scGetPatria(SimObject*, S32, const char** argv)
{
   Match* match = currentMatch();
   if (!match)
      return 0;
   try
   {
      U16 id;
      if (!playerIdArg(argv[1], id))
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
   MatchPlayer* player = match && playerIdArg(argv[1], id) ? match->getPlayer(id) : nullptr;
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

// namespace, function, callback, usage, minimum and maximum count
ConsoleRegistration gGetPatria("ServerCoupling", "getPatria", scGetPatria, "", 2, 2);
ConsoleRegistration gGetPlayerRace("ServerCoupling", "getPlayerRace", scGetPlayerRace, "", 2, 2);
ConsoleRegistration gResolveAbility("ServerCoupling", "resolveAbility", scResolveAbility, "", 2, 2);
ConsoleRegistration gGetPrecautions("ServerCoupling", "getPrecautions", scGetPrecautions, "", 1, 1);
ConsoleRegistration gGetUnitDeathTime("ServerCoupling", "getUnitDeathTime", scGetUnitDeathTime, "",
                                      1, 1);
ConsoleRegistration gGetUnitFadeTime("ServerCoupling", "getUnitFadeTime", scGetUnitFadeTime, "", 1,
                                     1);
} // namespace
} // namespace Thaumarchs::GameServer
