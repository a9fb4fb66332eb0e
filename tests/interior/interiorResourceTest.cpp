// Interior files: the fixtures tools/difWriter.py writes byte by byte load
// with their tables and the tables derived from them; other versions,
// failing records, out-of-range indices and lying counts are refused with
// their console errors.
#include "interiorTestSupport.h"

#include "../allocatorTestSupport.h"
#include "../core/resTestSupport.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/materials/materialList.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace
{
// A plain substring search: an empty text matches any line, while an empty list gives false
// whatever the text.
bool anyContains(const std::vector<std::string>& lines, const std::string& text)
{
   return std::any_of(lines.begin(), lines.end(),
                      [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Each line ends with a newline, so a failed check prints one error per row; no errors give an
// empty string.
std::string joined(const std::vector<std::string>& lines)
{
   std::string out;
   for (const std::string& line : lines)
      out += line + "\n";
   return out;
}
} // namespace

// The two files sit on either side of the accepted number, so both an older and a newer version
// are covered.
TEST(InteriorResource, VersionsOtherThan44AreRefusedWithTheVersionMessage)
{
   for (const char* name : {"v43.dif", "v45.dif"})
   {
      std::vector<std::string> errors;
      EXPECT_FALSE(loadInteriorFixture(name, &errors)) << name;
      // The whole list is compared, so a second message printed after the refusal would fail as
      // well.
      EXPECT_EQ(std::vector<std::string>{"InteriorResource::read: incompatible file version found."},
                errors)
          << name;
   }
}

TEST(InteriorResource, TheHouseLoadsWithItsTables)
{
   std::vector<std::string> errors;
   std::unique_ptr<InteriorResource> res = loadInteriorFixture("house.dif", &errors);
   ASSERT_TRUE(res) << joined(errors);
   EXPECT_TRUE(errors.empty());
   ASSERT_EQ(1u, res->getNumDetailLevels());
   EXPECT_EQ(0u, res->getNumSubObjects());
   const Interior& level = *res->getDetailLevel(0);
   EXPECT_EQ(3u, level.mZones.size());
   EXPECT_EQ(3u, level.mPortals.size());
   // Six surfaces for each of the three zones, which the derived tables below rely on.
   ASSERT_EQ(18u, level.mSurfaces.size());
   ASSERT_TRUE(level.mMaterialList);
   // Names keep what follows their last separator.
   EXPECT_STREQ("stone", level.mMaterialList->getMaterialName(0));
   EXPECT_STREQ("wood", level.mMaterialList->getMaterialName(1));
   // The rooms span x 0..21, y 0..10 and z 0..10; shells 1 thick widen that by one on every side,
   // giving -1..22 and -1..11.
   EXPECT_EQ(Point3F(-1, -1, -1), level.mBoundingBox.minExtents);
   EXPECT_EQ(Point3F(22, 11, 11), level.mBoundingBox.maxExtents);
   // Colour bytes are scaled to 0..1, so a stored 40 becomes about 0.157.
   EXPECT_FLOAT_EQ(40.0f / 255.0f, level.mBaseAmbient.red);
   EXPECT_FLOAT_EQ(48.0f / 255.0f, level.mBaseAmbient.blue);
   EXPECT_FALSE(level.mHasExtension);
   // The front door joins the outside (back) and room 1 (front).
   EXPECT_EQ(0, level.mPortals[0].zoneBack);
   EXPECT_EQ(1, level.mPortals[0].zoneFront);
   // The gradient light map and its direction map, as pictures; no device
   // made no textures.
   ASSERT_EQ(1u, level.mLightmaps.size());
   const GBitmap& map = *level.mLightmaps[0];
   ASSERT_EQ(8u, map.getWidth());
   ASSERT_EQ(8u, map.getHeight());
   const U8* corner = map.getAddress(7, 0);
   // The multiplication comes first: 200 * 7 = 1400, divided by 8 is 175, plus 32 is 207. Written
   // as 7 / 8 first, the integer division would drop the gradient to 0.
   EXPECT_EQ(32 + 200 * 7 / 8, corner[0]);
   EXPECT_EQ(32, corner[1]);
   EXPECT_EQ(96, corner[2]);
   EXPECT_EQ(2u, level.mLightDirMaps[0]->getWidth());
   EXPECT_TRUE(level.mLightmapKeep[0]);
   EXPECT_TRUE(level.mLightDirMapsTex.empty());
}

TEST(InteriorResource, DerivedTablesFollowTheZonesAndSurfaces)
{
   std::unique_ptr<InteriorResource> res = loadInteriorFixture("house.dif");
   ASSERT_TRUE(res);
   const Interior& level = *res->getDetailLevel(0);
   // Surfaces 0-5 face the outside, 6-11 room 1, 12-17 room 2.
   ASSERT_EQ(18u, level.mSurfaceZone.size());
   // The table holds the zone number less one: surface 5 gives -1 (outside), 6 gives 0 (room 1),
   // 17 gives 1 (room 2). The cast must come before the subtraction, since an unsigned 0 - 1 would
   // wrap.
   for (U32 i = 0; i < 18; ++i)
      EXPECT_EQ(S32(i / 6) - 1, level.mSurfaceZone[i]) << i;
   // Running sum of the plane counts: each zone's run must begin exactly where the one before it
   // ended.
   U32 expectedStart = 0;
   for (U32 z = 0; z < level.mZones.size(); ++z)
   {
      const Interior::Zone& zone = level.mZones[z];
      EXPECT_EQ(z, zone.zoneId);
      // The distinct planes of the zone's surfaces, ascending, one run
      // after the other.
      std::set<U16> planes;
      // The mask drops the flipped bit, so two surfaces facing opposite ways on one plane count
      // once. The set also sorts, which gives the ascending order the run is compared with.
      for (U32 i = 0; i < zone.surfaceCount; ++i)
         planes.insert(level.mSurfaces[level.mZoneSurfaces[zone.surfaceStart + i]].planeIndex &
                       Interior::PlaneIndexMask);
      EXPECT_EQ(expectedStart, zone.planeStart) << z;
      ASSERT_EQ(planes.size(), zone.planeCount) << z;
      EXPECT_EQ(6u, planes.size()) << z; // six faces on six different planes
      std::vector<U16> run(level.mZonePlanes.begin() + zone.planeStart,
                           level.mZonePlanes.begin() + zone.planeStart + zone.planeCount);
      EXPECT_EQ(std::vector<U16>(planes.begin(), planes.end()), run) << z;
      expectedStart += zone.planeCount;
   }
   // No entries may follow the last run. With six planes per zone the sum is 18; a plane used by
   // two zones is counted in both runs.
   EXPECT_EQ(expectedStart, level.mZonePlanes.size());
}

TEST(InteriorResource, TerminalZonesMarkSingleZoneAndSolidSubtrees)
{
   std::unique_ptr<InteriorResource> res = loadInteriorFixture("tinyBsp.dif");
   ASSERT_TRUE(res);
   const Interior& level = *res->getDetailLevel(0);
   ASSERT_EQ(3u, level.mBSPNodes.size());
   // 0 marks a node whose sides differ. 0x8001 is the top bit plus zone 1. 0xFFFF has the top bit
   // set too, but its low bits name no zone.
   EXPECT_EQ(0, level.mBSPNodes[0].terminalZone);      // mixed
   EXPECT_EQ(0x8001, level.mBSPNodes[1].terminalZone); // zone 1 on both sides
   EXPECT_EQ(0xFFFF, level.mBSPNodes[2].terminalZone); // all solid
}

TEST(InteriorResource, APreviewPictureIsConsumedAndDropped)
{
   std::unique_ptr<InteriorResource> plain = loadInteriorFixture("house.dif");
   std::vector<std::string> errors;
   // The picture has to be consumed to its exact length, because what follows it is read from
   // where it ends. The plain house gives the counts to expect.
   std::unique_ptr<InteriorResource> withPreview = loadInteriorFixture("preview.dif", &errors);
   ASSERT_TRUE(plain);
   ASSERT_TRUE(withPreview) << joined(errors);
   EXPECT_TRUE(errors.empty());
   const Interior& a = *plain->getDetailLevel(0);
   const Interior& b = *withPreview->getDetailLevel(0);
   EXPECT_EQ(a.mSurfaces.size(), b.mSurfaces.size());
   EXPECT_EQ(a.mPoints.size(), b.mPoints.size());
   EXPECT_EQ(a.mCollision.convexHulls.size(), b.mCollision.convexHulls.size());
}

TEST(InteriorResource, EntityFlagsEndTheFileOrReadTheEntities)
{
   // All three endings must load and leave the entity list empty.
   for (const char* name : {"entities0.dif", "entities1.dif", "entities2.dif"})
   {
      std::vector<std::string> errors;
      std::unique_ptr<InteriorResource> res = loadInteriorFixture(name, &errors);
      ASSERT_TRUE(res) << name << joined(errors);
      EXPECT_TRUE(res->mEntities.empty()) << name;
   }
   // Flag 2 reads a trailing value after the entities: without it the file
   // is short.
   std::vector<U8> bytes = readFileBytes(interiorFixtures() + "/entities2.dif");
   // Four bytes take off just the trailing value, so the entities before it are still whole.
   bytes.resize(bytes.size() - 4);
   EXPECT_FALSE(loadInteriorBytes(bytes));
}

TEST(InteriorResource, DictionaryTextsKeepAtMost31Characters)
{
   std::unique_ptr<InteriorResource> res = loadInteriorFixture("entity.dif");
   ASSERT_TRUE(res);
   ASSERT_EQ(1u, res->mEntities.size());
   const InteriorEntity& entity = *res->mEntities[0];
   EXPECT_STREQ("door", entity.mName);
   ASSERT_EQ(2u, entity.mDictionary.size());
   // The comparison reads up to the ending zero, so this needs the terminator straight after the
   // 31st letter as well as the cut itself.
   EXPECT_EQ(std::string(31, 'n'), entity.mDictionary[0].name);
   EXPECT_EQ(std::string(31, 'v'), entity.mDictionary[0].value);
   // The long name's stored length was consumed whole.
   EXPECT_STREQ("second", entity.mDictionary[1].name);
   EXPECT_STREQ("two", entity.mDictionary[1].value);
}

TEST(InteriorResource, TheAlternateCollisionSectionIsReadForDetailLevelZero)
{
   std::unique_ptr<InteriorResource> house = loadInteriorFixture("house.dif");
   std::unique_ptr<InteriorResource> res = loadInteriorFixture("alternate.dif");
   ASSERT_TRUE(house);
   ASSERT_TRUE(res);
   // The alternate section repeats the house's own collision data, so the plain house supplies the
   // expected counts, and plane 3 is compared by value.
   const Interior& plain = *house->getDetailLevel(0);
   const Interior::AlternateCollision& alt = res->getDetailLevel(0)->mAlternate;
   EXPECT_EQ(plain.mCollision.convexHulls.size(), alt.hulls.convexHulls.size());
   EXPECT_EQ(plain.mCollision.polyListStrings.size(), alt.hulls.polyListStrings.size());
   EXPECT_EQ(plain.mPoints.size(), alt.points.size());
   ASSERT_EQ(plain.mPlanes.size(), alt.planes.size());
   EXPECT_EQ(plain.mPlanes[3], alt.planes[3]);
   EXPECT_EQ(plain.mWindings.size(), alt.windings.size());
   EXPECT_TRUE(plain.mAlternate.hulls.convexHulls.empty());
   // Flag 1 without detail levels reads nothing more.
   std::unique_ptr<InteriorResource> empty = loadInteriorFixture("alternateEmpty.dif");
   ASSERT_TRUE(empty);
   EXPECT_EQ(0u, empty->getNumDetailLevels());
}

TEST(InteriorResource, TheExtensionFlagCarriesAValue)
{
   std::unique_ptr<InteriorResource> res = loadInteriorFixture("extension.dif");
   ASSERT_TRUE(res);
   EXPECT_TRUE(res->getDetailLevel(0)->mHasExtension);
   // The value is read only to be kept; 7 is what the fixture stores behind the flag.
   EXPECT_EQ(7u, res->getDetailLevel(0)->mExtensionValue);
}

// Every damaged file of the fixtures is refused, printing its text: each
// out-of-range index kind, each failing record kind with its index, lying
// counts.
TEST(InteriorResource, DamagedFilesAreRefusedWithTheirErrors)
{
   // Each line of the list is a file name, a tab and the error text to look for. An empty text
   // asks for the refusal alone.
   std::ifstream list(interiorFixtures() + "/refused.txt");
   U32 checked = 0;
   // Taken after the list is opened, so the stream's own memory is not counted as left behind by
   // the loads.
   const size_t before = liveHeapBytes();
   for (std::string line; std::getline(list, line); ++checked)
   {
      const size_t tab = line.find('\t');
      // Without a tab, npos + 1 wraps to 0 and the whole line would be taken as the error text.
      ASSERT_NE(std::string::npos, tab) << line;
      const std::string name = line.substr(0, tab), text = line.substr(tab + 1);
      std::vector<std::string> errors;
      EXPECT_FALSE(loadInteriorFixture(name, &errors)) << name;
      if (!text.empty())
         EXPECT_TRUE(anyContains(errors, text)) << name << ": " << joined(errors);
   }
   // A list that cannot be opened runs the loop zero times; this count keeps the test from passing
   // with nothing checked.
   EXPECT_GE(checked, 50u);
   // Nothing of the refused files stays behind.
   EXPECT_LE(liveHeapBytes(), before + 65536);
}

TEST(InteriorResource, ALyingCountIsRefusedBeforeItsTableIsSized)
{
   std::vector<U8> bytes = readFileBytes(interiorFixtures() + "/lie_points.dif");
   // Empty bytes would be refused too, and the test would pass without ever reaching the count.
   ASSERT_FALSE(bytes.empty());
   // A file that claims 2^31 points is refused at the count: under the
   // sanitizer's allocator, the largest block alive stays small.
#ifdef THAUM_TEST_SANITIZER_ALLOCATOR
   const size_t heapBefore = __sanitizer_get_heap_size();
#endif
   EXPECT_FALSE(loadInteriorBytes(bytes));
#ifdef THAUM_TEST_SANITIZER_ALLOCATOR
   // The margin is 64 MiB. A table sized for 2^31 points would need at least 2 GiB even at one
   // byte per point, far beyond it.
   EXPECT_LT(__sanitizer_get_heap_size(), heapBefore + (size_t(64) << 20));
#endif
}

TEST(InteriorResource, EveryCutOfTheSmallestLevelIsRefused)
{
   std::vector<U8> bytes = readFileBytes(interiorFixtures() + "/slab.dif");
   // The uncut file has to load first, or the refusals below would say nothing about the cuts.
   ASSERT_TRUE(loadInteriorBytes(bytes));
   // Starts with an empty file and stops short of the full size. As 7 is odd, the cuts 0, 7, 14,
   // 21 fall at offsets 0, 3, 2, 1 within a four-byte value, so values are split at each byte.
   for (size_t cut = 0; cut < bytes.size(); cut += 7)
   {
      std::vector<U8> shorter(bytes.begin(), bytes.begin() + cut);
      EXPECT_FALSE(loadInteriorBytes(shorter)) << cut;
   }
}

// Adds nothing to DataRoot; TEST_F names the suite after its class, so this gives the test a suite
// name of its own.
class InteriorResourceFile : public DataRoot
{
};

// The data root's own house, as tools/makeInteriors.py writes it, loads
// through the resource manager; a file of another version does not.
TEST_F(InteriorResourceFile, TheResourceManagerLoadsTheDataRootsHouse)
{
   // Runs before the copy below, which needs the interiors folder to exist, as copy_file makes no
   // directories. The single quotes keep paths with spaces in one piece for the shell.
   commandOutput(std::string("python3 '") + THAUM_TOOLS + "/makeInteriors.py' '" + mRoot.path() +
                 "'");
   std::filesystem::copy_file(interiorFixtures() + "/v45.dif", mRoot / "vexa/data/interiors/old.dif");
   // The extension is tied to its creating function before the first load, so that .dif files come
   // back as interiors.
   ResourceManager->registerExtension(".dif", createInteriorResource);
   const char* paths[] = {"vexa"};
   ResourceManager->setModPaths(1, paths);
   ResourceObject* entry = ResourceManager->load("vexa/data/interiors/house.dif");
   ASSERT_TRUE(entry);
   // The cast gives null for an instance of another type as well as for none, so the one check
   // below covers both.
   auto* res = dynamic_cast<InteriorResource*>(entry->mInstance);
   ASSERT_TRUE(res);
   ASSERT_EQ(1u, res->getNumDetailLevels());
   const Interior& level = *res->getDetailLevel(0);
   EXPECT_EQ(3u, level.mZones.size());
   EXPECT_EQ(3u, level.mPortals.size());
   EXPECT_FALSE(level.mCollision.convexHulls.empty());
   ASSERT_EQ(1u, level.mLightmaps.size());
   EXPECT_EQ(8u, level.mLightmaps[0]->getWidth());
   // Gives back the entry taken by load. It comes after the last use of res and level, which
   // belong to the entry.
   ResourceManager->unlock(entry);
   // Capturing starts after the good load, so the messages searched below come from the refused
   // file.
   ConsoleCapture capture;
   EXPECT_FALSE(ResourceManager->load("vexa/data/interiors/old.dif"));
   EXPECT_TRUE(anyContains(capture.errors(), "incompatible file version"));
}
