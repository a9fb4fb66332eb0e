// This folder (game/) keeps GameBase, the tick lists (gameProcess.h), the
// start-up and shutdown (gameMain.h) and the 3D views (gameTSCtrl.h,
// editTSCtrl.h); beside it sit shapeBase/, player/, camera/, connection/
// (the game connection and its moves), objects/ (what a mission places),
// projectile/, fx/ (effects and debris) and net/ (server queries and the
// network test objects).
//
// The engine's game objects: GameBase, the scene object that takes its
// parameters from a shared datablock (GameBaseData) and is advanced in
// 32 ms ticks by a tick list (gameProcess.h): the server's for objects of
// the hosting simulation, the client's for ghosts. Every game object of the
// engine and of the game derives from it; its subclasses' datablocks derive
// from GameBaseData.
//
// A server object is made, gets its fields (a "dataBlock" given then is only
// stored) and is added: onAdd applies the datablock and joins the server
// list. A ghost is made by the ghosting, reads its first update (scale and
// datablock) and is added: it joins the client list. Both leave in onRemove.
//
// Ghost update, the first data of every subclass's update (bits in order):
//
//   1   scale follows (ScaleMask)
//   96  scale x, y, z as F32
//   1   datablock follows (DataBlockMask and a datablock set)
//   17  datablock id - 3 (ids run 3..131074)
//
// Script callbacks ("onAdd", "onNewDataBlock", "onRemove" of the datablock)
// are raised only on the host. Main thread only.
#pragma once

#include "console/simObjects/simDataBlock.h"
#include "sim/sceneObject.h"

#include <type_traits>

class GameTickList;
class NetConnection;
struct MoveRecord;

class GameBaseData : public SimDataBlock
{
public:
   typedef SimDataBlock Parent;
   DECLARE_CONOBJECT(GameBaseData);
   static void registerFields();

   // Links the named datablock's namespace (own name, then className, then
   // its engine class) and fills an empty className with the class's name.
   bool onAdd() override;
   bool preload(bool server, char errorBuffer[256]) override;
   void unpackData(BitStream* stream) override;

   // A free grouping word for scripts and editor tools.
   StringTableEntry category = nullptr;
   // The script namespace between the datablock's name and its engine class.
   StringTableEntry className = nullptr;
   // The fields came from the network and references to other datablocks
   // are still ids; preload clears it.
   bool receivedOverNetwork = false;

   // The game objects whose datablock this is (each GameBase counts itself
   // while it watches the datablock); a host may not replace one in use.
   U32 getUserCount() const { return mUserCount; }

private:
   friend class GameBase;
   U32 mUserCount = 0;
};

// The console type of "dataBlock" fields; its class text is "GameBaseData".
extern S32 TypeGameBaseDataPtr;

class GameBase : public SceneObject
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(GameBase);
   static void registerFields();

   enum GameBaseMasks : U32
   {
      InitialUpdateMask = Parent::NextFreeMask, // 0x2: a ghost's first update
      DataBlockMask = InitialUpdateMask << 1,   // 0x4
      ExtendedInfoMask = DataBlockMask << 1,    // 0x8: edited fields
      ControlMask = ExtendedInfoMask << 1,      // 0x10: controlling connection
      NextFreeMask = ControlMask << 1,          // 0x20: subclasses start here
   };
   static constexpr U32 DataBlockIdBits = 17;

   GameBase();
   ~GameBase() override;

   bool onAdd() override;
   void onRemove() override;
   void afterFieldEdit() override;
   void onFieldChanged(StringTableEntry fieldName) override;
   void onObjectDeleted(SimObject* object) override;

   // --- network -----------------------------------------------------------------------------
   F32 updatePriority(CameraScopeInfo* camera, U32 updateMask, S32 updateSkips) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   // --- datablock ---------------------------------------------------------------------------
   // On a ghost or an added object: assignDataBlock when it differs (true
   // when it is the same). Before a server object is added it is only stored.
   bool setDataBlock(GameBaseData* dataBlock);
   GameBaseData* getDataBlock() const { return mDataBlock; }

   // --- what subclasses supply ------------------------------------------------------------
   // Swaps in a new datablock (subclasses check its class first); false for none.
   virtual bool assignDataBlock(GameBaseData* dataBlock);
   // One 32 ms step; the move is null for an object no connection drives.
   virtual void simulateTick(const MoveRecord* move);
   // Asks the caches for what the next simulateTick (blendTick,
   // advanceFrame) of this object reads, so that a long list's objects
   // arrive while the ones before them work rather than miss one line after
   // another. Changes nothing; none by default. Depth 0 asks for the object
   // itself, depth d for what the memory of depth d - 1 points at: the tick
   // list asks at depth 0 several objects ahead and deeper as an object
   // comes nearer, so that each depth reads only what has arrived.
   virtual void prefetchTickState(U32 depth) const { (void)depth; }
   static constexpr U32 PrefetchDepths = 4;
   // Client: the rendering state that fraction of a tick behind the last tick.
   virtual void blendTick(F32 fraction);
   // Client: once per frame, for what is not tied to ticks.
   virtual void advanceFrame(F32 seconds);
   // The whole state of a connection's control or camera object.
   virtual void writeControlData(NetConnection* connection, BitStream* stream);
   virtual void readControlData(NetConnection* connection, BitStream* stream);
   virtual U32 getControlDataChecksum(NetConnection* connection);
   // On a ghost, tells scripts "setControl" 0 for the old connection and 1
   // for a new one; marks ControlMask.
   virtual void setControllingConnection(NetConnection* connection);

   NetConnection* getControllingConnection() const;
   StringTableEntry getNameTag() const { return mNameTag; }
   bool isTicking() const { return mTicking; }
   void setTicking(bool ticking) { mTicking = ticking; }
   F32 getBlendFraction() const { return mBlendFraction; }

   // --- tick order --------------------------------------------------------------------------
   // This object ticks after other; a link of other back to this one is
   // dropped, so no two objects wait for each other.
   void setTickAfter(GameBase* other);
   void clearTickAfter();
   GameBase* getTickAfter() const { return mTickAfterObject; }
   // The list the object is in, or null.
   GameTickList* getTickList() const { return mTickList; }
   GameBase* getTickNext() const { return mTickNext; }

protected:
   // Points a datablock link at block (or none), moving this object's
   // delete notification with it: while set, the link holds one.
   template <class T> void watchLink(T*& link, std::type_identity_t<T>* block)
   {
      if (link == block)
         return;
      if (link)
         clearNotify(link);
      link = block;
      if (block)
         deleteNotify(block);
   }

   // The datablock's script callbacks with the object's id; on a ghost
   // nothing. The script may delete this object: notifyNewDataBlock answers
   // whether the object is still there (assignDataBlock returns that).
   void notifyAdd();
   bool notifyNewDataBlock();
   void notifyRemove();

   GameBaseData* mDataBlock = nullptr;
   StringTableEntry mNameTag = nullptr;
   bool mTicking = true;
   F32 mBlendFraction = 0.0f;

private:
   friend class GameTickList;
   void watchDataBlock(GameBaseData* dataBlock);
   void callDataBlock(const char* callback);
   GameTickList* homeTickList() const;
   // The tick ring: both links point to the object itself outside a list.
   void tickLinkBefore(GameBase* next);
   void tickUnlink();

   // The datablock the delete notification watches (mDataBlock may have
   // been written by a field assignment since).
   GameBaseData* mWatchedDataBlock = nullptr;
   U32 mTickOrderKey = 0;
   GameBase* mTickNext;
   GameBase* mTickPrev;
   GameTickList* mTickList = nullptr;
   SimObjectPtr<GameBase> mTickAfterObject;
   SimObjectPtr<NetConnection> mControllingConnection;
};
