// Volume lights: the shafts' geometry (counts, the foot quad, tails along
// the rays from the virtual light point, colours and coordinates), the
// subdivisions a host may send clamped to what 16-bit indices address, the
// box, the fields from script and the update against the golden bits of
// tests/fixtures/game/fx/makeVolumeLightBits.py.
#include "fxTestSupport.h"
#include "game/fx/volumeLight.h"

#include <cmath>

namespace
{
class GhostVolumeLight : public VolumeLight
{
public:
   GhostVolumeLight() { mNetFlags |= IsGhost; }
};

class VolumeLightTest : public EffectsTest
{
protected:
   // A volume light of a fresh light datablock with the given fields.
   VolumeLight* volume(const std::string& fields)
   {
      const std::string name = "VolumeData" + std::to_string(++sCount);
      fxEval("datablock lxLightObjectData(" + name + ") { LightOn = 1; };");
      keep(find<lxLightObjectData>(name.c_str()));
      const std::string object = "Volume" + std::to_string(sCount);
      fxEval("new VolumeLight(" + object + ") { dataBlock = " + name + "; " + fields + " };");
      return keep(find<VolumeLight>(object.c_str()));
   }
   static inline U32 sCount = 0;
};

void expectNearVolume(const Point3F& want, const Point3F& got, const char* what)
{
   for (U32 i = 0; i < 3; ++i)
      EXPECT_NEAR(want[i], got[i], 1e-4f) << what << " component " << i;
}

struct VolumeCountCase
{
   S32 u, v;
   U32 vertices, triangles;
};

TEST_F(VolumeLightTest, VertexAndTriangleCountsFollowTheSubdivisions)
{
   const VolumeCountCase cases[] = {
       {32, 32, 532, 266},
       {1, 1, 36, 18},
       {2, 3, 60, 30},
       {100, 1, 828, 414},
   };
   for (const VolumeCountCase& c : cases)
   {
      VolumeLight* object = volume("subdivideU = " + std::to_string(c.u) +
                                   "; subdivideV = " + std::to_string(c.v) + ";");
      ASSERT_TRUE(object) << c.u << " x " << c.v;
      EXPECT_EQ(c.vertices, object->getVertexCount()) << c.u << " x " << c.v;
      EXPECT_EQ(c.triangles, object->getTriangleCount()) << c.u << " x " << c.v;
   }
   std::vector<U16> indices;
   VolumeLightGeometry::buildIndices(12, indices);
   EXPECT_EQ((std::vector<U16>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11}), indices);
}

TEST_F(VolumeLightTest, ShaftsRunAlongTheRaysFromTheLightPoint)
{
   VolumeLightShape shape;
   shape.lpDistance = 2.0f;
   shape.shootDistance = 10.0f;
   shape.xExtent = 4.0f;
   shape.yExtent = 3.0f;
   shape.subdivideU = 2;
   shape.subdivideV = 3;
   shape.footColor.set(1, 0.5f, 0, 0.2f);
   shape.tailColor.set(0, 0, 1, 0);
   std::vector<GFXVertexPCT> v;
   VolumeLightGeometry::buildVertices(shape, v);
   ASSERT_EQ(60u, v.size());

   // The foot quad, corner by corner with its coordinates.
   const Point3F corners[4] = {{-2, -1.5f, 0}, {2, -1.5f, 0}, {2, 1.5f, 0}, {-2, 1.5f, 0}};
   const Point2F coords[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
   for (U32 i = 0; i < 4; ++i)
   {
      expectNearVolume(corners[i], v[i].point, "foot");
      EXPECT_EQ(coords[i], v[i].texCoord);
   }

   // Every vertex is a foot (z 0, footColor) or a tail (shootDistance from
   // a foot point along the ray from (0, 0, -2), tailColor).
   GFXVertexColor foot, tail;
   foot.set(255, 128, 0, 51);
   tail.set(0, 0, 255, 0);
   const Point3F light(0, 0, -2);
   for (U32 row = 0; row < 7; ++row)
   {
      const GFXVertexPCT* q = &v[4 + 8 * row];
      // q: M N T1 F1 M F2 T2 N.
      for (U32 i : {0u, 3u, 4u, 5u})
      {
         EXPECT_FLOAT_EQ(0.0f, q[i].point.z) << "row " << row;
         EXPECT_EQ(foot, q[i].color) << "row " << row;
      }
      for (U32 i : {1u, 2u, 6u, 7u})
         EXPECT_EQ(tail, q[i].color) << "row " << row;
      for (auto [f, t] : {std::pair{3u, 2u}, std::pair{5u, 6u}})
      {
         Point3F ray = q[f].point - light;
         ray *= 10.0f / ray.len();
         expectNearVolume(q[f].point + ray, q[t].point, "tail");
         EXPECT_EQ(q[f].texCoord, q[t].texCoord);
      }
      expectNearVolume(q[0].point, q[4].point, "middle foot");
      expectNearVolume(q[1].point, q[7].point, "middle tail");
   }
   // The first row along x stands at x = -2 with coordinate u 0; the last
   // row along y at y = 1.5 with coordinate v 1, its middle tail on x = 0.
   expectNearVolume(Point3F(-2, 0, 0), v[4].point, "first middle");
   EXPECT_EQ(Point2F(0, 0.5f), v[4].texCoord);
   const GFXVertexPCT* last = &v[4 + 8 * 6];
   expectNearVolume(Point3F(0, 1.5f, 0), last[0].point, "last middle");
   EXPECT_EQ(Point2F(1, 1), last[5].texCoord);
   EXPECT_FLOAT_EQ(0.0f, last[1].point.x);
   EXPECT_FLOAT_EQ(last[2].point.y, last[1].point.y);
}

TEST_F(VolumeLightTest, FarLightPointMakesShaftsAlmostParallel)
{
   struct FanCase
   {
      F32 lpDistance;
      F32 minZ, maxZ;
   };
   // The corner shaft's rise over its length of 15: a near light point
   // fans it out wide, a far one lets it run almost straight up.
   for (const FanCase& c : {FanCase{0.5f, 0.0f, 3.0f}, FanCase{10000.0f, 14.99f, 15.0f}})
   {
      VolumeLightShape shape;
      shape.lpDistance = c.lpDistance;
      std::vector<GFXVertexPCT> v;
      VolumeLightGeometry::buildVertices(shape, v);
      const F32 z = v[4 + 2].point.z;
      EXPECT_GE(z, c.minZ) << c.lpDistance;
      EXPECT_LE(z, c.maxZ) << c.lpDistance;
   }
}

struct VolumeClampCase
{
   S32 u, v, wantU, wantV;
   bool changed;
};

TEST_F(VolumeLightTest, SubdivisionsAreClampedToSixteenBitIndices)
{
   const VolumeClampCase cases[] = {
       {32, 32, 32, 32, false}, {0, 0, 1, 1, true},           {-5, 100000, 1, 8188, true},
       {8000, 8000, 8000, 189, true}, {100000, 7, 8188, 1, true}, {4000, 4189, 4000, 4189, false},
   };
   for (const VolumeClampCase& c : cases)
   {
      S32 u = c.u, v = c.v;
      EXPECT_EQ(c.changed, VolumeLightGeometry::clampSubdivisions(u, v)) << c.u << " x " << c.v;
      EXPECT_EQ(c.wantU, u) << c.u << " x " << c.v;
      EXPECT_EQ(c.wantV, v) << c.u << " x " << c.v;
      EXPECT_LE((u + v) * 8 + 20, 65536);
   }
}

TEST_F(VolumeLightTest, FieldsBoxAndEdits)
{
   VolumeLight* object =
       volume("texture = \"ZQ\"; lpDistance = 3; shootDistance = 12; xExtent = 5; yExtent = 2;"
              " footColor = \"1 0 0 1\"; tailColor = \"0 1 0 0.5\";");
   ASSERT_TRUE(object);
   EXPECT_STREQ("ZQ", object->getTextureName());
   EXPECT_FLOAT_EQ(3.0f, object->getShape().lpDistance);
   EXPECT_FLOAT_EQ(0.5f, object->getShape().tailColor.alpha);
   const Box3F box = object->getObjBox();
   EXPECT_EQ(Point3F(-5, -2, -12), box.minExtents);
   EXPECT_EQ(Point3F(5, 2, 12), box.maxExtents);
   // Defaults of a light with no fields set.
   VolumeLight* plain = volume("");
   ASSERT_TRUE(plain);
   EXPECT_STREQ("", plain->getTextureName());
   EXPECT_EQ(32, plain->getShape().subdivideU);
   EXPECT_FLOAT_EQ(0.2f, plain->getShape().footColor.alpha);
   EXPECT_EQ(Point3F(6, 6, 15), plain->getObjBox().maxExtents);

   object->clearMaskBits(~0u);
   fxEval("Volume" + std::to_string(sCount - 1) + ".xExtent = 7;");
   object->afterFieldEdit();
   EXPECT_TRUE(object->getDirtyMask() & VolumeLight::volumeMask);
   EXPECT_FLOAT_EQ(7.0f, object->getObjBox().maxExtents.x);
}

TEST_F(VolumeLightTest, UpdateTravelsAsTheGolden)
{
   const std::vector<U8> golden = fxFixture("volumeLightUpdate.bin");
   ASSERT_EQ(61u, golden.size());
   VolumeLight* host = volume("texture = \"ZQ\"; lpDistance = 2; shootDistance = 10; xExtent = 4;"
                              " yExtent = 3; subdivideU = 2; subdivideV = 3;"
                              " footColor = \"1 0.5 0 0.2\"; tailColor = \"0 0 1 0\";");
   ASSERT_TRUE(host);
   host->setTransform(MatrixF(EulerF(0, 0, 0), Point3F(1, 2, 3)));
   U8 out[256] = {};
   BitStream write(out, sizeof(out));
   host->packUpdate(nullptr, VolumeLight::volumeMask, &write);
   EXPECT_EQ(golden, fxWritten(write, out));

   std::vector<U8> in(golden);
   BitStream read(in.data(), S32(in.size()));
   GhostVolumeLight ghost;
   ghost.unpackUpdate(nullptr, &read);
   ASSERT_FALSE(read.hasError());
   EXPECT_STREQ("", NetConnection::getPacketError());
   EXPECT_EQ(Point3F(1, 2, 3), ghost.getTransform().getPosition());
   EXPECT_STREQ("ZQ", ghost.getTextureName());
   const VolumeLightShape& s = ghost.getShape();
   EXPECT_FLOAT_EQ(2.0f, s.lpDistance);
   EXPECT_FLOAT_EQ(10.0f, s.shootDistance);
   EXPECT_FLOAT_EQ(3.0f, s.yExtent);
   EXPECT_EQ(3, s.subdivideV);
   // Colours come back with 8 bits a channel.
   EXPECT_FLOAT_EQ(128 / 255.0f, s.footColor.green);
   EXPECT_FLOAT_EQ(51 / 255.0f, s.footColor.alpha);
   EXPECT_FLOAT_EQ(1.0f, s.tailColor.blue);
   // The ghost rebuilt its shafts and box from what came.
   EXPECT_EQ(60u, ghost.getVertexCount());
   EXPECT_EQ(Point3F(4, 3, 10), ghost.getObjBox().maxExtents);

   // Cut short anywhere in the volume part: an error, nothing taken over.
   for (S32 bytes : {3, 20, 40, 58})
   {
      NetConnection::clearPacketError();
      BitStream cut(in.data(), bytes);
      GhostVolumeLight partial;
      partial.unpackUpdate(nullptr, &cut);
      EXPECT_STRNE("", NetConnection::getPacketError()) << bytes;
      EXPECT_STREQ("", partial.getTextureName()) << bytes;
      EXPECT_EQ(0u, partial.getVertexCount()) << bytes;
   }
}

TEST_F(VolumeLightTest, HostSubdivisionsAreClampedWithAWarning)
{
   std::vector<U8> in = fxFixture("volumeLightHugeSubdivisions.bin");
   ASSERT_EQ(61u, in.size());
   ConsoleCapture console;
   BitStream read(in.data(), S32(in.size()));
   GhostVolumeLight ghost;
   ghost.unpackUpdate(nullptr, &read);
   ASSERT_FALSE(read.hasError());
   EXPECT_EQ(1, ghost.getShape().subdivideU);
   EXPECT_EQ(8188, ghost.getShape().subdivideV);
   EXPECT_EQ(65532u, ghost.getVertexCount());
   ASSERT_EQ(1u, console.warnings().size());
   EXPECT_NE(std::string::npos, console.warnings()[0].find("1 x 8188"));
}
} // namespace
