// The battle's objective rows: a row needs an objective and the text
// profile, follows the objective's text and status every frame, sizes
// itself to icon and text, and draws nothing for an inactive objective.
#include "../kit/widgetTestSupport.h"

#include "console/console.h"
#include "gfx/bitmap/gBitmap.h"
#include "core/fileStream.h"
#include "stormgild/gui/combat/guiObjectives.h"
#include "stormgild/unit/objectives.h"

#include <filesystem>

using namespace Thaumarchs;

namespace
{
// Supplies one registered objective and the icon files, but leaves out the text profile and the
// row, so that each test decides what the row finds when it is added.
class ObjectivesRowTest : public WidgetTest
{
protected:
   void SetUp() override
   {
      WidgetTest::SetUp();
      installFixedFont(16);
      // Icons of distinct sizes, so the row's layout shows which one it took.
      const std::filesystem::path folder = mRoot / "vexa/client/gui/combat/images";
      std::filesystem::create_directories(folder);
      writeIcon(folder / "objective_small_completed.png", 10);
      writeIcon(folder / "objective_small_failed.png", 12);
      writeIcon(folder / "objective_small_new.png", 14);
      // Set after the icons are written, so that the resource manager finds them when it looks
      // through the folders.
      const char* mods[] = {"art", "vexa"};
      ResManager::get()->setModPaths(2, mods);

      auto* objective = new Objectives;
      objective->mText = "Hold the bridge";
      ASSERT_TRUE(objective->registerObject());
      mObjective = objective;
   }
   void TearDown() override
   {
      // RowOutlivesItsObjective deletes the objective itself; the SimObjectPtr is null by then,
      // which prevents a second delete.
      if (mObjective)
         mObjective->deleteObject();
      WidgetTest::TearDown();
   }
   static void writeIcon(const std::filesystem::path& path, U32 size)
   {
      GBitmap bitmap(size, size, false, GFXFormatR8G8B8A8);
      FileStream stream;
      ASSERT_TRUE(stream.open(path.string().c_str(), FileStream::Write));
      ASSERT_TRUE(bitmap.writePNG(stream));
   }
   // Kept out of SetUp() because one test needs the profile to be missing.
   void addTextProfile()
   {
      eval("new GuiControlProfile(GuiTextArrayProfile) { fontType = \"Fixed\"; fontSize = 16; };");
   }
   // The row's icon draws (its text's glyph draws left out).
   std::vector<std::string> iconsOf(const char* name)
   {
      std::vector<std::string> icons;
      for (const std::string& image : imagesOf(name))
         if (image.find("objective_small_") != std::string::npos)
            icons.push_back(image);
      return icons;
   }
   // Names the objective by its id, since it is registered without a name.
   std::string row() const
   {
      return "new GuiObjectives(Row) { Position = \"10 20\"; objectives = " +
             std::to_string(mObjective->getId()) + "; }";
   }

   SimObjectPtr<Objectives> mObjective;
};

TEST_F(ObjectivesRowTest, RowWithoutObjectiveOrProfileIsNotAdded)
{
   // Takes away one requirement at a time: first the profile exists but id 0 names no objective,
   // then the objective exists but the profile has been deleted.
   addTextProfile();
   add("new GuiObjectives(NoObjective) { objectives = 0; }");
   EXPECT_EQ(nullptr, Sim::findObject("NoObjective"));
   eval("GuiTextArrayProfile.delete();");
   add(row());
   EXPECT_EQ(nullptr, Sim::findObject("Row"));
   // Rows never added hold no icons.
   EXPECT_EQ(nullptr, GuiObjectives::iconFor(Objectives::Active));
}

TEST_F(ObjectivesRowTest, FollowsTextAndStatusAndSizesToIconAndText)
{
   addTextProfile();
   add(row());
   GuiObjectives* rowCtrl = nullptr;
   ASSERT_TRUE(Sim::findObject("Row", rowCtrl));
   ASSERT_NE(nullptr, rowCtrl->getTextCtrl());

   struct Case
   {
      S32 status;
      S32 iconSize; // 0: nothing drawn
   } cases[] = {{Objectives::Active, 14}, {Objectives::Completed, 10},
                {Objectives::Failed, 12}, {Objectives::Inactive, 0}};
   // With the 14 pixel icon the text starts at x 14 + 5 = 19, and the row is 14 + text width + 20
   // wide and 14 + text height high. An inactive objective counts as an icon of size 0: the text
   // moves to x 5 and is still updated, though no icon is drawn.
   for (const Case& c : cases)
   {
      mObjective->mStatus = c.status;
      mObjective->mText = "Goal " + std::to_string(c.status);
      // This has to come before the checks, because drawing is what makes the row take over the
      // new status and text.
      const std::vector<std::string> images = iconsOf("Row");
      GuiMLTextCtrl* text = rowCtrl->getTextCtrl();
      EXPECT_STREQ(mObjective->mText.c_str(), text->getText()) << c.status;
      EXPECT_EQ(Point2I(c.iconSize + 5, 2), text->getPosition()) << c.status;
      EXPECT_EQ(Point2I(c.iconSize + text->getExtent().x + 20, c.iconSize + text->getExtent().y),
                rowCtrl->getExtent())
         << c.status;
      if (c.iconSize == 0)
         EXPECT_TRUE(images.empty()) << c.status;
      else
      {
         ASSERT_EQ(1u, images.size()) << c.status;
         const std::string size = std::to_string(c.iconSize);
         // The icon is drawn at the row's own position, 10,20, and at its natural size, such as
         // 14x14 for an active objective.
         EXPECT_NE(std::string::npos, images[0].find(" 10,20 " + size + "x" + size)) << images[0];
      }
   }
}

TEST_F(ObjectivesRowTest, RowOutlivesItsObjective)
{
   addTextProfile();
   add(row());
   // The row stays on the page with its objective gone, and drawing it must cope with that and
   // show no icon.
   mObjective->deleteObject();
   EXPECT_TRUE(iconsOf("Row").empty());
}
} // namespace
