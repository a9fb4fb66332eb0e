// The console commands that assemble a playable terrain file out of files
// that each hold one kind of data (geometry, texture, opacity, light map)
// and write the "schema" configuration the clip-map renderer reads, and the
// command that re-encodes a texture TOC in another image format.
#include "atlas/core/atlasFile.h"
#include "atlas/core/atlasResourceTOCs.h"
#include "atlas/resource/atlasConfigChunk.h"
#include "atlas/resource/atlasTexChunk.h"
#include "console/console.h"
#include "console/consoleObject.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A new TOC shaped like source (its stubs, no chunk copied yet), added to file.
template <class TOC> TOC* addCopyOf(AtlasFile& file, TOC* source)
{
   // The new TOC starts without chunks; the calling command fills it later with copyChunksToTOC,
   // once the output file exists and its threads run. The source is only read for its shape here,
   // so it must stay loaded until that copy is done.
   auto* toc = new TOC;
   toc->initFromTOC(source);
   file.addTOC(toc);
   return toc;
}

AtlasResourceConfigTOC* addSchemaTOC(AtlasFile& file)
{
   // The schema is a single chunk, so the smallest tree is enough: storeSchema afterwards looks
   // for it in stub 0. Like the copied TOCs, this one has to be added before the command calls
   // createNew.
   auto* config = new AtlasResourceConfigTOC;
   config->initialize(1);
   file.addTOC(config);
   return config;
}

// Stores the chunk as "schema"; the TOC takes it over, or it is deleted.
bool storeSchema(AtlasResourceConfigTOC* config, AtlasConfigChunk* chunk)
{
   // The caller gives up the chunk whatever the result, so it must not delete or use it after this
   // call. On failure the stub count is tested first, which keeps getStub(0u) from being asked of
   // an empty table; the chunk is then deleted only if stub 0 does not hold it, since deleting one
   // the slot holds would leave the slot with a dangling pointer.
   if (config->addConfig("schema", chunk))
      return true;
   // A chunk that no slot took is still the caller's; one the store failed
   // on belongs to the slot.
   if (!config->getStubCount() || config->getStub(0u)->mChunk != chunk)
      delete chunk;
   return false;
}

bool isPowerOfTwo(S32 value)
{
   // A power of two has one bit set, and subtracting 1 clears it and sets those below: 1024 & 1023
   // is 0, while 1000 & 999 is 992. The test for a positive value comes first because 0 would pass
   // the bit test, and because value - 1 would overflow for the lowest S32.
   return value > 0 && (value & (value - 1)) == 0;
}
} // namespace

// Builds the output in a fixed order: open the three inputs, register empty copies of their TOCs
// plus a config TOC, create the file, start its threads, copy the chunks, then store the schema.
// Each step that fails reports and returns false, and the unique_ptr then destroys the output
// object.
ConsoleFunction(
    atlasGenerateBlenderTerrain, bool, 5, 20,
    "(outFile, geometryFile, opacityFile, lightmapFile, virtualTexSize, sourceImage...)")
{
   // argc counts the command name, so the registered minimum of 5 lets through a call that ends at
   // the lightmap file. With 6, argv[5] is the texture size and the list of source images is
   // empty.
   if (argc < 6)
   {
      Con::errorf(
          "atlasGenerateBlenderTerrain - usage: atlasGenerateBlenderTerrain(outFile, geometryFile, "
          "opacityFile, lightmapFile, virtualTexSize, sourceImage...); the virtual texture size is "
          "missing.");
      return false;
   }
   const char* outFile = argv[1];
   Con::printf("atlasGenerateBlenderTerrain - Getting ready to produce blender terrain...");
   const char* const roles[3] = {"geometry", "opacity data", "lightmap data"};
   // These handles are held until the command returns, because sourceGeom and sourceTex point into
   // the loaded files and are used up to the last chunk copy.
   Resource<AtlasFile> inputs[3];
   for (int i = 0; i < 3; ++i)
   {
      Con::printf("   o Opening '%s' for %s...", argv[2 + i], roles[i]);
      inputs[i] = AtlasFile::load(argv[2 + i]);
      if (!inputs[i])
      {
         Con::errorf("atlasGenerateBlenderTerrain - unable to open '%s' for input!", argv[2 + i]);
         return false;
      }
   }

   Con::printf("   o Copying TOCs...");
   auto file = std::make_unique<AtlasFile>();
   AtlasResourceGeomTOC* sourceGeom = nullptr;
   if (!inputs[0]->getGeomTOC(0, sourceGeom))
   {
      Con::errorf("atlasGenerateBlenderTerrain - inGeometryFile does not have a Geometry TOC.");
      return false;
   }
   AtlasResourceGeomTOC* geom = addCopyOf(*file, sourceGeom);
   AtlasResourceTexTOC* sourceTex[2] = {nullptr, nullptr};
   const char* const missingTex[2] = {
       "atlasGenerateBlenderTerrain - inOpacityFile does not have a Texture TOC.",
       "atlasGenerateBlenderTerrain - inLightmapFile does not have a Texture TOC."};
   AtlasResourceTexTOC* tex[2];
   // The order matters: opacity is added first and becomes texture TOC 0, the light map becomes 1.
   // The schema's opacityMapSlot and shadowMapSlot below name these same positions, so swapping
   // the inputs here means swapping the slots too.
   for (int i = 0; i < 2; ++i)
   {
      if (!inputs[1 + i]->getTexTOC(0, sourceTex[i]))
      {
         Con::errorf("%s", missingTex[i]);
         return false;
      }
      tex[i] = addCopyOf(*file, sourceTex[i]);
   }

   Con::printf("   o Generating config TOC...");
   AtlasResourceConfigTOC* config = addSchemaTOC(*file);
   Con::printf("   o Outputting new .atlas file headers...");
   if (!file->createNew(outFile))
   {
      Con::errorf("atlasGenerateBlenderTerrain - unable to open '%s' for output!", outFile);
      return false;
   }
   Con::printf("   o Starting loader threads...");
   file->startLoaderThreads();

   Con::printf("   o Copying geometry chunks...");
   bool copied = sourceGeom->copyChunksToTOC(geom, -1);
   Con::printf("   o Copying opacity map chunks...");
   // The copy stands left of && so that it runs even when an earlier one failed; copied still ends
   // up false if one of the three did.
   copied = sourceTex[0]->copyChunksToTOC(tex[0], -1) && copied;
   Con::printf("   o Copying lightmap chunks...");
   copied = sourceTex[1]->copyChunksToTOC(tex[1], -1) && copied;
   if (!copied)
   {
      // Returning destroys file, so the writes already queued by the copies are waited for first.
      file->waitForPendingWrites();
      Con::errorf("atlasGenerateBlenderTerrain - not every chunk could be copied into '%s'",
                  outFile);
      return false;
   }

   Con::printf("   o Generating config chunks...");
   // Held by a unique_ptr so that the return on a bad texture size frees it; release() later hands
   // it to storeSchema.
   auto schema = std::make_unique<AtlasConfigChunk>();
   schema->setEntry("type", "blender");
   schema->setEntry("opacityMapSlot", "0");
   schema->setEntry("shadowMapSlot", "1");

   const S32 virtualTexSize = strToInt(argv[5]);
   if (!isPowerOfTwo(virtualTexSize))
   {
      // Finds the powers of two around the rejected size. For 1000, frexp gives exponent 10, so
      // below is 9 and the message offers 512 and 1024. Zero gives exponent 0, clamped to offer 1
      // and 2. Near the top of the range below stops at 30, and the upper value is computed in 64
      // bits and capped at S32_MAX, as 2^31 does not fit.
      int exponent = 0;
      std::frexp(std::fabs(F32(virtualTexSize)), &exponent);
      const S32 below = std::clamp(exponent - 1, 0, 30);
      Con::errorf("Virtual texture size specified was not a power of 2. Did you mean %d or %d?",
                  1 << below, S32(std::min<S64>(S64(1) << (below + 1), S32_MAX)));
      Con::errorf("ABORTED!");
      return false;
   }
   // The argument's own text is stored, not the parsed number.
   schema->setEntry("virtualTexSize", argv[5]);
   Con::printf("      - Virtual texture size is %d", virtualTexSize);

   // Empty source arguments are left out; the rest keep their order.
   std::vector<const char*> sources;
   // Numbering follows the kept arguments, not their positions: "a", "", "b" gives
   // sourceImageCount 2 with sourceImage0 "a" and sourceImage1 "b", leaving no gap in the keys.
   for (S32 i = 6; i < argc; ++i)
      if (argv[i][0])
         sources.push_back(argv[i]);
   Con::printf("      - Found %d source images specified.", S32(sources.size()));
   schema->setEntry("sourceImageCount", std::to_string(sources.size()).c_str());
   for (size_t i = 0; i < sources.size(); ++i)
   {
      Con::printf("         * Source #%d = '%s'", S32(i), sources[i]);
      schema->setEntry(("sourceImage" + std::to_string(i)).c_str(), sources[i]);
   }
   if (!storeSchema(config, schema.release()))
      return false;
   file->waitForPendingWrites();
   Con::printf("   o Done!");
   return true;
}

// Takes the same route as the blender command with one texture TOC, which is therefore slot 0 in
// the schema. Here the schema is stored before the chunks are copied.
ConsoleFunction(atlasGenerateUniqueTerrain, bool, 4, 4, "(outFile, geometryFile, textureFile)")
{
   const char* outFile = argv[1];
   const char* geometryFile = argv[2];
   const char* textureFile = argv[3];
   Con::printf(
       "atlasGenerateUniqueTerrain - getting ready to generate a terrain with a unique schema...");
   Con::printf("   o Opening '%s' for geometry...", geometryFile);
   Resource<AtlasFile> geometryInput = AtlasFile::load(geometryFile);
   if (!geometryInput)
   {
      Con::errorf("atlasGenerateUniqueTerrain - unable to open '%s' for input!", geometryFile);
      return false;
   }
   Con::printf("   o Opening '%s' for texture data...", textureFile);
   Resource<AtlasFile> textureInput = AtlasFile::load(textureFile);
   if (!textureInput)
   {
      Con::errorf("atlasGenerateUniqueTerrain - unable to open '%s' for input!", textureFile);
      return false;
   }
   Con::printf("   o Locating geometry TOC...");
   AtlasResourceGeomTOC* sourceGeom = nullptr;
   if (!geometryInput->getGeomTOC(0, sourceGeom))
   {
      Con::errorf("atlasGenerateUniqueTerrain - unable to find geometry data in '%s'",
                  geometryFile);
      return false;
   }
   Con::printf("   o Locating texture TOC...");
   AtlasResourceTexTOC* sourceTex = nullptr;
   if (!textureInput->getTexTOC(0, sourceTex))
   {
      Con::errorf("atlasGenerateUniqueTerrain - unable to find texture data in '%s'", textureFile);
      return false;
   }

   auto file = std::make_unique<AtlasFile>();
   Con::printf("   o Copying & registering geometry TOC...");
   AtlasResourceGeomTOC* geom = addCopyOf(*file, sourceGeom);
   Con::printf("   o Copying & registering texture TOC...");
   AtlasResourceTexTOC* tex = addCopyOf(*file, sourceTex);
   Con::printf("   o Registering config TOC...");
   AtlasResourceConfigTOC* config = addSchemaTOC(*file);
   Con::printf("   o Creating atlas file '%s'...", outFile);
   if (!file->createNew(outFile))
   {
      Con::errorf("atlasGenerateUniqueTerrain - unable to output atlas file '%s'", outFile);
      return false;
   }
   Con::printf("   o Preparing for Atlas IO...");
   file->startLoaderThreads();

   Con::printf("   o Generating texture schema configuration chunk...");
   auto* schema = new AtlasConfigChunk;
   schema->setEntry("type", "unique");
   schema->setEntry("textureSlot", "0");
   if (!storeSchema(config, schema))
      return false;
   Con::printf("   o Copying geometry chunks...");
   // Both results are kept in their own variables so that the texture copy runs, and the writes
   // are waited for, whether or not the geometry copy succeeded.
   const bool geomCopied = sourceGeom->copyChunksToTOC(geom, -1);
   Con::printf("   o Copying texture chunks...");
   const bool texCopied = sourceTex->copyChunksToTOC(tex, -1);
   file->waitForPendingWrites();
   if (!geomCopied || !texCopied)
   {
      Con::errorf("atlasGenerateUniqueTerrain - not every chunk could be copied into '%s'",
                  outFile);
      return false;
   }
   Con::printf("   o Done!");
   return true;
}

// Copies the first texture TOC of a file into a new file that holds nothing else, passing the
// format to the chunk copy. The other TOCs of the input are not carried over.
ConsoleFunction(atlasConvertTextureTOC, bool, 4, 4, "(inFile, outFile, formatId)")
{
   const char* inFile = argv[1];
   const char* outFile = argv[2];
   const S32 format = strToInt(argv[3]);
   // The accepted range is -1 to 2, and it is checked before a file is opened, so a bad id leaves
   // the output path untouched.
   if (format < -1 || format > AtlasTexChunk::FormatDDS)
   {
      Con::errorf(
          "atlasConvertTextureTOC - unknown format id %d (use -1 to keep the format, 0 JPEG, "
          "1 PNG, 2 DDS).",
          format);
      return false;
   }
   Con::printf("atlasConvertTextureTOC - Opening input atlas file '%s'...", inFile);
   Resource<AtlasFile> input = AtlasFile::load(inFile);
   if (!input)
   {
      Con::errorf("atlasConvertTextureTOC - cannot open atlas file '%s'!", inFile);
      return false;
   }
   Con::printf("atlasConvertTextureTOC - Locating texture TOC...");
   AtlasResourceTexTOC* source = nullptr;
   if (!input->getTexTOC(0, source))
   {
      Con::errorf("atlasConvertTextureTOC - cannot load texture TOC from atlas file '%s'!", inFile);
      return false;
   }
   Con::printf("atlasConvertTextureTOC - Allocating new AtlasFile...");
   auto file = std::make_unique<AtlasFile>();
   Con::printf("atlasConvertTextureTOC - Copying texture TOC...");
   AtlasResourceTexTOC* tex = addCopyOf(*file, source);
   Con::printf("atlasConvertTextureTOC - Creating new atlas file '%s'...", outFile);
   if (!file->createNew(outFile))
   {
      Con::errorf("atlasConvertTextureTOC - cannot create new atlas file '%s'!", outFile);
      return false;
   }
   Con::printf("atlasConvertTextureTOC - Starting threaded IO...");
   file->startLoaderThreads();
   Con::printf("atlasConvertTextureTOC - Copying & reformatting texture chunks...");
   const bool copied = source->copyChunksToTOC(tex, format);
   // Comes before the test of copied so that success and failure alike let the queued writes
   // finish before file is destroyed.
   file->waitForPendingWrites();
   if (!copied)
   {
      Con::errorf("atlasConvertTextureTOC - not every chunk could be converted into '%s'!",
                  outFile);
      return false;
   }
   Con::printf("atlasConvertTextureTOC - Done!");
   return true;
}

ConsoleFunction(atlasDumpFileInfo, void, 3, 3, "(unused, unused)")
{
   Con::printf("atlasDumpFileInfo - not implemented yet");
}
