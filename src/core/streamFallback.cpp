// Stand-ins for Stream's two out-of-line string functions, for a build that
// has the Stream interface but not yet the concrete streams. Stream's vtable
// and type information are emitted with the first of them, so without these no
// code that calls through a Stream (or checks its type) links. They are weak:
// the real definitions replace them once linked.
#include "core/stream.h"

__attribute__((weak)) void Stream::readString(char buffer[256])
{
   buffer[0] = 0;
   setStatus(IllegalCall);
}

__attribute__((weak)) void Stream::writeString(const char*, S32)
{
   setStatus(IllegalCall);
}
