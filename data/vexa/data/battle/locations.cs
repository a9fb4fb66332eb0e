// The battle's buildings: one datablock for every kind of strategic location
// (StrategicLocation, TacticalLocation, VictoryObjective,
// CapturePointLocation), on the shape that tools/makeBattleProps.py draws:
// a plinth and a pole whose flag is sunk out of sight until the location
// is taken ("Taken01" raises it). A location of the mission:
//
//   new CapturePointLocation(GladePoint)
//   {
//      dataBlock = LocationData;
//      position = "0 0 10";
//      team = -1;
//   };

// The flag shines by its own light, so that the owner's flag reads from
// afar under any sun.
if (!isObject(LocationFlagMaterial))
   new Material(LocationFlagMaterial)
   {
      mapTo = "flag.png";
      baseTex[0] = "vexa/data/shapes/battle/flag";
      emissive[0] = true;
   };

datablock RTSUnitData(LocationData)
{
   shapeFile = "vexa/data/shapes/battle/location.dts";
   maxDamage = 1;
   boundingBox = "6 6 20";
};

// The buildings a player-versus-player match makes for its victory and
// tactical locations, and a mission's capture point whose action point names
// no shape of its own, under the names the match looks them up by: the same
// plinth and flag.
datablock RTSUnitData(VictoryObjectiveData : LocationData) { category = "Locations"; };
datablock RTSUnitData(unCapturedLocation : LocationData) { category = "Locations"; };
datablock RTSUnitData(PveTacticalLocationData : LocationData) { category = "Locations"; };

// The loot chest that the first player unit to come near takes
// (LootPickup::createLootPickup, or the loot action point).
datablock LootPickupData(StandardLootPickup)
{
   shapeFile = "vexa/data/shapes/battle/loot.dts";
   maxDamage = 1;
   boundingBox = "8 8 4";
};

// The destructible target of a mission's protection location: a
// watchtower.
datablock StrongholdData(StandardProtectionLocation)
{
   shapeFile = "vexa/data/shapes/battle/destructible.dts";
   maxDamage = 1000;
   defence = 10;
   boundingBox = "6 6 11";
};
