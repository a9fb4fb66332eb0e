// Decal projectors and the decal script functions over a ground box that
// stands in both containers: the host's drop ray along the projector's +z,
// the client's owned decal following a move and leaving with the
// projector, the error of a drop over nothing, a datablock that is no
// DecalData, the update cut short, and the two script functions.
#include "../gameViewTestSupport.h"
#include "../../core/consoleCapture.h"
#include "../../fileTestSupport.h"
#include "core/bitStream.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "gfx/bitmap/gBitmap.h"
#include "lighting/lxDecalProjector.h"
#include "sim/decalManager.h"
#include "sim/net/netConnection.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

// Ground for the drops: a terrain box, on the host side (ghost false) or
// the client side.
class DropGround : public ViewProbeBox
{
public:
   typedef ViewProbeBox Parent;
   DECLARE_CONOBJECT(DropGround);
   DropGround() { mTypeMask |= TerrainObjectType; }
   void setHost() { mNetFlags &= ~U32(IsGhost); }
};
IMPLEMENT_CONOBJECT(DropGround);

namespace
{
class GhostProjector : public lxDecalProjector
{
public:
   GhostProjector() { mNetFlags |= IsGhost; }
};

class DecalProjectorTest : public GameViewTest
{
protected:
   void SetUp() override
   {
      GameViewTest::SetUp();
      mSavedDecals = gDecalManager;
      mManager = new DecalManager;
      ASSERT_TRUE(mManager->registerObject());
      gDecalManager = mManager;
      for (bool host : {true, false})
      {
         auto* ground = new DropGround;
         if (host)
            ground->setHost();
         ground->place(Point3F(0, 0, 0), 5.0f);
         ASSERT_TRUE(ground->registerObject());
         mMade.emplace_back(ground);
      }
      mRoot = std::make_unique<TempDir>();
      mCwd = std::make_unique<WorkingDirectory>(mRoot->path());
      std::filesystem::create_directories(mRoot->path() + "/common");
      GBitmap bitmap(4, 4, false, GFXFormatR8G8B8A8);
      std::memset(bitmap.getWritableBits(), 255, 4 * 4 * 4);
      FileStream stream;
      ASSERT_TRUE(stream.open((mRoot->path() + "/common/mark.png").c_str(), FileStream::Write));
      ASSERT_TRUE(bitmap.writePNG(stream));
      stream.close();
      ResManager::create();
      ResManager::get()->registerExtension(".png", constructBitmapPNG);
      const char* mods[] = {"common"};
      ResManager::get()->setModPaths(1, mods);
      eval("datablock DecalData(ProjectedMark) { textureName = \"common/mark\"; };");
      mMade.emplace_back(Sim::findObject("ProjectedMark"));
      ASSERT_TRUE(Sim::findObject("ProjectedMark"));
   }
   void TearDown() override
   {
      GameViewTest::TearDown();
      gDecalManager = mSavedDecals;
      mManager->deleteObject();
      ResManager::destroy();
      mCwd.reset();
      mRoot.reset();
   }
   // The decals the manager keeps for owner, as their centres.
   std::vector<Point3F> decalsOf(const SimObject* owner) const
   {
      std::vector<Point3F> centres;
      for (const DecalInstance* decal : mManager->getDecals())
         if (decal->owner == owner)
            centres.push_back((decal->point[0] + decal->point[1] + decal->point[2] + decal->point[3]) *
                              0.25f);
      return centres;
   }
   lxDecalProjector* ghostOf(const char* name)
   {
      exchange();
      auto* object = dynamic_cast<NetObject*>(Sim::findObject(name));
      return object ? dynamic_cast<lxDecalProjector*>(mClient->resolveGhost(mHost->getGhostIndex(object)))
                    : nullptr;
   }

   DecalManager* mManager = nullptr;
   DecalManager* mSavedDecals = nullptr;
   std::unique_ptr<TempDir> mRoot;
   std::unique_ptr<WorkingDirectory> mCwd;
};

void expectNearPoint(const Point3F& want, const Point3F& got, const char* what)
{
   for (U32 i = 0; i < 3; ++i)
      EXPECT_NEAR(want[i], got[i], 1e-3f) << what << " component " << i;
}

// Turned over (its +z pointing down) 10 units above the ground's top at 5.
TEST_F(DecalProjectorTest, DropsOnTheGroundAndTheDecalFollowsAMove)
{
   eval("new lxDecalProjector(Projector) { dataBlock = ProjectedMark; position = \"1 2 15\";"
        " rotation = \"1 0 0 180\"; };");
   mMade.emplace_back(Sim::findObject("Projector"));
   auto* host = dynamic_cast<lxDecalProjector*>(Sim::findObject("Projector"));
   ASSERT_TRUE(host);
   lxDecalProjector* ghost = ghostOf("Projector");
   ASSERT_TRUE(ghost);
   EXPECT_TRUE(host->isDropped());
   expectNearPoint(Point3F(1, 2, 5), host->getDropPoint(), "host's drop point");
   EXPECT_TRUE(ghost->isDropped());
   expectNearPoint(Point3F(0, 0, 1), ghost->getDropNormal(), "ghost's normal");
   std::vector<Point3F> decals = decalsOf(ghost);
   ASSERT_EQ(1u, decals.size());
   expectNearPoint(Point3F(1, 2, 5.008f), decals[0], "decal");

   eval("Projector.setPosition(\"-3 0 15\");");
   ASSERT_EQ(ghost, ghostOf("Projector"));
   decals = decalsOf(ghost);
   ASSERT_EQ(1u, decals.size()) << "the old decal leaves";
   expectNearPoint(Point3F(-3, 0, 5.008f), decals[0], "moved decal");

   // Off the ground: the host reports it, the client's decal goes.
   ConsoleCapture console;
   eval("Projector.setPosition(\"50 0 15\");");
   ghostOf("Projector");
   EXPECT_FALSE(host->isDropped());
   EXPECT_TRUE(decalsOf(ghost).empty());
   ASSERT_FALSE(console.errors().empty());
   EXPECT_EQ("Error in _lxDropDecal: no drop object found.", console.errors().back());

   // Deleting the projector takes the client's decal along.
   eval("Projector.setPosition(\"0 0 15\");");
   ghostOf("Projector");
   ASSERT_EQ(1u, decalsOf(ghost).size());
   SimObjectPtr<SimObject> ghostAlive(ghost);
   host->deleteObject();
   exchange();
   EXPECT_FALSE(ghostAlive);
   EXPECT_TRUE(mManager->getDecals().empty());
}

TEST_F(DecalProjectorTest, UpRightOrOverNothingOrWithoutDecalDataNoDecal)
{
   eval("datablock fxLightData(NotAMark) { LightOn = 1; };");
   mMade.emplace_back(Sim::findObject("NotAMark"));
   ConsoleCapture console;
   // Its +z points up, away from the ground; the other is over nothing; the
   // last drops but has no DecalData.
   eval("new lxDecalProjector(Upright) { dataBlock = ProjectedMark; position = \"0 0 15\"; };"
        "new lxDecalProjector(Beside) { dataBlock = ProjectedMark; position = \"40 0 15\";"
        " rotation = \"1 0 0 180\"; };"
        "new lxDecalProjector(Unmarked) { dataBlock = NotAMark; position = \"0 0 15\";"
        " rotation = \"1 0 0 180\"; };");
   for (const char* name : {"Upright", "Beside", "Unmarked"})
      mMade.emplace_back(Sim::findObject(name));
   lxDecalProjector* unmarked = ghostOf("Unmarked");
   ASSERT_TRUE(unmarked && ghostOf("Upright") && ghostOf("Beside"));
   EXPECT_EQ(2u, console.errors().size());
   EXPECT_FALSE(ghostOf("Upright")->isDropped());
   EXPECT_TRUE(unmarked->isDropped()) << "the drop point still travels";
   EXPECT_FALSE(unmarked->getDecalData());
   EXPECT_TRUE(mManager->getDecals().empty());
}

// Upright below the ground: its ray goes up and meets the ground's bottom.
TEST_F(DecalProjectorTest, UpdateTravelsAsTheGoldenAndCutShortIsAnError)
{
   std::ifstream file(std::string(THAUM_FIXTURES) + "/game/fx/projectorUpdate.bin", std::ios::binary);
   std::vector<U8> golden((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
   ASSERT_EQ(49u, golden.size());
   eval("new lxDecalProjector(Sent) { dataBlock = ProjectedMark; position = \"1 2 -15\"; };");
   mMade.emplace_back(Sim::findObject("Sent"));
   auto* host = dynamic_cast<lxDecalProjector*>(Sim::findObject("Sent"));
   ASSERT_TRUE(host);
   U8 out[256] = {};
   BitStream write(out, sizeof(out));
   host->packUpdate(nullptr, 0, &write);
   const U32 bits = U32(write.getCurPos());
   std::vector<U8> sent(out, out + (bits + 7) / 8);
   if (bits % 8)
      sent.back() &= U8((1u << (bits % 8)) - 1);
   EXPECT_EQ(golden, sent);

   for (S32 cut : {1, 10, S32(golden.size()) - 1})
   {
      NetConnection::clearPacketError();
      BitStream read(golden.data(), cut);
      GhostProjector ghost;
      ghost.unpackUpdate(nullptr, &read);
      EXPECT_STRNE("", NetConnection::getPacketError()) << cut;
      EXPECT_FALSE(ghost.isDropped()) << cut;
   }
   NetConnection::clearPacketError();
   golden.push_back(0);
   BitStream whole(golden.data(), S32(golden.size()));
   GhostProjector ghost;
   ghost.unpackUpdate(nullptr, &whole);
   EXPECT_STREQ("", NetConnection::getPacketError());
   EXPECT_TRUE(ghost.isDropped());
   expectNearPoint(Point3F(1, 2, -5), ghost.getDropPoint(), "drop point");
   expectNearPoint(Point3F(0, 0, -1), ghost.getDropNormal(), "drop normal");
   // Without a DecalData of its own the ghost shows no decal.
   EXPECT_TRUE(decalsOf(&ghost).empty());
}

TEST_F(DecalProjectorTest, ScriptFunctionsPlaceDecals)
{
   ConsoleCapture console;
   // Dropped straight down onto the ground with its normal.
   eval("_lxDropDecal(\"2 3 20\", \"1 0 0\", \"1 0 0\", \"1 1 1\", ProjectedMark);");
   ASSERT_EQ(1u, decalsOf(nullptr).size());
   expectNearPoint(Point3F(2, 3, 5.008f), decalsOf(nullptr)[0], "dropped");
   // Over nothing, and below the ground's reach: the error, no decal.
   eval("_lxDropDecal(\"50 0 20\", \"1 0 0\", \"0 0 1\", \"1 1 1\", ProjectedMark);");
   eval("_lxDropDecal(\"0 0 150\", \"1 0 0\", \"0 0 1\", \"1 1 1\", ProjectedMark);");
   EXPECT_EQ(2u, console.errors().size());
   EXPECT_EQ(1u, mManager->getDecals().size());
   // Created where it is told, the missing vectors from their defaults.
   eval("_lxCreateDecal(\"7 8 9\", \"\", \"\", \"\", ProjectedMark);");
   ASSERT_EQ(2u, decalsOf(nullptr).size());
   expectNearPoint(Point3F(7, 8, 9.008f), decalsOf(nullptr)[1], "created");
   // Not a decal datablock: nothing.
   eval("_lxCreateDecal(\"7 8 9\", \"\", \"\", \"\", Nothing);"
        "_lxDropDecal(\"2 3 20\", \"\", \"\", \"\", Nothing);");
   EXPECT_EQ(2u, mManager->getDecals().size());
   EXPECT_EQ(2u, console.errors().size());
}
} // namespace
