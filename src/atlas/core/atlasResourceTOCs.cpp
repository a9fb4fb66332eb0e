// The geometry TOC's own body and chunk fields, and the TOC type registry.
#include "atlas/core/atlasResourceTOCs.h"

#include "console/console.h"
#include "core/stream.h"
#include "platform/platformString.h"

// Must consume exactly what writeBodyPrefix writes, as the common fields are read straight after
// it.
bool AtlasResourceGeomTOC::readBodyPrefix(Stream& stream)
{
   return stream.read(&mDecimationGoal);
}

bool AtlasResourceGeomTOC::writeBodyPrefix(Stream& stream)
{
   return stream.write(mDecimationGoal);
}

AtlasChunk* AtlasResourceGeomTOC::constructChunk()
{
   // The cast holds because the base creates the stub type's own chunk class. Version and goal are
   // set here, before the chunk is read or generated.
   auto* chunk = static_cast<AtlasGeomChunk*>(AtlasResourceTOC::constructChunk());
   chunk->mFormatVersion = getVersion();
   chunk->mDecimationGoal = mDecimationGoal;
   return chunk;
}

bool AtlasResourceGeomTOC::queueChunkUpdate(AtlasResourceGeomStub* stub)
{
   // Refused before anything is queued, so setChunk returns false without waiting, though the
   // chunk it installed stays in memory.
   if (getVersion() != WrittenVersion)
   {
      Con::errorf("AtlasResourceGeomTOC::queueChunkUpdate - this table was read at version %u; "
                  "chunks are stored at version %u only.",
                  getVersion(), WrittenVersion);
      return false;
   }
   return AtlasResourceTOC::queueChunkUpdate(stub);
}

void AtlasResourceGeomTOC::copyChunkFields(AtlasResourceGeomStub* stub, AtlasGeomChunk* chunk)
{
   // Brings the bounds in the stub's record in line with the chunk being installed.
   stub->mBounds = chunk->mBounds;
}

const char* getTOCTypeName(AtlasTOC* toc)
{
   if (dynamic_cast<AtlasResourceGeomTOC*>(toc))
      return "Geom";
   if (dynamic_cast<AtlasResourceTexTOC*>(toc))
      return "Tex";
   if (dynamic_cast<AtlasResourceConfigTOC*>(toc))
      return "Config";
   return nullptr;
}

AtlasTOC* createResourceTOC(const char* typeName)
{
   // Guards the comparisons below, which return zero on a match. The caller owns the new table,
   // and the names must agree with getTOCTypeName.
   if (!typeName)
      return nullptr;
   if (!strCompareNoCase(typeName, "Geom"))
      return new AtlasResourceGeomTOC;
   if (!strCompareNoCase(typeName, "Tex"))
      return new AtlasResourceTexTOC;
   if (!strCompareNoCase(typeName, "Config"))
      return new AtlasResourceConfigTOC;
   return nullptr;
}
