// StreamedJPEGReader: a JPEG image read one scan line at a time from a file,
// so that an image far larger than memory can be cut into tiles (the tiled
// terrain texture's generator). libjpeg reads through a source manager of
// our own over a platform `File`, 4096 bytes at a time.
//
// Bad data never stops the process: a libjpeg error ends the call that met
// it with a console error ("StreamedJPEGReader - <libjpeg's message>"), and
// the reader then produces no further lines. A file that ends early reads
// as if it ended there (libjpeg fills the missing lines grey and warns).
#pragma once

#include "platform/types.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <memory>

class File;

// A source of scan lines of 3-byte RGB pixels, top to bottom.
class IStreamedImageReader
{
public:
   virtual ~IStreamedImageReader() = default;
   virtual bool open(const char* path) = 0;
   // Pixels per line of the open image (0 when none is open).
   virtual U32 getWidth() = 0;
   // The next line into a buffer of getWidth() x 3 bytes; false when the
   // image has no further line or cannot be read.
   virtual bool readLine(U8* buffer) = 0;
   virtual void close() = 0;
};

class StreamedJPEGReader : public IStreamedImageReader
{
public:
   static constexpr U32 InputBufferSize = 4096;

   StreamedJPEGReader();
   ~StreamedJPEGReader() override;
   StreamedJPEGReader(const StreamedJPEGReader&) = delete;
   StreamedJPEGReader& operator=(const StreamedJPEGReader&) = delete;

   // Opens the file (a platform path) and starts decompression; grey images
   // are read as RGB. False with a console error when the file is missing
   // or is not a JPEG image the library can convert to RGB.
   bool open(const char* path) override;
   U32 getWidth() override;
   // Lines in the image (0 when none is open).
   U32 getHeight();
   bool readLine(U8* buffer) override;
   // Finishes and destroys the decompressor; nothing when none is open.
   void close() override;

private:
   // libjpeg's error manager with a way back to the call that met the error.
   struct ErrorManager
   {
      jpeg_error_mgr standard;
      std::jmp_buf jump;
   };

   static StreamedJPEGReader* readerOf(j_decompress_ptr info);
   static void initSource(j_decompress_ptr info);
   static boolean fillInputBuffer(j_decompress_ptr info);
   static void skipInputData(j_decompress_ptr info, long count);
   static void termSource(j_decompress_ptr info);
   static void errorExit(j_common_ptr info);
   static void outputMessage(j_common_ptr info);

   bool startDecompress();
   void finishDecompress();

   jpeg_source_mgr mSource;
   jpeg_decompress_struct mInfo;
   ErrorManager mError;
   bool mStartOfFile = true;
   std::unique_ptr<File> mFile;
   U8 mBuffer[InputBufferSize];
   bool mActive = false; // a decompressor exists
   bool mFailed = false; // the library met an error: no further lines
};
