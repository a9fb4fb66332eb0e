// The mission's own share of the match updates: its assembly opens only
// once, at the start.
#include "stormgild/gameserver/match/singlePlayerMission.h"

#include "console/console.h"
#include "stormgild/gameserver/matchTraffic/assemblyInitMessage.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/utility/scriptCall.h"

namespace Thaumarchs::GameServer
{
void SinglePlayerMission::handleAssemblyInitMessage(MatchUpdateMessage& message)
{
   auto* init = message.getPartAs<AssemblyInitMessage>();
   if (!init)
      return;
   if (mState != Startup)
   {
      Con::printf("Not processing assembly init message: Incorrect state.");
      return;
   }
   takeAssembly(*init);
   mState = Assembly;
   SimObjectPtr<SinglePlayerMission> alive(this);
   callScriptFunction("loadAssembly");
   // The assembly loadAssembly showed takes the init's restriction, so a
   // mission that asks for squads cannot start without one deployed.
   if (alive)
      showAssemblyPane(init->mPane);
}
} // namespace Thaumarchs::GameServer
