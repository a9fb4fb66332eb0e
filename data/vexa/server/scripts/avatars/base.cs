// The hero figures' datablocks. The screens that show a hero (the home
// island, the player's 3D view, the army screens, the customisation) make a
// UnitType with a datablock prefix, a unit id and a model ("Thaumarch",
// "FemaleThaumarch" or "CustomizationGround") and call its
// createUnitDataBlock; the figure is then the unit of the datablock named
// prefix @ "UnitDataBlock" @ unit id. The shapes are drawn by
// tools/makeHeroShapes.py.

datablock UnitData(ThaumarchHeroData)
{
   category = "Units";
   shapeFile = "vexa/data/units/thaumarch/thaumarch.dts";
   boundingBox = "1 1 2.2";
   maxDamage = 100;
};

datablock UnitData(FemaleThaumarchHeroData : ThaumarchHeroData)
{
   shapeFile = "vexa/data/units/thaumarch/femaleThaumarch.dts";
   boundingBox = "1 1 2.1";
};

datablock UnitData(CustomizationGroundData : ThaumarchHeroData)
{
   shapeFile = "vexa/data/NewShapes/Customize/customizationGround.dts";
   boundingBox = "24 24 0.5";
};

// The template datablock of a hero model; "" for a model that is none of
// the hero screens'.
function heroDataOfModel(%model)
{
   if (%model $= "Thaumarch")
      return "ThaumarchHeroData";
   if (%model $= "FemaleThaumarch")
      return "FemaleThaumarchHeroData";
   if (%model $= "CustomizationGround")
      return "CustomizationGroundData";
   return "";
}

// True when the text can stand as a datablock name: letters, digits and
// underscores only, not starting with a digit.
function isPlainDataBlockName(%name)
{
   if (%name $= "" || stripChars(getSubStr(%name, 0, 1), "0123456789") $= "")
      return false;
   return stripChars(%name, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") $= "";
}

// Defines the hero datablock of a unit type (see above) when it does not
// exist yet; a prefix that cannot be part of a name defines nothing. A type
// of another model is a battle's: it looks like the battle soldier
// (copySoldierDataBlock, vexa/data/battle/squads.cs). This is the one
// definition of the method, which the lobby and the battle share: the
// battle's scripts run this file too.
function UnitType::createUnitDataBlock(%this)
{
   %name = %this.getDatablockPrefix() @ "UnitDataBlock" @ %this.getUnitId();
   %base = heroDataOfModel(%this.getUnitModel());
   if (%base $= "")
      return copySoldierDataBlock(%name);
   if (!isPlainDataBlockName(%name))
   {
      warn("No hero datablock for the unit type named \"" @ %name @ "\"");
      return;
   }
   if (isObject(%name))
      return;
   eval("datablock UnitData(" @ %name @ " : " @ %base @ ") { category = \"Units\"; };");
}
