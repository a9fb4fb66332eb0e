// ArmyHqMessageData: one entry of the army headquarters message (type 37,
// armyHqMessage.h): the initialisation, an error, a request or its result.
// Each entry travels as its kind byte followed by its body; requests have
// the odd kinds 3 to 15 and their results the next even kind.
#pragma once

#include "platform/types.h"

#include <memory>

namespace Thaumarchs::GameServer
{
class BufferStream;
class NetworkStream;
} // namespace Thaumarchs::GameServer

namespace Thaumarchs::ArmyHq
{
enum EntryKind : S32
{
   EntryInit = 1,
   EntryError = 2,
   EntryEquipRequest = 3,
   EntryEquipResult = 4,
   EntryUnequipRequest = 5,
   EntryUnequipResult = 6,
   EntryTrainRequest = 7,
   EntryTrainResult = 8,
   EntryDisbandRequest = 9,
   EntryDisbandResult = 10,
   EntryPurchaseRequest = 11,
   EntryPurchaseResult = 12,
   EntryDissolveRequest = 13,
   EntryDissolveResult = 14,
   EntryRepairRequest = 15,
   EntryRepairResult = 16,
};

class ArmyHqMessageData
{
public:
   virtual ~ArmyHqMessageData() = default;
   virtual S32 getKind() const = 0;
   // Writes the body; results write nothing (the client never sends them).
   virtual void pack(GameServer::BufferStream& body) const = 0;
   // Reads the body; requests read nothing (the server never sends them).
   virtual void unpack(GameServer::NetworkStream& stream) = 0;
};

using ArmyHqEntryPtr = std::shared_ptr<ArmyHqMessageData>;
} // namespace Thaumarchs::ArmyHq
