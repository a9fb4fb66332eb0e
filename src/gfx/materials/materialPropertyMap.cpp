/*
 * Stores the texture name mappings that scripts declare and answers lookups by texture name. A
 * script call reaches addMapping through the global map; it finds or adds the entry and lets
 * applyItem read each "keyword: value" text into it. create registers the object by name, and the
 * first successful getGlobal keeps a pointer to it that later calls reuse. destroy drops that
 * pointer and the missing-map flag, so create can start afresh.
 */
#include "gfx/materials/materialPropertyMap.h"

#include "console/consoleObject.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "platform/platformString.h"

#include <cstdlib>
#include <cstring>

IMPLEMENT_CONOBJECT(MaterialPropertyMap);

namespace
{
// Held with a delete notification, so it is null once the map is deleted.
SimObjectPtr<MaterialPropertyMap> gGlobalMap;
// Keeps getGlobal from repeating its error at each failed lookup; destroy clears it.
bool gReportedMissing = false;

// The item's keyword (given with its colon), compared ignoring case over its
// own length.
bool hasKeyword(const char* item, const char* keyword)
{
   return strCompareNoCaseN(item, keyword, strLength(keyword)) == 0;
}

// The text after the item's first ':' with leading blanks and tabs skipped.
const char* itemValue(const char* item)
{
   const char* value = std::strchr(item, ':');
   // An item without a colon gives the empty text at its end, so callers need no null check.
   value = value ? value + 1 : item + strLength(item);
   while (*value == ' ' || *value == '\t')
      ++value;
   return value;
}

// The value up to the next blank (or its end), interned; *rest is what
// follows that blank (the end of the text when there is none).
StringTableEntry firstWord(const char* value, const char** rest)
{
   const char* blank = std::strchr(value, ' ');
   const char* end = blank ? blank : value + strLength(value);
   *rest = blank ? blank + 1 : end;
   // For "sky 0.5" this interns "sky", and the caller finds "0.5" in *rest.
   return StringTable::insertN(value, S32(end - value));
}

// "color:" numbers: up to five blank-separated pieces of at most 255
// characters; missing ones read as 0.
void readColors(MaterialPropertyMap::MapEntry& entry, const char* value)
{
   // The two colours share red, green and blue and differ in alpha: "0.5 0.4 0.3 1 0.2" gives
   // alpha 1 to the first and 0.2 to the second. If the fifth number is missing, the second
   // colour's alpha is 0.
   F32 numbers[5] = {};
   for (U32 i = 0; i < 5 && *value; ++i)
   {
      const char* blank = std::strchr(value, ' ');
      size_t length = blank ? size_t(blank - value) : std::strlen(value);
      char piece[256];
      length = length > 255 ? 255 : length;
      std::memcpy(piece, value, length);
      piece[length] = 0;
      numbers[i] = F32(std::atof(piece));
      value = blank ? blank + 1 : value + std::strlen(value);
   }
   entry.puffColor[0] = ColorF(numbers[0], numbers[1], numbers[2], numbers[3]);
   entry.puffColor[1] = ColorF(numbers[0], numbers[1], numbers[2], numbers[4]);
}
} // namespace

MaterialPropertyMap::MaterialPropertyMap() = default;
MaterialPropertyMap::~MaterialPropertyMap() = default;

bool MaterialPropertyMap::exists()
{
   MaterialPropertyMap* map = nullptr;
   // Looks the object up without keeping it, so asking has no effect on what getGlobal later does.
   return gGlobalMap || (Sim::findObject("MaterialPropertyMap", map) && map);
}

MaterialPropertyMap* MaterialPropertyMap::getGlobal()
{
   // The held pointer saves the lookup by name. Once the map is deleted it reads as null, and the
   // next call searches again.
   if (gGlobalMap)
      return gGlobalMap;
   MaterialPropertyMap* map = nullptr;
   if (Sim::findObject("MaterialPropertyMap", map) && map)
   {
      gGlobalMap = map;
      return map;
   }
   if (!gReportedMissing)
   {
      gReportedMissing = true;
      Con::errorf("No MaterialPropertyMap object found, there should be one");
   }
   return nullptr;
}

const MaterialPropertyMap::MapEntry* MaterialPropertyMap::getMapProperty(const char* name) const
{
   if (!name)
      return nullptr;
   // The result points into mEntries, so do not keep it across an addMapping call, which may grow
   // the vector.
   for (const MapEntry& entry : mEntries)
      if (entry.name && strCompareNoCase(entry.name, name) == 0)
         return &entry;
   return nullptr;
}

MaterialPropertyMap::MapEntry& MaterialPropertyMap::findOrAddEntry(StringTableEntry name)
{
   // Compares pointers, not text, so name must come from the string table, as addMapping makes
   // sure.
   for (MapEntry& entry : mEntries)
      if (entry.name == name)
      {
         Con::warnf("Warning, overwriting material properties for: %s", name);
         return entry;
      }
   mEntries.push_back(MapEntry());
   mEntries.last().name = name;
   return mEntries.last();
}

bool MaterialPropertyMap::addMapping(S32 argc, const char** argv)
{
   if (argc < 1)
      return false;
   // The reference stays good through the loop because applyItem adds no entries.
   MapEntry& entry = findOrAddEntry(StringTable::insert(argv[0]));
   for (S32 i = 1; i < argc; ++i)
      applyItem(entry, argv[i]);
   return true;
}

void MaterialPropertyMap::applyItem(MapEntry& entry, const char* item)
{
   if (!*item)
      return;
   const char* value = itemValue(item);
   const char* rest = nullptr;
   if (hasKeyword(item, "detail:"))
      entry.detailMapName = StringTable::insert(value);
   else if (hasKeyword(item, "bump:"))
      entry.bumpMapName = StringTable::insert(value);
   else if (hasKeyword(item, "material:"))
      entry.materialName = StringTable::insert(value);
   else if (hasKeyword(item, "environment:"))
   {
      // "environment: sky 0.5" sets the name to "sky" and the factor to 0.5. Without a number the
      // factor becomes 0, even if an earlier mapping had set it.
      entry.environMapName = firstWord(value, &rest);
      entry.environMapFactor = F32(std::atof(rest));
   }
   else if (hasKeyword(item, "color:"))
      readColors(entry, value);
   else if (hasKeyword(item, "sound:"))
      entry.sound = std::atoi(value); // stops at the blank that ends the word
   else
      Con::warnf("Warning, misunderstood material parameter: %s in materialEntry %s", item,
                 entry.name);
}

void MaterialPropertyMap::create()
{
   if (Sim::findObject("MaterialPropertyMap"))
      return;
   MaterialPropertyMap* map = new MaterialPropertyMap;
   if (!map->registerObject("MaterialPropertyMap"))
   {
      // Registration failed, so the object is deleted directly rather than through deleteObject.
      delete map;
      return;
   }
   Sim::getRootGroup()->addObject(map);
}

void MaterialPropertyMap::destroy()
{
   MaterialPropertyMap* map = gGlobalMap;
   // The held pointer is null if getGlobal has not found the map yet, so the object is looked up
   // by name to be deleted all the same.
   if (!map)
      map = dynamic_cast<MaterialPropertyMap*>(Sim::findObject("MaterialPropertyMap"));
   if (map)
      map->deleteObject();
   gGlobalMap = nullptr;
   gReportedMissing = false;
}

ConsoleFunction(addMaterialMapping, bool, 2, 99, "")
{
   MaterialPropertyMap* map = MaterialPropertyMap::getGlobal();
   if (!map)
   {
      Con::errorf("Error, cannot find the global material map object");
      return false;
   }
   // argv[0] is the console function's own name. Skipping it puts the texture name first, as
   // addMapping expects, and the minimum of two arguments guarantees that there is one.
   return map->addMapping(argc - 1, argv + 1);
}
