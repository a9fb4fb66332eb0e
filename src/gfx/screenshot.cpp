/*
 * Holds one pending screenshot request and writes the image once a bitmap is available. The
 * console function stores the file name through request, capturePending later calls the installed
 * module's captureStandard, and a subclass hands its bitmap to writePending, which picks the
 * format and clears the request.
 */
#include "gfx/screenshot.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "core/unicode.h"
#include "gfx/bitmap/gBitmap.h"

#include <cstring>
#include <memory>

namespace
{
std::unique_ptr<ScreenShot> gScreenShot;
}

ScreenShot* ScreenShot::get()
{
   return gScreenShot.get();
}

void ScreenShot::install(ScreenShot* module)
{
   gScreenShot.reset(module);
}

void ScreenShot::capturePending()
{
   if (gScreenShot && gScreenShot->mPending)
      gScreenShot->captureStandard();
}

void ScreenShot::request(const char* fileName)
{
   // The name is stored as UTF-16 and turned back into UTF-8 by getFileName. A null name is stored
   // as an empty one.
   convertUTF8toUTF16(fileName ? fileName : "", mFileName, MaxFileNameUnits + 1);
   mPending = true;
}

void ScreenShot::getFileName(char* buffer, U32 size) const
{
   convertUTF16toUTF8(mFileName, buffer, size);
}

namespace
{
// A name with a directory goes where the resource manager writes; a plain
// name ("shot.png") into the working directory itself. Either stays below
// the working directory (ResManager::isWritablePath).
bool openShotFile(FileStream& stream, const char* path)
{
   if (std::strchr(path, '/') || !ResManager::isWritablePath(path))
      return ResManager::openFileForWrite(stream, path);
   return stream.open(path, Stream::Write);
}
} // namespace

bool ScreenShot::writePending(const GBitmap& bitmap)
{
   // The request is cleared before anything can fail, so a file that cannot be opened is reported
   // once and not tried again every frame.
   mPending = false;
   // One UTF-16 unit needs at most three UTF-8 bytes, so 512 units fit in 1536 bytes plus the
   // terminator.
   char path[MaxFileNameUnits * 3 + 1];
   getFileName(path, sizeof(path));
   FileStream stream;
   if (!openShotFile(stream, path))
   {
      Con::errorf("screenShot - could not open '%s' for writing.", path);
      return false;
   }
   // The match is case-sensitive and may fall anywhere in the path: "shot.JPG" is written as PNG.
   const bool jpeg = std::strstr(path, ".jpg") != nullptr;
   const bool written = jpeg ? bitmap.writeJPEG(stream) : bitmap.writePNG(stream);
   if (!written)
      Con::errorf("screenShot - could not write '%s'.", path);
   return written;
}

// The second argument (optional) is accepted and not used.
ConsoleFunction(screenShot, void, 2, 3, "(file[, format])")
{
   ScreenShot* module = ScreenShot::get();
   if (!module)
      return Con::errorf("Screenshot module not initialized by device");
   module->request(argv[1]);
}
