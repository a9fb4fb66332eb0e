// Text batching on the recording device: consecutive texts make one draw
// whose vertices are those of the texts' own draws, whatever happens on the
// device in between either draws the waiting glyphs first or leaves them
// waiting when it changes nothing they are drawn with, the states after a
// batched text are those after a drawn one, glyphs are cut to their clip
// rectangle, and the batch is bounded.
#include "recordingTextSupport.h"

#include <functional>
#include <string>

namespace
{
class TextBatchTest : public RecordingTextSuite
{
protected:
   void SetUp() override
   {
      RecordingTextSuite::SetUp();
      mDevice->setClipRect(RectI(0, 0, 640, 480));
      mDevice->clearLog();
   }
   // The vertices of every draw, in order.
   std::vector<GFXVertexPCT> allVertices() const
   {
      std::vector<GFXVertexPCT> out;
      for (const GFXRecord& draw : draws())
      {
         const std::vector<GFXVertexPCT> v = verticesOf(draw);
         out.insert(out.end(), v.begin(), v.end());
      }
      return out;
   }
   void text(const char* string, Point2I at) { mDevice->drawText(mFont.get(), at, string); }
};

bool sameVertices(const std::vector<GFXVertexPCT>& a, const std::vector<GFXVertexPCT>& b)
{
   if (a.size() != b.size())
      return false;
   for (size_t i = 0; i < a.size(); ++i)
      if (a[i].point != b[i].point || a[i].texCoord != b[i].texCoord ||
          a[i].color.getColor() != b[i].color.getColor())
         return false;
   return true;
}
} // namespace

TEST_F(TextBatchTest, ConsecutiveTextsMakeOneDrawOfTheirOwnVertices)
{
   // The texts drawn one by one, then batched.
   auto drawTexts = [&] {
      mDevice->mBitmapModulation = GFXVertexColor(ColorI(255, 0, 0));
      text("ab", Point2I(10, 10));
      mDevice->mBitmapModulation = GFXVertexColor(ColorI(0, 0, 255));
      text("c", Point2I(100, 40));
      text("de", Point2I(200, 80));
   };
   drawTexts();
   ASSERT_EQ(3u, draws().size());
   const std::vector<GFXVertexPCT> alone = allVertices();
   ASSERT_EQ(5u * 6u, alone.size());

   mDevice->clearLog();
   mDevice->beginTextBatching();
   drawTexts();
   EXPECT_TRUE(draws().empty());
   EXPECT_EQ(5u, mDevice->getWaitingTextGlyphs());
   mDevice->endTextBatching();
   const std::vector<GFXRecord> d = draws();
   ASSERT_EQ(1u, d.size());
   EXPECT_EQ(10u, d[0].c); // two triangles a glyph
   EXPECT_EQ(mFont->getTextureSheet(0), d[0].texture);
   EXPECT_TRUE(sameVertices(alone, verticesOf(d[0])));
   EXPECT_EQ(0u, mDevice->getWaitingTextGlyphs());
}

TEST_F(TextBatchTest, WhatComesBetweenTwoTextsDecidesTheirDraws)
{
   GFXTexHandle picture(8, 8, GFXFormatR8G8B8A8, &GFXDefaultStaticDiffuseProfile);
   GFXTexHandle target(64, 64, GFXFormatR8G8B8A8, &GFXDefaultRenderTargetProfile);
   MatrixF moved;
   moved.setPosition(Point3F(5, 0, 0));
   struct Case
   {
      const char* name;
      std::function<void()> between;
      U32 draws; // in all: the texts' and any of the step's own
   } cases[] = {
       {"nothing", [] {}, 1},
       {"a colour", [&] { mDevice->mBitmapModulation = GFXVertexColor(ColorI(1, 2, 3)); }, 1},
       // What text leaves set already: nothing changes.
       {"culling off again", [&] { mDevice->setRenderState(GFXRSCullMode, GFXCullNone); }, 1},
       {"blending off again", [&] { mDevice->setRenderState(GFXRSAlphaBlendEnable, 0); }, 1},
       {"no texture again", [&] { mDevice->setTexture(0, nullptr); }, 1},
       {"another clip rectangle", [&] { mDevice->setClipRect(RectI(0, 0, 320, 240)); }, 1},
       // States the text's draw sets itself (and gives back after it).
       {"a filter the text sets", [&] { mDevice->setSamplerStateCached(0, GFXSAMPMagFilter, GFXTextureFilterLinear); }, 1},
       {"the screen drawing's start", [&] { mDevice->setupFixedFunction2D(); }, 1},
       {"the same clip rectangle", [&] { mDevice->setClipRect(RectI(0, 0, 640, 480)); }, 1},
       // Real changes and other drawing.
       {"depth test off", [&] { mDevice->setRenderState(GFXRSZEnable, 0); }, 2},
       {"a sampler state", [&] { mDevice->setSamplerStateCached(0, GFXSAMPMipFilter, GFXTextureFilterLinear); }, 2},
       {"a stage state", [&] { mDevice->setTextureStageState(0, GFXTSSAlphaOp, GFXTOPSelectArg1); }, 2},
       {"a texture", [&] { mDevice->setTexture(0, picture); }, 2},
       // A fill waits with the text (drawn through the sheet's solid texel).
       {"a fill", [&] { mDevice->drawRectFill(Point2I(0, 0), Point2I(4, 4), ColorI(9, 9, 9)); }, 1},
       {"a fill drawn with a texture", [&] { mDevice->setTexture(0, picture);
          mDevice->drawRectFill(Point2I(0, 0), Point2I(4, 4), ColorI(9, 9, 9)); }, 3},
       {"a picture", [&] { mDevice->drawBitmapAt(picture, Point2I(0, 0)); }, 3},
       {"a world matrix", [&] { mDevice->setWorldMatrix(moved); }, 2},
       {"a render target", [&] { mDevice->setRenderTarget(target); }, 2},
       {"a clear", [&] { mDevice->clear(GFXDevice::ClearTarget, ColorI(0, 0, 0), 1.0f, 0); }, 2},
       {"a state log", [&] { mDevice->pushStateLog(); }, 2},
       {"the scene's end", [&] { mDevice->endScene(); }, 2},
   };
   for (const Case& c : cases)
   {
      mDevice->setClipRect(RectI(0, 0, 640, 480));
      mDevice->setRenderTarget(nullptr);
      mDevice->clearLog();
      const U32 logs = mDevice->getStateLogDepth();
      mDevice->beginTextBatching();
      text("ab", Point2I(10, 10));
      c.between();
      text("cd", Point2I(40, 100));
      mDevice->endTextBatching();
      EXPECT_EQ(c.draws, draws().size()) << c.name;
      // The texts' glyphs are all drawn, in order, whatever came between
      // (and a fill that waited with them).
      U32 quads = 0;
      for (const GFXRecord& draw : draws())
         if (draw.texture == mFont->getTextureSheet(0))
            quads += draw.c / 2;
      EXPECT_EQ(std::string(c.name) == "a fill" ? 5u : 4u, quads) << c.name;
      while (mDevice->getStateLogDepth() > logs)
         mDevice->popStateLog();
      mDevice->setWorldMatrix(MatrixF());
      mDevice->setRenderState(GFXRSZEnable, 1);
      mDevice->setSamplerStateCached(0, GFXSAMPMagFilter, GFXTextureFilterPoint);
      mDevice->setSamplerStateCached(0, GFXSAMPMipFilter, GFXTextureFilterNone);
      mDevice->setTextureStageState(0, GFXTSSAlphaOp, GFXTOPModulate);
      mDevice->beginScene();
   }
}

TEST_F(TextBatchTest, OtherDrawingStaysInOrderWithTheText)
{
   GFXTexHandle picture(8, 8, GFXFormatR8G8B8A8, &GFXDefaultStaticDiffuseProfile);
   mDevice->beginTextBatching();
   text("a", Point2I(0, 0));
   mDevice->drawBitmapAt(picture, Point2I(0, 0));
   text("b", Point2I(0, 20));
   text("c", Point2I(0, 40));
   mDevice->endTextBatching();
   const std::vector<GFXRecord> d = draws();
   ASSERT_EQ(3u, d.size());
   EXPECT_EQ(mFont->getTextureSheet(0), d[0].texture);
   EXPECT_EQ(2u, d[0].c);
   EXPECT_NE(mFont->getTextureSheet(0), d[1].texture);
   EXPECT_EQ(mFont->getTextureSheet(0), d[2].texture);
   EXPECT_EQ(4u, d[2].c);
}

// Fills between texts wait with them: two triangles of the fill's corners
// and colour on the sheet's solid last texel, in their place among the
// glyphs, cut to the clip rectangle in screen space. A fill at alpha 0 adds
// nothing, a fill the other way round (its corners swapped) is drawn on its
// own, and the states after a waiting fill are those after a drawn one.
TEST_F(TextBatchTest, FillsBetweenTextsWaitWithThem)
{
   // Untextured fills, and fills through the white texel (the software
   // renderer's way): the same wait.
   for (const bool whiteTexel : {false, true})
   {
      SCOPED_TRACE(whiteTexel ? "through the white texel" : "untextured");
      mDevice->mFillsThroughWhiteTexel = whiteTexel;
      mDevice->clearLog();
      struct Probe
      {
         U32 blend, cull, lighting, zWrite, colorOp0;
      };
      auto probe = [&] {
         return Probe{mDevice->getRenderState(GFXRSAlphaBlendEnable),
                      mDevice->getRenderState(GFXRSCullMode), mDevice->getRenderState(GFXRSLighting),
                      mDevice->getRenderState(GFXRSZWriteEnable),
                      mDevice->getTextureStageState(0, GFXTSSColorOp)};
      };
      mDevice->setRenderState(GFXRSZWriteEnable, 0);
      mDevice->drawRectFill(Point2I(1, 1), Point2I(2, 2), ColorI(1, 2, 3, 128));
      const Probe drawn = probe();
      mDevice->setRenderState(GFXRSZWriteEnable, 0);
      mDevice->clearLog();

      mDevice->setClipRect(RectI(10, 10, 100, 50));
      mDevice->beginTextBatching();
      text("a", Point2I(10, 10));
      mDevice->drawRectFill(Point2I(5, 20), Point2I(30, 80), ColorI(200, 100, 50, 128));
      const Probe waiting = probe();
      mDevice->drawRectFill(Point2I(40, 20), Point2I(50, 30), ColorI(9, 9, 9, 0));
      text("b", Point2I(60, 10));
      EXPECT_EQ(3u, mDevice->getWaitingTextGlyphs());
      mDevice->drawRectFill(Point2I(30, 30), Point2I(20, 20), ColorI(9, 9, 9));
      mDevice->endTextBatching();

      EXPECT_EQ(drawn.blend, waiting.blend);
      EXPECT_EQ(drawn.cull, waiting.cull);
      EXPECT_EQ(drawn.lighting, waiting.lighting);
      EXPECT_EQ(drawn.zWrite, waiting.zWrite);
      EXPECT_EQ(drawn.colorOp0, waiting.colorOp0);
      const std::vector<GFXRecord> d = draws();
      ASSERT_EQ(2u, d.size()) << "the waiting glyphs and fill, then the swapped fill";
      EXPECT_EQ(mFont->getTextureSheet(0), d[0].texture);
      const std::vector<GFXVertexPCT> v = verticesOf(d[0]);
      ASSERT_EQ(18u, v.size());
      // The fill (vertices 6-11), cut to the clip rectangle's pixels 10-109 x
      // 10-59, between the two glyphs.
      const GBitmap* sheet = mFont->getSheetBitmap(0);
      EXPECT_EQ(255, *sheet->getAddress(sheet->getWidth() - 1, sheet->getHeight() - 1));
      const Point2F texel((F32(sheet->getWidth()) - 0.5f) / F32(sheet->getWidth()),
                          (F32(sheet->getHeight()) - 0.5f) / F32(sheet->getHeight()));
      const Point3F corners[6] = {{9.5f, 19.5f, 0}, {30.5f, 19.5f, 0}, {9.5f, 59.5f, 0},
                                  {9.5f, 59.5f, 0}, {30.5f, 19.5f, 0}, {30.5f, 59.5f, 0}};
      for (U32 i = 0; i < 6; ++i)
      {
         EXPECT_EQ(corners[i], v[6 + i].point) << i;
         EXPECT_EQ(texel, v[6 + i].texCoord) << i;
         EXPECT_EQ(ColorI(200, 100, 50, 128), v[6 + i].color.getColor()) << i;
      }
      EXPECT_NE(v[6].texCoord, v[12].texCoord) << "b's glyph follows the fill";
   }
}

TEST_F(TextBatchTest, StatesAfterABatchedTextAreThoseAfterADrawnOne)
{
   struct Probe
   {
      U32 blend, srcBlend, cull, lighting, colorOp0, colorOp1, magFilter;
      const void* texture;
   };
   auto probe = [&] {
      return Probe{mDevice->getRenderState(GFXRSAlphaBlendEnable),
                   mDevice->getRenderState(GFXRSSrcBlend),
                   mDevice->getRenderState(GFXRSCullMode),
                   mDevice->getRenderState(GFXRSLighting),
                   mDevice->getTextureStageState(0, GFXTSSColorOp),
                   mDevice->getTextureStageState(1, GFXTSSColorOp),
                   mDevice->getSamplerState(0, GFXSAMPMagFilter),
                   nullptr};
   };
   auto start = [&] {
      mDevice->setRenderState(GFXRSAlphaBlendEnable, 1);
      mDevice->setRenderState(GFXRSSrcBlend, GFXBlendOne);
      mDevice->setRenderState(GFXRSCullMode, GFXCullCW);
      mDevice->setRenderState(GFXRSLighting, 1);
      mDevice->setTextureStageState(0, GFXTSSColorOp, GFXTOPSelectArg1);
      mDevice->setSamplerStateCached(0, GFXSAMPMagFilter, GFXTextureFilterLinear);
   };
   start();
   text("a", Point2I(0, 0));
   const Probe drawn = probe();
   EXPECT_EQ(0u, drawn.blend); // text leaves blending off
   start();
   mDevice->beginTextBatching();
   text("a", Point2I(0, 0));
   const Probe waiting = probe();
   EXPECT_EQ(1u, mDevice->getWaitingTextGlyphs());
   mDevice->endTextBatching();
   const Probe after = probe();
   for (const Probe* p : {&waiting, &after})
   {
      EXPECT_EQ(drawn.blend, p->blend);
      EXPECT_EQ(drawn.srcBlend, p->srcBlend);
      EXPECT_EQ(drawn.cull, p->cull);
      EXPECT_EQ(drawn.lighting, p->lighting);
      EXPECT_EQ(drawn.colorOp0, p->colorOp0);
      EXPECT_EQ(drawn.colorOp1, p->colorOp1);
      EXPECT_EQ(drawn.magFilter, p->magFilter);
   }
}

// The states the text's draw sets itself may change while glyphs wait: the
// glyphs are still drawn with the text's values, and the values set while
// they waited are those wanted after their draw.
TEST_F(TextBatchTest, TheTextsOwnStatesChangedWhileItWaitsAreKeptForAfterItsDraw)
{
   // The hardware holds other values first, so the text's draw sends its own.
   mDevice->setSamplerStateCached(0, GFXSAMPMagFilter, GFXTextureFilterLinear);
   mDevice->setRenderState(GFXRSSrcBlend, GFXBlendOne);
   mDevice->setTextureStageState(0, GFXTSSColorOp, GFXTOPSelectArg1);
   mDevice->updateStates();
   mDevice->clearLog();
   mDevice->beginTextBatching();
   text("a", Point2I(0, 0));
   mDevice->setSamplerStateCached(0, GFXSAMPMagFilter, GFXTextureFilterLinear);
   mDevice->setRenderState(GFXRSAlphaBlendEnable, 1);
   mDevice->setRenderState(GFXRSSrcBlend, GFXBlendOne);
   mDevice->setTextureStageState(0, GFXTSSColorOp, GFXTOPSelectArg1);
   EXPECT_EQ(1u, mDevice->getWaitingTextGlyphs());
   mDevice->endTextBatching();

   const std::vector<GFXRecord> d = draws();
   ASSERT_EQ(1u, d.size());
   EXPECT_EQ(mFont->getTextureSheet(0), d[0].texture);
   // What the hardware had at the draw: the text's own values.
   U32 magFilter = ~0u, srcBlend = ~0u, colorOp = ~0u;
   for (const GFXRecord& r : mDevice->mLog)
   {
      if (r.kind == GFXRecord::Draw)
         break;
      if (r.kind == GFXRecord::SamplerState && r.a == 0 && r.b == GFXSAMPMagFilter)
         magFilter = r.c;
      if (r.kind == GFXRecord::RenderState && r.a == GFXRSSrcBlend)
         srcBlend = r.b;
      if (r.kind == GFXRecord::TextureStageState && r.a == 0 && r.b == GFXTSSColorOp)
         colorOp = r.c;
   }
   EXPECT_EQ(U32(GFXTextureFilterPoint), magFilter);
   EXPECT_EQ(U32(GFXBlendSrcAlpha), srcBlend);
   EXPECT_EQ(U32(GFXTOPAdd), colorOp);
   // What is wanted after it: the values set while the glyph waited.
   EXPECT_EQ(U32(GFXTextureFilterLinear), mDevice->getSamplerState(0, GFXSAMPMagFilter));
   EXPECT_EQ(1u, mDevice->getRenderState(GFXRSAlphaBlendEnable));
   EXPECT_EQ(U32(GFXBlendOne), mDevice->getRenderState(GFXRSSrcBlend));
   EXPECT_EQ(U32(GFXTOPSelectArg1), mDevice->getTextureStageState(0, GFXTSSColorOp));
}

TEST_F(TextBatchTest, GlyphsAreCutToTheirClipRectangle)
{
   // "ab" at x 10: a covers 10-29, b 31-50, both rows 20-35. The clip
   // rectangle keeps x 15-40 and rows 24-29: a loses 5 columns on the
   // left, b 11 on the right; "c" far off is left out.
   mDevice->setClipRect(RectI(15, 24, 26, 6));
   mDevice->beginTextBatching();
   text("ab", Point2I(10, 20));
   text("c", Point2I(300, 300));
   mDevice->endTextBatching();
   const std::vector<GFXRecord> d = draws();
   ASSERT_EQ(1u, d.size());
   const std::vector<GFXVertexPCT> v = verticesOf(d[0]);
   ASSERT_EQ(12u, v.size());
   const GBitmap* sheet = mFont->getSheetBitmap(0);
   const F32 texW = F32(sheet->getWidth()), texH = F32(sheet->getHeight());
   const GFont::CharInfo& a = mFont->getCharInfo('a');
   const GFont::CharInfo& b = mFont->getCharInfo('b');
   // Corners 0 (top left) and 2 (bottom right) of each glyph.
   EXPECT_EQ(Point3F(15, 24, 0), v[0].point);
   EXPECT_EQ(Point3F(30, 30, 0), v[2].point);
   EXPECT_FLOAT_EQ((a.xOffset + 5) / texW, v[0].texCoord.x);
   EXPECT_FLOAT_EQ((a.yOffset + 4) / texH, v[0].texCoord.y);
   EXPECT_FLOAT_EQ((a.xOffset + 20) / texW, v[2].texCoord.x);
   EXPECT_FLOAT_EQ((a.yOffset + 10) / texH, v[2].texCoord.y);
   EXPECT_EQ(Point3F(31, 24, 0), v[6].point);
   EXPECT_EQ(Point3F(41, 30, 0), v[8].point);
   EXPECT_FLOAT_EQ(b.xOffset / texW, v[6].texCoord.x);
   EXPECT_FLOAT_EQ((b.xOffset + 10) / texW, v[8].texCoord.x);
   // Drawn through the clip rectangle's own space.
   EXPECT_EQ(RectI(15, 24, 26, 6), mDevice->getViewport());
}

TEST_F(TextBatchTest, TextsOfSeveralClipRectanglesAreDrawnOverAllOfThemAndTheSpaceComesBack)
{
   mDevice->beginTextBatching();
   mDevice->setClipRect(RectI(0, 0, 100, 50));
   text("a", Point2I(0, 0));
   mDevice->setClipRect(RectI(200, 100, 100, 50));
   text("b", Point2I(200, 100));
   // A 3D view's space: the waiting text is drawn over both rectangles,
   // then the view's matrices and viewport are back.
   MatrixF projection;
   projection(3, 2) = 1.0f;
   projection(3, 3) = 0.0f;
   mDevice->setProjectionMatrix(projection);
   mDevice->setViewport(RectI(10, 10, 50, 50));
   EXPECT_EQ(2u, mDevice->getWaitingTextGlyphs());
   mDevice->drawRectFill(Point2I(0, 0), Point2I(4, 4), ColorI(9, 9, 9));
   mDevice->endTextBatching();
   const std::vector<GFXRecord> d = draws();
   ASSERT_EQ(2u, d.size());
   EXPECT_EQ(4u, d[0].c);
   const std::vector<GFXRecord> clips = mDevice->recordsOf(GFXRecord::ClipRect);
   ASSERT_FALSE(clips.empty());
   bool overBoth = false;
   for (const GFXRecord& clip : clips)
      overBoth |= clip.a == 0 && clip.b == 0 && clip.c == 300 && clip.d == 150;
   EXPECT_TRUE(overBoth);
   EXPECT_TRUE(mDevice->getProjectionMatrix() == projection);
   EXPECT_EQ(RectI(10, 10, 50, 50), mDevice->getViewport());
   EXPECT_EQ(RectI(200, 100, 100, 50), mDevice->getClipRect());
}

TEST_F(TextBatchTest, RotatedTextWaitsOnlyUnderItsOwnSpace)
{
   mDevice->beginTextBatching();
   mDevice->drawText(mFont.get(), Point2I(50, 50), "a", nullptr, 9, 90.0f);
   mDevice->setClipRect(RectI(0, 0, 320, 240));
   text("b", Point2I(0, 0));
   mDevice->endTextBatching();
   const std::vector<GFXRecord> d = draws();
   ASSERT_EQ(2u, d.size());
   // The turned glyph is drawn whole, through its clip rectangle.
   const std::vector<GFXVertexPCT> v = verticesOf(d[0]);
   ASSERT_EQ(6u, v.size());
   EXPECT_NEAR(50.0f, v[0].point.x, 1e-4f);
}

TEST_F(TextBatchTest, ABatchHoldsAtMostMaxTextBatchGlyphs)
{
   mDevice->beginTextBatching();
   for (U32 i = 0; i < GFXDevice::MaxTextBatch + 34; ++i)
      text("a", Point2I(S32(i % 30), S32(i % 20)));
   EXPECT_EQ(34u, mDevice->getWaitingTextGlyphs());
   mDevice->endTextBatching();
   const std::vector<GFXRecord> d = draws();
   ASSERT_EQ(2u, d.size());
   EXPECT_EQ(GFXDevice::MaxTextBatch * 2, d[0].c);
   EXPECT_EQ(34u * 2, d[1].c);
}

TEST_F(TextBatchTest, NestedBatchesDrawAtTheOutermostEndAndAKilledSheetDropsTheText)
{
   mDevice->beginTextBatching();
   mDevice->beginTextBatching();
   text("a", Point2I(0, 0));
   mDevice->endTextBatching();
   EXPECT_TRUE(draws().empty());
   EXPECT_TRUE(mDevice->isBatchingText());
   mDevice->endTextBatching();
   EXPECT_EQ(1u, draws().size());
   EXPECT_FALSE(mDevice->isBatchingText());
   mDevice->endTextBatching(); // one end too many changes nothing
   EXPECT_FALSE(mDevice->isBatchingText());

   // The font and its sheets go while text waits: nothing is drawn with them.
   mDevice->clearLog();
   mDevice->beginTextBatching();
   text("b", Point2I(0, 0));
   mDevice->getTextureManager()->killAll();
   EXPECT_EQ(0u, mDevice->getWaitingTextGlyphs());
   mDevice->endTextBatching();
   EXPECT_TRUE(draws().empty());
}
