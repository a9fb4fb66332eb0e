// GFXGLDevice: creation on the platform's OpenGL context, capabilities and
// logs, video modes and the reset flow, the back buffer, render targets and
// depth-stencil, clears, frames and swaps, buffers, cube maps and shaders.
// Render states, programs and the draw calls are in gfxGLDeviceState.cpp.
#include "gfx/GL/gfxGLDevice.h"

#include "console/console.h"
#include "gfx/GL/gfxGLCubemap.h"
#include "gfx/GL/gfxGLEnumTranslate.h"
#include "gfx/GL/gfxGLTextureManager.h"
#include "gfx/GL/gfxGLTextureObject.h"
#include "gfx/GL/gfxGLVertexBuffer.h"
#include "gfx/GL/screenshotGL.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxCardProfiler.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "platform/platformAssert.h"
#include "platform/platformGL.h"
#include "platform/platformMessageBox.h"
#include "platform/platformProcessGuard.h"
#include "platform/platformString.h"
#include "platform/platformWindow.h"

#include <algorithm>
#include <cstdio>

namespace
{
// What the device uses beyond OpenGL 2: all core in OpenGL 4.5, and each
// needed by name when the driver offers less.
const char* const kRequiredExtensions[] = {
    "GL_ARB_clip_control",           "GL_ARB_direct_state_access",
    "GL_ARB_texture_storage",        "GL_ARB_texture_view",
    "GL_ARB_vertex_attrib_binding",  "GL_ARB_explicit_uniform_location",
    "GL_ARB_shading_language_420pack", "GL_ARB_sampler_objects",
    "GL_ARB_framebuffer_object",     "GL_ARB_get_texture_sub_image",
    "GL_ARB_internalformat_query2",  "GL_ARB_texture_mirror_clamp_to_edge",
};

// In the form epoxy_gl_version uses, ten times the major version plus the minor: 4.5 is 45.
constexpr S32 kRequiredVersion = 45;
constexpr GLenum kNVXTotalMemoryKB = 0x9048; // GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX
constexpr GLenum kATIFreeTextureMemory = 0x87FC; // GL_TEXTURE_FREE_MEMORY_ATI

// glGetString gives null on failure; the empty string in its place can go to a %s or into a
// std::string.
const char* glString(GLenum name)
{
   const GLubyte* text = glGetString(name);
   return text ? reinterpret_cast<const char*>(text) : "";
}

#ifndef NDEBUG
void GLAPIENTRY debugMessage(GLenum source, GLenum type, GLuint, GLenum severity, GLsizei,
                             const GLchar* message, const void*)
{
   // The device's own markers and the driver's notes are not news; compiler
   // logs are reported with the program that failed.
   if (source == GL_DEBUG_SOURCE_APPLICATION || source == GL_DEBUG_SOURCE_SHADER_COMPILER ||
       severity == GL_DEBUG_SEVERITY_NOTIFICATION)
      return;
   // What passes neither test is dropped, such as a performance message of medium severity.
   if (type == GL_DEBUG_TYPE_ERROR)
      Con::errorf("OpenGL error: %s", message);
   else if (type == GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR || severity == GL_DEBUG_SEVERITY_HIGH)
      Con::warnf("OpenGL warning: %s", message);
}
#endif

const char* errorName(GLenum error)
{
   switch (error)
   {
   case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
   case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
   case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
   case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
   case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
   default: return "an OpenGL error";
   }
}

// Renderers that rasterise on the processor.
const char* const kSoftwareRenderers[] = {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"};

[[noreturn]] void failInit(const std::string& reason)
{
   const std::string text =
       "Failed to initialize OpenGL! Make sure your graphics driver offers OpenGL 4.5 in a "
       "compatibility profile and is up to date.\nError: " + reason;
   Con::errorf("%s", text.c_str());
   Platform::messageBoxOK("OpenGL Error!", text.c_str());
   Platform::forceShutdown(1);
}
} // namespace

// --- the back end ----------------------------------------------------------------------------

GFXGLDevice::GFXGLDevice(U32 adapterIndex) : mAdapterIndex(adapterIndex)
{
   // Vertex colours in memory order red, green, blue, alpha.
   GFXVertexColor::setArgbOrder(false);
}

GFXGLDevice::~GFXGLDevice()
{
   // Without a context no OpenGL name was ever made, and the delete calls below would have nothing
   // to run on.
   if (!mContextMade)
      return;
   // Everything that holds OpenGL names goes while the context lives.
   preDestroy();
   // The members that refer to buffers and shaders are emptied before releaseDeviceObjects, and
   // the context goes last because deleting names needs it current.
   mShaderManager.shutdown();
   mShader = nullptr;
   mCurrentVertexBuffer = nullptr;
   mCurrentPrimitiveBuffer = nullptr;
   getBackBufferCopy() = nullptr;
   releaseDeviceObjects();
   PlatformGL::destroyContext();
}

// Registers two functions for the OpenGL adapter type: one lists a single adapter with index 0,
// the other makes a device from a listed adapter. No context exists until init runs on that
// device.
void GFXGLDevice::registerBackend()
{
   GFXInit::registerBackend(
       GFXAdapterOpenGL,
       [](Vector<GFXDisplayAdapter>& adapters)
       {
          GFXDisplayAdapter adapter;
          strCopy(adapter.name, "OpenGL");
          adapter.type = GFXAdapterOpenGL;
          adapter.index = 0;
          adapters.push_back(adapter);
       },
       [](const GFXDisplayAdapter& adapter) -> GFXDevice*
       { return new GFXGLDevice(adapter.index); });
}

// The extension query is passed in, so the check itself needs no context. Version 45 or above
// gives an empty list without asking; a driver at 33 is asked for each name, and those it lacks
// come back in the table's order.
std::vector<std::string> GFXGLDevice::findMissingExtensions(
    S32 version, const std::function<bool(const char*)>& hasExtension)
{
   std::vector<std::string> missing;
   if (version >= kRequiredVersion)
      return missing;
   for (const char* name : kRequiredExtensions)
      if (!hasExtension(name))
         missing.push_back(name);
   return missing;
}

// --- init ------------------------------------------------------------------------------------

void GFXGLDevice::createContext(const GFXVideoMode& mode)
{
   PlatformGL::ContextRequest request;
#ifndef NDEBUG
   request.debug = true;
#endif
   std::string error;
   if (!PlatformGL::createContext(request, error))
   {
      // Drivers below 4.5 may still have what is needed as extensions.
      request.major = 3;
      request.minor = 0;
      // The second try keeps the debug setting of the first. When it fails too, failInit ends the
      // program, so the code below can count on a context.
      if (!PlatformGL::createContext(request, error))
         failInit(error);
   }
   // Tells the destructor that there is a context to clean up and destroy.
   mContextMade = true;
   mCurrentVideoMode = mode;
   // Both epoxy queries read the current context, so this check has to follow its creation. A
   // context that was made may still be turned down here.
   const std::vector<std::string> missing = findMissingExtensions(
       epoxy_gl_version(), [](const char* name) { return epoxy_has_gl_extension(name); });
   if (!missing.empty())
   {
      std::string names;
      for (const std::string& name : missing)
         names += (names.empty() ? "" : ", ") + name;
      failInit(std::string("the driver (OpenGL ") + glString(GL_VERSION) + ") lacks " + names +
               ".");
   }
}

void GFXGLDevice::readCapabilities()
{
   Con::printf("   GL vendor: %s", glString(GL_VENDOR));
   Con::printf("   GL renderer: %s", glString(GL_RENDERER));
   Con::printf("   GL version: %s", glString(GL_VERSION));
   // selectSupportedFormat goes by this flag and passes over compressed formats when it is false.
   mHasS3TC = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
   if (!mHasS3TC)
      Con::warnf("   GL_EXT_texture_compression_s3tc is missing: DXT textures are decoded on "
                 "the processor.");
   // Anisotropic filtering is core from OpenGL 4.6 on, so there the version alone is enough.
   // Without support the limit is not queried, as the enum would be an error.
   mHasAnisotropy = epoxy_gl_version() >= 46 ||
                    epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                    epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
   if (mHasAnisotropy)
      glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &mMaxAnisotropy);
   glGetIntegerv(GL_MAX_TEXTURE_SIZE, &mMaxTextureSize);
   glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &mMaxCubeMapSize);
   glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &mMaxTextureUnits);
   // The pair is smallest and largest size. It starts at 1, 1 so that a failed query still leaves
   // setPointSize a valid upper bound for its clamp.
   GLfloat pointRange[2] = {1.0f, 1.0f};
   glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, pointRange);
   mMaxPointSize = pointRange[1];
   mCurrentPointSize = 1.0f;
#ifndef NDEBUG
   GLint flags = 0;
   glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
   // Both are needed: the context must have been made as a debug one, and the driver must have the
   // functions called below.
   mDebugOutput = (flags & GL_CONTEXT_FLAG_DEBUG_BIT) && epoxy_has_gl_extension("GL_KHR_debug");
   if (mDebugOutput)
   {
      // Synchronous: each message arrives inside the call that caused it.
      glEnable(GL_DEBUG_OUTPUT);
      glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
      glDebugMessageCallback(debugMessage, nullptr);
   }
#endif
}

bool GFXGLDevice::isSoftwareRenderer(const char* renderer)
{
   // A substring is enough, because drivers put more text around the name. A null renderer counts
   // as hardware.
   for (const char* name : kSoftwareRenderers)
      if (renderer && strFindSubstring(renderer, name))
         return true;
   return false;
}

// A renderer without graphics hardware draws everything on the processor:
// the player is told once (on the console: a box nobody can close would
// stop unattended runs on such drivers).
void GFXGLDevice::warnOfSoftwareRendering()
{
   // The variable is set at the end of this function, so later calls stay silent for as long as it
   // keeps that value.
   if (!isSoftwareRenderer(glString(GL_RENDERER)) ||
       Con::getBoolVariable("$pref::Video::SoftwareWarningDisplayed", false))
      return;
   Con::warnf("Due to missing capabilities on your video card some graphics processing functions "
              "will be done in software.\nThis may have a negative effect on the game's "
              "performance. Lowering graphics quality settings might reduce the impact "
              "somewhat.");
   Con::setBoolVariable("$pref::Video::SoftwareWarningDisplayed", true);
}

// OpenGL 4.5 hardware draws everything Direct3D 9's last shader model does.
void GFXGLDevice::detectShaderVersion()
{
   mRealPixelShaderVersion = mPixelShaderVersion = 3.0f;
   Con::printf("   Pix version detected: %f", mRealPixelShaderVersion);
   if (Con::getBoolVariable("$pref::Video::forcePixVersion", false))
   {
      const F32 forced =
          Con::getFloatVariable("$pref::Video::forcedPixVersion", mRealPixelShaderVersion);
      // Forcing can only lower the version: 2.0 takes effect, while 4.0 is ignored and 3.0 stays.
      // getNumSamplers follows the lowered value, so forcing 1.4 brings it down to 4 samplers.
      if (forced < mRealPixelShaderVersion)
      {
         mPixelShaderVersion = forced;
         Con::errorf("   Forced pix version: %f", forced);
      }
   }
   Con::printf("   Vert version detected: %f", mRealPixelShaderVersion);
}

void GFXGLDevice::setInitialGLState()
{
   // Direct3D's conventions: the origin at the upper left and depth from 0 to 1 instead of -1 to
   // 1. mLowerLeftOrigin below records this first setting, and sendViewport changes the origin
   // only when it differs from the record.
   glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
   // Rows are packed without padding. A row of 5 RGB pixels takes 15 bytes, where the default
   // alignment of 4 would make it 16 and put the next row off by one; the row swap in
   // readBackBuffer relies on this.
   glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
   glPixelStorei(GL_PACK_ALIGNMENT, 1);
   // Flat-shaded values come from a primitive's first vertex, as in Direct3D; OpenGL's default is
   // the last.
   glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
   // Direct3D's front faces are the clockwise ones on the screen, which with
   // the upper-left origin are OpenGL's clockwise ones too.
   glFrontFace(GL_CW);
   glCreateSamplers(NumStages, mSamplers);
   for (U32 stage = 0; stage < NumStages; ++stage)
   {
      // Sampler n sits on texture unit n, and its settings override those stored in the texture
      // bound there.
      glBindSampler(stage, mSamplers[stage]);
      mSamplerValues[stage][GFXSAMPMagFilter] = GFXTextureFilterPoint;
      mSamplerValues[stage][GFXSAMPMinFilter] = GFXTextureFilterPoint;
      mSamplerValues[stage][GFXSAMPMaxAnisotropy] = 1;
      sendSampler(stage);
   }
   // One framebuffer for drawing and two for copies. Of the copy pair, index 0 holds the source of
   // a blit and index 1 its target, so one blit can use both.
   glCreateFramebuffers(1, &mDrawFramebuffer);
   glCreateFramebuffers(2, mCopyFramebuffers);
   glBindFramebuffer(GL_FRAMEBUFFER, mDrawFramebuffer);
   // Code that binds another framebuffer for a moment, such as windowFitsBackBuffer, reads this
   // record to put the binding back.
   mBoundFramebuffer = mDrawFramebuffer;
   mLowerLeftOrigin = false;
   mIndexRing.reset(new GFXGLRingBuffer(MaxDynamicIndices, sizeof(U16)));
   mVertexConsts.assign(256 * 4, 0.0f);
   mPixelConsts.assign(224 * 4, 0.0f);
}

void GFXGLDevice::makeCardProfiler()
{
   GFXCardIdentity identity =
       GFXCardIdentity::fromGLStrings(glString(GL_VENDOR), glString(GL_RENDERER),
                                      glString(GL_VERSION));
   // A software renderer makes mip chains with a blit program that it first
   // has to compile (a few hundred milliseconds on the first picture); the
   // processor's own halving is far cheaper there.
   const U32 autoMip = isSoftwareRenderer(glString(GL_RENDERER)) ? 0 : 1;
   mCardProfiler.reset(new GFXDriverCardProfiler(
       identity, {{"autoMipMapLevel", autoMip},
                  {"maxTextureWidth", U32(mMaxTextureSize)},
                  {"maxTextureHeight", U32(mMaxTextureSize)}}));
   mCardProfiler->init();
}

// The order matters. The capabilities bring the texture limit that setBackBufferSize clamps to,
// setInitialGLState makes the framebuffer that windowFitsBackBuffer binds again, and the back
// buffer's size has to be known before the viewport is set. The card profiler needs the texture
// limit as well.
void GFXGLDevice::init(const GFXVideoMode& mode)
{
   createContext(mode);
   readCapabilities();
   warnOfSoftwareRendering();
   setInitialGLState();
   setBackBufferSize(mode);
   mDrawsToWindow = windowFitsBackBuffer(mode);
   if (mDrawsToWindow)
      Con::printf("   GL: frames are drawn straight into the window");
   else
      makeBackBuffer();
   // makeBackBuffer marks this itself; a device that draws into the window needs the mark too
   // before its first draw.
   mDirty |= DirtyFramebuffer;
   mTextureManager.reset(new GFXGLTextureManager(this));
   initStates();
   setViewport(RectI(0, 0, S32(mBackBufferWidth), S32(mBackBufferHeight)));
   updateStates(true);
   detectShaderVersion();
   makeCardProfiler();
   applySwapInterval();
   ScreenShot::install(new ScreenShotGL);
   checkGLErrors("GFXGLDevice::init");
}

// --- video modes and the reset flow ------------------------------------------------------------

void GFXGLDevice::enumerateVideoModes()
{
   Vector<Platform::DisplayMode> modes;
   Platform::getDisplayModes(modes);
   mVideoModes.clear();
   // Each display mode is listed twice, first the whole list at 16 bits and then again at 32, so
   // three modes give six entries.
   for (U32 bitDepth : {16u, 32u})
      for (const Platform::DisplayMode& display : modes)
      {
         GFXVideoMode mode;
         mode.width = S32(display.width);
         mode.height = S32(display.height);
         mode.bitDepth = bitDepth;
         mode.refreshRate = display.refreshRate;
         mode.fullScreen = false;
         mVideoModes.push_back(mode);
      }
}

void GFXGLDevice::setVideoMode(const GFXVideoMode& mode)
{
   flushText();
   Platform::VideoMode window;
   // Raised to 1 before the cast: a width of -5 would otherwise turn into a huge unsigned number.
   window.width = U32(std::max(mode.width, 1));
   window.height = U32(std::max(mode.height, 1));
   window.bitDepth = mode.bitDepth;
   window.refreshRate = mode.refreshRate;
   window.fullScreen = mode.fullScreen;
   Platform::setVideoMode(window);
   GFXDevice::setVideoMode(mode);
}

// Three cases follow the new size. A window that still fits goes on being drawn into, one that no
// longer fits is left for a back buffer, and an existing back buffer is made anew. A reset does
// not go from a back buffer to drawing into the window.
void GFXGLDevice::resetHardware(const GFXVideoMode& mode)
{
   Con::printf("--- Resetting GL Device ---");
   // The rings start again empty, as Direct3D's volatile pools do.
   for (auto& [key, ring] : mVertexRings)
      ring->reset();
   // reset() raises the fill to U32_MAX / 2, far above the capacity, so the next lock cannot be
   // appended and starts at 0 in another buffer.
   mIndexRing->reset();
   // The targets stay set; their textures come back with new storage and are
   // attached again at the next draw.
   setBackBufferSize(mode);
   if (mDrawsToWindow && !windowFitsBackBuffer(mode))
      leaveWindow(false);
   else if (!mDrawsToWindow)
      makeBackBuffer();
   // With a texture as target 0 the drawing area is the texture's, which the new back buffer size
   // does not change.
   if (!mColorTargets[0].texture)
   {
      setViewport(getTargetRect());
      setScissorToTarget();
   }
   applySwapInterval();
}

void GFXGLDevice::applySwapInterval()
{
   // When the variable is not set, the default of true means swapping without waiting for the
   // vertical blank.
   const bool immediate = Con::getBoolVariable("$pref::Video::disableVerticalSync", true);
   PlatformGL::setSwapInterval(immediate ? 0 : 1);
}

// --- the back buffer ---------------------------------------------------------------------------

void GFXGLDevice::setBackBufferSize(const GFXVideoMode& mode)
{
   // Both ends are bounded, and the inner max keeps the upper bound from falling below the lower,
   // which std::clamp does not allow. With a limit of 16384, a width of 0 becomes 1 and 20000
   // becomes 16384.
   mBackBufferWidth = U32(std::clamp(mode.width, 1, std::max(mMaxTextureSize, 1)));
   mBackBufferHeight = U32(std::clamp(mode.height, 1, std::max(mMaxTextureSize, 1)));
}

// The window's framebuffer has to hold exactly what the device's own back
// buffer would: the same size, 8-bit RGB without alpha (so that blending
// with the destination's alpha reads 1), 24-bit depth with 8-bit stencil,
// and one sample. A window that may store sRGB gets no sRGB writes (see
// sendViewport), as they do nothing on RGB8.
bool GFXGLDevice::windowFitsBackBuffer(const GFXVideoMode& mode)
{
   // Zeros stay when the size cannot be had, and they cannot equal a back buffer size, which is at
   // least 1 x 1.
   S32 width = 0, height = 0;
   PlatformGL::getDrawableSize(width, height);
   if (mode.bitDepth == 16 || U32(width) != mBackBufferWidth ||
       U32(height) != mBackBufferHeight)
      return false;
   // The bit counts asked for below are those of the bound framebuffer, so the window's own, name
   // 0, has to be bound for the queries.
   glBindFramebuffer(GL_FRAMEBUFFER, 0);
   GLint bits[7] = {};
   const GLenum queries[7] = {GL_RED_BITS,   GL_GREEN_BITS,   GL_BLUE_BITS,    GL_ALPHA_BITS,
                              GL_DEPTH_BITS, GL_STENCIL_BITS, GL_SAMPLE_BUFFERS};
   for (U32 i = 0; i < 7; ++i)
      glGetIntegerv(queries[i], &bits[i]);
   glBindFramebuffer(GL_FRAMEBUFFER, mBoundFramebuffer);
   // In the order of the queries: red, green, blue, alpha, depth, stencil, sample buffers.
   const GLint wanted[7] = {8, 8, 8, 0, 24, 8, 0};
   // A failed query leaves its 0 in place, which equals the wanted value for alpha and sample
   // buffers. Hence debug builds also ask whether an error occurred.
   return std::equal(std::begin(bits), std::end(bits), std::begin(wanted)) &&
          checkGLErrors("GFXGLDevice - reading the window's format");
}

// Moves the drawing from the window to an own back buffer. With keepContents, colour, depth and
// stencil drawn so far in the frame are copied over, so that drawing can go on in the middle of
// it; the callers that pass false have no use for them.
void GFXGLDevice::leaveWindow(bool keepContents)
{
   mDrawsToWindow = false;
   makeBackBuffer();
   if (keepContents)
   {
      // The window's rows run bottom up.
      const GLuint copy = mCopyFramebuffers[1];
      glNamedFramebufferTexture(copy, GL_COLOR_ATTACHMENT0, mBackBufferColor, 0);
      glNamedFramebufferRenderbuffer(copy, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                     mBackBufferDepth);
      const GLint width = GLint(mBackBufferWidth), height = GLint(mBackBufferHeight);
      const GLint from[4] = {0, height, width, 0}, to[4] = {0, 0, width, height};
      // A blit of depth and stencil needs nearest filtering and the same depth-stencil format on
      // both sides, so the window's 24 and 8 bits have to meet a buffer of the same layout.
      blit(0, from, copy, to, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT,
           GL_NEAREST);
      // Deleting a renderbuffer detaches it only from the bound framebuffer. Left attached here,
      // its storage would live on after releaseBackBuffer.
      glNamedFramebufferRenderbuffer(copy, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
   }
   // The origin and the flipped rectangle depend on the kind of target, which has just changed, so
   // the same viewport is sent again.
   sendViewport();
   Con::printf("   GL: frames are drawn into a back buffer and copied to the window from now on");
}

void GFXGLDevice::makeBackBuffer()
{
   releaseBackBuffer();
   // Neither format stores alpha, so blending that reads the target's alpha gets 1, just as in the
   // window.
   const GLenum colorFormat = mCurrentVideoMode.bitDepth == 16 ? GL_RGB565 : GL_RGB8;
   glCreateTextures(GL_TEXTURE_2D, 1, &mBackBufferColor);
   glTextureStorage2D(mBackBufferColor, 1, colorFormat, GLsizei(mBackBufferWidth),
                      GLsizei(mBackBufferHeight));
   glCreateRenderbuffers(1, &mBackBufferDepth);
   glNamedRenderbufferStorage(mBackBufferDepth, GL_DEPTH24_STENCIL8, GLsizei(mBackBufferWidth),
                              GLsizei(mBackBufferHeight));
   // New names have to be attached to the drawing framebuffer before the next draw or clear.
   mDirty |= DirtyFramebuffer;
}

void GFXGLDevice::releaseBackBuffer()
{
   if (mBackBufferColor)
      glDeleteTextures(1, &mBackBufferColor);
   if (mBackBufferDepth)
      glDeleteRenderbuffers(1, &mBackBufferDepth);
   mBackBufferColor = mBackBufferDepth = 0;
   // Names may come back for other objects: nothing counts as attached.
   std::fill(std::begin(mAttachedColor), std::end(mAttachedColor), 0u);
   mAttachedDepth = 0;
}

// Reads the back buffer, or the window when frames are drawn there, with the top row first in the
// bitmap. The window path does not scale or convert: the bitmap must have the exact size and be
// RGB or RGBA, otherwise the result is false.
bool GFXGLDevice::readBackBuffer(GBitmap* bitmap)
{
   flushText();
   if (!mDrawsToWindow)
      return GFXGLTextureObject::readLevel0(mBackBufferColor, mBackBufferWidth,
                                           mBackBufferHeight, bitmap);
   if (!bitmap || bitmap->getWidth() != mBackBufferWidth ||
       bitmap->getHeight() != mBackBufferHeight ||
       (bitmap->getFormat() != GFXFormatR8G8B8 && bitmap->getFormat() != GFXFormatR8G8B8A8))
      return false;
   glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
   const bool rgba = bitmap->getFormat() == GFXFormatR8G8B8A8;
   U8* bits = bitmap->getWritableBits(0);
   glReadPixels(0, 0, GLsizei(mBackBufferWidth), GLsizei(mBackBufferHeight),
                rgba ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, bits);
   glBindFramebuffer(GL_READ_FRAMEBUFFER, mBoundFramebuffer);
   // The window's first row is the bottom one.
   const size_t pitch = size_t(mBackBufferWidth) * bitmap->getBytesPerPixel();
   // Rows are swapped from the outside in until the two indices meet. With 5 rows, 0 and 4 change
   // places, then 1 and 3, and row 2 stays.
   for (U32 top = 0, bottom = mBackBufferHeight - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(bits + top * pitch, bits + (top + 1) * pitch, bits + bottom * pitch);
   return true;
}

// Gives the framebuffer to copy from and fills the rectangle so that its second value is the
// picture's top edge: height down to 0 for the window, 0 up to height for the texture. Callers can
// then describe their target without asking where the frame was drawn. The back buffer case takes
// over copy framebuffer 0.
GLuint GFXGLDevice::backBufferSource(GLint from[4])
{
   const GLint width = GLint(mBackBufferWidth), height = GLint(mBackBufferHeight);
   from[0] = 0;
   from[2] = width;
   if (mDrawsToWindow)
   {
      from[1] = height;
      from[3] = 0;
      return 0;
   }
   from[1] = 0;
   from[3] = height;
   glNamedFramebufferTexture(mCopyFramebuffers[0], GL_COLOR_ATTACHMENT0, mBackBufferColor, 0);
   return mCopyFramebuffers[0];
}

void GFXGLDevice::copyBackBuffer()
{
   flushText();
   GFXTexHandle& copy = getBackBufferCopy();
   // The copy is made on first use, at 512 x 512, and kept in the handle for later calls.
   if (!copy && mTextureManager)
      copy = mTextureManager->createBlank(512, 512, GFXFormatR8G8B8,
                                          &GFXDefaultRenderTargetProfile);
   GFXGLTextureObject* target = static_cast<GFXGLTextureObject*>(copy.get());
   if (!target || !target->getGLName())
      return;
   // What is copied is the current target 0: a texture when one is set, and the back buffer or
   // window only when none is.
   const Attachment& source = mColorTargets[0];
   GLint from[4];
   GLuint sourceFramebuffer = mCopyFramebuffers[0];
   if (source.texture)
   {
      const RectI area = getTargetRect();
      glNamedFramebufferTexture(sourceFramebuffer, GL_COLOR_ATTACHMENT0,
                                source.texture->getGLName(), GLint(source.mipLevel));
      const GLint rect[4] = {0, 0, area.extent.x, area.extent.y};
      std::copy(rect, rect + 4, from);
   }
   else
      sourceFramebuffer = backBufferSource(from);
   glNamedFramebufferTexture(mCopyFramebuffers[1], GL_COLOR_ATTACHMENT0, target->getGLName(), 0);
   const GLint to[4] = {0, 0, GLint(target->getTextureWidth()), GLint(target->getTextureHeight())};
   // The blit scales whenever the sizes differ: a 1024 x 768 frame is squeezed into 512 x 512,
   // without filtering.
   blit(sourceFramebuffer, from, mCopyFramebuffers[1], to, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

bool GFXGLDevice::stretchBackBufferTo(GFXTextureObject* target)
{
   flushText();
   // A null target or a texture of another kind gives null here, and the call then returns false
   // instead of failing.
   auto* texture = dynamic_cast<GFXGLTextureObject*>(target);
   if (!texture || !texture->getGLName() || (!mBackBufferColor && !mDrawsToWindow))
      return false;
   GLint from[4];
   const GLuint source = backBufferSource(from);
   glNamedFramebufferTexture(mCopyFramebuffers[1], GL_COLOR_ATTACHMENT0, texture->getGLName(), 0);
   const GLint to[4] = {0, 0, GLint(texture->getTextureWidth()), GLint(texture->getTextureHeight())};
   blit(source, from, mCopyFramebuffers[1], to, GL_COLOR_BUFFER_BIT, GL_NEAREST);
   return true;
}

// Copies are no drawing: the scissor rectangle does not cut them and an
// sRGB window gets the pixels unconverted.
void GFXGLDevice::blit(GLuint source, const GLint from[4], GLuint target, const GLint to[4],
                       GLbitfield buffers, GLenum filter)
{
   // Set directly, past the device's state records. The loop below then applies the recorded
   // values again, so a state that was off before stays off.
   glDisable(GL_SCISSOR_TEST);
   glDisable(GL_FRAMEBUFFER_SRGB);
   glBlitNamedFramebuffer(source, target, from[0], from[1], from[2], from[3], to[0], to[1], to[2],
                          to[3], buffers, filter);
   for (U32 state : {GFXRSScissorTestEnable, GFXRSSRGBWriteEnable})
      applyStateValue(state, mRenderStateValues[state]);
}

// --- render targets and depth-stencil ----------------------------------------------------------

RectI GFXGLDevice::getTargetRect() const
{
   const Attachment& target = mColorTargets[0];
   if (!target.texture)
      return RectI(0, 0, S32(mBackBufferWidth), S32(mBackBufferHeight));
   // Shifting a 32-bit number by 32 or more is undefined, so the level stops at 31. Each side is
   // at least 1: a 256 x 64 texture at level 7 gives 2 x 1, as 64 >> 7 is 0.
   const U32 level = std::min(target.mipLevel, 31u);
   return RectI(0, 0, S32(std::max(1u, target.texture->getTextureWidth() >> level)),
                S32(std::max(1u, target.texture->getTextureHeight() >> level)));
}

Point2I GFXGLDevice::getTargetSize() const
{
   if (Platform::isWindowMinimized())
      return Point2I(0, 0);
   return getTargetRect().extent;
}

void GFXGLDevice::setScissorToTarget()
{
   // The whole area starts at 0, 0 whichever way the rows run, so this rectangle needs no flipping
   // for the window.
   const RectI rect = getTargetRect();
   glScissor(0, 0, rect.extent.x, rect.extent.y);
}

bool GFXGLDevice::backBufferDepthFits() const
{
   // The back buffer's depth-stencil has to cover the target on both sides. With 1280 x 720, a
   // 1024 x 1024 texture does not fit because 1024 > 720.
   const RectI area = getTargetRect();
   return U32(area.extent.x) <= mBackBufferWidth && U32(area.extent.y) <= mBackBufferHeight;
}

bool GFXGLDevice::targetsNeedBackBuffer() const
{
   // A texture target with the back buffer's depth-stencil attaches it.
   if (mColorTargets[0].texture)
      return mDepthTarget.kind == DepthKind::BackBuffer && backBufferDepthFits();
   // The window's colour goes only with the window's depth-stencil.
   if (mDepthTarget.kind != DepthKind::BackBuffer)
      return true;
   for (U32 i = 1; i < NumRenderTargets; ++i)
      if (mColorTargets[i].texture)
         return true;
   return false;
}

// The window's first row is the bottom one: rectangles of it are flipped.
RectI GFXGLDevice::toGLRect(const RectI& rect) const
{
   if (!windowTarget())
      return rect;
   // With a back buffer 600 high, a rectangle at y 10 and 50 high starts at 600 - 10 - 50 = 540
   // from the bottom.
   return RectI(rect.point.x, S32(mBackBufferHeight) - rect.point.y - rect.extent.y, rect.extent.x,
                rect.extent.y);
}

// The clip-control origin makes the first row of the drawing the top one on
// both kinds of target.
void GFXGLDevice::sendViewport()
{
   const bool lowerLeft = windowTarget();
   // Done only when the drawing changes between window and texture. The sRGB state is applied
   // again because its value for the window differs from that for a texture.
   if (lowerLeft != mLowerLeftOrigin)
   {
      glClipControl(lowerLeft ? GL_LOWER_LEFT : GL_UPPER_LEFT, GL_ZERO_TO_ONE);
      mLowerLeftOrigin = lowerLeft;
      applyStateValue(GFXRSSRGBWriteEnable, mRenderStateValues[GFXRSSRGBWriteEnable]);
   }
   const RectI rect = toGLRect(getViewport());
   // glViewport refuses negative sizes and would keep the old viewport; such a size is sent as 0
   // instead.
   glViewport(rect.point.x, rect.point.y, std::max(rect.extent.x, 0), std::max(rect.extent.y, 0));
}

void GFXGLDevice::applyRenderTarget(GFXTextureObject* texture, U32 index, U32 mipLevel)
{
   if (index >= NumRenderTargets)
      return;
   // The texture is only recorded here. The dirty flag has it attached later, so several changes
   // of target in a row cost one attachment.
   GFXGLTextureObject* target = static_cast<GFXGLTextureObject*>(texture);
   mColorTargets[index] = {target, target ? mipLevel : 0};
   mDirty |= DirtyFramebuffer;
   // A texture level set, or the back buffer again: the viewport covers it.
   if (target)
   {
      const U32 level = std::min(mipLevel, 31u);
      setViewport(RectI(0, 0, S32(std::max(1u, target->getTextureWidth() >> level)),
                        S32(std::max(1u, target->getTextureHeight() >> level))));
   }
   else if (index == 0)
      setViewport(getTargetRect());
   // Target 0 decides the drawing area, which the scissor covers.
   if (index == 0)
      setScissorToTarget();
}

void GFXGLDevice::setDepthStencil(GFXTextureObject* texture)
{
   flushText();
   GFXGLTextureObject* depth = static_cast<GFXGLTextureObject*>(texture);
   // Null means drawing without a depth-stencil. That is a different state from the one
   // resetDepthStencil sets, which is a default-made DepthTarget.
   mDepthTarget = depth ? DepthTarget{DepthKind::Texture, depth} : DepthTarget{DepthKind::None};
   mDirty |= DirtyFramebuffer;
}

void GFXGLDevice::resetDepthStencil()
{
   mDepthTarget = DepthTarget();
   mDirty |= DirtyFramebuffer;
}

void GFXGLDevice::pushDepthStencil()
{
   flushText();
   // Saves the current choice without changing it, so the caller sets its own depth-stencil
   // afterwards and popDepthStencil brings this one back.
   mDepthStack.push_back(mDepthTarget);
}

void GFXGLDevice::popDepthStencil()
{
   flushText();
   // A pop without a push warns and leaves the current depth-stencil as it is.
   if (mDepthStack.empty())
   {
      AssertWarn(false, "GFXGLDevice::popDepthStencil - nothing pushed");
      return;
   }
   mDepthTarget = mDepthStack.last();
   mDepthStack.decrement();
   mDirty |= DirtyFramebuffer;
}

// Has to be called while the texture still has its name, since the records are compared by it.
// OpenGL hands freed names out again, and a record left behind would make a new texture with the
// same number pass for one already bound or attached.
void GFXGLDevice::textureReleased(GFXGLTextureObject* texture)
{
   // Deleting a texture unbinds it from its units.
   for (U32 stage = 0; stage < NumStages; ++stage)
      if (mStageTextureName[stage] == texture->getGLName())
         mStageTextureName[stage] = 0;
   // The target stays set, though its name is going. The dirty flag has the attachments looked at
   // again before the next draw.
   for (U32 i = 0; i < NumRenderTargets; ++i)
      if (mColorTargets[i].texture == texture)
         mDirty |= DirtyFramebuffer;
   if (mDepthTarget.texture == texture)
      mDirty |= DirtyFramebuffer;
   // Its names are gone: whatever was attached is attached again.
   for (GLuint& attached : mAttachedColor)
      if (attached == texture->getGLName())
         attached = 0;
   // Textures and renderbuffers are numbered separately, so an equal number may belong to the back
   // buffer's renderbuffer, whose record has to stay.
   if (mAttachedDepth == texture->getGLName() && !mAttachedDepthIsRenderbuffer)
      mAttachedDepth = 0;
}

// --- frames ------------------------------------------------------------------------------------

void GFXGLDevice::clear(U32 flags, const ColorI& color, F32 z, U32 stencil)
{
   flushText();
   // Targets are attached lazily, so a change since the last draw has to take effect first or the
   // clear would hit the old ones.
   syncFramebuffer();
   GLbitfield bits = 0;
   if (flags & ClearTarget)
   {
      bits |= GL_COLOR_BUFFER_BIT;
      // glClear obeys the colour, depth and stencil write masks, so each part to be cleared has
      // its mask opened first.
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClearColor(color.red / 255.0f, color.green / 255.0f, color.blue / 255.0f,
                   color.alpha / 255.0f);
   }
   if (flags & ClearZBuffer)
   {
      bits |= GL_DEPTH_BUFFER_BIT;
      glDepthMask(GL_TRUE);
      glClearDepth(z);
   }
   if (flags & ClearStencil)
   {
      bits |= GL_STENCIL_BUFFER_BIT;
      glStencilMask(0xFFFFFFFF);
      glClearStencil(GLint(stencil));
   }
   // Direct3D clears the viewport only, whatever the write masks say.
   const RectI area = toGLRect(getViewport());
   // glClear ignores the viewport but obeys the scissor, so the viewport's rectangle is set as the
   // scissor for this one call.
   glEnable(GL_SCISSOR_TEST);
   glScissor(area.point.x, area.point.y, area.extent.x, area.extent.y);
   glClear(bits);
   setScissorToTarget();
   // The masks the clear opened go back to the states' values.
   for (U32 state : {GFXRSScissorTestEnable, GFXRSColorWriteEnable, GFXRSColorWriteEnable1,
                     GFXRSColorWriteEnable2, GFXRSColorWriteEnable3, GFXRSZWriteEnable})
      applyStateValue(state, mRenderStateValues[state]);
   // The stencil mask is not among the states applied above; the flag has the stencil settings
   // sent again.
   mDirty |= DirtyStencil;
}

void GFXGLDevice::beginScene()
{
   GFXDevice::beginScene();
}

void GFXGLDevice::endScene()
{
   GFXDevice::endScene();
}

void GFXGLDevice::swapBuffers()
{
   flushText();
   S32 width = 0, height = 0;
   PlatformGL::getDrawableSize(width, height);
   // A window without any area gets no swap and no fence, and the frame counter stands still.
   if (width > 0 && height > 0)
   {
      const bool same = U32(width) == mBackBufferWidth && U32(height) == mBackBufferHeight;
      if (!mDrawsToWindow)
      {
         // The back buffer's first row is the top one; the window's is the bottom.
         GLint from[4];
         const GLuint source = backBufferSource(from);
         // The vertical ends are exchanged: the source's top row, at its first y, lands at the
         // window's height, which is the top on the screen.
         const GLint to[4] = {0, height, width, 0};
         blit(source, from, 0, to, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
      }
      PlatformGL::swapBuffers();
      ++mPresentedFrames;
      // Comes after the swap, so the fence set there stands behind this frame's commands and the
      // swap.
      limitFramesAhead();
      // A window resized behind the device's back gets the frames scaled.
      if (mDrawsToWindow && !same)
         leaveWindow(false);
   }
   // The processor waits for the frame instead of queuing more.
   if (Con::getBoolVariable("$pref::Video::killFramesAhead", false))
      glFinish();
   checkGLErrors("GFXGLDevice::swapBuffers");
}

// The fences form a ring with one slot a frame, and the slot about to be filled holds the oldest.
// Waiting for it bounds how far the processor runs ahead: with MaxFramesAhead at 2, the third
// frame waits until the first is done.
void GFXGLDevice::limitFramesAhead()
{
   GLsync& oldest = mFrameFences[mNextFrameFence];
   if (oldest)
   {
      glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
      glDeleteSync(oldest);
   }
   oldest = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
   mNextFrameFence = (mNextFrameFence + 1) % MaxFramesAhead;
}

// Asks whether the frame presented last is still being drawn. A timeout of 0 makes the wait a mere
// query, and before the first swap the answer is false.
bool GFXGLDevice::isDrawingShownFrames()
{
   // The newest fence is one slot behind the next. Adding MaxFramesAhead before taking 1 away
   // keeps the unsigned index from wrapping: with next at 0 it is the last slot.
   const GLsync newest = mFrameFences[(mNextFrameFence + MaxFramesAhead - 1) % MaxFramesAhead];
   // The flush bit sends the fence on where a driver still holds it; it
   // never waits.
   return newest &&
          glClientWaitSync(newest, GL_SYNC_FLUSH_COMMANDS_BIT, 0) == GL_TIMEOUT_EXPIRED;
}

void GFXGLDevice::releaseFrameFences()
{
   for (GLsync& fence : mFrameFences)
   {
      if (fence)
         glDeleteSync(fence);
      // Emptied slots make limitFramesAhead skip the wait, so it can start over without touching a
      // deleted fence.
      fence = nullptr;
   }
   mNextFrameFence = 0;
}

void GFXGLDevice::setViewport(const RectI& rect)
{
   GFXDevice::setViewport(rect);
   sendViewport();
   ++mFixupVersion;
}

// --- buffers, cube maps ------------------------------------------------------------------------

GFXVertexBuffer* GFXGLDevice::allocVertexBuffer(U32 numVerts, U32 vertexFormat, U32 vertexSize,
                                                GFXBufferType bufferType)
{
   return new GFXGLVertexBuffer(this, numVerts, vertexFormat, vertexSize, bufferType);
}

GFXPrimitiveBuffer* GFXGLDevice::allocPrimitiveBuffer(U32 numIndices, U32 numPrimitives,
                                                      GFXBufferType bufferType)
{
   return new GFXGLPrimitiveBuffer(this, numIndices, numPrimitives, bufferType);
}

// Finds the ring for a vertex format and size, making it on first use. The size is part of the
// key, so one format with two sizes gets two rings: format 2 with 32 bytes is key
// 0x0000000200000020. A size of 0 gives null.
GFXGLRingBuffer* GFXGLDevice::getVolatileVertexRing(U32 vertexFormat, U32 vertexSize)
{
   if (vertexSize == 0)
      return nullptr;
   // Screen drawing locks one format many times in a row.
   const U64 key = (U64(vertexFormat) << 32) | vertexSize;
   if (mLastRing && mLastRingKey == key)
      return mLastRing;
   std::unique_ptr<GFXGLRingBuffer>& ring = mVertexRings[key];
   if (!ring)
      ring.reset(new GFXGLRingBuffer(MaxDynamicVerts, vertexSize));
   mLastRingKey = key;
   // The plain pointer stays good while the map grows, because the map holds owners and the rings
   // themselves do not move. releaseDeviceObjects empties it before the rings go.
   mLastRing = ring.get();
   return mLastRing;
}

GFXGLRingBuffer& GFXGLDevice::getVolatileIndexRing()
{
   // The ring exists from setInitialGLState until releaseDeviceObjects; outside that span there is
   // nothing to refer to.
   return *mIndexRing;
}

GFXCubemap* GFXGLDevice::createCubemap()
{
   return new GFXGLCubemap(this);
}

// --- shaders -----------------------------------------------------------------------------------

U32 GFXGLDevice::getNumSamplers() const
{
   // Goes by the possibly forced version: 1.4 gives 4 and 3.0 gives 16. At 0 or below there are no
   // pixel shaders, and the texture units count, up to NumStages.
   if (mPixelShaderVersion > 0.0f && mPixelShaderVersion < 2.0f)
      return 4;
   if (mPixelShaderVersion >= 2.0f)
      return 16;
   return U32(std::min(mMaxTextureUnits, GLint(NumStages)));
}

GFXShader* GFXGLDevice::getProceduralShader(const ShaderFeatureSet& features, U32 vertexFormat)
{
   return mShaderManager.getProceduralShader(features, vertexFormat);
}

GFXShader* GFXGLDevice::createShader(const char* vertexFile, const char* pixelFile,
                                     F32 pixelVersion)
{
   return mShaderManager.createShader(vertexFile, pixelFile, pixelVersion);
}

void GFXGLDevice::destroyShader(GFXShader* shader)
{
   // The shader in use is unset before it is deleted, so mShader does not go on pointing at it.
   if (shader && shader == mShader)
      setShader(nullptr);
   mShaderManager.deleteShader(shader);
}

void GFXGLDevice::disableShaders()
{
   setShader(nullptr);
}

// --- points, debugging, memory -------------------------------------------------------------------

void GFXGLDevice::pushPointSize()
{
   mPointSizeStack.push_back(mCurrentPointSize);
}

void GFXGLDevice::setPointSize(F32 size)
{
   // Sizes outside the driver's range are clamped before they are recorded, so a push saves a
   // value that can be set again unchanged.
   mCurrentPointSize = std::clamp(size, 1.0f, mMaxPointSize);
   glPointSize(mCurrentPointSize);
}

void GFXGLDevice::popPointSize()
{
   if (mPointSizeStack.empty())
      return;
   // Goes through setPointSize so that OpenGL gets the size as well as the record. A pop from an
   // empty stack does nothing.
   setPointSize(mPointSizeStack.last());
   mPointSizeStack.decrement();
}

void GFXGLDevice::enterDebugEvent(const ColorI&, const char* name)
{
   if (!mDebugOutput)
      return;
   // The length of -1 tells OpenGL that the text ends at its null character; a null name becomes
   // an empty one.
   glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, name ? name : "");
   ++mDebugGroupDepth;
}

void GFXGLDevice::leaveDebugEvent()
{
   // The depth counts the groups opened here, so a leave without an enter does not pop a group
   // that is not there.
   if (!mDebugOutput || mDebugGroupDepth == 0)
      return;
   glPopDebugGroup();
   --mDebugGroupDepth;
}

void GFXGLDevice::setDebugMarker(const ColorI&, const char* name)
{
   if (mDebugOutput)
      glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 0,
                           GL_DEBUG_SEVERITY_NOTIFICATION, -1, name ? name : "");
}

// Reads errors until none is left, as OpenGL can hold several at once and an old one would be
// blamed on a later operation. With NDEBUG nothing is asked and the answer is true.
bool GFXGLDevice::checkGLErrors(const char* operation)
{
   bool clean = true;
#ifndef NDEBUG
   // With the driver's messages each error was reported at its call already.
   for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
   {
      if (!mDebugOutput)
         Con::errorf("OpenGL error: %s in %s", errorName(error), operation);
      clean = false;
   }
#else
   (void)operation;
   (void)errorName;
#endif
   return clean;
}

U64 GFXGLDevice::getVideoMemory() const
{
   // The ATI query writes four numbers, so there must be room for four. Both queries answer in
   // kilobytes, and the first number is the one used.
   GLint kilobytes[4] = {};
   if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info"))
      glGetIntegerv(kNVXTotalMemoryKB, kilobytes);
   else if (epoxy_has_gl_extension("GL_ATI_meminfo"))
      glGetIntegerv(kATIFreeTextureMemory, kilobytes);
   // Widened before the shift, as 8388608 kilobytes are 8 GiB and do not fit 32 bits. An answer of
   // 0 or less falls through to the preference, whose default of 512 megabytes gives 536870912
   // bytes.
   if (kilobytes[0] > 0)
      return U64(kilobytes[0]) << 10;
   const S32 megabytes = Con::getIntVariable("$pref::Video::videoMemoryMB", 512);
   return U64(std::max(megabytes, 0)) << 20;
}

// Takes the first format in the caller's order that the driver supports for the profile's use, so
// the list has to run from most to least wanted.
GFXFormat GFXGLDevice::selectSupportedFormat(GFXTextureProfile* profile,
                                             const Vector<GFXFormat>& formats, bool,
                                             bool withBlending)
{
   for (GFXFormat format : formats)
   {
      const GFXGL::TextureFormat& gl = GFXGL::textureFormat(format);
      // Compressed formats cannot be drawn into, so a render target passes over them even when the
      // driver has S3TC.
      if (gl.compressed && (!mHasS3TC || (profile && profile->isRenderTarget())))
         continue;
      GLint supported = GL_FALSE;
      glGetInternalformativ(GL_TEXTURE_2D, gl.internalFormat, GL_INTERNALFORMAT_SUPPORTED, 1,
                            &supported);
      if (!supported)
         continue;
      GLenum need = GL_NONE;
      // Depth is asked about first, so a profile that is both a depth and a render target is
      // judged as depth.
      if (profile && profile->isZTarget())
         need = GL_DEPTH_RENDERABLE;
      else if (profile && profile->isRenderTarget())
         need = withBlending ? GL_FRAMEBUFFER_BLEND : GL_FRAMEBUFFER_RENDERABLE;
      // Stands as the answer when the profile has no special need, so a plain texture passes on
      // being supported at all.
      GLint answer = GL_FULL_SUPPORT;
      if (need != GL_NONE)
         glGetInternalformativ(GL_TEXTURE_2D, gl.internalFormat, need, 1, &answer);
      // The depth query answers true or false, the other two full, caveat or none; both forms of
      // yes are taken. Support with a caveat does not count.
      if (answer == GL_FULL_SUPPORT || answer == GL_TRUE)
         return format;
   }
   // Returned when no format in the list passed, and for an empty list.
   return GFXFormatR8G8B8A8;
}

void GFXGLDevice::releaseDeviceObjects()
{
   releaseFrameFences();
   mFixedFunction.releaseAll();
   mVertexArrays.releaseAll();
   // Emptied before the map, which owns the ring it points to.
   mLastRing = nullptr;
   mVertexRings.clear();
   mIndexRing.reset();
   releaseBackBuffer();
   // The first name is 0 when setInitialGLState did not run. The framebuffer deletes need no such
   // test, as OpenGL ignores the name 0.
   if (mSamplers[0])
      glDeleteSamplers(NumStages, mSamplers);
   glDeleteFramebuffers(1, &mDrawFramebuffer);
   glDeleteFramebuffers(2, mCopyFramebuffers);
}
