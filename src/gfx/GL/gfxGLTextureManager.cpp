/*
 * Makes OpenGL textures, fills them from bitmaps, DDS files or raw volume data, and releases and
 * remakes them around a device reset. createTexture settles format, size and level count and has
 * the texture object allocate its storage; a load method then checks the incoming picture against
 * the texture and uploads it. DDS data comes either from a file already in memory, through
 * loadDDS, or straight from a stream, through streamDDS, which relies on canStreamDDS having
 * agreed to the header. The mHardwareReleased flag set by freeTextureImpl tells refreshTextureImpl
 * whether storage must be made again before refilling.
 */
#include "gfx/GL/gfxGLTextureManager.h"

#include "console/console.h"
#include "core/stream.h"
#include "gfx/GL/gfxGLDevice.h"
#include "gfx/GL/gfxGLEnumTranslate.h"
#include "gfx/GL/gfxGLTextureObject.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxCardProfiler.h"
#include "gfx/texture/ddsFile.h"
#include "gfx/texture/gfxTextureProfile.h"

#include <algorithm>
#include <bit>
#include <memory>

namespace
{
// The side is halved once per level but stays at least 1: 256 gives 64 at level 2 and 1 from level
// 8 on. The test on level is needed because shifting a 32-bit value by 32 or more is undefined.
U32 levelSide(U32 size, U32 level)
{
   return std::max(1u, level < 32 ? size >> level : 0u);
}

// The external format of bitmap pixels: the format's own, with blue and red
// exchanged when the bitmap was swapped into that order.
void bitmapUploadFormat(const GBitmap* bitmap, GLenum& format, GLenum& type)
{
   const GFXGL::TextureFormat& f = GFXGL::textureFormat(bitmap->getFormat());
   format = f.format;
   type = f.type;
   // Only these two layouts have a swapped counterpart. The type test in the second case keeps
   // packed 16-bit RGBA out, whose channels are not whole bytes.
   if (bitmap->isRedBlueSwapped() && format == GL_RGB)
      format = GL_BGR;
   else if (bitmap->isRedBlueSwapped() && format == GL_RGBA && type == GL_UNSIGNED_BYTE)
      format = GL_BGRA;
}

// A palettized level as 32-bit colour.
std::unique_ptr<U8[]> expandPalette(const GBitmap* bitmap, U32 level)
{
   // Each index byte becomes four colour bytes, so a 64 x 64 level grows from 4096 to 16384 bytes.
   const U32 pixels = bitmap->getWidth(level) * bitmap->getHeight(level);
   std::unique_ptr<U8[]> rgba(new U8[size_t(pixels) * 4]);
   const U8* source = bitmap->getBits(level);
   const GPalette* palette = bitmap->getPalette();
   for (U32 i = 0; i < pixels; ++i)
   {
      // A bitmap without a palette comes out opaque black instead of failing.
      const ColorI c = palette ? palette->mColors[source[i]] : ColorI(0, 0, 0, 255);
      U8* out = rgba.get() + size_t(i) * 4;
      out[0] = c.red;
      out[1] = c.green;
      out[2] = c.blue;
      out[3] = c.alpha;
   }
   return rgba;
}
} // namespace

bool GFXGLTextureManager::isLostOnReset(const GFXTextureProfile* profile)
{
   return profile->isRenderTarget() || profile->isDynamic() || profile->isZTarget();
}

U32 GFXGLTextureManager::autoMipMapLevel() const
{
   GFXCardProfiler* profiler = mDevice->getCardProfiler();
   // Without a card profiler the answer is 1, which makes loadBitmap upload level 0 alone and
   // leave the rest to the driver.
   return profiler ? profiler->getCapability("autoMipMapLevel", 1) : 1;
}

U64 GFXGLTextureManager::getTotalVideoMemory()
{
   // The cast is unchecked. The constructor takes the base type, so the manager must be given a
   // GFXGLDevice.
   return static_cast<GFXGLDevice*>(mDevice)->getVideoMemory();
}

// --- creation ----------------------------------------------------------------------------

// Every texture gets its whole chain of levels (or the count asked for):
// the levels an upload does not bring are generated after it, so there is
// no separate automatic-mipmap kind of texture.
GFXTextureObject* GFXGLTextureManager::createTexture(U32 width, U32 height, U32 depth,
                                                     GFXFormat format,
                                                     GFXTextureProfile* profile,
                                                     U32 numMipLevels, bool)
{
   if (!width || !height || format >= GFXFormat_COUNT)
      return nullptr;
   // Held by the unique_ptr until storage exists, so a failed allocation deletes the half-made
   // object; on success the caller gets the raw pointer.
   std::unique_ptr<GFXGLTextureObject> texture(new GFXGLTextureObject(mDevice, profile));
   // 24-bit colour becomes 32-bit, as on Direct3D (volumes keep their format,
   // whose data has three bytes per pixel).
   texture->mFormat = format == GFXFormatR8G8B8 && depth == 0 ? GFXFormatR8G8B8A8 : format;
   texture->mTextureWidth = width;
   texture->mTextureHeight = height;
   texture->mTextureDepth = depth;
   // The bit width of the longer side is the length of the chain down to 1 x 1: 256 x 64 gives 9
   // levels. A count of 0 asks for all of them, and a request for 20 is cut to 9.
   const U32 fullChain = U32(std::bit_width(std::max(width, height)));
   texture->mMipLevels = std::min(numMipLevels ? numMipLevels : fullChain, fullChain);
   // Depth textures and volumes have a single level whatever was asked for; loadVolume fills only
   // level 0.
   if (profile->isZTarget() || depth)
      texture->mMipLevels = 1;
   if (!texture->allocateStorage())
      return nullptr;
   return texture.release();
}

// --- uploads -----------------------------------------------------------------------------

bool GFXGLTextureManager::uploadBitmapLevel(GFXGLTextureObject* texture, const GBitmap* bitmap,
                                            U32 level)
{
   const U32 w = bitmap->getWidth(level), h = bitmap->getHeight(level);
   // The bitmap's level must have exactly the size of the texture's level; nothing is scaled or
   // cropped here.
   if (w != levelSide(texture->mTextureWidth, level) ||
       h != levelSide(texture->mTextureHeight, level))
   {
      Con::errorf("GFXGLTextureManager - a %u x %u bitmap does not fit level %u of a %u x %u "
                  "texture.",
                  w, h, level, texture->mTextureWidth, texture->mTextureHeight);
      return false;
   }
   const GFXGL::TextureFormat& upload = GFXGL::textureFormat(bitmap->getFormat());
   // The driver reads as many bytes as the upload format implies, so a bitmap with smaller pixels
   // would be read past its end. Palettized bitmaps are exempt because they are expanded to four
   // bytes a pixel first.
   if (bitmap->getFormat() != GFXFormatP8 && upload.bytesPerPixel != bitmap->getBytesPerPixel())
   {
      Con::errorf("GFXGLTextureManager - a bitmap of format %s holds %u bytes a pixel; its "
                  "upload needs %u.",
                  GFXEnumNames::format(bitmap->getFormat()), bitmap->getBytesPerPixel(),
                  upload.bytesPerPixel);
      return false;
   }
   if (bitmap->getFormat() == GFXFormatP8)
   {
      std::unique_ptr<U8[]> rgba = expandPalette(bitmap, level);
      glTextureSubImage2D(texture->getGLName(), GLint(level), 0, 0, GLsizei(w), GLsizei(h),
                          GL_RGBA, GL_UNSIGNED_BYTE, rgba.get());
      return true;
   }
   GLenum format, type;
   bitmapUploadFormat(bitmap, format, type);
   glTextureSubImage2D(texture->getGLName(), GLint(level), 0, 0, GLsizei(w), GLsizei(h), format,
                       type, bitmap->getBits(level));
   return true;
}

bool GFXGLTextureManager::loadBitmap(GFXTextureObject* object, GBitmap* bitmap)
{
   GFXGLTextureObject* texture = static_cast<GFXGLTextureObject*>(object);
   if (!texture->getGLName() || !bitmap || bitmap->getNumMipLevels() == 0 ||
       texture->mTextureDepth)
      return false;
   // Levels the bitmap cannot filter itself are generated by the driver.
   const bool autoMip = autoMipMapLevel() != 0 || !GBitmap::filtersMipLevels(bitmap->getFormat());
   // This adds levels to the caller's own bitmap, and only when it has just one and the driver is
   // not to generate them.
   if (!autoMip && bitmap->getNumMipLevels() == 1 && texture->mMipLevels > 1)
      bitmap->buildMipLevels();
   // With driver generation only level 0 is sent, even if the bitmap holds more. Otherwise the
   // shorter chain decides: a bitmap of 9 levels in a texture of 4 sends 4.
   const U32 levels = autoMip ? 1 : std::min(bitmap->getNumMipLevels(), texture->mMipLevels);
   for (U32 level = 0; level < levels; ++level)
      if (!uploadBitmapLevel(texture, bitmap, level))
         return false;
   // The driver derives the smaller levels from level 0, so this has to come after the upload.
   if (levels < texture->mMipLevels)
      glGenerateTextureMipmap(texture->getGLName());
   return static_cast<GFXGLDevice*>(mDevice)->checkGLErrors("GFXGLTextureManager::loadBitmap");
}

bool GFXGLTextureManager::uploadDDSLevel(GFXGLTextureObject* texture, const DDSFile* dds,
                                         U32 level)
{
   const U32 w = dds->getWidth(level), h = dds->getHeight(level);
   // Only the first surface of the file is uploaded.
   const U8* blocks = dds->mSurfaces[0]->mMips[level].get();
   const GLuint name = texture->getGLName();
   // Blocks go up untouched only if the texture's storage is compressed too. When allocateStorage
   // chose 32-bit colour for want of S3TC, the level has to pass through decodeLevel below.
   if (isCompressedFormat(dds->mFormat) && !texture->isDecodedOnCPU())
   {
      glCompressedTextureSubImage2D(name, GLint(level), 0, 0, GLsizei(w), GLsizei(h),
                                    GFXGL::textureFormat(dds->mFormat).internalFormat,
                                    GLsizei(dds->getSurfaceSize(level)), blocks);
      return true;
   }
   // One-byte formats go up as they are (their one channel); everything else
   // is decoded through the file's channel masks or blocks.
   if (!isCompressedFormat(dds->mFormat) && dds->mBytesPerPixel == 1)
   {
      glTextureSubImage2D(name, GLint(level), 0, 0, GLsizei(w), GLsizei(h), GL_RED,
                          GL_UNSIGNED_BYTE, blocks);
      return true;
   }
   // Decoded pixels take four bytes each whatever the file's format, and the product is formed in
   // size_t so that a large level does not overflow 32 bits.
   std::unique_ptr<U8[]> rgba(new U8[size_t(w) * h * 4]);
   if (!dds->decodeLevel(0, level, rgba.get()))
      return false;
   glTextureSubImage2D(name, GLint(level), 0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE,
                       rgba.get());
   return true;
}

bool GFXGLTextureManager::loadDDS(GFXTextureObject* object, DDSFile* dds)
{
   GFXGLTextureObject* texture = static_cast<GFXGLTextureObject*>(object);
   if (!texture->getGLName() || !dds || dds->mSurfaces.empty() || texture->mTextureDepth ||
       dds->mWidth != texture->mTextureWidth || dds->mHeight != texture->mTextureHeight)
      return false;
   // Levels beyond the texture's chain are ignored, and a file with fewer levels than the texture
   // is accepted.
   const U32 levels = std::min<U32>(dds->mSurfaces[0]->mMips.size(), texture->mMipLevels);
   for (U32 level = 0; level < levels; ++level)
      if (!uploadDDSLevel(texture, dds, level))
         return false;
   // Generation is skipped by the texture's nominal format, so a compressed texture that was
   // decoded on the processor gets no generated levels either.
   if (levels < texture->mMipLevels && !isCompressedFormat(texture->mFormat))
      glGenerateTextureMipmap(texture->getGLName());
   return static_cast<GFXGLDevice*>(mDevice)->checkGLErrors("GFXGLTextureManager::loadDDS");
}

bool GFXGLTextureManager::canStreamDDS(const DDSFile& header) const
{
   // Cube maps and volumes are refused because streamDDS writes one flat chain of levels. Without
   // S3TC the blocks would need decoding, which the streaming path does not do.
   return (header.mFlags & DDSFile::CompressedDataFlag) && isCompressedFormat(header.mFormat) &&
          !(header.mFlags & (DDSFile::CubeMapFlag | DDSFile::VolumeFlag)) &&
          static_cast<GFXGLDevice*>(mDevice)->hasS3TC();
}

bool GFXGLTextureManager::streamDDS(GFXTextureObject* object, const DDSFile& header,
                                    Stream& stream)
{
   GFXGLTextureObject* texture = static_cast<GFXGLTextureObject*>(object);
   // The stream must stand at the first byte of level 0, since the levels are read from here in
   // order without seeking.
   if (!texture->getGLName() || texture->isDecodedOnCPU() || texture->mTextureDepth ||
       header.mWidth != texture->mTextureWidth || header.mHeight != texture->mTextureHeight)
      return false;
   const GLenum format = GFXGL::textureFormat(header.mFormat).internalFormat;
   const U32 levels = std::min(header.mMipMapCount, texture->mMipLevels);
   for (U32 level = 0; level < levels; ++level)
   {
      const U32 width = header.getWidth(level), height = header.getHeight(level);
      // Rows are rows of 4 x 4 blocks, rounded up: a height of 298 gives 75, and a height of 1
      // still gives 1.
      const U32 pitch = header.getPitch(level), rows = (height + 3) / 4;
      // With a pitch of 2048 bytes a band holds 65536 / 2048 = 32 rows, so 75 rows go up as 32, 32
      // and 11. A pitch above 65536 would give 0, and the loop would never advance, hence the
      // minimum of 1.
      const U32 bandRows = std::max<U32>(1, StreamBandBytes / pitch);
      // The buffer only grows and is kept between levels and files, so later reads seldom
      // allocate.
      if (mStreamBand.size() < size_t(bandRows) * pitch)
         mStreamBand.resize(size_t(bandRows) * pitch);
      // Bands of whole block rows: each starts on a block edge, and only the
      // last may end at the level's edge inside a block.
      for (U32 row = 0; row < rows; row += bandRows)
      {
         const U32 count = std::min(bandRows, rows - row);
         // A short read gives up at once; the bands already sent stay in the texture.
         if (!stream.readBytes(count * pitch, mStreamBand.data()))
         {
            Con::errorf("DDSFile::SurfaceData::addNextMip - failed to read mip!");
            return false;
         }
         const U32 top = row * 4;
         // The height is in pixels and may not pass the level's edge. In a level 298 high, the
         // last band starts at 256 and covers min(44, 42) = 42, while the byte count still covers
         // its 11 whole block rows.
         glCompressedTextureSubImage2D(texture->getGLName(), GLint(level), 0, GLint(top),
                                       GLsizei(width), GLsizei(std::min(count * 4, height - top)),
                                       format, GLsizei(count * pitch), mStreamBand.data());
      }
   }
   return static_cast<GFXGLDevice*>(mDevice)->checkGLErrors("GFXGLTextureManager::loadDDS");
}

bool GFXGLTextureManager::loadVolume(GFXTextureObject* object, const U8* data)
{
   GFXGLTextureObject* texture = static_cast<GFXGLTextureObject*>(object);
   // Flat textures are turned away here, just as the bitmap and DDS loaders turn away volumes.
   if (!texture->getGLName() || texture->mTextureDepth == 0 || !data)
      return false;
   // Direct3D's byte order: 24- and 32-bit colour as blue, green, red(, alpha).
   GLenum format = GL_RED, type = GL_UNSIGNED_BYTE;
   if (texture->mFormat == GFXFormatR8G8B8)
      format = GL_BGR;
   else if (texture->mFormat == GFXFormatR8G8B8A8 || texture->mFormat == GFXFormatR8G8B8X8)
      format = GL_BGRA;
   glTextureSubImage3D(texture->getGLName(), 0, 0, 0, 0, GLsizei(texture->mTextureWidth),
                       GLsizei(texture->mTextureHeight), GLsizei(texture->mTextureDepth), format,
                       type, data);
   return static_cast<GFXGLDevice*>(mDevice)->checkGLErrors("GFXGLTextureManager::loadVolume");
}

// --- device reset ------------------------------------------------------------------------

bool GFXGLTextureManager::freeTextureImpl(GFXTextureObject* object, bool zombify)
{
   GFXGLTextureObject* texture = static_cast<GFXGLTextureObject*>(object);
   // When zombifying for a reset, textures that outlive it keep their storage and their flag stays
   // clear. A plain free releases any texture.
   if (zombify && !isLostOnReset(texture->mProfile))
      return true;
   // Size, format and level count survive the release, which is what lets allocateStorage rebuild
   // the same texture later.
   texture->releaseStorage();
   texture->mHardwareReleased = true;
   return true;
}

bool GFXGLTextureManager::refreshTextureImpl(GFXTextureObject* object)
{
   GFXGLTextureObject* texture = static_cast<GFXGLTextureObject*>(object);
   // A texture that kept its storage is refilled only if it has a bitmap or DDS to refill from;
   // otherwise its contents are left as they are and that counts as success.
   if (!texture->mHardwareReleased)
      return texture->getBitmap() || texture->getDDS() ? refillTexture(texture) : true;
   // Storage must come first, because the load methods refuse a texture without a GL name.
   return texture->allocateStorage() && refillTexture(texture);
}
