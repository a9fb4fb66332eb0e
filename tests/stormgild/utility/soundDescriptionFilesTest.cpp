// The four sound description file readers on small files written by hand.
#include "stormgild/utility/soundDescriptionFiles.h"

#include "../../fileTestSupport.h"

#include <gtest/gtest.h>

using namespace Thaumarchs;

namespace
{
// Gives each test its own folder, so that file names can be reused between tests.
class SoundFilesTest : public ::testing::Test
{
protected:
   // Returns the path so that the call can stand directly in a reader's argument list. Writing the
   // same name again replaces the file, which the loops rely on.
   std::string write(const std::string& name, const std::string& text)
   {
      std::string path = dir / name;
      writeFileText(path, text);
      return path;
   }
   // Uses EXPECT because ASSERT needs a function returning void. After a failed read the caller
   // still gets the list, and its own size check must stop it.
   std::vector<SoundDescription> descriptions(const std::string& body)
   {
      std::vector<SoundDescription> read;
      EXPECT_TRUE(readSoundDescriptions(write("d.xml", "<descriptions>" + body + "</descriptions>"),
                                        read));
      return read;
   }
   TempDir dir;
};

// The tables below fill this by position, so the order of the fields matters, above all for the
// three neighbouring bools: looping, streaming, is3D.
struct Settings
{
   F32 volume, reference, max;
   bool looping, streaming, is3D;
   S32 type;
};

// The last argument names the entry in a failure message, as the callers run this in loops.
void expectSettings(const Settings& expected, const Audio::Description& d, const std::string& what)
{
   EXPECT_FLOAT_EQ(expected.volume, d.mVolume) << what;
   EXPECT_FLOAT_EQ(expected.reference, d.mReferenceDistance) << what;
   EXPECT_FLOAT_EQ(expected.max, d.mMaxDistance) << what;
   EXPECT_EQ(expected.looping, d.mIsLooping) << what;
   EXPECT_EQ(expected.streaming, d.mIsStreaming) << what;
   EXPECT_EQ(expected.is3D, d.mIs3D) << what;
   EXPECT_EQ(expected.type, d.mType) << what;
}
} // namespace

TEST_F(SoundFilesTest, TheFileListPrefixesEveryPathWithItsDataPath)
{
   // A missing slash is added once: "sfx" and "sfx/" both give "sfx/". An empty or absent path
   // stays empty, since a lone slash would turn "d.xml" into "/d.xml".
   const struct
   {
      std::string data;
      std::string prefix;
   } cases[] = {{"<data path=\"sfx\"/>", "sfx/"},
                {"<data path=\"sfx/\"/>", "sfx/"},
                {"<data path=\"\"/>", ""},
                {"", ""}};
   for (const auto& c : cases)
   {
      // The data path applies wherever it stands; only the first list of a kind counts.
      std::string path = write("files.xml", "<files><descriptionfiles><file path=\"d.xml\"/>"
                                            "<file/><file path=\"e.xml\"/></descriptionfiles>" +
                                               c.data +
                                               "<definitionfiles><file path=\"u.xml\"/>"
                                               "</definitionfiles><definitionfiles><file "
                                               "path=\"late.xml\"/></definitionfiles></files>");
      SoundFileLists lists;
      ASSERT_TRUE(readSoundFileLists(path, lists)) << c.data;
      EXPECT_EQ(c.prefix, lists.dataPath);
      // The file element without a path is skipped, and the prefix reaches this list although the
      // data element comes after it.
      EXPECT_EQ((std::vector<std::string>{c.prefix + "d.xml", c.prefix + "e.xml"}),
                lists.descriptionFiles);
      // A kind of list that the file does not contain stays empty and does not make the read fail.
      EXPECT_TRUE(lists.actionFiles.empty());
      EXPECT_EQ(std::vector<std::string>{c.prefix + "u.xml"}, lists.definitionFiles);
   }
   SoundFileLists lists;
   // Refused are a wrong root element, tags that do not match and a file that does not exist.
   EXPECT_FALSE(readSoundFileLists(write("wrong.xml", "<soundfiles/>"), lists));
   EXPECT_FALSE(readSoundFileLists(write("broken.xml", "<files><data></files>"), lists));
   EXPECT_FALSE(readSoundFileLists(dir / "none.xml", lists));
}

TEST_F(SoundFilesTest, DescriptionsReadEachSettingByItsRule)
{
   // Each description tries another rule. In "odd", "TRUE" is not accepted for looping, and the
   // unknown audio type becomes 0. In "voice", the value "no" turns streaming off, and the second,
   // empty audio type leaves the first one's 2 standing. The element "other" is no description,
   // hence four results.
   std::vector<SoundDescription> read = descriptions(
       "<description name=\"bare\"/>"
       "<description name=\"full\"><volume value=\"0.5\"/><referencedistance value=\"5\"/>"
       "<maxdistance value=\"80\"/><loop value=\"true\"/><is3d value=\"true\"/>"
       "<stream value=\"true\"/><audiotype value=\"music\"/></description>"
       "<description name=\"odd\"><volume/><loop value=\"TRUE\"/><stream/>"
       "<audiotype value=\"noise\"/></description>"
       "<description name=\"voice\"><stream value=\"no\"/><audiotype value=\"voice\"/>"
       "<audiotype/></description>"
       "<other name=\"skipped\"/>");
   ASSERT_EQ(4u, read.size());
   // Rows stand in the order of the file, one for each description. The type is 3 where the file
   // names none.
   const Settings expected[] = {
       {0, 0, 0, false, false, false, 3}, // a description without volume is silent
       {0.5f, 5, 80, true, true, true, 4},
       {0, 0, 0, false, true, false, 0}, // an empty stream element streams
       {0, 0, 0, false, false, false, 2},
   };
   for (size_t i = 0; i < read.size(); ++i)
      expectSettings(expected[i], read[i].parameters, read[i].name);
   // The bare description is not simply zeroed: its cone settings keep their usual values although
   // volume and distances are 0.
   EXPECT_EQ(1.0f, read[0].parameters.mConeOutsideVolume);
   EXPECT_EQ(360, read[0].parameters.mConeInsideAngle);
   EXPECT_FALSE(readSoundDescriptions(write("x.xml", "<description name=\"a\"/>"), read));
   // A refused file leaves the list as it was, with the four entries of the earlier read.
   EXPECT_EQ(4u, read.size());
}

TEST_F(SoundFilesTest, ProfilesStartFromTheirDescriptionAndOverrideWhatTheyName)
{
   // Two descriptions share the name "fx" with different volumes, which shows which one a profile
   // gets.
   std::vector<SoundDescription> known =
       descriptions("<description name=\"fx\"><volume value=\"0.9\"/><maxdistance value=\"50\"/>"
                    "<is3d value=\"true\"/></description>"
                    "<description name=\"fx\"><volume value=\"0.1\"/></description>");
   std::string path = write(
       "units.xml",
       "<definitions><data path=\"sfx\"/>"
       "<unit name=\"knight\"><link type=\"attack\" action=\"swing\"/><link type=\"die\"/></unit>"
       "<unit name=\"archer\"/>"
       "<profile name=\"a\" file=\"a.wav\" description=\"fx\"><volume value=\"0.5\"/></profile>"
       "<profile name=\"b\" description=\"nothing\"><loop value=\"true\"/>"
       "<audiotype value=\"noise\"/></profile>"
       "<sound name=\"c\" file=\"c.ogg\"><audiotype value=\"ambient\"/><volume/></sound>"
       "</definitions>");
   // The known descriptions have to be read before this call, as the profiles look up their
   // starting values in them.
   SoundDefinitions result;
   ASSERT_TRUE(readSoundDefinitions(path, result, known));
   EXPECT_EQ("sfx/", result.dataPath);
   ASSERT_EQ(2u, result.units.size());
   EXPECT_EQ("knight", result.units[0].unitName);
   ASSERT_EQ(2u, result.units[0].links.size());
   EXPECT_EQ("swing", result.units[0].links[0].action);
   EXPECT_EQ("die", result.units[0].links[1].type);
   // A link without an action is kept, with an empty action, so the links still match the file one
   // for one.
   EXPECT_EQ("", result.units[0].links[1].action);
   // A unit without links is kept as well.
   EXPECT_TRUE(result.units[1].links.empty());

   ASSERT_EQ(3u, result.profiles.size()); // "sound" follows the first profile
   const struct
   {
      const char* name;
      const char* file;
      // Profile "a" takes distance 50 and 3D from "fx" and replaces just the volume, 0.9 by 0.5;
      // its reference distance is the description's 0. "b" names an unknown description and "c"
      // names none, so both start at volume 1 and distances 100. The volume element without a
      // value in "c" changes nothing. A profile without a file gets no prefix either, so "b" has
      // an empty path.
      Settings settings;
   } expected[] = {
       {"a", "sfx/a.wav", {0.5f, 0, 50, false, false, true, 3}}, // the first "fx"
       {"b", "", {1, 100, 100, true, false, false, 0}},           // fresh settings
       {"c", "sfx/c.ogg", {1, 100, 100, false, false, false, 1}},
   };
   for (size_t i = 0; i < 3; ++i)
   {
      EXPECT_EQ(expected[i].name, result.profiles[i].name);
      EXPECT_EQ(expected[i].file, result.profiles[i].file);
      expectSettings(expected[i].settings, result.profiles[i].parameters, expected[i].name);
   }
}

TEST_F(SoundFilesTest, ActionsListTheirProfilesInOrder)
{
   // The unit before the first action is ignored, but "move" after it is read as an action, much
   // as "sound" is read as a profile above.
   std::string path = write("actions.xml",
                            "<actions><data path=\"sfx\"/><unit name=\"ignored\"/>"
                            "<action name=\"swing\"><profile name=\"s1\" file=\"1.wav\"/>"
                            "<other/><profile name=\"s2\" file=\"2.wav\"/></action>"
                            "<move name=\"step\"><profile name=\"p\" file=\"p.wav\"/></move>"
                            "</actions>");
   SoundActions result;
   // No descriptions are passed, since none of these profiles names one.
   ASSERT_TRUE(readSoundActions(path, result, {}));
   ASSERT_EQ(2u, result.actions.size());
   EXPECT_EQ("swing", result.actions[0].name);
   ASSERT_EQ(2u, result.actions[0].profiles.size());
   // The element "other" between the two profiles takes up no place, so "s2" is at index 1.
   EXPECT_EQ("sfx/2.wav", result.actions[0].profiles[1].file);
   EXPECT_EQ("step", result.actions[1].name);
   // A definitions file is not taken for an actions file: the root element decides.
   EXPECT_FALSE(readSoundActions(write("no.xml", "<definitions/>"), result, {}));
}
