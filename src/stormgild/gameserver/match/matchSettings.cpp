/*
 * Fills the settings from one stream record and offers some of them to scripts. The reads follow
 * the record's order, not the order of the fields in the class, so moving one shifts every value
 * after it. A record that ends early throws midway, and the fields read until then keep their new
 * values. The script getters read the fields directly and give the class defaults until a record
 * is read.
 */
#include "stormgild/gameserver/match/matchSettings.h"

#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/utility/scriptResult.h"
#include "stormgild/utility/numberConversion.h"

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(MatchSettings);

void MatchSettings::read(NetworkStream& stream)
{
   for (U32& cost : mWaveCosts)
      cost = stream.readU32();
   mName = stream.readString();
   mFloatA = stream.readF32();
   mFloatB = stream.readF32();
   mFloatC = stream.readF32();
   mDamageScaleStart = stream.readU32();
   mUnitDeathTime = stream.readU32();
   mUnitFadeTime = stream.readU32();
   mVictoryPointsToWin = stream.readU32();
   // Sent as a signed integer; the script getter turns the float back into one.
   mVictoryDelay = F32(stream.readS32());
   mTacticalRate = stream.readS32();
   // Both forms are kept: a rate of 60 per minute becomes about 0.032 per tick.
   mTacticalRatePerTick = F32(mTacticalRate) * PerMinuteToPerTick;
   mSecondRate = stream.readS32();
   mSecondRatePerTick = F32(mSecondRate) * PerMinuteToPerTick;
   mValueB = stream.readU32();
   mValueA = stream.readU32();
   mTacticalNeutraliseTime = stream.readU32();
   mVictoryNeutraliseTime = stream.readU32();
   mTacticalDecayTime = stream.readU32();
   mVictoryDecayTime = stream.readU32();
   mLocationValue = stream.readF32();
   mBuildingValue = stream.readF32();
   mSummonRate = stream.readF32();
   mCameraFieldOfView = stream.readF32();
   mCameraMaxZoom = stream.readF32();
   mCameraMinZoom = stream.readF32();
   for (F32& value : mTuning)
      value = stream.readF32();
   mBuildingsActive = stream.readBool();
}

THAUM_SCRIPT_VALUE(MatchSettings, getVictoryPointsToWin, S32, object->mVictoryPointsToWin)
THAUM_SCRIPT_VALUE(MatchSettings, getVictoryDelay, S32, truncateToS32(object->mVictoryDelay))
THAUM_SCRIPT_VALUE(MatchSettings, getDamageScaleStart, S32, object->mDamageScaleStart)
THAUM_SCRIPT_VALUE(MatchSettings, getCameraMaxZoom, F32, object->mCameraMaxZoom)
THAUM_SCRIPT_VALUE(MatchSettings, getCameraMinZoom, F32, object->mCameraMinZoom)
THAUM_SCRIPT_VALUE(MatchSettings, getCameraFieldOfView, F32, object->mCameraFieldOfView)
} // namespace Thaumarchs::GameServer
