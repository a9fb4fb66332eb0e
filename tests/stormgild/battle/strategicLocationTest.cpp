// Strategic locations on the host: the capture process tick by tick with
// its script callbacks and listener calls, the refusals, durations of zero,
// a capture ordered by script through the squad's units, and the network
// form against the bits of tools/bitWriter.py.
#include "locationWorld.h"

#include "core/bitStream.h"
#include "game/gameProcess.h"
#include "sim/net/netConnection.h"
#include "stormgild/unit/squad/squadHooks.h"
#include "../../core/consoleCapture.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

using namespace Thaumarchs;

namespace
{
class StrategicLocationTest : public LocationWorld
{
};

// A location with decay ticks that starts capturing for squad.
template <class T> void startCapture(T* location, ThaumarchsConnection* connection, Squad* squad)
{
   // A failed assertion returns from this helper but not from the test that called it, which then
   // runs on with a squad that was never marked. The squad's own flag and target are set here by
   // hand, after the location has accepted, so that the tests can see them cleared again when the
   // capture ends.
   ASSERT_TRUE(location->tryCapture(connection, squad));
   squad->setCapturing(true);
   squad->setLocationTarget(location);
}

// A tick is 32 ms and the division drops the remainder: 320 / 32 = 10, 100 / 32 = 3, 31 / 32 = 0.
// Durations of 0 ticks still need one tick to complete, because the change of owner happens in the
// tick and not in tryCapture.
TEST_F(StrategicLocationTest, ANeutralLocationIsOwnedOnTheTickItsCaptureTicksRunOut)
{
   // capture ms -> ticks: 320 -> 10, 100 -> 3, 31 -> 0 (done on the first tick).
   const struct
   {
      S32 milliseconds;
      S32 tick;
   } cases[] = {{320, 10}, {100, 3}, {31, 1}, {0, 1}};
   for (const auto& c : cases)
   {
      // The script log is shared by all cases, so it is emptied before each one; otherwise the
      // second case would compare against the first case's callbacks as well.
      eval("$calls = \"\";");
      auto* location = makeLocation<StrategicLocation>(c.milliseconds);
      ASSERT_TRUE(location);
      ListenerLog listener;
      location->addListener(&listener);
      Squad* squad = squadOf(2);
      startCapture(location, connections[2], squad);
      EXPECT_EQ(StrategicLocation::Capturing, location->getState());
      EXPECT_EQ(2, location->getCapturerId());
      const S32 tick = ticksUntil(location, 50, [&] { return location->getState() == StrategicLocation::Owned; });
      EXPECT_EQ(c.tick, tick) << c.milliseconds;
      EXPECT_EQ(2, location->getOwnerId());
      EXPECT_EQ(1, location->getTeam()) << "the taker's connection's team";
      EXPECT_EQ(0.0f, location->getProgress());
      EXPECT_EQ(ColorF(1, 0, 0, 1), location->getCaptureColor());
      EXPECT_EQ("onStartCapture 2;onCaptured 2;", calls());
      EXPECT_EQ(std::vector<std::string>{"captured"}, listener.calls);
      EXPECT_EQ(std::vector<Squad*>{squad}, listener.takers);
      EXPECT_FALSE(squad->isCapturing()) << "the taker stops capturing";
      EXPECT_EQ(nullptr, squad->getLocationTarget());
      EXPECT_EQ(nullptr, location->getCapturingSquad());
   }
}

// The ticks are the two phases added up: 160 / 32 + 320 / 32 = 5 + 10 = 15, and 640 / 32 + 64 / 32
// = 20 + 2 = 22. With a neutralise time of 0 the expected 20 is 10 + 10, so that phase lasts as
// long as the capture. With both at 0 each phase still costs one tick, which gives 2.
TEST_F(StrategicLocationTest, AnEnemyTakesAnOwnedLocationAfterNeutraliseAndCaptureTicks)
{
   // (capture ms, neutralise ms) -> N + C ticks, through neutral.
   const struct
   {
      S32 capture;
      S32 neutralise;
      S32 ticks;
   } cases[] = {{320, 160, 15}, {320, 0, 20}, {64, 640, 22}, {0, 0, 2}};
   for (const auto& c : cases)
   {
      // The durations are passed in the order capture, decay, neutralise, so the 0 in the middle
      // is the decay time.
      auto* location = makeLocation<StrategicLocation>(c.capture, 0, c.neutralise);
      // The index counts from 0 while player ids count from 1, so index 0 is player 1.
      location->setOwnerByIndex(0);
      ASSERT_EQ(1, location->getOwnerId());
      ASSERT_EQ(StrategicLocation::Owned, location->getState());
      eval("$calls = \"\";");
      ListenerLog listener;
      location->addListener(&listener);
      Squad* squad = squadOf(2);
      startCapture(location, connections[2], squad);
      EXPECT_EQ(StrategicLocation::Neutralising, location->getState());
      const S32 tick = ticksUntil(location, 60, [&] { return location->getOwnerId() == 2; });
      EXPECT_EQ(c.ticks, tick) << c.capture << " " << c.neutralise;
      // The script hears onStartCapture twice, once when the neutralising begins and again when
      // the now neutral location starts to be captured. Listeners get a different sequence: the
      // first phase reaches them as "neutralise", and the second start is not reported to them.
      EXPECT_EQ("onStartCapture 2;onLost 1;onStartCapture 2;onCaptured 2;", calls());
      EXPECT_EQ((std::vector<std::string>{"neutralise", "lost", "captured"}), listener.calls);
      EXPECT_EQ(StrategicLocation::Owned, location->getState());
   }
}

TEST_F(StrategicLocationTest, AnAbandonedCaptureDecaysAndTheStateChangesOnTheEleventhTick)
{
   // Left at 0.5 with decay 20 ticks (by another order or by the squad's
   // deletion): 10 steps of 0.05 end just below 0, and the 11th tick ends
   // the decay: neutral, or owned for an owner's location that an enemy
   // was neutralising.
   for (const bool owned : {false, true})
      for (const bool deleted : {false, true})
      {
         // Capture and neutralise both last 320 / 32 = 10 ticks, so the neutral and the owned
         // location alike gain 0.1 per tick and stand at 0.5 after 5 ticks. The decay of 640 / 32
         // = 20 ticks is slower, which gives the step of 0.05.
         auto* location = makeLocation<StrategicLocation>(320, 640, 320);
         if (owned)
            location->setOwnerByIndex(0);
         Squad* squad = squadOf(2);
         startCapture(location, connections[2], squad);
         // Five additions of 0.1 in single precision need not give exactly 0.5, so the threshold
         // is set a little lower; without that margin the count could come out as 6.
         EXPECT_EQ(5, ticksUntil(location, 10, [&] { return location->getProgress() >= 0.5f - 1e-6f; }));
         eval("$calls = \"\";");
         // After deleteObject the squad pointer is dead, so everything checked from here on is
         // read from the location, which must have let go of its squad by itself.
         if (deleted)
            squad->deleteObject();
         else
            squad->stopCapture();
         EXPECT_EQ(StrategicLocation::Decaying, location->getState()) << owned << deleted;
         EXPECT_EQ("onStopCapture;", calls());
         EXPECT_EQ(-1, location->getCapturerId());
         EXPECT_EQ(10, ticksUntil(location, 20, [&] { return location->getProgress() <= 0.0f; })) << owned;
         EXPECT_LT(location->getProgress(), 0.0f) << "float steps of 0.05 end just below 0";
         EXPECT_EQ(StrategicLocation::Decaying, location->getState());
         location->simulateTick(nullptr);
         EXPECT_EQ(0.0f, location->getProgress());
         EXPECT_EQ(owned ? StrategicLocation::Owned : StrategicLocation::Neutral, location->getState()) << owned;
      }
}

TEST_F(StrategicLocationTest, CapturesAreRefusedToTheOwnerASecondSquadAndAnUncapturableLocation)
{
   auto* owned = makeLocation<StrategicLocation>(320);
   owned->setOwnerByIndex(0);
   auto* busy = makeLocation<StrategicLocation>(320);
   Squad* first = squadOf(2);
   startCapture(busy, connections[2], first);
   auto* closed = makeLocation<CapturePointLocation>(320);
   auto* open = makeLocation<StrategicLocation>(320);
   // The order of the rows matters: the last one is accepted and moves the owned location to
   // Neutralising, while the first row needs it still owned and at rest. The rows on the busy
   // location show that a running capture shuts out other squads, even one of the same player.
   const struct
   {
      const char* what;
      StrategicLocation* location;
      S32 player;
      bool connected;
      bool accepted;
   } cases[] = {
      {"the owner's squad", owned, 1, true, false},
      {"a second squad of the capturer", busy, 2, true, false},
      {"a second squad of another player", busy, 1, true, false},
      {"a capture point", closed, 2, true, false},
      {"no connection", open, 2, false, false},
      {"an enemy of the owner", owned, 2, true, true},
   };
   for (const auto& c : cases)
   {
      // The state is read before the attempt, so a refusal is shown to leave it as it was, whether
      // that is Owned, Capturing or Neutral.
      const S32 state = c.location->getState();
      Squad* squad = squadOf(c.player);
      EXPECT_EQ(c.accepted, c.location->tryCapture(c.connected ? connections[c.player] : nullptr, squad)) << c.what;
      // The accepted row ends in Neutralising and not Capturing because its location has an owner,
      // who must lose it first.
      EXPECT_EQ(c.accepted ? StrategicLocation::Neutralising : state, c.location->getState()) << c.what;
   }
   EXPECT_EQ(first, busy->getCapturingSquad());
   EXPECT_FALSE(open->tryCapture(connections[2], nullptr));
}

TEST_F(StrategicLocationTest, ALocationMadeByScriptCompletesItsCaptureOnTheFirstTick)
{
   const std::string id = eval("$l = new StrategicLocation() { dataBlock = LocationTestData; team = -1; };"
                               " return $l;");
   auto* location = dynamic_cast<StrategicLocation*>(Sim::findObject(id.c_str()));
   ASSERT_TRUE(location);
   keep(location);
   EXPECT_EQ(0, location->getCaptureTicks());
   EXPECT_EQ(0, location->getDecayTicks());
   Squad* squad = squadOf(2);
   startCapture(location, connections[2], squad);
   location->simulateTick(nullptr);
   EXPECT_EQ(StrategicLocation::Owned, location->getState());
   EXPECT_EQ(2, location->getOwnerId());
   // With 0 capture ticks a step of 1 / ticks would be infinite, so the progress is checked to be
   // a real number after the tick.
   EXPECT_TRUE(std::isfinite(location->getProgress()));
}

TEST_F(StrategicLocationTest, ASquadOrderedByScriptWalksToTheLocationAndTakesIt)
{
   SquadHooks::install(nullptr);
   auto* location = makeLocation<VictoryObjective>(320, 0, 0, Point3F(6, 0, 0));
   location->assignName("Glade_Victory");
   Squad* squad = squadOf(2, 2, Point3F(0, 0, 0));
   for (Unit* unit : squad->getUnits())
      dynamic_cast<SoldierProbe*>(unit)->setSpeed(5.0f);
   const std::string id = std::to_string(squad->getId());
   // The script finds the location by its name, so assignName must come before this order.
   eval(id + ".setSLTarget(Glade_Victory);");
   ASSERT_EQ(std::to_string(location->getId()), eval("return " + id + ".getSLTarget();"));
   S32 tick = 0;
   // Up to 400 ticks of 32 ms, or 12.8 seconds, are allowed for the walk and the capture together.
   // The variable tick stays 0 until the owner changes, which both keeps the loop going and makes
   // the check below fail if the location is never taken.
   for (S32 t = 1; t <= 400 && !tick; ++t)
   {
      Sim::advanceTime(32);
      serverProcess(32);
      if (location->getOwnerId() == 2)
         tick = t;
   }
   EXPECT_GT(tick, 0) << "taken";
   // A stop in the log would mean that the squad broke off its capture on the way and had to begin
   // again, even if it took the location in the end.
   EXPECT_EQ(std::string::npos, calls().find("onStopCapture")) << calls();
   EXPECT_FALSE(squad->isCapturing());
   EXPECT_EQ("0", eval("return " + id + ".getSLTarget();"));
   // A second order to a location the squad's player is capturing is refused.
   auto* other = makeLocation<StrategicLocation>(3200, 0, 0, Point3F(20, 0, 0));
   other->assignName("Glade_Mill");
   Squad* first = squadOf(2);
   startCapture(other, connections[2], first);
   // This squad belongs to the same player as the one already capturing, and is still turned away;
   // its target then reads as 0, so a refused order leaves nothing behind.
   eval(id + ".setSLTarget(Glade_Mill);");
   EXPECT_EQ("0", eval("return " + id + ".getSLTarget();"));
}

// A player's right click reaches its squads through the host's record of
// its selection (the battle scripts' selection.cs; a ghost index here
// resolves to the object of that id): the selected squads of that player
// only go to take a location, or walk to a point; what names no location
// and what is not a point is refused with an error.
TEST_F(StrategicLocationTest, TheHostCarriesOutAPlayersOrdersForItsSelectedSquadsOnly)
{
   SquadHooks::install(nullptr);
   std::ifstream script(THAUM_DATA "/vexa/data/battle/selection.cs");
   ASSERT_TRUE(script.good());
   eval(std::string(std::istreambuf_iterator<char>(script), std::istreambuf_iterator<char>()));
   eval("function ThaumarchsConnection::resolveObjectFromGhostIndex(%this, %ghost) { return %ghost; }"
        "if (!isObject(MissionCleanup)) new SimGroup(MissionCleanup);");
   auto* location = makeLocation<VictoryObjective>(3200, 0, 0, Point3F(6, 0, 0));
   Squad* taker = squadOf(2, 2, Point3F(0, 0, 0));
   Squad* walker = squadOf(1, 2, Point3F(0, 20, 0));
   for (Squad* squad : {taker, walker})
      for (Unit* unit : squad->getUnits())
         dynamic_cast<SoldierProbe*>(unit)->setSpeed(5.0f);
   auto id = [](SimObject* object) { return std::to_string(object->getId()); };
   const std::string one = id(connections[1]), two = id(connections[2]), at = id(location);
   // The handlers are called directly with the connection's id as first argument, in the place
   // where the engine passes the sending client. A single unit is added for each squad, yet the
   // later orders are expected to move the squad as a whole.
   eval("serverCmdAddToSelection(" + two + ", " + id(taker->getUnits().front()) + ");");
   eval("serverCmdAddToSelection(" + one + ", " + id(walker->getUnits().front()) + ");");
   // The steps build on each other. The refused ones come first, while the taker has no target: an
   // id with a letter behind it, a squad in place of a location, and coordinates that are not
   // plain decimals. Then the capture is accepted, and the last row expects that target to survive
   // a move ordered by the other player.
   const struct
   {
      std::string command;
      bool refused;
      std::string takerTarget;
   } steps[] = {
      {"serverCmdCaptureLocation(" + two + ", \"" + at + "x\");", true, "0"},
      {"serverCmdCaptureLocation(" + two + ", " + id(walker) + ");", true, "0"},
      {"serverCmdMoveSelection(" + one + ", \"1e9\", 0, 0);", true, "0"},
      {"serverCmdMoveSelection(" + one + ", \"-2.5.1\", 0, 0);", true, "0"},
      {"serverCmdMoveSelection(" + one + ", \"3;quit();\", 0, 0);", true, "0"},
      {"serverCmdCaptureLocation(" + two + ", " + at + ");", false, at},
      {"serverCmdMoveSelection(" + one + ", -12.5, 20, 0);", false, at},
   };
   for (const auto& step : steps)
   {
      // A fresh capture for each step counts the errors of that step alone.
      ConsoleCapture capture;
      eval(step.command);
      EXPECT_EQ(step.refused ? 1u : 0u, capture.errors().size()) << step.command;
      EXPECT_EQ(step.takerTarget, eval("return " + id(taker) + ".getSLTarget();")) << step.command;
      EXPECT_EQ("0", eval("return " + id(walker) + ".getSLTarget();")) << step.command;
   }
   for (S32 t = 1; t <= 400 && location->getOwnerId() != 2; ++t)
   {
      Sim::advanceTime(32);
      serverProcess(32);
   }
   EXPECT_EQ(2, location->getOwnerId()) << "taken by the selected squad";
   // The ticking stops when the location is taken, not when the walker arrives, so the bound is -8
   // and not the ordered -12.5.
   EXPECT_LT(walker->getUnits().front()->getPosition().x, -8.0f) << "walked to the point";
}

// The battle view's right click on the client (the battle scripts'
// playGui.cs, with the view's selection a set of the test's and a ghost
// index reading as the object's id): with squads selected, a location is
// to be taken and anything else is ground to walk to; with none nothing is
// sent. The scripts let a player select squads at all.
TEST_F(StrategicLocationTest, ARightClickSendsTheSelectedSquadsOrderToTheHost)
{
   // The global is emptied first so that the 12 read below must come from the script just loaded
   // and not from a value left by earlier code.
   eval("$MaxSquadsSelectable = \"\";");
   std::ifstream script(THAUM_DATA "/vexa/data/battle/playGui.cs");
   ASSERT_TRUE(script.good());
   eval(std::string(std::istreambuf_iterator<char>(script), std::istreambuf_iterator<char>()));
   EXPECT_EQ("12", eval("return $MaxSquadsSelectable;"));
   // The object's name gives it the PlayGui namespace, which is how the script's onRightMouseDown
   // can be called on it without a real view.
   keep(Sim::findObject(eval("return new ScriptObject(PlayGui);").c_str()));
   keep(Sim::findObject(eval("return new SimSet(TestSelectedSquads);").c_str()));
   eval("function PlayGui::getSelectedSquads(%this) { return TestSelectedSquads; }"
        "function StrategicLocation::getGhostID(%this) { return %this; }"
        "function commandToServer(%name, %a, %b, %c)"
        " { $sent = $sent @ getTaggedString(%name) SPC %a SPC %b SPC %c @ \"|\"; }");
   auto* location = makeLocation<VictoryObjective>(3200);
   Squad* squad = squadOf(2, 1);
   const std::string at = std::to_string(location->getId()), own = std::to_string(squad->getId());
   // An id of -1 names no object and the squad's own id names one that is not a location; both
   // count as ground, so the clicked point is sent.
   const struct
   {
      bool selected;
      std::string object;
      std::string sent;
   } cases[] = {
      {false, at, ""},
      {true, at, "CaptureLocation " + at + "  |"},
      {true, "-1", "MoveSelection 1.5 -2 3|"},
      {true, own, "MoveSelection 1.5 -2 3|"},
   };
   for (const auto& c : cases)
   {
      eval(std::string("$sent = \"\"; TestSelectedSquads.clear();") +
           (c.selected ? "TestSelectedSquads.add(" + own + ");" : ""));
      eval("PlayGui.onRightMouseDown(" + c.object + ", 1.5, -2, 3, 0);");
      EXPECT_EQ(c.sent, eval("return $sent;")) << c.object << " selected " << c.selected;
   }
}

// --- the network form -------------------------------------------------------------------------

std::vector<U8> battleFixture(const char* name)
{
   // A file that cannot be opened gives an empty vector and no error here; the comparison with the
   // written bits is what then fails.
   std::ifstream file(std::string(THAUM_FIXTURES) + "/stormgild/battle/" + name, std::ios::binary);
   return std::vector<U8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The bits the location writes after the battle unit's part, and the
// whole update.
struct Written
{
   // The tail is what the fixtures are compared with, while a client's copy has to read the whole,
   // since its unpackUpdate starts with the battle unit's part.
   std::vector<U8> tail;
   std::vector<U8> whole;
   U32 bits = 0;
};

Written pack(StrategicLocation* location, U32 mask)
{
   NetConnection connection;
   U8 unitPart[512] = {};
   BitStream prefix(unitPart, sizeof(unitPart));
   // The qualified call bypasses the override and writes the base part alone, just to learn how
   // many bits it takes. The same mask and connection are used for both writes, so that length
   // marks where the location's own bits begin in the full update. The boundary need not fall on a
   // whole byte, hence the cut by bits.
   location->RTSUnit::packUpdate(&connection, mask, &prefix);
   Written out;
   out.whole.assign(512, 0);
   BitStream stream(out.whole.data(), S32(out.whole.size()));
   location->packUpdate(&connection, mask, &stream);
   out.bits = U32(stream.getCurPos());
   out.tail = bitsBetween(out.whole.data(), U32(prefix.getCurPos()), out.bits);
   return out;
}

TEST_F(StrategicLocationTest, UpdatesCarryTheBitsOfTheWriterAndAClientReadsThem)
{
   auto* location = makeLocation<StrategicLocation>(320, 640, 480);
   location->setActionPointId(5);
   const U32 first = GameBase::InitialUpdateMask | Building::FlagsMask | Building::OwnerMask |
                     Building::CaptureStateMask;
   const Written opening = pack(location, first);
   EXPECT_EQ(battleFixture("locationFirst.bin"), opening.tail);

   Squad* squad = squadOf(2);
   startCapture(location, connections[2], squad);
   location->simulateTick(nullptr);
   // One tick of ten has run, so the progress in this update is 1 / 10, the 0.1 that the copy is
   // checked for below. The mask leaves out the initial part, so the durations do not travel
   // again.
   const Written capturing = pack(location, Building::CaptureStateMask);
   EXPECT_EQ(battleFixture("locationCapturing.bin"), capturing.tail);

   // A client's copy reads both: the durations, then the real state.
   auto* ghost = new LocationProbe<StrategicLocation>(0);
   ghost->makeGhost();
   ASSERT_TRUE(placeLocation(ghost, Point3F(0, 0, 0)));
   NetConnection connection;
   // The order is fixed: the copy needs the opening update for its durations before the second one
   // brings the running capture.
   for (const Written* update : {&opening, &capturing})
   {
      BitStream stream(const_cast<U8*>(update->whole.data()), S32(update->whole.size()));
      ghost->unpackUpdate(&connection, &stream);
      // Reading must stop on the very bit where writing stopped; one bit more or less would shift
      // whatever follows in a packet.
      EXPECT_EQ(update->bits, U32(stream.getCurPos()));
   }
   EXPECT_EQ(10, ghost->getCaptureTicks());
   EXPECT_EQ(15, ghost->getNeutraliseTicks());
   EXPECT_EQ(20, ghost->getDecayTicks());
   EXPECT_EQ(5, ghost->getActionPointId());
   // Of -1 the two low bits remain, 11 in binary, which read back without a sign as 3.
   EXPECT_EQ(3, ghost->getTeam()) << "team -1 travels in 2 bits";
   EXPECT_EQ(StrategicLocation::Capturing, ghost->getState());
   EXPECT_EQ(2, ghost->getCapturerId());
   EXPECT_EQ(0.1f, ghost->getSentProgress());
   EXPECT_EQ(ColorF(1, 0, 0, 1), ghost->getCaptureColor()) << "the capturer's colour";
   // The scale is 211.2 divided by the capture ticks, here 211.2 / 10 = 21.12.
   EXPECT_FLOAT_EQ(21.12f, ghost->getTimeScale());
}

TEST_F(StrategicLocationTest, AClientClampsProgressAndTicksOffTheWire)
{
   // (progress, ticks) written by a host gone wrong -> what the client keeps.
   const F32 nan = std::numeric_limits<F32>::quiet_NaN();
   const F32 inf = std::numeric_limits<F32>::infinity();
   // NaN compares false with everything, so a clamp made of plain comparisons can let it through;
   // it is expected to become 0 like the negative values, while infinity is cut to 1. Negative
   // ticks become 0, and valid pairs such as 0.25 and 3 pass unchanged.
   const struct
   {
      F32 progress;
      S32 ticks;
      F32 kept;
      S32 keptTicks;
   } cases[] = {{nan, -5, 0.0f, 0}, {inf, 7, 1.0f, 7}, {-inf, -1, 0.0f, 0}, {-0.5f, 0, 0.0f, 0}, {0.25f, 3, 0.25f, 3}};
   for (const auto& c : cases)
   {
      auto* location = makeLocation<StrategicLocation>(320);
      // The fields are written directly, past tryCapture and the tick, to put values on the wire
      // that the capture tests above do not produce.
      location->mProgress = c.progress;
      location->mCaptureTicks = c.ticks;
      location->mDecayTicks = c.ticks;
      const Written update = pack(location, GameBase::InitialUpdateMask | Building::CaptureStateMask);
      auto* ghost = new LocationProbe<StrategicLocation>(0);
      ghost->makeGhost();
      ASSERT_TRUE(placeLocation(ghost, Point3F(0, 0, 0)));
      NetConnection connection;
      BitStream stream(const_cast<U8*>(update.whole.data()), S32(update.whole.size()));
      ghost->unpackUpdate(&connection, &stream);
      EXPECT_EQ(c.kept, ghost->getSentProgress()) << c.progress;
      EXPECT_EQ(c.keptTicks, ghost->getCaptureTicks()) << c.ticks;
      EXPECT_EQ(c.keptTicks, ghost->getDecayTicks()) << c.ticks;
      // The copy is ticked once after reading, so a division by the kept tick count, which is 0 in
      // three of the rows, would show up in the time scale.
      ghost->simulateTick(nullptr);
      EXPECT_TRUE(std::isfinite(ghost->getTimeScale()));
   }
   // A capture of 0 ticks animates at scale 1 (211.2 / 0 would be unbounded).
   auto* instant = makeLocation<StrategicLocation>(0);
   ASSERT_TRUE(instant->tryCapture(connections[2], squadOf(2)));
   // Packed before any tick, because the first one would complete a capture of 0 ticks and the
   // copy would no longer see the Capturing state.
   const Written update = pack(instant, GameBase::InitialUpdateMask | Building::CaptureStateMask);
   auto* ghost = new LocationProbe<StrategicLocation>(0);
   ghost->makeGhost();
   ASSERT_TRUE(placeLocation(ghost, Point3F(0, 0, 0)));
   NetConnection connection;
   BitStream stream(const_cast<U8*>(update.whole.data()), S32(update.whole.size()));
   ghost->unpackUpdate(&connection, &stream);
   EXPECT_EQ(StrategicLocation::Capturing, ghost->getState());
   EXPECT_EQ(1.0f, ghost->getTimeScale());
}
} // namespace
