// Ability: one special action a squad or the thaumarch uses in battle (an
// attack, a heal, a summon, a teleport, an aura), as the game server
// describes it in the match data and the army headquarters data, with the
// tooltip text that describes it. The match registers its abilities with the
// simulation; the army headquarters holds its own by shared pointer.
//
// Record on the game-server stream (integers big-endian, f32 the IEEE bits
// as a u32, string = u16 n + n bytes):
//   u32 id   string name   string icon   string cast effect
//   u32 cast animation   string projectile   u32 flags   f32 reuse time ms
//   u32 modifier id of slots 0, 1, 2 (0 = empty slot)
//   f32 health change   u8 health type ('+' an amount, '*' a factor)
//   string cursor   string hit effect   f32 range   f32 radius
//   u32 duration ms   u32 threat (signed)   u32 target threat (signed)
//   u8 armour piercing (non-zero)   string sound profile
//   string shortcut (its first character is kept)   string description
//   u32 value
//
// Main thread only, but for unpack, which touches nothing beyond the object.
#pragma once

#include "console/simObjects/simObject.h"
#include "math/mPoint.h"

#include <functional>
#include <memory>
#include <span>
#include <string>

namespace Thaumarchs::GameServer
{
class LegacyDataLookupInterface;
class Modifier;
class NetworkStream;

class Ability : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(Ability);

   enum Flags : U32
   {
      Friendly = 1 << 0,       // affects friendly squads
      Hostile = 1 << 1,        // affects hostile squads
      RequiresTarget = 1 << 2, // clear: works on the caster
      Passive = 1 << 3,
      AutoCast = 1 << 4,
      Teleport = 1 << 6,
      AreaEffect = 1 << 7,
      Dispel = 1 << 8,
      SquadCharging = 1 << 9,
      TargetInRange = 1 << 10,
      Resurrect = 1 << 11,
      Summon = 1 << 12,
   };
   static constexpr U32 ModifierSlots = 3;
   // The bytes of the shortest record (empty texts).
   static constexpr U32 MinRecordBytes = 76;
   static constexpr char HealthAmount = '+';
   static constexpr char HealthFactor = '*';

   // Reads one record and derives the beneficial flag; a record cut short
   // throws ProtocolException. Resolves no modifier.
   void unpack(NetworkStream& stream);

   U32 getAbilityId() const { return mAbilityId; }
   const std::string& getAbilityName() const { return mName; }
   const std::string& getIcon() const { return mIcon; }
   const std::string& getCastEffect() const { return mCastEffect; }
   S32 getCastAnimation() const { return mCastAnimation; }
   const std::string& getProjectile() const { return mProjectile; }
   U32 getFlags() const { return mFlags; }
   bool hasFlag(U32 flag) const { return (mFlags & flag) != 0; }
   F32 getReuseTime() const { return mReuseTime; }
   // The reuse time in whole milliseconds and in whole seconds, truncated.
   S32 getReuseTimeMs() const;
   S32 getReuseSeconds() const;
   U32 getModifierId(U32 slot) const { return slot < ModifierSlots ? mModifierIds[slot] : 0; }
   F32 getHealth() const { return mHealth; }
   char getHealthType() const { return mHealthType; }
   const std::string& getCursor() const { return mCursor; }
   const std::string& getHitEffect() const { return mHitEffect; }
   // The unit images shown on the casting squad's units and on the target
   // squad's units when the ability is activated.
   const std::string& getCasterImageName() const { return mCastEffect; }
   const std::string& getTargetImageName() const { return mHitEffect; }
   // The sound profile clients play when the ability is activated; empty
   // for none.
   const std::string& getSoundProfile() const { return mSoundProfile; }
   F32 getRange() const { return mRange; }
   F32 getRadius() const { return mRadius; }
   S32 getDuration() const { return mDuration; }
   S32 getThreat() const { return mThreat; }
   S32 getTargetThreat() const { return mTargetThreat; }
   bool isArmorPiercing() const { return mArmorPiercing; }
   // The shortcut key character; 0 when there is none.
   char getShortcut() const { return mShortcut; }
   const std::string& getDescription() const { return mDescription; }
   S32 getValue() const { return mValue; }
   bool isBeneficial() const { return mBeneficial; }
   void setBeneficial(bool beneficial) { mBeneficial = beneficial; }
   // The name in square brackets.
   std::string getText() const;

   // The range test of a use at point by a squad whose units stand at
   // unitPositions (height ignored): within range when the nearest unit is
   // no further than the range (no unit counts as 10000 units away). A
   // charging ability is out of range as well when crossesMap says the way
   // from the point to the squad crosses the map's boundary (no test: it
   // does not).
   bool inRange(std::span<const Point3F> unitPositions, const Point3F& point,
                const std::function<bool()>& crossesMap = {}) const;
   // The team test of the first units of two squads: an ability for
   // friendly squads only needs equal teams, one for hostile squads only
   // different teams; any other passes.
   bool teamCheck(S32 teamA, S32 teamB) const;
   // The name with every blank replaced by "_" when the console knows the
   // script function Abilities::<that name>, else "Default".
   std::string getScriptName() const;

   // The modifier of a slot: none for an id of 0; an unresolved slot is
   // resolved through the current match's lookup, and tried again on the
   // next call while there is no match or the match does not know the id.
   std::shared_ptr<Modifier> getModifier(U32 slot);
   // Resolves all three slots through lookup; an unknown id empties its slot.
   void resolveModifiers(const LegacyDataLookupInterface& lookup);
   // The resolved reference of a slot, or null.
   const std::shared_ptr<Modifier>& getResolvedModifier(U32 slot) const;

   // Rebuilds the tooltip from the resolved modifiers, with or without the
   // title, and returns it; lookup (may be null) finds their aura modifiers.
   const std::string& buildDescription(const LegacyDataLookupInterface* lookup, bool withTitle);
   const std::string& getDescriptionText() const { return mTooltip; }

private:
   struct ModifierSurvey;
   ModifierSurvey surveyModifiers(const LegacyDataLookupInterface* lookup);
   std::string titleText() const;
   std::string targetingLine(const ModifierSurvey& survey) const;
   std::string actionLines() const;
   std::string threatLine() const;
   std::string healthLine() const;
   std::string piercingSuffix() const;
   std::string closingNotes(const ModifierSurvey& survey) const;

   U32 mAbilityId = 0;
   std::string mName;
   std::string mIcon;
   std::string mCastEffect;
   S32 mCastAnimation = 0;
   std::string mProjectile;
   U32 mFlags = 0;
   F32 mReuseTime = 0.0f;
   U32 mModifierIds[ModifierSlots] = {};
   std::shared_ptr<Modifier> mModifiers[ModifierSlots];
   F32 mHealth = 0.0f;
   char mHealthType = 0;
   std::string mCursor;
   std::string mHitEffect;
   F32 mRange = 0.0f;
   F32 mRadius = 0.0f;
   S32 mThreat = 0;
   S32 mTargetThreat = 0;
   bool mArmorPiercing = false;
   std::string mSoundProfile;
   char mShortcut = 0;
   std::string mDescription;
   S32 mValue = 0;
   S32 mDuration = 0;
   bool mBeneficial = false;
   std::string mTooltip;
};
} // namespace Thaumarchs::GameServer
