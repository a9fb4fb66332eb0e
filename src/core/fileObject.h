// FileObject: the script-visible object for reading and writing text files.
//
// Reading loads the whole file into memory through the resource manager (so
// mod paths and zip archives apply) and hands it out line by line; a line ends
// at CR, LF or CR LF. Writing goes through an embedded FileStream opened by
// ResManager::openForWrite, so only paths that pass ResManager::isWritablePath
// are written. Names are expanded like script file names ("~/", "./") first.
//
// An object is idle, holds a read text, or holds an open write stream; every
// open closes the previous state, and so does deletion. Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "core/fileStream.h"

#include <memory>

class FileObject : public SimObject
{
public:
   typedef SimObject Parent;

   FileObject() = default;
   ~FileObject() override;
   DECLARE_CONOBJECT(FileObject);

   // Loads the file whole; false (and idle) when the name cannot be expanded,
   // the file is unknown or cannot be read.
   bool openForRead(const char* fileName);
   // Opens for writing, truncating, or with append at the file's end; false
   // (and idle) when the path is refused or cannot be opened.
   bool openForWrite(const char* fileName, bool append = false);
   // Writes pending bytes, frees the text; the object becomes idle.
   void close();

   // True when every line has been read (also when nothing is open).
   bool isEOF() const { return mCurPos == mBufferSize; }
   // The next line without its terminator; the empty text at the end or when
   // nothing is loaded. The text lives in this object until the next open or
   // close.
   const U8* readLine();
   // Moves the read position on by count bytes, at most to the end (used to
   // step over a byte-order mark).
   void skipBytes(U32 count);
   // Writes the text and CR LF; false (with a console error) when no file is
   // open for writing or the write failed.
   bool writeLine(const U8* line);

private:
   // Script file names expand into a buffer of this size.
   static constexpr U32 ExpandedNameSize = 1024;

   bool beginOpen(const char* fileName, char (&path)[ExpandedNameSize]);
   bool loadWhole(Stream& stream, U32 size, const char* fileName);

   FileStream mStream;                // open only while writing
   std::unique_ptr<U8[]> mFileBuffer; // the read text plus a terminating 0
   U32 mBufferSize = 0;               // bytes of text, without the terminator
   U32 mCurPos = 0;                   // read position, never past mBufferSize
};
