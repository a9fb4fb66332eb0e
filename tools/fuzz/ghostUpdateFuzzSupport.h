// Shared by the fuzz targets that feed ghost updates: the bytes of one
// record's update. Op bits 0-1 of 2 and 3 start with the first update a
// host copy packs (every mask bit; the copy is deleted afterwards), and
// ops other than 2 carry the record's own bytes (after that update for 3).
#pragma once

#include "core/bitStream.h"
#include "sim/net/netConnection.h"
#include "sim/net/netObject.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Room for a host's first update; the buffer holds it and a record's 255
// bytes.
inline constexpr U32 kHostUpdateRoom = 512;
using GhostUpdateBuffer = U8[kHostUpdateRoom + 256];

// Fills buffer and returns the length of the update; makeHost makes the
// host copy (null: none) only when the op asks for one.
template <class MakeHost>
U32 composeGhostUpdate(NetConnection& connection, uint8_t op, const uint8_t* bytes, size_t length,
                       GhostUpdateBuffer& buffer, MakeHost makeHost)
{
   std::memset(buffer, 0, sizeof(buffer));
   U32 used = 0;
   if ((op & 3) >= 2)
   {
      SimObjectPtr<NetObject> host = makeHost();
      BitStream writer(buffer, S32(kHostUpdateRoom));
      if (host)
      {
         host->packUpdate(&connection, ~0u, &writer);
         host->deleteObject();
      }
      used = U32(writer.getPosition());
   }
   const U32 extra = (op & 3) == 2 ? 0 : U32(length);
   std::memcpy(buffer + used, bytes, extra);
   return used + extra;
}
