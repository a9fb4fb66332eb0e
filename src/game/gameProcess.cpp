#include "game/gameProcess.h"

#include "audio/audioSource.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "game/ambientAudioManager.h"
#include "game/connection/moveRecord.h"
#include "game/connection/tickConnection.h"
#include "platform/iTickable.h"
#include "platform/prefetch.h"
#include "platform/platformTimer.h"
#include "sim/net/netConnection.h"

namespace
{
ClientFrameHooks gHooks;
U32 gLastAudioUpdate = 0;
// The audio layer's and the ambient sounds' updates run this often at most.
constexpr U32 kAudioUpdatePeriodMs = 125;

TickConnection* tickConnection(NetConnection* connection)
{
   return dynamic_cast<TickConnection*>(connection);
}
} // namespace

// The two lists live for the whole run and are never destroyed, so that no
// object's destruction at exit reaches a list that is gone.
GameTickList& getServerTickList()
{
   static GameTickList* list = new GameTickList(true);
   return *list;
}

GameTickList& getClientTickList()
{
   static GameTickList* list = new GameTickList(false);
   return *list;
}

void setClientFrameHooks(const ClientFrameHooks& hooks)
{
   gHooks = hooks;
}

// --- the ring ----------------------------------------------------------------------------------

GameTickList::GameTickList(bool isServer) : mScratch(new GameBase), mIsServer(isServer) {}

// Objects still listed are let go, so that none reaches a list that is gone.
GameTickList::~GameTickList()
{
   while (mTickNext != this)
      mTickNext->tickUnlink();
   delete mScratch;
}

void GameTickList::addObject(GameBase* object)
{
   object->tickUnlink();
   object->tickLinkBefore(this);
   object->mTickList = this;
}

void GameTickList::removeObject(GameBase* object)
{
   if (object->mTickList == this)
      object->tickUnlink();
}

GameBase* GameTickList::getFirst() const
{
   return mTickNext == this ? nullptr : mTickNext;
}

GameBase* GameTickList::getNext(const GameBase* object) const
{
   return object->mTickNext == this ? nullptr : object->mTickNext;
}

U32 GameTickList::getObjectCount() const
{
   U32 count = 0;
   for (const GameBase* walk = mTickNext; walk != this; walk = walk->mTickNext)
      ++count;
   return count;
}

// The whole ring moves behind head; this list is left empty.
void GameTickList::moveRingTo(GameBase* head)
{
   if (mTickNext == this)
      return;
   head->mTickNext = mTickNext;
   head->mTickPrev = mTickPrev;
   mTickNext->mTickPrev = head;
   mTickPrev->mTickNext = head;
   mTickNext = mTickPrev = this;
}

// The objects after the next, deepest first, then the head of the one after
// those (its links and virtual table, read by the next call).
void GameTickList::prefetchAhead() const
{
   GameBase* ahead = mScratch->mTickNext;
   for (U32 depth = GameBase::PrefetchDepths; depth-- > 0 && ahead != mScratch; ahead = ahead->mTickNext)
      ahead->prefetchTickState(depth);
   if (ahead != mScratch)
      prefetchMemory(ahead, sizeof(GameBase));
}

template <class F> void GameTickList::forEachObject(F f)
{
   moveRingTo(mScratch);
   while (mScratch->mTickNext != mScratch)
   {
      GameBase* object = mScratch->mTickNext;
      object->tickUnlink();
      object->tickLinkBefore(this);
      object->mTickList = this;
      prefetchAhead();
      f(object);
   }
}

// --- order -----------------------------------------------------------------------------------

// A chain is built backwards from an object through the objects it waits
// for, each linked in front of the last; the finished chain goes to the
// end. Only objects of this list join a chain.
void GameTickList::sortByTickAfter()
{
   if (++mCurrentOrderKey == 0)
      mCurrentOrderKey = 1;
   moveRingTo(mScratch);
   while (mScratch->mTickNext != mScratch)
   {
      GameBase* first = mScratch->mTickNext;
      first->mTickOrderKey = mCurrentOrderKey;
      first->tickUnlink();
      GameBase* chain = first;
      for (GameBase* after = chain->mTickAfterObject;
           after && after->mTickList == this && after->mTickOrderKey != mCurrentOrderKey;
           after = chain->mTickAfterObject)
      {
         after->mTickOrderKey = mCurrentOrderKey;
         after->tickUnlink();
         after->tickLinkBefore(chain);
         chain = after;
      }
      // Splice the chain's ring (chain ... first) in before the head.
      GameBase* last = chain->mTickPrev;
      last->mTickNext = this;
      chain->mTickPrev = mTickPrev;
      mTickPrev->mTickNext = chain;
      mTickPrev = last;
      for (GameBase* walk = chain; walk != this; walk = walk->mTickNext)
         walk->mTickList = this;
   }
   mNeedsSort = false;
}

// --- ticks -----------------------------------------------------------------------------------

void GameTickList::tickObjects()
{
   forEachObject(
       [](GameBase* object)
       {
          NetConnection* controlling = object->getControllingConnection();
          TickConnection* connection = tickConnection(controlling);
          if (!connection || connection->getControlObject() != object)
          {
             if (object->isTicking())
                object->simulateTick(nullptr);
             return;
          }
          // Moves stop at once when the object stops being the one the
          // connection controls; those used so far are consumed.
          SimObjectPtr<NetConnection> alive(controlling);
          SimObjectPtr<GameBase> self(object);
          const MoveRecord* moves = nullptr;
          const U32 count = connection->getMoveList(&moves);
          U32 used = 0;
          while (used < count && self && alive && object->getControllingConnection() == controlling)
             object->simulateTick(&moves[used++]);
          if (alive)
             connection->consumeMoves(used);
       });
}

void GameTickList::grantMoveCredit(U32 ticks)
{
   auto* clients = dynamic_cast<SimSet*>(Sim::getStandardObject("ClientGroup"));
   if (!clients)
      return;
   for (SimObject* member : *clients)
      if (TickConnection* connection = tickConnection(dynamic_cast<NetConnection*>(member)))
         connection->addMoveCredit(ticks);
}

bool GameTickList::runServerTicks(U32 elapsedMs)
{
   if (mNeedsSort)
      sortByTickAfter();
   const U32 target = mLastTime + elapsedMs;
   const U32 targetTick = target & ~(TickMs - 1);
   const U32 before = mLastTickTime;
   while (mLastTickTime != targetTick)
   {
      tickObjects();
      mLastTickTime += TickMs;
   }
   grantMoveCredit((targetTick - before) / TickMs);
   mLastTime = target;
   return mLastTickTime != before;
}

// Plays demo blocks up to and including the next move; false when the demo
// ended (the connection is gone).
bool GameTickList::playDemoUntilMove(TickConnection* connection, SimObjectPtr<NetConnection>& alive)
{
   while (alive && connection->isPlayingDemo())
   {
      U32 type = 0;
      if (!connection->playNextDemoBlock(&type))
         return false;
      if (type == MoveBlockType)
         break;
   }
   return true;
}

// Moves made between ticks go to the control object at once; they stay
// queued for sending.
void GameTickList::applyPendingMoves(TickConnection* connection,
                                     const SimObjectPtr<NetConnection>& alive)
{
   GameBase* control = connection->getControlObject();
   if (!control)
      return;
   SimObjectPtr<GameBase> controlAlive(control);
   const MoveRecord* moves = nullptr;
   const U32 count = connection->getMoveList(&moves);
   for (U32 i = 0; i < count && controlAlive && alive; ++i)
      control->simulateTick(&moves[i]);
   if (alive)
      connection->consumeMoves(count);
}

bool GameTickList::runClientTicks(U32 elapsedMs)
{
   if (mNeedsSort)
      sortByTickAfter();
   const U32 target = mLastTime + elapsedMs;
   const U32 targetTick = (target + TickMs - 1) & ~(TickMs - 1);
   const U32 tickCount = (targetTick - mLastTickTime) / TickMs;

   SimObjectPtr<NetConnection> server(NetConnection::getConnectionToServer());
   TickConnection* connection = tickConnection(server);
   if (connection && connection->isBacklogged())
   {
      mLastTime = target;
      mLastTickTime = targetTick;
      return false;
   }
   const bool control = connection && connection->hasMoves() && connection->getControlObject();
   if (mLastBlendMs && (tickCount || control))
      forEachObject(
          [](GameBase* object)
          {
             if (object->isTicking())
                object->blendTick(0.0f);
          });
   if (tickCount || control)
      mCurrentBlendMs = 0;

   if (tickCount)
   {
      while (mLastTickTime != targetTick)
      {
         if (server)
         {
            if (!playDemoUntilMove(connection, server))
               return true;
            if (server)
               connection->collectMove();
         }
         tickObjects();
         mLastTickTime += TickMs;
      }
   }
   else if (control && server)
      applyPendingMoves(connection, server);

   mLastBlendMs = (0u - target) & (TickMs - 1);
   mCurrentBlendMs = mLastBlendMs;
   const F32 fraction = F32(mLastBlendMs) * (1.0f / F32(TickMs));
   forEachObject(
       [fraction](GameBase* object)
       {
          if (object->isTicking())
             object->blendTick(fraction);
       });
   const F32 seconds = F32(elapsedMs) * 0.001f;
   forEachObject([seconds](GameBase* object) { object->advanceFrame(seconds); });
   mLastTime = target;
   return tickCount != 0;
}

// --- the frame entry points ------------------------------------------------------------------

bool serverProcess(U32 elapsedMs)
{
   return getServerTickList().runServerTicks(elapsedMs);
}

bool clientProcess(U32 elapsedMs)
{
   if (gHooks.advanceShapeViewer)
      gHooks.advanceShapeViewer(elapsedMs);
   ITickable::advanceTime(elapsedMs);
   const bool ticked = getClientTickList().runClientTicks(elapsedMs);

   if (TickConnection* connection = tickConnection(NetConnection::getConnectionToServer()))
   {
      MatrixF camera;
      if (connection->getCameraTransform(&camera))
      {
         alxListenerMatrix(camera);
         if (gHooks.setCollisionTestCamera)
            gHooks.setCollisionTestCamera(camera);
      }
      connection->updateLagIcon();
   }

   const U32 now = Platform::getRealMilliseconds();
   if (now - gLastAudioUpdate >= kAudioUpdatePeriodMs)
   {
      alxUpdate();
      gAmbientAudioManager.update();
      gLastAudioUpdate = now;
   }
   return ticked;
}
