// Sky: the scene object drawing the background of an outdoor scene: a
// textured sky box centred on the camera, up to three scrolling cloud
// layers (CloudLayer) and the horizon fog bands, whose height follows the
// fog volumes around the camera. It owns the scene's fog settings (fog
// colour, fog distance, visible distance, up to three height fog volumes)
// and pushes them into its scene graph, which fogs every other object with
// them. Server scripts start timed storms: cloud layers drifting in or out
// (stormClouds), fog volumes ramping to a density (stormFog) and breathing
// fog (realFog). The sky also carries the world's wind velocity, which it
// hands to the program through setWindHook.
//
// One Sky per mission: made on the server from the mission file (it names
// itself "Sky"), ghosted to every client whatever its scope; only the
// client loads the material list (faces 0-5, clouds from entry 7) and draws.
// Names a host sends (the material list) must lie below the mod paths.
// Main thread only.
#pragma once

#include "core/color.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "sceneGraph/sceneState.h"
#include "sim/sceneObject.h"
#include "terrain/cloudLayer.h"

class BitStream;
class NetConnection;

class Sky : public SceneObject
{
   typedef SceneObject Parent;

public:
   static constexpr U32 MaxCloudLayers = 3;
   static constexpr U32 MaxFogVolumes = 3;
   static constexpr U32 NumFaces = 6;
   static constexpr U32 FirstCloudEntry = 7;

   enum SkyMasks : U32
   {
      InitMask = 0x1,
      VisibilityMask = 0x2,
      StormCloudMask = 0x4,
      StormFogMask = 0x8,
      StormRealFogMask = 0x10,
      WindMask = 0x20,
      StormCloudsOnMask = 0x40,
      StormFogOnMask = 0x80,
      SkyGlowMask = 0x100,
   };

   // The fog storm under way (simulation milliseconds).
   struct FogStorm
   {
      U32 state = 0; // 1 rising, 2 falling
      U32 startTime = 0;
      F32 endPercentage = -1.0f; // the target; negative before the first storm
      F32 time = 0.0f;           // duration in seconds
      S32 current = 0;
      U32 lastTime = 0;
      bool timed = false; // lastTime holds the last step's time (which may be 0)
      F32 startPercentage = 0.0f;
      S32 fogVolume = -1; // the one volume the storm acts on; -1 all
   };
   struct FogVolumeStorm
   {
      bool active = false; // the fogStorm1-3 flag
      U32 state = 0;       // 0 idle, 1 rising, 2 falling
      F32 speed = 0.0f;
      F32 endPercentage = 0.0f; // in real fog the lower bound
      F32 upperBound = 0.0f;
   };
   struct RealFog
   {
      U32 show = 0;
      F32 max = 0.0f;
      F32 min = 0.0f;
      F32 speed = 0.0f;
   };

   Sky();
   ~Sky() override;
   DECLARE_CONOBJECT(Sky);
   static void registerFields();
   // The preferences "$pref::CloudsOn", "$pref::SkyOn", "$pref::NumCloudLayers".
   static bool cloudsOn();
   static bool skyOn();
   static S32 numCloudLayersPref();

   bool onAdd() override;
   void onRemove() override;
   // The editor's apply: recounts the fog volumes and sends them again.
   void inspectPostApply();
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool prepareRender(SceneState* state, U32 key, U32 zone, bool modifyBase) override;
   void renderObject(SceneState* state, RenderInst* inst) override;

   // --- settings -----------------------------------------------------------------------
   F32 getVisibleDistance() const { return mVisibleDistance; }
   F32 getFogDistance() const { return mFogDistance; }
   const ColorF& getFogColor() const { return mFogColor; }
   U32 getNumFogVolumes() const { return mNumFogVolumes; }
   const FogVolume& getFogVolume(U32 index) const { return mFogVolumes[index]; }
   U32 getNumCloudLayers() const { return mNumCloudLayers; }
   CloudLayer& getCloudLayer(U32 index) { return mCloudLayers[index]; }
   GFXTextureObject* getFaceTexture(U32 face) const { return mSkyHandle[face].get(); }

   // The wind: stored, handed to the program's wind hook and sent to the
   // clients. A client ghost ignores the call (its wind comes from updates).
   void setWindVelocity(const Point3F& velocity);
   const Point3F& getWindVelocity() const { return mWindVelocity; }
   // Where the sky's wind goes (the particle emitters' wind); null for none.
   typedef void (*WindHook)(const Point3F& velocity);
   static void setWindHook(WindHook hook) { smWindHook = hook; }

   // --- storms (server setters; each sets its mask bit) -----------------------------
   void setStormClouds(bool show, F32 duration);
   void setStormCloudsShow(bool show);
   void setStormFog(F32 percentage, F32 duration);
   void setRealFog(bool show, F32 max, F32 min, F32 speed);
   void setStormFogShow(bool show);
   bool isStormCloudsOn() const { return mStormCloudsOn; }
   bool isStormFogOn() const { return mStormFogOn; }
   const FogStorm& getFogStorm() const { return mFogStorm; }
   const FogVolumeStorm& getFogVolumeStorm(U32 index) const { return mFogVolumeStorms[index]; }
   const RealFog& getRealFog() const { return mRealFog; }

   // --- client side ----------------------------------------------------------------------
   bool loadDml();
   void applyFog();
   void updateGeometry();
   // Starts the cloud storm of the last update (duration in seconds).
   void startStormClouds();
   void startStormFog();
   void updateFog();
   void updateRealFog();

   // The two band heights and alphas for a camera at height z lying depth
   // below the fog line (depth > 0).
   struct Bans
   {
      F32 low = 0.0f;  // b0
      F32 high = 0.0f; // b1
      F32 lowAlpha = 0.0f;  // a0
      F32 capAlpha = 0.0f;  // a1
   };
   Bans calcBans(F32 z, F32 depth) const;
   // The bands the sky draws for a camera at height z.
   Bans bansForCamera(F32 z) const;
   F32 getHalfSize() const { return mHalfSize; }
   F32 getHorizonHeight() const { return mHorizonHeight; }
   F32 getFogLine() const { return mFogLine; }
   F32 getCloudRadius() const { return mCloudRadius; }
   // The visible distance the geometry is built for.
   F32 visibleDistanceUsed() const;

protected:
   void countFogVolumes();
   void storeWind(const Point3F& velocity);
   void copyFogVolumesToScene();
   void renderSkyBox(const Bans& bans);
   void renderClouds(const Bans& bans);
   void calcBanPoints(const Bans& bans);
   void renderBans(const Bans& bans);
   void readInitBlock(BitStream* stream);
   void setUpRealFog(const RealFog& fog);
   void finishFogStorm();
   void takeOverFogStorm(F32 startPercentage, F32 duration, U32 state, U32 elapsed, F32 target);

   // Fields.
   StringTableEntry mMaterialListName = nullptr;
   F32 mCloudHeightPer[MaxCloudLayers] = {};
   F32 mCloudSpeed[MaxCloudLayers] = {0.0001f, 0.0002f, 0.0003f};
   F32 mVisibleDistance = 250.0f;
   F32 mFogDistance = 250.0f;
   ColorF mFogColor{128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f};
   bool mFogStormFlags[MaxFogVolumes] = {};
   FogVolume mFogVolumes[MaxFogVolumes];
   Point3F mWindVelocity{1.0f, 0.0f, 0.0f};
   ColorF mSolidFillColor{0.0f, 1.0f, 0.0f, 0.0f};
   bool mSkyTexturesOn = true;
   bool mRenderBoxBottom = false;
   bool mNoRenderBans = false;
   F32 mBanOffsetHeight = 50.0f;
   bool mSkyGlow = false;
   ColorF mSkyGlowColor{0.0f, 0.0f, 0.0f, 1.0f};

   // State.
   class MaterialList* mMaterialList = nullptr;
   GFXTexHandle mSkyHandle[NumFaces];
   CloudLayer mCloudLayers[MaxCloudLayers];
   U32 mNumCloudLayers = 0;
   StringTableEntry mCloudText[MaxCloudLayers] = {};
   U32 mNumFogVolumes = 0;
   Point3F mPoints[10];
   Point2F mTexCoord[4];
   F32 mHalfSize = 0.0f;
   Point3F mTopCenter;
   F32 mHorizonHeight = 0.0f;
   F32 mCloudRadius = 0.0f;
   F32 mLastVisDistance = -1.0f;
   ColorI mFogColorBytes{128, 128, 128, 255};
   ColorI mSolidFillBytes{0, 255, 0, 255};
   F32 mFogLine = 0.0f;
   Point2F mWindDir{1.0f, 0.0f};
   U32 mStormCloudState = 0;
   F32 mStormCloudDuration = 0.0f;
   FogStorm mFogStorm;
   FogVolumeStorm mFogVolumeStorms[MaxFogVolumes];
   RealFog mRealFog;
   bool mStormCloudsOn = true;
   bool mStormFogOn = false;
   bool mFogVolumesChanged = true;
   // The band points of the last frame.
   Point3F mBanPoints[2][17];
   Point3F mSkirt[8];

   static WindHook smWindHook;
};
