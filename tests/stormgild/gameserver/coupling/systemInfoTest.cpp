// The machine description a login carries, from this machine's own sources.
#include "gfx/Null/gfxNullDevice.h"
#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/coupling/systemInfo.h"

#include "../../../consoleTestSupport.h"

using Thaumarchs::SystemInfo;

namespace
{
class SystemInfoTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
};
} // namespace

TEST_F(SystemInfoTest, DescribesThisMachine)
{
   SystemInfo info;
   Thaumarchs::GameServer::BufferStream ungathered;
   info.pack(ungathered);
   EXPECT_EQ(std::vector<U8>{0}, ungathered.bytes()); // only the present flag
   info.gather();
   EXPECT_TRUE(info.present);
   EXPECT_FALSE(info.osName.empty());
   EXPECT_GT(info.osMajor, 0u);
   EXPECT_GT(info.physicalMemoryMB, 1.0f);
   EXPECT_GT(info.processorMhz, 0u);
   EXPECT_EQ("unknown", info.displayName);
   EXPECT_EQ("unknown", info.displayDriverVersion);
}

// The display is the active graphics device's card, as its driver names it.
TEST_F(SystemInfoTest, DisplayComesFromTheActiveDevice)
{
   auto* device = new GFXNullDevice;
   device->init(GFXVideoMode());
   SystemInfo info;
   info.gather();
   EXPECT_EQ("Null device", info.displayName);
   EXPECT_EQ("1.0", info.displayDriverVersion);
   EXPECT_EQ("unknown", info.displayDriverDate);
   GFXDevice::destroyAll();
}
