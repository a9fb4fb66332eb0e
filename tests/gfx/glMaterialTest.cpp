// Materials drawing on the OpenGL device (llvmpipe): generated passes set
// up by the material instance, translucent blending, and the glow buffer's
// blur with the data root's own shader pair.
#include "glTestSupport.h"

#include "../fileTestSupport.h"
#include "console/sim.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "gfx/GL/gfxGLShader.h"
#include "gfx/materials/glowBuffer.h"
#include "gfx/materials/matInstance.h"
#include "gfx/materials/material.h"
#include "gfx/materials/materialPropertyMap.h"
#include "gfx/materials/shaderData.h"
#include "gfx/renderInstance/renderInstMgr.h"

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace
{
// Position, normal and two texture coordinate pairs.
struct LitVertex
{
   // The code must describe the fields below in their order, because fillQuad hands it to the
   // buffer together with sizeof(LitVertex), and instance() gives the same code to the material it
   // sets up.
   static constexpr U32 FormatCode = 0x2 | 0x10 | 0x200;
   Point3F position;
   Point3F normal;
   Point2F tex0, tex1;
};

// Runs each test inside a temporary directory that is also the working directory, so relative
// names such as "art/base" or "vexa/shaders/..." resolve there. Tests write pictures, declare
// materials by script, make instances through instance() and then draw and read back pixels.
class GLMaterialTest : public GLDeviceTest
{
protected:
   void SetUp() override
   {
      mCwd = std::make_unique<WorkingDirectory>(mRoot.path());
      ResManager::create();
      ResManager::get()->registerExtension(".png", constructBitmapPNG);
      Sim::init();
      // Destroying first gives each test an empty map, so material names mapped by an earlier test
      // cannot carry over.
      MaterialPropertyMap::destroy();
      MaterialPropertyMap::create();
      GLDeviceTest::SetUp();
      Con::setVariable("$Pref::Video::ShaderPath", "");
   }
   // Undoes SetUp roughly backwards. The material instances go first, while the Sim objects and
   // the device they were built on still exist, and the working directory is restored last, before
   // mRoot is destroyed.
   void TearDown() override
   {
      mInstances.clear();
      gRenderInstManager.shutdown();
      Sim::shutdown();
      GLDeviceTest::TearDown();
      ResManager::destroy();
      mCwd.reset();
   }
   // Writes a 4x4 picture of one colour as art/<name>.png. The mod path is set again on each call,
   // after the new file is in place. A failed ASSERT only leaves this helper; the calling test
   // runs on.
   void putPicture(const std::string& name, const ColorI& color)
   {
      std::filesystem::create_directories(mRoot / "art");
      GBitmap bitmap(4, 4, false, GFXFormatR8G8B8A8);
      for (U32 y = 0; y < 4; ++y)
         for (U32 x = 0; x < 4; ++x)
            bitmap.setColor(x, y, color);
      FileStream out;
      ASSERT_TRUE(out.open((mRoot / ("art/" + name + ".png")).c_str(), Stream::Write));
      ASSERT_TRUE(bitmap.writePNG(out));
      out.close();
      const char* mods[] = {"art"};
      ResManager::get()->setModPaths(1, mods);
   }
   static GFXTexHandle solid(const ColorI& color)
   {
      GBitmap* bitmap = new GBitmap(2, 2, false, GFXFormatR8G8B8A8);
      // i runs over the four texels row by row: 0 is (0,0), 1 is (1,0), 2 is (0,1) and 3 is (1,1).
      for (U32 i = 0; i < 4; ++i)
         bitmap->setColor(i % 2, i / 2, color);
      return GFXTexHandle(bitmap, &GFXDefaultStaticDiffuseProfile, true);
   }
   // Builds the passes for one scene's data. The fixture keeps ownership, and the returned pointer
   // stays valid until TearDown even when mInstances grows, since only the unique_ptrs move.
   MatInstance* instance(const char* material, const SceneRenderData& data)
   {
      mInstances.push_back(std::make_unique<MatInstance>(material));
      mInstances.back()->init(data, LitVertex::FormatCode);
      return mInstances.back().get();
   }
   // The object-to-screen matrix (transposed into c0-c3): target pixels to
   // clip space, y down.
   void setPixelSpaceTransform(U32 width, U32 height)
   {
      MatrixF toClip;
      // Pixel x = 0 maps to -1 and x = width to 2 - 1 = 1; pixel y = 0 maps to 1 and y = height to
      // -2 + 1 = -1. The entries not written here keep what the MatrixF constructor gave them.
      toClip(0, 0) = 2.0f / F32(width);
      toClip(0, 3) = -1.0f;
      toClip(1, 1) = -2.0f / F32(height);
      toClip(1, 3) = 1.0f;
      toClip.transpose();
      mDevice->setVertexShaderConstF(0, toClip.m, 4);
   }
   // A quad facing +z over pixels x..x+w, y..y+h.
   void fillQuad(GFXVertexBufferHandle& buffer, F32 x, F32 y, F32 w, F32 h)
   {
      const Point3F n(0, 0, 1);
      // Strip order: top left, top right, bottom left, bottom right, so two triangles share the
      // middle pair. For x = 24, y = 16, w = h = 16 the corners are (24,16), (40,16), (24,32) and
      // (40,32).
      const LitVertex corners[4] = {{{x, y, 0}, n, {0, 0}, {0, 0}},
                                    {{x + w, y, 0}, n, {1, 0}, {1, 0}},
                                    {{x, y + h, 0}, n, {0, 1}, {0, 1}},
                                    {{x + w, y + h, 0}, n, {1, 1}, {1, 1}}};
      buffer.set(mDevice, 4, LitVertex::FormatCode, sizeof(LitVertex), GFXBufferTypeStatic);
      auto* out = static_cast<LitVertex*>(buffer.lock(0, 4));
      std::copy(corners, corners + 4, out);
      buffer.unlock();
   }
   // Draws the quad through every pass of the instance.
   void drawThrough(MatInstance* inst, const SceneRenderData& data, S32 x, S32 y, S32 w, S32 h)
   {
      GFXVertexBufferHandle quad;
      fillQuad(quad, F32(x), F32(y), F32(w), F32(h));
      // The transform flips y, which mirrors the winding, so culling is switched off rather than
      // made to depend on the corner order.
      mDevice->setRenderState(GFXRSCullMode, GFXCullNone);
      U32 passes = 0;
      // setupPass is called until it returns false, so its last, closing call has happened before
      // a test looks at the render states.
      while (inst->setupPass(data))
      {
         // Set after setupPass and for each pass, so that these are the last values written to
         // c0-c3 before the draw.
         setPixelSpaceTransform(Size, Size);
         mDevice->setCurrentVertexBuffer(quad);
         mDevice->drawPrimitive(GFXTriangleStrip, 0, 2);
         ++passes;
      }
      // With no pass at all the target would keep its clear colour; this names that cause ahead of
      // the pixel comparison.
      EXPECT_GE(passes, 1u);
   }
   // What the Python computation expects, by case.
   static std::map<std::string, ColorI> expected()
   {
      // The script gets no arguments, so it holds its own copy of the scene's numbers. A change to
      // a colour, light or fog value in the tests needs the same change there.
      const std::string script =
          std::string(THAUM_FIXTURES) + "/gfx/materials/materialPixels.py";
      std::map<std::string, ColorI> out;
      if (FILE* pipe = popen(("python3 " + script).c_str(), "r"))
      {
         char name[64];
         int r, g, b;
         // Each line is a name and three numbers; %63s leaves room for the terminator in name.
         // Reading stops at the first line that does not fit, so a script that cannot run gives an
         // empty map.
         while (fscanf(pipe, "%63s %d %d %d", name, &r, &g, &b) == 4)
            out[name] = ColorI(U8(r), U8(g), U8(b), 255);
         pclose(pipe);
      }
      return out;
   }
   static void run(const std::string& script) { Con::evaluate(script.c_str()); }

   TempDir mRoot;
   std::unique_ptr<WorkingDirectory> mCwd;
   std::vector<std::unique_ptr<MatInstance>> mInstances;
};

// Forces alpha to 255, the alpha expected() fills in, so that comparisons depend on the colour
// channels alone.
ColorI rgbOf(const ColorI& c)
{
   return ColorI(c.red, c.green, c.blue, 255);
}
} // namespace

TEST_F(GLMaterialTest, ALitTexturedMaterialDrawsWhatTheLightsAndFogSay)
{
   const std::map<std::string, ColorI> want = expected();
   // One entry for each case in this test and the blending test. Stopping here keeps want.at()
   // below from throwing on a missing name.
   ASSERT_EQ(4u, want.size());
   putPicture("base", ColorI(200, 160, 120));
   run("new Material(Lit) { baseTex[0] = \"art/base\"; };");

   GFXTexHandle lightmap = solid(ColorI(255, 128, 64));
   GFXTexHandle fog = solid(ColorI(0, 64, 255, 96));
   SceneRenderData lightmapped;
   lightmapped.lightmap = lightmap;
   lightmapped.fogTex = fog;
   lightmapped.useFog = true;
   lightmapped.fogData[1] = 0.01f;
   lightmapped.fogData[2] = 100.0f;
   lightmapped.camPos = Point3F(0, 0, -10);
   // Copied before the lightmap is removed, so both scenes share fog and camera and differ only in
   // where the light comes from.
   SceneRenderData vertexLit = lightmapped;
   vertexLit.lightmap = nullptr;
   vertexLit.useLightDir = true;
   // A unit vector (0.36 + 0.64 = 1). Reversed, it makes a cosine of 0.8 with the quad's normal
   // (0, 0, 1), so the light strikes at a slant and a mistake in direction or normal changes the
   // colour.
   vertexLit.light.direction = Point3F(0, -0.6f, -0.8f);
   vertexLit.light.color = ColorF(1.0f, 0.75f, 0.5f, 1.0f);
   vertexLit.light.ambient = ColorF(0.1f, 0.1f, 0.1f, 0.0f);

   MatInstance* withLightmap = instance("Lit", lightmapped);
   MatInstance* withLight = instance("Lit", vertexLit);
   ASSERT_EQ(1u, withLightmap->getPasses().size());
   // The same material must have taken two different lighting paths; otherwise the two halves
   // would not test what their names say.
   ASSERT_TRUE(withLightmap->getPasses()[0].features.passHas(FeatLightmap));
   ASSERT_TRUE(withLight->getPasses()[0].features.passHas(FeatVertLightColor));
   for (MatInstance* inst : {withLightmap, withLight})
   {
      auto* shader = static_cast<GFXGLShader*>(inst->getPasses()[0].shader);
      ASSERT_TRUE(shader);
      ASSERT_NE(0u, shader->getProgram());
   }
   // Each instance fills one half of the target. The samples at Size / 4 and 3 * Size / 4 lie in
   // the middle of each half, away from the seam.
   drawThrough(withLightmap, lightmapped, 0, 0, Size / 2, Size);
   drawThrough(withLight, vertexLit, Size / 2, 0, Size / 2, Size);
   auto pixels = read();
   const ColorI left = rgbOf(pixel(*pixels, Size / 4, Size / 2));
   const ColorI right = rgbOf(pixel(*pixels, 3 * Size / 4, Size / 2));
   EXPECT_TRUE(closeTo(want.at("lightmapped"), left, 2)) << left << " not " << want.at("lightmapped");
   EXPECT_TRUE(closeTo(want.at("vertexLit"), right, 2)) << right << " not " << want.at("vertexLit");
}

TEST_F(GLMaterialTest, ATranslucentMaterialBlendsAsItsBlendOpSays)
{
   const std::map<std::string, ColorI> want = expected();
   // Alpha 128 is about half (128 / 255 = 0.502), so a blend weighted by alpha keeps part of the
   // background. With an opaque picture it would just overwrite it.
   putPicture("glass", ColorI(60, 200, 100, 128));
   // LerpGlass names no blend op, so it tests the default, which is compared with the script's
   // "lerpAlpha" case.
   run("new Material(AddGlass) { baseTex[0] = \"art/glass\"; translucent = true;"
       " translucentBlendOp = \"Add\"; };"
       "new Material(LerpGlass) { baseTex[0] = \"art/glass\"; translucent = true; };");
   // The background is part of the result when blending. Three different nonzero channels show a
   // wrong destination factor that a black target would hide.
   mDevice->clear(GFXDevice::ClearTarget, ColorI(50, 60, 70, 255), 1.0f, 0);
   const SceneRenderData plain;
   drawThrough(instance("AddGlass", plain), plain, 0, 0, Size / 2, Size);
   drawThrough(instance("LerpGlass", plain), plain, Size / 2, 0, Size / 2, Size);
   auto pixels = read();
   const ColorI added = rgbOf(pixel(*pixels, Size / 4, Size / 2));
   const ColorI lerped = rgbOf(pixel(*pixels, 3 * Size / 4, Size / 2));
   EXPECT_TRUE(closeTo(want.at("add"), added, 2)) << added << " not " << want.at("add");
   EXPECT_TRUE(closeTo(want.at("lerpAlpha"), lerped, 2)) << lerped << " not " << want.at("lerpAlpha");
   // The pass put the blending back.
   EXPECT_EQ(0u, mDevice->getRenderState(GFXRSAlphaBlendEnable));
   // Depth writes left off would carry over into whatever is drawn next.
   EXPECT_EQ(1u, mDevice->getRenderState(GFXRSZWriteEnable));
}

TEST_F(GLMaterialTest, AGlowingStageBrightensThePixelsAroundItUnlessGlowIsOff)
{
   // The data root's blur shader pair.
   for (const char* file : {"glowBlurV.hlsl", "glowBlurP.hlsl"})
   {
      // The ShaderData below names its files relative to the working directory, which is the
      // temporary root, so the pair is copied to the same relative path there.
      std::filesystem::create_directories(mRoot / "vexa/shaders");
      writeFileBytes(mRoot / (std::string("vexa/shaders/") + file),
                     readFileBytes(std::string(THAUM_DATA) + "/vexa/shaders/" + file));
   }
   putPicture("white", ColorI(255, 255, 255));
   // The order matters: GlowBlurShader has to exist before the GlowBuffer that names it.
   run("new Material(WarningMaterial) { baseTex[0] = \"art/white\"; };"
       "new Material(Lamp) { baseTex[0] = \"art/white\"; glow[0] = true; };"
       "new ShaderData(GlowBlurShader) { DXVertexShaderFile = \"vexa/shaders/glowBlurV.hlsl\";"
       " DXPixelShaderFile = \"vexa/shaders/glowBlurP.hlsl\"; pixVersion = 2.0; };"
       "new GlowBuffer(GlowBufferData) { shader = GlowBlurShader; };"
       "initRenderInstManager();");
   auto* blur = static_cast<GFXGLShader*>(
       dynamic_cast<ShaderData*>(Sim::findObject("GlowBlurShader"))->getShader());
   ASSERT_TRUE(blur);
   // A blur shader that failed to build is caught here instead of showing up later as missing
   // glow.
   ASSERT_NE(0u, blur->getProgram());

   // A target of the video mode's size, as the screen is.
   const GFXVideoMode& mode = mDevice->getCurrentVideoMode();
   GFXTexHandle screen = makeTarget(U32(mode.width), U32(mode.height));
   // Draws one frame with the lamp through the render instance manager and returns its pixels.
   // Both frames use it, so the glow buffer passed in is the only intended difference.
   auto drawFrame = [&](GlowBuffer* glow) {
      useTarget(screen);
      // As every frame starts from the screen drawing: fixed-function
      // lighting off.
      mDevice->setRenderState(GFXRSLighting, 0);
      mDevice->clear(GFXDevice::ClearTarget, ColorI(0, 0, 0, 255), 1.0f, 0);
      gRenderInstManager.setGlowBuffer(glow);
      MatInstance* lamp = instance("Lamp", SceneRenderData());
      GFXVertexBufferHandle quad;
      // Covers columns 24 to 39 and rows 16 to 31, so 23 and 40 are the first columns outside it.
      fillQuad(quad, 24, 16, 16, 16);
      GFXPrimitiveBufferHandle indices = mDevice->allocPrimitiveBuffer(4, 1, GFXBufferTypeStatic);
      U16* index = indices->lock(0, 4);
      for (U16 i = 0; i < 4; ++i)
         index[i] = i;
      indices->unlock();
      indices->mPrimitiveArray[0].type = GFXTriangleStrip;
      indices->mPrimitiveArray[0].numVertices = 4;
      indices->mPrimitiveArray[0].numPrimitives = 2;
      RenderInst* inst = allocRenderInst();
      inst->type = RenderInst::Mesh;
      inst->matInst = lamp;
      // The instance holds the addresses of these local handles, so it must be rendered and
      // cleared before the lambda returns.
      inst->vertBuff = &quad;
      inst->primBuff = &indices;
      MatrixF toClip;
      toClip(0, 0) = 2.0f / F32(mode.width);
      toClip(0, 3) = -1.0f;
      toClip(1, 1) = -2.0f / F32(mode.height);
      toClip(1, 3) = 1.0f;
      // Passed without a transpose, unlike in setPixelSpaceTransform, which writes the shader
      // constants itself.
      inst->worldXform = gRenderInstManager.allocMatrix(toClip);
      inst->objXform = gRenderInstManager.allocMatrix(MatrixF());
      gRenderInstManager.addInst(inst);
      gRenderInstManager.sort();
      gRenderInstManager.render();
      // Clears the list while quad and indices still exist, so the second frame does not meet the
      // first frame's instance.
      gRenderInstManager.clear();
      return read(screen);
   };
   auto glowing = drawFrame(dynamic_cast<GlowBuffer*>(Sim::findObject("GlowBufferData")));
   // Inside the quad: white; just outside: lit by the glow; far away: black.
   EXPECT_TRUE(closeTo(ColorI(255, 255, 255, 255), rgbOf(pixel(*glowing, 32, 24)), 2));
   // The blur reaches 7 texels of the 256 wide work texture on each side:
   // under two pixels of this 64 pixel screen.
   for (U32 x : {23u, 40u})
   {
      const ColorI beside = rgbOf(pixel(*glowing, x, 24));
      // Column 23 or 40 is a neighbour of the quad, within the reach of 7 * 64 / 256 = 1.75
      // pixels. A white lamp must give a grey glow, hence red equal to blue.
      EXPECT_GT(beside.red, 64) << beside << " at " << x;
      EXPECT_EQ(beside.red, beside.blue);
   }
   // 20 columns and 12 rows away from the quad's corner, far beyond the blur.
   EXPECT_EQ(ColorI(0, 0, 0, 255), rgbOf(pixel(*glowing, 4, 4)));

   // The preference is on only while GlowOff is created and off again before the frame is drawn,
   // so the test also requires the buffer to take its setting at creation.
   Con::setBoolVariable("$pref::Video::disableGlowBuffer", true);
   run("new GlowBuffer(GlowOff) { shader = GlowBlurShader; };");
   Con::setBoolVariable("$pref::Video::disableGlowBuffer", false);
   auto plain = drawFrame(dynamic_cast<GlowBuffer*>(Sim::findObject("GlowOff")));
   EXPECT_TRUE(closeTo(ColorI(255, 255, 255, 255), rgbOf(pixel(*plain, 32, 24)), 2));
   // The same two columns that glowed before; the lamp itself must still be white.
   EXPECT_EQ(ColorI(0, 0, 0, 255), rgbOf(pixel(*plain, 23, 24)));
   EXPECT_EQ(ColorI(0, 0, 0, 255), rgbOf(pixel(*plain, 40, 24)));
}

// Every pass the data root's materials and a table of test materials make,
// children included, under the scene conditions a renderer inits with: each
// program links on the device and the reference compiler accepts each file
// the generator wrote.
TEST_F(GLMaterialTest, EveryFeatureSetOfTheMaterialsCompilesAndLinks)
{
   // As a bump map this colour is a flat normal: 128 / 255 * 2 - 1 is about 0 and 255 gives 1, so
   // it points straight along z.
   for (const char* name : {"base", "detail", "bump"})
      putPicture(name, ColorI(128, 128, 255));
   // The data root's own materials script, from its own folder.
   std::filesystem::create_directories(mRoot / "vexa/client");
   const std::vector<U8> script = readFileBytes(std::string(THAUM_DATA) + "/vexa/client/materials.cs");
   const std::string text(script.begin(), script.end());
   {
      // The capture ends with this block, so it takes the output of the data root's script only.
      ConsoleCapture quiet;
      Con::evaluate(text.c_str(), false, "vexa/client/materials.cs");
   }
   // Sky comes first because Mirror refers to it. Each material adds a feature or a combination to
   // the plain Base, and Bright adds a second stage.
   run("new CubemapData(Sky) { dynamic = true; };"
       "new Material(Base) { baseTex[0] = \"art/base\"; };"
       "new Material(Detailed) { baseTex[0] = \"art/base\"; detailTex[0] = \"art/detail\"; };"
       "new Material(Bumpy) { baseTex[0] = \"art/base\"; bumpTex[0] = \"art/bump\";"
       " pixelSpecular[0] = true; };"
       "new Material(Bright) { baseTex[0] = \"art/base\"; exposure[0] = 2;"
       " baseTex[1] = \"art/detail\"; exposure[1] = 4; };"
       "new Material(Mirror) { baseTex[0] = \"art/base\"; cubemap = Sky; };"
       "new Material(Shiny) { baseTex[0] = \"art/base\"; dynamicCubemap = true;"
       " pixelSpecular[0] = true; attenuateBackFace = true; };"
       "new Material(Lamp) { baseTex[0] = \"art/base\"; emissive[0] = true; glow[0] = true; };");
   GFXTexHandle any = solid(ColorI(255, 255, 255));
   SceneRenderData plain, lightmapped, vertexLit, normalMapped;
   lightmapped.lightmap = any;
   lightmapped.useFog = true;
   vertexLit.useLightDir = true;
   vertexLit.useFog = true;
   normalMapped.lightmap = any;
   normalMapped.normLightmap = any;
   constexpr U32 MeshFormat = 0x1500512; // position, normal, five coordinate sets

   std::vector<const MatInstance*> all;
   // Records an instance and then walks its children; a null child ends the branch. The lambda
   // receives itself as an argument because it cannot call itself by name.
   auto collect = [&](const MatInstance* inst, auto& self) -> void {
      if (!inst)
         return;
      all.push_back(inst);
      for (U32 v = 0; v < MatInstance::NumVariants; ++v)
      {
         self(inst->getSingleChild(v), self);
         self(inst->getDualChild(v), self);
      }
      self(inst->getMaskChild(), self);
   };
   for (F32 version : {mDevice->getRealPixelShaderVersion(), 1.4f})
   {
      // Set before init, which builds the passes. Two versions, eight materials and four scenes
      // give 64 base instances before children are counted.
      mDevice->setPixelShaderVersion(version);
      for (const char* material :
           {"WarningMaterial", "Base", "Detailed", "Bumpy", "Bright", "Mirror", "Shiny", "Lamp"})
         for (const SceneRenderData* data : {&plain, &lightmapped, &vertexLit, &normalMapped})
         {
            // Made directly because instance() always uses the LitVertex format. These instances
            // are never drawn, so MeshFormat needs no matching vertex struct.
            mInstances.push_back(std::make_unique<MatInstance>(material));
            mInstances.back()->init(*data, MeshFormat);
            collect(mInstances.back().get(), collect);
         }
   }
   std::set<U32> kinds;
   U32 passes = 0;
   for (const MatInstance* inst : all)
   {
      kinds.insert(inst->getPassKind());
      for (const MaterialPass& pass : inst->getPasses())
      {
         ++passes;
         auto* shader = static_cast<GFXGLShader*>(pass.shader);
         ASSERT_TRUE(shader) << inst->getMaterial()->getName();
         EXPECT_NE(0u, shader->getProgram()) << inst->getMaterial()->getName();
      }
   }
   EXPECT_EQ(4u, kinds.size()); // base instances and all three kinds of children
   // A lower bound, so that the loop above cannot succeed by having found almost nothing to check.
   EXPECT_GT(passes, 100u);

   std::ostringstream list;
   U32 files = 0;
   for (const auto& entry : std::filesystem::recursive_directory_iterator(mRoot.path()))
   {
      const std::string name = entry.path().filename();
      // rfind at position 0 tests for a prefix. In "shaderV" the letter at index 6 is the stage,
      // which picks "vert" or "frag" for the validator's list.
      if (name.rfind("shaderV", 0) == 0 || name.rfind("shaderP", 0) == 0)
      {
         list << (name[6] == 'V' ? "vert " : "frag ") << entry.path().string() << "\n";
         ++files;
      }
   }
   ASSERT_GT(files, 20u);
   writeFileText(mRoot / "validate.txt", list.str());
   // An empty result means no complaints. The cut to 3000 characters only keeps a failure message
   // short; a text that is not empty stays so.
   EXPECT_EQ("", validateShaderFiles(mRoot / "validate.txt").substr(0, 3000));
}
