#include "core/fileObject.h"

#include "console/console.h"
#include "core/resManager.h"

#include <new>

IMPLEMENT_CONOBJECT(FileObject);

namespace
{
const U8 kEmptyLine[1] = {0};
} // namespace

FileObject::~FileObject()
{
   close();
}

void FileObject::close()
{
   mStream.close();
   mFileBuffer.reset();
   mBufferSize = 0;
   mCurPos = 0;
}

// Every open closes what was open, so that a failed open leaves the object
// idle; a name that cannot be expanded fails the open.
bool FileObject::beginOpen(const char* fileName, char (&path)[ExpandedNameSize])
{
   bool expanded = Con::expandScriptFilename(path, ExpandedNameSize, fileName);
   close();
   return expanded && ResourceManager;
}

// --- reading -----------------------------------------------------------------------------

bool FileObject::openForRead(const char* fileName)
{
   char path[ExpandedNameSize];
   if (!beginOpen(fileName, path))
      return false;
   ResourceObject* entry = ResourceManager->lookup(path);
   Stream* stream = ResourceManager->openStream(entry);
   if (!stream)
      return false;
   // Opening refreshes the entry's size of a file on disk.
   bool loaded = loadWhole(*stream, entry->mFileSize, path);
   ResourceManager->closeStream(stream);
   return loaded;
}

// Reads size bytes into a buffer of size + 1 whose last byte is 0, so that
// every line handed out is terminated within the buffer.
bool FileObject::loadWhole(Stream& stream, U32 size, const char* fileName)
{
   std::unique_ptr<U8[]> buffer(new (std::nothrow) U8[size_t(size) + 1]);
   if (!buffer)
   {
      Con::errorf("FileObject::openForRead - no memory for '%s' (%u bytes)", fileName, size);
      return false;
   }
   buffer[size] = 0;
   if (size > 0 && !stream.readBytes(size, buffer.get()))
   {
      Con::errorf("FileObject::openForRead - could not read '%s' (%s)", fileName,
                  Stream::getStatusString(stream.getStatus()));
      return false;
   }
   mFileBuffer = std::move(buffer);
   mBufferSize = size;
   mCurPos = 0;
   return true;
}

// A line runs from the read position to the next CR or LF, which becomes its
// terminator; an LF right after a CR is stepped over as well.
const U8* FileObject::readLine()
{
   if (!mFileBuffer)
      return kEmptyLine;
   U8* line = mFileBuffer.get() + mCurPos;
   U32 end = mCurPos;
   while (end < mBufferSize && mFileBuffer[end] != '\r' && mFileBuffer[end] != '\n')
      ++end;
   if (end < mBufferSize)
   {
      bool carriageReturn = mFileBuffer[end] == '\r';
      mFileBuffer[end++] = 0;
      if (carriageReturn && end < mBufferSize && mFileBuffer[end] == '\n')
         ++end;
   }
   mCurPos = end;
   return line;
}

void FileObject::skipBytes(U32 count)
{
   mCurPos += count < mBufferSize - mCurPos ? count : mBufferSize - mCurPos;
}

// --- writing -----------------------------------------------------------------------------

bool FileObject::openForWrite(const char* fileName, bool append)
{
   char path[ExpandedNameSize];
   if (!beginOpen(fileName, path))
      return false;
   if (ResManager::openFileForWrite(mStream, path, append))
      return true;
   mStream.close();
   return false;
}

bool FileObject::writeLine(const U8* line)
{
   if (!mStream.hasCapability(Stream::CanWrite))
   {
      Con::errorf("FileObject::writeLine - no file is open for writing");
      return false;
   }
   if (!mStream.writeLine(line))
   {
      Con::errorf("FileObject::writeLine - the line could not be written (%s)",
                  Stream::getStatusString(mStream.getStatus()));
      return false;
   }
   return true;
}

// --- script methods ------------------------------------------------------------------------

ConsoleMethod(FileObject, openForRead, bool, 3, 3, "")
{
   return object->openForRead(argv[2]);
}

ConsoleMethod(FileObject, openForWrite, bool, 3, 3, "")
{
   return object->openForWrite(argv[2], false);
}

ConsoleMethod(FileObject, openForAppend, bool, 3, 3, "")
{
   return object->openForWrite(argv[2], true);
}

ConsoleMethod(FileObject, isEOF, bool, 2, 2, "")
{
   return object->isEOF();
}

// The line points into the loaded text, valid until the next open or close.
ConsoleMethod(FileObject, readLine, const char*, 2, 2, "")
{
   return reinterpret_cast<const char*>(object->readLine());
}

ConsoleMethod(FileObject, writeLine, void, 3, 3, "")
{
   object->writeLine(reinterpret_cast<const U8*>(argv[2]));
}

ConsoleMethod(FileObject, close, void, 2, 2, "")
{
   object->close();
}
