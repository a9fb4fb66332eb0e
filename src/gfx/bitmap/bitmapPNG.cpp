// PNG files through libpng. A library error unwinds to the call's setjmp
// point and the call answers false with a console error (nothing ends the
// process). libpng's working memory comes from the frame-temporary allocator
// (its top restored after the call) unless the caller asks for the heap.
//
// Pixel formats read: grey gives A8; RGB and palette give R8G8B8, or
// R8G8B8A8 when a transparency chunk is present; grey with a transparency
// chunk, grey with alpha and RGB with alpha give R8G8B8A8. 16-bit samples are
// cut to 8 bits.
//
// The functions that call into libpng hold no objects with destructors, so
// that the library's longjmp skips nothing; all state lives in a context the
// caller owns.
#include "console/console.h"
#include "core/frameTemp.h"
#include "core/memStream.h"
#include "gfx/bitmap/bitmapInternal.h"
#include "gfx/bitmap/gBitmap.h"

#include <png.h>

#include <cstdlib>
#include <vector>

namespace
{
// --- libpng memory: frame-temporary or heap ----------------------------------------------
// Every block starts 16 bytes before the pointer handed out, with a word that
// says where it came from, so that the free callback knows what to do.
constexpr U64 FrameBlock = 0x46524D45u;
constexpr U64 HeapBlock = 0x48454150u;

void* allocateTagged(png_alloc_size_t size, bool fromFrame)
{
   if (fromFrame && FrameTemp::isInitialized() && size < FrameTemp::getSize() &&
       FrameTemp::getSize() - FrameTemp::getTop() >= size + 48)
   {
      U8* base = static_cast<U8*>(FrameTemp::alloc(U32(size + 32)));
      U8* aligned = reinterpret_cast<U8*>((reinterpret_cast<uintptr_t>(base) + 15) & ~uintptr_t(15));
      *reinterpret_cast<U64*>(aligned) = FrameBlock;
      return aligned + 16;
   }
   U8* base = static_cast<U8*>(std::malloc(size + 16));
   if (!base)
      return nullptr;
   *reinterpret_cast<U64*>(base) = HeapBlock;
   return base + 16;
}

png_voidp pngMalloc(png_structp png, png_alloc_size_t size)
{
   return allocateTagged(size, png_get_mem_ptr(png) != nullptr);
}

void pngFree(png_structp, png_voidp block)
{
   if (!block)
      return;
   U8* header = static_cast<U8*>(block) - 16;
   if (*reinterpret_cast<U64*>(header) == HeapBlock)
      std::free(header);
}

// The frame-temporary allocator's mark, when it is used.
struct FrameScope
{
   explicit FrameScope(bool use) : used(use && FrameTemp::isInitialized())
   {
      if (used)
         top = FrameTemp::getTop();
   }
   ~FrameScope()
   {
      if (used)
         FrameTemp::setTop(top);
   }
   bool used;
   U32 top = 0;
};

// A deflate stream inflates at most about 1032 times its size; image data that
// would need more than the file could hold is refused before allocating.
constexpr U64 MaxInflateRatio = 1100;
constexpr png_alloc_size_t MaxChunkBytes = 1 << 20;
const png_byte kSkippedChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0"
                                  "sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";

// --- reading -------------------------------------------------------------------------------
struct PngReader
{
   Stream* stream = nullptr;
   GBitmap bitmap;
   std::vector<png_bytep> rows;
   U64 bytesAvailable = 0;
   bool quiet = false;
};

void readError(png_structp png, png_const_charp message)
{
   if (!static_cast<PngReader*>(png_get_error_ptr(png))->quiet)
      Con::errorf("GBitmap::readPNG - %s", message);
   png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

void readData(png_structp png, png_bytep data, png_size_t length)
{
   Stream* stream = static_cast<PngReader*>(png_get_io_ptr(png))->stream;
   if (length > U32_MAX || !stream->readBytes(U32(length), data))
      png_error(png, "the file is cut short.");
}

// Sets the transformations and answers the bitmap format they give.
GFXFormat chooseTransforms(png_structp png, png_infop info)
{
   png_set_strip_16(png);
   png_set_packing(png);
   bool transparent = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
   if (transparent)
      png_set_tRNS_to_alpha(png);
   switch (png_get_color_type(png, info))
   {
   case PNG_COLOR_TYPE_GRAY:
      png_set_expand_gray_1_2_4_to_8(png);
      if (!transparent)
         return GFXFormatA8;
      png_set_gray_to_rgb(png);
      return GFXFormatR8G8B8A8;
   case PNG_COLOR_TYPE_PALETTE:
      png_set_palette_to_rgb(png);
      return transparent ? GFXFormatR8G8B8A8 : GFXFormatR8G8B8;
   case PNG_COLOR_TYPE_RGB:
      return transparent ? GFXFormatR8G8B8A8 : GFXFormatR8G8B8;
   case PNG_COLOR_TYPE_GRAY_ALPHA:
      png_set_gray_to_rgb(png);
      return GFXFormatR8G8B8A8;
   default:
      return GFXFormatR8G8B8A8;
   }
}

// The body of readPNG between the library's setjmp and its end.
bool decodePNG(png_structp png, png_infop info, PngReader& reader)
{
   if (setjmp(png_jmpbuf(png)))
      return false;
   png_set_read_fn(png, &reader, readData);
   png_set_sig_bytes(png, 8);
   png_set_user_limits(png, GBitmap::MaxSide, GBitmap::MaxSide);
   // Of the ancillary chunks only the transparency is used; the others are
   // skipped unread, so that a length in the file cannot make libpng
   // allocate for them (it would, for text, before reading a byte).
   png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
   png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks,
                               int(sizeof(kSkippedChunks) / 5));
   png_set_chunk_malloc_max(png, MaxChunkBytes);
   png_read_info(png, info);
   const png_uint_32 width = png_get_image_width(png, info);
   const png_uint_32 height = png_get_image_height(png, info);
   const U64 packedRows = U64(height) * (png_get_rowbytes(png, info) + 1);
   if (!GBitmap::isSizeAllowed(width, height) ||
       packedRows > (reader.bytesAvailable + 64) * MaxInflateRatio)
      png_error(png, "the image is larger than its file could hold.");
   const GFXFormat format = chooseTransforms(png, info);
   png_set_interlace_handling(png);
   png_read_update_info(png, info);
   // png_read_image writes every row before the image counts as read.
   if (!reader.bitmap.allocateBitmap(width, height, false, format, false))
      png_error(png, "the image is too large.");
   if (png_get_rowbytes(png, info) != U64(width) * reader.bitmap.getBytesPerPixel())
      png_error(png, "unexpected row layout.");
   reader.rows.resize(height);
   for (png_uint_32 y = 0; y < height; ++y)
      reader.rows[y] = reader.bitmap.getAddress(0, y);
   png_read_image(png, reader.rows.data());
   png_read_end(png, nullptr);
   return true;
}
} // namespace

bool GBitmap::readPNG(Stream& stream, bool useHeap, bool quiet)
{
   U8 signature[8];
   if (!stream.readBytes(8, signature) || png_sig_cmp(signature, 0, 8) != 0)
   {
      if (!quiet)
         Con::errorf("GBitmap::readPNG - not a PNG file.");
      return false;
   }
   PngReader reader;
   reader.stream = &stream;
   reader.bytesAvailable = BitmapIO::bytesLeft(stream);
   reader.quiet = quiet;
   FrameScope frame(!useHeap);
   png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &reader, readError,
                                              ignoreWarning, frame.used ? &frame : nullptr,
                                              pngMalloc, pngFree);
   png_infop info = png ? png_create_info_struct(png) : nullptr;
   if (!info)
   {
      png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
      if (!quiet)
         Con::errorf("GBitmap::readPNG - libpng could not start.");
      return false;
   }
   bool decoded = decodePNG(png, info, reader);
   png_destroy_read_struct(&png, &info, nullptr);
   if (decoded)
      takeImage(reader.bitmap);
   return decoded;
}

// --- writing -------------------------------------------------------------------------------
namespace
{
struct PngWriter
{
   Stream* stream = nullptr;
   const GBitmap* bitmap = nullptr;
   bool quiet = false; // trial writes of compressHard report nothing
   std::vector<png_bytep> rows;
};

void writeError(png_structp png, png_const_charp message)
{
   if (!static_cast<PngWriter*>(png_get_error_ptr(png))->quiet)
      Con::errorf("GBitmap::writePNG - %s", message);
   png_longjmp(png, 1);
}

void writeData(png_structp png, png_bytep data, png_size_t length)
{
   Stream* stream = static_cast<PngWriter*>(png_get_io_ptr(png))->stream;
   if (length > U32_MAX || !stream->writeBytes(U32(length), data))
      png_error(png, "the stream refused the data.");
}

int pngColorType(GFXFormat format)
{
   switch (format)
   {
   case GFXFormatA8:
      return PNG_COLOR_TYPE_GRAY;
   case GFXFormatR8G8B8:
      return PNG_COLOR_TYPE_RGB;
   case GFXFormatR8G8B8A8:
      return PNG_COLOR_TYPE_RGB_ALPHA;
   default:
      return -1;
   }
}

bool encodePNG(png_structp png, png_infop info, PngWriter& writer, U32 level, U32 strategy,
               U32 filters)
{
   if (setjmp(png_jmpbuf(png)))
      return false;
   const GBitmap& bitmap = *writer.bitmap;
   png_set_write_fn(png, &writer, writeData, nullptr);
   png_set_compression_strategy(png, int(strategy));
   png_set_compression_window_bits(png, 15);
   png_set_compression_level(png, int(level));
   png_set_filter(png, 0, int(filters));
   png_set_IHDR(png, info, bitmap.getWidth(), bitmap.getHeight(), 8,
                pngColorType(bitmap.getFormat()), PNG_INTERLACE_NONE,
                PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
   writer.rows.resize(bitmap.getHeight());
   for (U32 y = 0; y < bitmap.getHeight(); ++y)
      writer.rows[y] = const_cast<png_bytep>(bitmap.getAddress(0, y));
   png_set_rows(png, info, writer.rows.data());
   png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
   return true;
}

bool writeWith(const GBitmap& bitmap, Stream& stream, U32 level, U32 strategy, U32 filters,
               bool quiet)
{
   if (pngColorType(bitmap.getFormat()) < 0 || bitmap.getNumMipLevels() == 0 ||
       bitmap.getWidth() == 0 || bitmap.getHeight() == 0)
   {
      if (!quiet)
         Con::errorf("GBitmap::writePNG - only A8, R8G8B8 and R8G8B8A8 bitmaps are written.");
      return false;
   }
   PngWriter writer;
   writer.stream = &stream;
   writer.bitmap = &bitmap;
   writer.quiet = quiet;
   FrameScope frame(true);
   png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, &writer, writeError,
                                               ignoreWarning, frame.used ? &frame : nullptr,
                                               pngMalloc, pngFree);
   png_infop info = png ? png_create_info_struct(png) : nullptr;
   if (!info)
   {
      png_destroy_write_struct(png ? &png : nullptr, nullptr);
      return false;
   }
   bool written = encodePNG(png, info, writer, level, strategy, filters);
   png_destroy_write_struct(&png, &info);
   return written;
}
} // namespace

bool GBitmap::writePNGWith(Stream& stream, U32 compressionLevel, U32 strategy, U32 filters) const
{
   return writeWith(*this, stream, compressionLevel, strategy, filters, false);
}

bool GBitmap::writePNG(Stream& stream, bool compressHard) const
{
   constexpr U32 DefaultFilters = 0xF8;
   if (!compressHard)
      return writePNGWith(stream, 6, 0, DefaultFilters);
   // Every level, strategy and filter set into a 4 MB scratch stream; the
   // smallest (the first on ties) is written for real. Trials that do not fit
   // are left out; when none fits the plain settings are used.
   static const U32 kFilters[] = {0x08, 0x10, 0x20, 0x40, 0x80, 0xF8};
   MemStream scratch(4 * 1024 * 1024);
   U32 best[3] = {6, 0, DefaultFilters};
   U32 bestSize = U32_MAX;
   for (U32 level = 0; level <= 9; ++level)
      for (U32 strategy = 0; strategy <= 1; ++strategy)
         for (U32 filters : kFilters)
         {
            scratch.setPosition(0);
            if (writeWith(*this, scratch, level, strategy, filters, true) &&
                scratch.getPosition() < bestSize)
            {
               bestSize = scratch.getPosition();
               best[0] = level;
               best[1] = strategy;
               best[2] = filters;
            }
         }
   return writePNGWith(stream, best[0], best[1], best[2]);
}
