// Brush files (".map"): entities and their properties, brushes by entity
// class, both texture forms with their axes, the default worldspawn, bad
// plane points, skipped patches, and refusals of cut, malformed and Quake 3
// text with their console errors.
#include "interior/interiorMapRes.h"
#include "../core/consoleCapture.h"
#include "../core/resTestSupport.h"
#include "../fileTestSupport.h"
#include "core/memStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// What one load gave. The errors are kept on success too, because some faults only spoil a brush
// or a face and leave the file loaded.
struct Loaded
{
   std::unique_ptr<InteriorMapResource> res; // null when refused
   std::vector<std::string> errors;
};

// Through the resource manager's create function, as a ".map" file loads.
Loaded load(const std::string& text)
{
   Loaded out;
   std::vector<U8> bytes(text.begin(), text.end());
   // An empty text is passed as a null pointer with size 0, since data() of an empty vector need
   // not be null.
   MemStream stream(U32(bytes.size()), bytes.empty() ? nullptr : bytes.data(), true, false);
   // The capture has to exist before the create function runs, or the parser's messages would be
   // missed.
   ConsoleCapture capture;
   // The create function returns a pointer to a more general type, hence the cast. The unique_ptr
   // takes ownership, and a null result leaves it empty, which is how the tests see a refusal.
   out.res.reset(static_cast<InteriorMapResource*>(constructInteriorMAP(stream)));
   out.errors = capture.errors();
   return out;
}

// Puts one message on each line, for the output of a failed check.
std::string mapLines(const std::vector<std::string>& lines)
{
   std::string out;
   for (const std::string& line : lines)
      out += line + "\n";
   return out;
}

// True when at least one line has the text somewhere in it; the rest of the line does not matter.
bool mapLinesContain(const std::vector<std::string>& lines, const std::string& text)
{
   for (const std::string& line : lines)
      if (line.find(text) != std::string::npos)
         return true;
   return false;
}

// Three points of the face of the cube [-h, h]^3 with the outward normal
// along axis (0 x, 1 y, 2 z) and sign, ordered so that the plane through
// them faces out.
std::string facePoints(int axis, int sign, int h = 8)
{
   // The centre of the face. For axis 2, sign 1 and h 8 it is (0, 0, 8), with a = 0 and b = 1, and
   // the result is "( 1 0 8 ) ( 0 0 8 ) ( 0 1 8 )".
   int c[3] = {0, 0, 0};
   c[axis] = sign * h;
   // Tangents t1, t2 with t1 x t2 along the outward normal.
   const int a = (axis + 1) % 3, b = (axis + 2) % 3;
   // A negative sign swaps the two tangents, which flips their cross product. For axis 2, t1 is
   // then +y and t2 is +x, and y cross x points to -z.
   int t1[3] = {0, 0, 0}, t2[3] = {0, 0, 0};
   if (sign > 0)
      t1[a] = 1, t2[b] = 1;
   else
      t1[b] = 1, t2[a] = 1;
   // The space after the closing bracket separates the point from whatever follows, be it another
   // point or the texture name.
   auto point = [](const int p[3])
   {
      return "( " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) +
             " ) ";
   };
   int p1[3], p3[3];
   for (int i = 0; i < 3; ++i)
      p1[i] = c[i] + t1[i], p3[i] = c[i] + t2[i];
   // The centre goes in the middle, so the edges from the second point to the first and to the
   // third are t1 and t2.
   return point(p1) + point(c) + point(p3);
}

// A cube brush whose every face uses the texture and texture information.
std::string cube(const std::string& texture, const std::string& info)
{
   // The text starts with "{\n" and ends with "}\n", two characters each. Tests rely on this:
   // substr(2) drops the opening so that a face can be put in front, and cutting the last two
   // characters leaves the brush open.
   std::string out = "{\n";
   for (int axis = 0; axis < 3; ++axis)
      for (int sign : {1, -1})
         out += facePoints(axis, sign) + texture + " " + info + "\n";
   return out + "}\n";
}

// Only the property line, without braces, so that a test can add brushes or more properties to the
// same entity.
const char* const kWorld = "\"classname\" \"worldspawn\"\n";

// Compares the three axis components and the offset in the fourth place. The tolerance is needed
// because rotated axes come from sines and cosines, which are not exact in floating point.
void expectNear(const F32 expected[4], const F32 actual[4], const std::string& what)
{
   for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(expected[i], actual[i], 1e-5f) << what << " component " << i;
}
} // namespace

TEST(InteriorMapResource, AFileWithoutWorldspawnGetsTheDefaultOne)
{
   Loaded got = load("{\n\"classname\" \"detail\"\n" + cube("stone", "0 0 0 1 1") + "}\n");
   ASSERT_TRUE(got.res) << mapLines(got.errors);
   EXPECT_TRUE(got.errors.empty()) << mapLines(got.errors);
   const InteriorMapResource& res = *got.res;
   ASSERT_EQ(2u, res.mEntities.size());
   // The default entity is added behind those read from the file, so the detail entity keeps index
   // 0.
   ASSERT_EQ(res.mEntities[1].get(), res.mWorldspawn);
   EXPECT_STREQ("worldspawn", res.mWorldspawn->classname);
   const std::vector<std::pair<std::string, std::string>> expected = {
       {"classname", "worldspawn"},
       {"detail_number", "0"},
       {"min_pixels", "250"},
       {"geometry_scale", "1.0"},
       {"light_geometry_scale", "32.0"},
       {"ambient_color", "0 0 0"},
       {"emergency_ambient_color", "0 0 0"},
       {"mapversion", "220"}};
   // The sizes must agree before the loop uses one index for both lists. The order of the
   // properties is part of the check.
   ASSERT_EQ(expected.size(), res.mWorldspawn->properties.size());
   for (size_t i = 0; i < expected.size(); ++i)
   {
      EXPECT_STREQ(expected[i].first.c_str(), res.mWorldspawn->properties[i].key);
      EXPECT_STREQ(expected[i].second.c_str(), res.mWorldspawn->properties[i].value);
   }
   EXPECT_EQ(1.0f, res.mGeometryScale);
   ASSERT_EQ(1u, res.mBrushes.size());
   EXPECT_EQ(InteriorMapResource::DetailBrush, res.mBrushes[0].type);
   // A brush points back to the entity it was read in, not to the worldspawn.
   EXPECT_EQ(res.mEntities[0].get(), res.mBrushes[0].entity);
   EXPECT_EQ(ConvexBrush::Good, res.mBrushes[0].brush->getStatus());
}

// Keys, class names and texture names are written here in mixed case, and the lookup of "message"
// asks in capitals. A quoted value with a space in it stays one value.
TEST(InteriorMapResource, WorldspawnKeysClassesAndTexturesMatchWithoutCase)
{
   const std::string text = std::string("// a comment line\n{\n\"ClassName\" \"WorldSpawn\"\n") +
                            "\"GEOMETRY_SCALE\" \"2\"\n\"message\" \"two words\"\n" +
                            cube("Stone", "0 0 0 1 1") + cube("STONE", "0 0 0 1 1") +
                            cube("wood", "0 0 0 1 1") + "}\n";
   Loaded got = load(text);
   ASSERT_TRUE(got.res) << mapLines(got.errors);
   const InteriorMapResource& res = *got.res;
   ASSERT_EQ(1u, res.mEntities.size());
   EXPECT_EQ(res.mEntities[0].get(), res.mWorldspawn);
   EXPECT_EQ(2.0f, res.mGeometryScale);
   EXPECT_STREQ("two words", res.mWorldspawn->getValue("MESSAGE"));
   EXPECT_EQ(nullptr, res.mWorldspawn->getValue("missing"));
   ASSERT_EQ(2u, res.mMaterials.size());
   ASSERT_EQ(3u, res.mBrushes.size());
   // "Stone" and "STONE" share material 0, and "wood" becomes material 1.
   const S32 expectedMaterial[3] = {0, 0, 1};
   for (U32 b = 0; b < 3; ++b)
   {
      const ConvexBrush& brush = *res.mBrushes[b].brush;
      EXPECT_EQ(InteriorMapResource::StructuralBrush, res.mBrushes[b].type);
      // Ids count the brushes from 0 in the order they stand in the file.
      EXPECT_EQ(S32(b), brush.mId);
      ASSERT_EQ(6u, brush.mFaces.mPolyList.size());
      for (const auto& face : brush.mFaces.mPolyList)
         EXPECT_EQ(expectedMaterial[b], S32(face.material)) << "brush " << b;
   }
}

TEST(InteriorMapResource, BrushTypesFollowTheEntityClass)
{
   struct Case
   {
      const char* classname;
      S32 type; // -1: the brush is skipped with a message
   };
   // The numbers are the values of BrushType. The first row makes a second worldspawn entity,
   // whose brush is structural like those of the first.
   const Case cases[] = {{"worldspawn", 0}, {"Detail", 1},  {"collision", 2},
                         {"PORTAL", 3},     {"trigger", 4}, {"light_fancy", -1}};
   for (const Case& c : cases)
   {
      const std::string text = std::string("{\n") + kWorld + "}\n{\n\"classname\" \"" +
                               c.classname + "\"\n" + cube("a", "0 0 0 1 1") + "}\n";
      Loaded got = load(text);
      ASSERT_TRUE(got.res) << c.classname << mapLines(got.errors);
      ASSERT_EQ(2u, got.res->mEntities.size());
      // An unknown class does not refuse the file: the entity is still listed, its brush is
      // dropped, and the message shows the class name as it was written.
      if (c.type < 0)
      {
         EXPECT_TRUE(got.res->mBrushes.empty()) << c.classname;
         EXPECT_EQ(
             std::vector<std::string>{std::string("InteriorMapResource::parseEntity() unknown "
                                                  "entity ") +
                                      c.classname + " with brushes"},
             got.errors);
         continue;
      }
      ASSERT_EQ(1u, got.res->mBrushes.size()) << c.classname;
      EXPECT_EQ(c.type, S32(got.res->mBrushes[0].type)) << c.classname;
      EXPECT_EQ(got.res->mEntities[1].get(), got.res->mBrushes[0].entity);
   }
}

TEST(InteriorMapResource, TheAxisFormDividesTheAxesByTheScales)
{
   // brushDef wrapping and the axis form; the rotation is carried, not used.
   const std::string text = std::string("{\n") + kWorld + "{\nbrushDef\n" +
                            cube("t", "[ 1 0 0 8 ] [ 0 -1 0 4 ] 30 2 4") + "}\n}\n";
   Loaded got = load(text);
   ASSERT_TRUE(got.res) << mapLines(got.errors);
   EXPECT_EQ(InteriorMapResource::AxisTexture, got.res->mTextureFormat);
   ASSERT_EQ(1u, got.res->mBrushes.size());
   const ConvexBrush& brush = *got.res->mBrushes[0].brush;
   EXPECT_EQ(ConvexBrush::Good, brush.getStatus()) << brush.getDebugText();
   // U is (1, 0, 0) / 2 and V is (0, -1, 0) / 4. The offsets 8 and 4 are not divided, and the
   // rotation of 30 leaves no trace.
   const F32 u[4] = {0.5f, 0, 0, 8}, v[4] = {0, -0.25f, 0, 4};
   ASSERT_EQ(6u, brush.mTexInfos.size());
   for (const BrushTexInfo& info : brush.mTexInfos)
   {
      expectNear(u, info.texGens[0], "U");
      expectNear(v, info.texGens[1], "V");
      EXPECT_STREQ("t", info.texture);
   }
}

// The base axes are turned by the rotation first and then divided by the scales. In the second
// row, U (1, 0, 0) and V (0, -1, 0) become (0, 1, 0) and (1, 0, 0) after 90 degrees, and the x
// scale of 2 makes U (0, 0.5, 0). In the last row the edges (1, 0, -1) and (0, 1, 0) give the
// normal (1, 0, 1), which is the tie.
TEST(InteriorMapResource, TheQuakeFormPicksRotatesAndScalesTheBaseAxes)
{
   struct Case
   {
      const char* points; // the face (the rest of the brush is the cube)
      const char* info;   // xoffset yoffset rotation scaleX scaleY
      F32 u[4], v[4];
   };
   // Normals +z, -z, +x, -y and the tie between +z and +x (the first row
   // wins unless a later one is strictly better); axes worked from the
   // table of base axes by hand.
   const Case cases[] = {
       {"( 1 0 8 ) ( 0 0 8 ) ( 0 1 8 )", "3 5 0 1 1", {1, 0, 0, 3}, {0, -1, 0, 5}},
       {"( 1 0 8 ) ( 0 0 8 ) ( 0 1 8 )", "0 0 90 2 1", {0, 0.5f, 0, 0}, {1, 0, 0, 0}},
       {"( 0 1 -8 ) ( 0 0 -8 ) ( 1 0 -8 )", "0 0 0 1 4", {1, 0, 0, 0}, {0, -0.25f, 0, 0}},
       {"( 8 1 0 ) ( 8 0 0 ) ( 8 0 1 )", "0 0 90 1 1", {0, 0, 1, 0}, {0, 1, 0, 0}},
       {"( 1 -8 0 ) ( 0 -8 0 ) ( 0 -8 1 )", "2 0 180 1 1", {-1, 0, 0, 2}, {0, 0, 1, 0}},
       {"( 1 0 7 ) ( 0 0 8 ) ( 0 1 8 )", "0 0 0 1 1", {1, 0, 0, 0}, {0, -1, 0, 0}},
   };
   for (const Case& c : cases)
   {
      // substr(2) removes the cube's own opening brace, so the face under test comes first in the
      // brush and the six cube faces follow it.
      const std::string text = std::string("{\n") + kWorld + "{\n" + c.points + " q " + c.info +
                               "\n" + cube("q", "0 0 0 1 1").substr(2) + "}\n";
      Loaded got = load(text);
      ASSERT_TRUE(got.res) << c.points << mapLines(got.errors);
      EXPECT_EQ(InteriorMapResource::QuakeTexture, got.res->mTextureFormat);
      ASSERT_EQ(1u, got.res->mBrushes.size());
      // Index 0 is the face under test, because it was written before the cube's faces.
      const BrushTexInfo& info = got.res->mBrushes[0].brush->mTexInfos[0];
      expectNear(c.u, info.texGens[0], std::string(c.points) + " U");
      expectNear(c.v, info.texGens[1], std::string(c.points) + " V");
   }
}

// Three points on one line span no plane. The brush is still listed, with its status and debug
// text set, and the next brush has to load as usual, so the parser must go on past the bad face.
TEST(InteriorMapResource, CollinearPointsGiveStatusFiveAndTheMessage)
{
   const std::string text = std::string("{\n") + kWorld +
                            "{\n( 0 0 8 ) ( 1 0 8 ) ( 2 0 8 ) t 0 0 0 1 1\n" +
                            cube("t", "0 0 0 1 1").substr(2) + cube("t", "0 0 0 1 1") + "}\n";
   Loaded got = load(text);
   ASSERT_TRUE(got.res) << mapLines(got.errors);
   ASSERT_EQ(2u, got.res->mBrushes.size());
   const ConvexBrush& bad = *got.res->mBrushes[0].brush;
   EXPECT_EQ(ConvexBrush::BadPlanePoints, bad.getStatus());
   const std::string message = "This brush was exported improperly with badly formed plane points. "
                               "Please validate the brushes in your modelling tool before export.";
   EXPECT_EQ(message, bad.getDebugText());
   // The message is printed once for the brush, although six good faces follow the bad one.
   EXPECT_EQ(std::vector<std::string>{message}, got.errors);
   EXPECT_EQ(ConvexBrush::Good, got.res->mBrushes[1].brush->getStatus());
}

// A patch has a second pair of braces inside the brush's own. Skipping must pass both closing
// braces: stopping at the first would end the entity early and lose the cube behind it. No message
// is printed.
TEST(InteriorMapResource, PatchesAreSkippedWhole)
{
   const std::string text =
       std::string("{\n") + kWorld +
       "{\npatchDef2\n{\nt\n( 3 3 0 0 0 )\n(\n( ( 0 0 0 0 0 ) ( 1 0 0 1 0 ) )\n)\n}\n}\n" +
       cube("t", "0 0 0 1 1") + "}\n";
   Loaded got = load(text);
   ASSERT_TRUE(got.res) << mapLines(got.errors);
   EXPECT_TRUE(got.errors.empty()) << mapLines(got.errors);
   ASSERT_EQ(1u, got.res->mBrushes.size());
   EXPECT_EQ(ConvexBrush::Good, got.res->mBrushes[0].brush->getStatus());
}

// The word brushDef alone is accepted, as the axis form test shows. These faces carry a texture
// matrix in double brackets instead of offsets or axes, and that refuses the whole file rather
// than one brush.
TEST(InteriorMapResource, Quake3BrushPrimitivesAreRefused)
{
   const std::string text = std::string("{\n") + kWorld +
                            "{\nbrushDef\n{\n( 1 0 8 ) ( 0 0 8 ) ( 0 1 8 ) ( ( 0.1 0 0 ) ( 0 0.1 0 "
                            ") ) t 0 0 0\n}\n}\n}\n";
   Loaded got = load(text);
   EXPECT_FALSE(got.res);
   EXPECT_EQ(
       std::vector<std::string>{"The latest Quake 3 format is incompatible with this version of "
                                "brushbake. Please use an older format."},
       got.errors);
}

TEST(InteriorMapResource, TextureNamesOutsideTheDataRootLeaveTheFaceUntextured)
{
   // The names climb above the root, start at it, name a drive or use backslashes. "a\..\tex"
   // would lead back to "tex" and is refused all the same, so it is not only the place where a
   // path ends that counts.
   for (const char* name : {"../secret/tex", "/etc/tex", "c:tex", "a\\..\\tex", "art/../../tex"})
   {
      const std::string text = std::string("{\n") + kWorld + cube(name, "0 0 0 1 1") + "}\n";
      Loaded got = load(text);
      ASSERT_TRUE(got.res) << name << mapLines(got.errors);
      EXPECT_TRUE(mapLinesContain(got.errors, "is not a data file name"))
          << name << mapLines(got.errors);
      // The six faces share one material with an empty name. The geometry is kept, so a bad name
      // costs the brush only its texture.
      ASSERT_EQ(1u, got.res->mMaterials.size()) << name;
      EXPECT_STREQ("", got.res->mMaterials[0]) << name;
   }
   // An ordinary relative name with folders passes, so the check does not simply refuse each
   // slash.
   EXPECT_TRUE(InteriorMapResource::isTextureNameAllowed("art/walls/stone"));
}

TEST(InteriorMapResource, MalformedTextIsRefusedWithAnError)
{
   struct Case
   {
      const char* name;
      std::string text;
      const char* error; // part of the first error line
   };
   // A complete brush, used by the cases where the text ends after it or just before its closing
   // brace.
   const std::string good = cube("t", "0 0 0 1 1");
   const Case cases[] = {
       {"cut inside a point", std::string("{\n") + kWorld + "{\n( 1 0 8 ) ( 0 0", "three numbers"},
       {"cut after the points", std::string("{\n") + kWorld + "{\n( 1 0 8 ) ( 0 0 8 ) ( 0 1 8 )",
        "has no texture"},
       {"cut in the texture information",
        std::string("{\n") + kWorld + "{\n( 1 0 8 ) ( 0 0 8 ) ( 0 1 8 ) t 0 0",
        "bad texture offsets"},
       {"a word for a number",
        std::string("{\n") + kWorld + "{\n( 1 x 8 ) ( 0 0 8 ) ( 0 1 8 ) t 0 0 0 1 1\n}\n}\n",
        "three numbers"},
       {"a number with a tail",
        std::string("{\n") + kWorld + "{\n( 1 0 8 ) ( 0 0 8 ) ( 0 1 8 ) t 0 0 0 1 1x\n}\n}\n",
        "bad texture offsets"},
       {"not a finite number",
        std::string("{\n") + kWorld + "{\n( 1 0 nan ) ( 0 0 8 ) ( 0 1 8 ) t 0 0 0 1 1\n}\n}\n",
        "three numbers"},
       {"a point without its bracket",
        std::string("{\n") + kWorld + "{\n( 1 0 8 ( 0 0 8 ) ( 0 1 8 ) t 0 0 0 1 1\n}\n}\n",
        "does not end with ')'"},
       {"axis form without its bracket",
        std::string("{\n") + kWorld +
            "{\n( 1 0 8 ) ( 0 0 8 ) ( 0 1 8 ) t [ 1 0 0 0 [ 0 1 0 0 ] 0 1 1\n}\n}\n",
        "bad texture axes"},
       {"an entity left open", std::string("{\n") + kWorld + good, "ends inside an entity"},
       {"a brush left open", std::string("{\n") + kWorld + good.substr(0, good.size() - 2),
        "failure to parse to the end of a subobject"},
       {"a patch left open", std::string("{\n") + kWorld + "{\npatchDef2\n{\nt\n",
        "failure to parse to the end of a subobject"},
       {"an unclosed quote", std::string("{\n\"classname\" \"worldspawn\n}\n"), ""},
       {"a zero geometry scale", std::string("{\n") + kWorld + "\"geometry_scale\" \"0\"\n}\n",
        "geometry_scale"},
       {"a word for the geometry scale",
        std::string("{\n") + kWorld + "\"geometry_scale\" \"big\"\n}\n", "geometry_scale"},
   };
   for (const Case& c : cases)
   {
      Loaded got = load(c.text);
      EXPECT_FALSE(got.res) << c.name;
      // This has to stop the test when it fails, since the next check reads the first error.
      ASSERT_FALSE(got.errors.empty()) << c.name;
      // Only the first error is compared, as further ones may follow it. The empty text of the
      // unclosed quote case is found in each string, so that case asks for some error and not for
      // its words.
      EXPECT_NE(std::string::npos, got.errors[0].find(c.error))
          << c.name << ": " << mapLines(got.errors);
   }
}

// Words outside braces are passed over. The first two texts hold no entity and still end up with a
// worldspawn, the default one; the third brings its own, all on one line, so line breaks are not
// needed between the parts.
TEST(InteriorMapResource, TextOutsideBracesAndEmptyFilesAreFine)
{
   for (const std::string& text : {std::string(""), std::string("stray words\n// only a comment\n"),
                                   std::string("junk { \"classname\" \"worldspawn\" } trailing")})
   {
      Loaded got = load(text);
      ASSERT_TRUE(got.res) << text << mapLines(got.errors);
      EXPECT_TRUE(got.errors.empty()) << text << mapLines(got.errors);
      ASSERT_TRUE(got.res->mWorldspawn) << text;
      EXPECT_TRUE(got.res->mBrushes.empty());
   }
}

TEST(InteriorMapResource, TheSampleHouseLoadsInBothTextureForms)
{
   TempDir folder;
   struct Form
   {
      const char* name;
      InteriorMapResource::TextureFormat format;
   };
   for (const Form& form : {Form{"axis", InteriorMapResource::AxisTexture},
                            Form{"quake", InteriorMapResource::QuakeTexture}})
   {
      // Each form gets its own folder, so the second run cannot read the file that the first one
      // wrote.
      const std::string out = folder.path() + "/" + form.name;
      // The script writes house.map into the folder, so the test needs python3 on the machine. The
      // quotes keep paths with spaces in one piece.
      commandOutput(std::string("python3 '") + THAUM_TOOLS + "/mapWriter.py' '" + out + "' " +
                    form.name);
      const std::vector<U8> bytes = readFileBytes(out + "/house.map");
      // Without this check a script that failed would look like an empty map, which loads without
      // errors.
      ASSERT_FALSE(bytes.empty()) << form.name;
      Loaded got = load(std::string(bytes.begin(), bytes.end()));
      ASSERT_TRUE(got.res) << form.name << mapLines(got.errors);
      EXPECT_TRUE(got.errors.empty()) << form.name << mapLines(got.errors);
      const InteriorMapResource& res = *got.res;
      EXPECT_EQ(form.format, res.mTextureFormat);
      ASSERT_EQ(4u, res.mEntities.size());
      EXPECT_EQ(res.mEntities[0].get(), res.mWorldspawn);
      // Eight walls, floor and roof pieces, then the door's portal, the
      // room's trigger and the table.
      ASSERT_EQ(11u, res.mBrushes.size());
      for (U32 i = 0; i < 11; ++i)
      {
         const InteriorMapResource::BrushType expected =
             i < 8 ? InteriorMapResource::StructuralBrush
                   : (i == 8 ? InteriorMapResource::PortalBrush
                             : (i == 9 ? InteriorMapResource::TriggerBrush
                                       : InteriorMapResource::DetailBrush));
         EXPECT_EQ(expected, res.mBrushes[i].type) << i;
         EXPECT_EQ(ConvexBrush::Good, res.mBrushes[i].brush->getStatus())
             << form.name << " brush " << i << ": " << res.mBrushes[i].brush->getDebugText();
      }
      std::vector<std::string> names(res.mMaterials.begin(), res.mMaterials.end());
      // The order counts, because a face stores its material as an index into this list.
      EXPECT_EQ((std::vector<std::string>{"stone", "roof", "null", "wood"}), names);
      // The floor brush spans the house.
      res.mBrushes[0].brush->calcBounds();
      // These bounds are what calcBounds has just worked out: 16 by 12 units and 1 thick, with the
      // top of the floor at z = 0.
      EXPECT_EQ(Point3F(-8, -6, -1), res.mBrushes[0].brush->mBounds.minExtents);
      EXPECT_EQ(Point3F(8, 6, 0), res.mBrushes[0].brush->mBounds.maxExtents);
   }
}

// Adds nothing to the fixture; a TEST_F suite is named after its class, so this gives these tests
// a name of their own.
class InteriorMapTextures : public DataRoot
{
};

TEST_F(InteriorMapTextures, TexturesAreLookedUpBesideTheFileAndOnlyAsDataFiles)
{
   // The file stays empty because the brushes are parsed from memory below. This test puts no
   // texture files beside it, so a returned path does not mean that a texture exists there.
   put("mymod/interiors/house.map", "");
   const char* paths[] = {"mymod"};
   // The mod path decides what a client may open; the rows below with server set to true also get
   // paths outside it.
   ResourceManager->setModPaths(1, paths);
   Loaded got = load(std::string("{\n") + kWorld + cube("Stone", "0 0 0 1 1") +
                     cube("walls/brick", "0 0 0 1 1") + cube("../../etc/x", "0 0 0 1 1") + "}\n");
   ASSERT_TRUE(got.res) << mapLines(got.errors);
   const InteriorMapResource& res = *got.res;
   ASSERT_EQ(3u, res.mMaterials.size()); // "Stone", "walls/brick", "" (refused)
   struct Case
   {
      S32 material;
      const char* mapPath;
      bool server;
      const char* expected; // null: not looked up
   };
   // A path is the map file's folder followed by the material's name, or the bare name when the
   // map path has no folder. With three materials, 3 is one past the end, and it is answered with
   // null just like -1.
   const Case cases[] = {
       {0, "mymod/interiors/house.map", false, "mymod/interiors/Stone"},
       {1, "mymod/interiors/house.map", false, "mymod/interiors/walls/brick"},
       {0, "other/house.map", false, nullptr}, // a client opens only below the mod paths
       {0, "other/house.map", true, "other/Stone"},
       {0, "house.map", true, "Stone"},
       {2, "mymod/interiors/house.map", true, nullptr}, // untextured
       {3, "mymod/interiors/house.map", true, nullptr},
       {-1, "mymod/interiors/house.map", true, nullptr},
   };
   for (const Case& c : cases)
   {
      const char* path = res.getTexturePath(c.material, c.mapPath, c.server);
      if (!c.expected)
         EXPECT_EQ(nullptr, path) << c.material << " " << c.mapPath;
      else
      {
         // Stops before a null path reaches the string comparison.
         ASSERT_NE(nullptr, path) << c.material << " " << c.mapPath;
         EXPECT_STREQ(c.expected, path);
      }
   }
}

// Compares the parser with a second implementation of the same rule in the writer script, for
// faces whose axes would be laborious to work out by hand.
TEST(InteriorMapResource, QuakeFormAxesMatchTheWriterReference)
{
   // Slanted faces, every row of the base axes, odd rotations and scales.
   const std::vector<std::string> cases = {
       "3 1 2 0 0 0 -1 2 5 37 0.5 3",    "1 0 7 0 0 8 0 1 8 45 1 1",
       "0 0 0 1 2 -3 2 -1 1 137 2 0.25", "5 5 0 4 5 0 4 5 1 -60 1 2",
       "0 -2 0 1 -3 1 0 -3 2 200 3 3",   "1 1 -4 0 1 -4 0 0 -5 15 1 4",
       "2 0 1 0 0 0 0 3 0 90 1 1",       "-1 4 2 -1 3 2 -2 3 3 330 0.75 1.5"};
   std::string arguments;
   std::string text = std::string("{\n") + kWorld;
   for (const std::string& c : cases)
   {
      // The quotes make each case a single argument of the script, although it contains spaces.
      arguments += " '" + c + "'";
      std::istringstream in(c);
      // Twelve words a case: three points of three numbers, then the rotation and the two scales.
      // The first case has the points (3, 1, 2), (0, 0, 0) and (-1, 2, 5), rotation 37 and scales
      // 0.5 and 3.
      std::vector<std::string> v(12);
      for (std::string& word : v)
         in >> word;
      // Each brush has this one face, which encloses no volume, but its texture axes are worked
      // out all the same. The offsets are written as 0 and are not compared.
      text += "{\n( " + v[0] + " " + v[1] + " " + v[2] + " ) ( " + v[3] + " " + v[4] + " " + v[5] +
              " ) ( " + v[6] + " " + v[7] + " " + v[8] + " ) q 0 0 " + v[9] + " " + v[10] + " " +
              v[11] + "\n}\n";
   }
   text += "}\n";
   const std::string reference = commandOutput(std::string("python3 '") + THAUM_TOOLS +
                                               "/mapWriter.py' --quake-axes" + arguments);
   Loaded got = load(text);
   ASSERT_TRUE(got.res) << mapLines(got.errors);
   // One brush for each case, in the same order, or the index below would pair a brush with the
   // wrong reference values.
   ASSERT_EQ(cases.size(), got.res->mBrushes.size());
   std::istringstream expected(reference);
   for (size_t i = 0; i < cases.size(); ++i)
   {
      const BrushTexInfo& info = got.res->mBrushes[i].brush->mTexInfos[0];
      // The script prints six numbers a case, U before V. k / 3 picks the axis and k % 3 its
      // component, so k = 4 is the y component of V.
      for (U32 k = 0; k < 6; ++k)
      {
         F32 value = 0;
         // Output that is short or not a number stops the test here and is shown, instead of being
         // compared as 0.
         ASSERT_TRUE(expected >> value) << "reference output: " << reference;
         EXPECT_NEAR(value, info.texGens[k / 3][k % 3], 1e-5f) << cases[i] << " component " << k;
      }
   }
}
