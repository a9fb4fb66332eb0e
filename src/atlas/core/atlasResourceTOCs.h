// The three resource TOCs and the registry of TOC type names.
//
// Type names in the file header: "Geom", "Tex", "Config", compared without
// regard to case.
#pragma once

#include "atlas/core/atlasResourceTOC.h"

class AtlasResourceGeomTOC : public AtlasResourceTOC<AtlasResourceGeomStub>
{
public:
   AtlasResourceGeomTOC() : AtlasResourceTOC(true) {}

   U32 mDecimationGoal = 1500;      // handed to mesh decimation; stored
   F32 mLODDistanceScale = 50.0f;  // read by the terrain object; not stored

   // A geometry chunk that reads the payload layout of this TOC's version
   // and reduces generated meshes towards its decimation goal.
   AtlasChunk* constructChunk() override;
   // Chunks are written in the current payload layout only, which a table
   // read at an older version would read back in its own: stores into such
   // a table are refused with an error (copyChunksToTOC makes a current one).
   bool queueChunkUpdate(AtlasResourceGeomStub* stub) override;

protected:
   bool readBodyPrefix(Stream& stream) override;
   bool writeBodyPrefix(Stream& stream) override;
   void copyChunkFields(AtlasResourceGeomStub* stub, AtlasGeomChunk* chunk) override;
};

class AtlasResourceTexTOC : public AtlasResourceTOC<AtlasResourceTexStub>
{
public:
   AtlasResourceTexTOC() : AtlasResourceTOC(true) {}
};

class AtlasResourceConfigTOC : public AtlasResourceTOC<AtlasResourceConfigStub>
{
public:
   AtlasResourceConfigTOC() : AtlasResourceTOC(false) {}

   // Configurations by name (atlasConfigTOC.cpp).
   // slotCount empty slots (no chunk, no name).
   void initialize(U32 slotCount);
   // Stores the chunk under the name (its first 127 characters) in the first
   // free slot and waits for the store; the TOC takes the chunk over. False,
   // with an error, when no slot is free (the caller keeps the chunk) or the
   // store failed.
   bool addConfig(const char* name, AtlasConfigChunk* chunk);
   // Loads every named slot once (again with force).
   void loadAll(bool force);
   // The chunk of the first slot whose name equals name ignoring case.
   bool getConfig(const char* name, AtlasConfigChunk*& chunk);

   bool mAllConfigsLoaded = false;
};

// "Geom", "Tex" or "Config" for a resource TOC, null for any other TOC.
const char* getTOCTypeName(AtlasTOC* toc);
// A new empty TOC of that type name (any case), null for another name.
AtlasTOC* createResourceTOC(const char* typeName);
