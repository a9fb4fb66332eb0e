// The shader generator: writes a matching pair of HLSL files, a vertex and a
// pixel program, for any set of shader features. Materials ship no shaders
// for their ordinary looks: on a cache miss the device's shader manager asks
// the generator for the files of a pass's feature set and compiles them.
//
// A pair is "$Pref::Video::ShaderPath/shaderV%03d.hlsl" and
// ".../shaderP%03d.hlsl" ("shaders" when the setting is empty), numbered by
// a counter that starts at 0 with every run, so that a run overwrites the
// files of the last one in the order shaders are asked for. Lines end in
// CR LF:
//
//   banner (6 lines)              banner
//   struct VertData               struct ConnectData
//   struct ConnectData            struct Fragout { float4 col : COLOR0; };
//   // Main                       // Main
//   ConnectData main( VertData IN Fragout main( ConnectData IN
//     ... uniforms ...)             ... uniforms and samplers ...)
//   each feature's code           each feature's code
//   return OUT;                   return OUT;
//
// The programs are also kept in memory (getVertexText, getPixelText), which
// the shader managers compile: the files are a record of what was compiled,
// not needed to draw. A file that cannot be opened is retried; when every
// attempt fails the folder counts as unwritable for the rest of the run: one
// error, and no later file is tried there (no more retry delays).
//
// Start here: generateShader; the features are in shaderFeature.h, the
// code model in langElement.h. Main thread only, one pair at a time.
#pragma once

#include "gfx/materials/shaderFeatureSet.h"
#include "gfx/shaderGen/shaderComponent.h"

#include <functional>
#include <memory>
#include <string>

class FileStream;
class ShaderFeature;

// The feature objects by index (none for EnvMap and VertSpecular) and the
// auxiliary features every program starts with (VertPosition).
class ShaderFeatureTable
{
public:
   static ShaderFeatureTable& get();

   // Null for an index without a class or out of range.
   ShaderFeature* getFeature(U32 index) const;
   U32 getAuxCount() const { return mAux.size(); }
   ShaderFeature* getAux(U32 index) const { return index < mAux.size() ? mAux[index] : nullptr; }

private:
   ShaderFeatureTable();
   ~ShaderFeatureTable();
   ShaderFeature* mFeatures[ShaderFeatureSet::NumFeatures] = {};
   Vector<ShaderFeature*> mAux;
};

class ShaderGenerator
{
public:
   static constexpr U32 FileNameSize = 256; // 255 characters and the terminator
   static constexpr U32 OpenAttempts = 20;
   static constexpr U32 OpenRetryMs = 70;

   // The process-wide generator the shader managers use.
   static ShaderGenerator& get();

   ShaderGenerator();
   ShaderGenerator(const ShaderGenerator&) = delete;
   ShaderGenerator& operator=(const ShaderGenerator&) = delete;
   ~ShaderGenerator();

   // Writes the pair of the feature set and hands back the two file names
   // and the active device's pixel shader version. vertexFlags is the vertex
   // format (bit 0x10: the vertices carry a normal).
   void generateShader(const ShaderFeatureSet& features, char (&vertexFile)[FileNameSize],
                       char (&pixelFile)[FileNameSize], F32* pixelVersion, U32 vertexFlags);

   // The programs of the last pair, as written to its files.
   const std::string& getVertexText() const { return mVertexText; }
   const std::string& getPixelText() const { return mPixelText; }

   // The number the next pair gets.
   U32 getFileCounter() const { return mFileCounter; }
   // Milliseconds between two attempts to open a file (tests shorten it).
   void setOpenRetryDelay(U32 ms) { mOpenRetryMs = ms; }
   // What waits between two attempts (Platform::sleep; tests count).
   using SleepFn = std::function<void(U32 ms)>;
   void setSleep(SleepFn sleep) { mSleep = std::move(sleep); }

private:
   void reset();
   void makeComponents();
   void fillVertData(U32 vertexFlags);
   // Writes a program's text to its file, retrying the opening; nothing in
   // a folder that failed before.
   void writeFile(const char* path, const char* folder, const std::string& text);
   // Opens a file for writing, retrying; false when every attempt failed.
   bool openFile(FileStream& stream, const char* path);
   void emitCode(bool vertex);
   void printFeatureOutputs(Stream& stream, bool vertex);
   void printVertexProgram(Stream& stream);
   void printPixelProgram(Stream& stream);

   ShaderFeatureSet mFeatures;
   U32 mVertexFlags = 0;
   F32 mPixelVersion = 0.0f;
   // The components, in order: VertData, ConnectData, the two mains.
   std::unique_ptr<ConnectorStruct> mVertData;
   std::unique_ptr<ConnectorStruct> mConnectData;
   std::unique_ptr<VertexMainDef> mVertexMain;
   std::unique_ptr<PixelMainDef> mPixelMain;
   ShaderComponents mComponents;
   U32 mFileCounter = 0;
   U32 mOpenRetryMs = OpenRetryMs;
   SleepFn mSleep;
   std::string mVertexText;
   std::string mPixelText;
   // The folder every attempt to write to failed in (empty: none).
   std::string mUnwritableFolder;
};
