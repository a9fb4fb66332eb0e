// GFXDevice: the one object through which the engine draws. It is abstract;
// a back end (the OpenGL device in gfx/GL/, the null device in gfx/Null/)
// implements the hardware operations. Everything above it obtains the active
// device with GFXDevice::getActive.
//
// The device keeps a software copy of the pipeline state: 103 render states,
// 18 texture-stage and 13 sampler states for each of 16 stages, the bound
// textures, the current vertex and primitive buffers and the world (a stack
// of 24), view and projection matrices. Cheap cached setters change the copy;
// a change that really alters a value marks it dirty and queues it, and just
// before each draw updateStates sends only the queued values that still
// differ from the hardware. Render-state logs (pushStateLog / popStateLog,
// up to 31 nested) let a renderer put back everything it changed.
//
// Lifecycle, driven by the platform's video start-up and shutdown:
//   GFXInit::createDevice (adapter) -> enumerateVideoModes -> setActive ->
//   init (mode): makes the texture manager and card profiler, initStates ->
//   frames between beginScene and endScene, swapBuffers ->
//   reset / setVideoMode: zombify, resetHardware, resurrect, initStates,
//   updateStates (true) -> GFXDevice::destroyAll.
// The device owns its texture manager and card profiler. Main thread only.
#pragma once

#include "core/vector.h"
#include "gfx/gfxCardProfiler.h"
#include "gfx/gfxEnums.h"
#include "gfx/gfxPrimitiveBuffer.h"
#include "gfx/gfxStateLog.h"
#include "gfx/gfxStructs.h"
#include "gfx/gfxVertexBuffer.h"
#include "gfx/gfxVertexColor.h"
#include "gfx/gfxVertexTypes.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "gfx/texture/gfxTextureManager.h"
#include "math/mMatrix.h"
#include "math/mRect.h"

#include <memory>

class ColorI;
class GFXCubemap;
class GFont;
class GFXResource;
class GFXShader;
class GFXTextureProfile;
class Point3F;
struct ShaderFeatureSet;

class GFXDevice
{
public:
   static constexpr U32 NumStages = 16;
   static constexpr U32 InitialisedStages = 8; // initStates fills stages 0-7
   static constexpr U32 WorldStackSize = 24;
   static constexpr U32 MaxStateLogs = 32;     // log 0 is never recorded into
   static constexpr U32 NumRenderTargets = 4;

   GFXDevice();
   GFXDevice(const GFXDevice&) = delete;
   GFXDevice& operator=(const GFXDevice&) = delete;
   // Leaves the device list, releases the bound buffers and deletes the
   // texture manager and card profiler.
   virtual ~GFXDevice();

   // --- the device list ----------------------------------------------------------------
   // Null while no device exists.
   static GFXDevice* getActive();
   static void setActive(S32 index);
   static U32 getDeviceCount();
   static GFXDevice* getDevice(U32 index);
   // A new device's whole start in code (benchmarks, tools): enumerates its
   // video modes, makes it the active device and initialises it at
   // width x height. Returns the device.
   static GFXDevice* startActive(GFXDevice* device, S32 width, S32 height);
   // preDestroy on every device, then deletes them from the front.
   static void destroyAll();
   U32 getDeviceIndex() const { return mDeviceIndex; }

   // --- lifecycle (virtual) ------------------------------------------------------------
   // Before destruction: every texture is killed.
   virtual void preDestroy();
   // Creates the hardware device in the mode; makes the texture manager and
   // the card profiler and calls initStates.
   virtual void init(const GFXVideoMode& mode) = 0;
   // Rebuilds the hardware device in the current mode.
   virtual void reset();
   virtual void enumerateVideoModes() = 0;
   // Stores the mode and rebuilds the hardware device in it (a back end
   // resizes its window first, then calls this).
   virtual void setVideoMode(const GFXVideoMode& mode);
   // Releases / remakes everything a reset loses: the texture manager's
   // textures and every resource in the device's list.
   virtual void zombify();
   virtual void resurrect();

   // Markers for graphics debuggers (nothing in the base).
   virtual void enterDebugEvent(const ColorI& color, const char* name);
   virtual void leaveDebugEvent();
   virtual void setDebugMarker(const ColorI& color, const char* name);

   // The first format of the list the hardware takes for that use.
   virtual GFXFormat selectSupportedFormat(GFXTextureProfile* profile,
                                           const Vector<GFXFormat>& formats, bool asTexture,
                                           bool withBlending) = 0;

   // --- cached state -------------------------------------------------------------------
   // The three setters: an unchanged value while clean costs one comparison;
   // a change is queued once and logged (the value before it) in the active
   // state log. Stages and states beyond the tables are programmer errors
   // (asserted) and ignored.
   void setRenderState(U32 state, U32 value);
   void setTextureStageState(U32 stage, U32 state, U32 value);
   void setSamplerStateCached(U32 stage, U32 state, U32 value);
   // Binds a texture (or cube map) to a stage. The device takes no reference:
   // a texture or cube map that is destroyed while bound is forgotten.
   void setTexture(U32 stage, GFXTextureObject* texture);
   void setCubeTexture(U32 stage, GFXCubemap* cubemap);
   // The buffers drawn from; held by counted reference.
   void setCurrentVertexBuffer(GFXVertexBuffer* buffer);
   void setPrimitiveBuffer(GFXPrimitiveBuffer* buffer);

   // Desired values of the caches (for back ends and tests).
   U32 getRenderState(U32 state) const;
   U32 getTextureStageState(U32 stage, U32 state) const;
   U32 getSamplerState(U32 stage, U32 state) const;

   void pushStateLog();
   void popStateLog();
   U32 getStateLogDepth() const { return mStateLogDepth; }

   // Sends the queued changes (force false), or every value after a reset
   // (force true). Draws call it first when isStateDirty.
   void updateStates(bool force = false);
   bool isStateDirty() const { return mStateDirty; }
   // Resets every cache to the start-up values (applied = desired, clean).
   virtual void initStates();

   // --- matrices -----------------------------------------------------------------------
   // At most WorldStackSize - 1 pushes may be outstanding.
   void pushWorldMatrix();
   void popWorldMatrix();
   void multWorldMatrix(const MatrixF& matrix);
   void setWorldMatrix(const MatrixF& matrix);
   const MatrixF& getWorldMatrix() const { return mWorldMatrix[mWorldStackTop]; }
   // How many world-matrix pushes are outstanding.
   U32 getWorldStackDepth() const { return mWorldStackTop; }
   void setViewMatrix(const MatrixF& matrix);
   const MatrixF& getViewMatrix() const { return mViewMatrix; }
   void setProjectionMatrix(const MatrixF& matrix);
   const MatrixF& getProjectionMatrix() const { return mProjectionMatrix; }
   // The world matrix with which the fixed-function pipeline, under the
   // current view and projection, puts vertices where the object-to-screen
   // matrix of a shader draw puts them; false when the view and projection
   // cannot be inverted.
   bool getWorldMatrixFor(const MatrixF& objectToScreen, MatrixF& world) const;

   // The frustum (one for all devices) and the projections built from it;
   // the product is rotated from the engine's Z-up space into the device's
   // Y-up space.
   void setFrustum(F32 left, F32 right, F32 bottom, F32 top, F32 nearPlane, F32 farPlane);
   // The projection setFrustum makes, without touching the frustum record.
   static MatrixF makeFrustumMatrix(F32 left, F32 right, F32 bottom, F32 top, F32 nearPlane,
                                    F32 farPlane);
   // fovDegrees is the horizontal field of view.
   void setFrustumFov(F32 fovDegrees, F32 aspectRatio, F32 nearPlane, F32 farPlane);
   void setOrtho(F32 left, F32 right, F32 bottom, F32 top, F32 nearPlane, F32 farPlane);
   void getFrustum(F32* left, F32* right, F32* bottom, F32* top, F32* nearPlane,
                   F32* farPlane) const;
   bool isFrustumOrtho() const;
   // Pixels across of a sphere of the radius at the distance.
   F32 projectRadiusPixels(F32 distance, F32 radius) const;

   // --- buffers, cube maps, back buffer ------------------------------------------------
   virtual GFXVertexBuffer* allocVertexBuffer(U32 numVerts, U32 vertexFormat, U32 vertexSize,
                                              GFXBufferType bufferType) = 0;
   virtual GFXPrimitiveBuffer* allocPrimitiveBuffer(U32 numIndices, U32 numPrimitives,
                                                    GFXBufferType bufferType) = 0;
   virtual GFXCubemap* createCubemap() = 0;
   virtual GFXTexHandle& getBackBufferCopy() { return mBackBufferCopy; }
   // Copies the current colour target into getBackBufferCopy.
   virtual void copyBackBuffer() = 0;
   // Copies the whole back buffer (what the last frame drew), stretched
   // without filtering, onto the whole of a render-target texture. False
   // when the device has no pixels to copy (the base) or the target is not
   // one of its render targets.
   virtual bool stretchBackBufferTo(GFXTextureObject* target);

   // --- render targets -----------------------------------------------------------------
   // push saves the four targets and forgets them (the hardware keeps its
   // targets); pop restores the saved ones (the back buffer when none).
   void pushActiveRenderTarget();
   void popActiveRenderTarget();
   // A texture level as colour target 0-3; null at 0 is the back buffer.
   void setRenderTarget(GFXTextureObject* texture, U32 index = 0, U32 mipLevel = 0);
   GFXTextureObject* getRenderTarget(U32 index) const;
   virtual void pushDepthStencil() = 0;
   virtual void popDepthStencil() = 0;
   virtual void setDepthStencil(GFXTextureObject* texture) = 0;

   // --- shaders ------------------------------------------------------------------------
   virtual F32 getPixelShaderVersion() const = 0;
   virtual F32 getRealPixelShaderVersion() const = 0;
   virtual void setPixelShaderVersion(F32 version) = 0;
   virtual U32 getNumSamplers() const = 0;
   virtual void setShader(GFXShader* shader) = 0;
   virtual void setVertexShaderConstF(U32 reg, const F32* data, U32 count);
   virtual void setPixelShaderConstF(U32 reg, const F32* data, U32 count);
   virtual void disableShaders();
   // True when the next draw goes to the fixed-function pipeline: no shader
   // is set, or the one set has no program (its files did not build). The
   // base, whose shaders all draw, answers false.
   virtual bool drawsFixedFunction() { return false; }
   virtual GFXShader* getProceduralShader(const ShaderFeatureSet& features, U32 vertexFormat) = 0;
   virtual GFXShader* createShader(const char* vertexFile, const char* pixelFile,
                                   F32 pixelVersion) = 0;
   virtual void destroyShader(GFXShader* shader);
   // 1 when the device builds shaders from script-named files (ShaderData);
   // the base answers 0.
   virtual U32 reservedQuery() const { return 0; }
   // 0 colour only, 1 textured, 2 text (nothing in the base).
   virtual void setupGenericShaders(U32 kind);

   // --- frames and drawing -------------------------------------------------------------
   enum ClearFlags : U32
   {
      ClearTarget = 1,
      ClearZBuffer = 2,
      ClearStencil = 4,
   };
   virtual void clear(U32 flags, const ColorI& color, F32 z, U32 stencil) = 0;
   // A back end's overrides call these, which keep canCurrentlyRender.
   virtual void beginScene();
   virtual void endScene();
   virtual void swapBuffers() = 0;
   bool canCurrentlyRender() const { return mCanCurrentlyRender; }
   // A frame may be drawn now: the device is initialised and outside a scene.
   bool isReadyToDraw() const { return mTextureManager && !mCanCurrentlyRender; }
   // Drawing switched off: the canvas draws no frame until it is switched
   // on again (the lighting pass while it rewrites a light map).
   void setRenderingAllowed(bool on) { mRenderingAllowed = on; }
   bool isRenderingAllowed() const { return mRenderingAllowed; }
   // Whether a frame already shown is still being drawn: a renderer that
   // works behind the processor (a software one, or a card) has not yet
   // finished it. Asks without waiting; the base has no such renderer.
   virtual bool isDrawingShownFrames() { return false; }
   // The size in pixels of what a frame draws into now: colour target 0, or
   // the back buffer (the video mode's size in the base). 0 x 0 while no
   // frame can be shown, such as while the window is minimised.
   virtual Point2I getTargetSize() const;

   // Each draw of a back end first calls updateStates when isStateDirty.
   virtual void drawPrimitive(GFXPrimitiveType type, U32 startVertex, U32 primitiveCount) = 0;
   virtual void drawIndexedPrimitive(GFXPrimitiveType type, U32 minIndex, U32 numVertices,
                                     U32 startIndex, U32 primitiveCount) = 0;
   // Draws record index of the current primitive buffer / all of its records.
   void drawBufferPrimitive(U32 index);
   void drawBufferPrimitives();
   // Draws the records at indices of the current primitive buffer, in order
   // and with the state of the first: a back end may send them as one call.
   virtual void drawBufferPrimitiveRun(const U32* indices, U32 count);

   // A back end's overrides call these, which keep the rectangles.
   virtual void setViewport(const RectI& rect);
   virtual const RectI& getViewport() const { return mViewportRect; }
   // Screen drawing space: the projection becomes the orthographic pixel
   // space of the rectangle (y down, z 0..1), view and world identity, and
   // the viewport the rectangle.
   virtual void setClipRect(const RectI& rect);
   virtual const RectI& getClipRect() const { return mClipRect; }

   // The point through world and projection into the viewport rectangle
   // (x, y in pixels, z 0..1) / back.
   virtual void project(Point3F& out, const Point3F& in, const MatrixF& world,
                        const MatrixF& projection, const RectI& viewport) const;
   virtual void unproject(Point3F& out, const Point3F& in, const MatrixF& world,
                          const MatrixF& projection, const RectI& viewport) const;

   // A one-pixel line as a quad 0.2 pixels longer than the segment.
   virtual void drawLine(F32 x1, F32 y1, F32 x2, F32 y2, const ColorI& color);
   // Alpha blending and culling off, lighting off, depth writes on, stage 0
   // colour disabled and shaders off: the start of all screen drawing.
   void setupFixedFunction2D();

   // --- screen drawing (gfxDrawUtil.cpp) ---------------------------------------------
   // Each draws at once on this device in the pixel space of setClipRect.
   // Bitmap quads take their colour from mBitmapModulation; texture
   // coordinates are taken over the texture's real (padded) size. Rectangles
   // are position and extent; the point pairs are corners, both included.
   enum BitmapFlip : U32
   {
      FlipNone = 0,
      FlipX = 1, // mirrors left and right
      FlipY = 2, // mirrors top and bottom
   };
   void drawBitmapSubRect(GFXTextureObject* texture, const RectI& destination,
                          const RectI& source, U32 flip = FlipNone);
   // The whole bitmap stretched into the rectangle.
   void drawBitmapInRect(GFXTextureObject* texture, const RectI& destination,
                         U32 flip = FlipNone);
   // The whole bitmap at its own size.
   void drawBitmapAt(GFXTextureObject* texture, const Point2I& point, U32 flip = FlipNone);
   // A part of the bitmap at its own size.
   void drawBitmapSR(GFXTextureObject* texture, const Point2I& point, const RectI& source,
                     U32 flip = FlipNone);
   void drawRectFill(const Point2I& upperLeft, const Point2I& lowerRight, const ColorI& color);
   // A quad of one colour blended by its alpha, its corners where given (no
   // pixel-centre offset): a bar filled to a fraction.
   void drawColorQuad(const Point2F& upperLeft, const Point2F& lowerRight, const ColorI& color);
   void fillRectI(const RectI& rect, const ColorI& color);
   // A one-pixel frame around the pixels of the rectangle's edge.
   void drawRectOutline(const Point2I& upperLeft, const Point2I& lowerRight,
                        const ColorI& color);
   void drawRectOutlineI(const RectI& rect, const ColorI& color);
   // A filled square of side size centred on the point, turned by the angle
   // (radians) about the screen's z axis, in mBitmapModulation.
   void drawRotatedSquare(const Point2F& center, F32 size, F32 angle);
   // The edges of a box of the half size around the centre, as line strips.
   void drawWireCube(const Point3F& halfSize, const Point3F& center, const ColorI& color);

   // --- text (gfxDrawText.cpp) -----------------------------------------------------
   // Draws the text with the font's glyphs, its top-left at point, batched
   // into one draw per glyph sheet. Text starts in mBitmapModulation. Codes
   // 1-7, 11, 12 and 14 pick colours 0-9 of the table (when given and not
   // above maxColorIndex) and keep them in mBitmapModulation; 16 saves that
   // colour into mTextAnchorColor and 15 or 17 bring it back; a tab is three
   // spaces. A rotation (degrees) turns the text about point. Texts longer
   // than MaxTextBatch characters are drawn in consecutive pieces. Returns
   // the pen's horizontal advance.
   static constexpr U32 MaxTextBatch = 666;

   // Text batching. Between beginTextBatching and the matching
   // endTextBatching (calls nest) the glyphs of consecutive texts on one
   // glyph sheet wait and are drawn with one draw. Waiting glyphs are drawn
   // as soon as anything else would see the difference: before a state
   // (but those the text's draw sets itself, setTextStates), texture,
   // buffer, shader, matrix, viewport or target really changes, before any
   // other draw, clear or read of pixels, when the sheet changes,
   // when MaxTextBatch glyphs wait, and at the end of the batching. The
   // device's states right after a text are those drawing it leaves, so
   // what is drawn is the same pixels in the same order as without
   // batching. Texts drawn in screen space (setClipRect's projection) whose
   // glyphs lie wholly inside the clip rectangle wait across changes of the
   // clip rectangle too: they are drawn in screen space over the clip
   // rectangles they were given, and the matrices and viewport are put back
   // after. The canvas batches the text of its layers.
   void beginTextBatching() { ++mTextBatchDepth; }
   void endTextBatching();
   bool isBatchingText() const { return mTextBatchDepth > 0; }
   // Draws the waiting glyphs now.
   void flushText()
   {
      if (mTextQueueVertices)
         drawQueuedText();
   }
   U32 getWaitingTextGlyphs() const { return mTextQueueVertices / 6; }
   // The states text is drawn with (its sheet and vertices aside), and those
   // drawn text leaves: no buffer, no texture, blending off, stage 0
   // modulating.
   void setTextStates();
   void leaveTextStates();
   U32 drawTextN(GFont* font, const Point2I& point, const UTF16* text, U32 count,
                 const ColorI* colorTable = nullptr, U32 maxColorIndex = 9, F32 rotation = 0.0f);
   // The first `bytes` bytes of UTF-8 text.
   U32 drawTextUtf8(GFont* font, const Point2I& point, const UTF8* text, U32 bytes,
                    const ColorI* colorTable = nullptr, U32 maxColorIndex = 9,
                    F32 rotation = 0.0f);
   // A 0-terminated UTF-8 text.
   U32 drawText(GFont* font, const Point2I& point, const UTF8* text,
                const ColorI* colorTable = nullptr, U32 maxColorIndex = 9, F32 rotation = 0.0f);

   virtual F32 getFillConventionOffset() const = 0;
   // Whether the screen drawing's plain-coloured strips are drawn as the
   // white texel modulated by their colour, through the bitmap quads' own
   // program and pipeline state: worth it where the renderer compiles a
   // pipeline per state combination (the same pixels either way).
   virtual bool fillsThroughWhiteTexel() const { return false; }
   virtual U32 getMaxDynamicVerts() const = 0;
   virtual U32 getMaxDynamicIndices() const = 0;
   virtual void clearUnboundTextures();
   virtual void pushPointSize();
   virtual void setPointSize(F32 size);
   virtual void popPointSize();

   // --- textures and the rest ----------------------------------------------------------
   GFXTextureManager* getTextureManager() const { return mTextureManager.get(); }
   GFXCardProfiler* getCardProfiler() const { return mCardProfiler.get(); }
   S32 registerTexCallback(GFXTextureManager::EventCallback callback, void* userData);
   void unregisterTexCallback(S32 handle);

   const GFXVideoMode& getCurrentVideoMode() const { return mCurrentVideoMode; }
   const Vector<GFXVideoMode>& getVideoModeList() const { return mVideoModes; }
   // Bytes per pixel of a format on the device (4 for the DXT formats).
   static F32 formatByteSize(GFXFormat format);

   // Colour of bitmap quads and the start colour of text, and the colour that
   // text control codes save and restore.
   GFXVertexColor mBitmapModulation;
   GFXVertexColor mTextAnchorColor;

   // The resources in this device's list, newest first.
   GFXResource* getResourceListHead() const { return mResourceListHead; }
   // A texture or cube map being destroyed: every binding of it is dropped.
   void forgetTexture(const void* texture);
   // A texture whose every texel is opaque white, made on first use; null
   // when it could not be made (fills are then drawn untextured).
   GFXTextureObject* getWhiteTexel();
   // The texture or cube map the hardware has on a stage (identity only;
   // null once it was destroyed).
   const void* getAppliedTexture(U32 stage) const
   {
      return stage < NumStages ? mCurrentTexture[stage] : nullptr;
   }

protected:
   // --- what a back end implements --------------------------------------------------------
   // Rebuilds the hardware device in the mode (reset and setVideoMode).
   virtual void resetHardware(const GFXVideoMode& mode) = 0;
   // One value to the hardware; called only by updateStates.
   virtual void applyRenderState(U32 state, U32 value) = 0;
   virtual void applyTextureStageState(U32 stage, U32 state, U32 value) = 0;
   virtual void applySamplerState(U32 stage, U32 state, U32 value) = 0;
   virtual void applyTexture(U32 stage, GFXTextureObject* texture) = 0;
   virtual void applyMatrix(GFXMatrixType type, const MatrixF& matrix) = 0;
   // A texture level (or the back buffer for null at index 0) as colour target.
   virtual void applyRenderTarget(GFXTextureObject* texture, U32 index, U32 mipLevel) = 0;

   // Made by the back end's init.
   std::unique_ptr<GFXTextureManager> mTextureManager;
   std::unique_ptr<GFXCardProfiler> mCardProfiler;
   Vector<GFXVideoMode> mVideoModes;
   GFXVideoMode mCurrentVideoMode;
   GFXVertexBufferHandle mCurrentVertexBuffer;
   GFXPrimitiveBufferHandle mCurrentPrimitiveBuffer;
   RectI mViewportRect;
   RectI mClipRect;
   bool mCanCurrentlyRender = false;
   bool mRenderingAllowed = true;

private:
   friend class GFXResource;

   // Screen drawing's plain-coloured strips: the corners in the colour, with
   // alpha blending, then stage 0 modulating and blending off again.
   void drawColorStrip(const Point2F* corners, U32 count, const ColorI& color);
   // A strip's draw through the white texel (fillsThroughWhiteTexel): the
   // bitmap quads' stage states and the texel for this draw only; the stage
   // states and the stage 0 texture found are wanted again after it.
   void drawWithWhiteTexel(GFXTextureObject* white, U32 count);
   // A fill that joins the waiting glyphs (see drawRectFill); false when it
   // cannot, and is drawn on its own.
   bool queueFill(const Point2F& upperLeft, const Point2F& lowerRight, const ColorI& color);
   // The waiting screen-space text's area grows to hold the clip rectangle.
   void widenTextQueueArea();
   // The waiting glyphs' draw: the text's states, the draw, the states a
   // text leaves, and the text's own states as they were wanted before it.
   void drawQueuedText();
   // One piece of drawTextN (at most MaxTextBatch characters).
   U32 drawTextPiece(GFont* font, const Point2I& point, const UTF16* text, U32 count,
                     const ColorI* colorTable, U32 maxColorIndex, F32 rotation);

   // One cached value: what the hardware has and what is wanted.
   struct StateEntry
   {
      U32 applied = 0;
      U32 desired = 0;
      bool dirty = false;
   };
   struct StageStateRef
   {
      U32 stage;
      U32 state;
   };
   struct RenderTargetSet
   {
      GFXTextureObject* target[NumRenderTargets] = {};
      U32 mipLevel[NumRenderTargets] = {};
   };

   // The states drawing the waiting text sets itself (gfxDeviceDraw.cpp), by
   // index: the entry, whether an entry is one, and setting one.
   StateEntry& textDrawStateEntry(U32 index);
   bool isTextDrawState(const StateEntry& entry);
   void setTextDrawState(U32 index, U32 value);
   template <typename Ref, typename Log>
   void setCached(StateEntry& entry, Ref ref, Ref* dirtyList, U32& dirtyCount, U32 value,
                  Log log);
   template <typename Ref, typename Entry, typename Apply>
   static void drain(Ref* dirtyList, U32& dirtyCount, Entry entryOf, Apply apply);
   void rebuild(const GFXVideoMode& mode);
   void updateMatricesAndBuffers(bool force);
   void updateTextures();
   void forceAllStates();
   GFXRenderStateLog* activeLog();
   void setPendingTexture(U32 stage, const void* object, GFXTextureObject* texture,
                          GFXCubemap* cubemap);

   U32 mDeviceIndex = 0;
   U32 mStateLogDepth = 0;
   GFXRenderStateLog mStateLogs[MaxStateLogs];
   bool mStateDirty = false;

   StateEntry mRenderStates[GFXRenderState_COUNT];
   U32 mRenderStateDirtyList[GFXRenderState_COUNT];
   U32 mRenderStateDirtyCount = 0;
   StateEntry mTextureStageStates[NumStages][GFXTSS_COUNT];
   StageStateRef mTextureStageDirtyList[NumStages * GFXTSS_COUNT];
   U32 mTextureStageDirtyCount = 0;
   StateEntry mSamplerStates[NumStages][GFXSAMP_COUNT];
   StageStateRef mSamplerDirtyList[NumStages * GFXSAMP_COUNT];
   U32 mSamplerDirtyCount = 0;

   // Applied: the texture or cube map the hardware has (identity only).
   const void* mCurrentTexture[NumStages] = {};
   GFXTextureObject* mPendingTexture[NumStages] = {};
   GFXCubemap* mPendingCubemap[NumStages] = {};
   bool mTextureDirty[NumStages] = {};
   bool mTexturesDirty = false;

   MatrixF mWorldMatrix[WorldStackSize];
   U32 mWorldStackTop = 0;
   bool mWorldDirty = false;
   MatrixF mProjectionMatrix;
   bool mProjectionDirty = false;
   MatrixF mViewMatrix;
   bool mViewDirty = false;
   bool mVertexBufferDirty = false;
   bool mPrimitiveBufferDirty = false;

   // The waiting glyphs (six vertices each) and the sheet they are drawn with.
   std::unique_ptr<GFXVertexPCT[]> mTextQueue;
   U32 mTextQueueVertices = 0;
   GFXTexHandle mTextQueueSheet;
   U32 mTextBatchDepth = 0;
   // Whether every waiting glyph lies inside the screen-space clip rectangle
   // it was given (the union of those rectangles), so that the batch may
   // be drawn under another clip rectangle.
   bool mTextQueueInScreenSpace = false;
   RectI mTextQueueArea;
   // The matrices and viewport are setClipRect's screen space.
   bool mScreenSpace = false;

   GFXTexHandle mBackBufferCopy;
   GFXTexHandle mWhiteTexel;
   bool mWhiteTexelTried = false;
   RenderTargetSet mActiveRenderTargets;
   Vector<RenderTargetSet> mRenderTargetStack;
   GFXResource* mResourceListHead = nullptr;
};

// Text batching on a device for the life of the object (nothing without a device).
class GFXTextBatch
{
public:
   explicit GFXTextBatch(GFXDevice* device) : mDevice(device)
   {
      if (mDevice)
         mDevice->beginTextBatching();
   }
   ~GFXTextBatch()
   {
      if (mDevice)
         mDevice->endTextBatching();
   }
   GFXTextBatch(const GFXTextBatch&) = delete;
   GFXTextBatch& operator=(const GFXTextBatch&) = delete;

private:
   GFXDevice* mDevice;
};

// Creating devices for adapters. A back end registers, under its adapter
// type, the function that lists its adapters and the one that makes a device.
namespace GFXInit
{
typedef void (*EnumerateFn)(Vector<GFXDisplayAdapter>& adapters);
typedef GFXDevice* (*CreateFn)(const GFXDisplayAdapter& adapter);
void registerBackend(GFXAdapterType type, EnumerateFn enumerate, CreateFn create);

// Fills the adapter list once, from every registered back end.
void enumerateAdapters();
// Empties out and appends every adapter in list order.
void getAdapters(Vector<GFXDisplayAdapter>& out);
// A new device for the adapter with its video modes enumerated, or null
// (console error) when no back end serves its type. It is not usable before
// setActive and init.
GFXDevice* createDevice(const GFXDisplayAdapter& adapter);
// Forgets the adapter list (tests and shutdown).
void clearAdapters();
} // namespace GFXInit
