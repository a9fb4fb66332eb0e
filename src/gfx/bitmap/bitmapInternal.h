// Helpers shared by the bitmap file readers of this folder.
#pragma once

#include "core/stream.h"

namespace BitmapIO
{
// Bytes between the stream's position and its end.
inline U32 bytesLeft(Stream& stream)
{
   U32 size = stream.getStreamSize(), at = stream.getPosition();
   return at < size ? size - at : 0;
}
} // namespace BitmapIO
