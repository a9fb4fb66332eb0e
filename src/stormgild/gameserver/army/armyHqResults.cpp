/*
 * Carries the server's answers into the army data and on to the screens. applyArmyHqMessage finds
 * an entry's class by dynamic cast and passes it to the function for that class, except a repair
 * result, which goes straight to the screens. Numbers are written into ArmyHq before the screens
 * are called, so a callback that reads the army finds the new values. The army pointer may be null
 * and is tested before use, while the screens come as a reference and need no test.
 */
#include "stormgild/gameserver/army/armyHqResults.h"

#include "console/console.h"
#include "stormgild/gameserver/army/armyHq.h"
#include "stormgild/gameserver/army/armyHqMessage.h"

namespace Thaumarchs::ArmyHq
{
namespace
{
// Gives an empty pointer when the entry is of another class, which lets the chain of tests below
// move on. A match shares ownership with the message, so a screen may keep the result after the
// message is gone.
template <class Entry>
std::shared_ptr<Entry> as(const ArmyHqEntryPtr& entry)
{
   return std::dynamic_pointer_cast<Entry>(entry);
}

// The count is the new total as the server reports it, not a change to add. A unit type the army
// does not hold is ignored.
void setSquadCount(ArmyHq* armyHq, S32 unitTypeId, S32 count)
{
   if (!armyHq)
      return;
   if (std::shared_ptr<ArmyUnitInterface> unit = armyHq->findUnit(unitTypeId))
      unit->setUnitCount(count);
}

void applyInit(const std::shared_ptr<ArmyHqInitInterface>& init, ArmyHq* armyHq,
               ArmyHqScreens& screens)
{
   if (armyHq)
      armyHq->initialize(init);
   screens.onArmyHqInit();
}

void applyEquip(const ArmyHqEquipResult& result, ArmyHqScreens& screens)
{
   if (result.getStatus() != 1)
      return;
   // An owner kind other than these two reaches no screen, even with status 1.
   if (result.getOwnerKind() == OwnerSquad)
      screens.onSquadEquipResult(result.getPositionA(), result.getPositionB());
   else if (result.getOwnerKind() == OwnerThaumarch)
      screens.onThaumarchEquipResult(result.getPositionA(), result.getPositionB());
}

void applyUnequip(const ArmyHqUnequipResult& result, ArmyHqScreens& screens)
{
   if (result.getStatus() != 1)
      return;
   // The second and fourth values go out as item type id and stockpile position; the first value
   // is not used.
   if (result.getOwnerKind() == OwnerSquad)
      screens.onSquadUnequipResult(result.getSecondValue(), result.getFourthValue());
   else if (result.getOwnerKind() == OwnerThaumarch)
      screens.onThaumarchUnequipResult(result.getSecondValue(), result.getFourthValue());
}

void applyTrain(const std::shared_ptr<ArmyHqTrainResult>& result, ArmyHq* armyHq,
                ArmyHqScreens& screens)
{
   if (result->getStatus() != 1)
      return;
   if (armyHq)
   {
      armyHq->setTrainFunds(result->getTrainFunds());
      armyHq->setTrainReserve(result->getTrainReserve());
      armyHq->setTrainSupply(result->getTrainSupply());
   }
   // Stands outside the null test above because setSquadCount makes its own.
   setSquadCount(armyHq, result->getUnitTypeId(), result->getSquadCount());
   screens.onTrainResult(result);
}

void applyDisband(const std::shared_ptr<ArmyHqDisbandResult>& result, ArmyHq* armyHq,
                  ArmyHqScreens& screens)
{
   if (result->getStatus() != 1 && result->getStatus() != 2)
      return;
   // Unlike a train result, a disband result carries no train supply, so the army's supply stays
   // as it was.
   if (armyHq)
   {
      armyHq->setTrainFunds(result->getTrainFunds());
      armyHq->setTrainReserve(result->getTrainReserve());
   }
   setSquadCount(armyHq, result->getUnitTypeId(), result->getSquadCount());
   screens.onDisbandResult(result);
}

void applyPurchase(const std::shared_ptr<ArmyHqPurchaseResult>& result, ArmyHqScreens& screens)
{
   // A status without a text of its own is logged by number, so an unfamiliar one still shows up
   // in the console.
   if (const char* text = result->getStatusText())
      Con::printf("%s", text);
   else
      Con::printf("Purchase status %d", result->getStatus());
   screens.onPurchaseResult(result);
}

void applyDissolve(const std::shared_ptr<ArmyHqDissolveResult>& result, ArmyHq* armyHq,
                   ArmyHqScreens& screens)
{
   // The totals are taken over only for statuses 2 and 3. With status 4, for example, gnosis and
   // soul shards stay untouched and only onDissolveResult is called, from which the screen can
   // read the fraction.
   if (result->isDissolved())
   {
      if (armyHq)
      {
         armyHq->setGnosis(result->getGnosis());
         armyHq->setSoulShards(result->getSoulShards());
      }
      screens.onCityInfoChanged();
   }
   screens.onDissolveResult(result);
}
} // namespace

// Each entry by its class; errors and requests do nothing.
void applyArmyHqMessage(const ArmyHqMessage& message, ArmyHq* armyHq, ArmyHqScreens& screens)
{
   for (const ArmyHqEntryPtr& entry : message.getEntries())
   {
      // Tested through the interface rather than a concrete class, so whatever implements
      // ArmyHqInitInterface is accepted. The result classes after it do not derive from one
      // another, so their order in the chain decides nothing.
      if (auto init = as<ArmyHqInitInterface>(entry))
         applyInit(init, armyHq, screens);
      else if (auto equip = as<ArmyHqEquipResult>(entry))
         applyEquip(*equip, screens);
      else if (auto unequip = as<ArmyHqUnequipResult>(entry))
         applyUnequip(*unequip, screens);
      else if (auto train = as<ArmyHqTrainResult>(entry))
         applyTrain(train, armyHq, screens);
      else if (auto disband = as<ArmyHqDisbandResult>(entry))
         applyDisband(disband, armyHq, screens);
      else if (auto purchase = as<ArmyHqPurchaseResult>(entry))
         applyPurchase(purchase, screens);
      else if (auto dissolve = as<ArmyHqDissolveResult>(entry))
         applyDissolve(dissolve, armyHq, screens);
      else if (auto repair = as<ArmyHqRepairResult>(entry))
         screens.onRepairResult(repair);
   }
}
} // namespace Thaumarchs::ArmyHq
