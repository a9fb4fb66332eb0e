// AtlasClipMap: the texturing of a streamed terrain. The terrain wears one
// very large virtual texture (the source texture, S x S texels, S a power of
// two); the clip map keeps a stack of square level textures of one size,
// each a window onto the source at one resolution: level 0 at full
// resolution around the point under the camera, each further level at half
// the resolution and twice the area of the one before, and the last level
// (the cap) holding the whole source texture. As the camera moves each
// window follows; only the texels that enter a window are fetched from the
// image cache and written into the level texture, which is addressed
// modulo its size (toroidally), so nothing already there moves.
//
// Rectangles are integer (row, column, rows, columns) in texels of the level
// concerned: rows follow the texture coordinate t and are the rows of
// texture memory, columns follow s. Source texel (r, c) of a level lives in
// level-texture texel (r mod size, c mod size).
//
// The image cache (IAtlasClipMapImageCache) is where texels come from; the
// clip map calls it in one pattern: initialize once when it takes the
// cache; setInterestCenter at the start of every fill and recentring; then
// per level isDataAvailable for the level's new window and, when true,
// beginRectUpdates, one doRectUpdate per piece and finishRectUpdates.
//
// Main thread only, including the texture callback that the device calls
// around a reset.
#pragma once

#include "core/vector.h"
#include "gfx/texture/gfxTextureHandle.h"

class GFXShader;
class GFXTextureProfile;
class IAtlasClipMapImageCache;

// An integer rectangle of clip-map texels.
struct AtlasClipRect
{
   S32 row = 0, column = 0, rows = 0, columns = 0;
   bool operator==(const AtlasClipRect&) const = default;
};

// The shader of the ShaderData object of that name, or null.
GFXShader* atlasFindShader(const char* name);

// The level textures' profiles: written through the CPU, or rendered into.
extern GFXTextureProfile AtlasClipMapTextureProfile;
extern GFXTextureProfile AtlasClipMapTextureRTProfile;

class AtlasClipMap
{
public:
   struct ClipStackEntry
   {
      GFXTexHandle mDebugTexture; // 4 x 4 in the level's colour
      GFXTexHandle mLevelTexture; // size x size, addressed modulo size
      F32 mClipCenterS = 0.5f;    // where the window was last centred
      F32 mClipCenterT = 0.5f;
      S32 mOriginRow = 0;    // first texel row of the window, in this level's texels
      S32 mOriginColumn = 0; // first texel column
      F32 mScale = 1.0f;     // 2^(level count - 1 - index)

      // Writes rows x columns texels of rgb (3 bytes a texel, rows pitch bytes
      // apart) into the level texture at the destination rectangle, in the
      // device's blue-green-red-x order; false when the texture cannot be locked.
      bool uploadRGB(const AtlasClipRect& destination, const U8* rgb, U32 pitch);
   };

   // A chunk is drawn with the levels first ... last.
   struct LevelRange
   {
      S32 first, last;
   };

   AtlasClipMap();
   // Deletes the cache, releases every entry's textures (last to first) and
   // unregisters the texture callback.
   ~AtlasClipMap();
   AtlasClipMap(const AtlasClipMap&) = delete;
   AtlasClipMap& operator=(const AtlasClipMap&) = delete;

   // Initialises the cache with the size and the level count of this moment,
   // and owns it.
   void setCache(IAtlasClipMapImageCache* cache);
   IAtlasClipMapImageCache* getCache() const { return mImageCache; }

   // Builds the stack for the size, source size and cache. False with an
   // error (and an empty stack) when there is no cache, the sizes are not
   // powers of two, or the source is not larger than the level textures
   // (a clip map needs at least one moving level and the cap).
   bool initClipStack();
   // Fills every level whole around its current centre; false while the
   // cache lacks the data of some level (nothing is written then).
   bool fillWithTextureData();
   // Moves the windows toward (s, t), coarse levels first, within the budget.
   void recenter(F32 s, F32 t);
   // Levels for a chunk at near distance d and far distance D whose texture
   // rectangle is (s0, t0, s extent, t extent): two, three or four levels.
   LevelRange calculateClipStackLevels(F32 nearDistance, F32 farDistance, const F32 texRect[4]) const;

   // The pieces of new texels when a window moves from one origin to
   // another (both size x size): at most four, in level coordinates.
   Vector<AtlasClipRect> calculateModifiedRects(const AtlasClipRect& oldWindow,
                                                const AtlasClipRect& newWindow) const;
   // A rectangle cut where it wraps modulo size: one to four pieces.
   static Vector<AtlasClipRect> splitToroidalRect(U32 size, const AtlasClipRect& rect);

   // The device's texture events: 0 releases the level textures, 1 makes and
   // fills them again.
   static void texCB(U32 event, void* clipMap);

   void setSize(U32 size) { mClipMapSize = size; }
   void setSourceSize(U32 size) { mTextureSize = size; }
   U32 getSize() const { return mClipMapSize; }
   U32 getSourceSize() const { return mTextureSize; }
   U32 getLevelCount() const { return mClipStackDepth; }
   U32 getUploadBudget() const { return mMaxTexelUploadPerRecenter; }
   U32 getTexelsUploaded() const { return mTexelsUploaded; }
   U32 getRectsUploaded() const { return mRectsUploaded; }
   ClipStackEntry& getEntry(U32 level) { return mLevels[level]; }
   const ClipStackEntry& getEntry(U32 level) const { return mLevels[level]; }
   // The shader for chunks drawn with 2, 3 or 4 levels (may be null).
   GFXShader* getShader(U32 levels) const
   {
      return levels >= 2 && levels <= 4 ? mShaders[levels - 2] : nullptr;
   }

   // The debug colour (red, green, blue) of a level; colours repeat after eight.
   static void getDebugColor(U32 level, U8 rgb[3]);

private:
   // The window of level i around (s, t), clamped to stay inside the level.
   AtlasClipRect windowAround(U32 level, F32 s, F32 t) const;
   void setInterestCenter(F32 s, F32 t);
   // Hands the pieces to the cache as one begin ... finish run.
   void updatePieces(U32 level, const Vector<AtlasClipRect>& pieces, bool count);
   void createLevelTextures();
   void createDebugTexture(ClipStackEntry& entry, U32 level);
   void releaseEntries();
   GFXTextureProfile* levelProfile() const;

   S32 mTexCallbackHandle = -1;
   GFXDevice* mCallbackDevice = nullptr; // the device the callback is registered with
   GFXShader* mShaders[3] = {nullptr, nullptr, nullptr};
   IAtlasClipMapImageCache* mImageCache = nullptr;
   U32 mTexelsUploaded = 0;
   U32 mRectsUploaded = 0;
   Vector<ClipStackEntry> mLevels;
   U32 mClipMapSize = 512;
   U32 mTextureSize = 8192;
   U32 mClipStackDepth = 0;
   U32 mMaxTexelUploadPerRecenter = 0x80000;
};

// A source of texels for a clip map.
class IAtlasClipMapImageCache
{
public:
   virtual ~IAtlasClipMapImageCache() = default;
   virtual void initialize(U32 clipMapSize, U32 levelCount) = 0;
   // In texels of level 0.
   virtual void setInterestCenter(S32 row, S32 column) = 0;
   virtual void beginRectUpdates(AtlasClipMap::ClipStackEntry& entry) = 0;
   // source: in texels of the level; destination: the same rectangle modulo
   // the clip-map size, inside the level texture.
   virtual void doRectUpdate(U32 level, AtlasClipMap::ClipStackEntry& entry,
                             const AtlasClipRect& source, const AtlasClipRect& destination) = 0;
   virtual void finishRectUpdates(AtlasClipMap::ClipStackEntry& entry) = 0;
   virtual bool isDataAvailable(U32 level, const AtlasClipRect& rect) = 0;
   // True when the cache renders into the level textures (render targets).
   virtual bool isRenderToTargetCache() = 0;
};
