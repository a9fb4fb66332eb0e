// libFuzzer target: ghost updates of the placed interior, the brush-built
// interior and the pathed interior. The input is a list of records (an op
// byte, a length byte, then that many bytes of bit stream): ops 0 mod 4 are
// read as ghosting reads a placed interior's update, ops 2 mod 8 as a
// brush-built interior's, ops 6 mod 8 as a pathed interior's; odd ops ask for the inside scale of a point taken from the
// record and switch the alarm. Nothing may crash or read outside its
// buffers; whatever a peer sent, the names stay set, an applied scale and
// transform stay finite, and the state packed again reads back the same.
#include "core/bitStream.h"
#include "interior/interiorInstance.h"
#include "interior/interiorMap.h"
#include "interior/pathedInterior.h"
#include "netFuzzSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
class GhostInterior : public InteriorInstance
{
public:
   GhostInterior() { mNetFlags |= NetObject::IsGhost; }
};

class GhostInteriorMap : public InteriorMap
{
public:
   GhostInteriorMap() { mNetFlags |= NetObject::IsGhost; }
};

class GhostPathedInterior : public PathedInterior
{
public:
   GhostPathedInterior() { mNetFlags |= NetObject::IsGhost; }
};

NetConnection* interiorConnection()
{
   initNetFuzzing();
   auto* connection = new NetConnection;
   connection->allocateReceivingTable();
   return connection;
}

void readUpdate(NetConnection* connection, InteriorInstance& object, const uint8_t* bytes,
                size_t length)
{
   std::vector<U8> copy(bytes, bytes + length);
   BitStream stream(copy.data(), S32(copy.size()));
   NetConnection::clearPacketError();
   object.unpackUpdate(connection, &stream);
   if (!object.getSkinBase() || !object.getScale().isFinite() || !object.getTransform().isFinite())
      abort();
}

void readMapUpdate(NetConnection* connection, InteriorMap& object, const uint8_t* bytes,
                   size_t length)
{
   std::vector<U8> copy(bytes, bytes + length);
   BitStream stream(copy.data(), S32(copy.size()));
   NetConnection::clearPacketError();
   object.unpackUpdate(connection, &stream);
   if (!object.getScale().isFinite() || !object.getTransform().isFinite())
      abort();
}

void checkMapRoundTrip(NetConnection* connection, InteriorMap& object)
{
   U8 buffer[1024] = {};
   BitStream out(buffer, sizeof(buffer));
   object.packUpdate(connection, InteriorMap::MoveMask | InteriorMap::ValueMask, &out);
   BitStream in(buffer, sizeof(buffer));
   GhostInteriorMap copy;
   copy.unpackUpdate(connection, &in);
   const char* name = object.mFileName ? object.mFileName : "";
   if (!copy.mFileName || std::strcmp(copy.mFileName, name) ||
       copy.getPosition() != object.getPosition() || copy.getScale() != object.getScale())
      abort();
}

void readPathedUpdate(NetConnection* connection, PathedInterior& object, const uint8_t* bytes,
                      size_t length)
{
   std::vector<U8> copy(bytes, bytes + length);
   BitStream stream(copy.data(), S32(copy.size()));
   NetConnection::clearPacketError();
   object.unpackUpdate(connection, &stream);
   if (!object.mBaseScale.isFinite() || !object.mBaseTransform.isFinite() ||
       object.getTargetPosition() < PathedInterior::RunBackward)
      abort();
}

void checkPathedRoundTrip(NetConnection* connection, PathedInterior& object)
{
   U8 buffer[1024] = {};
   BitStream out(buffer, sizeof(buffer));
   const U32 mask = U32(GameBase::InitialUpdateMask) | PathedInterior::PositionMask |
                    PathedInterior::TargetMask;
   object.packUpdate(connection, mask, &out);
   BitStream in(buffer, sizeof(buffer));
   GhostPathedInterior copy;
   copy.unpackUpdate(connection, &in);
   const char* name = object.mInteriorResource ? object.mInteriorResource : "";
   if (!copy.mInteriorResource || std::strcmp(copy.mInteriorResource, name) ||
       copy.mInteriorIndex != object.mInteriorIndex || copy.getPathIndex() != object.getPathIndex())
      abort();
}

// The whole state packed and read into a fresh copy reads back the same.
void checkRoundTrip(NetConnection* connection, InteriorInstance& object)
{
   U8 buffer[1024] = {};
   BitStream out(buffer, sizeof(buffer));
   object.packUpdate(connection, InteriorInstance::InitMask, &out);
   BitStream in(buffer, sizeof(buffer));
   GhostInterior copy;
   copy.unpackUpdate(connection, &in);
   const char* name = object.mInteriorFileName ? object.mInteriorFileName : "";
   if (copy.getFileCrc() != object.getFileCrc() || std::strcmp(copy.mInteriorFileName, name) ||
       std::strcmp(copy.getSkinBase(), object.getSkinBase()) ||
       copy.getPosition() != object.getPosition())
      abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static NetConnection* const connection = interiorConnection();
   GhostInterior object;
   GhostInteriorMap map;
   GhostPathedInterior pathed;
   forEachRecord(data, size,
                 [&](uint8_t op, const uint8_t* bytes, size_t length)
                 {
                    if (op % 4 == 0)
                       return readUpdate(connection, object, bytes, length);
                    if (op % 8 == 2)
                       return readMapUpdate(connection, map, bytes, length);
                    if (op % 8 == 6)
                       return readPathedUpdate(connection, pathed, bytes, length);
                    F32 v[3] = {};
                    std::memcpy(v, bytes, std::min(length, sizeof(v)));
                    F32 scale = 0.0f;
                    object.getPointInsideScale(Point3F(v[0], v[1], v[2]), &scale);
                    object.setAlarmMode(op & 2);
                 });
   checkRoundTrip(connection, object);
   checkMapRoundTrip(connection, map);
   checkPathedRoundTrip(connection, pathed);
   NetConnection::clearPacketError();
   return 0;
}
