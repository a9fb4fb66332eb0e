// The editor manager's camera bookmarks against a real local connection:
// the camera is the local client's control object on the host side; an
// index outside 0..9 is ignored; without a connection nothing happens.
#include "gameViewTestSupport.h"

#include "editor/editManager.h"
#include "game/camera/camera.h"

namespace
{
class EditManagerBookmarkTest : public GameViewTest
{
protected:
   void SetUp() override
   {
      GameViewTest::SetUp();
      eval("new EditManager(BookmarkEditor);");
      mEditor = dynamic_cast<EditManager*>(Sim::findObject("BookmarkEditor"));
      ASSERT_TRUE(mEditor);
      mMade.emplace_back(mEditor);
   }

   Point3F cameraPosition() const { return mCamera->getTransform().getPosition(); }

   EditManager* mEditor = nullptr;
};
} // namespace

TEST_F(EditManagerBookmarkTest, BookmarksKeepAndRestoreTheCameraPlace)
{
   placeCamera(Point3F(10, 20, 30), 0.0f);
   eval("BookmarkEditor.setBookmark(3);");
   EXPECT_EQ(Point3F(10, 20, 30), mEditor->getBookmark(3).getPosition());
   EXPECT_EQ(Point3F(0, 0, 0), mEditor->getBookmark(2).getPosition()); // the others stay identity
   placeCamera(Point3F(-5, 6, 7), 0.0f);
   eval("BookmarkEditor.setBookmark(10); BookmarkEditor.setBookmark(-1);"); // ignored
   for (S32 i = 0; i < EditManager::NumBookmarks; ++i)
      if (i != 3)
         EXPECT_EQ(Point3F(0, 0, 0), mEditor->getBookmark(i).getPosition()) << i;
   eval("BookmarkEditor.gotoBookmark(-1); BookmarkEditor.gotoBookmark(10);"); // ignored
   EXPECT_EQ(Point3F(-5, 6, 7), cameraPosition());
   eval("BookmarkEditor.gotoBookmark(3);");
   EXPECT_EQ(Point3F(10, 20, 30), cameraPosition());
   eval("BookmarkEditor.gotoBookmark(0);"); // identity: the origin
   EXPECT_EQ(Point3F(0, 0, 0), cameraPosition());
}

TEST_F(EditManagerBookmarkTest, WithoutTheLocalConnectionNothingMoves)
{
   placeCamera(Point3F(1, 2, 3), 0.0f);
   mHost->setControlObject(nullptr);
   eval("BookmarkEditor.setBookmark(4); BookmarkEditor.gotoBookmark(4);");
   EXPECT_EQ(Point3F(0, 0, 0), mEditor->getBookmark(4).getPosition());
   EXPECT_EQ(Point3F(1, 2, 3), cameraPosition());
}
