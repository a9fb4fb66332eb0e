// The island tools' zone definition files: written and read back, read from
// hand-written documents, checked by an independent reader in Python, and
// the numbers in the C locale under a German number locale.
#include "stormgild/tools/island/zoneDefinition.h"

#include "../../fileTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

using namespace Thaumarchs;

namespace
{
// One zone over tables of its own.
struct OwnedZone
{
   // The zone only points at these tables. A copy of the zone shares them, so an OwnedZone has to
   // outlive each use of such a copy, and copying the whole struct would leave the new zone
   // pointing at the old tables.
   TerritoryTable territories;
   DynamicMeshTable meshes;
   ParticleSystemTable particles;
   ZoneDefinition zone;
   OwnedZone()
   {
      zone.territories = &territories;
      zone.dynamicMeshes = &meshes;
      zone.particleSystems = &particles;
   }
};

// The wrapper puts a declaration and a comment ahead of the root element, so each document made
// here also checks that the parser gets past both.
std::string zoneDocument(const std::string& inside)
{
   return "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<battlemap><zone filename=\"isle\">" +
          inside + "</zone></battlemap>";
}

TerritoryTable& territoriesOf(ZoneDefinitionFile& file)
{
   // With any count of zones but one, callers get this empty table, and their size checks fail
   // instead of indexing a zone that is not there. It is shared between calls and must stay empty.
   static TerritoryTable none;
   return file.zones.size() == 1 ? *file.zones[0].territories : none;
}

std::string hexFloat(F32 value)
{
   // Hexadecimal notation carries the exact binary value, and widening a float to double loses
   // nothing. For example, 0.5 becomes 0x1p-1, so the other reader starts from the same number and
   // not from a rounded decimal.
   char text[64];
   std::snprintf(text, sizeof(text), "%a", double(value));
   return text;
}
} // namespace

TEST(ZoneDefinitionFile, WrittenZonesReadBackWithTextsKeptAndFloatsCutToSixDigits)
{
   TempDir dir;
   OwnedZone a;
   a.zone.fileName = "island1";
   a.zone.id = 7;
   a.zone.name = "North & \"Reach\"";
   a.zone.soulShards = -3;
   a.zone.level = 4;
   TerritoryDefinition& t = a.territories[12];
   t.isEdge = true;
   // Deliberately out of order: the list must come back as {3, 1}, neither sorted nor changed.
   t.neighbours = {3, 1};
   t.level = 2;
   t.maxLevel = 5;
   // Double spaces, line breaks, a tab at the end and, below, markup characters all have to
   // survive the trip. Only the bonus, which is nothing but blanks, is expected to be lost.
   t.name = "  two  words \n next line\t";
   t.comment = "<b>bold</b> 'q'";
   t.bonus = "   ";
   t.description = "x\n\ny";
   a.territories[-2].sound = "ambient";
   DynamicMeshDefinition& mesh = a.meshes["b"];
   mesh.type = 5;
   mesh.x = 1.0f / 3.0f;
   mesh.y = -1234567.0f;
   mesh.rotation = 0.5f;
   mesh.scale = 2.0f;
   // Indexing alone creates the entry, so this mesh holds nothing but defaults, and its scale must
   // read back as 1. Its capital letter sorts before "b" in byte order, although it was added
   // later.
   a.meshes["A"];
   a.particles["smoke"].emitter = "SmokeEmitter";
   a.particles["smoke"].z = 0.00001f;
   OwnedZone b;
   const std::string path = dir.path() + "/zones.xml";
   // The braces copy both zones, and the copies still point at the tables of a and b, which live
   // until the end of the test.
   ASSERT_TRUE(writeZoneDefinitions({a.zone, b.zone}, path));

   ZoneDefinitionFile read = readZoneDefinitions(path);
   ASSERT_EQ(2u, read.zones.size());
   const ZoneDefinition& z = read.zones[0];
   EXPECT_EQ("island1", z.fileName);
   EXPECT_EQ(7, z.id);
   EXPECT_EQ("North & \"Reach\"", z.name);
   EXPECT_EQ(-3, z.soulShards);
   EXPECT_EQ(4, z.level);
   ASSERT_EQ(2u, z.territories->size());
   const TerritoryDefinition& r = z.territories->at(12);
   EXPECT_TRUE(r.isEdge);
   EXPECT_EQ((std::vector<S32>{3, 1}), r.neighbours);
   EXPECT_EQ(2, r.level);
   EXPECT_EQ(5, r.maxLevel);
   EXPECT_EQ(t.name, r.name);
   EXPECT_EQ(t.comment, r.comment);
   EXPECT_EQ("", r.bonus) << "white space only reads as no text";
   EXPECT_EQ(t.description, r.description);
   EXPECT_EQ("ambient", z.territories->at(-2).sound);
   ASSERT_EQ(2u, z.dynamicMeshes->size());
   EXPECT_EQ("A", z.dynamicMeshes->begin()->first) << "byte order";
   const DynamicMeshDefinition& m = z.dynamicMeshes->at("b");
   EXPECT_EQ(5, m.type);
   // Six digits turn 1/3 into 0.333333 and -1234567 into -1.23457e+06, which is -1234570. The
   // float comparison is tight enough to tell both from the values first stored.
   EXPECT_FLOAT_EQ(0.333333f, m.x);
   EXPECT_FLOAT_EQ(-1234570.0f, m.y);
   EXPECT_FLOAT_EQ(0.5f, m.rotation);
   EXPECT_FLOAT_EQ(2.0f, m.scale);
   EXPECT_FLOAT_EQ(1.0f, z.dynamicMeshes->at("A").scale);
   EXPECT_EQ("SmokeEmitter", z.particleSystems->at("smoke").emitter);
   EXPECT_FLOAT_EQ(0.00001f, z.particleSystems->at("smoke").z);
   const ZoneDefinition& empty = read.zones[1];
   EXPECT_EQ("NO_NAME", empty.name);
   EXPECT_TRUE(empty.territories->empty() && empty.dynamicMeshes->empty() &&
               empty.particleSystems->empty());
}

TEST(ZoneDefinitionFile, FloatsArePrintedAsPrintfGeneralWithSixDigits)
{
   // The general format goes over to an exponent once the decimal exponent reaches 6 or falls
   // below -4. So 123456 and 0.0001 stay plain, while 1234567 and 0.00001 do not. Trailing zeros
   // are dropped.
   const struct
   {
      F32 value;
      const char* text;
   } cases[] = {
      {1.0f, "1"},           {0.5f, "0.5"},     {0.0f, "0"},          {-2.25f, "-2.25"},
      {1234567.0f, "1.23457e+06"}, {123456.0f, "123456"}, {0.0001f, "0.0001"},
      {0.00001f, "1e-05"},  {100.0f, "100"},   {1.0f / 3.0f, "0.333333"},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.text, zoneFloatText(c.value)) << c.value;
}

TEST(ZoneDefinitionFile, NumbersReadAsAtoiAndAtof)
{
   // Leading blanks are skipped and the longest numeric start counts. Whatever follows is ignored,
   // and a text with no number at its start gives 0 instead of an error.
   const struct
   {
      const char* text;
      F32 value;
   } decimals[] = {{"  3.5xyz", 3.5f}, {"abc", 0.0f}, {"", 0.0f}, {"-1e2", -100.0f},
                   {"+.25", 0.25f},  {"7", 7.0f}};
   for (const auto& c : decimals)
      EXPECT_FLOAT_EQ(c.value, zoneFloatFromText(c.text)) << c.text;
   ZoneDefinitionFile file = parseZoneDefinitions(
       "<battlemap><zone id=' 12abc' soulshards='x' level='-4'>"
       "<territory id='3'><level>12abc</level><maxlevel> 9 </maxlevel></territory>"
       "<dynamic_mesh name='m' id='2z'><position x='1.5q' z='junk'/><rotation>.5.5</rotation></dynamic_mesh>"
       "</zone></battlemap>");
   ASSERT_EQ(1u, file.zones.size());
   const ZoneDefinition& zone = file.zones[0];
   EXPECT_EQ(12, zone.id);
   EXPECT_EQ(0, zone.soulShards);
   EXPECT_EQ(-4, zone.level);
   EXPECT_EQ(12, zone.territories->at(3).level);
   EXPECT_EQ(9, zone.territories->at(3).maxLevel);
   // The rotation ".5.5" ends at its second point and gives 0.5. The position has no y and an
   // unreadable z, and both end as 0, while the absent scale keeps its default of 1.
   const DynamicMeshDefinition& mesh = zone.dynamicMeshes->at("m");
   EXPECT_EQ(2, mesh.type);
   EXPECT_FLOAT_EQ(1.5f, mesh.x);
   EXPECT_FLOAT_EQ(0.0f, mesh.y);
   EXPECT_FLOAT_EQ(0.0f, mesh.z);
   EXPECT_FLOAT_EQ(0.5f, mesh.rotation);
   EXPECT_FLOAT_EQ(1.0f, mesh.scale);
}

TEST(ZoneDefinitionFile, RepeatedTerritoriesMergeAndNeighboursStayUnique)
{
   // Territory 1 is met twice. Its neighbours arrive as 2, 2, 5, one without an id, then 5 and 4,
   // which leaves {2, 5, 4} in order of first appearance. The territory without an id, and the
   // mesh and particle system without names, are not stored at all.
   ZoneDefinitionFile file = parseZoneDefinitions(zoneDocument(
       "<territory id='1' isedge='true'><name>first</name><icon>i</icon>"
       "<neighbor id='2'/><neighbor id='2'/><neighbor id='5'/><neighbor/></territory>"
       "<dynamic_mesh name='m' id='1'><scale>3</scale></dynamic_mesh>"
       "<territory id='1'><name>second</name><icon>  </icon><neighbor id='5'/><neighbor id='4'/></territory>"
       "<territory><name>no id</name></territory>"
       "<dynamic_mesh id='4'/><particle_system emitter='e'/>"
       "<dynamic_mesh name='m'><position x='2'/></dynamic_mesh>"
       "<particle_system name='p' emitter='one'/><particle_system name='p' emitter='two'/>"));
   TerritoryTable& territories = territoriesOf(file);
   ASSERT_EQ(1u, territories.size());
   const TerritoryDefinition& t = territories.at(1);
   EXPECT_EQ("second", t.name);
   EXPECT_EQ("i", t.icon) << "white space keeps the earlier text";
   EXPECT_TRUE(t.isEdge) << "an absent isedge keeps the value";
   EXPECT_EQ((std::vector<S32>{2, 5, 4}), t.neighbours);
   const ZoneDefinition& zone = file.zones[0];
   ASSERT_EQ(1u, zone.dynamicMeshes->size());
   // The second element for "m" has neither id nor scale, so 1 and 3 remain from the first one and
   // only x is added.
   EXPECT_EQ(1, zone.dynamicMeshes->at("m").type);
   EXPECT_FLOAT_EQ(3.0f, zone.dynamicMeshes->at("m").scale);
   EXPECT_FLOAT_EQ(2.0f, zone.dynamicMeshes->at("m").x);
   ASSERT_EQ(1u, zone.particleSystems->size());
   EXPECT_EQ("two", zone.particleSystems->at("p").emitter);
}

TEST(ZoneDefinitionFile, EdgeFlagIsTrueOnlyForTrueInAnyCase)
{
   // The whole value is compared, with case ignored but blanks not, which is why " true" counts as
   // false. The empty case leaves the attribute out and gets the default of a new territory.
   const struct
   {
      const char* attribute;
      bool edge;
   } cases[] = {{"isedge='TRUE'", true}, {"isedge='tRuE'", true}, {"isedge='true'", true},
                {"isedge='yes'", false}, {"isedge='1'", false},   {"isedge=' true'", false},
                {"", false}};
   for (const auto& c : cases)
   {
      ZoneDefinitionFile file =
          parseZoneDefinitions(zoneDocument(std::string("<territory id='4' ") + c.attribute + "/>"));
      ASSERT_EQ(1u, territoriesOf(file).size()) << c.attribute;
      EXPECT_EQ(c.edge, territoriesOf(file).at(4).isEdge) << c.attribute;
   }
}

TEST(ZoneDefinitionFile, BadFilesReadAsNoZonesAndUnwritablePathsFail)
{
   TempDir dir;
   EXPECT_TRUE(readZoneDefinitions(dir.path() + "/missing.xml").zones.empty());
   // Reading is all or nothing: the last text has a complete zone, yet the unclosed root element
   // discards it. A well-formed document under another root name gives no zones either.
   for (const char* text : {"", "<battlemap><zone>", "<other><zone/></other>", "\xef\xbb\xbf<battlemap",
                            "<battlemap><zone/>"})
      EXPECT_TRUE(parseZoneDefinitions(text).zones.empty()) << text;
   // The three bytes of a UTF-8 signature before the root are accepted, and the unknown element
   // between the zones is passed over without ending the read.
   ZoneDefinitionFile signed_ = parseZoneDefinitions("\xef\xbb\xbf<battlemap><zone/><other/><zone/></battlemap>");
   EXPECT_EQ(2u, signed_.zones.size());
   OwnedZone zone;
   EXPECT_FALSE(writeZoneDefinitions({zone.zone}, dir.path() + "/no/such/folder/zones.xml"));
}

TEST(ZoneDefinitionFile, AnIndependentReaderAcceptsTheFileAndItsFloats)
{
   TempDir dir;
   OwnedZone a;
   a.territories[1].name = "a < b & \"c\"\nline";
   a.territories[1].neighbours = {2};
   // The first five values go to the mesh and the last three to the particle system, and the
   // command line lists them in this same order. Among them are numbers that six digits must
   // round: 99999.95 prints as 100000 and 123456789 as 1.23457e+08.
   const F32 values[] = {0.1f, -7.0f, 3.14159265f, 99999.95f, 1e-5f, 123456789.0f, 0.5f, 1.0f};
   DynamicMeshDefinition& mesh = a.meshes["m"];
   mesh.x = values[0];
   mesh.y = values[1];
   mesh.z = values[2];
   mesh.rotation = values[3];
   mesh.scale = values[4];
   ParticleSystemDefinition& system = a.particles["p"];
   system.x = values[5];
   system.y = values[6];
   system.z = values[7];
   const std::string path = dir.path() + "/island_connections.xml";
   ASSERT_TRUE(writeZoneDefinitions({a.zone}, path));
   std::string command = "python3 '" THAUM_FIXTURES "/islandTools/checkZoneFile.py' '" + path + "'";
   for (F32 value : values)
      command += " " + hexFloat(value);
   EXPECT_EQ("ok\n", commandOutput(command));
}

// The number texts stay in the C locale when the process's numbers are
// German (a decimal comma): a German locale is made with localedef in a
// folder of the test's own.
TEST(ZoneDefinitionFile, NumbersIgnoreAGermanNumberLocale)
{
   TempDir dir;
   const std::string made = commandOutput("localedef -i de_DE -f UTF-8 '" + dir.path() +
                                          "/de_DE.UTF-8' >/dev/null 2>&1 && echo made");
   if (made != "made\n")
      GTEST_SKIP() << "localedef cannot make de_DE here";
   const char* oldLocPath = std::getenv("LOCPATH");
   // The text is copied at once, because the setenv below may invalidate the pointer that getenv
   // returned.
   const std::string savedLocPath = oldLocPath ? oldLocPath : "";
   setenv("LOCPATH", dir.path().c_str(), 1);
   ASSERT_NE(nullptr, std::setlocale(LC_NUMERIC, "de_DE.UTF-8"));
   char german[16];
   std::snprintf(german, sizeof(german), "%g", 0.5);
   const std::string text = zoneFloatText(2.5f);
   // Under a decimal comma, a reader that followed the locale would stop at the point and return 0
   // here.
   const F32 read = zoneFloatFromText("0.75");
   OwnedZone a;
   a.meshes["m"].rotation = 1.5f;
   const std::string printed = printZoneDefinitions({a.zone});
   ZoneDefinitionFile back = parseZoneDefinitions(printed);
   // All results are gathered before the locale and LOCPATH are put back, and the checks on them
   // come after. A failing check below thus cannot leave German numbers in force for later tests.
   std::setlocale(LC_NUMERIC, "C");
   if (oldLocPath)
      setenv("LOCPATH", savedLocPath.c_str(), 1);
   else
      unsetenv("LOCPATH");
   // Without this proof the other checks could pass simply because the locale had never changed.
   EXPECT_STREQ("0,5", german) << "the German locale was in force";
   EXPECT_EQ("2.5", text);
   EXPECT_FLOAT_EQ(0.75f, read);
   EXPECT_NE(std::string::npos, printed.find("<rotation>1.5</rotation>")) << printed;
   ASSERT_EQ(1u, back.zones.size());
   EXPECT_FLOAT_EQ(1.5f, back.zones[0].dynamicMeshes->at("m").rotation);
}
