// The mission's own share of the match updates: its assembly opens only
// once, at the start, and leaves the army headquarters frame alone.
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
   callScriptFunction("loadAssembly");
}
} // namespace Thaumarchs::GameServer
