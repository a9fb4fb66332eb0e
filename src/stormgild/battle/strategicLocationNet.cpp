// A strategic location's network form (layout in strategicLocation.h) and
// what a client makes of it: the capture colour and the capture animations.
#include "stormgild/battle/strategicLocation.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "stormgild/battle/battleInternal.h"
#include "stormgild/gameserver/match/match.h"

#include <algorithm>
#include <cmath>

namespace Thaumarchs
{
namespace
{
constexpr U32 kWordBits = 32;


// The patria colour of a player id; white, with the reason logged, when
// the player or the patria is missing.
ColorF teamColorOf(S32 playerId)
{
   GameServer::Match* match = Battle::currentMatch();
   const GameServer::MatchPlayer* player =
      match && playerId > 0 && playerId <= S32(U16_MAX) ? match->findPlayer(U16(playerId)) : nullptr;
   if (!player)
   {
      Con::errorf("getTeamColor(): No player");
      return ColorF(1.0f, 1.0f, 1.0f, 1.0f);
   }
   if (!player->mPatria)
   {
      Con::errorf("getTeamColor(): No patria");
      return ColorF(1.0f, 1.0f, 1.0f, 1.0f);
   }
   return player->mPatria->mTeamColour;
}

S32 readTicks(BitStream* stream)
{
   return std::max(stream->readInt(kWordBits), 0);
}

// Progress off the wire: not finite or outside 0..1 is clamped (NaN: 0).
F32 clampProgress(F32 value)
{
   if (std::isnan(value))
      return 0.0f;
   return std::clamp(value, 0.0f, 1.0f);
}
} // namespace

U32 StrategicLocation::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   const bool first = mask & InitialUpdateMask;
   if (stream->writeFlag((mask & CapturerChangedMask) && mPreviousCapturerId >= 0))
      restartCaptureAnimation();
   if (stream->writeFlag(first))
   {
      stream->writeInt(mCaptureTicks, kWordBits);
      stream->writeInt(mNeutraliseTicks, kWordBits);
      stream->writeInt(mDecayTicks, kWordBits);
      stream->writeInt(mActionPointId, kWordBits);
      stream->writeInt(0, StateBits);
   }
   if (stream->writeFlag(mask & CaptureStateMask))
   {
      mListenersPending = true;
      stream->writeInt(mOwnerId > 0 ? mOwnerId : 0, kWordBits);
      stream->writeInt(mCapturerId > 0 ? mCapturerId : 0, kWordBits);
      stream->writeInt(mState, StateBits);
   }
   // Progress goes with every state section, not only in the tick that
   // changed it, so that no client misses a change its packet came late for.
   if (stream->writeFlag((mDirtyFlags & ProgressDirty) || (mask & (CaptureStateMask | InitialUpdateMask))))
   {
      stream->write(mProgress);
      mSentProgress = mProgress;
   }
   return remaining;
}

void StrategicLocation::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
      restartCaptureAnimation();
   if (stream->readFlag())
   {
      mCaptureTicks = readTicks(stream);
      mNeutraliseTicks = readTicks(stream);
      mDecayTicks = readTicks(stream);
      mActionPointId = stream->readInt(kWordBits);
      mState = stream->readInt(StateBits);
   }
   if (stream->readFlag())
      readState(stream);
   if (stream->readFlag())
   {
      F32 progress = 0.0f;
      stream->read(&progress);
      mSentProgress = clampProgress(progress);
   }
}

void StrategicLocation::readState(BitStream* stream)
{
   readOwner(stream->readInt(kWordBits));
   const S32 capturer = stream->readInt(kWordBits);
   GameServer::Match* match = Battle::currentMatch();
   mCapturerId = match && capturer > 0 && capturer <= S32(U16_MAX) && match->findPlayer(U16(capturer)) ? capturer : -1;
   if (mOwnerId >= 0)
      mCaptureColor = teamColorOf(mOwnerId);
   else if (mCapturerId >= 0)
      mCaptureColor = teamColorOf(mCapturerId);
   else
      mCaptureColor.set(0.5f, 0.5f, 0.5f, 1.0f);
   mState = stream->readInt(StateBits);
   mListenersPending = true;
   applyClientState();
}

void StrategicLocation::applyClientState()
{
   mTimeScale = 1.0f;
   switch (mState)
   {
   case Neutral:
      playAction("Neutral01");
      mRefreshSelection = true;
      break;
   case Capturing: mTimeScale = stepScale(mCaptureTicks); break;
   case Neutralising:
      mTimeScale = stepScale(mNeutraliseTicks);
      // The battle view's script runs on the next tick, not in the middle
      // of reading a packet.
      if (mRefreshSelection)
      {
         mRefreshSelection = false;
         mSelectionRefreshDue = true;
      }
      break;
   case Decaying: mTimeScale = -stepScale(getDecayTicks()); break;
   case Owned:
      playAction("Taken01");
      mRefreshSelection = true;
      break;
   default: mRefreshSelection = true; break;
   }
}
} // namespace Thaumarchs
