// The terrain preview control: its root and origin through the script
// methods (y given and read back as scripts see it, "setRoot" folding the
// origin into the root), and its preview bitmap drawn shifted by root plus
// origin, wrapping around the bitmap's edges.
#include "guiTestSupport.h"

#include "editor/guiTerrPreviewCtrl.h"
#include "gfx/bitmap/gBitmap.h"

#include <memory>

namespace
{
class GuiTerrPreviewCtrlTest : public GuiDataTest
{
protected:
   void SetUp() override
   {
      GuiDataTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { opaque = true; border = 1; };"
           "new GuiControl(Page) { Extent = \"800 600\"; };"
           "Canvas.setContent(Page);");
      addToPage("new GuiTerrPreviewCtrl(P) { Position = \"0 0\"; Extent = \"40 20\"; }");
      mPreview = find<GuiTerrPreviewCtrl>("P");
      ASSERT_TRUE(mPreview);
   }

   GuiTerrPreviewCtrl* mPreview = nullptr;
};

TEST_F(GuiTerrPreviewCtrlTest, RootAndOriginKeepTheScriptsY)
{
   struct Step
   {
      const char* call;
      const char* query;
      const char* expected;
   };
   const Step steps[] = {
      {"P.setOrigin(5, 7);", "P.getOrigin()", "5 7"},
      {"P.setRoot();", "P.getValue()", "5 7 0 0"},
      {"P.setOrigin(-1.5, 2);", "P.getValue()", "5 7 -1.5 2"},
      {"P.setRoot();", "P.getRoot()", "3.5 9"},
      {"P.reset();", "P.getValue()", "0 0 0 0"},
      {"P.setValue(\"1 -2 3.5 4\");", "P.getValue()", "1 -2 3.5 4"},
      {"P.setOrigin(0, 0);", "P.getRoot()", "1 -2"},
   };
   for (const Step& step : steps)
   {
      eval(step.call);
      EXPECT_EQ(step.expected, eval(std::string("return ") + step.query + ";")) << step.call;
   }
   // The stored y counts the other way.
   mPreview->setOrigin(0.0f, 6.0f);
   EXPECT_EQ(Point2F(0.0f, 6.0f), mPreview->getOrigin());
}

TEST_F(GuiTerrPreviewCtrlTest, ThePreviewIsDrawnShiftedAndWrapped)
{
   EXPECT_TRUE(imagesOf("P").empty()); // nothing to show yet, no frame either
   EXPECT_TRUE(drawnColors().empty());
   mPreview->setPreviewBitmap(std::make_unique<GBitmap>(16, 16));
   struct Case
   {
      const char* setup;
      Point2I shift;
   };
   const Case cases[] = {
      {"P.reset();", {0, 0}},
      {"P.setOrigin(5, 7);", {5, 9}}, // y counts down the screen: -7 wraps to 9
      {"P.setRoot(); P.setOrigin(12, 0);", {1, 9}},
      {"P.reset(); P.setOrigin(-35, -16);", {13, 0}},
   };
   for (const Case& c : cases)
   {
      eval(c.setup);
      EXPECT_EQ(c.shift, mPreview->getDrawShift()) << c.setup;
      const std::vector<std::string> images = imagesOf("P");
      ASSERT_FALSE(images.empty()) << c.setup;
      char first[64];
      std::snprintf(first, sizeof(first), "%d,%d 16x16 <- 0,0", -c.shift.x, -c.shift.y);
      EXPECT_NE(std::string::npos, images[0].find(first)) << images[0];
      // Enough tiles to cover the control wherever the shift puts them.
      EXPECT_GE(images.size(), c.shift.y > 4 ? 9u : 6u) << c.setup;
   }
   EXPECT_TRUE(drawnColors().empty()); // no background or border of its own
}
} // namespace
