// The controller's side of the match data: the two handlers that let the
// current match set itself up, the script functions that read the match's
// data, and the provider that makes the current match the data lookup of
// abilities, items and modifiers.
#include "stormgild/gameserver/serverCoupling.h"

#include "console/console.h"
#include "platform/platformString.h"
#include "stormgild/gameserver/ability.h"
#include "stormgild/gameserver/matchDataMessage.h"
#include "stormgild/gameserver/matchSettings.h"
#include "stormgild/gameserver/patria.h"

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

// Calls ServerCoupling::onInvalidMatchData with text as a script string.
void reportInvalidMatchData(const char* text)
{
   std::string escaped(4 * std::strlen(text) + 1, '\0');
   Con::expandEscape(escaped.data(), text);
   std::string call = "ServerCoupling::onInvalidMatchData( \"";
   call += escaped.c_str();
   Con::evaluate((call + "\" );").c_str());
}
} // namespace

void ServerCoupling::handleMatchData(NetworkMessage& message)
{
   setupMatch(dynamic_cast<PvpMatchDataMessage*>(&message));
}

void ServerCoupling::handleSinglePlayerData(NetworkMessage& message)
{
   setupMatch(dynamic_cast<SinglePlayerDataMessage*>(&message));
}

// Without a current match the data is dropped. A failed set-up is reported
// to the scripts; the match stays.
void ServerCoupling::setupMatch(MatchDataMessage* data)
{
   Match* match = getMatch();
   if (!data || !match)
      return;
   try
   {
      match->setup(*data);
   }
   catch (const std::exception& error)
   {
      reportInvalidMatchData(error.what());
   }
   catch (...)
   {
      Con::evaluate("ServerCoupling::onInvalidMatchData();");
   }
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
