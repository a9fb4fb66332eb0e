/*
 * These tests drive a settings manager through XML files written to a temporary folder. Loading
 * flattens nested elements into "group::leaf" keys and mirrors each value as a "$pref::" script
 * variable; saving goes the other way, filling a template file with what the scripts hold. The
 * calls are order-bound: defaults load first, overrides are added next, and the player's file
 * comes last, so that an override can put a default back. The template path for saving is set
 * separately from loading.
 */
#include "stormgild/utility/settingsManager.h"

#include "console/console.h"

#include "../../core/consoleCapture.h"
#include "../../fileTestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

using Thaumarchs::NetworkSettingsOverride;
using Thaumarchs::SettingsManager;
using Thaumarchs::SettingsOverride;

namespace
{
// Holds each shape the reader must tell apart: leaves in groups, a direct leaf, deeper nesting,
// both spellings of an empty element, and profiles with a repeated and a nameless setting. The
// four-space indentation matters, since the save test compares the written file with this text
// after a few replacements.
const char* const kDefaults = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- defaults -->
<settings>
    <video>
        <resolution>800 600</resolution>
        <fullscreen>true</fullscreen>
        <title>  spaced  </title>
        <empty></empty>
    </video>
    <player>
        <name/>
    </player>
    <matchserver>
        <ip>10.0.0.1</ip>
        <port>7000</port>
    </matchserver>
    <lightmanager>
        <lxusedrlhighdynamicrange>false</lxusedrlhighdynamicrange>
    </lightmanager>
    <overridenetsettings>true</overridenetsettings>
    <deep><a><b>x</b></a></deep>
    <profiles default="high">
        <profile name="high">
            <setting name="video::resolution">1920 1080</setting>
            <setting name="video::resolution">ignored</setting>
            <setting>no name</setting>
        </profile>
        <profile>unnamed</profile>
    </profiles>
</settings>
)";

class SettingsTest : public ::testing::Test
{
protected:
   // Runs before each test, so a test may overwrite the defaults file without disturbing the next
   // one.
   void SetUp() override
   {
      // As at start-up, where the phrase loader has switched condensing off.
      TiXmlBase::SetCondenseWhiteSpace(false);
      writeFileText(defaults(), kDefaults);
   }
   std::string defaults() const { return dir / "preferences_default.xml"; }
   // Nothing exists at this path until a test calls writeUser or saves to it.
   std::string user() const { return dir / "preferences.xml"; }
   // The inner text goes in unescaped, so it must be well-formed XML. An empty string gives a
   // valid file with no settings.
   void writeUser(const std::string& inner)
   {
      writeFileText(user(), "<settings>" + inner + "</settings>");
   }
   // Goes through the raw bytes so that a UTF-8 signature and the line ends take part in the
   // comparison.
   std::string readText(const std::string& path)
   {
      std::vector<U8> bytes = readFileBytes(path);
      return std::string(bytes.begin(), bytes.end());
   }

   TempDir dir;
   SettingsManager settings;
};
} // namespace

TEST_F(SettingsTest, KeysValuesAndScriptVariablesOfTheDefaults)
{
   settings.load(defaults());
   // The whole table is compared, so a surplus key fails as well. The profiles must therefore stay
   // out of it and are checked on their own below.
   const std::map<std::string, std::string> expected = {
      {"video::resolution", "800 600"},
      {"video::fullscreen", "1"},           // group leaves turn true/false into 1/0
      {"video::title", "  spaced  "},       // white space kept
      {"video::empty", ""},                 // an empty leaf stays empty
      {"player::name", ""},
      {"matchserver::ip", "10.0.0.1"},
      {"matchserver::port", "7000"},
      {"lightmanager::lxusedrlhighdynamicrange", "0"},
      {"overridenetsettings", "true"},      // direct leaves keep their text
      {"deep::a::b", "x"},
   };
   EXPECT_EQ(expected, settings.getTable());
   EXPECT_STREQ("1", Con::getVariable("$pref::video::fullscreen"));
   // Script variable names ignore case: this finds the variable of "video::resolution".
   EXPECT_STREQ("800 600", Con::getVariable("$Pref::Video::Resolution"));
   EXPECT_STREQ("true", Con::getVariable("$pref::overridenetsettings"));

   ASSERT_NE(nullptr, settings.getProfiles());
   EXPECT_EQ("high", settings.getProfiles()->defaultProfile);
   // The profile without a name is dropped. In "high" the first "video::resolution" wins over the
   // repeated one, and the setting without a name is left out.
   ASSERT_EQ(1u, settings.getProfiles()->profiles.size());
   EXPECT_EQ((std::map<std::string, std::string>{{"video::resolution", "1920 1080"}}),
             settings.getProfiles()->profiles.at("high"));
}

TEST_F(SettingsTest, LaterFilesWinAndMissingFilesChangeNothing)
{
   settings.load(defaults());
   // "extra" is unknown to the defaults: loading a file may add keys, which set may not.
   writeUser("<video><resolution>1024 768</resolution></video><extra>1</extra>");
   EXPECT_TRUE(settings.loadSettings(user()));
   EXPECT_EQ("1024 768", settings.get("video::resolution"));
   EXPECT_EQ("1", settings.get("extra"));
   EXPECT_STREQ("1", Con::getVariable("$pref::extra"));

   // Three ways to fail: no file, tags that do not match, and a root element other than
   // "settings". Each returns false and leaves the earlier values standing.
   EXPECT_FALSE(settings.loadSettings(dir / "absent.xml"));
   writeFileText(dir / "broken.xml", "<settings><video></settings>");
   EXPECT_FALSE(settings.loadSettings(dir / "broken.xml"));
   writeFileText(dir / "other.xml", "<preferences/>");
   EXPECT_FALSE(settings.loadSettings(dir / "other.xml"));
   EXPECT_EQ("1024 768", settings.get("video::resolution"));
}

TEST_F(SettingsTest, SetChangesOnlyKnownKeys)
{
   settings.load(defaults());
   settings.set("video::resolution", "640 480");
   EXPECT_EQ("640 480", settings.get("video::resolution"));
   EXPECT_STREQ("640 480", Con::getVariable("$pref::video::resolution"));
   settings.set("never::defined", "x");
   // An empty answer alone would not prove the key absent, because get also returns "" for an
   // empty leaf. Hence the look into the table.
   EXPECT_EQ("", settings.get("never::defined"));
   EXPECT_EQ(settings.getTable().end(), settings.getTable().find("never::defined"));
}

TEST_F(SettingsTest, TypedGettersFollowTheirRules)
{
   // As a bool, just "", "0" and the exact lower-case "false" are false, so "FALSE" and "no" are
   // true. Numbers are read from the front of the text: "1.5e2" is 1 as an integer, which stops at
   // the point, but 150 as a float. An integer too large is held at S32_MAX.
   struct Case
   {
      const char* value;
      bool asBool;
      S32 asInt;
      F32 asFloat;
   } cases[] = {
      {"false", false, 0, 0.0f}, {"FALSE", true, 0, 0.0f}, {"0", false, 0, 0.0f},
      {"", false, 0, 0.0f},      {"no", true, 0, 0.0f},    {"2", true, 2, 2.0f},
      {" -12abc", true, -12, 0.0f}, {"1.5e2", true, 1, 150.0f}, {"99999999999", true, S32_MAX, 1e11f},
   };
   for (const Case& c : cases)
   {
      // The value sits in a direct leaf on purpose: in a group, "false" would already have become
      // "0" before the getter saw it.
      writeUser(std::string("<v>") + c.value + "</v>");
      settings.load(user());
      EXPECT_EQ(c.asBool, settings.getBool("v")) << c.value;
      EXPECT_EQ(c.asInt, settings.getInt("v")) << c.value;
      EXPECT_FLOAT_EQ(c.asFloat, settings.getFloat("v")) << c.value;
   }
   EXPECT_FALSE(settings.getBool("missing"));
}

TEST_F(SettingsTest, SaveWritesTheTemplateWithTheScriptsValues)
{
   // Needed besides load, which does not remember its file as the template for saving.
   settings.setDefaultsPath(defaults());
   settings.load(defaults());
   // This key is loaded but has no place in the template, so the saved file must not contain it.
   writeUser("<only><here>1</here></only>");
   settings.loadSettings(user());
   // Changed behind the manager's back, as a script would do it. Saving collects these values and
   // also brings the manager's own table up to date.
   Con::setVariable("$pref::video::resolution", "1280 720");
   Con::setVariable("$pref::player::name", "Ayla");
   ASSERT_TRUE(settings.save(user()));
   EXPECT_EQ("1280 720", settings.get("video::resolution"));

   std::string expected = kDefaults;
   // Replaces the first match only. The assertion inside leaves just the lambda, not the test, but
   // still marks the test as failed.
   auto replace = [&](const std::string& from, const std::string& to) {
      size_t at = expected.find(from);
      ASSERT_NE(std::string::npos, at) << from;
      expected.replace(at, from.size(), to);
   };
   replace("<resolution>800 600</resolution>", "<resolution>1280 720</resolution>");
   // The file gets the table's value, not the template's text: a group leaf loaded as "true" is
   // written as "1", while the direct leaf "overridenetsettings" stays "true".
   replace("<fullscreen>true</fullscreen>", "<fullscreen>1</fullscreen>");
   replace("<empty></empty>", "<empty />");
   replace("<name/>", "<name>Ayla</name>");
   replace("<lxusedrlhighdynamicrange>false<", "<lxusedrlhighdynamicrange>0<");
   replace("<deep><a><b>x</b></a></deep>",
           "<deep>\n        <a>\n            <b>x</b>\n        </a>\n    </deep>");
   replace("encoding=\"UTF-8\"?>", "encoding=\"UTF-8\" ?>"); // TinyXML's printer
   EXPECT_EQ(expected, readText(user()));
   EXPECT_EQ(std::string::npos, readText(user()).find("only"));
}

TEST_F(SettingsTest, SaveKeepsTheTemplatesUtf8Signature)
{
   // The hex escape ends at "<", which is no hex digit. The text has no line breaks, so the
   // indentation expected below comes from the printer.
   writeFileText(defaults(), "\xEF\xBB\xBF<settings><a>1</a></settings>");
   settings.setDefaultsPath(defaults());
   settings.load(defaults());
   ASSERT_TRUE(settings.save(user()));
   EXPECT_EQ("\xEF\xBB\xBF<settings>\n    <a>1</a>\n</settings>\n", readText(user()));
}

TEST_F(SettingsTest, FailedSavesAreReportedAndLeaveTheOldFile)
{
   settings.load(defaults());
   ConsoleCapture console;
   EXPECT_FALSE(settings.save(user())); // no template path set
   ASSERT_EQ(1u, console.errors().size());

   // The captured errors add up, so the next failure is entry 1.
   settings.setDefaultsPath(defaults());
   EXPECT_FALSE(settings.save(dir / "missing-folder/preferences.xml"));
   ASSERT_EQ(2u, console.errors().size());
   // rfind with position 0 gives 0 only if the message begins with this text.
   EXPECT_EQ(0u, console.errors()[1].rfind("SettingsManager: cannot write ", 0));

   // Saving writes to the path plus ".tmp" first. A folder of that name blocks it, and the old
   // file must keep its exact text.
   writeUser("<kept/>");
   ::mkdir((user() + ".tmp").c_str(), 0700); // the temporary cannot be made
   EXPECT_FALSE(settings.save(user()));
   EXPECT_EQ("<settings><kept/></settings>", readText(user()));
}

TEST_F(SettingsTest, OverridesRestoreTheDefaultsUnlessTheirConditionHolds)
{
   // The condition is read by the same rule as getBool: a missing key, "false" and "0" restore the
   // default address, while "true" and even "no" let the player's address stand.
   struct Case
   {
      const char* condition;
      const char* expectedIp;
   } cases[] = {
      {"", "10.0.0.1"}, {"<overridenetsettings>false</overridenetsettings>", "10.0.0.1"},
      {"<overridenetsettings>0</overridenetsettings>", "10.0.0.1"},
      {"<overridenetsettings>true</overridenetsettings>", "192.168.0.9"},
      {"<overridenetsettings>no</overridenetsettings>", "192.168.0.9"},
   };
   for (const Case& c : cases)
   {
      // Replaces the usual defaults, whose "overridenetsettings" is "true", so that the condition
      // comes from the player's file alone.
      writeFileText(defaults(), "<settings><matchserver><ip>10.0.0.1</ip></matchserver>"
                                "<lightmanager><lxusedrlhighdynamicrange>true"
                                "</lxusedrlhighdynamicrange></lightmanager></settings>");
      // A new manager for each case, so overrides do not pile up over the loop.
      SettingsManager manager;
      manager.load(defaults());
      auto lighting = std::make_shared<SettingsOverride>();
      lighting->addSetting("lightmanager::lxusedrlhighdynamicrange");
      // Added while the table still holds the defaults, before the player's file changes the
      // values that are to be restored.
      manager.addOverride(std::make_shared<NetworkSettingsOverride>());
      manager.addOverride(lighting);
      writeUser(std::string("<matchserver><ip>192.168.0.9</ip><port>1</port></matchserver>"
                            "<lightmanager><lxusedrlhighdynamicrange>false"
                            "</lxusedrlhighdynamicrange></lightmanager>") +
                c.condition);
      ASSERT_TRUE(manager.loadAndApply(user()));
      EXPECT_EQ(c.expectedIp, manager.get("matchserver::ip")) << c.condition;
      EXPECT_STREQ(c.expectedIp, Con::getVariable("$pref::matchserver::ip")) << c.condition;
      // The general override has no condition, so the default "true", stored as "1", returns in
      // each case.
      EXPECT_EQ("1", manager.get("lightmanager::lxusedrlhighdynamicrange")) << c.condition;
      // A protected key the defaults lack was captured empty.
      std::string port = std::string(c.expectedIp) == "10.0.0.1" ? "" : "1";
      EXPECT_EQ(port, manager.get("matchserver::port")) << c.condition;
   }
}

TEST_F(SettingsTest, ReloadReadsTheUserFileAndAppliesTheOverrides)
{
   writeFileText(defaults(), "<settings><matchserver><ip>10.0.0.1</ip></matchserver></settings>");
   settings.load(defaults());
   settings.addOverride(std::make_shared<NetworkSettingsOverride>());
   writeUser("<matchserver><ip>192.168.0.9</ip></matchserver><other>2</other>");
   settings.setUserPath(user());
   settings.reload();
   // Nothing sets the condition key here, so the protected address falls back, while the
   // unprotected "other" passes through.
   EXPECT_EQ("10.0.0.1", settings.get("matchserver::ip"));
   EXPECT_EQ("2", settings.get("other"));

   settings.setUserPath(dir / "absent.xml");
   settings.reload();
   // Unlike a failed loadSettings, a reload without a file empties the table, and the override
   // does not put its address back.
   EXPECT_TRUE(settings.getTable().empty());
}

TEST(SettingsOverrideTest, KeysAreKeptOnceInTheirOrder)
{
   SettingsOverride general;
   general.addSetting("b");
   general.addSetting("a");
   general.addSetting("b");
   // The second "b" is ignored and the first keeps its place ahead of "a".
   ASSERT_EQ(2u, general.getCaptured().size());
   EXPECT_EQ("b", general.getCaptured()[0].first);
   EXPECT_EQ("a", general.getCaptured()[1].first);
   NetworkSettingsOverride network;
   EXPECT_EQ("overridenetsettings", network.getConditionKey());
   // The network override brings its keys with it. Count, first and last key pin down the list and
   // its order.
   ASSERT_EQ(10u, network.getCaptured().size());
   EXPECT_EQ("chatserver::ip", network.getCaptured().front().first);
   EXPECT_EQ("updateserver::port", network.getCaptured().back().first);
}
