// MatchSettings: the numbers the game server fixes for one match: victory
// rules, the timings of capturable locations, unit death and fade times,
// wave costs, camera limits and further tuning values. The match data
// carries one record; the match registers the object at its set-up and
// battle objects read it through the current match.
//
// Record on the game-server stream (integers big-endian, f32 the IEEE bits
// as a u32, string = u16 n + n bytes, flag = 1 byte, true only for 1):
//    1-6  u32 wave costs            7  string name
//   8-10  f32 floats A, B, C       11  u32 damage scale start
//     12  u32 unit death time      13  u32 unit fade time
//     14  u32 victory points to win
//     15  i32 victory delay (kept as a float)
//     16  i32 tactical rate per minute   17  i32 second rate per minute
//     18  u32 value B              19  u32 value A
//     20  u32 tactical neutralise time   21  u32 victory neutralise time
//     22  u32 tactical decay time        23  u32 victory decay time
//  24-25  f32 location value, building value
//     26  f32 summon rate
//  27-29  f32 camera field of view, maximum zoom, minimum zoom
//  30-34  f32 tuning values        35  flag buildings active
//
// Written only by read (and the match's unranked flag at its set-up).
#pragma once

#include "console/simObjects/simObject.h"

#include <string>

namespace Thaumarchs::GameServer
{
class NetworkStream;

class MatchSettings : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(MatchSettings);

   static constexpr U32 WaveCostCount = 6;
   static constexpr U32 TuningCount = 5;
   // A per-minute value per 32 ms tick: 0.032 / 60.
   static constexpr F32 PerMinuteToPerTick = 0.00053333334f;

   // Reads one record; a record cut short throws ProtocolException.
   void read(NetworkStream& stream);

   bool mUnranked = false;
   U32 mVictoryPointsToWin = 0;
   F32 mVictoryDelay = 0.0f;
   U32 mValueA = 0;
   U32 mVictoryNeutraliseTime = 0;
   U32 mVictoryDecayTime = 0;
   F32 mTacticalRatePerTick = 0.0f;
   S32 mTacticalRate = 0;
   U32 mValueB = 0;
   U32 mTacticalNeutraliseTime = 0;
   U32 mTacticalDecayTime = 0;
   F32 mSecondRatePerTick = 0.0f;
   S32 mSecondRate = 0;
   F32 mLocationValue = 0.0f;
   F32 mBuildingValue = 0.0f;
   U32 mUnitDeathTime = 0;
   U32 mUnitFadeTime = 0;
   U32 mWaveCosts[WaveCostCount] = {};
   std::string mName;
   F32 mFloatA = 0.0f;
   F32 mFloatB = 0.0f;
   F32 mFloatC = 0.0f;
   U32 mDamageScaleStart = 0;
   F32 mSummonRate = 0.0f;
   F32 mCameraFieldOfView = 0.0f;
   F32 mCameraMaxZoom = 0.0f;
   F32 mCameraMinZoom = 0.0f;
   F32 mTuning[TuningCount] = {};
   bool mBuildingsActive = false;
};
} // namespace Thaumarchs::GameServer
