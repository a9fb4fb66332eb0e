// Chunk files (".chunk"): trees of four-character-coded chunk objects.
//
// File: | magic "TCHK" U32 | file version U32 (2) | root chunk |
// Chunk, recursively:
//   | header length H U8 | header, H bytes of bit stream | data, D bytes | children |
// Header fields, in bit-stream order: version (compressed U32), data size D
// (compressed U32), the code as a bit-stream string of at most 4 characters,
// child count (compressed U32), CRC-32 of the data bytes (4 bytes, engine CRC
// from all bits set; passed on, never verified).
//
// Compressed U32, least significant bit first:
//   1                 -> 0
//   0 1 <4 bits>      -> 1..15
//   0 0 1 <8 bits>    -> up to 255
//   0 0 0 1 <16 bits> -> up to 65535
//   0 0 0 0 1 <24>    -> up to 16777215
//   0 0 0 0 0 <31>    -> anything larger (the top bit is lost)
//
// A code is a U32 whose bytes, lowest first, are its four characters.
//
// Loaded roots join the simulation's "ChunkFileGroup"; a chunk whose code has
// no class, or whose version is newer than its class's, loads as an
// UnknownChunk that keeps its bytes and writes them back as it read them.
// Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "console/simObjects/simSet.h"
#include "core/resManager.h"

#include <vector>

class BitStream;

// The plain chunk: a group of child chunks with no data of its own.
class SimChunk : public SimGroup
{
public:
   typedef SimGroup Parent;
   DECLARE_CONOBJECT(SimChunk);

   virtual U32 getChunkCode() const;
   virtual U32 getChunkVersion() const;
   // Reads the chunk's own data (dataSize bytes) from stream.
   virtual void readChunk(BitStream& stream, U32 dataSize, U32 version, U32 crc, U32 code);
   // Writes the chunk's own data.
   virtual void writeChunk(BitStream& stream);
   // The code as text (up to its first zero byte), interned case-sensitively.
   StringTableEntry getChunkCodeText() const;

   // An instance of the first mapped class of that code, or an UnknownChunk
   // (with an error) when no class has it.
   static SimChunk* createChunkFromCode(U32 code);
};

// A chunk holding one text, the field "textData".
class TextChunk : public SimChunk
{
public:
   typedef SimChunk Parent;
   DECLARE_CONOBJECT(TextChunk);
   static void registerFields();

   U32 getChunkCode() const override;
   U32 getChunkVersion() const override { return 2; }
   // Version 2: | length U32 | long string (U32 length, bytes) |; version 1: a
   // bit-stream string. Other versions read nothing.
   void readChunk(BitStream& stream, U32 dataSize, U32 version, U32 crc, U32 code) override;
   void writeChunk(BitStream& stream) override;

   StringTableEntry mTextData = nullptr;
};

// A chunk no class reads: its bytes, code, version, CRC and size as read, so
// that saving it again writes the same chunk.
class UnknownChunk : public SimChunk
{
public:
   typedef SimChunk Parent;
   DECLARE_CONOBJECT(UnknownChunk);

   U32 getChunkCode() const override { return mCode; }
   U32 getChunkVersion() const override { return mVersion; }
   void readChunk(BitStream& stream, U32 dataSize, U32 version, U32 crc, U32 code) override;
   void writeChunk(BitStream& stream) override;

   virtual U32 getCode() const { return mCode; }
   virtual U32 getVersion() const { return mVersion; }
   virtual U32 getCrc() const { return mCrc; }
   virtual U32 getDataSize() const { return mDataSize; }
   const std::vector<U8>& getData() const { return mData; }

private:
   std::vector<U8> mData;
   U32 mCode = 0;
   U32 mVersion = 0;
   U32 mCrc = 0;
   U32 mDataSize = 0;
};

// The ".chunk" resource: the root of the tree it loaded (cleared when the
// root is deleted).
class ChunkFile : public ResourceInstance
{
public:
   static constexpr U32 Magic = 0x4B484354; // "TCHK"
   static constexpr U32 FileVersion = 2;
   // Chunks nested deeper than this are refused as corrupt.
   static constexpr U32 MaxDepth = 256;

   // Reads a whole file; false (with an error, nothing left behind) when it
   // is not a chunk file of this version or is cut short.
   bool load(Stream& stream);
   // Writes the tree of root to path (below the working directory).
   bool save(const char* path);

   SimObjectPtr<SimChunk> root;

private:
   SimChunk* loadInner(Stream& stream, U32 depth);
   bool saveInner(Stream& stream, SimChunk* chunk);
};

// The compressed U32 of the chunk headers.
void writeCompressedU32(BitStream& stream, U32 value);
U32 readCompressedU32(BitStream& stream);

// Maps chunk codes to their classes and registers ".chunk" (game start-up).
void initChunkMappings();
