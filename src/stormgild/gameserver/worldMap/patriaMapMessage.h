// The single-player island map's messages: PatriaMapMessage (type 36) and
// the special-mission dialog, PatriaSpecialMissionMessage (type 42).
//
// Type 36 body: u8 kind, then the kind's payload (encodings of
// bufferStream.h; "signed" counts are 0 or less for no entries):
//   1 client: asks for the map            nothing
//   3 server: Init                        u16 zone count (signed), zone records
//                                         (patriaMap.h)
//   4 server: ZoneEntered                 u16 zone id (signed), u16 territory id
//                                         (signed)
//   5 server: TerritoryInfo               u32 territory id, string description,
//                                         string caption, string icon name,
//                                         u32 minimum level, u32 maximum level,
//                                         u16 territory type, u32 mob count
//                                         (signed), MobDescription records
//   6 client: TerritoryInfoRequest        u32 territory id
//   7 client: EnterTerritory              u32 territory id
//   any other kind, and 1, 6, 7 from the server: nothing
//
// Type 42 body: u8 kind; kind 1 carries a dialog of four strings (first,
// second, third, fourth text), every other kind nothing.
#pragma once

#include "stormgild/gameserver/wire/payloadMessage.h"

#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs::GameServer
{
class MobDescription;
class PatriaMap;

class PatriaMapMessageData : public MessagePayload
{
};

class PatriaMapInitData : public PatriaMapMessageData
{
public:
   // Makes the map and lets it read itself.
   void unpack(NetworkStream& stream) override;
   std::shared_ptr<PatriaMap> map;
};

class PatriaMapZoneEnteredData : public PatriaMapMessageData
{
public:
   void unpack(NetworkStream& stream) override;
   S32 zoneId = 0;
   S32 territoryId = 0;
};

// What the information window shows of a single-player territory.
struct TerritoryPanelRecord
{
   S32 territoryId = 0;
   std::string description;
   std::string caption;
   std::string iconName;
   S32 minLevel = 0; // signed on the wire's u32: -1 shows as -1
   S32 maxLevel = 0;
   U16 territoryType = 0;
   std::vector<std::shared_ptr<MobDescription>> mobs;
};

// The information is the panel's record as it arrives.
class PatriaMapTerritoryInfoData : public PatriaMapMessageData, public TerritoryPanelRecord
{
public:
   void unpack(NetworkStream& stream) override;
};

class PatriaMapTerritoryInfoRequestData : public TerritoryIdPayload<PatriaMapMessageData>
{
public:
   using TerritoryIdPayload::TerritoryIdPayload;
};

class PatriaMapEnterTerritoryData : public TerritoryIdPayload<PatriaMapMessageData>
{
public:
   using TerritoryIdPayload::TerritoryIdPayload;
};

class PatriaMapMessage : public PayloadMessage<PatriaMapMessageData>
{
public:
   static constexpr U32 Type = 36;
   enum Kind : S32
   {
      RequestMap = 1,
      Init = 3,
      ZoneEntered = 4,
      TerritoryInfo = 5,
      TerritoryInfoRequest = 6,
      EnterTerritory = 7,
   };

   explicit PatriaMapMessage(S32 kind = 0, std::shared_ptr<PatriaMapMessageData> payload = nullptr)
       : PayloadMessage(Type, kind, std::move(payload))
   {
   }

protected:
   std::shared_ptr<PatriaMapMessageData> makePayload(S32 kind) const override;
};

// Base of the type 42 payloads; none writes anything.
class PatriaSpecialMissionMessageData : public MessagePayload
{
public:
   virtual void show() const {}
};

class PatriaSpecialMissionDialogData : public PatriaSpecialMissionMessageData
{
public:
   void unpack(NetworkStream& stream) override;
   // A message box of type 1 with the four texts in the first root frame.
   void show() const override;
   std::string texts[4];
};

class PatriaSpecialMissionMessage : public PayloadMessage<PatriaSpecialMissionMessageData>
{
public:
   static constexpr U32 Type = 42;
   static constexpr S32 Dialog = 1;

   explicit PatriaSpecialMissionMessage(S32 kind = 0) : PayloadMessage(Type, kind, nullptr) {}
   // Main thread: shows the payload, if any.
   void process() const;

protected:
   std::shared_ptr<PatriaSpecialMissionMessageData> makePayload(S32 kind) const override;
};
} // namespace Thaumarchs::GameServer
