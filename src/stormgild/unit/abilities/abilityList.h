// The abilities folder (stormgild/unit/abilities/): what squads cast and what
// is applied to them: each squad's ability list (this header, one per squad),
// the use of an ability on its way to the host (squadUseAbility.h), its
// resolution and the automatic casting (Squad's methods in squadAbilities.cpp
// and squadAutocast.cpp), the modifiers a squad carries (modifierContainer.h,
// held by shared pointer in its stats block) and the auras that hand them out
// (modifierAura.h). Main thread only. A newcomer starts with this header,
// then squadAbilities.cpp.
//
// AbilityList: the abilities a squad can use, in the order they were added
// (the index is the position), with a ready bit for each of the first ten
// and the set of indices cast automatically. The host changes readiness and
// the automatic setting; each change is queued and written into the next
// one or two squad updates (two in a match between players, one in a
// single-player mission, so that a lost packet does not lose it). Clients
// remember when each ability was reported used, for the cooldown display:
// one record per ability, dropped when it is reported ready, so the records
// never outnumber the abilities whatever a host repeats.
//
// Network forms, inside the squad's update:
//   initial update:  4 count, per ability 16 id
//   every update:    flag changes queued; when set: 4 (count - 1), per
//                    change 16 id, flag ready, flag automatic
// The counts have 4 bits: a list holds at most 15 abilities (an extra one is
// refused) and an update carries at most 16 changes (the rest wait for the
// next update).
//
// Also Ability's health effect on one unit (applyHealthEffect).
//
// Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "platform/types.h"
#include "stormgild/gameserver/records/ability.h"

#include <map>
#include <vector>

class BitStream;

namespace Thaumarchs
{
class Squad;
class Unit;

class AbilityList
{
public:
   // Only the first ten indices have a ready bit.
   static constexpr S32 ReadySlots = 10;
   static constexpr U32 MaxAbilities = 15;
   static constexpr U32 MaxChangesPerUpdate = 16;
   static constexpr U32 CountBits = 4;
   static constexpr U32 IdBits = 16;

   struct Change
   {
      S32 abilityId = 0;
      U8 repeats = 0;
   };
   struct UseTime
   {
      S32 abilityId = 0;
      U32 time = 0;
   };

   explicit AbilityList(Squad* owner) : mOwner(owner) {}
   AbilityList(const AbilityList&) = delete;
   AbilityList& operator=(const AbilityList&) = delete;

   // Appends the current match's ability of that id ("Add ability %s");
   // one the match does not know prints "Didn't find ability %d". An
   // autocastable ability is marked automatic. False when nothing was added
   // (no match, unknown id, or the list is full).
   bool addAbility(S32 abilityId);
   GameServer::Ability* getAbility(S32 index) const;
   U32 size() const { return U32(mAbilities.size()); }
   // The index of the ability with that id, -1 when none.
   S32 indexOf(S32 abilityId) const;

   bool isReady(S32 index) const;
   // Set or clear the ready bit of an index below ten and queue the change.
   void setReady(S32 index, S32 abilityId);
   void setUsed(S32 index, S32 abilityId);
   void setAutomatic(S32 index, S32 abilityId, bool on, bool queue);
   bool isAutomatic(S32 index) const;
   const std::map<S32, S32>& getAutomatic() const { return mAutomatic; }

   // Client: 0 when the use was just reported, climbing to 1 over the
   // ability's reuse time; 1 when no use is recorded (or for null).
   F32 getCooldownFraction(const GameServer::Ability* ability) const;
   const std::vector<Change>& getQueuedChanges() const { return mChanges; }
   const std::vector<UseTime>& getUseTimes() const { return mUseTimes; }

   void packAbilities(BitStream* stream) const;
   void unpackAbilities(BitStream* stream);
   // Writes up to 16 queued changes; each counts one of its repeats down.
   void packState(BitStream* stream);
   void unpackState(BitStream* stream);

private:
   void queueChange(S32 abilityId);
   // Client: the use record of a change read from the host.
   void noteReport(S32 index, S32 abilityId, bool ready);
   bool hasReadySlot(S32 index) const { return index >= 0 && index < ReadySlots; }

   Squad* mOwner;
   U16 mReady = (1u << ReadySlots) - 1;
   std::vector<Change> mChanges;
   std::vector<UseTime> mUseTimes;
   std::vector<SimObjectPtr<GameServer::Ability>> mAbilities;
   std::map<S32, S32> mAutomatic;
};

// The ability's health value applied to unit on behalf of source: damage
// (through the unit's defence unless the ability pierces it) or healing,
// which gives the source threat in every mob squad that holds the healed
// squad on its threat list. Nothing for a health value of 0.
void applyHealthEffect(GameServer::Ability& ability, Unit* unit, Squad* source);
} // namespace Thaumarchs
