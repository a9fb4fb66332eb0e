/*
 * Reads panel messages from the server and writes the client's panel requests. In both directions
 * a leading kind byte decides what follows it.
 */
#include "stormgild/gameserver/matchTraffic/thaumarchPanelParts.h"

namespace Thaumarchs::GameServer
{
namespace
{
std::shared_ptr<ThaumarchPanelMessageData> makePanelData(U8 kind)
{
   switch (kind)
   {
   case ThaumarchPanelInit::Type: return std::make_shared<ThaumarchPanelInit>();
   case ThaumarchSpawnStatus::Type: return std::make_shared<ThaumarchSpawnStatus>();
   case ConsumableUseResult::Type: return std::make_shared<ConsumableUseResult>();
   // An unknown kind leaves mData null without an error, while mPanelKind still tells which kind
   // arrived.
   default: return nullptr;
   }
}
} // namespace

void ThaumarchPanelMessage::unpack(NetworkStream& stream)
{
   mPanelKind = stream.readU8();
   mData = makePanelData(mPanelKind);
   if (mData)
      mData->unpack(stream);
}

void ConsumableUseRequest::pack(BufferStream& body) const
{
   body.writeU32(mItemId);
   body.writeU32(mSquadId);
   body.writeU8(mUntargeted ? 1 : 0);
}

void ThaumarchPanelRequest::pack(BufferStream& body) const
{
   body.writeU8(mKind);
   // Any other kind is sent as the kind byte alone.
   if (mKind == UseConsumable)
      mUse.pack(body);
}
} // namespace Thaumarchs::GameServer
