// The connection events of a game connection: the datablocks of the host's
// simulation, a 2D or 3D sound for one client and the mission's checksum.
//
// SimDataBlockEvent (bits, lowest first): 1 the datablock is new to the
// client; when set: 17 id - 3, its class index (datablock classes), 17
// index in the datablock group, 18 the group's size, its packData.
// A client updates a datablock of the same class in place and replaces one
// of another class, except one a game object uses: that ends the
// connection, and so does passing a cap of GameConnection (MaxDataBlocks,
// MaxDataBlockBytes).
// Sim2DAudioEvent: 17 profile id - 3. Sim3DAudioEvent: 17 profile id - 3;
// 1 orientation follows (the description has a cone): 8 x, 8 y, 8 z of the
// normalised quaternion as unsigned floats, 1 w < 0; the position as a
// packed point (scale 0.5). SetMissionCRCEvent: U32 CRC.
#pragma once

#include "math/mMatrix.h"
#include "sim/net/netEvent.h"

class AudioProfile;
class SimDataBlock;

class SimDataBlockEvent : public NetEvent
{
public:
   typedef NetEvent Parent;
   DECLARE_CONOBJECT(SimDataBlockEvent);
   static constexpr U32 IdBits = 17;
   static constexpr U32 IndexBits = 17;
   static constexpr U32 TotalBits = 18;

   // The host's event keeps only the id and looks the datablock up again
   // whenever it is packed.
   explicit SimDataBlockEvent(SimDataBlock* dataBlock = nullptr, U32 index = 0, U32 total = 0,
                              U32 missionSequence = 0);
   ~SimDataBlockEvent() override;
   void pack(NetConnection* connection, BitStream* stream) override;
   void writeEvent(NetConnection* connection, BitStream* stream) override;
   void unpack(NetConnection* connection, BitStream* stream) override;
   void onReceived(NetConnection* connection) override;
   void onDelivered(NetConnection* connection, bool delivered) override;

private:
   void writeFields(NetConnection* connection, BitStream* stream, SimDataBlock* dataBlock);
   U32 mId = 0;
   SimDataBlock* mObject = nullptr; // the client's new datablock until handed over
   U32 mIndex = 0;
   U32 mTotal = 0;
   U32 mMissionSequence = 0;
   U32 mFieldBytes = 0; // client: the size of the fields read
   bool mProcess = false;
};

class Sim2DAudioEvent : public NetEvent
{
public:
   typedef NetEvent Parent;
   DECLARE_CONOBJECT(Sim2DAudioEvent);
   explicit Sim2DAudioEvent(const AudioProfile* profile = nullptr);
   void pack(NetConnection* connection, BitStream* stream) override;
   void unpack(NetConnection* connection, BitStream* stream) override;
   void onReceived(NetConnection* connection) override;

private:
   U32 mProfileId = 0;
};

class Sim3DAudioEvent : public NetEvent
{
public:
   typedef NetEvent Parent;
   DECLARE_CONOBJECT(Sim3DAudioEvent);
   static constexpr U32 OrientationBits = 8;
   static constexpr F32 PositionScale = 0.5f;
   explicit Sim3DAudioEvent(const AudioProfile* profile = nullptr,
                            const MatrixF& transform = MatrixF());
   void pack(NetConnection* connection, BitStream* stream) override;
   void unpack(NetConnection* connection, BitStream* stream) override;
   void onReceived(NetConnection* connection) override;
   const MatrixF& getTransform() const { return mTransform; }

private:
   U32 mProfileId = 0;
   MatrixF mTransform;
};

class SetMissionCRCEvent : public NetEvent
{
public:
   typedef NetEvent Parent;
   DECLARE_CONOBJECT(SetMissionCRCEvent);
   explicit SetMissionCRCEvent(S32 crc = -1) : mCrc(crc) {}
   void pack(NetConnection* connection, BitStream* stream) override;
   void unpack(NetConnection* connection, BitStream* stream) override;
   void onReceived(NetConnection* connection) override;

private:
   S32 mCrc;
};
