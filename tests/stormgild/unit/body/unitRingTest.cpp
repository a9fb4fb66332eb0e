// Unit rings: the vertices each style draws, captured by the recording
// device and compared with tests/fixtures/stormgild/unit/makeRingVertices.py
// over a slab of streamed-terrain stand-in that covers part of the ring;
// the unit's ring map (client units only, one ring a name, no ring of an
// entry that cannot be drawn) and the entry rules.
#include "../unitWorld.h"

#include "gfx/Null/gfxRecordingDevice.h"
#include "gfx/gfxVertexTypes.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "stormgild/unit/body/unitResources.h"
#include "stormgild/unit/body/unitRing.h"

#include <fstream>
#include <sstream>

namespace
{

using Thaumarchs::UnitRing;

// Compares the vertices that rings send to a recording device with lists computed beforehand and
// read from a text file. Both sides are brought into the same form, a list of vertices for each
// draw call, so they can be matched index by index. The other tests work on the unit's ring map
// and on the rules for accepting an entry. Rings are made through addRing on a client unit and
// start hidden, so the drawing helper shows them first.
struct Vertex
{
   F32 x, y, z, u, v;
   bool checkUv;
};
typedef std::vector<std::vector<Vertex>> Draws;

// Reads words of the form "case name draws", then "draw count" followed by that many lines of x,
// y, z, u and v. A draw belongs to the last case named before it.
std::map<std::string, Draws> expectedRings()
{
   std::ifstream file(std::string(THAUM_FIXTURES) + "/stormgild/unit/ringVertices.txt");
   std::map<std::string, Draws> cases;
   std::string word, name;
   while (file >> word)
   {
      if (word == "case")
      {
         U32 draws = 0;
         file >> name >> draws;
         // Creates the entry even if no draw follows, so a case that draws nothing still counts.
         cases[name];
      }
      else if (word == "draw")
      {
         U32 count = 0;
         file >> count;
         std::vector<Vertex> draw;
         for (U32 i = 0; i < count; ++i)
         {
            Vertex v{};
            // Read as text because "-" stands for a coordinate that is not compared; reading it as
            // a number would put the stream into a failed state and end the loop early.
            std::string u, vv;
            file >> v.x >> v.y >> v.z >> u >> vv;
            v.checkUv = u != "-";
            if (v.checkUv)
            {
               v.u = std::stof(u);
               v.v = std::stof(vv);
            }
            draw.push_back(v);
         }
         cases[name].push_back(draw);
      }
   }
   return cases;
}

class UnitRingTest : public UnitWorld
{
protected:
   void SetUp() override
   {
      device = new GFXRecordingDevice;
      GFXDevice::setActive(S32(device->getDeviceIndex()));
      device->enumerateVideoModes();
      GFXVideoMode mode;
      mode.width = 64;
      mode.height = 64;
      ConsoleCapture quiet;
      device->init(mode);
      // The variable outlives a test, and the style test leaves it at "1", so each test starts
      // from "0".
      Con::setVariable("$pref::Selection::UseSimpleRings", "0");
   }
   void TearDown() override
   {
      // Units and rings go first, while the device they may use still exists.
      UnitWorld::TearDown();
      GFXDevice::destroyAll();
   }
   // The count has eight signed bits: 127 is the largest, and 200 would be read back as -56.
   static UnitRingEntry entry(S8 points, F32 mul, const char* style)
   {
      UnitRingEntry e;
      e.points = points;
      e.radiusMultiplier = mul;
      e.style = style;
      return e;
   }
   // The draws of one ring, as vertex lists.
   Draws draw(UnitRing* ring)
   {
      // Drops what was recorded before, so the log holds this ring's draws alone.
      device->clearLog();
      ring->setVisible(true);
      ring->renderObject(nullptr, nullptr);
      Draws draws;
      for (const GFXRecord& record : device->recordsOf(GFXRecord::Draw))
      {
         // Valid only while rings draw in this vertex format, since the log stores plain bytes.
         const auto* vertices = reinterpret_cast<const GFXVertexPCT*>(record.vertices.data());
         // Fans and strips of c primitives draw c + 2 vertices.
         std::vector<Vertex> list;
         // With c = 8 that is 10 vertices. The smaller of the two numbers is taken so that the
         // loop never reads past the recorded bytes.
         const size_t count = std::min<size_t>(record.c + 2, record.vertices.size() / sizeof(GFXVertexPCT));
         for (size_t i = 0; i < count; ++i)
            list.push_back({vertices[i].point.x, vertices[i].point.y, vertices[i].point.z, vertices[i].texCoord.x,
                            vertices[i].texCoord.y, true});
         draws.push_back(list);
      }
      return draws;
   }

   GFXRecordingDevice* device = nullptr;
};

TEST_F(UnitRingTest, EachStyleDrawsTheComputedVertices)
{
   // The slab ends at x = 7 with its top at 12. A ring of radius 6 around x = 5 reaches from -1 to
   // 11, so part of it lies over the slab and part beyond its edge.
   keep(GroundSlab::make(-50, -50, 7, 50, 12.0f, true));
   UnitProbe* unit = makeUnit(Point3F(5, 5, 10), true);
   struct Case
   {
      const char* name;
      UnitRingEntry entry;
      bool simple;
   };
   const Case cases[] = {{"fan3", entry(8, 3.0f, "Fan"), false},
                         {"halo3", entry(6, 3.0f, "Halo"), false},
                         {"quad3", entry(3, 3.0f, "Quad"), false},
                         {"simpleFan", entry(5, 3.0f, "Fan"), true},
                         {"simpleHalo", entry(4, 3.0f, "Halo"), true}};
   const std::map<std::string, Draws> expected = expectedRings();
   ASSERT_EQ(5u, expected.size());
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      // Set before the ring is made and drawn, because it chooses between the simple and the full
      // form.
      Con::setVariable("$pref::Selection::UseSimpleRings", c.simple ? "1" : "0");
      unit->addRing(&c.entry, c.name);
      UnitRing* ring = unit->getRing(c.name);
      ASSERT_TRUE(ring);
      // Replaces the radius taken from the unit: 2 x 3 = 6 for every case, whatever the probe's
      // size.
      ring->setOwnerRadius(2.0f);
      const Draws drawn = draw(ring);
      const Draws& wanted = expected.at(c.name);
      // The sizes are asserted before indexing, so a missing draw or vertex ends the test instead
      // of reading out of range.
      ASSERT_EQ(wanted.size(), drawn.size());
      for (size_t d = 0; d < wanted.size(); ++d)
      {
         ASSERT_EQ(wanted[d].size(), drawn[d].size());
         for (size_t i = 0; i < wanted[d].size(); ++i)
         {
            const Vertex& w = wanted[d][i];
            const Vertex& g = drawn[d][i];
            EXPECT_NEAR(w.x, g.x, 1e-4f) << d << ":" << i;
            EXPECT_NEAR(w.y, g.y, 1e-4f) << d << ":" << i;
            EXPECT_NEAR(w.z, g.z, 1e-4f) << d << ":" << i;
            // For simple rings only the first vertex has its texture coordinates compared;
            // positions are compared for all.
            if (w.checkUv && !(c.simple && i > 0))
            {
               EXPECT_NEAR(w.u, g.u, 1e-4f) << d << ":" << i;
               EXPECT_NEAR(w.v, g.v, 1e-4f) << d << ":" << i;
            }
         }
      }
      unit->removeRing(c.name);
      EXPECT_EQ(nullptr, unit->getRing(c.name));
   }
}

TEST_F(UnitRingTest, OnlyClientUnitsFileOneDrawableRingAName)
{
   UnitProbe* host = makeUnit(Point3F(0, 0, 0), false);
   UnitProbe* client = makeUnit(Point3F(0, 0, 0), true);
   const UnitRingEntry fan = entry(16, 1.5f, "Fan");
   host->addRing(&fan, "select");
   EXPECT_EQ(0u, host->getRingCount());

   client->addRing(&fan, "select");
   SimObjectPtr<UnitRing> first = client->getRing("select");
   ASSERT_TRUE(first);
   // The unit hands its scaled radius to the new ring, which multiplies it by the entry's 1.5.
   EXPECT_FLOAT_EQ(1.5f * client->getScaledRadius(), first->getRadius());
   EXPECT_FALSE(first->isVisible());

   // A second ring of a filed name is not made at all.
   auto* before = keep(new SimObject);
   ASSERT_TRUE(before->registerObject());
   const UnitRingEntry halo = entry(16, 2.0f, "Halo");
   client->addRing(&halo, "select");
   auto* after = keep(new SimObject);
   ASSERT_TRUE(after->registerObject());
   EXPECT_EQ(before->getId() + 1, after->getId());
   EXPECT_EQ(first, client->getRing("select"));
   EXPECT_EQ(UnitRing::Fan, first->getStyle());

   // Entries that cannot be drawn are refused: 200 read back as -56, or 2.
   ConsoleCapture capture;
   // Both counts are below the minimum of 3. Each refusal gives one warning and files nothing, so
   // the ring count stays at 1.
   const UnitRingEntry negative = entry(S8(-56), 1.0f, "Fan"), two = entry(2, 1.0f, "Fan");
   client->addRing(&negative, "negative");
   client->addRing(&two, "two");
   EXPECT_EQ(1u, client->getRingCount());
   EXPECT_EQ(2u, capture.warnings().size());
   // A refused entry leaves the ring as it was, still with 16 points.
   EXPECT_FALSE(first->applyEntry(two));
   EXPECT_EQ(16, first->getPoints());

   client->deleteRings();
   // The rings are deleted, not just taken out of the map, so the watcher is null.
   EXPECT_FALSE(first);
   EXPECT_EQ(0u, client->getRingCount());
}

TEST_F(UnitRingTest, StylesAreExactTextAndEntriesAreFoundByName)
{
   UnitProbe* client = makeUnit(Point3F(0, 0, 0), true);
   const UnitRingEntry halo = entry(8, 1.0f, "Halo");
   client->addRing(&halo, "ring");
   UnitRing* ring = client->getRing("ring");
   ASSERT_TRUE(ring);
   EXPECT_EQ(UnitRing::Halo, ring->getStyle());
   // The lower-case word is no style, yet the entry is accepted: an unknown style keeps the
   // present one, here Halo.
   EXPECT_TRUE(ring->applyEntry(entry(8, 1.0f, "fan")));
   EXPECT_EQ(UnitRing::Halo, ring->getStyle());
   EXPECT_TRUE(ring->applyEntry(entry(8, 1.0f, "Quad")));
   EXPECT_EQ(UnitRing::Quad, ring->getStyle());

   // Fails without touching the ring, unlike an unknown style in an entry that is found.
   EXPECT_FALSE(ring->applyEntryByName("NoSuchRing"));
   EXPECT_EQ(UnitRing::Quad, ring->getStyle());
   EXPECT_TRUE(ring->applyEntryByName("SelectRing"));
   EXPECT_EQ(UnitRing::Fan, ring->getStyle());
   EXPECT_EQ(32, ring->getPoints());
   EXPECT_FALSE(ring->applyEntryByName("WideCount")); // -56 points

   // The halo turns an eighth of a radian a second.
   ring->advanceFrame(8.0f);
   // After 8 seconds that makes one radian; only the time behind it is checked here.
   EXPECT_FLOAT_EQ(8.0f, ring->getTime());

   // A ring cannot live on the host.
   auto* loose = new UnitRing;
   ConsoleCapture quiet;
   EXPECT_FALSE(loose->registerObject());
   delete loose;
}

} // namespace
