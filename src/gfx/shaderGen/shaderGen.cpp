/*
 * Builds the text of a vertex and a pixel shader from a set of features, keeps both texts in
 * memory and tries to write them to disk. For each program the features first build their code
 * elements and only then is anything printed, because the structures at the top depend on the
 * members the features asked for. The features are shared objects that hold their latest output,
 * and the elements sit in one global list, so only one shader can be generated at a time. The
 * vertex program must be printed before its elements are deleted to make room for the pixel
 * program.
 */
#include "gfx/shaderGen/shaderGen.h"

#include "console/console.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "gfx/shaderGen/shaderFeature.h"
#include "platform/platformTimer.h"

#include <cstdio>

// --- the feature table -------------------------------------------------------------------------

ShaderFeatureTable& ShaderFeatureTable::get()
{
   // The table is built on first use and kept until the program ends, so every shader works with
   // the same feature objects.
   static ShaderFeatureTable table;
   return table;
}

ShaderFeatureTable::ShaderFeatureTable()
{
   // Each feature is stored under its flag's index, and that index, not the order of these lines,
   // decides when its code is emitted and printed.
   mFeatures[FeatVertLightColor] = new VertLightColor;
   mFeatures[FeatTexAnim] = new TexAnim;
   mFeatures[FeatBaseTex] = new BaseTexFeat;
   mFeatures[FeatDynamicLight] = new DynamicLightingFeature;
   // The dual and mask flags change what DynamicLightingFeature emits, and it tests them itself;
   // these entries fill the flags' own places in the table.
   mFeatures[FeatDynamicLightDual] = new DynamicLightingDummyFeature;
   mFeatures[FeatDynamicLightMask] = new DynamicLightingDummyFeature;
   mFeatures[FeatDynamicLightBackFace] = new DynamicLightingDummyFeature;
   mFeatures[FeatSelfIllumination] = new SelfIlluminationFeature;
   mFeatures[FeatLightmap] = new LightmapFeat;
   mFeatures[FeatLightNormMap] = new LightNormMapFeat;
   mFeatures[FeatBump] = new BumpFeat;
   mFeatures[FeatDetail] = new DetailFeat;
   mFeatures[FeatExposureX2] = new ExposureFeatureX2;
   mFeatures[FeatExposureX4] = new ExposureFeatureX4;
   mFeatures[FeatReflectCube] = new ReflectCubeFeat;
   mFeatures[FeatPixelSpecular] = new PixelSpecular;
   mFeatures[FeatFog] = new FogFeat;
   // Auxiliary features belong to no flag: they run in every vertex program, ahead of the flagged
   // ones.
   mAux.push_back(new VertPosition);
}

ShaderFeatureTable::~ShaderFeatureTable()
{
   // The table owns its features, and deleting an empty slot is harmless.
   for (ShaderFeature* feature : mFeatures)
      delete feature;
   for (ShaderFeature* feature : mAux)
      delete feature;
}

// An index out of range gives null, as an empty slot would, so callers test the result before
// using it.
ShaderFeature* ShaderFeatureTable::getFeature(U32 index) const
{
   return index < ShaderFeatureSet::NumFeatures ? mFeatures[index] : nullptr;
}

// --- the generator -----------------------------------------------------------------------------

namespace
{
// The banner's lines and the section titles: 79 characters each.
const char* const kShaderStarLine =
    "//*****************************************************************************\r\n";
const char* const kShaderDashLine =
    "//-----------------------------------------------------------------------------\r\n";

void printShaderTitle(Stream& stream, const char* title)
{
   // A padded title takes 79 characters, two for the line end and one for the terminator, 82 in
   // all. A title of more than 93 characters would lose its line end.
   char line[96];
   std::snprintf(line, sizeof(line), "%-79s\r\n", title);
   writeShaderText(stream, line);
}

void printShaderBanner(Stream& stream)
{
   writeShaderText(stream, kShaderStarLine);
   printShaderTitle(stream, "// Zorvikan -- HLSL procedural shader");
   writeShaderText(stream, kShaderStarLine);
   writeShaderText(stream, kShaderDashLine);
   printShaderTitle(stream, "// Structures");
   writeShaderText(stream, kShaderDashLine);
}

// A stream that appends what is written to a text.
class TextStream : public Stream
{
public:
   explicit TextStream(std::string& text) : mText(text)
   {
      // The stream writes into the caller's string, which it empties first, so the text of the
      // previous shader does not remain in front of the new one.
      mText.clear();
      setStatus(Ok);
   }
   bool readBytes(U32, void*) override { return false; }
   bool writeBytes(U32 size, const void* buffer) override
   {
      mText.append(static_cast<const char*>(buffer), size);
      return true;
   }
   bool hasCapability(U32 capability) const override { return capability == CanWrite; }
   U32 getPosition() const override { return U32(mText.size()); }
   // Writing only ever appends, so the one position that can be set is the current end.
   bool setPosition(U32 position) override { return position == mText.size(); }
   U32 getStreamSize() override { return U32(mText.size()); }

private:
   // Only a reference is held: the string must outlive the stream, and the text stays available
   // after the stream is gone.
   std::string& mText;
};

void printShaderMainTitle(Stream& stream)
{
   writeShaderText(stream, kShaderDashLine);
   printShaderTitle(stream, "// Main");
   writeShaderText(stream, kShaderDashLine);
}
} // namespace

ShaderGenerator& ShaderGenerator::get()
{
   static ShaderGenerator generator;
   return generator;
}

ShaderGenerator::ShaderGenerator() = default;

ShaderGenerator::~ShaderGenerator()
{
   reset();
}

void ShaderGenerator::reset()
{
   // The structures only list their members; the element list owns them.
   mVertData.reset();
   mConnectData.reset();
   mVertexMain.reset();
   mPixelMain.reset();
   // These are plain pointers to the objects just released, so they are cleared along with them.
   mComponents = ShaderComponents();
   LangElement::deleteElements();
   // Sampler numbering starts afresh for each shader; otherwise it would carry on from the last
   // one and no longer match the order of the pass's textures.
   Var::resetSamplerCounter();
}

void ShaderGenerator::makeComponents()
{
   mVertData = std::make_unique<ConnectorStruct>("VertData");
   mConnectData = std::make_unique<ConnectorStruct>("ConnectData");
   mVertexMain = std::make_unique<VertexMainDef>();
   mPixelMain = std::make_unique<PixelMainDef>();
   // The features receive these borrowed pointers, which are good only until the next reset.
   mComponents = {mVertData.get(), mConnectData.get(), mVertexMain.get(), mPixelMain.get()};
}

// The vertex input: the coordinates, the tangent frame and, when the
// vertices carry one, the normal. VertPosition adds the position.
void ShaderGenerator::fillVertData(U32 vertexFlags)
{
   struct Member
   {
      const char* name;
      const char* type;
      U32 kind;
   };
   // The five TexCoord rows differ in kind only by their order, so swapping two would make a
   // variable read the other's vertex data.
   static const Member kMembers[] = {
       {"texCoord", "float2", ConnectorStruct::TexCoord},
       {"lmCoord", "float2", ConnectorStruct::TexCoord},
       {"T", "float3", ConnectorStruct::TexCoord},
       {"B", "float3", ConnectorStruct::TexCoord},
       {"N", "float3", ConnectorStruct::TexCoord},
       {"normal", "float3", ConnectorStruct::Normal},
   };
   for (const Member& member : kMembers)
   {
      // Without a normal in the vertices no variable of that name is made, and VertLightColor
      // falls back to the light's colour alone.
      if (member.kind == ConnectorStruct::Normal && !(vertexFlags & 0x10))
         continue;
      Var* var = mVertData->getElement(member.kind);
      var->setName(member.name);
      var->setStructName("IN");
      var->setType(member.type);
   }
}

bool ShaderGenerator::openFile(FileStream& stream, const char* path)
{
   // The call blocks while it waits, after each failed attempt including the last, so a complete
   // failure costs OpenAttempts times mOpenRetryMs.
   for (U32 attempt = 0; attempt < OpenAttempts; ++attempt)
   {
      if (ResManager::openFileForWrite(stream, path))
         return true;
      // A sleep function that has been set takes the place of the platform's own.
      if (mSleep)
         mSleep(mOpenRetryMs);
      else
         Platform::sleep(mOpenRetryMs);
      Con::printf("Retry shader stream opening (%s)", path);
   }
   return false;
}

void ShaderGenerator::writeFile(const char* path, const char* folder, const std::string& text)
{
   // Once a folder has failed, later files for it are skipped at once instead of going through all
   // the retries again. If the vertex file fails, the pixel file of the same shader is skipped
   // too. Only the latest failed folder is remembered, so a changed path is tried afresh.
   if (mUnwritableFolder == folder)
      return;
   FileStream stream;
   if (!openFile(stream, path))
   {
      mUnwritableFolder = folder;
      Con::errorf("Shader files cannot be written to '%s'; the generated shaders are compiled "
                  "from memory for the rest of this run",
                  folder);
      return;
   }
   stream.writeBytes(U32(text.size()), text.data());
   stream.close();
}

void ShaderGenerator::emitCode(bool vertex)
{
   const ShaderFeatureTable& table = ShaderFeatureTable::get();
   if (vertex)
      for (U32 i = 0; i < table.getAuxCount(); ++i)
         table.getAux(i)->emitVertexCode(mComponents, mFeatures);
   // Features run in index order, which lets a later one find variables that an earlier one
   // declared.
   for (U32 i = 0; i < ShaderFeatureSet::NumFeatures; ++i)
   {
      ShaderFeature* feature = table.getFeature(i);
      if (!feature || !mFeatures.passHas(i))
         continue;
      if (vertex)
         feature->emitVertexCode(mComponents, mFeatures);
      else
         feature->emitPixelCode(mComponents, mFeatures);
   }
   // Shader model 1 samples texture n with coordinate register n. The pixel
   // program asks for the connectors in the vertex program's order, so both
   // number them alike.
   if (mPixelVersion < 2.0f)
      mConnectData->renumberForSamplers();
}

void ShaderGenerator::printFeatureOutputs(Stream& stream, bool vertex)
{
   const ShaderFeatureTable& table = ShaderFeatureTable::get();
   if (vertex)
      for (U32 i = 0; i < table.getAuxCount(); ++i)
         if (LangElement* output = table.getAux(i)->getOutput())
            output->print(stream);
   // Printing follows the same order as emitting, so a declaration appears in the shader before
   // the code that uses it. Features that produced nothing are passed over.
   for (U32 i = 0; i < ShaderFeatureSet::NumFeatures; ++i)
   {
      ShaderFeature* feature = table.getFeature(i);
      if (feature && mFeatures.passHas(i) && feature->getOutput())
         feature->getOutput()->print(stream);
   }
}

void ShaderGenerator::printVertexProgram(Stream& stream)
{
   printShaderBanner(stream);
   mVertData->print(stream);
   mConnectData->print(stream);
   printShaderMainTitle(stream);
   mVertexMain->print(stream);
   printFeatureOutputs(stream, true);
   // This closes the function body that mVertexMain opened, so it has to be printed after all
   // feature code.
   writeShaderText(stream, "   return OUT;\r\n}\r\n");
}

void ShaderGenerator::printPixelProgram(Stream& stream)
{
   printShaderBanner(stream);
   // The connectors are printed again from the pixel program's own list; the vertex input is left
   // out, as this program cannot read it.
   mConnectData->print(stream);
   writeShaderText(stream, "struct Fragout\r\n{\r\n   float4 col : COLOR0;\r\n};\r\n\r\n\r\n");
   printShaderMainTitle(stream);
   mPixelMain->print(stream);
   printFeatureOutputs(stream, false);
   writeShaderText(stream, "\r\n   return OUT;\r\n}\r\n");
}

void ShaderGenerator::generateShader(const ShaderFeatureSet& features,
                                     char (&vertexFile)[FileNameSize],
                                     char (&pixelFile)[FileNameSize], F32* pixelVersion,
                                     U32 vertexFlags)
{
   mFeatures = features;
   mVertexFlags = vertexFlags;
   // The version is taken once, before any code is emitted, so that both programs and the caller's
   // result use the same value.
   mPixelVersion = ShaderFeature::pixelVersion();
   reset();
   makeComponents();
   fillVertData(vertexFlags);

   // A missing or empty setting falls back to a folder named "shaders".
   const char* path = Con::getVariable("$Pref::Video::ShaderPath");
   if (!path || !*path)
      path = "shaders";
   // Both files share one number, which pairs them: a counter of 7 gives shaderV007.hlsl and
   // shaderP007.hlsl. The names are filled in even if the files cannot be written.
   std::snprintf(vertexFile, FileNameSize, "%s/shaderV%03u.hlsl", path, mFileCounter);
   std::snprintf(pixelFile, FileNameSize, "%s/shaderP%03u.hlsl", path, mFileCounter);
   ++mFileCounter;

   emitCode(true);
   {
      TextStream text(mVertexText);
      printVertexProgram(text);
   }
   writeFile(vertexFile, path, mVertexText);

   // The pixel program makes its own connectors and elements.
   mConnectData->clearMembers();
   // The member lists must be emptied before the elements are deleted, since they point into them.
   mVertData->clearMembers();
   LangElement::deleteElements();

   emitCode(false);
   {
      TextStream text(mPixelText);
      printPixelProgram(text);
   }
   writeFile(pixelFile, path, mPixelText);
   LangElement::deleteElements();

   // The caller may pass null when it does not need the version.
   if (pixelVersion)
      *pixelVersion = mPixelVersion;
}
