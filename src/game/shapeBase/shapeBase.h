// The shape objects (game/shapeBase/): ShapeBase and ShapeBaseData, split
// by concern over shapeBase*.cpp, shapeCollision.cpp and shapeRender.cpp,
// and the images a shape carries (shapeBaseImageData.h, the slots in
// shapeImage*.cpp, the effect hooks in shapeImageEffects.h). Objects belong
// to their simulation group and datablocks to the datablock group; links
// between objects (mounts, the collision queue) are dropped when either one
// leaves. Main thread only. A newcomer starts here, then shapeImage.cpp.
//
// ShapeBase and ShapeBaseData: the game object with a 3D shape, the base of
// players, items, static shapes, cameras and every battle unit.
//
// ShapeBaseData (shapeBaseData.cpp) names the shape file and the destruction
// effects, and holds the physical, damage, energy and camera limits. Its
// preload loads the shape through the resource manager (a name from the host
// must be a relative path inside the mod paths), checks its checksum against
// the host's, and finds the collision and line-of-sight details, the eye,
// camera and mount-point nodes and the "Damage" and "Visibility" sequences.
//
// ShapeBase (shapeBase.cpp) adds a damage level with three damage states
// (script callbacks raised on the host), energy with recharge (or the energy
// of the carrier), repair from a reserve, cloaking, fading, hiding, a damage
// flash and white-out, an invincibility effect, the camera and eye queries
// and the collision notification queue. shapeBaseMount.cpp: mounting at 32
// mount points, four script animation threads and four sound slots.
// shapeBaseNet.cpp: the ghost update, scoping, priority and control data.
// shapeBaseScript.cpp: the script methods.
//
// Network form of ShapeBaseData after GameBaseData's (bits, in order):
//   1 computeCRC [32 checksum]; 1 x4 shadowEnable, CanMove, CanAnimate,
//   SelfShadow; 32 shadowSize, 32 shadowAnimationFrameSkip; F32
//   shadowMaxVisibleDistance, ProjectionDistance, SphereAdjust, Bias; 1
//   shadowDTSShadow; F32 shadowIntensity; string shapeFile; string (empty);
//   mass, drag, density, maxEnergy, cameraMaxDist, cameraMinDist,
//   cameraDefaultFov (clamped into the limits first), cameraMinFov,
//   cameraMaxFov: each a flag (differs from the class default) [F32];
//   string debrisShapeName; 1 observeThroughObject; 1 [17 debris id - 3];
//   1 emap, 1 isInvincible, 1 renderWhenDestroyed; 1 [17 explosion id - 3];
//   1 [17 underwater explosion id - 3]; 1 inheritEnergyFromMount,
//   1 firstPersonOnly, 1 useEyePoint, 1 dynamicReflection.
//
// shapeImage*.cpp: the 32 image slots (mounted images with their state
// machines, their transforms, network section and script methods).
// shapeCollision.cpp: hull convexes, polygon lists and ray casts from the
// collision and line-of-sight details. shapeRender.cpp: render preparation,
// drawing of the shape and its images, material copies and the shadow
// detail level.
//
// A blow-up makes the datablock's explosion (game/fx/explosion.h) and throws the
// debris shape's parts as debris pieces (game/fx/debris.h). Physical zones and water
// are other objects' work: the container reaction finds no zone. The
// object's TSShapeInstance poses its shape: the script
// threads, the "Damage" and "Visibility" threads and the node transforms
// (eye, camera, mount points) are the instance's. Main thread only.
#pragma once

#include "audio/audioDataBlock.h"
#include "core/resManager.h"
#include "collision/convex.h"
#include "game/gameBase.h"
#include "game/shapeBase/shapeBaseImageData.h"
#include "math/mBox.h"

#include <memory>

class GFXCubemap;
class ObjectShadows;
class TSShape;
class TSShapeInstance;
class TSThread;

class ShapeBaseData : public GameBaseData
{
public:
   typedef GameBaseData Parent;
   DECLARE_CONOBJECT(ShapeBaseData);
   static void registerFields();

   static constexpr U32 NumMountPoints = 32;
   static constexpr U32 AIRepairNode = 31;
   static constexpr U32 NumHudRenderImages = 8;

   ShapeBaseData();
   ~ShapeBaseData() override;

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   bool preload(bool server, char errorBuffer[256]) override;

   // A shape or debris file name the resource manager may open for this
   // side: relative, no ".." part, no drive; on a client also inside the mod
   // paths (the host names the files a client opens).
   static bool isShapeFileAllowed(const char* name, bool server);
   // The loaded shape, or null.
   TSShape* getShape() const;

   // --- fields ----------------------------------------------------------------------------
   bool shadowEnable = false;
   bool shadowCanMove = false;
   bool shadowCanAnimate = false;
   bool shadowSelfShadow = false;
   S32 shadowSize = 64;
   S32 shadowAnimationFrameSkip = 5;
   F32 shadowMaxVisibleDistance = 80.0f;
   F32 shadowProjectionDistance = 10.0f;
   F32 shadowSphereAdjust = 1.0f;
   F32 shadowBias = 0.0005f;
   bool shadowDTSShadow = false;
   F32 shadowIntensity = 1.0f;

   StringTableEntry shapeName = nullptr;
   bool emap = false;

   // Explosion and debris datablocks; on a client first received as ids.
   GameBaseData* explosion = nullptr;
   GameBaseData* underwaterExplosion = nullptr;
   GameBaseData* debris = nullptr;
   bool renderWhenDestroyed = true;
   StringTableEntry debrisShapeName = nullptr;

   F32 mass = 1.0f;
   F32 drag = 0.0f;
   F32 density = 1.0f;

   F32 maxEnergy = 0.0f;
   F32 maxDamage = 1.0f;
   F32 disabledLevel = 1.0f;
   F32 destroyedLevel = 1.0f;
   F32 repairRate = 0.0033f;
   bool inheritEnergyFromMount = false;
   bool isInvincible = false;

   F32 cameraMaxDist = 0.0f;
   F32 cameraMinDist = 0.2f;
   F32 cameraDefaultFov = 90.0f;
   F32 cameraMinFov = 5.0f;
   F32 cameraMaxFov = 120.0f;
   // A controlling client may only look through the object's eyes.
   bool firstPersonOnly = false;
   // An observing camera uses the object's eye point.
   bool useEyePoint = false;
   // An observer sees through the object (its camera and view).
   bool observeThroughObject = false;

   // Heads-up display hints, kept for scripts only (never sent).
   StringTableEntry hudImageNameFriendly[NumHudRenderImages] = {};
   StringTableEntry hudImageNameEnemy[NumHudRenderImages] = {};
   bool hudRenderCenter[NumHudRenderImages] = {};
   bool hudRenderModulated[NumHudRenderImages] = {};
   bool hudRenderAlways[NumHudRenderImages] = {};
   bool hudRenderDistance[NumHudRenderImages] = {};
   bool hudRenderName[NumHudRenderImages] = {};

   bool aiAvoidThis = false;
   bool computeCRC = false;
   bool dynamicReflection = false;

   // --- filled by unpackData and preload ------------------------------------------------------
   S32 explosionId = 0;
   S32 underwaterExplosionId = 0;
   S32 debrisId = 0;
   // The text sent after the shape file; nothing sets it.
   StringTableEntry cloakTexName = nullptr;
   // The shape file's checksum (the host's, on a client until preload).
   U32 mCRC = 0;
   Resource<TSShape> shape;
   Resource<TSShape> debrisShape;

   S32 eyeNode = -1;
   S32 cameraNode = -1;
   S32 mountPointNode[NumMountPoints];
   S32 debrisDetail = -1;
   S32 damageSequence = -1;
   S32 hulkSequence = -1; // "Visibility"
   Vector<S32> collisionDetails;
   Vector<Box3F> collisionBounds;
   Vector<S32> LOSDetails;

private:
   bool preloadClientReferences(char errorBuffer[256]);
   bool loadShape(bool server, char errorBuffer[256]);
   void findDetailsAndNodes();
};

class ShapeBase;

// One hull of a shape: a collision detail of its datablock's shape, posed
// by the node that holds the detail's mesh. Owned by the shape's convex
// list.
class ShapeBaseConvex : public Convex
{
public:
   static constexpr U32 ShapeBaseConvexType = 4;

   ShapeBaseConvex() { mConvexType = ShapeBaseConvexType; }

   const MatrixF& getTransform() override;
   Box3F getBoundingBox(const MatrixF& matrix, const Point3F& scale) const override;
   Box3F getBoundingBox() const override;
   Point3F support(const Point3F& direction) const override;
   void getFeatures(const MatrixF& matrix, const Point3F& direction, ConvexFeature* feature) override;
   void getPolyList(AbstractPolyList* list) override;
   // The node transform of the first object of the detail's sub-shape
   // with a mesh at the detail's object detail.
   void findNodeTransform();

   ShapeBase* pShapeBase = nullptr;
   S32 hullId = -1; // position in the datablock's collision details
   Box3F box;
   const MatrixF* transform = nullptr; // null: the shape's object transform
   const MatrixF* nodeTransform = nullptr;
};

class ShapeBase : public GameBase
{
public:
   typedef GameBase Parent;
   DECLARE_CONOBJECT(ShapeBase);
   // GameBase's fields, and the script variables "SB::DFDec", "SB::WODec"
   // and "pref::environmentMaps".
   static void registerFields();

   static constexpr U32 MaxMountedImages = 32;
   static constexpr U32 MaxScriptThreads = 4;
   static constexpr U32 MaxSoundThreads = 4;
   static constexpr U32 MaxTriggerKeys = 6;
   static constexpr U32 SoundTimeout = 500;     // ms a host keeps a one-shot sound
   static constexpr U32 CollisionTimeout = 250; // ms between two reports of one pair

   enum DamageState : U32
   {
      Enabled,
      Disabled,
      Destroyed,
      NumDamageStates,
   };
   enum ShapeBaseMasks : U32
   {
      NameMask = Parent::NextFreeMask, // 0x20
      DamageMask = NameMask << 1,      // 0x40
      NoWarpMask = DamageMask << 1,    // 0x80: players' position bit
      MountedMask = NoWarpMask << 1,   // 0x100
      CloakMask = MountedMask << 1,    // 0x200 (with the fade)
      ShieldMask = CloakMask << 1,     // 0x400
      InvincibleMask = ShieldMask << 1,
      SkinMask = InvincibleMask << 1,  // 0x1000
      ImageMask = SkinMask << 1,       // 0x2000
      SoundMaskN = ImageMask << 1,     // 0x4000 << slot
      ThreadMaskN = SoundMaskN << MaxSoundThreads, // 0x40000 << slot
      NextFreeMask = ThreadMaskN << MaxScriptThreads, // 0x400000
   };
   static constexpr U32 SoundMask = SoundMaskN * ((1u << MaxSoundThreads) - 1);
   static constexpr U32 ThreadMask = ThreadMaskN * ((1u << MaxScriptThreads) - 1);
   // Everything the shape section of an update carries.
   static constexpr U32 ShapeUpdateMask = 0x3FFF60;

   static constexpr U32 MaxImageEmitters = 15;
   // setImageState follows at most this many transitions in one call (a
   // table from the host may cycle through zero time-outs).
   static constexpr U32 MaxImageTransitions = 32;
   static constexpr U32 ImageMountPointBits = 3;
   static constexpr U32 ImageFireCountBits = 5;

   // One image slot (shapeImage.cpp).
   struct MountedImage
   {
      struct ImageEmitter
      {
         S32 node = -1;
         F32 time = 0.0f;
         GameBaseData* data = nullptr; // the emitter's datablock
         SimObjectPtr<SimObject> emitter;
      };
      // dataBlock is set through linkImageDataBlock and nextImage through
      // watchLink only: while set, each holds the shape's delete
      // notification of its datablock.
      ShapeBaseImageData* dataBlock = nullptr;
      const ShapeBaseImageData::StateData* state = nullptr; // in dataBlock
      // A swap that waits for a state allowing image changes.
      bool hasPending = false;
      ShapeBaseImageData* nextImage = nullptr;
      U32 skinNameHandle = 0;
      U32 nextSkinNameHandle = 0;
      S32 mountPoint = -1;
      bool loaded = false;
      bool nextLoaded = false;
      F32 delayTime = 0.0f;
      U32 fireCount = 0;
      bool triggerDown = false;
      bool ammo = false;
      bool target = false;
      bool wet = false;
      std::unique_ptr<TSShapeInstance> shapeInstance;
      TSThread* ambientThread = nullptr;
      TSThread* animThread = nullptr;
      TSThread* flashThread = nullptr;
      TSThread* spinThread = nullptr;
      bool animLoopingSound = false;
      U32 animSound = 0;
      U32 lightStart = 0;
      ImageEmitter emitter[MaxImageEmitters];

      MountedImage();
      ~MountedImage();
      bool isFiring() const { return dataBlock && state && state->fire; }
   };

   // One script animation thread: what scripts asked for, and the shape
   // instance's thread that plays it (none before the first use).
   struct Thread
   {
      enum State : U32
      {
         Play,
         Stop,
         Pause,
      };
      TSThread* thread = nullptr;
      U32 state = Stop;
      S32 sequence = -1;
      bool atEnd = false;
      bool forward = true;
   };
   struct Sound
   {
      bool play = false;
      SimTime timeout = 0;
      SimObjectPtr<AudioProfile> profile;
      S32 profileId = 0; // a ghost's profile as received
      U32 source = 0;    // the playing sound of a ghost
   };

   ShapeBase();
   ~ShapeBase() override;

   bool onAdd() override;
   void onRemove() override;
   void onObjectDeleted(SimObject* object) override;
   bool assignDataBlock(GameBaseData* dataBlock) override;
   void simulateTick(const MoveRecord* move) override;
   void advanceFrame(F32 seconds) override;
   ShapeBaseData* getShapeData() const;
   TSShape* getShape() const;

   // --- damage ---------------------------------------------------------------------------
   void setDamageLevel(F32 level);
   void applyDamage(F32 amount);
   void applyRepair(F32 amount);
   F32 getDamageLevel() const { return mDamage; }
   F32 getDamageValue() const; // level / maximum, 0..1
   F32 getDamagePercent() const { return mMaxDamage > 0.0f ? mDamage / mMaxDamage : 0.0f; }
   F32 getMaxDamage() const { return mMaxDamage; }
   void setMaxDamage(F32 value);
   F32 getRepairReserve() const { return mRepairReserve; }
   void setRepairRate(F32 rate) { mRepairRate = rate < 0.0f ? 0.0f : rate; }
   F32 getRepairRate() const { return mRepairRate; }
   virtual void setDamageState(DamageState state);
   // The state whose name equals the text (any case); false when none does.
   bool setDamageState(const char* name);
   DamageState getDamageState() const { return mDamageState; }
   const char* getDamageStateName() const;
   bool isDestroyed() const { return mDamageState == Destroyed; }
   virtual void updateDamageLevel();
   virtual void updateDamageState();
   virtual void blowUp();
   // Breaks the datablock's debris shape into parts, one debris piece each.
   void throwDebris(ShapeBaseData* data, const Point3F& point, const MatrixF& transform);
   void setDamageDirection(const Point3F& direction);
   const Point3F& getDamageDirection() const { return mDamageDir; }
   // Where the damage and visibility threads stand (-1: no such thread).
   F32 getDamageThreadPos() const;
   F32 getVisibilityThreadPos() const;

   // --- energy ----------------------------------------------------------------------------
   virtual void setEnergyLevel(F32 energy);
   // The energy this object uses: its own, or its carrier's when the
   // datablock inherits energy.
   F32 getEnergyLevel() const;
   F32 getEnergyPercent() const;
   void setRechargeRate(F32 rate) { mRechargeRate = rate; }
   F32 getRechargeRate() const { return mRechargeRate; }
   F32 getMaxEnergy() const { return mMaxEnergy; }
   void setMaxEnergy(F32 value) { mMaxEnergy = value; }

   // --- cloak, hide, fade, effects --------------------------------------------------------------
   void setCloakedState(bool cloaked);
   bool getCloakedState() const { return mCloaked; }
   F32 getCloakLevel() const { return mCloakLevel; }
   virtual void setHidden(bool hidden);
   bool isHidden() const { return mHidden; }
   void startFade(F32 time, F32 delay, bool fadeOut);
   F32 getFadeVal() const { return mFadeVal; }
   bool isFading() const { return mFading; }
   virtual F32 getDamageFlash() const { return mDamageFlash; }
   virtual void setDamageFlash(F32 amount);
   virtual F32 getWhiteOut() const { return mWhiteOut; }
   virtual void setWhiteOut(F32 amount);
   virtual F32 getInvincibleEffect() const { return mInvincibleEffect; }
   virtual void setupInvincibleEffect(F32 time, F32 speed);
   virtual void updateInvincibleEffect(F32 seconds);
   bool isInvincibleEffectOn() const { return mInvincibleOn; }
   bool isClientControlled() const { return mIsControlled; }

   // --- names ----------------------------------------------------------------------------------
   void setShapeName(const char* text);
   void setSkinName(const char* text);
   const char* getShapeName() const;
   const char* getSkinName() const;

   // --- control chain -----------------------------------------------------------------------
   // The object this one drives (a mounted vehicle, say), or null.
   virtual ShapeBase* getControlObject() { return nullptr; }
   virtual void setControlObject(ShapeBase*) {}
   // The object that drives this one, or null.
   ShapeBase* getControllingObject() const { return mControllingObject; }
   virtual void setControllingObject(ShapeBase* object);
   // The host answers true; a ghost when its connection looks through it.
   bool isFirstPerson() const;

   // --- camera queries ----------------------------------------------------------------------
   // The eye node's transform in the object, or the object transform.
   virtual void getEyeTransform(MatrixF* out);
   virtual void getRenderEyeTransform(MatrixF* out);
   // Minimum and maximum distance of a third-person camera, its offset and
   // rotation: the datablock's distances, no offset, no rotation.
   virtual void getCameraParameters(F32* min, F32* max, Point3F* offset, MatrixF* rotation);
   // The view for a third-person blend in 0..1 (0: the render eye), kept
   // clear of what lies behind; the fraction may be changed.
   virtual void getCameraTransform(F32* position, MatrixF* out);
   virtual F32 getCameraFov() { return mCameraFov; }
   virtual F32 getDefaultCameraFov();
   // Clamped into the datablock's limits.
   virtual void setCameraFov(F32 fov);
   virtual bool isValidCameraFov(F32 fov);
   // Asks its connection's view to look through its own eyes.
   virtual bool useObjectsEyePoint() const;
   virtual bool onlyFirstPerson() const;

   // --- movement and container ---------------------------------------------------------------
   Point3F getVelocity() const override { return mVelocity; }
   void setVelocity(const Point3F& velocity) override { mVelocity = velocity; }
   virtual void applyImpulse(const Point3F&, const Point3F&) {}
   F32 getMass() const override { return mMass; }
   // The datablock's mass and the masses of the mounted images.
   void updateMass();
   void updateContainer();
   bool pointInWater(const Point3F& point) const;
   F32 getGravityMod() const { return mGravityMod; }
   F32 getDrag() const { return mDrag; }

   // --- collisions -----------------------------------------------------------------------------
   virtual void onCollision(ShapeBase* object, const Point3F& vector);
   virtual void onImpact(const Point3F& vector);
   virtual void onImpact(SceneObject* object, const Point3F& vector);
   void queueCollision(ShapeBase* object, const Point3F& vector);
   void notifyCollision();

   // --- mounting (shapeBaseMount.cpp) -----------------------------------------------------
   // Mounts object here (a node of 32 or more mounts at 0). False, and
   // nothing changes, for this object itself or an object this one rides
   // on (directly or further down): the mount chain would loop.
   virtual bool mountObject(ShapeBase* object, U32 node);
   void unmount();
   void removeMountedObject(ShapeBase* object);
   virtual void onMount(ShapeBase* object, S32 node);
   virtual void onUnmount(ShapeBase* object, S32 node);
   ShapeBase* getObjectMount() const { return mMount.object; }
   S32 getMountNode() const { return mMount.node; }
   bool isMounted() const { return mMount.object != nullptr; }
   U32 getMountedObjectCount() const;
   ShapeBase* getMountedObject(U32 index) const;
   S32 getMountedObjectNode(U32 index) const;
   ShapeBase* getMountNodeObject(S32 node) const;
   virtual void getMountTransform(U32 mountPoint, MatrixF* out);
   virtual void getRenderMountTransform(U32 mountPoint, MatrixF* out);

   // --- script threads ---------------------------------------------------------------------
   bool setThreadSequence(U32 slot, S32 sequence, bool reset = true);
   bool playThread(U32 slot);
   bool stopThread(U32 slot);
   bool pauseThread(U32 slot);
   bool setThreadDir(U32 slot, bool forward);
   void advanceThreads(F32 seconds);
   const Thread& getThread(U32 slot) const { return mScriptThread[slot]; }
   // Where the slot's animation thread stands (0..1); 0 without one.
   F32 getThreadPos(U32 slot) const;
   TSShapeInstance* getShapeInstance() const { return mShapeInstance.get(); }
   // The shape's shadow set, made when first asked for (most shapes of a
   // battle never draw a shadow).
   ObjectShadows& getShadows();

   // --- sounds ---------------------------------------------------------------------------------
   void playAudio(U32 slot, AudioProfile* profile);
   void stopAudio(U32 slot);
   void updateServerAudio();
   void updateAudioPos();
   const Sound& getSound(U32 slot) const { return mSoundThread[slot]; }

   // --- image slots (shapeImage.cpp) ----------------------------------------------------------
   // A mount point of -1 takes the image's own mountPoint.
   virtual bool mountImage(ShapeBaseImageData* image, U32 slot, S32 mountPoint, bool loaded,
                           U32 skinHandle);
   virtual bool unmountImage(U32 slot);
   virtual void setImage(U32 slot, ShapeBaseImageData* image, U32 skinHandle, bool loaded,
                         bool ammo = false, bool triggerDown = false, bool target = false);
   void resetImageSlot(U32 slot);
   // Points slot's dataBlock at image (or none), with its notification and
   // the slot's bit in mImageSlotsInUse.
   void linkImageDataBlock(U32 slot, ShapeBaseImageData* image);
   // The first slot from slot on that holds an image; MaxMountedImages when none.
   U32 nextImageSlotInUse(U32 slot) const;
   bool isImageSlotInUse(U32 slot) const { return slot < MaxMountedImages && (mImageSlotsInUse >> slot & 1u); }
   void setImageState(U32 slot, U32 state, bool force = false);
   void updateImageState(U32 slot, F32 seconds);
   void updateImageAnimation(U32 slot, F32 seconds);
   void startImageEmitter(MountedImage& image, const ShapeBaseImageData::StateData& state);
   void scriptCallback(U32 slot, const char* function);
   virtual void onImageRecoil(U32, ShapeBaseImageData::StateData::RecoilState) {}
   virtual void ejectShellCasing(U32 slot);

   void setImageTriggerState(U32 slot, bool down);
   bool getImageTriggerState(U32 slot) const;
   void setImageAmmoState(U32 slot, bool ammo);
   bool getImageAmmoState(U32 slot) const;
   void setImageLoadedState(U32 slot, bool loaded);
   bool getImageLoadedState(U32 slot) const;
   void setImageWetState(U32 slot, bool wet);
   bool isImageFiring(U32 slot) const;
   U32 getImageFireState(U32 slot) const;
   bool isImageMounted(const ShapeBaseImageData* image) const;
   S32 getMountSlot(const ShapeBaseImageData* image) const;
   ShapeBaseImageData* getMountedImage(U32 slot) const;
   ShapeBaseImageData* getPendingImage(U32 slot) const;
   U32 getImageSkinTag(U32 slot) const;
   const char* getImageState(U32 slot) const;
   S32 getNodeIndex(U32 slot, const char* nodeName) const;
   const MountedImage& getImageSlot(U32 slot) const { return mMountedImageList[slot]; }

   // Image transforms: with a node, at that node of the image shape.
   virtual void getImageTransform(U32 slot, MatrixF* out);
   virtual void getImageTransform(U32 slot, S32 node, MatrixF* out);
   virtual void getImageTransform(U32 slot, const char* nodeName, MatrixF* out);
   virtual void getRenderImageTransform(U32 slot, MatrixF* out);
   virtual void getRenderImageTransform(U32 slot, S32 node, MatrixF* out);
   virtual void getRenderImageTransform(U32 slot, const char* nodeName, MatrixF* out);
   virtual void getMuzzleTransform(U32 slot, MatrixF* out);
   virtual void getRenderMuzzleTransform(U32 slot, MatrixF* out);
   virtual void getRetractionTransform(U32 slot, MatrixF* out);
   virtual void getRenderRetractionTransform(U32 slot, MatrixF* out);
   virtual void getMuzzleVector(U32 slot, Point3F* out);
   virtual void getRenderMuzzleVector(U32 slot, Point3F* out);
   void getMuzzlePoint(U32 slot, Point3F* out);
   virtual void getRenderMuzzlePoint(U32 slot, Point3F* out);
   bool getCorrectedAim(const MatrixF& muzzle, Point3F* out);

   // --- collision (shapeCollision.cpp) -----------------------------------------------------------
   void collectConvexes(const Box3F& box, Convex* convex) override;
   bool buildPolyList(AbstractPolyList* list, const Box3F& box, const SphereF& sphere) override;
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override;
   void onSceneRemove() override;
   Convex& getConvexList() { return mConvexList; }

   // --- drawing (shapeRender.cpp) ----------------------------------------------------------------
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderHook(SceneState* state, RenderInst* inst) override;
   void renderShadow(SceneState* state, RenderInst* inst);
   // On a ghost whose datablock asks for it: joins "reflectiveSet" and
   // makes the dynamic reflection cube map.
   void setupReflection();
   void updateReflection() override;
   GFXCubemap* getReflectionMap() const { return mReflectionMap; }
   // The shape (slot -1) or one mounted image, at its render transform.
   virtual void renderImage(SceneState* state, S32 slot);
   virtual void updateRenderProbe() {}
   // Gives the material at index (or the first whose name contains the
   // text) a private "_copy_" material with the listed stage textures.
   void retextureMaterial(const Vector<const char*>& textures, U32 materialIndex);
   void retextureMaterialByName(const Vector<const char*>& textures, const char* namePart);
   // Draws a shape's shadow for a shadow render instance; set by the
   // lighting code (null: no shadow is drawn).
   typedef void (*ShadowRenderer)(ShapeBase* shape, SceneState* state, F32 distance);
   static ShadowRenderer sShadowRenderer;
   // The engine-wide shadow detail level in [0, 1] ("$pref::Shadows").
   static F32 sShadowDetailLevel;
   static void setShadowDetailLevel(F32 level);

   // --- network (shapeBaseNet.cpp) ------------------------------------------------------------
   F32 updatePriority(CameraScopeInfo* camera, U32 updateMask, S32 updateSkips) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void queryScope(NetConnection* connection, CameraScopeInfo* camera) override;
   void writeControlData(NetConnection* connection, BitStream* stream) override;
   void readControlData(NetConnection* connection, BitStream* stream) override;
   U32 getControlDataChecksum(NetConnection* connection) override;
   // The engine frame counter when the object was last updated or drawn.
   U32 getLastRenderFrame() const { return mLastRenderFrame; }

   // "SB::DFDec" and "SB::WODec": flash and white-out decrease per tick.
   static F32 sDamageFlashDec;
   static F32 sWhiteoutDec;
   static bool sUseEnvironmentMaps;

protected:
   // Image sections of the update (shapeImageNet.cpp).
   void packImages(NetConnection* connection, U32 mask, BitStream* stream);
   void unpackImages(NetConnection* connection, BitStream* stream);
   void readImageSlot(NetConnection* connection, BitStream* stream, U32 slot);
   void setImageDirty(U32 slot);
   // A deleted image datablock leaves the slot or the swap that held it.
   void forgetDeletedImage(SimObject* object);
   // What an image step holds across a call that may run a script: the
   // carrier and one of its slots. The script may delete the carrier or the
   // slot's image datablock, or mount, swap or empty the slot; after the
   // call the step asks the hold what is left before it touches anything.
   // A local of the step, never a member: it outlives the carrier.
   class ImageSlotHold
   {
   public:
      ImageSlotHold(ShapeBase* carrier, U32 slot);
      // Remembers the image and state the slot holds now.
      void mark();
      bool carrierAlive() const { return !mCarrier.isNull(); }
      // The carrier lives and the slot still holds the marked image, which
      // was not deleted (a new datablock at its address is another image).
      bool holdsImage() const;
      // ... and the slot is still in the marked state.
      bool inMarkedState() const;
      // Marks the slot, runs the script function of its image and answers
      // inMarkedState().
      bool runScript(const char* function);

   private:
      SimObjectPtr<ShapeBase> mCarrier;
      SimObjectPtr<ShapeBaseImageData> mImage;
      const ShapeBaseImageData::StateData* mState = nullptr;
      U32 mSlot;
   };

   void setImageFlag(U32 slot, bool MountedImage::*flag, bool value);
   void getImageTransformAt(U32 slot, S32 node, bool render, MatrixF* out);
   void getMountedImageBase(U32 slot, bool render, MatrixF* out);
   bool followImageTransition(U32 slot, const ShapeBaseImageData::StateData& state);
   void enterImageStateAnimation(MountedImage& image, const ShapeBaseImageData::StateData& state);
   void applyImageSpin(MountedImage& image, const ShapeBaseImageData::StateData& state,
                       ShapeBaseImageData::StateData::SpinState lastSpin, F32 lastDelay);
   void updateLightSet();

   // The node's transform in the shape instance's current pose, or false.
   bool getNodeTransform(S32 node, MatrixF* out) const;
   void unpackMount(NetConnection* connection, BitStream* stream);
   // The per-thread part of the threads section (the section's flag is the
   // caller's); unpacking answers false after a packet error.
   void packThreads(U32 mask, BitStream* stream);
   bool unpackThreads(BitStream* stream);
   void updateThread(Thread& thread);
   void updateAudioState(Sound& sound);
   void callDataBlockScript(const char* callback, const char* a = nullptr, const char* b = nullptr,
                            const char* c = nullptr, const char* d = nullptr);
   void stepRepair();

   SimObjectPtr<ShapeBase> mControllingObject;
   bool mTrigger[MaxTriggerKeys] = {};
   Sound mSoundThread[MaxSoundThreads];
   Thread mScriptThread[MaxScriptThreads];

   F32 mInvincibleCount = 0.0f;
   F32 mInvincibleTime = 0.0f;
   F32 mInvincibleSpeed = 0.0f;
   F32 mInvincibleDelta = 0.0f;
   F32 mInvincibleEffect = 0.0f;
   F32 mInvincibleFade = 0.1f;
   bool mInvincibleOn = false;

   U32 mImageDirtyBits = 0;
   // Held apart from the shape: the 32 slot records (over 20 KB) would
   // otherwise lie between the fields that every tick reads, and a battle's
   // thousands of shapes would spread those over many more pages.
   const std::unique_ptr<MountedImage[]> mMountedImageList = std::make_unique<MountedImage[]>(MaxMountedImages);
   // Bit n set while slot n holds an image (its dataBlock is set): the
   // per-tick walks over the slots visit only those, without reading the
   // 32 records of a shape that carries none.
   U32 mImageSlotsInUse = 0;
   // The hulls of the collision details; the ring's head.
   Convex mConvexList;
   bool mInLightSet = false;
   GFXCubemap* mReflectionMap = nullptr; // owned
   // The instance of the datablock's shape, once one is assigned.
   std::unique_ptr<TSShapeInstance> mShapeInstance;
   std::unique_ptr<ObjectShadows> mShadows; // see getShadows

   U32 mShapeNameHandle = 0; // network string ids, 0 none
   U32 mSkinNameHandle = 0;

   F32 mEnergy = 0.0f;
   F32 mRechargeRate = 0.0f;
   F32 mMass = 1.0f;
   F32 mOneOverMass = 1.0f;
   F32 mDrag = 0.0f;
   F32 mBuoyancy = 0.0f;
   U32 mLiquidType = 0;
   F32 mLiquidHeight = 0.0f;
   F32 mWaterCoverage = 0.0f;
   Point3F mAppliedForce{0.0f, 0.0f, 0.0f};
   F32 mGravityMod = 1.0f;
   F32 mDamageFlash = 0.0f;
   F32 mWhiteOut = 0.0f;
   Point3F mShieldNormal{0.0f, 0.0f, 1.0f};
   Point3F mVelocity{0.0f, 0.0f, 0.0f};

   struct MountInfo
   {
      ShapeBase* list = nullptr;   // objects mounted here, most recent first
      ShapeBase* object = nullptr; // the carrier
      ShapeBase* link = nullptr;   // next object on the same carrier
      S32 node = -1;
   } mMount;

   struct CollisionEntry
   {
      CollisionEntry* next = nullptr;
      SimObjectPtr<ShapeBase> object;
      U32 objectId = 0;
      SimTime expireTime = 0;
      Point3F vector;
   };
   CollisionEntry* mCollisionList = nullptr;

   F32 mDamage = 0.0f;
   F32 mRepairRate = 0.0f;
   F32 mRepairReserve = 0.0f;
   DamageState mDamageState = Enabled;
   TSThread* mDamageThread = nullptr;
   TSThread* mHulkThread = nullptr; // "Visibility"
   Point3F mDamageDir{0.0f, 0.0f, 1.0f};
   U32 mBlowUps = 0;

   bool mCloaked = false;
   F32 mCloakLevel = 0.0f;
   bool mHidden = false;
   bool mHiddenFromScene = false; // hiding took it out of its container
   bool mRemoving = false;        // in onRemove: takes no new riders
   bool mFadeOut = true;
   bool mFading = false;
   F32 mFadeVal = 1.0f;
   F32 mFadeElapsedTime = 0.0f;
   F32 mFadeTime = 1.0f;
   F32 mFadeDelay = 0.0f;
   F32 mCameraFov = 90.0f;
   bool mIsControlled = false;
   U32 mLastRenderFrame = 0;
   F32 mMaxDamage = 100.0f;
   F32 mMaxEnergy = 100.0f;

private:
   static CollisionEntry* sFreeCollisions;
   static CollisionEntry* takeCollisionEntry();
   static void freeCollisionEntry(CollisionEntry* entry);
   bool ridesOn(const ShapeBase* carrier) const;
   void dropMountLinks();

public:
   // How many times the object blew up (tests and tools).
   U32 getBlowUpCount() const { return mBlowUps; }
};
