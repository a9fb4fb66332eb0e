// MissionArea: the playable rectangle, its ghosts and the process-wide copies.
#include "game/objects/missionArea.h"

#include "console/consoleTypes.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "core/bitStream.h"
#include "math/mathTypes.h"

#include <cstdio>
#include <cstdlib>

// Fields are filled in straight through their offsets, so onAdd passes the area and the flight
// floor through their setters, which refresh the shared copies and, on the server, mark the update
// bit. packUpdate then sends the whole record, and unpackUpdate on the client runs what it read
// through the same setters. The two ceiling values have no shared copy and travel along with the
// rest.
IMPLEMENT_CO_NETOBJECT_V1(MissionArea);

// Position and extent, not two corners: the square runs from 768 to 768 + 512 = 1280 on both axes.
const RectI MissionArea::DefaultArea(768, 768, 512, 512);
// Keep this below DefaultArea: statics in one file are initialised in the order of their
// definitions, and this one copies the other.
RectI MissionArea::smMissionArea = MissionArea::DefaultArea;
F32 MissionArea::smFlightFloor = 0.0f;

MissionArea::MissionArea()
{
   mNetFlags |= ScopeAlways | Ghostable;
}

void MissionArea::registerFields()
{
   Parent::registerFields();
   addGroup("Dimensions");
   addField("area", TypeRectI, Offset(mArea, MissionArea));
   addField("flightCeiling", TypeF32, Offset(mFlightCeiling, MissionArea));
   addField("flightCeilingRange", TypeF32, Offset(mFlightCeilingRange, MissionArea));
   addField("flightFloor", TypeF32, Offset(mFlightFloor, MissionArea));
   endGroup("Dimensions");
}

MissionArea* MissionArea::getServerObject()
{
   // dynamic_cast passes null through, so a missing set and an object of another type both end in
   // the null return.
   auto* set = dynamic_cast<SimSet*>(Sim::findObject("GhostAlwaysSet"));
   if (!set)
      return nullptr;
   for (SimObject* object : *set)
      if (auto* area = dynamic_cast<MissionArea*>(object))
         return area;
   return nullptr;
}

bool MissionArea::onAdd()
{
   // Ghosts skip the search: where server and client share a process, it would find the server's
   // own area and refuse its ghost.
   if (!isGhost() && getServerObject())
   {
      Con::errorf("MissionArea::onAdd - MissionArea already instantiated!");
      return false;
   }
   if (!Parent::onAdd())
      return false;
   // Handing each member to its own setter is not a no-op: it publishes values that were written
   // directly into the fields.
   setFlightFloor(mFlightFloor);
   setArea(mArea);
   return true;
}

void MissionArea::setArea(const RectI& area)
{
   smMissionArea = area;
   mArea = area;
   // A ghost only stores the value; sending is the server's part.
   if (!isGhost())
      markDirty(UpdateMask);
}

void MissionArea::setFlightFloor(F32 floor)
{
   smFlightFloor = floor;
   mFlightFloor = floor;
   if (!isGhost())
      markDirty(UpdateMask);
}

U32 MissionArea::packUpdate(NetConnection*, U32 mask, BitStream* stream)
{
   if (stream->writeFlag(mask & UpdateMask))
   {
      stream->write(mArea.point.x);
      stream->write(mArea.point.y);
      stream->write(mArea.extent.x);
      stream->write(mArea.extent.y);
      stream->write(mFlightCeiling);
      stream->write(mFlightCeilingRange);
      stream->write(mFlightFloor);
   }
   return 0;
}

void MissionArea::unpackUpdate(NetConnection*, BitStream* stream)
{
   if (!stream->readFlag())
      return;
   // Area and floor go through locals so that the setters update member and shared copy together.
   // The order of reads must match packUpdate.
   RectI area;
   F32 floor = 0.0f;
   stream->read(&area.point.x);
   stream->read(&area.point.y);
   stream->read(&area.extent.x);
   stream->read(&area.extent.y);
   stream->read(&mFlightCeiling);
   stream->read(&mFlightCeilingRange);
   stream->read(&floor);
   setArea(area);
   setFlightFloor(floor);
}

ConsoleMethod(MissionArea, setArea, void, 6, 6, "(x, y, width, height)")
{
   if (object->isGhost())
   {
      Con::errorf("MissionArea::cSetArea - cannot alter client object!");
      return;
   }
   // The count of 6 includes the method name and the object, so the numbers start at argv[2]. Text
   // that is no number becomes 0.
   object->setArea(RectI(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])));
}

// Every call writes the one shared buffer: a result stays valid only until
// the next call.
ConsoleMethod(MissionArea, getArea, const char*, 2, 2, "()")
{
   // Exactly enough: four integers of up to 11 characters, three spaces and the terminator make
   // 48.
   static char buffer[48];
   const RectI& area = object->getArea();
   std::snprintf(buffer, sizeof(buffer), "%d %d %d %d", area.point.x, area.point.y, area.extent.x,
                 area.extent.y);
   return buffer;
}
