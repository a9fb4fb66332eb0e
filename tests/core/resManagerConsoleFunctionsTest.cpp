// The resource manager's script functions, called through the console.
#include "consoleCapture.h"
#include "scriptDataRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
// A resource that counts its living instances.
struct CountedResource : ResourceInstance
{
   // The count is shared by the whole program, so SetUp sets it back to 0 before each test.
   static inline int live = 0;
   CountedResource() { ++live; }
   ~CountedResource() override { --live; }
};

ResourceInstance* createCounted(Stream&)
{
   return new CountedResource;
}

class ResManagerScriptTest : public ScriptDataRoot
{
protected:
   void SetUp() override
   {
      // The base class has to run first, because mRoot is used right after it. Both directories
      // must exist, since setModPaths refuses names it cannot find.
      ScriptDataRoot::SetUp();
      CountedResource::live = 0;
      std::filesystem::create_directories(mRoot / "common");
      std::filesystem::create_directories(mRoot / "vexa");
   }
};
} // namespace

TEST_F(ResManagerScriptTest, SetModPathsSplitsTheTextAndGetModPathsAnswersIt)
{
   // The empty pieces around the semicolons are skipped without an error, leaving one path.
   Con::executef(2, "setModPaths", ";;common;");
   EXPECT_STREQ("common", Con::executef(1, "getModPaths"));

   ConsoleCapture capture;
   Con::executef(2, "setModPaths", "vexa;nowhere;common");
   EXPECT_STREQ("vexa;common", Con::executef(1, "getModPaths"));
   EXPECT_EQ(std::vector<std::string>{"setModPaths: invalid mod path directory name: 'nowhere'"},
             capture.errors());

   Con::executef(1, "setModPaths"); // no argument: refused by the console
   // Two directory arguments change nothing either: the paths have to come as one text joined with
   // semicolons.
   Con::executef(3, "setModPaths", "common", "vexa");
   EXPECT_STREQ("vexa;common", Con::executef(1, "getModPaths"));
}

TEST_F(ResManagerScriptTest, PurgeResourcesFreesOnlyUnlockedInstances)
{
   put("common/a.cnt", "a");
   put("common/b.cnt", "b");
   ResourceManager->registerExtension(".cnt", createCounted);
   Con::executef(2, "setModPaths", "common");
   // Each load leaves one lock on its entry, so both instances are held until unlock is called.
   ResourceObject* a = ResourceManager->load("common/a.cnt");
   ResourceObject* b = ResourceManager->load("common/b.cnt");
   ASSERT_TRUE(a && b);
   ASSERT_EQ(2, CountedResource::live);

   ResourceManager->unlock(a);
   Con::executef(1, "purgeResources");
   EXPECT_EQ(1, CountedResource::live);
   // Reading through a is still valid after the purge, because the purge freed the instance and
   // kept the entry.
   EXPECT_EQ(nullptr, a->mInstance);
   EXPECT_NE(nullptr, b->mInstance);
   EXPECT_EQ(a, ResourceManager->lookup("common/a.cnt")); // the confirmed entry stays
   // Gives back the lock that load took on b, so that the test leaves nothing locked.
   ResourceManager->unlock(b);
}

// Two archives can give the same full path: "vexa.zip" holding
// "rtz/data/a.txt" and "vexa/rtz/data.zip" holding "a.txt". The searches walk
// on from the entry after their last match and end.
TEST_F(ResManagerScriptTest, SearchesEndWhenTwoArchivesGiveTheSamePath)
{
   put("vexa.zip", buildZip({storedMember("rtz/data/a.txt", "outer")}));
   put("vexa/rtz/data.zip", buildZip({storedMember("a.txt", "inner")}));
   Con::executef(2, "setModPaths", "vexa");

   std::vector<std::string> found;
   // The limit of 10 turns a search that circles between the two equal paths into a failed
   // comparison instead of a hang.
   for (std::string name = Con::executef(2, "findFirstFile", "vexa/rtz/data/*.txt");
        !name.empty() && found.size() < 10;
        name = Con::executef(2, "findNextFile", "vexa/rtz/data/*.txt"))
      found.push_back(name);
   EXPECT_EQ((std::vector<std::string>{"vexa/rtz/data/a.txt", "vexa/rtz/data/a.txt"}), found);
   EXPECT_STREQ("2", Con::executef(2, "getFileCount", "vexa/rtz/data/*.txt"));
   // The second expression, "none", matches no path, so the count stays at the 2 found by the
   // first.
   EXPECT_STREQ("2", Con::executef(2, "getFileCountMultiExpr", "vexa/rtz/data/*.txt none"));
}
