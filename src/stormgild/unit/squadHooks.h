// SquadHooks: what the squads ask of the battle's neighbours that do not
// live with the units: the mob AI (threat lists, player control, automatic
// casting), the battle view (is it shown, is a squad selected, which keys are
// held), the bonus objectives and the match's resurrection and summon
// answers. The default answers are "none": no threat, nobody selected, no
// objective, nothing cast. The mob AI, the battle view and the objectives
// install their own hooks when they land (install), and tests install
// probes. Main thread only.
#pragma once

#include "math/mPoint.h"

#include <vector>

class SimObject;

namespace Thaumarchs
{
namespace GameServer
{
class Ability;
}
class Squad;

class SquadHooks
{
public:
   virtual ~SquadHooks() = default;

   // --- mob AI ---
   // Whether the mob squad already holds squad in its threat list.
   virtual bool hasThreatFrom(Squad& mob, Squad& squad)
   {
      (void)mob;
      (void)squad;
      return false;
   }
   // Adds threat of squad to the mob squad's list.
   virtual void addThreat(Squad& mob, Squad& squad, F32 amount)
   {
      (void)mob;
      (void)squad;
      (void)amount;
   }
   // Whether a player controls the mob squad at the moment.
   virtual bool isPlayerControlled(const Squad& mob)
   {
      (void)mob;
      return false;
   }
   // The automatic casting decision for one ability of squad; true when it
   // was cast.
   virtual bool offerAutocast(Squad& squad, GameServer::Ability& ability)
   {
      (void)squad;
      (void)ability;
      return false;
   }

   // --- battle view ---
   // Whether the canvas shows the battle view.
   virtual bool isBattleViewShown() { return false; }
   // Whether the battle view has squad selected (or focused).
   virtual bool isSelected(const Squad& squad)
   {
      (void)squad;
      return false;
   }

   // --- bonus objectives ---
   // The battle's bonus objectives (shapes with a team and an active flag).
   virtual std::vector<SimObject*> getBonusObjectives() { return {}; }
   virtual bool isObjectiveActive(SimObject* objective)
   {
      (void)objective;
      return false;
   }
   virtual S32 getObjectiveTeam(SimObject* objective)
   {
      (void)objective;
      return -1;
   }
   // A protection location of team whose protection flag is set takes a
   // protecting squad: true when objective is one and took it.
   virtual bool joinProtection(SimObject* objective, S32 team, Squad& squad)
   {
      (void)objective;
      (void)team;
      (void)squad;
      return false;
   }

   // The bonus objective of an id, or null.
   virtual SimObject* findBonusObjective(S32 id)
   {
      (void)id;
      return nullptr;
   }

   // --- strategic locations ---
   // The strategic location a script argument names, or null.
   virtual SimObject* findStrategicLocation(const char* name)
   {
      (void)name;
      return nullptr;
   }
   // Whether the location's current capturer has the controlling connection
   // of squad's commander.
   virtual bool isCapturedBySameTeam(SimObject* location, Squad& squad)
   {
      (void)location;
      (void)squad;
      return false;
   }
   // The location releases a capture by squad.
   virtual void stopCapture(SimObject* location, Squad& squad)
   {
      (void)location;
      (void)squad;
   }

   // The installed hooks (the defaults when none is).
   static SquadHooks& get();
   // Installs hooks (null: the defaults again); the caller keeps them.
   static void install(SquadHooks* hooks);
};
} // namespace Thaumarchs
