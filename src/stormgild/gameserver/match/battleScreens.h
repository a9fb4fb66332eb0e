// What the match asks of the screens of a battle's phases while it carries
// out the game server's updates: the precautions frame, the objectives box,
// the hero panel and its summon button, and the army headquarters frame of
// the assembly. Each screen is a registered object that implements its
// interface under the name given beside it; the match looks it up at each
// use (findScreen, frontEndScreens.h), and a missing screen is told nothing.
// Any call may run scripts, so the match checks that it still lives after
// each. Main thread only.
#pragma once

#include "platform/types.h"

#include <string>
#include <vector>

class SimSet;

namespace Thaumarchs
{
class Objectives;
class UnitType;
} // namespace Thaumarchs

namespace Thaumarchs::GameServer
{
class Ability;
class CombatResolutionInit;
struct MatchPlayer;
class ConsumableUseResult;
class EquippedItem;
class Precaution;
class ThaumarchPanelInit;
class ThaumarchSpawnStatus;

// "GUI_Precautions": the turns of the precautions phase before a battle.
class PrecautionsScreen
{
public:
   virtual ~PrecautionsScreen() = default;
   // The phase's start: the player's points and their maximum (the point
   // display shows them), the two times of the phase, and the precautions
   // offered, in the order offered; then refresh.
   virtual void setPoints(U32 points, U32 maximum) = 0;
   virtual void setTimes(F32 first, F32 second) = 0;
   virtual void setPrecautions(const std::vector<Precaution*>& offered) = 0;
   virtual void refresh() = 0;
   // A turn: reset, the targets a precaution may aim at with their values,
   // then the turn's time in seconds and its chance in whole percent (0 to
   // 100).
   virtual void resetTurn() = 0;
   virtual void addUnitTypeTarget(UnitType& unitType, U32 value) = 0;
   virtual void addAbilityTarget(Ability& ability, U32 value) = 0;
   virtual void addItemTarget(const EquippedItem& item, U32 value) = 0;
   virtual void startTurn(U32 seconds, S32 percent) = 0;
   // A turn's results (PrecautionResult members; the set is the update's and
   // goes with it) and the two values that came with them.
   virtual void showResults(SimSet& results, U32 first, U32 second) = 0;
   // The status line: its code, text and value.
   virtual void showStatus(U8 status, const std::string& text, U32 value) = 0;
};

// "GUI_C_Objectives": the battle's objectives box.
class ObjectivesScreen
{
public:
   virtual ~ObjectivesScreen() = default;
   // Whether the box takes the objective as failed, or as completed; only
   // then does the event log hear of it.
   virtual bool acceptFailed(Objectives& objective) = 0;
   virtual bool acceptCompleted(Objectives& objective) = 0;
   // A short notice with its icon and text; objectId: the objective's
   // object id.
   virtual void showNotice(const std::string& icon, const std::string& text, S32 objectId) = 0;
};

// "GUI_C_THPanel": the hero panel of the battle.
class HeroPanelScreen
{
public:
   virtual ~HeroPanelScreen() = default;
   // Shows the panel with the hero's state and consumables.
   virtual void showPanel(const ThaumarchPanelInit& init) = 0;
   // The outcome of a consumable the player used.
   virtual void showConsumableResult(const ConsumableUseResult& result) = 0;
};

// "GUI_C_SummonThaumarch": the button that summons the hero.
class SummonScreen
{
public:
   virtual ~SummonScreen() = default;
   virtual void updateSpawnStatus(const ThaumarchSpawnStatus& status) = 0;
};

// "ManagementFrame": the army headquarters frame around the assembly.
class AssemblyScreen
{
public:
   // The panes an assembly may restrict the frame to.
   enum Pane : S32
   {
      SquadsOnly = 1,     // the army's squads, with their deployed units
      ThaumarchOnly = 2,  // the hero alone, without the deployed units
      NoEquipment = 4,    // without stockpile and squad equipment
   };

   virtual ~AssemblyScreen() = default;
   // Any other pane changes nothing.
   virtual void showAssemblyPane(S32 pane) = 0;
};

// "GUI_CombatRes": the combat result screen, filled once the game server has
// sent the battle's results.
class CombatResultScreen
{
public:
   virtual ~CombatResultScreen() = default;
   // The results and the local player's record.
   virtual void initResults(const CombatResolutionInit* resolution, MatchPlayer* player) = 0;
};
} // namespace Thaumarchs::GameServer
