// The resource manager over a temporary data root: mod paths and scans, files
// on disk and in archives made by the `zip` tool, precedence, loading once,
// locks and purges, CRCs, the missing-file log, writing, and damaged archives.
#include "core/resManager.h"

#include "consoleCapture.h"
#include "core/fileStream.h"
#include "core/patterns.h"
#include "resTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// A loaded test resource: the file's bytes. Counts live instances.
struct TextResource : ResourceInstance
{
   // Shared by all tests; SetUp resets it, and the tests read it to see when the manager really
   // deletes an instance.
   static inline int live = 0;
   std::string text;
   TextResource() { ++live; }
   ~TextResource() override { --live; }
};

// The create function for most extensions here. It copies the whole stream into the resource, so
// the text can be compared after the stream is gone.
ResourceInstance* createText(Stream& stream)
{
   auto* resource = new TextResource;
   resource->text.resize(stream.getStreamSize());
   U32 size = U32(resource->text.size());
   // An empty file skips the read and still gives a valid resource with empty text.
   if (size > 0 && !stream.readBytes(size, resource->text.data()))
   {
      // A failed read must delete the half-made resource, or the live count would stay one too
      // high; the null result tells the manager that the load failed.
      delete resource;
      return nullptr;
   }
   return resource;
}

// Stands for a create function that fails without reading anything; SetUp ties it to ".bad".
ResourceInstance* createNothing(Stream&)
{
   return nullptr;
}

// A resource that holds another one while it lives, as a shape holds its
// textures: the file names the resource to hold.
struct HolderResource : ResourceInstance
{
   // The handle gives its lock back when the holder is destroyed, so deleting a holder can leave
   // the held resource unlocked.
   Resource<TextResource> held;
};

ResourceInstance* createHolder(Stream& stream)
{
   char path[256];
   // The file holds a length byte and then that many characters. A length byte reaches 255 at
   // most, so 256 chars leave room for the terminator.
   stream.readString(path);
   auto* holder = new HolderResource;
   // load returns the entry already locked, and the handle takes over that lock instead of adding
   // a second one.
   holder->held = ResourceManager->load(path);
   return holder;
}

// The engine's CRC (no inversions) from zlib's standard one, which inverts
// before and after: engine(initial) = ~zlib(~initial).
U32 engineCrc(const std::string& bytes, U32 initial = U32_MAX)
{
   // With the default initial value U32_MAX, ~initial is 0, which is zlib's usual starting value;
   // the outer ~ then undoes zlib's final inversion.
   return ~U32(crc32(~initial, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

// Repetitive text long enough that `zip` deflates it.
std::string longText(const char* word, U32 repeats = 400)
{
   // Each line differs by its number alone, as in "deflated 0", "deflated 1", so the text
   // compresses well and a misplaced piece still shows in a comparison.
   std::string text;
   for (U32 i = 0; i < repeats; ++i)
      text += std::string(word) + " " + std::to_string(i) + "\n";
   return text;
}

// Gives each test a data root of its own with the create functions registered. A test puts its
// files first and then calls setModPaths, because files are found by the scan that this call runs.
class ResManagerTest : public DataRoot
{
protected:
   void SetUp() override
   {
      DataRoot::SetUp();
      TextResource::live = 0;
      // rm is a plain copy of the pointer, so a test that destroys and recreates the manager must
      // not use rm afterwards.
      rm = ResourceManager;
      for (const char* ext : {".txt", ".png", ".ter", ".dif", ".dts", ".cs"})
         rm->registerExtension(ext, createText);
      rm->registerExtension(".bad", createNothing);
      rm->registerExtension(".hold", createHolder);
   }

   // Returns whether the path text changed, or true for an empty list. Setting the same paths
   // again therefore gives false, although the scan was accepted.
   bool setModPaths(std::initializer_list<const char*> paths)
   {
      std::vector<const char*> list(paths);
      // The old text is copied into a string, so the comparison does not depend on a pointer the
      // manager may reuse.
      std::string before = rm->getModPaths();
      rm->setModPaths(U32(list.size()), list.data());
      return before != rm->getModPaths() || list.size() == 0;
   }

   // The whole content of a resource read through its stream, or "<none>".
   std::string readAll(const char* path)
   {
      Stream* stream = rm->openStreamByPath(path);
      if (!stream)
         return "<none>";
      std::string bytes(stream->getStreamSize(), '\0');
      bool read = bytes.empty() || stream->readBytes(U32(bytes.size()), bytes.data());
      rm->closeStream(stream);
      return read ? bytes : "<unreadable>";
   }

   // A missing entry, an entry without an instance and an instance of another type all give "<not
   // loaded>", so callers can compare the result without checking for null.
   std::string loadedText(ResourceObject* entry)
   {
      auto* text = entry ? dynamic_cast<TextResource*>(entry->mInstance) : nullptr;
      return text ? text->text : "<not loaded>";
   }

   ResManager* rm = nullptr;
};
} // namespace

// --- mod paths and look-up ---------------------------------------------------------------

TEST_F(ResManagerTest, FindsFilesThroughBothModPaths)
{
   put("common/scripts/a.cs", "common script");
   put("vexa/data/b.txt", "vexa text");
   put("other/c.txt", "outside the mod paths");
   setModPaths({"common", "vexa"});
   EXPECT_STREQ("common;vexa", rm->getModPaths());
   EXPECT_EQ("common script", readAll("common/scripts/a.cs"));
   EXPECT_EQ("vexa text", readAll("vexa/data/b.txt"));
   // The file exists on disk, but "other" is not a mod path, so it was not scanned.
   EXPECT_EQ(nullptr, rm->lookup("other/c.txt"));
   // Letter case and '\' do not matter, as on the data root's own system.
   EXPECT_EQ(rm->lookup("vexa/data/b.txt"), rm->lookup("VEXA\\Data\\B.TXT"));
   EXPECT_EQ(9u, rm->getSize("vexa/data/b.txt"));
   EXPECT_STREQ("vexa/data", rm->getPath("vexa/data/b.txt"));
   EXPECT_STREQ("vexa/data/b.txt", rm->lookup("vexa/data/b.txt")->getFullPath());
   Platform::FileTime modified = 0;
   EXPECT_TRUE(rm->lookup("vexa/data/b.txt")->getFileTimes(nullptr, &modified));
   EXPECT_NE(0u, modified);
}

TEST_F(ResManagerTest, ModPathTextSkipsEmptyPiecesAndRejectsUnknownPaths)
{
   put("common/a.txt", "a");
   ConsoleCapture console;
   ResourceScript::setModPaths(";;common;");
   EXPECT_STREQ("common", ResourceScript::getModPaths());
   EXPECT_TRUE(console.errors().empty());
   // One call can be partly accepted: the valid name is kept, and each refused name gets its own
   // error, in the order of the text.
   ResourceScript::setModPaths("common;nowhere;../common");
   EXPECT_STREQ("common", ResourceScript::getModPaths());
   const char* invalid = "setModPaths: invalid mod path directory name: ";
   EXPECT_EQ((std::vector<std::string>{std::string(invalid) + "'nowhere'",
                                       std::string(invalid) + "'../common'"}),
             console.errors());
}

// A call that accepts no path changes nothing: the files stay readable.
TEST_F(ResManagerTest, ModPathsWithoutAnyValidPathKeepTheOldState)
{
   put("common/a.txt", "still here");
   setModPaths({"common"});
   ConsoleCapture console;
   setModPaths({"nowhere"});
   EXPECT_STREQ("common", rm->getModPaths());
   EXPECT_EQ("still here", readAll("common/a.txt"));
   EXPECT_EQ(1u, console.errors().size());
}

// Added paths are scanned behind the current ones; those are not scanned
// again, so a file that appeared there since stays unknown and a loaded entry
// keeps its state. Known, repeated and invalid paths add nothing.
TEST_F(ResManagerTest, AddedModPathsAreScannedWithoutARescanOfTheCurrentOnes)
{
   put("common/a.txt", "a");
   put("vexa/b.txt", "b");
   ASSERT_STREQ("", rm->getModPaths());
   // Starting from an empty list, addModPaths does the work of a first setModPaths.
   const char* first[] = {"common", "vexa"};
   rm->addModPaths(2, first);
   EXPECT_STREQ("common;vexa", rm->getModPaths());
   ResourceObject* loaded = rm->load("vexa/b.txt");
   ASSERT_NE(nullptr, loaded);
   // This file is a probe: a lookup could find it later only if "common" were scanned again.
   put("common/late.txt", "written after the scan");
   put("mod/m.txt", "mod");
   put("extra/e.txt", "extra");

   ConsoleCapture console;
   // Only the first "mod" brings something new: "vexa" and "common" are already known, the second
   // "mod" is a repeat, and "nowhere" does not exist.
   std::vector<const char*> paths = {"vexa", "mod", "nowhere", "mod", "common"};
   rm->addModPaths(U32(paths.size()), paths.data());
   EXPECT_STREQ("common;vexa;mod", rm->getModPaths());
   EXPECT_EQ("mod", readAll("mod/m.txt"));
   EXPECT_EQ("a", readAll("common/a.txt"));
   EXPECT_EQ(nullptr, rm->lookup("common/late.txt"));
   EXPECT_EQ(loaded, rm->lookup("vexa/b.txt"));
   EXPECT_EQ(U32(ResourceObject::OnDisk), loaded->mFlags & ResourceObject::OnDisk);
   EXPECT_EQ((std::vector<std::string>{"setModPaths: invalid mod path directory name: 'nowhere'"}),
             console.errors());

   // A text without any valid piece leaves the list as it is, just as an empty addition would.
   ResourceScript::addModPaths(";nowhere;");
   EXPECT_STREQ("common;vexa;mod", rm->getModPaths());
   ResourceScript::addModPaths(";;extra;mod");
   EXPECT_STREQ("common;vexa;mod;extra", rm->getModPaths());
   EXPECT_EQ("extra", readAll("extra/e.txt"));
   rm->unlock(loaded);
}

TEST_F(ResManagerTest, ExcludedDirectoriesAreNotScanned)
{
   put("vexa/.svn/entries.txt", "svn");
   put("vexa/CVS/Root.txt", "cvs");
   put("vexa/kept/x.txt", "kept");
   setModPaths({"vexa"});
   // The files are really there, so a null result shows that the scan did not enter their
   // directories, although the directory above was scanned.
   EXPECT_EQ(nullptr, rm->lookup("vexa/.svn/entries.txt"));
   EXPECT_EQ(nullptr, rm->lookup("vexa/CVS/Root.txt"));
   EXPECT_EQ("kept", readAll("vexa/kept/x.txt"));
}

// A directory left out by a later call loses the entries that hold nothing;
// a loaded one stays, unconfirmed, until it is purged after its last unlock.
TEST_F(ResManagerTest, DroppedModPathFreesItsEntriesOnceUnloaded)
{
   put("common/a.txt", "a");
   put("vexa/b.txt", "b");
   put("vexa/c.txt", "c");
   setModPaths({"common", "vexa"});
   // The lock from load is what carries this entry through the next setModPaths; b.txt has no
   // instance and goes at once.
   ResourceObject* loaded = rm->load("vexa/c.txt");
   ASSERT_NE(nullptr, loaded);
   setModPaths({"common"});
   EXPECT_EQ(nullptr, rm->lookup("vexa/b.txt"));
   EXPECT_EQ(loaded, rm->lookup("vexa/c.txt"));
   // The comparison covers the whole flag word, so the OnDisk bit must be gone as well.
   EXPECT_EQ(U32(ResourceObject::Unconfirmed), loaded->mFlags);
   rm->unlock(loaded);
   // The purge has to come after the unlock. It then removes the instance and, as no scan confirms
   // the entry any more, the entry too.
   rm->purge();
   EXPECT_EQ(nullptr, rm->lookup("vexa/c.txt"));
   EXPECT_EQ(0, TextResource::live);
   EXPECT_EQ("a", readAll("common/a.txt"));
}

// --- archives --------------------------------------------------------------------------------

// Archives made by `zip`: deflated with directory records (and no directory
// "vexa" beside it), stored with -0, and one with a member comment inside a
// mod directory; each member is served with its bytes.
TEST_F(ResManagerTest, ServesMembersOfZipToolArchives)
{
   // The long text gives `zip` something to shrink, which the size comparison further down depends
   // on.
   const std::string big = longText("deflated");
   const std::string stored = longText("stored", 50);
   put("stage/data/big.txt", big);
   put("stage/data/ui/small.txt", "small");
   put("stage/data/empty.txt", "");
   put("stage/notes/stored.txt", stored);
   put("stage/comment/c.txt", "commented");
   put("common/packs/inner.txt", "beside the archive");
   // `zip` runs inside "stage", so the member names begin with "data/". The archive's own name
   // supplies the first part: "vexa.zip" and "data/big.txt" make "vexa/data/big.txt".
   ASSERT_TRUE(zip("-r ../vexa.zip data", "stage"));
   ASSERT_TRUE(zip("-0 -r ../common.zip notes", "stage"));
   // The archive "common/packs.zip" and the directory "common/packs" share one prefix, so their
   // files must appear side by side.
   ASSERT_TRUE(zip("-c ../common/packs.zip comment/c.txt", "stage", "member comment\\n"));
   // With the source files gone, the bytes read below can come from the archives alone.
   std::filesystem::remove_all(mRoot / "stage");
   setModPaths({"common", "vexa"});
   EXPECT_STREQ("common;vexa", rm->getModPaths());

   EXPECT_EQ(big, readAll("vexa/data/big.txt"));
   EXPECT_EQ("small", readAll("vexa/data/ui/small.txt"));
   EXPECT_EQ("", readAll("vexa/data/empty.txt"));
   EXPECT_EQ(stored, readAll("common/notes/stored.txt"));
   EXPECT_EQ("commented", readAll("common/packs/comment/c.txt"));
   EXPECT_EQ("beside the archive", readAll("common/packs/inner.txt"));
   // Directory records name no file.
   EXPECT_EQ(nullptr, rm->lookup("vexa/data/"));
   EXPECT_EQ(nullptr, rm->lookup("vexa/data"));

   ResourceObject* deflated = rm->lookup("vexa/data/big.txt");
   ResourceObject* storedEntry = rm->lookup("common/notes/stored.txt");
   ASSERT_TRUE(deflated && storedEntry);
   EXPECT_EQ(U32(ResourceObject::ZipMember), deflated->mFlags);
   // The sizes tell the two storage methods apart: the deflated member takes less room in the
   // archive than its contents, the stored one exactly as much.
   EXPECT_LT(deflated->mCompressedSize, deflated->mFileSize);
   EXPECT_EQ(storedEntry->mCompressedSize, storedEntry->mFileSize);
   EXPECT_STREQ("vexa.zip", deflated->mZipName);
   // An archive directly in the data root has no directory part, which is kept as null; the nested
   // one below has "common".
   EXPECT_EQ(nullptr, deflated->mZipPath);
   ResourceObject* nested = rm->lookup("common/packs/comment/c.txt");
   ASSERT_NE(nullptr, nested);
   EXPECT_STREQ("common", nested->mZipPath);
   EXPECT_STREQ("packs.zip", nested->mZipName);
}

// A comment on the archive as a whole makes it unusable, whereas the comment on a single member in
// the test above does no harm.
TEST_F(ResManagerTest, ArchiveWithAnArchiveCommentIsNotRead)
{
   put("stage/data/a.txt", "a");
   put("common/keep.txt", "keep");
   ASSERT_TRUE(zip("-z vexa.zip stage/data/a.txt", ".", "an archive comment\\n"));
   ASSERT_TRUE(zip("-z common/pack.zip stage/data/a.txt", ".", "another\\n"));
   ConsoleCapture console;
   setModPaths({"common", "vexa"});
   // "vexa" exists only as an archive, so once that is refused the mod path is refused with it;
   // "common" is also a directory and stays.
   EXPECT_STREQ("common", rm->getModPaths());
   EXPECT_EQ(nullptr, rm->lookup("vexa/stage/data/a.txt"));
   EXPECT_EQ(nullptr, rm->lookup("common/pack/stage/data/a.txt"));
   EXPECT_EQ("keep", readAll("common/keep.txt"));
   const auto errors = console.errors();
   const char* expected = "Error opening zip (common/pack.zip), need to handle this better...";
   // The error is searched for in the list because the refused "vexa" archive may report errors of
   // its own.
   EXPECT_NE(errors.end(), std::find(errors.begin(), errors.end(), expected));
}

// A loose file takes over an archive member of the same name; members without
// a loose twin still come from the archive, also from archives in a mod
// directory, whichever order the scan meets them in.
TEST_F(ResManagerTest, LooseFilesWinOverArchiveMembers)
{
   put("stage/data/a.png", "from vexa.zip");
   put("stage/data/only.png", "only in vexa.zip");
   ASSERT_TRUE(zip("-r ../vexa.zip data", "stage"));
   put("vexa/pack/x.txt", "loose in pack");
   ASSERT_TRUE(zip("../vexa/pack.zip data/a.png data/only.png", "stage"));
   // The renamed file keeps its old bytes, so the member data/x.txt added to pack.zip also reads
   // "from vexa.zip".
   std::filesystem::rename(mRoot / "stage/data/a.png", mRoot / "stage/data/x.txt");
   ASSERT_TRUE(zip("../vexa/pack.zip data/x.txt", "stage"));
   put("vexa/data/a.png", "from disk");
   // Lies at exactly the path that the member data/only.png of pack.zip maps to, so the two
   // compete for one name.
   put("vexa/pack/data/only.png", "loose twin of a pack member");
   setModPaths({"vexa"});
   for (int pass = 0; pass < 2; ++pass) // a rescan keeps the same answers
   {
      EXPECT_EQ("from disk", readAll("vexa/data/a.png"));
      EXPECT_EQ(U32(ResourceObject::OnDisk), rm->lookup("vexa/data/a.png")->mFlags);
      EXPECT_EQ("only in vexa.zip", readAll("vexa/data/only.png"));
      // This comes from pack.zip in spite of the text: the same staged file was packed into both
      // archives.
      EXPECT_EQ("from vexa.zip", readAll("vexa/pack/data/a.png"));
      EXPECT_EQ("loose twin of a pack member", readAll("vexa/pack/data/only.png"));
      EXPECT_EQ("loose in pack", readAll("vexa/pack/x.txt"));
      EXPECT_EQ("from vexa.zip", readAll("vexa/pack/data/x.txt"));
      setModPaths({"vexa"});
   }
}

// Sizes and offsets in a damaged archive are never trusted: the archive is
// skipped with an error, and the files around it still load.
TEST_F(ResManagerTest, DamagedArchivesAreSkippedWithoutHarm)
{
   // Both damaged archives start from this good one, so the damage alone can be the reason they
   // are refused.
   std::string good = buildZip({storedMember("a.txt", "AAAA"), deflatedMember("b.txt", "BBBB")});
   // Half the file has the first bytes of an archive but no end record, and without that record
   // the directory cannot be found.
   put("vexa/truncated.zip", good.substr(0, good.size() / 2));
   std::string wild = good;
   // The end record is the last 22 bytes when an archive has no comment. Its directory offset now
   // points far beyond the end of the file.
   patchU32(wild, good.size() - 22 + EndDirectoryOffset, 0x7FFFFFF0);
   put("vexa/wild.zip", wild);
   put("vexa/fine.txt", "fine");
   ConsoleCapture console;
   setModPaths({"vexa"});
   EXPECT_EQ("fine", readAll("vexa/fine.txt"));
   EXPECT_EQ(nullptr, rm->lookup("vexa/truncated/a.txt"));
   EXPECT_EQ(nullptr, rm->lookup("vexa/wild/b.txt"));
   const auto errors = console.errors();
   for (const char* name : {"truncated.zip", "wild.zip"})
      EXPECT_NE(errors.end(), std::find(errors.begin(), errors.end(),
                                        "Error opening zip (vexa/" + std::string(name) +
                                           "), need to handle this better..."))
         << name;
}

// A member whose deflate data is corrupt fails its reads (no hang), and its
// resource does not load; an archive changed after the scan is caught when
// the member is opened.
TEST_F(ResManagerTest, CorruptMemberDataFailsTheRead)
{
   const std::string text = longText("corrupt", 2000);
   HandMember corrupt = deflatedMember("bad.txt", text);
   // Flipping bytes 20 to 59 of the compressed data leaves the headers and sizes intact, so the
   // scan accepts the member and the fault appears when it is inflated. The 2000 lines make sure
   // that there are 60 bytes to flip.
   for (size_t i = 20; i < 60; ++i)
      corrupt.data[i] = char(~corrupt.data[i]);
   put("vexa.zip", buildZip({corrupt, storedMember("good.txt", "good")}));
   setModPaths({"vexa"});
   ConsoleCapture console;
   EXPECT_EQ("<unreadable>", readAll("vexa/bad.txt"));
   EXPECT_EQ(nullptr, rm->load("vexa/bad.txt"));
   // The failed load must give back the lock it took, or the entry could never be purged.
   EXPECT_EQ(0, rm->lookup("vexa/bad.txt")->mLockCount);
   EXPECT_EQ("good", readAll("vexa/good.txt"));

   put("vexa.zip", "the archive was replaced after the scan by this text");
   EXPECT_EQ("<none>", readAll("vexa/good.txt"));
   EXPECT_EQ("ResourceManager::loadStream: 'good.txt' Not in the zip! (/vexa.zip)",
             console.errors().back());
}

// --- loading, locks and purges -----------------------------------------------------------------

TEST_F(ResManagerTest, LoadsOnceAndCountsLocks)
{
   put("vexa/a.txt", "content");
   setModPaths({"vexa"});
   ResourceObject* first = rm->load("vexa/a.txt");
   ResourceObject* second = rm->load("VEXA/A.TXT");
   ASSERT_NE(nullptr, first);
   // The second spelling leads to the same entry, so the file is not created twice; the second
   // load just adds a lock.
   EXPECT_EQ(first, second);
   EXPECT_EQ(2, first->mLockCount);
   EXPECT_EQ(1, TextResource::live);
   EXPECT_EQ("content", loadedText(first));
   // The instance points back to its entry, which lets code that holds the object reach the
   // resource it came from.
   EXPECT_EQ(first, first->mInstance->mSourceResource);

   rm->unlock(first);
   rm->purge(); // still locked once: nothing happens
   EXPECT_EQ(1, TextResource::live);
   rm->unlock(first);
   EXPECT_EQ(0, first->mLockCount);
   EXPECT_EQ(1, TextResource::live); // unlocked, loaded until a purge
   ResourceScript::purgeResources();
   EXPECT_EQ(0, TextResource::live);
   EXPECT_EQ(first, rm->lookup("vexa/a.txt")); // a confirmed entry stays
   EXPECT_EQ(nullptr, first->mInstance);
}

TEST_F(ResManagerTest, HandlesHoldOneLockEach)
{
   put("vexa/a.txt", "handled");
   setModPaths({"vexa"});
   // lookup takes no lock, so this pointer can watch the count without changing it.
   ResourceObject* entry = rm->lookup("vexa/a.txt");
   {
      Resource<TextResource> handle = rm->load("vexa/a.txt");
      ASSERT_TRUE(handle);
      EXPECT_EQ("handled", handle->text);
      // Copying adds a lock, 1 to 2. Moving hands over the lock, so the count stays at 2 and the
      // source ends up empty.
      Resource<TextResource> copy = handle;
      EXPECT_EQ(2, entry->mLockCount);
      Resource<TextResource> moved = std::move(copy);
      EXPECT_EQ(2, entry->mLockCount);
      EXPECT_FALSE(copy);
      handle.unlock();
      EXPECT_FALSE(handle);
      // handle and copy are empty now, so the one lock left belongs to moved.
      EXPECT_EQ(1, entry->mLockCount);
      // A handle of another type sees no object.
      Resource<ResourceInstance> base = rm->load("vexa/a.txt");
      EXPECT_TRUE(base);
      // Assigning null releases the lock that base took, so the count goes from 2 back to 1.
      base = nullptr;
      EXPECT_EQ(1, entry->mLockCount);
   }
   // The end of the scope destroyed moved, which released the last lock.
   EXPECT_EQ(0, entry->mLockCount);
   rm->purge();
   EXPECT_EQ(0, TextResource::live);
}

// Resources that hold others give their locks back when they go, by a purge
// or with the manager, in whatever order the entries were made.
TEST_F(ResManagerTest, HeldResourcesAreReleasedByTheirHolders)
{
   for (const char* name : {"vexa/a.txt", "vexa/m.txt", "vexa/z.txt"})
      put(name, name);
   std::string holds;
   // Writes what createHolder reads: a length byte and the name. Each name has 10 characters, so a
   // record is 11 bytes long, and the text is cut at 11 to give each holder one record.
   for (const char* name : {"vexa/a.txt", "vexa/z.txt"})
      holds += char(std::strlen(name)) + std::string(name);
   put("vexa/h1.hold", holds.substr(0, 11));
   put("vexa/h2.hold", holds.substr(11));
   setModPaths({"vexa"});
   ResourceObject* h1 = rm->load("vexa/h1.hold");
   // The lock from this load is left in place on purpose, so that h2 is still held when the
   // manager is destroyed.
   ASSERT_NE(nullptr, rm->load("vexa/h2.hold"));
   ASSERT_NE(nullptr, h1);
   // Two texts are alive and not three: nothing holds m.txt, so it was not loaded.
   EXPECT_EQ(2, TextResource::live);
   EXPECT_EQ(1, rm->lookup("vexa/a.txt")->mLockCount);
   rm->unlock(h1);
   // a.txt loses its lock only while the purge is deleting h1, so the purge must also catch
   // entries that become free during its own run.
   rm->purge(); // h1 goes, and with it a.txt, which it held last
   EXPECT_EQ(1, TextResource::live);
   EXPECT_EQ(nullptr, rm->lookup("vexa/a.txt")->mInstance);
   // Destroying the manager deletes locked instances as well. Here h2 releases z.txt in the middle
   // of that, so entries must stay usable until the last instance is gone.
   ResManager::destroy(); // h2 still locked, holding z.txt
   EXPECT_EQ(0, TextResource::live);
   // Puts a manager back in place, so that the code running after this test finds one.
   ResManager::create();
}

TEST_F(ResManagerTest, FailedCreateLeavesTheEntryUnlockedAndUnloaded)
{
   put("vexa/a.bad", "whatever");
   put("vexa/a.unknown", "whatever");
   setModPaths({"vexa"});
   ConsoleCapture console;
   ResourceObject* entry = rm->lookup("vexa/a.bad");
   // The create function exists and returns null, which counts as a failed load but writes no
   // error; the list below holds just the one for the unregistered extension.
   EXPECT_EQ(nullptr, rm->load("vexa/a.bad"));
   EXPECT_EQ(0, entry->mLockCount);
   EXPECT_EQ(nullptr, entry->mInstance);
   EXPECT_EQ(nullptr, rm->load("vexa/a.unknown"));
   EXPECT_EQ(std::vector<std::string>{
                "ResourceObject::construct: NULL resource create function for 'a.unknown'."},
             console.errors());
   EXPECT_EQ(nullptr, rm->load("vexa/missing.txt"));
}

TEST_F(ResManagerTest, LoadInstanceByPathGivesSeparateInstances)
{
   put("vexa/a.txt", "twice");
   setModPaths({"vexa"});
   // The caller owns these instances, hence the unique_ptr. The manager does not record them, so
   // the entry stays without lock and instance, and a purge will not free them.
   std::unique_ptr<ResourceInstance> a(rm->loadInstanceByPath("vexa/a.txt"));
   std::unique_ptr<ResourceInstance> b(rm->loadInstanceByPath("vexa/a.txt"));
   ASSERT_TRUE(a && b);
   EXPECT_NE(a.get(), b.get());
   EXPECT_EQ(0, rm->lookup("vexa/a.txt")->mLockCount);
   EXPECT_EQ(nullptr, rm->lookup("vexa/a.txt")->mInstance);
}

// Instances made in memory: one lock kept with extraLock, none without; an
// entry no scan confirmed goes entirely with its purged instance.
TEST_F(ResManagerTest, AddRegistersInstancesMadeInMemory)
{
   auto* kept = new TextResource;
   auto* loose = new TextResource;
   // After a successful add the manager owns the instance and deletes it in a purge.
   EXPECT_TRUE(rm->add("mem/kept.txt", kept, true));
   EXPECT_TRUE(rm->add("mem/loose.txt", loose));
   // This one lives on the stack and must not end up owned by the manager; the add has to be
   // refused because the path already has an entry.
   TextResource third;
   EXPECT_FALSE(rm->add("mem/kept.txt", &third));
   ResourceObject* keptEntry = rm->lookup("mem/kept.txt");
   EXPECT_EQ(1, keptEntry->mLockCount);
   EXPECT_EQ(keptEntry, kept->mSourceResource);
   EXPECT_EQ(0, rm->lookup("mem/loose.txt")->mLockCount);
   rm->purge();
   EXPECT_EQ(nullptr, rm->lookup("mem/loose.txt"));
   // No file stands behind this path, so load can only answer with the registered instance, which
   // the extra lock protected from the purge.
   EXPECT_EQ(kept, rm->load("mem/kept.txt")->mInstance);
}

TEST_F(ResManagerTest, ReloadReadsTheFileAgain)
{
   put("vexa/a.txt", "old");
   setModPaths({"vexa"});
   ResourceObject* entry = rm->load("vexa/a.txt");
   put("vexa/a.txt", "new");
   // reload swaps the instance inside the same entry, so pointers to the entry stay valid while
   // pointers to the old instance do not. It also takes a lock, which makes 2 together with the
   // one from load.
   EXPECT_EQ(entry, rm->reload("vexa/a.txt"));
   EXPECT_EQ("new", loadedText(entry));
   EXPECT_EQ(2, entry->mLockCount);
   EXPECT_EQ(1, TextResource::live);
   // Frees the instance at once, although the entry still counts two locks.
   rm->dropInstance(entry);
   EXPECT_EQ(0, TextResource::live);
}

// --- CRCs ----------------------------------------------------------------------------------------

TEST_F(ResManagerTest, CrcIsForcedForTerrainsInteriorsAndShapes)
{
   // The upper-case ".DTS" shows that the extension is compared without regard to case.
   const char* files[] = {"vexa/x.ter", "vexa/x.dif", "vexa/x.DTS", "vexa/x.png"};
   for (const char* file : files)
      put(file, std::string("bytes of ") + file);
   setModPaths({"vexa"});
   for (const char* file : files)
   {
      ResourceObject* entry = rm->load(file);
      ASSERT_NE(nullptr, entry) << file;
      bool forced = std::string(file) != "vexa/x.png";
      // Without a request the .png keeps U32_MAX, the value an entry has before a CRC is computed.
      EXPECT_EQ(forced ? engineCrc(std::string("bytes of ") + file) : U32_MAX, entry->mCrc) << file;
      // Computing the CRC reads the file to its end, so the create function must be given the
      // stream from the start again, or the text would be missing.
      EXPECT_EQ(std::string("bytes of ") + file, loadedText(entry)) << file;
   }
   // Asked for, the .png is read again (it holds no other lock) with its CRC.
   ResourceObject* png = rm->lookup("vexa/x.png");
   // Removes the lock left by the loop; the reload with a CRC replaces the instance, which nobody
   // else may be holding.
   rm->unlock(png);
   EXPECT_EQ(png, rm->load("vexa/x.png", true));
   EXPECT_EQ(engineCrc("bytes of vexa/x.png"), png->mCrc);
   EXPECT_EQ("bytes of vexa/x.png", loadedText(png));
}

TEST_F(ResManagerTest, GetCrcReadsTheWholeFileOnDiskOrInAnArchive)
{
   const std::string big = longText("crc", 3000);
   put("vexa/a.txt", "on disk");
   put("stage/data/big.txt", big);
   ASSERT_TRUE(zip("-r ../vexa.zip data", "stage"));
   setModPaths({"vexa"});
   U32 crc = 0;
   EXPECT_TRUE(rm->getCrc("vexa/a.txt", crc));
   EXPECT_EQ(engineCrc("on disk"), crc);
   // For an archive member the CRC covers the unpacked bytes, so it equals that of the same file
   // lying loose on disk.
   EXPECT_TRUE(rm->getCrc("vexa/data/big.txt", crc));
   EXPECT_EQ(engineCrc(big), crc);
   // The last argument replaces the starting value U32_MAX, so a CRC can be carried on from
   // earlier data.
   EXPECT_TRUE(rm->getCrc("vexa/a.txt", crc, 0x12345678));
   EXPECT_EQ(engineCrc("on disk", 0x12345678), crc);

   rm->load("vexa/a.txt");
   EXPECT_FALSE(rm->getCrc("vexa/a.txt", crc)); // locked
   EXPECT_FALSE(rm->getCrc("vexa/none.txt", crc));
}

// --- missing files, writing, searches --------------------------------------------------------

TEST_F(ResManagerTest, MissingFileLogHandsOverEachPathOnce)
{
   setModPaths({});
   // Looked up before logging is switched on, so this path must not appear in the list.
   rm->lookup("not/logged.txt");
   rm->setMissingFileLogging(true);
   rm->lookup("a/b.txt");
   rm->lookup("c.txt");
   rm->lookup("a/b.txt");
   Vector<std::string> list;
   // The caller's list already has "c.txt". Of the two logged paths just "a/b.txt" is added, which
   // makes 2 entries and not 3.
   list.push_back("c.txt");
   EXPECT_TRUE(rm->getMissingFileList(list));
   EXPECT_EQ(2u, list.size());
   EXPECT_EQ("c.txt", list[0]);
   EXPECT_EQ("a/b.txt", list[1]);
   // The first call emptied the log, so there is nothing left to hand over.
   EXPECT_FALSE(rm->getMissingFileList(list));
   rm->lookup("d.txt");
   // Switching the log off also drops what it had collected, here "d.txt".
   rm->setMissingFileLogging(false);
   EXPECT_FALSE(rm->getMissingFileList(list));
}

TEST_F(ResManagerTest, WritablePathsStayBelowTheWorkingDirectory)
{
   // A piece is refused when it is exactly "." or "..", so ".hidden" passes. A colon or backslash
   // is refused anywhere in the path, as is a leading slash.
   struct Case
   {
      const char* path;
      bool writable;
   } cases[] = {
      {"vexa/prefs/x.cs", true}, {"x.txt", true},         {"a/.hidden/x", true},
      {"/abs/x.txt", false},     {"c:/x.txt", false},     {"vexa/c:x", false},
      {"vexa\\x.cs", false},     {"../x.txt", false},     {"vexa/../../x.txt", false},
      {"vexa/..", false},        {"./vexa/x.cs", false},  {"vexa/./x.cs", false},
      {"", false},               {nullptr, false},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.writable, ResManager::isWritablePath(c.path)) << (c.path ? c.path : "null");
}

TEST_F(ResManagerTest, OpenForWriteRefusesEscapingPathsAndKnowsWhatItWrote)
{
   setModPaths({});
   ConsoleCapture console;
   // "x.txt" passes isWritablePath but is refused here, because it names no directory below the
   // root. Each of the five paths writes one error, which gives the count checked after the loop.
   for (const char* path : {"/abs/x.txt", "c:/x.txt", "x.txt", "../up/x.txt", "vexa/../../x.txt"})
   {
      FileStream stream;
      EXPECT_FALSE(rm->openForWrite(stream, path, Stream::Write)) << path;
   }
   EXPECT_EQ(5u, console.errors().size());
   EXPECT_FALSE(std::filesystem::exists(mRoot / "x.txt"));

   FileStream stream;
   ASSERT_TRUE(rm->openForWrite(stream, "vexa/prefs/x.cs", Stream::Write));
   // writeLine ends the line with "\r\n": 10 characters and 2 more make the size of 12 checked at
   // the end.
   EXPECT_TRUE(stream.writeLine(reinterpret_cast<const U8*>("$pref = 1;")));
   stream.close();
   // This read has to come before the size check, because opening the stream is what updates the
   // size in the entry.
   EXPECT_EQ("$pref = 1;\r\n", readAll("vexa/prefs/x.cs"));
   ResourceObject* entry = rm->lookup("vexa/prefs/x.cs");
   ASSERT_NE(nullptr, entry);
   EXPECT_EQ(U32(ResourceObject::OnDisk), entry->mFlags);
   EXPECT_EQ(12u, entry->mFileSize); // refreshed when the stream was opened
}

TEST_F(ResManagerTest, FindsResourcesByPattern)
{
   put("vexa/a/one.cs", "");
   put("vexa/a/two.cs", "");
   put("vexa/b/three.txt", "");
   setModPaths({"vexa"});
   std::vector<std::string> found;
   StringTableEntry full = nullptr;
   // Each match is passed back in as the place to go on from, and a null entry ends the search.
   // The order follows the manager's table and not the names, hence the sort.
   for (ResourceObject* e = rm->findMatch("VEXA/A/*.CS", &full); e;
        e = rm->findMatch("vexa/a/*.cs", &full, e))
      found.push_back(full);
   std::sort(found.begin(), found.end());
   EXPECT_EQ((std::vector<std::string>{"vexa/a/one.cs", "vexa/a/two.cs"}), found);
   // The patterns are separated by spaces; the first matches nothing here, so the result comes
   // from the second.
   EXPECT_NE(nullptr, rm->findMatchAny("*.png  vexa/b/*.txt", &full));
   EXPECT_STREQ("vexa/b/three.txt", full);

   PatternMatchList all("vexa/*", 2);
   EXPECT_EQ(2u, rm->findMatches(all));
   EXPECT_EQ(2u, all.size());
   PatternMatchList cs("*.cs", 10);
   EXPECT_EQ(2u, rm->findMatches(cs));
   std::vector<std::string> matched(cs.getMatches().begin(), cs.getMatches().end());
   std::sort(matched.begin(), matched.end());
   EXPECT_EQ((std::vector<std::string>{"vexa/a/one.cs", "vexa/a/two.cs"}), matched);
}

TEST_F(ResManagerTest, TraversalVisitsEveryEntryOnce)
{
   for (int i = 0; i < 40; ++i)
      put("vexa/f" + std::to_string(i) + ".txt", "");
   setModPaths({"vexa"});
   std::vector<ResourceObject*> seen;
   // The position of the traversal is kept in the manager, so a new one has to begin with this
   // call.
   rm->beginTraversal();
   while (ResourceObject* e = rm->nextResource())
      seen.push_back(e);
   EXPECT_EQ(40u, seen.size());
   std::sort(seen.begin(), seen.end());
   // After sorting, an entry visited twice would stand next to itself, where adjacent_find sees
   // it.
   EXPECT_EQ(seen.end(), std::adjacent_find(seen.begin(), seen.end()));
   EXPECT_EQ(nullptr, rm->nextResource());
}

// The dictionary grows past its 1023 buckets and every entry is still found.
TEST_F(ResManagerTest, LookUpsSurviveDictionaryGrowth)
{
   // The 1100 files are spread over seven directories, and each file holds its own number, so a
   // lookup that reaches the wrong entry gives the wrong text.
   for (int i = 0; i < 1100; ++i)
      put("vexa/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt", std::to_string(i));
   setModPaths({"vexa"});
   // Steps of 97 check 12 of the files, from 0 to 1067, and touch all seven directories.
   for (int i = 0; i < 1100; i += 97)
   {
      std::string path = "vexa/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt";
      EXPECT_EQ(std::to_string(i), readAll(path.c_str())) << path;
   }
}

TEST_F(ResManagerTest, VanishedFileIsAnErrorNotAStop)
{
   put("vexa/gone.txt", "here at the scan");
   setModPaths({"vexa"});
   // The file goes after the scan, so its entry is still known and the failure happens when the
   // stream is opened.
   std::filesystem::remove(mRoot / "vexa/gone.txt");
   ConsoleCapture console;
   // The echo is written before the file is opened, so it appears ahead of the error even though
   // the access fails.
   rm->setFileAccessEcho(true);
   EXPECT_EQ("<none>", readAll("vexa/gone.txt"));
   EXPECT_EQ((std::vector<std::pair<U32, std::string>>{
                {Con::Normal, "FILE ACCESS: vexa/gone.txt"},
                {Con::Error,
                 "ResManager::openStream - failed to open stream for resource 'vexa/gone.txt'!"}}),
             console.all());
}
