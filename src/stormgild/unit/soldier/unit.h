// The soldier folder (stormgild/unit/soldier/): one fighting unit of a
// battle: Unit on top of RTSUnit (states, the think, steering, combat,
// creation, customisation, its ghost update), the per-side roster of units
// and buildings its steering looks at (battleRoster.h) and the scene queries
// (ground heights, the range query; unitQueries.h). The creation functions
// file each unit in MissionCleanup; its squad holds it by a safe pointer.
// Main thread only. A newcomer starts with this header.
//
// Thaumarchs::Unit: one soldier of a battle. An RTSUnit that belongs to a
// squad, moves and fights on the squad's orders, and is drawn in its team's
// colour. The host thinks (state machine, steering, facing); a client's
// ghost extrapolates the straight step toward the destination the host
// sends, plays the animations, draws the unit, its rings and its emitters.
//
// Files: unit.cpp (datablock, states, the tick, the think, drawing, script
// methods), unitMovement.cpp (destinations, steps, steering),
// unitNet.cpp (the update and the datablock form), unitCreation.cpp (the
// creation functions), unitCustomization.cpp (textures and images from a
// customisation).
//
// Ghost update after RTSUnit's part (bits, in order):
//   1 the squad's ranged flag
//   8 state
//   1 initial: 3 team, F32 max damage, F32 r, g, b, F32 anim scale,
//     F32 unit scale, 1 spirit, 1 [4 x 32 pattern, head, variation, gender]
//   1 target (0x1000000): packed destination (0.1), 12 face target ghost
//     (all ones: none), packed target position (0.1)
//   1 images (0x2000): ShapeBase's image slots
//   1 colour (0x10000000): 3 team, F32 r, g, b
//   1 selectable (0x20000000): 1 selectable
//   1 stats (0x40000000): 9 x F32 ranged damage, ranged speed, ranged
//     distance, melee damage, melee speed, melee distance, speed, hit
//     points, defence
//
// UnitData after RTSUnitData's form: projectile (text <= 255), modelName
// (text <= 255), 32 reserved (0), then for the move, static and damage
// emitters: 1 [17 datablock id - 3].
//
// Main thread only.
#pragma once

#include "core/color.h"
#include "stormgild/unit/body/rtsUnit.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>

class ParticleEmitter;
class ParticleEmitterData;

namespace Thaumarchs
{
class MobSquad;
class Squad;
class UnitRing;
class UnitType;

enum UnitState : S32
{
   UnitStateIdle = 0,
   UnitStateTakeSL = 1,
   UnitStateAttack = 2,
   UnitStateAttackMove = 3,
   UnitStateMove = 4,
   UnitStateIntroPending = 5,
   UnitStateIntroPlaying = 6,
};

class UnitData : public RTSUnitData
{
public:
   typedef RTSUnitData Parent;
   DECLARE_CONOBJECT(UnitData);
   static void registerFields();

   enum Emitter : U32
   {
      MoveEmitter = 0,
      StaticEmitter = 1,
      DamageEmitter = 2,
      EmitterCount = 3,
   };

   bool preload(bool server, char errorBuffer[256]) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   const char* projectile = "";
   const char* modelName = "";
   ParticleEmitterData* emitters[EmitterCount] = {};
   // Emitter datablock ids as a client received them, for preload.
   U32 emitterIds[EmitterCount] = {};
   U32 mReserved = 0;
};

// The parts of a spawn template a unit is made from.
struct UnitSpawnTemplate
{
   S32 templateId = 0;
   F32 unitScale = 1.0f;
   F32 animScale = 1.0f;
   std::shared_ptr<UnitCustomizeData> customization;
};

// The combat debug lines: shown in the combat chat's "DBG" channel when
// the user setting "debug::enabledebugmsg" is on. A sink (tests, a later
// chat channel) receives each line with its time-stamp and line break.
using DebugChatSink = void (*)(const std::string& line);
DebugChatSink setDebugChatSink(DebugChatSink sink);
void showDebugChatText(const std::string& text);
// The text with the detail after it in orange.
void showDebugChatLine(const std::string& text, const std::string& detail);

class Unit : public RTSUnit
{
public:
   typedef RTSUnit Parent;
   DECLARE_CONOBJECT(Unit);

   static constexpr U32 UnitObjectType = 0x20000000;
   // Update mask bits; the target bit is the player's impact bit, which
   // RTSUnit sends on later updates only.
   static constexpr U32 UnitTargetMask = 0x1000000;
   static constexpr U32 UnitColorMask = 0x10000000;
   static constexpr U32 UnitSelectableMask = 0x20000000;
   static constexpr U32 UnitStatsMask = 0x40000000;
   static constexpr F32 MaxTurnPerTick = 0.3f;
   static constexpr F32 StepSeconds = 0.032f;
   static constexpr U32 MaxRecentDestinations = 4;
   static constexpr U32 TeamBits = 3;
   static constexpr U32 StateBits = 8;
   static constexpr U32 GhostIndexBits = 12;

   Unit() : Unit(0) {}
   explicit Unit(S32 unitId);
   ~Unit() override;

   bool onAdd() override;
   void onRemove() override;
   bool assignDataBlock(GameBaseData* dataBlock) override;
   void simulateTick(const MoveRecord* move) override;
   void prefetchTickState(U32 depth) const override;
   void advanceFrame(F32 dt) override;
   bool prepareRender(SceneState* state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   // The shape only (slot -1): the unit shows its unit images instead of image slots.
   void renderImage(SceneState* state, S32 slot) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void getMapColor(ColorF* out) const override;
   // The shape's image slots also count in the used-image-slot mask.
   bool mountImage(ShapeBaseImageData* image, U32 slot, S32 mountPoint, bool loaded, U32 skinHandle) override;
   bool unmountImage(U32 slot) override;
   virtual bool requiresSoleSelection(S32) const { return false; }
   virtual ColorI getHealthBarColor() const { return ColorI(0, 255, 0, 255); }
   virtual ColorI getHealthBarBackColor() const { return ColorI(75, 189, 45, 255); }
   // Whether the AI steers this unit for team (mob units only).
   virtual bool isAiControlledForTeam(S32) const { return false; }
   F32 getExtraValue() const override;

   // --- states ------------------------------------------------------------------------------------
   void setState(S32 state);
   S32 getState() const { return mState; }
   S32 getNextState() const { return mNextState; }
   S32 getAnimatedState() const { return mAnimatedState; }
   // "Dead" for a dead unit, "TakeSL", "Attack", "AttackMove", "Move" for
   // states 1 to 4, "Idle" for every other state.
   const char* getStateName() const;
   // The state of a script name (exact), or -1.
   static S32 stateFromName(const char* name);
   bool isDead() const { return getDamageState() != Enabled; }
   void playStateAnimation();
   bool playActionVariant(const char* base, S32 count);
   virtual void playIdleAnimation() { playActionVariant("Idle", 8); }
   void updateAnimationSpeed();
   virtual void think();
   // The think in Attack.
   void thinkAttack();
   // The think in Move: a unit that reaches its squad's strategic location
   // asks to take it (or attacks an attackable one).
   void thinkMove();

   // --- facing ------------------------------------------------------------------------------------
   void updateTargetYaw();
   void turnTowardTargetYaw();
   F32 getTargetYaw() const { return mTargetYaw; }

   // --- combat (unitCombat.cpp) ----------------------------------------------------------------------
   // Attack kinds: a unit attacks in the kind of its squad's ranged flag.
   enum AttackKind : S32
   {
      MeleeAttack = 0,
      RangedAttack = 1,
   };
   // The report a console line of damage is filed under.
   static constexpr S32 DamageLogCategory = 6;
   static constexpr S32 AbilityLogCategory = 7;
   static constexpr U32 CombatMask = 0x10000;

   void setTarget(Unit* target) { mTarget = target; }
   Unit* getTarget() const { return mTarget; }
   void setFaceTarget(SceneObject* target);
   SceneObject* getFaceTarget() const { return mFaceTarget; }
   void clearTargets();
   // Faces the target and attacks it.
   void engageTarget();
   // The first unit of squad (dead ones too) within reach, or null.
   Unit* findReachableUnit(const Squad* squad) const;
   Unit* findReachableTargetUnit() const;
   // The nearest unit of the target squad strictly within the squad's scan range.
   Unit* findNearestTargetUnit() const;
   // Reach: the melee reach (a factor of the radius) or the ranged distance.
   F32 getAttackRange() const;
   // Ticks between strikes.
   F32 getAttackInterval() const;
   // Counts a tick toward the next strike; true (and the count restarts)
   // when the interval is reached.
   bool isAttackReady();
   S32 getAttackCounter() const { return mAttackCounter; }
   S32 getAttackKind() const;
   // One strike on a unit.
   void attackUnit(S32 kind, Unit* target);
   // One strike on a bonus objective (none exist yet: answers nothing).
   void attackBonusObjective(SimObject* objective, S32 kind);
   // The damage dealt by a strike of attacker (dodge, critical hit, defence);
   // a unit of a mob squad tells its squad of the hit.
   virtual F32 takeDamage(Unit* attacker, F32 amount, F32 armourPiercing, S32 kind);
   // Ability and modifier damage: no dodge, critical hit or defence.
   virtual F32 takeAbilityDamage(Squad* caster, F32 amount, S32 abilityId);
   virtual F32 takeModifierDamage(F32 amount, S32 modifierId, S32 abilityId, Squad* caster);
   // Kills outright: no "onDeath", the unit stays in its squad.
   virtual void kill();
   void reportDamageToSquad(F32 damage);
   // On the host a death also sends the body's last position.
   void setDamageState(DamageState state) override;
   // The client's side of a death, once.
   void handleDeath();
   bool isDeathHandled() const { return mDeathHandled; }
   // The coming death plays no death animation and counts as handled.
   void silenceDeath()
   {
      mDeathAnimEnabled = false;
      mDeathHandled = true;
   }
   // Whether the roll dodges a hit: (raw mod 101) x 0.01 below the chance.
   static bool rollChance(F32 chance);
   // Restarts the rolls' generator (a host's battle replays with one seed).
   static void seedCombatRolls(S32 seed);

   // --- movement (unitMovement.cpp) ----------------------------------------------------------------
   void setMoveDestination(const Point3F& point);
   void moveToward(const Point3F& formationCentre, const Point3F& point);
   void stepMovement();
   void stopMoving();
   bool sidestepFriendly(const Point3F& point);
   void onDestinationReached();
   void steerAround(const Point3F& separation);
   Point3F computeSeparation() const;
   bool isSeparationNeighbour(const Unit& other) const;
   bool avoidBuildings();
   bool avoidObstacleEdge();
   bool isOscillating() const;
   void snapToGround();
   const Point3F& getDestination() const { return mDestination; }
   const Point3F& getGoal() const { return mGoal; }
   const Point3F& getCachedPosition() const { return mPosition; }
   const std::deque<Point3F>& getRecentDestinations() const { return mRecentDestinations; }
   F32 getDestinationDistance() const { return mDestinationDistance; }
   bool isDirectToGoal() const { return mDirectToGoal; }
   bool getAvoidRight() const { return mAvoidRight; }
   void setIntroDestination(const Point3F& point) { mIntroDestination = point; }

   // --- squad, look, stats ------------------------------------------------------------------------
   Squad* getSquad() const;
   void setSquad(Squad* squad);
   // The unit's place in its squad's unit set (the squad's tick keeps it).
   S32 getSquadIndex() const { return mSquadIndex; }
   void setSquadIndex(S32 index) { mSquadIndex = index; }
   UnitData* getUnitData() const { return mUnitData; }
   S32 getUnitId() const { return mUnitId; }
   void ensureSelectionRing();
   UnitRing* getSelectionRing() const;
   const ColorF& getTeamColor() const { return mTeamColor; }
   void setTeamColor(const ColorF& color);
   F32 getAnimScale() const { return mAnimScale; }
   void setAnimScale(F32 scale) { mAnimScale = scale; }
   F32 getUnitScale() const { return mUnitScale; }
   void setUnitScale(F32 scale) { mUnitScale = scale; }
   bool isRanged() const { return mRanged; }
   bool isSpirit() const { return mSpirit; }
   void setSpirit(bool on) { mSpirit = on; }
   bool isSelectable() const { return mSelectable; }
   bool isRendered() const { return mRendered; }
   bool isDeathAnimEnabled() const { return mDeathAnimEnabled; }
   const Point3F& getTargetPosition() const { return mTargetPosition; }
   void onDeath2();
   void setRangedDamage(F32 value) { setStat(mRangedDamage, value); }
   void setRangedSpeed(F32 value) { setStat(mRangedSpeed, value); }
   void setRangedDistance(F32 value) { setStat(mRangedDistance, value); }
   void setHitPoints(F32 value);
   void setMeleeDamage(F32 value) { setStat(mMeleeDamage, value); }
   void setMeleeSpeed(F32 value) { setStat(mMeleeSpeed, value); }
   void setMeleeDistance(F32 value) { setStat(mMeleeDistance, value); }
   void setSpeed(F32 value) { setStat(mSpeed, value); }
   void setDefence(F32 value) { setStat(mDefence, value); }
   F32 getRangedDamage() const { return mRangedDamage; }
   F32 getRangedSpeed() const { return mRangedSpeed; }
   F32 getRangedDistance() const { return mRangedDistance; }
   F32 getHitPoints() const { return mHitPoints; }
   F32 getMeleeDamage() const { return mMeleeDamage; }
   F32 getMeleeSpeed() const { return mMeleeSpeed; }
   F32 getMeleeDistance() const { return mMeleeDistance; }
   F32 getSpeed() const { return mSpeed; }
   F32 getDefence() const { return mDefence; }
   ParticleEmitter* getEmitter(UnitData::Emitter which) const;

   // --- images -------------------------------------------------------------------------------------
   // Posts the images this unit shows to a client that ghosts it.
   void sendInitialImages(NetConnection* connection);
   // Draws every mounted unit image (clients).
   void renderUnitImages(SceneState* state);

   // --- customisation (unitCustomization.cpp) ---------------------------------------------------------
   void applyCustomization();
   void mountCustomizationImages();

   // --- creation (unitCreation.cpp) -----------------------------------------------------------------
   static Unit* createFromTemplate(ThaumarchsConnection* connection, S32 unitId, Squad* squad,
                                   const UnitSpawnTemplate& spawnTemplate);
   static Unit* createForUnitType(ThaumarchsConnection* connection, S32 unitId, S32 unitTypeId, Squad* squad);
   static Unit* createCustomizedForUnitType(Squad* squad, ThaumarchsConnection* connection,
                                            const std::shared_ptr<UnitCustomizeData>& customization,
                                            S32 unitId, S32 unitTypeId);
   static Unit* cloneForSquad(const Unit& source, ThaumarchsConnection* connection, S32 unitId, Squad* squad);
   // A client-only unit of the type's datablock for preview screens.
   static Unit* createDisplayUnit(const UnitType& type);
   static std::string templateDataBlockName(S32 templateId);
   static std::string typeDataBlockName(const UnitType& type);

protected:
   // The strike itself, before its mob squad hears of it.
   F32 takeUnitDamage(Unit* attacker, F32 amount, F32 armourPiercing, S32 kind);
   static void tellMobOfHit(MobSquad* mob, Squad* attacker, F32 dealt);
   void setStat(F32& field, F32 value);
   // Ability and modifier damage: false for a ghost or a dead unit (which
   // says so); an amount of 0 or below is reported and still taken.
   bool acceptsDirectDamage(F32 amount) const;
   // Takes the amount as it is; at death sends the report (with a match)
   // and calls "onDeath".
   F32 applyDirectDamage(F32 amount, const std::function<void()>& sendDeathReport);
   void emitParticles();
   void updateRings();
   void stepWarp();
   void resetInterpolation();
   void writeBackPosition();
   bool actionCycleCompleted();
   // Common steps of the battle creation functions after the datablock is known.
   static Unit* finishCreation(Unit* unit, ThaumarchsConnection* connection, Squad* squad, UnitData* data,
                               const std::string& model);
   void mountModelImages(const std::string& model);
   void deleteEmitter(SimObjectPtr<ParticleEmitter>& emitter);

   SimObjectPtr<Unit> mTarget;
   SimObjectPtr<SceneObject> mFaceTarget;
   Point3F mTargetPosition{0.0f, 0.0f, 0.0f};
   Point3F mDestination{0.0f, 0.0f, 0.0f};
   SimObjectPtr<SimObject> mSquad;
   Point3F mPosition{0.0f, 0.0f, 0.0f};
   // The last ground query (the object's position) and the height the
   // position cache kept after it: the ground under a spot does not change,
   // so a unit standing still asks once.
   Point3F mGroundQueryAt{0.0f, 0.0f, 0.0f};
   F32 mGroundKeptZ = 0.0f;
   bool mGroundKnown = false;
   Point3F mLastPosition{0.0f, 0.0f, 0.0f};
   F32 mTargetYaw = 0.0f;
   Point3F mLastTargetPosition{0.0f, 0.0f, 0.0f};
   Point3F mGoal{0.0f, 0.0f, 0.0f};
   std::deque<Point3F> mRecentDestinations;
   Point3F mNextPosition{0.0f, 0.0f, 0.0f};
   ColorF mTeamColor{1.0f, 1.0f, 1.0f, 1.0f};
   S32 mSquadIndex = 0;
   bool mAvoidRight = true;
   S32 mState = UnitStateIdle;
   S32 mAnimatedState = UnitStateIdle;
   S32 mNextState = UnitStateIdle;
   // The datablock as a UnitData; null once a script deleted it.
   SimObjectPtr<UnitData> mUnitData;
   SimObjectPtr<ParticleEmitter> mStaticEmitter;
   SimObjectPtr<ParticleEmitter> mMoveEmitter;
   SimObjectPtr<ParticleEmitter> mDamageEmitter;
   F32 mDestinationDistance = 100000.0f;
   S32 mAttackCounter = 0;
   bool mRendered = true;
   bool mSelectable = true;
   bool mRanged = false;
   bool mDirectToGoal = false;
   F32 mAnimScale = 1.0f;
   Point3F mIntroDestination{0.0f, 0.0f, 0.0f};
   S32 mUnitId = 0;
   F32 mRangedDamage = 0.0f;
   F32 mRangedSpeed = 0.0f;
   F32 mRangedDistance = 0.0f;
   F32 mHitPoints = 0.0f;
   F32 mMeleeDamage = 0.0f;
   F32 mMeleeSpeed = 0.0f;
   F32 mMeleeDistance = 0.0f;
   F32 mSpeed = 0.0f;
   F32 mDefence = 0.0f;
   bool mDeathHandled = false;
   // A unit made by script new keeps its shape's size.
   F32 mUnitScale = 1.0f;
   bool mDeathAnimEnabled = true;
   bool mSpirit = false;
   SimObjectPtr<UnitRing> mSelectionRing;
   F32 mLastActionPos = 0.0f;
};

// Exact equality of two points (no tolerance).
inline bool samePoint(const Point3F& a, const Point3F& b)
{
   return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace Thaumarchs
