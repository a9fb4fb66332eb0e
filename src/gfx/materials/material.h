// Material: a named script object that says how a surface looks: up to four
// stages, each with base, detail, bump and environment textures, colours,
// specular settings, exposure, glow and texture animation, plus the
// material-wide switches (translucency, alpha test, double sides, cube-map
// reflection). On registration it maps itself to a texture name (its
// `mapTo`, else the file name of baseTex[0]) in the material property map,
// so that shapes and interiors naming that texture draw with it.
//
//   new Material(RockMat) { baseTex[0] = "rock"; detailTex[0] = "rockDetail"; };
//
// A material never draws by itself: a MatInstance turns it into shader
// passes and calls back for textures (loadStageTextures), per-draw shader
// constants (applyShaderConstants) and the texture animation
// (updateTextureMatrix). Its CubemapData is watched: a cube map deleted
// while the material names it leaves the material, and the instances built
// on it, drawing without reflection. Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "core/color.h"
#include "gfx/materials/materialPass.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"

#include <string>

class CubemapData;
class GFXDevice;
class SimSet;
struct SceneLight;
struct SceneRenderData;

class Material : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(Material);

   static constexpr U32 MaxStages = 4;

   enum AnimFlags : U32
   {
      AnimScroll = 1,
      AnimRotate = 2,
      AnimWave = 4,
      AnimScale = 8,
      AnimSequence = 16,
   };
   enum WaveType : U32
   {
      WaveSin = 0,
      WaveTriangle = 1,
      WaveSquare = 2,
   };

   Material();
   // A per-object copy: every per-stage and material-wide setting, `mapTo`
   // and the name text; no cube map, textures unloaded.
   Material(const Material& other);
   ~Material() override;
   static void registerFields();

   bool onAdd() override;

   // Registers the material under its texture name in the property map.
   virtual void mapToTexture();
   // Writes the per-draw shader constants of one stage.
   virtual void applyShaderConstants(const SceneRenderData& data, U32 stage);
   // Loads the stage textures, once.
   virtual void loadStageTextures();

   void reloadTextures();
   // Advances stage 0's animation by the frame time and writes the texture
   // matrix (transposed) to vertex registers 4 to 7.
   void updateTextureMatrix();
   // The texture matrix the animation gives now, advancing the state.
   MatrixF computeTextureMatrix();

   // Once per frame: the frame time from the virtual clock.
   static void updateTime();
   static F32 getFrameTime() { return smDt; }
   static F32 getTotalTime() { return smTotalTime; }
   // For tests and tools: sets the frame time directly.
   static void setFrameTime(F32 dt) { smDt = dt; }
   static SimSet* getMaterialSet();
   static void applyBlendOp(MaterialBlendOp op);
   static ColorF selfIlluminationColor(const ColorF& color);

   // The shader constants of a draw shared with the render bins: the object
   // transform (vertex 12), the camera in object space (20) and, with a
   // cube map, the reflection's eye vector (19) and rotation (16).
   static void writeTransformConstants(const MatrixF& objTrans, const Point3F& camPos,
                                       bool withCube);
   // The two lights in object space: vertex 23, 24, 25, 8, 27, 31; pixel 3,
   // 2 (colour2, the light's colour or the self-illumination) and 5.
   static void writeLightConstants(const MatrixF& objTrans, const SceneLight& light,
                                   const SceneLight& second, const ColorF& color2);
   // The state of a translucent draw: blending by translucentBlendOp, depth
   // writes as translucentZWrite, the alpha test and stage 0's alpha from
   // texture times diffuse.
   void setupTranslucentState(bool alphaTest, U32 alphaRef, U32 alphaFunc) const;
   // After the last pass: the saved cull mode back (and forgotten),
   // blending and alpha test off, depth writes on.
   static void restoreDrawState(S32& savedCullMode);
   // The pixel register 2 colour of a stage lit by the light.
   ColorF stageLightColor(U32 stage, const SceneLight& light) const;

   // The file name a texture name resolves to: unchanged with a '/', else in
   // the directory of the declaring script.
   void resolveTexturePath(const char* name, char* out, U32 outSize) const;
   bool isCustom() const { return mIsCustom; }
   bool isIFL() const { return mIsIFL; }
   bool texturesLoaded() const { return mTexturesLoaded; }
   const char* getMaterialName() const { return mMaterialName.c_str(); }
   const char* getScriptDir() const { return mScriptDir; }
   CubemapData* getCubemapData() const { return mCubemapData; }

   // --- script fields ----------------------------------------------------------------
   ColorF mDiffuse[MaxStages];
   ColorF mSpecular[MaxStages];
   F32 mSpecularPower[MaxStages];
   F32 mSpecularCorrection[MaxStages];
   bool mPixelSpecular[MaxStages] = {};
   S32 mExposure[MaxStages];
   bool mGlow[MaxStages] = {};
   bool mEmissive[MaxStages] = {};
   bool mTranslucent = false;
   S32 mTranslucentBlendOp = MaterialBlendLerpAlpha;
   bool mTranslucentZWrite = false;
   bool mAlphaTest = true;
   S32 mAlphaRef = 1;
   bool mCastsShadow = true;
   bool mBreakable = false;
   bool mDoubleSided = false;
   bool mAttenuateBackFace = false;
   bool mPreload = false;
   Point2F mScrollDir[MaxStages];
   F32 mScrollSpeed[MaxStages] = {};
   F32 mRotSpeed[MaxStages] = {};
   Point2F mRotPivotOffset[MaxStages];
   S32 mAnimFlags[MaxStages] = {};
   S32 mWaveType[MaxStages] = {};
   F32 mWaveFreq[MaxStages] = {};
   F32 mWaveAmp[MaxStages] = {};
   F32 mSeqFramePerSec[MaxStages] = {};
   F32 mSeqSegSize[MaxStages] = {};
   StringTableEntry mBaseTexFilename[MaxStages] = {};
   StringTableEntry mDetailFilename[MaxStages] = {};
   StringTableEntry mBumpFilename[MaxStages] = {};
   StringTableEntry mEnvFilename[MaxStages] = {};
   StringTableEntry mCubemapName = nullptr;
   bool mDynamicCubemap = false;
   bool mPlanarReflection = false;
   StringTableEntry mMapTo = nullptr;

   // --- state ------------------------------------------------------------------------
   Point2F mScrollOffset[MaxStages];
   F32 mRotPos[MaxStages] = {};
   F32 mWavePos[MaxStages] = {};
   bool mVertexSpecular[MaxStages] = {}; // no field sets it
   MaterialStage mStages[MaxStages];
   CubemapData* mCubemapData = nullptr; // watched: null once it is deleted

protected:
   // The cube map going: forgotten, and the instances rebuilt without it.
   void onObjectDeleted(SimObject* object) override;

   // Adds the mapping (mapTo, "material: <name>") to the property map.
   void addPropertyMapping();

   bool mTexturesLoaded = false;
   bool mIsCustom = false;
   bool mIsIFL = false;
   char mScriptDir[128] = {};
   std::string mMaterialName;

   static F32 smDt;
   static F32 smTotalTime;
};
