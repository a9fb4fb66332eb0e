// Thaumarchs::SquadSummon: a squad an ability calls into the battle for a
// limited time. When its life time (milliseconds) is used up its living
// units are killed, tick after tick; when its last unit goes, a share of
// its threat passes to the squad that summoned it.
//
// Update after the squad's: 8 bits, the life time in whole milliseconds
// (only its low 8 bits travel).
//
// Main thread only.
#pragma once

#include "stormgild/unit/squad/squad.h"

namespace Thaumarchs
{
class SquadSummon : public Squad
{
public:
   typedef Squad Parent;
   DECLARE_CONOBJECT(SquadSummon);
   static constexpr F32 TickMilliseconds = 32.0f;
   // The summoner's share of the summon's threat (the match data gives none).
   static constexpr F32 ThreatShare = 0.01f;

   SquadSummon() : SquadSummon(0, "", nullptr, 0) {}
   SquadSummon(S32 unitCount, const std::string& unitName, Squad* summoner, S32 spawnTemplateId);

   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void simulateTick(const MoveRecord* move) override;
   void removeUnit(Unit* unit) override;

   F32 getLifeTime() const { return mLifeTime; }
   void setLifeTime(F32 milliseconds) { mLifeTime = milliseconds; }
   F32 getElapsed() const { return mElapsed; }
   Squad* getSummoner() const { return mSummoner; }

private:
   F32 mLifeTime = 0.0f;
   F32 mElapsed = 0.0f;
   SimObjectPtr<Squad> mSummoner;
};
} // namespace Thaumarchs
