/*
 * Converts between a list of entries and the message body. Writing asks each entry for its kind
 * and lets it pack its own fields; reading chooses a class from the kind byte, creates it empty
 * and lets it read its fields from the same stream. No entry length is sent, so each unpack must
 * consume exactly its own body or the following kinds are misread.
 */
#include "stormgild/gameserver/army/armyHqMessage.h"

#include "console/console.h"
#include "stormgild/gameserver/army/armyHqEntries.h"
#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/army/legacyArmyHqInit.h"
#include "stormgild/gameserver/wire/networkStream.h"

namespace Thaumarchs::ArmyHq
{
namespace
{
const GameServer::MessageRegistration<ArmyHqMessage> gArmyHq;

// Entry must be default-constructible, which the request classes are not: they take their fields
// through their constructors.
template <class Entry>
ArmyHqEntryPtr make()
{
   return std::make_shared<Entry>();
}

// The entries the server sends, by kind.
ArmyHqEntryPtr makeEntry(S32 kind)
{
   switch (kind)
   {
   case EntryInit: return make<LegacyArmyHqInit>();
   case EntryError: return make<ArmyHqError>();
   case EntryEquipResult: return make<ArmyHqEquipResult>();
   case EntryUnequipResult: return make<ArmyHqUnequipResult>();
   case EntryTrainResult: return make<ArmyHqTrainResult>();
   case EntryDisbandResult: return make<ArmyHqDisbandResult>();
   case EntryPurchaseResult: return make<ArmyHqPurchaseResult>();
   case EntryDissolveResult: return make<ArmyHqDissolveResult>();
   case EntryRepairResult: return make<ArmyHqRepairResult>();
   default: return nullptr;
   }
}
} // namespace

ArmyHqMessage::ArmyHqMessage(const ArmyHqEntryPtr& entry) : NetworkMessage(Type)
{
   addEntry(entry);
}

std::unique_ptr<ArmyHqMessage> ArmyHqMessage::makeRepair(U32 itemTypeId, U32 position,
                                                         U32 durabilityAmount, U32 durationAmount)
{
   // Amounts 0 and 5, for example, give a single entry with mode 1 and amount 5.
   auto message = std::make_unique<ArmyHqMessage>();
   if (durabilityAmount != 0)
      message->addEntry(std::make_shared<ArmyHqRepairRequest>(
         itemTypeId, position, ArmyHqRepairRequest::Durability, durabilityAmount));
   if (durationAmount != 0)
      message->addEntry(std::make_shared<ArmyHqRepairRequest>(
         itemTypeId, position, ArmyHqRepairRequest::Duration, durationAmount));
   return message;
}

void ArmyHqMessage::addEntry(const ArmyHqEntryPtr& entry)
{
   // Keeps the list free of null pointers, which pack relies on when it dereferences each entry
   // unchecked.
   if (entry)
      mEntries.push_back(entry);
}

void ArmyHqMessage::pack(GameServer::BufferStream& body) const
{
   body.writeU32(U32(mEntries.size()));
   for (const ArmyHqEntryPtr& entry : mEntries)
   {
      body.writeU8(U8(entry->getKind()));
      entry->pack(body);
   }
}

void ArmyHqMessage::unpack(GameServer::NetworkStream& stream)
{
   // Entries are appended to whatever the message already holds. An unknown kind also uses up one
   // of the counted entries.
   for (U32 n = stream.readSignedCount(1); n > 0; --n)
   {
      S32 kind = S8(stream.readU8());
      ArmyHqEntryPtr entry = makeEntry(kind);
      if (!entry)
      {
         Con::warnf("ArmyHqMessage: unknown entry kind %d.", kind);
         continue;
      }
      // The entry joins the list only after its body is read, so an exception thrown here leaves
      // just the earlier, complete entries.
      entry->unpack(stream);
      mEntries.push_back(entry);
   }
}
} // namespace Thaumarchs::ArmyHq
