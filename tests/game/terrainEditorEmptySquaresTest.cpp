// markEmptySquares against the generated two-room house (tools/difWriter.py:
// rooms x 0..10 and 11..21, y 0..10, z 0..10 in its own space) placed on a
// flat terrain: the squares inside the house become holes, every other
// square loses its hole, and the other flag bits stay.
#include "terrainEditorTestSupport.h"

#include "../interior/interiorTestSupport.h"
#include "interior/interiorPlacement.h"

namespace
{
// A host-side scene object that places an interior, as a placed building does.
class PlacedHouse : public SceneObject, public InteriorPlacement
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(PlacedHouse);
   PlacedHouse()
   {
      mTypeMask |= InteriorObjectType;
      mObjBox = Box3F(0, 0, 0, 22, 11, 11);
   }
   bool onAdd() override
   {
      if (!Parent::onAdd())
         return false;
      resetWorldBox();
      addToScene();
      return true;
   }
   void onRemove() override
   {
      removeFromScene();
      Parent::onRemove();
   }
   const Interior* getPlacedInterior(U32 level) const override
   {
      return mResource && level == 0 ? mResource->getDetailLevel(0) : nullptr;
   }

   std::unique_ptr<InteriorResource> mResource;
};
IMPLEMENT_CONOBJECT(PlacedHouse);

// The square's world rectangle [x0, x1] x [y0, y1] against a rectangle.
bool squareWithin(const Point3F& low, F32 size, F32 x0, F32 y0, F32 x1, F32 y1)
{
   return low.x >= x0 && low.x + size <= x1 && low.y >= y0 && low.y + size <= y1;
}
bool squareOutside(const Point3F& low, F32 size, F32 x0, F32 y0, F32 x1, F32 y1)
{
   return low.x + size < x0 || low.x > x1 || low.y + size < y0 || low.y > y1;
}
} // namespace

TEST_F(TerrainEditorTest, MarkEmptySquaresFlagsTheSquaresUnderAHouse)
{
   flatten(5.0f);
   TerrainFile* file = mBlock->getFile();
   file->mFlagMap[TerrainGrid::index(10, 10)] |= TerrainFile::Empty;    // far away: cleared
   file->mFlagMap[TerrainGrid::index(129, 129)] |= TerrainFile::Modified; // kept

   auto* house = new PlacedHouse;
   house->mResource = loadInteriorFixture("house.dif");
   ASSERT_TRUE(house->mResource);
   MatrixF place;
   place.setPosition(Point3F(1, 1, 0));
   house->setTransform(place);
   ASSERT_TRUE(house->registerObject());
   mMade.emplace_back(house);

   {
      ConsoleCapture quiet; // a line per square found
      eval("ETerrainEditor.markEmptySquares();");
   }
   U32 inside = 0;
   for (S32 x = 0; x <= TerrainGrid::Mask; ++x)
      for (S32 y = 0; y <= TerrainGrid::Mask; ++y)
      {
         Point3F low;
         mEditor->gridToWorld(Point2I(x, y), low);
         const bool empty = file->getFlags(x, y) & TerrainFile::Empty;
         // Room 1 at world x 1..11, y 1..11, room 2 at x 12..22.
         if (squareWithin(low, SquareSize, 1.5f, 1.5f, 10.5f, 10.5f) ||
             squareWithin(low, SquareSize, 12.5f, 1.5f, 21.5f, 10.5f))
         {
            EXPECT_TRUE(empty) << x << " " << y;
            ++inside;
         }
         else if (squareOutside(low, SquareSize, 0.0f, 0.0f, 23.0f, 12.0f))
            EXPECT_FALSE(empty) << x << " " << y;
      }
   EXPECT_EQ(28u, inside);
   EXPECT_TRUE(file->getFlags(129, 129) & TerrainFile::Modified);
   // The holes reach the block's runs for the clients.
   EXPECT_FALSE(mBlock->getEmptyRuns().empty());
}

TEST_F(TerrainEditorTest, MarkEmptySquaresWithoutInteriorsClearsEveryHole)
{
   TerrainFile* file = mBlock->getFile();
   for (S32 x = 0; x < 20; ++x)
      file->mFlagMap[TerrainGrid::index(x, 3 * x)] |= TerrainFile::Empty;
   eval("ETerrainEditor.markEmptySquares();");
   for (U32 i = 0; i < TerrainGrid::Points; ++i)
      ASSERT_FALSE(file->mFlagMap[i] & TerrainFile::Empty) << i;
   EXPECT_TRUE(mBlock->getEmptyRuns().empty());
}
