// MatInstance: one Material bound to one vertex format and one template of
// scene conditions, turned into an ordered list of render passes. For each
// stage it picks the shader features that apply, packs them into passes
// that fit the device's samplers and gets a generated shader for each; at
// draw time setupPass sets state, textures and constants pass by pass:
//
//   while (inst->setupPass(sceneData))
//      device->drawIndexedPrimitive(...);   // once per pass
//
// The last call (false) puts the state back. A base instance also owns
// child instances the lighting system draws dynamic lights with. A
// CustomMaterial builds no passes here: each draw is handed to it.
//
// The material is held by a safe pointer: once a script deletes it the
// instance draws nothing (setupPass answers false at once) and the render
// bins file it as an instance without a material.
#pragma once

#include "core/color.h"
#include "core/vector.h"
#include "gfx/materials/material.h"
#include "gfx/materials/materialPass.h"
#include "gfx/materials/sceneRenderData.h"

class MatInstance
{
public:
   enum PassKind : U32
   {
      BaseInstance = 0,
      DynamicLightMask = 1,
      DynamicLightSingle = 2,
      DynamicLightDual = 3,
   };
   static constexpr U32 NumVariants = 3;

   // Looks the material up by name ("MatInstance::MatInstance() - Unable to
   // find material '%s'" when there is none).
   explicit MatInstance(const char* materialName);
   explicit MatInstance(Material* material);
   MatInstance(const MatInstance&) = delete;
   MatInstance& operator=(const MatInstance&) = delete;
   virtual ~MatInstance();

   static MatInstance* constructFromMaterial(Material* material) { return new MatInstance(material); }

   void init(const SceneRenderData& data, U32 vertexFlags);
   bool setupPass(const SceneRenderData& data);
   void reinit();
   void setMaterial(Material* material);
   bool setMaterialByName(const char* name);
   bool hasCubemap() const;
   void setTextureStages(const SceneRenderData& data);

   // The shared 64 x 64 normalisation cube, made on first request.
   static GFXCubemap* getNormalizationCube();
   // Reinits every instance ("reInitMaterials").
   static void reInitAll();
   // Builds the passes of every instance of the material again (what it
   // draws with changed).
   static void reinitInstancesOf(const Material* material);
   static const Vector<MatInstance*>& getInstanceList();

   Material* getMaterial() const { return mMaterial; }
   const Vector<MaterialPass>& getPasses() const { return mPasses; }
   const MaterialPass* getPass(U32 index) const
   {
      return index < mPasses.size() ? &mPasses[index] : nullptr;
   }
   S32 getCurPass() const { return mCurPass; }
   bool hasGlow() const { return mHasGlow && mMaterial; }
   U32 getNumStages() const { return mNumStages; }
   U32 getPassKind() const { return mPassKind; }
   U32 getVariant() const { return mVariant; }
   U32 getVertexFlags() const { return mVertexFlags; }
   bool isInitialised() const { return mInitialised; }
   MatInstance* getSingleChild(U32 variant) const { return mSingleChildren[variant]; }
   MatInstance* getDualChild(U32 variant) const { return mDualChildren[variant]; }
   MatInstance* getMaskChild() const { return mMaskChild; }

   // The features stage s selects (bytes 1 + i), as feature selection makes them.
   ShaderFeatureSet selectFeatures(U32 stage) const;

   // Per-instance overrides an owner sets on its shape's materials (the
   // lobby's island tints each territory): a colour blended over the
   // material by its alpha, and a weight of 0 or 1. Off until set.
   void setColourOverride(bool on, const ColorF& colour)
   {
      mColourOverrideOn = on;
      mColourOverride = colour;
   }
   void setWeightOverride(bool on, F32 weight)
   {
      mWeightOverrideOn = on;
      mWeightOverride = weight;
   }
   bool hasColourOverride() const { return mColourOverrideOn; }
   const ColorF& getColourOverride() const { return mColourOverride; }
   bool hasWeightOverride() const { return mWeightOverrideOn; }
   F32 getWeightOverride() const { return mWeightOverride; }

private:
   MatInstance(Material* material, U32 passKind, U32 variant);
   void joinList();
   void clearChildren();
   void makeChildren();
   MatInstance* makeChild(Material* material, U32 passKind, U32 variant);
   // The passes from the material's current settings (nothing without it).
   void rebuildPasses();
   void buildPasses();
   U32 countStages() const;
   void packStage(U32 stage, const ShaderFeatureSet& stageFeatures);
   void finishPass(MaterialPass& pass, U32 stage, const ShaderFeatureSet& stageFeatures,
                   U32& texIndex);
   void bindPassTextures(const MaterialPass& pass, const SceneRenderData& data);
   void cleanup();

   SimObjectPtr<Material> mMaterial;
   SceneRenderData mSceneData;
   S32 mCurPass = -1;
   S32 mLastDrawnPass = -1; // for the clean-up after a draw
   bool mInitialised = false;
   U32 mVertexFlags = 0;
   U32 mNumStages = 1;
   S32 mCullMode = -1;
   bool mHasGlow = false;
   Vector<MaterialPass> mPasses;
   U32 mPassKind = BaseInstance;
   U32 mVariant = 0;
   MatInstance* mSingleChildren[NumVariants] = {};
   MatInstance* mDualChildren[NumVariants] = {};
   MatInstance* mMaskChild = nullptr;
   bool mColourOverrideOn = false;
   ColorF mColourOverride{0.0f, 0.0f, 0.0f, 0.0f};
   bool mWeightOverrideOn = false;
   F32 mWeightOverride = 0.0f;
};
