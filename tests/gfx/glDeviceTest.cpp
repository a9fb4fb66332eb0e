// The OpenGL device drawing on the machine's driver: clears, pixel placement
// as Direct3D 9 places pixels, the clip rectangle, blending, alpha test,
// depth, culling, texture stages, lighting, fog and indexed draws.
#include "glTestSupport.h"

#include <bit>
#include <cmath>

namespace
{
// litPixels looks at red, green and blue alone, so a pixel cleared to this colour counts as unlit
// whatever its alpha is.
constexpr ColorI kBlack(0, 0, 0, 255);

// Counts the pixels of the bitmap that are not black.
U32 litPixels(const GBitmap& bitmap, RectI* bounds = nullptr)
{
   // The count and the bounds come from one pass over the whole bitmap, so a test can check the
   // number of drawn pixels and their place from a single read.
   U32 count = 0;
   // The bounds start inverted, so the first lit pixel replaces all four. With no lit pixel they
   // stay inverted and the rectangle below gets a negative extent, which equals no rectangle a
   // test expects.
   S32 x0 = S32_MAX, y0 = S32_MAX, x1 = -1, y1 = -1;
   for (U32 y = 0; y < bitmap.getHeight(); ++y)
      for (U32 x = 0; x < bitmap.getWidth(); ++x)
      {
         ColorI c;
         bitmap.getColor(x, y, c);
         if (c.red || c.green || c.blue)
         {
            ++count;
            x0 = std::min(x0, S32(x));
            y0 = std::min(y0, S32(y));
            x1 = std::max(x1, S32(x));
            y1 = std::max(y1, S32(y));
         }
      }
   // x1 and y1 are the last lit pixels, so the extents need the + 1: lit columns 3 to 9 give a
   // width of 7.
   if (bounds)
      *bounds = RectI(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
   return count;
}

U32 floatBits(F32 value)
{
   // Render states take a U32, so a float state such as the fog start passes its bit pattern and
   // not a converted number: 1.0f goes in as 0x3F800000.
   return std::bit_cast<U32>(value);
}

// --- clears -------------------------------------------------------------------------------

TEST_F(GLDeviceTest, ClearFillsTheViewportWithTheColourWhateverTheWriteMask)
{
   // The alphas differ as well, and the comparison covers all four channels. The last colour has
   // to stay black: the viewport part below counts non-black pixels on the target it leaves
   // behind.
   const ColorI colours[] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {12, 34, 56, 78}, {0, 0, 0, 0}};
   mDevice->setRenderState(GFXRSColorWriteEnable, 0); // a clear ignores it
   for (const ColorI& colour : colours)
   {
      mDevice->clear(GFXDevice::ClearTarget, colour, 1.0f, 0);
      auto pixels = read();
      // Steps of 7 and 5 sample a grid over the whole target, which keeps the number of
      // comparisons small.
      for (U32 y = 0; y < Size; y += 7)
         for (U32 x = 0; x < Size; x += 5)
            ASSERT_EQ(colour, pixel(*pixels, x, y)) << "at " << x << ", " << y;
   }
   // Only the viewport is cleared.
   mDevice->setViewport(RectI(4, 6, 10, 3));
   // The colour is dark but not black, so litPixels sees it: 10 by 3 pixels give the 30 below, and
   // the surroundings stay black from the last clear in the loop.
   mDevice->clear(GFXDevice::ClearTarget, ColorI(9, 9, 9, 9), 1.0f, 0);
   RectI bounds;
   EXPECT_EQ(30u, litPixels(*read(), &bounds));
   EXPECT_EQ(RectI(4, 6, 10, 3), bounds);
}

// --- pixel placement ------------------------------------------------------------------------

// A quad placed as the screen drawing places them (corners moved by the fill
// convention offset) covers exactly its pixels; so does a rectangle fill
// whose corners stand half a pixel outside the pixels (Direct3D's pixel
// centres on whole coordinates).
TEST_F(GLDeviceTest, QuadsCoverExactlyTheirPixels)
{
   EXPECT_EQ(0.5f, mDevice->getFillConventionOffset());
   untextured();
   // 7 by 2 pixels make the 14 lit ones. The bounds are checked too, since a quad shifted by one
   // pixel would have the same count.
   drawQuad(3, 5, 7, 2, ColorI(255, 255, 255));
   RectI bounds;
   EXPECT_EQ(14u, litPixels(*read(), &bounds));
   EXPECT_EQ(RectI(3, 5, 7, 2), bounds);

   // The first quad has to go, or its 14 pixels would be counted with the second shape.
   mDevice->clear(GFXDevice::ClearTarget, kBlack, 1.0f, 0);
   const S32 x0 = 10, y0 = 20, x1 = 12, y1 = 20; // pixels 10..12 of row 20
   // The corners span 9.5 to 12.5 across and 19.5 to 20.5 down. The whole coordinates inside are
   // 10, 11 and 12 by 20, hence three pixels. The order is that of a strip: top left, top right,
   // bottom left, bottom right.
   const GFXVertexPC corners[4] = {{{x0 - 0.5f, y0 - 0.5f, 0}, ColorI(0, 255, 0)},
                                   {{x1 + 0.5f, y0 - 0.5f, 0}, ColorI(0, 255, 0)},
                                   {{x0 - 0.5f, y1 + 0.5f, 0}, ColorI(0, 255, 0)},
                                   {{x1 + 0.5f, y1 + 0.5f, 0}, ColorI(0, 255, 0)}};
   drawVertices(corners, 4, GFXTriangleStrip, 2);
   EXPECT_EQ(3u, litPixels(*read(), &bounds));
   EXPECT_EQ(RectI(10, 20, 3, 1), bounds);
}

// The clip rectangle keeps the screen's pixel space and nothing falls
// outside it; a clear after it clears only it.
TEST_F(GLDeviceTest, TheClipRectangleClipsEverythingInPixelSpace)
{
   untextured();
   const RectI clip(8, 9, 10, 6);
   mDevice->setClipRect(clip);
   EXPECT_EQ(clip, mDevice->getClipRect());
   // This quad reaches past the clip rectangle on all sides, so what stays lit is the clip itself,
   // 10 by 6 or 60 pixels.
   drawQuad(-20, -20, 100, 100, ColorI(0, 0, 255));
   // One red pixel at the clip's own corner shows that drawing coordinates still count from the
   // target's corner. Were they relative to the clip, the red would land at 16, 18.
   drawQuad(8, 9, 1, 1, ColorI(255, 0, 0));
   // It covers pixels 0 to 7 each way, while the clip begins at 8 and 9. Any leak would add to the
   // count and widen the bounds.
   drawQuad(0, 0, 8, 8, ColorI(255, 0, 0)); // outside
   auto pixels = read();
   RectI bounds;
   EXPECT_EQ(60u, litPixels(*pixels, &bounds));
   EXPECT_EQ(clip, bounds);
   EXPECT_EQ(ColorI(255, 0, 0), pixel(*pixels, 8, 9));
   EXPECT_EQ(ColorI(0, 0, 255), pixel(*pixels, 9, 9));

   // The count at the end needs the whole target yellow first, so the clip rectangle set above
   // must no longer hold when the next clear runs.
   useTarget(mTarget);
   mDevice->clear(GFXDevice::ClearTarget, ColorI(255, 255, 0), 1.0f, 0);
   mDevice->setClipRect(RectI(2, 2, 3, 3));
   mDevice->clear(GFXDevice::ClearTarget, kBlack, 1.0f, 0);
   // The black clear takes 3 by 3 pixels out of the yellow, which leaves all but 9 lit.
   EXPECT_EQ(Size * Size - 9, litPixels(*read()));
}

// --- blending and alpha test ----------------------------------------------------------------

TEST_F(GLDeviceTest, BlendingCombinesSourceAndTargetAsTheFactorsSay)
{
   // The channels are chosen so that source and target are each the larger somewhere: red has 200
   // over 40, blue 50 under 120. Both subtractions therefore meet results above and below zero.
   const ColorI target(40, 80, 120, 200), source(200, 100, 50, 128);
   // The source alpha is passed to each combine function as a parameter, because a lambda with a
   // capture would not convert to the plain function pointer in Case.
   const F32 a = source.alpha / 255.0f;
   struct Case
   {
      U32 src, dst, op;
      F32 (*combine)(F32 s, F32 d, F32 a);
   } cases[] = {
       {GFXBlendSrcAlpha, GFXBlendInvSrcAlpha, GFXBlendOpAdd,
        [](F32 s, F32 d, F32 a) { return s * a + d * (1 - a); }},
       {GFXBlendOne, GFXBlendOne, GFXBlendOpAdd, [](F32 s, F32 d, F32) { return s + d; }},
       {GFXBlendZero, GFXBlendSrcColor, GFXBlendOpAdd, [](F32 s, F32 d, F32) { return d * s; }},
       {GFXBlendOne, GFXBlendOne, GFXBlendOpRevSubtract, [](F32 s, F32 d, F32) { return d - s; }},
       {GFXBlendOne, GFXBlendOne, GFXBlendOpSubtract, [](F32 s, F32 d, F32) { return s - d; }},
       {GFXBlendOne, GFXBlendOne, GFXBlendOpMin, [](F32 s, F32 d, F32) { return std::min(s, d); }},
       {GFXBlendDestColor, GFXBlendZero, GFXBlendOpAdd, [](F32 s, F32 d, F32) { return s * d; }},
   };
   untextured();
   mDevice->setRenderState(GFXRSAlphaBlendEnable, 1);
   for (const Case& c : cases)
   {
      // Each case starts from the same target colour again; otherwise the result of one blend
      // would be the destination of the next.
      mDevice->clear(GFXDevice::ClearTarget, target, 1.0f, 0);
      mDevice->setRenderState(GFXRSSrcBlend, c.src);
      mDevice->setRenderState(GFXRSDestBlend, c.dst);
      mDevice->setRenderState(GFXRSBlendOp, c.op);
      drawQuad(0, 0, 4, 4, source);
      auto channel = [&](U8 s, U8 d)
      {
         // The sum is clamped before the cast, as the target holds 0 to 255. One plus one gives
         // 240 for red but 328 for alpha, which becomes 255; the reverse subtraction gives 40 -
         // 200 for red, which becomes 0, and 70 for blue.
         const F32 v = c.combine(s / 255.0f, d / 255.0f, a);
         return U8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
      };
      // Alpha goes through the same factors and operation as the colours. For the source alpha
      // case red is 200 * 0.502 + 40 * 0.498, or 120.
      const ColorI expected(channel(source.red, target.red), channel(source.green, target.green),
                            channel(source.blue, target.blue),
                            channel(source.alpha, target.alpha));
      const ColorI got = pixel(*read(), 1, 1);
      EXPECT_TRUE(closeTo(expected, got, 2)) << "blend " << c.src << " " << c.dst << " " << c.op
                                           << ": " << expected << " vs " << got;
   }
}

TEST_F(GLDeviceTest, AlphaTestKeepsThePixelsWhoseAlphaPasses)
{
   // 100 and 128 are also used as references below, so the equal case is met and a strict
   // comparison can be told from an inclusive one: Greater 128 drops alpha 128 and GreaterEqual
   // 128 keeps it.
   const U8 alphas[4] = {0, 100, 128, 255};
   const struct
   {
      U32 func, ref;
      bool drawn[4];
   } cases[] = {
       {GFXCmpGreater, 128, {false, false, false, true}},
       {GFXCmpGreaterEqual, 128, {false, false, true, true}},
       {GFXCmpLess, 100, {true, false, false, false}},
       {GFXCmpEqual, 100, {false, true, false, false}},
       {GFXCmpNotEqual, 0, {false, true, true, true}},
       {GFXCmpNever, 0, {false, false, false, false}},
       {GFXCmpAlways, 0, {true, true, true, true}},
   };
   untextured();
   mDevice->setRenderState(GFXRSAlphaTestEnable, 1);
   for (const auto& c : cases)
   {
      // A pixel that fails the test keeps what was there, so without this clear a white pixel from
      // an earlier case would pass for a drawn one.
      mDevice->clear(GFXDevice::ClearTarget, kBlack, 1.0f, 0);
      mDevice->setRenderState(GFXRSAlphaFunc, c.func);
      mDevice->setRenderState(GFXRSAlphaRef, c.ref);
      // Each alpha gets its own pixel in row 0, at the x of its index, so one read serves all four
      // checks.
      for (U32 i = 0; i < 4; ++i)
         drawQuad(S32(i), 0, 1, 1, ColorI(255, 255, 255, alphas[i]));
      auto pixels = read();
      for (U32 i = 0; i < 4; ++i)
         EXPECT_EQ(c.drawn[i], pixel(*pixels, i, 0).red == 255)
             << "function " << c.func << " reference " << c.ref << ", alpha " << int(alphas[i]);
   }
}

// --- depth, culling, stencil ------------------------------------------------------------------

TEST_F(GLDeviceTest, DepthTestKeepsTheNearerQuadAndHonoursTheFunction)
{
   untextured();
   // Red is drawn first and farther, so green at 0.3 must replace it; the buffer then holds 0.3
   // and rejects blue at 0.9.
   drawQuad(0, 0, 4, 4, ColorI(255, 0, 0), 0.6f);
   drawQuad(0, 0, 4, 4, ColorI(0, 255, 0), 0.3f);
   drawQuad(0, 0, 4, 4, ColorI(0, 0, 255), 0.9f); // behind: hidden
   EXPECT_EQ(ColorI(0, 255, 0), pixel(*read(), 1, 1));
   // The stored depth is still 0.3, so the same blue quad that was hidden now passes, as 0.9 is
   // greater.
   mDevice->setRenderState(GFXRSZFunc, GFXCmpGreater);
   drawQuad(0, 0, 4, 4, ColorI(0, 0, 255), 0.9f);
   EXPECT_EQ(ColorI(0, 0, 255), pixel(*read(), 1, 1));
   mDevice->setRenderState(GFXRSZEnable, 0);
   drawQuad(0, 0, 4, 4, ColorI(255, 255, 0), 0.95f);
   EXPECT_EQ(ColorI(255, 255, 0), pixel(*read(), 1, 1));
}

// Direct3D's front faces are clockwise on the screen (y down); culling CCW,
// the start-up value, drops the others.
TEST_F(GLDeviceTest, CullingDropsTrianglesByTheirWindingOnTheScreen)
{
   // From the corner to the right and then down is clockwise when y grows downwards.
   const GFXVertexPC clockwise[3] = {{{0, 0, 0}, ColorI(255, 255, 255)},
                                     {{16, 0, 0}, ColorI(255, 255, 255)},
                                     {{0, 16, 0}, ColorI(255, 255, 255)}};
   // Swapping the last two corners reverses the winding and leaves the covered area the same, so a
   // difference in the outcome can come from culling alone.
   const GFXVertexPC counter[3] = {clockwise[0], clockwise[2], clockwise[1]};
   const struct
   {
      U32 cull;
      const GFXVertexPC* triangle;
      bool drawn;
   } cases[] = {
       {GFXCullCCW, clockwise, true}, {GFXCullCCW, counter, false},
       {GFXCullCW, clockwise, false}, {GFXCullCW, counter, true},
       {GFXCullNone, clockwise, true}, {GFXCullNone, counter, true},
   };
   untextured();
   for (const auto& c : cases)
   {
      mDevice->clear(GFXDevice::ClearTarget, kBlack, 1.0f, 0);
      mDevice->setRenderState(GFXRSCullMode, c.cull);
      drawVertices(c.triangle, 3, GFXTriangleList, 1);
      // The test asks whether anything was drawn and not how many pixels, so it does not depend on
      // how the slanted edge is rasterised.
      EXPECT_EQ(c.drawn, litPixels(*read()) > 0)
          << "cull " << c.cull << (c.triangle == clockwise ? " clockwise" : " counter-clockwise");
   }
}

TEST_F(GLDeviceTest, StencilMasksWhereAnEarlierDrawMarked)
{
   untextured();
   // The first draw passes everywhere and writes the reference 1 into the stencil of its 2 by 2
   // pixels.
   mDevice->setRenderState(GFXRSStencilEnable, 1);
   mDevice->setRenderState(GFXRSStencilFunc, GFXCmpAlways);
   mDevice->setRenderState(GFXRSStencilRef, 1);
   mDevice->setRenderState(GFXRSStencilPass, GFXStencilOpReplace);
   // With colour writes off the marking quad leaves no red behind, so lit pixels can come from the
   // second quad alone.
   mDevice->setRenderState(GFXRSColorWriteEnable, 0);
   drawQuad(0, 0, 2, 2, ColorI(255, 0, 0));
   mDevice->setRenderState(GFXRSColorWriteEnable, 15);
   // The reference is still 1, so the 8 by 8 quad passes just where the first one marked. Keep
   // leaves those marks as they are.
   mDevice->setRenderState(GFXRSStencilFunc, GFXCmpEqual);
   mDevice->setRenderState(GFXRSStencilPass, GFXStencilOpKeep);
   drawQuad(0, 0, 8, 8, ColorI(0, 255, 0));
   RectI bounds;
   EXPECT_EQ(4u, litPixels(*read(), &bounds));
   EXPECT_EQ(RectI(0, 0, 2, 2), bounds);
}

// --- fixed function ---------------------------------------------------------------------------

TEST_F(GLDeviceTest, TextureStagesCombineTextureAndVertexColourAsTheOperationSays)
{
   // No two colour channels hold the same value within a colour, so swapped channels show up. The
   // alphas differ too, which tells texture alpha from vertex alpha.
   const ColorI tex(200, 100, 50, 128), diffuse(100, 150, 200, 255);
   // With a single texel the sampled colour does not depend on where in the texture the quad
   // samples.
   GBitmap* bitmap = new GBitmap(1, 1, false, GFXFormatR8G8B8A8);
   bitmap->setColor(0, 0, tex);
   GFXTexHandle texture(bitmap, &GFXDefaultStaticDiffuseProfile, true);
   ASSERT_TRUE(texture);
   // These combine functions work on 0 to 255, unlike the blending test's 0 to 1, so products are
   // divided by 255. Add gives 300 for red and is clamped to 255; Subtract gives 100 - 150 for
   // green and is clamped to 0.
   auto clamp8 = [](F32 v) { return U8(std::lround(std::clamp(v, 0.0f, 255.0f))); };
   const struct
   {
      // Argument 2 is the texture and 0 the vertex colour; 0x10 and 0x20 are flags added to the
      // source. For Modulate, red is 200 * 100 / 255, or 78.
      U32 op, arg1, arg2;
      F32 (*combine)(F32 t, F32 d);
   } cases[] = {
       {GFXTOPSelectArg1, 2, 0, [](F32 t, F32) { return t; }},
       {GFXTOPSelectArg2, 2, 0, [](F32, F32 d) { return d; }},
       {GFXTOPModulate, 2, 0, [](F32 t, F32 d) { return t * d / 255; }},
       {GFXTOPModulate2X, 2, 0, [](F32 t, F32 d) { return 2 * t * d / 255; }},
       {GFXTOPAdd, 2, 0, [](F32 t, F32 d) { return t + d; }},
       {GFXTOPAddSigned, 2, 0, [](F32 t, F32 d) { return t + d - 127.5f; }},
       {GFXTOPSubtract, 2, 0, [](F32 t, F32 d) { return t - d; }},
       {GFXTOPAddSmooth, 2, 0, [](F32 t, F32 d) { return t + d - t * d / 255; }},
       // Complemented texture: 1 - t.
       {GFXTOPSelectArg1, 2 | 0x10, 0, [](F32 t, F32) { return 255 - t; }},
       // Texture alpha replicated: 128 in every channel.
       {GFXTOPSelectArg1, 2 | 0x20, 0, [](F32, F32) { return 128.0f; }},
   };
   textured(texture);
   for (const auto& c : cases)
   {
      mDevice->setTextureStageState(0, GFXTSSColorOp, c.op);
      mDevice->setTextureStageState(0, GFXTSSColorArg1, c.arg1);
      mDevice->setTextureStageState(0, GFXTSSColorArg2, c.arg2);
      // Alpha takes the texture's value in all cases, so the expected alpha is 128 whatever the
      // colour operation does.
      mDevice->setTextureStageState(0, GFXTSSAlphaOp, GFXTOPSelectArg1);
      mDevice->setTextureStageState(0, GFXTSSAlphaArg1, 2);
      drawQuad(0, 0, 2, 2, diffuse);
      const ColorI expected(clamp8(c.combine(tex.red, diffuse.red)),
                            clamp8(c.combine(tex.green, diffuse.green)),
                            clamp8(c.combine(tex.blue, diffuse.blue)), tex.alpha);
      const ColorI got = pixel(*read(), 0, 0);
      EXPECT_TRUE(closeTo(expected, got, 1)) << "operation " << c.op << " arguments " << c.arg1
                                           << ", " << c.arg2 << ": " << expected << " vs " << got;
   }
   // A second stage adds the texture factor to the first stage's result.
   mDevice->setTextureStageState(0, GFXTSSColorOp, GFXTOPSelectArg2);
   // Stage 0 now passes on the vertex colour, since its second argument is still 0 from the last
   // case. Argument 1 is the running result and 3 the factor.
   mDevice->setTextureStageState(1, GFXTSSColorOp, GFXTOPAdd);
   mDevice->setTextureStageState(1, GFXTSSColorArg1, 1);
   mDevice->setTextureStageState(1, GFXTSSColorArg2, 3);
   // The factor is packed as alpha, red, green, blue: 16, 32 and 48 added to 100, 150 and 200 give
   // 116, 182 and 248. The alpha of 128 still comes from stage 0.
   mDevice->setRenderState(GFXRSTextureFactor, 0xFF102030);
   drawQuad(0, 0, 2, 2, diffuse);
   EXPECT_TRUE(closeTo(ColorI(116, 182, 248, 128), pixel(*read(), 0, 0), 1))
       << pixel(*read(), 0, 0);
}

// A fill is the white texel modulated by its colour through the bitmap
// quads' own program: its pixels are exactly an untextured quad's whatever
// stage states and texture it found, and those are in force again after it.
TEST_F(GLDeviceTest, FillsDrawThroughTheBitmapProgramWithTheUntexturedPixels)
{
   const ColorI background(60, 90, 120, 255), colour(200, 30, 171, 100);
   mDevice->clear(GFXDevice::ClearTarget, background, 1.0f, 0);
   untextured();
   // Blending is on and the colour's alpha is 100, so a fill that lost its alpha would differ from
   // the reference.
   mDevice->setRenderState(GFXRSAlphaBlendEnable, 1);
   mDevice->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
   mDevice->setRenderState(GFXRSDestBlend, GFXBlendInvSrcAlpha);
   // The reference: colour vertices alone, as the strip was drawn untextured.
   const F32 o = mDevice->getFillConventionOffset();
   const GFXVertexPC reference[4] = {{{-o, -o, 0}, colour},
                                     {{8 - o, -o, 0}, colour},
                                     {{-o, 8 - o, 0}, colour},
                                     {{8 - o, 8 - o, 0}, colour}};
   drawVertices(reference, 4, GFXTriangleStrip, 2);

   GBitmap* bitmap = new GBitmap(1, 1, false, GFXFormatR8G8B8A8);
   bitmap->setColor(0, 0, ColorI(255, 0, 0, 255));
   GFXTexHandle red(bitmap, &GFXDefaultStaticDiffuseProfile, true);
   ASSERT_TRUE(red);
   // Drawing a bitmap first makes sure its program exists before the count is taken. The rectangle
   // lies clear of the areas compared later.
   mDevice->drawBitmapInRect(red, RectI(24, 24, 4, 4));
   const U32 programs = mDevice->getFixedFunctionProgramCount();

   // Stages that would tint (yellow factor) and fade (its alpha) a fill that
   // drew with them.
   textured(red);
   mDevice->setRenderState(GFXRSTextureFactor, 0x80FFFF00);
   mDevice->setTextureStageState(0, GFXTSSColorArg2, 3);
   mDevice->setTextureStageState(0, GFXTSSAlphaOp, GFXTOPSelectArg1);
   mDevice->setTextureStageState(0, GFXTSSAlphaArg1, 3);
   mDevice->setTextureStageState(1, GFXTSSColorOp, GFXTOPModulate);
   mDevice->setTextureStageState(1, GFXTSSColorArg1, 1);
   mDevice->setTextureStageState(1, GFXTSSColorArg2, 3);
   // Both corners are inside the fill, so 8 to 15 by 0 to 7 is 8 by 8 pixels, the size of the
   // reference, eight pixels to its right.
   mDevice->drawRectFill(Point2I(8, 0), Point2I(15, 7), colour);
   // An unchanged count shows that the fill built no program from the stage states just set.
   EXPECT_EQ(programs, mDevice->getFixedFunctionProgramCount());

   // Found again: red texture times yellow, twice; the factor's alpha.
   drawQuad(16, 0, 4, 4, ColorI(255, 255, 255, 255));
   std::unique_ptr<GBitmap> image = read();
   for (U32 y = 0; y < 8; ++y)
      for (U32 x = 0; x < 8; ++x)
         EXPECT_EQ(pixel(*image, x, y), pixel(*image, x + 8, y)) << x << "," << y;
   // The comparison above would also hold if neither shape had been drawn, so this checks that the
   // area is not mere background.
   EXPECT_NE(background, pixel(*image, 9, 1));
   EXPECT_EQ(ColorI(255, 0, 0, 128), pixel(*image, 17, 1));
}

// Lighting on without lights: black, with the vertex colour's alpha.
TEST_F(GLDeviceTest, LightingWithoutLightsGivesTheAmbientTerm)
{
   untextured();
   mDevice->setRenderState(GFXRSLighting, 1);
   drawQuad(0, 0, 2, 2, ColorI(200, 100, 50, 77));
   EXPECT_EQ(ColorI(0, 0, 0, 77), pixel(*read(), 0, 0));
   // The ambient state times the vertex colour, once that is the source.
   mDevice->setRenderState(GFXRSAmbient, 0xFF808080);
   // Value 1 makes the vertex colour the ambient material. 0x80 is 128, so red becomes 200 * 128 /
   // 255, or 100; the alpha of 77 is not scaled.
   mDevice->setRenderState(GFXRSAmbientMaterialSource, 1);
   drawQuad(0, 0, 2, 2, ColorI(200, 100, 50, 77));
   EXPECT_TRUE(closeTo(ColorI(100, 50, 25, 77), pixel(*read(), 0, 0), 1)) << pixel(*read(), 0, 0);
}

TEST_F(GLDeviceTest, LinearFogBlendsTowardsTheFogColourByDepth)
{
   untextured();
   mDevice->setRenderState(GFXRSFogEnable, 1);
   mDevice->setRenderState(GFXRSFogTableMode, 3); // linear
   mDevice->setRenderState(GFXRSFogColor, 0xFFFFFFFF);
   // From 0 to 1 the fog share equals the depth. A black quad under white fog therefore turns grey
   // by z * 255, such as 64 at 0.25.
   mDevice->setRenderState(GFXRSFogStart, floatBits(0.0f));
   mDevice->setRenderState(GFXRSFogEnd, floatBits(1.0f));
   for (F32 z : {0.0f, 0.25f, 0.5f, 1.0f})
   {
      drawQuad(0, 0, 2, 2, ColorI(0, 0, 0), z);
      const U8 grey = U8(std::lround(z * 255.0f));
      EXPECT_TRUE(closeTo(ColorI(grey, grey, grey), pixel(*read(), 0, 0), 1))
          << "depth " << z << ": " << pixel(*read(), 0, 0);
      // The quads go from near to far, so the depth left by one would hide the next. The colour
      // needs no clear, as the next quad covers the same pixels.
      mDevice->clear(GFXDevice::ClearZBuffer, kBlack, 1.0f, 0);
   }
}

// A vertex with diffuse and specular colours.
struct VertexSpecular
{
   // The bits are Direct3D's flexible vertex format flags for position, diffuse and specular. The
   // members have to stay in that order, since the format fixes the layout.
   static constexpr U32 FormatCode = 0x002 | 0x040 | 0x080;
   Point3F point;
   GFXVertexColor diffuse;
   GFXVertexColor specular;
};

// The specular colour is added after the stages; with fog but neither table
// nor vertex fog its alpha is the fog factor.
TEST_F(GLDeviceTest, SpecularAddsAfterTheStagesAndItsAlphaCanBeTheFogFactor)
{
   untextured();
   const ColorI diffuse(100, 50, 0), specular(20, 40, 60, 128);
   const F32 o = 0.5f;
   const VertexSpecular quad[4] = {{{-o, -o, 0}, diffuse, specular},
                                   {{2 - o, -o, 0}, diffuse, specular},
                                   {{-o, 2 - o, 0}, diffuse, specular},
                                   {{2 - o, 2 - o, 0}, diffuse, specular}};
   drawVertices(quad, 4, GFXTriangleStrip, 2);
   // The first draw is the baseline: the specular colour is in the vertices but must not show
   // while its state is off.
   EXPECT_EQ(diffuse, pixel(*read(), 0, 0)); // off by default
   mDevice->setRenderState(GFXRSSpecularEnable, 1);
   drawVertices(quad, 4, GFXTriangleStrip, 2);
   EXPECT_EQ(ColorI(120, 90, 60), pixel(*read(), 0, 0));
   // Specular goes off again so that its colour adds nothing and its alpha alone takes effect, as
   // the fog factor.
   mDevice->setRenderState(GFXRSSpecularEnable, 0);
   mDevice->setRenderState(GFXRSFogEnable, 1);
   mDevice->setRenderState(GFXRSFogColor, 0xFF000000 | 0xC8C8C8); // grey 200
   drawVertices(quad, 4, GFXTriangleStrip, 2);
   // The factor is 128 / 255, about 0.502, and is the share of the quad's own colour: red is 100 *
   // 0.502 + 200 * 0.498, or 150.
   EXPECT_TRUE(closeTo(ColorI(150, 125, 100), pixel(*read(), 0, 0), 2)) << pixel(*read(), 0, 0);
}

// --- indexed drawing --------------------------------------------------------------------------

TEST_F(GLDeviceTest, IndexedDrawsFromStaticAndVolatileBuffersReplayTheirRecords)
{
   untextured();
   GFXVertexBufferHandle vertices;
   vertices.set(mDevice, 8, GFXVertexPC::FormatCode, sizeof(GFXVertexPC), GFXBufferTypeStatic);
   GFXVertexPC* v = static_cast<GFXVertexPC*>(vertices.lock());
   ASSERT_NE(nullptr, v);
   for (U32 i = 0; i < 8; ++i) // two quads: pixels 0..3 and 8..11 of rows 0..3
   {
      // Bit 0 of the index picks the right side, bit 1 the bottom, and indices from 4 on move 8
      // pixels right. Vertex 7 lands at 11.5, 3.5.
      const F32 x = (i & 1 ? 4.0f : 0.0f) + (i >= 4 ? 8.0f : 0.0f) - 0.5f;
      v[i] = {{x, (i & 2 ? 4.0f : 0.0f) - 0.5f, 0}, ColorI(255, 255, 255)};
   }
   vertices.unlock();
   GFXPrimitiveBufferHandle indices;
   indices.set(mDevice, 12, 2, GFXBufferTypeStatic);
   U16* idx = indices.lock();
   ASSERT_NE(nullptr, idx);
   // Both triangles of a quad wind clockwise on the screen, so culling at its start-up value keeps
   // them. The second quad names vertices 4 to 7 directly.
   const U16 quads[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
   std::copy(quads, quads + 12, idx);
   indices.unlock();
   // A record holds the type, the lowest vertex, the first index, the number of triangles and the
   // number of vertices. The lowest vertex describes a range and is not added to the indices:
   // adding 4 in the second record would reach vertices 8 to 11 of a buffer of 8.
   indices->mPrimitiveArray[0] = {GFXTriangleList, 0, 0, 2, 4};
   indices->mPrimitiveArray[1] = {GFXTriangleList, 4, 6, 2, 4};
   mDevice->setCurrentVertexBuffer(vertices);
   mDevice->setPrimitiveBuffer(indices);
   mDevice->drawBufferPrimitives();
   EXPECT_EQ(32u, litPixels(*read()));

   // The same through the volatile index ring, behind other indices.
   mDevice->clear(GFXDevice::ClearTarget, kBlack, 1.0f, 0);
   GFXPrimitiveBufferHandle first, second;
   first.set(mDevice, 6, 0, GFXBufferTypeVolatile);
   second.set(mDevice, 6, 0, GFXBufferTypeVolatile);
   // The left quad's indices go into the first buffer and the right quad's into the second, so the
   // pixels drawn tell which part of the ring was read.
   for (GFXPrimitiveBufferHandle* handle : {&first, &second})
   {
      U16* out = handle->lock(0, 6);
      ASSERT_NE(nullptr, out);
      std::copy(quads + (handle == &first ? 0 : 6), quads + (handle == &first ? 6 : 12), out);
      handle->unlock();
   }
   EXPECT_EQ(7u, second->mVolatileStart); // one index after the first lock's end
   mDevice->setPrimitiveBuffer(second);
   // The start index 0 counts from the second buffer's own place in the ring. Without that offset
   // the draw would read the first buffer's indices and light the left quad.
   mDevice->drawIndexedPrimitive(GFXTriangleList, 4, 4, 0, 2);
   RectI bounds;
   EXPECT_EQ(16u, litPixels(*read(), &bounds));
   EXPECT_EQ(RectI(8, 0, 4, 4), bounds);
}
} // namespace

// A run of records goes out as multi-draws: records of different primitive
// types split the call, a record index beyond the buffer is skipped, and the
// vertices are found behind earlier locks of the volatile ring.
TEST_F(GLDeviceTest, ARunOfRecordsDrawsEachRecordOnce)
{
   untextured();
   GFXVertexBufferHandle before, vertices;
   // This buffer is never drawn; its lock moves the ring on so that the real vertices do not start
   // at its beginning.
   before.set(mDevice, 5, GFXVertexPC::FormatCode, sizeof(GFXVertexPC), GFXBufferTypeVolatile);
   ASSERT_NE(nullptr, before.lock(0, 5));
   before.unlock();
   vertices.set(mDevice, 12, GFXVertexPC::FormatCode, sizeof(GFXVertexPC), GFXBufferTypeVolatile);
   GFXVertexPC* v = static_cast<GFXVertexPC*>(vertices.lock(0, 12));
   ASSERT_NE(nullptr, v);
   // With a start of 0 a draw that forgot the ring offset would still pass, so the test stops here
   // instead of proving nothing.
   ASSERT_NE(0u, vertices->mVolatileStart);
   for (U32 i = 0; i < 12; ++i) // quad q covers pixels 8q..8q+3 of rows 0..3
   {
      // i / 4 is an integer division giving the quad's number: vertex 9 belongs to quad 2 and
      // lands at 4 + 16 - 0.5, or 19.5.
      const F32 x = (i & 1 ? 4.0f : 0.0f) + F32(i / 4 * 8) - 0.5f;
      v[i] = {{x, (i & 2 ? 4.0f : 0.0f) - 0.5f, 0}, ColorI(255, 255, 255)};
   }
   vertices.unlock();
   GFXPrimitiveBufferHandle indices;
   indices.set(mDevice, 16, 3, GFXBufferTypeStatic);
   U16* idx = indices.lock();
   ASSERT_NE(nullptr, idx);
   // Six list indices, four strip indices and six list indices, so the records below start at 0, 6
   // and 10. The strip makes its two triangles from four indices.
   const U16 records[16] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 10, 9, 11};
   std::copy(records, records + 16, idx);
   indices.unlock();
   indices->mPrimitiveArray[0] = {GFXTriangleList, 0, 0, 2, 4};
   indices->mPrimitiveArray[1] = {GFXTriangleStrip, 4, 6, 2, 4};
   indices->mPrimitiveArray[2] = {GFXTriangleList, 8, 10, 2, 4};
   mDevice->setCurrentVertexBuffer(vertices);
   mDevice->setPrimitiveBuffer(indices);

   // The records are named out of order, and 7 lies beyond the three the buffer has. Two quads of
   // 16 pixels must still appear, so the bad index may not end the run.
   const U32 withoutTheStrip[] = {2, 7, 0};
   mDevice->drawBufferPrimitiveRun(withoutTheStrip, 3);
   std::unique_ptr<GBitmap> shot = read();
   EXPECT_EQ(32u, litPixels(*shot));
   // Pixel 9, 1 lies in the strip's quad, which was not asked for, and 17, 3 in that of record 2,
   // which comes first in the run.
   EXPECT_EQ(kBlack, pixel(*shot, 9, 1));
   EXPECT_NE(kBlack, pixel(*shot, 17, 3));

   mDevice->clear(GFXDevice::ClearTarget, kBlack, 1.0f, 0);
   // The type changes from list to strip and back, so the run has to split twice. Three quads give
   // 48 pixels, and the last one ends at column 19.
   const U32 all[] = {0, 1, 2};
   mDevice->drawBufferPrimitiveRun(all, 3);
   RectI bounds;
   EXPECT_EQ(48u, litPixels(*read(), &bounds));
   EXPECT_EQ(RectI(0, 0, 20, 4), bounds);
}
