#include "sim/net/netObject.h"

#include "console/consoleTypes.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "sim/net/netConnection.h"

IMPLEMENT_CO_NETOBJECT_V1(NetObject);

namespace
{
// The process-wide list of objects with dirty bits, newest first.
NetObject* gDirtyList = nullptr;
CameraScopeProvider gCameraScopeProvider = nullptr;

SimSet* findGhostAlwaysSet()
{
   return dynamic_cast<SimSet*>(Sim::getStandardObject("GhostAlwaysSet"));
}
} // namespace

void setCameraScopeProvider(CameraScopeProvider provider)
{
   gCameraScopeProvider = provider;
}

// The game's battle connection supplies its camera's position and a field of
// view of 0.7853982 through the provider; everything else keeps the defaults.
void buildCameraScopeInfo(CameraScopeInfo* info)
{
   *info = CameraScopeInfo();
   NetConnection* server = NetConnection::getConnectionToServer();
   if (gCameraScopeProvider && server)
      gCameraScopeProvider(server, info);
}

NetObject::NetObject() = default;

NetObject::~NetObject()
{
   unlinkDirty();
   onRemove();
}

bool NetObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (mNetFlags & ScopeAlways)
      setScopeAlways();
   return true;
}

// Also runs from the destructor, so an object deleted without being
// registered leaves no record or table slot behind; a second run finds
// nothing to do.
void NetObject::onRemove()
{
   unlinkDirty();
   while (mFirstGhostRecord)
      mFirstGhostRecord->connection->detachObject(mFirstGhostRecord);
   if (mGhostOwner)
      mGhostOwner->ghostRemoved(this);
   if (isProperlyAdded())
      Parent::onRemove();
}

// --- what subclasses supply ------------------------------------------------------------

F32 NetObject::updatePriority(CameraScopeInfo*, U32, S32 updateSkips)
{
   return F32(updateSkips) * 0.1f;
}

U32 NetObject::packUpdate(NetConnection*, U32, BitStream*)
{
   return 0;
}

void NetObject::unpackUpdate(NetConnection*, BitStream*) {}

void NetObject::queryScope(NetConnection* connection, CameraScopeInfo*)
{
   SimGroup* root = Sim::getRootGroup();
   if (!root)
      return;
   for (SimSetIterator walk(root); *walk; ++walk)
   {
      auto* object = dynamic_cast<NetObject*>(*walk);
      if (object && object->isScopeable() && !(object->mNetFlags & ScopeAlways))
         connection->markInScope(object);
   }
}

// --- dirty bits ----------------------------------------------------------------------------

void NetObject::markDirty(U32 bits)
{
   if (!mDirtyMask && bits)
   {
      mPrevDirty = nullptr;
      mNextDirty = gDirtyList;
      if (gDirtyList)
         gDirtyList->mPrevDirty = this;
      gDirtyList = this;
   }
   mDirtyMask |= bits;
}

void NetObject::unlinkDirty()
{
   if (!mDirtyMask)
      return;
   if (mPrevDirty)
      mPrevDirty->mNextDirty = mNextDirty;
   else
      gDirtyList = mNextDirty;
   if (mNextDirty)
      mNextDirty->mPrevDirty = mPrevDirty;
   mPrevDirty = mNextDirty = nullptr;
   mDirtyMask = 0;
}

void NetObject::clearMaskBits(U32 bits)
{
   if (isDeleted())
      return;
   U32 left = mDirtyMask & ~bits;
   if (mDirtyMask && !left)
      unlinkDirty();
   mDirtyMask = left;
   // A record left without bits moves to the clean run, also when it held
   // fewer bits than were cleared: the dirty run holds only non-zero masks.
   // A record whose creation is still to be sent keeps its bits: the
   // creation carries the whole state, and without bits it would never go.
   for (GhostRecord* record = mFirstGhostRecord; record; record = record->nextObjectRef)
   {
      if (record->flags & GhostRecord::NotYetGhosted)
         continue;
      U32 before = record->updateMask;
      record->updateMask &= ~bits;
      if (before && !record->updateMask)
         record->connection->ghostPushToClean(record);
   }
}

void NetObject::collapseDirtyList()
{
   while (NetObject* object = gDirtyList)
   {
      U32 bits = object->mDirtyMask;
      object->unlinkDirty();
      if (object->isDeleted())
         continue;
      for (GhostRecord* record = object->mFirstGhostRecord; record; record = record->nextObjectRef)
      {
         U32 previous = record->updateMask;
         record->updateMask |= bits;
         if (!previous && record->updateMask)
            record->connection->ghostPushToDirty(record);
      }
   }
}

// --- scope ----------------------------------------------------------------------------------

void NetObject::setScopeAlways()
{
   if (!isScopeable())
      return;
   mNetFlags |= ScopeAlways;
   if (SimSet* set = findGhostAlwaysSet())
      set->addObject(this);
   auto* clients = dynamic_cast<SimSet*>(Sim::getStandardObject("ClientGroup"));
   if (!clients)
      return;
   for (SimObject* member : *clients)
   {
      auto* connection = dynamic_cast<NetConnection*>(member);
      if (connection && connection->isScoping())
         connection->markInScope(this);
   }
}

void NetObject::clearScopeAlways()
{
   if (isGhost())
      return;
   mNetFlags &= ~U32(ScopeAlways);
   if (SimSet* set = findGhostAlwaysSet())
      set->removeObject(this);
   while (mFirstGhostRecord)
      mFirstGhostRecord->connection->detachObject(mFirstGhostRecord);
}

void NetObject::makeClientOnly()
{
   mNetFlags = (mNetFlags & ~U32(Ghostable | ScopeAlways)) | IsGhost;
}

// --- script methods -----------------------------------------------------------------------

ConsoleMethod(NetObject, setScopeAlways, void, 2, 2, "()")
{
   object->setScopeAlways();
}

namespace
{
NetConnection* findConnection(const char* text, const char* method)
{
   NetConnection* connection = nullptr;
   if (!Sim::findObject(text, connection))
      Con::errorf("NetObject::%s: Couldn't find connection %s", method, text);
   return connection;
}
} // namespace

ConsoleMethod(NetObject, scopeToClient, void, 3, 3, "(connection)")
{
   if (NetConnection* connection = findConnection(argv[2], "scopeToClient"))
      connection->setScopedByScript(object, true);
}

ConsoleMethod(NetObject, clearScopeToClient, void, 3, 3, "(connection)")
{
   if (NetConnection* connection = findConnection(argv[2], "clearScopeToClient"))
      connection->setScopedByScript(object, false);
}

ConsoleMethod(NetObject, getGhostID, S32, 2, 2, "()")
{
   return object->getNetIndex();
}
