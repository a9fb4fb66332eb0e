/*
 * Implements a device whose textures, buffers and cube maps are plain memory and whose draws
 * produce no pixels. createTexture only records a texture's shape and marks its levels as due;
 * levels() allocates them when a lock or load first needs them. Freeing a texture drops the bytes
 * and marks it released, and refreshing it makes storage due again before refilling. Draw calls
 * still flush text and update dirty states, so the state handling of the base device runs as
 * usual.
 */
#include "gfx/Null/gfxNullDevice.h"

#include "gfx/bitmap/gBitmap.h"
#include "gfx/texture/ddsFile.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "math/mRect.h"
#include "platform/platformString.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{
// Bytes of one level of a texture of the format.
U32 levelBytes(GFXFormat format, U32 width, U32 height, U32 depth)
{
   // Compressed levels are counted in whole 4x4 blocks, rounded up: 5x5 in DXT1 takes 2x2 blocks
   // of 8 bytes, 32 in all. Depth plays no part here.
   if (isCompressedFormat(format))
      return ((width + 3) / 4) * ((height + 3) / 4) * (format == GFXFormatDXT1 ? 8 : 16);
   // Depth 0 marks a flat texture and counts as one slice, so 4x4 pixels of 4 bytes give 64 bytes.
   return width * height * std::max(1u, depth) * U32(GFXDevice::formatByteSize(format));
}
} // namespace

// --- textures -------------------------------------------------------------------------

GFXNullTextureObject::GFXNullTextureObject(GFXDevice* device, GFXTextureProfile* profile)
    : GFXTextureObject(device, profile)
{
}

GFXNullTextureObject::~GFXNullTextureObject()
{
   kill();
}

// Gives the bytes of one row of a level, or of one row of blocks when compressed: a 64 pixel wide
// level takes 256 bytes at 4 bytes a pixel and 128 in DXT1. The test against 32 is needed because
// shifting a 32-bit value by 32 or more is undefined.
U32 GFXNullTextureObject::getLevelPitch(U32 mipLevel) const
{
   const U32 width = std::max(1u, mipLevel < 32 ? mTextureWidth >> mipLevel : 0);
   return isCompressedFormat(mFormat) ? levelBytes(mFormat, width, 4, 0)
                                      : width * U32(GFXDevice::formatByteSize(mFormat));
}

// Sides halve per level but never fall below 1: 8x2 with 4 levels gives 8x2, 4x1, 2x1 and 1x1.
// Depth is not halved, so each level of a volume has all its slices. After a release the flag is
// false and the list empty, so callers get no levels.
std::vector<std::vector<U8>>& GFXNullTextureObject::levels()
{
   if (mLevelsDue)
   {
      mLevelsDue = false;
      for (U32 level = 0; level < mMipLevels; ++level)
      {
         const U32 w = std::max(1u, mTextureWidth >> level);
         const U32 h = std::max(1u, mTextureHeight >> level);
         mLevels.emplace_back(levelBytes(mFormat, w, h, mTextureDepth), U8(0));
      }
   }
   return mLevels;
}

GFXLockedRect* GFXNullTextureObject::lock(U32 mipLevel, const RectI* rect)
{
   // Calling levels() here makes any storage still due, which lets the lines below use mLevels
   // directly. A released texture has no levels and answers null.
   if (mipLevel >= levels().size())
      return nullptr;
   mLockedRect.pitch = S32(getLevelPitch(mipLevel));
   mLockedRect.bits = mLevels[mipLevel].data();
   // The caller can write any alpha through the pointer without this class seeing it, so the flag
   // is dropped at every successful lock.
   mOpaque = false;
   // Only the rectangle's corner matters: with a pitch of 64 and 4-byte pixels, point (2, 3) moves
   // the pointer by 200 bytes. Compressed levels ignore the rectangle and start at their first
   // block.
   if (rect && !isCompressedFormat(mFormat))
      mLockedRect.bits += rect->point.y * mLockedRect.pitch +
                          rect->point.x * S32(GFXDevice::formatByteSize(mFormat));
   return &mLockedRect;
}

void GFXNullTextureObject::unlock(U32) {}

bool GFXNullTextureObject::copyToBitmap(GBitmap* bitmap)
{
   // Looks at the flag instead of calling levels(), so that reading an untouched texture does not
   // allocate it.
   const bool hasLevels = mLevelsDue ? mMipLevels > 0 : !mLevels.empty();
   if (!bitmap || !hasLevels || mFormat != GFXFormatR8G8B8A8 ||
       (bitmap->getFormat() != GFXFormatR8G8B8A8 && bitmap->getFormat() != GFXFormatR8G8B8) ||
       bitmap->getWidth() != mTextureWidth || bitmap->getHeight() != mTextureHeight)
      return false;
   const U32 step = bitmap->getBytesPerPixel();
   U8* target = bitmap->getWritableBits();
   if (mLevelsDue)
   {
      // Nothing was ever written: the texture is all zeros.
      std::memset(target, 0, size_t(mTextureWidth) * mTextureHeight * step);
      return true;
   }
   // Source pixels are 4 bytes and step is 3 or 4, so an R8G8B8 bitmap simply loses the alpha
   // byte: pixel 5 goes from byte 20 to byte 15.
   const U8* source = mLevels[0].data();
   for (U32 i = 0, n = mTextureWidth * mTextureHeight; i < n; ++i)
      std::memcpy(target + i * step, source + i * 4, step);
   return true;
}

// Old contents are dropped, and the next call of levels() starts from zeros.
void GFXNullTextureManager::allocateLevels(GFXNullTextureObject* texture)
{
   texture->mLevels.clear();
   texture->mLevelsDue = true;
   texture->mHardwareReleased = false;
}

GFXTextureObject* GFXNullTextureManager::createTexture(U32 width, U32 height, U32 depth,
                                                       GFXFormat format,
                                                       GFXTextureProfile* profile,
                                                       U32 numMipLevels, bool)
{
   GFXNullTextureObject* texture = new GFXNullTextureObject(mDevice, profile);
   texture->mTextureWidth = width;
   texture->mTextureHeight = height;
   texture->mTextureDepth = depth;
   texture->mFormat = format;
   // 0 asks for the full chain down to 1x1: 256x64 has a longer side of 256, whose bit width is 9,
   // so 9 levels.
   texture->mMipLevels =
       numMipLevels ? numMipLevels : U32(std::bit_width(std::max(width, height)));
   allocateLevels(texture);
   return texture;
}

bool GFXNullTextureManager::loadBitmap(GFXTextureObject* object, GBitmap* bitmap)
{
   GFXNullTextureObject* texture = static_cast<GFXNullTextureObject*>(object);
   auto& stored = texture->levels();
   // Levels and bytes are both cut to the smaller side, so a bitmap with fewer levels leaves the
   // remaining ones as they were. Bytes are copied without any format conversion.
   const U32 levels = std::min<U32>(bitmap->getNumMipLevels(), U32(stored.size()));
   for (U32 level = 0; level < levels; ++level)
      std::memcpy(stored[level].data(), bitmap->getBits(level),
                  std::min<size_t>(bitmap->getSurfaceSize(level), stored[level].size()));
   ++texture->mUploadCount;
   return true;
}

bool GFXNullTextureManager::loadDDS(GFXTextureObject* object, DDSFile* dds)
{
   GFXNullTextureObject* texture = static_cast<GFXNullTextureObject*>(object);
   if (dds->mSurfaces.empty())
      return false;
   // Only the first surface is used.
   const auto& mips = dds->mSurfaces[0]->mMips;
   auto& stored = texture->levels();
   const U32 levels = std::min<U32>(mips.size(), U32(stored.size()));
   for (U32 level = 0; level < levels; ++level)
      std::memcpy(stored[level].data(), mips[level].get(),
                  std::min<size_t>(dds->getSurfaceSize(level), stored[level].size()));
   ++texture->mUploadCount;
   return true;
}

bool GFXNullTextureManager::loadVolume(GFXTextureObject* object, const U8* data)
{
   GFXNullTextureObject* texture = static_cast<GFXNullTextureObject*>(object);
   // The call of levels() in this test also makes the storage, so mLevels[0] exists below. The
   // data must cover all slices of level 0: 16x16x16 at 4 bytes is 16384 bytes. Further levels are
   // not filled.
   if (texture->mTextureDepth == 0 || !data || texture->levels().empty())
      return false;
   std::memcpy(texture->mLevels[0].data(), data, texture->mLevels[0].size());
   ++texture->mUploadCount;
   return true;
}

// The null hardware keeps nothing across a reset: every released texture is
// made again and refilled from what it was made from.
bool GFXNullTextureManager::refreshTextureImpl(GFXTextureObject* object)
{
   GFXNullTextureObject* texture = static_cast<GFXNullTextureObject*>(object);
   // A texture that was not released still has its storage, so it is refilled only if it has a
   // bitmap or DDS to refill from; otherwise its contents stay and the call succeeds.
   if (!texture->mHardwareReleased)
      return texture->getBitmap() || texture->getDDS() ? refillTexture(texture) : true;
   // Storage must be due again before the refill, because levels() returns nothing after a free.
   allocateLevels(texture);
   return refillTexture(texture);
}

bool GFXNullTextureManager::freeTextureImpl(GFXTextureObject* object, bool)
{
   GFXNullTextureObject* texture = static_cast<GFXNullTextureObject*>(object);
   texture->mLevels.clear();
   // Without this a texture freed before its first use would still get storage from levels(). Now
   // a lock gives null until the texture is refreshed.
   texture->mLevelsDue = false;
   texture->mHardwareReleased = true;
   return true;
}

// --- buffers and cube maps --------------------------------------------------------------

GFXNullVertexBuffer::GFXNullVertexBuffer(GFXDevice* device, U32 numVerts, U32 vertexFormat,
                                         U32 vertexSize, GFXBufferType bufferType)
    : GFXVertexBuffer(device, numVerts, vertexFormat, vertexSize, bufferType),
      mData(size_t(numVerts) * vertexSize)
{
   registerResourceWithDevice(device);
}

// An empty range is accepted, but a buffer without data, such as a dynamic one between zombify and
// resurrect, gives null.
void* GFXNullVertexBuffer::lock(U32 start, U32 end)
{
   if (start > end || end > mNumVerts || mData.empty())
      return nullptr;
   mLocked = true;
   if (mBufferType == GFXBufferTypeVolatile)
   {
      // Volatile vertices are placed from the front whatever start is: 10..14 begins at byte 0,
      // where a static buffer of 32-byte vertices would begin at byte 320.
      mVolatileStart = 0;
      return mData.data();
   }
   return mData.data() + size_t(start) * mVertexSize;
}

void GFXNullVertexBuffer::zombify()
{
   if (mBufferType == GFXBufferTypeDynamic)
      mData.clear();
}

void GFXNullVertexBuffer::resurrect()
{
   if (mBufferType == GFXBufferTypeDynamic)
      mData.assign(size_t(mNumVerts) * mVertexSize, 0);
}

GFXNullPrimitiveBuffer::GFXNullPrimitiveBuffer(GFXDevice* device, U32 indexCount,
                                               U32 primitiveCount, GFXBufferType bufferType)
    : GFXPrimitiveBuffer(device, indexCount, primitiveCount, bufferType), mIndices(indexCount)
{
   registerResourceWithDevice(device);
}

U16* GFXNullPrimitiveBuffer::lock(U32 start, U32 end)
{
   if (start > end || end > mIndexCount || mIndices.empty())
      return nullptr;
   mLocked = true;
   // As with vertices, a volatile lock begins at the front; other types begin at index start.
   return mIndices.data() + (mBufferType == GFXBufferTypeVolatile ? 0 : start);
}

GFXNullCubemap::GFXNullCubemap(GFXDevice* device)
{
   registerResourceWithDevice(device);
}

void GFXNullCubemap::initStatic(GFXTexHandle* faces)
{
   // A null array leaves the six handles as they are.
   for (U32 i = 0; i < 6 && faces; ++i)
      mFaces[i] = faces[i];
}

void GFXNullCubemap::initDynamic(U32 size)
{
   mDynamic = true;
   mSize = size;
}

// --- the device -----------------------------------------------------------------------

GFXNullDevice::GFXNullDevice() = default;

GFXNullDevice::~GFXNullDevice()
{
   // Textures go while this device's parts still exist.
   preDestroy();
}

void GFXNullDevice::registerBackend()
{
   GFXInit::registerBackend(
       GFXAdapterNull,
       [](Vector<GFXDisplayAdapter>& adapters)
       {
          GFXDisplayAdapter adapter;
          strCopy(adapter.name, "Null Device");
          adapter.type = GFXAdapterNull;
          adapters.push_back(adapter);
       },
       [](const GFXDisplayAdapter&) -> GFXDevice* { return new GFXNullDevice; });
}

void GFXNullDevice::init(const GFXVideoMode& mode)
{
   mCurrentVideoMode = mode;
   mTextureManager.reset(new GFXNullTextureManager(this));
   initStates();
   GFXCardIdentity identity{"Null", "Thaumarchs", "Null device", "1.0"};
   // Fixed answers take the place of questions to hardware. The largest texture side equals the
   // bitmap's own limit.
   mCardProfiler.reset(new GFXDriverCardProfiler(
       identity, {{"autoMipMapLevel", 1}, {"maxTextureWidth", GBitmap::MaxSide},
                  {"maxTextureHeight", GBitmap::MaxSide}}));
   mCardProfiler->init();
}

void GFXNullDevice::enumerateVideoModes()
{
   static const S32 kSizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}};
   // Cleared first so that a repeated call does not list modes twice; 2 depths by 5 sizes give 10
   // modes, the 16-bit ones first.
   mVideoModes.clear();
   for (U32 bitDepth : {16u, 32u})
      for (const auto& size : kSizes)
      {
         GFXVideoMode mode;
         mode.width = size[0];
         mode.height = size[1];
         mode.bitDepth = bitDepth;
         mVideoModes.push_back(mode);
      }
}

GFXFormat GFXNullDevice::selectSupportedFormat(GFXTextureProfile*,
                                               const Vector<GFXFormat>& formats, bool, bool)
{
   // The caller's order decides, as the first format wins without any test.
   return formats.empty() ? GFXFormatR8G8B8A8 : formats[0];
}

GFXVertexBuffer* GFXNullDevice::allocVertexBuffer(U32 numVerts, U32 vertexFormat, U32 vertexSize,
                                                  GFXBufferType bufferType)
{
   return new GFXNullVertexBuffer(this, numVerts, vertexFormat, vertexSize, bufferType);
}

GFXPrimitiveBuffer* GFXNullDevice::allocPrimitiveBuffer(U32 numIndices, U32 numPrimitives,
                                                        GFXBufferType bufferType)
{
   return new GFXNullPrimitiveBuffer(this, numIndices, numPrimitives, bufferType);
}

GFXCubemap* GFXNullDevice::createCubemap()
{
   return new GFXNullCubemap(this);
}

void GFXNullDevice::copyBackBuffer()
{
   flushText();
   GFXTexHandle& copy = getBackBufferCopy();
   // The copy is made once, always 512x512 whatever the video mode, and reused by later calls. No
   // pixels are copied into it, and before init there is no manager to make it.
   if (!copy && mTextureManager)
      copy = mTextureManager->createBlank(512, 512, GFXFormatR8G8B8A8,
                                          &GFXDefaultRenderTargetProfile);
}

void GFXNullDevice::drawPrimitive(GFXPrimitiveType, U32, U32)
{
   // Waiting text goes first, and the state test comes after it so that a state left dirty by the
   // flush is applied too.
   flushText();
   if (isStateDirty())
      updateStates();
}

void GFXNullDevice::drawIndexedPrimitive(GFXPrimitiveType, U32, U32, U32, U32)
{
   flushText();
   if (isStateDirty())
      updateStates();
}

GFXNullTextureManager* GFXNullDevice::getNullTextureManager() const
{
   // The cast relies on init having installed a GFXNullTextureManager.
   return static_cast<GFXNullTextureManager*>(getTextureManager());
}

void GFXNullDevice::resetHardware(const GFXVideoMode&)
{
   // Only the count changes; the requested mode is not used here.
   ++mResetCount;
}
