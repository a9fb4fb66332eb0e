/*
 * Keeps a stack of equally sized textures over one large source texture: level 0 is the finest,
 * each next level covers twice the width, and the last, the cap, covers the whole source.
 * initClipStack needs a cache and valid sizes and makes the levels; fillWithTextureData then loads
 * every window, and recenter moves the windows as the point of interest moves. Texels are
 * addressed toroidally, so a move uploads only the strips that entered. Those strips pass from
 * calculateModifiedRects through splitToroidalRect to updatePieces, which hands them to the image
 * cache. calculateClipStackLevels picks the levels to draw a chunk with from the current window
 * origins.
 */
#include "atlas/runtime/atlasClipMap.h"

#include "console/console.h"
#include "console/sim.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/shaderData.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "math/mMathFn.h"
#include "math/mRect.h"
#include "platform/platformTimer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

GFXShader* atlasFindShader(const char* name)
{
   ShaderData* data = nullptr;
   return Sim::findObject(name, data) && data ? data->getShader() : nullptr;
}

GFXTextureProfile AtlasClipMapTextureProfile("AtlasClipMapTextureProfile", 0, 33, 0);
GFXTextureProfile AtlasClipMapTextureRTProfile("AtlasClipMapTextureRTProfile", 0, 41, 0);

namespace
{
// The format of every level texture: 32-bit colour without alpha.
constexpr GFXFormat LevelFormat = GFXFormatR8G8B8X8;

bool isPowerOfTwo(U32 n)
{
   // The first test is needed because zero would pass the second: 0 has no bit to clear, while 512
   // & 511 = 0 and 513 & 512 = 512.
   return n && (n & (n - 1)) == 0;
}

// The largest multiple of size not above n (size a power of two).
S32 floorToMultiple(S32 n, U32 size)
{
   return n & ~S32(size - 1);
}

struct Span
{
   S32 start, length;
};

// A run cut where it crosses a multiple of size: one or two spans.
U32 splitSpan(U32 size, S32 start, S32 length, Span out[2])
{
   // The run may be at most size long, so that it crosses no more than one multiple. With size
   // 512, start 500 and length 512, end is 1012 and m is 512, giving {500, 12} and {512, 500}. A
   // run that ends exactly on a multiple, such as 512 to 1024, stays whole; without the second
   // test it would yield an empty span.
   const S32 end = start + length;
   const S32 m = floorToMultiple(end, size);
   if (floorToMultiple(start, size) == m || end == m)
   {
      out[0] = {start, length};
      return 1;
   }
   out[0] = {start, m - start};
   out[1] = {m, end - m};
   return 2;
}
} // namespace

// --- construction ---------------------------------------------------------------------------

AtlasClipMap::AtlasClipMap() = default;

AtlasClipMap::~AtlasClipMap()
{
   // The clipmap owns its cache. The callback below carries a pointer to this object, so it has to
   // be taken off a device that is still alive.
   delete mImageCache;
   mImageCache = nullptr;
   releaseEntries();
   // The device may be gone already (it tells its listeners nothing then).
   if (mTexCallbackHandle != -1 && mCallbackDevice && GFXDevice::getActive() == mCallbackDevice)
      mCallbackDevice->unregisterTexCallback(mTexCallbackHandle);
}

void AtlasClipMap::releaseEntries()
{
   for (S32 i = S32(mLevels.size()) - 1; i >= 0; --i)
   {
      mLevels[i].mLevelTexture = nullptr;
      mLevels[i].mDebugTexture = nullptr;
   }
}

void AtlasClipMap::setCache(IAtlasClipMapImageCache* cache)
{
   // Setting the cache already in use must not delete it; it is only initialized again. Any other
   // cache, or null, replaces the old one, which is deleted here.
   if (cache != mImageCache)
      delete mImageCache;
   mImageCache = cache;
   if (mImageCache)
      mImageCache->initialize(mClipMapSize, mClipStackDepth);
}

GFXTextureProfile* AtlasClipMap::levelProfile() const
{
   // A cache that renders into the levels needs textures made with the render target profile, so
   // the choice follows the cache set when the textures are created.
   return mImageCache && mImageCache->isRenderToTargetCache() ? &AtlasClipMapTextureRTProfile
                                                              : &AtlasClipMapTextureProfile;
}

// --- the stack ------------------------------------------------------------------------------

bool AtlasClipMap::initClipStack()
{
   // The old stack is taken down before the checks, so a failed call leaves no levels and a depth
   // of 0, and fillWithTextureData and recenter then do nothing.
   releaseEntries();
   mLevels.clear();
   mClipStackDepth = 0;
   if (!mImageCache)
   {
      Con::errorf("AtlasClipMap::initClipStack - no image cache is set!");
      return false;
   }
   if (!isPowerOfTwo(mClipMapSize) || !isPowerOfTwo(mTextureSize) || mClipMapSize < 4)
   {
      Con::errorf("AtlasClipMap::initClipStack - clipmap size %u and source size %u must be "
                  "powers of two!",
                  mClipMapSize, mTextureSize);
      return false;
   }
   // A 4096 px source and a 512 px clipmap give 12 - 9 + 1 = 4 levels. Equal sizes give 1, which
   // is refused because there would be a cap and nothing finer.
   const S32 levels = floorLog2(mTextureSize) - floorLog2(mClipMapSize) + 1;
   if (levels < 2)
   {
      Con::errorf("AtlasClipMap::initClipStack - a %u px source texture needs no %u px clipmap; "
                  "the source must be larger than the clipmap!",
                  mTextureSize, mClipMapSize);
      return false;
   }
   mClipStackDepth = U32(levels);
   mLevels.setSize(mClipStackDepth);
   for (ClipStackEntry& entry : mLevels)
      entry = ClipStackEntry();

   Con::printf("Allocating a %d px clipmap for a %dpx source texture.", S32(mClipMapSize),
               S32(mTextureSize));
   Con::printf("   - %d base clipstack entries, + 1 cap.", S32(mClipStackDepth) - 1);
   Con::printf("   - Using approximately %fMB of texture memory.",
               F64(mClipMapSize) * mClipMapSize * mClipStackDepth * 4 * 1.33 / 1048576.0);

   // mScale is the level's full width in units of the clipmap size. With four levels it runs 8, 4,
   // 2, 1, so for a 512 px clipmap level 0 is 4096 texels across and the cap is 512.
   for (U32 i = 0; i < mClipStackDepth; ++i)
      mLevels[i].mScale = F32(1u << (mClipStackDepth - 1 - i));
   createLevelTextures();

   // A handle left from an earlier call means that the device already has this object's callback;
   // registering again would make it run twice per event.
   if (mTexCallbackHandle != -1)
      return true;
   for (U32 i = 0; i < mClipStackDepth; ++i)
      createDebugTexture(mLevels[i], i);
   for (U32 n = 2; n <= 4; ++n)
   {
      char name[32];
      std::snprintf(name, sizeof(name), "AtlasShader%d", S32(n));
      // The shader for n levels sits at index n - 2. One that is not found is reported, and the
      // setup goes on without it.
      mShaders[n - 2] = atlasFindShader(name);
      if (!mShaders[n - 2])
         Con::errorf("AtlasClipMap::initClipStack - could not find shader '%s'!", name);
   }
   if (GFXDevice* device = GFXDevice::getActive())
   {
      mTexCallbackHandle = device->registerTexCallback(texCB, this);
      mCallbackDevice = device;
   }
   return true;
}

void AtlasClipMap::createLevelTextures()
{
   // Without a device the levels keep null textures, but their scales and windows can still be
   // worked out.
   if (!GFXDevice::getActive())
      return;
   GFXTextureProfile* profile = levelProfile();
   for (ClipStackEntry& entry : mLevels)
      entry.mLevelTexture.setBlank(mClipMapSize, mClipMapSize, LevelFormat, profile);
}

void AtlasClipMap::getDebugColor(U32 level, U8 rgb[3])
{
   static const U8 colors[8][3] = {{255, 0, 0}, {255, 255, 0}, {0, 255, 0},     {0, 255, 255},
                                   {0, 0, 255}, {255, 0, 255}, {255, 255, 255}, {0, 0, 0}};
   // The colours repeat after eight levels, so level 8 looks like level 0.
   std::copy(colors[level % 8], colors[level % 8] + 3, rgb);
}

void AtlasClipMap::createDebugTexture(ClipStackEntry& entry, U32 level)
{
   if (!GFXDevice::getActive())
      return;
   U8 rgb[3];
   // The middle four texels show the level's colour and the rim the same colour with red and blue
   // exchanged: level 0 is red inside blue. Levels whose red and blue are equal, such as the green
   // level 2, show no rim.
   getDebugColor(level, rgb);
   const ColorI inner(rgb[0], rgb[1], rgb[2]);
   const ColorI border(rgb[2], rgb[1], rgb[0]);
   GBitmap* bitmap = new GBitmap(4, 4, false, GFXFormatR8G8B8);
   for (U32 y = 0; y < 4; ++y)
      for (U32 x = 0; x < 4; ++x)
         bitmap->setColor(x, y, (x == 1 || x == 2) && (y == 1 || y == 2) ? inner : border);
   entry.mDebugTexture.setFromBitmap(bitmap, &GFXDefaultStaticDiffuseProfile, true);
}

// --- windows --------------------------------------------------------------------------------

namespace
{
// The texel under a texture coordinate in a level `width` texels across,
// held inside the level. The coordinates come from the terrain's vertices,
// read from its file: they may lie far outside the texture or be no number
// at all (texel 0 then).
F64 texelUnder(F32 coord, F64 width)
{
   // A NaN fails the comparison and gives 0, as negative values do. The upper bound applies while
   // the value is still F64, so that a huge coordinate is never converted to S32, where it would
   // not fit.
   const F64 texel = std::floor(F64(coord) * width);
   return texel > 0.0 ? std::min(texel, width - 1.0) : 0.0;
}
} // namespace

AtlasClipRect AtlasClipMap::windowAround(U32 level, F32 s, F32 t) const
{
   // The centre is held half a window away from the level's edges, so the window never leaves the
   // level. With a 512 px clipmap and level 0 at 4096 texels, a coordinate of 0.5 gives 2048 - 256
   // = 1792, and 0.01 gives texel 40, held at 256, so the start is 0. For the cap both limits are
   // 256, so its start is 0 for any coordinate.
   const F64 width = F64(mClipMapSize) * mLevels[level].mScale;
   const F64 half = F64(mClipMapSize / 2);
   const auto start = [&](F32 coord)
   { return S32(std::clamp(texelUnder(coord, width), half, width - half) - half); };
   return {start(t), start(s), S32(mClipMapSize), S32(mClipMapSize)};
}

void AtlasClipMap::setInterestCenter(F32 s, F32 t)
{
   // The centre is given in level 0 texels, row (t) before column (s). Callers must have checked
   // that a cache and at least one level exist.
   const F64 width = F64(mClipMapSize) * mLevels[0].mScale;
   mImageCache->setInterestCenter(S32(texelUnder(t, width)), S32(texelUnder(s, width)));
}

void AtlasClipMap::updatePieces(U32 level, const Vector<AtlasClipRect>& pieces, bool count)
{
   // An empty list returns before beginRectUpdates, so the cache sees no begin and finish pair
   // without work between them.
   if (pieces.empty())
      return;
   ClipStackEntry& entry = mLevels[level];
   const S32 mask = S32(mClipMapSize - 1);
   mImageCache->beginRectUpdates(entry);
   for (const AtlasClipRect& piece : pieces)
   {
      if (count)
      {
         ++mRectsUploaded;
         mTexelsUploaded += U32(piece.rows) * U32(piece.columns);
      }
      // A texel's place in the texture is its level position modulo the clipmap size: at 512,
      // column 1792 lands at 1792 & 511 = 256. Pieces must already be cut at multiples of the
      // size, or the destination would run over the texture's edge.
      const AtlasClipRect destination{piece.row & mask, piece.column & mask, piece.rows,
                                      piece.columns};
      mImageCache->doRectUpdate(level, entry, piece, destination);
   }
   mImageCache->finishRectUpdates(entry);
}

bool AtlasClipMap::fillWithTextureData()
{
   if (!mImageCache || mLevels.empty())
      return false;
   // The centres stored in the levels are used, so a refill after a device event brings back the
   // windows around the same points.
   setInterestCenter(mLevels[0].mClipCenterS, mLevels[0].mClipCenterT);
   Vector<AtlasClipRect> windows;
   // All windows are checked before the first upload, so a level whose data is not ready leaves
   // the textures and origins of the whole stack untouched.
   for (U32 i = 0; i < mClipStackDepth; ++i)
   {
      const ClipStackEntry& entry = mLevels[i];
      windows.push_back(windowAround(i, entry.mClipCenterS, entry.mClipCenterT));
      if (!mImageCache->isDataAvailable(i, windows.last()))
         return false;
   }
   for (U32 i = 0; i < mClipStackDepth; ++i)
   {
      // These uploads are not counted, which keeps full refills out of the totals that recenter
      // measures its budget with.
      updatePieces(i, splitToroidalRect(mClipMapSize, windows[i]), false);
      mLevels[i].mOriginRow = windows[i].row;
      mLevels[i].mOriginColumn = windows[i].column;
   }
   return true;
}

void AtlasClipMap::recenter(F32 s, F32 t)
{
   if (!mImageCache || mLevels.empty())
      return;
   // The budget is two full windows. It is tested after a level is done, so a level is never left
   // half updated and the total can go over: at 512 the limit is 524288 texels, two full windows
   // just meet it, and a third passes it and ends the loop.
   mMaxTexelUploadPerRecenter = mClipMapSize * mClipMapSize * 2;
   setInterestCenter(s, t);
   const U32 start = mTexelsUploaded;
   // Coarse to fine; the cap never moves.
   for (S32 i = S32(mClipStackDepth) - 2; i >= 0; --i)
   {
      ClipStackEntry& entry = mLevels[i];
      const AtlasClipRect window = windowAround(U32(i), s, t);
      // A dead band of two texels keeps a slow camera from updating every frame.
      if (std::abs(entry.mOriginRow - window.row) <= 2 &&
          std::abs(entry.mOriginColumn - window.column) <= 2)
         continue;
      // Texels not there yet never block the frame: the level waits.
      if (!mImageCache->isDataAvailable(U32(i), window))
         continue;
      const AtlasClipRect old{entry.mOriginRow, entry.mOriginColumn, S32(mClipMapSize),
                              S32(mClipMapSize)};
      // The strips must be worked out from the old origin before it is overwritten below.
      const Vector<AtlasClipRect> pieces = calculateModifiedRects(old, window);
      entry.mClipCenterS = s;
      entry.mClipCenterT = t;
      entry.mOriginRow = window.row;
      entry.mOriginColumn = window.column;
      updatePieces(U32(i), pieces, true);
      // The finer levels follow on later frames.
      if (mTexelsUploaded - start > mMaxTexelUploadPerRecenter)
         break;
   }
}

Vector<AtlasClipRect> AtlasClipMap::calculateModifiedRects(const AtlasClipRect& oldWindow,
                                                           const AtlasClipRect& newWindow) const
{
   Vector<AtlasClipRect> pieces;
   const S32 size = S32(mClipMapSize);
   const S32 dr = newWindow.row - oldWindow.row;
   const S32 dc = newWindow.column - oldWindow.column;
   if (dr == 0 && dc == 0)
      return pieces;
   auto append = [&](const AtlasClipRect& strip)
   {
      for (const AtlasClipRect& piece : splitToroidalRect(mClipMapSize, strip))
         pieces.push_back(piece);
   };
   // RectI takes x before y, so the column comes first here, unlike in AtlasClipRect. When the
   // windows share nothing, the strip arithmetic below would not hold and the whole new window is
   // loaded.
   RectI overlap(oldWindow.column, oldWindow.row, size, size);
   if (!overlap.intersect(RectI(newWindow.column, newWindow.row, size, size)))
   {
      append(newWindow);
      return pieces;
   }
   // With size 512, a move from (0, 0) to row 10, column 20 gives a strip of 10 rows by 512
   // columns at (512, 20) and one of 502 rows by 20 columns at (10, 512). That is 15160 texels
   // instead of 262144, and none is sent twice.
   const S32 ar = std::abs(dr), ac = std::abs(dc);
   // The rows that entered, across the whole new window.
   if (dr != 0)
      append({dr > 0 ? oldWindow.row + size : newWindow.row, newWindow.column, ar, size});
   // The columns that entered, over the new rows the strip above does not cover.
   if (dc != 0)
      append({dr < 0 ? newWindow.row + ar : newWindow.row,
              dc > 0 ? oldWindow.column + size : newWindow.column, size - ar, ac});
   return pieces;
}

Vector<AtlasClipRect> AtlasClipMap::splitToroidalRect(U32 size, const AtlasClipRect& rect)
{
   Vector<AtlasClipRect> pieces;
   // Each side gives one or two spans, so a rectangle becomes one, two or four pieces. Neither
   // side may be longer than size, as splitSpan requires.
   Span rows[2], columns[2];
   const U32 rowSpans = splitSpan(size, rect.row, rect.rows, rows);
   const U32 columnSpans = splitSpan(size, rect.column, rect.columns, columns);
   for (U32 r = 0; r < rowSpans; ++r)
      for (U32 c = 0; c < columnSpans; ++c)
         pieces.push_back({rows[r].start, columns[c].start, rows[r].length, columns[c].length});
   return pieces;
}

// --- level choice ---------------------------------------------------------------------------

AtlasClipMap::LevelRange AtlasClipMap::calculateClipStackLevels(F32 nearDistance,
                                                                F32 farDistance,
                                                                const F32 texRect[4]) const
{
   const F32 source = F32(mTextureSize);
   // In source texels, with a texel of margin on each side. Rows follow t
   // and columns s, extents included, so that a chunk whose rectangle is not
   // square is measured along the right axes.
   const F32 rowStart = texRect[1] * source + 1.0f;
   const F32 columnStart = texRect[0] * source + 1.0f;
   const F32 rowExtent = texRect[3] * source - 2.0f;
   const F32 columnExtent = texRect[2] * source - 2.0f;
   S32 full = -1;
   // Above every level index, so that it loses each minimum until an overlapping level is found.
   S32 partial = S32(mClipStackDepth) + 1;
   GFXDevice* device = GFXDevice::getActive();
   // Running from the cap to level 0 lets finer levels overwrite coarser ones, so full ends as the
   // finest level whose window holds the whole chunk.
   for (S32 i = S32(mClipStackDepth) - 1; i >= 0; --i)
   {
      // One texel of level i spans 2^i source texels. At level 2 an origin of 100 is source texel
      // 400, and a 512 px window reaches 2048 source texels.
      const F32 k = F32(1u << i);
      const F32 rowOrigin = F32(mLevels[i].mOriginRow) * k;
      const F32 columnOrigin = F32(mLevels[i].mOriginColumn) * k;
      const F32 extent = F32(mClipMapSize) * k;
      if (rowStart >= rowOrigin && columnStart >= columnOrigin &&
          rowStart + rowExtent <= rowOrigin + extent &&
          columnStart + columnExtent <= columnOrigin + extent)
      {
         full = i;
         partial = i;
         continue;
      }
      const bool overlaps = std::max(rowStart, rowOrigin) <
                                std::min(rowStart + rowExtent, rowOrigin + extent) &&
                            std::max(columnStart, columnOrigin) <
                                std::min(columnStart + columnExtent, columnOrigin + extent);
      if (!overlaps)
         continue;
      // A level that covers only part of the chunk counts when the chunk is near, or when one
      // source texel, estimated from the chunk's depth range over its mean width in texels,
      // projects to at least 0.9 pixels. Without a device only the distance decides.
      bool detailed = nearDistance <= 100.0f;
      if (!detailed && device)
      {
         const F32 texelsAcross = (rowExtent + columnExtent) / 2.0f;
         detailed = device->projectRadiusPixels(nearDistance,
                                                (farDistance - nearDistance) / texelsAcross) >=
                    0.9f;
      }
      if (detailed)
         partial = std::min(partial, i);
   }
   LevelRange range;
   // The range holds two to four levels, matching the shaders for 2, 3 and 4. With full = 2 and
   // partial = 0 it is 0 to 2; with both 3 it is 2 to 3. When no level holds the chunk, full is -1
   // and the range becomes 0 to 1.
   range.last = std::max(std::min(full, S32(mClipStackDepth) - 1), 1);
   range.first = std::max(std::min(range.last - 1, partial), range.last - 3);
   return range;
}

// --- device events --------------------------------------------------------------------------

void AtlasClipMap::texCB(U32 event, void* userData)
{
   AtlasClipMap* clipMap = static_cast<AtlasClipMap*>(userData);
   // Event 0 lets go of the level textures, and event 1 makes them again and refills them. The
   // stack's scales, centres and origins survive in between, which is what makes the refill
   // possible.
   if (event == 0)
   {
      for (ClipStackEntry& entry : clipMap->mLevels)
         entry.mLevelTexture = nullptr;
   }
   else if (event == 1)
   {
      const U32 start = Platform::getRealMilliseconds();
      clipMap->createLevelTextures();
      clipMap->fillWithTextureData();
      Con::printf("AtlasClipMap::texCB - took %d ms to fill clipmap after zombification.",
                  S32(Platform::getRealMilliseconds() - start));
   }
}

bool AtlasClipMap::ClipStackEntry::uploadRGB(const AtlasClipRect& destination, const U8* rgb,
                                             U32 pitch)
{
   if (!mLevelTexture)
      return false;
   // The rectangle is x, y, width, height, so columns go before rows. It must lie inside the
   // texture, since nothing wraps here.
   const RectI area(destination.column, destination.row, destination.columns, destination.rows);
   GFXLockedRect* locked = mLevelTexture->lock(0, &area);
   if (!locked)
      return false;
   for (S32 r = 0; r < destination.rows; ++r)
   {
      // Both pitches are bytes per line and may be larger than the texels need, so each line
      // starts from its own offset. Three bytes of red, green, blue become four of blue, green,
      // red and a filler of 255.
      const U8* in = rgb + size_t(r) * pitch;
      U8* out = locked->bits + size_t(r) * locked->pitch;
      for (S32 c = 0; c < destination.columns; ++c, in += 3, out += 4)
      {
         out[0] = in[2];
         out[1] = in[1];
         out[2] = in[0];
         out[3] = 255;
      }
   }
   mLevelTexture->unlock(0);
   return true;
}
