// The configuration TOC's slots by name: stores into the first free slot of
// a new file, names cut to fit their record, a full TOC refused, lookups
// that ignore case after the file is opened again.
#include "atlasTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The chunk comes from the TOC's own constructChunk(), and the cast is unchecked, so it relies on
// a configuration TOC building AtlasConfigChunk objects. The caller owns the result until
// addConfig() accepts it.
AtlasConfigChunk* newConfig(AtlasResourceConfigTOC& toc)
{
   return static_cast<AtlasConfigChunk*>(toc.constructChunk());
}

TEST(AtlasConfigTOC, ConfigsGoToFreeSlotsAndAreFoundByNameIgnoringCase)
{
   // Declared before both AtlasFile objects, so it is destroyed after them and the folder outlasts
   // every use of the file in it.
   TempDir folder;
   const std::string path = folder.path() + "/config.atlas";
   {
      AtlasFile file;
      auto* toc = new AtlasResourceConfigTOC;
      toc->initialize(2);
      EXPECT_EQ(2u, toc->getStubCount());
      // A configuration slot has no place in a quadtree, so its level is -1 rather than a tree
      // level.
      EXPECT_EQ(-1, toc->getStub(1u)->mLevel);
      file.addTOC(toc);
      ASSERT_TRUE(file.createNew(path.c_str()));
      file.startLoaderThreads();
      EXPECT_TRUE(toc->addConfig("schema", newConfig(*toc)));
      // The 200 characters are cut to 127. This name also takes the second and last slot, which is
      // what makes the next store fail.
      const std::string longName(200, 'n');
      EXPECT_TRUE(toc->addConfig(longName.c_str(), newConfig(*toc)));
      EXPECT_EQ(std::string(127, 'n'), toc->getStub(1u)->mName);
      AtlasConfigChunk* refused = newConfig(*toc);
      ConsoleCapture capture;
      EXPECT_FALSE(toc->addConfig("third", refused));
      ASSERT_EQ(1u, capture.errors().size());
      EXPECT_EQ("AtlasResourceConfigTOC::addConfig - could not add config due to full TOC!",
                capture.errors()[0]);
      delete refused; // the caller kept it
      // The chunks are written by the loader threads, so the writes have to finish before the
      // block closes the file and the same path is opened again.
      file.waitForPendingWrites();
   }
   AtlasFile file;
   ASSERT_TRUE(file.open(path.c_str()));
   auto* toc = file.findTOC<AtlasResourceConfigTOC>();
   ASSERT_NE(nullptr, toc);
   AtlasConfigChunk* chunk = nullptr;
   // The name was stored as "schema", so this lookup succeeds only if case is ignored both in the
   // file's record and in the request.
   EXPECT_TRUE(toc->getConfig("SCHEMA", chunk));
   EXPECT_NE(nullptr, chunk);
   EXPECT_TRUE(toc->mAllConfigsLoaded);
   ConsoleCapture capture;
   EXPECT_FALSE(toc->getConfig("terrain", chunk));
   ASSERT_EQ(1u, capture.warnings().size());
   EXPECT_EQ("AtlasResourceConfigTOC::getConfig - no config chunk named 'terrain' found!",
             capture.warnings()[0]);
}

TEST(AtlasConfigTOC, AConfigurationOverTheEntryCapIsRefusedNamingTheFile)
{
   AtlasFile file;
   const std::string path = atlasFixtures() / "config1025.atlas";
   ASSERT_TRUE(file.open(path.c_str()));
   auto* toc = file.findTOC<AtlasResourceConfigTOC>();
   AtlasConfigChunk* chunk = nullptr;
   ConsoleCapture capture;
   EXPECT_FALSE(toc->getConfig("schema", chunk));
   const std::vector<std::string> errors = capture.errors();
   // errors.back() below needs at least one entry. The last error is the TOC's own summary;
   // reasons reported before it are not compared here.
   ASSERT_FALSE(errors.empty());
   EXPECT_EQ("AtlasResourceTOC<StubType>::immediateLoad - '" + path +
                 "': the Config chunk 'schema' (slot 0) cannot be used; it is not read again.",
             errors.back());
   // The largest configuration held loads.
   AtlasFile largest;
   // With 1025 entries refused above and 1024 accepted here, the two fixtures pin the cap from
   // both sides.
   ASSERT_TRUE(largest.open((atlasFixtures() / "config1024.atlas").c_str()));
   ASSERT_TRUE(largest.findTOC<AtlasResourceConfigTOC>()->getConfig("schema", chunk));
   EXPECT_EQ(1024u, chunk->getEntryCount());
}

TEST(AtlasConfigTOC, AllEmptySlotsFindNothing)
{
   // This TOC is never added to an AtlasFile, so the lookup has to get through three empty slots
   // without needing a file to read from. It gives one warning for the miss, not one per slot.
   AtlasResourceConfigTOC toc;
   toc.initialize(3);
   AtlasConfigChunk* chunk = nullptr;
   ConsoleCapture capture;
   EXPECT_FALSE(toc.getConfig("schema", chunk));
   EXPECT_EQ(1u, capture.warnings().size());
}
} // namespace
