// Instance tables of contents over resource TOCs: numbering, parents,
// children and neighbours of a depth-3 tree, bounds taken from the resource
// stubs, requests and cancels keyed by the instance table, and the
// destructor's cancel of every stub with reason 9.
#include "atlas/runtime/atlasInstanceTOC.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// A texture TOC that records the reasons of its cancels.
class CancelRecordingTexTOC : public AtlasResourceTexTOC
{
public:
   void cancelLoad(AtlasResourceTexStub* stub, S32 reason) override
   {
      ++cancels[reason];
      AtlasResourceTexTOC::cancelLoad(stub, reason);
   }
   std::map<S32, U32> cancels;
};

TEST(AtlasInstanceTOC, ADepthThreeTreeIsNumberedAndLinked)
{
   CancelRecordingTexTOC resource;
   resource.initEmpty(3);
   AtlasInstanceTexTOC toc;
   toc.initialize(&resource);
   ASSERT_EQ(3, toc.mTreeDepth);
   ASSERT_EQ(21u, toc.getStubCount());
   // (2, 3, 1) is stub 5 + 12 + 1.
   AtlasInstanceTexStub* s = toc.getStub(18u);
   EXPECT_EQ(2, s->mLevel);
   EXPECT_EQ(3, s->mX);
   EXPECT_EQ(1, s->mY);
   EXPECT_EQ(512, s->mLod);
   EXPECT_EQ(toc.getStub(1, 1, 0), s->mParent);
   // Neighbours (x - 1, y), (x, y + 1), (x + 1, y), (x, y - 1); x = 3 is the border.
   EXPECT_EQ(toc.getStub(2, 2, 1), s->mNeighbors[0]);
   EXPECT_EQ(toc.getStub(2, 3, 2), s->mNeighbors[1]);
   EXPECT_EQ(nullptr, s->mNeighbors[2]);
   EXPECT_EQ(toc.getStub(2, 3, 0), s->mNeighbors[3]);
   for (AtlasInstanceTexStub* child : s->mChildren)
      EXPECT_EQ(nullptr, child); // the deepest level
   // Children in the order (2x, 2y), (2x + 1, 2y), (2x + 1, 2y + 1), (2x, 2y + 1).
   AtlasInstanceTexStub* mid = toc.getStub(1, 1, 0);
   EXPECT_EQ(toc.getStub(2, 2, 0), mid->mChildren[0]);
   EXPECT_EQ(toc.getStub(2, 3, 0), mid->mChildren[1]);
   EXPECT_EQ(toc.getStub(2, 3, 1), mid->mChildren[2]);
   EXPECT_EQ(toc.getStub(2, 2, 1), mid->mChildren[3]);
   EXPECT_EQ(nullptr, mid->mNeighbors[3]); // y - 1 outside
   AtlasInstanceTexStub* root = toc.getStub(0u);
   EXPECT_EQ(nullptr, root->mParent);
   for (AtlasInstanceTexStub* n : root->mNeighbors)
      EXPECT_EQ(nullptr, n);
   EXPECT_EQ(0, root->mLod);
   // Every child points back at its parent.
   for (U32 i = 0; i < 5; ++i)
      for (AtlasInstanceTexStub* child : toc.getStub(i)->mChildren)
         EXPECT_EQ(toc.getStub(i), child->mParent);
}

TEST(AtlasInstanceTOC, GeometryStubsTakeTheirResourceBounds)
{
   AtlasResourceGeomTOC resource;
   resource.initEmpty(2);
   resource.getStub(1, 1, 0)->mBounds = Box3F(1, 2, 3, 4, 5, 6);
   AtlasInstanceGeomTOC toc;
   toc.initialize(&resource);
   EXPECT_EQ(Box3F(1, 2, 3, 4, 5, 6), toc.getStub(1, 1, 0)->mBounds);
   EXPECT_EQ(Box3F(-100, -100, -100, 100, 100, 100), toc.getStub(0u)->mBounds);
   EXPECT_EQ(0.0f, toc.getStub(0u)->mMorph);
}

TEST(AtlasInstanceTOC, RequestsAreKeyedByTheTableAndTheDestructorCancelsAll)
{
   CancelRecordingTexTOC resource;
   resource.initEmpty(3);
   auto first = std::make_unique<AtlasInstanceTexTOC>();
   AtlasInstanceTexTOC second;
   first->initialize(&resource);
   second.initialize(&resource);
   AtlasResourceTexStub* target = resource.getStub(2, 1, 1);
   first->requestLoad(first->getStub(2, 1, 1), AtlasRequestReason::OwnData, 0.5f);
   first->requestLoad(first->getStub(2, 1, 1), AtlasRequestReason::OwnData, 0.75f); // an update
   second.requestLoad(second.getStub(2, 1, 1), AtlasRequestReason::CacheInterest, 0.25f);
   EXPECT_EQ(2u, target->getRequesterCount());
   EXPECT_EQ(0.75f, target->getMaxPriority());
   EXPECT_EQ(AtlasStubRequested, target->mState);
   second.cancelLoad(second.getStub(2, 1, 1), AtlasRequestReason::CacheInterest);
   EXPECT_EQ(1u, target->getRequesterCount());
   EXPECT_EQ(1u, resource.cancels[AtlasRequestReason::CacheInterest]);
   first.reset();
   EXPECT_EQ(21u, resource.cancels[AtlasRequestReason::Destructor]);
   EXPECT_EQ(0u, target->getRequesterCount());
   EXPECT_EQ(AtlasStubIdle, target->mState);
}
} // namespace
