// Thaumarchs::Squad's images and rings on its units: an image mounted in
// one slot of every unit, the caster and target images of an ability with
// their time-outs, and what a modifier shows while the squad carries it
// (its effect name as a unit image and/or a unit ring).
//
// Slots: the squad uses unit image slots 1..31 and takes the lowest one
// free on its first unit. The caster and target image slots map a slot to
// its pending time-out event (0 without time-out); a modifier's image takes
// a caster image slot and is also filed under the modifier's id, so that
// removing the modifier takes exactly its image off again.
//
// The host shows images on its own units (their slots are what new clients
// receive) and tells every client; rings exist on clients only. A client
// that lacks the squad's ghost when a modifier's ring is mounted gets the
// ring later (SquadResendRingEvent); the modifier stays on the squad with
// its effects, at most MaxRingResends resends wait per squad.
#include "stormgild/unit/squad/squad.h"

#include "console/console.h"
#include "sim/net/netConnection.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/unitEvents.h"
#include "stormgild/unit/body/unitImage.h"
#include "stormgild/unit/body/unitResources.h"

namespace Thaumarchs
{
using GameServer::Ability;
using GameServer::Modifier;

namespace
{
constexpr S32 kFirstSquadSlot = 1;
constexpr S32 kSlotCount = 32;
} // namespace

// --- every unit ----------------------------------------------------------------------------------------

bool Squad::mountImageOnUnits(S32 slot, UnitImageData* data)
{
   if (!data)
      return false;
   for (Unit* unit : getUnits())
      if (!unit->mountUnitImage(data, slot, -1, true))
      {
         unmountImageFromUnits(slot);
         return false;
      }
   if (!isGhost())
      for (const SimObjectPtr<NetConnection>& connection : clientConnections())
         if (connection)
            sendSquadImageMount(slot, this, connection, data->name);
   return true;
}

bool Squad::unmountImageFromUnits(S32 slot)
{
   bool all = true;
   for (Unit* unit : getUnits())
      all = unit->unmountUnitImage(slot) && all;
   if (all && !isGhost())
      for (const SimObjectPtr<NetConnection>& connection : clientConnections())
         if (connection)
            sendSquadImageUnmount(this, connection, slot);
   return all;
}

void Squad::mountRingOnUnits(const std::string& name)
{
   if (!isGhost())
      return;
   const UnitRingEntry* entry = UnitResources::getInstance().findEntry(name);
   if (!entry)
      return;
   for (Unit* unit : getUnits())
      unit->addRing(entry, name);
}

void Squad::unmountRingFromUnits(const std::string& name)
{
   if (!isGhost())
      return;
   for (Unit* unit : getUnits())
      unit->removeRing(name);
}

S32 Squad::findFreeImageSlot() const
{
   const std::vector<Unit*> units = getUnits();
   if (units.empty())
      return -1;
   const U32 used = units.front()->getMountedSlotMask();
   for (S32 slot = kFirstSquadSlot; slot < kSlotCount; ++slot)
      if (!(used & (1u << slot)))
         return slot;
   return -1;
}

bool Squad::showsImage(S32 slot, const std::string& name) const
{
   const std::vector<Unit*> units = getUnits();
   const UnitImage* image = units.empty() ? nullptr : units.front()->getUnitImage(slot);
   return image && image->data && image->data->name == name;
}

// --- ability images ----------------------------------------------------------------------------------

S32 Squad::mountTimedImage(UnitImageData* data, bool targetImage, U32* timeout)
{
   *timeout = 0;
   const S32 slot = findFreeImageSlot();
   if (slot < 0 || !mountImageOnUnits(slot, data))
      return -1;
   if (data->lifeTime > 0)
      *timeout = Sim::postEvent(this, new SquadAbilityImageTimeoutEvent(slot, S32(getId()), targetImage),
                                Sim::getCurrentTime() + U32(data->lifeTime));
   // A slot emptied behind the squad's back must not keep an old entry
   // whose time-out would take the new image off early.
   for (ImageSlots* slots : {&mCasterImageSlots, &mTargetImageSlots})
      if (auto old = slots->find(slot); old != slots->end())
      {
         if (old->second)
            Sim::cancelEvent(old->second);
         slots->erase(old);
      }
   (targetImage ? mTargetImageSlots : mCasterImageSlots)[slot] = *timeout;
   return slot;
}

void Squad::mountAbilityImage(const std::string& name, bool targetImage)
{
   UnitImageData* data = UnitResources::getInstance().findImage(name);
   if (!data || getUnits().empty())
      return;
   U32 timeout = 0;
   mountTimedImage(data, targetImage, &timeout);
}

void Squad::mountCasterImage(Ability* ability)
{
   if (ability)
      mountAbilityImage(ability->getCasterImageName(), false);
}

void Squad::mountTargetImage(Ability* ability)
{
   if (ability)
      mountAbilityImage(ability->getTargetImageName(), true);
}

void Squad::expireImage(S32 slot, bool targetImage)
{
   ImageSlots& slots = targetImage ? mTargetImageSlots : mCasterImageSlots;
   auto entry = slots.find(slot);
   if (entry != slots.end())
   {
      const U32 timeout = entry->second;
      if (timeout)
         Sim::cancelEvent(timeout);
      slots.erase(entry);
      // A modifier's image that ran out is no longer the modifier's to remove.
      if (!targetImage)
         std::erase_if(mModifierVisuals, [&](const auto& visual) {
            return visual.second.slot == slot && visual.second.timeout == timeout;
         });
   }
   unmountImageFromUnits(slot);
}

void Squad::expireCasterImage(S32 slot)
{
   expireImage(slot, false);
}

void Squad::expireTargetImage(S32 slot)
{
   expireImage(slot, true);
}

// --- modifier visuals --------------------------------------------------------------------------------

void Squad::applyModifierVisuals(const std::shared_ptr<Modifier>& modifier)
{
   if (!modifier || modifier->getEffectName().empty())
      return;
   if (UnitImageData* data = UnitResources::getInstance().findImage(modifier->getEffectName()))
   {
      U32 timeout = 0;
      const S32 slot = mountTimedImage(data, false, &timeout);
      if (slot >= 0)
         mModifierVisuals[modifier->getId()] = ModifierVisual{slot, timeout};
   }
   if (!isGhost() && UnitResources::getInstance().findEntry(modifier->getEffectName()))
      sendModifierRing(modifier);
}

// A client that lacks the squad's ghost gets the ring once the ghost is
// there; the modifier stays, so the squad's counters match what it carries.
void Squad::sendModifierRing(const std::shared_ptr<Modifier>& modifier)
{
   for (const SimObjectPtr<NetConnection>& connection : clientConnections())
   {
      if (!connection || sendSquadRingMount(connection, this, modifier->getEffectName()))
         continue;
      if (mPendingRingResends >= MaxRingResends)
      {
         Con::warnf("Squad %d: too many ring mounts waiting for a ghost; \"%s\" is not resent", getId(),
                    modifier->getEffectName().c_str());
         continue;
      }
      ++mPendingRingResends;
      Sim::postEvent(this, new SquadResendRingEvent(connection, modifier),
                     Sim::getCurrentTime() + SquadResendRingEvent::RetryMs);
   }
}

void Squad::endRingResend()
{
   if (mPendingRingResends > 0)
      --mPendingRingResends;
}

// The host takes the modifier's image off its units (which tells every
// client) and its ring off every client's.
void Squad::removeModifierVisuals(const std::shared_ptr<Modifier>& modifier)
{
   if (!modifier || isGhost())
      return;
   auto visual = mModifierVisuals.find(modifier->getId());
   if (visual != mModifierVisuals.end())
   {
      const ModifierVisual shown = visual->second;
      mModifierVisuals.erase(visual);
      auto entry = mCasterImageSlots.find(shown.slot);
      if (entry != mCasterImageSlots.end() && entry->second == shown.timeout)
         expireCasterImage(shown.slot);
   }
   if (!UnitResources::getInstance().findEntry(modifier->getEffectName()))
      return;
   for (const SimObjectPtr<NetConnection>& connection : clientConnections())
      if (connection)
         sendSquadRingUnmount(connection, this, modifier->getEffectName());
}
} // namespace Thaumarchs
