/*
 * Checks how a material list is read from fixture files, finds its textures and turns its names
 * into material instances. A test fills a list by read or addMaterial; where textures matter, load
 * runs before mapMaterials, because an unclaimed name gets a default material only if its texture
 * was loaded. The default material count and the list of live instances are global, so tests
 * compare them with a value taken just before.
 */
#include "materialTestSupport.h"

#include "gfx/materials/matInstance.h"
#include "core/memStream.h"
#include "gfx/materials/materialList.h"

namespace
{
std::string fixture(const char* name)
{
   return std::string(THAUM_FIXTURES) + "/gfx/materials/" + name;
}

// The names a list holds, in order.
std::vector<std::string> namesOf(const MaterialList& list)
{
   std::vector<std::string> names;
   // A null name is shown as "(null)", since building a std::string from a null pointer is
   // undefined.
   for (U32 i = 0; i < list.getMaterialCount(); ++i)
      names.push_back(list.getMaterialName(i) ? list.getMaterialName(i) : "(null)");
   return names;
}

struct ReadCase
{
   const char* file;
   bool ok;
   // Checked for failed reads too: names read before the failure stay in the list.
   std::vector<std::string> names;
};

class MaterialListTest : public MaterialSuite
{
protected:
   bool readFixture(MaterialList& list, const char* name)
   {
      FileStream in;
      // EXPECT, because ASSERT needs a function that returns void; a file that fails to open is
      // reported and the read is still tried.
      EXPECT_TRUE(in.open(fixture(name).c_str(), Stream::Read));
      return list.read(in);
   }
};
} // namespace

TEST_F(MaterialListTest, ReadsBothFormsAndKeepsTheLastPartOfEachName)
{
   const ReadCase cases[] = {
       {"binary.ml", true, {"rock", "grass", "tree"}},
       {"text.ml", true, {"rock", "grass"}},
       {"textPaths.ml", true, {"rock", "grass"}},
       {"textEmpty.ml", true, {}},
       {"binaryEmpty.ml", false, {"rock"}},
       {"binaryShort.ml", false, {"rock"}},
       // A count the rest of the file cannot hold fails before any name.
       {"binaryHuge.ml", false, {}},
   };
   for (const ReadCase& c : cases)
   {
      MaterialList list;
      list.addMaterial("left over"); // read empties the list first
      EXPECT_EQ(c.ok, readFixture(list, c.file)) << c.file;
      EXPECT_EQ(c.names, namesOf(list)) << c.file;
      EXPECT_EQ(list.getMaterialCount(), U32(namesOf(list).size()));
   }
}

TEST_F(MaterialListTest, AnEmptyStreamIsNoList)
{
   MaterialList list;
   U8 nothing = 0;
   // Length 0 but a real address, so the read meets the end of the stream and not a null buffer.
   MemStream empty(0, &nothing, true, false);
   EXPECT_FALSE(list.read(empty));
   EXPECT_EQ(0u, list.getMaterialCount());
}

TEST_F(MaterialListTest, LoadsFromThePathOrTheNameAndReportsMissingTextures)
{
   putPicture("shapes/tree/bark", ColorI(10, 20, 30));
   MaterialList list;
   list.addMaterial("bark");
   list.addMaterial("");
   // Without a path the name alone is the file: there is none at the root.
   EXPECT_FALSE(list.load());
   EXPECT_FALSE(list.getMaterial(0));
   // An empty name needs no texture.
   EXPECT_TRUE(list.load("shapes/tree"));
   // The failed load above does not stick: a second call with a path fills the slot.
   ASSERT_TRUE(list.getMaterial(0));
   EXPECT_STREQ("shapes/tree/bark.png", list.getMaterial(0)->getName());
   EXPECT_FALSE(list.getMaterial(1));
}

TEST_F(MaterialListTest, MapsClaimedNamesToTheirMaterialsAndTheRestToDefaultMaterials)
{
   putPicture("art/rock", ColorI(1, 2, 3));
   putPicture("art/sand", ColorI(4, 5, 6));
   run("new Material(RockMat) { mapTo = \"rock\"; };"
       "new ScriptObject(NotAMaterial);"
       "addMaterialMapping(\"odd\", \"material: NotAMaterial\");");
   MaterialList list;
   // One name for each outcome: claimed by a material, texture only, mapped to an object of
   // another class, and neither mapped nor textured.
   for (const char* name : {"rock", "sand", "odd", "nothing"})
      list.addMaterial(name);
   // The result is not checked here, as two of the names have no picture.
   list.load("art");
   const U32 before = MaterialList::getDefaultMaterialCount();
   list.mapMaterials();

   ASSERT_TRUE(list.getMaterialInst(0));
   EXPECT_EQ(find("RockMat"), list.getMaterialInst(0)->getMaterial());
   EXPECT_TRUE(find("RockMat")->texturesLoaded());
   // The unclaimed but loaded texture draws through a default material.
   ASSERT_TRUE(list.getMaterialInst(1));
   Material* fallback = list.getMaterialInst(1)->getMaterial();
   // The name carries the count from before it was made: with 3 default materials so far, the next
   // is "Default Material 3".
   EXPECT_EQ("Default Material " + std::to_string(before), std::string(fallback->getName()));
   EXPECT_STREQ("sand", fallback->mMapTo);
   // The default material shares the list's texture object.
   EXPECT_EQ(list.getMaterial(1).get(), fallback->mStages[0].textures[FeatBaseTex].get());
   EXPECT_FALSE(fallback->isProperlyAdded());
   EXPECT_FALSE(MaterialPropertyMap::getGlobal()->getMapProperty("sand"));
   EXPECT_EQ(Sim::getRootGroup(), fallback->getGroup());
   // A mapping to something that is no material, and a name without a
   // texture, get no instance.
   EXPECT_FALSE(list.getMaterialInst(2));
   EXPECT_FALSE(list.getMaterialInst(3));
   EXPECT_EQ(before + 1, MaterialList::getDefaultMaterialCount());
}

TEST_F(MaterialListTest, WithoutAPropertyMapNothingIsMapped)
{
   putPicture("art/sand", ColorI(4, 5, 6));
   MaterialPropertyMap::destroy();
   MaterialList list;
   list.addMaterial("sand");
   list.load("art");
   ConsoleCapture capture;
   list.mapMaterials();
   // The second call must not repeat the error, so one message is expected for two calls.
   list.mapMaterials();
   EXPECT_FALSE(list.getMaterialInst(0));
   EXPECT_EQ(std::vector<std::string>{"No MaterialPropertyMap object found, there should be one"},
             capture.errors());
}

TEST_F(MaterialListTest, SharedInstancesAreFreedOnceAndCopiesMakeTheirOwn)
{
   run("new Material(RockMat) { mapTo = \"rock\"; };");
   MaterialList list;
   list.addMaterial("rock");
   list.addMaterial("rock2");
   list.mapMaterials();
   MatInstance* shared = list.getMaterialInst(0);
   ASSERT_TRUE(shared);
   // Both slots now hold the same pointer.
   list.setMaterialInst(shared, 1);
   {
      MaterialList copy(list);
      EXPECT_EQ(namesOf(list), namesOf(copy));
      ASSERT_TRUE(copy.getMaterialInst(0));
      EXPECT_NE(shared, copy.getMaterialInst(0));
      EXPECT_EQ(shared->getMaterial(), copy.getMaterialInst(0)->getMaterial());
   }
   // Counted after the inner block, when the copy and its own instance are gone.
   const U32 instances = MatInstance::getInstanceList().size();
   list.free(); // ASan reports a second delete of the shared instance
   // Two slots but one instance, so the count drops by 1, not 2.
   EXPECT_EQ(instances - 1, MatInstance::getInstanceList().size());
   EXPECT_EQ(0u, list.getMaterialCount());
}
