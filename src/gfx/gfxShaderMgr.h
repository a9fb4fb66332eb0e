// GFXShaderMgr: every device owns one. It keeps the shaders compiled from
// named files, in creation order, and the cache of procedural shaders that
// the shader generator builds for a material pass's feature set, keyed by
// the set's feature key. The cache holds only the sets in use (a table of
// every possible key would be four megabytes that start-up must clear). A back end derives it
// and implements creation; the device forwards createShader,
// getProceduralShader and destroyShader here. The manager owns every shader
// it hands out: shutdown (the device's destruction) deletes them all.
#pragma once

#include "core/vector.h"
#include "gfx/gfxShader.h"
#include "gfx/materials/shaderFeatureSet.h"

#include <unordered_map>

class GFXShaderMgr
{
public:
   // The feature key: bit i - 1 for each set byte i of 1..19.
   static constexpr U32 ProceduralTableSize = 1u << ShaderFeatureSet::NumFeatures;
   static U32 getFeatureKey(const ShaderFeatureSet& features);

   GFXShaderMgr() = default;
   GFXShaderMgr(const GFXShaderMgr&) = delete;
   GFXShaderMgr& operator=(const GFXShaderMgr&) = delete;
   // Frees the tables, not the shaders (shutdown deletes those).
   virtual ~GFXShaderMgr() = default;

   // The pair compiled from the two files (null after a console error).
   virtual GFXShader* createShader(const char* vertexFile, const char* pixelFile,
                                   F32 pixelVersion) = 0;
   // The cached shader of the feature set, generated on first use.
   virtual GFXShader* getProceduralShader(const ShaderFeatureSet& features, U32 vertexFormat) = 0;
   // Removes the shader from the list and deletes it. Only shaders in the
   // list are deleted: any other pointer (a procedural shader, one deleted
   // already, one of another manager) is left alone.
   virtual void deleteShader(GFXShader* shader);
   // Deletes every shader, listed and procedural; the list keeps its length
   // with null entries.
   virtual void shutdown();

   U32 getShaderCount() const { return mShaders.size(); }
   GFXShader* getShader(U32 index) const { return index < mShaders.size() ? mShaders[index] : nullptr; }
   GFXShader* findProceduralShader(U32 key) const;

protected:
   // The manager takes the shader over.
   void addShader(GFXShader* shader);
   void setProceduralShader(U32 key, GFXShader* shader);

private:
   Vector<GFXShader*> mShaders;
   // Feature key -> shader, keys below ProceduralTableSize.
   std::unordered_map<U32, GFXShader*> mProceduralShaders;
};
