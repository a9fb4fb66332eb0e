// SquadHooks: what the squads ask of the battle's neighbours that do not
// live with the units: the mob AI (player control, the automatic casting
// decision), the battle view (is it shown, is a squad selected, which keys are
// held), the bonus objectives and the match's resurrection and summon
// answers. The default answers are the ability-casting AI's; the battle view
// answers for itself (shown while it is the canvas's content, a squad
// selected when the active selection holds it);
// bonus objectives and strategic locations answer for themselves
// (stormgild/battle/protectionLocation.h, strategicLocation.h). (Threat lists live with the mob squads, mobSquad.h.) The mob AI, the battle view and the objectives
// install their own hooks when they land (install), and tests install
// probes. Main thread only.
#pragma once

#include "math/mPoint.h"

#include <cstddef>
#include <vector>

class SimObject;

namespace Thaumarchs
{
namespace GameServer
{
class Ability;
}
class Squad;

// What an automatic casting decision chose: the object to use the ability
// on and, for a teleport, the point on the ground.
struct AutocastChoice
{
   SimObject* target = nullptr;
   bool hasPoint = false;
   Point3F point{0.0f, 0.0f, 0.0f};
};

class SquadHooks
{
public:
   virtual ~SquadHooks() = default;

   // --- mob AI ---
   // Whether a player controls the mob squad at the moment (by default: a
   // MobSquad whose AI is switched off).
   virtual bool isPlayerControlled(const Squad& mob);
   // The automatic casting decision for one ready automatic ability of
   // squad (a squad with a commander): true when it is to be used now, on
   // choice's target (a teleport also sets a point). By default the
   // ability-casting AI's strategy for the squad and the ability answers
   // (abilities/abilityCastAI.h); one is kept per squad and ability while
   // both live, so that a random strategy draws on from one decision to the
   // next.
   virtual bool decideAutocast(Squad& squad, GameServer::Ability& ability, AutocastChoice& choice);
   // The number of strategies kept (those of deleted squads or abilities
   // go with the first decision of a later tick).
   static size_t keptCastStrategies();

   // --- battle view ---
   // Whether the canvas shows the battle view (by default: its content is
   // a GuiRTSTSCtrl).
   virtual bool isBattleViewShown();
   // Whether the battle view has squad selected (by default: the active
   // selection, battleview/selection.h, holds it).
   virtual bool isSelected(const Squad& squad);
   // Whether squad's units show their selection rings: hovered, boxed or
   // selected in the active selection.
   virtual bool isRingShown(const Squad& squad);

   // --- bonus objectives ---
   // The battle's bonus objectives (the host's buildings that are ones).
   virtual std::vector<SimObject*> getBonusObjectives();
   // Attackable and not disabled or destroyed.
   virtual bool isObjectiveActive(SimObject* objective);
   // The objective's team, -1 for what is not one.
   virtual S32 getObjectiveTeam(SimObject* objective);
   // A hospital protection location of team queues squad to be sent home:
   // true when objective is one and took it.
   virtual bool joinProtection(SimObject* objective, S32 team, Squad& squad);
   // The bonus objective of an id, or null.
   virtual SimObject* findBonusObjective(S32 id);

   // --- strategic locations ---
   // The strategic location a script argument names (an id or a name), or
   // null.
   virtual SimObject* findStrategicLocation(const char* name);
   // Whether the location's current capturer is the player of the
   // controlling connection of squad's commander.
   virtual bool isCapturedBySameTeam(SimObject* location, Squad& squad);
   // The location releases a capture by squad.
   virtual void stopCapture(SimObject* location, Squad& squad);

   // The installed hooks (the defaults when none is).
   static SquadHooks& get();
   // Installs hooks (null: the defaults again); the caller keeps them.
   static void install(SquadHooks* hooks);
};
} // namespace Thaumarchs
