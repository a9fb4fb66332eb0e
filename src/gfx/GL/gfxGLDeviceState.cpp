// GFXGLDevice: render, texture-stage and sampler states into OpenGL, the
// grouped sends before each draw (framebuffer, blending, stencil, depth
// bias, samplers, the program and its uniforms, vertex input), and the draw
// calls.
//
// Most render states map to one OpenGL call at once. States that OpenGL sets
// together (the blend functions, the stencil tests of both faces, the depth
// bias, a sampler's filters) and those the fixed-function programs read are
// only marked here and sent by prepareDraw.
#include "gfx/GL/gfxGLDevice.h"

#include "gfx/GL/gfxGLEnumTranslate.h"
#include "gfx/GL/gfxGLTextureObject.h"
#include "gfx/GL/gfxGLVertexBuffer.h"
#include "platform/platformAssert.h"

#include <algorithm>
#include <bit>

namespace
{
// States such as depth bias, fog range and point size carry float bits in a U32, so the bits are
// reread rather than converted: 0x3F800000 becomes 1.0f, not 1065353216.0f.
F32 asFloat(U32 bits)
{
   return std::bit_cast<F32>(bits);
}

// An ARGB word (alpha in the top byte) as red, green, blue, alpha floats.
void argbToFloats(U32 argb, F32 out[4])
{
   // The word 0x80FF4000 gives red 1.0, green 64/255 = 0.251, blue 0.0 and alpha 128/255 = 0.502.
   out[0] = F32((argb >> 16) & 0xFF) / 255.0f;
   out[1] = F32((argb >> 8) & 0xFF) / 255.0f;
   out[2] = F32(argb & 0xFF) / 255.0f;
   out[3] = F32(argb >> 24) / 255.0f;
}

void enable(GLenum capability, bool on)
{
   if (on)
      glEnable(capability);
   else
      glDisable(capability);
}

// Bits 0 to 3 of the mask let red, green, blue and alpha through; 7 writes the colours and leaves
// alpha as it is. OpenGL applies this mask to clears as well as to draws.
void colorMask(GLuint buffer, U32 mask)
{
   glColorMaski(buffer, (mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
}

// The render states the fixed-function programs are built from.
bool shapesProgram(U32 state)
{
   // Each state that buildFixedFunctionKey reads has to be listed here. Without its entry a change
   // would leave DirtyProgram unset, and useProgram would go on with the program of the old value.
   switch (state)
   {
   case GFXRSShadeMode:
   case GFXRSAlphaTestEnable:
   case GFXRSAlphaFunc:
   case GFXRSFogEnable:
   case GFXRSSpecularEnable:
   case GFXRSFogTableMode:
   case GFXRSRangeFogEnable:
   case GFXRSLighting:
   case GFXRSFogVertexMode:
   case GFXRSColorVertex:
   case GFXRSDiffuseMaterialSource:
   case GFXRSSpecularMaterialSource:
   case GFXRSAmbientMaterialSource:
   case GFXRSEmissiveMaterialSource:
      return true;
   default:
      return false;
   }
}

// The render states that are uniform values of the fixed-function programs.
bool isProgramColour(U32 state)
{
   // These match the states sendFixedFunctionUniforms reads. A new fog colour, for example, costs
   // a uniform upload but no new key or program lookup.
   switch (state)
   {
   case GFXRSAlphaRef:
   case GFXRSFogColor:
   case GFXRSFogStart:
   case GFXRSFogEnd:
   case GFXRSFogDensity:
   case GFXRSTextureFactor:
   case GFXRSAmbient:
      return true;
   default:
      return false;
   }
}
} // namespace

// --- states into OpenGL --------------------------------------------------------------------

void GFXGLDevice::applyRenderState(U32 state, U32 value)
{
   if (state >= GFXRenderState_COUNT)
      return;
   // The raw value is kept even for states that go to OpenGL at once, because the grouped sends,
   // the key and the uniforms read this array later.
   mRenderStateValues[state] = value;
   applyStateValue(state, value);
}

// Routes a value to one of four ends: the program key, the program uniforms, an OpenGL call made
// now, or a dirty bit for prepareDraw. It does not store the value, and the grouped sends read
// mRenderStateValues, so the array has to be up to date before the next draw.
void GFXGLDevice::applyStateValue(U32 state, U32 value)
{
   if (shapesProgram(state))
   {
      mDirty |= DirtyProgram;
      return;
   }
   if (isProgramColour(state))
   {
      // This is a counter and not a dirty bit because each fixed-function program holds its own
      // uniform values. A bit would be cleared by the first program to draw and leave the others
      // stale.
      ++mColourVersion;
      return;
   }
   switch (state)
   {
   case GFXRSZEnable: enable(GL_DEPTH_TEST, value != 0); break;
   case GFXRSFillMode:
      glPolygonMode(GL_FRONT_AND_BACK, value == 1 ? GL_POINT : value == 2 ? GL_LINE : GL_FILL);
      break;
   case GFXRSZWriteEnable: glDepthMask(value ? GL_TRUE : GL_FALSE); break;
   case GFXRSCullMode:
      // Direct3D culls by the winding on the screen; its clockwise faces are
      // OpenGL's front faces (see setInitialGLState).
      enable(GL_CULL_FACE, value != GFXCullNone);
      // With GFXCullNone culling is off, so the face chosen here has no effect.
      glCullFace(value == GFXCullCW ? GL_FRONT : GL_BACK);
      break;
   case GFXRSZFunc: glDepthFunc(GFXGL::cmpFunc(value)); break;
   case GFXRSDitherEnable: enable(GL_DITHER, value != 0); break;
   case GFXRSColorWriteEnable: colorMask(0, value); break;
   case GFXRSColorWriteEnable1: colorMask(1, value); break;
   case GFXRSColorWriteEnable2: colorMask(2, value); break;
   case GFXRSColorWriteEnable3: colorMask(3, value); break;
   case GFXRSScissorTestEnable: enable(GL_SCISSOR_TEST, value != 0); break;
   case GFXRSAntialiasedLineEnable: enable(GL_LINE_SMOOTH, value != 0); break;
   // windowTarget() is asked at the time of this call, so after a move between the window and
   // another target the state has to be applied again to take effect.
   case GFXRSSRGBWriteEnable:
      // The device's own back buffer is linear RGB8, where sRGB writes do
      // nothing; the window may be sRGB-capable.
      enable(GL_FRAMEBUFFER_SRGB, value != 0 && !windowTarget());
      break;
   case GFXRSMultiSampleAntiAlias: enable(GL_MULTISAMPLE, value != 0); break;
   // A size of 0 is raised to 1, since glPointSize rejects sizes of zero or less. The clamp needs
   // mMaxPointSize to be at least 1.
   case GFXRSPointSize: glPointSize(std::clamp(asFloat(value), 1.0f, mMaxPointSize)); break;
   case GFXRSAlphaBlendEnable:
   case GFXRSSrcBlend:
   case GFXRSDestBlend:
   case GFXRSBlendOp:
   case GFXRSSeparateAlphaBlendEnable:
   case GFXRSSrcBlendAlpha:
   case GFXRSDestBlendAlpha:
   case GFXRSBlendOpAlpha:
   case GFXRSBlendFactor: mDirty |= DirtyBlend; break;
   case GFXRSStencilEnable:
   case GFXRSStencilFail:
   case GFXRSStencilZFail:
   case GFXRSStencilPass:
   case GFXRSStencilFunc:
   case GFXRSStencilRef:
   case GFXRSStencilMask:
   case GFXRSStencilWriteMask:
   case GFXRSTwoSidedStencilMode:
   case GFXRSCCWStencilFail:
   case GFXRSCCWStencilZFail:
   case GFXRSCCWStencilPass:
   case GFXRSCCWStencilFunc: mDirty |= DirtyStencil; break;
   case GFXRSDepthBias:
   case GFXRSSlopeScaleDepthBias: mDirty |= DirtyDepthBias; break;
   default: break; // no OpenGL meaning (tessellation, clipping, wrapping, ...)
   }
}

// Stores a stage value and marks what it makes stale. Stages from MaxStages on are stored and
// nothing more, as the key and the uniforms stop before them. The constant colour is a uniform;
// any other stage state counts as part of the program key.
void GFXGLDevice::applyTextureStageState(U32 stage, U32 state, U32 value)
{
   if (stage >= NumStages || state >= GFXTSS_COUNT)
      return;
   mStageValues[stage][state] = value;
   if (stage >= GFXGLFixedFunctionKey::MaxStages)
      return;
   if (state == GFXTSSConstant)
      ++mColourVersion;
   else
      mDirty |= DirtyProgram;
}

void GFXGLDevice::applySamplerState(U32 stage, U32 state, U32 value)
{
   if (stage >= NumStages || state >= GFXSAMP_COUNT)
      return;
   mSamplerValues[stage][state] = value;
   // One bit per stage lets sendSamplers visit just the changed stages, while DirtySamplers makes
   // prepareDraw call it at all. The shift needs NumStages to be at most 32.
   mDirtySamplers |= 1u << stage;
   mDirty |= DirtySamplers;
}

// Binds a texture, or empties the stage when object is null or has no OpenGL name. The cast is
// unchecked, so object must be a GFXGLTextureObject. Programs depend on the kind of texture and
// not on which one it is: swapping two 2D textures keeps the program, while going from 2D to 3D or
// to none marks DirtyProgram.
void GFXGLDevice::applyTexture(U32 stage, GFXTextureObject* object)
{
   if (stage >= NumStages)
      return;
   GFXGLTextureObject* texture = static_cast<GFXGLTextureObject*>(object);
   const GLuint name = texture ? texture->getGLName() : 0;
   U8 kind = GFXGLFixedFunctionKey::NoTexture;
   if (name)
      kind = texture->getGLTarget() == GL_TEXTURE_3D ? GFXGLFixedFunctionKey::Texture3D
                                                     : GFXGLFixedFunctionKey::Texture2D;
   mStageTextureName[stage] = name;
   glBindTextureUnit(stage, name);
   if (kind != mStageTextureKind[stage])
   {
      mStageTextureKind[stage] = kind;
      mDirty |= DirtyProgram;
   }
}

// Does for a cube map, given by its OpenGL name, what applyTexture does for a texture object. Both
// write the same two arrays, so the later call for a stage wins, and name 0 empties it.
void GFXGLDevice::bindCubemap(U32 stage, GLuint name)
{
   if (stage >= NumStages)
      return;
   const U8 kind = name ? GFXGLFixedFunctionKey::TextureCube : GFXGLFixedFunctionKey::NoTexture;
   mStageTextureName[stage] = name;
   glBindTextureUnit(stage, name);
   if (kind != mStageTextureKind[stage])
   {
      mStageTextureKind[stage] = kind;
      mDirty |= DirtyProgram;
   }
}

// Binds 0 again on the stages recorded as empty, which drops textures that direct OpenGL calls put
// there without going through mStageTextureName.
void GFXGLDevice::clearUnboundTextures()
{
   for (U32 stage = 0; stage < NumStages; ++stage)
      if (!mStageTextureName[stage])
         glBindTextureUnit(stage, 0);
}

void GFXGLDevice::applyMatrix(GFXMatrixType type, const MatrixF& matrix)
{
   if (type == GFXMatrixWorld)
      mWorld = matrix;
   else if (type == GFXMatrixView)
      mView = matrix;
   else if (type == GFXMatrixProjection)
      mProjection = matrix;
   // The products wait for prepareDraw, so setting world, view and projection in turn costs one
   // computeTransforms.
   mDirty |= DirtyTransform;
}

// --- grouped sends -------------------------------------------------------------------------

void GFXGLDevice::sendBlend()
{
   const U32* rs = mRenderStateValues;
   enable(GL_BLEND, rs[GFXRSAlphaBlendEnable] != 0);
   // Without separate alpha the colour factors and operation serve alpha too, and the three alpha
   // states are ignored.
   if (rs[GFXRSSeparateAlphaBlendEnable])
   {
      glBlendFuncSeparate(GFXGL::blend(rs[GFXRSSrcBlend]), GFXGL::blend(rs[GFXRSDestBlend]),
                          GFXGL::blend(rs[GFXRSSrcBlendAlpha]),
                          GFXGL::blend(rs[GFXRSDestBlendAlpha]));
      glBlendEquationSeparate(GFXGL::blendOp(rs[GFXRSBlendOp]),
                              GFXGL::blendOp(rs[GFXRSBlendOpAlpha]));
   }
   else
   {
      glBlendFunc(GFXGL::blend(rs[GFXRSSrcBlend]), GFXGL::blend(rs[GFXRSDestBlend]));
      glBlendEquation(GFXGL::blendOp(rs[GFXRSBlendOp]));
   }
   F32 factor[4];
   argbToFloats(rs[GFXRSBlendFactor], factor);
   glBlendColor(factor[0], factor[1], factor[2], factor[3]);
}

// Sends the whole stencil state, because OpenGL takes the test, reference and read mask in one
// call and the three operations in another. Both faces share the reference and the masks.
void GFXGLDevice::sendStencil()
{
   const U32* rs = mRenderStateValues;
   enable(GL_STENCIL_TEST, rs[GFXRSStencilEnable] != 0);
   const GLint ref = GLint(rs[GFXRSStencilRef]);
   const GLuint mask = rs[GFXRSStencilMask];
   // Front: Direct3D's clockwise faces; back: its counter-clockwise ones,
   // which have tests of their own in two-sided mode.
   glStencilFuncSeparate(GL_FRONT, GFXGL::cmpFunc(rs[GFXRSStencilFunc]), ref, mask);
   glStencilOpSeparate(GL_FRONT, GFXGL::stencilOp(rs[GFXRSStencilFail]),
                       GFXGL::stencilOp(rs[GFXRSStencilZFail]),
                       GFXGL::stencilOp(rs[GFXRSStencilPass]));
   // Outside two-sided mode the back faces repeat the front values. Skipping them would leave the
   // tests of an earlier two-sided draw in force.
   const bool twoSided = rs[GFXRSTwoSidedStencilMode] != 0;
   glStencilFuncSeparate(GL_BACK,
                         GFXGL::cmpFunc(rs[twoSided ? GFXRSCCWStencilFunc : GFXRSStencilFunc]),
                         ref, mask);
   glStencilOpSeparate(GL_BACK,
                       GFXGL::stencilOp(rs[twoSided ? GFXRSCCWStencilFail : GFXRSStencilFail]),
                       GFXGL::stencilOp(rs[twoSided ? GFXRSCCWStencilZFail : GFXRSStencilZFail]),
                       GFXGL::stencilOp(rs[twoSided ? GFXRSCCWStencilPass : GFXRSStencilPass]));
   // This sets the write mask of both faces, and OpenGL applies it to stencil clears too.
   glStencilMask(rs[GFXRSStencilWriteMask]);
}

void GFXGLDevice::sendDepthBias()
{
   // Direct3D's bias is in depth units; OpenGL's in steps of the 24-bit buffer.
   const F32 slope = asFloat(mRenderStateValues[GFXRSSlopeScaleDepthBias]);
   const F32 bias = asFloat(mRenderStateValues[GFXRSDepthBias]);
   const bool on = slope != 0.0f || bias != 0.0f;
   // There is one switch for each polygon mode GFXRSFillMode can choose, so the bias also holds
   // for line and point fill.
   enable(GL_POLYGON_OFFSET_FILL, on);
   enable(GL_POLYGON_OFFSET_LINE, on);
   enable(GL_POLYGON_OFFSET_POINT, on);
   // The factor is 2 to the power of 24: a bias of 1/65536 becomes 256 steps. The slope factor
   // needs no scaling, as both interfaces multiply it by the polygon's depth slope.
   glPolygonOffset(slope, bias * 16777216.0f);
}

// Writes a stage's values into its sampler object and not into the texture, so one texture can be
// read with different settings on two stages.
void GFXGLDevice::sendSampler(U32 stage)
{
   const U32* v = mSamplerValues[stage];
   const GLuint sampler = mSamplers[stage];
   glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(GFXGL::addressMode(v[GFXSAMPAddressU])));
   glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(GFXGL::addressMode(v[GFXSAMPAddressV])));
   glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(GFXGL::addressMode(v[GFXSAMPAddressW])));
   F32 border[4];
   argbToFloats(v[GFXSAMPBorderColor], border);
   glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
   glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GLint(GFXGL::magFilter(v[GFXSAMPMagFilter])));
   glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                       GLint(GFXGL::minFilter(v[GFXSAMPMinFilter], v[GFXSAMPMipFilter])));
   glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, asFloat(v[GFXSAMPMipMapLodBias]));
   // Direct3D's highest usable mip level becomes a lower limit on the level of detail: with a
   // mipmapped filter, 2 keeps levels 0 and 1 from being sampled.
   glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, F32(v[GFXSAMPMaxMipLevel]));
   if (mHasAnisotropy)
   {
      const bool anisotropic = v[GFXSAMPMinFilter] == GFXTextureFilterAnisotropic ||
                               v[GFXSAMPMagFilter] == GFXTextureFilterAnisotropic;
      // Either filter being anisotropic is enough to use the requested amount. Otherwise 1.0 is
      // written, so that an amount from an earlier setting does not stay in the sampler.
      const F32 amount = anisotropic ? std::clamp(F32(v[GFXSAMPMaxAnisotropy]), 1.0f,
                                                  mMaxAnisotropy)
                                     : 1.0f;
      glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, amount);
   }
}

void GFXGLDevice::sendSamplers()
{
   // The step clears the lowest set bit. From binary 1010 the loop sends stage 1, goes on with
   // 1000, sends stage 3 and ends at 0.
   for (U32 dirty = mDirtySamplers; dirty; dirty &= dirty - 1)
      sendSampler(U32(std::countr_zero(dirty)));
   mDirtySamplers = 0;
}

// Attaches a colour target to mDrawFramebuffer unless it is already there. Without a texture,
// index 0 takes the back buffer and other indices get name 0, which detaches. mAttachedColor and
// mAttachedLevel mirror what OpenGL holds, so code that changes these attachments elsewhere has to
// keep them in step.
void GFXGLDevice::attachColor(U32 index, const Attachment& attachment)
{
   GLuint name = 0;
   GLint level = 0;
   if (attachment.texture)
   {
      name = attachment.texture->getGLName();
      level = GLint(attachment.mipLevel);
   }
   else if (index == 0)
      name = mBackBufferColor;
   if (name == mAttachedColor[index] && level == mAttachedLevel[index])
      return;
   glNamedFramebufferTexture(mDrawFramebuffer, GL_COLOR_ATTACHMENT0 + index, name, level);
   mAttachedColor[index] = name;
   mAttachedLevel[index] = level;
}

void GFXGLDevice::attachDepth(const DepthTarget& target)
{
   // The back buffer's depth-stencil serves targets that fit inside it (as
   // on Direct3D); a larger target draws without one rather than only where
   // the two overlap.
   const bool renderbuffer = target.kind == DepthKind::BackBuffer && backBufferDepthFits();
   // Name 0 remains for a texture target without a texture, or for a back buffer that does not
   // fit, and means drawing without depth and stencil.
   GLuint name = renderbuffer ? mBackBufferDepth : 0;
   if (target.kind == DepthKind::Texture && target.texture)
      name = target.texture->getGLName();
   // The name alone does not settle it, because OpenGL numbers textures and renderbuffers
   // separately: texture 5 and renderbuffer 5 can both exist.
   if (name == mAttachedDepth && renderbuffer == mAttachedDepthIsRenderbuffer)
      return;
   // Depth and stencil are both detached first. A depth-only texture fills just the depth point,
   // so the stencil of the previous target would otherwise stay attached beside it.
   glNamedFramebufferRenderbuffer(mDrawFramebuffer, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
   if (renderbuffer)
      glNamedFramebufferRenderbuffer(mDrawFramebuffer, GL_DEPTH_STENCIL_ATTACHMENT,
                                     GL_RENDERBUFFER, name);
   else if (name)
   {
      // D16 and D32 hold no stencil, and a texture without one at the combined point makes the
      // framebuffer incomplete.
      const bool stencil = target.texture->getFormat() != GFXFormatD16 &&
                           target.texture->getFormat() != GFXFormatD32;
      glNamedFramebufferTexture(mDrawFramebuffer,
                                stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, name,
                                0);
   }
   mAttachedDepth = name;
   mAttachedDepthIsRenderbuffer = renderbuffer;
}

void GFXGLDevice::syncFramebuffer()
{
   if (!(mDirty & DirtyFramebuffer))
      return;
   // leaveWindow runs before the flag is cleared and before windowTarget() is asked below, so what
   // it changes about the target is taken up by this same call.
   if (mDrawsToWindow && targetsNeedBackBuffer())
      leaveWindow(true);
   mDirty &= ~DirtyFramebuffer;
   const GLuint framebuffer = windowTarget() ? 0 : mDrawFramebuffer;
   if (framebuffer != mBoundFramebuffer)
   {
      glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
      mBoundFramebuffer = framebuffer;
   }
   if (!framebuffer)
      return;
   // The old names show afterwards whether an attachment came, went or was replaced. A change of
   // mip level alone needs no new draw-buffer list.
   GLuint before[NumRenderTargets];
   std::copy(std::begin(mAttachedColor), std::end(mAttachedColor), before);
   for (U32 i = 0; i < NumRenderTargets; ++i)
      attachColor(i, mColorTargets[i]);
   attachDepth(mDepthTarget);
   if (!std::equal(std::begin(before), std::end(before), std::begin(mAttachedColor)))
   {
      GLenum buffers[NumRenderTargets];
      // Empty places get GL_NONE and keep their position, so shader output i still goes to target
      // i: with targets 0 and 2 set, the list begins with colour 0, none, colour 2.
      for (U32 i = 0; i < NumRenderTargets; ++i)
         buffers[i] = mAttachedColor[i] ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
      glNamedFramebufferDrawBuffers(mDrawFramebuffer, NumRenderTargets, buffers);
   }
#ifndef NDEBUG
   const GLenum status = glCheckNamedFramebufferStatus(mDrawFramebuffer, GL_DRAW_FRAMEBUFFER);
   AssertWarn(status == GL_FRAMEBUFFER_COMPLETE, "GFXGLDevice - the render targets do not fit "
                                                 "together");
#endif
}

// --- programs ------------------------------------------------------------------------------

GFXGLFixedFunctionKey GFXGLDevice::buildFixedFunctionKey() const
{
   using Key = GFXGLFixedFunctionKey;
   Key key;
   // mVertexArray is used without a check, so bindVertexArray must have succeeded before;
   // prepareDraw keeps that order.
   const GFXGLVertexLayout& layout = mVertexArray->layout;
   key.hasDiffuse = layout.hasDiffuse;
   key.hasSpecular = layout.hasSpecular;
   key.texCoordCount = U8(layout.texCoordCount);
   std::copy(std::begin(layout.texCoordSize), std::end(layout.texCoordSize), key.texCoordSize);
   const U32* rs = mRenderStateValues;
   key.lighting = rs[GFXRSLighting] != 0;
   key.colorVertex = rs[GFXRSColorVertex] != 0;
   key.diffuseSource = U8(rs[GFXRSDiffuseMaterialSource] & 3);
   key.ambientSource = U8(rs[GFXRSAmbientMaterialSource] & 3);
   key.emissiveSource = U8(rs[GFXRSEmissiveMaterialSource] & 3);
   key.flatShading = rs[GFXRSShadeMode] == 1;
   key.specularEnable = rs[GFXRSSpecularEnable] != 0;
   key.alphaTest = rs[GFXRSAlphaTestEnable] != 0;
   // While the test is off the function is stored as 0, so changing it then does not lead to
   // another program. Values past the last function count as GFXCmpAlways.
   key.alphaFunc = key.alphaTest ? U8(std::min<U32>(rs[GFXRSAlphaFunc], GFXCmpAlways)) : 0;
   if (rs[GFXRSFogEnable])
   {
      // Table fog wins over vertex fog. Table 0 with vertex 3 gives FogPerVertex in mode 3, table
      // 1 with vertex 3 gives FogPerPixel in mode 1, and 0 for both gives FogFromSpecular in mode
      // 0. Range fog is kept for vertex fog alone.
      const U32 table = rs[GFXRSFogTableMode] & 3, vertex = rs[GFXRSFogVertexMode] & 3;
      key.fogSource = table ? Key::FogPerPixel : vertex ? Key::FogPerVertex : Key::FogFromSpecular;
      key.fogMode = U8(table ? table : vertex);
      key.rangeFog = !table && vertex && rs[GFXRSRangeFogEnable];
   }
   for (U32 i = 0; i < Key::MaxStages; ++i)
   {
      const U32* t = mStageValues[i];
      // The first disabled or unknown colour operation ends the chain, whatever later stages hold.
      // No stage is skipped on the way, so key.stages[n] describes texture stage n.
      if (t[GFXTSSColorOp] == GFXTOPDisable || t[GFXTSSColorOp] >= GFXTOP_COUNT)
         break;
      Key::Stage& stage = key.stages[key.stageCount++];
      stage.colorOp = U8(t[GFXTSSColorOp]);
      stage.colorArg0 = U8(t[GFXTSSColorArg0] & 0x3F);
      stage.colorArg1 = U8(t[GFXTSSColorArg1] & 0x3F);
      stage.colorArg2 = U8(t[GFXTSSColorArg2] & 0x3F);
      stage.alphaOp = U8(t[GFXTSSAlphaOp] < GFXTOP_COUNT ? t[GFXTSSAlphaOp] : GFXTOPDisable);
      stage.alphaArg0 = U8(t[GFXTSSAlphaArg0] & 0x3F);
      stage.alphaArg1 = U8(t[GFXTSSAlphaArg1] & 0x3F);
      stage.alphaArg2 = U8(t[GFXTSSAlphaArg2] & 0x3F);
      stage.resultArg = (t[GFXTSSResultArg] & 0xF) == 5 ? 5 : 1;
      // The low 16 bits hold the set: 0x20003 gives set 3, while a set of 8 or more falls back to
      // 0.
      const U32 set = t[GFXTSSTexCoordIndex] & 0xFFFF;
      stage.texCoordSet = U8(set < 8 ? set : 0);
      // readsTexture is asked after the operations and arguments are filled in. A stage that reads
      // no texture is keyed as NoTexture, so what happens to be bound there does not multiply
      // programs.
      stage.textureKind = Key::readsTexture(stage) ? mStageTextureKind[i] : U8(Key::NoTexture);
   }
   return key;
}

// World-view comes first because the full product builds on it. The raised version tells each
// fixed-function program that its matrices are old, so this has to run before useProgram.
void GFXGLDevice::computeTransforms()
{
   mWorldView.mul(mView, mWorld);
   mWorldViewProj.mul(mProjection, mWorldView);
   ++mTransformVersion;
   // Orthographic projections keep w at 1: fog then runs on depth.
   ++mColourVersion;
}

// Brings a program's uniforms up to date. OpenGL keeps uniform values per program, so each program
// records the versions it last received and catches up when it is next used, however many changes
// it missed. The calls address the program by name, so it need not be bound yet.
void GFXGLDevice::sendFixedFunctionUniforms(GFXGLFixedFunctionProgram& program)
{
   using namespace GFXGLFixedFunction;
   const GLuint name = program.name;
   if (program.transformVersion != mTransformVersion)
   {
      // GL_TRUE makes OpenGL read the matrix row by row.
      glProgramUniformMatrix4fv(name, WorldViewProj, 1, GL_TRUE, mWorldViewProj.m);
      glProgramUniformMatrix4fv(name, WorldView, 1, GL_TRUE, mWorldView.m);
      program.transformVersion = mTransformVersion;
   }
   if (program.fixupVersion != mFixupVersion)
   {
      const RectI& viewport = getViewport();
      // An 800 by 600 viewport gives 0.00125 and -0.00167, half a pixel each way, since clip space
      // is two units across. The lower limit of 1 avoids dividing by zero for an empty viewport.
      glProgramUniform4f(name, PosFixup, 1.0f / F32(std::max(viewport.extent.x, 1)),
                         -1.0f / F32(std::max(viewport.extent.y, 1)), 0.0f, 0.0f);
      program.fixupVersion = mFixupVersion;
   }
   if (program.colourVersion == mColourVersion)
      return;
   program.colourVersion = mColourVersion;
   const U32* rs = mRenderStateValues;
   F32 colour[4];
   argbToFloats(rs[GFXRSAmbient], colour);
   glProgramUniform4fv(name, Ambient, 1, colour);
   argbToFloats(rs[GFXRSTextureFactor], colour);
   glProgramUniform4fv(name, TextureFactor, 1, colour);
   argbToFloats(rs[GFXRSFogColor], colour);
   glProgramUniform4fv(name, FogColor, 1, colour);
   // A bottom row of 0, 0, 0, 1 leaves w at 1. Because this flag travels with the fog values, a
   // new projection has to raise mColourVersion as well.
   const bool ortho = mProjection(3, 0) == 0.0f && mProjection(3, 1) == 0.0f &&
                      mProjection(3, 2) == 0.0f && mProjection(3, 3) == 1.0f;
   glProgramUniform4f(name, FogParams, asFloat(rs[GFXRSFogStart]), asFloat(rs[GFXRSFogEnd]),
                      asFloat(rs[GFXRSFogDensity]), ortho ? 1.0f : 0.0f);
   glProgramUniform1f(name, AlphaRef, F32(std::min<U32>(rs[GFXRSAlphaRef], 255)));
   F32 constants[GFXGLFixedFunctionKey::MaxStages][4];
   for (U32 i = 0; i < GFXGLFixedFunctionKey::MaxStages; ++i)
      argbToFloats(mStageValues[i][GFXTSSConstant], constants[i]);
   glProgramUniform4fv(name, StageConstant, GFXGLFixedFunctionKey::MaxStages, &constants[0][0]);
}

void GFXGLDevice::sendShaderConstants(GFXGLShader& shader)
{
   const GLuint program = shader.getProgram();
   // The count is the smaller of what the shader takes and what the register file holds, so the
   // upload does not read past the vector. Four floats make a register: 1024 floats are 256
   // registers.
   if (shader.mVertexConstVersion != mVertexConstVersion && shader.getVertexConstCount())
      glProgramUniform4fv(program, shader.getVertexConstLocation(),
                          GLsizei(std::min<size_t>(shader.getVertexConstCount(),
                                                   mVertexConsts.size() / 4)),
                          mVertexConsts.data());
   if (shader.mPixelConstVersion != mPixelConstVersion && shader.getPixelConstCount())
      glProgramUniform4fv(program, shader.getPixelConstLocation(),
                          GLsizei(std::min<size_t>(shader.getPixelConstCount(),
                                                   mPixelConsts.size() / 4)),
                          mPixelConsts.data());
   if (shader.mPosFixupVersion != mFixupVersion && shader.getPosFixupLocation() >= 0)
   {
      const RectI& viewport = getViewport();
      glProgramUniform4f(program, shader.getPosFixupLocation(),
                         1.0f / F32(std::max(viewport.extent.x, 1)),
                         -1.0f / F32(std::max(viewport.extent.y, 1)), 0.0f, 0.0f);
   }
   // The versions are recorded even where the shader takes no such constants and nothing was sent.
   shader.mVertexConstVersion = mVertexConstVersion;
   shader.mPixelConstVersion = mPixelConstVersion;
   shader.mPosFixupVersion = mFixupVersion;
}

// Chooses the program for the draw, brings its uniforms up to date and binds it if another one was
// bound. False means there is no usable program, and the callers then drop the draw.
bool GFXGLDevice::useProgram()
{
   GLuint name = 0;
   // A shader whose files did not build leaves the drawing to the
   // fixed-function stand-ins.
   if (mShader && mShader->getProgram())
   {
      name = mShader->getProgram();
      sendShaderConstants(*mShader);
   }
   else
   {
      // DirtyProgram stays set while a shader draws, so the key is built at the next
      // fixed-function draw from the states of that moment.
      if (mDirty & DirtyProgram)
      {
         mFixedProgram = mFixedFunction.getProgram(buildFixedFunctionKey());
         // The mark is cleared whatever getProgram returned. After a failure, draws end at the
         // test below without another lookup until something marks DirtyProgram again.
         mDirty &= ~DirtyProgram;
      }
      if (!mFixedProgram || !mFixedProgram->name)
         return false;
      name = mFixedProgram->name;
      sendFixedFunctionUniforms(*mFixedProgram);
   }
   if (name != mBoundProgram)
   {
      glUseProgram(name);
      mBoundProgram = name;
   }
   return true;
}

void GFXGLDevice::setShader(GFXShader* shader)
{
   GFXGLShader* glShader = static_cast<GFXGLShader*>(shader);
   if (glShader == mShader)
      return;
   // flushText runs while mShader still holds the old shader.
   flushText();
   mShader = glShader;
   mDirty |= DirtyProgram;
}

namespace
{
// Copies count registers from reg on into the register file and counts a
// change in version; registers written again with their own values change
// nothing, so the next draw sends nothing. False for a range outside the file.
bool setRegisters(std::vector<F32>& registers, U32& version, U32 reg, const F32* data, U32 count)
{
   const size_t available = registers.size() / 4;
   // Subtracting avoids the wrap that reg + count could have, and testing reg first keeps the
   // difference positive. In a file of 256 registers, reg 250 admits a count of up to 6.
   if (!data || reg >= available || count > available - reg)
      return false;
   const auto first = registers.begin() + reg * 4;
   // A count of 0 compares equal and leaves the version alone. A NaN never equals itself, so
   // registers holding one count as changed on each write.
   if (!std::equal(data, data + count * 4, first))
   {
      std::copy(data, data + count * 4, first);
      ++version;
   }
   return true;
}
} // namespace

void GFXGLDevice::setVertexShaderConstF(U32 reg, const F32* data, U32 count)
{
   flushText();
   if (!setRegisters(mVertexConsts, mVertexConstVersion, reg, data, count))
      AssertWarn(false, "GFXGLDevice::setVertexShaderConstF - registers out of range");
}

void GFXGLDevice::setPixelShaderConstF(U32 reg, const F32* data, U32 count)
{
   flushText();
   if (!setRegisters(mPixelConsts, mPixelConstVersion, reg, data, count))
      AssertWarn(false, "GFXGLDevice::setPixelShaderConstF - registers out of range");
}

// --- drawing -------------------------------------------------------------------------------

bool GFXGLDevice::bindVertexArray(bool indexed)
{
   GFXGLVertexBuffer* vertices = static_cast<GFXGLVertexBuffer*>(mCurrentVertexBuffer.get());
   if (!vertices || !vertices->getGLName())
      return false;
   // The vertex layout is part of the fixed-function key, so a new format marks DirtyProgram. If
   // no entry is found, mVertexArray stays null and the next draw searches again.
   if (!mVertexArray || mVertexArray->layout.code != vertices->mVertexFormat)
   {
      mVertexArray = mVertexArrays.find(vertices->mVertexFormat);
      mDirty |= DirtyProgram;
      if (!mVertexArray)
         return false;
   }
   GFXGLVertexArrays::Entry& array = *mVertexArray;
   if (mBoundVertexArray != array.vao)
   {
      glBindVertexArray(array.vao);
      mBoundVertexArray = array.vao;
   }
   const GLuint buffer = vertices->getGLName();
   // Buffer and stride are remembered per entry because OpenGL stores them in the vertex array
   // object. The offset stays 0; the draw calls add mVolatileStart themselves, so a moved start
   // needs no new binding.
   if (array.boundBuffer != buffer || array.boundStride != vertices->mVertexSize)
   {
      glVertexArrayVertexBuffer(array.vao, 0, buffer, 0, GLsizei(vertices->mVertexSize));
      array.boundBuffer = buffer;
      array.boundStride = vertices->mVertexSize;
   }
   if (!indexed)
      return true;
   GFXGLPrimitiveBuffer* indices = static_cast<GFXGLPrimitiveBuffer*>(mCurrentPrimitiveBuffer.get());
   const GLuint indexBuffer = indices ? indices->getGLName() : 0;
   if (!indexBuffer)
      return false;
   // The index buffer also belongs to the vertex array object, so each entry remembers its own.
   if (array.boundIndexBuffer != indexBuffer)
   {
      glVertexArrayElementBuffer(array.vao, indexBuffer);
      array.boundIndexBuffer = indexBuffer;
   }
   return true;
}

// Sends what is still pending before a draw. Vertex input comes first, because the program key
// reads its layout; transforms come before useProgram, which uploads them. If the buffers are
// missing it returns before any group is sent, and the marks stay for the next draw.
bool GFXGLDevice::prepareDraw(bool indexed)
{
   if (!bindVertexArray(indexed))
      return false;
   // DirtyProgram is left out of the test because it can stay set through many shader draws, which
   // would otherwise go through this block each time.
   if (mDirty & ~DirtyProgram)
   {
      syncFramebuffer();
      if (mDirty & DirtyBlend)
         sendBlend();
      if (mDirty & DirtyStencil)
         sendStencil();
      if (mDirty & DirtyDepthBias)
         sendDepthBias();
      if (mDirty & DirtySamplers)
         sendSamplers();
      if (mDirty & DirtyTransform)
         computeTransforms();
      mDirty &= DirtyProgram;
   }
   return useProgram();
}

// The order matters: flushText, then updateStates, then prepareDraw, which sends what has been
// marked up to that point. A count of 0 ends the call before any group is sent.
void GFXGLDevice::drawPrimitive(GFXPrimitiveType type, U32 startVertex, U32 primitiveCount)
{
   flushText();
   if (isStateDirty())
      updateStates();
   const U32 count = GFXGL::vertexCount(type, primitiveCount);
   if (!count || !prepareDraw(false))
      return;
   // mCurrentVertexBuffer needs no test here, because prepareDraw returns false without one.
   glDrawArrays(GFXGL::primitiveType(type),
                GLint(startVertex + mCurrentVertexBuffer->mVolatileStart), GLsizei(count));
}

void GFXGLDevice::drawIndexedPrimitive(GFXPrimitiveType type, U32, U32, U32 startIndex,
                                       U32 primitiveCount)
{
   flushText();
   if (isStateDirty())
      updateStates();
   const U32 count = GFXGL::vertexCount(type, primitiveCount);
   if (!count || !prepareDraw(true))
      return;
   // The vertex range is only a hint on Direct3D; drawing without it keeps
   // callers whose range is too narrow working.
   const uintptr_t offset = uintptr_t(startIndex + mCurrentPrimitiveBuffer->mVolatileStart) *
                            sizeof(U16);
   // The offset is in bytes: start index 6 in a buffer whose volatile part begins at 100 gives 106
   // * 2 = 212. The base vertex is added to each index, so indices stay relative to the start of
   // the vertex data.
   glDrawElementsBaseVertex(GFXGL::primitiveType(type), GLsizei(count), GL_UNSIGNED_SHORT,
                            reinterpret_cast<const void*>(offset),
                            GLint(mCurrentVertexBuffer->mVolatileStart));
}

// Draws the listed records of the current primitive buffer in their given order. Records of types
// list, list, strip, list make three calls, since a run ends at a change of type and nothing is
// reordered.
void GFXGLDevice::drawBufferPrimitiveRun(const U32* indices, U32 count)
{
   flushText();
   GFXPrimitiveBuffer* buffer = mCurrentPrimitiveBuffer.get();
   if (!buffer || !count)
      return;
   if (isStateDirty())
      updateStates();
   if (!prepareDraw(true))
      return;
   const GLint baseVertex = GLint(mCurrentVertexBuffer->mVolatileStart);
   // Consecutive records of one primitive type make one call.
   for (U32 at = 0; at < count;)
   {
      mRunCounts.clear();
      mRunOffsets.clear();
      GFXPrimitiveType type = GFXPrimitiveType(0);
      for (; at < count; ++at)
      {
         // Numbers past the end of the record array are passed over and do not end the run.
         if (indices[at] >= buffer->mPrimitiveCount)
            continue;
         const GFXPrimitive& record = buffer->mPrimitiveArray[indices[at]];
         // The break leaves at on the record of the other type, so the next pass of the outer loop
         // starts with it.
         if (!mRunCounts.empty() && record.type != type)
            break;
         const U32 vertices = GFXGL::vertexCount(record.type, record.numPrimitives);
         if (!vertices)
            continue;
         type = record.type;
         mRunCounts.push_back(GLsizei(vertices));
         mRunOffsets.push_back(reinterpret_cast<const void*>(
             uintptr_t(record.startIndex + buffer->mVolatileStart) * sizeof(U16)));
      }
      // An empty run means that the inner loop never broke off and at has reached count, so this
      // continue ends the outer loop.
      if (mRunCounts.empty())
         continue;
      // OpenGL wants one base vertex per record, though all of them share the same vertex buffer
      // start.
      mRunBaseVertices.assign(mRunCounts.size(), baseVertex);
      glMultiDrawElementsBaseVertex(GFXGL::primitiveType(type), mRunCounts.data(),
                                    GL_UNSIGNED_SHORT, mRunOffsets.data(),
                                    GLsizei(mRunCounts.size()), mRunBaseVertices.data());
   }
}
