// The detail manager: one record per instance per frame, records recycled at
// the end of a frame that did not select them, and the polygon limit.
#include "../consoleTestSupport.h"
#include "sceneGraph/detailManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Detail 0 from size 100, detail 1 from size 10, too small below; 500 and
// 100 polygons.
class FakeInstance : public DetailInstance
{
public:
   // Size 20 gives detail 1 and intra 0.02, size 120 detail 0 and intra 0.12, so a test can tell
   // from intra which selection it is looking at.
   S32 selectCurrentDetail(F32 size) override
   {
      current = size >= 100.0f ? 0 : size >= 10.0f ? 1 : -1;
      intra = size / 1000.0f;
      return current;
   }
   S32 getCurrentDetail() const override { return current; }
   F32 getCurrentIntraDetail() const override { return intra; }
   void setCurrentDetail(S32 detail, F32 intraDetail) override
   {
      current = detail;
      intra = intraDetail;
   }
   S32 getDetailPolyCount(S32 detail) const override { return detail == 0 ? 500 : 100; }

   S32 current = -1;
   F32 intra = 0.0f;
};

class DetailManagerTest : public testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
   // A fixture object is built for each test, so the record and polygon counts start afresh while
   // the console stays up for the whole suite.
   DetailManager manager;
};

TEST_F(DetailManagerTest, OneRecordPerInstanceAFrameKeepsTheFirstChoiceAsPrevious)
{
   FakeInstance shape;
   manager.begin();
   manager.selectDetail(&shape, 60.0f, 2.0f); // size 120: detail 0
   manager.selectDetail(&shape, 20.0f, 1.0f); // the same frame again: detail 1
   EXPECT_EQ(1u, manager.getRecordsInUse());
   ASSERT_TRUE(shape.mDetailRecord);
   EXPECT_EQ(0, shape.mDetailRecord->previousDetail);
   EXPECT_EQ(1, shape.mDetailRecord->currentDetail);
   // The record keeps the size of the latest selection, negated: 20 times scale 1 is stored as
   // -20.
   EXPECT_FLOAT_EQ(-20.0f, shape.mDetailRecord->size);
   // Both selections add their polygons, 500 for detail 0 and 100 for detail 1, although they
   // share one record.
   EXPECT_EQ(600, manager.getPolyCount());
   manager.end();

   // Drawing puts the recorded detail back after something changed it.
   shape.setCurrentDetail(0, 0.9f);
   EXPECT_TRUE(manager.restoreDetail(&shape));
   EXPECT_EQ(1, shape.current);
   EXPECT_FLOAT_EQ(0.02f, shape.intra);
   EXPECT_FALSE(manager.restorePartDetail(&shape)); // a shape's record, not a part's
}

TEST_F(DetailManagerTest, RecordsOfInstancesNotSelectedAreRecycledAtTheEnd)
{
   FakeInstance seen, gone, small;
   manager.begin();
   manager.selectDetail(&seen, 50.0f, 1.0f);
   manager.selectDetail(&gone, 50.0f, 1.0f);
   manager.selectDetail(&small, 5.0f, 1.0f); // too small: no record
   EXPECT_FALSE(small.mDetailRecord);
   EXPECT_EQ(2u, manager.getRecordsInUse());
   manager.end();
   EXPECT_TRUE(manager.restoreDetail(&gone));

   manager.begin();
   manager.selectDetail(&seen, 50.0f, 1.0f);
   // The record survived the end of the first frame because seen was selected in it, so that
   // frame's detail 1 is now the previous one.
   EXPECT_EQ(1, seen.mDetailRecord->previousDetail);
   manager.end();
   EXPECT_EQ(1u, manager.getRecordsInUse());
   EXPECT_EQ(1u, manager.getFreeRecords());
   EXPECT_FALSE(manager.restoreDetail(&gone));
   EXPECT_TRUE(manager.restoreDetail(&seen));

   // The free record serves the next newcomer, fresh.
   manager.begin();
   manager.selectDetail(&small, 500.0f, 1.0f);
   EXPECT_EQ(0u, manager.getFreeRecords());
   // The recycled record last served an instance at detail 1. A previous detail of -2, which is
   // neither a detail nor the -1 of a shape too small, shows that nothing of that use is left.
   EXPECT_EQ(-2, small.mDetailRecord->previousDetail);
   EXPECT_FALSE(manager.restoreDetail(&gone));
   manager.end();
   EXPECT_FALSE(manager.restoreDetail(&seen)); // skipped this frame
}

TEST_F(DetailManagerTest, APartInstanceIsRecordedWithTheDetailItHas)
{
   FakeInstance part;
   part.setCurrentDetail(1, 0.25f);
   manager.begin();
   // Size 1 would give -1 if it went through selectCurrentDetail. The part stays at detail 1
   // instead, which is why 100 polygons are counted below.
   manager.selectPartDetail(&part, 1.0f, 1.0f); // its size does not choose
   ASSERT_TRUE(part.mDetailRecord);
   EXPECT_EQ(&part, part.mDetailRecord->partInstance);
   EXPECT_EQ(nullptr, part.mDetailRecord->shapeInstance);
   EXPECT_EQ(100, manager.getPolyCount());
   part.setCurrentDetail(0, 0.0f);
   EXPECT_FALSE(manager.restoreDetail(&part));
   EXPECT_TRUE(manager.restorePartDetail(&part));
   EXPECT_EQ(1, part.current);
   EXPECT_FLOAT_EQ(0.25f, part.intra);
   manager.end();
}

TEST_F(DetailManagerTest, AnInstanceDeletedWithARecordLeavesNothingBehind)
{
   {
      // The inner block destroys the instance between begin and end, so end has to work without
      // reaching through the record to an instance that no longer exists.
      FakeInstance shortLived;
      manager.begin();
      manager.selectDetail(&shortLived, 50.0f, 1.0f);
   }
   manager.end();
   EXPECT_EQ(0u, manager.getRecordsInUse());
   EXPECT_EQ(1u, manager.getFreeRecords());
}

TEST_F(DetailManagerTest, ThePolygonLimitFollowsAutoDetail)
{
   // The limit runs linearly from 2000 to 20000: 1 gives 20000, 0.5 gives 11000, 0.25 gives 6500
   // and 0 gives 2000.
   for (F32 autoDetail : {1.0f, 0.5f, 0.0f, 0.25f})
   {
      Con::setFloatVariable("$pref::TS::autoDetail", autoDetail);
      manager.begin();
      EXPECT_EQ(S32((20000 - 2000) * autoDetail + 2000), manager.getPolyLimit()) << autoDetail;
      EXPECT_TRUE(manager.isInFrame());
      manager.end();
      EXPECT_FALSE(manager.isInFrame());
   }
   // Console variables outlive a single test, so the setting goes back to 1 for the tests that
   // follow in this process.
   Con::setFloatVariable("$pref::TS::autoDetail", 1.0f);
}
} // namespace
