/*
 * Fills a player's realm from the game-server stream and answers script queries about it. read
 * stores the leaders' type ids and costs as two parallel lists and makes an equally long list of
 * empty slots. getLeader turns a slot into a registered object when it is first asked for, so it
 * has nothing to give before read has run. The destructor deletes the leaders the slots still
 * refer to.
 */
#include "stormgild/gameserver/match/patria.h"

#include "platform/platformString.h"
#include "stormgild/gameserver/match/leader.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/scriptResult.h"

#include <cstdio>

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(Patria);

Patria::~Patria()
{
   // A slot is null if its leader was never requested, and a SimObjectPtr also clears itself when
   // its object is deleted elsewhere, hence the test before the call.
   for (SimObjectPtr<Leader>& leader : mLeaders)
      if (leader)
         leader->deleteObject();
}

void Patria::read(NetworkStream& stream)
{
   mFirstValue = stream.readU32();
   mRace = stream.readU32();
   mGnosis = stream.readU32();
   for (U32 n = stream.readSignedCount(8); n > 0; --n)
   {
      mLeaderTypeIds.push_back(stream.readU32());
      mLeaderCosts.push_back(stream.readU32());
   }
   // getLeader checks its index against this list alone and then uses it on the ids and costs too,
   // so the three must stay equally long.
   mLeaders.assign(mLeaderTypeIds.size(), nullptr);
   mRevivePoints = stream.readU32();
   mExpeditionSize = stream.readU32();
   mTeamColour = stream.readColorF();
   mStrongholdHitpoints = stream.readU32();
   mStrongholdDefence = stream.readU32();
}

Leader* Patria::getLeader(S32 index)
{
   if (index < 0 || U32(index) >= mLeaders.size())
      return nullptr;
   SimObjectPtr<Leader>& slot = mLeaders[index];
   // A leader that was deleted elsewhere has left its slot null and is made anew here.
   if (!slot)
      if (UnitType* type = UnitType::findById(S32(mLeaderTypeIds[index])))
      {
         auto* leader = new Leader(type, S32(mLeaderCosts[index]));
         // An object that could not be registered is freed with plain delete, and the slot stays
         // empty, so the next call tries again.
         if (leader->registerObject())
            slot = leader;
         else
            delete leader;
      }
   return slot;
}

U32 Patria::getWaveSize(S32 wave) const
{
   // Waves count from 1: with three sizes, wave 3 reads element 2, while waves 0 and 4 give 0.
   return wave >= 1 && U32(wave) <= mWaveSizes.size() ? mWaveSizes[wave - 1] : 0;
}

THAUM_SCRIPT_VALUE(Patria, getRace, S32, object->mRace)
THAUM_SCRIPT_VALUE(Patria, getGnosis, S32, object->mGnosis)
THAUM_SCRIPT_VALUE(Patria, getRevivePoints, S32, object->mRevivePoints)
THAUM_SCRIPT_VALUE(Patria, getExpeditionSize, S32, object->mExpeditionSize)
THAUM_SCRIPT_VALUE(Patria, getStrongholdHitpoints, S32, object->mStrongholdHitpoints)
THAUM_SCRIPT_VALUE(Patria, getStrongholdDefence, S32, object->mStrongholdDefence)
ConsoleMethod(Patria, getTeamColor, const char*, 2, 2, "")
{
   char text[32];
   const ColorF& c = object->mTeamColour;
   // Six decimals each and no alpha: red 1, green 0.5, blue 0 gives "1.000000 0.500000 0.000000".
   std::snprintf(text, sizeof(text), "%f %f %f", c.red, c.green, c.blue);
   return returnText(text);
}
ConsoleMethod(Patria, getLeader, S32, 3, 3, "(index)")
{
   Leader* leader = object->getLeader(strToInt(argv[2]));
   // Scripts get the leader's object id, or 0 when there is no leader to give.
   return leader ? S32(leader->getId()) : 0;
}
ConsoleMethod(Patria, getWaveSize, S32, 3, 3, "(wave)")
{
   return S32(object->getWaveSize(strToInt(argv[2])));
}
} // namespace Thaumarchs::GameServer
