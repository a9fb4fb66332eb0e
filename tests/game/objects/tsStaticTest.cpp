// Static shapes: fixture shapes (tests/fixtures/game/statics/makeStatics.py)
// placed through scripts pair their collision and line-of-sight details,
// answer ray casts through the line-of-sight ones, build polygons and hull
// convexes from the collision ones, and travel as the update the Python bit
// writer lays out.
#include "../shapeDataRoot.h"
#include "collision/concretePolyList.h"
#include "collision/convex.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "game/objects/tsStatic.h"
#include "shapes/tsShape.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

std::vector<S32> list(const Vector<S32>& values)
{
   return std::vector<S32>(values.begin(), values.end());
}

class TSStaticTest : public testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      data.start({kStatics + "staticPair.dts", kStatics + "staticLone.dts"});
   }
   static void TearDownTestSuite() { data.stop(); }
   void TearDown() override { made.clear(); }

   // A static shape made by script text; null when it was not added.
   TSStatic* place(const std::string& fields) { return made.place<TSStatic>("TSStatic", fields); }
   TSStatic* placeShape(const char* file, const char* position = "0 0 0")
   {
      return place(std::string("shapeName = \"common/shapes/") + file + "\"; position = \"" +
                   position + "\";");
   }

   static ShapeDataRoot data;
   PlacedObjects made;
};
ShapeDataRoot TSStaticTest::data;

TEST_F(TSStaticTest, CollisionDetailsPairWithTheirLineOfSightPartnerOrThemselves)
{
   TSStatic* pair = placeShape("staticPair.dts");
   ASSERT_TRUE(pair);
   EXPECT_EQ(std::vector<S32>{1}, list(pair->getCollisionDetails()));
   EXPECT_EQ(std::vector<S32>{2}, list(pair->getLOSDetails())); // "LOS-10" for "Collision-1"
   TSStatic* lone = placeShape("staticLone.dts");
   ASSERT_TRUE(lone);
   EXPECT_EQ(std::vector<S32>{1}, list(lone->getCollisionDetails()));
   EXPECT_EQ((std::vector<S32>{1, 2}), list(lone->getLOSDetails())); // itself, then "LOS-5"
   // Every static shape goes to every client.
   EXPECT_TRUE(pair->getNetFlags() & NetObject::Ghostable);
   EXPECT_TRUE(pair->getNetFlags() & NetObject::ScopeAlways);
   EXPECT_EQ(StaticObjectType | StaticTSObjectType | StaticRenderedObjectType | 0x10000000u,
             pair->getType());
}

TEST_F(TSStaticTest, RaysHitTheLineOfSightDetailsNearestFirst)
{
   TSStatic* pair = placeShape("staticPair.dts");
   TSStatic* lone = placeShape("staticLone.dts");
   ASSERT_TRUE(pair && lone);
   const struct
   {
      TSStatic* object;
      F32 y;
      bool hit;
      F32 t; // the 4-unit sight cube's face at x = -2 is t 0.3, the hull's at -1 is 0.4
   } rays[] = {
       {pair, 0.0f, true, 0.3f},  // LOS-10, not the hull
       {lone, 0.0f, true, 0.4f},  // the hull stands in for its missing partner
       {lone, 10.0f, true, 0.3f}, // the lone LOS-5, 10 units along y
       {pair, 10.0f, false, 0.0f},
   };
   for (const auto& ray : rays)
   {
      SCOPED_TRACE(ray.y);
      RayInfo info;
      const bool hit =
          ray.object->castRay(Point3F(-5.0f, ray.y, 0.0f), Point3F(5.0f, ray.y, 0.0f), &info);
      ASSERT_EQ(ray.hit, hit);
      if (!hit)
         continue;
      EXPECT_NEAR(ray.t, info.t, 1e-5f);
      EXPECT_EQ(ray.object, info.object);
   }
}

TEST_F(TSStaticTest, PolygonsAndHullsComeFromTheCollisionDetailOnly)
{
   TSStatic* pair = placeShape("staticPair.dts", "10 0 0");
   ASSERT_TRUE(pair);
   ConcretePolyList polys;
   EXPECT_TRUE(pair->buildPolyList(&polys, pair->getWorldBox(), SphereF()));
   EXPECT_EQ(12u, polys.mPolyList.size());
   for (const Point3F& p : polys.mVertexList)
   {
      EXPECT_NEAR(10.0f, p.x, 1.0f + 1e-5f);
      EXPECT_LE(std::fabs(p.y), 1.0f + 1e-5f); // the 2-unit hull, in world space
   }

   Convex query;
   pair->collectConvexes(Box3F(8, -1, -1, 9.5f, 1, 1), &query);
   std::vector<Convex*> found;
   for (WorkingListEntry* e = query.getWorkingList()->wLink.next; e != query.getWorkingList();
        e = e->wLink.next)
      found.push_back(e->mConvex);
   ASSERT_EQ(1u, found.size());
   EXPECT_EQ(TSStaticConvex::Type, found[0]->getType());
   // The hull's support point, then its features around that corner.
   EXPECT_EQ(Point3F(1, 1, 1), found[0]->support(Point3F(1, 2, 3)));
   ConvexFeature feature;
   found[0]->getFeatures(pair->getTransform(), Point3F(1, 2, 3), &feature);
   EXPECT_EQ(pair, feature.object);
   EXPECT_EQ(7u, feature.mVertexList.size());
   EXPECT_EQ(6u, feature.mFaceList.size());
   for (const Point3F& p : feature.mVertexList)
      EXPECT_NEAR(10.0f, p.x, 1.0f + 1e-5f);
   // Asked again, the hull already on the list is not added twice.
   pair->collectConvexes(Box3F(8, -1, -1, 9.5f, 1, 1), &query);
   size_t again = 0;
   for (WorkingListEntry* e = query.getWorkingList()->wLink.next; e != query.getWorkingList();
        e = e->wLink.next)
      ++again;
   EXPECT_EQ(1u, again);
   // A box that misses the object gives nothing.
   Convex far;
   pair->collectConvexes(Box3F(50, 50, 50, 51, 51, 51), &far);
   EXPECT_EQ(far.getWorkingList(), far.getWorkingList()->wLink.next);
}

TEST_F(TSStaticTest, AShapeThatCannotBeShownIsNotAdded)
{
   ConsoleCapture capture;
   EXPECT_FALSE(place(""));
   EXPECT_FALSE(place("shapeName = \"common/shapes/none.dts\";"));
   std::vector<std::string> errors;
   for (const auto& line : capture.all())
      if (line.second.rfind("TSStatic::", 0) == 0)
         errors.push_back(line.second);
   EXPECT_EQ((std::vector<std::string>{"TSStatic::onAdd: no shape name!",
                                       "TSStatic::onAdd: unable to load shape: common/shapes/none.dts"}),
             errors);
}

// A client's copy, which writes the light list it holds.
struct GhostStatic : TSStatic
{
   GhostStatic() { mNetFlags |= IsGhost; }
};

TEST_F(TSStaticTest, TheUpdateIsTheGoldenAndReadsBack)
{
   const std::vector<U8> golden = readFileBytes(kStatics + "tsStaticUpdate.bin");
   ASSERT_FALSE(golden.empty());
   std::vector<U8> in(golden);
   in.resize(in.size() + 8, 0);
   BitStream read(in.data(), S32(in.size()));
   GhostStatic received;
   received.unpackUpdate(nullptr, &read);
   EXPECT_FALSE(read.hasError());
   Point3F position;
   received.getTransform().getColumn(3, position);
   EXPECT_EQ(Point3F(10, 20, 3), position);
   EXPECT_EQ(Point3F(1, 2, 3), received.getScale());
   EXPECT_STREQ("{}", received.mShapeName);
   EXPECT_EQ((std::vector<S32>{5, 4095}), list(received.getLightIds()));

   U8 out[256] = {};
   BitStream write(out, sizeof(out));
   received.packUpdate(nullptr, TSStatic::LightingMask, &write);
   ASSERT_EQ(golden.size(), size_t((write.getCurPos() + 7) / 8));
   EXPECT_EQ(golden, std::vector<U8>(out, out + golden.size()));

   // Without the lighting bit the block stays out.
   U8 plain[256] = {};
   BitStream shorter(plain, sizeof(plain));
   received.packUpdate(nullptr, 0, &shorter);
   EXPECT_EQ(16 * 32 + 3 * 32 + 1 + 8 + 2 * 8 + 1, shorter.getCurPos());
}

TEST_F(TSStaticTest, TheLightingFieldsTravelToTheClient)
{
   TSStatic* sent = place("shapeName = \"common/shapes/staticPair.dts\"; receiveSunLight = 0;"
                          " useCustomAmbientLighting = 1; customAmbientLighting = \"1 0 1 1\";"
                          " receiveLMLighting = 0;");
   ASSERT_TRUE(sent);
   U8 out[256] = {};
   BitStream write(out, sizeof(out));
   sent->packUpdate(nullptr, TSStatic::LightingMask, &write);
   BitStream read(out, sizeof(out));
   GhostStatic received;
   received.unpackUpdate(nullptr, &read);
   EXPECT_EQ(write.getCurPos(), read.getCurPos());
   U8 again[256] = {};
   BitStream rewrite(again, sizeof(again));
   received.packUpdate(nullptr, TSStatic::LightingMask, &rewrite);
   EXPECT_EQ(std::vector<U8>(out, out + 128), std::vector<U8>(again, again + 128));
   const auto field = [&](const char* name)
   { return std::string(received.getDataField(StringTable::insert(name), nullptr)); };
   EXPECT_EQ("0", field("receiveSunLight"));
   EXPECT_EQ("1", field("useCustomAmbientLighting"));
   EXPECT_EQ("1 0 1 1", field("customAmbientLighting"));
   EXPECT_EQ("0", field("receiveLMLighting"));
   EXPECT_STREQ("common/shapes/staticPair.dts", received.mShapeName);
}

TEST_F(TSStaticTest, EditingAFieldResendsEverything)
{
   TSStatic* pair = placeShape("staticPair.dts");
   ASSERT_TRUE(pair);
   pair->clearMaskBits(0xFFFFFFFF);
   pair->afterFieldEdit();
   EXPECT_EQ(0xFFFFFFFFu, pair->getDirtyMask());
}

} // namespace
