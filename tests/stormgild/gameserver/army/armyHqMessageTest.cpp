// The army headquarters message: requests packed byte for byte, the results
// frame made by makeArmyHq.py read and applied entry by entry to the army
// data and the screens.
#include "stormgild/gameserver/army/armyHq.h"
#include "stormgild/gameserver/army/armyHqResults.h"

#include "../../../core/consoleCapture.h"
#include "armyHqSupport.h"

using namespace army;

namespace
{
// Checks both directions of the headquarters message. Requests are built, packed into a buffer and
// compared with literal bytes; results come from a fixture frame and are applied to an ArmyHq and
// to a screen double that logs its calls as text. The results change units and numbers set up by
// the initialisation, so that message has to be applied first. The order of the logged calls is
// checked as well as their content.
std::vector<U8> packed(const ArmyHqMessage& message)
{
   BufferStream body;
   message.pack(body);
   return body.bytes();
}

struct RequestCase
{
   const char* name;
   ArmyHqEntryPtr request;
   std::vector<U8> body; // after the entry count and the kind byte
};

// The kind is the first byte of each body here; the test puts just the entry count in front.
// Integers are big-endian, so the repair amount 300 ends in 1, 44 (256 + 44). The last argument of
// equip and unequip takes a single byte. Purchase ends in four zero bytes and dissolve in a 1 that
// the constructor was not given.
const RequestCase kRequests[] = {
   {"equip", std::make_shared<ArmyHqEquipRequest>(7, 0x0102, 3, 1),
    {3, 0, 0, 0, 7, 0, 0, 1, 2, 0, 0, 0, 3, 1}},
   {"unequip", std::make_shared<ArmyHqUnequipRequest>(0, 9, 2), {5, 0, 0, 0, 0, 0, 0, 0, 9, 2}},
   {"train", std::make_shared<ArmyHqTrainRequest>(0x01020304), {7, 1, 2, 3, 4}},
   {"disband", std::make_shared<ArmyHqDisbandRequest>(8), {9, 0, 0, 0, 8}},
   {"purchase", std::make_shared<ArmyHqPurchaseRequest>(106), {11, 0, 0, 0, 106, 0, 0, 0, 0}},
   {"dissolve", std::make_shared<ArmyHqDissolveRequest>(2, 4, 105),
    {13, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 105, 0, 0, 0, 1}},
   {"repair", std::make_shared<ArmyHqRepairRequest>(100, 5, 1, 300),
    {15, 0, 0, 0, 100, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 1, 44}},
};
} // namespace

TEST(ArmyHqRequests, OneEntryPerMessageByteForByte)
{
   for (const RequestCase& c : kRequests)
   {
      std::vector<U8> expected = {0, 0, 0, 1};
      expected.insert(expected.end(), c.body.begin(), c.body.end());
      EXPECT_EQ(expected, packed(ArmyHqMessage(c.request))) << c.name;
   }
   // A null request is not packed as an entry: the message is just a count of 0.
   EXPECT_EQ((std::vector<U8>{0, 0, 0, 0}), packed(ArmyHqMessage(nullptr)));
}

TEST(ArmyHqRequests, RepairSendsOneEntryPerAmountDurabilityFirst)
{
   auto modes = [](U32 durability, U32 duration) {
      std::vector<U8> kinds;
      std::vector<U8> body = packed(*ArmyHqMessage::makeRepair(100, 5, durability, duration));
      // Entries start after the 4 count bytes and take 17 each: the kind and four 32-bit numbers.
      // The mode is the third number, in bytes 9 to 12 of the entry, which puts its low byte at
      // 12.
      for (size_t at = 4; at < body.size(); at += 17)
         kinds.push_back(body[at + 12]); // the mode's low byte
      // The count sent has to agree with the entries found by stepping through the body.
      EXPECT_EQ(body[3], kinds.size());
      return kinds;
   };
   EXPECT_EQ((std::vector<U8>{0}), modes(5, 0));
   EXPECT_EQ((std::vector<U8>{1}), modes(0, 6));
   EXPECT_EQ((std::vector<U8>{0, 1}), modes(5, 6));
   // Two amounts of 0 give a message without entries, not a repair of nothing.
   EXPECT_EQ((std::vector<U8>{}), modes(0, 0));
}

// --- results ---------------------------------------------------------------------------------

namespace
{
// Writes down what each screen was told.
class RecordingScreens : public ArmyHqScreens
{
public:
   void onArmyHqInit() override { calls.push_back("init"); }
   void onSquadEquipResult(S32 a, S32 b) override { add("squad equip", a, b); }
   void onThaumarchEquipResult(S32 a, S32 b) override { add("hero equip", a, b); }
   void onSquadUnequipResult(S32 item, S32 at) override { add("squad unequip", item, at); }
   void onThaumarchUnequipResult(S32 item, S32 at) override { add("hero unequip", item, at); }
   void onTrainResult(const std::shared_ptr<ArmyHqTrainResult>& r) override
   {
      add("train", r->getUnitTypeId(), r->getSquadCount());
   }
   void onDisbandResult(const std::shared_ptr<ArmyHqDisbandResult>& r) override
   {
      add("disband", r->getUnitTypeId(), r->getSquadCount());
   }
   void onPurchaseResult(const std::shared_ptr<ArmyHqPurchaseResult>& r) override
   {
      add("purchase", r->getItemTypeId(), r->getPosition());
   }
   void onCityInfoChanged() override { calls.push_back("city"); }
   void onDissolveResult(const std::shared_ptr<ArmyHqDissolveResult>& r) override
   {
      // The second number defaults to 0, so "dissolve 4 0" carries the status and no amount.
      add("dissolve", r->getStatus());
   }
   void onRepairResult(const std::shared_ptr<ArmyHqRepairResult>& r) override
   {
      add("repair", r->getStatus(), r->getAmount());
   }

   std::vector<std::string> calls;

private:
   void add(const char* what, S32 a, S32 b = 0)
   {
      calls.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b));
   }
};

// Receives both frames but applies neither, so a test can choose whether there is army data and
// what is captured on the console.
class ArmyHqResults : public ArmySuite
{
protected:
   void SetUp() override
   {
      records::loadShippedPhrases("en");
      init = receiveArmyHq(readArmyFixture("armyHqInit.bin"));
      results = receiveArmyHq(readArmyFixture("armyHqResults.bin"));
   }

   std::unique_ptr<ArmyHqMessage> init;
   std::unique_ptr<ArmyHqMessage> results;
   RecordingScreens screens;
};
} // namespace

TEST_F(ArmyHqResults, EntriesReadInWireOrder)
{
   std::vector<S32> kinds;
   for (const ArmyHqEntryPtr& entry : results->getEntries())
      kinds.push_back(entry->getKind());
   // The request kind 3 made nothing: its next byte was read as the next kind.
   EXPECT_EQ((std::vector<S32>{2, 4, 4, 4, 6, 8, 8, 10, 12, 14, 14, 16, 16}), kinds);
   auto error = std::dynamic_pointer_cast<ArmyHqError>(results->getEntries()[0]);
   ASSERT_NE(nullptr, error);
   EXPECT_EQ(-3, error->getCode());
   EXPECT_EQ("busy", error->getMessage());
   // Index 5 is the first of the two train results (kind 8), and index 10 below the second of the
   // two dissolve results (kind 14).
   auto train = std::dynamic_pointer_cast<ArmyHqTrainResult>(results->getEntries()[5]);
   EXPECT_EQ(3, train->getTrainSupply()); // 3.99 truncated
   auto dissolve = std::dynamic_pointer_cast<ArmyHqDissolveResult>(results->getEntries()[10]);
   EXPECT_EQ(0.5f, dissolve->getFraction());
}

TEST_F(ArmyHqResults, EachEntryUpdatesTheDataAndTellsItsScreen)
{
   Thaumarchs::ArmyHq::ArmyHq hq;
   // The units and totals have to exist before the results can change them.
   applyArmyHqMessage(*init, &hq, screens);
   // Made after the initialisation, so it holds just what applying the results prints.
   ConsoleCapture console;
   applyArmyHqMessage(*results, &hq, screens);
   EXPECT_EQ((std::vector<std::string>{
                "init",
                "squad equip 6 7",
                "hero equip 16 17",
                // the equip with status 0 reaches no screen
                "hero unequip 2 44",
                "train 7 4",
                // the train result with status 0 changes nothing
                "disband 8 1",
                "purchase 106 3",
                "dissolve 4 0", // status 4: the stockpile only
                "city",
                "dissolve 3 0",
                "repair 2 5",
                "repair 1 6",
             }),
             screens.calls);
   EXPECT_EQ(800, hq.getTrainFunds()); // the disband's, after the train's 700
   EXPECT_EQ(80, hq.getTrainReserve());
   EXPECT_EQ(3, hq.getTrainSupply());
   // Pikemen go from 3 squads to 4 by the train result, and type 8 from 2 to 1 by the disband
   // result. These are the counts the screens were told.
   EXPECT_EQ(4, hq.findUnit(7)->getUnitCount());
   EXPECT_EQ(1, hq.findUnit(8)->getUnitCount());
   EXPECT_EQ(41.25f, hq.getGnosis());
   EXPECT_EQ(20, hq.getSoulShards());
   std::vector<std::string> lines;
   for (const auto& line : console.all())
      lines.push_back(line.second);
   // The frame has a single purchase result. It reaches the screen and is also explained on the
   // console; the line is searched for because other output may surround it.
   EXPECT_NE(lines.end(),
             std::find(lines.begin(), lines.end(), "Purchase NOT ENOUGH TRIBUTE POINTS"));
}

TEST_F(ArmyHqResults, WithoutArmyDataOnlyTheScreensAreTold)
{
   applyArmyHqMessage(*results, nullptr, screens);
   // Of the 13 entries the error, the equip with status 0 and the train with status 0 reach no
   // screen, which leaves 10. The city call makes 11.
   EXPECT_EQ(11u, screens.calls.size());
}

TEST_F(ArmyHqResults, CountOfZeroOrLessGivesNoEntries)
{
   // The count is signed: four FF bytes mean -1 and end the reading at once, instead of asking for
   // some four billion entries.
   for (std::vector<U8> count : {std::vector<U8>{0, 0, 0, 0}, std::vector<U8>{0xFF, 0xFF, 0xFF, 0xFF}})
   {
      // A header of 7 bytes with message type 37 and a body length of 4, which covers the count
      // and nothing else.
      std::vector<U8> frame = {0x00, 0x21, 37, 0, 0, 0, 4};
      frame.insert(frame.end(), count.begin(), count.end());
      EXPECT_TRUE(receiveArmyHq(frame)->getEntries().empty());
   }
}
