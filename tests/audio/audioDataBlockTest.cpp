// The audio datablocks: the clamps of AudioDescription through script, the
// networkability rule and the pointer field types of AudioProfile, the
// network forms against bits written by hand from the layout, and what a
// client does with values from a host that are not finite, not relative,
// not below a mod path or not plain names.
#include "../core/consoleCapture.h"
#include "../core/resTestSupport.h"
#include "audioTestSupport.h"

#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "console/sim.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "sim/net/netConnection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Script text run through Con::evaluate makes datablocks whose clamped or refused fields are read
// back by name, while pack and unpack move blocks through a BitStream without a connection.
// Expected bits come from bitFixtures, and profilePacket plays the host for ids and names that a
// real profile would not send. Objects made by script or registered by id live in the one
// simulation shared by all tests, so each test deletes its own at the end. The same goes for the
// preloading switch of NetConnection, which has to be turned off again.
std::string field(const char* objectName, const char* fieldName)
{
   SimObject* object = Sim::findObject(objectName);
   return object ? object->getDataField(StringTable::insert(fieldName), nullptr) : "<none>";
}

// A name that no object holds is passed over, so a test can clean up without knowing whether an
// object was really added.
void deleteNamed(const char* name)
{
   if (SimObject* object = Sim::findObject(name))
      object->deleteObject();
}

// The bit count is kept beside the bytes because the last byte may be partly used: 44 bits and 48
// bits both take 6 bytes.
struct Packed
{
   std::vector<U8> bytes;
   S32 bits = 0;
};

// The buffer starts out zeroed, so unused bits of the last byte are 0 and whole bytes can be
// compared. getPosition counts in bytes, rounded up, and getCurPos in bits.
Packed pack(SimDataBlock& block)
{
   std::vector<U8> buffer(512, 0);
   BitStream stream(buffer.data(), S32(buffer.size()));
   block.packData(&stream);
   buffer.resize(stream.getPosition());
   return {buffer, stream.getCurPos()};
}

// Unpacks into the block; false when the stream ran dry.
bool unpack(SimDataBlock& block, std::vector<U8> bytes)
{
   BitStream stream(bytes.data(), S32(bytes.size()));
   block.unpackData(&stream);
   return !stream.hasError();
}

// A profile packet as a host writes it: a flag and id - 3 in 17 bits for the
// description and for the sample environment (id 0: none), then the file
// name and the profile's name.
std::vector<U8> profilePacket(U32 descriptionId, U32 environmentId, const char* fileName,
                              const char* name)
{
   // The full 600 bytes are returned, not just the written ones, so a reader that goes past the
   // names meets zeros and not the end of the stream.
   std::vector<U8> buffer(600, 0);
   BitStream out(buffer.data(), S32(buffer.size()));
   // writeFlag gives back the flag it wrote, so an id of 0 costs one bit and id - 3 is never
   // computed into the stream for it. Id 100000 is sent as 99997, which fits 17 bits (at most
   // 131071).
   for (U32 id : {descriptionId, environmentId})
      if (out.writeFlag(id != 0))
         out.writeInt(S32(id - 3), 17);
   out.writeString(fileName);
   out.writeString(name);
   return buffer;
}

// --- clamps --------------------------------------------------------------------------------

TEST(AudioDescriptionClamps, OnAddClampsEveryFieldToItsRange)
{
   // Some rows depend on a second field. Loop gaps given in the wrong order are swapped (500 and
   // 100 become 100 and 500), after negative ones are raised to 0. The outer cone angle is never
   // below the inner one: 400 and 100 give 360 and 360, 90 and 45 give 90 and 90. Distance and
   // cone volume are only limited for 3D sounds: a maximum of 20 with a reference of 50 becomes
   // 50.01 with is3D and stays 20 without. A type out of range falls back to 0 instead of the
   // nearest valid value.
   const struct
   {
      const char* fields;
      const char* name;
      const char* expected;
   } cases[] = {
       {"volume = 2;", "volume", "1"},
       {"volume = -0.5;", "volume", "0"},
       {"loopCount = -7;", "loopCount", "-1"},
       {"loopCount = 3;", "loopCount", "3"},
       {"minLoopGap = 500; maxLoopGap = 100;", "minLoopGap", "100"},
       {"minLoopGap = 500; maxLoopGap = 100;", "maxLoopGap", "500"},
       {"minLoopGap = -20; maxLoopGap = 300;", "minLoopGap", "0"},
       {"minLoopGap = -20; maxLoopGap = -10;", "maxLoopGap", "0"},
       {"is3D = 1; referenceDistance = 50; maxDistance = 20;", "maxDistance", "50.01"},
       {"referenceDistance = 50; maxDistance = 20;", "maxDistance", "20"},
       {"is3D = 1; referenceDistance = -3;", "referenceDistance", "0"},
       {"is3D = 1; coneInsideAngle = 400; coneOutsideAngle = 100;", "coneInsideAngle", "360"},
       {"is3D = 1; coneInsideAngle = 400; coneOutsideAngle = 100;", "coneOutsideAngle", "360"},
       {"is3D = 1; coneInsideAngle = 90; coneOutsideAngle = 45;", "coneOutsideAngle", "90"},
       {"is3D = 1; coneInsideAngle = -10; coneOutsideAngle = 500;", "coneInsideAngle", "0"},
       {"is3D = 1; coneOutsideVolume = 3;", "coneOutsideVolume", "1"},
       {"coneOutsideVolume = 3;", "coneOutsideVolume", "3"},
       {"is3D = 1; coneVector = \"0 0 5\";", "coneVector", "0 0 1"},
       {"is3D = 1; coneVector = \"0 0 0\";", "coneVector", "0 0 1"},
       {"is3D = 1; environmentLevel = 2;", "environmentLevel", "1"},
       {"type = 40;", "type", "0"},
       {"type = -3;", "type", "0"},
       {"type = 12;", "type", "12"},
   };
   for (const auto& c : cases)
   {
      Con::evaluate((std::string("datablock AudioDescription(ClampT) { ") + c.fields + " };").c_str());
      EXPECT_EQ(c.expected, field("ClampT", c.name)) << c.fields;
      // The next row declares ClampT again, so this one has to be gone first, or the row would not
      // start from defaults.
      deleteNamed("ClampT");
   }
}

TEST(AudioProfileAdd, ADatablockProfileNeedsADatablockDescription)
{
   Con::evaluate("new AudioDescription(LocalDescT);"
                 "datablock AudioDescription(SentDescT) { volume = 1; };");
   ConsoleCapture capture;
   // The three profiles differ in how they and their descriptions are made. A datablock profile is
   // sent to clients, so it may not point to a description made with new, which is not sent; a
   // profile made with new is local itself and may use one.
   Con::evaluate("datablock AudioProfile(BadProfileT) { description = LocalDescT; };"
                 "datablock AudioProfile(GoodProfileT) { description = SentDescT; };"
                 "new AudioProfile(LocalProfileT) { description = LocalDescT; };");
   EXPECT_EQ(nullptr, Sim::findObject("BadProfileT"));
   EXPECT_NE(nullptr, Sim::findObject("GoodProfileT"));
   EXPECT_NE(nullptr, Sim::findObject("LocalProfileT"));
   ASSERT_FALSE(capture.errors().empty());
   EXPECT_EQ("AudioProfile: data dataBlock not networkable (use datablock to create).",
             capture.errors()[0]);
   for (const char* name : {"LocalDescT", "SentDescT", "GoodProfileT", "LocalProfileT"})
      deleteNamed(name);
}

TEST(AudioProfileAdd, PointerFieldsTakeOnlyTheirClass)
{
   Con::evaluate("new SimObject(NotAudioT); datablock AudioDescription(DescT) { volume = 1; };"
                 "datablock AudioSampleEnvironment(SampleEnvT) { flags = 1; };");
   ConsoleCapture capture;
   Con::evaluate("datablock AudioProfile(PtrProfileT) { description = NotAudioT;"
                 " environment = SampleEnvT; };");
   auto* profile = dynamic_cast<AudioProfile*>(Sim::findObject("PtrProfileT"));
   // A pointer of the wrong class does not stop the profile from being added. The field stays
   // null, the valid environment beside it is still taken, and the complaint is an ordinary
   // console line, not an error.
   ASSERT_NE(nullptr, profile);
   EXPECT_EQ(nullptr, profile->mDescriptionObject);
   EXPECT_EQ(Sim::findObject("SampleEnvT"), profile->mSampleEnvironment);
   EXPECT_EQ(std::vector<std::string>{"Object 'NotAudioT' is not a member of the "
                                      "'AudioDescription' data block class"},
             capture.at(Con::Normal));
   // The same check runs on assignment to an existing object, and here the class fits.
   Con::evaluate("PtrProfileT.description = DescT;");
   EXPECT_EQ(Sim::findObject("DescT"), profile->mDescriptionObject);
   for (const char* name : {"NotAudioT", "DescT", "SampleEnvT", "PtrProfileT"})
      deleteNamed(name);
}

// --- network forms against bits written by hand -----------------------------------------------

// Bit order: bit n is bit (n mod 8) of byte n / 8; values go least
// significant bit first; "raw" values are 4 little-endian bytes.
struct BitFixture
{
   const char* what;
   std::function<SimDataBlock*()> make; // the object, owned by the caller
   std::vector<U8> bytes;
   // Counts the bits written; the rest of the last byte in the list above is 0, as pack leaves it.
   S32 bits;
   // Unpacking and packing again gives the same bits (not so for a normal
   // vector: its angles are cut toward zero each time they are written).
   bool stable = true;
};

// Each call builds a new list. Tests below pick entries by position (0 plain description, 1 3D
// description, 2 room, 4 sample environment), so a new fixture belongs at the end.
std::vector<BitFixture> bitFixtures()
{
   return {
       // volume 31 (6 bits: 0.5 of 63) | not looping | streaming | not 3D |
       // type 12 -> 4 (3 bits) | priority 2.0 raw (00 00 00 40)
       {"plain description",
        [] {
           auto* d = new AudioDescription;
           // 0.5 x 63 = 31.5 is cut to 31, which fills the low five bits of the first byte (0x1F);
           // the streaming flag is bit 7, so the byte is 0x9F.
           d->mDescription.mVolume = 0.5f;
           d->mDescription.mIsStreaming = true;
           // 12 is 1100 in binary and only its low three bits, 100, are written, so 4 arrives.
           // They take bits 9 to 11, which makes the second byte 0x08.
           d->mDescription.mType = 12;
           d->mDescription.mPriority = 2.0f;
           return d;
        },
        {0x9F, 0x08, 0x00, 0x00, 0x00, 0x04},
        44},
       // volume 63 | looping, loopCount 3, gaps 100 and 200 raw | not streaming |
       // 3D: reference 1.0 and max 100.0 raw, cone 90 and 180 (9 bits each),
       // outside volume 0.25 -> 15 (6 bits), cone (0, 0, 1) -> angles 255 (9
       // bits) and 255 (8 bits), environment level 0.5 raw | type 3 | priority 0 raw
       {"3D looping description",
        [] {
           auto* d = new AudioDescription;
           Audio::Description& s = d->mDescription;
           s.mIsLooping = true;
           // The loop count starts at bit 7, after six volume bits and the looping flag, so its
           // value is split: the low bit of 3 completes the first byte to 0xFF and the next one
           // gives 0x01. Every raw value after it is shifted across byte borders in the same way.
           s.mLoopCount = 3;
           s.mMinLoopGap = 100;
           s.mMaxLoopGap = 200;
           s.mIs3D = true;
           s.mConeInsideAngle = 90;
           s.mConeOutsideAngle = 180;
           // Fractions are cut, not rounded: 0.25 x 63 = 15.75 becomes 15. The distances and the
           // cone vector are not set here, so their defaults are what the bits show.
           s.mConeOutsideVolume = 0.25f;
           s.mEnvironmentLevel = 0.5f;
           s.mType = 3;
           return d;
        },
        {0xFF, 0x01, 0x00, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00,
         0x00, 0x01, 0x00, 0x00, 0x7F, 0x00, 0x00, 0x90, 0x85, 0xB4, 0xD0, 0x7A,
         0xFE, 0xFD, 0x03, 0x00, 0x00, 0xFC, 0x0C, 0x00, 0x00, 0x00, 0x00},
        277,
        false},
       // useRoom | room CAVE = 8 (5 bits)
       {"room environment",
        [] {
           auto* e = new AudioEnvironment;
           // The flag is bit 0 and the room follows it: 1 + 8 x 2 = 17, the single byte 0x11.
           e->mRoom = 8;
           return e;
        },
        {0x11},
        6},
       // not useRoom | roomHF -100 -> 9900 (14) | reflections 500 -> 10500 (15) |
       // reverb -200 -> 9800 (14) | rolloff 10 -> 255 (8) | decay 0.1 -> 0 (8) |
       // decayHF 20 -> 255 (8) | reflections delay 0.3 -> 511 (9) | reverb delay
       // 0 (7) | room volume -10000 -> 0 (14) | effect volume 0.5 -> 127 (8) |
       // damping 1 -> 255 (9) | size 100 -> 1023 (10) | diffusion 0 (8) |
       // air absorption -100 -> 0 (10) | flags 63 (6)
       {"full environment",
        [] {
           auto* e = new AudioEnvironment;
           e->mUseRoom = false;
           // Levels are sent with 10000 added, so that they are not negative: -100 becomes 9900,
           // and -10000 becomes 0. With the room flag 0 in front, 9900 is doubled to 19800 =
           // 0x4D58, which gives the first two bytes 0x58 and 0x4D.
           e->mRoomHF = -100;
           e->mReflections = 500;
           e->mReverb = -200;
           e->mRoomRolloffFactor = 10;
           e->mDecayTime = 0.1f;
           e->mDecayHFRatio = 20;
           e->mReflectionsDelay = 0.3f;
           e->mRoomVolume = -10000;
           // 0.5 x 255 = 127.5 is cut to 127.
           e->mEffectVolume = 0.5f;
           e->mDamping = 1;
           e->mEnvironmentSize = 100;
           e->mEnvironmentDiffusion = 0;
           e->mAirAbsorption = -100;
           e->mFlags = 63;
           return e;
        },
        {0x58, 0x4D, 0x82, 0x14, 0x92, 0xF9, 0x0F, 0xF0, 0xFF, 0x1F,
         0x00, 0x00, 0xFC, 0xFD, 0xFB, 0x1F, 0x00, 0x80, 0x1F},
        149},
       // direct -500 -> 9500, directHF -1000 -> 9000, room 0 -> 10000, roomHF 0 ->
       // 10000 (14 bits each) | obstruction 0.5 -> 255 (9) | its LF ratio 1 ->
       // 255 (8) | occlusion 0.25 -> 127 (9) | its LF ratio 0 (8) | room ratio
       // 5 -> 255 (9) | rolloff 10 -> 511 (9) | air 2.5 -> 127 (9) | outside HF
       // -10000 -> 0 (14) | flags 5 (3)
       {"sample environment",
        [] {
           auto* e = new AudioSampleEnvironment;
           // -500 + 10000 = 9500 = 0x251C, and as no flag comes first it lies at bit 0, giving
           // 0x1C and 0x25. The two bits left in the second byte belong to the next level and are
           // 0 for 9000.
           e->mDirect = -500;
           e->mDirectHF = -1000;
           e->mObstruction = 0.5f;
           e->mObstructionLFRatio = 1;
           e->mOcclusion = 0.25f;
           e->mOcclusionRoomRatio = 5;
           e->mRoomRolloff = 10;
           e->mAirAbsorption = 2.5f;
           e->mOutsideVolumeHF = -10000;
           // The last three bits start at bit 131, which is bit 3 of the final byte: 5 x 8 = 40 =
           // 0x28.
           e->mFlags = 5;
           return e;
        },
        {0x1C, 0x25, 0xCA, 0x08, 0x71, 0x42, 0x9C, 0xFF, 0xFE, 0xFF, 0x00, 0xFC, 0xFB, 0xFF,
         0x07, 0x00, 0x28},
        134},
   };
}

TEST(AudioDataBlockPacking, PackWritesTheHandWrittenBitsAndUnpackReadsThemBack)
{
   for (const BitFixture& fixture : bitFixtures())
   {
      std::unique_ptr<SimDataBlock> original(fixture.make());
      Packed packed = pack(*original);
      EXPECT_EQ(fixture.bytes, packed.bytes) << fixture.what;
      EXPECT_EQ(fixture.bits, packed.bits) << fixture.what;

      // A new object made from the class name starts with default fields, so nothing can be left
      // over from the original. It reads the handwritten bytes and not the packed ones, which
      // tests reading apart from writing.
      std::unique_ptr<SimDataBlock> received(static_cast<SimDataBlock*>(
         AbstractClassRep::createByName(original->getClassName())));
      ASSERT_TRUE(unpack(*received, fixture.bytes)) << fixture.what;
      if (fixture.stable)
      {
         EXPECT_EQ(fixture.bytes, pack(*received).bytes) << fixture.what << ": read back";
      }
   }
}

TEST(AudioDataBlockPacking, UnpackedFieldsArriveAsTheirBitsAllow)
{
   AudioDescription description;
   ASSERT_TRUE(unpack(description, bitFixtures()[0].bytes));
   // About 0.492 and not 0.5, as the cut to 31 cannot be undone.
   EXPECT_FLOAT_EQ(31.0f / 63.0f, description.mDescription.mVolume);
   EXPECT_EQ(4, description.mDescription.mType); // 12 does not fit 3 bits
   EXPECT_TRUE(description.mDescription.mIsStreaming);
   EXPECT_EQ(2.0f, description.mDescription.mPriority);

   AudioDescription threeD;
   ASSERT_TRUE(unpack(threeD, bitFixtures()[1].bytes));
   const Audio::Description& d = threeD.mDescription;
   EXPECT_EQ(3, d.mLoopCount);
   EXPECT_EQ(200, d.mMaxLoopGap);
   EXPECT_EQ(100.0f, d.mMaxDistance);
   EXPECT_EQ(180, d.mConeOutsideAngle);
   EXPECT_NEAR(1.0f, d.mConeVector.z, 1e-4f);

   // Only the room travels; the other fields keep their defaults.
   AudioEnvironment room;
   // This marker differs from what the bits could bring, so finding it again below proves that
   // unpackData left the field alone.
   room.mRoomHF = -77;
   ASSERT_TRUE(unpack(room, bitFixtures()[2].bytes));
   EXPECT_TRUE(room.mUseRoom);
   EXPECT_EQ(8, room.mRoom);
   EXPECT_EQ(-77, room.mRoomHF);

   AudioSampleEnvironment sample;
   ASSERT_TRUE(unpack(sample, bitFixtures()[4].bytes));
   EXPECT_EQ(-500, sample.mDirect);
   // 0.25 was sent as 127 of 511, about 0.2485, which lies within one step of 1 / 511.
   EXPECT_NEAR(0.25f, sample.mOcclusion, 1.0f / 511);
   EXPECT_EQ(5, sample.mFlags);
}

TEST(AudioDataBlockPacking, AProfileSendsItsDatablocksByIdAndItsNames)
{
   auto* description = new AudioDescription;
   auto* sample = new AudioSampleEnvironment;
   // Fixed ids make the bits predictable. Both objects are on the heap because deleteObject
   // destroys them at the end.
   ASSERT_TRUE(description->registerObject(100000));
   ASSERT_TRUE(sample->registerObject(100001));
   AudioProfile profile;
   profile.mDescriptionObject = description;
   profile.mSampleEnvironment = sample;
   // flag | 100000 - 3 (17 bits) | flag | 100001 - 3 (17 bits) | two empty
   // strings: flag 0 (not coded) and length 0 (8 bits) each
   EXPECT_EQ((std::vector<U8>{0x3B, 0x0D, 0xF7, 0x34, 0x0C, 0x00, 0x00}), pack(profile).bytes);
   // Twice 1 + 17 bits for the ids and twice 1 + 8 for the empty strings make 54 bits, or 7 bytes.
   EXPECT_EQ(54, pack(profile).bits);

   AudioProfile received;
   ASSERT_TRUE(unpack(received, pack(profile).bytes));
   EXPECT_EQ(description, received.mDescriptionObject);
   EXPECT_EQ(sample, received.mSampleEnvironment);
   EXPECT_EQ(nullptr, received.mFilename);
   // The 54 bits hold nothing about preloading, yet a received profile has it set.
   EXPECT_TRUE(received.mPreload);

   // Ids of objects that are missing or of another class resolve to null.
   AudioProfile crossed;
   // The ids are swapped: each names a living object, but one of the other's class.
   ASSERT_TRUE(unpack(crossed, profilePacket(100001, 100000, "", "")));
   EXPECT_EQ(nullptr, crossed.mDescriptionObject);
   EXPECT_EQ(nullptr, crossed.mSampleEnvironment);
   description->deleteObject();
   // Its description's id was valid a moment ago; after the deletion it names nothing, and reading
   // still succeeds.
   AudioProfile orphan;
   ASSERT_TRUE(unpack(orphan, profilePacket(100000, 0, "", "")));
   EXPECT_EQ(nullptr, orphan.mDescriptionObject);
   sample->deleteObject();
}

TEST(AudioDataBlockPacking, FloatsFromAHostThatAreNotFiniteTakeTheirDefaults)
{
   const F32 nan = std::numeric_limits<F32>::quiet_NaN();
   const F32 inf = std::numeric_limits<F32>::infinity();
   // Written by hand in the order of the 3D fixture. Loop count and gaps are left out, since they
   // follow only a set looping flag.
   std::vector<U8> buffer(64, 0);
   BitStream out(buffer.data(), S32(buffer.size()));
   out.writeFloat(1.0f, 6);
   out.writeFlag(false); // not looping
   out.writeFlag(false); // not streaming
   out.writeFlag(true);  // 3D
   out.write(nan);       // reference distance
   out.write(-inf);      // max distance
   out.writeInt(10, 9);
   out.writeInt(20, 9);
   out.writeFloat(0.5f, 6);
   out.writeNormalVector(Point3F(1, 0, 0), 8);
   out.write(inf); // environment level
   out.writeInt(2, 3);
   out.write(nan); // priority
   AudioDescription received;
   ASSERT_TRUE(unpack(received, buffer));
   const Audio::Description& d = received.mDescription;
   EXPECT_EQ(1.0f, d.mReferenceDistance);
   EXPECT_EQ(100.0f, d.mMaxDistance);
   EXPECT_EQ(0.0f, d.mEnvironmentLevel);
   EXPECT_EQ(0.0f, d.mPriority);
   // The type lies behind the infinite level, so reading 2 shows that the bad floats were consumed
   // in full and the stream kept its place.
   EXPECT_EQ(2, d.mType);
}

// --- names from a host --------------------------------------------------------------------------

class AudioProfileFromHost : public DataRoot
{
protected:
   void SetUp() override
   {
      DataRoot::SetUp();
      AudioBuffer::registerResourceTypes(*ResourceManager);
      std::filesystem::create_directories(mRoot / "vexa/sounds");
      // Eight one-byte mono samples, so the buffer filled in the last test has to report 8 bytes.
      writeFileBytes(mRoot / "vexa/sounds/click.wav",
                     wavFile({wavFormatChunk(1, 1, 8000, 8), {"data", std::vector<U8>(8, 128)}}));
      const char* paths[] = {"vexa"};
      ResourceManager->setModPaths(1, paths);
   }
};

TEST_F(AudioProfileFromHost, OnlyRelativeFileNamesBelowAModPathAreTaken)
{
   // Backslashes are turned into slashes before the name is kept. Refused are a leading slash, a
   // drive letter, a \"..\" or \".\" step, a folder that is not a mod path, and a mod path with no
   // file after it.
   const struct
   {
      const char* sent;
      const char* kept; // null: refused
   } cases[] = {
       {"vexa/sounds/click.wav", "vexa/sounds/click.wav"},
       {"vexa\\sounds\\click.wav", "vexa/sounds/click.wav"},
       {"", nullptr},
       {"/etc/passwd", nullptr},
       {"vexa/../../secret.wav", nullptr},
       {"vexa/./sounds/click.wav", nullptr},
       {"c:/sounds/click.wav", nullptr},
       {"other/sounds/click.wav", nullptr},
       {"vexa", nullptr},
   };
   for (const auto& c : cases)
   {
      AudioProfile received;
      ConsoleCapture capture;
      // A refused file name is dropped, but unpacking goes on and succeeds, so the host's stream
      // stays readable.
      ASSERT_TRUE(unpack(received, profilePacket(0, 0, c.sent, "")));
      EXPECT_STREQ(c.kept, received.mFilename) << c.sent;
      // An empty name is kept as null without an error, since it means no file; every other
      // refusal logs exactly one.
      EXPECT_EQ(c.kept || !*c.sent ? 0u : 1u, capture.errors().size()) << c.sent;
   }
}

TEST_F(AudioProfileFromHost, OnlyPlainNamesThatNoOtherObjectHoldsAreTaken)
{
   Con::evaluate("new SimObject(TakenNameT);");
   // A name may start with a letter or an underscore; a leading digit, a space or a semicolon gets
   // it refused, as does a name already held in the simulation.
   const struct
   {
      const char* sent;
      bool taken;
   } cases[] = {
       {"HostClickT", true}, {"_hostClick2", true},  {"TakenNameT", false},
       {"2fast", false},     {"a b", false},         {"x;y", false},
       {"", true},
   };
   for (const auto& c : cases)
   {
      AudioProfile received;
      ConsoleCapture capture;
      ASSERT_TRUE(unpack(received, profilePacket(0, 0, "vexa/sounds/click.wav", c.sent)));
      // The empty name counts as taken without complaint but leaves the profile unnamed, so null
      // is expected for it.
      EXPECT_STREQ(c.taken && *c.sent ? c.sent : nullptr, received.getName()) << c.sent;
      EXPECT_EQ(c.taken ? 0u : 1u, capture.errors().size()) << c.sent;
   }
   deleteNamed("TakenNameT");
}

TEST_F(AudioProfileFromHost, PreloadChecksTheFileOnlyWhileHostDatablocksPreload)
{
   AudioProfile present, missing;
   ASSERT_TRUE(unpack(present, profilePacket(0, 0, "vexa/sounds/click.wav", "")));
   // The name passes because it lies below a mod path; whether the file exists is not asked while
   // unpacking.
   ASSERT_TRUE(unpack(missing, profilePacket(0, 0, "vexa/sounds/gone.wav", "")));
   // Starts as \"x\", so the empty string found below must have been written by preload.
   char error[256] = "x";
   EXPECT_TRUE(missing.preload(false, error));
   // This switch is shared by the whole process. The checks until it is turned off are EXPECTs,
   // which carry on after a failure, so the reset is reached.
   NetConnection::setPreloadingDataBlocks(true);
   EXPECT_TRUE(present.preload(false, error));
   EXPECT_FALSE(missing.preload(false, error));
   EXPECT_STREQ("", error);
   EXPECT_TRUE(missing.preload(true, error)); // a host does not check
   NetConnection::setPreloadingDataBlocks(false);
}

TEST_F(AudioProfileFromHost, APreloadedProfileFillsItsBufferOnAdd)
{
   // The context has to be current before the datablock is evaluated, because the buffer is filled
   // while the profile is being added.
   OpenALContext context;
   ASSERT_TRUE(context.ok());
   Con::evaluate("datablock AudioProfile(PreloadT) { filename = \"vexa/sounds/click.wav\";"
                 " preload = true; };");
   auto* profile = dynamic_cast<AudioProfile*>(Sim::findObject("PreloadT"));
   ASSERT_NE(nullptr, profile);
   ASSERT_TRUE(profile->mBuffer);
   ALuint buffer = profile->mBuffer->getALBuffer();
   ALint size = 0;
   OpenAL::alGetBufferi(buffer, AL_SIZE, &size);
   EXPECT_EQ(8, size);
   deleteNamed("PreloadT");
}
} // namespace
