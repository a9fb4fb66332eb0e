// CustomMaterial: a Material drawn with a hand-written shader (a ShaderData)
// instead of generated ones. Up to eight texture units, each a texture file
// or a texture the scene supplies at draw time ("$lightmap", "$fog",
// "$backbuff", "$dynamiclight", ...); its own blend op; a lowest pixel
// shader version with a fallback material for weaker devices; up to eight
// further custom materials drawn as extra passes; and `refract`, which puts
// its own pass into refraction scene passes (and only there).
//
//   new CustomMaterial(Water) {
//      texture[0] = "$backbuff"; texture[1] = "ripples";
//      shader = WaterShader; version = 2.0; fallback = WaterLow;
//   };
//
// A material instance builds no passes for it and hands each draw to
// setupPass, one pass per call until it answers false. Main thread only.
#pragma once

#include "gfx/materials/material.h"

class ShaderData;

class CustomMaterial : public Material
{
public:
   typedef Material Parent;
   DECLARE_CONOBJECT(CustomMaterial);

   static constexpr U32 MaxTexUnits = 8;
   static constexpr U32 MaxPasses = 8;

   CustomMaterial();
   ~CustomMaterial() override;
   static void registerFields();

   bool onAdd() override;
   void onRemove() override;
   void mapToTexture() override;
   void applyShaderConstants(const SceneRenderData& data, U32 stage) override;
   void loadStageTextures() override;

   // Sets up the next pass of a draw; false (after cleaning up) when there
   // is none left.
   virtual bool setupPass(const SceneRenderData& data);
   void setupSubPass(const SceneRenderData& data);
   void bindTextures(const SceneRenderData& data);
   void cleanup();
   // Binds again the textures of the pass being drawn (the lightmap of the
   // draw changed between two draws of one pass).
   void bindActivePassTextures(const SceneRenderData& data);

   U32 getNumTexUnits() const { return mMaxTex; }
   U32 getTexType(U32 unit) const { return unit < MaxTexUnits ? mTexType[unit] : 0; }
   S32 getCurPass() const { return mCurPass; }
   ShaderData* getShaderData() const { return mShaderData; }

   // --- script fields ----------------------------------------------------------------
   StringTableEntry mTexFilename[MaxTexUnits] = {};
   F32 mVersion = 1.1f;
   CustomMaterial* mFallback = nullptr;
   CustomMaterial* mPasses[MaxPasses] = {};
   CustomMaterial* mDynamicLightingMaterial = nullptr;
   CustomMaterial* mDynamicLightingMaskMaterial = nullptr;
   StringTableEntry mShaderDataName = nullptr;
   S32 mBlendOp = MaterialBlendAdd;
   bool mRefract = false;

private:
   void onObjectDeleted(SimObject* object) override;
   void onFieldChanged(StringTableEntry field) override;
   // Keeps only custom materials in the reference fields.
   void checkReferences();
   // The material that draws on this device: this or along the fallbacks
   // (null when a fallback is missing).
   CustomMaterial* drawingMaterial();

   GFXTexHandle mTex[MaxTexUnits];
   U32 mMaxTex = 0;
   ShaderData* mShaderData = nullptr;
   S32 mCurPass = -1;
   S32 mCullMode = -1;
   U32 mTexType[MaxTexUnits] = {};
};
