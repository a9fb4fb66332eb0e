// Shape material lists read from bytes written here from the format (the
// base list's binary form, then the per-material arrays the shape version
// carries): defaults of old versions, dropped IFL names, the translucency
// bit of files below 16; pushing frames; refused texture replacements.
#include "shapes/tsMaterialList.h"
#include "../consoleTestSupport.h"
#include "core/memStream.h"
#include "shapes/tsShape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
class Bytes
{
public:
   Bytes& u8(U8 v)
   {
      data.push_back(v);
      return *this;
   }
   Bytes& u32(U32 v)
   {
      for (int i = 0; i < 4; ++i)
         data.push_back(U8(v >> (8 * i)));
      return *this;
   }
   Bytes& f32(F32 v)
   {
      U32 bits;
      std::memcpy(&bits, &v, 4);
      return u32(bits);
   }
   Bytes& name(const std::string& text)
   {
      u8(U8(text.size()));
      data.insert(data.end(), text.begin(), text.end());
      return *this;
   }
   std::vector<U8> data;
};

struct Material
{
   std::string name;
   U32 flags;
};

// A list of the version: binary base list, then the arrays that version stores.
Bytes listBytes(S32 v, const std::vector<Material>& materials)
{
   Bytes b;
   b.u8(1).u32(U32(materials.size()));
   for (const Material& m : materials)
      b.name(m.name);
   if (v > 1)
      for (const Material& m : materials)
         b.u32(m.flags);
   if (v > 4)
      for (S32 array = 0; array < 3; ++array)
         for (U32 i = 0; i < materials.size(); ++i)
            b.u32(U32(array == 0 ? S32(i) + 10 : -1 - array));
   if (v >= 12)
      for (U32 i = 0; i < materials.size(); ++i)
         b.f32(2.0f);
   if (v > 20)
      for (U32 i = 0; i < materials.size(); ++i)
         b.f32(0.5f);
   return b;
}

class TSMaterialListTest : public ConsoleSuite
{
protected:
   bool read(TSMaterialList& list, S32 version, Bytes bytes)
   {
      TSShape::smReadVersion = version;
      MemStream stream(U32(bytes.data.size()), bytes.data.data(), true, false);
      return list.read(stream);
   }
};

TEST_F(TSMaterialListTest, VersionOneGivesDefaultsForEverything)
{
   TSMaterialList list;
   ASSERT_TRUE(read(list, 1, listBytes(1, {{"a.png", 0}, {"b.png", 0}})));
   ASSERT_EQ(2u, list.getMaterialCount());
   for (U32 i = 0; i < 2; ++i)
   {
      EXPECT_EQ(3u, list.getFlags(i));
      EXPECT_EQ(S32(i), list.getReflectanceMap(i));
      EXPECT_EQ(-1, list.getBumpMap(i));
      EXPECT_EQ(-1, list.getDetailMap(i));
      EXPECT_FLOAT_EQ(1.0f, list.getDetailScale(i));
      EXPECT_FLOAT_EQ(1.0f, list.getReflectionAmount(i));
   }
}

TEST_F(TSMaterialListTest, EachVersionReadsTheArraysItStores)
{
   TSMaterialList list;
   ASSERT_TRUE(read(list, 24, listBytes(24, {{"a.png", 0x104}})));
   EXPECT_EQ(0x104u, list.getFlags(0));
   EXPECT_EQ(10, list.getReflectanceMap(0));
   EXPECT_EQ(-2, list.getBumpMap(0));
   EXPECT_EQ(-3, list.getDetailMap(0));
   EXPECT_FLOAT_EQ(2.0f, list.getDetailScale(0));
   EXPECT_FLOAT_EQ(0.5f, list.getReflectionAmount(0));
   ASSERT_TRUE(read(list, 20, listBytes(20, {{"a.png", 3}})));
   EXPECT_FLOAT_EQ(2.0f, list.getDetailScale(0));
   EXPECT_FLOAT_EQ(1.0f, list.getReflectionAmount(0));
   // A list cut short fails.
   Bytes cut = listBytes(24, {{"a.png", 3}});
   cut.data.resize(cut.data.size() - 2);
   EXPECT_FALSE(read(list, 24, cut));
}

TEST_F(TSMaterialListTest, IflNamesAndTranslucencyFollowTheVersion)
{
   struct Case
   {
      S32 version;
      U32 flags;
      bool named;
      U32 expectedFlags;
   } cases[] = {
       {5, 3, false, 3},                   // ".IFL" dropped below 6
       {6, 3, true, 3},                    // kept from 6 on
       {6, 0x08000000, false, 0x08000000}, // an IFL slot always loses its name
       {15, 0x04, true, 0x44},             // translucent below 16 also gets 0x40
       {16, 0x04, true, 0x04},
   };
   for (const Case& c : cases)
   {
      TSMaterialList list;
      ASSERT_TRUE(read(list, c.version, listBytes(c.version, {{"ANIM.IFL", c.flags}})))
          << c.version;
      EXPECT_EQ(c.named, list.getMaterialName(0) != nullptr) << c.version;
      EXPECT_EQ(c.expectedFlags, list.getFlags(0)) << c.version;
   }
   // A name that only contains ".ifl" elsewhere stays.
   TSMaterialList list;
   ASSERT_TRUE(read(list, 5, listBytes(5, {{"anim.ifl.png", 3}})));
   EXPECT_STREQ("anim.ifl.png", list.getMaterialName(0));
}

TEST_F(TSMaterialListTest, PushSetMaterialAndShareSlot)
{
   TSMaterialList list;
   ASSERT_TRUE(read(list, 24, listBytes(24, {{"a", 3}, {"b", 3}, {"c", 3}, {"d", 3}, {"e", 3}})));
   list.push("frame", TSMaterialList::IflFrame);
   ASSERT_EQ(6u, list.getMaterialCount());
   EXPECT_EQ(5, list.getReflectanceMap(5));
   EXPECT_EQ(-1, list.getBumpMap(5));
   list.push("other", 0, 2);
   EXPECT_EQ(2, list.getReflectanceMap(6));

   // No texture can be loaded here: every replacement is refused and
   // changes nothing.
   for (const char* path : {"", "dir/", "missing/new.png"})
   {
      EXPECT_FALSE(list.setMaterial(0, path)) << path;
      EXPECT_STREQ("a", list.getMaterialName(0));
   }
   EXPECT_FALSE(list.setMaterial(7, "x.png"));
   EXPECT_FALSE(list.setMaterial(0, nullptr));

   // A slot showing another's name lets go of it once (checked by the
   // leak and use-after-free checkers when the list goes).
   list.shareSlot(1, 5);
   EXPECT_EQ(list.getMaterialName(5), list.getMaterialName(1));
   TSMaterialList copy(&list);
   EXPECT_EQ(7u, copy.getMaterialCount());
   EXPECT_STREQ("frame", copy.getMaterialName(1));
   EXPECT_NE(list.getMaterialName(1), copy.getMaterialName(1));
   EXPECT_EQ(2, copy.getReflectanceMap(6));
   TSMaterialList empty(nullptr);
   EXPECT_EQ(0u, empty.getMaterialCount());
}
} // namespace
