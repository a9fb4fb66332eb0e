/*
 * Loads and saves trees of chunk objects, parent before children, and offers both to scripts.
 * Loading reads a header, picks a class by its code from the mapping table, hands it the data
 * bytes, registers the object and then recurses for the announced number of children. Saving runs
 * the same path backwards through two process-wide scratch streams, so a chunk must be written to
 * the file before the next one is begun. initChunkMappings has to run before the first load, since
 * codes find no class until it has filled the table.
 */
#include "core/chunkFile.h"

#include "console/consoleObject.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "core/bitStream.h"
#include "core/crc.h"
#include "core/fileStream.h"
#include "core/stringTable.h"

#include <algorithm>
#include <cstring>
#include <memory>

IMPLEMENT_CONOBJECT(SimChunk);
IMPLEMENT_CONOBJECT(TextChunk);
IMPLEMENT_CONOBJECT(UnknownChunk);

namespace
{
constexpr U32 kSimChunkCode = 0x4B484353;  // "SCHK"
constexpr U32 kTextChunkCode = 0x54584554; // "TEXT"

struct ChunkMapping
{
   U32 code;
   AbstractClassRep* rep;
};
// A function-local static is built on first use, so the table does not depend on the order in
// which source files initialize their globals. Order matters: lookup takes the first entry with a
// matching code.
Vector<ChunkMapping>& chunkMappings()
{
   static Vector<ChunkMapping> mappings;
   return mappings;
}

// The shared scratch streams of saving: one for a chunk's data, one for its
// header. They live for the whole process.
InfiniteBitStream& dataStream()
{
   static InfiniteBitStream stream;
   return stream;
}
InfiniteBitStream& headerStream()
{
   static InfiniteBitStream stream;
   return stream;
}

// The code from its text: the first four bytes, lowest first; missing ones 0.
U32 codeFromText(const char* text)
{
   // "TEXT" gives 0x54 | 0x45 << 8 | 0x58 << 16 | 0x54 << 24 = 0x54584554, which is
   // kTextChunkCode. The U8 cast keeps a character above 127 from being sign-extended over the
   // other bytes.
   U32 code = 0;
   for (U32 i = 0; i < 4 && text[i]; ++i)
      code |= U32(U8(text[i])) << (8 * i);
   return code;
}

struct ChunkHeader
{
   U32 version = 0;
   U32 dataSize = 0;
   // Zero-filled, so a code of four characters copied in without its terminator still ends
   // properly. readString is given no size, so the array has to stay large enough for the longest
   // string it can decode.
   char codeText[256] = {};
   U32 childCount = 0;
   U32 crc = 0;
};

void writeHeader(BitStream& stream, const ChunkHeader& header)
{
   writeCompressedU32(stream, header.version);
   writeCompressedU32(stream, header.dataSize);
   stream.writeString(header.codeText, 4);
   writeCompressedU32(stream, header.childCount);
   U8 crc[4];
   // The CRC goes out byte by byte, lowest first, so the file does not depend on the machine's
   // byte order; readHeader puts it together the same way.
   for (U32 i = 0; i < 4; ++i)
      crc[i] = U8(header.crc >> (8 * i));
   stream.writeBytes(4, crc);
}

// False when the header bytes end before its last field.
bool readHeader(Stream& stream, ChunkHeader* header)
{
   // The length is a single byte, so it cannot exceed the 255 bytes of the buffer.
   U8 length = 0;
   U8 bytes[255];
   if (!stream.read(&length) || !stream.readBytes(length, bytes))
      return false;
   BitStream bits(bytes, length);
   header->version = readCompressedU32(bits);
   header->dataSize = readCompressedU32(bits);
   bits.readString(header->codeText);
   header->childCount = readCompressedU32(bits);
   U8 crc[4] = {};
   bits.readBytes(4, crc);
   header->crc = U32(crc[0]) | U32(crc[1]) << 8 | U32(crc[2]) << 16 | U32(crc[3]) << 24;
   // The fields are read without checks in between; one test at the end covers an overrun in any
   // of them.
   return !bits.hasError();
}

// Writes header and data bytes to the file and resets both scratch streams.
bool emitChunk(Stream& file, InfiniteBitStream& header, InfiniteBitStream& data)
{
   // The length must fit one byte. It does because the header is three compressed numbers, a code
   // of at most four characters and four CRC bytes.
   U8 headerLength = U8(header.getPosition());
   bool written = file.write(headerLength) && file.writeBytes(headerLength, header.getBuffer()) &&
                  file.writeBytes(data.getPosition(), data.getBuffer());
   // Both streams are emptied even after a failed write, so the next chunk never starts behind
   // leftover bytes.
   header.reset();
   data.reset();
   return written;
}

// Deletes a chunk that may or may not have been registered yet.
void discardChunk(SimChunk* chunk)
{
   // A registered object is known to the simulation and has to leave through deleteObject; one
   // that was never registered can simply be deleted.
   if (chunk->isProperlyAdded())
      chunk->deleteObject();
   else
      delete chunk;
}
} // namespace

// --- compressed U32 ---------------------------------------------------------------------

void writeCompressedU32(BitStream& stream, U32 value)
{
   // Each flag rules out one range, so the tests must run from small to large and in the same
   // order as in readCompressedU32. For example, 20 is neither 0 nor below 16 but is below 256:
   // flags 0, 0, 1 and then 8 bits, 11 bits in all.
   if (stream.writeFlag(value == 0))
      return;
   if (stream.writeFlag(value < 16))
      return stream.writeInt(S32(value), 4);
   if (stream.writeFlag(value < 256))
      return stream.writeInt(S32(value), 8);
   if (stream.writeFlag(value < 65536))
      return stream.writeRangedU32(value, 0, 65535);
   if (stream.writeFlag(value < 16777216))
      return stream.writeRangedU32(value, 0, 16777215);
   stream.writeRangedU32(value, 0, U32_MAX);
}

U32 readCompressedU32(BitStream& stream)
{
   if (stream.readFlag())
      return 0;
   if (stream.readFlag())
      return U32(stream.readInt(4));
   if (stream.readFlag())
      return U32(stream.readInt(8));
   if (stream.readFlag())
      return stream.readRangedU32(0, 65535);
   if (stream.readFlag())
      return stream.readRangedU32(0, 16777215);
   return stream.readRangedU32(0, U32_MAX);
}

// --- SimChunk -----------------------------------------------------------------------------

U32 SimChunk::getChunkCode() const
{
   return kSimChunkCode;
}

U32 SimChunk::getChunkVersion() const
{
   return 1;
}

// Leaving data unread does no harm: loadInner has already taken the chunk's bytes from the file,
// so the children are still found at the right place.
void SimChunk::readChunk(BitStream&, U32, U32, U32, U32) {}

void SimChunk::writeChunk(BitStream&) {}

StringTableEntry SimChunk::getChunkCodeText() const
{
   // The virtual call makes this work for derived classes too. The fifth byte stays zero and ends
   // the text; 0x4B484353 yields 53, 43, 48, 4B in hex, which is "SCHK".
   U32 code = getChunkCode();
   char text[5] = {};
   for (U32 i = 0; i < 4; ++i)
      text[i] = char(code >> (8 * i));
   return StringTable::insert(text, true);
}

// The result is never null and is not registered yet, so the caller owns it and must register or
// delete it.
SimChunk* SimChunk::createChunkFromCode(U32 code)
{
   for (const ChunkMapping& mapping : chunkMappings())
      if (mapping.code == code)
         if (SimChunk* chunk = dynamic_cast<SimChunk*>(mapping.rep->createInstance()))
            return chunk;
   Con::errorf("SimChunk::createChunkFromFourCC - encountered unknown fourCC '%c%c%c%c'",
               char(code >> 24), char(code >> 16), char(code >> 8), char(code));
   return new UnknownChunk;
}

// --- TextChunk ----------------------------------------------------------------------------

void TextChunk::registerFields()
{
   Parent::registerFields();
   addField("textData", TypeString, Offset(mTextData, TextChunk));
}

U32 TextChunk::getChunkCode() const
{
   return kTextChunkCode;
}

void TextChunk::readChunk(BitStream& stream, U32 dataSize, U32 version, U32, U32)
{
   // Version 1 files stay readable, although saving writes the version 2 layout because
   // getChunkVersion returns 2.
   if (version == 1)
   {
      mTextData = stream.readInternedString(false);
      return;
   }
   if (version != 2)
      return;
   U32 length = 0;
   if (!stream.read(&length))
      return;
   // The text cannot be longer than the data it comes from.
   U32 maxLength = std::min(length, dataSize);
   // One extra byte for the terminator. If the read fails, mTextData keeps its former value.
   std::unique_ptr<char[]> text(new char[maxLength + 1]);
   if (stream.readLongString(maxLength, text.get()))
      mTextData = StringTable::insert(text.get(), false);
}

void TextChunk::writeChunk(BitStream& stream)
{
   // A field that was never set is written as an empty text. The length is stored twice, once here
   // and once inside the long string, so "abc" takes 4 + 4 + 3 = 11 bytes.
   const char* text = mTextData ? mTextData : "";
   U32 length = U32(std::strlen(text));
   stream.write(length);
   stream.writeLongString(length, text);
}

// --- UnknownChunk -------------------------------------------------------------------------

void UnknownChunk::readChunk(BitStream& stream, U32 dataSize, U32 version, U32 crc, U32 code)
{
   // Bytes that cannot be read in full are dropped altogether, and mDataSize is taken from the
   // vector afterwards so that the two agree.
   mData.assign(dataSize, 0);
   if (dataSize && !stream.readBytes(dataSize, mData.data()))
      mData.clear();
   mDataSize = U32(mData.size());
   mVersion = version;
   mCrc = crc;
   mCode = code;
}

void UnknownChunk::writeChunk(BitStream& stream)
{
   if (!mData.empty())
      stream.writeBytes(U32(mData.size()), mData.data());
}

// --- ChunkFile ----------------------------------------------------------------------------

bool ChunkFile::load(Stream& stream)
{
   U32 magic = 0, version = 0;
   // A stream too short for both words is reported like a wrong magic number.
   if (!stream.read(&magic) || !stream.read(&version) || magic != Magic)
   {
      Con::errorf("ChunkFile::load - unexpected header value!");
      return false;
   }
   if (version != FileVersion)
   {
      Con::errorf(version < FileVersion
                      ? "ChunkFile::load - encountered file header version from the past!"
                      : "ChunkFile::load - encountered file header version from the future!");
      return false;
   }
   SimChunk* chunk = loadInner(stream, 0);
   if (!chunk)
   {
      Con::errorf("ChunkFile::load - the chunk tree is cut short or corrupt.");
      return false;
   }
   // Set only once the whole tree has loaded, so a failed load leaves root as it was. Without a
   // "ChunkFileGroup" the tree still loads but joins no group.
   root = chunk;
   if (SimGroup* group = dynamic_cast<SimGroup*>(Sim::getStandardObject("ChunkFileGroup")))
      group->addObject(chunk);
   return true;
}

SimChunk* ChunkFile::loadInner(Stream& stream, U32 depth)
{
   ChunkHeader header;
   // The depth limit bounds the recursion on nested files. The size check after it comes before
   // the data buffer is allocated, so a corrupt size cannot ask for more memory than the stream is
   // long; the std::min there keeps the subtraction from wrapping below zero.
   if (depth >= MaxDepth || !readHeader(stream, &header))
      return nullptr;
   // No chunk's data reaches past the end of its file.
   if (header.dataSize >
       stream.getStreamSize() - std::min(stream.getPosition(), stream.getStreamSize()))
      return nullptr;
   U32 code = codeFromText(header.codeText);
   SimChunk* chunk = SimChunk::createChunkFromCode(code);
   // A fresh UnknownChunk reports version 0, so without the first test any higher file version
   // would replace it with another one and log a second error.
   if (!dynamic_cast<UnknownChunk*>(chunk) && chunk->getChunkVersion() < header.version)
   {
      Con::errorf("ChunkFile::loadInner - found a '%s' chunk with version %d; highest supported "
                  "version is %d. Treating as unknown chunk...",
                  header.codeText, S32(header.version), S32(chunk->getChunkVersion()));
      delete chunk;
      chunk = new UnknownChunk;
   }
   std::vector<U8> data(header.dataSize);
   if (header.dataSize && !stream.readBytes(header.dataSize, data.data()))
   {
      delete chunk;
      return nullptr;
   }
   // The chunk reads from its own copy of exactly dataSize bytes, so a faulty reader cannot move
   // the file position.
   BitStream dataBits(data.data(), S32(data.size()));
   chunk->readChunk(dataBits, header.dataSize, header.version, header.crc, code);
   if (!chunk->registerObject())
   {
      delete chunk;
      return nullptr;
   }
   // Loading or adding children may delete this chunk. The guarded pointer turns null then, which
   // is tested after each child and once more at the end.
   SimObjectPtr<SimChunk> self(chunk);
   for (U32 i = 0; i < header.childCount; ++i)
   {
      SimChunk* child = loadInner(stream, depth + 1);
      if (!child || self.isNull())
      {
         if (child)
            discardChunk(child);
         if (!self.isNull())
            discardChunk(self);
         return nullptr;
      }
      self->addObject(child);
   }
   return self.isNull() ? nullptr : self.getObject();
}

bool ChunkFile::save(const char* path)
{
   InfiniteBitStream& data = dataStream();
   data.reset();
   FileStream file;
   if (!ResManager::get() || !ResManager::get()->openForWrite(file, path, Stream::Write))
   {
      Con::errorf("ChunkFile::save - cannot open '%s' for write.", path);
      return false;
   }
   // The chain stops at the first failure, and a null root makes the save return false.
   bool written = file.write(Magic) && file.write(FileVersion) && root && saveInner(file, root);
   data.reset();
   data.compact();
   headerStream().reset();
   headerStream().compact();
   return written;
}

bool ChunkFile::saveInner(Stream& file, SimChunk* chunk)
{
   InfiniteBitStream& data = dataStream();
   InfiniteBitStream& header = headerStream();
   // The data is written first because the header needs its size and CRC, though the header
   // precedes it in the file.
   data.reset();
   chunk->writeChunk(data);
   header.reset();
   ChunkHeader fields;
   fields.version = chunk->getChunkVersion();
   fields.dataSize = data.getPosition();
   std::strncpy(fields.codeText, chunk->getChunkCodeText(), 4);
   fields.childCount = chunk->size();
   fields.crc = calculateCRC(data.getBuffer(), data.getPosition());
   writeHeader(header, fields);
   if (!emitChunk(file, header, data))
      return false;
   // Members may be of any class; the list is copied so that a member's
   // writer cannot disturb the walk.
   std::vector<SimObjectPtr<SimObject>> members(chunk->begin(), chunk->end());
   for (const SimObjectPtr<SimObject>& member : members)
   {
      // The cast also gives null for a member deleted since the list was copied; it gets a
      // placeholder like a member of a foreign class.
      if (SimChunk* child = dynamic_cast<SimChunk*>(member.getObject()))
      {
         if (!saveInner(file, child))
            return false;
         continue;
      }
      Con::errorf("ChunkFile::saveInner - got unexpected class '%s' as child of object %d!",
                  member ? member->getClassName() : "", S32(chunk->getId()));
      // An empty placeholder keeps the parent's child count right.
      writeHeader(header, ChunkHeader());
      if (!emitChunk(file, header, data))
         return false;
   }
   return true;
}

// --- resource and script functions --------------------------------------------------------

namespace
{
ResourceInstance* constructChunkFile(Stream& stream)
{
   std::unique_ptr<ChunkFile> file(new ChunkFile);
   return file->load(stream) ? file.release() : nullptr;
}
} // namespace

void initChunkMappings()
{
   Con::printf("Initializing chunk mappings...");
   Vector<ChunkMapping>& mappings = chunkMappings();
   mappings.clear();
   AbstractClassRep* chunkRep = AbstractClassRep::findClassRep("SimChunk");
   AbstractClassRep* unknownRep = AbstractClassRep::findClassRep("UnknownChunk");
   for (AbstractClassRep* rep = AbstractClassRep::getClassList(); rep; rep = rep->nextClass)
   {
      // Only chunk classes are made; an unknown chunk has no code of its own.
      if (!chunkRep || !rep->isClass(chunkRep) || rep == unknownRep)
         continue;
      // The code comes from a virtual method, so a throwaway instance is made to ask for it. It is
      // never registered and is destroyed at the end of the pass.
      std::unique_ptr<ConsoleObject> instance(rep->createInstance());
      if (SimChunk* chunk = dynamic_cast<SimChunk*>(instance.get()))
      {
         Con::printf("   o '%s' maps to %s", chunk->getChunkCodeText(), rep->getClassName());
         mappings.push_back({chunk->getChunkCode(), rep});
      }
   }
   if (ResManager::get())
      ResManager::get()->registerExtension(".chunk", constructChunkFile);
}

ConsoleFunction(loadChunkFile, S32, 2, 2, "")
{
   ResourceObject* entry = ResManager::get() ? ResManager::get()->load(argv[1]) : nullptr;
   ChunkFile* file = entry ? dynamic_cast<ChunkFile*>(entry->mInstance) : nullptr;
   // The id is fetched before the resource is unlocked, as the ChunkFile may not be used after
   // that. It is 0 when loading failed or the root has since been deleted.
   S32 id = file && file->root ? S32(file->root->getId()) : 0;
   if (entry)
      ResManager::get()->unlock(entry);
   if (!id)
      Con::errorf("loadChunkFile - failed to open '%s'", argv[1]);
   return id;
}

ConsoleFunction(saveChunkFile, bool, 3, 3, "")
{
   // The cast gives null both for an unknown name and for an object that is not a chunk, so both
   // end in the same error.
   SimChunk* chunk = dynamic_cast<SimChunk*>(Sim::findObject(argv[1]));
   if (!chunk)
   {
      Con::errorf("writeChunkFile - Unable to locate root chunk '%s'", argv[1]);
      return false;
   }
   ChunkFile file;
   file.root = chunk;
   if (!file.save(argv[2]))
   {
      Con::errorf("writeChunkFile - Failed to save '%s' to '%s'", argv[1], argv[2]);
      return false;
   }
   return true;
}
