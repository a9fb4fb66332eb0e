// The battle soldier on the wire: its update against the goldens of
// tests/fixtures/stormgild/unit/makeSoldierFixtures.py and read back, the
// damage emitter, states and teams out of range, the datablock's form and
// preload; the six unit image and ring events against their byte goldens,
// their bounds and their direction.
#include "../soldierWorld.h"

#include "game/fx/particleEmitter.h"
#include "sim/net/netConnection.h"
#include "stormgild/unit/squad/unitEvents.h"
#include "stormgild/utility/unitCustomizeData.h"

using namespace Thaumarchs;

namespace
{
class UnitNetTest : public SoldierWorld
{
protected:
   static void SetUpTestSuite()
   {
      // The base setup has to run first, because the datablock below copies from TestSoldierData
      // and refers to GlowEmitter.
      SoldierWorld::SetUpTestSuite();
      eval("datablock UnitData(HurtSoldierData : TestSoldierData) { damageParticleEmitter = GlowEmitter; };");
   }
   // The whole update for mask; start is where the unit's own part begins.
   static U32 pack(Unit* unit, U32 mask, U8* bytes, U32 size, U32* start)
   {
      // The update is packed twice. The qualified call writes the RTSUnit part alone to learn its
      // length, and the virtual call then writes everything, so the bits from start onward are
      // what Unit adds.
      NetConnection connection;
      BitStream base(bytes, size);
      unit->RTSUnit::packUpdate(&connection, mask, &base);
      *start = U32(base.getCurPos());
      // The first pass left its bits in the buffer; clearing them keeps them out of the comparison
      // with a golden.
      std::memset(bytes, 0, size);
      BitStream out(bytes, size);
      unit->packUpdate(&connection, mask, &out);
      return U32(out.getCurPos());
   }
   // Returns the bit position after reading, so a test can check that exactly the packed bits were
   // consumed.
   static U32 read(Unit* ghost, U8* bytes, U32 size)
   {
      NetConnection connection;
      BitStream in(bytes, size);
      ghost->unpackUpdate(&connection, &in);
      return U32(in.getCurPos());
   }
};

TEST_F(UnitNetTest, AnUpdateWithNothingDirtyIsAFlagEightStateBitsAndSixClearFlags)
{
   SoldierProbe* unit = makeSoldier(Point3F(0, 0, 0), nullptr);
   unit->mState = UnitStateMove;
   U8 bytes[128] = {};
   U32 start = 0;
   const U32 end = pack(unit, 0, bytes, sizeof(bytes), &start);
   EXPECT_EQ(unitFixture("unitAlways.bin"), bitsBetween(bytes, start, end));
   // 1 + 8 + 6 = 15 bits, counted after the RTSUnit part.
   EXPECT_EQ(15u, end - start);
}

TEST_F(UnitNetTest, TheInitialUpdateMatchesItsGoldenAndReadsBack)
{
   Squad* squad = makeSquad();
   squad->setRanged(true);
   SoldierProbe* unit = makeSoldier(Point3F(0, 0, 0), squad);
   SoldierProbe* faced = makeSoldier(Point3F(5, 5, 0), nullptr);
   unit->mState = UnitStateAttackMove;
   // Only three bits of the team travel, so -1 goes out as binary 111 and is read back as 7.
   unit->setTeam(-1);
   unit->setMaxDamage(100.0f);
   unit->setTeamColor(ColorF(0.5f, 0.0f, 1.0f, 1.0f));
   unit->setAnimScale(1.25f);
   unit->mUnitScale = 2.0f;
   unit->setSpirit(true);
   auto customization = std::make_shared<UnitCustomizeData>();
   customization->patternIndex = 1;
   customization->headIndex = 2;
   customization->variationIndex = 3;
   customization->baseValue = 1;
   // The list is filled so that the empty one on the ghost proves the names stay behind.
   customization->imageNames = {"NotSent"};
   unit->setSharedUnitInfo(customization);
   unit->mDestination = Point3F(1, 2, 0);
   unit->mTargetPosition = Point3F(3, 4, 0);
   unit->mFaceTarget = faced; // no ghost on the connection
   // The nine stats get the distinct values 1 to 9, so two fields swapped in the order of writing
   // or reading would show.
   unit->setRangedDamage(1);
   unit->setRangedSpeed(2);
   unit->setRangedDistance(3);
   unit->setMeleeDamage(4);
   unit->setMeleeSpeed(5);
   unit->setMeleeDistance(6);
   unit->setSpeed(7);
   unit->mHitPoints = 8;
   unit->setDefence(9);
   // The unit's own masks are added to the initial one, so the target, colour, selectable and
   // stats parts are all in the update.
   const U32 mask = U32(GameBase::InitialUpdateMask) | Unit::UnitTargetMask | Unit::UnitColorMask |
                    Unit::UnitSelectableMask | Unit::UnitStatsMask;
   U8 bytes[512] = {};
   U32 start = 0;
   const U32 end = pack(unit, mask, bytes, sizeof(bytes), &start);
   EXPECT_EQ(unitFixture("unitInitial.bin"), bitsBetween(bytes, start, end));

   SoldierProbe* ghost = makeSoldier(Point3F(0, 0, 0), nullptr, true);
   // Taken before the read, to show later that the new state does not start another action.
   const char* actionBefore = ghost->actionName();
   // The ghost starts with a face target so that the null found later must come from the update.
   ghost->mFaceTarget = faced;
   // The reader has to end on the very bit where the writer did; otherwise whatever follows in a
   // packet would be read from the wrong place.
   EXPECT_EQ(end, read(ghost, bytes, sizeof(bytes)));
   EXPECT_STREQ("", NetConnection::getPacketError());
   EXPECT_TRUE(ghost->isRanged());
   EXPECT_STREQ("AttackMove", ghost->getStateName()); // visible at once
   EXPECT_STREQ(actionBefore, ghost->actionName());   // without an animation change
   EXPECT_EQ(7, ghost->getTeam());
   EXPECT_EQ(100.0f, ghost->getMaxDamage());
   EXPECT_EQ(0.5f, ghost->getTeamColor().red);
   EXPECT_EQ(1.0f, ghost->getTeamColor().blue);
   EXPECT_EQ(1.25f, ghost->getAnimScale());
   EXPECT_EQ(2.0f, ghost->getUnitScale());
   EXPECT_TRUE(ghost->isSpirit());
   ASSERT_TRUE(ghost->getSharedUnitInfo());
   EXPECT_EQ(1u, ghost->getSharedUnitInfo()->getPatternIndex());
   EXPECT_EQ(2u, ghost->getSharedUnitInfo()->getHeadIndex());
   EXPECT_EQ(3u, ghost->getSharedUnitInfo()->getVariationIndex());
   EXPECT_TRUE(ghost->isFemale());
   EXPECT_TRUE(ghost->getSharedUnitInfo()->imageNames.empty());
   // Receiving the customization mounts no images by itself.
   EXPECT_EQ(0u, ghost->getMountedSlotMask());
   EXPECT_NEAR(2.0f, ghost->getDestination().y, 1e-4f);
   EXPECT_EQ(nullptr, ghost->getFaceTarget());
   EXPECT_NEAR(4.0f, ghost->getTargetPosition().y, 1e-4f);
   EXPECT_TRUE(ghost->isSelectable());
   EXPECT_EQ(7.0f, ghost->getSpeed());
   EXPECT_EQ(8.0f, ghost->getHitPoints());
   EXPECT_EQ(9.0f, ghost->getDefence());
   EXPECT_EQ(1.0f, ghost->getRangedDamage());
   EXPECT_EQ(6.0f, ghost->getMeleeDistance());
}

TEST_F(UnitNetTest, StatesAboveSixReadAsIdleAndLargeTeamsAreReported)
{
   SoldierProbe* unit = makeSoldier(Point3F(0, 0, 0), nullptr);
   // The value is written straight to the field. Eight state bits have room for 9, so the ghost's
   // idle state is not a matter of lost bits.
   unit->mState = 9;
   unit->setTeam(9);
   U8 bytes[256] = {};
   U32 start = 0;
   // The capture has to be in place before packing, since that is when the team error is printed.
   ConsoleCapture capture;
   pack(unit, Unit::UnitColorMask, bytes, sizeof(bytes), &start);
   // A single message is expected although the helper runs the RTSUnit part twice.
   EXPECT_EQ((std::vector<std::string>{"Can only pack 8 unique teams!"}), capture.errors());
   SoldierProbe* ghost = makeSoldier(Point3F(0, 0, 0), nullptr, true);
   // A moving ghost makes the change to idle visible.
   ghost->mState = UnitStateMove;
   read(ghost, bytes, sizeof(bytes));
   EXPECT_EQ(UnitStateIdle, ghost->getState());
   // 9 is binary 1001, and its low three bits give 1.
   EXPECT_EQ(1, ghost->getTeam());
}

TEST_F(UnitNetTest, RisingDamageKeepsOneDamageEmitterUntilAnUpdateWithoutARise)
{
   SoldierProbe* unit = makeSoldier(Point3F(0, 0, 0), nullptr, false, "HurtSoldierData");
   SoldierProbe* ghost = makeSoldier(Point3F(0, 0, 0), nullptr, true, "HurtSoldierData");
   U8 bytes[256];
   U32 start = 0;
   // Sends one damage value from host to ghost and returns the ghost's emitter as a SimObjectPtr.
   // That pointer turns null when its object is deleted, which is how the test sees an emitter go.
   auto update = [&](F32 damage) {
      unit->mDamage = damage;
      std::memset(bytes, 0, sizeof(bytes));
      pack(unit, ShapeBase::DamageMask, bytes, sizeof(bytes), &start);
      read(ghost, bytes, sizeof(bytes));
      return SimObjectPtr<ParticleEmitter>(ghost->getEmitter(UnitData::DamageEmitter));
   };
   SimObjectPtr<ParticleEmitter> first = update(10.0f);
   ASSERT_TRUE(first);
   // Damage goes from 10 to 20, a second rise while the first emitter is still held.
   SimObjectPtr<ParticleEmitter> second = update(20.0f);
   ASSERT_TRUE(second);
   EXPECT_FALSE(first); // replaced: one emitter, not two
   // The value stays at 20, so this update carries damage but no rise.
   update(20.0f);
   EXPECT_FALSE(second);
   EXPECT_EQ(nullptr, ghost->getEmitter(UnitData::DamageEmitter)); // the third brought no rise
}

TEST_F(UnitNetTest, TheDatablockFormAndItsPreload)
{
   // Each text is a single character that is written uncompressed, which lets the expected bits be
   // spelled out by hand below.
   eval("datablock UnitData(WireSoldierData : TestSoldierData) { projectile = \"{\"; modelName = \"|\";"
        " moveParticleEmitter = GlowEmitter; damageParticleEmitter = PuffEmitter; };");
   auto* data = dynamic_cast<UnitData*>(Sim::findObject("WireSoldierData"));
   ASSERT_TRUE(data);
   U8 bytes[2048] = {};
   BitStream base(bytes, sizeof(bytes));
   // The base part is packed alone to find where UnitData's own bits begin, then the buffer is
   // wiped and the whole form written.
   data->RTSUnitData::packData(&base);
   const U32 start = U32(base.getCurPos());
   std::memset(bytes, 0, sizeof(bytes));
   BitStream out(bytes, sizeof(bytes));
   data->packData(&out);
   const U32 end = U32(out.getCurPos());
   // Two raw texts, the reserved word, then the three emitters' flags and ids.
   U8 expected[64] = {};
   BitStream want(expected, sizeof(expected));
   for (const char* text : {"{", "|"})
   {
      // A clear flag marks the text as uncompressed; its length of 1 and its one byte follow in 8
      // bits each.
      want.writeFlag(false);
      want.writeInt(1, 8);
      want.writeInt(U8(text[0]), 8);
   }
   want.writeInt(0, 32);
   want.writeFlag(true);
   // Datablock ids travel in 17 bits as their offset from 3, the first datablock id; the copy
   // below gets the full id back.
   want.writeInt(S32(Sim::findObject("GlowEmitter")->getId() - 3), 17);
   // The emitter between move and damage is unset and costs only this clear flag.
   want.writeFlag(false);
   want.writeFlag(true);
   want.writeInt(S32(Sim::findObject("PuffEmitter")->getId() - 3), 17);
   EXPECT_EQ(bitsBetween(expected, 0, U32(want.getCurPos())), bitsBetween(bytes, start, end));

   UnitData copy;
   BitStream in(bytes, sizeof(bytes));
   copy.unpackData(&in);
   EXPECT_EQ(end, U32(in.getCurPos()));
   EXPECT_STREQ("{", copy.projectile);
   EXPECT_STREQ("|", copy.modelName);
   // Unpacking stores ids only; the pointers are filled in by preload, once the emitter datablocks
   // can be looked up.
   EXPECT_EQ(nullptr, copy.emitters[UnitData::MoveEmitter]);
   EXPECT_EQ(Sim::findObject("GlowEmitter")->getId(), copy.emitterIds[UnitData::MoveEmitter]);
   // An id that names no emitter datablock only prints the preload error.
   copy.emitterIds[UnitData::DamageEmitter] = Sim::findObject("TestSoldierData")->getId();
   char error[256] = {};
   ConsoleCapture capture;
   // A bad emitter id does not fail the preload: it returns true, resolves the good id and leaves
   // the bad one null.
   EXPECT_TRUE(copy.preload(false, error));
   EXPECT_EQ(Sim::findObject("GlowEmitter"), copy.emitters[UnitData::MoveEmitter]);
   EXPECT_EQ(nullptr, copy.emitters[UnitData::DamageEmitter]);
   char line[128];
   std::snprintf(line, sizeof(line), "UnitData::preload - Invalid packet, bad datablockId(damageParticleEmitter): 0x%x",
                 Sim::findObject("TestSoldierData")->getId());
   EXPECT_EQ(std::vector<std::string>{line}, capture.errors());
}

// --- events --------------------------------------------------------------------------------------------

std::vector<U8> packEvent(NetEvent* event)
{
   U8 bytes[512] = {};
   BitStream out(bytes, sizeof(bytes));
   NetConnection connection;
   event->pack(&connection, &out);
   const U32 end = U32(out.getCurPos());
   // The helper takes ownership of the event, so callers can pass a fresh one inline but must not
   // use it afterwards.
   delete event;
   return bitsBetween(bytes, 0, end);
}

// The caller owns the returned event and puts it in a unique_ptr. The bytes are copied because the
// stream takes a writable buffer.
template <class T> T* unpackEvent(const std::vector<U8>& bytes)
{
   static std::vector<U8> buffer;
   buffer = bytes;
   auto* event = new T;
   BitStream in(buffer.data(), S32(buffer.size()));
   NetConnection connection;
   event->unpack(&connection, &in);
   return event;
}

TEST(UnitEvents, TheFormsMatchTheirBytes)
{
   auto* images = new UnitMountInititalImagesEvent(5);
   // Slot 3 is filled before slot 1, yet the golden expects ascending slots.
   images->mImages[3] = "{";
   images->mImages[1] = "|";
   EXPECT_EQ(unitFixture("eventInitialImages.bin"), packEvent(images));
   EXPECT_EQ(unitFixture("eventMountImage.bin"), packEvent(new SquadMountUnitImageEvent(7, "{|", 4)));
   EXPECT_EQ(unitFixture("eventNumber.bin"), packEvent(new SquadUnmountUnitImageEvent(7, 4)));
   // Unmounting an image and playing a sound both send a ghost index and one number, so they share
   // a golden. The two ring events share one in the same way.
   EXPECT_EQ(unitFixture("eventNumber.bin"), packEvent(new SquadPlayAbilitySoundEvent(7, 4)));
   EXPECT_EQ(unitFixture("eventRing.bin"), packEvent(new SquadMountUnitRingEvent(2, "|")));
   EXPECT_EQ(unitFixture("eventRing.bin"), packEvent(new SquadUnmountUnitRingEvent(2, "|")));

   std::unique_ptr<UnitMountInititalImagesEvent> read(
      unpackEvent<UnitMountInititalImagesEvent>(unitFixture("eventInitialImages.bin")));
   EXPECT_EQ(5, read->mGhost);
   // Both slots return with their own names, so the pairs were not mixed up on the way.
   EXPECT_EQ((std::map<S32, std::string>{{1, "|"}, {3, "{"}}), read->mImages);
   std::unique_ptr<SquadMountUnitImageEvent> mount(
      unpackEvent<SquadMountUnitImageEvent>(unitFixture("eventMountImage.bin")));
   EXPECT_EQ(7, mount->mGhost);
   EXPECT_EQ("{|", mount->mName);
   EXPECT_EQ(4, mount->mSlot);
   std::unique_ptr<SquadPlayAbilitySoundEvent> sound(
      unpackEvent<SquadPlayAbilitySoundEvent>(unitFixture("eventNumber.bin")));
   EXPECT_EQ(4, sound->mNumber);
}

TEST(UnitEvents, InitialImagesGoInAscendingSlotsAndNamesKeepTheirCase)
{
   auto* images = new UnitMountInititalImagesEvent(0);
   images->mImages[3] = "a";
   images->mImages[1] = "b";
   std::vector<U8> bytes = packEvent(images);
   // Spare zero bytes give the string reads room past the packed end.
   bytes.resize(bytes.size() + 8);
   BitStream in(bytes.data(), S32(bytes.size()));
   // The ghost variable starts at 9 so that the 0 checked below must have been read.
   U32 ghost = 9, count = 0, slot = 0;
   char name[256];
   in.read(&ghost);
   in.read(&count);
   EXPECT_EQ(0u, ghost); // index 0 is a ghost like any other
   EXPECT_EQ(2u, count);
   in.read(&slot);
   in.readString(name);
   EXPECT_EQ(1u, slot);
   EXPECT_STREQ("b", name);
   in.read(&slot);
   in.readString(name);
   EXPECT_EQ(3u, slot);
   EXPECT_STREQ("a", name);

   // A name interned earlier in another case still arrives as sent.
   StringTable::insert("SELECTIONRING");
   std::unique_ptr<SquadMountUnitRingEvent> ring(
      unpackEvent<SquadMountUnitRingEvent>(packEvent(new SquadMountUnitRingEvent(1, "SelectionRing"))));
   // StringTable lookups ignore case by default, so a name passed through the table would come
   // back as SELECTIONRING. The event has to keep its own text.
   EXPECT_EQ("SelectionRing", ring->mName);
}

TEST(UnitEvents, TheImageCountIsBoundedByThirtyTwoAndTheBitsLeft)
{
   struct Case
   {
      // This is the count the packet claims; entries is how many it really holds.
      U32 count;
      U32 entries;
      bool refused;
   };
   // 33 breaks the limit even with all its entries present. 5 is within the limit but has data for
   // one, and the largest U32 has none at all. 2 with two entries is accepted.
   for (const Case& c : {Case{33, 33, true}, Case{5, 1, true}, Case{0xFFFFFFFF, 0, true}, Case{2, 2, false}})
   {
      SCOPED_TRACE(c.count);
      // The error text outlives a row, so a refusal would otherwise be seen again in the next one.
      NetConnection::clearPacketError();
      // 8 bytes for the ghost and the count, 6 for each entry and 8 spare: 33 entries give 8 + 198
      // + 8 = 214.
      std::vector<U8> bytes(8 + c.entries * 6 + 8, 0);
      BitStream out(bytes.data(), S32(bytes.size()));
      out.write(U32(1));
      out.write(c.count);
      for (U32 i = 0; i < c.entries; ++i)
      {
         out.write(i);
         out.writeString("x");
      }
      // Cut to the bytes really written, rounding bits up, so 65 bits keep 9 bytes. Left in place,
      // the padding would count as bits still to read and weaken the check of the count.
      bytes.resize((out.getCurPos() + 7) / 8);
      std::unique_ptr<UnitMountInititalImagesEvent> event(unpackEvent<UnitMountInititalImagesEvent>(bytes));
      EXPECT_EQ(c.refused, NetConnection::getPacketError()[0] != 0);
      // A refused packet leaves no images at all, not even the entry that was present.
      EXPECT_EQ(c.refused ? 0u : c.entries, event->mImages.size());
   }
   // Later tests also look at the packet error, so none may be left behind.
   NetConnection::clearPacketError();
}

TEST(UnitEvents, EveryEventTravelsFromTheHostToClientsOnly)
{
   for (const char* name : {"UnitMountInititalImagesEvent", "SquadMountUnitImageEvent", "SquadUnmountUnitImageEvent",
                            "SquadMountUnitRingEvent", "SquadUnmountUnitRingEvent", "SquadPlayAbilitySoundEvent"})
   {
      AbstractClassRep* rep = AbstractClassRep::findClassRep(name);
      // The lookup is by registered name and gives null for an unknown one, so the test stops here
      // before using the pointer.
      ASSERT_TRUE(rep) << name;
      EXPECT_EQ(NetEventDirServerToClient, rep->mNetEventDir) << name;
      EXPECT_EQ(NetClassTypeEvent, rep->mClassType) << name;
   }
}

TEST_F(UnitNetTest, EventsDoNothingOnAConnectionThatIsNotToTheServer)
{
   Squad* squad = makeSquad(true);
   SoldierProbe* unit = makeSoldier(Point3F(0, 0, 0), squad, true);
   // Without a squad the squad event would have no unit to reach, and the empty mask at the end
   // would prove nothing.
   ASSERT_TRUE(unit->getSquad());
   NetConnection connection; // not a game connection to a server
   // A real image name rules out an unknown image as the reason why nothing is mounted.
   const std::string image = UnitResources::getInstance().getImageNames().front();
   UnitMountInititalImagesEvent event(0);
   event.mImages[2] = image;
   event.onReceived(&connection);
   SquadMountUnitImageEvent mount(0, image, 2);
   mount.onReceived(&connection);
   // Both events aim at slot 2, one through the unit and one through the squad, and neither sets
   // its bit.
   EXPECT_EQ(0u, unit->getMountedSlotMask());
}
} // namespace
