// The shared records (stormgild/gameserver/records/): the game records both
// the army headquarters and a match read from the game server: modifiers and
// their stats calculator, abilities, conditions, unit templates and the
// description texts tooltips are built from. Records are read on the
// controller's reader thread and used on the main thread; their owners hold
// them by shared pointer. A newcomer starts with this header, then
// ability.h.
//
// Modifier: the game's unit of effect (stat changes, status effects, an
// optional aura, a duration and an interval) that abilities, items,
// consumables and battle events apply to squads, and the description text
// the tooltips show for it. The match and the army headquarters read the
// records and own them through shared pointers; they find them by id
// (LegacyDataLookupInterface::findModifier).
//
// Record on the game-server stream (integers big-endian, f32 the IEEE bits
// as a u32, string = u16 n + n bytes):
//   u32 id        u32 multiplicative mask   f32 duration ms   f32 interval ms
//   string name   string second text        string effect name
//   u32 (low byte kept)   u32 aura filter (low byte)   u32 aura modifier id
//   f32 aura radius
//   f32 ranged damage, ranged speed, ranged distance,
//       melee damage, melee speed, melee distance
//   f32 melee piercing   f32 ranged piercing   u8 armour piercing (non-zero)
//   u32 item type id
//   f32 morale, max morale, morale regen, health, max hit points, speed,
//       defence, threat, life steal, critical, dodge, size change
//   u32 kind (0 beneficial)   u8 dispellable (exactly 1)   u32 effect flags
//
// A stat whose bit is set in the multiplicative mask is a factor (1 changes
// nothing); otherwise it is an amount added (0 changes nothing).
//
// Descriptions are built once, on the first buildDescription, and kept: the
// title flag and the lookup of that first call decide the text for good.
// Main thread only.
#pragma once

#include "platform/types.h"

#include <initializer_list>
#include <string>

namespace Thaumarchs::GameServer
{
class LegacyDataLookupInterface;
class NetworkStream;

class Modifier
{
public:
   // The bytes of the shortest record (empty texts).
   static constexpr U32 MinRecordBytes = 132;

   // The stats a modifier changes, in the order of their mask bits.
   enum Stat : U32
   {
      RangedDamage,
      RangedSpeed,
      RangedDistance,
      MeleeDamage,
      MeleeSpeed,
      MeleeDistance,
      Speed,
      Morale,
      MoraleRegen,
      MaxMorale,
      Health,
      MaxHitPoints,
      Defence,
      Threat,
      LifeSteal,
      Critical,
      Dodge,
      StatCount
   };
   static constexpr U32 statBit(Stat stat) { return 1u << stat; }

   // Status effects.
   enum EffectFlags : U32
   {
      DisablesAttacks = 1,
      DisablesAbilities = 2,
      DisablesMovement = 4,
      Stun = DisablesAttacks | DisablesAbilities | DisablesMovement,
      MindControl = 8,
      Immunity = 16,
      Invulnerability = 32,
   };

   // Aura filters.
   enum AuraFilter : U8
   {
      AuraFriendly = 1,
      AuraHostile = 2,
      AuraBoth = 3,
   };

   // Reads one record; a record cut short throws ProtocolException.
   void unpack(NetworkStream& stream);

   S32 getId() const { return mId; }
   U32 getMultiplicativeMask() const { return mMultiplicativeMask; }
   bool isMultiplicative(Stat stat) const { return (mMultiplicativeMask & statBit(stat)) != 0; }
   F32 getStat(Stat stat) const { return mStats[stat]; }
   // The change of a stat in the form ModifierStatsInterface asks for: a
   // factor gives itself for Factor and 0 for any other mode; an amount gives
   // itself for Amount and 1 for any other mode.
   F32 getStatComponent(Stat stat, S32 mode) const;
   F32 getDuration() const { return mDuration; }
   F32 getInterval() const { return mInterval; }
   const std::string& getName() const { return mName; }
   const std::string& getSecondText() const { return mSecondText; }
   // The second text names the modifier's icon, a file under the items'
   // icon folder ("vexa/data/icons/items/").
   const std::string& getIconName() const { return mSecondText; }
   const std::string& getEffectName() const { return mEffectName; }
   U8 getAuraFilter() const { return mAuraFilter; }
   S32 getAuraModifierId() const { return mAuraModifierId; }
   F32 getAuraRadius() const { return mAuraRadius; }
   // A modifier another one's aura spreads: the match marks it and gives it
   // the spreading modifier's radius.
   bool isReferenced() const { return mReferenced; }
   void setAuraReference(F32 radius)
   {
      mReferenced = true;
      mAuraRadius = radius;
   }
   F32 getMeleeArmorPiercing() const { return mMeleeArmorPiercing; }
   F32 getRangedArmorPiercing() const { return mRangedArmorPiercing; }
   bool isArmorPiercing() const { return mArmorPiercing; }
   S32 getItemTypeId() const { return mItemTypeId; }
   F32 getSizeChange() const { return mSizeChange; }
   bool isBeneficial() const { return mBeneficial; }
   bool isDispellable() const { return mDispellable; }
   U32 getEffectFlags() const { return mEffectFlags; }

   // Builds the three texts on the first call; later calls return at once.
   // The lookup (may be null) gives the item type, for the title colour, and
   // the aura modifier.
   void buildDescription(const LegacyDataLookupInterface* lookup, bool withTitle);
   bool isDescriptionBuilt() const { return mBuilt; }
   // Optional title, a line break, the aura line, the grey status block, the
   // white stat block, then the aura modifier's blocks after a line break.
   const std::string& getFullText() const { return mFullText; }
   // The status lines in grey, or empty.
   const std::string& getEffectsText() const { return mEffectsText; }
   // The duration line and the stat lines without colour, or empty.
   const std::string& getStatsText() const { return mStatsText; }

   // flagLine with this modifier's on-self rule: a modifier that carries an
   // aura describes its own effects as acting on its bearer.
   std::string flagLine(bool flag, const char* key) const;
   // The line of one stat change (value as shown), or empty when the value
   // changes nothing. Health and morale are rates per second when an
   // interval is set.
   std::string statLine(Stat stat, F32 value, const char* key) const;

private:
   bool carriesAura() const { return mAuraModifierId != 0; }
   std::string titleText(const LegacyDataLookupInterface* lookup) const;
   std::string auraLine() const;
   std::string durationLine() const;
   std::string statLines() const;
   std::string healthLine() const;
   void readStats(NetworkStream& stream, std::initializer_list<Stat> stats);

   S32 mId = 0;
   U32 mMultiplicativeMask = 0;
   F32 mDuration = 0.0f;
   F32 mInterval = 0.0f;
   std::string mName;
   std::string mSecondText;
   std::string mEffectName;
   U8 mUnusedByte = 0;
   U8 mAuraFilter = 0;
   S32 mAuraModifierId = 0;
   F32 mAuraRadius = 0.0f;
   F32 mStats[StatCount] = {};
   F32 mMeleeArmorPiercing = 0.0f;
   F32 mRangedArmorPiercing = 0.0f;
   bool mArmorPiercing = false;
   S32 mItemTypeId = 0;
   F32 mSizeChange = 0.0f;
   bool mBeneficial = false;
   bool mDispellable = false;
   U32 mEffectFlags = 0;

   bool mReferenced = false;

   bool mBuilt = false;
   std::string mFullText;
   std::string mEffectsText;
   std::string mStatsText;
};
} // namespace Thaumarchs::GameServer
