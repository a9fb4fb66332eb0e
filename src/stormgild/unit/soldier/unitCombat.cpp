// Unit combat: targets, the attack cadence, strikes on units, damage intake
// from units (dodge, critical hit, defence), abilities and modifiers, death
// with its report to the game server, and the client's side of a death.
//
// Every script callback on the way ("onDeath", and the shape's damage
// callbacks) may delete the unit, its attacker or their squads: they are
// held by safe pointers across such calls.
#include "stormgild/unit/soldier/unit.h"

#include "console/console.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "math/mRandom.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/battle/protectionLocation.h"
#include "stormgild/battle/strategicLocation.h"
#include "stormgild/chat/chatLines.h"
#include "stormgild/gameserver/army/armyHq.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/matchSettings.h"
#include "stormgild/gameserver/matchTraffic/matchStateMessage.h"
#include "stormgild/gameserver/matchTraffic/matchStateParts.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/gameserver/thaumarchsConnection.h"
#include "stormgild/unit/damageReduction.h"
#include "stormgild/unit/squad/mobSquad.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/unit/body/unitRing.h"
#include "stormgild/utility/fileLogging.h"
#include "stormgild/utility/settingsManager.h"

#include <functional>
#include <optional>
#include <sstream>

namespace Thaumarchs
{
namespace
{
using GameServer::UnitKilledMessage;

const char* kindName(S32 kind)
{
   return kind == Unit::RangedAttack ? "range" : "melee";
}

const char* kindMark(S32 kind)
{
   return kind == Unit::RangedAttack ? "[R]" : "[M]";
}

// A missing squad and a squad without a name both give an empty string, so the result can go
// straight into a %s or a std::string. The pointer can belong to the squad: copy it before a call
// that may delete the squad, as attackUnit does.
const char* squadName(const Squad* squad)
{
   return squad ? squad->getName() ? squad->getName() : "" : "";
}

bool userSetting(const char* key)
{
   return SettingsManager::getInstance()->getBool(key);
}

// A unit as the kill report names it.
UnitKilledMessage::Unit reportedUnit(const Unit& unit)
{
   UnitKilledMessage::Unit out;
   out.mUnitId = U32(unit.getUnitId());
   // A unit without a squad leaves mSquadId as the message's own constructor set it.
   if (const Squad* squad = unit.getSquad())
      out.mSquadId = U32(squad->getSquadId());
   const Point3F at = unit.getPosition();
   out.mX = at.x;
   out.mY = at.y;
   return out;
}

// An empty report and a server without a coupling both end quietly, so callers need not test for
// either.
void sendReport(const std::optional<UnitKilledMessage>& report)
{
   if (!report)
      return;
   GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::findInstance();
   if (coupling)
      coupling->sendActionPointMessage(nullptr, GameServer::MatchStateMessage(*report));
}

DebugChatSink sDebugChatSink = nullptr;

void writeDebugChat(const std::string& line)
{
   if (!userSetting("debug::enabledebugmsg"))
      return;
   if (sDebugChatSink)
      sDebugChatSink(line);
   // The combat chat keeps no "DBG" channel yet: nothing else shows the line.
}

// Whether a strike of kind may go out for squad (none: no squad to ask);
// logs why not.
bool strikeAllowed(const Squad* squad, S32 kind)
{
   // A null squad passes here. attackUnit turns such a unit away itself before it asks, while
   // attackBonusObjective lets it strike.
   if (squad && !squad->isAttackEnabled())
   {
      Con::errorf("Attack not enabled");
      return false;
   }
   if (kind != Unit::MeleeAttack && kind != Unit::RangedAttack)
   {
      Con::errorf("Unknown attack type.");
      return false;
   }
   return true;
}
} // namespace

// Returns the sink that was set before, so a caller can put it back afterwards. Null turns the
// output off.
DebugChatSink setDebugChatSink(DebugChatSink sink)
{
   DebugChatSink old = sDebugChatSink;
   sDebugChatSink = sink;
   return old;
}

void showDebugChatText(const std::string& text)
{
   writeDebugChat(Chat::getChatTimestampPrefix() + text + "\n");
}

// The text goes into the line as markup, and only the detail gets a colour, between a style push
// and pop. Names that may hold markup must be neutralised by the caller first, as takeUnitDamage
// does.
void showDebugChatLine(const std::string& text, const std::string& detail)
{
   writeDebugChat(Chat::getChatTimestampPrefix() + text + ", <spush><color:ff8000>" + detail + "<spop>\n");
}

// --- targets ---------------------------------------------------------------------------------------------

void Unit::setFaceTarget(SceneObject* target)
{
   mFaceTarget = target;
   markDirty(UnitTargetMask);
}

// Drops both the target and the facing. A ghost keeps its own, since there they are not the
// client's to decide.
void Unit::clearTargets()
{
   if (isGhost())
      return;
   mFaceTarget = nullptr;
   markDirty(UnitTargetMask);
   mTarget = nullptr;
}

// Stops the unit, puts it in the attack state and turns it to mTarget, which must be set
// beforehand: an empty mTarget clears the facing as well.
void Unit::engageTarget()
{
   setVelocity(Point3F(0.0f, 0.0f, 0.0f));
   setState(UnitStateAttack);
   if (mFaceTarget != static_cast<SceneObject*>(mTarget.getObject()))
      mFaceTarget = mTarget.getObject();
   markDirty(UnitTargetMask);
   markDirty(0x1800000);
}

// A ranged squad's distance is used as it stands, while the melee reach grows with the unit's
// size: a scaled radius of 1.5 and a melee distance of 2 reach 3. A unit without a squad counts as
// melee here, in getAttackInterval and in getAttackKind, and the three must keep choosing alike.
F32 Unit::getAttackRange() const
{
   Squad* squad = getSquad();
   if (squad && squad->isRanged())
      return mRangedDistance;
   return getScaledRadius() * mMeleeDistance;
}

F32 Unit::getAttackInterval() const
{
   Squad* squad = getSquad();
   return squad && squad->isRanged() ? mRangedSpeed : mMeleeSpeed;
}

S32 Unit::getAttackKind() const
{
   Squad* squad = getSquad();
   return squad && squad->isRanged() ? RangedAttack : MeleeAttack;
}

// Counts its own calls, so it must be asked once per think and not as a mere query. With an
// interval of 2.5 the calls count 1, 2, 3 and the third is ready; the count then starts again from
// 0. An interval of 1 or less is ready on every call.
bool Unit::isAttackReady()
{
   ++mAttackCounter;
   if (F32(mAttackCounter) < getAttackInterval())
      return false;
   mAttackCounter = 0;
   return true;
}

Unit* Unit::findReachableUnit(const Squad* squad) const
{
   if (!squad)
      return nullptr;
   const F32 range = getAttackRange();
   // The range is measured to the edge of the other unit, not its centre: with a range of 3 and a
   // scaled radius of 1, a unit 4 away can still be reached.
   return squad->findUnit([&](Unit* unit)
                          { return (unit->getCachedPosition() - mPosition).len() <= range + unit->getScaledRadius(); });
}

Unit* Unit::findReachableTargetUnit() const
{
   Squad* squad = getSquad();
   return findReachableUnit(squad ? squad->getTargetSquad() : nullptr);
}

Unit* Unit::findNearestTargetUnit() const
{
   Squad* squad = getSquad();
   Squad* target = squad ? squad->getTargetSquad() : nullptr;
   if (!target)
      return nullptr;
   Unit* best = nullptr;
   // Starting from the scan range makes it the limit of the search: a unit at exactly that
   // distance or beyond is not taken, and null comes back if none is nearer. Of two units equally
   // far away, the first one visited stays.
   F32 bestDistance = squad->getScanRange();
   const Point3F position = getPosition();
   target->forEachUnit(
      [&](Unit* unit)
      {
         const F32 distance = (unit->getPosition() - position).len();
         if (distance < bestDistance)
         {
            best = unit;
            bestDistance = distance;
         }
      });
   return best;
}

// --- the think in Move ------------------------------------------------------------------------------------

void Unit::thinkMove()
{
   Squad* squad = getSquad();
   auto* location = dynamic_cast<StrategicLocation*>(squad->getLocationTarget());
   if (!location)
      return;
   const F32 distance = (location->getPosition() - getPosition()).len();
   if (location->isAttackable())
   {
      // The unit attacks from its own range outside the location's edge: with a location radius of
      // 5 and a range of 3, any distance below 8 will do. Capturing, further down, needs the unit
      // inside the radius itself.
      if (location->getScaledRadius() + getAttackRange() > distance)
         setState(UnitStateAttack);
      return;
   }
   if (!(location->getScaledRadius() > distance))
      return;
   // The capture attempt may delete the unit or the squad, so each is asked for again before it is
   // touched.
   SimObjectPtr<Unit> self(this);
   SimObjectPtr<Squad> held(squad);
   const bool taken = location->tryCapture(getUnitConnection(), squad);
   if (held && taken)
      squad->setCapturing(true);
   else if (held && !squad->isCapturing())
      squad->stopCapture();
   if (self)
      stopMoving();
}

// --- the think in Attack ---------------------------------------------------------------------------------

void Unit::thinkAttack()
{
   Squad* squad = getSquad();
   if (!squad || !squad->isAttackEnabled())
      return;
   // A squad at a strategic location takes it rather than fight (bonus
   // objective targets come with the battle objectives).
   if (squad->getLocationTarget())
      return;
   Unit* target = mTarget;
   // mTarget is a safe pointer and reads as null once its object is deleted, so a vanished target
   // and a dead one take the same way back to idle.
   if (!target || target->isDead())
   {
      clearTargets();
      mNextState = UnitStateIdle;
      return;
   }
   // Distance and radius are taken before the strike, because the strike can delete the target and
   // the range test below still needs them.
   const F32 d = (target->getCachedPosition() - mPosition).len();
   const F32 r = target->getScaledRadius();
   SimObjectPtr<Unit> self(this);
   if (isAttackReady())
   {
      attackUnit(getAttackKind(), target);
      if (!self)
         return;
      // Range is tested only in a think that struck. With a range of 3, a target radius of 1 and a
      // distance of 5, this strike still goes out, then the target is dropped and the unit goes
      // idle.
      if (getAttackRange() + r < d)
      {
         clearTargets();
         mNextState = UnitStateIdle;
      }
   }
   // Reads mTarget again rather than the local pointer: after the strike the target may be deleted
   // or cleared, and the facing is then cleared too.
   setFaceTarget(mTarget);
}

// --- strikes ---------------------------------------------------------------------------------------------

void Unit::attackUnit(S32 kind, Unit* target)
{
   if (isGhost() || !target)
      return;
   SimObjectPtr<Squad> squad = getSquad();
   if (!squad || !strikeAllowed(squad, kind))
      return;
   const F32 amount = kind == MeleeAttack ? mMeleeDamage : mRangedDamage;
   const F32 before = target->getDamageLevel();
   SimObjectPtr<Unit> self(this);
   SimObjectPtr<Unit> victim(target);
   // Names and values of the trace, taken before the intake's script
   // callbacks can delete anyone; none while nobody sees the trace.
   const bool traced = isTraceShown(DamageLogCategory);
   std::string attackerName, targetName;
   S32 targetId = 0, defence = 0, baseDamage = 0, buffs = 0;
   if (traced)
   {
      attackerName = squadName(squad);
      targetName = squadName(target->getSquad());
      targetId = S32(target->getId());
      defence = S32(target->getDefence());
      const UnitStats& stats = squad->getStats().getLastModifiedStats();
      baseDamage = S32(kind == MeleeAttack ? stats.getMeleeDamage() : stats.getRangedDamage());
      buffs = squad->getBuffCount();
   }

   const F32 dealt = target->takeDamage(this, amount, squad->getArmourPiercing(kind), kind);
   if (traced)
   {
      // If the victim was deleted during the intake, its new damage level is worked out from the
      // old level and the damage dealt.
      const F32 after = victim ? victim->getDamageLevel() : before + dealt;
      Con::errorfWithCategory(DamageLogCategory,
                              "[UNITDAMAGE] Unit %s dealt %d %s damage to %s(%d) with defence %d; attacker %s base "
                              "damage %d buffs %d; Damage before: %f after: %f",
                              attackerName.c_str(), S32(dealt), kindName(kind), targetName.c_str(), targetId,
                              defence, attackerName.c_str(), baseDamage, buffs, before, after);
   }
   if (!self || !squad)
      return;
   // The damage level counts upwards as a unit is hurt, so lowering it heals: 40 dealt with a life
   // steal of 0.25 takes 10 off the attacker's own damage. A dodged strike deals 0 and heals
   // nothing.
   if (squad->getLifeSteal() > 0.0f && dealt > 0.0f)
      setDamageLevel(getDamageLevel() - dealt * squad->getLifeSteal());
   if (squad)
      squad->resetCombatTimer();
}

void Unit::attackBonusObjective(SimObject* objective, S32 kind)
{
   auto* target = dynamic_cast<BonusObjective*>(objective);
   // A null object, one of another type and an objective no longer enabled are all refused here,
   // so the lines below can use the target freely.
   if (!target || target->getDamageState() != ShapeBase::Enabled)
   {
      Con::errorf("Bonus objective is dead");
      return;
   }
   if (isGhost())
   {
      Con::errorf("Bonus objective is a ghost");
      return;
   }
   SimObjectPtr<Squad> squad = getSquad();
   if (!strikeAllowed(squad, kind))
      return;
   const F32 amount = kind == MeleeAttack ? mMeleeDamage : mRangedDamage;
   const F32 before = target->getDamageLevel();
   // Name and id are copied before the intake, as the trace is written after it, when the squad
   // and the objective may be gone.
   const std::string attackerName = squadName(squad);
   const S32 targetId = S32(target->getId());
   SimObjectPtr<BonusObjective> struck(target);
   // The intake runs scripts: the objective, this unit or the squad may go.
   const F32 dealt = target->takeDamage(this, amount, squad ? squad->getArmourPiercing(kind) : 0.0f);
   Con::errorfWithCategory(DamageLogCategory,
                           "[UNITDAMAGE] Unit %s dealt %d %s damage to bonus objective(%d); Damage before: %f "
                           "after: %f",
                           attackerName.c_str(), S32(dealt), kindName(kind), targetId, before,
                           struck ? struck->getDamageLevel() : before + dealt);
   if (squad)
      squad->resetCombatTimer();
}

// --- damage intake ---------------------------------------------------------------------------------------------

// The dodge and critical rolls draw from one generator of their own. A fresh
// generator per roll would take its seed from the global seed sequence,
// whose 15-bit values run round a cycle of 36: a chance of 0.25 would come
// true 7 times in 36 (19 percent) and no chance could be finer than 1/36.
namespace
{
MRandomLCG& combatRandom()
{
   static MRandomLCG random;
   return random;
}
} // namespace

// The generator is shared by all units, so a seed fixes the whole run of rolls and not those of
// one unit. The same seed gives the same results only if the hits come in the same order: a dodged
// hit draws once, a hit that lands draws twice.
void Unit::seedCombatRolls(S32 seed)
{
   combatRandom().setSeed(seed);
}

bool Unit::rollChance(F32 chance)
{
   // The draw is one of the 101 steps 0.00 to 1.00 and must lie below the chance. A chance of 0.25
   // comes true for the draws 0 to 24, that is 25 times in 101, and a chance of 0 does not come
   // true.
   return F32(combatRandom().nextRaw() % 101) * 0.01f < chance;
}

// A hit on a unit of a mob squad: the mob takes the attacking squad's
// threat for what was dealt, and forgets a squad that has no units left. A
// mob that changed team no longer reacts to hits.
void Unit::tellMobOfHit(MobSquad* mob, Squad* attacker, F32 dealt)
{
   if (!mob || !attacker || mob->hasSwappedTeam())
      return;
   SimObjectPtr<MobSquad> held(mob);
   SimObjectPtr<Squad> source(attacker);
   if (dealt > 0.0f)
      mob->onDamaged(attacker, dealt);
   // This also runs for a hit that dealt nothing. Both pointers are asked again because onDamaged
   // may have deleted the mob or the attacking squad.
   if (held && source && source->getUnitCount() == 0)
      held->removeThreat(source);
}

F32 Unit::takeDamage(Unit* attacker, F32 amount, F32 armourPiercing, S32 kind)
{
   // The mob and the attacker's squad are looked up before the intake, since afterwards this unit
   // and the attacker may no longer exist. The call to tellMobOfHit then works from these pointers
   // alone, not from the unit's fields.
   SimObjectPtr<MobSquad> mob = dynamic_cast<MobSquad*>(getSquad());
   SimObjectPtr<Squad> attackerSquad = attacker ? attacker->getSquad() : nullptr;
   const F32 dealt = takeUnitDamage(attacker, amount, armourPiercing, kind);
   tellMobOfHit(mob, attackerSquad, dealt);
   return dealt;
}

// Runs a hit through in a fixed order: refusals, dodge, critical, defence, damage, morale, death.
// It returns the damage after defence, or 0 when the hit was refused or dodged, and takeDamage
// builds the mob's threat on that value.
F32 Unit::takeUnitDamage(Unit* attacker, F32 amount, F32 armourPiercing, S32 kind)
{
   if (isGhost())
      return 0.0f;
   if (isDead())
   {
      Con::errorf("Unit is already dead.");
      return 0.0f;
   }
   SimObjectPtr<Squad> squad = getSquad();
   if (squad && squad->isInvulnerable())
      return 0.0f;
   SimObjectPtr<Squad> attackerSquad = attacker ? attacker->getSquad() : nullptr;

   if (rollChance(squad ? squad->getDodge() : 0.0f))
   {
      if (userSetting("debug::debug::logdamage") && attacker && squad && attackerSquad)
         showDebugChatText("Dodge: " + neutraliseMLText(squadName(squad)) + kindMark(kind) + "->" +
                           neutraliseMLText(squadName(attackerSquad)));
      return 0.0f;
   }
   // Comes after the dodge roll, so a dodged hit does not put the squad in combat.
   if (squad)
   {
      squad->setInCombat();
      markDirty(CombatMask);
   }
   // The critical doubles the damage before defence is taken off: a hit of 30 meets the defence as
   // 60.
   const bool critical = rollChance(attackerSquad ? attackerSquad->getCritical() : 0.0f);
   if (critical)
      amount *= 2.0f;
   const F32 dealt = applyDefence(amount, mDefence, armourPiercing);

   if (userSetting("debug::logdamage") && squad && attackerSquad)
   {
      std::ostringstream detail;
      detail << dealt;
      // The amount in brackets is the one before defence, already doubled by a critical: a hit of
      // 30 that ends as 45 shows as "45 [60] (critical)".
      if (dealt != amount)
         detail << " [" << amount << "]";
      if (critical)
         detail << " (critical)";
      showDebugChatLine("Damage: " + neutraliseMLText(squadName(attackerSquad)) + kindMark(kind) + "->" +
                           neutraliseMLText(squadName(squad)),
                        detail.str());
   }
   // A hit from the squad a mob fights keeps the mob's attention on it.
   if (auto* mob = dynamic_cast<MobSquad*>(squad.getObject()))
      mob->refreshAttention(attackerSquad);

   // The report names the units as they stand before the callbacks run.
   std::optional<UnitKilledMessage::Unit> killer;
   if (attacker)
      killer = reportedUnit(*attacker);
   SimObjectPtr<Unit> self(this);
   applyDamage(dealt);
   // Once the unit is deleted no member may be touched, so the method leaves with the value it
   // already holds.
   if (!self)
      return dealt;
   reportDamageToSquad(dealt);
   if (isDead())
   {
      // A death without an attacker, or outside a match, sends no report; the onDeath callback
      // runs all the same. The report goes first because it reads this unit, which the callback
      // may delete.
      if (Squad::currentMatch() && killer)
      {
         Con::printf("Sending UnitKilledMessage message to gameserver");
         sendReport(UnitKilledMessage::killedByUnit(reportedUnit(*this), *killer));
      }
      Con::executefObject(this, 1, "onDeath");
      if (!self)
         return dealt;
      ThaumarchsConnection* connection = getUnitConnection();
      if (connection && !connection->getUnits().empty())
         connection->removeUnit(this);
      if (squad)
         squad->removeUnit(this);
   }
   if (squad)
      squad->resetCombatTimer();
   return dealt;
}

// Only ghosts and dead units are refused. The amount is logged when it is not positive but does
// not decide the answer.
bool Unit::acceptsDirectDamage(F32 amount) const
{
   if (isGhost())
      return false;
   if (isDead())
   {
      Con::errorf("Unit is already dead.");
      return false;
   }
   if (amount <= 0.0f)
      Con::errorf("*** BAD DAMAGE: %d ***", S32(amount));
   return true;
}

// Shared end of ability and modifier damage, with no dodge, critical or defence: the amount given
// is the amount dealt. sendDeathReport is called at most once, during this call, while the unit
// still exists and before onDeath, so it may capture the caller's locals by reference.
F32 Unit::applyDirectDamage(F32 amount, const std::function<void()>& sendDeathReport)
{
   SimObjectPtr<Squad> squad = getSquad();
   SimObjectPtr<Unit> self(this);
   applyDamage(amount);
   if (!self)
      return amount;
   reportDamageToSquad(amount);
   if (isDead())
   {
      if (Squad::currentMatch())
      {
         Con::printf("Sending UnitKilledMessage message to gameserver");
         sendDeathReport();
      }
      Con::executefObject(this, 1, "onDeath");
      if (!self)
         return amount;
   }
   if (squad)
   {
      squad->resetCombatTimer();
      squad->setInCombat();
      markDirty(CombatMask);
   }
   return amount;
}

F32 Unit::takeAbilityDamage(Squad* caster, F32 amount, S32 abilityId)
{
   if (!acceptsDirectDamage(amount))
      return 0.0f;
   GameServer::Match* match = Squad::currentMatch();
   if (caster && match)
   {
      if (GameServer::Ability* ability = match->findAbility(abilityId))
         Con::errorfWithCategory(DamageLogCategory,
                                 "[UNITDAMAGE] Unit %s dealt %d ability damage from ability: %s to %s(%d)",
                                 squadName(caster), S32(amount), ability->getAbilityName().c_str(),
                                 squadName(getSquad()), getId());
      else
         Con::errorfWithCategory(AbilityLogCategory, "[UNITABILITIES] Ability %d is not found", abilityId);
   }
   // The id is copied now because the report is sent after applyDamage, whose callbacks may delete
   // the caster. Without a caster the report carries no id.
   std::optional<U32> casterId;
   if (caster)
      casterId = U32(caster->getSquadId());
   SimObjectPtr<MobSquad> mob = dynamic_cast<MobSquad*>(getSquad());
   SimObjectPtr<Squad> source(caster);
   const F32 dealt = applyDirectDamage(amount, [&] {
      sendReport(UnitKilledMessage::killedByAbility(reportedUnit(*this), casterId, abilityId));
   });
   tellMobOfHit(mob, source, dealt);
   return dealt;
}

F32 Unit::takeModifierDamage(F32 amount, S32 modifierId, S32 abilityId, Squad* caster)
{
   if (!acceptsDirectDamage(amount))
      return 0.0f;
   if (GameServer::Match* match = Squad::currentMatch())
   {
      if (std::shared_ptr<GameServer::Modifier> modifier = match->findModifier(modifierId))
         Con::errorfWithCategory(DamageLogCategory,
                                 "[UNITDAMAGE] Unit %s has received modifier damage %d from modifier %s",
                                 squadName(getSquad()), S32(amount), modifier->getName().c_str());
      else
         Con::errorfWithCategory(AbilityLogCategory, "[UNITABILITIES] Could not resolve modifier %d", modifierId);
   }
   std::optional<U32> casterId;
   if (caster)
      casterId = U32(caster->getSquadId());
   SimObjectPtr<MobSquad> mob = dynamic_cast<MobSquad*>(getSquad());
   SimObjectPtr<Squad> source(caster);
   const F32 dealt = applyDirectDamage(amount, [&] {
      // The kill counts for the ability behind the modifier only if both the ability and its
      // caster are known. With an abilityId of 0 or no caster, the modifier itself is named as the
      // cause.
      if (abilityId != 0 && casterId)
         sendReport(UnitKilledMessage::killedByAbility(reportedUnit(*this), casterId, abilityId));
      else
         sendReport(UnitKilledMessage::killedByModifier(reportedUnit(*this), modifierId));
   });
   tellMobOfHit(mob, source, dealt);
   return dealt;
}

void Unit::kill()
{
   if (isGhost())
   {
      if (UnitRing* ring = getSelectionRing())
         ring->setVisible(false);
      return;
   }
   if (isDead())
   {
      Con::errorf("Unit is already dead.");
      return;
   }
   SimObjectPtr<Unit> self(this);
   // Damage equal to the full hit points is applied directly, past dodge, defence and the squad's
   // invulnerability. The report follows only if the unit is dead after it.
   applyDamage(mHitPoints);
   if (self && isDead() && Squad::currentMatch())
   {
      Con::printf("Sending UnitKilledMessage message to gameserver");
      // A mob's death has a cause of its own.
      sendReport((getType() & Squad::MobObjectType) ? UnitKilledMessage::mobDied(reportedUnit(*this))
                                                     : UnitKilledMessage::killed(reportedUnit(*this)));
   }
}

// Adds the damage to the squad's running morale loss and lets the squad work out its morale state
// anew. Squads without morale are left alone, and only the server's squad is marked for sending.
void Unit::reportDamageToSquad(F32 damage)
{
   Squad* squad = getSquad();
   if (!squad || !squad->hasMorale())
      return;
   squad->setMoraleLoss(squad->getMoraleLoss() + damage);
   squad->updateMoraleState();
   if (!squad->isGhost())
      squad->markDirty(Squad::MoraleMask);
}

void Unit::setDamageState(DamageState state)
{
   // Must be read before the parent call, which changes the state. Only the step out of Enabled
   // counts as the death, so later changes between other states do not send the position again.
   const bool dies = !isGhost() && getDamageState() == Enabled && state != Enabled;
   SimObjectPtr<Unit> self(this);
   Parent::setDamageState(state);
   // The body stays where it fell, and clients stop extrapolating at the
   // death: the update that carries the death carries the last position
   // too, taken there at once rather than warped toward.
   if (self && dies)
      markDirty(U32(MoveMask) | U32(NoWarpMask));
}

// Plays the death sound and posts the squad's notice once per unit: mDeathHandled turns away later
// calls. Without a squad there is neither sound nor notice, but the death still counts as handled.
void Unit::handleDeath()
{
   if (mDeathHandled)
      return;
   Squad* squad = getSquad();
   if (squad)
      SoundManager::getInstance()->playLinkSound(squad->getUnitName(), "die", &getTransform());
   mDeathHandled = true;
   if (squad && Squad::currentMatch())
      squad->postDeathNotice("vexa/client/gui/combat/images/portrait_buttons/");
}
} // namespace Thaumarchs
