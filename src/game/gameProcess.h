// The tick lists: game objects advance in fixed ticks of 32 ms, whatever
// the frame rate. The server list holds every GameBase of the hosting
// simulation, the client list every ghost. Each pass of the main loop the
// time event calls serverProcess, then (after the simulation's scheduled
// events) clientProcess, with the elapsed milliseconds.
//
// The server runs the ticks whose boundary has passed (the multiple of 32
// at or below its time) and grants each client connection credit for as
// many moves. The client runs the tick at or above its time, collecting one
// input move per tick, then blends every ghost back by the part of the tick
// not yet reached, so rendering is smooth at any frame rate:
//
//   client time 33:  ticks up to 64, blend (64 - 33) / 32 = 31/32
//   server time 33:  ticks up to 32
//
// A list is a ring of GameBase objects through their tick links with the
// list itself as sentinel head; joining and leaving take constant time.
// Objects may join and leave at any time, also during a tick, and
// simulateTick may delete any object: each pass moves the objects one by
// one from a scratch ring back into the list before it handles them.
// Main thread only.
#pragma once

#include "game/gameBase.h"

class TickConnection;

class GameTickList : public GameBase
{
public:
   static constexpr U32 TickMs = 32;
   // Moves a host grants per connection at most (the credit cap).
   static constexpr U32 MaxMoveCredit = 30;
   // The demo block type of a move.
   static constexpr U32 MoveBlockType = 2;

   explicit GameTickList(bool isServer);
   ~GameTickList() override;

   // Appends the object at the end (it leaves any list it is in first);
   // joining does not re-sort.
   void addObject(GameBase* object);
   void removeObject(GameBase* object);
   // A tick-after link changed: re-sort before the next advance.
   void markNeedsSort() { mNeedsSort = true; }

   // Orders the ring so that every object follows the one it ticks after;
   // objects without such a link keep their order. A cycle of three or more
   // is broken where the chain meets an object already placed.
   void sortByTickAfter();
   // One tick over every object (see the file comment for deletions).
   void tickObjects();
   bool runServerTicks(U32 elapsedMs);
   bool runClientTicks(U32 elapsedMs);

   bool isServer() const { return mIsServer; }
   bool needsSort() const { return mNeedsSort; }
   U32 getLastTickTime() const { return mLastTickTime; }
   U32 getLastTime() const { return mLastTime; }
   U32 getLastBlendMs() const { return mLastBlendMs; }
   // How far back the ticking objects stand from their last tick state
   // now: the last advance's blend, but 0 while an advance holds them at
   // their tick state (the ticks, the moves between ticks, and the demo
   // blocks played before each tick).
   U32 getCurrentBlendMs() const { return mCurrentBlendMs; }
   U32 getCurrentOrderKey() const { return mCurrentOrderKey; }
   // The objects in tick order: first, then GameBase::getTickNext until null.
   GameBase* getFirst() const;
   GameBase* getNext(const GameBase* object) const;
   U32 getObjectCount() const;

private:
   // Runs f on every object, each moved back to the end of the list first.
   template <class F> void forEachObject(F f);
   void prefetchAhead() const;
   void moveRingTo(GameBase* head);
   void grantMoveCredit(U32 ticks);
   bool playDemoUntilMove(TickConnection* connection, SimObjectPtr<NetConnection>& alive);
   void applyPendingMoves(TickConnection* connection, const SimObjectPtr<NetConnection>& alive);

   // The ring a pass takes its objects from.
   GameBase* mScratch;
   U32 mCurrentOrderKey = 0;
   U32 mLastTickTime = 0;
   U32 mLastTime = 0;
   U32 mLastBlendMs = 0;
   U32 mCurrentBlendMs = 0;
   bool mIsServer;
   bool mNeedsSort = false;
};

// The two lists, made on first use and kept for the whole run.
GameTickList& getServerTickList();
GameTickList& getClientTickList();

// The frame entry points of the main loop's time event; true when a tick ran.
bool serverProcess(U32 elapsedMs);
// In order: the shape viewer, the tickable objects (ITickable), the client
// ticks, the audio listener at the camera, the lag indicator, and at most
// every 125 ms the audio layer's and the ambient sounds' updates.
bool clientProcess(U32 elapsedMs);

// Per-frame work of subsystems still to come (the shape viewer's advance,
// the collision test harness's camera); null hooks are skipped.
struct ClientFrameHooks
{
   void (*advanceShapeViewer)(U32 elapsedMs) = nullptr;
   void (*setCollisionTestCamera)(const MatrixF& camera) = nullptr;
};
void setClientFrameHooks(const ClientFrameHooks& hooks);
