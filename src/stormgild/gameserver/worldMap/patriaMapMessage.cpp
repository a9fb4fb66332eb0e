/*
 * Turns the bodies of message types 36 and 42 into payload objects. makePayload picks the payload
 * class for the message's kind and returns null for a kind without a body; that payload's unpack
 * then reads its fields in wire order. A special mission's payload can also show itself, through
 * process, which belongs on the main thread.
 */
#include "stormgild/gameserver/worldMap/patriaMapMessage.h"

#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/worldMap/mobDescription.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/gameserver/worldMap/patriaMap.h"
#include "stormgild/gameserver/coupling/worldMapScreens.h"

namespace Thaumarchs::GameServer
{
namespace
{
const MessageRegistration<PatriaMapMessage> gPatriaMapMessage;
const MessageRegistration<PatriaSpecialMissionMessage> gSpecialMissionMessage;
} // namespace

// --- type 36 -------------------------------------------------------------------------------

void PatriaMapInitData::unpack(NetworkStream& stream)
{
   map = std::make_shared<PatriaMap>();
   map->unpack(stream);
}

void PatriaMapZoneEnteredData::unpack(NetworkStream& stream)
{
   // The casts bring back the sign: 0xFFFF on the wire becomes -1 in the S32 field, where the bare
   // U16 would give 65535.
   zoneId = S16(stream.readU16());
   territoryId = S16(stream.readU16());
}

void PatriaMapTerritoryInfoData::unpack(NetworkStream& stream)
{
   territoryId = stream.readS32();
   description = stream.readString();
   caption = stream.readString();
   iconName = stream.readString();
   minLevel = stream.readS32();
   maxLevel = stream.readS32();
   territoryType = stream.readU16();
   readRecords<MobDescription>(stream, stream.readSignedCount(MobDescription::MinRecordBytes),
                               [this](const auto& mob) { mobs.push_back(mob); });
}

std::shared_ptr<PatriaMapMessageData> PatriaMapMessage::makePayload(S32 kind) const
{
   switch (kind)
   {
   case Init:
      return std::make_shared<PatriaMapInitData>();
   case ZoneEntered:
      return std::make_shared<PatriaMapZoneEnteredData>();
   case TerritoryInfo:
      return std::make_shared<PatriaMapTerritoryInfoData>();
   // Kinds 1, 6 and 7 belong to the client, so from the server they end up here and carry no
   // payload.
   default:
      return nullptr;
   }
}

// --- type 42 -------------------------------------------------------------------------------

void PatriaSpecialMissionDialogData::unpack(NetworkStream& stream)
{
   for (std::string& text : texts)
      text = stream.readString();
}

void PatriaSpecialMissionDialogData::show() const
{
   // Without a root frame the dialog is dropped and nothing is shown.
   if (MessageBoxFrame* frame = findRootFrame())
      frame->showMessageBox(texts[0], texts[1], texts[2], texts[3]);
}

std::shared_ptr<PatriaSpecialMissionMessageData>
PatriaSpecialMissionMessage::makePayload(S32 kind) const
{
   return kind == Dialog ? std::make_shared<PatriaSpecialMissionDialogData>() : nullptr;
}

void PatriaSpecialMissionMessage::process() const
{
   // makePayload gives null for every kind but Dialog, and then nothing happens.
   if (getPayload())
      getPayload()->show();
}
} // namespace Thaumarchs::GameServer
