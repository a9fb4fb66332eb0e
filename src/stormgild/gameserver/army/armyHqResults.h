// What a received army headquarters message does, entry by entry in list
// order, on the main thread: the initialisation replaces the army data, a
// few results change its numbers (and a squad count), and each result goes
// to the screen concerned. The screens are reached through ArmyHqScreens,
// which the connection controller's handler implements over the registered
// screens (an absent screen simply does nothing); every operation does
// nothing by default.
//
//  entry            when                       data                       screen
//  init             always                     initialize                 onArmyHqInit
//  equip result     status 1                   -                          owner kind 1 squad,
//                                                                         2 hero: positions A, B
//  unequip result   status 1                   -                          the same, second and
//                                                                         fourth value
//  train result     status 1                   funds, reserve, supply,    onTrainResult
//                                              the unit's squad count
//  disband result   status 1 or 2              funds, reserve, the        onDisbandResult
//                                              unit's squad count
//  purchase result  always (status logged)     -                          onPurchaseResult
//  dissolve result  status 2 or 3              gnosis, soul shards        onCityInfoChanged
//                   always                     -                          onDissolveResult
//  repair result    always                     -                          onRepairResult
//  error, requests  -                          -                          -
#pragma once

#include "stormgild/gameserver/army/armyHqEntries.h"

namespace Thaumarchs::ArmyHq
{
class ArmyHq;
class ArmyHqMessage;

class ArmyHqScreens
{
public:
   virtual ~ArmyHqScreens() = default;
   // The management frame rebuilds its panes.
   virtual void onArmyHqInit() {}
   virtual void onSquadEquipResult(S32 /*positionA*/, S32 /*positionB*/) {}
   virtual void onThaumarchEquipResult(S32 /*positionA*/, S32 /*positionB*/) {}
   // The unequipped item's type id (second value) and the stockpile
   // position it goes to (fourth value).
   virtual void onSquadUnequipResult(S32 /*itemTypeId*/, S32 /*position*/) {}
   virtual void onThaumarchUnequipResult(S32 /*itemTypeId*/, S32 /*position*/) {}
   virtual void onTrainResult(const std::shared_ptr<ArmyHqTrainResult>& /*result*/) {}
   virtual void onDisbandResult(const std::shared_ptr<ArmyHqDisbandResult>& /*result*/) {}
   virtual void onPurchaseResult(const std::shared_ptr<ArmyHqPurchaseResult>& /*result*/) {}
   // The city information pane shows the new resource totals.
   virtual void onCityInfoChanged() {}
   virtual void onDissolveResult(const std::shared_ptr<ArmyHqDissolveResult>& /*result*/) {}
   virtual void onRepairResult(const std::shared_ptr<ArmyHqRepairResult>& /*result*/) {}
};

// Applies every entry of the message; armyHq may be null (the screens are
// still told).
void applyArmyHqMessage(const ArmyHqMessage& message, ArmyHq* armyHq, ArmyHqScreens& screens);
} // namespace Thaumarchs::ArmyHq
