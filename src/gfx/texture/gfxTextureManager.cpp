// GFXTextureManager: the portable part of texture making, the books (list,
// hash, profile statistics), quality, and the reset flow. The script function
// is in gfxTextureManagerConsole.cpp.
#include "gfx/texture/gfxTextureManager.h"

#include "console/console.h"
#include "core/crc.h"
#include "core/memStream.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxDevice.h"
#include "gfx/texture/ddsFile.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "platform/platformString.h"

#include <bit>
#include <cstring>

namespace
{
// init gives the addresses of these three to the console, so scripts can change them at run time.
S32 gScaleThreshold = 64 * 1024 * 1024;
S32 gQualityMode = 0;
S32 gReductionLevel = 1;

bool isPow2(U32 value)
{
   // Zero has no bit set and so counts as not a power of two.
   return std::has_single_bit(value);
}

bool hasDDSExtension(const char* name)
{
   // Only the part from the last dot counts, in either letter case: "rock.DDS" passes,
   // "rock.dds.png" does not, and a null name has no extension.
   const char* dot = name ? strFindLastChar(name, '.') : nullptr;
   return dot && !strCompareNoCase(dot, ".dds");
}

const char* nameOrUnknown(StringTableEntry name)
{
   return name ? name : "unknown";
}

// Whether a texture filled from the bitmap is opaque everywhere: a bitmap
// without alpha, or one whose every alpha byte on every level is 255, that
// fills the whole texture (a padded texture's margin may be sampled at the
// picture's edge).
bool isOpaqueFill(const GFXTextureObject& texture, const GBitmap& bitmap)
{
   if (texture.getTextureWidth() != bitmap.getWidth() ||
       texture.getTextureHeight() != bitmap.getHeight() || texture.getTextureDepth())
      return false;
   if (bitmap.getFormat() == GFXFormatR8G8B8)
      return true;
   if (bitmap.getFormat() != GFXFormatR8G8B8A8)
      return false;
   for (U32 level = 0; level < bitmap.getNumMipLevels(); ++level)
   {
      const U8* bits = bitmap.getBits(level);
      const U32 size = bitmap.getSurfaceSize(level);
      if (!bits)
         return false;
      // Alpha is the fourth byte of each pixel, at offsets 3, 7, 11 and so on.
      for (U32 at = 3; at < size; at += 4)
         if (bits[at] != 255)
            return false;
   }
   return true;
}
} // namespace

GFXTextureManager::GFXTextureManager(GFXDevice* device) : mDevice(device) {}

GFXTextureManager::~GFXTextureManager()
{
   killAll();
}

void GFXTextureManager::init()
{
   Con::addVariable("$pref::TextureManager::scaleThreshold", &gScaleThreshold);
   Con::addVariable("$pref::TextureManager::qualityMode", &gQualityMode);
   Con::addVariable("$pref::TextureManager::reductionLevel", &gReductionLevel);
}

// --- quality ---------------------------------------------------------------------------

void GFXTextureManager::decideQuality()
{
   // Decides once: after the report is printed, later changes to the quality mode or the threshold
   // have no effect. While the memory size is still 0 nothing is fixed, and the next call tries
   // again.
   if (mQualityReported)
      return;
   const U64 memory = getTotalVideoMemory();
   if (memory == 0)
      return;
   Con::printf("Texture Manager");
   Con::printf("   - Approx. Available VRAM:  %llu", (unsigned long long)memory);
   Con::printf("   - Threshold VRAM:  %d", gScaleThreshold);
   bool forced = true;
   if (gQualityMode == 0)
   {
      // A negative threshold is taken as 0, since the unsigned cast would turn it into a huge
      // number that no memory size exceeds. With the default of 67108864 bytes, a device reporting
      // exactly that much still gets low quality.
      mHighQuality = memory > U64(S64(gScaleThreshold) < 0 ? 0 : gScaleThreshold);
      forced = false;
   }
   else if (gQualityMode == 1)
      mHighQuality = false;
   else if (gQualityMode == 2)
      mHighQuality = true;
   else
      forced = false;
   // A mode outside 0 to 2 leaves mHighQuality as it was and is reported as not forced.
   Con::printf("   - Quality mode: %s%s", mHighQuality ? "high" : "low", forced ? " (forced)" : "");
   mQualityReported = true;
}

U32 GFXTextureManager::getReductionLevel(const GFXTextureProfile* profile)
{
   // The decision must come first, because mHighQuality is read right after it. The test for a
   // level of 0 or less also keeps a negative setting away from the unsigned cast.
   decideQuality();
   if (mHighQuality || (profile && profile->canKeepSize()) || gReductionLevel <= 0)
      return 0;
   return U32(gReductionLevel);
}

void GFXTextureManager::validateTextureQuality(const GFXTextureProfile* profile, U32& width,
                                               U32& height)
{
   // Shifts beyond the largest side a bitmap may have only make the texture
   // too large; they stop there.
   for (U32 r = getReductionLevel(profile); r > 0 && width <= GBitmap::MaxSide &&
                                             height <= GBitmap::MaxSide;
        --r)
   {
      width <<= 1;
      height <<= 1;
   }
}

U32 GFXTextureManager::mipLevelsFor(const GFXTextureProfile* profile, U32 width, U32 height,
                                    U32 requested) const
{
   // A chain needs both sides to be powers of two: 256 x 128 keeps the requested count, 256 x 100
   // gets one level.
   if ((profile && profile->noMip()) || !isPow2(width) || !isPow2(height))
      return 1;
   return requested;
}

// --- books -----------------------------------------------------------------------------

void GFXTextureManager::linkTexture(GFXTextureObject* texture)
{
   // Size, profile and kept bitmap must be set before this call, because the sums come from them
   // and deleteTexture later subtracts what it computes anew from the same fields. A 256 x 256
   // texture without a kept bitmap counts as 65536 pixels and 262144 bytes, with mip levels left
   // out.
   GFXTextureProfile::Stats& stats = texture->mProfile->getStats();
   const U32 pixels = texture->mTextureWidth * texture->mTextureHeight;
   const U32 bytes = pixels * (texture->mBitmap ? texture->mBitmap->getBytesPerPixel() : 4);
   stats.activeCount++;
   stats.activePixels += pixels;
   stats.activeBytes += bytes;
   // The allocated sums are running totals: deleteTexture lowers the active ones and leaves these.
   stats.allocatedCount++;
   stats.allocatedPixels += pixels;
   stats.allocatedBytes += bytes;
   insertIntoHash(texture);
   texture->mPrev = mListTail;
   texture->mNext = nullptr;
   if (mListTail)
      mListTail->mNext = texture;
   else
      mListHead = texture;
   mListTail = texture;
}

void GFXTextureManager::insertIntoHash(GFXTextureObject* texture)
{
   if (!texture->mTextureFileName)
      return;
   // Taken by reference so that the new texture becomes the bucket's head; of two textures with
   // one name, findTexture meets the later one first.
   GFXTextureObject*& bucket =
       mHashTable[StringTable::hashString(texture->mTextureFileName) % HashBuckets];
   texture->mHashNext = bucket;
   bucket = texture;
}

void GFXTextureManager::unlinkFromHash(GFXTextureObject* texture)
{
   if (!texture->mTextureFileName)
      return;
   // Walks the addresses of the links instead of the textures, so the bucket's head and a texture
   // further along are removed by the same assignment. The bucket is computed from the name, so
   // the name must not change while the texture is in the hash.
   GFXTextureObject** link =
       &mHashTable[StringTable::hashString(texture->mTextureFileName) % HashBuckets];
   for (; *link; link = &(*link)->mHashNext)
      if (*link == texture)
      {
         *link = texture->mHashNext;
         break;
      }
   texture->mHashNext = nullptr;
}

void GFXTextureManager::deleteTexture(GFXTextureObject* texture)
{
   // Once killAll has finished, the list, the sums and the device's part are left alone.
   if (mState == Dead)
      return;
   // The first texture in the list has no mPrev, so the head is compared too. A texture that was
   // never linked fails both tests, and sums that were never added for it are not subtracted.
   const bool linked = texture->mPrev || mListHead == texture;
   if (linked)
   {
      (texture->mPrev ? texture->mPrev->mNext : mListHead) = texture->mNext;
      (texture->mNext ? texture->mNext->mPrev : mListTail) = texture->mPrev;
      texture->mPrev = texture->mNext = nullptr;
      unlinkFromHash(texture);
      GFXTextureProfile::Stats& stats = texture->mProfile->getStats();
      const U32 pixels = texture->mTextureWidth * texture->mTextureHeight;
      stats.activeCount--;
      stats.activePixels -= pixels;
      // Same formula as in linkTexture; the two must change together or the active byte count
      // drifts.
      stats.activeBytes -= pixels * (texture->mBitmap ? texture->mBitmap->getBytesPerPixel() : 4);
   }
   freeTexture(texture, false);
}

GFXTextureObject* GFXTextureManager::findTexture(StringTableEntry name) const
{
   if (!name)
      return nullptr;
   // The bucket only narrows the search; different names that share one are told apart by
   // strCompare.
   for (GFXTextureObject* t = mHashTable[StringTable::hashString(name) % HashBuckets]; t;
        t = t->mHashNext)
      if (!strCompare(t->mTextureFileName, name))
         return t;
   return nullptr;
}

U32 GFXTextureManager::getTextureCount() const
{
   U32 count = 0;
   for (GFXTextureObject* t = mListHead; t; t = t->mNext)
      ++count;
   return count;
}

// --- making textures -------------------------------------------------------------------

GBitmap* GFXTextureManager::reduceForQuality(GBitmap* bitmap, GFXTextureProfile* profile,
                                             bool& reduced)
{
   reduced = false;
   U32 r = getReductionLevel(profile);
   const U32 w = std::max(1u, bitmap->getWidth()), h = std::max(1u, bitmap->getHeight());
   // A smaller level is only as good as the filter that made it: formats
   // without one keep their size.
   if (r == 0 || profile->canKeepSize() || !isPow2(w) || !isPow2(h) ||
       !GBitmap::filtersMipLevels(bitmap->getFormat()))
      return bitmap;
   // Works on the given bitmap itself, so the caller's bitmap is changed even when it is then
   // returned unreduced.
   bitmap->buildMipLevels();
   // Limits the step to the smallest level present: with three levels, a setting of 5 becomes 2.
   r = std::min(r, bitmap->getNumMipLevels() - 1);
   if (r == 0)
      return bitmap;
   // The shift can bring the shorter side to 0, hence the lower bound: 256 x 2 at a reduction of 2
   // becomes 64 x 1. The caller owns this copy, and reduced tells it so.
   GBitmap* smaller = new GBitmap(std::max(1u, w >> r), std::max(1u, h >> r), false,
                                  bitmap->getFormat());
   std::memcpy(smaller->getWritableBits(), bitmap->getBits(r), smaller->getSurfaceSize(0));
   reduced = true;
   return smaller;
}

GFXTextureObject* GFXTextureManager::createFromBitmap(GBitmap* bitmap, GFXTextureProfile* profile,
                                                      bool deleteBitmap)
{
   // Takes the bitmap at once, so that each return below frees it, including the one that finds an
   // existing texture.
   std::unique_ptr<GBitmap> owned(deleteBitmap ? bitmap : nullptr);
   StringTableEntry name =
       bitmap->mSourceResource ? bitmap->mSourceResource->getFullPath() : nullptr;
   // Asking again for the same source file gives the texture already made, with the profile it was
   // made with. A bitmap without a source has a null name, which finds nothing.
   if (GFXTextureObject* existing = findTexture(name))
      return existing;
   if (bitmap->getNumMipLevels() == 0)
   {
      Con::errorf("GFXTextureManager - failed to create texture (1) for '%s'", nameOrUnknown(name));
      return nullptr;
   }
   bool reduced;
   GBitmap* source = reduceForQuality(bitmap, profile, reduced);
   // Owns the smaller copy if one was made; otherwise source is the given bitmap and must not be
   // freed a second time.
   std::unique_ptr<GBitmap> reducedCopy(reduced ? source : nullptr);
   const U32 w = source->getWidth(), h = source->getHeight();
   GFXTextureObject* texture = createTexture(w, h, 0, source->getFormat(), profile,
                                             mipLevelsFor(profile, w, h, 0), false);
   if (!texture)
   {
      Con::errorf("GFXTextureManager - failed to create texture (1) for '%s'", nameOrUnknown(name));
      return nullptr;
   }
   if (!loadBitmap(texture, source))
   {
      Con::errorf("GFXTextureManager - failed to load GBitmap for '%s'", nameOrUnknown(name));
      // Not linked yet, so there is nothing to take back from the list, the hash or the sums.
      delete texture;
      return nullptr;
   }
   // Judged on the reduced source, since those are the pixels that were uploaded.
   texture->mOpaque = isOpaqueFill(*texture, *source);
   texture->mTextureFileName = name;
   texture->mBitmapWidth = w;
   texture->mBitmapHeight = h;
   texture->mBitmapDepth = 0;
   // Kept before linkTexture, which takes the bytes per pixel from the kept bitmap. The copy is of
   // the reduced source, so a refill uploads the same size again.
   if (profile->doStoreBitmap())
      texture->mBitmap.reset(new GBitmap(*source));
   linkTexture(texture);
   return texture;
}

GFXTextureObject* GFXTextureManager::createFromFile(const char* path, GFXTextureProfile* profile)
{
   // Looks for a loaded texture by the file's full path before reading any pixels, so a second
   // request costs no decoding. When no entry is found, the bitmap loader still gets its try.
   ResourceObject* entry = GBitmap::findBitmapFile(path);
   if (entry)
   {
      if (GFXTextureObject* existing = findTexture(entry->getFullPath()))
         return existing;
      if (hasDDSExtension(entry->mName))
         return createFromDDSPath(entry->getFullPath(), profile);
   }
   // Passing true asks for the CRC, the value reloadChangedTextures compares with the file later.
   GBitmap* bitmap = GBitmap::loadFromBaseName(path, true);
   return bitmap ? createFromBitmap(bitmap, profile, true) : nullptr;
}

GFXTextureObject* GFXTextureManager::createFromDDSPath(const char* path,
                                                       GFXTextureProfile* profile)
{
   ResManager* manager = ResManager::get();
   Stream* stream = manager->openStreamByPath(path);
   GFXTextureObject* texture = nullptr;
   // Without a usable stream, the file is loaded by its path instead.
   if (!stream || stream->getStatus() != Stream::Ok)
      texture = loadDDSFile(path, profile);
   else
      // Read as it comes: the levels go into the DDS data without a copy of
      // the whole file first.
      texture = loadDDSStream(*stream, profile);
   if (stream)
      manager->closeStream(stream);
   // Made (and linked) without a name; named now, so that the path finds it.
   if (texture && !texture->mTextureFileName)
   {
      // linkTexture skipped the hash for want of a name, so this insertion is the only one. The
      // name has to be set first, because the bucket is computed from it.
      texture->mTextureFileName = StringTable::insert(path);
      insertIntoHash(texture);
   }
   return texture;
}

GFXTextureObject* GFXTextureManager::createFromDDS(DDSFile* dds, GFXTextureProfile* profile,
                                                   bool deleteDDS)
{
   std::unique_ptr<DDSFile> owned(deleteDDS ? dds : nullptr);
   if (dds->mSurfaces.empty())
   {
      Con::errorf("GFXTextureManager - failed to load DDS for 'unknown'");
      return nullptr;
   }
   // The lambda refers to locals, which is enough because createForDDS calls it before returning
   // and does not keep it.
   GFXTextureObject* texture = createForDDS(
       *dds, profile, [&](GFXTextureObject* made) { return loadDDS(made, dds); });
   // A copy, because the given data stays with the caller or is freed on return; refillTexture
   // uploads from it.
   if (texture && profile->doStoreBitmap())
      texture->mDDS.reset(new DDSFile(*dds));
   return texture;
}

GFXTextureObject* GFXTextureManager::createForDDS(
    const DDSFile& header, GFXTextureProfile* profile,
    const std::function<bool(GFXTextureObject*)>& fill)
{
   // Shared by both DDS routes: fill either uploads data already loaded or reads it from the
   // stream. It runs before linkTexture, so a failed fill leaves the books unchanged.
   const U32 mips = mipLevelsFor(profile, header.mWidth, header.mHeight, header.mMipMapCount);
   GFXTextureObject* texture =
       createTexture(header.mWidth, header.mHeight, 0, header.mFormat, profile, mips, true);
   if (!texture)
   {
      Con::errorf("GFXTextureManager - failed to create texture (1) for 'unknown' DDSFile.");
      return nullptr;
   }
   if (!fill(texture))
   {
      Con::errorf("GFXTextureManager - failed to load DDS for 'unknown'");
      delete texture;
      return nullptr;
   }
   texture->mBitmapWidth = header.mWidth;
   texture->mBitmapHeight = header.mHeight;
   texture->mBitmapDepth = 0;
   linkTexture(texture);
   return texture;
}

GFXTextureObject* GFXTextureManager::createBlank(U32 width, U32 height, GFXFormat format,
                                                 GFXTextureProfile* profile, U32 numMipLevels)
{
   validateTextureQuality(profile, width, height);
   // Checked after the quality step, because its shifts can take an allowed size past the limit.
   if (width == 0 || height == 0 || !GBitmap::isSizeAllowed(width, height))
   {
      Con::errorf("GFXTextureManager - failed to create anonymous texture.");
      return nullptr;
   }
   GFXTextureObject* texture =
       createTexture(width, height, 0, format, profile,
                     mipLevelsFor(profile, width, height, numMipLevels), false);
   if (!texture)
   {
      Con::errorf("GFXTextureManager - failed to create anonymous texture.");
      return nullptr;
   }
   texture->mBitmapWidth = width;
   texture->mBitmapHeight = height;
   linkTexture(texture);
   return texture;
}

GFXTextureObject* GFXTextureManager::createVolume(U32 width, U32 height, U32 depth,
                                                  GFXFormat format, const U8* data,
                                                  GFXTextureProfile* profile)
{
   // The product is formed in 64 bits: 2048 x 2048 x 2048 is 2^33, which would wrap to 0 in 32
   // bits and pass the test.
   const bool fits = width && height && depth && depth <= GBitmap::MaxSide &&
                     GBitmap::isSizeAllowed(width, height) &&
                     U64(width) * height * depth <= GBitmap::MaxPixels;
   GFXTextureObject* texture =
       fits ? createTexture(width, height, depth, format, profile, 1, false) : nullptr;
   if (!texture)
   {
      Con::errorf("GFXTextureManager - failed to create anonymous texture.");
      return nullptr;
   }
   if (!loadVolume(texture, data))
   {
      Con::errorf("GFXTextureManager - failed to load volume texture");
      delete texture;
      return nullptr;
   }
   texture->mBitmapWidth = width;
   texture->mBitmapHeight = height;
   texture->mBitmapDepth = depth;
   linkTexture(texture);
   return texture;
}

GFXTextureObject* GFXTextureManager::createFromRaw(U32 width, U32 height, const U8* pixels,
                                                   GFXFormat format, GFXTextureProfile* profile)
{
   std::unique_ptr<GBitmap> bitmap(new GBitmap);
   if (!pixels || !bitmap->allocateBitmap(width, height, false, format))
      return nullptr;
   // The pixels are copied in one go, so they must be laid out like the bitmap's own level 0 and
   // be at least that long.
   std::memcpy(bitmap->getWritableBits(), pixels, bitmap->getSurfaceSize(0));
   return createFromBitmap(bitmap.release(), profile, true);
}

// --- DDS data straight to textures -----------------------------------------------------

GFXTextureObject* GFXTextureManager::loadDDSFile(const char* path, GFXTextureProfile* profile)
{
   DDSFile dds;
   if (!dds.load(path))
   {
      Con::errorf("Unable to load .dds file: %s", path);
      return nullptr;
   }
   // Passing false matters: dds lives on this stack frame and must not be deleted by the callee.
   GFXTextureObject* texture = createFromDDS(&dds, profile, false);
   if (texture)
      texture->mBitmapWidth = texture->mBitmapHeight = 0;
   return texture;
}

GFXTextureObject* GFXTextureManager::loadDDSMemory(const U8* bytes, U32 size,
                                                   GFXTextureProfile* profile)
{
   // Wrapped as a stream so that data in memory goes through the same checks and loading as a
   // file.
   MemStream stream(size, const_cast<U8*>(bytes), true, false);
   return loadDDSStream(stream, profile);
}

GFXTextureObject* GFXTextureManager::loadDDSStream(Stream& stream, GFXTextureProfile* profile)
{
   DDSFile dds;
   GFXTextureObject* texture = nullptr;
   // Not assumed to be 0, since the DDS data may begin partway through a stream.
   const U32 start = stream.getPosition();
   // Without a copy to keep, the levels go straight from the stream where the
   // device can take them so, after the checks reading the whole file makes.
   if (!profile->doStoreBitmap() && dds.readHeader(stream) && canStreamDDS(dds))
   {
      const U32 at = stream.getPosition(), size = stream.getStreamSize();
      // Compares what the header promises with what is left, before a texture is made. A position
      // at or past the end counts as nothing left, because the unsigned subtraction would wrap; at
      // 128 of 1000 bytes, 872 are left.
      if (dds.getFaceSize() > (at < size ? size - at : 0))
      {
         Con::errorf("DDSFile::SurfaceData::addNextMip - failed to read mip!");
         Con::errorf("Unable to load .dds from memory");
         return nullptr;
      }
      texture = createForDDS(dds, profile,
                             [&](GFXTextureObject* made) { return streamDDS(made, dds, stream); });
   }
   else
   {
      // Back to the start where the header was read above.
      const bool atStart = stream.getPosition() == start || stream.setPosition(start);
      if (!atStart || !dds.read(stream))
      {
         Con::errorf("Unable to load .dds from memory");
         return nullptr;
      }
      texture = createFromDDS(&dds, profile, false);
   }
   if (texture)
      texture->mBitmapWidth = texture->mBitmapHeight = 0;
   return texture;
}

// --- device reset ----------------------------------------------------------------------

bool GFXTextureManager::freeTexture(GFXTextureObject* texture, bool zombify)
{
   return freeTextureImpl(texture, zombify);
}

bool GFXTextureManager::refreshTexture(GFXTextureObject* texture)
{
   return refreshTextureImpl(texture);
}

void GFXTextureManager::notifyCallbacks(Event event)
{
   // A callback may unregister itself: walk a copy.
   Vector<CallbackEntry> callbacks = mCallbacks;
   // An entry removed by an earlier callback still gets this event, and one added meanwhile waits
   // for the next.
   for (const CallbackEntry& entry : callbacks)
      entry.callback(event, entry.userData);
}

void GFXTextureManager::zombify()
{
   // Nothing is unlinked here, so resurrect can walk the same list. The callbacks run after the
   // textures are freed on the device but before mState changes.
   for (GFXTextureObject* t = mListHead; t; t = t->mNext)
      freeTexture(t, true);
   notifyCallbacks(EventZombify);
   mState = Zombie;
}

void GFXTextureManager::resurrect()
{
   // Textures come first, so that the callbacks run when each has had its refresh.
   for (GFXTextureObject* t = mListHead; t; t = t->mNext)
      refreshTexture(t);
   notifyCallbacks(EventResurrect);
   mState = Alive;
}

void GFXTextureManager::killAll()
{
   for (GFXTextureObject* t = mListHead; t;)
   {
      // Read before kill, because deleteTexture clears mNext.
      GFXTextureObject* next = t->mNext;
      t->kill();
      t = next;
   }
   // Set after the loop, because deleteTexture does nothing in this state and would ignore calls
   // made while the textures are being killed.
   mState = Dead;
}

S32 GFXTextureManager::registerTexCallback(EventCallback callback, void* userData)
{
   // The same function with other user data is a separate entry; an exact repeat gets -1, which
   // unregisterTexCallback ignores.
   for (const CallbackEntry& entry : mCallbacks)
      if (entry.callback == callback && entry.userData == userData)
         return -1;
   mCallbacks.push_back({callback, userData, mNextCallbackHandle});
   return mNextCallbackHandle++;
}

void GFXTextureManager::unregisterTexCallback(S32 handle)
{
   if (handle == -1)
      return;
   for (U32 i = 0; i < mCallbacks.size(); ++i)
      if (mCallbacks[i].handle == handle)
      {
         // The last entry fills the gap, so a removal can change the order of calls. Handles are
         // stored in the entries and stay valid, as positions would not.
         mCallbacks[i] = mCallbacks.last();
         mCallbacks.decrement();
         return;
      }
}

// --- contents from the source ------------------------------------------------------------

bool GFXTextureManager::uploadFromFile(GFXTextureObject* texture, bool computeCrc)
{
   const char* name = texture->mTextureFileName;
   if (hasDDSExtension(name))
   {
      DDSFile dds;
      if (!dds.load(name))
         return false;
      // The texture's own sides are compared, because the DDS loaders set its bitmap sides to 0.
      if (dds.mWidth != texture->mTextureWidth || dds.mHeight != texture->mTextureHeight ||
          dds.mFormat != texture->mFormat)
         return sourceChanged(name);
      return loadDDS(texture, &dds);
   }
   std::unique_ptr<GBitmap> bitmap(GBitmap::loadFromBaseName(name, computeCrc));
   if (!bitmap)
      return false;
   bool reduced;
   // Reduced as at creation, because the bitmap sides hold the reduced size: a 512 x 512 file
   // loaded at a reduction of 1 is compared as 256 x 256.
   GBitmap* source = reduceForQuality(bitmap.get(), texture->mProfile, reduced);
   std::unique_ptr<GBitmap> reducedCopy(reduced ? source : nullptr);
   if (source->getWidth() != texture->mBitmapWidth ||
       source->getHeight() != texture->mBitmapHeight || source->getFormat() != texture->mFormat)
      return sourceChanged(name);
   // The kept copy is renewed too, so that later refills show the new file. Size and format were
   // just found equal, so the bytes counted in linkTexture still hold.
   if (texture->mBitmap)
      *texture->mBitmap = GBitmap(*source);
   // Cleared before the upload, so a failure cannot leave the flag set for contents that were
   // never checked.
   texture->mOpaque = false;
   if (!loadBitmap(texture, source))
      return false;
   texture->mOpaque = isOpaqueFill(*texture, *source);
   return true;
}

// A texture keeps its size and format for its whole life (its users rely on
// them); a file that changed either is picked up by a new texture only.
bool GFXTextureManager::sourceChanged(const char* name)
{
   Con::errorf("GFXTextureManager - '%s' changed its size or format; it is not reloaded.", name);
   return false;
}

bool GFXTextureManager::refillTexture(GFXTextureObject* texture)
{
   // A kept bitmap comes first, then kept DDS data, then the file. A texture with none of them,
   // such as a blank one, has nothing to restore and counts as done.
   if (texture->mBitmap)
   {
      texture->mOpaque = false;
      if (!loadBitmap(texture, texture->mBitmap.get()))
         return false;
      texture->mOpaque = isOpaqueFill(*texture, *texture->mBitmap);
      return true;
   }
   texture->mOpaque = false;
   if (texture->mDDS)
      return loadDDS(texture, texture->mDDS.get());
   if (texture->mTextureFileName)
      return uploadFromFile(texture, false);
   return true;
}

void GFXTextureManager::reloadTexture(const char* path)
{
   // The lookup gives the full path, the name under which file textures are hashed. Without a
   // manager or an entry, findTexture gets null and nothing is reloaded.
   ResourceObject* entry = ResManager::get() ? ResManager::get()->lookup(path) : nullptr;
   GFXTextureObject* texture = findTexture(entry ? entry->getFullPath() : nullptr);
   // Not refillTexture, which would prefer a kept bitmap that still has the old contents.
   if (texture)
      uploadFromFile(texture, true);
}

void GFXTextureManager::reloadChangedTextures()
{
   ResManager* manager = ResManager::get();
   if (!manager)
      return;
   GFXDevice* device = GFXDevice::getActive();
   GFXTextureManager* textures = device ? device->getTextureManager() : nullptr;
   manager->beginTraversal();
   while (ResourceObject* entry = manager->nextResource())
   {
      // U32_MAX is also the start value of the CRC below, so such an entry holds no checksum to
      // compare with and its file is not opened.
      if (entry->mCrc == U32_MAX)
         continue;
      Stream* stream = manager->openStream(entry);
      if (!stream)
         continue;
      const U32 crc = calculateCRCStream(*stream, U32_MAX);
      manager->closeStream(stream);
      if (crc == entry->mCrc)
         continue;
      const char* fullPath = entry->getFullPath();
      Con::errorf("Changed file: %s/%s, reloading", entry->mPath ? entry->mPath : "",
                  entry->mName);
      // Reloads the loaded instance (recording the new CRC); the lock that
      // reload takes is given back at once.
      if (ResourceObject* reloaded = manager->reload(fullPath, true))
         manager->unlock(reloaded);
      // Comes after the resource itself is reloaded. Without an active device textures is null,
      // and changed resources are still reloaded.
      if (textures)
         textures->reloadTexture(fullPath);
   }
}
