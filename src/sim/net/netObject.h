// NetObject: a simulation object that a server replicates to its clients.
// Each connection that has the object in scope keeps a ghost record for it
// (netConnection.h) and streams the object's creation, its changed state and
// its deletion in the ghost section of its data packets; on the client the
// copy (the ghost) is an object of the same class, owned by the connection's
// group. Replicated state is grouped by update-mask bits: a class calls
// markDirty(bits) when state changes and packs the state of the bits asked
// for in packUpdate.
//
// Dirty bits are collected on one process-wide list of objects and handed to
// the objects' ghost records at the start of each send pass
// (collapseDirtyList, from the net interface). Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "math/mPoint.h"

class BitStream;
class NetConnection;
struct GhostRecord;

// The camera a connection scopes for: passed to queryScope and to the
// priority of each pending ghost.
struct CameraScopeInfo
{
   SimObject* camera = nullptr;
   Point3F pos{0.0f, 0.0f, 0.0f};
   Point3F orientation{0.0f, 1.0f, 0.0f};
   F32 fov = 0.785375f; // radians
   F32 sinFov = 0.7071f;
   F32 cosFov = 0.7071f;
   F32 visibleDistance = 1.0f;
};

// Where the game side supplies the camera of the process's connection to a
// server: the provider fills in position and field of view and answers true,
// or answers false to keep the defaults. Null (the default) keeps them.
typedef bool (*CameraScopeProvider)(NetConnection* serverConnection, CameraScopeInfo* info);
void setCameraScopeProvider(CameraScopeProvider provider);
// The camera info of a send pass: the defaults, then the provider's answer.
void buildCameraScopeInfo(CameraScopeInfo* info);

class NetObject : public SimObject
{
public:
   typedef SimObject Parent;
   enum NetFlags : U32
   {
      IsGhost = 0x2,       // a client's copy
      ScopeAlways = 0x40,  // in scope on every connection, sent before others
      ScopeLocal = 0x80,   // ghosted only over a local connection
      Ghostable = 0x100,
   };

   NetObject();
   ~NetObject() override;
   DECLARE_CONOBJECT(NetObject);

   // An object created scope-always joins "GhostAlwaysSet" once added.
   bool onAdd() override;
   // Detaches the object's ghost records on every connection; a ghost leaves
   // its connection's table.
   void onRemove() override;

   // --- what subclasses supply --------------------------------------------------
   // The ghost's urgency in a send pass (higher goes first); the base waits
   // its turn: skip count x 0.1.
   virtual F32 updatePriority(CameraScopeInfo* camera, U32 updateMask, S32 updateSkips);
   // Writes the state of the mask's bits; returns the bits still to send.
   virtual U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream);
   // Reads what packUpdate wrote. Reads of packet data check what they read.
   virtual void unpackUpdate(NetConnection* connection, BitStream* stream);
   // Puts the objects the connection should see in scope
   // (NetConnection::markInScope); the base takes every ghostable object
   // under the root group that is not scope-always.
   virtual void queryScope(NetConnection* connection, CameraScopeInfo* camera);

   // --- replication ------------------------------------------------------------
   void markDirty(U32 bits);
   // Clears bits from the dirty mask and from every ghost record.
   void clearMaskBits(U32 bits);
   // For a ghostable object that is not a ghost: in "GhostAlwaysSet" and in
   // scope on every connection of "ClientGroup" that scopes.
   void setScopeAlways();
   void clearScopeAlways();
   // Never replicated (preview objects).
   void makeClientOnly();
   // Hands every dirty object's bits to its ghost records and empties the list.
   static void collapseDirtyList();

   bool isGhost() const { return (mNetFlags & IsGhost) != 0; }
   bool isScopeable() const { return (mNetFlags & Ghostable) && !(mNetFlags & IsGhost); }
   bool isScopeLocal() const { return (mNetFlags & ScopeLocal) != 0; }
   U32 getNetFlags() const { return mNetFlags; }
   S32 getNetIndex() const { return mNetIndex; }
   U32 getDirtyMask() const { return mDirtyMask; }
   // On a ghost of a local connection: the server object it copies.
   NetObject* getServerObject() const { return mServerObject; }
   GhostRecord* getFirstGhostRecord() const { return mFirstGhostRecord; }

protected:
   U32 mNetFlags = 0;

private:
   friend class NetConnection;
   void unlinkDirty();

   U32 mDirtyMask = 0;
   NetObject* mPrevDirty = nullptr;
   NetObject* mNextDirty = nullptr;
   SimObjectPtr<NetObject> mServerObject;
   S32 mNetIndex = -1;
   GhostRecord* mFirstGhostRecord = nullptr;
   // The connection whose receiving table holds this ghost, or null; the
   // connection clears it when it lets its ghosts go.
   NetConnection* mGhostOwner = nullptr;
};
