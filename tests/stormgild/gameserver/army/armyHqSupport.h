// Army headquarters data in the tests: the frames of tests/fixtures/armyhq
// (written field by field by makeArmyHq.py) received as the connection
// reads them, item type records built field by field, and a suite with the
// console and the simulation.
#pragma once

#include "stormgild/gameserver/army/armyHqMessage.h"
#include "stormgild/gameserver/army/equippedItem.h"
#include "stormgild/gameserver/army/inventoryItem.h"
#include "stormgild/gameserver/army/legacyDataLookup.h"
#include "stormgild/gameserver/army/legacyItem.h"

#include "../../recordSupport.h"

namespace army
{
using namespace Thaumarchs::ArmyHq;
using namespace Thaumarchs::GameServer;

inline std::vector<U8> readArmyFixture(const std::string& name)
{
   std::ifstream in(std::string(THAUM_FIXTURES) + "/armyhq/" + name, std::ios::binary);
   EXPECT_TRUE(in.good()) << name;
   return std::vector<U8>(std::istreambuf_iterator<char>(in), {});
}

// The message of one whole frame, read through the receive factory.
inline std::unique_ptr<ArmyHqMessage> receiveArmyHq(const std::vector<U8>& frame)
{
   SocketPair pair;
   pair.feed(frame);
   std::unique_ptr<NetworkMessage> message = NetworkMessage::receive(pair.client.get());
   auto* army = dynamic_cast<ArmyHqMessage*>(message.get());
   EXPECT_NE(nullptr, army);
   message.release();
   return std::unique_ptr<ArmyHqMessage>(army);
}

// An item type record with every field at its neutral value.
struct ItemTypeRecord
{
   S32 id = 1;
   std::string name = "Item";
   std::string icon = "icon";
   S32 value = 0;
   std::vector<S32> modifiers;
   S32 abilityId = 0;
   S32 level = 0;
   std::vector<S32> usable;
   S32 subtype = 0;
   U32 flags = 0;
   S32 maxDurability = 0;
   S32 maxDuration = 0;
   F32 charm = 0.0f;
   F32 factorA = 0.0f;
   F32 factorB = 0.0f;
   std::string category;
   std::string subcategory;

   std::vector<U8> bytes() const
   {
      BufferStream out;
      out.writeU32(U32(id));
      out.writeString(name);
      out.writeString(icon);
      out.writeU32(U32(value));
      out.writeU32(0);
      out.writeU32(U32(modifiers.size()));
      for (S32 modifier : modifiers)
         out.writeU32(U32(modifier));
      out.writeU32(U32(abilityId));
      out.writeU32(U32(level));
      out.writeU32(U32(usable.size()));
      for (S32 type : usable)
         out.writeU32(U32(type));
      out.writeU32(U32(subtype));
      out.writeU32(flags);
      out.writeU32(U32(maxDurability));
      out.writeU32(U32(maxDuration));
      out.writeF32(charm);
      out.writeF32(factorA);
      out.writeF32(factorB);
      return out.bytes();
   }

   std::shared_ptr<EquippedItem> read() const
   {
      auto item = std::make_shared<EquippedItem>();
      records::RecordStream in(bytes());
      item->read(in.stream());
      EXPECT_EQ(0u, in.remaining());
      item->setCategory(category, subcategory);
      return item;
   }
};

// An item instance record of a type.
inline InventoryItem instanceOf(S32 typeId, S32 quantity = 1, U32 flags = 0)
{
   InventoryItem record;
   record.typeId = typeId;
   record.quantity = quantity;
   record.flags = flags;
   return record;
}

class ArmySuite : public records::RecordSuite
{
};
} // namespace army
