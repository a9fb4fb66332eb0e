// The engine's CRC-32: the standard reflected CRC-32 (polynomial 0xEDB88320)
// without the final inversion. Callers start from InitialCRCValue (all bits
// set) and keep the result as it comes out, so a value is the complement of the
// usually published CRC-32 of the same bytes. Resources and chunk data are
// fingerprinted with it. Safe on any thread.
#pragma once

#include "platform/types.h"

class Stream;

constexpr U32 InitialCRCValue = 0xFFFFFFFFu;

// Continues crc over length bytes of data.
U32 calculateCRC(const void* data, U32 length, U32 crc = InitialCRCValue);

// Continues crc over the whole stream, from position 0 to its size, and moves
// the stream back to position 0. When a read fails, the result covers the
// bytes before the failed block and the stream's status tells why; a stream
// that cannot move to 0 is not read and crc comes back unchanged.
U32 calculateCRCStream(Stream& stream, U32 crc = InitialCRCValue);
