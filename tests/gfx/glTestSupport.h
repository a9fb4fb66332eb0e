// A fixture for tests of the OpenGL device on the machine's driver (Mesa's
// llvmpipe headless): a device of its own per test drawing into a render
// target, quads in pixel space as the screen drawing makes them, and the
// target read back pixel by pixel.
#pragma once

#include "gfx/GL/gfxGLDevice.h"

#include "../core/consoleCapture.h"
#include "core/stringTable.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxVertexTypes.h"
#include "gfx/texture/gfxTextureProfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

// Prints a colour in failure messages.
inline std::ostream& operator<<(std::ostream& out, const ColorI& c)
{
   return out << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ", "
              << int(c.alpha) << ")";
}

// Channels within the tolerance of each other.
inline bool closeTo(const ColorI& a, const ColorI& b, S32 tolerance = 1)
{
   return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
          std::abs(a.blue - b.blue) <= tolerance && std::abs(a.alpha - b.alpha) <= tolerance;
}

// Runs Debian's reference compiler over the files of a list ("vert file"
// or "frag file" per line), four at a time; the files it refuses, each on
// a line of its own, then its messages.
inline std::string validateShaderFiles(const std::string& list)
{
   const std::string command =
       "xargs -P 4 -n 2 sh -c 'glslangValidator -D --hlsl-dx9-compatible -e main -S \"$0\" -V "
       "-o /dev/null \"$1\" >\"$1.log\" 2>&1 || { echo \"$1\"; cat \"$1.log\"; }' < '" +
       list + "'";
   std::string out;
   if (FILE* pipe = popen(command.c_str(), "r"))
   {
      char buffer[512];
      while (fgets(buffer, sizeof(buffer), pipe))
         out += buffer;
      pclose(pipe);
   }
   return out;
}

// A device of its own on the machine's driver, made the active one (a
// 64 x 48 mode); GFXDevice::destroyAll ends it. Fixtures on another base
// use these directly.
inline GFXGLDevice* openGLDevice()
{
   auto* device = new GFXGLDevice(0);
   GFXDevice::setActive(S32(device->getDeviceIndex()));
   GFXVideoMode mode;
   mode.width = 64;
   mode.height = 48;
   ConsoleCapture quiet;
   device->init(mode);
   return device;
}

inline GFXTexHandle makeGLTarget(U32 width, U32 height)
{
   return GFXTexHandle(width, height, GFXFormatR8G8B8A8, &GFXDefaultRenderTargetProfile);
}

// Draws into the target in its pixel space (y down), cleared to the colour.
inline void useGLTarget(GFXDevice* device, GFXTextureObject* target, const ColorI& clear)
{
   device->setRenderTarget(target);
   device->setClipRect(RectI(0, 0, S32(target->getTextureWidth()), S32(target->getTextureHeight())));
   device->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer | GFXDevice::ClearStencil, clear,
                 1.0f, 0);
}

// The target's pixels, top row first.
inline std::unique_ptr<GBitmap> readGLTarget(GFXTextureObject* target)
{
   auto bitmap = std::make_unique<GBitmap>(target->getTextureWidth(), target->getTextureHeight(),
                                           false, GFXFormatR8G8B8A8);
   EXPECT_TRUE(target->copyToBitmap(bitmap.get()));
   return bitmap;
}

inline ColorI glPixel(const GBitmap& bitmap, U32 x, U32 y)
{
   ColorI c;
   bitmap.getColor(x, y, c);
   return c;
}

class GLDeviceTest : public ::testing::Test
{
protected:
   static constexpr U32 Size = 32; // of the render target

   static void SetUpTestSuite()
   {
      StringTable::create();
      Con::init();
      GFXTextureManager::init();
   }
   static void TearDownTestSuite() { Con::shutdown(); }

   void SetUp() override
   {
      mDevice = openGLDevice();
      mTarget = makeGLTarget(Size, Size);
      useGLTarget(mDevice, mTarget, ColorI(0, 0, 0, 255));
   }
   void TearDown() override
   {
      mTarget = nullptr;
      GFXDevice::destroyAll();
   }

   GFXTexHandle makeTarget(U32 width, U32 height) { return makeGLTarget(width, height); }
   // Draws into the texture in its pixel space (y down).
   void useTarget(GFXTextureObject* target)
   {
      mDevice->setRenderTarget(target);
      mDevice->setClipRect(RectI(0, 0, S32(target->getTextureWidth()),
                                 S32(target->getTextureHeight())));
   }

   // The target's pixels, top row first.
   std::unique_ptr<GBitmap> read(GFXTextureObject* target = nullptr)
   {
      return readGLTarget(target ? target : mTarget.get());
   }
   static ColorI pixel(const GBitmap& bitmap, U32 x, U32 y) { return glPixel(bitmap, x, y); }

   // A quad over pixels x..x+w-1, y..y+h-1 as the screen drawing places one
   // (corners moved by the fill convention), texture coordinates 0..1, at
   // depth z, from a volatile buffer as a strip of two triangles.
   void drawQuad(S32 x, S32 y, S32 w, S32 h, const ColorI& color, F32 z = 0.0f)
   {
      const F32 o = mDevice->getFillConventionOffset();
      const F32 l = F32(x) - o, t = F32(y) - o, r = F32(x + w) - o, b = F32(y + h) - o;
      const GFXVertexPCT corners[4] = {{{l, t, z}, color, {0, 0}},
                                       {{r, t, z}, color, {1, 0}},
                                       {{l, b, z}, color, {0, 1}},
                                       {{r, b, z}, color, {1, 1}}};
      drawVertices(corners, 4, GFXTriangleStrip, 2);
   }
   template <typename Vertex>
   void drawVertices(const Vertex* vertices, U32 count, GFXPrimitiveType type, U32 primitives)
   {
      GFXVertexBufferHandle buffer;
      buffer.set(mDevice, count, Vertex::FormatCode, sizeof(Vertex), GFXBufferTypeVolatile);
      Vertex* out = static_cast<Vertex*>(buffer.lock(0, count));
      ASSERT_NE(nullptr, out);
      std::copy(vertices, vertices + count, out);
      buffer.unlock();
      mDevice->setCurrentVertexBuffer(buffer);
      mDevice->drawPrimitive(type, 0, primitives);
   }
   // Stage 0 modulates the texture with the vertex colour; lighting and
   // culling off, as the screen drawing sets them.
   void textured(GFXTextureObject* texture)
   {
      mDevice->setRenderState(GFXRSLighting, 0);
      mDevice->setRenderState(GFXRSCullMode, GFXCullNone);
      mDevice->setTextureStageState(0, GFXTSSColorOp, GFXTOPModulate);
      mDevice->setTextureStageState(0, GFXTSSAlphaOp, GFXTOPModulate);
      mDevice->setTexture(0, texture);
   }
   // Only the vertex colour.
   void untextured()
   {
      mDevice->setRenderState(GFXRSLighting, 0);
      mDevice->setRenderState(GFXRSCullMode, GFXCullNone);
      mDevice->setTextureStageState(0, GFXTSSColorOp, GFXTOPDisable);
      mDevice->setTexture(0, nullptr);
   }

   GFXGLDevice* mDevice = nullptr;
   GFXTexHandle mTarget;
};
