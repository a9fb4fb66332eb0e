// Decoding pictures ahead. A script names pictures the next screens show
// (`preloadBitmap("vexa/client/gui/main_menu/title_screen/title_background")`)
// before slow work that does not need them, such as opening the window: each
// picture's file is read at once on the main thread and decoded on a worker.
// When the picture is then loaded through the resource manager, the decoded
// bitmap is taken (waiting for its worker if need be) instead of decoding the
// file again. A picture whose decoding fails is decoded again on the usual
// path, which reports the fault; one never loaded is freed at exit.
//
// Only PNG files are decoded ahead (the reader runs quietly and without the
// main thread's frame-temporary memory). All calls are the main thread's.
#pragma once

#include "platform/types.h"

class ResourceObject;
class ResourceInstance;

namespace BitmapPreload
{
// Pictures decoding or decoded and not yet taken, at most.
constexpr U32 MaxPending = 16;
// Bytes of one picture's file, at most.
constexpr U32 MaxFileBytes = 16 << 20;

// Starts decoding the file loading the base name would read first. False
// (nothing started) when there is no such file, it is not a PNG file, it is
// already pending, or the limits above are reached.
bool start(const char* basePath);
// The decoded picture of the entry, taken out of the pending ones, or null
// when none was started for it or its decoding failed. The caller owns it.
ResourceInstance* take(ResourceObject* entry);
// Waits for every worker and frees what was not taken.
void discardAll();
U32 getPendingCount();
} // namespace BitmapPreload
