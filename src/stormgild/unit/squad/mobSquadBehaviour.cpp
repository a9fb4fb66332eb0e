// Thaumarchs::MobSquad: the behaviours the game server tunes (fleeing,
// kiting, calls for help), team changes and mind control, the squad's
// messages and its script methods.
#include "stormgild/unit/squad/mobSquad.h"

#include "console/console.h"
#include "stormgild/gameserver/match/actionEventManager.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/spawnedSquad.h"
#include "stormgild/unit/soldier/battleRoster.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/mobSquadOrder.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/scriptCall.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace Thaumarchs
{

namespace
{
// A flight runs this many times the distance to the attacker beyond the mob.
constexpr F32 FleeDistanceFactor = 10.0f;

// These numbers arrive from the server as mType, so an existing value must keep its meaning.
// FleeEnabled has no F32 field behind it and is handled apart by both setBehaviours and
// getBehaviourValue.
enum BehaviourType : U32
{
   FleeEnabled = 1,
   HelpRadius = 2,
   AlarmRadius = 3,
   KiteHits = 4,
   KiteRecovery = 5,
   HitDecay = 6,
   FleeHealth = 7,
   FleeDuration = 8,
   ThreatFactor = 9,
   HelpHealth = 10,
   SlowerAttention = 11,
   FasterAttention = 12,
};

// A script namespace name: letters, digits and underscores only, so that a
// name from the server can never reach another namespace or function.
bool isPlainName(const std::string& name)
{
   // An empty name fails too, since all_of alone would accept it. The explicit ranges keep the
   // test independent of the locale.
   return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
   });
}

Point3F positionOf(Squad& squad)
{
   Unit* commander = squad.getCommander();
   return commander ? commander->getPosition() : squad.getCenter();
}
} // namespace

// --- behaviours ----------------------------------------------------------------------------------------------

F32* MobSquad::behaviourField(U32 type, U32 index)
{
   // SlowerAttention and FasterAttention are second names for slots 5 and 6 of mThreatFactors, so
   // they overwrite what ThreatFactor stored there and the later entry wins. Only ThreatFactor
   // looks at the index, and one out of range gives null, which callers must test.
   switch (type)
   {
   case HelpRadius: return &mHelpRadius;
   case AlarmRadius: return &mAlarmRadius;
   case KiteHits: return &mKiteHits;
   case KiteRecovery: return &mKiteRecovery;
   case HitDecay: return &mHitDecay;
   case FleeHealth: return &mFleeHealth;
   case FleeDuration: return &mFleeDuration;
   case ThreatFactor: return index < ThreatFactorCount ? &mThreatFactors[index] : nullptr;
   case HelpHealth: return &mHelpHealth;
   case SlowerAttention: return &mThreatFactors[5];
   case FasterAttention: return &mThreatFactors[6];
   default: return nullptr;
   }
}

void MobSquad::setBehaviours(const std::vector<GameServer::MobBehaviour>& behaviours)
{
   for (const GameServer::MobBehaviour& behaviour : behaviours)
   {
      if (behaviour.mType == FleeEnabled)
      {
         // The switch travels as a float, so anything within 0.001 of zero counts as off. The hit
         // counter restarts only on a real change, so sending the same value again does not
         // disturb a kite count in progress.
         const bool on = std::fabs(behaviour.mValue) > 0.001f;
         if (on != mFleeEnabled)
            mHitCounter = 0.0f;
         mFleeEnabled = on;
      }
      else if (F32* field = behaviourField(behaviour.mType, behaviour.mIndex))
         *field = behaviour.mValue;
      else
         Con::errorf("Invalid behaviour type: %d", S32(behaviour.mType));
   }
}

void MobSquad::setAbilities(const std::vector<S32>& abilityIds)
{
   addAbilities(abilityIds);
   // A mob uses every active ability on its own.
   AbilityList& list = getAbilityList();
   for (S32 id : abilityIds)
      list.setAutomatic(list.indexOf(id), id, true, false);
}

F32 MobSquad::getBehaviourValue(U32 type, U32 index)
{
   if (type == FleeEnabled)
      return mFleeEnabled ? 1.0f : 0.0f;
   const F32* field = behaviourField(type, index);
   return field ? *field : 0.0f;
}

F32 MobSquad::getHealthFraction() const
{
   // The whole is one commander's maximum times the squad's starting size, so fallen units lower
   // the fraction. With a maximum of 100 and 5 initial units, a total health of 250 gives 250 /
   // 500 = 0.5. With no commander the whole is 0 and the result is 0 instead of a division by
   // zero.
   Unit* commander = getCommander();
   const F32 whole = commander ? commander->getMaxDamage() * F32(getInitialUnitCount()) : 0.0f;
   return whole > 0.0f ? getTotalHealth() / whole : 0.0f;
}

void MobSquad::fleeFrom(Squad& attacker)
{
   const Point3F own = positionOf(*this);
   // The destination lies on the line from the attacker through the mob. A mob at x = 3 attacked
   // from x = 1 is 2 away, so it heads for 3 + 2 * 10 = 23. If both stand on the same spot, the
   // destination is the mob's own position.
   const Point3F away = own + (own - positionOf(attacker)) * FleeDistanceFactor;
   // The guarded pointer turns null if dropping the threats deletes this squad, and no member may
   // be touched after that.
   SimObjectPtr<MobSquad> self(this);
   resetThreats();
   if (self)
      moveTo(away, false, true);
}

bool MobSquad::tryKite(Squad& attacker)
{
   Unit* own = getCommander();
   Unit* theirs = attacker.getCommander();
   // Only a ranged mob kites, and only from an attacker without a ranged commander. An attacker
   // with no commander at all passes as not ranged.
   if (!mFleeEnabled || !own || own->getRangedDistance() <= 0.0f || (theirs && theirs->getRangedDistance() > 0.0f))
      return false;
   // Each call that gets this far counts as one hit. From a counter of 0 with mKiteHits at 3, two
   // calls return false and the third flees.
   if ((mHitCounter += 1.0f) < mKiteHits)
      return false;
   SimObjectPtr<MobSquad> self(this);
   fleeFrom(attacker);
   if (!self)
      return true;
   // The counter restarts at mKiteRecovery and not at 0, which sets the gap to the next kite. With
   // mKiteHits at 3, a recovery of 1 needs two more hits, while -2 needs five.
   mHitCounter = mKiteRecovery;
   mFleeing = true;
   postMessage("mob_behave_4");
   return true;
}

bool MobSquad::tryFleeOnLowHealth(Squad& attacker)
{
   if (!mFleeEnabled || mFleeHealth <= 0.0f || getHealthFraction() >= mFleeHealth)
      return false;
   // Unlike in tryKite, the flee time and flag are set before the move, so they already hold while
   // fleeFrom runs. A true result means the flight was begun, even if the squad was deleted on the
   // way.
   mFleeTime = mFleeDuration;
   mFleeing = true;
   SimObjectPtr<MobSquad> self(this);
   fleeFrom(attacker);
   if (!self)
      return true;
   Con::errorf("Enable fleeing for mob %d", getId());
   postMessage("mob_behave_7");
   return true;
}

void MobSquad::callForHelp(F32 radius)
{
   // Squaring makes a negative radius work like a positive one, so only a zero radius ends the
   // call here.
   if (radius * radius <= 0.0f)
      return;
   SimObjectPtr<MobSquad> self(this);
   const S32 team = MobSquad::teamOf(this);
   // The roster is copied into guarded pointers because drawing a squad into the fight may change
   // it during the loop. A unit deleted meanwhile reads as null and is skipped.
   std::vector<SimObjectPtr<Unit>> units;
   for (Unit* unit : BattleRoster::get(false).getUnits())
      units.emplace_back(unit);
   SimObjectPtr<Squad> remembered;
   for (SimObjectPtr<Unit>& unit : units)
   {
      if (!self)
         return;
      Squad* squad = unit ? unit->getSquad() : nullptr;
      // The roster lists units, not squads, so remembering the last mob keeps neighbouring units
      // of one squad from asking it again. Only the latest is remembered, so a squad whose units
      // are not adjacent in the roster can be asked more than once.
      if (!squad || unit->getTeam() != team || squad == this || squad == remembered)
         continue;
      auto* mob = dynamic_cast<MobSquad*>(squad);
      remembered = mob;
      // Distance is compared squared, centre to centre. Mobs whose units are all attacking already
      // are left alone.
      if (mob && (mob->getCenter() - getCenter()).lenSquared() < radius * radius &&
          !mob->allUnitsInState(UnitStateAttack) && !mob->allUnitsInState(UnitStateAttackMove))
         helpSquad(*mob, *this);
   }
   if (self)
      Con::printf("%d is asking for help by nearby squads", getId());
}

void MobSquad::helpSquad(MobSquad& aiding, MobSquad& caller)
{
   Squad* target = caller.getTargetSquad();
   if (aiding.mPassive || !aiding.mAiActive || aiding.mFleeing || !MobSquad::hasUnits(target))
      return;
   aiding.mReturningHome = false;
   // Both ids are read before addThreat, so the message after it needs neither squad to be alive
   // still.
   const S32 aidingId = aiding.getId();
   const S32 callerId = caller.getId();
   aiding.addThreat(target, 0.0f, target->getThreat());
   Con::printf("%d is helping %d", aidingId, callerId);
}

void MobSquad::postMessage(const char* key)
{
   LocalizedText text(LanguageParser::getInstance(), key);
   text.addArg(getUnitName());
   const std::string message = text.format();
   // The text reaches the console even when there is no match or event log. Only the event itself
   // depends on them.
   Con::printf("Message: %s", message.c_str());
   GameServer::Match* match = currentMatch();
   GameServer::ActionEventManager* log = match ? match->getEventLog() : nullptr;
   if (!log)
      return;
   auto event = std::make_unique<GameServer::ActionEvent>();
   event->mText = message;
   event->mIcon = "vexa/data/icons/items/" + getPortraitName();
   event->mPosition = getCenter();
   event->mKey = S32(getId());
   log->addEvent(std::move(event));
}

// --- team changes ------------------------------------------------------------------------------------------

void MobSquad::changeTeam(S32 team, bool controllable)
{
   SimObjectPtr<MobSquad> self(this);
   const bool swapped = Squad::swapTeam(team, false);
   if (!self)
      return;
   // A squad is either under player control or run by its AI, never both here. Swapped and
   // controllable gives control and stops the AI, while a swap that did not happen leaves the
   // squad uncontrollable with the AI on, whatever was asked.
   mTeamSwapped = swapped;
   setControllable(swapped && controllable);
   mAiActive = !(swapped && controllable);
}

void MobSquad::attackSquad(Squad* target)
{
   // An attack order given from outside is dropped without a message while the squad is not
   // controllable.
   if (isControllable())
      Parent::attackSquad(target);
}

void MobSquad::mindControl(S32 team)
{
   setControllable(true);
   mAiActive = false;
   Parent::mindControl(team);
}

void MobSquad::mindControlExpired()
{
   setControllable(false);
   mAiActive = true;
   SimObjectPtr<MobSquad> self(this);
   // Every mob in the battle drops its threat towards this squad once the control ends. The
   // pointer is tested at each step because removing threat may delete the squad, and the parent's
   // part then has to be left out.
   forEachMobInBattle([&](MobSquad& mob) {
      if (self)
         mob.removeThreat(self);
   });
   if (self)
      Parent::mindControlExpired();
}

void MobSquad::killUnits(bool silently)
{
   // Killing a unit may alter the squad's own unit list, so the loop runs over a guarded copy.
   std::vector<SimObjectPtr<Unit>> units;
   for (Unit* unit : getUnits())
      units.emplace_back(unit);
   for (SimObjectPtr<Unit>& unit : units)
   {
      if (!unit || unit->isDead())
         continue;
      // A silent kill passes over ghosts and silences each unit before killing it, as the
      // silencing must be in force when the death happens. A loud kill takes ghosts as well.
      if (silently)
      {
         if (unit->isGhost())
            continue;
         unit->silenceDeath();
      }
      unit->kill();
   }
}

// --- the activation script --------------------------------------------------------------------------------

void MobSquad::runIsActivated()
{
   if (mScriptName.empty())
      return;
   if (!isPlainName(mScriptName))
   {
      Con::errorf("MobSquad %d: refused script name \"%s\": only letters, digits and underscores name a namespace",
                  getId(), mScriptName.c_str());
      return;
   }
   callScriptFunction(mScriptName + "::isActivated", {std::to_string(getId())});
}

void MobSquad::installThreatInterface(S32 number)
{
   ThreatInterface& list = ThreatInterface::byNumber(number);
   forEachMobInBattle([&](MobSquad& mob) {
      SimObjectPtr<MobSquad> held(&mob);
      // Threats are cleared before the interface is exchanged, so none gathered under the old one
      // carry over. The reset may delete the mob, hence the guard.
      mob.resetThreats();
      if (held)
         mob.setThreatInterface(list);
   });
}

// --- script ------------------------------------------------------------------------------------------------

namespace
{
// The position in this table is passed on as the unit state number, except for the last entry.
// Reordering or inserting names changes what isInState asks for.
const char* const StateNames[] = {"Idle", "TakeSL", "Attack", "AttackMove", "Flee"};
} // namespace

ConsoleMethod(MobSquad, addThreat, void, 4, 4, "")
{
   auto* source = dynamic_cast<Squad*>(Sim::findObject(argv[2]));
   if (source && !object->isPassive())
   {
      // An amount of 0 becomes 1, and so does text that is no number, because atof returns 0 for
      // it. Passive mobs and ids that are not squads are ignored.
      const F32 amount = F32(std::atof(argv[3]));
      object->addThreat(source, 0.0f, amount == 0.0f ? 1.0f : amount);
   }
}

ConsoleMethod(MobSquad, getAbilityList, S32, 2, 2, "")
{
   SimSet* set = object->getAbilitySet();
   return set ? S32(set->getId()) : 0;
}

ConsoleMethod(MobSquad, getSquadAbilities, S32, 2, 2, "")
{
   SimSet* set = object->getAbilitySet();
   return set ? S32(set->getId()) : 0;
}

ConsoleMethod(MobSquad, getCurrentOrder, const char*, 2, 2, "")
{
   return object->getCurrentOrderName();
}

ConsoleMethod(MobSquad, isInState, bool, 3, 3, "")
{
   // The comparison is case sensitive, and an unknown name returns false just as a state the units
   // are not in does.
   for (S32 state = 0; state < S32(std::size(StateNames)); ++state)
      if (std::strcmp(argv[2], StateNames[state]) == 0)
         // "Flee" is the units' Move state.
         return object->allUnitsInState(state == 4 ? UnitStateMove : state);
   return false;
}

// Functions of the MobSquad namespace: argument 1 is the first script
// argument, which a method call fills with the object's own id.
static void cMobSquadSetThreatInterface(SimObject*, S32, const char** argv)
{
   MobSquad::installThreatInterface(std::atoi(argv[1]));
}
// The limits count the function name as well, so 2 and 2 mean exactly one script argument.
static ConsoleRegistration gMobSquadSetThreatInterface("MobSquad", "setThreatInterface", cMobSquadSetThreatInterface,
                                                       "", 2, 2);

static S32 cMobSquadCalculateThreat(SimObject*, S32, const char** argv)
{
   // The result is a flat 10 for any existing squad, whatever its strength, and 0 with a warning
   // for anything else.
   if (dynamic_cast<Squad*>(Sim::findObject(argv[1])))
      return 10;
   Con::warnf("Warning, could not find squad in calculateThreat(%d)", std::atoi(argv[1]));
   return 0;
}
static ConsoleRegistration gMobSquadCalculateThreat("MobSquad", "calculateThreat", cMobSquadCalculateThreat, "", 2, 2);
} // namespace Thaumarchs
