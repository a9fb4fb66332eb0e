// ArmyHqMessage (type 37, both directions): everything the army
// headquarters asks of the game server and everything the server answers,
// as a list of entries (armyHqMessageData.h). The client sends one request
// entry per message (a repair of both durability and duration two); the
// server answers with the initialisation, results and errors.
//
// Body (big-endian):
//   u32 entry count (read as an i32: 0 or less, no entries)
//   per entry: u8 kind (read as a signed byte), then the entry's body
// Reading makes an entry for the kinds the server sends (1, 2 and the even
// kinds 4 to 16). For any other kind nothing is made and nothing more is
// read for it: the next byte is taken as the next entry's kind (logged), so
// the entries read before it stay and the rest of the body is out of step.
#pragma once

#include "stormgild/gameserver/army/armyHqMessageData.h"
#include "stormgild/gameserver/wire/networkMessage.h"

#include <vector>

namespace Thaumarchs::ArmyHq
{
class ArmyHqMessage : public GameServer::NetworkMessage
{
public:
   static constexpr U32 Type = 37;

   // A message holding the entry, or none when it is empty.
   explicit ArmyHqMessage(const ArmyHqEntryPtr& entry = nullptr);

   // A repair of an item's durability and duration: one entry per amount
   // that is not 0, durability first (none when both are 0).
   static std::unique_ptr<ArmyHqMessage> makeRepair(U32 itemTypeId, U32 position,
                                                    U32 durabilityAmount, U32 durationAmount);

   // Appends the entry unless it is empty.
   void addEntry(const ArmyHqEntryPtr& entry);
   const std::vector<ArmyHqEntryPtr>& getEntries() const { return mEntries; }

   void pack(GameServer::BufferStream& body) const override;
   void unpack(GameServer::NetworkStream& stream) override;

private:
   std::vector<ArmyHqEntryPtr> mEntries;
};
} // namespace Thaumarchs::ArmyHq
