// ActionDataMessage: base of the parts that match messages carry, one part
// per message: the game server's match updates (matchUpdateMessage.h) and
// the client's match states (matchStateMessage.h). A part that only arrives
// reads; one that is only sent writes and reports its size figure.
//
// Threads: a received part is read on the connection's reader thread and
// must touch nothing but itself there. What needs the main thread (what it
// read that belongs to the simulation, such as action points and precaution
// results, and names looked up in the match) it does in completeOnMainThread,
// which the controller calls before the match sees the part.
//
// U32FieldsPart<N> is the common shape of a part made of N u32 fields; the
// named part classes derive from it so that a match can tell them apart.
#pragma once

#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/wire/networkStream.h"

#include <array>

namespace Thaumarchs::GameServer
{
class Match;

class ActionDataMessage
{
public:
   virtual ~ActionDataMessage() = default;
   virtual void pack(BufferStream&) const {}
   virtual void unpack(NetworkStream&) {}
   // The body's byte count as the part reports it; the framing does not use it.
   virtual U32 getSizeFigure() const { return 0; }
   // Main thread, once, after unpack: registers what the part read with the
   // simulation and resolves what it names in the current match (null
   // without one). A record the simulation refuses is deleted and the part
   // holds none in its place.
   virtual void completeOnMainThread(const Match*) {}
};

// N u32 fields, written and read in order.
template <size_t N>
class U32FieldsPart : public ActionDataMessage
{
public:
   U32FieldsPart() = default;
   template <class... Values>
   explicit U32FieldsPart(Values... values) : mFields{U32(values)...}
   {
      static_assert(sizeof...(Values) == N, "one value per field");
   }

   void pack(BufferStream& body) const override
   {
      for (U32 field : mFields)
         body.writeU32(field);
   }
   void unpack(NetworkStream& stream) override
   {
      for (U32& field : mFields)
         field = stream.readU32();
   }
   U32 getSizeFigure() const override { return U32(4 * N); }

   U32 getField(size_t index) const { return mFields[index]; }

protected:
   std::array<U32, N> mFields{};
};

// A part without a body: the kind alone is the news.
class EmptyPart : public ActionDataMessage
{
};
} // namespace Thaumarchs::GameServer
