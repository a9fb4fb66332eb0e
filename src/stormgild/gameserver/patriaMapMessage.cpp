/*
 * Reads and writes the two map messages as a kind byte followed by a payload object chosen by that
 * kind. On receipt, unpack creates the matching payload and lets it read its own fields; on
 * sending, pack writes the kind and hands the body to the payload it was built with. The dialog
 * message takes one step more: process later shows the texts that unpack stored.
 */
#include "stormgild/gameserver/patriaMapMessage.h"

#include "stormgild/gameserver/bufferStream.h"
#include "stormgild/gameserver/mobDescription.h"
#include "stormgild/gameserver/networkStream.h"
#include "stormgild/gameserver/patriaMap.h"
#include "stormgild/gameserver/worldMapLinks.h"

namespace Thaumarchs::GameServer
{
// --- type 36 -------------------------------------------------------------------------------

void PatriaMapInitData::unpack(NetworkStream& stream)
{
   map = std::make_shared<PatriaMap>();
   map->unpack(stream);
}

void PatriaMapZoneEnteredData::unpack(NetworkStream& stream)
{
   // The S16 cast keeps the sign: 0xFFFF becomes -1, not 65535.
   zoneId = S16(stream.readU16());
   territoryId = S16(stream.readU16());
}

void PatriaMapTerritoryInfoData::unpack(NetworkStream& stream)
{
   territoryId = stream.readS32();
   description = stream.readString();
   caption = stream.readString();
   iconName = stream.readString();
   minLevel = stream.readU32();
   maxLevel = stream.readU32();
   territoryType = stream.readU16();
   // Zero or a negative count gives no mobs, and one too large for the body throws before the loop
   // starts.
   U32 count = stream.readSignedCount(MobDescription::MinRecordBytes);
   for (U32 i = 0; i < count; ++i)
   {
      auto mob = std::make_shared<MobDescription>();
      mob->unpack(stream);
      mobs.push_back(mob);
   }
}

void PatriaMapTerritoryRequestData::pack(BufferStream& body) const
{
   body.writeU32(U32(territoryId));
}

void PatriaMapMessage::pack(BufferStream& body) const
{
   body.writeU8(U8(mKind));
   // A request without a payload, such as RequestMap, is the kind byte alone.
   if (mPayload)
      mPayload->pack(body);
}

void PatriaMapMessage::unpack(NetworkStream& stream)
{
   mKind = stream.readU8();
   switch (mKind)
   {
   case Init:
      mPayload = std::make_shared<PatriaMapInitData>();
      break;
   case ZoneEntered:
      mPayload = std::make_shared<PatriaMapZoneEnteredData>();
      break;
   case TerritoryInfo:
      mPayload = std::make_shared<PatriaMapTerritoryInfoData>();
      break;
   default:
      // Nothing after the kind byte is read here, and no payload is created.
      return;
   }
   mPayload->unpack(stream);
}

// --- type 42 -------------------------------------------------------------------------------

void PatriaSpecialMissionDialogData::unpack(NetworkStream& stream)
{
   for (std::string& text : texts)
      text = stream.readString();
}

void PatriaSpecialMissionDialogData::show() const
{
   getWorldMapScreens().showDialog(texts[0], texts[1], texts[2], texts[3]);
}

void PatriaSpecialMissionMessage::pack(BufferStream& body) const
{
   body.writeU8(U8(mKind));
   if (mPayload)
      mPayload->pack(body);
}

void PatriaSpecialMissionMessage::unpack(NetworkStream& stream)
{
   mKind = stream.readU8();
   if (mKind != Dialog)
      return;
   mPayload = std::make_unique<PatriaSpecialMissionDialogData>();
   mPayload->unpack(stream);
}

void PatriaSpecialMissionMessage::process() const
{
   // Without a Dialog payload there is nothing to show.
   if (mPayload)
      mPayload->show();
}
} // namespace Thaumarchs::GameServer
