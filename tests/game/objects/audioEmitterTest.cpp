// Audio emitters over a local connection pair with the audio layer on
// OpenAL Soft's loopback device: the updates against
// tests/fixtures/game/makeAudioEmitterBits.py, the server's clamps and the
// client's mending of a peer's gaps, the repetitions of a counted loop in
// simulation time and rendered sound, an emitter loaded from a mission
// file, and the ambient manager's scale and power profiles and the sound
// of the building around the camera.
#include "../../audio/audioLayerSupport.h"
#include "../../interior/interiorTestSupport.h"
#include "../fx/fxTestSupport.h"
#include "../gameViewTestSupport.h"

#include "core/bitStream.h"
#include "game/ambientAudioManager.h"
#include "game/objects/audioEmitter.h"
#include "interior/interiorInstance.h"

#include <fstream>
#include <iterator>
#include <set>

// A client's copy, read without a connection's ghosting.
class GhostAudioEmitter : public AudioEmitter
{
public:
   // Objects of this class are filled through readInto and never registered, so a test sees the
   // fields that an update leaves without any sound being started.
   GhostAudioEmitter() { mNetFlags |= IsGhost; }
};

namespace
{
// A file that can't be opened gives an empty vector, not an error, so the first test asserts that
// its bytes are not empty before comparing.
std::vector<U8> emitterFixture(const std::string& name)
{
   std::ifstream file(std::string(THAUM_FIXTURES) + "/game/" + name, std::ios::binary);
   return std::vector<U8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Takes the bytes by value because it lengthens them: callers go on comparing their own copy with
// what the host packs.
void readInto(AudioEmitter& emitter, std::vector<U8> bytes)
{
   // The added bytes are zero, so a reader that goes a little past the last written bit still
   // stays within the vector.
   bytes.resize(bytes.size() + 8);
   BitStream in(bytes.data(), U32(bytes.size()));
   emitter.unpackUpdate(nullptr, &in);
}

class AudioEmitterTest : public GameViewTest
{
protected:
   // The order matters: the resource manager must exist before the buffer types are registered
   // with it, the files before scan() looks for them, and the loopback setup before alxOpen()
   // opens a device.
   void SetUp() override
   {
      GameViewTest::SetUp();
      ASSERT_NE(nullptr, LoopbackAudio::entries().render) << "OpenAL Soft's loopback device";
      mSaved = std::filesystem::current_path();
      // The mod paths in scan() and the file names in the scripts are relative, so they resolve in
      // the temporary directory. TearDown goes back to the saved one.
      std::filesystem::current_path(mRoot.path());
      ResManager::create();
      AudioBuffer::registerResourceTypes(*ResourceManager);
      std::filesystem::create_directories(mRoot / "sounds");
      std::filesystem::create_directories(mRoot / "missions");
      writeSound("sounds/short.wav", 800); // 100 ms
      // At 8000 frames a second this is 10 s, long enough to still be playing whenever a test
      // asks.
      writeSound("sounds/long.wav", 80000);
      scan();
      Audio::setDeviceSetup(&LoopbackAudio::kSetup);
      ASSERT_TRUE(alxOpen());
   }
   // Undoes SetUp from the top: the scene and its connections go while the audio layer and the
   // resource manager still exist, and the device setup is reset after the device is closed.
   void TearDown() override
   {
      // Null in a test that never packed for the fixture's own connection.
      if (mPackedFor)
         mPackedFor->deleteObject();
      GameViewTest::TearDown();
      alxClose();
      Audio::setDeviceSetup(nullptr);
      ResManager::destroy();
      std::filesystem::current_path(mSaved);
   }
   void writeSound(const std::string& path, U32 frames)
   {
      std::vector<U8> samples(frames);
      // A square wave: 20 frames at 96, then 20 at 160, which is 32 either side of the 8-bit
      // middle of 128. The 40-frame period gives 200 Hz at 8000 Hz.
      for (U32 i = 0; i < frames; ++i)
         samples[i] = (i / 20) % 2 ? 160 : 96;
      writeFileBytes(mRoot / path, wavFile({wavFormatChunk(1, 1, 8000, 8), {"data", samples}}));
   }
   // Makes the resource manager see the files written so far.
   static void scan()
   {
      // Setting the same paths again is what makes new files known, so a test that writes or
      // copies one after SetUp calls scan() before using it.
      const char* paths[] = {"sounds", "missions"};
      ResourceManager->setModPaths(2, paths);
   }
   // The fields are pasted into the script after the position, so each needs its own semicolon and
   // an empty string leaves just the position. The name must be unique among live objects, because
   // the emitter is found again by it. Null if the script made no emitter.
   AudioEmitter* hostEmitter(const std::string& name, const std::string& fields)
   {
      eval("new AudioEmitter(" + name + ") { position = \"1 2 3\"; " + fields + " };");
      auto* emitter = dynamic_cast<AudioEmitter*>(Sim::findObject(name.c_str()));
      if (emitter)
         mMade.emplace_back(emitter);
      return emitter;
   }
   // The exchange comes first because the ghost index and the client's object exist only once the
   // host has sent the emitter.
   AudioEmitter* ghostOf(AudioEmitter* emitter)
   {
      exchange();
      return dynamic_cast<AudioEmitter*>(mClient->resolveGhost(mHost->getGhostIndex(emitter)));
   }
   // A host emitter's ghost, or null.
   AudioEmitter* ghostEmitter(const std::string& name, const std::string& fields)
   {
      AudioEmitter* emitter = hostEmitter(name, fields);
      return emitter ? ghostOf(emitter) : nullptr;
   }
   // An update for a connection (by default one of the test's own: the
   // host keeps what each connection has not been sent).
   std::vector<U8> pack(AudioEmitter* emitter, U32 mask, NetConnection* connection = nullptr)
   {
      // The test's own connection is made once and kept, so successive calls build on each other:
      // the first sends an emitter in full and later ones send what changed since.
      if (!connection)
      {
         if (!mPackedFor)
         {
            mPackedFor = new NetConnection;
            mPackedFor->registerObject();
         }
         connection = mPackedFor;
      }
      // Zeroed so that the unused bits of the last byte are known, as whole bytes are compared
      // with the fixtures.
      U8 buffer[256] = {};
      BitStream out(buffer, sizeof(buffer));
      emitter->packUpdate(connection, mask, &out);
      return fxWritten(out, buffer);
   }

   TempDir mRoot;
   std::filesystem::path mSaved;
   // Made by the first pack() that names no connection.
   SimObjectPtr<NetConnection> mPackedFor;
};

// Compares exactly, with no tolerance. The reference distance, the cone angles and the cone's
// outside volume are left out because a flat emitter does not send all it holds of them; the first
// test checks that case by itself.
void expectSameFields(const AudioEmitter& want, const AudioEmitter& got)
{
   const Audio::Description& a = want.getDescription();
   const Audio::Description& b = got.getDescription();
   EXPECT_EQ(a.mVolume, b.mVolume);
   EXPECT_EQ(a.mIsLooping, b.mIsLooping);
   EXPECT_EQ(a.mIs3D, b.mIs3D);
   EXPECT_EQ(a.mMaxDistance, b.mMaxDistance);
   EXPECT_EQ(a.mConeVector, b.mConeVector);
   EXPECT_EQ(a.mLoopCount, b.mLoopCount);
   EXPECT_EQ(a.mMinLoopGap, b.mMinLoopGap);
   EXPECT_EQ(a.mMaxLoopGap, b.mMaxLoopGap);
   EXPECT_EQ(a.mType, b.mType);
   EXPECT_EQ(want.isOutsideAmbient(), got.isOutsideAmbient());
   EXPECT_EQ(want.getPosition(), got.getPosition());
}

// Packing and reading are each held against bytes from a separate script, so a mistake made alike
// in both directions would still show.
TEST_F(AudioEmitterTest, FirstUpdatesSendOnlyWhatDiffersFromTheDefaults)
{
   struct Case
   {
      const char* fields;
      const char* fixture;
   };
   // The third case gives a smallest gap above the largest and a cone vector of length 2. The host
   // has mended both by the time it packs, to gaps of 500 and 500 and a unit vector, so the
   // fixture holds the mended values.
   const Case cases[] = {
       {"", "emitterDefault.bin"},
       {"is3D = false; volume = 0.5; type = 3; ReferenceDistance = 5; coneInsideAngle = 90;",
        "emitterFlat.bin"},
       {"loopCount = 2; minLoopGap = 500; maxLoopGap = 200; maxDistance = 50;"
        "coneVector = \"2 0 0\"; outsideAmbient = false;",
        "emitterLooped.bin"},
   };
   U32 serial = 0;
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.fixture);
      // Numbered names keep the emitters apart; Packed1, the flat one, is looked up again after
      // the loop.
      AudioEmitter* emitter = hostEmitter("Packed" + std::to_string(serial++), c.fields);
      ASSERT_TRUE(emitter);
      const std::vector<U8> expected = emitterFixture(c.fixture);
      ASSERT_FALSE(expected.empty());
      // The mask asks for everything, yet fields at their defaults must still be left out.
      EXPECT_EQ(expected, pack(emitter, ~0u));
      EXPECT_EQ(0u, emitter->getDirty());

      GhostAudioEmitter ghost;
      readInto(ghost, expected);
      expectSameFields(*emitter, ghost);
   }
   // The flat emitter's distance and cone stayed home.
   auto* flat = dynamic_cast<AudioEmitter*>(Sim::findObject("Packed1"));
   ASSERT_TRUE(flat);
   EXPECT_EQ(5.0f, flat->getDescription().mReferenceDistance);
   // A fresh ghost shows its own defaults, 1 and 360, where the host holds 5 and 90.
   GhostAudioEmitter ghost;
   readInto(ghost, emitterFixture("emitterFlat.bin"));
   EXPECT_EQ(1.0f, ghost.getDescription().mReferenceDistance);
   EXPECT_EQ(360, ghost.getDescription().mConeInsideAngle);
}

TEST_F(AudioEmitterTest, TheServerMakesItsFieldsConsistent)
{
   AudioEmitter* emitter = hostEmitter(
       "Clamped", "volume = 3; loopCount = -9; minLoopGap = 500; maxLoopGap = 200;"
                  "ReferenceDistance = -4; maxDistance = -1; coneInsideAngle = 400;"
                  "coneOutsideAngle = 10; coneOutsideVolume = -2; coneVector = \"0 3 4\";");
   ASSERT_TRUE(emitter);
   const Audio::Description& d = emitter->getDescription();
   EXPECT_EQ(1.0f, d.mVolume);
   EXPECT_EQ(-1, d.mLoopCount);
   EXPECT_EQ(500, d.mMinLoopGap);
   // The largest gap is raised to the smallest (200 to 500); the smallest is not lowered.
   EXPECT_EQ(500, d.mMaxLoopGap);
   EXPECT_EQ(0.0f, d.mReferenceDistance);
   // The maximum distance has a floor just above zero, unlike the reference distance, which may be
   // 0.
   EXPECT_FLOAT_EQ(0.01f, d.mMaxDistance);
   EXPECT_EQ(360, d.mConeInsideAngle);
   // The outside angle may not be below the inside one: 400 is cut to 360 first, then 10 is raised
   // to 360. A range check of each angle alone would leave the 10.
   EXPECT_EQ(360, d.mConeOutsideAngle);
   EXPECT_EQ(0.0f, d.mConeOutsideVolume);
   // (0, 3, 4) has length 5, so the unit vector is (0, 0.6, 0.8).
   EXPECT_NEAR(0.6f, d.mConeVector.y, 1e-6f);
   EXPECT_NEAR(0.8f, d.mConeVector.z, 1e-6f);
}

TEST_F(AudioEmitterTest, AnEditSendsTheChangedFieldAlone)
{
   AudioEmitter* emitter = hostEmitter("Edited", "coneVector = \"0 1 0\";");
   ASSERT_TRUE(emitter);
   // The first update to a connection carries every field that differs from the defaults. It has
   // to be out of the way before an edit can be seen alone.
   pack(emitter, ~0u);
   // Clears the mask bits raised by making the emitter, so those checked below come from the edit.
   emitter->clearMaskBits(~0u);
   // The assignment has to stand between the two calls. As the empty pair further down shows, they
   // mark nothing unless a value changes between them.
   emitter->beforeFieldEdit();
   eval("Edited.volume = 0.25;");
   emitter->afterFieldEdit();
   // Two levels of marking: the emitter's own bits name the field, while the net mask has one bit
   // saying that some field changed.
   EXPECT_EQ(U32(AudioEmitter::VolumeDirty), emitter->getDirty());
   EXPECT_TRUE(emitter->getDirtyMask() & AudioEmitter::DirtyUpdateMask);
   EXPECT_EQ(emitterFixture("emitterVolume.bin"), pack(emitter, AudioEmitter::DirtyUpdateMask));

   // An edit that changes nothing raises nothing.
   emitter->clearMaskBits(~0u);
   // The volume bit of the earlier edit must be gone as well, or this empty edit would send the
   // volume again.
   emitter->beforeFieldEdit();
   emitter->afterFieldEdit();
   EXPECT_EQ(0u, emitter->getDirty());
   EXPECT_FALSE(emitter->getDirtyMask() & AudioEmitter::DirtyUpdateMask);
}

// Each connection is sent an edit once, whichever is updated first.
TEST_F(AudioEmitterTest, EveryConnectionIsSentAnEdit)
{
   AudioEmitter* emitter = hostEmitter("Shared", "coneVector = \"0 1 0\";");
   ASSERT_TRUE(emitter);
   NetConnection* connections[2] = {new NetConnection, new NetConnection};
   for (NetConnection* connection : connections)
   {
      ASSERT_TRUE(connection->registerObject());
      // Brings both connections up to date; otherwise the packs after the edit would be first
      // updates and hold the cone vector's state too.
      pack(emitter, ~0u, connection);
   }
   // What an update looks like with no field to send. It still has bits of its own, so it is
   // recorded here and not assumed to be empty.
   const std::vector<U8> nothing = pack(emitter, AudioEmitter::DirtyUpdateMask, connections[0]);
   emitter->beforeFieldEdit();
   eval("Shared.volume = 0.25;");
   emitter->afterFieldEdit();
   for (NetConnection* connection : connections)
   {
      // With one set of changes shared by all connections, the first pack would use it up and the
      // second connection would get the empty update. With nothing taken off after sending, the
      // repeated pack would carry the volume again.
      EXPECT_EQ(emitterFixture("emitterVolume.bin"), pack(emitter, AudioEmitter::DirtyUpdateMask, connection));
      EXPECT_EQ(nothing, pack(emitter, AudioEmitter::DirtyUpdateMask, connection));
   }
   for (NetConnection* connection : connections)
      connection->deleteObject();
}

TEST_F(AudioEmitterTest, APeersGapsAndChannelAreMendedOnTheClient)
{
   struct Case
   {
      const char* fixture;
      S32 minGap, maxGap;
   };
   // A smallest gap above the largest pulls the largest up to 500; negative gaps become 0. In
   // both, the channel falls back to 0.
   for (const Case& c :
        {Case{"emitterBadGaps.bin", 500, 500}, Case{"emitterNegativeGaps.bin", 0, 0}})
   {
      SCOPED_TRACE(c.fixture);
      GhostAudioEmitter ghost;
      readInto(ghost, emitterFixture(c.fixture));
      EXPECT_EQ(c.minGap, ghost.getDescription().mMinLoopGap);
      EXPECT_EQ(c.maxGap, ghost.getDescription().mMaxLoopGap);
      EXPECT_EQ(0, ghost.getDescription().mType);
      // Mending the value does not hide that the field arrived: it stays marked as changed on the
      // client.
      EXPECT_TRUE(ghost.getDirty() & AudioEmitter::MinLoopGapDirty);
   }
}

// The loop count is the number of repetitions after the first playing, so 2 means three starts, at
// 0, 160 and 320 ms.
TEST_F(AudioEmitterTest, ALoopCountOfTwoPlaysThreeTimes)
{
   AudioEmitter* ghost = ghostEmitter(
       "Counted",
       "fileName = \"sounds/short.wav\"; loopCount = 2; minLoopGap = 30; maxLoopGap = 30;");
   ASSERT_TRUE(ghost);
   std::set<AUDIOHANDLE> played;
   // Each step mixes more sound than simulation time passes, so a sound has
   // always ended when its loop event comes (100 ms + 2 x 30 ms later).
   for (U32 step = 0; step < 40; ++step)
   {
      // Each repetition has a new handle, so the set counts starts. A sound lasts 100 ms and a
      // step mixes 40, so looking once a step misses none.
      if (alxIsPlaying(ghost->getSoundHandle()))
         played.insert(ghost->getSoundHandle());
      LoopbackAudio::render(40);
      Sim::advanceTime(20);
   }
   // The 40 steps cover 800 ms; a fourth start would have come at 480 ms.
   EXPECT_EQ(3u, played.size());
   EXPECT_EQ(0, ghost->getRemainingLoops());
   EXPECT_FALSE(alxIsPlaying(ghost->getSoundHandle()));
}

TEST_F(AudioEmitterTest, TheNextRepetitionWaitsTheSoundAndARandomGapWithinTheRange)
{
   AudioEmitter* ghost = ghostEmitter(
       "Gapped", "fileName = \"sounds/short.wav\"; minLoopGap = 100; maxLoopGap = 300;");
   ASSERT_TRUE(ghost);
   // Without a loop count the repetitions are endless, shown as -1.
   EXPECT_EQ(-1, ghost->getRemainingLoops());
   // The sound (100 ms), then the smaller gap and a random one of 100 to 300
   // ms: the next start comes 300 to 500 ms after this one.
   for (U32 round = 0; round < 4; ++round)
   {
      const AUDIOHANDLE first = ghost->getSoundHandle();
      ASSERT_TRUE(alxIsPlaying(first));
      U32 waited = 0;
      // The limit of 1000 ms ends the loop if no repetition ever comes. Counting in steps of 10
      // does not blur the lower bound: a start at 337 ms is seen at 340, and one 300 ms later, at
      // 637, is seen at 640.
      while (ghost->getSoundHandle() == first && waited < 1000)
      {
         LoopbackAudio::render(20);
         Sim::advanceTime(10);
         waited += 10;
      }
      SCOPED_TRACE(round);
      EXPECT_GE(waited, 300u);
      EXPECT_LE(waited, 500u);
   }
}

TEST_F(AudioEmitterTest, ASoundStillPlayingPutsTheRepetitionOffBy50Ms)
{
   AudioEmitter* ghost =
       ghostEmitter("Late", "fileName = \"sounds/short.wav\"; minLoopGap = 200; maxLoopGap = 200;");
   ASSERT_TRUE(ghost);
   const AUDIOHANDLE first = ghost->getSoundHandle();
   // Nothing mixed yet: at 500 ms the sound still plays, so it waits.
   Sim::advanceTime(530);
   EXPECT_EQ(first, ghost->getSoundHandle());
   EXPECT_TRUE(alxIsPlaying(first));
   // Ends the 100 ms sound, but the emitter notices only at its next loop event.
   LoopbackAudio::render(200);
   // The event due at 100 + 200 + 200 = 500 ms was put off to 550. This step reaches 549, still
   // one short, and the next reaches it.
   Sim::advanceTime(19);
   EXPECT_EQ(first, ghost->getSoundHandle());
   Sim::advanceTime(1);
   EXPECT_NE(first, ghost->getSoundHandle());
   EXPECT_TRUE(alxIsPlaying(ghost->getSoundHandle()));
   EXPECT_EQ(-1, ghost->getRemainingLoops());
}

// Waiting for a sound still playing uses up no repetition: a loop count of
// one still plays twice.
TEST_F(AudioEmitterTest, WaitingForTheSoundKeepsTheRepetition)
{
   AudioEmitter* ghost = ghostEmitter(
       "LateOnce", "fileName = \"sounds/short.wav\"; loopCount = 1; minLoopGap = 200; maxLoopGap = 200;");
   ASSERT_TRUE(ghost);
   const AUDIOHANDLE first = ghost->getSoundHandle();
   Sim::advanceTime(530); // nothing mixed: the sound still plays, the event waits
   // Had the event at 500 ms counted the repetition when it put it off, this would be 0 and the
   // second playing would be lost.
   EXPECT_EQ(1, ghost->getRemainingLoops());
   LoopbackAudio::render(200);
   // Reaches 550 ms, when the postponed event finds the sound ended and starts the one repetition.
   Sim::advanceTime(20);
   EXPECT_NE(first, ghost->getSoundHandle());
   EXPECT_TRUE(alxIsPlaying(ghost->getSoundHandle()));
   EXPECT_EQ(0, ghost->getRemainingLoops());
}

TEST_F(AudioEmitterTest, AnEmitterOfAMissionFilePlaysWhereItStands)
{
   writeFileText(mRoot / "missions/emitters.mis",
                 "new SimGroup(MissionGroup) {\n"
                 "   new AudioEmitter(MissionSound) { position = \"4 5 6\"; volume = 0.5;"
                 " fileName = \"sounds/long.wav\"; };\n"
                 "};\n");
   scan();
   // The manager is global, so the test compares with the count found here and does not expect it
   // to start at zero.
   const U32 registered = gAmbientAudioManager.getEmitterCount();
   ASSERT_EQ("1", eval("return exec(\"missions/emitters.mis\");"));
   auto* group = Sim::findObject("MissionGroup");
   ASSERT_TRUE(group);
   mMade.emplace_back(group);
   auto* emitter = dynamic_cast<AudioEmitter*>(Sim::findObject("MissionSound"));
   ASSERT_TRUE(emitter);
   AudioEmitter* ghost = ghostOf(emitter);
   ASSERT_TRUE(ghost);
   const AUDIOHANDLE sound = ghost->getSoundHandle();
   EXPECT_TRUE(alxIsPlaying(sound));
   // One more, not two: the ghost is registered with the manager and the host's emitter is not.
   EXPECT_EQ(registered + 1, gAmbientAudioManager.getEmitterCount());
   Point3F at;
   alxGetSource3f(sound, AL_POSITION, &at.x, &at.y, &at.z);
   EXPECT_EQ(Point3F(4, 5, 6), at);

   // The camera is outside: the full volume.
   F32 scale = 0.0f;
   EXPECT_TRUE(gAmbientAudioManager.getOutsideScale(&scale));
   EXPECT_EQ(1.0f, scale);
   gAmbientAudioManager.update();
   F32 gain = 0.0f;
   alxGetSourcef(sound, AL_GAIN_LINEAR, &gain);
   // The emitter's volume of 0.5 times the outside scale of 1.
   EXPECT_FLOAT_EQ(0.5f, gain);

   // Moved and made quieter on the host, the same sound follows.
   MatrixF moved;
   moved.setPosition(Point3F(-7, 8, 9));
   // The position travels by the transform and the volume by the edit pair; one exchange brings
   // both.
   emitter->setTransform(moved);
   emitter->beforeFieldEdit();
   eval("MissionSound.volume = 0.25;");
   emitter->afterFieldEdit();
   exchange();
   // A new position or volume is applied to the running sound, unlike a new loop setting, which
   // makes another one.
   EXPECT_EQ(sound, ghost->getSoundHandle());
   alxGetSource3f(sound, AL_POSITION, &at.x, &at.y, &at.z);
   EXPECT_EQ(Point3F(-7, 8, 9), at);
   // Read without an update() of the manager in between: the exchange itself has set the gain.
   alxGetSourcef(sound, AL_GAIN_LINEAR, &gain);
   EXPECT_FLOAT_EQ(0.25f, gain);

   // Gone from the mission, the ghost goes and its sound stops.
   eval("MissionGroup.delete();");
   // The ghost is deleted by this exchange, so from here on only the handle is used.
   exchange();
   EXPECT_FALSE(alxIsPlaying(sound));
   EXPECT_EQ(registered, gAmbientAudioManager.getEmitterCount());
}

TEST_F(AudioEmitterTest, AProfileGivesTheFileAndANewLoopSettingRebuildsTheSound)
{
   eval("datablock AudioProfile(EmitterSound) { fileName = \"sounds/long.wav\"; };");
   AudioEmitter* emitter = hostEmitter("Profiled", "profile = EmitterSound; isLooping = false;");
   ASSERT_TRUE(emitter);
   AudioEmitter* ghost = ghostOf(emitter);
   ASSERT_TRUE(ghost);
   const AUDIOHANDLE first = ghost->getSoundHandle();
   EXPECT_TRUE(alxIsPlaying(first));
   // Looping is part of the handle itself, which is why changing it further down must give a
   // different handle.
   EXPECT_FALSE(first & Audio::HandleLoopingBit);

   emitter->beforeFieldEdit();
   eval("Profiled.isLooping = true;");
   emitter->afterFieldEdit();
   exchange();
   const AUDIOHANDLE second = ghost->getSoundHandle();
   EXPECT_NE(first, second);
   EXPECT_TRUE(second & Audio::HandleLoopingBit);
   EXPECT_FALSE(alxIsPlaying(first));

   // Without a file anywhere there is no sound, and the ghost stays.
   eval("datablock AudioProfile(FilelessSound) { preload = false; };");
   // Set up before the ghost is made, because both errors come while it is being added.
   ConsoleCapture capture;
   AudioEmitter* silent = ghostEmitter("Silent", "profile = FilelessSound;");
   ASSERT_TRUE(silent);
   EXPECT_EQ(NULL_AUDIOHANDLE, silent->getSoundHandle());
   EXPECT_EQ((std::vector<std::string>{"AudioEmitter::update: invalid audio filename!",
                                       "AudioEmitter::onAdd: client failed initial update!"}),
             capture.errors());
}

TEST_F(AudioEmitterTest, TheProfilesDescriptionOverridesTheEmittersFields)
{
   eval("datablock AudioDescription(LoopingDescription) { isLooping = true; volume = 0.5; };"
        "datablock AudioProfile(DescribedSound) { fileName = \"sounds/long.wav\";"
        " description = LoopingDescription; };");
   struct Case
   {
      const char* fields;
      bool looping;
   };
   U32 serial = 0;
   // The description loops and the emitter's own field does not, so the looping bit tells which of
   // the two was used.
   for (const Case& c : {Case{"useProfileDescription = true; isLooping = false;", true},
                         Case{"isLooping = false;", false}})
   {
      SCOPED_TRACE(c.fields);
      AudioEmitter* emitter = hostEmitter("Described" + std::to_string(serial++),
                                          std::string("profile = DescribedSound; ") + c.fields);
      ASSERT_TRUE(emitter);
      AudioEmitter* ghost = ghostOf(emitter);
      ASSERT_TRUE(ghost);
      const AUDIOHANDLE sound = ghost->getSoundHandle();
      EXPECT_TRUE(alxIsPlaying(sound));
      EXPECT_EQ(c.looping, (sound & Audio::HandleLoopingBit) != 0);
   }
}

TEST_F(AudioEmitterTest, PowerProfilesAreKeptByName)
{
   eval("datablock AudioProfile(PowerUpSound) { fileName = \"sounds/short.wav\"; };");
   eval("setPowerAudioProfiles(PowerUpSound, MissionGroupThatIsNot);");
   EXPECT_EQ(Sim::findObject("PowerUpSound"), gAmbientAudioManager.getPowerUpProfile());
   // A name that gives no profile leaves null, without spoiling the other argument.
   EXPECT_EQ(nullptr, gAmbientAudioManager.getPowerDownProfile());
   // Each call replaces both profiles: the power-up one set before is gone, as its new name gives
   // none.
   eval("setPowerAudioProfiles(ViewCameraData, PowerUpSound);");
   EXPECT_EQ(nullptr, gAmbientAudioManager.getPowerUpProfile());
   EXPECT_EQ(Sim::findObject("PowerUpSound"), gAmbientAudioManager.getPowerDownProfile());
}

TEST_F(AudioEmitterTest, WithoutAServerConnectionTheManagerLeavesTheScale)
{
   F32 scale = -1.0f;
   EXPECT_TRUE(gAmbientAudioManager.getOutsideScale(&scale));
   EXPECT_EQ(1.0f, scale);
   gAmbientAudioManager.update(); // the camera's scale, whatever a test before left
   ASSERT_EQ(1.0f, gAmbientAudioManager.getCurrentOutsideScale());
   mClient->deleteObject();
   // A value no scale can have, to show that a failed query leaves the output alone.
   scale = -1.0f;
   EXPECT_FALSE(gAmbientAudioManager.getOutsideScale(&scale));
   EXPECT_EQ(-1.0f, scale);
   gAmbientAudioManager.update();
   EXPECT_EQ(1.0f, gAmbientAudioManager.getCurrentOutsideScale());
}

TEST_F(AudioEmitterTest, TheBuildingAroundTheCameraPlaysItsSound)
{
   // The two-room house with an alarm state (tests/fixtures/interior):
   // room 1 has the front door at x = 0, room 2 none.
   ResourceManager->registerExtension(".dif", createInteriorResource);
   std::filesystem::copy_file(interiorFixtures() + "/alarm.dif", mRoot / "missions/house.dif");
   // The building was copied after SetUp's scan, so the resource manager has to look again.
   scan();
   eval("datablock AudioDescription(HouseHum) { isLooping = true; volume = 1; };"
        "datablock AudioProfile(HouseSound) { fileName = \"sounds/long.wav\"; description = HouseHum; };"
        "new InteriorInstance(House) { interiorFile = \"missions/house.dif\"; audioProfile = HouseSound; };");
   mMade.emplace_back(Sim::findObject("House"));
   exchange();
   // The order counts: the outside position comes last, so there is a hum to be stopped by then.
   // In room 1 the outside scale is 5 / 10 = 0.5, leaving a gain of 0.5; room 2 has no way out, so
   // the scale is 0 and the gain 1.
   const struct
   {
      Point3F camera;
      bool inside;
      F32 gain; // 1 - the outside scale
   } cases[] = {
       {Point3F(5, 5, 4), true, 0.5f},   // 5 units from the front door
       {Point3F(15, 5, 4), true, 1.0f},  // room 2
       {Point3F(-30, 5, 4), false, 0.0f},
   };
   // The hum started at the first inside position, kept to check that moving to room 2 does not
   // restart it and that leaving stops it.
   AUDIOHANDLE first = NULL_AUDIOHANDLE;
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.camera.x);
      placeCamera(c.camera, 0.0f);
      gAmbientAudioManager.update();
      const AUDIOHANDLE hum = gAmbientAudioManager.getInteriorSound();
      EXPECT_EQ(c.inside, gAmbientAudioManager.getCurrentInterior() != nullptr);
      EXPECT_EQ(c.inside, alxIsPlaying(hum));
      if (!c.inside)
      {
         EXPECT_FALSE(alxIsPlaying(first));
         continue;
      }
      if (first == NULL_AUDIOHANDLE)
         first = hum;
      EXPECT_EQ(first, hum); // the same building keeps its sound
      F32 gain = -1.0f;
      alxGetSourcef(hum, AL_GAIN_LINEAR, &gain);
      EXPECT_NEAR(c.gain, gain, 1e-4f);
   }

   // Back inside, the alarm going on stops the hum with the power-down
   // sound; going off plays the power-up sound.
   eval("datablock AudioDescription(Blip) { volume = 1; };"
        "datablock AudioProfile(PowerUp) { fileName = \"sounds/long.wav\"; description = Blip; };"
        "datablock AudioProfile(PowerDown) { fileName = \"sounds/long.wav\"; description = Blip; };"
        "setPowerAudioProfiles(PowerUp, PowerDown);");
   placeCamera(Point3F(15, 5, 4), 0.0f);
   gAmbientAudioManager.update();
   // Read again because the earlier hum ended when the camera left; this is a new sound.
   const AUDIOHANDLE hum = gAmbientAudioManager.getInteriorSound();
   ASSERT_TRUE(alxIsPlaying(hum));
   // Entering a building is no power change, so no transition sound plays although the profiles
   // are set.
   EXPECT_EQ(NULL_AUDIOHANDLE, gAmbientAudioManager.getTransitionSound());
   // The alarm is set on the host. It takes the exchange to reach the ghost and then an update()
   // for the manager to act on it.
   eval("House.setAlarmMode(\"On\");");
   exchange();
   gAmbientAudioManager.update();
   EXPECT_FALSE(alxIsPlaying(hum));
   EXPECT_EQ(NULL_AUDIOHANDLE, gAmbientAudioManager.getInteriorSound());
   const AUDIOHANDLE down = gAmbientAudioManager.getTransitionSound();
   EXPECT_TRUE(alxIsPlaying(down));
   eval("House.setAlarmMode(\"Off\");");
   exchange();
   gAmbientAudioManager.update();
   const AUDIOHANDLE up = gAmbientAudioManager.getTransitionSound();
   // Both profiles use the same file, so only the handles tell the power-up sound from the
   // power-down one.
   EXPECT_NE(down, up);
   EXPECT_TRUE(alxIsPlaying(up));
   // Stops the transition sound as well as the hum.
   gAmbientAudioManager.stopInteriorAudio();
   EXPECT_FALSE(alxIsPlaying(up));
   // The manager outlives the test, so its profiles are emptied for the tests that follow.
   eval("setPowerAudioProfiles(0, 0);");
}
} // namespace
