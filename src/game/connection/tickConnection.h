// TickConnection: what the tick lists (game/gameProcess.h) ask of a game
// connection, the connection whose moves drive its control object. The game
// connection implements it beside NetConnection; the tick lists find it on
// the members of "ClientGroup" (the host's connections) and on the
// process's connection to a server, and a GameBase names the one that
// controls it (GameBase::setControllingConnection). While no connection
// class implements it, there are no moves, no camera and no demo.
//
// Calls that may run scripts (simulateTick of the control object, a demo
// block) may delete the connection: the tick lists hold it by a safe
// pointer and check it after each such call. Main thread only.
#pragma once

#include "platform/types.h"

class GameBase;
class MatrixF;
struct MoveRecord;

class TickConnection
{
public:
   virtual ~TickConnection() = default;

   // --- both sides --------------------------------------------------------------------
   // The object the connection's moves drive, or null.
   virtual GameBase* getControlObject() = 0;
   // The moves to apply now, oldest first; valid until consumeMoves. The
   // server hands out at most its move credit and drops the moves beyond it.
   virtual U32 getMoveList(const MoveRecord** moves) = 0;
   // count moves of the list were applied (0 too).
   virtual void consumeMoves(U32 count) = 0;

   // --- host --------------------------------------------------------------------------
   // ticks more moves may be applied (the credit is capped at 30).
   virtual void addMoveCredit(U32 ticks) = 0;

   // --- client ------------------------------------------------------------------------
   // Every queued move applied and 30 or more waiting for the host: the
   // client's simulation waits.
   virtual bool isBacklogged() = 0;
   // Moves queued that the control object has not applied yet.
   virtual bool hasMoves() = 0;
   // Builds and queues the next input move (once per client tick).
   virtual void collectMove() = 0;
   virtual bool isPlayingDemo() = 0;
   // Plays the next block of the demo, giving its type (2: a move) before
   // playing it. False at the end of the demo: the connection is then gone.
   virtual bool playNextDemoBlock(U32* blockType) = 0;
   // The camera transform of this frame (no blending step); false without a
   // camera object.
   virtual bool getCameraTransform(MatrixF* transform) = 0;
   // Refreshes the lag indicator.
   virtual void updateLagIcon() = 0;
};
