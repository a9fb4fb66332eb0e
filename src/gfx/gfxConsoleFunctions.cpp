// The graphics layer's script functions: video modes and adapters, pixel
// shader versions, texture reloading and the DDS load test. All act on the
// active device; without one they report it and do nothing.
#include "console/console.h"
#include "console/consoleObject.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxDevice.h"
#include "gfx/texture/ddsFile.h"
#include "platform/platformString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// The name passed in is the script function's argv[0], so that the message tells which call
// failed. Callers must handle null.
GFXDevice* activeDevice(const char* function)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      Con::errorf("%s - there is no graphics device.", function);
   return device;
}

const char* returnText(const std::string& text)
{
   // The local strings die when a console function returns, so the text moves to a buffer of the
   // console; the extra byte holds the terminator.
   char* buffer = Con::getReturnBuffer(U32(text.size() + 1));
   std::memcpy(buffer, text.c_str(), text.size() + 1);
   return buffer;
}

// The attribute makes the compiler check the arguments against the format string.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatText(const char* format, ...)
{
   // Text past 127 characters is cut. The longest use here, three numbers and a flag, needs under
   // 40.
   char text[128];
   va_list args;
   va_start(args, format);
   std::vsnprintf(text, sizeof(text), format, args);
   va_end(args);
   return text;
}
} // namespace

// --- video modes ---------------------------------------------------------------------

ConsoleFunction(getResolution, const char*, 1, 1, "")
{
   // A 1024 by 768 mode at 32 bits in full screen gives "1024 768 32 1".
   GFXDevice* device = activeDevice(argv[0]);
   if (!device)
      return "";
   const GFXVideoMode& mode = device->getCurrentVideoMode();
   return returnText(formatText("%d %d %u %d", mode.width, mode.height, mode.bitDepth,
                                mode.fullScreen ? 1 : 0));
}

ConsoleFunction(getResolutionList, const char*, 1, 1, "")
{
   GFXDevice* device = activeDevice(argv[0]);
   if (!device)
      return "";
   std::string list;
   // Both sides must reach 512: 800 x 600 is listed, 640 x 480 is not. Each entry ends with a tab,
   // the last one included.
   for (const GFXVideoMode& mode : device->getVideoModeList())
      if (mode.width >= 512 && mode.height >= 512)
         list += formatText("%d %d %u\t", mode.width, mode.height, mode.bitDepth);
   return returnText(list);
}

ConsoleFunction(setVideoMode, void, 5, 5, "")
{
   GFXDevice* device = activeDevice(argv[0]);
   if (!device)
      return;
   // Starts from a copy of the current mode, so that fields the script doesn't pass keep their
   // values.
   GFXVideoMode mode = device->getCurrentVideoMode();
   mode.width = strToInt(argv[1]);
   mode.height = strToInt(argv[2]);
   mode.bitDepth = U32(strToInt(argv[3]));
   mode.fullScreen = strToInt(argv[4]) != 0;
   // The signs are tested before the casts, since -1 as a U32 would be 4294967295.
   if (mode.width <= 0 || mode.height <= 0 ||
       !GBitmap::isSizeAllowed(U32(mode.width), U32(mode.height)))
   {
      Con::errorf("setVideoMode - %s x %s is not a screen size.", argv[1], argv[2]);
      return;
   }
   device->setVideoMode(mode);
   // Stored only after the size was accepted, so a refused call leaves the preference alone. The
   // full-screen flag is not part of it.
   Con::setVariable("$pref::Video::resolution",
                    formatText("%d %d %u", mode.width, mode.height, mode.bitDepth).c_str());
}

ConsoleFunction(toggleFullScreen, void, 1, 1, "")
{
   if (GFXDevice* device = activeDevice(argv[0]))
   {
      // Works on a copy, and setVideoMode rebuilds the device even though only the flag differs.
      // The resolution preference is not written.
      GFXVideoMode mode = device->getCurrentVideoMode();
      mode.fullScreen = !mode.fullScreen;
      device->setVideoMode(mode);
   }
}

ConsoleFunction(isFullScreen, bool, 1, 1, "")
{
   GFXDevice* device = activeDevice(argv[0]);
   return device && device->getCurrentVideoMode().fullScreen;
}

ConsoleFunction(getDisplayDeviceList, const char*, 1, 1, "")
{
   Vector<GFXDisplayAdapter> adapters;
   // Asks GFXInit and not a device, so the list needs no active one.
   GFXInit::getAdapters(adapters);
   std::string list;
   for (const GFXDisplayAdapter& adapter : adapters)
      list += (list.empty() ? "" : "\t") + std::string(adapter.name);
   return returnText(list);
}

// --- pixel shaders -------------------------------------------------------------------

ConsoleFunction(getPixelShaderVersion, F32, 1, 1, "")
{
   GFXDevice* device = activeDevice(argv[0]);
   return device ? device->getPixelShaderVersion() : 0.0f;
}

ConsoleFunction(setPixelShaderVersion, void, 2, 2, "")
{
   if (GFXDevice* device = activeDevice(argv[0]))
      device->setPixelShaderVersion(strToFloat(argv[1]));
}

ConsoleFunction(getRealPixelShaderVersion, F32, 1, 1, "")
{
   GFXDevice* device = activeDevice(argv[0]);
   return device ? device->getRealPixelShaderVersion() : 0.0f;
}

// --- textures ------------------------------------------------------------------------

ConsoleFunction(reloadTextures, void, 1, 1, "")
{
   // A static call that doesn't go through activeDevice, so no missing device is reported here.
   GFXTextureManager::reloadChangedTextures();
}

ConsoleFunction(readDDS, void, 2, 2, "")
{
   // The image lives only for this call; the file is read and the result dropped.
   DDSFile dds;
   dds.load(argv[1]);
}

ConsoleFunction(getExtantDDSFiles, S32, 1, 1, "")
{
   return S32(DDSFile::getExtantCount());
}
