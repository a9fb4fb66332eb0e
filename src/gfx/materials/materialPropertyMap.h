// MaterialPropertyMap: the one script object named "MaterialPropertyMap"
// that maps a texture name to the properties of the surfaces that use it:
// chiefly the name of the Material that replaces the texture (each Material
// adds its own entry when it registers), plus detail, bump and environment
// texture names, a sound kind and two colours other parts of the engine read.
//
//   addMaterialMapping("rock", "material: RockMat", "detail: rockDetail");
//   addMaterialMapping("grass", "color: 0.5 0.4 0.3 1 0.2", "sound: 3");
//
// Entries are only ever added; a second mapping of a name overwrites the
// fields it gives and keeps the others. Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "core/color.h"
#include "core/stringTable.h"
#include "core/vector.h"

class MaterialPropertyMap : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(MaterialPropertyMap);

   struct MapEntry
   {
      StringTableEntry name = nullptr; // the texture name (interned, any case)
      StringTableEntry detailMapName = nullptr;
      StringTableEntry environMapName = nullptr;
      StringTableEntry bumpMapName = nullptr;
      StringTableEntry materialName = nullptr;
      F32 environMapFactor = 0.0f;
      S32 sound = -1;
      ColorF puffColor[2] = {ColorF(0, 0, 0, 1), ColorF(0, 0, 0, 1)};
   };

   MaterialPropertyMap();
   ~MaterialPropertyMap() override;

   // The object named "MaterialPropertyMap", held until it is deleted; the
   // first miss of a run reports "No MaterialPropertyMap object found, there
   // should be one".
   static MaterialPropertyMap* getGlobal();
   // Whether that object exists, without the report.
   static bool exists();

   // The first entry of that name (compared ignoring case), or null.
   const MapEntry* getMapProperty(const char* name) const;
   // argv[0] is the texture name, argv[1..argc-1] the items ("material: X",
   // "detail: X", "bump: X", "environment: X factor", "color: r g b a1 a2",
   // "sound: n"); unknown items are reported and skipped.
   bool addMapping(S32 argc, const char** argv);

   const Vector<MapEntry>& getEntries() const { return mEntries; }

   // The game's start-up makes the map (named, in the root group); shutting
   // the simulation down deletes it.
   static void create();
   static void destroy();

private:
   MapEntry& findOrAddEntry(StringTableEntry name);
   void applyItem(MapEntry& entry, const char* item);

   Vector<MapEntry> mEntries;
};
