// The precautions screen's result log: what a precaution did, written into
// the two players' event logs. Effects fall on the other side, so they go
// to the victim's log; a closing line tells the performer that his
// precaution worked, or either side that it failed. Earlier entries are
// greyed first.
#include "stormgild/gui/precautions/guiFramePrecautions.h"

#include "console/simObjects/simSet.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gameserver/army/equippedItem.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/gameserver/match/precaution.h"
#include "stormgild/gameserver/match/precautionResult.h"
#include "stormgild/gameserver/records/ability.h"
#include "stormgild/gui/assembly/assemblyPanes.h"
#include "stormgild/gui/precautions/precautionChances.h"
#include "stormgild/gui/precautions/precautionsText.h"
#include "stormgild/unit/unitType.h"

namespace Thaumarchs
{
namespace
{
using AssemblyPanes::serverPicture;
using PrecautionsText::phraseWith;

constexpr const char* kLogIcons = "vexa/client/gui/precautions/";
constexpr const char* kPortraits = "vexa/client/gui/combat/images/portrait_buttons/";
constexpr const char* kItemIcons = "vexa/data/icons/items/";

std::string logIcon(const char* name)
{
   return std::string(kLogIcons) + name;
}

// Writes the army result's entries; how many it wrote.
U32 logArmyResult(const GameServer::ArmyPrecautionResult& result, GuiPlayerField& log)
{
   UnitType* unitType = UnitType::findById(S32(result.mUnitId));
   if (!unitType)
      return 0;
   SimObjectPtr<GuiPlayerField> field = &log;
   const std::string name = unitType->getUnitName();
   const std::string portrait = serverPicture(kPortraits, unitType->getUnitIcon());
   const auto debuffName = [](U32 id) { return findDebuffName(id).value_or(""); };
   const struct
   {
      bool happened;
      const char* phrase;
      std::string second;
      const char* icon;
   } rows[] = {
       {result.mKilled >= 1, "precautions_killed_number", std::to_string(result.mKilled),
        "logevent_killed"},
       {result.mDisabled >= 1, "precautions_disabled_number", std::to_string(result.mDisabled),
        "logevent_disabled"},
       {result.mDebuffed1 >= 1, "precautions_harmed", debuffName(result.mDebuff1),
        "logevent_debuffed"},
       {result.mDebuffed2 >= 1, "precautions_harmed", debuffName(result.mDebuff2),
        "logevent_debuffed"},
   };
   U32 written = 0;
   for (const auto& row : rows)
      if (row.happened && field)
      {
         field->addLogEntry(phraseWith(row.phrase, {name, row.second}), portrait, logIcon(row.icon));
         ++written;
      }
   return written;
}

// The ability's or item's entry when it was disabled; false otherwise.
bool logDisabled(const GameServer::DisablingPrecautionResult& result, GuiPlayerField& log)
{
   GameServer::Match* match = AssemblyPanes::currentMatch();
   if (!match || !result.mDisabled)
      return false;
   std::string name, icon;
   if (dynamic_cast<const GameServer::AbilityPrecautionResult*>(&result))
   {
      const GameServer::Ability* ability = match->findAbility(S32(result.mTargetId));
      if (!ability)
         return false;
      name = ability->getAbilityName();
      icon = ability->getIcon();
   }
   else
   {
      const GameServer::EquippedItem* item = match->findItem(S32(result.mTargetId));
      if (!item)
         return false;
      name = item->getItemName();
      icon = item->getIcon();
   }
   log.addLogEntry(phraseWith("precautions_disabled", {name}), serverPicture(kItemIcons, icon),
                   logIcon("logevent_disabled"));
   return true;
}
} // namespace

bool GuiFramePrecautions::logResult(GameServer::PrecautionResult& result, GuiPlayerField* victimLog)
{
   if (!victimLog)
      return false;
   if (auto* army = dynamic_cast<GameServer::ArmyPrecautionResult*>(&result))
      return logArmyResult(*army, *victimLog) > 0;
   if (dynamic_cast<GameServer::AbilityPrecautionResult*>(&result) ||
       dynamic_cast<GameServer::EquipmentPrecautionResult*>(&result))
      return logDisabled(static_cast<GameServer::DisablingPrecautionResult&>(result), *victimLog);
   return false;
}

// The closing line. The match is expected to know the precaution and the
// player; without them the name stays empty and the icon is the failure's.
void GuiFramePrecautions::logClosing(bool mine, bool succeeded, U32 playerId, U32 precautionId)
{
   if (succeeded && !mine)
      return;
   GameServer::Match* match = AssemblyPanes::currentMatch();
   const GameServer::Precaution* precaution = match ? match->findPrecaution(precautionId) : nullptr;
   const std::string precautionName = precaution ? precaution->mName : "";
   const std::string precautionIcon =
       precaution ? serverPicture(kItemIcons, precaution->mIcon) : logIcon("precaution_failed");
   const std::string inform = logIcon("logevent_inform");
   if (!mine)
   {
      const std::string name =
          match && playerId <= 0xffff ? neutraliseMLText(match->getPlayerName(U16(playerId))) : "";
      if (GuiPlayerField* field = mEnemyField)
         field->addLogEntry("<color:ea3f3f>" + phraseWith("precautions_enemyfailed", {name}),
                            logIcon("precaution_failed"), inform);
      return;
   }
   const std::string text =
       succeeded ? "<color:4bbd2d>" + phraseWith("precautions_succeeded", {precautionName})
                 : "<color:ea3f3f>" + phraseWith("precautions_youfailed", {precautionName});
   if (GuiPlayerField* field = mPlayerField)
      field->addLogEntry(text, precautionIcon, inform);
}

void GuiFramePrecautions::showResults(U32 playerId, U32 precautionId, SimSet& results)
{
   SimObjectPtr<GuiFramePrecautions> self = this;
   if (GuiPlayerField* field = mPlayerField)
      field->greyOutLog();
   if (GuiPlayerField* field = mEnemyField; self && field)
      field->greyOutLog();
   GameServer::Match* match = AssemblyPanes::currentMatch();
   const bool mine = match && match->mLocalPlayerId == playerId;
   // The set may lose members to the scripts a log entry runs: its members
   // are taken first and each read through a safe pointer.
   std::vector<SimObjectPtr<GameServer::PrecautionResult>> members;
   for (SimObject* object : results)
      members.emplace_back(dynamic_cast<GameServer::PrecautionResult*>(object));
   if (members.empty() || !self)
      return;
   U32 succeeded = 0;
   for (const SimObjectPtr<GameServer::PrecautionResult>& result : members)
   {
      if (!self)
         return;
      if (result && logResult(*result, mine ? mEnemyField : mPlayerField))
         ++succeeded;
   }
   if (self)
      logClosing(mine, succeeded > 0, playerId, precautionId);
}

void GuiFramePrecautions::showResults(SimSet& results, U32 first, U32 second)
{
   showResults(first, second, results);
}
} // namespace Thaumarchs
