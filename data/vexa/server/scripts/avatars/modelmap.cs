// The model table: the unit models the game data names, each with the shape
// the game draws for it (ModelMap, found by its name "ModelMap"). The shapes
// are drawn by tools/makeHeroShapes.py and tools/makeSoldier.py. Running the
// file again keeps the table as it is.

if (!isObject(ModelMap))
   new ModelMap(ModelMap);
ModelMap.addModel("Thaumarch", "vexa/data/units/thaumarch/thaumarch.dts");
ModelMap.addModel("FemaleThaumarch", "vexa/data/units/thaumarch/femaleThaumarch.dts");
ModelMap.addModel("Soldier", "common/shapes/soldier.dts");
