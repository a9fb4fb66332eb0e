// MoveList: the moves of one game connection, on either side.
//
// Client: each tick builds a move and queues it; the control object applies
// the queued moves from lastAppliedMove on (prediction), and every packet to
// the host carries the unacknowledged ones (writeMoves):
//
//   32  sequence of the first move written
//   5   count (at most 30)
//   count packed moves (MoveRecord::pack)
//
// A move is written at most four times unless it is the last one. The host's
// acknowledgement (the number of moves it applied) removes moves from the
// front.
//
// Host: readMoves appends the moves it has not seen; each tick hands the
// control object at most moveCredit of them and drops the rest.
#pragma once

#include "game/connection/moveRecord.h"

#include <vector>

class BitStream;

class MoveList
{
public:
   static constexpr U32 MaxMovesPerPacket = 30; // also the credit's cap
   static constexpr U32 MoveCountBits = 5;
   // A client builds no move while more than this many are queued.
   static constexpr U32 MaxQueuedForBuild = 45;
   // A move sent this often is not sent again while later ones exist.
   static constexpr U32 MaxTimesSent = 4;
   // A host keeps at most this many unapplied moves of a client; what a
   // client sends beyond them is thrown away as if lost.
   static constexpr U32 MaxServerQueue = 4 * MaxMovesPerPacket;

   // --- client -----------------------------------------------------------------------------
   // The next move from the move variables; false, leaving move untouched,
   // while more than 45 moves wait for the host.
   bool buildNextMove(MoveRecord* move) const;
   // Appends a copy numbered firstMoveSequence + the queue length.
   void queueMove(const MoveRecord& move);
   // The moves not yet applied locally; valid until the list changes.
   U32 getClientMoves(const MoveRecord** moves) const;
   void consumeClientMoves(U32 count) { mLastAppliedMove += count; }
   bool clientHasMoves() const;
   bool isBacklogged() const;
   void writeMoves(BitStream* stream);
   // The host's acknowledgement: the moves it applied.
   void readAcknowledgement(U32 acknowledged);

   // --- host -------------------------------------------------------------------------------
   void readMoves(BitStream* stream);
   // What the host puts into its packets: the moves it applied.
   U32 getAcknowledgement() const { return mLastAckedMove - U32(mMoves.size()); }
   // At most the credit's worth of moves, which spends it; the rest go.
   U32 getServerMoves(const MoveRecord** moves);
   void consumeServerMoves(U32 count);
   // More credit, capped at 30; a connection without a control object
   // drops its moves.
   void addMoveCredit(U32 ticks, bool hasControlObject);

   U32 size() const { return U32(mMoves.size()); }
   const MoveRecord& operator[](U32 index) const { return mMoves[index]; }
   void clear() { mMoves.clear(); }
   U32 firstMoveSequence() const { return mFirstMoveSequence; }
   U32 lastAckedMove() const { return mLastAckedMove; }
   U32 lastAppliedMove() const { return mLastAppliedMove; }
   S32 moveCredit() const { return mMoveCredit; }
   // The counters, as a recording's start block restores them.
   void setCounters(U32 firstMoveSequence, U32 lastAckedMove, U32 lastAppliedMove)
   {
      mFirstMoveSequence = firstMoveSequence;
      mLastAckedMove = lastAckedMove;
      mLastAppliedMove = lastAppliedMove;
   }

private:
   std::vector<MoveRecord> mMoves;
   U32 mFirstMoveSequence = 0;
   U32 mLastAckedMove = 0;
   U32 mLastAppliedMove = 0;
   S32 mMoveCredit = S32(MaxMovesPerPacket);
};
