// Real chunks that carry a short text, so that the tests of the container
// (framing, stores, streaming, threads) can tell what a stub holds. They are
// made as tools/makeAtlasPayloads.py's text payloads are:
//   geometry       one vertex per character, its position's x the
//                  character's code; no triangles
//   texture        a PNG one pixel high, one pixel per character, red the
//                  character's code
//   configuration  the entry "text"
#pragma once

#include "atlas/core/atlasChunkTypes.h"
#include "gfx/bitmap/gBitmap.h"

#include <memory>
#include <string>

inline void putText(AtlasGeomChunk& chunk, const std::string& text)
{
   chunk.mIndex.clear();
   chunk.mVert.assign(text.size(), AtlasGeomChunk::Vertex{});
   for (size_t i = 0; i < text.size(); ++i)
   {
      chunk.mVert[i].point.set(F32(U8(text[i])), 0, 0);
      chunk.mVert[i].normal.set(0, 0, 1);
   }
}

inline void putText(AtlasTexChunk& chunk, const std::string& text)
{
   chunk.mFormat = AtlasTexChunk::FormatPNG;
   chunk.mBitmap = std::make_unique<GBitmap>(U32(text.size()), 1u);
   U8* bits = chunk.mBitmap->getWritableBits();
   for (size_t i = 0; i < text.size(); ++i)
   {
      bits[3 * i] = U8(text[i]);
      bits[3 * i + 1] = bits[3 * i + 2] = 0;
   }
}

inline void putText(AtlasConfigChunk& chunk, const std::string& text)
{
   chunk.setEntry("text", text.c_str());
}

inline std::string chunkText(const AtlasGeomChunk& chunk)
{
   std::string text;
   for (const AtlasGeomChunk::Vertex& v : chunk.mVert)
      text += char(U8(v.point.x));
   return text;
}

inline std::string chunkText(const AtlasTexChunk& chunk)
{
   std::string text;
   if (!chunk.mBitmap)
      return "<no bitmap>";
   const U32 step = chunk.mBitmap->getBytesPerPixel();
   for (U32 x = 0; x < chunk.mBitmap->getWidth(); ++x)
      text += char(chunk.mBitmap->getBits()[x * step]);
   return text;
}

inline std::string chunkText(const AtlasConfigChunk& chunk)
{
   const char* value = nullptr;
   return chunk.getEntry("text", value) ? std::string(value) : std::string("<no text>");
}

// A new chunk of the TOC's type carrying text; the caller owns it.
template <typename TOC>
typename TOC::ChunkType* textChunk(TOC* toc, const std::string& text)
{
   auto* chunk = static_cast<typename TOC::ChunkType*>(toc->constructChunk());
   putText(*chunk, text);
   return chunk;
}
