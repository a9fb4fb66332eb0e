// ActionPoint: one action point of a mission map as the game server
// describes it (a spawn location, a capture point, a waypoint, a dialog
// ...): where it is, what it shows and says, the rule that activates it and
// the fields of its kind. The action-point part of a match update carries
// the records; the match builds the battle's locations from them.
// ActivationRule: when an action point starts.
//
// Action point record (integers big-endian, f32 the IEEE bits as a u32,
// string = u16 n + n bytes, flag = 1 byte, true only for 1):
//   u32 magic 0xA99AB55B   u32 type   u32 id   f32 x, y, height offset
//   string name   string splash text   u8 splash option   string voice text
//   u8 speaker   string speaker name
//   string rotation "x y z" in degrees (the third is the heading)
//   string scale "x y z" (empty: 1 1 1)
//   u32 has activation rule (exactly 1: a rule record follows)
//   flag show building on activation
//   the fields of the type:
//     aura block = u32 aura modifier id, u32 aura radius, u8 apply on, u8 team
//     shape      = flag has shape, then string shape only when set
//     0  aura block
//     1  u32 spawn interval s, u32 remaining spawns, aura block
//     2  u32 spawning player id, aura block, flag move camera
//     3, 4  shape, u32 max damage, u32 defence, u32 aura modifier id,
//           u32 aura radius, u32 destruct time limit s, u8 apply on, u8 team
//     5  shape, u32 aura modifier id, u32 aura radius, u32 capture time
//        limit s, u32 capture value, u8 apply on, u8 team
//     6, 7  shape, aura block
//     8  shape, u32 aura modifier id, u32 aura radius, u32 hospital team,
//        u8 apply on, u8 team
//     9  u32 aura modifier id, u32 aura radius, u32 capture time ms,
//        u8 apply on, u8 team, f32 rally offset x, y
//     10 u32 aura modifier id, u32 aura radius, u32 capture time ms,
//        u8 apply on, u8 team
//     11 u32 owner player id, aura block, f32 rally offset x, y
//     14 u32 civilian interval s, u32 civilian count
//     15 string dialog heading, string button text
//     12, 13 and any other: nothing
//
// Activation rule record: u32 action point id, u32 activation type, then
//   types 0 and 3: u32 range type, f32 range, and u32 spawned-from id only
//                  for range type 3
//   type 1:        u32 time s
//   type 2:        u32 spawned-from id, u32 time s
//
// read only reads (the reader thread reads unregistered points); the rule
// an action point announces is registered when the point is, on the main
// thread, and deleted with it.
#pragma once

#include "console/simObjects/simObject.h"
#include "math/mPoint.h"

#include <memory>
#include <string>

namespace Thaumarchs::GameServer
{
class NetworkStream;

class ActivationRule : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(ActivationRule);

   enum ActivationType : U32
   {
      UnitInRange = 0,
      TimeFromStart = 1,
      TimeFromActivation = 2,
      UnitInRangeWhileActive = 3,
   };
   enum RangeType : U32
   {
      PlayerUnit = 0,
      MobFriendly = 1,
      MobHostile = 2,
      MobFromActionPoint = 3,
   };

   void read(NetworkStream& stream);

   U32 mActionPointId = 0;
   U32 mActivationType = 0;
   U32 mRangeType = 0;
   F32 mRange = 0.0f;
   U32 mSpawnedFromId = 0;
   U32 mTime = 0;
};

// The aura an action point's location spreads: no aura for a modifier id of
// 0 or less; apply on 0 leaves apply on and team to the location.
struct ActionPointAura
{
   S32 mModifierId = 0;
   U32 mRadius = 0;
   U8 mApplyOn = 0;
   U8 mTeam = 0;
};

class ActionPoint : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(ActionPoint);

   static constexpr U32 Magic = 0xA99AB55B;

   enum Type : U32
   {
      MobSpawnLocation,
      MobIteratingSpawnLocation,
      PlayerSpawnLocation,
      FriendlyDestructablePoint,
      HostileDestructablePoint,
      CapturePoint,
      Waypoint,
      LootPickupPoint,
      HospitalLocation,
      TacticalLocation,
      VictoryLocation,
      Stronghold,
      ExpeditionSpawnLocation,
      CivilianSpawnLocation,
      TimedCivilianSpawnLocation,
      Dialog,
   };
   enum Speaker : U8
   {
      NoSpeaker,
      ThaumarchSpeaker,
      CaptainSpeaker,
      NamedSpeaker,
      CivilianSpeaker,
   };
   enum State : S32
   {
      Incomplete,
      Active,
      Failed,
      Completed,
   };

   ActionPoint();
   ~ActionPoint() override;

   // Reads one record; a wrong magic throws "Action point package is
   // corrupted", a record cut short ProtocolException.
   void read(NetworkStream& stream);

   bool onAdd() override;
   void onRemove() override;

   // The announced rule (registered with the point), or null.
   ActivationRule* getActivationRule() const;
   // A rule made in code (tools, benchmarks) in place of one read: the
   // point registers it when it is registered itself.
   void setPendingRule(std::unique_ptr<ActivationRule> rule) { mPendingRule = std::move(rule); }
   // "None", "Thaumarch", "Captain", the speaker name, "Civilian"; empty for
   // any other speaker.
   std::string getSpeakerText() const;
   // A dialog's button text: its own, or the phrase "gui_ok" when empty.
   std::string getButtonText() const;

   U32 mType = 0;
   U32 mActionPointId = 0;
   F32 mX = 0.0f;
   F32 mY = 0.0f;
   F32 mHeightOffset = 0.0f;
   std::string mName;
   std::string mSplashText;
   U8 mSplashOption = 0;
   std::string mVoiceText;
   U8 mSpeaker = NoSpeaker;
   std::string mSpeakerName;
   Point3F mRotation{0.0f, 0.0f, 0.0f}; // the heading in radians, in all three
   Point3F mScale{1.0f, 1.0f, 1.0f};
   bool mShowBuildingOnActivation = false;
   State mState = Incomplete;
   bool mWaitingForServer = false;

   // The fields of the types (see the record above); each type reads its own.
   ActionPointAura mAura;
   U32 mSpawnInterval = 0;
   U32 mRemainingSpawns = 0;
   U32 mPlayerId = 0; // the spawning player (2), the owner (11)
   bool mMoveCamera = false;
   std::string mShape; // empty without one
   U32 mMaxDamage = 0;
   U32 mDefence = 0;
   U32 mTimeLimit = 0; // destruct (3, 4), capture (5) time limit in seconds
   U32 mCaptureValue = 0;
   U32 mHospitalTeam = 0;
   U32 mCaptureTime = 0; // 9, 10: milliseconds
   F32 mRallyOffsetX = 0.0f;
   F32 mRallyOffsetY = 0.0f;
   U32 mCivilianInterval = 0;
   U32 mCivilianCount = 0;
   std::string mDialogHeading;
   std::string mButtonText;

private:
   void readRotationAndScale(NetworkStream& stream);
   void readTypeFields(NetworkStream& stream);
   void readAura(NetworkStream& stream);
   void readAuraTail(NetworkStream& stream);
   void readShape(NetworkStream& stream);

   std::unique_ptr<ActivationRule> mPendingRule; // read, not yet registered
   SimObjectPtr<ActivationRule> mRule;
};
} // namespace Thaumarchs::GameServer
