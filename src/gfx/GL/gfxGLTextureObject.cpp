/*
 * Owns one OpenGL texture name and gives callers Direct3D-style locking on top of it.
 * allocateStorage creates immutable storage from the size, format and level count already set on
 * the object, while adoptName takes over a name made elsewhere; releaseStorage ends either. lock
 * copies a rectangle of one level into mLockBuffer, and unlock writes that buffer back to the same
 * rectangle, so at most one lock is open at a time. Render targets are only read, through a lock
 * or copyToBitmap.
 */
#include "gfx/GL/gfxGLTextureObject.h"

#include "console/console.h"
#include "gfx/GL/gfxGLDevice.h"
#include "gfx/GL/gfxGLEnumTranslate.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "math/mRect.h"

#include <algorithm>

namespace
{
// How a locked level is laid out for the caller: Direct3D's memory order.
struct LockLayout
{
   GLenum format;
   GLenum type;
   // Multiplied by the locked width, this gives the pitch the caller sees.
   U32 bytesPerPixel;
};

LockLayout lockLayout(GFXFormat format)
{
   switch (format)
   {
   // Palettized textures are locked as 32-bit colour, not as indices, since their pixels were
   // expanded on upload.
   case GFXFormatP8:
   case GFXFormatR8G8B8:
   case GFXFormatR8G8B8A8:
   case GFXFormatR8G8B8X8:
      return {GL_BGRA, GL_UNSIGNED_BYTE, 4};
   // In this type blue takes the low five bits and alpha the top bit.
   case GFXFormatR5G5B5A1:
   case GFXFormatR5G5B5X1:
      return {GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2};
   default:
   {
      const GFXGL::TextureFormat& f = GFXGL::textureFormat(format);
      return {f.format, f.type, f.bytesPerPixel};
   }
   }
}

U32 mipSide(U32 size, U32 level)
{
   return std::max(1u, level < 32 ? size >> level : 0u);
}

U32 blockBytes(GFXFormat format)
{
   // Bytes of one 4 x 4 block: a DXT1 row 16 pixels wide is 4 blocks, 32 bytes, and 64 bytes in
   // the other compressed formats.
   return format == GFXFormatDXT1 ? 8 : 16;
}
} // namespace

GFXGLTextureObject::GFXGLTextureObject(GFXDevice* device, GFXTextureProfile* profile)
    : GFXTextureObject(device, profile)
{
}

GFXGLTextureObject::~GFXGLTextureObject()
{
   // Called here because virtual calls still reach this class's overrides; in the base destructor
   // they no longer would.
   kill();
}

GFXGLDevice* GFXGLTextureObject::getGLDevice() const
{
   return static_cast<GFXGLDevice*>(mDevice);
}

bool GFXGLTextureObject::isDepthTexture() const
{
   return mProfile && mProfile->isZTarget();
}

// --- storage -----------------------------------------------------------------------------

bool GFXGLTextureObject::allocateStorage()
{
   // Frees any earlier name first, so that allocating again does not leak it.
   releaseStorage();
   const GFXGL::TextureFormat& format = GFXGL::textureFormat(mFormat);
   GLenum internalFormat = format.internalFormat;
   // A depth texture asked for in a colour format still gets depth storage.
   if (isDepthTexture() && !format.depth)
      internalFormat = GL_DEPTH24_STENCIL8;
   // From here on the storage no longer matches mFormat: uploads must decode, and lock refuses the
   // texture.
   mDecodedOnCPU = format.compressed && !getGLDevice()->hasS3TC();
   if (mDecodedOnCPU)
      internalFormat = GL_RGBA8;
   mGLTarget = mTextureDepth ? GL_TEXTURE_3D : GL_TEXTURE_2D;
   glCreateTextures(mGLTarget, 1, &mGLName);
   // Immutable storage needs at least one level, so a count of 0 becomes 1.
   const GLsizei levels = GLsizei(std::max(1u, mMipLevels));
   if (mTextureDepth)
      glTextureStorage3D(mGLName, levels, internalFormat, GLsizei(mTextureWidth),
                         GLsizei(mTextureHeight), GLsizei(mTextureDepth));
   else
      glTextureStorage2D(mGLName, levels, internalFormat, GLsizei(mTextureWidth),
                         GLsizei(mTextureHeight));
   // Decoded pixels already have their channels in place, so the format's swizzle is left off for
   // them.
   if (!format.depth && !mDecodedOnCPU)
      glTextureParameteriv(mGLName, GL_TEXTURE_SWIZZLE_RGBA, format.swizzle);
   glTextureParameteri(mGLName, GL_TEXTURE_MAX_LEVEL, levels - 1);
   mHardwareReleased = false;
   return getGLDevice()->checkGLErrors("GFXGLTextureObject::allocateStorage");
}

void GFXGLTextureObject::adoptName(GLuint name, GLenum target)
{
   // The adopted name is now this object's to delete. Size, format and level count are not touched
   // and must be set by the caller.
   releaseStorage();
   mGLName = name;
   mGLTarget = target;
   mHardwareReleased = false;
}

void GFXGLTextureObject::releaseStorage()
{
   if (!mGLName)
      return;
   // The device is told while the name still exists; once deleted, OpenGL may hand the same number
   // out for another texture.
   if (GFXGLDevice* device = getGLDevice())
      device->textureReleased(this);
   glDeleteTextures(1, &mGLName);
   mGLName = 0;
   // An open lock is dropped too, so a later unlock writes nothing into new storage.
   mLockedLevel = -1;
}

// --- locking -----------------------------------------------------------------------------

bool GFXGLTextureObject::validLockRect(U32 mipLevel, const RectI* rect, RectI& out) const
{
   const S32 w = S32(mipSide(mTextureWidth, mipLevel));
   const S32 h = S32(mipSide(mTextureHeight, mipLevel));
   out = rect ? *rect : RectI(0, 0, w, h);
   if (isCompressedFormat(mFormat))
   {
      // Whole blocks: the rectangle grows to the 4 x 4 grid.
      const S32 x1 = std::min(w, (out.point.x + out.extent.x + 3) & ~3);
      // The far edges are taken before the origin is rounded down. In a 16 x 16 level, a 3 x 3
      // rectangle at (5, 6) ends at (8, 12) and starts at (4, 4), giving 4 x 8. In a 2 x 2 level
      // the edge is cut to 2, which is allowed for a partial last block.
      const S32 y1 = std::min(h, (out.point.y + out.extent.y + 3) & ~3);
      out.point.x &= ~3;
      out.point.y &= ~3;
      out.extent.set(x1 - out.point.x, y1 - out.point.y);
   }
   return out.point.x >= 0 && out.point.y >= 0 && out.extent.x > 0 && out.extent.y > 0 &&
          out.point.x + out.extent.x <= w && out.point.y + out.extent.y <= h;
}

GFXLockedRect* GFXGLTextureObject::lock(U32 mipLevel, const RectI* rect)
{
   // Text still waiting to be drawn is in the pixels read and under those written.
   if (mDevice)
      mDevice->flushText();
   RectI area;
   // A second lock is refused while one is open, since both would share the buffer and rectangle.
   if (!mGLName || mLockedLevel >= 0 || mipLevel >= mMipLevels || mTextureDepth ||
       isDepthTexture() || mDecodedOnCPU || !validLockRect(mipLevel, rect, area))
   {
      Con::errorf("GFXGLTextureObject::lock - level %u of this texture cannot be locked.",
                  mipLevel);
      return nullptr;
   }
   mLockX = area.point.x;
   mLockY = area.point.y;
   mLockW = area.extent.x;
   mLockH = area.extent.y;
   if (isCompressedFormat(mFormat))
   {
      // Here the pitch is the bytes of one row of blocks, not of pixels: a DXT1 area 6 wide has 2
      // blocks, 16 bytes.
      mLockedRect.pitch = S32(((mLockW + 3) / 4) * blockBytes(mFormat));
      mLockBuffer.resize(size_t(mLockedRect.pitch) * ((mLockH + 3) / 4));
      // The current contents are read first, so whatever the caller leaves unchanged goes back as
      // it was.
      glGetCompressedTextureSubImage(mGLName, GLint(mipLevel), mLockX, mLockY, 0, mLockW, mLockH,
                                     1, GLsizei(mLockBuffer.size()), mLockBuffer.data());
   }
   else
   {
      const LockLayout layout = lockLayout(mFormat);
      mLockedRect.pitch = S32(mLockW * layout.bytesPerPixel);
      mLockBuffer.resize(size_t(mLockedRect.pitch) * mLockH);
      glGetTextureSubImage(mGLName, GLint(mipLevel), mLockX, mLockY, 0, mLockW, mLockH, 1,
                           layout.format, layout.type, GLsizei(mLockBuffer.size()),
                           mLockBuffer.data());
   }
   mLockedRect.bits = mLockBuffer.data();
   mLockedLevel = S32(mipLevel);
   // Cleared for reading locks too, as lock is not told whether the caller will write.
   mOpaque = false;
   return &mLockedRect;
}

void GFXGLTextureObject::unlock(U32 mipLevel)
{
   // An unlock of another level is ignored and leaves the open lock in place.
   if (mLockedLevel < 0 || U32(mLockedLevel) != mipLevel)
      return;
   // Cleared before the early return below, so that a render target can be locked again.
   mLockedLevel = -1;
   // Render targets are read through their lock; nothing goes back.
   if (!mGLName || mProfile->isRenderTarget())
      return;
   if (isCompressedFormat(mFormat))
      glCompressedTextureSubImage2D(mGLName, GLint(mipLevel), mLockX, mLockY, mLockW, mLockH,
                                    GFXGL::textureFormat(mFormat).internalFormat,
                                    GLsizei(mLockBuffer.size()), mLockBuffer.data());
   else
   {
      // The same layout as in lock, so the buffer is read just as it was filled.
      const LockLayout layout = lockLayout(mFormat);
      glTextureSubImage2D(mGLName, GLint(mipLevel), mLockX, mLockY, mLockW, mLockH, layout.format,
                          layout.type, mLockBuffer.data());
   }
}

bool GFXGLTextureObject::readLevel0(GLuint name, U32 width, U32 height, GBitmap* bitmap)
{
   // The sizes must match exactly because the whole level is read into the bitmap.
   if (!bitmap || !name || bitmap->getWidth() != width || bitmap->getHeight() != height ||
       (bitmap->getFormat() != GFXFormatR8G8B8 && bitmap->getFormat() != GFXFormatR8G8B8A8))
      return false;
   const bool rgba = bitmap->getFormat() == GFXFormatR8G8B8A8;
   // The surface size passed along bounds what the driver may write.
   glGetTextureImage(name, 0, rgba ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE,
                     GLsizei(bitmap->getSurfaceSize(0)), bitmap->getWritableBits(0));
   return true;
}

bool GFXGLTextureObject::copyToBitmap(GBitmap* bitmap)
{
   // Waiting text is drawn first so that it appears in the copy.
   if (mDevice)
      mDevice->flushText();
   // Render targets requested as 24-bit colour qualify as well, because createTexture stored them
   // as 32-bit.
   return mProfile->isRenderTarget() && mFormat == GFXFormatR8G8B8A8 &&
          readLevel0(mGLName, mTextureWidth, mTextureHeight, bitmap);
}
