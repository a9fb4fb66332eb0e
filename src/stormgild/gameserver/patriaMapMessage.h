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

#include "stormgild/gameserver/networkMessage.h"

#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs::GameServer
{
class MobDescription;
class PatriaMap;

// Base of the type 36 payloads. Payloads that only travel to the server
// write; those that only come from it read.
class PatriaMapMessageData
{
public:
   virtual ~PatriaMapMessageData() = default;
   virtual U32 getSizeFigure() const { return 0; }
   virtual void pack(BufferStream&) const {}
   virtual void unpack(NetworkStream&) {}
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

class PatriaMapTerritoryInfoData : public PatriaMapMessageData
{
public:
   void unpack(NetworkStream& stream) override;
   S32 territoryId = 0;
   std::string description;
   std::string caption;
   std::string iconName;
   U32 minLevel = 0;
   U32 maxLevel = 0;
   U16 territoryType = 0;
   std::vector<std::shared_ptr<MobDescription>> mobs;
};

// A request that names one territory (kinds 6 and 7).
class PatriaMapTerritoryRequestData : public PatriaMapMessageData
{
public:
   explicit PatriaMapTerritoryRequestData(S32 id) : territoryId(id) {}
   U32 getSizeFigure() const override { return 4; }
   void pack(BufferStream& body) const override;
   S32 territoryId;
};

class PatriaMapTerritoryInfoRequestData : public PatriaMapTerritoryRequestData
{
public:
   using PatriaMapTerritoryRequestData::PatriaMapTerritoryRequestData;
};

class PatriaMapEnterTerritoryData : public PatriaMapTerritoryRequestData
{
public:
   using PatriaMapTerritoryRequestData::PatriaMapTerritoryRequestData;
};

class PatriaMapMessage : public NetworkMessage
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

   PatriaMapMessage() : NetworkMessage(Type) {}
   explicit PatriaMapMessage(S32 kind, std::shared_ptr<PatriaMapMessageData> payload = nullptr)
       : NetworkMessage(Type), mKind(kind), mPayload(std::move(payload))
   {
   }

   void pack(BufferStream& body) const override;
   void unpack(NetworkStream& stream) override;
   U32 getSizeFigure() const override { return 9 + (mPayload ? mPayload->getSizeFigure() : 0); }

   S32 getKind() const { return mKind; }
   const std::shared_ptr<PatriaMapMessageData>& getPayload() const { return mPayload; }
   // The payload when it is a T, else null.
   template <class T> T* getPayloadAs() const { return dynamic_cast<T*>(mPayload.get()); }

private:
   S32 mKind = 0;
   std::shared_ptr<PatriaMapMessageData> mPayload;
};

// Base of the type 42 payloads.
class PatriaSpecialMissionMessageData
{
public:
   virtual ~PatriaSpecialMissionMessageData() = default;
   virtual U32 getSizeFigure() const { return 0; }
   // No payload writes anything.
   virtual void pack(BufferStream&) const {}
   virtual void unpack(NetworkStream&) {}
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

class PatriaSpecialMissionMessage : public NetworkMessage
{
public:
   static constexpr U32 Type = 42;
   static constexpr S32 Dialog = 1;

   PatriaSpecialMissionMessage() : NetworkMessage(Type) {}
   explicit PatriaSpecialMissionMessage(S32 kind) : NetworkMessage(Type), mKind(kind) {}

   void pack(BufferStream& body) const override;
   void unpack(NetworkStream& stream) override;
   U32 getSizeFigure() const override { return 9; }
   // Main thread: shows the payload, if any.
   void process() const;

   S32 getKind() const { return mKind; }
   const PatriaSpecialMissionMessageData* getPayload() const { return mPayload.get(); }

private:
   S32 mKind = 0;
   std::unique_ptr<PatriaSpecialMissionMessageData> mPayload;
};
} // namespace Thaumarchs::GameServer
