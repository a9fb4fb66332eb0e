/*
 * Checks script-defined materials from registration to the state they leave on the graphics
 * device. The tests create materials by running script, find them by name, then drive texture
 * loading, texture animation, blending or shader constants and compare the outcome with values
 * worked out by hand. Animation depends on a frame time shared by all materials and on positions
 * stored in each material, so a test sets the time first and resets the positions when it needs a
 * known start. Shader constants are read back from the device, where values stay between calls, so
 * the order of the checks matters.
 */
#include "materialTestSupport.h"

#include "console/simObjects/simSet.h"
#include "gfx/materials/sceneRenderData.h"
#include "math/mMathFn.h"
#include "platform/platformTimer.h"

#include <cmath>

namespace
{
class MaterialTest : public MaterialSuite
{
protected:
   // "(none)" covers both a missing entry and an entry without a material name.
   static std::string mappedMaterial(const char* texture)
   {
      const MaterialPropertyMap::MapEntry* entry =
          MaterialPropertyMap::getGlobal()->getMapProperty(texture);
      return entry && entry->materialName ? entry->materialName : "(none)";
   }
   // The texture matrix of the material after dt seconds.
   static MatrixF animate(Material* material, F32 dt)
   {
      // Computing the matrix also moves the stored animation positions on by dt, so two calls in a
      // row give two successive steps, not the same matrix twice.
      Material::setFrameTime(dt);
      return material->computeTextureMatrix();
   }
   static void expectMatrix(const MatrixF& want, const MatrixF& got, const char* what)
   {
      for (U32 i = 0; i < 16; ++i)
         EXPECT_NEAR(want[i], got[i], 1e-5f) << what << " element " << i;
   }
};

// Relies on a default MatrixF being the identity; only column 3, the translation, is replaced.
MatrixF translationOf(F32 x, F32 y, F32 z)
{
   MatrixF m;
   m.setColumn(3, Point3F(x, y, z));
   return m;
}
} // namespace

TEST_F(MaterialTest, MappingTable)
{
   struct Case
   {
      const char* script;
      const char* texture;   // the name it maps to ("" for none)
      bool ifl;
      const char* error;     // "" for none
   };
   // The order counts, as M1 takes over the name M0 had mapped. Without mapTo the name is the last
   // part of baseTex[0], so "art/stone/rock" gives "rock"; with both, mapTo wins. An .ifl name
   // marks the material as IFL only when it comes from mapTo, which is the difference between M2
   // and M3.
   const Case cases[] = {
       {"new Material(M0) { baseTex[0] = \"art/stone/rock\"; };", "rock", false, ""},
       {"new Material(M1) { baseTex[0] = \"rock\"; };", "rock", false,
        ""}, // overwrites M0's mapping (a warning)
       {"new Material(M2) { mapTo = \"water.ifl\"; baseTex[0] = \"x\"; };", "water.ifl", true, ""},
       {"new Material(M3) { baseTex[0] = \"anim.ifl\"; };", "anim.ifl", false, ""},
       {"new Material(M4) { mapTo = \"glass\"; translucentBlendOp = \"None\"; };", "glass", false,
        "Invalid blend op in material: M4"},
       {"new Material(M5) { };", "", false,
        "Could not map\tmaterial: M5 to a\ttexture name, need to specify\t'mapTo' or "
        "'baseTex[0]'\tparameter"},
       {"new Material() { mapTo = \"nameless\"; };", "", false,
        "Unnamed Material!  Could not map to: nameless"},
   };
   for (const Case& c : cases)
   {
      ConsoleCapture capture;
      run(c.script);
      const std::vector<std::string> errors = capture.errors();
      if (*c.error)
         EXPECT_EQ(std::vector<std::string>{c.error}, errors) << c.script;
      else
         EXPECT_TRUE(errors.empty()) << c.script;
   }
   // Looked up after all the scripts have run, so "rock" shows its last owner.
   EXPECT_EQ("M1", mappedMaterial("rock"));
   EXPECT_EQ("M2", mappedMaterial("water.ifl"));
   EXPECT_EQ("M3", mappedMaterial("anim.ifl"));
   EXPECT_EQ("M4", mappedMaterial("glass"));
   EXPECT_EQ("(none)", mappedMaterial("nameless"));
   EXPECT_TRUE(find("M2")->isIFL());
   EXPECT_FALSE(find("M3")->isIFL());
   EXPECT_STREQ("anim.ifl", find("M3")->mMapTo);
   // The invalid blend op is reported and replaced by LerpAlpha; the material is still mapped.
   EXPECT_EQ(S32(MaterialBlendLerpAlpha), find("M4")->mTranslucentBlendOp);
   // Every registered material is in "MaterialSet", mapped or not.
   SimSet* set = Material::getMaterialSet();
   ASSERT_TRUE(set);
   // M0 to M5 and the unnamed one.
   EXPECT_EQ(7u, set->size());
}

TEST_F(MaterialTest, TexturesLoadOnceFromTheScriptFolderOrTheirOwnPath)
{
   putPicture("art/mats/grass", ColorI(0, 200, 0));
   putPicture("art/rock", ColorI(100, 100, 100));
   putPicture("art/rockBump", ColorI(128, 128, 255));
   // The last argument names the file the script is taken to come from, which gives the script
   // folder "art/mats/". "grass" is found in that folder, while "art/rockBump" is found by its own
   // path.
   Con::evaluate("new Material(Field) { baseTex[0] = \"grass\"; bumpTex[1] = \"art/rockBump\";"
                 " detailTex[2] = \"missing\"; envTex[3] = \"art/rock\"; };",
                 false, "art/mats/materials.cs");
   Material* field = find("Field");
   ASSERT_TRUE(field);
   EXPECT_STREQ("art/mats/", field->getScriptDir());
   // Without preload, registration leaves the textures alone.
   EXPECT_FALSE(field->texturesLoaded());
   field->loadStageTextures();
   ASSERT_TRUE(field->mStages[0].textures[FeatBaseTex]);
   EXPECT_STREQ("art/mats/grass.png", field->mStages[0].textures[FeatBaseTex]->getName());
   ASSERT_TRUE(field->mStages[1].textures[FeatBump]);
   EXPECT_FALSE(field->mStages[2].textures[FeatDetail]); // failed quietly
   EXPECT_TRUE(field->mStages[3].textures[FeatEnvMap]);
   // Loaded once: a cleared slot stays clear until reloadTextures.
   field->mStages[0].textures[FeatBaseTex] = nullptr;
   field->loadStageTextures();
   EXPECT_FALSE(field->mStages[0].textures[FeatBaseTex]);
   field->reloadTextures();
   EXPECT_TRUE(field->mStages[0].textures[FeatBaseTex]);

   // preload loads at registration.
   run("new Material(Early) { baseTex[0] = \"art/rock\"; preload = true; };");
   // No loadStageTextures call comes before this check.
   EXPECT_TRUE(find("Early")->mStages[0].textures[FeatBaseTex]);
}

TEST_F(MaterialTest, TheCopyKeepsSettingsButNotTheCubeMapOrTextures)
{
   putPicture("art/rock", ColorI(100, 100, 100));
   // Glow and exposure are set on stages other than 0, so a copy that took only the first stage
   // would fail.
   run("new CubemapData(Sky) { dynamic = true; };"
       "new Material(Src) { baseTex[0] = \"art/rock\"; cubemap = Sky; dynamicCubemap = true;"
       " glow[1] = true; exposure[2] = 4; translucent = true; alphaRef = 20; mapTo = \"srcTex\"; };");
   Material* source = find("Src");
   // The source must hold textures and a cube map first, or their absence in the copy would prove
   // nothing.
   source->loadStageTextures();
   ASSERT_TRUE(source->getCubemapData());
   Material copy(*source);
   EXPECT_TRUE(copy.mGlow[1]);
   EXPECT_EQ(4, copy.mExposure[2]);
   EXPECT_TRUE(copy.mTranslucent);
   EXPECT_EQ(20, copy.mAlphaRef);
   EXPECT_STREQ("srcTex", copy.mMapTo);
   // The copy reports the name of its source.
   EXPECT_STREQ("Src", copy.getMaterialName());
   // The file names are kept, though the textures loaded from them are not.
   EXPECT_EQ(source->mBaseTexFilename[0], copy.mBaseTexFilename[0]);
   EXPECT_FALSE(copy.getCubemapData());
   EXPECT_FALSE(copy.mCubemapName);
   EXPECT_FALSE(copy.mDynamicCubemap);
   EXPECT_FALSE(copy.texturesLoaded());
   EXPECT_FALSE(copy.mStages[0].textures[FeatBaseTex]);
}

TEST_F(MaterialTest, WaveTable)
{
   // Flags 5 are scroll (1) plus wave (4). With direction (1, 0) the wave's value shows directly
   // as the x translation, and with frequency 1 a step of dt seconds moves the phase by dt.
   run("new Material(Wave) { mapTo = \"wave\"; animFlags[0] = 5; scrollDir[0] = \"1 0\";"
       " waveFreq[0] = 1; waveAmp[0] = 2; };");
   Material* m = find("Wave");
   struct Case
   {
      const char* type;
      F32 phase; // where the wave is after the step
      F32 value;
   };
   // With amplitude 2, Square is 0 in the first half and 2 in the second, and phase 1 still counts
   // as the second half. Triangle peaks at 0.25, crosses 0 at 0.5 and is lowest at 0.75, so 0.625
   // and 0.875 are both halfway down, at -1. Sin gives 2 x sin(2 pi x 0.25) = 2.
   const Case cases[] = {
       {"Square", 0.25f, 0.0f}, {"Square", 0.75f, 2.0f},    {"Square", 1.0f, 2.0f},
       {"Triangle", 0.25f, 2.0f}, {"Triangle", 0.5f, 0.0f}, {"Triangle", 0.625f, -1.0f},
       {"Triangle", 0.875f, -1.0f}, {"Sin", 0.25f, 2.0f},   {"Sin", 0.75f, -2.0f},
   };
   for (const Case& c : cases)
   {
      // Each step adds to the stored phase, so it has to start again from 0.
      m->mWavePos[0] = 0.0f;
      Con::setVariable("$t", c.type);
      run("Wave.waveType[0] = $t;");
      const MatrixF t = animate(m, c.phase);
      EXPECT_NEAR(c.value, t(0, 3), 1e-5f) << c.type << " at " << c.phase;
      EXPECT_NEAR(0.0f, t(1, 3), 1e-5f);
      EXPECT_NEAR(1.0f, t(2, 3), 1e-5f); // scrolling puts 1 in z
   }
}

TEST_F(MaterialTest, AnimationFlagsTable)
{
   run("new Material(Anim) { mapTo = \"anim\"; scrollDir[0] = \"0.5 0.25\"; scrollSpeed[0] = 2;"
       " rotSpeed[0] = 1; rotPivotOffset[0] = \"-0.5 -0.5\"; waveFreq[0] = 0.25;"
       " waveAmp[0] = 0.5; waveType[0] = \"Square\"; };");
   Material* m = find("Anim");
   const F32 pi = F32(M_PI);
   // Speed 1 for pi / 2 seconds is a quarter turn. The offset of -0.5 moves the pivot to the
   // origin before the turn and the 0.5 here moves it back, so the point (0.5, 0.5) stays where it
   // is.
   MatrixF rotation(EulerF(0, 0, pi / 2), Point3F(0.5f, 0.5f, 0));
   rotation.mul(translationOf(-0.5f, -0.5f, 0));
   struct Case
   {
      // Bits used in this test: 1 scroll, 2 rotate, 4 wave, 8 scale, 16 sequence. For scroll
      // alone, x is 2 x 0.5 x pi / 2 = pi / 2 and y is 2 x 0.25 x pi / 2 = pi / 4.
      S32 flags;
      MatrixF want;
      const char* what;
   };
   // One step of dt = pi / 2 from a fresh state each time: the square wave
   // is then at phase pi / 8 (0 < f <= 0.5), so w = 0.
   const Case cases[] = {
       {0, MatrixF(), "nothing"},
       {8, MatrixF(), "scale without wave does nothing"},
       {1, translationOf(pi / 2, pi / 4, 1), "scroll by speed x dir x dt"},
       {2, rotation, "rotation about the pivot"},
       {3, rotation, "scroll and rotate lose the scroll"},
   };
   for (const Case& c : cases)
   {
      // All three stored positions are cleared, or a case would go on from where the last one
      // stopped.
      m->mAnimFlags[0] = c.flags;
      m->mScrollOffset[0] = Point2F(0, 0);
      m->mRotPos[0] = 0;
      m->mWavePos[0] = 0;
      expectMatrix(c.want, animate(m, pi / 2), c.what);
   }
   // Scale with the wave: s = |w| = 0.5 at phase 0.75.
   m->mAnimFlags[0] = 8 | 4;
   // One second at frequency 0.25 moves the phase from 0.5 to 0.75, where the square wave equals
   // its amplitude of 0.5.
   m->mWavePos[0] = 0.5f;
   MatrixF scaled = translationOf(0.5f, 0.5f, 0);
   // The shift of -0.5 is already scaled by 0.5 here. Together with the +0.5 above, x becomes 0.5x
   // + 0.25, which leaves the centre 0.5 in place.
   MatrixF s = translationOf(-0.25f, -0.25f, 0);
   s(0, 0) = s(1, 1) = s(2, 2) = 0.5f;
   scaled.mul(s);
   expectMatrix(scaled, animate(m, 1.0f), "scale by the wave");
   // The sequence clock is shared; one second at one frame a second moves
   // one frame.
   m->mAnimFlags[0] = 16;
   m->mSeqFramePerSec[0] = 1;
   m->mSeqSegSize[0] = 0.125f;
   // Only the difference between two steps is checked, because earlier animation may already have
   // moved the shared clock.
   const F32 before = animate(m, 1.0f)(0, 3);
   EXPECT_NEAR(before + 0.125f, animate(m, 1.0f)(0, 3), 1e-5f);
}

TEST_F(MaterialTest, TheTextureMatrixGoesToVertexRegistersFourToSeven)
{
   run("new Material(Roll) { mapTo = \"roll\"; animFlags[0] = 1; scrollDir[0] = \"1 0\";"
       " scrollSpeed[0] = 1; };");
   Material::setFrameTime(0.5f);
   find("Roll")->updateTextureMatrix();
   // One register for each column from 4 on, so column 3 is in 4 + 3 = 7. The first argument, 0,
   // picks the vertex constants.
   const F32* reg = mDevice->getShaderConstant(0, 7); // column 3 of the matrix
   ASSERT_TRUE(reg);
   // Speed 1 x direction 1 x 0.5 seconds.
   EXPECT_FLOAT_EQ(0.5f, reg[0]);
   EXPECT_FLOAT_EQ(0.0f, reg[1]);
   EXPECT_FLOAT_EQ(1.0f, reg[2]);
}

TEST_F(MaterialTest, FrameTimeFollowsTheVirtualClock)
{
   // Takes up the time that passed before the test, so the next update measures only the 250 ms
   // added below.
   Material::updateTime();
   const F32 total = Material::getTotalTime();
   Platform::advanceTime(250);
   Material::updateTime();
   EXPECT_FLOAT_EQ(0.25f, Material::getFrameTime());
   EXPECT_FLOAT_EQ(total + 0.25f, Material::getTotalTime());
   // The clock has not moved since the last update, so the frame time falls to 0.
   Material::updateTime();
   EXPECT_FLOAT_EQ(0.0f, Material::getFrameTime());
}

TEST_F(MaterialTest, BlendOpTable)
{
   // None and Sub have no factors of their own here: they expect the same pair as LerpAlpha.
   const struct
   {
      MaterialBlendOp op;
      U32 source, destination;
   } cases[] = {
       {MaterialBlendMul, GFXBlendDestColor, GFXBlendZero},
       {MaterialBlendAdd, GFXBlendOne, GFXBlendOne},
       {MaterialBlendAddAlpha, GFXBlendSrcAlpha, GFXBlendOne},
       {MaterialBlendNone, GFXBlendSrcAlpha, GFXBlendInvSrcAlpha},
       {MaterialBlendSub, GFXBlendSrcAlpha, GFXBlendInvSrcAlpha},
       {MaterialBlendLerpAlpha, GFXBlendSrcAlpha, GFXBlendInvSrcAlpha},
   };
   for (const auto& c : cases)
   {
      // Sets a different blend first, so that factors left by the previous case cannot make this
      // one pass.
      Material::applyBlendOp(MaterialBlendMul == c.op ? MaterialBlendAdd : MaterialBlendMul);
      Material::applyBlendOp(c.op);
      EXPECT_EQ(c.source, mDevice->getRenderState(GFXRSSrcBlend)) << c.op;
      EXPECT_EQ(c.destination, mDevice->getRenderState(GFXRSDestBlend)) << c.op;
   }
}

TEST_F(MaterialTest, ShaderConstantsOfOneStage)
{
   // Stage 1 is lit and has the specular settings; stage 2 is emissive with its own diffuse
   // colour.
   run("new Material(Lit) { mapTo = \"lit\"; specular[1] = \"0.1 0.2 0.3 1\";"
       " specularPower[1] = 16; specularCorrection[1] = 0.5;"
       " emissive[2] = true; diffuse[2] = \"0.9 0.8 0.7 1\"; };");
   Material* m = find("Lit");
   SceneRenderData data;
   // The object is moved but not turned, so going to object space just subtracts 10 from x: the
   // camera (10, -5, 2) becomes (0, -5, 2) and the light (12, 0, 0) becomes (2, 0, 0).
   data.objTrans.setPosition(Point3F(10, 0, 0));
   data.camPos = Point3F(10, -5, 2);
   data.light.position = Point3F(12, 0, 0);
   data.light.rangeScale = 3;
   data.light.color = ColorF(0.25f, 0.5f, 0.75f, 1);
   data.light.ambient = ColorF(0.1f, 0.1f, 0.1f, 1);
   data.fogData[0] = 1;
   data.fogData[1] = 2;
   data.fogData[2] = 3;
   // Gives null for a register that has not been written, which the cube map checks below depend
   // on.
   auto vertex = [&](U32 reg) { return mDevice->getShaderConstant(0, reg); };
   auto pixel = [&](U32 reg) { return mDevice->getShaderConstant(1, reg); };

   m->applyShaderConstants(data, 1);
   ASSERT_TRUE(vertex(15)); // the object transform, column 3
   EXPECT_FLOAT_EQ(10.0f, vertex(15)[0]);
   EXPECT_FLOAT_EQ(0.0f, vertex(20)[0]); // the camera in object space
   EXPECT_FLOAT_EQ(-5.0f, vertex(20)[1]);
   EXPECT_FLOAT_EQ(2.0f, vertex(23)[0]); // the light in object space, w its range
   EXPECT_FLOAT_EQ(3.0f, vertex(23)[3]);
   EXPECT_FLOAT_EQ(0.5f, vertex(25)[1]);
   EXPECT_FLOAT_EQ(0.1f, pixel(3)[0]);
   EXPECT_FLOAT_EQ(0.75f, pixel(2)[2]); // a lit stage: the light's colour
   EXPECT_FLOAT_EQ(0.2f, pixel(0)[1]);
   EXPECT_FLOAT_EQ(16.0f, pixel(1)[0]);
   // The specular power goes to the vertex constants as well as the pixel constants.
   EXPECT_FLOAT_EQ(16.0f, vertex(21)[0]);
   EXPECT_FLOAT_EQ(0.5f, pixel(9)[0]);
   EXPECT_FLOAT_EQ(3.0f, vertex(22)[2]);
   // Has to come before the cube map part, since constants stay on the device once written.
   EXPECT_FALSE(vertex(19)); // no cube map anywhere

   // An emissive stage: its diffuse colour, or the lighting's override.
   m->applyShaderConstants(data, 2);
   EXPECT_FLOAT_EQ(0.7f, pixel(2)[2]);
   LightColors::setSelfIlluminationOverride(true, ColorF(0.3f, 0.3f, 0.3f, 1));
   m->applyShaderConstants(data, 2);
   // The override is global, so it is switched off again at once; the constant already written
   // keeps the overridden colour for the check below.
   LightColors::setSelfIlluminationOverride(false, ColorF(0, 0, 0, 1));
   EXPECT_FLOAT_EQ(0.3f, pixel(2)[2]);

   // A scene cube texture adds the eye vector and the rotation.
   GFXCubemap* cube = mDevice->createCubemap();
   data.cubemap = cube;
   m->applyShaderConstants(data, 1);
   ASSERT_TRUE(vertex(19));
   EXPECT_FLOAT_EQ(0.0f, vertex(19)[0]);
   // The eye vector runs from the object to the camera: (10, -5, 2) - (10, 0, 0) = (0, -5, 2).
   EXPECT_FLOAT_EQ(-5.0f, vertex(19)[1]);
   // The object is not turned, so the rotation starts with the 1 of an identity matrix.
   EXPECT_FLOAT_EQ(1.0f, vertex(16)[0]);
   // Freed only after the last applyShaderConstants call that gets it through data.
   delete cube;
}
