// The squad button's under-attack flash: it plays the pieces of its profile
// once, one per frame delay on a clock the test holds, and then draws
// nothing more, not even its children.
#include "../guiTestSupport.h"

#include "core/stringTable.h"
#include "stormgild/gui/combat/guiFlash.h"

using namespace Thaumarchs;

namespace
{
class FlashTest : public GuiDataTest
{
protected:
   void SetUp() override
   {
      GuiDataTest::SetUp();
      useFixedTicks();
      sTicks = 0;
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; };"
           "new GuiControlProfile(FlashPieces) { bitmap = \"art/check\"; };"
           "new GuiControl(Page) { Extent = \"800 600\"; };"
           "Canvas.setContent(Page);");
   }
};

TEST_F(FlashTest, AFlashOfFourPiecesDrawsThreeAndThenNothing)
{
   auto* flash = new GuiFlash;
   flash->setDataField(StringTable::insert("profile"), nullptr, "FlashPieces");
   flash->setDataField(StringTable::insert("animationFrameDelay"), nullptr, "60");
   flash->setDataField(StringTable::insert("boundsCorrect"), nullptr, "true");
   flash->setExtent(Point2I(50, 57));
   ASSERT_TRUE(flash->registerObject("Flash"));
   find("Page")->addObject(flash);
   eval("Flash.add(new GuiBitmapCtrl(FlashChild) { Extent = \"4 4\"; bitmap = \"art/btn_n\"; });");
   struct Step
   {
      U32 ms;
      S32 frame;
      bool drawn;
   };
   // The first draw steps at once (the last step counts from 0); each later
   // step needs more than 60 ms since the last one; the step past the
   // fourth piece finishes the flash.
   const Step steps[] = {{1000, 1, true}, {1060, 1, true}, {1061, 2, true}, {1122, 3, true},
                         {1150, 3, true}, {1183, 4, false}, {1900, 4, false}};
   for (const Step& step : steps)
   {
      sTicks = step.ms;
      const std::vector<std::string> drawn = imagesOf("Flash");
      EXPECT_EQ(flash->currentFrame(), step.frame) << step.ms;
      EXPECT_EQ(flash->isFinished(), !step.drawn) << step.ms;
      // The piece and the child while it plays; nothing once finished.
      EXPECT_EQ(drawn.size(), step.drawn ? 2u : 0u) << step.ms;
   }
}
} // namespace
