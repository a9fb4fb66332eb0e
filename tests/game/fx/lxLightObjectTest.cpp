// Light objects: which lights a frame and the lighting pass register (and
// as what type), the un-animated values of the pass with the datablock's
// animation switches left as they were, the spot cone's direction and
// plane, the model chosen, the light-group answer, refused datablocks,
// following only on the host, and the datablock against the golden bits of
// tests/fixtures/game/fx/makeLightObjectBits.py.
#include "../gameViewTestSupport.h"
#include "fxTestSupport.h"
#include "game/fx/volumeLight.h"
#include "lighting/lightManager.h"
#include "lighting/lxLightObject.h"
#include "lighting/lxLightingModel.h"
#include "sceneGraph/sceneGraph.h"

namespace
{
// Makes light objects from datablocks declared in script, lets each one submit its light to a
// short-lived LightManager, and compares the registered record with what the datablock asked for.
// Time comes from the variable below, which SetUp puts at 1000 and a test moves by hand, so
// animated values are exact. Other tests skip the record and check the object itself: attaching,
// updates packed to bytes and read back by a ghost, and the datablock's bytes. The last test needs
// a host and a client joined together, because light groups name host objects while the lights are
// applied to their client copies.
U32 sObjectTicks = 0;

class GhostLightObject : public lxLightObject
{
public:
   // Setting the flag by hand makes the object act as a client copy with no connection behind it,
   // enough for unpackUpdate and for the refusal to attach.
   GhostLightObject() { mNetFlags |= IsGhost; }
};

class LightObjectTest : public EffectsTest
{
protected:
   void SetUp() override
   {
      EffectsTest::SetUp();
      // The clock source reads this variable at each call, so a test moves time by adding to it
      // and nothing else does.
      sObjectTicks = 1000;
      Platform::setTickCountSource([] { return sObjectTicks; });
   }
   void TearDown() override
   {
      // The kept objects are deleted first, while the test clock is still installed, so whatever
      // asks for the tick count during deletion still gets the test's time.
      EffectsTest::TearDown();
      Platform::setTickCountSource(nullptr);
   }
   // A light object of a fresh datablock with the given fields, at (1, 2, 3).
   lxLightObject* light(const std::string& fields, const MatrixF* transform = nullptr)
   {
      // The counter makes a new name for each call, so find() below cannot return the datablock of
      // an earlier case or test.
      const std::string name = "ObjectLightData" + std::to_string(++sCount);
      // The case's fields come after LightOn = 1, so a case that says LightOn = 0 overrides it.
      fxEval("datablock lxLightObjectData(" + name + ") { LightOn = 1; " + fields + " };");
      auto* data = find<lxLightObjectData>(name.c_str());
      // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
      // returns a pointer. The null return passes the failure on, and callers assert on it.
      EXPECT_TRUE(data) << fields;
      if (!data)
         return nullptr;
      // The datablock is kept before the object that uses it. TearDown deletes in reverse, so the
      // light goes before its datablock.
      keep(data);
      auto* object = new lxLightObject;
      EXPECT_TRUE(object->setDataBlock(data));
      object->setTransform(transform ? *transform : MatrixF(EulerF(0, 0, 0), Point3F(1, 2, 3)));
      EXPECT_TRUE(object->registerObject());
      keep(object);
      return object;
   }
   // The light's record when it registers for a frame or the pass, or null.
   static const SceneLight* submitted(lxLightObject* object, bool lightingScene)
   {
      // A new manager for each call means its list holds just what this one submit added. The
      // returned record is read after the manager is gone, so it must not belong to the manager.
      LightManager manager;
      object->submitLights(&manager, lightingScene);
      const auto& lights = manager.getRegisteredLights();
      EXPECT_LE(lights.size(), 1u);
      return lights.empty() ? nullptr : lights[0];
   }
   // Static because googletest builds a new fixture object for each test, while the names must
   // stay unique across all of them.
   static inline U32 sCount = 0;
};

// The type is compared when at least one of the two submits registered a light, so the 0 in the
// rows that expect neither is never looked at.
struct GateCase
{
   const char* fields;
   bool inFrame, inPass;
   S32 type;
};

TEST_F(LightObjectTest, StaticAndDynamicLightsAreGated)
{
   // Without StaticLight a light joins the frame but not the pass. With it, it joins both and
   // takes one of the static types. EffectsDTSObjects = 0 then removes it from the frame alone,
   // and a black colour or zero brightness removes it from both even though LightOn is 1.
   const GateCase cases[] = {
       {"", true, false, SceneLight::Point},
       {"SpotLight = 1;", true, false, SceneLight::Spot},
       {"StaticLight = 1;", true, true, SceneLight::SGStaticPoint},
       {"StaticLight = 1; SpotLight = 1;", true, true, SceneLight::SGStaticSpot},
       {"StaticLight = 1; EffectsDTSObjects = 0;", false, true, SceneLight::SGStaticPoint},
       {"LightOn = 0; StaticLight = 1;", false, false, 0},
       {"Colour = \"0 0 0 1\"; StaticLight = 1;", false, false, 0},
       {"Brightness = 0;", false, false, 0},
   };
   for (const GateCase& c : cases)
   {
      lxLightObject* object = light(c.fields);
      ASSERT_TRUE(object);
      const SceneLight* frame = submitted(object, false);
      const SceneLight* pass = submitted(object, true);
      EXPECT_EQ(c.inFrame, frame != nullptr) << c.fields;
      EXPECT_EQ(c.inPass, pass != nullptr) << c.fields;
      // Takes whichever record exists, since the row with EffectsDTSObjects = 0 registers in the
      // pass and not in the frame.
      if (frame || pass)
         EXPECT_EQ(c.type, (frame ? frame : pass)->type) << c.fields;
      // A disabled light registers nothing at all.
      object->setEnable(false);
      EXPECT_EQ(nullptr, submitted(object, false)) << c.fields;
      EXPECT_EQ(nullptr, submitted(object, true)) << c.fields;
   }
}

TEST_F(LightObjectTest, PassLightsWithTheUnanimatedValues)
{
   lxLightObject* object = light(
       "StaticLight = 1; Radius = 7; Colour = \"0.5 0.25 1 1\"; Brightness = 0.5; AnimColour = 1;"
       " AnimRadius = 1; AnimBrightness = 1; MaxBrightness = 2; MinRadius = 1; MaxRadius = 20;"
       " MaxColour = \"1 1 1 1\"; ColourTime = 2; RadiusTime = 2; BrightnessTime = 2;");
   ASSERT_TRUE(object);
   // 500 ms of a 2 second cycle. The three keys put A at 0 s, Z at 1 s and A at 2 s, so the radius
   // is half-way from 1 to 20: 1 + 19 / 2 = 10.5.
   sObjectTicks += 500;
   const SceneLight* frame = submitted(object, false);
   ASSERT_TRUE(frame);
   // A quarter into the "AZA" keys: half-way up every ramp.
   EXPECT_NEAR(10.5f, frame->radius, 1e-3f);
   // The frame's values are read before the next submit, which may write to the same record.
   EXPECT_NEAR(0.5f, frame->color.red, 1e-3f);
   EXPECT_NEAR(0.5f, frame->color.blue, 1e-3f);

   // Now the animation stands at its Z key, where the radius would be 20. The 7 expected below can
   // therefore come from the plain Radius field and not from the ramp.
   sObjectTicks += 500;
   const SceneLight* pass = submitted(object, true);
   ASSERT_TRUE(pass);
   EXPECT_FLOAT_EQ(7.0f, pass->radius);
   // The colour is multiplied by the plain brightness of 0.5: 0.5 becomes 0.25, 0.25 becomes 0.125
   // and 1 becomes 0.5.
   EXPECT_FLOAT_EQ(0.25f, pass->color.red);
   EXPECT_FLOAT_EQ(0.125f, pass->color.green);
   EXPECT_FLOAT_EQ(0.5f, pass->color.blue);
   const lxLightObjectData* data = object->getLightObjectData();
   // The datablock can serve several lights, so a pass that left the switches off would stop their
   // animation too. The two switches that were never set are checked as well, to catch a pass that
   // turns everything on.
   EXPECT_TRUE(data->animColour && data->animRadius && data->animBrightness);
   EXPECT_FALSE(data->animOffsets || data->animRotation);
}

// The direction is the record's own, which points away from the side the cone opens to. An
// unturned light has (0, 0, -1) and lights what lies above it.
struct SpotCase
{
   EulerF rotation;
   Point3F direction;
};

TEST_F(LightObjectTest, SpotConeOpensAlongTheObjectsZ)
{
   const SpotCase cases[] = {
       {{0, 0, 0}, {0, 0, -1}},
       {{F32(M_PI), 0, 0}, {0, 0, 1}},
       // The engine's Euler turn takes +z to +y.
       {{F32(M_PI / 2), 0, 0}, {0, -1, 0}},
   };
   for (const SpotCase& c : cases)
   {
      const MatrixF transform(c.rotation, Point3F(1, 2, 3));
      lxLightObject* object = light("StaticLight = 1; SpotLight = 1; SpotAngle = 30;", &transform);
      ASSERT_TRUE(object);
      const SceneLight* pass = submitted(object, true);
      ASSERT_TRUE(pass);
      for (U32 i = 0; i < 3; ++i)
         EXPECT_NEAR(c.direction[i], pass->direction[i], 1e-5f) << i;
      EXPECT_FLOAT_EQ(30.0f, pass->spotAngle);
      // The plane faces where the cone opens and passes through the light.
      EXPECT_NEAR(0.0f, pass->spotPlane.distToPlane(Point3F(1, 2, 3)), 1e-5f);
      // One unit out on the side the cone opens to must measure +1. For the unturned light that
      // point is (1, 2, 4), so a plane facing the wrong way would give -1.
      EXPECT_NEAR(1.0f, pass->spotPlane.distToPlane(Point3F(1, 2, 3) - c.direction), 1e-5f);
      // The lighting model lights the point the cone opens to, and not the
      // one behind the light.
      SceneLight lit = *pass;
      // The model is looked up by the name in the record, so this also shows that the name the
      // light chose leads to a usable model.
      lxLightingModel& model = lxLightingModel::find(lit.lightingModelName);
      // The order matters: the light is handed over, then the model prepares, and then points can
      // be asked for. The copy is passed because the record itself is const here.
      model.setupLight(&lit);
      model.prepare();
      const auto lightAt = [&](const Point3F& point) {
         // Diffuse starts black, so a red above 0 is light that the model added. For the unturned
         // light the points tried are (1, 2, 3.5), lit, and (1, 2, 2.5), dark.
         ColorF diffuse(0, 0, 0, 1), ambient(0, 0, 0, 1);
         Point3F vector(0, 0, 0);
         model.lightAt(point, c.direction, diffuse, ambient, vector);
         return diffuse.red;
      };
      EXPECT_GT(lightAt(Point3F(1, 2, 3) - c.direction * 0.5f), 0.0f);
      EXPECT_EQ(0.0f, lightAt(Point3F(1, 2, 3) + c.direction * 0.5f));
      // The model outlives this round of the loop and the copied record does not, so the model is
      // reset before the copy goes out of scope.
      model.reset();
   }
}

TEST_F(LightObjectTest, RecordTakesTheDatablocksOptionsAndModel)
{
   const std::string stock = lxLightingModel::getDefault().getName();
   const std::string advanced = lxLightingModel::getAt(1)->getName();
   // With no fields the light takes the model at index 1, so the advanced switch is on by default.
   // Turning it off gives the default model. A model name wins over the switch, which the third
   // row leaves on.
   const struct
   {
      const char* fields;
      std::string model;
   } cases[] = {
       {"", advanced},
       {"AdvancedLightingModel = 0;", stock},
       {"LightingModelName = \"LX - Near Linear (Lighting Pack)\";",
        lxLightingModel::getAt(4)->getName()},
   };
   for (const auto& c : cases)
   {
      lxLightObject* object = light(std::string("StaticLight = 1;") + c.fields);
      ASSERT_TRUE(object);
      const SceneLight* pass = submitted(object, true);
      ASSERT_TRUE(pass);
      EXPECT_EQ(c.model, pass->lightingModelName) << c.fields;
   }
   lxLightObject* object = light(
       "StaticLight = 1; CastsShadows = 0; DiffuseRestrictZone = 1; AmbientRestrictZone = 1;"
       " LocalAmbientAmount = 0.5; SmoothSpotLight = 1; DoubleSidedAmbient = 1; UseNormals = 1;"
       " SupportedFeatures = \"Full\"; LightMaskCubeMap = \"NoSuchCube\";");
   ASSERT_TRUE(object);
   const SceneLight* pass = submitted(object, true);
   ASSERT_TRUE(pass);
   EXPECT_FALSE(pass->castsShadows);
   EXPECT_TRUE(pass->diffuseRestrictZone && pass->ambientRestrictZone && pass->smoothSpotLight &&
               pass->doubleSidedAmbient && pass->useNormals);
   EXPECT_FLOAT_EQ(0.5f, pass->localAmbientAmount);
   EXPECT_EQ(SceneLight::Full, pass->supportedFeatures);
   // A cube map name that matches nothing leaves the mask null, and the light still registers.
   EXPECT_EQ(nullptr, pass->maskCube);
   // The place of the light is in position alone. The record's lightTransform carries no
   // translation, so adding the two would not move the light twice.
   EXPECT_EQ(Point3F(1, 2, 3), pass->position);
   EXPECT_EQ(Point3F(0, 0, 0), pass->lightTransform.getPosition());
   // On the host no zone is looked up.
   EXPECT_EQ(-1, pass->zone[0]);
}

TEST_F(LightObjectTest, LightGroupsGetOnlyStaticLightsThatAreOn)
{
   // The first row meets all three conditions: static, enabled and LightOn. Each later row drops
   // exactly one of them and must get no light.
   const struct
   {
      const char* fields;
      bool enable, lights;
   } cases[] = {
       {"StaticLight = 1;", true, true},
       {"StaticLight = 1;", false, false},
       {"", true, false},
       {"StaticLight = 1; LightOn = 0;", true, false},
   };
   for (const auto& c : cases)
   {
      lxLightObject* object = light(c.fields);
      ASSERT_TRUE(object);
      object->setEnable(c.enable);
      EXPECT_EQ(c.lights, object->getGroupLight() != nullptr) << c.fields << c.enable;
   }
}

TEST_F(LightObjectTest, OnlyLightObjectDataIsAccepted)
{
   // This datablock sets LightOn just as the accepted ones do, so what gets it refused is its
   // class and not its contents.
   fxEval("datablock fxLightData(PlainLightData) { LightOn = 1; };");
   // If the lookup fails, keep() stores a null entry, which TearDown skips, so the assertion can
   // wait until the next line.
   auto* plain = keep(find<fxLightData>("PlainLightData"));
   ASSERT_TRUE(plain);
   // Lives on the stack and is never registered, so it must not be given to keep(), which would
   // have TearDown delete it.
   lxLightObject object;
   EXPECT_FALSE(object.assignDataBlock(plain));
   EXPECT_EQ(nullptr, object.getLightObjectData());
   VolumeLight volume;
   EXPECT_FALSE(volume.assignDataBlock(plain));
   fxEval("datablock lxUniversalStaticLightData(UniversalData) { StaticLight = 1; };");
   auto* universal = keep(find<lxLightObjectData>("UniversalData"));
   ASSERT_TRUE(universal);
   // Finding the block as lxLightObjectData worked above, so the universal type derives from it
   // and the volume light takes it.
   EXPECT_TRUE(volume.assignDataBlock(universal));
   EXPECT_EQ(universal, volume.getLightObjectData());
}

TEST_F(LightObjectTest, FollowsOnlyGameBasesAndOnlyOnTheHost)
{
   lxLightObject* host = light("");
   ASSERT_TRUE(host);
   auto* set = keep(new SimSet);
   ASSERT_TRUE(set->registerObject());
   // Making and placing the light may have marked it for sending. All bits are cleared so that the
   // checks on attachMask see just what the attach calls do.
   host->clearMaskBits(0xFFFFFFFF);
   // A registered set is a valid simulation object but no GameBase. It is refused like null, and
   // neither refusal may mark the attachment for sending.
   EXPECT_FALSE(host->attachToObject(set));
   EXPECT_FALSE(host->attachToObject(nullptr));
   EXPECT_EQ(0u, host->getDirtyMask() & lxLightObject::attachMask);
   lxLightObject* target = light("");
   ASSERT_TRUE(target);
   // Goes through the script method with object ids, which also covers the lookup of the target
   // from its id.
   fxEval(std::to_string(host->getId()) + ".attachToObject(" + std::to_string(target->getId()) +
          ");");
   EXPECT_EQ(target, host->getAttachedObject());
   EXPECT_TRUE(host->getDirtyMask() & lxLightObject::attachMask);
   EXPECT_TRUE(host->detachFromObject());
   EXPECT_EQ(nullptr, host->getAttachedObject());

   GhostLightObject ghost;
   // The same target was accepted by the host light above, so it is the ghost flag that makes this
   // call fail.
   EXPECT_FALSE(ghost.attachToObject(target));
   EXPECT_EQ(nullptr, ghost.getAttachedObject());
}

TEST_F(LightObjectTest, UpdateCarriesAttenuationAndGhostIndexes)
{
   lxLightObject* host = light("");
   ASSERT_TRUE(host);
   const std::string id = std::to_string(host->getId());
   fxEval(id + ".ParticleColorAttenuation = 0.5; " + id + ".ParticleEmitterName = \"NoSuchNode\";");
   U8 out[256] = {};
   BitStream write(out, sizeof(out));
   // There is no connection here to give ghost indexes, nothing is attached and the emitter name
   // matches no object. Both indexes must therefore arrive as -1.
   host->packUpdate(nullptr, 0xFFFFFFFF, &write);
   // Trimmed to the bytes really written, so a ghost that reads well past what the host packed
   // sets the stream's error instead of reading the zeros left in the buffer.
   std::vector<U8> in = fxWritten(write, out);
   BitStream read(in.data(), S32(in.size()));
   GhostLightObject ghost;
   ghost.unpackUpdate(nullptr, &read);
   ASSERT_FALSE(read.hasError());
   EXPECT_FLOAT_EQ(0.5f, ghost.getParticleColorAttenuation());
   EXPECT_EQ(-1, ghost.getEmitterGhostIndex());
   EXPECT_EQ(-1, ghost.getAttachedGhostIndex());
}

TEST_F(LightObjectTest, DatablockTravelsAsTheGolden)
{
   const std::vector<U8> golden = fxFixture("lxLightObjectData.bin");
   // fxFixture returns an empty vector when the file cannot be opened, so the size check stops the
   // test with a clear message before the long comparison.
   ASSERT_EQ(246u, golden.size());
   fxEval("datablock lxLightObjectData(GoldenObjectLight) { LightOn = 1; Radius = 12.5;"
          " Brightness = 0.75; Colour = \"1 0.5 0 1\"; FlareBitmap = \"\"; FlareColour = \"0 0 1 1\";"
          " FlareOn = 1; FlareTP = 0; ConstantSizeOn = 1; ConstantSize = 2; NearSize = 4;"
          " FarSize = 0.25; NearDistance = 5; FarDistance = 50; FadeTime = 0.5; BlendMode = 2;"
          " AnimColour = 1; AnimRadius = 1; MaxColour = \"1 1 0.5 1\"; MinBrightness = 0.25;"
          " MaxBrightness = 2; MinRadius = 1; MaxRadius = 15; StartOffset = \"-1 -2 -3\";"
          " EndOffset = \"1 2 3\"; MinRotation = 10; MaxRotation = 350; SingleColourKeys = 0;"
          " RedKeys = \"AZA\"; GreenKeys = \"ZQ\"; BlueKeys = \"Z\"; BrightnessKeys = \"QZJ\";"
          " RadiusKeys = \"\"; OffsetKeys = \"JZ\"; RotationKeys = \"ZZZZ\"; ColourTime = 1;"
          " BrightnessTime = 2; RadiusTime = 3; OffsetTime = 4; RotationTime = 5;"
          " LerpBrightness = 0; LerpOffset = 0; StaticLight = 1; SpotLight = 1; SpotAngle = 45;"
          " AdvancedLightingModel = 0; EffectsDTSObjects = 0; DiffuseRestrictZone = 1;"
          " LocalAmbientAmount = 0.25; SmoothSpotLight = 1; LightingModelName = \"ZQ\";"
          " UseNormals = 1; SupportedFeatures = \"NoCube\"; MountPoint = 3;"
          " MountPosition = \"1 2 3\"; LightMaskCubeMap = \"JZ\"; };");
   auto* sent = keep(find<lxLightObjectData>("GoldenObjectLight"));
   ASSERT_TRUE(sent);
   U8 out[512] = {};
   BitStream write(out, sizeof(out));
   sent->packData(&write);
   EXPECT_EQ(golden, fxWritten(write, out));

   // The stream wants writable memory and the golden is const, so the reader works on a copy.
   std::vector<U8> in(golden);
   BitStream read(in.data(), S32(in.size()));
   lxLightObjectData got;
   got.unpackData(&read);
   ASSERT_FALSE(read.hasError());
   // CastsShadows was not among the fields, so its true here is a default that travelled.
   // AmbientRestrictZone and DoubleSidedAmbient below are likewise unset, and arrive as false.
   EXPECT_TRUE(got.staticLight && got.spotLight && got.castsShadows && got.diffuseRestrictZone &&
               got.smoothSpotLight && got.useNormals);
   EXPECT_FALSE(got.advancedLightingModel || got.effectsDTSObjects || got.ambientRestrictZone ||
                got.doubleSidedAmbient);
   EXPECT_FLOAT_EQ(45.0f, got.spotAngle);
   EXPECT_FLOAT_EQ(0.25f, got.localAmbientAmount);
   EXPECT_STREQ("ZQ", got.lightingModelName);
   EXPECT_EQ(SceneLight::NoCube, got.supportedFeatures);
   EXPECT_EQ(3, got.mountPoint);
   // The script field MountPosition arrives as the translation of mountTransform.
   EXPECT_EQ(Point3F(1, 2, 3), got.mountTransform.getPosition());
   EXPECT_STREQ("JZ", got.lightMaskCubeMap);

   // A body cut short is an error, not a read past its end.
   BitStream cut(in.data(), 200);
   lxLightObjectData partial;
   partial.unpackData(&cut);
   EXPECT_TRUE(cut.hasError());
}
// A client object of a light group gets the group's static lights, marked
// as assigned to it, through the hooks the light objects install.
class LightGroupTest : public GameViewTest
{
};

TEST_F(LightGroupTest, ObjectsOfALightGroupGetItsStaticLightsAssigned)
{
   eval("datablock lxLightObjectData(GroupStaticData) { StaticLight = 1; Colour = \"1 0 0 1\";"
        " Radius = 20; };"
        "datablock lxLightObjectData(GroupDynamicData) { Colour = \"0 1 0 1\"; Radius = 20; };"
        "new lxLightObject(GroupStatic) { dataBlock = GroupStaticData; position = \"0 0 12\"; };"
        "new lxLightObject(GroupDynamic) { dataBlock = GroupDynamicData; position = \"1 0 12\"; };");
   for (const char* name : {"GroupStaticData", "GroupDynamicData", "GroupStatic", "GroupDynamic"})
      mMade.emplace_back(Sim::findObject(name));
   // The client copies exist after this exchange, so the lookups below have to follow it.
   exchange();
   // The name finds the host's object. Its ghost index on the host connection is then resolved on
   // the client connection, which gives the copy that the client's light manager works with.
   const auto ghost = [&](const char* name) {
      auto* object = dynamic_cast<NetObject*>(Sim::findObject(name));
      return dynamic_cast<lxLightObject*>(mClient->resolveGhost(mHost->getGhostIndex(object)));
   };
   lxLightObject* lamp = ghost("GroupStatic");
   lxLightObject* other = ghost("GroupDynamic");
   ASSERT_TRUE(lamp && other);

   ViewProbeBox* box = addBox(Point3F(0, 0, 10), 1);
   box->setLightGroupName("GroupStatic;GroupDynamic");
   box->resolveLightGroups(mHost);
   // Both names resolve, the dynamic light's too. Group membership does not depend on the light
   // being static; that is decided when the lights are assigned.
   ASSERT_EQ(2u, box->getLightIds().size());
   LightManager* manager = gClientSceneGraph->getLightManager();
   ASSERT_TRUE(manager);
   // Lights must be registered before setupLights picks the best ones for the box.
   manager->registerLights(false);
   manager->setupLights(box);
   const SceneLight* staticLight = &lamp->getSceneLight();
   const SceneLight* dynamicLight = &other->getSceneLight();
   const auto& best = manager->getBestLights();
   // Both lights have a radius of 20 and stand about 2 units from the box's centre, so both are
   // picked. What sets them apart is the assigned mark, which goes to the static one.
   EXPECT_NE(best.end(), std::find(best.begin(), best.end(), staticLight));
   EXPECT_NE(best.end(), std::find(best.begin(), best.end(), dynamicLight));
   EXPECT_TRUE(staticLight->assignedToObject);
   EXPECT_FALSE(dynamicLight->assignedToObject);
   // The manager belongs to the client's scene graph and outlives this test's lights, so it must
   // be emptied before they are deleted.
   manager->clearBestLights();
   manager->unregisterAllLights();
}
} // namespace
