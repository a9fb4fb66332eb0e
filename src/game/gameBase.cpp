// GameBase and GameBaseData: datablocks and namespaces, the tick links and
// order, the controlling connection, the ghost update and priority, and the
// script methods.
#include "game/gameBase.h"

#include "console/consoleInternal.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/gameProcess.h"
#include "platform/platformString.h"
#include "sim/net/netConnection.h"

#include <cmath>

// Ties game objects to their datablocks, keeps them linked into the tick list of their side and
// replicates scale and datablock to the ghosts. A datablock set before registration is only
// stored, and onAdd completes the assignment on the server; a ghost gets its block through
// unpackUpdate. mDataBlock is the pointer in use, while mWatchedDataBlock is the one whose
// deletion is being watched and whose user count is held, and watchDataBlock brings the two
// together. Script callbacks may delete the object, so code that goes on after one checks a safe
// pointer first.
IMPLEMENT_CO_DATABLOCK_V1(GameBaseData);
IMPLEMENT_CO_NETOBJECT_V1(GameBase);

ConsoleDataBlockPtrType(TypeGameBaseDataPtr, GameBaseData);

// --- GameBaseData ----------------------------------------------------------------------------

void GameBaseData::registerFields()
{
   Parent::registerFields();
   addField("category", TypeString, Offset(category, GameBaseData));
   addField("className", TypeString, Offset(className, GameBaseData));
}

// A named datablock's script calls reach its own functions, then those of
// className, then those of its engine class.
bool GameBaseData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   AbstractClassRep* rep = getClassRep();
   const char* name = getName();
   Namespace* classNs = rep ? rep->getNameSpace() : nullptr;
   if (name && *name && classNs)
   {
      // A className equal to the engine class, ignoring case, counts as none, since linking it
      // would make a namespace its own parent.
      const bool ownClass = className && *className && strCompareNoCase(className, classNs->mName);
      if (ownClass)
      {
         // Links run from parent to child. With engine class PlayerData, className Armor and name
         // LightArmor, a call looks in LightArmor, then Armor, then PlayerData. The object takes
         // its namespace only if both links succeed.
         if (Con::linkNamespaces(classNs->mName, className) && Con::linkNamespaces(className, name))
            setNamespace(Con::lookupNamespace(name));
      }
      else if (Con::linkNamespaces(classNs->mName, name))
         setNamespace(Con::lookupNamespace(name));
   }
   // Blocks that gave no className report their engine class from here on.
   if ((!className || !*className) && rep)
      className = StringTable::insert(rep->getClassName());
   return true;
}

bool GameBaseData::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   // Cleared only after the parent's preload succeeds, so a block marked by unpackData stays
   // marked when that fails.
   receivedOverNetwork = false;
   return true;
}

void GameBaseData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   receivedOverNetwork = true;
}

// --- GameBase: life cycle ------------------------------------------------------------------------

GameBase::GameBase() : mTickNext(this), mTickPrev(this)
{
   // The tick links start out pointing at the object itself, a ring of one, so tickUnlink needs no
   // null checks even for an object that never joined a list.
   mTypeMask |= GameBaseObjectType;
   mNetFlags |= Ghostable;
}

GameBase::~GameBase()
{
   tickUnlink();
   clearTickAfter();
   // Gives back the user count held on the datablock, besides ending the watch.
   watchDataBlock(nullptr);
}

void GameBase::registerFields()
{
   Parent::registerFields();
   addGroup("Misc");
   addField("nameTag", TypeString, Offset(mNameTag, GameBase));
   addField("dataBlock", TypeGameBaseDataPtr, Offset(mDataBlock, GameBase));
   endGroup("Misc");
}

// The list the object is in, else the one of its side.
GameTickList* GameBase::homeTickList() const
{
   if (mTickList)
      return mTickList;
   return isGhost() ? &getClientTickList() : &getServerTickList();
}

bool GameBase::onAdd()
{
   // An object without a datablock is refused, so one must be set before registration.
   if (!Parent::onAdd() || !mDataBlock)
      return false;
   // Before registration setDataBlock merely stores the pointer, so the server assigns it properly
   // here; a ghost already went through assignDataBlock when its update was read.
   if (!isGhost() && !assignDataBlock(mDataBlock))
      return false;
   (isGhost() ? getClientTickList() : getServerTickList()).addObject(this);
   return true;
}

void GameBase::onRemove()
{
   tickUnlink();
   Parent::onRemove();
}

void GameBase::afterFieldEdit()
{
   Parent::afterFieldEdit();
   markDirty(ExtendedInfoMask);
}

// --- datablock ----------------------------------------------------------------------------------

// A "dataBlock" field assignment writes the pointer directly: the delete
// notification follows it, so the pointer never outlives its datablock.
void GameBase::onFieldChanged(StringTableEntry fieldName)
{
   Parent::onFieldChanged(fieldName);
   // This runs for every field, so the comparison keeps unrelated assignments from touching the
   // watch.
   if (mDataBlock != mWatchedDataBlock)
      watchDataBlock(mDataBlock);
}

void GameBase::watchDataBlock(GameBaseData* dataBlock)
{
   if (mWatchedDataBlock == dataBlock)
      return;
   // The old block loses its user before watchLink, while mWatchedDataBlock still names it; the
   // new one gains its user afterwards.
   if (mWatchedDataBlock)
      --mWatchedDataBlock->mUserCount;
   watchLink(mWatchedDataBlock, dataBlock);
   if (dataBlock)
      ++dataBlock->mUserCount;
}

void GameBase::onObjectDeleted(SimObject* object)
{
   // No user count is given back, as the block holding it is going away. mDataBlock is compared
   // separately because a field write may already have pointed it at another block.
   if (object == mWatchedDataBlock)
   {
      mWatchedDataBlock = nullptr;
      if (mDataBlock == object)
         mDataBlock = nullptr;
   }
   Parent::onObjectDeleted(object);
}

bool GameBase::setDataBlock(GameBaseData* dataBlock)
{
   // Setting the same block again succeeds without marking anything dirty. Clearing a block on a
   // registered object goes through assignDataBlock and returns false, whereas before registration
   // null is accepted and onAdd refuses the object later.
   if (isGhost() || isProperlyAdded())
      return mDataBlock == dataBlock || assignDataBlock(dataBlock);
   mDataBlock = dataBlock;
   watchDataBlock(dataBlock);
   return true;
}

bool GameBase::assignDataBlock(GameBaseData* dataBlock)
{
   mDataBlock = dataBlock;
   watchDataBlock(dataBlock);
   // Null is stored and the old block released, but nothing is marked dirty: packUpdate has no
   // form for sending an absent datablock.
   if (!dataBlock)
      return false;
   markDirty(DataBlockMask);
   return true;
}

void GameBase::callDataBlock(const char* callback)
{
   // Datablock callbacks run on the server only and receive the object's id as their argument.
   if (!isGhost() && mDataBlock)
      Con::executefObject(mDataBlock, 2, callback, getIdString());
}

void GameBase::notifyAdd()
{
   callDataBlock("onAdd");
}

bool GameBase::notifyNewDataBlock()
{
   // The callback may delete this object; false tells the caller so, and no member may be used
   // after that.
   SimObjectPtr<GameBase> self(this);
   callDataBlock("onNewDataBlock");
   return self.getObject() != nullptr;
}

void GameBase::notifyRemove()
{
   callDataBlock("onRemove");
}

// --- what subclasses supply ------------------------------------------------------------------

void GameBase::simulateTick(const MoveRecord*)
{
   mBlendFraction = 0.0f;
}

void GameBase::blendTick(F32 fraction)
{
   mBlendFraction = fraction;
}

void GameBase::advanceFrame(F32) {}
void GameBase::writeControlData(NetConnection*, BitStream*) {}
void GameBase::readControlData(NetConnection*, BitStream*) {}

U32 GameBase::getControlDataChecksum(NetConnection*)
{
   return 0;
}

NetConnection* GameBase::getControllingConnection() const
{
   return mControllingConnection;
}

// The scripts may delete the object: nothing of it is touched after that.
void GameBase::setControllingConnection(NetConnection* connection)
{
   SimObjectPtr<GameBase> self(this);
   if (isGhost())
   {
      if (mControllingConnection)
         Con::executefObject(this, 2, "setControl", "0");
      // The release call above may already have deleted the object, so self is tested again.
      // Changing from one connection to another calls setControl with 0 and then with 1.
      if (self && connection)
         Con::executefObject(this, 2, "setControl", "1");
   }
   if (!self)
      return;
   // The member changes only after the scripts have run, so during setControl
   // getControllingConnection still gives the old connection.
   mControllingConnection = connection;
   markDirty(ControlMask);
}

// --- tick order ------------------------------------------------------------------------------

void GameBase::tickLinkBefore(GameBase* next)
{
   // Inserts this object in front of next in a circular list: A, B becomes A, X, B when X links
   // before B. It must not be linked elsewhere, or its former neighbours would keep pointing at
   // it.
   mTickNext = next;
   mTickPrev = next->mTickPrev;
   mTickPrev->mTickNext = this;
   next->mTickPrev = this;
}

void GameBase::tickUnlink()
{
   // On an object linked only to itself these writes change nothing, so onRemove and the
   // destructor can both call this.
   mTickPrev->mTickNext = mTickNext;
   mTickNext->mTickPrev = mTickPrev;
   mTickNext = mTickPrev = this;
   mTickList = nullptr;
}

void GameBase::setTickAfter(GameBase* other)
{
   mTickAfterObject = other;
   // Two objects cannot wait for each other, and the newer request wins: if B ticks after A and A
   // is then set after B, B's link is cleared. Passing the object itself ends with no link.
   if (other && other->mTickAfterObject.getObject() == this)
      other->clearTickAfter();
   homeTickList()->markNeedsSort();
}

void GameBase::clearTickAfter()
{
   mTickAfterObject = nullptr;
}

// --- network ---------------------------------------------------------------------------------

// Weights: being in view counts most, then nearness and crossing motion,
// then waiting and the kind of object.
F32 GameBase::updatePriority(CameraScopeInfo* camera, U32, S32 updateSkips)
{
   Point3F toObject = getBoxCenter() - camera->pos;
   F32 distance = toObject.len();
   // Avoids a division by zero when the camera sits exactly at the box centre.
   if (distance == 0.0f)
      distance = 0.001f;
   toObject *= 1.0f / distance;

   // Falls off linearly: at 250 of a visible distance of 1000 the weight is 0.75, and from 1000 on
   // it is 0.
   const F32 distanceWeight =
       distance < camera->visibleDistance ? 1.0f - distance / camera->visibleDistance : 0.0f;
   const bool inView = mDot(toObject, camera->orientation) > camera->cosFov;
   const F32 viewWeight = inView ? 1.0f : 0.0f;

   const Point3F velocity = getVelocity();
   F32 velocityWeight = 0.0f;
   const F32 reach = camera->fov * camera->visibleDistance;
   if (inView && reach > 0.0f)
      velocityWeight =
          std::min(1.0f, mCross(camera->orientation, velocity).len() * camera->fov / reach);

   F32 interestWeight = 0.0f;
   const U32 type = getType();
   if (type & PlayerObjectType)
      interestWeight = 0.75f;
   else if (type & ProjectileObjectType)
   {
      // toObject points away from the camera, so the negated dot product is positive for a
      // projectile coming closer. At speed 10 head-on the weight is 0.3 + 2 = 2.3; it has no upper
      // limit.
      const F32 approach = -mDot(toObject, velocity);
      interestWeight = 0.3f + (approach > 0.0f ? 0.2f * approach : 0.0f);
   }
   else if (type & ItemObjectType)
      interestWeight = 0.25f;

   // Grows without limit so that a waiting object gets its turn: ten skipped updates add 0.2 x 5 =
   // 1, as much as being in view.
   const F32 skipWeight = F32(updateSkips) * 0.5f;
   return 1.0f * viewWeight + 0.4f * distanceWeight + 0.4f * velocityWeight + 0.2f * skipWeight +
          0.2f * interestWeight;
}

U32 GameBase::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & ScaleMask))
      stream->writePoint3F(mObjScale);
   // The flag is also false when there is no datablock, so the reader never expects an id that was
   // not written.
   if (stream->writeFlag((mask & DataBlockMask) && mDataBlock))
      stream->writeInt(S32(mDataBlock->getId() - SimDataBlock::FirstId), DataBlockIdBits);
   return remaining;
}

namespace
{
bool isFinite(const Point3F& p)
{
   return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

constexpr const char* kBadUpdate = "Invalid packet GameBase::unpackUpdate()";
} // namespace

// A scale that is not finite would put the object's boxes out of every
// bin: the packet is refused like a bad datablock.
void GameBase::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
   {
      Point3F scale;
      if (stream->readPoint3F(&scale))
      {
         if (!isFinite(scale))
         {
            NetConnection::setPacketError(kBadUpdate);
            return;
         }
         setScale(scale);
      }
   }
   if (!stream->readFlag())
      return;
   const U32 id = U32(stream->readInt(DataBlockIdBits)) + SimDataBlock::FirstId;
   // After a read error the id means nothing, so no lookup is made with it.
   if (stream->hasError())
      return;
   GameBaseData* dataBlock = dynamic_cast<GameBaseData*>(Sim::findObject(id));
   // An unknown id and an object of another type both give null here, and the packet is refused,
   // as it is when setDataBlock fails.
   if (!dataBlock || !setDataBlock(dataBlock))
      NetConnection::setPacketError(kBadUpdate);
}

// --- script methods --------------------------------------------------------------------------

ConsoleMethod(GameBase, getDataBlock, S32, 2, 2, "() the datablock's id, 0 for none")
{
   return object->getDataBlock() ? S32(object->getDataBlock()->getId()) : 0;
}

ConsoleMethod(GameBase, setDataBlock, bool, 3, 3, "(dataBlock)")
{
   GameBaseData* dataBlock = nullptr;
   // On failure the object keeps its present datablock, and the script gets false.
   if (!Sim::findObject(argv[2], dataBlock))
   {
      Con::errorf("Could not find data block \"%s\"", argv[2]);
      return false;
   }
   return object->setDataBlock(dataBlock);
}
