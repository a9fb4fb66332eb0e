// The three threat lists of the mob squads.
#include "stormgild/unit/squad/threatInterface.h"

#include "console/console.h"
#include "stormgild/unit/squad/mobSquad.h"
#include "stormgild/utility/fileLogging.h"

#include <algorithm>

namespace Thaumarchs
{

namespace
{
// A new squad takes the target over at this share of the target's threat.
constexpr F32 TakeOverShare = 1.2f;

NoThreatImplementation gNoThreats;
SimpleThreatImplementation gSimpleThreats;
SortedThreatImplementation gSortedThreats;
} // namespace

ThreatInterface& ThreatInterface::byNumber(S32 number)
{
   // Numbers other than 1 and 2, negative ones included, fall through to the implementation that
   // does nothing.
   if (number == 1)
      return gSimpleThreats;
   if (number == 2)
      return gSortedThreats;
   return gNoThreats;
}

ThreatInterface& ThreatInterface::sorted()
{
   return gSortedThreats;
}

bool SimpleThreatImplementation::addThreat(MobSquad& self, Squad* source, F32, F32)
{
   // The qualified call runs Squad's own attackSquad even if MobSquad overrides it. The result is
   // true whether or not an attack starts.
   if (source && !self.getTargetSquad() && MobSquad::hasUnits(&self) && MobSquad::hasUnits(source))
      self.Squad::attackSquad(source);
   return true;
}

bool SortedThreatImplementation::addThreat(MobSquad& self, Squad* source, F32 damage, F32 threat)
{
   if (!source)
      return false;
   // A threat of -20 with 30 damage counts as -20, since any threat other than zero wins; a threat
   // of 0 with 30 damage counts as 30. The squad's factor then scales whichever was chosen.
   F32 amount = threat != 0.0f ? threat : damage > 0.0f ? damage : source->getThreat();
   amount *= self.mThreatFactors[0];
   F32 total = amount;
   if (MobSquad::Threat* listed = self.findThreat(source))
      total = listed->amount += amount;
   else if (amount > 0.0f)
   {
      // A squad enters the list only with a positive amount, and only after findThreat missed it,
      // so it is listed once. The list is ordered by squad id, not by amount, so its first entry
      // is not the highest threat.
      MobSquad::Threat entry{SimObjectPtr<Squad>(source), S32(source->getId()), amount};
      self.mThreats.insert(std::upper_bound(self.mThreats.begin(), self.mThreats.end(), entry,
                                       [](const MobSquad::Threat& a, const MobSquad::Threat& b) { return a.id < b.id; }),
                      entry);
   }
   else
      return false;
   self.logThreat(*source, amount, total);
   if (source != self.getThreatTarget())
   {
      // With mThreatValue at 100, a total of 115 leaves the target alone and 125 takes it over.
      if (total >= TakeOverShare * self.mThreatValue)
      {
         Con::printf("attacking new threat: %d %f", source->getId(), total);
         self.changeThreat(source, total);
      }
      return true;
   }
   // Lowered threat ranks the list again, but the span is put back if the target stays, so calming
   // a mob does not renew its attention. A total of zero or less skips this branch: 50 with -60
   // stores -10, and the next update drops the target for it.
   if (threat < 0.0f && total > 0.0f)
   {
      const F32 attention = self.mAttention;
      self.pickTopThreat();
      if (self.getThreatTarget() == source)
         self.mAttention = attention;
      return true;
   }
   self.mThreatValue = total;
   self.mAttention = self.mBaseAttention;
   return true;
}

bool SortedThreatImplementation::hitBy(MobSquad& self, Squad* attacker, F32, F32)
{
   if (!attacker || attacker != self.getThreatTarget())
      return false;
   // A hit by the current target gives back one unit of attention, never beyond the base: 9.5 of
   // 10 becomes 10, not 10.5.
   self.mAttention = std::min(self.mAttention + 1.0f, self.mBaseAttention);
   return true;
}

bool SortedThreatImplementation::update(MobSquad& self)
{
   self.pruneThreats();
   if (self.mThreats.empty())
      return false;
   // The calls below may delete the squad, so this pointer is tested before its members are
   // written.
   SimObjectPtr<MobSquad> alive(&self);
   Squad* target = self.mThreatTarget;
   if (target && self.getTargetSquad() != target && MobSquad::hasUnits(&self) && MobSquad::hasUnits(target))
   {
      self.Squad::attackSquad(target);
      if (!alive)
         return false;
      // Attacking can change the threat target, so it is read again.
      target = self.mThreatTarget;
   }
   F32 attention = self.mAttention;
   if (target)
   {
      const bool friendly = self.getCommander() && target->getCommander() && MobSquad::teamOf(&self) == MobSquad::teamOf(target);
      if (friendly || self.mThreatValue <= 0.0f)
      {
         self.removeThreat(target);
         self.pickTopThreat();
         if (alive)
            self.mAttention = self.mBaseAttention;
         return true;
      }
      // Near its post the mob holds on to its target.
      if ((target->getCenter() - self.mPost).len() >= self.getScanRange())
         attention -= MobSquad::TickSeconds;
   }
   else
      attention -= MobSquad::TickSeconds;

   // The span is counted in a local and stored last, so a new pick made for a target without units
   // goes on with the remaining time instead of a fresh span.
   if (attention > 0.0f)
   {
      if (target && !MobSquad::hasUnits(target))
      {
         self.removeThreat(target);
         self.pickTopThreat();
      }
      if (alive)
         self.mAttention = attention;
      return false;
   }
   if (target)
   {
      Con::errorfWithCategory(S32(TraceCategory::Aggro),
                              "[UNITAGGRO] %s(%d)'s attentionspan has reaced zero from target %s(%d)", MobSquad::nameOf(&self),
                              self.getId(), MobSquad::nameOf(target), target->getId());
      // A target that outlasted the span leaves the list before the next pick, so it cannot be
      // chosen again from its old entry.
      self.removeThreat(target);
   }
   self.pickTopThreat();
   if (alive)
      self.mAttention = self.mBaseAttention;
   return false;
}
} // namespace Thaumarchs
