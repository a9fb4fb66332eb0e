/*
 * Both classes write to one shared log, so a test can compare the order in which ticks, blends,
 * frames, collected moves and demo blocks happened. The connection answers from plain members that
 * a test fills beforehand, and its move list shrinks as moves are consumed.
 */
#include "gameTestSupport.h"

#include <cstdio>

IMPLEMENT_CO_NETOBJECT_V1(TickProbe);
IMPLEMENT_CONOBJECT(FakeGameConnection);

std::vector<std::string>& tickLog()
{
   // Built on first use and shared by the whole process; entries stay until a caller clears them.
   static std::vector<std::string> log;
   return log;
}

namespace
{
std::string number(F32 value)
{
   char text[32];
   // %g drops trailing zeros, so 0.5 logs as "0.5" and 1.0 as "1".
   std::snprintf(text, sizeof(text), "%g", double(value));
   return text;
}
} // namespace

void TickProbe::simulateTick(const MoveRecord* move)
{
   Parent::simulateTick(move);
   tickLog().push_back(label + (move ? " tick move " + std::to_string(move->sequence) : " tick"));
   if (onTick)
      onTick(this, move);
}

void TickProbe::blendTick(F32 fraction)
{
   Parent::blendTick(fraction);
   tickLog().push_back(label + " blend " + number(fraction));
}

void TickProbe::advanceFrame(F32 seconds)
{
   tickLog().push_back(label + " frame " + number(seconds));
}

void TickProbe::prefetchTickState(U32 depth) const
{
   if (logPrefetch)
      tickLog().push_back(label + " prefetch " + std::to_string(depth));
}

void FakeGameConnection::onConnectionEstablished(bool isInitiator)
{
   if (isInitiator)
      allocateReceivingTable();
   else
      allocateGhostingTables();
}

U32 FakeGameConnection::getMoveList(const MoveRecord** list)
{
   *list = moves.data();
   return U32(moves.size());
}

void FakeGameConnection::consumeMoves(U32 count)
{
   consumed.push_back(count);
   // count must not exceed moves.size(). Pointers from getMoveList are stale afterwards.
   moves.erase(moves.begin(), moves.begin() + count);
}

void FakeGameConnection::collectMove()
{
   tickLog().push_back("collect move");
}

bool FakeGameConnection::playNextDemoBlock(U32* blockType)
{
   // The queue must not be empty. EndOfDemo is popped too, but leaves blockType unwritten and logs
   // nothing.
   const U32 type = demoBlocks.front();
   demoBlocks.pop_front();
   if (type == EndOfDemo)
      return false;
   *blockType = type;
   tickLog().push_back("demo block " + std::to_string(type));
   return true;
}

bool FakeGameConnection::getCameraTransform(MatrixF* transform)
{
   if (hasCamera)
      transform->setIdentity();
   return hasCamera;
}

MoveRecord numberedMove(U32 sequence)
{
   MoveRecord move;
   move.sequence = sequence;
   return move;
}
