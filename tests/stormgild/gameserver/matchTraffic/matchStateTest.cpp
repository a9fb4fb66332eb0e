// The client's match states (type 23): every part packed into a frame and
// compared with the bytes its layout gives, written out by hand; the size
// figure each part reports; and the reports that are never built because
// the squad they would name is missing.
#include "stormgild/gameserver/matchTraffic/matchStateMessage.h"
#include "stormgild/gameserver/matchTraffic/matchStateParts.h"
#include "stormgild/gameserver/matchTraffic/thaumarchPanelParts.h"

#include "../../../consoleTestSupport.h"
#include "../matchTrafficSupport.h"

#include <cctype>

using namespace matchTraffic;

namespace
{
// Characters that are not hex digits are skipped, so the spaces between words are only for
// reading. Digits are then taken in pairs, "0000002a" giving 00 00 00 2a; a last digit without a
// partner is dropped without notice. The U8 cast keeps the argument of isxdigit from being
// negative.
Bytes fromHex(const std::string& hex)
{
   Bytes bytes;
   std::string digits;
   for (char c : hex)
      if (std::isxdigit(U8(c)))
         digits += c;
   for (size_t i = 0; i + 1 < digits.size(); i += 2)
      bytes.push_back(U8(std::stoul(digits.substr(i, 2), nullptr, 16)));
   return bytes;
}

// The part is held through its base class so that parts of different types fit into one table. It
// is null when the factory refused to build it, which the test has to check before using it.
struct StateCase
{
   const char* name;
   U32 stateKind;
   std::shared_ptr<ActionDataMessage> part;
   const char* body; // hex, the state kind first
};

// The kind is taken from the part's own type, so a row cannot pair a part with another part's
// kind; the body text still spells the kind out and thereby checks its value.
template <class Part>
StateCase state(const char* name, const Part& part, const char* body)
{
   return {name, Part::StateKind, std::make_shared<Part>(part), body};
}

// Chosen for factories that return an optional, being the more specialised of the two templates.
// An empty optional becomes a null part, so the failure can be reported under the case's name
// instead of being dereferenced here.
template <class Part>
StateCase state(const char* name, const std::optional<Part>& part, const char* body)
{
   if (!part)
      return {name, Part::StateKind, nullptr, body};
   return state(name, *part, body);
}

// Each pair is a unit id and a count. Wave 0 has two units of 5 and one of 3, wave 1 one unit of
// 9. Packed, that is a count of 4 followed by one wave and id pair per unit: 0 3, 0 5, 0 5, 1 9.
// Id 3 comes before 5 although it was added after it.
MatchAssemblySetup twoWaves()
{
   MatchAssemblySetup setup;
   setup.addWave(0, {{5, 2}, {3, 1}});
   setup.addWave(1, {{9, 1}});
   return setup;
}

// Unit 100 is 00000064 in the bodies, squad 7 is 00000007, and the coordinates 1.0 and -2.5 are
// the float bits 3f800000 and c0200000.
const UnitKilledMessage::Unit kDead{100, 7u, 1.0f, -2.5f};
// Only the id and the squad of the killer, 000000c8 and 00000008, appear in the packed report; its
// coordinates do not.
const UnitKilledMessage::Unit kKiller{200, 8u, 0.0f, 0.0f};
const UnitKilledMessage::Unit kNoSquad{300, std::nullopt, 0.0f, 0.0f};

// Words are 32 bits with the high byte first, and floats are written as their IEEE bits. The
// packed order need not follow the argument order: the summon's second argument, 2, is its last
// word, and the revive's first list {2, 1}, {1, 3} is packed as 1 3, 2 1. NoSquad is packed as
// ffffffff.
std::vector<StateCase> stateCases()
{
   using K = UnitKilledMessage;
   return {
      state("activation", ActivationStateChangedMessage(7, 3, 0),
            "00000000 00000007 00000003 00000000"),
      state("assembly empty", MatchAssemblySetup(), "00000002 00000000 00000000"),
      state("assembly two waves", twoWaves(),
            "00000002 00000004 00000000 00000003 00000000 00000005 00000000 00000005"
            " 00000001 00000009 00000000"),
      state("reinforcements", PveRequestReinforcementsMessage(2, 40),
            "00000003 00000002 00000028"),
      state("surrender", PveSurrenderMessage(), "00000004"),
      state("building", BuildingStateChangedMessage(40, 12, BuildingStateChangedMessage::Captured),
            "00000005 00000028 0000000c 00000001"),
      state("time exceeded", TimeHasExceededMessage(41), "00000006 00000029"),
      state("loot", LootPickedUpMessage(42, 250), "00000007 0000002a 000000fa"),
      state("hospital", UnitEnterHospitalMessage(12), "00000008 0000000c"),
      state("precaution skipped", PrecautionRequestMessage(0, 0), "00000009 00000000 00000000"),
      state("wave", WaveSpawnRequestMessage(2), "0000000a 00000002"),
      state("leader", LeaderSpawnRequestMessage(3, 44), "0000000b 00000003 0000002c"),
      state("killed, no cause", UnitKilledMessage(), "0000000c 00000000"),
      state("killed by a unit", K::killedByUnit(kDead, kKiller),
            "0000000c 00000001 00000064 00000007 3f800000 c0200000 000000c8 00000008"),
      state("killed by an ability", K::killedByAbility(kDead, 9u, 77),
            "0000000c 00000002 00000064 00000007 3f800000 c0200000 00000009 0000004d"),
      state("killed by a modifier", K::killedByModifier(kDead, 501),
            "0000000c 00000003 00000064 00000007 3f800000 c0200000 000001f5"),
      state("killed", K::killed(kDead), "0000000c 00000004 00000064 00000007 3f800000 c0200000"),
      state("mob died", K::mobDied(kDead), "0000000c 00000005 00000064 00000007 3f800000 c0200000"),
      state("location lost",
            StrategicLocationStateMessage(45, StrategicLocationStateMessage::Lost, NoSquad),
            "0000000d 0000002d 00000001 ffffffff"),
      state("revive", UnitReviveRequest({{2, 1}, {1, 3}}, {}, {{7, 0}}),
            "0000000e 00000002 00000001 00000003 00000002 00000001 00000000"
            " 00000001 00000007 00000000"),
      state("revive nothing", UnitReviveRequest({}, {}, {}), "0000000e 00000000 00000000 00000000"),
      state("match start", MatchStartRequest(), "0000000f"),
      state("ready", PlayerReadyMessage(), "00000010"),
      state("summon", RequestSummonMessage::make(12u, 2u, 1.0f, 2.0f, 0.5f, 66),
            "00000012 0000000c 3f800000 40000000 3f000000 00000042 00000002"),
      state("resurrect without caster", RequestResurrectMessage(NoSquad, 13, 66),
            "00000013 ffffffff 0000000d 00000042"),
      state("mind control", MindControlRequest(12, 13, 501), "00000014 0000000c 0000000d 000001f5"),
      state("upgrade", StrategicLocationUpgradeRequest(45, 3), "00000015 0000002d 00000003"),
      state("cancel", StrategicLocationCancelRequest(45, 9), "00000016 0000002d 00000009"),
      state("peer timeout", PeerTimeout(), "00000017"),
      state("panel state", ThaumarchPanelRequest(), "00000018 01"),
      state("consumable on a squad", ThaumarchPanelRequest(ConsumableUseRequest(41, 12, false)),
            "00000018 02 00000029 0000000c 00"),
      state("consumable untargeted", ThaumarchPanelRequest(ConsumableUseRequest(41, 0, true)),
            "00000018 02 00000029 00000000 01"),
   };
}

// Console and simulation are started once for the whole suite, not per test; building an assembly
// and refusing a report both write to the console.
class MatchStateTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
};
} // namespace

// The whole frame: magic, type 23, body length, then the body.
TEST_F(MatchStateTest, EveryPartPacksToItsLayout)
{
   for (const StateCase& c : stateCases())
   {
      // Stops the test here, as the part is dereferenced below.
      ASSERT_NE(nullptr, c.part) << c.name << " was not built";
      Bytes body = fromHex(c.body);
      // The length takes four bytes, but only the lowest is filled in, so a case's body must stay
      // below 256 bytes. The longest now, the assembly of two waves, has 44.
      Bytes expected = {0x00, 0x21, 23, 0, 0, 0, U8(body.size())};
      expected.insert(expected.end(), body.begin(), body.end());

      // A new pair for each case keeps the bytes of one frame from being read as part of the next.
      SocketPair pair;
      MatchStateMessage message(c.stateKind, *c.part);
      NetworkMessage::send(pair.client.get(), message);
      EXPECT_EQ(expected, pair.drain()) << c.name;
      // The part's figure leaves out the four bytes of the state kind: the loot body has 12 bytes,
      // so its part reports 8.
      EXPECT_EQ(body.size() - 4, c.part->getSizeFigure()) << c.name;
      // The message's figure is the body plus 8, while the frame above puts 7 bytes before the
      // body. For loot it is 20 against 19 bytes sent, so it must not be taken for the frame's
      // length.
      EXPECT_EQ(body.size() + 8, message.getSizeFigure()) << c.name;
   }
}

TEST_F(MatchStateTest, EachWaveOfTheAssemblyIsLogged)
{
   ConsoleCapture capture;
   // The lines are logged while the waves are added, so the result can be dropped, but the capture
   // must already be open. The number logged is the sum of the counts, 2 + 1 = 3 for wave 0.
   twoWaves();
   EXPECT_EQ((std::vector<std::string>{"Wave 0 has 3 units", "Wave 1 has 1 units"}),
             capture.errors());
}

// A report that would name a squad that is not there is not built, and the
// refusal is logged.
TEST_F(MatchStateTest, ReportsWithoutTheirSquadAreNotBuilt)
{
   using K = UnitKilledMessage;
   // The factories return optionals of different types, so only whether each holds a value is
   // kept.
   struct Refusal
   {
      const char* name;
      bool built;
   };
   // Opened before the list, because the factories run while the list is being built.
   ConsoleCapture capture;
   for (const Refusal& r : {
           Refusal{"dead unit without squad", K::killedByUnit(kNoSquad, kKiller).has_value()},
           Refusal{"killer without squad", K::killedByUnit(kDead, kNoSquad).has_value()},
           Refusal{"ability without killer squad",
                   K::killedByAbility(kDead, std::nullopt, 77).has_value()},
           Refusal{"ability id 0", K::killedByAbility(kDead, 9u, 0).has_value()},
           Refusal{"modifier id 0", K::killedByModifier(kDead, 0).has_value()},
           Refusal{"modifier, no squad", K::killedByModifier(kNoSquad, 501).has_value()},
           Refusal{"killed, no squad", K::killed(kNoSquad).has_value()},
           Refusal{"mob, no squad", K::mobDied(kNoSquad).has_value()},
           Refusal{"summon without squad",
                   RequestSummonMessage::make(std::nullopt, 2u, 0, 0, 0, 66).has_value()},
           Refusal{"summon without commander",
                   RequestSummonMessage::make(12u, std::nullopt, 0, 0, 0, 66).has_value()},
        })
      EXPECT_FALSE(r.built) << r.name;
   // Ten reports are refused but seven lines are expected: the two with id 0 and the summon
   // without a commander do not lack a squad and add none.
   EXPECT_EQ(7u, capture.errors().size()) << "one line per report refused for a missing squad";
   // Searching backwards from position 0 can only match at the start, so this tests for the
   // prefix.
   for (const std::string& line : capture.errors())
      EXPECT_EQ(0u, line.rfind("Not sending ", 0)) << line;
}
