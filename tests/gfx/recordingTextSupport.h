// Text drawing tests' shared fixture: the recording device in a 640 x 480
// mode, the active device, and a font of fixed glyphs on the fake
// rasteriser (20 x 16, advance 21, their tops at the text's top); the
// device's draws and a draw's vertices.
#pragma once

#include "font/fontTestSupport.h"

#include "gfx/Null/gfxRecordingDevice.h"
#include "gfx/gfxVertexTypes.h"

#include <cstring>
#include <memory>
#include <vector>

class RecordingTextSuite : public FontSuite
{
protected:
   void SetUp() override
   {
      FontSuite::SetUp();
      mDevice = new GFXRecordingDevice;
      GFXDevice::setActive(S32(mDevice->getDeviceIndex()));
      GFXVideoMode mode;
      mode.width = 640;
      mode.height = 480;
      ConsoleCapture quiet;
      mDevice->init(mode);
      mDevice->clearLog();
      // Glyphs 20 wide, advance 21, rows of 20: a sheet holds 144.
      mFont.reset(GFont::createFromPlatform(new FakePlatformFont, "Fake", 20, 0));
   }
   void TearDown() override
   {
      mFont.reset();
      GFXDevice::destroyAll();
      FontSuite::TearDown();
   }
   std::vector<GFXRecord> draws() const { return mDevice->recordsOf(GFXRecord::Draw); }
   static std::vector<GFXVertexPCT> verticesOf(const GFXRecord& draw)
   {
      std::vector<GFXVertexPCT> out(draw.vertices.size() / sizeof(GFXVertexPCT));
      std::memcpy(out.data(), draw.vertices.data(), out.size() * sizeof(GFXVertexPCT));
      return out;
   }

   GFXRecordingDevice* mDevice = nullptr;
   std::unique_ptr<GFont> mFont;
};
