// Precipitation: rain or snow falling through a box, fixed in the mission or
// following the camera. The host keeps the settings and sends them; each
// client holds the drops. A drop falls (wind, turbulence and its own speed)
// until it passes its cut-off, the point where a ray along its fall hits the
// scene, then splashes there for splashMS and is respawned once it leaves
// the bottom of the box. The number of drops follows numDrops x percentage x
// "$pref::precipitationDensity"; scripts change the percentage at once
// (setPercentange) or over time (modifyStorm) and fade the turbulence
// (setTurbulence).
//
// Limits that keep bad settings from hanging a client: boxWidth and
// boxHeight must be above 0 and numDrops at most MaxDrops; drops wrap into
// the box by a remainder, so a far position costs no more than a near one.
//
// Datablock body, after GameBaseData's:
//
//   flag [sound profile id - 3, 17 bits]
//   dropTexture, dropShader, splashTexture, splashShader  strings (<= 255)
//   dropsPerSide, splashesPerSide                          32-bit integers
//
// Object update, after GameBase's part (each block behind a flag):
//
//   TransformMask, not followCam   the transform (BitStream::writeTransform)
//   DataMask                       32-bit: dropSize, splashSize, splashMS,
//                                  dropAnimateMS, numDrops, minSpeed, maxSpeed,
//                                  boxWidth, boxHeight, minMass, maxMass,
//                                  maxTurbulence, turbulenceSpeed, fadeDist,
//                                  fadeDistEnd, glowIntensity r g b a; then
//                                  flags reflect, rotateWithCamVel,
//                                  doCollision, hitPlayers, hitVehicles,
//                                  useTrueBillboards, useTurbulence,
//                                  useLighting, useWind, followCam,
//                                  animateSplashes
//   TurbulenceMask, no DataMask    end maximum, end speed (floats), ms (32)
//   PercentageMask                 percentage (float)
//   StormMask, nothing but data,   end percentage (float), ms (32)
//     percentage and storm bits
//
// Main thread only.
#pragma once

#include "core/color.h"
#include "game/gameBase.h"
#include "gfx/gfxPrimitiveBuffer.h"
#include "gfx/gfxVertexBuffer.h"
#include "gfx/texture/gfxTextureHandle.h"

#include <vector>

class AudioProfile;
class ShaderData;

class PrecipitationData : public GameBaseData
{
public:
   typedef GameBaseData Parent;
   DECLARE_CONOBJECT(PrecipitationData);
   static void registerFields();

   bool onAdd() override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   AudioProfile* soundProfile = nullptr;
   S32 soundProfileId = 0;
   StringTableEntry dropTexture;
   StringTableEntry dropShader;
   StringTableEntry splashTexture;
   StringTableEntry splashShader;
   S32 dropsPerSide = 4;
   S32 splashesPerSide = 2;

   PrecipitationData();
};

extern S32 TypePrecipitationDataPtr;

// One drop; the object's drop list owns it, the splash list links it a
// second time while it splashes.
struct PrecipitationDrop
{
   F32 fallSpeed = 0.0f;
   Point3F position{0, 0, 0};
   Point3F renderPosition{0, 0, 0};
   F32 phase = 0.0f;
   F32 mass = 1.0f;
   U32 texCoordIndex = 0;
   bool toRender = false;
   bool valid = true;
   Point3F hitPosition{0, 0, 0};
   U32 hitType = 0;
   PrecipitationDrop* nextSplash = nullptr;
   PrecipitationDrop* previousSplash = nullptr;
   U32 animStartMS = 0;
   PrecipitationDrop* next = nullptr;
};

class Precipitation : public GameBase
{
public:
   typedef GameBase Parent;
   DECLARE_CONOBJECT(Precipitation);
   static void registerFields();

   enum PrecipitationMasks : U32
   {
      DataMask = 0x20,
      PercentageMask = 0x40,
      StormMask = 0x80,
      TransformMask = 0x100,
      TurbulenceMask = 0x200,
   };
   // More drops than this are refused: each costs a ray and a quad a tick.
   static constexpr S32 MaxDrops = 100000;
   static constexpr U32 BaseHitMask = 0x100209C;
   // Texture cells per side beyond this are ignored (no cell is drawn).
   static constexpr S32 MaxCellsPerSide = 256;

   Precipitation();
   ~Precipitation() override;

   bool onAdd() override;
   void onRemove() override;
   void afterFieldEdit() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void setTransform(const MatrixF& transform) override;
   void renderObject(SceneState* state, RenderInst* inst) override;
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBase) override;
   bool assignDataBlock(GameBaseData* dataBlock) override;
   void simulateTick(const MoveRecord* move) override;
   void blendTick(F32 fraction) override;

   // --- script operations ---------------------------------------------------------------
   void setPercentage(F32 percentage);
   void modifyStorm(F32 percentage, U32 ms);
   void setTurbulence(F32 max, F32 speed, U32 ms);

   // --- the drops -------------------------------------------------------------------------
   // Makes the list as long as numDrops x percentage x density wants.
   void resizeDropList();
   void clearDrops();
   // One tick of every drop and splash with the box around the camera (or
   // the object's box) as simulateTick finds it; camera and forward in the
   // drops' space, now the virtual time.
   void advanceDrops(const Point3F& camera, const Point3F& forward, F32 fovLimit, U32 now);
   // The box the drops wrap into for a camera: the object box, or around the
   // camera and a quarter of its size ahead of it with followCam.
   Box3F dropBox(const Point3F& camera, const Point3F& forward) const;
   // The drops' quads as renderObject writes them (4 vertices each, drops
   // then splashes) for camera axes a and b and the camera's velocity.
   struct Vertex
   {
      Point3F point;
      Point2F texCoord;
   };
   static_assert(sizeof(Vertex) == 20);
   static constexpr U32 VertexFormat = 0x102; // position, one coordinate pair
   U32 buildQuads(std::vector<Vertex>& out, const Point3F& camera, const Point3F& cameraVelocity,
                  const Point3F& axisA, const Point3F& axisB) const;
   // Texture-coordinate tables and, with a device, the buffers.
   void buildRenderBuffers();
   void initMaterials();
   // Records this frame as one the object was drawn in (ticks move drops
   // only after such a frame).
   void markRendered();

   // --- what tests and the benchmark read ------------------------------------------------
   U32 getDropCount() const;
   U32 getSplashCount() const;
   const PrecipitationDrop* getFirstDrop() const { return mDropHead; }
   const PrecipitationDrop* getFirstSplash() const { return mSplashHead; }
   F32 getPercentage() const { return mPercentage; }
   U32 getHitMask() const { return mHitMask; }
   S32 getDropCapacity() const { return mDropCapacity; }
   bool isStormRunning() const { return mStorm.valid; }
   PrecipitationData* getPrecipitationData() const { return mData; }
   const std::vector<Point2F>& getDropTexCoords() const { return mDropCoords; }
   const std::vector<Point2F>& getSplashTexCoords() const { return mSplashCoords; }
   F32 getMaxTurbulence() const { return mMaxTurbulence; }
   F32 getTurbulenceSpeed() const { return mTurbulenceSpeed; }
   bool getUseTurbulence() const { return mUseTurbulence; }

   // Persistent fields (script names without the m).
   F32 mDropSize = 0.5f;
   F32 mSplashSize = 0.5f;
   S32 mSplashMS = 250;
   bool mAnimateSplashes = true;
   S32 mDropAnimateMS = 0;
   F32 mFadeDist = 0.0f;
   F32 mFadeDistEnd = 0.0f;
   bool mUseTrueBillboards = true;
   bool mUseLighting = false;
   ColorF mGlowIntensity{0, 0, 0, 0};
   bool mReflect = false;
   bool mRotateWithCamVel = true;
   bool mDoCollision = true;
   bool mHitPlayers = false;
   bool mHitVehicles = false;
   bool mFollowCam = true;
   bool mUseWind = false;
   F32 mMinSpeed = 1.5f;
   F32 mMaxSpeed = 2.0f;
   F32 mMinMass = 0.75f;
   F32 mMaxMass = 0.85f;
   F32 mMaxTurbulence = 0.1f;
   F32 mTurbulenceSpeed = 0.2f;
   bool mUseTurbulence = false;
   S32 mNumDrops = 1024;
   F32 mBoxWidth = 200.0f;
   F32 mBoxHeight = 100.0f;

private:
   struct Fade
   {
      bool valid = false;
      U32 startTime = 0;
      U32 duration = 0;
      F32 from[2] = {};
      F32 to[2] = {};
   };
   // Whether the sizes and counts can be simulated; names what is wrong.
   bool checkSettings(const char* where) const;
   void rememberSettings();
   void restoreSettings();
   void updateObjectBox();
   U32 wantedDrops() const;
   static F32 readDensity();
   Point3F getWindVelocity() const;
   void respawnDrop(PrecipitationDrop* drop);
   void spawnNewDrop(PrecipitationDrop* drop);
   void computeDropCutoff(PrecipitationDrop* drop, const Point3F& windVelocity);
   void wrapDropIntoBox(PrecipitationDrop* drop, const Box3F& box, const Point3F& windVelocity);
   void startSplash(PrecipitationDrop* drop, U32 now);
   void endSplash(PrecipitationDrop* drop);
   void stepDrop(PrecipitationDrop* drop, const Box3F& box, const Point3F& wind,
                 const Point3F& camera, const Point3F& forward, F32 fovLimit, U32 now);
   void stepSplashes(U32 now);
   void stepFades(U32 now);
   bool wasRendered() const;
   void startSound();
   void stopSound();
   void drawBatches(const std::vector<Vertex>& vertices, U32 first, U32 count);

   PrecipitationData* mData = nullptr;
   PrecipitationDrop* mDropHead = nullptr;
   PrecipitationDrop* mSplashHead = nullptr;
   std::vector<Point2F> mDropCoords;
   std::vector<Point2F> mSplashCoords;
   U32 mSoundHandle = 0;
   ShaderData* mDropShader = nullptr;
   ShaderData* mSplashShader = nullptr;
   GFXTexHandle mDropTexture;
   GFXTexHandle mSplashTexture;
   S32 mLastRenderFrame = -1;
   U32 mHitMask = BaseHitMask;
   F32 mDensity = 1.0f;
   F32 mPercentage = 1.0f;
   S32 mDropCapacity = 0;
   Fade mStorm;
   Fade mTurbulenceFade;
   // The last sizes and count that passed the check (field edits fall back).
   F32 mGoodBox[2] = {200.0f, 100.0f};
   S32 mGoodDrops = 1024;
   GFXPrimitiveBufferHandle indexBuffer;
   GFXVertexBufferHandle vertexBuffer;
   std::vector<Vertex> mVertices;
};
