// The shadow volume tree: lit areas of a receiver under squares lit
// straight down, pieces that grow past 32 points as splits cut them,
// lights that cast no volume, and the volumes a surface learns of.
#include "sceneGraph/shadowVolumeTree.h"
#include "lighting/sceneLight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct Square
{
   F32 x0, y0, x1, y1;
};

SceneLight straightDown()
{
   SceneLight light;
   light.type = SceneLight::Vector;
   light.direction.set(0, 0, -1);
   return light;
}

// A caster at height z: clockwise seen from the light above, its plane
// facing down (along the light).
ShadowPoly* caster(ShadowVolumeTree& tree, const std::vector<Point3F>& points, F32 z)
{
   ShadowPoly* poly = tree.allocPoly();
   for (const Point3F& p : points)
      poly->mWinding.push_back(Point3F(p.x, p.y, z));
   poly->mPlane.set(0, 0, -1, z);
   return poly;
}

std::vector<Point3F> corners(const Square& s)
{
   return {{s.x0, s.y1, 0}, {s.x1, s.y1, 0}, {s.x1, s.y0, 0}, {s.x0, s.y0, 0}};
}

ShadowPoly* receiver(ShadowVolumeTree& tree, const std::vector<Point3F>& points, F32 z)
{
   ShadowPoly* poly = caster(tree, points, z);
   poly->mPlane.set(0, 0, 1, -z);
   return poly;
}

// A regular polygon about the origin (counterclockwise from +x when step
// is positive).
std::vector<Point3F> regular(U32 count, F32 radius, F32 start = 0.0f, F32 step = 1.0f)
{
   std::vector<Point3F> points;
   for (U32 k = 0; k < count; ++k)
   {
      const F32 angle = start + step * 2.0f * F32(M_PI) * F32(k) / F32(count);
      points.push_back(Point3F(radius * std::cos(angle), radius * std::sin(angle), 0));
   }
   return points;
}

F32 regularArea(U32 count, F32 radius)
{
   return 0.5f * F32(count) * radius * radius * std::sin(2.0f * F32(M_PI) / F32(count));
}

void castAll(ShadowVolumeTree& tree, const std::vector<Square>& squares, F32 z,
             const SceneLight& light)
{
   for (const Square& s : squares)
   {
      ShadowPoly* poly = caster(tree, corners(s), z);
      tree.buildShadowVolume(poly, &light);
      tree.insertShadowPoly(&tree.mRoot, poly);
   }
}

const Square FourByFour = {-1.5f, -1.5f, 2.5f, 2.5f};
} // namespace

TEST(ShadowVolumeTree, SquaresOverAReceiverShadeTheAreaTheyCover)
{
   struct Case
   {
      const char* name;
      std::vector<Square> casters;
      F32 casterHeight;
      Square receiver;
      F32 lit;
   };
   const Case cases[] = {
       {"no caster", {}, 1, FourByFour, 16},
       {"a unit square", {{0, 0, 1, 1}}, 1, FourByFour, 15},
       {"a unit square far above", {{0, 0, 1, 1}}, 50, FourByFour, 15},
       {"half the square off the receiver", {{2, 0, 3, 1}}, 1, FourByFour, 15.5f},
       {"two overlapping squares", {{0, 0, 1, 1}, {0.5f, 0, 1.5f, 1}}, 1, FourByFour, 14.5f},
       {"a square beside another", {{0, 0, 1, 1}, {-1, -1, 0, 0}}, 1, FourByFour, 14},
       {"a receiver inside the volume", {{0, 0, 1, 1}}, 1, {0.25f, 0.25f, 0.75f, 0.5f}, 0},
       {"a receiver above the caster", {{0, 0, 1, 1}}, -1, FourByFour, 16},
   };
   const SceneLight light = straightDown();
   for (const Case& c : cases)
   {
      ShadowVolumeTree tree;
      castAll(tree, c.casters, c.casterHeight, light);
      EXPECT_EQ(c.casters.empty(), tree.mRoot == nullptr) << c.name;
      const F32 lit = tree.getLitArea(tree.mRoot, receiver(tree, corners(c.receiver), 0));
      EXPECT_NEAR(c.lit, lit, 1e-4f) << c.name;
   }
}

TEST(ShadowVolumeTree, OnlyDirectionalLightsCastVolumes)
{
   const S32 types[] = {SceneLight::Point,         SceneLight::Spot,         SceneLight::Ambient,
                        SceneLight::SGStaticPoint, SceneLight::SGStaticSpot, SceneLight::Vector};
   for (S32 type : types)
   {
      SceneLight light = straightDown();
      light.type = type;
      ShadowVolumeTree tree;
      ShadowPoly* poly = caster(tree, corners({0, 0, 1, 1}), 1);
      tree.buildShadowVolume(poly, &light);
      const bool casts = type == SceneLight::Vector;
      EXPECT_EQ(casts ? 0u : ShadowVolumeTree::NoVolume, poly->mShadowVolume) << type;
      EXPECT_EQ(casts, tree.getShadowVolume(0) != nullptr) << type;
      tree.insertShadowPoly(&tree.mRoot, poly);
      const F32 lit = tree.getLitArea(tree.mRoot, receiver(tree, corners(FourByFour), 0));
      EXPECT_NEAR(casts ? 15.0f : 16.0f, lit, 1e-4f) << type;
   }
}

TEST(ShadowVolumeTree, AVolumeHasASidePlanePerEdgeOfDistinctPointsThenItsOwnPlane)
{
   const SceneLight light = straightDown();
   ShadowVolumeTree tree;
   std::vector<Point3F> repeated = corners({0, 0, 1, 1});
   repeated.insert(repeated.begin() + 2, repeated[1]);
   for (const std::vector<Point3F>& points : {corners({0, 0, 1, 1}), repeated})
   {
      ShadowPoly* poly = caster(tree, points, 1);
      tree.buildShadowVolume(poly, &light);
      U32 nodes = 0;
      const ShadowNode* last = nullptr;
      for (const ShadowNode* node = tree.getShadowVolume(poly->mShadowVolume); node;
           node = node->mFront)
      {
         EXPECT_EQ(poly->mShadowVolume, node->mShadowVolume);
         // Every side plane faces into the volume: the square's centre below is inside.
         EXPECT_GT(tree.getPlane(node->mPlaneIndex).distToPlane(Point3F(0.5f, 0.5f, 0)), 0.0f);
         last = node;
         ++nodes;
      }
      EXPECT_EQ(5u, nodes);
      ASSERT_NE(nullptr, last);
      EXPECT_EQ(poly->mPlane, tree.getPlane(last->mPlaneIndex));
   }
}

// Eight planes each cutting one corner off a 32-gon leave a piece of 40
// points; its area and the corners' add up to the whole.
TEST(ShadowVolumeTree, SplitsGrowPiecesPastThirtyTwoPointsWithoutLosingArea)
{
   ShadowVolumeTree tree;
   const F32 radius = 2.0f;
   ShadowPoly* piece = receiver(tree, regular(32, radius), 0);
   F32 cornersArea = 0.0f;
   for (U32 k = 0; k < 8; ++k)
   {
      const F32 angle = F32(k) * F32(M_PI) / 4.0f;
      const Point3F out(std::cos(angle), std::sin(angle), 0);
      // Behind the plane: beyond 0.995 of the radius towards corner 4k.
      const PlaneF cut(-out.x, -out.y, 0, 0.995f * radius);
      EXPECT_EQ(ShadowVolumeTree::Spanning, tree.classifyWinding(piece, cut));
      ShadowPoly *front, *back;
      tree.splitPoly(piece, cut, &front, &back);
      EXPECT_EQ(piece->mWinding.size() + 1, front->mWinding.size());
      EXPECT_EQ(3u, back->mWinding.size());
      cornersArea += tree.getPolyArea(back);
      tree.freePolyList(back);
      tree.freePolyList(piece);
      piece = front;
   }
   EXPECT_EQ(40u, piece->mWinding.size());
   EXPECT_NEAR(regularArea(32, radius), tree.getPolyArea(piece) + cornersArea, 1e-4f);
   tree.freePolyList(piece);

   // The same cuts by the side planes of an octagonal caster below the
   // receiver: everything stays lit.
   const F32 inner = 0.995f * radius / std::cos(F32(M_PI) / 8.0f);
   const SceneLight light = straightDown();
   ShadowPoly* octagon = caster(tree, regular(8, inner, F32(M_PI) / 8.0f, -1.0f), -1);
   tree.buildShadowVolume(octagon, &light);
   tree.insertShadowPoly(&tree.mRoot, octagon);
   EXPECT_NEAR(regularArea(32, radius),
               tree.getLitArea(tree.mRoot, receiver(tree, regular(32, radius), 0)), 1e-4f);
   // Under the caster the 40-point piece lies in its volume.
   ShadowPoly* under = receiver(tree, regular(32, radius), -2);
   const F32 cornerArea = cornersArea / 8.0f;
   EXPECT_NEAR(8.0f * cornerArea, tree.getLitArea(tree.mRoot, under), 1e-4f);
}

TEST(ShadowVolumeTree, ClassifiesWindingsWithATolerance)
{
   ShadowVolumeTree tree;
   const PlaneF plane(0, 0, 1, 0);
   struct Case
   {
      std::vector<Point3F> points;
      ShadowVolumeTree::Side side;
   };
   const Case cases[] = {
       {{}, ShadowVolumeTree::On},
       {{{0, 0, 0.004f}, {1, 0, -0.004f}, {0, 1, 0}}, ShadowVolumeTree::On},
       {{{0, 0, 0.005f}, {1, 0, 0}, {0, 1, 0}}, ShadowVolumeTree::Front},
       {{{0, 0, -0.005f}, {1, 0, 0}, {0, 1, 0}}, ShadowVolumeTree::Back},
       {{{0, 0, 1}, {1, 0, -1}, {0, 1, 0}}, ShadowVolumeTree::Spanning},
   };
   for (const Case& c : cases)
   {
      ShadowPoly* poly = tree.allocPoly();
      for (const Point3F& p : c.points)
         poly->mWinding.push_back(p);
      EXPECT_EQ(c.side, tree.classifyWinding(poly, plane)) << c.points.size();
      tree.freePolyList(poly);
   }
}

// A surface inserted after a caster learns of the volume it lies in; its
// own volume then goes below the caster's.
TEST(ShadowVolumeTree, SurfacesLearnTheVolumesTheyLieIn)
{
   const SceneLight light = straightDown();
   ShadowVolumeTree tree;
   castAll(tree, {{0, 0, 1, 1}}, 1, light);
   ShadowSurface* surface = tree.createSurface();
   ShadowPoly* inside = caster(tree, corners({0.25f, 0.25f, 0.75f, 0.75f}), 0);
   inside->mSurface = surface;
   tree.buildShadowVolume(inside, &light);
   tree.insertShadowPoly(&tree.mRoot, inside);
   ASSERT_EQ(1u, surface->mShadowVolumes.size());
   EXPECT_EQ(0u, surface->mShadowVolumes[0]);
   EXPECT_EQ(tree.getShadowVolume(1), tree.mFirstVolume);

   // A surface beside the caster meets no volume: its own joins the tree
   // behind one of the caster's planes.
   ShadowSurface* beside = tree.createSurface();
   ShadowPoly* out = caster(tree, corners({2, 0, 3, 1}), 0);
   out->mSurface = beside;
   tree.buildShadowVolume(out, &light);
   tree.insertShadowPoly(&tree.mRoot, out);
   EXPECT_TRUE(beside->mShadowVolumes.empty());
   EXPECT_FALSE(tree.mTouchedLinks.empty());
   // Its volume now shades the ground under it too (half of it lies on the
   // receiver).
   EXPECT_NEAR(14.5f, tree.getLitArea(tree.mRoot, receiver(tree, corners(FourByFour), -1)), 1e-4f);
}
