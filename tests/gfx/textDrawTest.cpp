// Screen drawing on the recording device: text batched into one draw per
// glyph sheet with six vertices a glyph, long texts in pieces without a gap,
// colour codes and the saved anchor colour, the wire cube and rotated square,
// and immediate mode's primitive counts and vertices.
#include "recordingTextSupport.h"

#include "gfx/primBuilder.h"
#include "gfx/screenshot.h"
#include "math/mMathFn.h"

#include <cmath>
#include <cstring>

namespace
{
using TextDrawTest = RecordingTextSuite;
} // namespace

TEST_F(TextDrawTest, OneDrawPerSheetWithSixVerticesAGlyph)
{
   std::vector<UTF16> text;
   for (U32 i = 0; i < 150; ++i)
      mFont->isValidChar(UTF16(0x100 + i)); // fills sheet 0 and starts sheet 1
   // Interleaved: sheet 1, sheet 0, sheet 1, a space (no vertices), sheet 0.
   text = {0x100 + 145, 0x100 + 3, 0x100 + 146, ' ', 0x100 + 4};
   const U32 advance = mDevice->drawTextN(mFont.get(), Point2I(10, 30), text.data(),
                                          U32(text.size()));
   EXPECT_EQ(4u * 21u + 5u, advance);
   const std::vector<GFXRecord> d = draws();
   ASSERT_EQ(2u, d.size());
   for (U32 i = 0; i < 2; ++i)
   {
      EXPECT_EQ(U32(GFXTriangleList), d[i].a);
      EXPECT_EQ(i * 12, d[i].b);    // sheet 0 first, then sheet 1
      EXPECT_EQ(4u, d[i].c);        // two glyphs each
      EXPECT_EQ(GFXVertexPCT::FormatCode, d[i].d);
      EXPECT_EQ(mFont->getTextureSheet(i), d[i].texture);
   }
   // Sheet 0's first glyph is the second character: pen 10 + 21, less the
   // fill convention; its top is at y + baseline - yOrigin.
   const std::vector<GFXVertexPCT> v = verticesOf(d[0]);
   ASSERT_EQ(24u, v.size());
   const F32 offset = mDevice->getFillConventionOffset();
   EXPECT_FLOAT_EQ(31.0f - offset, v[0].point.x);
   EXPECT_FLOAT_EQ(30.0f - offset, v[0].point.y);
   EXPECT_FLOAT_EQ(31.0f + 20.0f - offset, v[2].point.x);
   EXPECT_FLOAT_EQ(30.0f + 16.0f - offset, v[2].point.y);
   EXPECT_FLOAT_EQ(60.0f / 256.0f, v[0].texCoord.x); // glyph 3 of row 0: x 60
   // States: text blends, and is left with blending off and no texture.
   EXPECT_EQ(0u, mDevice->getRenderState(GFXRSAlphaBlendEnable));
   EXPECT_EQ(U32(GFXTOPModulate), mDevice->getTextureStageState(0, GFXTSSColorOp));
}

TEST_F(TextDrawTest, LongTextIsDrawnInPiecesWithoutAGap)
{
   std::vector<UTF16> text(1000, UTF16('a'));
   EXPECT_EQ(21000u, mDevice->drawTextN(mFont.get(), Point2I(0, 0), text.data(), 1000));
   const std::vector<GFXRecord> d = draws();
   ASSERT_EQ(2u, d.size());
   EXPECT_EQ(666u * 2, d[0].c);
   EXPECT_EQ(334u * 2, d[1].c);
   const std::vector<GFXVertexPCT> first = verticesOf(d[0]);
   const std::vector<GFXVertexPCT> second = verticesOf(d[1]);
   const F32 lastOfFirst = first[665 * 6].point.x;
   EXPECT_FLOAT_EQ(lastOfFirst + 21.0f, second[0].point.x);
   EXPECT_FLOAT_EQ(first[0].point.y, second[0].point.y);
}

TEST_F(TextDrawTest, ColourCodesAndTheAnchorColour)
{
   const ColorI table[3] = {ColorI(255, 0, 0), ColorI(0, 255, 0), ColorI(0, 0, 255)};
   const ColorI start(200, 200, 200);
   mDevice->mBitmapModulation = GFXVertexColor(start);
   // a, colour 1 (green), save, colour 2 (blue), b, restore, c; then colour
   // 9 (not in a table of 3 entries: ignored), d.
   const UTF16 text[] = {'a', 2, 16, 3, 'b', 15, 'c', 14, 'd'};
   mDevice->drawTextN(mFont.get(), Point2I(0, 0), text, 9, table, 2);
   const std::vector<GFXRecord> d = draws();
   ASSERT_EQ(1u, d.size());
   const std::vector<GFXVertexPCT> v = verticesOf(d[0]);
   ASSERT_EQ(24u, v.size());
   EXPECT_EQ(start, v[0].color.getColor());
   EXPECT_EQ(table[2], v[6].color.getColor());
   EXPECT_EQ(table[1], v[12].color.getColor());
   EXPECT_EQ(table[1], v[18].color.getColor());
   // Colour codes take no room.
   EXPECT_FLOAT_EQ(v[0].point.x + 21.0f, v[6].point.x);
   EXPECT_EQ(table[1], mDevice->mBitmapModulation.getColor());

   // Save, a colour, restore: the text ends in the colour it started with.
   mDevice->mBitmapModulation = GFXVertexColor(start);
   const UTF16 scoped[] = {16, 1, 'x', 17};
   mDevice->drawTextN(mFont.get(), Point2I(0, 0), scoped, 4, table, 2);
   EXPECT_EQ(start, mDevice->mBitmapModulation.getColor());
}

TEST_F(TextDrawTest, Utf8TextAndEmptyText)
{
   EXPECT_EQ(0u, mDevice->drawText(mFont.get(), Point2I(0, 0), ""));
   EXPECT_TRUE(draws().empty());
   // "é" is one character of two bytes.
   EXPECT_EQ(2u * 21u, mDevice->drawText(mFont.get(), Point2I(0, 0), "a\xC3\xA9"));
   ASSERT_EQ(1u, draws().size());
   EXPECT_EQ(4u, draws()[0].c);
   EXPECT_NE(nullptr, mFont->findCharInfo(0xE9));
}

TEST_F(TextDrawTest, WireCubeAndRotatedSquare)
{
   mDevice->drawWireCube(Point3F(1, 2, 3), Point3F(10, 0, 0), ColorI(255, 0, 0));
   std::vector<GFXRecord> d = draws();
   ASSERT_EQ(6u, d.size());
   for (U32 i = 0; i < 6; ++i)
   {
      EXPECT_EQ(U32(GFXLineStrip), d[i].a);
      EXPECT_EQ(i * 5, d[i].b);
      EXPECT_EQ(4u, d[i].c);
   }
   std::vector<GFXVertexPC> cube(30);
   std::memcpy(cube.data(), d[0].vertices.data(), sizeof(GFXVertexPC) * 30);
   EXPECT_EQ(Point3F(9, -2, -3), cube[0].point);  // corner 0
   EXPECT_EQ(Point3F(9, 2, -3), cube[1].point);   // corner 2
   EXPECT_EQ(Point3F(11, 2, -3), cube[2].point);  // corner 6
   EXPECT_EQ(cube[0].point, cube[4].point);       // each face closes

   mDevice->clearLog();
   mDevice->mBitmapModulation = GFXVertexColor(ColorI(1, 2, 3, 4));
   mDevice->drawRotatedSquare(Point2F(50, 50), 10, M_PI_F / 2);
   d = draws();
   ASSERT_EQ(1u, d.size());
   std::vector<GFXVertexPC> square(4);
   std::memcpy(square.data(), d[0].vertices.data(), sizeof(GFXVertexPC) * 4);
   // The corner (-5, -5) turned a quarter about the screen's z axis.
   Point3F corner(-5, -5, 0);
   MatrixF(EulerF(0, 0, M_PI_F / 2)).mulPointInPlace(corner);
   EXPECT_NEAR(5.0f, std::fabs(corner.x), 1e-4f);
   EXPECT_NEAR(50.0f + corner.x, square[0].point.x, 1e-4f);
   EXPECT_NEAR(50.0f + corner.y, square[0].point.y, 1e-4f);
   EXPECT_GT(std::fabs(square[0].point.x - square[0].point.y), 9.0f); // it did turn
   EXPECT_EQ(ColorI(1, 2, 3, 4), square[0].color.getColor());
}

TEST_F(TextDrawTest, ImmediateModeCountsPrimitives)
{
   struct Case
   {
      GFXPrimitiveType type;
      U32 vertices, primitives;
   } cases[] = {{GFXLineStrip, 5, 4}, {GFXTriangleList, 7, 2}, {GFXPointList, 3, 3},
                {GFXLineList, 5, 2},  {GFXTriangleFan, 5, 3},  {GFXTriangleStrip, 4, 2}};
   for (const Case& c : cases)
   {
      mDevice->clearLog();
      GFX::primBegin(c.type, c.vertices);
      for (U32 i = 0; i < c.vertices; ++i)
         GFX::primVertex2f(F32(i), 0.0f);
      GFX::primEnd();
      const std::vector<GFXRecord> d = draws();
      ASSERT_EQ(1u, d.size()) << c.type;
      EXPECT_EQ(U32(c.type), d[0].a);
      EXPECT_EQ(c.primitives, d[0].c) << c.type;
   }
   // Colour and texture coordinate go with each vertex; extra vertices are dropped.
   mDevice->clearLog();
   GFX::primBegin(GFXLineList, 2);
   GFX::primColor4f(1.0f, 0.5f, 0.0f, 1.0f);
   GFX::primTexCoord2f(0.25f, 0.75f);
   GFX::primVertex3f(1, 2, 3);
   GFX::primColor3i(9, 8, 7);
   GFX::primVertex3fv(Point3F(4, 5, 6));
   GFX::primVertex2f(7, 8);
   GFX::primEnd();
   const std::vector<GFXRecord> d = draws();
   ASSERT_EQ(1u, d.size());
   EXPECT_EQ(1u, d[0].c);
   std::vector<GFXVertexPCT> v(2);
   std::memcpy(v.data(), d[0].vertices.data(), sizeof(GFXVertexPCT) * 2);
   EXPECT_EQ(ColorI(255, 127, 0, 255), v[0].color.getColor());
   EXPECT_EQ(Point2F(0.25f, 0.75f), v[0].texCoord);
   EXPECT_EQ(ColorI(9, 8, 7, 255), v[1].color.getColor());
   EXPECT_EQ(Point3F(4, 5, 6), v[1].point);
}

TEST_F(TextDrawTest, ScreenShotWithoutAModuleIsAnError)
{
   ScreenShot::install(nullptr); // the recording device installs none
   ConsoleCapture capture;
   Con::evaluate("screenShot(\"x/y.png\");");
   EXPECT_EQ(std::vector<std::string>{"Screenshot module not initialized by device"},
             capture.errors());
}
