// Helpers for the resource manager and zip tests: a temporary data root that
// becomes the working directory, archives made by the `zip` tool, and zip
// archives written byte by byte from the format's description (so that the
// reader is checked against bytes it did not produce).
#pragma once

#include "../fileTestSupport.h"
#include "core/resManager.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// A fresh data root as the working directory, with a resource manager.
class DataRoot : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_FALSE(mRoot.path().empty());
      mOldDir = std::filesystem::current_path();
      std::filesystem::current_path(mRoot.path());
      ResManager::create();
   }
   void TearDown() override
   {
      ResManager::destroy();
      std::filesystem::current_path(mOldDir);
   }

   // Writes a file below the root, creating its directories.
   void put(const std::string& relative, const std::string& text)
   {
      std::filesystem::path path = mRoot / relative;
      std::filesystem::create_directories(path.parent_path());
      writeFileText(path.string(), text);
   }

   // Runs `zip` quietly in a directory of the root (the root itself by
   // default), with input lines (comments) on its standard input; the
   // arguments go through the shell. True when it succeeded.
   bool zip(const std::string& arguments, const std::string& directory = ".",
            const std::string& input = "")
   {
      std::string command = "cd '" + mRoot.path() + "/" + directory + "' && printf '" + input +
                            "' | zip -q " + arguments + " >/dev/null";
      return std::system(command.c_str()) == 0;
   }

   TempDir mRoot;
   std::filesystem::path mOldDir;
};

// --- zip bytes written by hand -------------------------------------------------------

struct HandMember
{
   std::string name;
   U16 method = 0;    // 0 stored, 8 deflated, others as given
   std::string data;  // the member's bytes as stored in the archive
   U32 uncompressedSize = 0;
   std::string extra;
   std::string comment;
   U16 flags = 0;
};

inline void putU16(std::string& out, U16 v)
{
   out += char(v & 0xFF);
   out += char(v >> 8);
}

inline void putU32(std::string& out, U32 v)
{
   putU16(out, U16(v & 0xFFFF));
   putU16(out, U16(v >> 16));
}

// Raw deflate data (no zlib header) of text, as zip members hold it.
inline std::string rawDeflate(const std::string& text, int level = 9)
{
   z_stream z{};
   deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
   std::string out(deflateBound(&z, uLong(text.size())), '\0');
   z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
   z.avail_in = uInt(text.size());
   z.next_out = reinterpret_cast<Bytef*>(out.data());
   z.avail_out = uInt(out.size());
   deflate(&z, Z_FINISH);
   out.resize(z.total_out);
   deflateEnd(&z);
   return out;
}

inline HandMember storedMember(const std::string& name, const std::string& text)
{
   return {name, 0, text, U32(text.size()), "", "", 0};
}

inline HandMember deflatedMember(const std::string& name, const std::string& text)
{
   return {name, 8, rawDeflate(text), U32(text.size()), "", "", 0};
}

// Local headers with data, then the central directory, then the end record,
// each field little-endian at the offsets the format gives.
inline std::string buildZip(const std::vector<HandMember>& members,
                            const std::string& archiveComment = "")
{
   std::string out, directory;
   for (const HandMember& m : members)
   {
      U32 offset = U32(out.size());
      U32 crc = U32(crc32(0, reinterpret_cast<const Bytef*>(m.data.data()), uInt(m.data.size())));
      putU32(out, 0x04034B50);
      putU16(out, 20);
      putU16(out, m.flags);
      putU16(out, m.method);
      putU16(out, 0); // time
      putU16(out, 0); // date
      putU32(out, crc);
      putU32(out, U32(m.data.size()));
      putU32(out, m.uncompressedSize);
      putU16(out, U16(m.name.size()));
      putU16(out, U16(m.extra.size()));
      out += m.name + m.extra + m.data;

      putU32(directory, 0x02014B50);
      putU16(directory, 20); // made by
      putU16(directory, 20); // needed
      putU16(directory, m.flags);
      putU16(directory, m.method);
      putU16(directory, 0);
      putU16(directory, 0);
      putU32(directory, crc);
      putU32(directory, U32(m.data.size()));
      putU32(directory, m.uncompressedSize);
      putU16(directory, U16(m.name.size()));
      putU16(directory, U16(m.extra.size()));
      putU16(directory, U16(m.comment.size()));
      putU16(directory, 0); // disk
      putU16(directory, 0); // internal attributes
      putU32(directory, 0); // external attributes
      putU32(directory, offset);
      directory += m.name + m.extra + m.comment;
   }
   U32 directoryOffset = U32(out.size());
   out += directory;
   putU32(out, 0x06054B50);
   putU16(out, 0);
   putU16(out, 0);
   putU16(out, U16(members.size()));
   putU16(out, U16(members.size()));
   putU32(out, U32(directory.size()));
   putU32(out, directoryOffset);
   putU16(out, U16(archiveComment.size()));
   out += archiveComment;
   return out;
}

// The byte offsets of the end record's fields, for tests that damage them.
enum EndRecordField : U32
{
   EndTotalRecords = 10,
   EndDirectorySize = 12,
   EndDirectoryOffset = 16,
};

inline void patchU32(std::string& bytes, size_t at, U32 v)
{
   std::string le;
   putU32(le, v);
   bytes.replace(at, 4, le);
}
