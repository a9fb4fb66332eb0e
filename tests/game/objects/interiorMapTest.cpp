// Brush-built interiors over a local connection pair, on ".map" files
// written by the test: the updates against
// tests/fixtures/game/makeInteriorMapBits.py, the ghost's checks of the file
// a host names, the object box (geometry scale, bad brushes), collision
// convexes (portals and triggers never collide) and ray casts.
#include "../../core/consoleCapture.h"
#include "../../fileTestSupport.h"
#include "../gameViewTestSupport.h"

#include "collision/concretePolyList.h"
#include "collision/convexBrush.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "gfx/bitmap/gBitmap.h"
#include "interior/interiorMap.h"
#include "interior/interiorMapRes.h"
#include "sim/container.h"

#include <filesystem>
#include <fstream>

namespace
{
// A ghost made without a connection's ghosting.
class GhostInteriorMap : public InteriorMap
{
public:
   // Set in the constructor, so the flag is already there when registerObject runs or an update is
   // unpacked by hand.
   GhostInteriorMap() { mNetFlags |= IsGhost; }
};

// One face of the box lo..hi on axis (0 x, 1 y, 2 z) with the outward
// normal's sign: three points ordered so that their plane faces out.
std::string mapFace(int axis, int sign, const Point3F& lo, const Point3F& hi)
{
   // c becomes one point of the face's plane: lo with the coordinate on the axis taken from hi or
   // lo. For the +x face of the box (0,0,0)..(2,2,2) it is (2,0,0). The indexing needs x, y and z
   // to lie one after the other in Point3F.
   F32 c[3] = {lo.x, lo.y, lo.z};
   c[axis] = sign > 0 ? (&hi.x)[axis] : (&lo.x)[axis];
   // The other two axes in cyclic order, so that unit a cross unit b is the unit vector of axis.
   const int a = (axis + 1) % 3, b = (axis + 2) % 3;
   F32 t1[3] = {0, 0, 0}, t2[3] = {0, 0, 0};
   // t1 cross t2 is the outward normal. For +x they are (0,1,0) and (0,0,1), whose cross product
   // is (1,0,0); swapping them gives (-1,0,0) for the opposite face. Without the swap, the faces
   // on the low side would point into the box.
   if (sign > 0)
      t1[a] = 1, t2[b] = 1;
   else
      t1[b] = 1, t2[a] = 1;
   // std::to_string writes plain decimals with no exponent, and the space after the bracket
   // separates one point from the next.
   auto point = [](F32 x, F32 y, F32 z)
   { return "( " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + " ) "; };
   // The corner c has to be the middle point, since the plane's direction follows from the order
   // of the three. The faces share the same texture axes, U along +x and V along -y, so the tests
   // of texGens may look at any of them.
   return point(c[0] + t1[0], c[1] + t1[1], c[2] + t1[2]) + point(c[0], c[1], c[2]) +
          point(c[0] + t2[0], c[1] + t2[1], c[2] + t2[2]) +
          "stone [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1\n";
}

// lo must be below hi on each axis, or the outward planes enclose nothing.
std::string mapBrush(const Point3F& lo, const Point3F& hi)
{
   std::string out = "{\n";
   for (int axis = 0; axis < 3; ++axis)
      for (int sign : {1, -1})
         out += mapFace(axis, sign, lo, hi);
   return out + "}\n";
}

// A brush whose every face is given by three points on one line.
std::string badBrush()
{
   std::string out = "{\n";
   // (1,1,1) cross (2,2,2) is zero, so these points give no normal. The number of faces is that of
   // a good box, which leaves the planes as the only thing wrong.
   for (int i = 0; i < 6; ++i)
      out += "( 0 0 0 ) ( 1 1 1 ) ( 2 2 2 ) stone [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1\n";
   return out + "}\n";
}

// extra holds further keys of the entity, each a complete line with its own newline; they are
// written ahead of the brushes. An empty body makes an entity without brushes.
std::string entity(const char* classname, const std::string& body, const char* extra = "")
{
   return std::string("{\n\"classname\" \"") + classname + "\"\n" + extra + body + "}\n";
}

std::vector<U8> mapBits(const char* name)
{
   return readFileBytes(std::string(THAUM_FIXTURES) + "/game/" + name);
}

std::vector<U8> packMap(InteriorMap& object, U32 mask)
{
   // Zeroed, so that the unused bits of the last byte compare equal to the fixture's padding.
   U8 out[512] = {};
   BitStream stream(out, sizeof(out));
   object.packUpdate(nullptr, mask, &stream);
   // getCurPos counts bits, and the division rounds up to whole bytes: 13 bits give (13 + 7) / 8 =
   // 2 bytes.
   return std::vector<U8>(out, out + (stream.getCurPos() + 7) / 8);
}

class InteriorMapTest : public GameViewTest
{
protected:
   void SetUp() override
   {
      GameViewTest::SetUp();
      std::filesystem::create_directories(mRoot / "common/maps");
      // The resource manager needs a constructor for each extension used here: the maps themselves
      // and the pictures that texture them.
      mRoot.open({{".map", constructInteriorMAP}, {".png", constructBitmapPNG}});
   }
   void TearDown() override
   {
      // The reverse order of SetUp: the base fixture goes down while the data root is still open.
      GameViewTest::TearDown();
      mRoot.close();
   }
   std::string writeMap(const char* name, const std::string& text)
   {
      const std::string file = std::string("common/maps/") + name;
      // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
      // file before the resource manager hears of it.
      std::ofstream(mRoot / file) << text;
      // Known to the resource manager as a file written at run time is.
      ResourceManager->addWrittenFile(file.c_str());
      return file;
   }
   InteriorMap* place(const std::string& file, const char* position)
   {
      eval("$placed = new InteriorMap() { File = \"" + file + "\"; position = \"" + position +
           "\"; };");
      // The script leaves the new object's id in $placed. When the add was refused the lookup
      // finds nothing, and the cast passes the null on, so callers test the result for null.
      auto* object = dynamic_cast<InteriorMap*>(Sim::findObject(Con::getVariable("placed")));
      if (object)
         mMade.emplace_back(object);
      return object;
   }
   // A ghost added as the ghosting adds one; the packet error when refused.
   std::string addGhost(const std::string& file, bool* added)
   {
      // An error left by an earlier call would otherwise be taken for this ghost's.
      NetConnection::clearPacketError();
      auto* ghost = new GhostInteriorMap;
      // The name has to be set before registerObject, because the add is what checks and loads the
      // file.
      ghost->mFileName = StringTable::insert(file.c_str());
      ConsoleCapture quiet;
      *added = ghost->registerObject();
      // Copied into a string before the clearing on the next line.
      std::string error = NetConnection::getPacketError();
      NetConnection::clearPacketError();
      // A registered object has to leave through deleteObject, which also unregisters it. A
      // refused one was never registered, so plain delete is enough.
      if (*added)
         ghost->deleteObject();
      else
         delete ghost;
      return error;
   }

   TestDataRoot mRoot;
};

TEST_F(InteriorMapTest, TheUpdatesAreTheGoldenAndReadBack)
{
   GhostInteriorMap ghost;
   std::vector<U8> bytes = mapBits("interiorMapInitial.bin");
   // Eight zero bytes give the stream room past the last packed bit.
   bytes.resize(bytes.size() + 8);
   BitStream in(bytes.data(), U32(bytes.size()));
   ghost.unpackUpdate(nullptr, &in);
   EXPECT_FALSE(in.hasError());
   EXPECT_STREQ("Z[$]", ghost.mFileName);
   EXPECT_EQ(Point3F(10, 20, 3), ghost.getPosition());
   EXPECT_EQ(Point3F(1, 2, 3), ghost.getScale());
   // Packing what was just read must give the same bytes again, so a field read wrongly or written
   // in another order shows up here even if the checks above miss it.
   EXPECT_EQ(mapBits("interiorMapInitial.bin"),
             packMap(ghost, InteriorMap::MoveMask | InteriorMap::ValueMask));
   EXPECT_EQ(mapBits("interiorMapValue.bin"), packMap(ghost, InteriorMap::ValueMask));
}

TEST_F(InteriorMapTest, AGhostFollowsItsHostAndChecksTheFileName)
{
   const std::string file =
       writeMap("hut.map", entity("worldspawn", mapBrush(Point3F(-2, -2, 0), Point3F(2, 2, 4))));
   InteriorMap* server = place(file, "30 40 5");
   ASSERT_TRUE(server);
   EXPECT_EQ(StaticObjectType | InteriorMapObjectType | StaticRenderedObjectType,
             server->getType());
   exchange();
   // The index is negative while the object has no ghost on this connection, so the assertion
   // guards the lookup on the client side.
   const S32 index = mHost->getGhostIndex(server);
   ASSERT_GE(index, 0);
   auto* ghost = dynamic_cast<InteriorMap*>(mClient->resolveGhost(index));
   ASSERT_TRUE(ghost);
   EXPECT_TRUE(ghost->isLoaded());
   EXPECT_STREQ(file.c_str(), ghost->mFileName);
   EXPECT_EQ(Point3F(30, 40, 5), ghost->getPosition());
   EXPECT_EQ(server->getWorldBox().minExtents, ghost->getWorldBox().minExtents);
   EXPECT_EQ(server->getWorldBox().maxExtents, ghost->getWorldBox().maxExtents);
   // Moved by a field edit: the ghost follows.
   server->beforeFieldEdit();
   // Done between beforeFieldEdit and afterFieldEdit as an editor would do it; the ghost is looked
   // at only after the next exchange has carried the update.
   eval(std::string(server->getIdString()) + ".position = \"1 2 3\";");
   server->afterFieldEdit();
   exchange();
   EXPECT_EQ(Point3F(1, 2, 3), ghost->getPosition());

   // File names a host may not make a client open.
   const struct
   {
      // The first name is the control. The second leads to the same existing file through "..", so
      // its refusal is due to the form of the path and not to a missing file.
      std::string name;
      bool allowed;
   } names[] = {{file, true},
                {"common/maps/../maps/hut.map", false},
                {"../hut.map", false},
                {"/etc/hut.map", false},
                {"common/maps/hut.dif", false}};
   for (const auto& entry : names)
   {
      bool added = false;
      const std::string error = addGhost(entry.name, &added);
      EXPECT_EQ(entry.allowed, added) << entry.name;
      // A refusal must come with a packet error, and an accepted name must leave none.
      EXPECT_EQ(entry.allowed, error.empty()) << entry.name << ": " << error;
   }
}

TEST_F(InteriorMapTest, AMissingOrEmptyFileRefusesTheAdd)
{
   // This file exists and parses as an entity but holds no brush; it has to fail with the same
   // message as a file that isn't there.
   const std::string empty = writeMap("empty.map", entity("worldspawn", ""));
   for (const std::string& file : {std::string("common/maps/none.map"), empty})
   {
      ConsoleCapture capture;
      EXPECT_EQ(nullptr, place(file, "0 0 0")) << file;
      EXPECT_TRUE(std::find(capture.errors().begin(), capture.errors().end(),
                            "Unable to load interior: " + file) != capture.errors().end())
          << file;
   }
}

TEST_F(InteriorMapTest, TheGeometryScaleDividesTheBoxAndScalesTheTextureAxes)
{
   const struct
   {
      const char* scale;
      // half is 8 divided by the scale: 8 / 2 = 4 and 8 / 0.5 = 16. The texture axis goes the
      // other way and is multiplied by it.
      F32 half;
      F32 uAxis;
   } cases[] = {{"1", 8.0f, 1.0f / 16}, {"2", 4.0f, 2.0f / 16}, {"0.5", 16.0f, 0.5f / 16}};
   // Each scale gets a file of its own, because objects on one file share the loaded brushes and
   // their scaling.
   int n = 0;
   for (const auto& c : cases)
   {
      const std::string name = "scaled" + std::to_string(n++) + ".map";
      const std::string keys = std::string("\"geometry_scale\" \"") + c.scale + "\"\n";
      const std::string file = writeMap(
          name.c_str(),
          entity("worldspawn", mapBrush(Point3F(-8, -8, -8), Point3F(8, 8, 8)), keys.c_str()));
      // Two objects on one file: the second finds the scaling done.
      InteriorMap* first = place(file, "0 0 0");
      InteriorMap* second = place(file, "100 0 0");
      ASSERT_TRUE(first && second) << c.scale;
      for (InteriorMap* object : {first, second})
      {
         // Scaling once per object instead of once per file would show here: with scale 2 the
         // second division would leave a half size of 2, not 4.
         EXPECT_EQ(Point3F(-c.half, -c.half, -c.half), object->getObjBox().minExtents) << c.scale;
         EXPECT_EQ(Point3F(c.half, c.half, c.half), object->getObjBox().maxExtents) << c.scale;
      }
      // No texture was found: the U axis (1 0 0) is divided by 16, then
      // multiplied by the scale.
      const ConvexBrush& brush = *first->getResource()->mBrushes[0].brush;
      EXPECT_FLOAT_EQ(c.uAxis, brush.mTexInfos[0].texGens[0][0]) << c.scale;
      // The size stands at 16 for all three scales; only the axes take the scale.
      EXPECT_EQ(16.0f, brush.mTexInfos[0].texSize[0]);
   }
}

TEST_F(InteriorMapTest, ATextureBesideTheFileGivesItsSize)
{
   // "stone" beside the file is 32 by 8: U is divided by 32, V by 8.
   commandOutput("convert -size 32x8 xc:red '" + (mRoot / "common/maps/stone.png") + "'");
   // The picture was written by an outside program, so it has to be made known before the map that
   // looks for it is loaded.
   ResourceManager->addWrittenFile("common/maps/stone.png");
   const std::string file =
       writeMap("textured.map", entity("worldspawn", mapBrush(Point3F(0, 0, 0), Point3F(2, 2, 2))));
   InteriorMap* object = place(file, "0 0 0");
   ASSERT_TRUE(object);
   // Without a texture the size would be 16 by 16, as in the scale test, and the divisions below
   // would differ.
   ASSERT_NE(nullptr, object->getMaterialTexture(0));
   const BrushTexInfo& info = object->getResource()->mBrushes[0].brush->mTexInfos[0];
   EXPECT_EQ(32.0f, info.texSize[0]);
   EXPECT_EQ(8.0f, info.texSize[1]);
   EXPECT_FLOAT_EQ(1.0f / 32, info.texGens[0][0]);
   EXPECT_FLOAT_EQ(-1.0f / 8, info.texGens[1][1]);
}

TEST_F(InteriorMapTest, BadBrushesLeaveAnEmptyBoxAtThePosition)
{
   const std::string bad = writeMap("bad.map", entity("worldspawn", badBrush() + badBrush()));
   const std::string mixed =
       writeMap("mixed.map",
                entity("worldspawn", badBrush() + mapBrush(Point3F(1, 2, 3), Point3F(4, 5, 6))));
   ConsoleCapture quiet;
   InteriorMap* allBad = place(bad, "7 8 9");
   InteriorMap* oneGood = place(mixed, "0 0 0");
   ASSERT_TRUE(allBad && oneGood);
   // Both corners equal the position: the box has no size but has still been moved with the
   // object.
   EXPECT_EQ(Point3F(7, 8, 9), allBad->getWorldBox().minExtents);
   EXPECT_EQ(Point3F(7, 8, 9), allBad->getWorldBox().maxExtents);
   // The bad brush comes first in the file and must add nothing. Had it added the origin, the
   // lower corner would be (0,0,0).
   EXPECT_EQ(Point3F(1, 2, 3), oneGood->getObjBox().minExtents);
   EXPECT_EQ(Point3F(4, 5, 6), oneGood->getObjBox().maxExtents);
}

TEST_F(InteriorMapTest, PortalsAndTriggersNeverCollideButRaysHitThem)
{
   // Along x: a wall at 0..2, a portal at 10..12, a trigger at 20..22.
   const std::string file =
       writeMap("marks.map", entity("worldspawn", mapBrush(Point3F(0, 0, 0), Point3F(2, 2, 2))) +
                                 entity("portal", mapBrush(Point3F(10, 0, 0), Point3F(12, 2, 2))) +
                                 entity("trigger", mapBrush(Point3F(20, 0, 0), Point3F(22, 2, 2))));
   // At x = 100 the brushes lie at 100..102, 110..112 and 120..122 in world space.
   InteriorMap* object = place(file, "100 0 0");
   ASSERT_TRUE(object);

   Convex head;
   object->collectConvexes(object->getWorldBox(), &head);
   std::vector<U32> brushes;
   // The list is a ring with head's own entry as its end mark, so the walk stops on coming back to
   // it.
   for (WorkingListEntry* it = head.getWorkingList()->wLink.next; it != head.getWorkingList();
        it = it->wLink.next)
   {
      ASSERT_EQ(InteriorMapConvex::Type, it->mConvex->getType());
      auto* convex = static_cast<InteriorMapConvex*>(it->mConvex);
      brushes.push_back(convex->mBrushIndex);
      // The brush's faces in world space.
      ConcretePolyList polys;
      convex->getPolyList(&polys);
      EXPECT_EQ(6u, polys.mPolyList.size());
      // Starts inside out, so the first vertex sets both corners.
      Box3F box(Point3F(1e9f, 1e9f, 1e9f), Point3F(-1e9f, -1e9f, -1e9f));
      for (const Point3F& p : polys.mVertexList)
         box.minExtents.setMin(p), box.maxExtents.setMax(p);
      EXPECT_EQ(Point3F(100, 0, 0), box.minExtents);
      EXPECT_EQ(Point3F(102, 2, 2), box.maxExtents);
   }
   // The query box covers the whole object, yet only brush 0, the wall, is handed out.
   EXPECT_EQ(std::vector<U32>{0}, brushes);
   // Asked again, nothing new is handed out.
   object->collectConvexes(object->getWorldBox(), &head);
   U32 count = 0;
   for (WorkingListEntry* it = head.getWorkingList()->wLink.next; it != head.getWorkingList();
        it = it->wLink.next)
      ++count;
   EXPECT_EQ(1u, count);

   // Rays through the container hit each brush on its near face.
   const struct
   {
      // The rays run at y = z = 1, through the middle of the brushes. The last goes towards -x and
      // so meets the trigger at its upper side, 122.
      F32 from, to, hitX;
   } rays[] = {{95, 105, 100}, {105, 115, 110}, {115, 125, 120}, {124, 104, 122}};
   for (const auto& ray : rays)
   {
      RayInfo hit;
      ASSERT_TRUE(gServerContainer.castRay(Point3F(ray.from, 1, 1), Point3F(ray.to, 1, 1),
                                           InteriorMapObjectType, &hit))
          << ray.from;
      EXPECT_EQ(object, hit.object);
      EXPECT_NEAR(ray.hitX, hit.point.x, 1e-4f) << ray.from;
      EXPECT_EQ(-1, hit.face);
      // The normal points against the ray: -1 for a ray going up x, 1 for the one coming down.
      EXPECT_NEAR(ray.to > ray.from ? -1.0f : 1.0f, hit.normal.x, 1e-5f);
   }
   RayInfo miss;
   // From 105 to 108 the ray is inside the object's box but in the gap between wall and portal, so
   // a test against the box alone would wrongly report a hit.
   EXPECT_FALSE(gServerContainer.castRay(Point3F(105, 1, 1), Point3F(108, 1, 1),
                                         InteriorMapObjectType, &miss));
}
} // namespace
