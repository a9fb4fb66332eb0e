// The mission lighting filter: the datablock's transfer against the golden
// of tests/fixtures/lighting/makeFilterBits.py, the choice of filter by zone,
// intensity and tint, the cinematic shift, and the sun passing through it.
#include "../fileTestSupport.h"
#include "lightingTestSupport.h"

#include "console/simObjects/simSet.h"
#include "core/bitStream.h"
#include "lighting/lxMissionLightingFilter.h"
#include "terrain/sun.h"

namespace
{
// Drives the mission lighting filter through its datablock, its zone lookup and the light manager,
// and compares the resulting colours with values worked out by hand. Datablocks come from script
// text run by Con::evaluate, are found again by name and are set on ghost objects. Colours change
// in place, either through applyToLight, which looks up the filter of a zone, or through
// applyFilter, which takes the datablock directly. Objects remembered in mMade are deleted in
// TearDown before the datablocks they use.
const std::string kFilterFixtures = std::string(THAUM_FIXTURES) + "/lighting/";

// A client's copy of a filter.
struct ClientFilter : lxMissionLightingFilter
{
   // The ghost flag is set here so that it is in place before registerObject runs. The qualified
   // SceneObject::setTransform calls the base version even if the filter class overrides it.
   explicit ClientFilter(const Point3F& position)
   {
      mNetFlags |= IsGhost;
      MatrixF transform;
      transform.setPosition(position);
      SceneObject::setTransform(transform);
   }
};

struct ClientSun : Sun
{
   ClientSun() { mNetFlags |= IsGhost; }
};

class FilterTest : public LightingWorld
{
protected:
   void TearDown() override
   {
      // Filters go first because they refer to the datablocks deleted below. An entry whose object
      // a test has already deleted reads as null and is skipped.
      for (SimObject* object : mMade)
         if (object)
            object->deleteObject();
      mMade.clear();
      // A test makes only some of these datablocks, so isObject guards each deletion. One left
      // behind would carry its name into the next test.
      Con::evaluate("if (isObject(Warm)) Warm.delete(); if (isObject(Cold)) Cold.delete();"
                    " if (isObject(Plain)) Plain.delete();");
      LightingWorld::TearDown();
   }
   lxMissionLightingFilterData* data(const char* name) const
   {
      return dynamic_cast<lxMissionLightingFilterData*>(Sim::findObject(name));
   }
   // A client filter at position with the named datablock.
   ClientFilter* placeFilter(const Point3F& position, const char* dataBlock)
   {
      auto* filter = new ClientFilter(position);
      filter->setDataBlock(data(dataBlock));
      EXPECT_TRUE(filter->registerObject());
      mMade.push_back(filter);
      return filter;
   }
   std::vector<SimObjectPtr<SimObject>> mMade;
};

void expectColour(const ColorF& want, const ColorF& got, const char* what)
{
   EXPECT_NEAR(want.red, got.red, 1e-5f) << what;
   EXPECT_NEAR(want.green, got.green, 1e-5f) << what;
   EXPECT_NEAR(want.blue, got.blue, 1e-5f) << what;
   EXPECT_NEAR(want.alpha, got.alpha, 1e-5f) << what;
}

TEST_F(FilterTest, TheDatablockTravelsAsTheGolden)
{
   const std::vector<U8> golden = readFileBytes(kFilterFixtures + "filterData.bin");
   ASSERT_EQ(21u, golden.size());
   Con::evaluate(
       "datablock lxMissionLightingFilterData(Warm) { CinematicFilter = 1;"
       " LightingIntensity = 1.5; LightingFilter = \"1 0.5 0.25 1\"; CinematicFilterAmount = 0.75;"
       " CinematicFilterReferenceIntensity = 2; CinematicFilterReferenceColor = \"0.2 0.4 0.6 "
       "0.8\"; };");
   lxMissionLightingFilterData* sent = data("Warm");
   ASSERT_TRUE(sent);
   U8 out[64] = {};
   BitStream write(out, sizeof(out));
   sent->packData(&write);
   ASSERT_EQ(golden.size() * 8, size_t(write.getCurPos()));
   EXPECT_EQ(golden, std::vector<U8>(out, out + golden.size()));

   std::vector<U8> in(golden);
   BitStream read(in.data(), S32(in.size()));
   lxMissionLightingFilterData received;
   received.unpackData(&read);
   EXPECT_FALSE(read.hasError());
   EXPECT_TRUE(received.cinematicFilter);
   EXPECT_FLOAT_EQ(1.5f, received.lightingIntensity);
   // Colour channels travel in 8 bits: 0.5 x 255 = 127.5 comes back as 128/255 and 0.25 x 255 =
   // 63.75 as 64/255.
   expectColour(ColorF(1, 128 / 255.0f, 64 / 255.0f, 1), received.lightingFilter, "filter");
   EXPECT_FLOAT_EQ(0.75f, received.cinematicFilterAmount);
   EXPECT_FLOAT_EQ(2.0f, received.cinematicFilterReferenceIntensity);
   expectColour(ColorF(51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 204 / 255.0f),
                received.cinematicFilterReferenceColor, "reference");

   // A body cut short reads as an error, not past its end.
   BitStream cut(in.data(), 6);
   lxMissionLightingFilterData partial;
   partial.unpackData(&cut);
   EXPECT_TRUE(cut.hasError());
}

TEST_F(FilterTest, EachLightTakesItsZonesFilterElseTheOutdoorOne)
{
   Con::evaluate(
       "datablock lxMissionLightingFilterData(Warm) { LightingIntensity = 2; };"
       "datablock lxMissionLightingFilterData(Cold) { LightingFilter = \"0.5 0.5 1 1\"; };");
   // The room stands at x = 100, so a filter at the origin serves zone 0 and one placed at the
   // room's position serves the room's zone.
   Room* room = placeRoom(Point3F(100, 0, 0), 10);
   const ColorF colour(0.3f, 0.6f, 0.2f, 0.5f), ambient(0.1f, 0.1f, 0.1f, 1);

   // No filter: unchanged.
   ColorF c = colour, a = ambient;
   lxMissionLightingFilter::applyToLight(c, a, 0);
   expectColour(colour, c, "no filter");

   ClientFilter* outdoor = placeFilter(Point3F(0, 0, 0), "Warm");
   auto* set = dynamic_cast<SimSet*>(Sim::getStandardObject("lxMissionLightingFilterSet"));
   ASSERT_TRUE(set);
   EXPECT_TRUE(set->isMember(outdoor));
   // Intensity 2 with a white filter doubles, clamped at 1 (alpha too).
   c = colour, a = ambient;
   lxMissionLightingFilter::applyToLight(c, a, 0);
   expectColour(ColorF(0.6f, 1.0f, 0.4f, 1.0f), c, "outdoor colour");
   expectColour(ColorF(0.2f, 0.2f, 0.2f, 1.0f), a, "outdoor ambient");
   // A zone without its own filter uses the outdoor one.
   c = colour, a = ambient;
   lxMissionLightingFilter::applyToLight(c, a, room->zone());
   expectColour(ColorF(0.6f, 1.0f, 0.4f, 1.0f), c, "room without filter");

   ClientFilter* indoor = placeFilter(Point3F(100, 0, 0), "Cold");
   EXPECT_EQ(indoor, lxMissionLightingFilter::findFilter(room->zone()));
   EXPECT_EQ(outdoor, lxMissionLightingFilter::findFilter(0));
   c = colour, a = ambient;
   lxMissionLightingFilter::applyToLight(c, a, room->zone());
   // Red is 0.3 x 0.5 = 0.15; had the outdoor intensity of 2 been applied as well, it would be
   // 0.3. A room's filter replaces the outdoor one.
   expectColour(ColorF(0.15f, 0.3f, 0.2f, 0.5f), c, "room filter");

   // Deleting a filter takes effect on the next light.
   indoor->deleteObject();
   EXPECT_EQ(outdoor, lxMissionLightingFilter::findFilter(room->zone()));
}

TEST_F(FilterTest, TheCinematicShiftCoolsBrightLightAndWarmsDarkLight)
{
   lxMissionLightingFilterData filter;
   filter.cinematicFilter = true;
   filter.cinematicFilterReferenceColor = ColorF(0, 0, 0, 1);
   // Brighter than the reference by 4: d = 4 x 0.25 x 0.1 = 0.1.
   const F32 third = 1.0f / 3.0f;
   // Brightness is the sum of red, green and blue over colour and ambient: 3 x 1 + 3 x 1/3 = 4,
   // against 0 for the black reference. Alpha stays out of the sum.
   ColorF c(1, 1, 1, 1), a(third, third, third, 1);
   lxMissionLightingFilter::applyFilter(filter, c, a);
   expectColour(ColorF(0.9f, 0.95f, 1.0f, 1.0f), c, "bright colour (blue clamped)");
   expectColour(ColorF(0.9f * third, 0.95f * third, 1.1f * third, 1), a, "bright ambient");

   // Darker by 1 (no quartering): d = -0.1, red 1.1, blue 0.9, green 0.95.
   filter.cinematicFilterReferenceColor = ColorF(1, 1, 1, 1);
   filter.cinematicFilterReferenceIntensity = 1;
   // Now the light sums to 3 x 0.5 + 3 x 1/6 = 2 and the reference to 3, which gives the
   // difference of -1.
   const F32 sixth = 1.0f / 6.0f;
   c = ColorF(0.5f, 0.5f, 0.5f, 1);
   a = ColorF(sixth, sixth, sixth, 1);
   lxMissionLightingFilter::applyFilter(filter, c, a);
   expectColour(ColorF(0.55f, 0.475f, 0.45f, 1), c, "dark colour");
   // Amount scales the shift.
   filter.cinematicFilterAmount = 0;
   c = ColorF(0.5f, 0.5f, 0.5f, 1);
   // The ambient still holds the shifted values of the call before; with an amount of 0 that does
   // not matter, as the shift is nil at whatever brightness.
   lxMissionLightingFilter::applyFilter(filter, c, a);
   expectColour(ColorF(0.5f, 0.5f, 0.5f, 1), c, "amount 0");
}

TEST_F(FilterTest, TheSunSubmitsItsColourThroughTheOutdoorFilter)
{
   Con::evaluate(
       "datablock lxMissionLightingFilterData(Plain) { LightingFilter = \"1 0.5 0 1\"; };");
   placeFilter(Point3F(0, 0, 0), "Plain");
   auto* sun = new ClientSun;
   ASSERT_TRUE(sun->registerObject());
   mMade.push_back(sun);
   // Registration passes the sun's light through the outdoor filter, so the filter has to be
   // placed before this call.
   manager().registerLights(false);
   const SceneLight* slot = manager().getGlobalLight(0);
   ASSERT_EQ(&sun->getRegisteredLight(), slot);
   expectColour(ColorF(0.7f, 0.35f, 0, 1), slot->color, "sun colour");
   expectColour(ColorF(0.3f, 0.15f, 0, 1), slot->ambient, "sun ambient");
   // The sun's own record is untouched.
   expectColour(ColorF(0.7f, 0.7f, 0.7f, 1), sun->getLight().color, "sun's own");
   // The global slot points at a record inside the sun, so the manager lets go of it before
   // TearDown deletes the sun.
   manager().unregisterAllLights();
}

TEST_F(FilterTest, AFilterRefusesAnotherDatablockClass)
{
   Con::evaluate("datablock GameBaseData(NotAFilter) { category = \"misc\"; };");
   auto* other = dynamic_cast<GameBaseData*>(Sim::findObject("NotAFilter"));
   ASSERT_TRUE(other);
   // This filter is not registered, so a plain delete frees it and it stays out of mMade.
   auto* filter = new ClientFilter(Point3F(0, 0, 0));
   EXPECT_FALSE(filter->assignDataBlock(other));
   EXPECT_EQ(nullptr, filter->getDataBlock());
   EXPECT_EQ(nullptr, filter->getFilterData());
   delete filter;
   // TearDown's script does not cover this name, so the test deletes the datablock itself, after
   // the filter is gone.
   Con::evaluate("NotAFilter.delete();");
}
} // namespace
