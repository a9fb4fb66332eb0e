// The null device: a complete back end that draws nothing. Textures and
// buffers live in ordinary memory, so everything above the device (texture
// manager, screen drawing, materials) runs headless; its "hardware" loses
// every texture and dynamic buffer on a reset, so reset handling is
// exercised in full. Tests use it and its recording form
// (gfxRecordingDevice.h).
//
// It is not listed among the display adapters unless registerBackend is
// called (adapter type GFXAdapterNull).
#pragma once

#include "gfx/gfxDevice.h"
#include "gfx/texture/gfxCubemap.h"

#include <vector>

class GFXNullTextureObject : public GFXTextureObject
{
public:
   GFXNullTextureObject(GFXDevice* device, GFXTextureProfile* profile);
   ~GFXNullTextureObject() override;

   GFXLockedRect* lock(U32 mipLevel = 0, const RectI* rect = nullptr) override;
   void unlock(U32 mipLevel = 0) override;
   bool copyToBitmap(GBitmap* bitmap) override;

   // Bytes of one level of the texture (empty while released).
   U32 getLevelPitch(U32 mipLevel) const;
   // The levels' bytes (none while released), made zeroed when first asked
   // for: a texture that is never locked, filled or read (a render target,
   // which this device never draws into) costs no memory.
   std::vector<std::vector<U8>>& levels();
   std::vector<std::vector<U8>> mLevels;
   bool mLevelsDue = false; // levels() makes mLevels
   U32 mUploadCount = 0; // contents uploaded (bitmap, DDS or volume)
   GFXLockedRect mLockedRect;
};

class GFXNullTextureManager : public GFXTextureManager
{
public:
   explicit GFXNullTextureManager(GFXDevice* device) : GFXTextureManager(device) {}

   // What getTotalVideoMemory answers (0: unknown); 1 GB by default, so that
   // automatic quality is high.
   U64 mVideoMemory = U64(1) << 30;

   // Gives a texture storage for its size, depth, format and levels (made
   // on first use).
   static void allocateLevels(GFXNullTextureObject* texture);

protected:
   GFXTextureObject* createTexture(U32 width, U32 height, U32 depth, GFXFormat format,
                                  GFXTextureProfile* profile, U32 numMipLevels,
                                  bool forceMips) override;
   bool loadBitmap(GFXTextureObject* texture, GBitmap* bitmap) override;
   bool loadDDS(GFXTextureObject* texture, DDSFile* dds) override;
   bool loadVolume(GFXTextureObject* texture, const U8* data) override;
   bool refreshTextureImpl(GFXTextureObject* texture) override;
   bool freeTextureImpl(GFXTextureObject* texture, bool zombify) override;
   U64 getTotalVideoMemory() override { return mVideoMemory; }
};

class GFXNullVertexBuffer : public GFXVertexBuffer
{
public:
   GFXNullVertexBuffer(GFXDevice* device, U32 numVerts, U32 vertexFormat, U32 vertexSize,
                       GFXBufferType bufferType);
   void* lock(U32 start, U32 end) override;
   void unlock() override { mLocked = false; }
   void prepare() override {}
   void zombify() override;
   void resurrect() override;
   const char* describeSelf() const override { return "null vertex buffer"; }

   std::vector<U8> mData; // mNumVerts x mVertexSize bytes; a volatile lock's vertices from 0
   bool mLocked = false;
};

class GFXNullPrimitiveBuffer : public GFXPrimitiveBuffer
{
public:
   GFXNullPrimitiveBuffer(GFXDevice* device, U32 indexCount, U32 primitiveCount,
                          GFXBufferType bufferType);
   U16* lock(U32 start, U32 end) override;
   void unlock() override { mLocked = false; }
   void prepare() override {}
   void zombify() override {}
   void resurrect() override {}

   std::vector<U16> mIndices;
   bool mLocked = false;
};

class GFXNullCubemap : public GFXCubemap
{
public:
   explicit GFXNullCubemap(GFXDevice* device);
   void setToTexUnit(U32) override {}
   void initStatic(GFXTexHandle* faces) override;
   void initDynamic(U32 size) override;
   void updateDynamic(const Point3F&) override {}
   void zombify() override {}
   void resurrect() override {}

   bool mDynamic = false;
   U32 mSize = 0;
   GFXTexHandle mFaces[6];
};

class GFXNullDevice : public GFXDevice
{
public:
   GFXNullDevice();
   ~GFXNullDevice() override;

   // Lists one adapter "Null Device" of type GFXAdapterNull and makes null
   // devices for it.
   static void registerBackend();

   void init(const GFXVideoMode& mode) override;
   void enumerateVideoModes() override;
   GFXFormat selectSupportedFormat(GFXTextureProfile*, const Vector<GFXFormat>& formats, bool,
                                   bool) override;

   GFXVertexBuffer* allocVertexBuffer(U32 numVerts, U32 vertexFormat, U32 vertexSize,
                                      GFXBufferType bufferType) override;
   GFXPrimitiveBuffer* allocPrimitiveBuffer(U32 numIndices, U32 numPrimitives,
                                            GFXBufferType bufferType) override;
   GFXCubemap* createCubemap() override;
   void copyBackBuffer() override;

   void pushDepthStencil() override {}
   void popDepthStencil() override {}
   void setDepthStencil(GFXTextureObject*) override {}

   F32 getPixelShaderVersion() const override { return mPixelShaderVersion; }
   F32 getRealPixelShaderVersion() const override { return 2.0f; }
   void setPixelShaderVersion(F32 version) override { mPixelShaderVersion = version; }
   // As the hardware the pixel shader version stands for (4 below 2.0),
   // unless mSamplerLimit names a count.
   U32 getNumSamplers() const override
   {
      return mSamplerLimit ? mSamplerLimit : (mPixelShaderVersion < 2.0f ? 4 : 16);
   }
   U32 mSamplerLimit = 0;
   void setShader(GFXShader*) override {}
   GFXShader* getProceduralShader(const ShaderFeatureSet&, U32) override { return nullptr; }
   GFXShader* createShader(const char*, const char*, F32) override { return nullptr; }

   void clear(U32, const ColorI&, F32, U32) override {}
   void swapBuffers() override {}
   void drawPrimitive(GFXPrimitiveType type, U32 startVertex, U32 primitiveCount) override;
   void drawIndexedPrimitive(GFXPrimitiveType type, U32 minIndex, U32 numVertices,
                             U32 startIndex, U32 primitiveCount) override;

   F32 getFillConventionOffset() const override { return 0.0f; }
   U32 getMaxDynamicVerts() const override { return 16384; }
   U32 getMaxDynamicIndices() const override { return 32768; }

   GFXNullTextureManager* getNullTextureManager() const;
   U32 getResetCount() const { return mResetCount; }

protected:
   void resetHardware(const GFXVideoMode& mode) override;
   void applyRenderState(U32, U32) override {}
   void applyTextureStageState(U32, U32, U32) override {}
   void applySamplerState(U32, U32, U32) override {}
   void applyTexture(U32, GFXTextureObject*) override {}
   void applyMatrix(GFXMatrixType, const MatrixF&) override {}
   void applyRenderTarget(GFXTextureObject*, U32, U32) override {}

private:
   F32 mPixelShaderVersion = 2.0f;
   U32 mResetCount = 0;
};
