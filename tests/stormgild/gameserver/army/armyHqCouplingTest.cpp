// The army headquarters message through the connection controller: frames
// made by makeArmyHq.py, sent by the stand-in game server over TLS, change
// the controller's army data and reach the army screens it was given.
#include "../couplingTestSupport.h"

#include "stormgild/gameserver/army/armyHq.h"
#include "stormgild/gameserver/army/armyHqResults.h"

#include <fstream>
#include <iterator>

using namespace couplingTest;

namespace
{
// The stand-in's command that sends a fixture frame (header included).
std::string sendFixture(const std::string& name)
{
   std::ifstream file(THAUM_FIXTURES "/armyhq/" + name, std::ios::binary);
   std::vector<U8> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
   if (bytes.size() < 7)
      return "frame 0 ";
   return frameCommand(bytes[2], std::vector<U8>(bytes.begin() + 7, bytes.end()));
}

class CountingScreens : public ArmyHq::ArmyHqScreens
{
public:
   explicit CountingScreens(S32& inits) : mInits(inits) {}
   void onArmyHqInit() override { ++mInits; }

private:
   S32& mInits;
};

class ArmyHqCouplingTest : public CouplingTest
{
};
} // namespace

TEST_F(ArmyHqCouplingTest, InitialisationAndResultsChangeTheArmyData)
{
   logIn();
   S32 inits = 0;
   coupling()->setArmyHqScreens(std::make_unique<CountingScreens>(inits));
   std::shared_ptr<ArmyHq::ArmyHq> army = coupling()->getArmyHq();
   ASSERT_NE(nullptr, army);
   EXPECT_TRUE(army->getUnits().empty());

   server->command(sendFixture("armyHqInit.bin"));
   ASSERT_TRUE(pumpUntil([&] { return inits == 1; }));
   EXPECT_EQ(2u, army->getUnits().size());
   EXPECT_EQ(2u, army->getMarket().size());
   EXPECT_EQ(6, army->getStockpile()->getPositionCount());
   EXPECT_EQ(12, army->getSoulShards());

   server->command(sendFixture("armyHqResults.bin"));
   ASSERT_TRUE(pumpUntil([&] { return army->getSoulShards() == 20; }));
   EXPECT_EQ(41.25f, army->getGnosis());
   EXPECT_EQ(800, army->getTrainFunds());
   EXPECT_EQ(ServerCoupling::LoggedIn, coupling()->getState());
   EXPECT_EQ(army, coupling()->getArmyHq());
   coupling()->setArmyHqScreens(nullptr);
}
