// AIConnection: a game connection on the host without a remote peer, for
// agents that scripts drive. aiConnect creates one, files it in
// "ClientGroup" like a client and calls its "onConnect"; it can then be
// given a control object. It carries no moves from a peer: it holds one
// move that scripts set field by field (setMove, setTrigger, setFreeLook),
// and every server tick its control object is ticked with that move until
// scripts change it. The move is used as set: its quantised fields keep the
// neutral values and the floats are never rebuilt from them.
//
// setMove clamps the axes "x", "y", "z" to -1..1 and the angles "yaw",
// "pitch", "roll" to -pi..pi, a negative angle then taken plus 2 pi (so -1
// is 2 pi - 1); names ignore case, other names change nothing. Triggers are
// 0..5; other indices change nothing and read false. Main thread only.
#pragma once

#include "game/connection/gameConnection.h"

class AIConnection : public GameConnection
{
public:
   typedef GameConnection Parent;
   DECLARE_CONOBJECT(AIConnection);

   AIConnection();

   // Always the one stored move, which stays in force.
   U32 getMoveList(const MoveRecord** moves) override;
   void consumeMoves(U32) override {}

   // False (nothing changed) for an unknown name or a value that is no
   // finite number.
   bool setMoveField(const char* name, F32 value);
   // 0 for an unknown name.
   F32 getMoveField(const char* name) const;
   bool setTrigger(S32 index, bool down);
   bool getTrigger(S32 index) const;
   void setFreeLook(bool freeLook) { mMove.freeLook = freeLook; }
   bool getFreeLook() const { return mMove.freeLook; }
   const MoveRecord& getMove() const { return mMove; }

private:
   // The stored field of a name, or null; angle tells which kind it is.
   F32* moveField(const char* name, bool* angle);
   MoveRecord mMove;
};
