/*
 * Keeps two sets of shaders, a list in creation order and a map from feature key to shader, and
 * deletes what they hold. A key from getFeatureKey is what findProceduralShader and
 * setProceduralShader expect. Both sets hold plain owning pointers, so a shader must sit in one
 * slot only.
 */
#include "gfx/gfxShaderMgr.h"

#include "platform/platformAssert.h"

U32 GFXShaderMgr::getFeatureKey(const ShaderFeatureSet& features)
{
   // Any non-zero byte counts as set, so that a stray value cannot push the
   // key past the table.
   U32 key = 0;
   // Byte 0 has no bit in the key. With bytes 1 and 3 set the key is 1 | 4 = 5.
   for (U32 i = 1; i <= ShaderFeatureSet::NumFeatures; ++i)
      if (features.bytes[i])
         key |= 1u << (i - 1);
   return key;
}

void GFXShaderMgr::addShader(GFXShader* shader)
{
   if (shader)
      mShaders.push_back(shader);
}

GFXShader* GFXShaderMgr::findProceduralShader(U32 key) const
{
   // A miss must not add an entry, so this uses find and not operator[].
   const auto found = mProceduralShaders.find(key);
   return found != mProceduralShaders.end() ? found->second : nullptr;
}

void GFXShaderMgr::setProceduralShader(U32 key, GFXShader* shader)
{
   if (key >= ProceduralTableSize)
   {
      AssertWarn(false, "GFXShaderMgr::setProceduralShader - key out of range");
      return;
   }
   GFXShader*& slot = mProceduralShaders[key];
   delete slot;
   slot = shader;
}

void GFXShaderMgr::deleteShader(GFXShader* shader)
{
   if (!shader)
      return;
   for (U32 i = 0; i < mShaders.size(); ++i)
      if (mShaders[i] == shader)
      {
         mShaders.erase(i);
         delete shader;
         return;
      }
}

void GFXShaderMgr::shutdown()
{
   for (GFXShader*& shader : mShaders)
   {
      // Nulled entries make a second shutdown harmless, as deleting null does nothing.
      delete shader;
      shader = nullptr;
   }
   for (auto& [key, shader] : mProceduralShaders)
      delete shader;
   mProceduralShaders.clear();
}
