// UnitTemplate: an army unit template of the match data, from which squads
// are built. The match creates a unit datablock for each, named
// "UnitTemplateBlock" followed by the template id in decimal.
//
// Record on the game-server stream (integers big-endian, f32 the IEEE bits
// as a u32, string = u16 n + n bytes):
//   u32 template id   u32 second value   string shape   string second text
//   string unit name  f32 bounding box x, y, z   f32 scale
#pragma once

#include "platform/types.h"

#include <string>

namespace Thaumarchs
{
namespace GameServer
{
class NetworkStream;
}

struct UnitTemplate
{
   // Reads one record; a record cut short throws ProtocolException.
   void read(GameServer::NetworkStream& stream);

   U32 mTemplateId = 0;
   U32 mSecondValue = 0;
   std::string mShape;
   std::string mSecondText;
   std::string mUnitName;
   F32 mBoundingBox[3] = {};
   F32 mScale = 0.0f;
};
} // namespace Thaumarchs
