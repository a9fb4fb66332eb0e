// ScreenShot: the screenshot module. A script asks for a screenshot with
// "screenShot"; the canvas captures the back buffer at the end of the next
// frame (after drawing, before the device's endScene) through
// ScreenShot::capturePending, which writes the image: JPEG when the file
// name contains ".jpg", PNG otherwise. Names are relative to the working
// directory: a plain name is written there, one with directories below it. One process-wide module, installed by
// the graphics device's init; the back end's subclass does the capture.
#pragma once

#include "platform/types.h"

class GBitmap;

class ScreenShot
{
public:
   static constexpr U32 MaxFileNameUnits = 512;

   virtual ~ScreenShot() = default;

   // The module (null before a device installed one). install takes it over
   // and deletes the one before.
   static ScreenShot* get();
   static void install(ScreenShot* module);
   // Captures when a screenshot is pending (the canvas calls it each frame).
   static void capturePending();

   // Remembers the file (a later request before the capture replaces it).
   void request(const char* fileName);
   bool isPending() const { return mPending; }
   // The pending file name as UTF-8.
   void getFileName(char* buffer, U32 size) const;

   // Captures the current video mode's back buffer into the pending file.
   virtual void captureStandard() {}
   virtual void captureCustom() {}

protected:
   // Writes the bitmap (3 or 4 bytes a pixel) to the pending file and clears
   // the request; false with a console error when it cannot be written.
   bool writePending(const GBitmap& bitmap);

   bool mPending = false;
   UTF16 mFileName[MaxFileNameUnits + 1] = {};
};
