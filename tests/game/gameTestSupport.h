// Game objects and a game connection for the game object and tick list
// tests. TickProbe logs what the tick lists call on it ("<name> tick",
// "<name> tick move <n>", "<name> blend <fraction>", "<name> frame
// <seconds>", and "<name> prefetch <depth>" when logPrefetch is set) and runs
// a test's hook inside its tick. FakeGameConnection is
// a connection class that answers the tick lists from plain members and
// logs what they ask.
#pragma once

#include "game/gameBase.h"
#include "game/connection/moveRecord.h"
#include "game/connection/tickConnection.h"
#include "math/mMatrix.h"
#include "sim/net/netConnection.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

std::vector<std::string>& tickLog();

class TickProbe : public GameBase
{
public:
   typedef GameBase Parent;
   DECLARE_CONOBJECT(TickProbe);

   void simulateTick(const MoveRecord* move) override;
   void blendTick(F32 fraction) override;
   void advanceFrame(F32 seconds) override;
   void prefetchTickState(U32 depth) const override;
   void makeGhost() { mNetFlags |= IsGhost; }

   std::string label = "probe";
   bool logPrefetch = false;
   // Runs inside each tick, after the log line.
   std::function<void(TickProbe*, const MoveRecord*)> onTick;
};

class FakeGameConnection : public NetConnection, public TickConnection
{
public:
   typedef NetConnection Parent;
   DECLARE_CONOBJECT(FakeGameConnection);

   bool acceptsRemoteCreation() const override { return true; }
   void onConnectionEstablished(bool isInitiator) override;
   void onConnectionError(const char* text) override { errors.push_back(text); }

   GameBase* getControlObject() override { return control; }
   U32 getMoveList(const MoveRecord** list) override;
   void consumeMoves(U32 count) override;
   void addMoveCredit(U32 ticks) override { credits.push_back(ticks); }
   bool isBacklogged() override { return backlogged; }
   bool hasMoves() override { return !moves.empty(); }
   void collectMove() override;
   bool isPlayingDemo() override { return !demoBlocks.empty(); }
   // A block type of EndOfDemo ends the demo.
   bool playNextDemoBlock(U32* blockType) override;
   bool getCameraTransform(MatrixF* transform) override;
   void updateLagIcon() override { ++lagUpdates; }

   static constexpr U32 EndOfDemo = 99;
   GameBase* control = nullptr;
   std::vector<MoveRecord> moves;
   std::vector<U32> consumed;
   std::vector<U32> credits;
   std::deque<U32> demoBlocks;
   bool backlogged = false;
   bool hasCamera = false;
   U32 lagUpdates = 0;
   std::vector<std::string> errors;
};

// A move told apart by its sequence number.
MoveRecord numberedMove(U32 sequence);
