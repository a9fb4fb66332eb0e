/*
 * Holds a material's script settings and turns them into device state for a draw. Registration
 * comes first: onAdd finds the cube map, corrects the blend op, records the script directory and
 * maps the material to a texture name, and textures load then or on a later request. At draw time
 * the constant writers fill fixed shader registers from the scene data, and the state helpers
 * switch blending, depth writes and alpha test on and back. Texture animation runs on a frame time
 * shared by all materials, which updateTime must refresh before computeTextureMatrix advances
 * stage 0 by it.
 */
#include "gfx/materials/material.h"

#include "console/consoleTypes.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/matInstance.h"
#include "gfx/materials/materialPropertyMap.h"
#include "gfx/materials/sceneRenderData.h"
#include "gfx/texture/cubemapData.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "math/mathTypes.h"
#include "platform/platformString.h"
#include "platform/platformTimer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

IMPLEMENT_CONOBJECT(Material);

// Seconds between the last two updateTime calls, or whatever setFrameTime put there; zero until
// one of them runs.
F32 Material::smDt = 0.0f;
F32 Material::smTotalTime = 0.0f;

namespace
{
// Words a script may use for translucentBlendOp. The count in gMaterialBlendOpTable has to follow
// when a row is added or removed.
const EnumTable::Enums kBlendOpEnums[] = {
    {MaterialBlendNone, "None"},         {MaterialBlendMul, "Mul"},
    {MaterialBlendAdd, "Add"},           {MaterialBlendAddAlpha, "AddAlpha"},
    {MaterialBlendSub, "Sub"},           {MaterialBlendLerpAlpha, "LerpAlpha"},
};
const EnumTable::Enums kWaveTypeEnums[] = {
    {Material::WaveSin, "Sin"},
    {Material::WaveTriangle, "Triangle"},
    {Material::WaveSquare, "Square"},
};
// The 3 is the number of rows in kWaveTypeEnums and has to change with it.
const EnumTable kWaveTypeTable = {3, kWaveTypeEnums};

// Clock reading of the previous updateTime call, in milliseconds. It means nothing until
// gClockStarted is set.
U32 gLastVirtualTime = 0;
bool gClockStarted = false;
F32 gSequenceClock = 0.0f;
// Cached result of getMaterialSet. Being a safe pointer, it goes null when the set is deleted, and
// the next request looks the set up again.
SimObjectPtr<SimSet> gMaterialSet;

// A matrix as shader registers: transposed, so register n is column n.
void setVertexMatrix(GFXDevice* device, U32 reg, const MatrixF& matrix, U32 registers = 4)
{
   MatrixF transposed;
   matrix.transposeTo(transposed);
   device->setVertexShaderConstF(reg, transposed.m, registers);
}

void setVertexVector(GFXDevice* device, U32 reg, F32 x, F32 y, F32 z, F32 w)
{
   const F32 v[4] = {x, y, z, w};
   device->setVertexShaderConstF(reg, v, 1);
}

void setPixelVector(GFXDevice* device, U32 reg, F32 x, F32 y, F32 z, F32 w)
{
   const F32 v[4] = {x, y, z, w};
   device->setPixelShaderConstF(reg, v, 1);
}

void setPixelColor(GFXDevice* device, U32 reg, const ColorF& c)
{
   setPixelVector(device, reg, c.red, c.green, c.blue, c.alpha);
}

// The wave value of stage 0's wave at its phase, after advancing the phase.
F32 advanceWave(F32& phase, F32 frequency, F32 amplitude, S32 type, F32 dt)
{
   // The phase is kept in whole cycles and grows without being wrapped: at frequency 0.5, a dt of
   // 0.5 adds a quarter cycle.
   phase += frequency * dt;
   // Taking the floor away leaves a fraction from 0 up to 1 for a negative phase too: -0.25 gives
   // 0.75.
   const F32 f = phase - std::floor(phase);
   switch (type)
   {
   // Four straight pieces that meet at their ends: 0 at the start, +amplitude at 0.25, 0 at 0.5,
   // -amplitude at 0.75 and back towards 0 at 1. At f = 0.125 the result is half the amplitude.
   case Material::WaveTriangle:
      if (f == 0.0f)
         return 0.0f;
      if (f <= 0.25f)
         return 4.0f * f * amplitude;
      if (f <= 0.5f)
         return amplitude * (1.0f - 4.0f * (f - 0.25f));
      if (f <= 0.75f)
         return -4.0f * (f - 0.5f) * amplitude;
      return -(1.0f - 4.0f * (f - 0.75f)) * amplitude;
   // Two levels, 0 and the amplitude, not plus and minus. The exact start of a cycle counts as
   // high, so a wave that has not moved yet returns the amplitude.
   case Material::WaveSquare:
      return f > 0.0f && f <= 0.5f ? 0.0f : amplitude;
   default:
      return std::sin(2.0f * F32(M_PI) * phase) * amplitude;
   }
}

MatrixF translation(F32 x, F32 y, F32 z)
{
   MatrixF m;
   m.setColumn(3, Point3F(x, y, z));
   return m;
}
} // namespace

const EnumTable gMaterialBlendOpTable = {6, kBlendOpEnums};

Material::Material()
{
   // Several of these arrays have no initialiser in the class, the specular power, its correction
   // and the exposure among them, so they would hold garbage without this loop.
   for (U32 i = 0; i < MaxStages; ++i)
   {
      mDiffuse[i] = ColorF(1, 1, 1, 1);
      mSpecular[i] = ColorF(1, 1, 1, 1);
      mSpecularPower[i] = 8.0f;
      mSpecularCorrection[i] = 1.0f;
      mExposure[i] = 1;
      mScrollDir[i] = Point2F(0, 0);
      mRotPivotOffset[i] = Point2F(0, 0);
      mScrollOffset[i] = Point2F(0, 0);
   }
}

// Delegates to the default constructor first, so whatever is not copied below starts from its
// default: animation positions at zero, no cube map and no loaded textures. A new setting has to
// be added here as well, or copies silently lose it.
Material::Material(const Material& other) : Material()
{
   for (U32 i = 0; i < MaxStages; ++i)
   {
      mDiffuse[i] = other.mDiffuse[i];
      mSpecular[i] = other.mSpecular[i];
      mSpecularPower[i] = other.mSpecularPower[i];
      mSpecularCorrection[i] = other.mSpecularCorrection[i];
      mPixelSpecular[i] = other.mPixelSpecular[i];
      mVertexSpecular[i] = other.mVertexSpecular[i];
      mExposure[i] = other.mExposure[i];
      mGlow[i] = other.mGlow[i];
      mEmissive[i] = other.mEmissive[i];
      mBaseTexFilename[i] = other.mBaseTexFilename[i];
      mDetailFilename[i] = other.mDetailFilename[i];
      mBumpFilename[i] = other.mBumpFilename[i];
      mEnvFilename[i] = other.mEnvFilename[i];
      mScrollDir[i] = other.mScrollDir[i];
      mScrollSpeed[i] = other.mScrollSpeed[i];
      mRotSpeed[i] = other.mRotSpeed[i];
      mRotPivotOffset[i] = other.mRotPivotOffset[i];
      mAnimFlags[i] = other.mAnimFlags[i];
      mWaveType[i] = other.mWaveType[i];
      mWaveFreq[i] = other.mWaveFreq[i];
      mWaveAmp[i] = other.mWaveAmp[i];
      mSeqFramePerSec[i] = other.mSeqFramePerSec[i];
      mSeqSegSize[i] = other.mSeqSegSize[i];
   }
   mCastsShadow = other.mCastsShadow;
   mBreakable = other.mBreakable;
   mDoubleSided = other.mDoubleSided;
   mAttenuateBackFace = other.mAttenuateBackFace;
   mPreload = other.mPreload;
   mIsCustom = other.mIsCustom;
   mIsIFL = other.mIsIFL;
   mTranslucent = other.mTranslucent;
   mTranslucentBlendOp = other.mTranslucentBlendOp;
   mTranslucentZWrite = other.mTranslucentZWrite;
   mAlphaTest = other.mAlphaTest;
   mAlphaRef = other.mAlphaRef;
   mPlanarReflection = other.mPlanarReflection;
   mMapTo = other.mMapTo;
   mMaterialName = other.mMaterialName;
}

Material::~Material() = default;

void Material::registerFields()
{
   Parent::registerFields();
   // Fields registered with n are arrays with one element per stage, written baseTex[0] to
   // baseTex[3] in a script. Those without it apply to the whole material.
   const S32 n = MaxStages;
   addField("diffuse", TypeColorF, Offset(mDiffuse, Material), n);
   addField("specular", TypeColorF, Offset(mSpecular, Material), n);
   addField("specularPower", TypeF32, Offset(mSpecularPower, Material), n);
   addField("specularCorrection", TypeF32, Offset(mSpecularCorrection, Material), n);
   addField("pixelSpecular", TypeBool, Offset(mPixelSpecular, Material), n);
   addField("exposure", TypeS32, Offset(mExposure, Material), n);
   addField("glow", TypeBool, Offset(mGlow, Material), n);
   addField("emissive", TypeBool, Offset(mEmissive, Material), n);
   addField("translucent", TypeBool, Offset(mTranslucent, Material));
   // Enum fields take a word from the table and store its number, so the table has to outlive the
   // registration; both tables are static data.
   addField("translucentBlendOp", TypeEnum, Offset(mTranslucentBlendOp, Material), 1,
            &gMaterialBlendOpTable);
   addField("translucentZWrite", TypeBool, Offset(mTranslucentZWrite, Material));
   addField("alphaTest", TypeBool, Offset(mAlphaTest, Material));
   addField("alphaRef", TypeS32, Offset(mAlphaRef, Material));
   addField("castsShadow", TypeBool, Offset(mCastsShadow, Material));
   addField("breakable", TypeBool, Offset(mBreakable, Material));
   addField("doubleSided", TypeBool, Offset(mDoubleSided, Material));
   addField("attenuateBackFace", TypeBool, Offset(mAttenuateBackFace, Material));
   addField("preload", TypeBool, Offset(mPreload, Material));
   addField("scrollDir", TypePoint2F, Offset(mScrollDir, Material), n);
   addField("scrollSpeed", TypeF32, Offset(mScrollSpeed, Material), n);
   addField("rotSpeed", TypeF32, Offset(mRotSpeed, Material), n);
   addField("rotPivotOffset", TypePoint2F, Offset(mRotPivotOffset, Material), n);
   addField("animFlags", TypeS32, Offset(mAnimFlags, Material), n);
   addField("waveType", TypeEnum, Offset(mWaveType, Material), n, &kWaveTypeTable);
   addField("waveFreq", TypeF32, Offset(mWaveFreq, Material), n);
   addField("waveAmp", TypeF32, Offset(mWaveAmp, Material), n);
   addField("sequenceFramePerSec", TypeF32, Offset(mSeqFramePerSec, Material), n);
   addField("sequenceSegmentSize", TypeF32, Offset(mSeqSegSize, Material), n);
   addField("baseTex", TypeFilename, Offset(mBaseTexFilename, Material), n);
   addField("detailTex", TypeFilename, Offset(mDetailFilename, Material), n);
   addField("bumpTex", TypeFilename, Offset(mBumpFilename, Material), n);
   addField("envTex", TypeFilename, Offset(mEnvFilename, Material), n);
   addField("cubemap", TypeString, Offset(mCubemapName, Material));
   addField("dynamicCubemap", TypeBool, Offset(mDynamicCubemap, Material));
   addField("planarReflection", TypeBool, Offset(mPlanarReflection, Material));
   addField("mapTo", TypeString, Offset(mMapTo, Material));
}

bool Material::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A name that finds nothing, or finds an object of another type, leaves the pointer null and
   // the material without reflection.
   if (mCubemapName && *mCubemapName)
      mCubemapData = dynamic_cast<CubemapData*>(Sim::findObject(mCubemapName));
   // The pointer is a plain one, so this notification is what lets onObjectDeleted clear it before
   // it dangles.
   if (mCubemapData)
      deleteNotify(mCubemapData);
   // A bad blend op does not fail the registration. "None" and values outside the table's range
   // are reported and replaced by LerpAlpha, so later code can rely on a usable op.
   if (mTranslucentBlendOp <= S32(MaterialBlendNone) ||
       mTranslucentBlendOp > S32(MaterialBlendLerpAlpha))
   {
      Con::errorf("Invalid blend op in material: %s", getName() ? getName() : "");
      mTranslucentBlendOp = MaterialBlendLerpAlpha;
   }
   if (SimSet* set = getMaterialSet())
      set->addObject(this);

   // The directory is kept with its trailing slash so that resolveTexturePath can simply put a
   // name after it: "game/data/mats.cs" has its last slash at index 9, so 10 characters,
   // "game/data/", are copied. Without a slash it stays empty.
   const char* file = Con::getVariable("$Con::File");
   const char* slash = file ? std::strrchr(file, '/') : nullptr;
   mScriptDir[0] = 0;
   if (slash)
   {
      size_t length = size_t(slash - file) + 1;
      // Longer directories are cut to 127 characters, which leaves room for the terminating zero.
      length = length > sizeof(mScriptDir) - 1 ? sizeof(mScriptDir) - 1 : length;
      std::memcpy(mScriptDir, file, length);
      mScriptDir[length] = 0;
   }

   // Preloading comes last because it needs both the script directory and the cube map found
   // above.
   mapToTexture();
   if (mPreload)
      loadStageTextures();
   return true;
}

void Material::onObjectDeleted(SimObject* object)
{
   if (object == mCubemapData)
   {
      // Both references have to go before the instances are rebuilt, since the rebuild reads the
      // material's current settings and would otherwise pick the dying cube map up again.
      mCubemapData = nullptr;
      mStages[0].cubemap = nullptr;
      MatInstance::reinitInstancesOf(this);
   }
   Parent::onObjectDeleted(object);
}

// Expects mapToTexture to have set mMaterialName and mMapTo. For a material named RockMat the
// entry reads "material: RockMat"; the buffer cuts names longer than 117 characters.
void Material::addPropertyMapping()
{
   MaterialPropertyMap* map = MaterialPropertyMap::getGlobal();
   if (!map)
   {
      Con::errorf("Error, cannot find the global material map object");
      return;
   }
   char entry[128];
   std::snprintf(entry, sizeof(entry), "material: %s", mMaterialName.c_str());
   const char* argv[2] = {mMapTo, entry};
   map->addMapping(2, argv);
}

void Material::mapToTexture()
{
   // The property map refers to materials by name, so one without a name cannot be mapped. It is
   // reported, but onAdd still succeeds.
   if (!getName())
   {
      Con::errorf("Unnamed Material!  Could not map to: %s", mMapTo ? mMapTo : "");
      return;
   }
   mMaterialName = getName();
   if (mMapTo && std::strstr(mMapTo, ".ifl"))
      mIsIFL = true;
   if (!mMapTo || !*mMapTo)
   {
      const char* base = mBaseTexFilename[0];
      if (!base || !*base)
      {
         Con::errorf("Could not map\tmaterial: %s to a\ttexture name, need to specify\t'mapTo' "
                     "or 'baseTex[0]'\tparameter",
                     getName());
         return;
      }
      // Only the part after the last slash becomes the map name: "data/walls/rock" maps to "rock".
      // The derived name is stored in mMapTo, so it also shows up as the script field.
      const char* slash = std::strrchr(base, '/');
      mMapTo = StringTable::insert(slash ? slash + 1 : base);
   }
   addPropertyMapping();
}

void Material::resolveTexturePath(const char* name, char* out, U32 outSize) const
{
   // A single slash anywhere marks the name as a path of its own. Otherwise "rock" declared in
   // "game/data/" becomes "game/data/rock". A result that does not fit outSize is cut short but
   // still terminated.
   if (std::strchr(name, '/'))
      std::snprintf(out, outSize, "%s", name);
   else
      std::snprintf(out, outSize, "%s%s", mScriptDir, name);
}

void Material::loadStageTextures()
{
   if (mTexturesLoaded)
      return;
   // Set before the loading starts, so a texture that fails is not tried again on every request;
   // reloadTextures clears the flag to force another attempt.
   mTexturesLoaded = true;
   for (U32 i = 0; i < MaxStages; ++i)
   {
      const struct
      {
         StringTableEntry name;
         // The slot is the feature's number, so that a texture can be found later by the feature
         // that uses it.
         U32 slot;
      } textures[] = {{mBaseTexFilename[i], FeatBaseTex},
                      {mDetailFilename[i], FeatDetail},
                      {mBumpFilename[i], FeatBump},
                      {mEnvFilename[i], FeatEnvMap}};
      for (const auto& texture : textures)
      {
         if (!texture.name || !*texture.name)
            continue;
         char path[128];
         resolveTexturePath(texture.name, path, sizeof(path));
         mStages[i].textures[texture.slot].setFromFile(path, &GFXDefaultStaticDiffuseProfile);
      }
   }
   // The cube map belongs to the whole material but is kept on stage 0, the same place
   // onObjectDeleted clears.
   if (mCubemapData)
   {
      mCubemapData->createMap();
      mStages[0].cubemap = mCubemapData->getCubemap();
   }
}

void Material::reloadTextures()
{
   mTexturesLoaded = false;
   loadStageTextures();
}

// Needs an active device, as it does not test for one. The transform is inverted in a copy to
// bring the camera into object space; objTrans itself goes to vertex registers 12 to 15.
void Material::writeTransformConstants(const MatrixF& objTrans, const Point3F& camPos,
                                       bool withCube)
{
   GFXDevice* device = GFXDevice::getActive();
   MatrixF worldToObj = objTrans;
   worldToObj.inverse();
   setVertexMatrix(device, 12, objTrans);
   Point3F eye;
   worldToObj.mulPoint(camPos, eye);
   setVertexVector(device, 20, eye.x, eye.y, eye.z, 1.0f);
   if (!withCube)
      return;
   // Unlike the eye position above, this vector stays in world space: it runs from the object's
   // origin to the camera, and its w of 0 marks a direction.
   const Point3F toEye = camPos - objTrans.getPosition();
   setVertexVector(device, 19, toEye.x, toEye.y, toEye.z, 0.0f);
   MatrixF rotation = objTrans;
   rotation.setPosition(Point3F(0, 0, 0));
   // Three registers, 16 to 18, because a fourth would overwrite the eye vector just written to
   // 19.
   setVertexMatrix(device, 16, rotation, 3);
}

// Positions and directions go through the inverse object transform so the shaders can light in
// object space. Each position's w carries that light's range scale. Needs an active device.
void Material::writeLightConstants(const MatrixF& objTrans, const SceneLight& light,
                                   const SceneLight& second, const ColorF& color2)
{
   GFXDevice* device = GFXDevice::getActive();
   MatrixF worldToObj = objTrans;
   worldToObj.inverse();
   Point3F lightPos, lightDir;
   worldToObj.mulPoint(light.position, lightPos);
   worldToObj.mulVector(light.direction, lightDir);
   // A scaled object would shorten or stretch the direction, and with it
   // the light the vertices take from it.
   if (const F32 length = lightDir.len(); length > 0.0f)
      lightDir *= 1.0f / length;
   setVertexVector(device, 23, lightPos.x, lightPos.y, lightPos.z, light.rangeScale);
   setVertexVector(device, 24, lightDir.x, lightDir.y, lightDir.z, 0.0f);
   const ColorF& c = light.color;
   setVertexVector(device, 25, c.red, c.green, c.blue, c.alpha);
   setPixelColor(device, 3, light.ambient);
   setPixelColor(device, 2, color2);
   setVertexMatrix(device, 8, light.lightingMatrix);
   // lightPos is used again for the second light, so register 23 has to be written before this
   // point.
   worldToObj.mulPoint(second.position, lightPos);
   setVertexVector(device, 27, lightPos.x, lightPos.y, lightPos.z, second.rangeScale);
   setPixelColor(device, 5, second.color);
   setVertexMatrix(device, 31, second.lightingMatrix);
}

// An emissive stage takes its own diffuse colour, or the global override, in place of the light's
// colour. A stage number out of range counts as not emissive.
ColorF Material::stageLightColor(U32 stage, const SceneLight& light) const
{
   return stage < MaxStages && mEmissive[stage] ? selfIlluminationColor(mDiffuse[stage])
                                                : light.color;
}

void Material::applyShaderConstants(const SceneRenderData& data, U32 stage)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || stage >= MaxStages)
      return;
   writeLightConstants(data.objTrans, data.light, data.lightSecondary,
                       stageLightColor(stage, data.light));
   // A cube map supplied by the scene needs the reflection constants just as much as the
   // material's own.
   writeTransformConstants(data.objTrans, data.camPos, mCubemapData || data.cubemap);
   setPixelColor(device, 0, mSpecular[stage]);
   const F32 power = mSpecularPower[stage];
   // The specular power goes to the pixel and the vertex shader alike, so both registers have to
   // be kept in step.
   setPixelVector(device, 1, power, 0.0f, 0.0f, 0.0f);
   setVertexVector(device, 21, power, 0.0f, 0.0f, 0.0f);
   setPixelVector(device, 9, mSpecularCorrection[stage], 0.0f, 0.0f, 0.0f);
   setVertexVector(device, 22, data.fogData[0], data.fogData[1], data.fogData[2], 0.0f);
}

// Works on stage 0 only. Each call moves the animation on by a full frame time, so calling it
// twice in a frame doubles the speed.
MatrixF Material::computeTextureMatrix()
{
   const F32 dt = smDt;
   const U32 flags = U32(mAnimFlags[0]);
   const bool wave = flags & AnimWave;
   // The wave phase advances even when no flag uses it, so switching the wave on later does not
   // start it from zero.
   const F32 w = advanceWave(mWavePos[0], mWaveFreq[0], mWaveAmp[0], mWaveType[0], dt);
   const F32 twoPi = 2.0f * F32(M_PI);

   MatrixF texMat;
   if (flags & AnimScroll)
   {
      // With a wave the offset swings along scrollDir and the stored scroll stays put. Without one
      // it accumulates: speed 0.5 along (1, 0) adds 0.05 to x in a frame of 0.1 seconds.
      Point2F offset;
      if (wave)
         offset = Point2F(w * mScrollDir[0].x, w * mScrollDir[0].y);
      else
      {
         mScrollOffset[0].x += mScrollSpeed[0] * mScrollDir[0].x * dt;
         mScrollOffset[0].y += mScrollSpeed[0] * mScrollDir[0].y * dt;
         offset = mScrollOffset[0];
      }
      texMat.setColumn(3, Point3F(offset.x, offset.y, 1.0f));
   }
   if (flags & AnimRotate)
   {
      // The angle is in radians. A wave value of 0.25 gives a quarter turn, while plain rotation
      // adds rotSpeed times dt to the stored angle.
      F32 angle;
      if (wave)
         angle = w * twoPi;
      else
      {
         mRotPos[0] += mRotSpeed[0] * dt;
         angle = mRotPos[0];
      }
      texMat.set(EulerF(0.0f, 0.0f, angle), Point3F(0.5f, 0.5f, 0.0f));
      // The pivot offset is applied before the rotation and the 0.5 after it, so an offset of
      // (-0.5, -0.5) turns the texture about its centre.
      texMat.mul(translation(mRotPivotOffset[0].x, mRotPivotOffset[0].y, 0.0f));
   }
   // Scaling has no speed of its own and so does nothing without a wave. The absolute value keeps
   // the texture from being mirrored when the wave goes negative.
   if ((flags & AnimScale) && wave)
   {
      const F32 s = std::fabs(w);
      texMat.setColumn(3, Point3F(0.5f, 0.5f, 0.0f));
      // Moving by -0.5 * s before adding 0.5 keeps the centre fixed: with s = 2, coordinate 0.5
      // becomes 1 - 1 + 0.5 = 0.5, while 0 becomes -0.5 and 1 becomes 1.5.
      MatrixF scale = translation(-0.5f * s, -0.5f * s, 0.0f);
      scale(0, 0) = scale(1, 1) = scale(2, 2) = s;
      texMat.mul(scale);
   }
   if (flags & AnimSequence)
   {
      gSequenceClock += dt;
      // Frames step rather than slide: a clock of 0.35 seconds at 10 frames per second gives 3.5,
      // so frame 3, and a segment size of 0.25 moves u by 0.75.
      const F32 frames = gSequenceClock * mSeqFramePerSec[0];
      // Converting a negative float to an unsigned number is undefined, so a negative rate holds
      // frame 0.
      const U32 frame = frames > 0.0f ? U32(frames) : 0;
      texMat(0, 3) += mSeqSegSize[0] * F32(frame);
   }
   return texMat;
}

// The state advances even without a device; only the register write is skipped.
void Material::updateTextureMatrix()
{
   const MatrixF texMat = computeTextureMatrix();
   if (GFXDevice* device = GFXDevice::getActive())
      setVertexMatrix(device, 4, texMat);
}

void Material::updateTime()
{
   const U32 now = Platform::getVirtualTime();
   // The first call only takes the clock reading, so its frame time is 0 instead of all the time
   // since the clock began.
   if (!gClockStarted)
   {
      gClockStarted = true;
      gLastVirtualTime = now;
   }
   // Unsigned subtraction survives the counter wrapping round: from 4294967290 to 10 is 16
   // milliseconds, or 0.016 seconds.
   smDt = F32(U32(now - gLastVirtualTime)) * 0.001f;
   gLastVirtualTime = now;
   smTotalTime += smDt;
}

SimSet* Material::getMaterialSet()
{
   if (!gMaterialSet)
      gMaterialSet = dynamic_cast<SimSet*>(Sim::findObject("MaterialSet"));
   return gMaterialSet;
}

// The caller chooses the alpha test values, so they may differ from the material's own fields.
// Needs an active device.
void Material::setupTranslucentState(bool alphaTest, U32 alphaRef, U32 alphaFunc) const
{
   // Device codes of the texture-stage arguments.
   constexpr U32 ArgDiffuse = 0, ArgTexture = 2;
   GFXDevice* device = GFXDevice::getActive();
   device->setRenderState(GFXRSAlphaBlendEnable, 1);
   applyBlendOp(MaterialBlendOp(mTranslucentBlendOp));
   device->setRenderState(GFXRSZWriteEnable, mTranslucentZWrite);
   device->setRenderState(GFXRSAlphaTestEnable, alphaTest);
   device->setRenderState(GFXRSAlphaRef, alphaRef);
   device->setRenderState(GFXRSAlphaFunc, alphaFunc);
   device->setTextureStageState(0, GFXTSSAlphaOp, GFXTOPModulate);
   device->setTextureStageState(0, GFXTSSAlphaArg1, ArgTexture);
   device->setTextureStageState(0, GFXTSSAlphaArg2, ArgDiffuse);
   // Ends the fixed-function alpha chain after stage 0, so that settings left on stage 1 do not
   // change the result.
   device->setTextureStageState(1, GFXTSSAlphaOp, GFXTOPDisable);
}

void Material::restoreDrawState(S32& savedCullMode)
{
   GFXDevice* device = GFXDevice::getActive();
   // -1 means no cull mode was saved. Resetting the caller's variable makes a second call leave
   // the cull mode alone.
   if (savedCullMode != -1)
   {
      device->setRenderState(GFXRSCullMode, U32(savedCullMode));
      savedCullMode = -1;
   }
   device->setRenderState(GFXRSAlphaBlendEnable, 0);
   device->setRenderState(GFXRSAlphaTestEnable, 0);
   device->setRenderState(GFXRSZWriteEnable, 1);
}

void Material::applyBlendOp(MaterialBlendOp op)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   // The default pair mixes by source alpha: at alpha 0.25 the result is a quarter of the new
   // colour and three quarters of what is there. Ops without a case below keep it.
   U32 source = GFXBlendSrcAlpha, destination = GFXBlendInvSrcAlpha;
   switch (op)
   {
   // The new colour is multiplied by what is already drawn: 0.5 over 0.8 leaves 0.4.
   case MaterialBlendMul:
      source = GFXBlendDestColor;
      destination = GFXBlendZero;
      break;
   case MaterialBlendAdd:
      source = GFXBlendOne;
      destination = GFXBlendOne;
      break;
   // Adds like the case above, but weighted by source alpha, so transparent texels add nothing.
   case MaterialBlendAddAlpha:
      source = GFXBlendSrcAlpha;
      destination = GFXBlendOne;
      break;
   default:
      break;
   }
   device->setRenderState(GFXRSSrcBlend, source);
   device->setRenderState(GFXRSDestBlend, destination);
}

ColorF Material::selfIlluminationColor(const ColorF& color)
{
   // The override is global: while it is on, the colour passed in is ignored for every material.
   return LightColors::isSelfIlluminationOverridden() ? LightColors::getSelfIlluminationColor()
                                                        : color;
}
