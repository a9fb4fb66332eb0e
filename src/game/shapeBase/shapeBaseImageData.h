// ShapeBaseImageData: the datablock of a mountable image (a weapon, a tool,
// carried gear), a separate shape that a ShapeBase carries in one of its 32
// image slots, with a state machine of up to 31 named states.
//
// Scripts write the states as parallel field arrays (stateName[i],
// stateTransitionOnTimeout[i], ...). The host compiles them into the state
// table in onAdd and sends the compiled table; a client never sees the
// arrays. Preload loads the image shape (a host-named file must pass the
// same containment check as the carrier's shape), finds its "ejectPoint",
// "muzzlePoint" and "retractionPoint" nodes, the mount transform and the
// state sequences. Running the machine for a mounted image is ShapeBase's
// (shapeImage.cpp).
//
// Network form after GameBaseData's (bits, in order):
//   1 computeCRC [32 checksum]; string shapeFile; 32 mountPoint
//   1 mount offset is identity [else affine transform]; the same for the eye
//   1 correctMuzzleVector, 1 firstPerson, F32 mass, 1 usesEnergy,
//   F32 minEnergy, 1 has a flash sequence
//   1 [17 projectile id - 3]; 1 cloakable; 2 lightType
//     [lightType != NoLight: F32 radius, 32 time, 4 x 7 colour]
//   3 x F32 shellExitDir, F32 shellExitVariance, F32 shellVelocity
//   1 [17 casing id - 3]
//   31 states: 1 named [string name; 11 x 5 transition + 1 (not loaded,
//     loaded, no ammo, ammo, no target, target, not wet, wet, trigger up,
//     trigger down, time-out); 1 [F32 time-out]; 1 wait, 1 fire, 1 eject,
//     1 scale animation, 1 direction; 1 [F32 energy drain]; 3 loaded,
//     3 spin, 3 recoil; 1 [16 signed sequence]; 1 [16 signed flash
//     sequence]; 1 flash, 1 ignore loaded for ready; 1 [17 emitter id - 3,
//     F32 emitter time, 32 emitter node]; 1 [17 sound id - 3]]
// A reader clamps the 3-bit enumerations; sequences and nodes the image
// shape lacks become -1 (the muzzle node for an emitter) in preload.
//
// Particle emitters and shell casings are other classes' datablocks: the
// state emitter and the casing are held as GameBaseData references and
// handed to the effect hooks of ShapeBase (shapeBase.h). Main thread only.
#pragma once

#include "core/color.h"
#include "core/resManager.h"
#include "game/gameBase.h"
#include "math/mMatrix.h"

class AudioProfile;
class ProjectileData;
class TSShape;

class ShapeBaseImageData : public GameBaseData
{
public:
   typedef GameBaseData Parent;
   DECLARE_CONOBJECT(ShapeBaseImageData);
   static void registerFields();

   static constexpr S32 MaxStates = 31;
   static constexpr U32 NumStateBits = 5;
   static constexpr U32 EnumBits = 3;

   enum LightType : U32
   {
      NoLight,
      ConstantLight,
      PulsingLight,
      WeaponFireLight,
      NumLightTypes,
   };

   struct StateData
   {
      enum LoadedState : U32
      {
         IgnoreLoaded,
         Loaded,
         NotLoaded,
         NumLoadedBits,
      };
      enum SpinState : U32
      {
         NoSpinAction, // "Ignore"
         NoSpin,       // "Stop"
         SpinUp,
         SpinDown,
         FullSpin,     // "FullSpeed"
         NumSpinStates,
      };
      enum RecoilState : U32
      {
         NoRecoil,
         LightRecoil,
         MediumRecoil,
         HeavyRecoil,
         NumRecoilStates,
      };
      // Each transition is a state index or -1; [0] for the condition being
      // false (not loaded, no ammo, ...), [1] for true.
      struct Transitions
      {
         S32 loaded[2] = {-1, -1};
         S32 ammo[2] = {-1, -1};
         S32 target[2] = {-1, -1};
         S32 wet[2] = {-1, -1};
         S32 trigger[2] = {-1, -1}; // [0] up, [1] down
         S32 timeout = -1;
      };

      StringTableEntry name = nullptr; // null: the state does not exist
      Transitions transition;
      bool ignoreLoadedForReady = false;
      bool fire = false;
      bool ejectShell = false;
      bool allowImageChange = true;
      bool scaleAnimation = false;
      bool direction = false;
      bool waitForTimeout = true;
      F32 timeoutValue = 0.0f;
      F32 energyDrain = 0.0f;
      LoadedState loaded = IgnoreLoaded;
      SpinState spin = NoSpinAction;
      RecoilState recoil = NoRecoil;
      bool flashSequence = false;
      S32 sequence = -1;
      S32 sequenceVis = -1;
      StringTableEntry script = nullptr;
      GameBaseData* emitter = nullptr;
      AudioProfile* sound = nullptr;
      F32 emitterTime = 0.0f;
      S32 emitterNode = -1;
      // Received ids, resolved by a client's preload.
      S32 emitterId = 0;
      S32 soundId = 0;
   };

   ShapeBaseImageData();
   ~ShapeBaseImageData() override;

   bool onAdd() override;
   bool preload(bool server, char errorBuffer[256]) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   // The state called name (any case); -1 for an empty name, 0 with a
   // console error when no state has it.
   S32 lookupState(const char* name) const;
   const StateData& getState(S32 index) const { return state[index]; }
   TSShape* getShape() const;

   // --- fields ------------------------------------------------------------------------------
   bool emap = false;
   StringTableEntry shapeName = nullptr;
   ProjectileData* projectile = nullptr;
   bool cloakable = true;
   S32 mountPoint = 0;
   MatrixF mountOffset;
   MatrixF eyeOffset;
   bool correctMuzzleVector = true;
   bool firstPerson = true;
   F32 mass = 0.0f;
   bool usesEnergy = false;
   F32 minEnergy = 2.0f;
   bool accuFire = false;
   LightType lightType = NoLight;
   ColorF lightColor{1.0f, 1.0f, 1.0f, 1.0f};
   S32 lightTime = 1000;
   F32 lightRadius = 10.0f;
   GameBaseData* casing = nullptr;
   Point3F shellExitDir;
   F32 shellExitVariance = 20.0f;
   F32 shellVelocity = 1.0f;
   bool computeCRC = false;

   // The script's state arrays, compiled into state by onAdd.
   StringTableEntry stateName[MaxStates] = {};
   StringTableEntry stateTransitionLoaded[MaxStates] = {};
   StringTableEntry stateTransitionNotLoaded[MaxStates] = {};
   StringTableEntry stateTransitionAmmo[MaxStates] = {};
   StringTableEntry stateTransitionNoAmmo[MaxStates] = {};
   StringTableEntry stateTransitionTarget[MaxStates] = {};
   StringTableEntry stateTransitionNoTarget[MaxStates] = {};
   StringTableEntry stateTransitionWet[MaxStates] = {};
   StringTableEntry stateTransitionNotWet[MaxStates] = {};
   StringTableEntry stateTransitionTriggerUp[MaxStates] = {};
   StringTableEntry stateTransitionTriggerDown[MaxStates] = {};
   StringTableEntry stateTransitionTimeout[MaxStates] = {};
   F32 stateTimeoutValue[MaxStates] = {};
   bool stateWaitForTimeout[MaxStates];
   bool stateFire[MaxStates] = {};
   bool stateEjectShell[MaxStates] = {};
   F32 stateEnergyDrain[MaxStates] = {};
   bool stateAllowImageChange[MaxStates];
   bool stateDirection[MaxStates];
   StateData::LoadedState stateLoaded[MaxStates] = {};
   StateData::SpinState stateSpin[MaxStates] = {};
   StateData::RecoilState stateRecoil[MaxStates] = {};
   StringTableEntry stateSequence[MaxStates] = {};
   bool stateSequenceRandomFlash[MaxStates] = {};
   AudioProfile* stateSound[MaxStates] = {};
   StringTableEntry stateScript[MaxStates] = {};
   GameBaseData* stateEmitter[MaxStates] = {};
   F32 stateEmitterTime[MaxStates] = {};
   StringTableEntry stateEmitterNode[MaxStates] = {};
   bool stateIgnoreLoadedForReady[MaxStates] = {};

   // --- compiled and preloaded ----------------------------------------------------------------
   StateData state[MaxStates];
   U32 mCRC = 0;
   Resource<TSShape> shape;
   S32 ejectNode = -1;
   S32 muzzleNode = -1;
   S32 retractNode = -1;
   MatrixF mountTransform;
   bool useEyeOffset = false;
   bool isAnimated = false;
   bool hasFlash = false;
   S32 ambientSequence = -1;
   S32 spinSequence = -1;
   S32 fireState = -1;
   S32 casingId = 0;
   // The state table came from the host: onAdd keeps it.
   bool statesLoaded = false;

private:
   void compileStates();
   static void unpackState(BitStream* stream, StateData& s);
   void findFireState();
   bool loadShape(bool server, char errorBuffer[256]);
   void resolveStateSequences();
   void resolveClientReferences();
   void computeMountTransform();
};

extern S32 TypeShapeBaseImageDataPtr;
