// lxShadowTextureCache: the process-wide store of shadow textures. Shadow
// projectors take a texture of the size and format they need and give it
// back when they change size or go away; a given-back texture waits in its
// bucket for the next projector that asks for the same kind, and is freed
// once it has waited 30 seconds. Buckets are keyed by the CRC-32 of
// (width, height, format); the root bucket, key 0, always exists and holds
// nothing.
//
// A shadow texture is a region of a shared atlas page, not a texture of its
// own: a frame's shadows are drawn into, and sampled from, a few large
// render targets, so that the driver is not made to finish its work once
// for every shadow (a software rasteriser flushes whenever a draw samples a
// texture drawn since its last flush). A page serves one format and one
// cell size (the region's larger side rounded up to a power of two) and
// holds 8 x 8 cells, up to a side of kPageSide (more cells of small sizes),
// or one cell larger than that. A region sits at its cell's top-left
// corner; a page is freed with its last region.
//
// Ownership: a region is held either by one projector's handle
// (lxShadowTextureHandle) or by its bucket's cached list, never both; the
// handle's texture keeps the page alive. Main thread only; the timers read
// Platform::getTickCount.
#pragma once

#include "core/vector.h"
#include "gfx/gfxEnums.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "math/mRect.h"

class GFXTextureProfile;

// The shadow textures' and the shared depth target's profiles (defined with
// the lighting kit's other render targets, lxDRLSystem.cpp).
extern GFXTextureProfile ShadowTargetTextureProfile;
extern GFXTextureProfile ShadowZTargetTextureProfile;

// A texture slot of a projector: the atlas page, the region of it that is
// the shadow's texture (in texels, top-left origin) and the bucket it came
// from (0: not from the cache).
struct lxShadowTextureHandle
{
   GFXTexHandle texture;
   RectI region;
   U32 key = 0;
};

namespace lxShadowTextureCache
{
// The largest side of an atlas page of several cells: 64 regions of
// 128 x 128, or 256 of 32 x 32.
constexpr U32 kPageSide = 1024;
// The side of the page a region of that size lies on.
U32 pageSideFor(U32 width, U32 height);

struct CachedTexture
{
   GFXTexHandle texture;
   RectI region;
   U32 releaseTime = 0; // tick count when it was given back
};

struct Bucket
{
   U32 key = 0;
   GFXFormat format = GFXFormatR8G8B8A8;
   U32 width = 0;
   U32 height = 0;
   S32 allocated = 0; // textures of this kind alive, held or cached
   Vector<CachedTexture> cached;
};

// CRC-32 over width, height and format, each as a little-endian U32.
U32 bucketKey(U32 width, U32 height, GFXFormat format);

// Fills the handle with a texture of that kind: the most recently given
// back one of its bucket, else a free region of a page of its format and
// cell size (a new page when none has room; null without a device).
void acquireShadowTexture(lxShadowTextureHandle& handle, U32 width, U32 height, GFXFormat format);
// Gives the handle's texture back to its bucket (a texture not from the
// cache is only dropped) and empties the handle.
void releaseShadowTexture(lxShadowTextureHandle& handle);
// Frees every cached texture; every bucket's allocated count becomes 0.
// Regions still held stay theirs until given back.
void flushShadowTextures();
// Every time event: at most once every 2000 ms, frees textures given back
// 30000 ms or more ago, then prints the statistics when
// $pref::LightManager::lxShowCacheStats is set.
void cleanupShadowTextures();
// The statistics at warning level: every bucket in key order, then totals.
void printStats();

// The bucket of a key, or null (tests and statistics).
const Bucket* findBucket(U32 key);
// Atlas pages alive (tests).
U32 pageCount();
} // namespace lxShadowTextureCache

namespace lxShadowTimers
{
// The timers' rule: a clock that went back (a wrapped tick count) resets
// last to 0 and answers false; else true, with last = now, once interval
// milliseconds have passed.
bool intervalElapsed(U32 now, U32& last, U32 interval);
} // namespace lxShadowTimers
