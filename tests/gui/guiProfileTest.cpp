// Profiles and cursors: what a new profile copies from the default one, the
// uses that load and release font and bitmap, the bitmap array's split of a
// hand-made picture, and cursors drawn on the recording device with a fixed
// tick clock (animation frames, extra images, an fps of 0).
#include "guiTestSupport.h"

#include "gfx/gfxVertexTypes.h"

#include <algorithm>

namespace
{
class ProfileTest : public GuiDataTest
{
protected:
   void SetUp() override
   {
      GuiDataTest::SetUp();
      useFixedTicks();
   }
};
} // namespace

TEST_F(ProfileTest, NewProfilesCopyTheDefaultProfileButNotMouseOverSelected)
{
   eval("new GuiControlProfile(Early);"
        "new GuiControlProfile(GuiDefaultProfile) { fillColor = \"1 2 3 4\"; fontType = \"Arial\";"
        "  fontSize = 14; fontColorHL = \"9 8 7 6\"; mouseOverSelected = true; tab = true;"
        "  border = 3; justify = \"center\"; };"
        "new GuiControlProfile(Later) { fontSize = 20; };");
   struct Case
   {
      const char* field;
      const char* early;
      const char* later;
   } cases[] = {
      {"fillColor", "0 0 0 0", "1 2 3 4"},
      {"fontType", "", "Arial"},
      {"fontSize", "0", "20"}, // the script's own value wins
      {"fontColorHL", "0 0 0 0", "9 8 7 6"},
      {"mouseOverSelected", "0", "0"},
      {"tab", "0", "1"},
      {"border", "0", "3"},
      {"borderThickness", "1", "1"},
      {"justify", "left", "center"},
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(c.early, eval(std::string("return Early.") + c.field + ";")) << c.field;
      EXPECT_EQ(c.later, eval(std::string("return Later.") + c.field + ";")) << c.field;
   }
   // The named font colours are the first entries of the table.
   EXPECT_EQ("9 8 7 6", eval("return Later.fontColors[1];"));
   EXPECT_EQ(Sim::getStandardObject("GuiDataGroup"), find<SimObject>("Later")->getGroup());
}

TEST_F(ProfileTest, AwakeControlsAndProfileFieldsHoldUses)
{
   eval("new GuiControlProfile(GuiDefaultProfile);"
        "new GuiControlProfile(Shared) { fontType = \"Arial\"; fontSize = 14;"
        "  bitmap = \"art/cursor\"; };");
   auto* shared = find<GuiControlProfile>("Shared");
   ConsoleCapture capture;
   eval("new GuiControl(Page) { new GuiControl(One); new GuiControl(Two); };"
        "One.setProfile(Shared); Two.setProfile(Shared);");
   EXPECT_EQ(0, shared->getUseCount()); // asleep controls hold none
   mCanvas->setContent(find("Page"));
   EXPECT_EQ(2, shared->getUseCount());
   EXPECT_TRUE(shared->mTextureHandle);
   // The first use loads the font.
   EXPECT_TRUE(shared->mFont);
   const std::vector<std::string> errors = capture.errors();
   EXPECT_EQ(0, std::count(errors.begin(), errors.end(),
                           "Failed to load/create profile font (Arial/14)"));
   eval("One.delete();");
   EXPECT_EQ(1, shared->getUseCount());
   EXPECT_TRUE(shared->mTextureHandle);
   eval("Canvas.popDialog(Page);");
   EXPECT_EQ(0, shared->getUseCount());
   EXPECT_FALSE(shared->mTextureHandle);

   // A Profile field written by script keeps its own use.
   eval("new GuiControl(Fielded) { Profile = Shared; };");
   EXPECT_EQ(1, shared->getUseCount());
   mCanvas->setContent(find("Fielded"));
   EXPECT_EQ(2, shared->getUseCount());
   eval("Canvas.popDialog(Fielded);");
   EXPECT_EQ(1, shared->getUseCount());
   EXPECT_TRUE(shared->mTextureHandle);
   eval("Fielded.Profile = GuiDefaultProfile;");
   EXPECT_EQ(0, shared->getUseCount());

   // The field's use follows a profile changed by setProfile and ends with
   // the control, so neither profile keeps a use nobody holds.
   auto* fallback = find<GuiControlProfile>("GuiDefaultProfile");
   const S32 before = fallback->getUseCount();
   eval("Fielded.setProfile(Shared);");
   EXPECT_EQ(1, shared->getUseCount());
   EXPECT_EQ(before - 1, fallback->getUseCount());
   eval("Fielded.Profile = GuiDefaultProfile;");
   EXPECT_EQ(0, shared->getUseCount());
   eval("Fielded.delete();");
   EXPECT_EQ(before - 1, fallback->getUseCount());
}

TEST_F(ProfileTest, TheBitmapArraySplitsIntoBandsOfPieces)
{
   eval("new GuiControlProfile(Strip) { bitmap = \"art/bitmapArray\"; };"
        "new GuiControlProfile(NoStrip) { bitmap = \"art/missing\"; };");
   auto* strip = find<GuiControlProfile>("Strip");
   strip->addUse();
   ASSERT_EQ(3, strip->splitBitmapArray());
   const RectI want[] = {{0, 1, 10, 8}, {11, 1, 10, 8}, {22, 1, 10, 8}};
   for (U32 i = 0; i < 3; ++i)
      EXPECT_EQ(want[i], strip->mBitmapArrayRects[i]) << i;
   EXPECT_EQ(3, strip->splitBitmapArray()); // split once
   strip->dropUse();
   EXPECT_EQ(3u, strip->mBitmapArrayRects.size()); // kept after the last use

   ConsoleCapture capture;
   EXPECT_EQ(0, find<GuiControlProfile>("NoStrip")->splitBitmapArray());
   EXPECT_EQ(std::vector<std::string>{"Failed to create bitmap array from art/missing for profile "
                                      "NoStrip - couldn't ascertain seperator color!"},
             capture.errors());
}

TEST_F(ProfileTest, AnimatedCursorsStepThroughTheirFramesAtMostAtTheirRate)
{
   eval("new GuiCursor(Spinner) { bitmapName = \"art/anim\"; isAnimated = true; frames = 4;"
        "  fps = 10; };");
   auto* cursor = find<GuiCursor>("Spinner");
   EXPECT_EQ(Sim::getStandardObject("GuiDataGroup"), cursor->getGroup());
   const U32 times[] = {1000, 1050, 1100, 1101, 1202, 1303, 1404, 1450, 1505};
   for (U32 t : times)
   {
      sTicks = t;
      cursor->render(Point2I(0, 0));
   }
   const std::vector<std::string> want = {"art/anim_1.png", "art/anim_1.png", "art/anim_1.png",
                                          "art/anim_2.png", "art/anim_3.png", "art/anim_4.png",
                                          "art/anim_1.png", "art/anim_1.png", "art/anim_2.png"};
   EXPECT_EQ(want, drawnTextures());
}

TEST_F(ProfileTest, AnFpsBelowOneCountsAsOneFrameASecond)
{
   eval("new GuiCursor(Slow) { bitmapName = \"art/anim\"; isAnimated = true; frames = 2;"
        "  fps = 0; };");
   auto* cursor = find<GuiCursor>("Slow");
   for (U32 t : {5000u, 5999u, 6000u, 6001u})
   {
      sTicks = t;
      cursor->render(Point2I(0, 0));
   }
   const std::vector<std::string> want = {"art/anim_1.png", "art/anim_1.png", "art/anim_1.png",
                                          "art/anim_2.png"};
   EXPECT_EQ(want, drawnTextures());
}

TEST_F(ProfileTest, ExtraImagesLieUnderTheCursorAndCanBeTurnedOff)
{
   eval("new GuiCursor(Pointer) { bitmapName = \"art/cursor\"; renderOffset = \"0.5 0\"; };"
        "Pointer.setExtra(\"art/anim_1\"); Pointer.setExtraOffset(\"2 3\");"
        "Pointer.setExtraFrame(\"art/anim_2\"); Pointer.setExtraFrameSize(\"8 8\");");
   auto* cursor = find<GuiCursor>("Pointer");
   sTicks = 100;
   cursor->render(Point2I(20, 10));
   const std::vector<std::string> want = {"art/anim_1.png", "art/anim_2.png", "art/cursor.png"};
   EXPECT_EQ(want, drawnTextures());
   EXPECT_EQ(Point2I(6, 4), cursor->getExtent());
   // The cursor image (6 wide) moved left by half its width: corners 17 and 23.
   const GFXRecord last = mDevice->recordsOf(GFXRecord::Draw).back();
   const auto* verts = reinterpret_cast<const GFXVertexPCT*>(last.vertices.data());
   EXPECT_FLOAT_EQ(17.0f, verts[0].point.x);
   EXPECT_FLOAT_EQ(23.0f, verts[1].point.x);
   EXPECT_FLOAT_EQ(10.0f, verts[0].point.y);
   // The extra frame image is stretched to its size at the offset 0 0.
   const GFXRecord frame = mDevice->recordsOf(GFXRecord::Draw)[1];
   const auto* frameVerts = reinterpret_cast<const GFXVertexPCT*>(frame.vertices.data());
   EXPECT_FLOAT_EQ(25.0f, frameVerts[3].point.x);
   EXPECT_FLOAT_EQ(18.0f, frameVerts[3].point.y);

   mDevice->clearLog();
   eval("Pointer.setExtra(\"\"); Pointer.setExtraFrame(\"\");");
   cursor->render(Point2I(20, 10));
   EXPECT_EQ(std::vector<std::string>{"art/cursor.png"}, drawnTextures());
}
