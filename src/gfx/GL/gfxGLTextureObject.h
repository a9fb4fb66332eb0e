// GFXGLTextureObject: a texture of the OpenGL device with immutable storage
// (a 2D texture, a volume, or a depth-stencil texture for DepthTarget
// profiles). Rows are stored top row first, as the engine's bitmaps hold
// them; the device renders into textures the same way up.
//
// Locking reads the level (or rectangle) back into memory in the layout
// Direct3D gives its callers (32-bit colour as blue, green, red, alpha bytes;
// block-compressed data as blocks) and unlocking writes it back; render
// targets lock read-only.
#pragma once

#include "gfx/texture/gfxTextureObject.h"

#include <epoxy/gl.h>

#include <vector>

class GFXGLDevice;

class GFXGLTextureObject : public GFXTextureObject
{
public:
   GFXGLTextureObject(GFXDevice* device, GFXTextureProfile* profile);
   ~GFXGLTextureObject() override;

   GFXLockedRect* lock(U32 mipLevel = 0, const RectI* rect = nullptr) override;
   void unlock(U32 mipLevel = 0) override;
   bool copyToBitmap(GBitmap* bitmap) override;

   // Makes the storage for the texture size, depth, format and mip levels
   // (replacing any); false after a console error.
   bool allocateStorage();
   void releaseStorage();

   GLuint getGLName() const { return mGLName; }
   GLenum getGLTarget() const { return mGLTarget; }
   bool isDepthTexture() const;
   // Block-compressed data is decoded on the processor (the driver lacks
   // S3TC) and stored as 32-bit colour.
   bool isDecodedOnCPU() const { return mDecodedOnCPU; }
   GFXGLDevice* getGLDevice() const;

   // Reads level 0 of a texture of the size into an R8G8B8 or R8G8B8A8
   // bitmap of that size (top row first); false for any other bitmap.
   static bool readLevel0(GLuint name, U32 width, U32 height, GBitmap* bitmap);

   // Takes over a texture name made elsewhere (a view of one cube map face),
   // which releaseStorage deletes.
   void adoptName(GLuint name, GLenum target);

private:
   bool validLockRect(U32 mipLevel, const RectI* rect, RectI& out) const;

   GLuint mGLName = 0;
   GLenum mGLTarget = GL_TEXTURE_2D;
   bool mDecodedOnCPU = false;

   GFXLockedRect mLockedRect;
   std::vector<U8> mLockBuffer;
   S32 mLockedLevel = -1;
   S32 mLockX = 0, mLockY = 0, mLockW = 0, mLockH = 0;
};
