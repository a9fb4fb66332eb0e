// The setting of the gains and resurrection frames' tests: the assembly
// panes' window, data root and current match, a combat resolution built in
// code (losses, points, times, looted items of item types a lookup knows),
// and a frame of a kind shown on the canvas and filled from it.
#pragma once

#include "../../gameserver/army/armyHqSupport.h"
#include "../assembly/assemblyPaneSupport.h"

#include "stormgild/gameserver/match/combatResolutionItem.h"
#include "stormgild/gameserver/matchTraffic/combatResolutionInit.h"
#include "stormgild/gui/combatres/guiCResButton.h"
#include "stormgild/gui/combatres/guiCResFrame.h"
#include "stormgild/gui/combatres/guiCResRows.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace resultFramesTest
{
using namespace Thaumarchs;
using namespace assemblyTest;
using GameServer::CombatResolutionInit;

using ChoiceMap = std::map<S32, S32>;

// The markup of a button's information box line (1: name, 3: yield).
inline std::string infoLine(GuiCResButton* button, int line)
{
   GuiCResInfo* info = button ? button->getInfo() : nullptr;
   if (!info)
      return "(no box)";
   GuiMLTextCtrl* text = line == 1   ? info->getLine1()
                         : line == 2 ? info->getLine2()
                         : line == 3 ? info->getLine3()
                                     : info->getCostText();
   return textOf(text);
}
inline std::string countOf(GuiCResButton* button)
{
   GuiCResInfo* info = button ? button->getInfo() : nullptr;
   return info ? textOf(info->getCountText()) : "(no box)";
}

class ResultFrameTest : public AssemblyPaneTest
{
protected:
   // A loss entry of the resolution.
   void loss(S32 typeId, S32 lost, S32 cost, S32 takenPart = 10)
   {
      resolution.mUnitEntries.push_back({U32(typeId), U32(lost), U32(cost), U32(takenPart)});
   }
   // A looted item of an item type (flags 0x20: it cannot be dissolved).
   std::shared_ptr<GameServer::LegacyCombatResolutionItem>
   looted(S32 typeId, S32 count, F32 gnosis = 1.0f, U32 flags = 0, const char* icon = "icon")
   {
      army::ItemTypeRecord type;
      type.id = typeId;
      type.icon = icon;
      type.name = "Item " + std::to_string(typeId);
      type.value = 10;
      type.flags = flags;
      type.category = "Weapon";
      lookup.addItem(type.read());
      auto item = GameServer::LegacyCombatResolutionItem::build(typeId, count, false, gnosis, false,
                                                                100, context());
      EXPECT_NE(nullptr, item) << typeId;
      resolution.mItems.push_back(item);
      return item;
   }
   ArmyHq::ItemBuildContext context() { return ArmyHq::ItemBuildContext{lookup, 9, 0.5f, 1, 3}; }

   // A unit pool entry of a registered type for the local player, with the
   // units still in the army.
   void armyType(Match* match, S32 typeId, S32 units)
   {
      UnitType* type = UnitType::findById(typeId);
      if (!type)
         type = addUnitType(typeId);
      auto entry = std::make_shared<UnitPoolEntry>();
      entry->typeId = typeId;
      entry->startUnits = 4 + units;
      entry->units = units;
      match->getLocalUnitPool()->addEntry(entry);
   }

   // Shows the frame as the screen does (800 x 600, registered, on the
   // canvas), then fills it from the resolution and the local player.
   template <class F> F* fill(F* frame, Match* match)
   {
      show(frame, Point2I(800, 600));
      frame->setResolution(&resolution, match ? match->getPlayer(0) : nullptr);
      return frame;
   }

   // The frame's rows, in order, as their class.
   template <class Row> std::vector<Row*> rowsOf(GuiCResFrame* frame)
   {
      std::vector<Row*> rows;
      if (GuiCResObjectContainer* container = frame->getRows())
         for (GuiCResObject* row : container->getRows())
            rows.push_back(dynamic_cast<Row*>(row));
      return rows;
   }

   CombatResolutionInit resolution;
   GameServer::LegacyDataLookup lookup;
};
} // namespace resultFramesTest
