// The three chunk types the resource TOCs hold, by name: geometry, texture
// and configuration. Each names its sentinels:
//
//   chunk             head        (on disk)  tail        (on disk)  base fields first
//   AtlasGeomChunk    0x68636761  agch       0x74636761  agct       yes
//   AtlasTexChunk     0x48786554  TexH       0x54786554  TexT       no
//   AtlasConfigChunk  0x48676643  CfgH       0x54676643  CfgT       yes
//
// Until a type's payload reader exists its chunks keep their payload as
// opaque bytes (AtlasOpaqueChunk): the container, its streaming and its
// stores work the same whatever the payload is.
#pragma once

#include "atlas/core/atlasChunk.h"
#include "math/mBox.h"

#include <vector>

// A chunk that keeps its payload (after the base fields, where the type has
// them) as bytes. `generate` concatenates the four children's bytes (cut at
// what a frame can hold), `generateCopy` copies the bytes.
class AtlasOpaqueChunk : public AtlasChunk
{
public:
   AtlasOpaqueChunk(U32 head, U32 tail, bool hasBaseFields)
       : mHead(head), mTail(tail), mHasBaseFields(hasBaseFields)
   {
   }

   bool write(Stream& stream) override;
   bool read(Stream& stream) override;
   void generate(AtlasChunk* children[4]) override;
   U32 getHeadSentinel() override { return mHead; }
   U32 getTailSentinel() override { return mTail; }

   std::vector<U8> mBytes; // the payload after the base fields

protected:
   // A chunk of the same type, empty; the caller owns it.
   virtual AtlasOpaqueChunk* makeEmpty() const = 0;
   AtlasChunk* copyBytes() const;

private:
   U32 mHead;
   U32 mTail;
   bool mHasBaseFields;
};

class AtlasOpaqueGeomChunk : public AtlasOpaqueChunk
{
public:
   AtlasOpaqueGeomChunk() : AtlasOpaqueChunk(0x68636761, 0x74636761, true) {}
   AtlasChunk* generateCopy(S32) override { return copyBytes(); }
   // Copied into the stub when the chunk is installed.
   Box3F mBounds{-100.0f, -100.0f, -100.0f, 100.0f, 100.0f, 100.0f};

protected:
   AtlasOpaqueChunk* makeEmpty() const override { return new AtlasOpaqueGeomChunk; }
};

class AtlasOpaqueTexChunk : public AtlasOpaqueChunk
{
public:
   AtlasOpaqueTexChunk() : AtlasOpaqueChunk(0x48786554, 0x54786554, false) {}
   AtlasChunk* generateCopy(S32) override { return copyBytes(); }

protected:
   AtlasOpaqueChunk* makeEmpty() const override { return new AtlasOpaqueTexChunk; }
};

// Configuration chunks are not a quadtree (generate raises an assertion)
// and make no copies.
class AtlasOpaqueConfigChunk : public AtlasOpaqueChunk
{
public:
   AtlasOpaqueConfigChunk() : AtlasOpaqueChunk(0x48676643, 0x54676643, true) {}
   void generate(AtlasChunk* children[4]) override;

protected:
   AtlasOpaqueChunk* makeEmpty() const override { return new AtlasOpaqueConfigChunk; }
};

using AtlasGeomChunk = AtlasOpaqueGeomChunk;
using AtlasTexChunk = AtlasOpaqueTexChunk;
using AtlasConfigChunk = AtlasOpaqueConfigChunk;
