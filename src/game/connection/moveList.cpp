// The move list of a game connection: see moveList.h.
#include "game/connection/moveList.h"

#include "core/bitStream.h"

#include <algorithm>

bool MoveList::buildNextMove(MoveRecord* move) const
{
   // With exactly 45 moves queued one more is still built. When the build is refused the move
   // variables are not read or reset, so pending turns and trigger presses remain for the next
   // move.
   if (mMoves.size() > MaxQueuedForBuild)
      return false;
   buildMoveFromInput(move);
   return true;
}

void MoveList::queueMove(const MoveRecord& move)
{
   MoveRecord& queued = mMoves.emplace_back(move);
   // The copy is already in the list, hence the - 1: with the first sequence 10 and two moves
   // queued before, the new one gets 12.
   queued.sequence = mFirstMoveSequence + U32(mMoves.size()) - 1;
   queued.timesSent = 0;
}

U32 MoveList::getClientMoves(const MoveRecord** moves) const
{
   // Applied moves stay queued until the host acknowledges them.
   U32 applied = mLastAppliedMove - mFirstMoveSequence;
   // With first sequence 10, five moves queued and 12 as the last applied counter, the unapplied
   // part starts at index 2 and holds 3 moves. Unsigned arithmetic keeps this right when the
   // counters wrap.
   U32 count = U32(mMoves.size()) + mFirstMoveSequence - mLastAppliedMove;
   *moves = count ? mMoves.data() + applied : nullptr;
   return count;
}

bool MoveList::clientHasMoves() const
{
   return U32(mMoves.size()) + mFirstMoveSequence != mLastAppliedMove;
}

bool MoveList::isBacklogged() const
{
   // The first test says that every queued move has been applied locally, the second that at least
   // 30 still await acknowledgement.
   return mLastAppliedMove - mFirstMoveSequence == U32(mMoves.size()) &&
          mMoves.size() >= MaxMovesPerPacket;
}

void MoveList::writeMoves(BitStream* stream)
{
   U32 skipped = 0;
   while (skipped < mMoves.size() && mMoves[skipped].timesSent >= MaxTimesSent)
      ++skipped;
   // If all five queued moves have been sent four times, skipped goes from 5 back to 4. An empty
   // list stays at 0.
   if (skipped == mMoves.size() && skipped != 0)
      --skipped; // the last move goes again
   U32 count = std::min(U32(mMoves.size()) - skipped, MaxMovesPerPacket);
   // On the client mLastAckedMove equals mFirstMoveSequence after each acknowledgement, so this
   // sum is the sequence of the first move written.
   stream->writeInt(S32(mLastAckedMove + skipped), 32);
   stream->writeInt(S32(count), MoveCountBits);
   for (U32 i = skipped; i < skipped + count; ++i)
   {
      ++mMoves[i].timesSent;
      mMoves[i].pack(stream);
   }
}

void MoveList::readAcknowledgement(U32 acknowledged)
{
   // Never behind what is queued, never beyond what was built.
   S32 ahead = std::clamp(S32(acknowledged - mFirstMoveSequence), 0, S32(mMoves.size()));
   mLastAckedMove = mFirstMoveSequence + U32(ahead);
   // The host may acknowledge moves not yet applied here. The applied counter must not fall behind
   // the new front, or getClientMoves would compute an index outside the list.
   if (S32(mLastAppliedMove - mLastAckedMove) < 0)
      mLastAppliedMove = mLastAckedMove;
   U32 drop = mLastAckedMove - mFirstMoveSequence;
   mMoves.erase(mMoves.begin(), mMoves.begin() + drop);
   mFirstMoveSequence = mLastAckedMove;
}

void MoveList::readMoves(BitStream* stream)
{
   U32 start = U32(stream->readInt(32));
   U32 count = U32(stream->readInt(MoveCountBits));
   // With 50 as the next expected sequence, a packet of 6 moves from 47 gives skip 3: 47 to 49 are
   // discarded and 50 to 52 appended.
   S32 skip = S32(mLastAckedMove - start);
   if (skip < 0)
      mLastAckedMove = start; // the moves before start were lost for good
   else
   {
      U32 seen = std::min(U32(skip), count);
      // Moves already seen must still be unpacked, to bring the stream to the first new one.
      MoveRecord discard;
      for (U32 i = 0; i < seen; ++i)
         discard.unpack(stream);
      start += seen;
      count -= seen;
   }
   for (U32 i = 0; i < count && !stream->hasError(); ++i)
   {
      MoveRecord move;
      move.unpack(stream);
      move.sequence = start + i;
      if (mMoves.size() < MaxServerQueue)
         mMoves.push_back(move);
      // A move the full queue refused is counted too, so a later packet that repeats it is
      // skipped.
      ++mLastAckedMove;
   }
}

U32 MoveList::getServerMoves(const MoveRecord** moves)
{
   // With credit 2 and five moves queued, the two oldest are returned and the three newest are
   // lost. The returned moves stay queued until consumeServerMoves, and getAcknowledgement leaves
   // them out until then. Each call spends credit, even for the same moves.
   U32 count = std::min(U32(mMoves.size()), U32(std::max(mMoveCredit, 0)));
   mMoveCredit -= S32(count);
   mMoves.resize(count);
   *moves = count ? mMoves.data() : nullptr;
   return count;
}

void MoveList::consumeServerMoves(U32 count)
{
   count = std::min(count, U32(mMoves.size()));
   mMoves.erase(mMoves.begin(), mMoves.begin() + count);
}

void MoveList::addMoveCredit(U32 ticks, bool hasControlObject)
{
   // ticks is limited before the cast, so a huge value cannot turn negative. Credit 28 plus 5
   // ticks gives 30.
   mMoveCredit = std::min(mMoveCredit + S32(std::min(ticks, MaxMovesPerPacket)),
                          S32(MaxMovesPerPacket));
   if (!hasControlObject)
      mMoves.clear();
}
