// The script methods of a match. A failure inside one never reaches the
// interpreter: it is caught at the method and logged, and the method answers
// -1 (integers) or its empty value.
#include "stormgild/gameserver/match/match.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "console/sim.h"
#include "platform/platformString.h"
#include "stormgild/gameserver/match/precaution.h"
#include "stormgild/unit/objectives.h"
#include "stormgild/utility/scriptResult.h"

#include <cstdio>
#include <exception>
#include <string>

namespace Thaumarchs::GameServer
{
bool Match::parsePlayerId(const char* text, U16& id)
{
   S32 value = strToInt(text);
   id = U16(value);
   return value >= 0 && value <= U16_MAX;
}

namespace
{
// Runs a method's body; what it throws is logged and fallback returned.
template <class Result, class Body>
Result guarded(const char* method, Result fallback, Body body)
{
   try
   {
      return body();
   }
   catch (const std::exception& error)
   {
      Con::errorf("Match::%s failed: %s", method, error.what());
   }
   catch (...)
   {
      Con::errorf("Match::%s failed.", method);
   }
   return fallback;
}

// A text the interpreter copies before the next call.
const char* returnText(const std::string& text)
{
   char* buffer = Con::getReturnBuffer(U32(text.size() + 1));
   std::memcpy(buffer, text.c_str(), text.size() + 1);
   return buffer;
}

// The player id argument at index, 0 (the local player) when omitted; a
// value beyond 16 bits names no player.
U16 playerArgument(S32 argc, const char** argv, S32 index)
{
   U16 id = 0;
   if (argc > index && !Match::parsePlayerId(argv[index], id))
      throw std::runtime_error("Player not found");
   return id;
}
} // namespace

ConsoleMethod(Match, evaluateMission, bool, 2, 2, "")
{
   return guarded("evaluateMission", false, [&] { return object->evaluateMission(); });
}

ConsoleMethod(Match, evaluateVisGraphData, bool, 2, 2, "")
{
   return guarded("evaluateVisGraphData", false, [&] { return object->evaluateVisGraphData(); });
}

ConsoleMethod(Match, isSinglePlayer, bool, 2, 2, "")
{
   return object->isSinglePlayer();
}

// Whether the battle shows the hero panel: true until a panel start of the
// game server hides it.
ConsoleMethod(Match, hasThaumarchPanel, bool, 2, 2, "")
{
   return object->mShowHeroPanel;
}

// The minimap file the match data named (a battle view made after the
// set-up has not been told it).
ConsoleMethod(Match, getMinimapFile, const char*, 2, 2, "")
{
   return returnText(object->mMinimapFile);
}

ConsoleMethod(Match, getUnranked, bool, 2, 2, "")
{
   return object->mUnranked;
}

ConsoleMethod(Match, getObjectives, S32, 2, 2, "")
{
   Objectives* root = object->getObjectives();
   return root ? S32(root->getId()) : 0;
}

ConsoleMethod(Match, getState, const char*, 2, 2, "")
{
   return Match::getStateText(object->mState);
}

ConsoleMethod(Match, setState, void, 3, 3, "(state)")
{
   object->mState = Match::parseState(argv[2]);
}

ConsoleMethod(Match, getSettings, S32, 2, 2, "")
{
   MatchSettings* settings = object->getSettings();
   return settings ? S32(settings->getId()) : 0;
}

ConsoleMethod(Match, getPlayerId, S32, 2, 2, "")
{
   return object->mLocalPlayerId;
}

ConsoleMethod(Match, getNumPlayers, S32, 2, 2, "")
{
   return S32(object->mPlayers.size());
}

ConsoleMethod(Match, getMapName, const char*, 2, 2, "")
{
   return returnText(object->mMapName);
}

ConsoleMethod(Match, getVisGraphFile, const char*, 2, 2, "")
{
   return returnText(object->mVisGraphFile);
}

ConsoleMethod(Match, getPlayerName, const char*, 2, 3, "([playerId])")
{
   return guarded("getPlayerName", "", [&]
                  { return returnText(object->getPlayerName(playerArgument(argc, argv, 2))); });
}

ConsoleMethod(Match, getOpponentName, const char*, 2, 2, "")
{
   const MatchPlayer* opponent = object->getOpponent();
   return returnText(opponent ? object->getPlayerName(opponent->mId) : "");
}

ConsoleMethod(Match, getPatria, S32, 2, 3, "([playerId])")
{
   return guarded("getPatria", -1,
                  [&]
                  {
                     Patria* patria = object->getPatriaOf(playerArgument(argc, argv, 2));
                     return patria ? S32(patria->getId()) : -1;
                  });
}

ConsoleMethod(Match, getPrecaution, S32, 3, 3, "(precautionId)")
{
   Precaution* precaution = object->findPrecaution(U32(strToInt(argv[2])));
   return precaution ? S32(precaution->getId()) : -1;
}

ConsoleMethod(Match, getNumAvailableUnits, S32, 3, 3, "(unitTypeId)")
{
   return object->mWaveSpawnStatus.getUnitCount(strToInt(argv[2]));
}

ConsoleMethod(Match, isLeaderEnabled, bool, 3, 3, "(leaderId)")
{
   return object->mWaveSpawnStatus.isLeaderAvailable(strToInt(argv[2]));
}

// The next event's place for the camera; the squad field's squad takes its
// place once squads exist.
ConsoleMethod(Match, getCurrentActionEventPosition, const char*, 2, 2, "")
{
   ActionEventManager* log = object->getEventLog();
   const ActionEvent* event = log ? log->nextEvent() : nullptr;
   char* buffer = Con::getReturnBuffer(64);
   std::snprintf(buffer, 64, "%f %f %f", event ? event->mPosition.x : 0.0f,
                 event ? event->mPosition.y : 0.0f, 0.0f);
   return buffer;
}

ConsoleMethod(Match, printActionSplash, void, 3, 3, "(actionPointId)")
{
   guarded("printActionSplash", 0,
           [&] { return object->printActionSplash(U32(strToInt(argv[2]))), 0; });
}

ConsoleMethod(Match, requestRevive, void, 2, 2, "")
{
   object->requestRevive();
}

// Nothing unless all three objects exist.
ConsoleMethod(Match, requestResurrect, void, 5, 5, "(casterSquad, targetSquad, ability)")
{
   SimObject* caster = Sim::findObject(argv[2]);
   SimObject* target = Sim::findObject(argv[3]);
   SimObject* source = Sim::findObject(argv[4]);
   if (caster && target && source)
      guarded("requestResurrect", 0,
              [&] { return object->requestResurrect(caster, target, source), 0; });
}

ConsoleMethod(Match, requestWave, void, 3, 3, "(waveIndex)")
{
   guarded("requestWave", 0, [&] { return object->requestWave(U32(strToInt(argv[2]))), 0; });
}

ConsoleMethod(Match, requestLeader, void, 3, 3, "(leaderId)")
{
   guarded("requestLeader", 0, [&] { return object->requestLeader(U32(strToInt(argv[2]))), 0; });
}

ConsoleMethod(Match, sendWaves, void, 2, 2, "")
{
   guarded("sendWaves", 0, [&] { return object->sendWaves(), 0; });
}

ConsoleMethod(Match, surrender, void, 2, 2, "")
{
   guarded("surrender", 0, [&] { return object->surrender(), 0; });
}

ConsoleMethod(Match, sendPeerTimeout, void, 2, 2, "")
{
   guarded("sendPeerTimeout", 0, [&] { return object->sendPeerTimeout(), 0; });
}

ConsoleMethod(Match, createUnitDataBlocks, void, 2, 2, "")
{
   guarded("createUnitDataBlocks", 0, [&] { return object->createUnitDataBlocks(), 0; });
}
} // namespace Thaumarchs::GameServer
