// MissionArea: the one rectangle that bounds a mission's playable area, with
// its flight limits. There is at most one per server (a second fails to
// add); it is ghosted to every client (scope always), and the area and the
// flight floor are also kept in process-wide copies that the game's map,
// path finding and assembly code read. Both the server object and its
// ghosts write the copies (when added, and on every change or update).
//
// Update (bit 0): flag; then the area as four 32-bit integers (x, y, width,
// height) and flightCeiling, flightCeilingRange, flightFloor as 32-bit
// floats. Main thread only.
#pragma once

#include "math/mRect.h"
#include "sim/net/netObject.h"

class MissionArea : public NetObject
{
public:
   typedef NetObject Parent;
   DECLARE_CONOBJECT(MissionArea);
   static void registerFields();

   static constexpr U32 UpdateMask = 1;
   static const RectI DefaultArea;

   MissionArea();

   bool onAdd() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   // Also the process-wide copy; a server object sends the change.
   void setArea(const RectI& area);
   void setFlightFloor(F32 floor);
   const RectI& getArea() const { return mArea; }
   F32 getFlightFloor() const { return mFlightFloor; }
   F32 getFlightCeiling() const { return mFlightCeiling; }
   F32 getFlightCeilingRange() const { return mFlightCeilingRange; }

   // The server's mission area (the first in "GhostAlwaysSet"), or null.
   static MissionArea* getServerObject();
   // The process-wide copies.
   static const RectI& getGlobalArea() { return smMissionArea; }
   static F32 getGlobalFlightFloor() { return smFlightFloor; }
   // Views without a mission (the lobby's islands) set the copy alone.
   static void setGlobalArea(const RectI& area) { smMissionArea = area; }

private:
   RectI mArea = DefaultArea;
   F32 mFlightCeiling = 2000.0f;
   F32 mFlightCeilingRange = 50.0f;
   F32 mFlightFloor = 0.0f;

   static RectI smMissionArea;
   static F32 smFlightFloor;
};
