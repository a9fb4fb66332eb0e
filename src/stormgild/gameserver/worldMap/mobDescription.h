// MobDescription: one mob squad a single-player territory holds, as the
// territory information lists it for the territory panel.
//
// Record: three strings; the first goes to firstText, the second to
// thirdText and the third to secondText.
#pragma once

#include "platform/types.h"

#include <string>

namespace Thaumarchs::GameServer
{
class NetworkStream;

class MobDescription
{
public:
   static constexpr U32 MinRecordBytes = 3 * 2;

   virtual ~MobDescription() = default;
   virtual void unpack(NetworkStream& stream);

   std::string firstText;
   std::string secondText;
   std::string thirdText;
};
} // namespace Thaumarchs::GameServer
