// The match's set-up from the match data, and the look-ups of the data it
// took over. The set-up runs on the main thread: the objects the reader
// thread made are registered here, then taken over step by step; a failure
// leaves the match as far as it got.
#include "stormgild/gameserver/match/match.h"

#include "console/console.h"
#include "console/sim.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/army/equippedItem.h"
#include "stormgild/gameserver/match/matchDataMessage.h"
#include "stormgild/gameserver/match/matchSettings.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/gameserver/match/patria.h"
#include "stormgild/gameserver/match/precaution.h"
#include "stormgild/gameserver/records/unitTemplate.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/exception.h"

#include <algorithm>

namespace Thaumarchs::GameServer
{
namespace
{
U32 gWaveCosts[Match::WaveCount] = {};
bool gBattleSceneMaterials = false;

// The stat changes its bearer's health for the better: an amount above 0,
// or a factor above 1.
bool raises(const Modifier& modifier, Modifier::Stat stat)
{
   const F32 value = modifier.getStat(stat);
   return modifier.isMultiplicative(stat) ? value > 1.0f : value > 0.0f;
}

// A modifier that heals or adds hit points helps whom it is given to.
bool helps(const std::shared_ptr<Modifier>& modifier)
{
   return modifier && (raises(*modifier, Modifier::Health) || raises(*modifier, Modifier::MaxHitPoints));
}

// Puts object into an owning slot, deleting what the slot held.
template <class T> void replaceOwned(SimObjectPtr<T>& slot, T* object)
{
   if (T* old = slot; old && old != object)
      old->deleteObject();
   slot = object;
}

// The first member of a group of class T that pred accepts, or null.
template <class T, class Pred> T* findMember(SimGroup* group, Pred pred)
{
   if (!group)
      return nullptr;
   for (SimObject* object : *group)
      if (T* member = dynamic_cast<T*>(object); member && pred(*member))
         return member;
   return nullptr;
}
} // namespace

const U32* Match::getWaveCosts()
{
   return gWaveCosts;
}

void setBattleSceneMaterials(bool battleScene)
{
   gBattleSceneMaterials = battleScene;
}

bool isBattleSceneMaterials()
{
   return gBattleSceneMaterials;
}

void Match::setup(MatchDataMessage& data)
{
   data.registerObjects();
   takeSettings(data);
   takePatrias(data);
   mItems = data.mModifiers;
   replaceOwned(mAbilities, data.mAbilities.take());
   takeUnitTypes(data);
   mMobRegenRate = data.mMobRegenRate;
   addMobPlayer();
   replaceOwned(mPrecautions, data.mPrecautions.take());
   replaceOwned(mEquippedItems, data.mEquippedItems.take());
   resolveModifiers();
   resolveAbilities();
   mNamedModifiers = data.mNamedModifiers;
   mRegenDelay = data.mRegenDelay;
   mRegenRate = data.mRegenRate;
   mUnitTemplates = data.mUnitTemplates;
   takeTexts(data);
   runSetupScripts(data);
}

void Match::takeSettings(MatchDataMessage& data)
{
   std::unique_ptr<MatchSettings> settings = std::move(data.mSettings);
   if (!settings || !settings->registerObject())
      throw Exception("No match settings available.");
   replaceOwned(mSettings, settings.release());
   mSettings->mUnranked = mUnranked;
   std::copy_n(mSettings->mWaveCosts, WaveCount, gWaveCosts);
}

// Every player takes its patria, in id order; one the simulation refuses is
// deleted.
void Match::takePatrias(MatchDataMessage& data)
{
   for (auto& [id, player] : mPlayers)
   {
      std::unique_ptr<Patria> patria = data.takePatria(id);
      if (patria->registerObject())
         replaceOwned(player->mPatria, patria.release());
   }
}

// The match's types take the registry over: the lobby's figures (the hero,
// the island's players) enter display types under the same small ids, and
// an id taken would keep the match's type out, leaving its units without a
// datablock once the figure goes.
void Match::takeUnitTypes(MatchDataMessage& data)
{
   replaceOwned(mUnitTypes, data.mUnitTypes.take());
   if (!mUnitTypes || mUnitTypes->empty())
      throw Exception("Invalid unit type information in match data");
   UnitType::clearRegistry();
   for (SimObject* object : *mUnitTypes.getObject())
      UnitType::registerType(dynamic_cast<UnitType*>(object));
}

// The mobs play as one more player: their team is the number of players,
// their id the next one.
void Match::addMobPlayer()
{
   U16 teams = U16(mPlayers.size());
   Con::setIntVariable("$ThaumarchsMobTeam", teams);
   if (!mPlayers.count(U16(teams + 1)))
      addPlayer(U16(teams + 1)).mIsHuman = false;
}

// A modifier another one's aura spreads takes that one's radius; then every
// modifier builds its text with this match as lookup.
void Match::resolveModifiers()
{
   for (const std::shared_ptr<Modifier>& modifier : mItems)
      if (S32 auraId = modifier->getAuraModifierId())
         if (std::shared_ptr<Modifier> spread = findModifier(auraId))
            spread->setAuraReference(modifier->getAuraRadius());
   for (const std::shared_ptr<Modifier>& modifier : mItems)
      modifier->buildDescription(this, true);
}

// Every ability finds its modifiers in this match; one that heals or adds
// hit points, or a health gain of the ability itself, makes it beneficial.
// Then it builds its text.
void Match::resolveAbilities()
{
   if (!mAbilities)
      return;
   for (SimObject* object : *mAbilities.getObject())
      if (auto* ability = dynamic_cast<Ability*>(object))
      {
         ability->resolveModifiers(*this);
         bool beneficial = ability->getHealth() > 0.0f;
         for (U32 slot = 0; slot < Ability::ModifierSlots; ++slot)
            beneficial = beneficial || helps(ability->getResolvedModifier(slot));
         if (beneficial)
            ability->setBeneficial(true);
         ability->buildDescription(this, true);
      }
}

void Match::takeTexts(const MatchDataMessage& data)
{
   mMapName = data.mMissionName;
   mVisGraphFile = data.mPathFindingFile;
   mMinimapFile = data.mMinimapFile;
   mMissionScript = data.mLevelData;
   mVisGraphData = data.mPathFindingData;
}

// The scripts may delete the match: nothing of it is touched after a call
// unless it is still there.
void Match::runSetupScripts(const MatchDataMessage& data)
{
   SimObjectPtr<Match> self(this);
   Con::executefObject(this, 2, "setOverviewMap", data.mOverviewMap.c_str());
   if (SimObject* playGui = Sim::findObject("PlayGui"))
      Con::executefObject(playGui, 2, "setMinimapFile", data.mMinimapFile.c_str());
   if (!self)
      return;
   Con::executefObject(this, 3, "setMissionDescription", data.mSixthText.c_str(),
                       data.mFifthText.c_str());
   Con::executef(1, "replicateFoliage");
   setBattleSceneMaterials(true);
}

// --- look-ups --------------------------------------------------------------------------------

Patria* Match::getPatriaOf(U16 id)
{
   MatchPlayer* player = getPlayer(id);
   if (!player)
      throw Exception("Player not found");
   return player->mPatria;
}

Precaution* Match::findPrecaution(U32 precautionId) const
{
   return findMember<Precaution>(mPrecautions,
                                 [&](const Precaution& p) { return p.mPrecId == precautionId; });
}

std::shared_ptr<Modifier> Match::getModifierByName(const std::string& name) const
{
   auto found = mNamedModifiers.find(name);
   return found == mNamedModifiers.end() ? nullptr : findModifier(S32(found->second));
}

std::shared_ptr<UnitTemplate> Match::getUnitTemplate(U32 templateId) const
{
   auto found = mUnitTemplates.find(templateId);
   return found == mUnitTemplates.end() ? nullptr : found->second;
}

const EquippedItem* Match::findItem(S32 itemTypeId) const
{
   return findMember<EquippedItem>(mEquippedItems, [&](const EquippedItem& item)
                                   { return item.getItemId() == U32(itemTypeId); });
}

std::shared_ptr<Modifier> Match::findModifier(S32 modifierId) const
{
   for (const std::shared_ptr<Modifier>& modifier : mItems)
      if (modifier->getId() == modifierId)
         return modifier;
   return nullptr;
}

Ability* Match::findAbility(S32 abilityId) const
{
   return findMember<Ability>(mAbilities, [&](const Ability& ability)
                              { return ability.getAbilityId() == U32(abilityId); });
}

void Match::adoptAbility(Ability* ability)
{
   if (!ability)
      return;
   if (!mAbilities)
   {
      auto* group = new SimGroup;
      if (!group->registerObject())
      {
         delete group;
         return;
      }
      mAbilities = group;
   }
   mAbilities->addObject(ability);
}
} // namespace Thaumarchs::GameServer
