#include "materialTestSupport.h"

#include "gfx/gfxVertexTypes.h"
#include "gfx/materials/customMaterial.h"
#include "gfx/materials/glowBuffer.h"
#include "gfx/materials/matInstance.h"
#include "gfx/renderInstance/renderElemMgr.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "sim/sceneObject.h"

#include <map>
#include <memory>

namespace
{
// One mesh: its own vertex and primitive buffers with one triangle list.
struct Mesh
{
   GFXVertexBufferHandle vb;
   GFXPrimitiveBufferHandle pb;

   explicit Mesh(GFXDevice* device)
   {
      vb.set(device, 3, GFXVertexPCT::FormatCode, sizeof(GFXVertexPCT), GFXBufferTypeStatic);
      pb = device->allocPrimitiveBuffer(3, 1, GFXBufferTypeStatic);
      pb->mPrimitiveArray[0].type = GFXTriangleList;
      pb->mPrimitiveArray[0].numVertices = 3;
      pb->mPrimitiveArray[0].numPrimitives = 1;
   }
};

class RenderBinTest : public MaterialSuite
{
protected:
   void SetUp() override
   {
      MaterialSuite::SetUp();
      putPicture("art/rock", ColorI(100, 90, 80));
      putPicture("art/sand", ColorI(200, 190, 80));
      run("new Material(WarningMaterial) { baseTex[0] = \"art/rock\"; };"
          "new Material(Rock) { baseTex[0] = \"art/rock\"; };"
          "new Material(TwoPass) { mapTo = \"twoPass\"; baseTex[0] = \"art/rock\";"
          " baseTex[1] = \"art/sand\"; };"
          "new Material(Glass) { mapTo = \"glass\"; baseTex[0] = \"art/sand\"; translucent = true; };"
          "new Material(Shine) { mapTo = \"shine\"; baseTex[0] = \"art/sand\"; glow[0] = true; };"
          "new CustomMaterial(Ripple) { mapTo = \"ripple\"; texture[0] = \"$backbuff\"; refract = true; };"
          "new ShaderData(Blur) { };"
          "new GlowBuffer(Glow) { shader = Blur; };");
      ConsoleCapture quiet;
      run("initRenderInstManager();");
      gRenderInstManager.setGlowBuffer(find<GlowBuffer>("Glow"));
   }
   void TearDown() override
   {
      gRenderInstManager.clear();
      gRenderInstManager.shutdown();
      mInstances.clear();
      mMeshes.clear();
      MaterialSuite::TearDown();
   }
   MatInstance* instance(const char* material)
   {
      mInstances.push_back(std::make_unique<MatInstance>(material));
      mInstances.back()->init(SceneRenderData(), GFXVertexPCT::FormatCode);
      return mInstances.back().get();
   }
   // A mesh instance of the type with the material instance, at the point.
   RenderInst* add(U8 type, MatInstance* mat, const Point3F& at = Point3F(0, 0, 0))
   {
      mMeshes.push_back(std::make_unique<Mesh>(mDevice));
      RenderInst* inst = allocRenderInst();
      inst->type = type;
      inst->matInst = mat;
      inst->vertBuff = &mMeshes.back()->vb;
      inst->primBuff = &mMeshes.back()->pb;
      inst->worldXform = gRenderInstManager.allocMatrix(MatrixF());
      inst->objXform = gRenderInstManager.allocMatrix(MatrixF());
      inst->sortPoint = at;
      gRenderInstManager.addInst(inst);
      return inst;
   }
   // The bins that hold the instance.
   static std::vector<U32> binsOf(const RenderInst* inst)
   {
      std::vector<U32> bins;
      for (U32 b = 0; b < RenderInstManager::NumBins; ++b)
         for (const auto& element : gRenderInstManager.getBin(b)->getElements())
            if (element.inst == inst)
               bins.push_back(b);
      return bins;
   }
   // The meshes drawn, in order, as indices into mMeshes.
   std::vector<U32> drawnMeshes() const
   {
      std::map<const void*, U32> index;
      for (U32 i = 0; i < mMeshes.size(); ++i)
         index[mMeshes[i]->pb.get()] = i;
      std::vector<U32> drawn;
      for (const GFXRecord& draw : mDevice->recordsOf(GFXRecord::DrawIndexed))
         drawn.push_back(index.count(draw.object) ? index[draw.object] : 999);
      return drawn;
   }
   void drawFrame()
   {
      mDevice->clearLog();
      gRenderInstManager.sort();
      gRenderInstManager.render();
   }

   std::vector<std::unique_ptr<MatInstance>> mInstances;
   std::vector<std::unique_ptr<Mesh>> mMeshes;
};
} // namespace

TEST_F(RenderBinTest, RoutingTable)
{
   MatInstance* rock = instance("Rock");
   const std::vector<U32> typeBins = {2, 3, 4, 6, 0, 5, 5, 7, 9, 11, 5, 1};
   for (U8 type = 0; type < RenderInst::NumTypes; ++type)
      EXPECT_EQ(std::vector<U32>{typeBins[type]}, binsOf(add(type, rock))) << int(type);
   // Translucent by flag or by material: the translucent bin only.
   RenderInst* plain = allocRenderInst();
   plain->type = RenderInst::Mesh;
   plain->translucent = true;
   gRenderInstManager.addInst(plain);
   EXPECT_EQ(std::vector<U32>{12}, binsOf(plain));
   EXPECT_EQ(std::vector<U32>{12}, binsOf(add(RenderInst::Mesh, instance("Glass"))));
   // Glowing and refracting instances also go to their own bins.
   EXPECT_EQ((std::vector<U32>{4, 10}), binsOf(add(RenderInst::Mesh, instance("Shine"))));
   EXPECT_EQ((std::vector<U32>{5, 8}), binsOf(add(RenderInst::Object, instance("Ripple"))));
   // ... except the glow bin while a reflection is drawn.
   gRenderInstManager.setReflectPass(true);
   EXPECT_EQ(std::vector<U32>{4}, binsOf(add(RenderInst::Mesh, instance("Shine"))));
   gRenderInstManager.setReflectPass(false);
}

TEST_F(RenderBinTest, MeshesSharingAMaterialInstanceDrawInOnePassLoop)
{
   MatInstance* twoPass = instance("TwoPass");
   ASSERT_EQ(2u, twoPass->getPasses().size());
   MatInstance* rock = instance("Rock");
   add(RenderInst::Mesh, twoPass); // mesh 0
   add(RenderInst::Mesh, rock);    // mesh 1
   add(RenderInst::Mesh, twoPass); // mesh 2
   drawFrame();
   // Sorted by instance, then by vertex buffer (the keys are their
   // addresses): the two meshes of TwoPass form one run whose two passes
   // each draw both; the other instance is a run of its own.
   auto key = [](const void* p) { return U32(uintptr_t(p)); };
   const bool zeroFirst = key(mMeshes[0]->vb.get()) < key(mMeshes[2]->vb.get());
   const std::vector<U32> twoPassRun =
       zeroFirst ? std::vector<U32>{0, 2, 0, 2} : std::vector<U32>{2, 0, 2, 0};
   std::vector<U32> want;
   const bool twoPassFirst = key(twoPass) < key(rock);
   if (!twoPassFirst)
      want.push_back(1);
   want.insert(want.end(), twoPassRun.begin(), twoPassRun.end());
   if (twoPassFirst)
      want.push_back(1);
   EXPECT_EQ(want, drawnMeshes());
}

TEST_F(RenderBinTest, TheFartherTranslucentInstanceDrawsFirst)
{
   gRenderInstManager.setCameraPosition(Point3F(0, 0, 0));
   MatInstance* glass = instance("Glass");
   add(RenderInst::Mesh, glass, Point3F(0, 2, 0));  // mesh 0, near
   add(RenderInst::Mesh, glass, Point3F(0, 30, 0)); // mesh 1, far
   add(RenderInst::Mesh, glass, Point3F(0, 9, 0));  // mesh 2
   // Farther than the key can tell: shares the smallest key, never wraps
   // round to the front.
   add(RenderInst::Mesh, glass, Point3F(0, 5000, 0)); // mesh 3
   drawFrame();
   EXPECT_EQ((std::vector<U32>{3, 1, 2, 0}), drawnMeshes());
}

TEST_F(RenderBinTest, AGlowingInstanceDrawsInItsTypeBinAndIntoTheGlowBuffer)
{
   add(RenderInst::Mesh, instance("Shine"));
   drawFrame();
   const std::vector<U32> drawn = drawnMeshes();
   EXPECT_EQ((std::vector<U32>{0, 0}), drawn);
   // The second draw went into the glow texture.
   GlowBuffer* glow = find<GlowBuffer>("Glow");
   ASSERT_TRUE(glow->getGlowTexture());
   const void* target = nullptr;
   U32 draws = 0;
   for (const GFXRecord& record : mDevice->mLog)
   {
      if (record.kind == GFXRecord::RenderTarget && record.a == 0)
         target = record.object;
      if (record.kind == GFXRecord::DrawIndexed && ++draws == 2)
         EXPECT_EQ(glow->getGlowTexture(), target);
   }
   // With the glow buffer switched off nothing draws into it.
   Con::setBoolVariable("$pref::Video::disableGlowBuffer", true);
   run("new GlowBuffer(Off) { shader = Blur; };");
   Con::setBoolVariable("$pref::Video::disableGlowBuffer", false);
   EXPECT_TRUE(find<GlowBuffer>("Off")->isDisabled());
   EXPECT_FALSE(find<GlowBuffer>("Off")->getGlowTexture());
   gRenderInstManager.setGlowBuffer(find<GlowBuffer>("Off"));
   drawFrame();
   EXPECT_EQ(std::vector<U32>{0}, drawnMeshes());
}

TEST_F(RenderBinTest, ElementsWithoutMaterialDrawWithTheWarningMaterial)
{
   add(RenderInst::Mesh, nullptr);
   drawFrame();
   // Once plainly, once through the warning material.
   EXPECT_EQ((std::vector<U32>{0, 0}), drawnMeshes());
   // Without a warning material it is reported and the run is skipped.
   gRenderInstManager.clear();
   run("WarningMaterial.delete();");
   ConsoleCapture capture;
   run("initRenderInstManager();");
   EXPECT_EQ(std::vector<std::string>{"Can't find WarningMaterial"}, capture.errors());
   EXPECT_FALSE(gRenderInstManager.getWarningMaterial());
   add(RenderInst::Mesh, nullptr);
   drawFrame();
   EXPECT_EQ(std::vector<U32>{1}, drawnMeshes());
}

// The warning material's instance is built when an element first needs it,
// not by init: frames of elements that all have materials never build it,
// and a warning material deleted before that first need is not drawn with.
TEST_F(RenderBinTest, TheWarningMaterialIsBuiltWhenAnElementFirstNeedsIt)
{
   add(RenderInst::Mesh, instance("Rock"));
   const U32 withRock = MatInstance::getInstanceList().size();
   drawFrame();
   EXPECT_EQ(withRock, MatInstance::getInstanceList().size());
   gRenderInstManager.clear();
   add(RenderInst::Mesh, nullptr);
   drawFrame();
   EXPECT_EQ((std::vector<U32>{1, 1}), drawnMeshes());
   EXPECT_LT(withRock, MatInstance::getInstanceList().size());

   gRenderInstManager.clear();
   gRenderInstManager.shutdown();
   run("initRenderInstManager();");
   run("WarningMaterial.delete();");
   const U32 beforeNeed = MatInstance::getInstanceList().size();
   add(RenderInst::Mesh, nullptr);
   drawFrame();
   EXPECT_EQ(std::vector<U32>{2}, drawnMeshes());
   EXPECT_EQ(beforeNeed, MatInstance::getInstanceList().size());
   EXPECT_FALSE(gRenderInstManager.getWarningMaterial());
}

TEST_F(RenderBinTest, ObjectBinsLetTheObjectDrawAndTheFrameRestoresTheMatrices)
{
   MatrixF view;
   view.setPosition(Point3F(1, 2, 3));
   mDevice->setViewMatrix(view);
   add(RenderInst::Sky, nullptr); // no object: nothing to call
   drawFrame();
   EXPECT_TRUE(drawnMeshes().empty());
   EXPECT_EQ(view, mDevice->getViewMatrix());
}

// An object whose material is translucent goes with the translucent draws
// and is called back from there to draw itself.
TEST_F(RenderBinTest, AnObjectOfATranslucentMaterialDrawsItselfAmongTheTranslucentDraws)
{
   class DrawProbe : public SceneObject
   {
   public:
      void renderObject(SceneState*, RenderInst*) override { ++drawn; }
      int drawn = 0;
   } probe;
   RenderInst* inst = allocRenderInst();
   inst->type = RenderInst::Object;
   inst->obj = &probe;
   inst->matInst = instance("Glass");
   gRenderInstManager.addInst(inst);
   EXPECT_EQ(std::vector<U32>{12}, binsOf(inst));
   drawFrame();
   EXPECT_EQ(1, probe.drawn);
   gRenderInstManager.clear();
}

// Elements of a run drawn from one mesh: each draw sees its own transform
// and shader colour, whether the element writes them or the previous
// element already did.
TEST_F(RenderBinTest, EachElementOfARunDrawsWithItsOwnRegisters)
{
   MatInstance* rock = instance("Rock");
   MatrixF moved;
   moved.setColumn(3, Point3F(5, 6, 7));
   const F32 red[4] = {1, 0, 0, 1};
   mMeshes.push_back(std::make_unique<Mesh>(mDevice));
   RenderInst* elements[4];
   for (U32 i = 0; i < 4; ++i)
   {
      RenderInst* inst = elements[i] = allocRenderInst();
      inst->type = RenderInst::Mesh;
      inst->matInst = rock;
      inst->vertBuff = &mMeshes.back()->vb;
      inst->primBuff = &mMeshes.back()->pb;
      inst->worldXform = gRenderInstManager.allocMatrix(i ? moved : MatrixF());
      inst->objXform = gRenderInstManager.allocMatrix(MatrixF());
      inst->useShaderColor = i == 2;
      if (i == 2)
         std::copy(red, red + 4, inst->shaderColor);
      gRenderInstManager.addInst(inst);
   }
   drawFrame();

   // The vertex registers 0..3 and pixel register 6 at each draw.
   F32 vertex[16] = {}, pixel6[4] = {};
   std::vector<std::vector<F32>> transforms, colours;
   for (const GFXRecord& record : mDevice->mLog)
   {
      if (record.kind == GFXRecord::ShaderConstant)
         for (U32 r = 0; r < record.c; ++r)
         {
            const U32 reg = record.b + r;
            const F32* value = record.values.data() + r * 4;
            if (record.a == 0 && reg < 4)
               std::copy(value, value + 4, vertex + reg * 4);
            if (record.a == 1 && reg == 6)
               std::copy(value, value + 4, pixel6);
         }
      if (record.kind == GFXRecord::DrawIndexed)
      {
         transforms.emplace_back(vertex, vertex + 16);
         colours.emplace_back(pixel6, pixel6 + 4);
      }
   }
   ASSERT_EQ(4u, transforms.size());
   for (U32 i = 0; i < 4; ++i)
   {
      MatrixF transposed;
      elements[i]->worldXform->transposeTo(transposed);
      EXPECT_EQ(std::vector<F32>(transposed.m, transposed.m + 16), transforms[i]) << i;
   }
   EXPECT_EQ(std::vector<F32>(red, red + 4), colours[2]);
}
