// PathManager: the numbered mission paths of the server and of the client.
// The server turns each mission path into a path entry (positions,
// rotations, times) whose id is its index in the server table, and sends the
// entries to its clients as PathManagerEvents; each client keeps what it
// received in the client table, which a connection's recording also stores.
//
// Two instances live for the whole program, made by init and deleted by
// shutdown (harmless twice): gServerPathManager and gClientPathManager, null
// outside that span. Main thread only.
//
// Recorded form of a table (dumpState / readState), little-endian:
//
//   U32 number of entries
//   per entry: U32 total time (ms), U32 number of waypoints n,
//              n x (F32 position x, y, z; U32 ms to next)
//
// An entry restored from a recording has positions and times only.
#pragma once

#include "core/vector.h"
#include "math/mPoint.h"
#include "math/mQuat.h"

class NetConnection;
class Stream;

// One path: the four lists have one element per marker (a restored entry
// has no rotations or smoothing types).
struct PathEntry
{
   U32 totalTime = 0; // the sum of the times to next (ms)
   Vector<Point3F> positions;
   Vector<QuatF> rotations;
   Vector<U32> smoothingTypes;
   Vector<U32> msToNext;
};

class PathManager
{
public:
   explicit PathManager(bool isServer);
   ~PathManager();
   PathManager(const PathManager&) = delete;
   PathManager& operator=(const PathManager&) = delete;

   // Create and destroy the server and client path managers.
   static void init();
   static void shutdown();
   static bool isInitialized();

   bool isServer() const { return mIsServer; }
   U32 getPathCount() const { return mPaths.size(); }
   // The entry of id, or null for an id that is not in the table.
   const PathEntry* getPath(U32 id) const;

   // Appends an empty entry; its index is the new path's id.
   U32 allocatePathId();
   // Replaces the entry's lists (all of one length), sets its total time to
   // the sum of the times to next and sends it to every connection that
   // holds the whole table. An unknown id is an error and changes nothing.
   void updatePath(U32 id, const Vector<Point3F>& positions, const Vector<QuatF>& rotations,
                   const Vector<U32>& msToNext, const Vector<U32>& smoothingTypes);
   // Queues one event per entry on the connection, in order; the first
   // clears the peer's table.
   void transmitPaths(NetConnection* connection);
   // Sends entry id to every member of "ClientGroup" that is a connection
   // holding the whole table.
   void transmitPath(U32 id);
   void clearPaths();
   // 0 for an unknown id.
   U32 getPathTotalTime(U32 id) const;
   // The bits a time on the path needs: 1 for 0, else floorLog2(total) + 1.
   U32 getPathTimeBits(U32 id) const;

   // The recorded form above. readState empties the table first and checks
   // every count against the bytes left; on a short or bad stream it prints
   // an error, leaves the table empty and answers false.
   bool dumpState(Stream* stream) const;
   bool readState(Stream* stream);

   // The receiving side of a PathManagerEvent: clearFirst empties the table;
   // index == count appends, a smaller index replaces; a larger index does
   // not fit the table and is refused with an error (false).
   bool receivePath(U32 index, bool clearFirst, const PathEntry& entry);

private:
   Vector<PathEntry> mPaths;
   bool mIsServer;
};

extern PathManager* gServerPathManager;
extern PathManager* gClientPathManager;
