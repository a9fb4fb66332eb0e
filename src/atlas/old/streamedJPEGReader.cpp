// StreamedJPEGReader: libjpeg over a platform file, line by line.
//
// Every call into libjpeg sits behind a setjmp of its own in a function
// that holds no object with a destructor: the error manager longjmps back
// there, so an error unwinds nothing but plain data.
#include "atlas/old/streamedJPEGReader.h"

#include "console/console.h"
#include "platform/platformAssert.h"
#include "platform/platformFile.h"

#include <cstring>

// Decodes a JPEG into RGB lines by giving libjpeg static callbacks that find their object again
// through client_data. After open has set up the decompressor and read the header, readLine pulls
// one line per call and close tears everything down. When mBuffer is used up, libjpeg calls back
// for more input in the middle of a decoding call. mActive tells close that there is something to
// destroy, and mFailed bars further lines.
StreamedJPEGReader::StreamedJPEGReader()
{
   std::memset(&mSource, 0, sizeof(mSource));
   std::memset(&mInfo, 0, sizeof(mInfo));
   mSource.init_source = initSource;
   mSource.fill_input_buffer = fillInputBuffer;
   mSource.skip_input_data = skipInputData;
   mSource.resync_to_restart = jpeg_resync_to_restart;
   mSource.term_source = termSource;
}

StreamedJPEGReader::~StreamedJPEGReader()
{
   close();
}

// --- the source manager ----------------------------------------------------------------

StreamedJPEGReader* StreamedJPEGReader::readerOf(j_decompress_ptr info)
{
   return static_cast<StreamedJPEGReader*>(info->client_data);
}

void StreamedJPEGReader::initSource(j_decompress_ptr info)
{
   StreamedJPEGReader* reader = readerOf(info);
   AssertFatal(reader, "StreamedJPEGReader::initSource - 'this' is missing!");
   reader->mStartOfFile = true;
}

// An empty file is refused; past the end the library is given an end of
// image marker, so that a file cut short ends its image there.
boolean StreamedJPEGReader::fillInputBuffer(j_decompress_ptr info)
{
   StreamedJPEGReader* reader = readerOf(info);
   AssertFatal(reader, "StreamedJPEGReader::fillInputBuffer - 'this' is missing!");
   U32 count = 0;
   if (reader->mFile)
      reader->mFile->read(InputBufferSize, reader->mBuffer, &count);
   if (count == 0)
   {
      // The flag stays true until the first successful fill, so it tells an empty file from one
      // that has merely run out.
      if (reader->mStartOfFile)
      {
         Con::errorf("StreamedJPEGReader::fillInputBuffer - Empty source stream!");
         std::longjmp(reader->mError.jump, 1);
      }
      reader->mBuffer[0] = 0xFF;
      reader->mBuffer[1] = JPEG_EOI;
      count = 2;
   }
   reader->mSource.next_input_byte = reader->mBuffer;
   reader->mSource.bytes_in_buffer = count;
   reader->mStartOfFile = false;
   // TRUE means data is ready; FALSE would make libjpeg suspend decoding.
   return TRUE;
}

void StreamedJPEGReader::skipInputData(j_decompress_ptr info, long count)
{
   StreamedJPEGReader* reader = readerOf(info);
   AssertFatal(reader, "StreamedJPEGReader::skipInputData - 'this' is missing!");
   if (count <= 0)
      return;
   // With 1000 bytes buffered and 5000 to skip, 4000 remain after the first pass; a full refill of
   // 4096 then ends the loop and leaves 96 unread. Past the end of the file each refill still
   // supplies 2 bytes, so the loop ends.
   while (count > long(reader->mSource.bytes_in_buffer))
   {
      count -= long(reader->mSource.bytes_in_buffer);
      fillInputBuffer(info);
   }
   reader->mSource.next_input_byte += count;
   reader->mSource.bytes_in_buffer -= size_t(count);
}

void StreamedJPEGReader::termSource(j_decompress_ptr info)
{
   AssertFatal(readerOf(info), "StreamedJPEGReader::termSource - 'this' is missing!");
}

void StreamedJPEGReader::errorExit(j_common_ptr info)
{
   char message[JMSG_LENGTH_MAX];
   info->err->format_message(info, message);
   Con::errorf("StreamedJPEGReader - %s", message);
   // The cast holds because standard is the first member of ErrorManager. libjpeg requires that
   // this handler never return.
   std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void StreamedJPEGReader::outputMessage(j_common_ptr info)
{
   char message[JMSG_LENGTH_MAX];
   info->err->format_message(info, message);
   Con::warnf("StreamedJPEGReader - %s", message);
}

// --- reading ---------------------------------------------------------------------------

bool StreamedJPEGReader::open(const char* path)
{
   close();
   mFile.reset();
   mStartOfFile = true;
   mFailed = false;
   auto file = std::make_unique<File>();
   if (!path || file->open(path, File::Read) != File::Ok)
   {
      Con::errorf("StreamedJPEGReader::open - could not open '%s'.", path ? path : "");
      return false;
   }
   mFile = std::move(file);
   mSource.next_input_byte = nullptr;
   mSource.bytes_in_buffer = 0;
   // This fills in the default handlers, so the two replacements must come after it.
   mInfo.err = jpeg_std_error(&mError.standard);
   mError.standard.error_exit = errorExit;
   mError.standard.output_message = outputMessage;
   jpeg_create_decompress(&mInfo);
   // Set after creation, which clears the struct.
   mInfo.src = &mSource;
   mInfo.client_data = this;
   // Set before the header is read, so that close also destroys a decompressor whose start failed.
   mActive = true;
   if (!startDecompress())
   {
      mFailed = true;
      close();
      return false;
   }
   return true;
}

bool StreamedJPEGReader::startDecompress()
{
   if (setjmp(mError.jump))
      return false;
   jpeg_read_header(&mInfo, TRUE);
   // Must stand between the two calls: reading the header sets a default colour space, and
   // starting fixes the output format.
   mInfo.out_color_space = JCS_RGB;
   jpeg_start_decompress(&mInfo);
   return mInfo.output_components == 3;
}

U32 StreamedJPEGReader::getWidth()
{
   return mActive && !mFailed ? mInfo.output_width : 0;
}

U32 StreamedJPEGReader::getHeight()
{
   return mActive && !mFailed ? mInfo.output_height : 0;
}

bool StreamedJPEGReader::readLine(U8* buffer)
{
   if (!mActive || mFailed || mInfo.output_scanline >= mInfo.output_height)
      return false;
   // Armed anew on each call, since a jump into a function that has already returned is undefined.
   if (setjmp(mError.jump))
   {
      mFailed = true;
      return false;
   }
   JSAMPROW row = buffer;
   return jpeg_read_scanlines(&mInfo, &row, 1) == 1;
}

void StreamedJPEGReader::close()
{
   if (!mActive)
      return;
   // Finishing checks that every line was read; an image left part way (or
   // one that failed) is only destroyed.
   if (!mFailed && mInfo.output_scanline >= mInfo.output_height)
      finishDecompress();
   jpeg_destroy_decompress(&mInfo);
   mActive = false;
}

void StreamedJPEGReader::finishDecompress()
{
   // An error here is dropped: the lines are already delivered, and close destroys the
   // decompressor next.
   if (setjmp(mError.jump))
      return;
   jpeg_finish_decompress(&mInfo);
}
