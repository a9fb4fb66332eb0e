// The player (game/player/): Player and PlayerData, split by concern over
// the files listed below; playerCollision.h is shared with the item and the
// physical zone (game/objects/). A player belongs to its simulation group
// and is driven by the moves of the connection whose control object it is;
// the effects it asks for go through gPlayerHooks (game/fx/playerEffects.h).
// Main thread only. A newcomer starts here, then playerMove.cpp.
//
// Player and PlayerData: the engine's walking character, the base of every
// battle unit of the game.
//
// PlayerData (playerData.cpp) holds the movement limits, jump and landing
// behaviour, look limits, hit-zone fractions, the eighteen sound slots,
// emitters and camera-shake values; its preload builds the action table:
// entry 0 "root", then one entry per other sequence of the shape (at most
// 512) with the ground motion the sequence carries over one second.
//
// Player is split by concern:
//   playerMove.cpp       applyMove (look, run, jump, resistance, water), the
//                        ground contact, recovery, mission bounds, base box
//   playerCollision.cpp  the sweep in five passes with step-up, impacts and
//                        crease sliding; the working list; what others see
//                        when they collide with a player
//   playerAnim.cpp       action, arm, head and recoil threads; death
//                        sampling; footsteps, water sounds, bubbles; eye and
//                        muzzle transforms
//   playerNet.cpp        the tick, blending and catch-up; ghost update and
//                        control data
//   player.cpp           lifecycle, datablock, control object, mounting,
//                        damage hooks, hit location and script methods
//
// Network form of PlayerData after ShapeBaseData's (bits, in order):
//   1 renderFirstPerson; F32 x15 minLookAngle .. runSurfaceAngle; 32
//   recoverDelay; F32 x7 recoverRunForceScale .. jumpSurfaceAngle; 7
//   jumpDelay; F32 x16 horizMaxSpeed .. minImpactSpeed; 18 sound slots, each
//   1 [17 id - 3]; F32 x3 boundingBox; 1 [17] footPuffEmitter; 32
//   footPuffNumParts; F32 footPuffRadius; 1 [17] dustEmitter; F32 x9
//   groundImpactMinSpeed, ShakeFreq xyz, ShakeAmp xyz, ShakeDuration,
//   ShakeFalloff.
//
// Ghost update after ShapeBase's (bits, in order):
//   1 [3 impactSoundKind]           impact bit, not the first update
//   1 [9 action, 1 hold, 1 atEnd, 1 firstPerson, (not atEnd: 1 [6 signed
//      position])]                  action bit, action neither 0 nor 511
//   1 [9 armAction]
//   1 controlled by the receiver (not the first update): nothing follows
//   1 [1 falling, 3 moveState, 1 [7 recoverTicks], packed position (0.01),
//      1 [10 normal, 13 speed x 32], 7 yaw / 2pi, 6 pitch, 6 head yaw,
//      move, 1 catch-up allowed]     move bit
//   5 energy / maxEnergy
//
// Control data after ShapeBase's:
//   3 moveState, 1 [7 recoverTicks], 1 [7 jumpDelayTicks], 1 not mounted
//   [F32 x6 position and velocity, 4 ticksSinceJumpSurface], F32 pitch,
//   head yaw, yaw, 1 controls an object [12 ghost index, its control data].
//
// Later subsystems reach the player through the hooks of PlayerHooks
// (camera shake, camera effects, bubble emitters). Main thread only.
#pragma once

#include "collision/clippedPolyList.h"
#include "collision/convex.h"
#include "game/connection/moveRecord.h"
#include "game/shapeBase/shapeBase.h"

class AudioProfile;
class ParticleEmitter;
class PhysicalZone;
class Trigger;

struct PlayerAction
{
   StringTableEntry name = nullptr;
   S32 sequence = -1;
   Point3F groundDirection{0.0f, 0.0f, 0.0f};
   F32 groundSpeed = 0.0f;
   bool scaleByVelocity = false;
   bool isDeath = false;
};

class PlayerData : public ShapeBaseData
{
public:
   typedef ShapeBaseData Parent;
   DECLARE_CONOBJECT(PlayerData);
   static void registerFields();

   enum Sounds : U32
   {
      FootSoft,
      FootHard,
      FootMetal,
      FootSnow,
      FootShallowSplash,
      FootWading,
      FootUnderWater,
      FootBubbles,
      MoveBubbles,
      WaterBreath,
      ImpactSoft,
      ImpactHard,
      ImpactMetal,
      ImpactSnow,
      ImpactWaterEasy,
      ImpactWaterMedium,
      ImpactWaterHard,
      ExitWater,
      MaxSounds,
   };
   static constexpr U32 NumSplashEmitters = 3;
   static constexpr U32 BubbleEmitter = 2;
   static constexpr S32 TableActions = 1;
   static constexpr S32 MaxActions = 513;
   static constexpr S32 NullAction = 511;
   static constexpr S32 RootAction = 0;
   static constexpr S32 MaxDelay = 127;
   static constexpr U32 NumBodyNodes = 6;
   static constexpr U32 NumRecoilSequences = 3;

   PlayerData();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   bool preload(bool server, char errorBuffer[256]) override;

   bool isTableEntrySequence(S32 sequence) const;
   void computeGroundMotion(TSShapeInstance* instance, TSThread* thread, PlayerAction* action);
   const PlayerAction& action(S32 index) const { return actionList[index]; }

   // --- fields ------------------------------------------------------------------------------
   bool renderFirstPerson = true;
   F32 pickupRadius = 0.0f;
   F32 minLookAngle = -1.4f;
   static constexpr F32 DefaultMaxLookAngle = 1.4f;
   F32 maxLookAngle = DefaultMaxLookAngle;
   F32 maxFreelookAngle = 3.0f;
   F32 maxTimeScale = 1.5f;
   F32 maxStepHeight = 1.0f;
   F32 runForce = 360.0f;
   F32 runEnergyDrain = 0.0f;
   F32 minRunEnergy = 0.0f;
   F32 maxForwardSpeed = 10.0f;
   F32 maxBackwardSpeed = 10.0f;
   F32 maxSideSpeed = 10.0f;
   F32 maxUnderwaterForwardSpeed = 10.0f;
   F32 maxUnderwaterBackwardSpeed = 10.0f;
   F32 maxUnderwaterSideSpeed = 10.0f;
   F32 runSurfaceAngle = 80.0f;
   F32 minImpactSpeed = 25.0f;
   S32 recoverDelay = 30;
   F32 recoverRunForceScale = 1.0f;
   F32 jumpForce = 75.0f;
   F32 jumpEnergyDrain = 0.0f;
   F32 minJumpEnergy = 0.0f;
   F32 minJumpSpeed = 500.0f;
   F32 maxJumpSpeed = 1000.0f;
   F32 jumpSurfaceAngle = 78.0f;
   S32 jumpDelay = 30;
   Point3F boxSize{1.0f, 1.0f, 2.3f};
   F32 boxOffset = 0.0f;
   F32 boxHeadPercentage = 0.85f;
   F32 boxTorsoPercentage = 0.55f;
   S32 boxHeadLeftPercentage = 0;
   S32 boxHeadRightPercentage = 1;
   S32 boxHeadBackPercentage = 0;
   S32 boxHeadFrontPercentage = 1;
   F32 horizMaxSpeed = 80.0f;
   F32 horizResistSpeed = 38.0f;
   F32 horizResistFactor = 1.0f;
   F32 upMaxSpeed = 80.0f;
   F32 upResistSpeed = 38.0f;
   F32 upResistFactor = 1.0f;
   F32 decalOffset = 0.0f;
   GameBaseData* footPuffEmitter = nullptr;
   S32 footPuffNumParts = 15;
   F32 footPuffRadius = 0.25f;
   GameBaseData* dustEmitter = nullptr;
   AudioProfile* sound[MaxSounds] = {};
   F32 mediumSplashSoundVelocity = 2.0f;
   F32 hardSplashSoundVelocity = 3.0f;
   F32 exitSplashSoundVelocity = 2.0f;
   F32 splashVelocity = 1.0f;
   F32 splashAngle = 45.0f;
   F32 splashFreqMod = 300.0f;
   F32 splashVelEpsilon = 0.25f;
   F32 bubbleEmitTime = 0.4f;
   GameBaseData* splashEmitterList[NumSplashEmitters] = {};
   F32 footstepSplashHeight = 0.1f;
   F32 groundImpactMinSpeed = 10.0f;
   Point3F groundImpactShakeFreq{10.0f, 10.0f, 10.0f};
   Point3F groundImpactShakeAmp{20.0f, 20.0f, 20.0f};
   F32 groundImpactShakeDuration = 1.0f;
   F32 groundImpactShakeFalloff = 10.0f;

   // --- derived by preload (or received ids waiting for it) ----------------------------------
   F32 runSurfaceCos = 0.0f;
   F32 jumpSurfaceCos = 0.0f;
   PlayerAction actionList[MaxActions];
   S32 actionCount = 0;
   S32 lookAction = 0;
   S32 spineNode[NumBodyNodes] = {-1, -1, -1, -1, -1, -1};
   S32 pelvisNode = -1;
   S32 recoilSequence[NumRecoilSequences] = {-1, -1, -1};
   S32 pickupDelta = 0;
   S32 soundId[MaxSounds] = {};
   S32 footPuffId = 0;
   S32 dustId = 0;
   S32 splashEmitterIds[NumSplashEmitters] = {};
   // The sound slots hold received ids that preload has not resolved yet.
   bool soundsAreIds = false;

private:
   void buildActionTable();
   void resolveEmitters();
};

// Where later subsystems plug into the player. Each is null until the
// subsystem sets it; a null hook does nothing.
struct PlayerHooks
{
   // A landing shake for the local client's camera (duration, frequency,
   // amplitude, falloff).
   void (*cameraShake)(F32 duration, const Point3F& freq, const Point3F& amp, F32 falloff) = nullptr;
   // Clears every camera effect of the local client.
   void (*clearCameraEffects)() = nullptr;
   // Advances the camera effects by a frame's seconds.
   void (*advanceCameraEffects)(F32 seconds) = nullptr;
   // The camera effects' transform, multiplied into the first-person view.
   bool (*cameraEffectsTransform)(MatrixF* out) = nullptr;
   // A client-side particle emitter for an emitter datablock (registered),
   // or null; and its deletion.
   SimObject* (*createEmitter)(GameBaseData* emitterData) = nullptr;
   // Emits along a segment (from, to, axis, velocity, milliseconds).
   void (*emitPoints)(SimObject* emitter, const Point3F& from, const Point3F& to, const Point3F& axis,
                      const Point3F& velocity, U32 milliseconds) = nullptr;
};
extern PlayerHooks gPlayerHooks;

class Player : public ShapeBase
{
public:
   typedef ShapeBase Parent;
   DECLARE_CONOBJECT(Player);
   static void registerFields();

   enum MoveState : S32
   {
      NoState = 0,
      MoveStateMove = 1,
      MoveStateRecover = 2,
   };
   enum PlayerMasks : U32
   {
      ActionMask = Parent::NextFreeMask, // 0x400000
      MoveMask = ActionMask << 1,        // 0x800000
      ImpactMask = MoveMask << 1,        // 0x1000000
      NextFreeMask = ImpactMask << 1,
   };

   static constexpr F32 TickSec = 0.032f;
   static constexpr F32 Gravity = -20.0f;
   static constexpr F32 TractionDistance = 0.03f;
   static constexpr F32 MinFaceDistance = 0.01f;
   static constexpr F32 NormalElasticity = 0.01f;
   static constexpr F32 VerticalStepDot = 0.173f;
   static constexpr U32 MoveRetryCount = 5;
   static constexpr F32 FallingThreshold = -10.0f;
   static constexpr F32 RecoverCutSpeedSq = 1.69f;
   static constexpr S32 JumpSkipContactsMax = 8;
   static constexpr U32 MaxDisplacementDepth = 17;
   static constexpr F32 LandReverseScale = 0.25f;
   static constexpr S32 SeatedSettleTicks = 416;
   static constexpr F32 TransitionTime = 0.25f;
   static constexpr F32 JumpTransitionTime = 0.15f;
   static constexpr F32 ArmRangeMin = -1.396263f;
   static constexpr F32 ArmRange = 2.792527f;
   static constexpr U32 MoveCollisionMask = TerrainObjectType | InteriorObjectType | WaterObjectType |
                                            AtlasObjectType | StaticShapeObjectType | PlayerObjectType |
                                            PhysicalZoneObjectType | StaticTSObjectType;
   static constexpr U32 ServerCollisionMask =
      MoveCollisionMask | TriggerObjectType | ItemObjectType | CorpseObjectType;
   static constexpr U32 ClientCollisionMask = MoveCollisionMask;
   static constexpr U32 ActionBits = 9;
   static constexpr U32 MaxSpeedCount = 8191;

   // The client's interpolation and catch-up record.
   struct TickDelta
   {
      MoveRecord lastMove = neutralMove;
      F32 blendSpan = 1.0f;
      Point3F basePosition{0.0f, 0.0f, 0.0f};
      Point3F baseRotation{0.0f, 0.0f, 0.0f};
      Point3F baseHead{0.0f, 0.0f, 0.0f};
      Point3F positionBackstep{0.0f, 0.0f, 0.0f};
      Point3F rotationBackstep{0.0f, 0.0f, 0.0f};
      Point3F headBackstep{0.0f, 0.0f, 0.0f};
      S32 catchUpTicks = 0;
      Point3F catchUpStep{0.0f, 0.0f, 0.0f};
      Point3F catchUpTurn{0.0f, 0.0f, 0.0f};
      S32 predictionTicksLeft = 30;
   };
   struct ContactCache
   {
      bool valid = false;
      bool jump = false;
      bool run = false;
      Point3F normal{1.0f, 1.0f, 1.0f};
   };
   struct DeathMotion
   {
      F32 lastSample = 0.0f;
      Point3F rootOffset{0.0f, 0.0f, 0.0f};
      Point3F groundNormal{0.0f, 0.0f, 1.0f};
      F32 sink = 0.0f;
   };
   struct ActionAnimation
   {
      S32 action = PlayerData::NullAction;
      TSThread* thread = nullptr;
      S32 minimumTicks = 0;
      bool forward = true;
      bool firstPerson = false;
      bool waitForEnd = false;
      bool holdAtEnd = false;
      bool serverAdvances = false;
      bool atEnd = false;
   };

   Player();
   ~Player() override;

   // --- lifecycle (player.cpp) ---------------------------------------------------------------
   bool onAdd() override;
   void onRemove() override;
   void onObjectDeleted(SimObject* object) override;
   bool assignDataBlock(GameBaseData* dataBlock) override;
   void onScaleChanged() override;
   PlayerData* getPlayerData() const { return mPlayerData; }

   // --- control object -----------------------------------------------------------------------
   ShapeBase* getControlObject() override { return mControlObject; }
   void setControlObject(ShapeBase* object) override;
   void setControllingConnection(NetConnection* connection) override;
   void queryScope(NetConnection* connection, CameraScopeInfo* camera) override;
   void getCameraParameters(F32* min, F32* max, Point3F* offset, MatrixF* rotation) override;

   // --- mounting, damage ----------------------------------------------------------------------
   void onUnmount(ShapeBase* object, S32 node) override;
   bool checkDismountPosition(const MatrixF& oldTransform, const MatrixF& newTransform);
   void setDamageState(DamageState state) override;
   void updateDamageLevel() override;
   void updateDamageState() override;
   void getDamageLocation(const Point3F& point, const char*& location, const char*& zone) const;
   const char* describeState() const;

   // --- movement (playerMove.cpp) ---------------------------------------------------------------
   void applyMove(const MoveRecord* move);
   void jump(const Point3F& moveVec, Point3F* acc);
   void applyResistance(bool runSurface);
   void updateWater(const MoveRecord* move);
   // The ground under the feet; then the triggers the contact slab touched
   // are offered the player, whose scripts may delete it.
   void findGroundContact(bool* run, bool* jump, Point3F* normal);
   void findContactSurface(bool* run, bool* jump, Point3F* normal, Vector<SimObjectPtr<Trigger>>* triggers);
   void tickRecovery();
   void setMoveState(S32 state, S32 recoverTicks);
   bool jumpAllowed() const;
   void checkMissionBounds();
   void swapRayCastBox() override;
   void setBaseBox(F32 halfX, F32 halfY, F32 height, F32 bottom);
   const Box3F& getBaseBox() const { return mBaseBox; }
   F32 getScaledRadius() const { return mBaseBoxRadius * mObjScale.x; }
   Point3F getVelocity() const override { return mVelocity; }
   void setVelocity(const Point3F& velocity) override;
   void setPositionYaw(const Point3F& position, const Point3F& rotation);
   void setRenderPositionYaw(const Point3F& position, const Point3F& rotation);
   void setTransform(const MatrixF& transform) override;
   const Point3F& getRotation() const { return mRot; }
   const Point3F& getHeadRotation() const { return mHead; }
   S32 getMoveState() const { return mMoveState; }
   S32 getRecoverTicks() const { return mRecoverTicks; }
   bool isFalling() const { return mFalling; }
   const ContactCache& getContactCache() const { return mContact; }

   // --- collision (playerCollision.cpp) -----------------------------------------------------------
   bool sweepPosition(F32 time);
   bool stepUp(Point3F* position, F32* budget, F32 time);
   void refreshCollisionSet();
   bool applyDisplacement(const Point3F& displacement) override;
   bool isDisplaceable() const override { return true; }
   Point3F getMomentum() const override { return mVelocity * mMass; }
   void setMomentum(const Point3F& momentum) override { setVelocity(momentum * mOneOverMass); }
   void applyImpulse(const Point3F& position, const Point3F& impulse) override;
   void collectConvexes(const Box3F& box, Convex* working) override;
   bool buildPolyList(AbstractPolyList* list, const Box3F& box, const SphereF& sphere) override;
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override;
   const Box3F& getScaledObjectBox() const { return mScaledBox; }

   // --- animation (playerAnim.cpp) ----------------------------------------------------------------
   virtual bool setArmThread(S32 action);
   virtual void setActionThread(S32 action, bool forward, bool hold, bool wait, bool firstPerson,
                                bool force);
   virtual void advanceActionThread();
   virtual void chooseIdleAction();
   virtual bool produceMove(MoveRecord*) { return false; }
   bool setActionThreadByName(const char* name, bool hold, bool wait, bool firstPerson);
   bool setArmThreadByName(const char* name);
   bool playingDeathAction() const;
   bool playingSeatedAction() const;
   bool actionThreadWrapped();
   void setBodyNodeMode(bool firstPerson);
   void updateLookThreads();
   // The datablock's look limit, its default when the datablock is gone.
   F32 maxLookAngle() const;
   void advanceAnimThreads(F32 seconds);
   void refreshDeathOffsets();
   void restartRecoil();
   void playStepSound(bool leftFoot, S32 kind);
   void getEyeTransform(MatrixF* out) override;
   void getRenderEyeTransform(MatrixF* out) override;
   const ActionAnimation& getActionAnimation() const { return mActionAnim; }
   S32 getArmAction() const { return mArmAnimation; }
   F32 getActionPosition() const;
   TSThread* getArmThread() const { return mArmThread; }
   TSThread* getHeadThread() const { return mHeadThread; }
   TSThread* getHeadSideThread() const { return mHeadSideThread; }

   // --- tick and network (playerNet.cpp) --------------------------------------------------------
   void simulateTick(const MoveRecord* move) override;
   void blendTick(F32 fraction) override;
   void advanceFrame(F32 seconds) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void writeControlData(NetConnection* connection, BitStream* stream) override;
   void readControlData(NetConnection* connection, BitStream* stream) override;
   const TickDelta& getTickDelta() const { return mDelta; }

   // "$Player::" variables.
   static F32 sMinWarpTicks;
   static S32 sMaxWarpTicks;
   static S32 sMaxPredictionTicks;
   static bool sRenderMyPlayer;
   static bool sRenderMyItems;

protected:
   bool isControlledByLocalClient() const;
   // The head's turn and pitch at the eye node, in object space.
   MatrixF eyeOffset() const;
   void playWaterSounds();
   void emitBubbles(F32 seconds);
   void pickActionAfterRead(S32 action, bool hold, bool atEnd, bool firstPerson, F32 position);
   // The action part of an update after its flag: 9 action, 1 hold, 1 at
   // end, 1 first person, not at end: 1 [signed position] (the position on
   // a first update only). Battle units send the position in fewer bits.
   struct ActionSection
   {
      S32 action = PlayerData::NullAction;
      bool hold = false;
      bool atEnd = false;
      bool firstPerson = false;
      F32 position = -1.0f;
   };
   void writeActionSection(BitStream* stream, bool first, U32 positionBits);
   bool readActionSection(BitStream* stream, U32 positionBits, ActionSection* out);
   void writeMove(NetConnection* connection, BitStream* stream);
   bool readMove(BitStream* stream);
   void releaseWaterEmitters();
   void createWaterEmitters();
   void sampleDeathMotion();
   bool isAdded() const { return isProperlyAdded(); }
   void zeroDeathMotion();
   bool addPolygonsOf(Convex* convex, AbstractPolyList* list, const Box3F& box, U32 mask);

   // The datablock as a PlayerData; null once a script deleted it.
   SimObjectPtr<PlayerData> mPlayerData;
   SimObjectPtr<ShapeBase> mControlObject;
   bool mInMissionArea = true;
   F32 mDamageSeen = 0.0f;

   // movement
   Point3F mRot{0.0f, 0.0f, 0.0f};
   Point3F mHead{0.0f, 0.0f, 0.0f};
   S32 mMoveState = MoveStateMove;
   S32 mRecoverTicks = 0;
   U32 mReversePending = 0;
   bool mFalling = false;
   S32 mJumpDelay = 0;
   S32 mContactTimer = 0;
   S32 mGroundlessTicks = 0;
   Point3F mJumpSurfaceNormal{0.0f, 0.0f, 1.0f};
   S32 mImpactSound = 0;
   S32 mMountPending = 0;
   bool mInWater = false;
   Box3F mWorkingQueryBox;
   Box3F mScaledBox;
   OrthoBoxConvex mConvex;
   Convex mConvexList; // head of the ring of convexes others collide with
   ContactCache mContact;
   Box3F mBaseBox;
   F32 mBaseBoxRadius = 0.0f;
   DeathMotion mDeath;
   TickDelta mDelta;
   Point3F mFirstContactNormal{0.0f, 0.0f, 0.0f};

   // animation
   ActionAnimation mActionAnim;
   S32 mArmAnimation = PlayerData::NullAction;
   TSThread* mArmThread = nullptr;
   TSThread* mHeadThread = nullptr;
   TSThread* mHeadSideThread = nullptr;
   TSThread* mRecoilThread = nullptr;
   S32 mSeatSettleTicks = 0;
   F32 mLastActionPosition = 0.0f;
   F32 mMuzzleBlocked = 0.0f;
   SimObjectPtr<SimObject> mWaterEmitters[PlayerData::NumSplashEmitters];
   F32 mBubbleTimer = 10.0f;
   Point3F mLastPos{0.0f, 0.0f, 0.0f};
   Point3F mLastWaterPos{0.0f, 0.0f, 0.0f};
   U32 mMovingBubblesLoop = 0;
   U32 mWaterBreathLoop = 0;
};
