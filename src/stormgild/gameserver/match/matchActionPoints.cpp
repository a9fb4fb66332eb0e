// The match's action points: the records the game server describes in its
// action-point parts, kept by id for the match's life, and the splash a
// script asks one to show.
#include "stormgild/gameserver/match/match.h"

#include "console/console.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/matchTraffic/matchEventParts.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/utility/scriptCall.h"

#include <cstdio>

namespace Thaumarchs::GameServer
{
// The first description of an id wins; the table holds at most
// MaxActionPoints, so a server cannot grow it without end.
void Match::handleActionPointInfo(MatchUpdateMessage& message)
{
   auto* info = message.getPartAs<ActionPointInfoMessage>();
   ActionPoint* point = info ? info->takeActionPoint() : nullptr;
   if (!point)
      return;
   const U32 id = point->mActionPointId;
   if (findActionPoint(id))
      Con::errorf("Error, actionpoint with id %u already exists", id);
   else if (mActionPoints.size() >= MaxActionPoints)
      Con::errorf("Error, actionpoint %u is one more than the %u a match holds", id,
                  MaxActionPoints);
   else
   {
      point->mWaitingForServer = false;
      mActionPoints[id] = point;
      return;
   }
   point->deleteObject();
}

ActionPoint* Match::findActionPoint(U32 actionPointId) const
{
   auto found = mActionPoints.find(actionPointId);
   return found == mActionPoints.end() ? nullptr : found->second.getObject();
}

void Match::deleteActionPoints()
{
   for (auto& [id, point] : mActionPoints)
      if (ActionPoint* held = point)
         held->deleteObject();
   mActionPoints.clear();
}

// "clientCmdPrintSplash" (splash text, splash option, speaker, position):
// the battle display's splash.
void Match::printActionSplash(U32 actionPointId)
{
   ActionPoint* point = findActionPoint(actionPointId);
   if (!point)
      return;
   char position[96];
   std::snprintf(position, sizeof(position), "%f %f %f", point->mX, point->mY, 0.0f);
   callScriptFunction("clientCmdPrintSplash",
                      {point->mSplashText, std::to_string(point->mSplashOption),
                       point->getSpeakerText(), position});
}
} // namespace Thaumarchs::GameServer
