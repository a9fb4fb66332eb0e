// GlowBuffer: the glow post-effect. Material stages with `glow` set are drawn
// a second time, by the glow render bin, into a screen-sized glow texture;
// copyToScreen then shrinks it to 256 x 256, blurs it in four separable
// passes with the blur shader of its ShaderData and adds the result onto the
// screen. Scripts declare one, named "GlowBufferData":
//
//   new GlowBuffer(GlowBufferData) { shader = GlowBlurShader; };
//
// "$pref::Video::disableGlowBuffer" true at registration switches it off for
// its whole life. Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "gfx/gfxVertexBuffer.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "math/mRect.h"

class ShaderData;

class GlowBuffer : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(GlowBuffer);

   static constexpr U32 WorkSize = 256;

   GlowBuffer();
   ~GlowBuffer() override;
   static void registerFields();
   bool onAdd() override;
   void onRemove() override;

   // Finds the shader and makes the quad; a second call replaces the
   // textures if they were made.
   void init();
   // The glow texture as render target, cleared to transparent black. The
   // textures (a screen-sized one and two work squares) and the blur shader
   // are made on the first call: most screens never glow, and start-up
   // does not pay for them.
   void setAsRenderTarget();
   // Blurs the glow texture and adds it onto the screen over the viewport.
   void copyToScreen(const RectI& viewport);

   bool isDisabled() const { return mDisabled; }
   GFXTextureObject* getGlowTexture() const { return mGlowTex; }
   GFXTextureObject* getWorkTexture(U32 index) const { return index ? mWorkTexB : mWorkTexA; }
   ShaderData* getShaderData() const { return mShaderData; }

   StringTableEntry mShaderName = nullptr;

private:
   static void textureEvent(U32 eventCode, void* userData);
   void onObjectDeleted(SimObject* object) override;
   void makeGlowTexture();
   void makeTargets();
   void drawQuadTo(GFXTextureObject* target);

   ShaderData* mShaderData = nullptr;
   GFXTexHandle mWorkTexA;
   GFXTexHandle mWorkTexB;
   GFXTexHandle mGlowTex;
   S32 mCallbackHandle = -1;
   bool mDisabled = false;
   GFXVertexBufferHandle mQuad;
};
