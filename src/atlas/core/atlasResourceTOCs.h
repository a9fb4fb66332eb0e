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

   bool mAllConfigsLoaded = false;
};

// "Geom", "Tex" or "Config" for a resource TOC, null for any other TOC.
const char* getTOCTypeName(AtlasTOC* toc);
// A new empty TOC of that type name (any case), null for another name.
AtlasTOC* createResourceTOC(const char* typeName);
