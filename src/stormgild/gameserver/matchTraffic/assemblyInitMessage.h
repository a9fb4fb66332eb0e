// AssemblyInitMessage (match-update part 17): opens, or refreshes, the army
// assembly before a battle: the local army's units that can be deployed, the
// items that can be equipped, and which army headquarters pane to show.
//
// Body after the u32 part kind (integers big-endian, flag = 1 byte, true
// only for 1):
//   u32 unit count, then that many PatriaUnit records (patriaUnit.h)
//   u8 id-list flag; only when 1: u32 n, n x u32 (read and dropped)
//   i32 item count (0 or less: none), then InventoryItem records
//   flag continuing   u32 pane   flag closing flag
// Continuing marks a refresh during a running assembly: the match takes it
// in any state and does not open the assembly again. Pane 1, 2 or 4 picks a
// pane of the management frame; other values show none.
#pragma once

#include "stormgild/gameserver/matchTraffic/actionDataMessage.h"
#include "stormgild/gameserver/army/inventoryItem.h"
#include "stormgild/gameserver/records/patriaUnit.h"

#include <memory>
#include <vector>

namespace Thaumarchs::GameServer
{
class AssemblyInitMessage : public ActionDataMessage
{
public:
   void unpack(NetworkStream& stream) override;

   std::vector<std::shared_ptr<InventoryItem>> mItems;
   std::vector<std::shared_ptr<PatriaUnit>> mUnits;
   bool mContinuing = false;
   S32 mPane = 0;
   bool mClosingFlag = false;
};
} // namespace Thaumarchs::GameServer
