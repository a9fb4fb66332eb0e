// JPEG files through libjpeg. The library's error exit unwinds to the call's
// setjmp point, so a corrupt file is a failed read with a console error and
// the library's objects are destroyed on every way out. Grey images read as
// A8, colour images as R8G8B8; other colour spaces (CMYK) are refused.
//
// As with PNG, the functions that call into the library hold no objects with
// destructors; all state lives in a context the caller owns.
#include "console/console.h"
#include "gfx/bitmap/bitmapInternal.h"
#include "gfx/bitmap/gBitmap.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

namespace
{
// Size of the input and output buffers, which lie inside the contexts on the stack of readJPEG and
// writeJPEG.
constexpr U32 ChunkSize = 4096;
constexpr long MaxLibraryMemory = 256L * 1024 * 1024;

struct JpegError
{
   // Must stay the first member: errorExit casts the library's jpeg_error_mgr pointer back to the
   // whole JpegError.
   jpeg_error_mgr manager;
   std::jmp_buf jump;
   const char* operation;
};

// The library requires that this never returns. The message is formatted and printed before the
// jump, which lands in the setjmp of decodeJPEG or encodeJPEG and makes it return false.
void errorExit(j_common_ptr info)
{
   JpegError* error = reinterpret_cast<JpegError*>(info->err);
   char message[JMSG_LENGTH_MAX];
   info->err->format_message(info, message);
   Con::errorf("GBitmap::%s - %s", error->operation, message);
   std::longjmp(error->jump, 1);
}

// Replaces the library's default, which prints to stderr.
void quietMessage(j_common_ptr) {}

// Warnings mean corrupt data: they end the call like errors, except for stray
// bytes between markers, which many writers leave and which lose nothing.
void emitMessage(j_common_ptr info, int level)
{
   // Level -1 is a warning; 0 and above are trace messages, which are dropped.
   if (level < 0 && info->err->msg_code != JWRN_EXTRANEOUS_DATA)
      info->err->error_exit(info);
}

JpegError* initError(JpegError& error, const char* operation)
{
   // Fills in all the defaults, including the format_message that errorExit uses, so the overrides
   // have to follow it.
   jpeg_std_error(&error.manager);
   error.manager.error_exit = errorExit;
   error.manager.output_message = quietMessage;
   error.manager.emit_message = emitMessage;
   error.operation = operation;
   return &error;
}

// --- reading ---------------------------------------------------------------------------
// A source manager over the stream, ChunkSize bytes at a time. Running out of
// data ends the read with an error: a file cut short is refused.
struct StreamSource
{
   // First member for the same reason as in JpegError: fillInput casts info->src back to
   // StreamSource.
   jpeg_source_mgr manager;
   Stream* stream;
   U8 buffer[ChunkSize];
};

void initSource(j_decompress_ptr) {}
// Nothing is handed back: fillInput reads whole chunks, so the stream may end up past the end of
// the JPEG data.
void termSource(j_decompress_ptr) {}

// A stream with 5000 bytes left gives 4096, then 904, then the error. It never returns FALSE, so
// the library never suspends to wait for more input.
boolean fillInput(j_decompress_ptr info)
{
   StreamSource* source = reinterpret_cast<StreamSource*>(info->src);
   U32 count = std::min(ChunkSize, BitmapIO::bytesLeft(*source->stream));
   if (count == 0 || !source->stream->readBytes(count, source->buffer))
      ERREXIT(info, JERR_INPUT_EOF);
   source->manager.next_input_byte = source->buffer;
   source->manager.bytes_in_buffer = count;
   return TRUE;
}

// With 1000 bytes buffered, skipping 5000 drops those, refills with up to 4096 and steps over 4000
// of them. Skipping past the end of the stream ends in fillInput's error; a count of zero or less
// does nothing.
void skipInput(j_decompress_ptr info, long count)
{
   jpeg_source_mgr& manager = *info->src;
   while (count > long(manager.bytes_in_buffer))
   {
      count -= long(manager.bytes_in_buffer);
      fillInput(info);
   }
   if (count > 0)
   {
      manager.next_input_byte += count;
      manager.bytes_in_buffer -= size_t(count);
   }
}

struct JpegReader
{
   jpeg_decompress_struct info;
   JpegError error;
   StreamSource source;
   GBitmap bitmap;
};

bool decodeJPEG(JpegReader& reader)
{
   jpeg_decompress_struct& info = reader.info;
   // Returns 0 when set and 1 when errorExit jumps back. This frame must still be active at the
   // jump, so the library calls that rely on it stay inside this function.
   if (setjmp(reader.error.jump))
      return false;
   info.src = &reader.source.manager;
   jpeg_read_header(&info, TRUE);
   // jpeg_read_header has chosen the output space by now: YCbCr files come out as RGB, while CMYK
   // and YCCK ones come out as CMYK and stop here.
   if (info.out_color_space != JCS_GRAYSCALE && info.out_color_space != JCS_RGB)
   {
      Con::errorf("GBitmap::readJPEG - only grey and colour images are read.");
      return false;
   }
   info.mem->max_memory_to_use = MaxLibraryMemory;
   // Gives the output size without starting the decoder, so an oversized image is refused before
   // its working buffers are allocated.
   jpeg_calc_output_dimensions(&info);
   if (!GBitmap::isSizeAllowed(info.output_width, info.output_height))
   {
      Con::errorf("GBitmap::readJPEG - the image is too large.");
      return false;
   }
   jpeg_start_decompress(&info);
   const bool grey = info.out_color_space == JCS_GRAYSCALE;
   // The library writes width times output_components bytes straight into each bitmap row, so the
   // count must match the format: 1 for A8, 3 for R8G8B8.
   if (U32(info.output_components) != (grey ? 1u : 3u) ||
       !reader.bitmap.allocateBitmap(info.output_width, info.output_height, false,
                                     grey ? GFXFormatA8 : GFXFormatR8G8B8, false))
      return false;
   // jpeg_read_scanlines advances output_scanline itself, and errors leave by the jump.
   while (info.output_scanline < info.output_height)
   {
      JSAMPROW row = reader.bitmap.getAddress(0, info.output_scanline);
      jpeg_read_scanlines(&info, &row, 1);
   }
   jpeg_finish_decompress(&info);
   return true;
}
} // namespace

bool GBitmap::readJPEG(Stream& stream)
{
   JpegReader reader;
   // Has to precede the create call, which reports its own errors through err and clears the rest
   // of the struct.
   reader.info.err = &initError(reader.error, "readJPEG")->manager;
   jpeg_create_decompress(&reader.info);
   reader.source.stream = &stream;
   reader.source.manager.init_source = initSource;
   reader.source.manager.fill_input_buffer = fillInput;
   reader.source.manager.skip_input_data = skipInput;
   reader.source.manager.resync_to_restart = jpeg_resync_to_restart;
   reader.source.manager.term_source = termSource;
   // An empty buffer makes the library call fillInput for its first byte.
   reader.source.manager.bytes_in_buffer = 0;
   reader.source.manager.next_input_byte = nullptr;
   bool decoded = decodeJPEG(reader);
   jpeg_destroy_decompress(&reader.info);
   // This bitmap changes only here, so a failed read leaves it as it was.
   if (decoded)
      takeImage(reader.bitmap);
   return decoded;
}

// --- writing ---------------------------------------------------------------------------
namespace
{
struct StreamDestination
{
   jpeg_destination_mgr manager;
   Stream* stream;
   U8 buffer[ChunkSize];
};

// Runs at jpeg_start_compress, and again from emptyOutput to rewind the buffer.
void initDestination(j_compress_ptr info)
{
   StreamDestination* dest = reinterpret_cast<StreamDestination*>(info->dest);
   dest->manager.next_output_byte = dest->buffer;
   dest->manager.free_in_buffer = ChunkSize;
}

boolean emptyOutput(j_compress_ptr info)
{
   StreamDestination* dest = reinterpret_cast<StreamDestination*>(info->dest);
   // Writes the full chunk without looking at free_in_buffer, as the library expects of this
   // callback: it is called when the buffer is full.
   if (!dest->stream->writeBytes(ChunkSize, dest->buffer))
      ERREXIT(info, JERR_FILE_WRITE);
   initDestination(info);
   return TRUE;
}

// Runs from jpeg_finish_compress and writes the remainder: 4000 bytes free means 96 are written.
// An encode that fails earlier never gets here, and chunks already written stay in the stream.
void termDestination(j_compress_ptr info)
{
   StreamDestination* dest = reinterpret_cast<StreamDestination*>(info->dest);
   U32 count = ChunkSize - U32(dest->manager.free_in_buffer);
   if (count && !dest->stream->writeBytes(count, dest->buffer))
      ERREXIT(info, JERR_FILE_WRITE);
}

struct JpegWriter
{
   jpeg_compress_struct info;
   JpegError error;
   StreamDestination destination;
   const GBitmap* bitmap;
};

bool encodeJPEG(JpegWriter& writer)
{
   jpeg_compress_struct& info = writer.info;
   if (setjmp(writer.error.jump))
      return false;
   const GBitmap& bitmap = *writer.bitmap;
   const bool grey = bitmap.getFormat() == GFXFormatA8;
   info.dest = &writer.destination.manager;
   info.image_width = std::max(1u, bitmap.getWidth());
   info.image_height = std::max(1u, bitmap.getHeight());
   // Gives 1 for A8 and 3 for R8G8B8, the two formats writeJPEG lets through, and has to agree
   // with in_color_space.
   info.input_components = int(bitmap.getBytesPerPixel());
   info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
   // Picks the file's colour space from in_color_space, so that must be set first.
   jpeg_set_defaults(&info);
   jpeg_start_compress(&info, TRUE);
   while (info.next_scanline < info.image_height)
   {
      // The cast is only for the library's non-const signature; compression reads the row.
      JSAMPROW row = const_cast<JSAMPROW>(bitmap.getAddress(0, info.next_scanline));
      jpeg_write_scanlines(&info, &row, 1);
   }
   jpeg_finish_compress(&info);
   return true;
}
} // namespace

bool GBitmap::writeJPEG(Stream& stream) const
{
   // encodeJPEG relies on these checks for its choice of colour space and for having rows to read.
   if ((mFormat != GFXFormatR8G8B8 && mFormat != GFXFormatA8) || mHeight > 4096 ||
       mNumMipLevels == 0 || mWidth == 0 || mHeight == 0)
   {
      Con::errorf("GBitmap::writeJPEG - only R8G8B8 and A8 bitmaps of at most 4096 rows are "
                  "written.");
      return false;
   }
   JpegWriter writer;
   writer.bitmap = this;
   writer.info.err = &initError(writer.error, "writeJPEG")->manager;
   jpeg_create_compress(&writer.info);
   writer.destination.stream = &stream;
   writer.destination.manager.init_destination = initDestination;
   writer.destination.manager.empty_output_buffer = emptyOutput;
   writer.destination.manager.term_destination = termDestination;
   bool written = encodeJPEG(writer);
   jpeg_destroy_compress(&writer.info);
   return written;
}
