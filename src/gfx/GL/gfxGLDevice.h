// GFXGLDevice: the graphics device over OpenGL 4.5 (compatibility profile),
// in place of Direct3D 9. It keeps Direct3D's conventions for everything
// above it:
// - depth runs 0..1 (glClipControl) and the first row of every render target
//   and texture is the top one, so projections, texture coordinates and
//   read-backs mean what they mean on Direct3D;
// - pixel centres sit on whole coordinates (each program moves its clip
//   position by half a pixel), so getFillConventionOffset is 0.5 as there;
// - the frame is drawn straight into the window while the window's own
//   framebuffer is what the back buffer would be (the mode's size, 8-bit
//   RGB without alpha, 24-bit depth with 8-bit stencil, one sample);
//   drawing there flips the origin (clip control, viewport and
//   clear rectangles), and read-backs and copies flip its rows, so nothing
//   above sees a difference. The first time anything needs a back buffer
//   the window cannot be (a texture target with the back buffer's
//   depth-stencil, further colour targets or another depth-stencil beside
//   the window's colour, a window that no longer fits the mode), the device
//   makes one of its own (colour and depth-stencil at the video mode's size
//   and depth), carries over what was drawn so far, and from then on copies
//   each finished frame to the window in swapBuffers;
// - fixed-function states become small generated programs
//   (gfxGLFixedFunction.h);
// - volatile vertices and indices go through per-format rings with
//   Direct3D's discard and no-overwrite locks (gfxGLBufferObject.h).
//
// The render states reach OpenGL in applyRenderState and friends, which
// only record them; the draw calls send what changed, grouped (blending,
// stencil, depth bias, samplers, the program and its uniforms, the
// framebuffer), just before drawing.
//
// A video-mode change keeps the OpenGL context: it resizes the window and
// the back buffer and runs the device's reset flow, which releases and
// remakes the render targets, dynamic textures and dynamic buffers (as
// Direct3D's default pool) and sends every cached state again.
//
// Debug builds ask for a debug context: every OpenGL error is a console
// error naming the call that caused it. Main thread only.
#pragma once

#include "gfx/GL/gfxGLBufferObject.h"
#include "gfx/GL/gfxGLFixedFunction.h"
#include "gfx/GL/gfxGLShader.h"
#include "gfx/GL/gfxGLVertexFormat.h"
#include "gfx/gfxDevice.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class GBitmap;
class GFXGLCubemap;
class GFXGLPrimitiveBuffer;
class GFXGLTextureObject;
class GFXGLVertexBuffer;

class GFXGLDevice : public GFXDevice
{
public:
   static constexpr U32 MaxDynamicVerts = 16384;
   static constexpr U32 MaxDynamicIndices = 32768;

   explicit GFXGLDevice(U32 adapterIndex);
   ~GFXGLDevice() override;

   // Lists one adapter "OpenGL" of type GFXAdapterOpenGL and makes OpenGL
   // devices for it.
   static void registerBackend();
   // What a context of the version (major x 10 + minor) with the given
   // extensions lacks for this device: the extensions by name, empty when
   // nothing is missing.
   static std::vector<std::string> findMissingExtensions(
       S32 version, const std::function<bool(const char*)>& hasExtension);

   // Whether the GL_RENDERER string names a renderer that draws on the processor.
   static bool isSoftwareRenderer(const char* renderer);

   // --- GFXDevice ----------------------------------------------------------------------
   void init(const GFXVideoMode& mode) override;
   void enumerateVideoModes() override;
   void setVideoMode(const GFXVideoMode& mode) override;
   void enterDebugEvent(const ColorI& color, const char* name) override;
   void leaveDebugEvent() override;
   void setDebugMarker(const ColorI& color, const char* name) override;
   GFXFormat selectSupportedFormat(GFXTextureProfile* profile, const Vector<GFXFormat>& formats,
                                   bool asTexture, bool withBlending) override;

   GFXVertexBuffer* allocVertexBuffer(U32 numVerts, U32 vertexFormat, U32 vertexSize,
                                      GFXBufferType bufferType) override;
   GFXPrimitiveBuffer* allocPrimitiveBuffer(U32 numIndices, U32 numPrimitives,
                                            GFXBufferType bufferType) override;
   GFXCubemap* createCubemap() override;
   void copyBackBuffer() override;
   bool stretchBackBufferTo(GFXTextureObject* target) override;

   void pushDepthStencil() override;
   void popDepthStencil() override;
   // Null: no depth-stencil at all (the back buffer's own comes back with a
   // pop, or with setDepthStencil of the back buffer's: see resetDepthStencil).
   void setDepthStencil(GFXTextureObject* texture) override;
   // The back buffer's depth-stencil again.
   void resetDepthStencil();

   F32 getPixelShaderVersion() const override { return mPixelShaderVersion; }
   F32 getRealPixelShaderVersion() const override { return mRealPixelShaderVersion; }
   void setPixelShaderVersion(F32 version) override { mPixelShaderVersion = version; }
   U32 getNumSamplers() const override;
   void setShader(GFXShader* shader) override;
   void setVertexShaderConstF(U32 reg, const F32* data, U32 count) override;
   void setPixelShaderConstF(U32 reg, const F32* data, U32 count) override;
   void disableShaders() override;
   bool drawsFixedFunction() override { return !mShader || !mShader->getProgram(); }
   GFXShader* getProceduralShader(const ShaderFeatureSet& features, U32 vertexFormat) override;
   GFXShader* createShader(const char* vertexFile, const char* pixelFile,
                           F32 pixelVersion) override;
   U32 reservedQuery() const override { return 1; }
   void destroyShader(GFXShader* shader) override;

   void clear(U32 flags, const ColorI& color, F32 z, U32 stencil) override;
   void beginScene() override;
   void endScene() override;
   void swapBuffers() override;
   // The fence of the last frame shown, polled without waiting.
   bool isDrawingShownFrames() override;
   // Target 0's level, or the back buffer; 0 x 0 while the window is minimised.
   Point2I getTargetSize() const override;
   void drawPrimitive(GFXPrimitiveType type, U32 startVertex, U32 primitiveCount) override;
   void drawIndexedPrimitive(GFXPrimitiveType type, U32 minIndex, U32 numVertices,
                             U32 startIndex, U32 primitiveCount) override;
   // Records of one primitive type go out as one multi-draw.
   void drawBufferPrimitiveRun(const U32* indices, U32 count) override;
   void setViewport(const RectI& rect) override;

   F32 getFillConventionOffset() const override { return 0.5f; }
   // Software renderers (llvmpipe) compile a pipeline per program and state.
   bool fillsThroughWhiteTexel() const override { return mWhiteTexelFills; }
   // Off: plain-coloured fills are drawn untextured (benchmarks compare both).
   bool mWhiteTexelFills = true;
   U32 getMaxDynamicVerts() const override { return MaxDynamicVerts; }
   U32 getMaxDynamicIndices() const override { return MaxDynamicIndices; }
   void clearUnboundTextures() override;
   void pushPointSize() override;
   void setPointSize(F32 size) override;
   void popPointSize() override;

   // --- this back end's objects ----------------------------------------------------------
   // The ring of volatile vertices of a format (made on first use).
   GFXGLRingBuffer* getVolatileVertexRing(U32 vertexFormat, U32 vertexSize);
   GFXGLRingBuffer& getVolatileIndexRing();
   // Called by a cube map's setToTexUnit.
   void bindCubemap(U32 stage, GLuint name);
   // A texture's storage goes: the device stops using its name.
   void textureReleased(GFXGLTextureObject* texture);

   GFXGLShaderMgr& getShaderManager() { return mShaderManager; }
   bool hasS3TC() const { return mHasS3TC; }
   // The largest edge of a cube map the driver makes.
   U32 getMaxCubeMapSize() const { return U32(std::max(mMaxCubeMapSize, 0)); }
   // Bytes of video memory: the driver's report where it gives one, else
   // $pref::Video::videoMemoryMB (512 when unset).
   U64 getVideoMemory() const;
   // Reads the back buffer into an R8G8B8 or R8G8B8A8 bitmap of its size
   // (top row first). False for any other bitmap.
   bool readBackBuffer(GBitmap* bitmap);
   // Debug builds without the driver's debug messages: reports pending
   // OpenGL errors with the operation's name. False when there were any.
   bool checkGLErrors(const char* operation);
   // Whether draws to the back buffer go straight into the window.
   bool drawsToWindow() const { return mDrawsToWindow; }
   // Frames swapBuffers has shown in the window so far.
   U32 getPresentedFrames() const { return mPresentedFrames; }
   // The fixed-function stand-in programs made so far (tests).
   U32 getFixedFunctionProgramCount() const { return mFixedFunction.getProgramCount(); }

protected:
   void resetHardware(const GFXVideoMode& mode) override;
   void applyRenderState(U32 state, U32 value) override;
   void applyTextureStageState(U32 stage, U32 state, U32 value) override;
   void applySamplerState(U32 stage, U32 state, U32 value) override;
   void applyTexture(U32 stage, GFXTextureObject* texture) override;
   void applyMatrix(GFXMatrixType type, const MatrixF& matrix) override;
   void applyRenderTarget(GFXTextureObject* texture, U32 index, U32 mipLevel) override;

private:
   // Groups of OpenGL state the draw calls send when marked.
   enum DirtyBits : U32
   {
      DirtyBlend = 1 << 0,
      DirtyStencil = 1 << 1,
      DirtyDepthBias = 1 << 2,
      DirtyProgram = 1 << 3,
      DirtyTransform = 1 << 4,
      DirtyFixup = 1 << 5,
      DirtyColours = 1 << 6,
      DirtyFramebuffer = 1 << 7,
      DirtySamplers = 1 << 8,
      DirtyShaderConstants = 1 << 9,
   };
   // A colour or depth attachment: a texture level, or the back buffer's.
   struct Attachment
   {
      GFXGLTextureObject* texture = nullptr;
      U32 mipLevel = 0;
   };
   enum class DepthKind
   {
      BackBuffer,
      None,
      Texture,
   };
   struct DepthTarget
   {
      DepthKind kind = DepthKind::BackBuffer;
      GFXGLTextureObject* texture = nullptr;
   };

   // gfxGLDevice.cpp: context, back buffer, frames
   void createContext(const GFXVideoMode& mode);
   void readCapabilities();
   void warnOfSoftwareRendering();
   void detectShaderVersion();
   void setInitialGLState();
   void setBackBufferSize(const GFXVideoMode& mode);
   void makeBackBuffer();
   void releaseBackBuffer();
   // Whether the window's framebuffer can serve as the back buffer.
   bool windowFitsBackBuffer(const GFXVideoMode& mode);
   // Makes the device's own back buffer and draws there from now on; with
   // keepContents what the window holds is copied into it first.
   void leaveWindow(bool keepContents);
   // Whether the current targets need a back buffer the window cannot be.
   bool targetsNeedBackBuffer() const;
   // Whether draws to target 0 go to the window now.
   bool windowTarget() const { return mDrawsToWindow && !mColorTargets[0].texture; }
   bool backBufferDepthFits() const;
   // The back buffer's colour as a copy source: a framebuffer and its
   // rectangle, first row on top.
   GLuint backBufferSource(GLint from[4]);
   // A rectangle of the current target in OpenGL's window coordinates.
   RectI toGLRect(const RectI& rect) const;
   void sendViewport();
   // Copies the rectangle from (x0, y0, x1, y1) of one framebuffer onto the
   // rectangle to of another.
   void blit(GLuint source, const GLint from[4], GLuint target, const GLint to[4],
             GLbitfield buffers, GLenum filter);
   void applySwapInterval();
   // Waits for the frame shown MaxFramesAhead swaps ago before the next is
   // drawn, as Direct3D's present queue does: a renderer left to queue
   // frames without end holds what each one draws with.
   void limitFramesAhead();
   void releaseFrameFences();
   void makeCardProfiler();
   void releaseDeviceObjects();

   // gfxGLDeviceState.cpp: render states, grouped sends, programs, draws
   // Sends what changed before a draw; false when nothing can be drawn (no
   // vertex buffer or index buffer, a format or program that does not build).
   bool prepareDraw(bool indexed);
   void syncFramebuffer();
   void attachColor(U32 index, const Attachment& attachment);
   void attachDepth(const DepthTarget& target);
   void sendBlend();
   void sendStencil();
   void sendDepthBias();
   void sendSamplers();
   void sendSampler(U32 stage);
   bool useProgram();
   GFXGLFixedFunctionKey buildFixedFunctionKey() const;
   void sendFixedFunctionUniforms(GFXGLFixedFunctionProgram& program);
   void sendShaderConstants(GFXGLShader& shader);
   void computeTransforms();
   void applyStateValue(U32 state, U32 value);
   bool bindVertexArray(bool indexed);
   void setScissorToTarget();
   RectI getTargetRect() const;

   // Context and capabilities.
   U32 mAdapterIndex;
   bool mContextMade = false;
   bool mDebugOutput = false;
   bool mHasS3TC = false;
   bool mHasAnisotropy = false;
   F32 mMaxAnisotropy = 1.0f;
   GLint mMaxTextureSize = 0;
   GLint mMaxCubeMapSize = 0;
   GLint mMaxTextureUnits = 16;
   F32 mPixelShaderVersion = 0.0f;
   F32 mRealPixelShaderVersion = 0.0f;
   F32 mMaxPointSize = 1.0f;
   F32 mCurrentPointSize = 1.0f;
   Vector<F32> mPointSizeStack;
   U32 mDebugGroupDepth = 0;
   U32 mPresentedFrames = 0;
   // The fence after each of the last frames shown, oldest at mNextFrameFence.
   static constexpr U32 MaxFramesAhead = 3;
   GLsync mFrameFences[MaxFramesAhead] = {};
   U32 mNextFrameFence = 0;

   // The back buffer and the framebuffers.
   GLuint mBackBufferColor = 0; // texture
   GLuint mBackBufferDepth = 0; // renderbuffer
   U32 mBackBufferWidth = 0, mBackBufferHeight = 0;
   bool mDrawsToWindow = false;
   bool mLowerLeftOrigin = false; // the clip-control origin last sent
   GLuint mDrawFramebuffer = 0; // every draw to a texture (or the own back buffer) goes here
   GLuint mBoundFramebuffer = 0;
   GLuint mCopyFramebuffers[2] = {}; // source and target of copies
   Attachment mColorTargets[NumRenderTargets];
   DepthTarget mDepthTarget;
   Vector<DepthTarget> mDepthStack;
   GLuint mAttachedColor[NumRenderTargets] = {};
   GLint mAttachedLevel[NumRenderTargets] = {};
   GLuint mAttachedDepth = 0;
   bool mAttachedDepthIsRenderbuffer = false;

   // What applyRenderState and friends recorded.
   U32 mRenderStateValues[GFXRenderState_COUNT] = {};
   U32 mStageValues[NumStages][GFXTSS_COUNT] = {};
   U32 mSamplerValues[NumStages][GFXSAMP_COUNT] = {};
   U32 mDirty = 0;
   U32 mDirtySamplers = 0; // a bit per stage
   U8 mStageTextureKind[NumStages] = {};
   GLuint mStageTextureName[NumStages] = {};
   GLuint mSamplers[NumStages] = {};

   // Matrices and the fixed-function uniforms (each group with a version).
   MatrixF mWorld, mView, mProjection;
   MatrixF mWorldViewProj, mWorldView;
   U32 mTransformVersion = 1, mFixupVersion = 1, mColourVersion = 1;

   // Programs.
   GFXGLFixedFunctionCache mFixedFunction;
   GFXGLFixedFunctionProgram* mFixedProgram = nullptr;
   GFXGLShaderMgr mShaderManager;
   GFXGLShader* mShader = nullptr;
   GLuint mBoundProgram = 0;
   std::vector<F32> mVertexConsts;
   std::vector<F32> mPixelConsts;
   U32 mVertexConstVersion = 1, mPixelConstVersion = 1;

   // Vertex input.
   GFXGLVertexArrays mVertexArrays;
   // The counts, offsets and base vertices of drawBufferPrimitiveRun's
   // multi-draw, kept between calls.
   std::vector<GLsizei> mRunCounts;
   std::vector<const void*> mRunOffsets;
   std::vector<GLint> mRunBaseVertices;
   GFXGLVertexArrays::Entry* mVertexArray = nullptr;
   GLuint mBoundVertexArray = 0;
   std::unordered_map<U64, std::unique_ptr<GFXGLRingBuffer>> mVertexRings;
   U64 mLastRingKey = 0;
   GFXGLRingBuffer* mLastRing = nullptr;
   std::unique_ptr<GFXGLRingBuffer> mIndexRing;
};
