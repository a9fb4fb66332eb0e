/*
 * Keeps the numbered paths in one table per side, carries entries to clients as network events,
 * and saves and restores a table through a stream. A path gets its id from allocatePathId and its
 * content from updatePath, which passes the change on through transmitPath; transmitPaths sends a
 * whole table to one connection. On arrival an event hands its entry to receivePath of the
 * client's table. An id is nothing but an index, so both ends agree on it only while entries
 * arrive from 0 upwards without a gap.
 */
#include "sim/pathManager.h"

#include "console/console.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "core/bitStream.h"
#include "math/mMathFn.h"
#include "sim/net/netConnection.h"
#include "sim/net/netEvent.h"

PathManager* gServerPathManager = nullptr;
PathManager* gClientPathManager = nullptr;

namespace
{
// Bytes an entry and a waypoint take at least in the recorded form and in
// the event: a count can never promise more waypoints than bytes are left.
constexpr U32 kRecordedEntryBytes = 8;
constexpr U32 kRecordedWaypointBytes = 16;
// Three floats of position, four of rotation and two U32 make 12 + 16 + 8 = 36 bytes; this must
// change together with pack and unpack.
constexpr U32 kEventWaypointBytes = 36;

// Bytes left to read; 0 when the stream cannot tell.
U32 bytesLeft(Stream* stream)
{
   U32 size = stream->getStreamSize();
   U32 position = stream->getPosition();
   // The comparison keeps the unsigned subtraction from wrapping to a huge count when the position
   // is at or past the size.
   return size > position ? size - position : 0;
}

// Carries one path entry from the server's table to a client's (only in
// that direction: a client may not rewrite a playing host's table). Wire form:
//   U32 path index, flag clear paths first, U32 total time, U32 n,
//   n x (F32 position x, y, z; F32 rotation x, y, z, w; U32 ms to next;
//        U32 smoothing type)
class PathManagerEvent : public NetEvent
{
public:
   typedef NetEvent Parent;
   DECLARE_CONOBJECT(PathManagerEvent);
   // The receiving side starts from this empty event and fills it in unpack.
   PathManagerEvent() = default;
   PathManagerEvent(U32 index, bool clearFirst, const PathEntry& entry)
      : mIndex(index), mClearFirst(clearFirst), mEntry(entry)
   {
   }
   void pack(NetConnection*, BitStream* stream) override;
   void unpack(NetConnection*, BitStream* stream) override;
   void onReceived(NetConnection*) override
   {
      if (!gClientPathManager)
         Con::errorf("PathManagerEvent - no client path manager; path %u dropped", mIndex);
      else
         gClientPathManager->receivePath(mIndex, mClearFirst, mEntry);
   }

private:
   U32 mIndex = 0;
   bool mClearFirst = false;
   // A copy, not a pointer into the table: the path may change or be cleared while the event waits
   // in the queue.
   PathEntry mEntry;
};
IMPLEMENT_CO_SERVEREVENT_V1(PathManagerEvent);

void PathManagerEvent::pack(NetConnection*, BitStream* stream)
{
   stream->write(mIndex);
   stream->writeFlag(mClearFirst);
   stream->write(mEntry.totalTime);
   U32 count = mEntry.positions.size();
   stream->write(count);
   // The position count indexes all four lists, so they must be equally long. updatePath ensures
   // this; an entry restored by readState has no rotations or smoothing types and does not
   // qualify.
   for (U32 i = 0; i < count; ++i)
   {
      stream->writePoint3F(mEntry.positions[i]);
      const QuatF& rotation = mEntry.rotations[i];
      for (F32 part : {rotation.x, rotation.y, rotation.z, rotation.w})
         stream->write(part);
      stream->write(mEntry.msToNext[i]);
      stream->write(mEntry.smoothingTypes[i]);
   }
}

void PathManagerEvent::unpack(NetConnection*, BitStream* stream)
{
   U32 count = 0;
   stream->read(&mIndex);
   mClearFirst = stream->readFlag();
   stream->read(&mEntry.totalTime);
   stream->read(&count);
   // Checked before any list is sized, so a corrupt count cannot ask for a huge allocation.
   // Dividing the bytes left avoids the overflow that count * 36 could have: with 100 bytes left,
   // at most 2 waypoints pass.
   if (stream->hasError() || count > U32(stream->remainingReadBytes()) / kEventWaypointBytes)
   {
      NetConnection::setPacketError("Invalid packet.");
      return;
   }
   mEntry.positions.setSize(count);
   mEntry.rotations.setSize(count);
   mEntry.msToNext.setSize(count);
   mEntry.smoothingTypes.setSize(count);
   for (U32 i = 0; i < count; ++i)
   {
      QuatF& rotation = mEntry.rotations[i];
      stream->readPoint3F(&mEntry.positions[i]);
      for (F32* part : {&rotation.x, &rotation.y, &rotation.z, &rotation.w})
         stream->read(part);
      stream->read(&mEntry.msToNext[i]);
      stream->read(&mEntry.smoothingTypes[i]);
   }
}

// Reads one recorded entry; false when the stream runs short or a count
// promises more than it holds.
bool readRecordedEntry(Stream* stream, PathEntry* entry)
{
   U32 count = 0;
   // bytesLeft is asked last, after both reads have moved the position past the entry's header, so
   // it measures only what is left for waypoints.
   if (!stream->read(&entry->totalTime) || !stream->read(&count) ||
       count > bytesLeft(stream) / kRecordedWaypointBytes)
      return false;
   entry->positions.setSize(count);
   entry->msToNext.setSize(count);
   for (U32 i = 0; i < count; ++i)
      if (!stream->readPoint3F(&entry->positions[i]) || !stream->read(&entry->msToNext[i]))
         return false;
   return true;
}
} // namespace

// --- the two instances -----------------------------------------------------------------

PathManager::PathManager(bool isServer) : mIsServer(isServer) {}

PathManager::~PathManager() = default;

void PathManager::init()
{
   // Each pointer is tested on its own, so a repeated call keeps the existing tables and their
   // paths.
   if (!gServerPathManager)
      gServerPathManager = new PathManager(true);
   if (!gClientPathManager)
      gClientPathManager = new PathManager(false);
}

void PathManager::shutdown()
{
   delete gServerPathManager;
   delete gClientPathManager;
   gServerPathManager = gClientPathManager = nullptr;
}

bool PathManager::isInitialized()
{
   return gServerPathManager != nullptr;
}

// --- the table ---------------------------------------------------------------------------

const PathEntry* PathManager::getPath(U32 id) const
{
   // The pointer leads into the table itself, so it must not be kept across a call that adds or
   // clears paths.
   return id < mPaths.size() ? &mPaths[id] : nullptr;
}

U32 PathManager::allocatePathId()
{
   mPaths.increment();
   return mPaths.size() - 1;
}

void PathManager::updatePath(U32 id, const Vector<Point3F>& positions,
                             const Vector<QuatF>& rotations, const Vector<U32>& msToNext,
                             const Vector<U32>& smoothingTypes)
{
   U32 count = positions.size();
   // All lengths are compared before the first assignment, so a refused call leaves the old entry
   // whole.
   if (id >= mPaths.size() || rotations.size() != count || msToNext.size() != count ||
       smoothingTypes.size() != count)
   {
      Con::errorf("PathManager::updatePath - bad path %u or lists of unequal length", id);
      return;
   }
   PathEntry& entry = mPaths[id];
   entry.positions = positions;
   entry.rotations = rotations;
   entry.msToNext = msToNext;
   entry.smoothingTypes = smoothingTypes;
   // Summed afresh on every update: times of 1000, 500 and 0 ms give 1500.
   entry.totalTime = 0;
   for (U32 time : msToNext)
      entry.totalTime += time;
   transmitPath(id);
}

void PathManager::clearPaths()
{
   // Ids start again at 0 afterwards, so an id handed out earlier is unknown or names a different
   // path. Nothing is sent to clients.
   mPaths.clear();
}

U32 PathManager::getPathTotalTime(U32 id) const
{
   const PathEntry* entry = getPath(id);
   return entry ? entry->totalTime : 0;
}

U32 PathManager::getPathTimeBits(U32 id) const
{
   // A total of 1500 ms lies between 1024 and 2047 and needs 11 bits.
   return U32(bitWidth(getPathTotalTime(id)));
}

bool PathManager::receivePath(U32 index, bool clearFirst, const PathEntry& entry)
{
   if (clearFirst)
      mPaths.clear();
   // A table of 3 paths takes indices 0 to 2 as replacements and 3 as an addition; 4 would leave a
   // gap and is refused. After clearFirst only index 0 fits.
   if (index > mPaths.size())
   {
      Con::errorf("PathManager - path %u does not fit a table of %u paths", index, mPaths.size());
      return false;
   }
   if (index == mPaths.size())
      mPaths.push_back(entry);
   else
      mPaths[index] = entry;
   return true;
}

// --- sending -----------------------------------------------------------------------------------

void PathManager::transmitPaths(NetConnection* connection)
{
   // Rising order lets each entry land at the end of the peer's table, which entry 0 has just
   // emptied. An empty table queues no event, so the peer's table then stays as it is.
   for (U32 i = 0; i < mPaths.size(); ++i)
      connection->queueEvent(new PathManagerEvent(i, i == 0, mPaths[i]));
}

void PathManager::transmitPath(U32 id)
{
   auto* clients = dynamic_cast<SimSet*>(Sim::getStandardObject("ClientGroup"));
   if (!clients || id >= mPaths.size())
      return;
   for (SimObject* member : *clients)
   {
      auto* connection = dynamic_cast<NetConnection*>(member);
      // A connection that has not been sent the table is passed over, as its client could lack the
      // lower indices and refuse this one.
      if (connection && connection->getPathsTransmitted())
         connection->queueEvent(new PathManagerEvent(id, false, mPaths[id]));
   }
}

// --- the recorded form ---------------------------------------------------------------------

bool PathManager::dumpState(Stream* stream) const
{
   bool written = stream->write(mPaths.size());
   for (const PathEntry& entry : mPaths)
   {
      written = written && stream->write(entry.totalTime) && stream->write(entry.positions.size());
      for (U32 i = 0; i < entry.positions.size(); ++i)
      {
         // A missing time is written as 0, so that each waypoint still takes the 16 bytes
         // readState counts on.
         U32 msToNext = i < entry.msToNext.size() ? entry.msToNext[i] : 0;
         written = written && stream->writePoint3F(entry.positions[i]) && stream->write(msToNext);
      }
   }
   return written;
}

bool PathManager::readState(Stream* stream)
{
   mPaths.clear();
   U32 count = 0;
   // With 40 bytes left at most 5 entries pass. Where bytesLeft answers 0, only a table of no
   // entries can be read.
   bool good = stream->read(&count) && count <= bytesLeft(stream) / kRecordedEntryBytes;
   if (good)
      mPaths.setSize(count);
   for (U32 i = 0; good && i < count; ++i)
      good = readRecordedEntry(stream, &mPaths[i]);
   if (good)
      return true;
   Con::errorf("PathManager::readState - the recorded path table is cut short or corrupt");
   // Drops the entries read before the failure, so callers never see half a table.
   mPaths.clear();
   return false;
}

// --- script functions ---------------------------------------------------------------------------

ConsoleFunction(clearServerPaths, void, 1, 1, "()")
{
   // Scripts may call this before init or after shutdown, when there is no table to clear.
   if (gServerPathManager)
      gServerPathManager->clearPaths();
}

ConsoleFunction(clearClientPaths, void, 1, 1, "()")
{
   if (gClientPathManager)
      gClientPathManager->clearPaths();
}
