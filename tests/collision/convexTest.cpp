// Convexes and working lists: box features by direction, the box's polygons
// with and without the object's rotation, a refresh that drops convexes that
// left the box or whose object suspended its collision, the owner's garbage
// collection, and the recycling of working-list entries.
#include "collision/convex.h"
#include "../consoleTestSupport.h"
#include "collision/concretePolyList.h"
#include "math/mMathFn.h"
#include "sim/container.h"
#include "sim/sceneObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// A scene object made of one box convex on its own ring, made on demand.
class BoxObject : public SceneObject
{
public:
   explicit BoxObject(const Box3F& objBox, bool ortho = false) : mOrtho(ortho)
   {
      mTypeMask |= StaticObjectType;
      mObjBox = objBox;
      // The world box is derived from mObjBox, so it is refreshed after the assignment;
      // collectConvexes tests against it.
      resetWorldBox();
   }
   // The convexes on the ring were made with new and belong to this object. Deleting them also
   // takes them off the working lists of others.
   ~BoxObject() override { mConvexList.deleteAll(); }

   // Reached through updateWorkingList, with the box and the convex being refreshed. It puts at
   // most one new convex on that convex's working list.
   void collectConvexes(const Box3F& box, Convex* convex) override
   {
      ++collectCalls;
      // Has to run before a convex is linked below, since a new one counts as unreferenced until
      // addToWorkingList has taken it.
      mConvexList.collectGarbage();
      if (!getWorldBox().isOverlapped(box))
         return;
      // The ring closes on its head, so an empty one ends at once. Without this search each
      // refresh would add another convex for the same object.
      for (Convex* c = mConvexList.getNext(); c != &mConvexList; c = c->getNext())
         if (c->mTag == gConvexTag)
            return; // already on the list being refreshed
      BoxConvex* made = makeConvex();
      mConvexList.linkIntoList(made);
      convex->addToWorkingList(made);
   }
   // The result is on no ring yet and belongs to the caller: collectConvexes links it into the
   // object's ring, the tests hold it in a unique_ptr.
   BoxConvex* makeConvex()
   {
      BoxConvex* made = mOrtho ? new OrthoBoxConvex : new BoxConvex;
      made->mObject = this;
      made->mCenter = mObjBox.getCenter();
      // Half the extents: a box from (-1, -2, -3) to (1, 2, 3) gives (1, 2, 3).
      made->mSize = mObjBox.getExtents() * 0.5f;
      return made;
   }
   U32 convexCount()
   {
      U32 n = 0;
      for (Convex* c = mConvexList.getNext(); c != &mConvexList; c = c->getNext())
         ++n;
      return n;
   }

   // Head of the ring of convexes this object owns; it is not counted as one of them.
   Convex mConvexList;
   bool mOrtho;
   U32 collectCalls = 0;
};

class ConvexTest : public ConsoleSuite
{
protected:
   // The objects leave the container while both still exist. Convexes held by a test body are gone
   // by now.
   void TearDown() override
   {
      for (auto& object : objects)
         container.removeObject(object.get());
   }
   BoxObject* add(const Point3F& at)
   {
      auto object = std::make_unique<BoxObject>(Box3F(-1, -1, -1, 1, 1, 1));
      MatrixF transform;
      transform.setPosition(at);
      // Placed before it is added, so the container receives the object with its final world box.
      object->setTransform(transform);
      container.addObject(object.get());
      objects.push_back(std::move(object));
      // The local pointer is empty after the move, so the address comes from the vector, which
      // keeps ownership.
      return objects.back().get();
   }
   // The entries form a ring round a head that stands for no convex, so the head is left out of
   // the count.
   static U32 workingCount(Convex& convex)
   {
      U32 n = 0;
      WorkingListEntry* head = convex.getWorkingList();
      for (WorkingListEntry* e = head->wLink.next; e != head; e = e->wLink.next)
         ++n;
      return n;
   }

   Container container;
   std::vector<std::unique_ptr<BoxObject>> objects;
};

TEST(BoxConvex, FeaturesAlongAFaceAnEdgeAndACorner)
{
   BoxObject cube(Box3F(-1, -1, -1, 1, 1, 1));
   std::unique_ptr<BoxConvex> box(cube.makeConvex());
   MatrixF moved;
   moved.setPosition(Point3F(10, 0, 0));
   // Two components of equal size and a zero pick an edge, three pick a single corner. A face
   // counts as two triangles, hence 4 vertices, 4 edges and 2 faces.
   struct Case
   {
      Point3F direction;
      U32 vertices, edges, faces;
   } cases[] = {{{0, 0, 1}, 4, 4, 2}, {{1, 1, 0}, 2, 1, 0}, {{1, 1, 1}, 1, 0, 0}};
   for (const Case& c : cases)
   {
      ConvexFeature feature;
      box->getFeatures(moved, c.direction, &feature);
      EXPECT_EQ(&cube, feature.object);
      EXPECT_EQ(c.vertices, feature.mVertexList.size());
      EXPECT_EQ(c.edges, feature.mEdgeList.size());
      EXPECT_EQ(c.faces, feature.mFaceList.size());
   }
   ConvexFeature face;
   box->getFeatures(moved, Point3F(0, 0, 1), &face);
   for (const Point3F& v : face.mVertexList)
      EXPECT_EQ(1.0f, v.z);
   EXPECT_EQ(Point3F(0, 0, 1), face.mFaceList[0].normal);
   EXPECT_EQ(Point3F(11, 1, 1), face.mVertexList[2]); // corner 7 of the +z face, moved
   ConvexFeature edge;
   box->getFeatures(moved, Point3F(1, 1, 0), &edge);
   EXPECT_EQ(Point3F(11, 1, 1), edge.mVertexList[0]);
   EXPECT_EQ(Point3F(11, 1, -1), edge.mVertexList[1]);
   // Appended features count their indices from what the feature holds.
   box->getFeatures(moved, Point3F(0, 0, -1), &edge);
   // The edge left 2 vertices and the -z face adds 4, so the new face's first index is 2, not 0.
   EXPECT_EQ(6u, edge.mVertexList.size());
   EXPECT_EQ(2u, edge.mFaceList[0].vertex[0]);
   EXPECT_EQ(Point3F(0, 0, -1), edge.mFaceList[0].normal);
   // The support point is a corner in the box's own space, without the transform: -0.5 still leads
   // to the full -1 in y.
   EXPECT_EQ(Point3F(-1, -1, -1), box->support(Point3F(-1, -0.5f, -2)));
}

TEST(BoxConvex, OrthoBoxesIgnoreTheirObjectsRotation)
{
   MatrixF turned;
   turned.set(EulerF(0.3f, 0.2f, 0.7f));
   turned.setPosition(Point3F(5, 6, 7));
   MatrixF plain;
   plain.setPosition(Point3F(5, 6, 7));
   std::vector<Point3F> points[3];
   // Run 0 is a turned ortho box, run 1 an unturned one and run 2 a turned plain box. Run 0 has to
   // match run 1 point by point, and run 2 must not.
   const bool ortho[3] = {true, true, false};
   const MatrixF* transforms[3] = {&turned, &plain, &turned};
   for (U32 k = 0; k < 3; ++k)
   {
      BoxObject object(Box3F(-1, -2, -3, 1, 2, 3), ortho[k]);
      object.setTransform(*transforms[k]);
      std::unique_ptr<BoxConvex> convex(object.makeConvex());
      ConcretePolyList list;
      convex->getPolyList(&list);
      EXPECT_EQ(6u, list.mPolyList.size());
      EXPECT_EQ(&object, list.mPolyList[0].object);
      points[k].assign(list.mVertexList.begin(), list.mVertexList.end());
   }
   ASSERT_EQ(8u, points[0].size());
   for (U32 i = 0; i < 8; ++i)
      EXPECT_LT((points[0][i] - points[1][i]).len(), 1e-5f) << i;
   EXPECT_GT((points[2][0] - points[1][0]).len(), 0.1f); // a plain box turns
}

TEST_F(ConvexTest, RefreshKeepsConvexesInTheBoxAndDropsSuspendedOnes)
{
   BoxObject* mover = add(Point3F(0, 0, 0));
   BoxObject* near = add(Point3F(3, 0, 0));
   BoxObject* far = add(Point3F(50, 0, 0));
   std::unique_ptr<BoxConvex> moverConvex(mover->makeConvex());
   moverConvex->updateWorkingList(Box3F(-5, -5, -5, 5, 5, 5), StaticObjectType);
   // The mover finds itself too; what a mover does with its own convex is its business.
   EXPECT_EQ(2u, workingCount(*moverConvex));
   EXPECT_EQ(1u, near->convexCount());
   // The container passes over an object outside the box without asking it for convexes.
   EXPECT_EQ(0u, far->collectCalls);
   moverConvex->updateWorkingList(Box3F(-5, -5, -5, 5, 5, 5), StaticObjectType);
   EXPECT_EQ(2u, workingCount(*moverConvex)); // kept, not made again
   EXPECT_EQ(1u, near->convexCount());

   near->suspendCollision();
   moverConvex->updateWorkingList(Box3F(-5, -5, -5, 5, 5, 5), StaticObjectType);
   // What is left is the mover's own convex. The one of the suspended object loses its entry but
   // stays on its owner's ring.
   EXPECT_EQ(1u, workingCount(*moverConvex));
   near->resumeCollision();

   // A box that overlaps nothing frees every entry; the owners' garbage
   // collection then deletes the unreferenced convexes.
   const U32 liveBefore = WorkingListEntry::getLiveCount();
   moverConvex->updateWorkingList(Box3F(100, 100, 100, 101, 101, 101), StaticObjectType);
   EXPECT_EQ(0u, workingCount(*moverConvex));
   // Resuming does not bring an entry back by itself, so just one was left to free here.
   EXPECT_EQ(liveBefore - 1, WorkingListEntry::getLiveCount());
   // Unreferenced now, but it lives on until its owner collects garbage.
   EXPECT_EQ(1u, near->convexCount());
   near->mConvexList.collectGarbage();
   mover->mConvexList.collectGarbage();
   EXPECT_EQ(0u, near->convexCount());
   EXPECT_EQ(0u, mover->convexCount());
}

TEST_F(ConvexTest, DeletingAConvexFreesItsEntriesForReuse)
{
   BoxObject* mover = add(Point3F(0, 0, 0));
   BoxObject* other = add(Point3F(1, 0, 0));
   std::unique_ptr<BoxConvex> moverConvex(mover->makeConvex());
   moverConvex->updateWorkingList(Box3F(-5, -5, -5, 5, 5, 5), StaticObjectType);
   ASSERT_EQ(2u, workingCount(*moverConvex));
   const U32 live = WorkingListEntry::getLiveCount();
   const U32 free = WorkingListEntry::getFreeCount();
   other->mConvexList.deleteAll(); // the working list must not keep a dangling entry
   EXPECT_EQ(1u, workingCount(*moverConvex));
   EXPECT_EQ(live - 1, WorkingListEntry::getLiveCount());
   EXPECT_EQ(free + 1, WorkingListEntry::getFreeCount());
   // The deleted convex has to be made anew, and its entry is taken from the free list.
   moverConvex->updateWorkingList(Box3F(-5, -5, -5, 5, 5, 5), StaticObjectType);
   EXPECT_EQ(2u, workingCount(*moverConvex));
   EXPECT_EQ(free, WorkingListEntry::getFreeCount()); // the freed entry came back
   moverConvex.reset();
   // The refresh had brought the count back to its starting value, so deleting the mover's convex
   // frees both of its entries.
   EXPECT_EQ(live - 2, WorkingListEntry::getLiveCount());
   ASSERT_EQ(1u, other->convexCount());
   // The other object still owns its convex; only the reference to it has gone.
   EXPECT_FALSE(other->mConvexList.getNext()->isReferenced());
}
} // namespace
