// Every record reader refuses a record cut short: each strict prefix of a
// fixture throws ProtocolException and reads nothing past the frame.
#include "../../recordSupport.h"

#include "stormgild/unit/unitStats.h"
#include "stormgild/unit/unitType.h"
#include "stormgild/utility/exception.h"

#include <functional>

using namespace records;

TEST(RecordsCutShort, EveryPrefixIsRefused)
{
   const std::pair<const char*, std::function<void(NetworkStream&)>> readers[] = {
      {"unitStats.bin", [](NetworkStream& s) { Thaumarchs::UnitStats().read(s); }},
      {"unitType.bin", [](NetworkStream& s) { Thaumarchs::UnitType().read(s); }},
      {"modifier.bin", [](NetworkStream& s) { Modifier().unpack(s); }},
      {"ability.bin", [](NetworkStream& s) { Ability().unpack(s); }},
   };
   for (const auto& [fixture, read] : readers)
   {
      std::vector<U8> bytes = readFixture(fixture);
      for (size_t size = 0; size < bytes.size(); ++size)
      {
         RecordStream in(std::vector<U8>(bytes.begin(), bytes.begin() + ptrdiff_t(size)));
         EXPECT_THROW(read(in.stream()), ProtocolException) << fixture << " cut to " << size;
      }
   }
}
