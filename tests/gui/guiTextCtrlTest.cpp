// The default drawing helpers (bevelled boxes, filled frames, the profile's
// borders, one line of justified text) and GuiTextCtrl: its caption's
// sources, sizing to the text, the 255-byte cut and the bound variable.
#include "guiTestSupport.h"

#include "gfx/gfxVertexTypes.h"
#include "gui/controls/guiTextCtrl.h"
#include "gui/core/guiDefaultControlRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The profile's four colours all differ, so an expected shape shows which field it was drawn with.
// White and black in the expectations come from the drawing code, not from the profile.
class DefaultRenderTest : public GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      eval("new GuiControlProfile(Look) { fillColor = \"1 2 3\"; borderColor = \"10 20 30\";"
           "borderColorHL = \"40 50 60\"; borderColorNA = \"70 80 90\"; };");
      mProfile = find<GuiControlProfile>("Look");
      // Drops what was drawn while the fixture was being set up, as drawnShapes reads the whole
      // log.
      mDevice->clearLog();
   }
   GuiControlProfile* mProfile = nullptr;
};

// With the fixed font, expected positions can be worked out by hand from 8 pixels a character and
// a line height of 16.
class TextCtrlTest : public GuiDataTest
{
protected:
   void SetUp() override
   {
      GuiDataTest::SetUp();
      // Needs the resource manager that GuiDataTest::SetUp creates, and comes before the profile
      // that names the face "Fixed".
      installFixedFont(16); // 8 pixels a character, 16 high
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"Fixed\"; fontSize = 16;"
           "fontColor = \"200 100 50\"; };"
           "new GuiControlProfile(AutoSize : GuiDefaultProfile) { autoSizeWidth = true;"
           "autoSizeHeight = true; };");
   }

   GuiTextCtrl* text(const char* name) { return find<GuiTextCtrl>(name); }
};
} // namespace

TEST_F(DefaultRenderTest, BoxesFillThenDrawTheirEdgesInOrder)
{
   const RectI bounds(10, 20, 5, 4); // l 10, t 20, r 14, b 23
   drawRaisedBox(bounds, mProfile);
   // White runs along the left and top, black along the bottom and right, and borderColor one
   // pixel inside the black. At a height of 4 the inner right line shrinks to the single pixel
   // 13,21.
   const std::vector<std::string> raised = {
      "fill 10,20-14,23 1,2,3",       "line 10,20-10,22 255,255,255", "line 10,20-13,20 255,255,255",
      "line 10,23-14,23 0,0,0",       "line 14,22-14,20 0,0,0",       "line 11,22-13,22 10,20,30",
      "line 13,21-13,21 10,20,30"};
   EXPECT_EQ(raised, drawnShapes(*mDevice));

   mDevice->clearLog();
   drawRaisedEdgeBox(bounds, mProfile);
   drawLoweredEdgeBox(bounds, mProfile);
   // Both boxes are in one log: five shapes for the raised one, then five for the lowered one,
   // where white moves to the bottom and right and borderColor to the left and top.
   const std::vector<std::string> edges = {
      "fill 10,20-14,23 1,2,3",       "line 10,20-10,23 255,255,255", "line 10,20-14,20 255,255,255",
      "line 11,23-14,23 10,20,30",    "line 14,21-14,22 10,20,30",
      "fill 10,20-14,23 1,2,3",       "line 10,23-14,23 255,255,255", "line 14,20-14,22 255,255,255",
      "line 10,20-10,22 10,20,30",    "line 11,20-13,20 10,20,30"};
   EXPECT_EQ(edges, drawnShapes(*mDevice));
}

TEST_F(DefaultRenderTest, FilledFramesOutlineFirstAndTakeTheHighlightBorderFromAProfile)
{
   // The profile version takes borderColorHL and fillColor, while the other takes the frame colour
   // first and the fill second. The fill is one pixel smaller on each side: a 6 by 5 frame ends at
   // 5,4 and its fill at 4,3.
   drawFilledFrame(RectI(0, 0, 6, 5), mProfile);
   drawFilledFrame(RectI(0, 0, 6, 5), ColorI(9, 9, 9), ColorI(8, 8, 8));
   const std::vector<std::string> want = {"outline 0,0-5,4 40,50,60", "fill 1,1-4,3 1,2,3",
                                          "outline 0,0-5,4 9,9,9", "fill 1,1-4,3 8,8,8"};
   EXPECT_EQ(want, drawnShapes(*mDevice));
}

TEST_F(DefaultRenderTest, ProfileBorderStyles)
{
   // Styles 0 and 5 draw nothing. Styles 2 to 4 draw two nested rings on a 10 by 8 rectangle, the
   // outer with corners 0,0 and 9,7 and the inner with 1,1 and 8,6. Style 4's inner ring has only
   // its bottom and right sides.
   struct
   {
      S32 style;
      std::vector<std::string> shapes;
   } cases[] = {
      {0, {}},
      {5, {}},
      {1, {"outline 0,0-9,7 10,20,30"}},
      {2, {"line 1,1-1,5 255,255,255", "line 2,1-7,1 255,255,255", "line 9,0-9,7 255,255,255",
           "line 0,7-8,7 255,255,255", "line 0,0-8,0 70,80,90", "line 0,1-0,6 70,80,90",
           "line 1,6-8,6 70,80,90", "line 8,1-8,5 70,80,90"}},
      {3, {"line 0,7-9,7 255,255,255", "line 9,0-9,6 255,255,255", "line 1,6-8,6 1,2,3",
           "line 8,1-8,5 1,2,3", "line 0,0-0,6 70,80,90", "line 1,0-8,0 70,80,90",
           "line 1,1-1,5 0,0,0", "line 2,1-7,1 0,0,0"}},
      {4, {"line 0,0-0,6 255,255,255", "line 1,0-9,0 255,255,255", "line 0,7-9,7 0,0,0",
           "line 9,1-9,6 0,0,0", "line 1,6-8,6 10,20,30", "line 8,1-8,5 10,20,30"}},
   };
   for (const auto& c : cases)
   {
      mDevice->clearLog();
      // Set directly on the shared profile, which is enough because drawProfileBorder reads the
      // style at each call.
      mProfile->mBorder = c.style;
      drawProfileBorder(RectI(0, 0, 10, 8), mProfile);
      EXPECT_EQ(c.shapes, drawnShapes(*mDevice)) << "style " << c.style;
   }
}

TEST_F(TextCtrlTest, AlignedTextFollowsTheJustificationAndCentresOnTheFontHeight)
{
   // "abc" is 24 pixels wide, so in 100 it starts at 100 - 24 = 76 on the right and at 76 / 2 = 38
   // in the centre. Vertically (30 - 16) / 2 gives 7. Text wider than the extent starts at 0,
   // whatever the justification.
   struct
   {
      const char* justify;
      const char* text;
      Point2I extent;
      Point2I at;
   } cases[] = {
      {"left", "abc", {100, 30}, {0, 7}},
      {"right", "abc", {100, 30}, {76, 7}},
      {"center", "abc", {100, 30}, {38, 7}},
      {"center", "abcd", {29, 16}, {0, 0}}, // 3 pixels wider than the extent: from the left
      {"right", "abc", {23, 16}, {0, 0}},
      {"left", "abc", {100, 10}, {0, -3}}, // the font is 6 taller: 3 above the offset
      {"left", "abc", {100, 11}, {0, -2}}, // 5 taller: halved down
   };
   eval("new GuiTextCtrl(T);");
   GuiTextCtrl* control = text("T");
   mCanvas->setContent(control);
   for (const auto& c : cases)
   {
      mDevice->clearLog();
      // The control is not woken again between cases, so the new justification has to take effect
      // on the next draw.
      eval(std::string("GuiDefaultProfile.justify = \"") + c.justify + "\";");
      control->drawAlignedText(Point2I(0, 0), c.extent, c.text);
      EXPECT_EQ(c.at, firstGlyphAt()) << c.justify << " " << c.text << " in " << c.extent.x;
   }
}

TEST_F(TextCtrlTest, DrawsItsTextInTheFontColour)
{
   eval("new GuiControl(Screen) { new GuiTextCtrl(T) { text = \"Hi\"; extent = \"100 20\";"
        "position = \"10 10\"; }; }; Canvas.setContent(Screen);");
   mCanvas->drawFrame(false);
   const std::vector<GFXRecord> draws = mDevice->recordsOf(GFXRecord::Draw);
   // Other controls may draw untextured shapes in the same frame, so the first textured draw is
   // looked up by its vertex format.
   auto glyphs = std::find_if(draws.begin(), draws.end(), [](const GFXRecord& d) {
      return d.d == GFXVertexPCT::FormatCode;
   });
   // Stops the test here, because the end iterator must not be dereferenced below.
   ASSERT_NE(draws.end(), glyphs);
   const auto* v = reinterpret_cast<const GFXVertexPCT*>(glyphs->vertices.data());
   EXPECT_EQ(ColorI(200, 100, 50, 255), v[0].color.getColor());
   // The control is at 10,10 and 20 high, so the 16-pixel line starts (20 - 16) / 2 = 2 pixels
   // further down.
   EXPECT_EQ(Point2I(10, 12), firstGlyphAt());
}

TEST_F(TextCtrlTest, SizesItselfToItsTextWhenWokenAndOnEverySetText)
{
   eval("new GuiTextCtrl(T) { profile = AutoSize; text = \"Hello\"; };");
   EXPECT_EQ(Point2I(64, 64), text("T")->getExtent()); // asleep: not yet measured
   mCanvas->setContent(text("T"));
   // Five characters of 8 pixels give 40, and the height is the font's 16 plus 4.
   EXPECT_EQ(Point2I(40, 20), text("T")->getExtent());
   eval("T.setText(\"Hi\");");
   EXPECT_EQ(Point2I(16, 20), text("T")->getExtent());

   // Height alone keeps the width.
   eval("AutoSize.autoSizeWidth = false; T.extent = \"90 50\"; T.setText(\"abc\");");
   EXPECT_EQ(Point2I(90, 20), text("T")->getExtent());
}

TEST_F(TextCtrlTest, SetTextBeforeTheFirstWakeIsIgnored)
{
   // The text given as a field is stored, but a setText call on a control that has not been woken
   // changes nothing. After setContent wakes it, setValue works.
   eval("new GuiTextCtrl(T) { text = \"field\"; }; T.setText(\"script\");");
   EXPECT_STREQ("field", text("T")->getText());
   EXPECT_EQ("field", eval("return T.getValue();"));
   mCanvas->setContent(text("T"));
   eval("T.setValue(\"value\");");
   EXPECT_EQ("value", eval("return T.getValue();"));
}

TEST_F(TextCtrlTest, LongTextIsCutTo255BytesOnACharacterBoundary)
{
   eval("new GuiTextCtrl(T); Canvas.setContent(T);");
   const std::string twoByte = "\xC3\xA9"; // é
   // A character that would pass byte 255 is dropped whole: 254 + 2 = 256 loses the two-byte one,
   // while 253 + 2 = 255 keeps it and loses only the "b". Likewise 252 + 3 fits and 253 + 3 does
   // not.
   struct
   {
      std::string text;
      std::string shown;
   } cases[] = {
      {std::string(300, 'a'), std::string(255, 'a')},
      {std::string(254, 'a') + twoByte, std::string(254, 'a')},
      {std::string(253, 'a') + twoByte + "b", std::string(253, 'a') + twoByte},
      {std::string(252, 'a') + "\xE2\x82\xAC", std::string(252, 'a') + "\xE2\x82\xAC"}, // €, fits
      {std::string(253, 'a') + "\xE2\x82\xAC", std::string(253, 'a')},
   };
   for (const auto& c : cases)
   {
      text("T")->setText(c.text.c_str());
      // One side is a std::string, so this compares the contents and not the pointers.
      EXPECT_EQ(c.shown, text("T")->getText()) << c.text.size();
   }
}

TEST_F(TextCtrlTest, FollowsItsBoundVariableButNotForCaseOrEmptyValues)
{
   eval("$Caption = \"first\"; new GuiTextCtrl(T) { variable = \"$Caption\"; };"
        "Canvas.setContent(T);");
   EXPECT_STREQ("first", text("T")->getText());
   eval("$Caption = \"second\";");
   // A changed variable is picked up when a frame is drawn, so each change below needs its own
   // drawFrame before the check.
   mCanvas->drawFrame(false);
   EXPECT_STREQ("second", text("T")->getText());
   // Differs from the shown text only in case, which counts as no change.
   eval("$Caption = \"SECOND\";");
   mCanvas->drawFrame(false);
   EXPECT_STREQ("second", text("T")->getText());
   eval("$Caption = \"\";");
   mCanvas->drawFrame(false);
   EXPECT_STREQ("second", text("T")->getText());
   // setText writes the variable back.
   eval("T.setText(\"third\");");
   EXPECT_EQ("third", eval("return $Caption;"));
}

TEST_F(TextCtrlTest, ALongBoundValueIsCutToMaxLengthWhenWoken)
{
   Con::setVariable("$Long", std::string(300, 'x').c_str());
   // T keeps the default limit of 255 bytes, while U sets its own. Both are filled when setContent
   // wakes their shared parent.
   eval("new GuiTextCtrl(T) { variable = \"$Long\"; }; new GuiTextCtrl(U) {"
        "variable = \"$Long\"; maxLength = 10; };"
        "new GuiControl(Both); Both.add(T); Both.add(U); Canvas.setContent(Both);");
   EXPECT_EQ(255u, std::strlen(text("T")->getText()));
   EXPECT_STREQ("xxxxxxxxxx", text("U")->getText());
}

TEST_F(TextCtrlTest, TextIDReadsTheIdFromAVariableAndIgnoresUnsetOnes)
{
   // The quotes matter: setTextID is given the variable's name, not its value.
   eval("new GuiTextCtrl(T) { text = \"kept\"; }; Canvas.setContent(T);"
        "T.setTextID(\"$NoSuchId\");");
   EXPECT_STREQ("kept", text("T")->getText());
   // An id with no language table leaves the text too.
   eval("$SomeId = 3; T.setTextID(\"$SomeId\");");
   EXPECT_STREQ("kept", text("T")->getText());
   // The field keeps the name it was given even though no text was found for the id.
   EXPECT_EQ("$SomeId", eval("return T.textID;"));
}
