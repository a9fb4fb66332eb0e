// Weak stand-ins for Stream's out-of-line virtual members, which are defined
// with the concrete streams. Stream's vtable and type information are emitted
// with the first of them, so without a definition nothing that uses a Stream
// links. The real definitions take precedence wherever they are linked in;
// once they are part of the engine this file can go.
#include "core/stream.h"

__attribute__((weak)) void Stream::readString(char buffer[256])
{
   buffer[0] = 0;
}

__attribute__((weak)) void Stream::writeString(const char*, S32) {}
