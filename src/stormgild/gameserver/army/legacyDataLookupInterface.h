// LegacyDataLookupInterface: item types, modifiers and abilities by id, as the
// game server describes them. The match implements it for the match's data,
// the army headquarters for its data; the description builders and the
// ability's modifier references look records up through it.
//
// The current lookup is the current match's: code outside the match flow
// reaches it through getCurrentLookup. The connection controller installs
// the provider that answers its current match (null without one).
#pragma once

#include "platform/types.h"

#include <memory>

namespace Thaumarchs::GameServer
{
class Ability;
class EquippedItem;
class Modifier;

class LegacyDataLookupInterface
{
public:
   virtual ~LegacyDataLookupInterface() = default;
   // Each answers the record with that id, or null. Item types and abilities
   // are borrowed from the lookup; modifiers are shared, so that an ability
   // may keep them after the lookup is gone.
   virtual const EquippedItem* findItem(S32 itemTypeId) const = 0;
   virtual std::shared_ptr<Modifier> findModifier(S32 modifierId) const = 0;
   virtual Ability* findAbility(S32 abilityId) const = 0;
};

// The lookup of the current match, or null (main thread).
using CurrentLookupProvider = LegacyDataLookupInterface* (*)();
// Installs provider (null: none) and answers the one it replaces.
CurrentLookupProvider setCurrentLookupProvider(CurrentLookupProvider provider);
LegacyDataLookupInterface* getCurrentLookup();
} // namespace Thaumarchs::GameServer
