/*
 * Builds the parts of a small 3D hero scene: a figure, static shapes and a sun. Each object gets
 * its fields before it is registered, and callers receive null when one could not be made. The
 * last two functions only read, one from an object's transform and one from the engine's named
 * objects.
 */
#include "stormgild/gui/heroScene.h"

#include "console/console.h"
#include "console/simObjects/simSet.h"
#include "game/objects/tsStatic.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/unitType.h"
#include "terrain/sun.h"

#include <cmath>

namespace Thaumarchs
{
Unit* makeHeroFigure(S32 unitId, const char* model, const char* prefix)
{
   auto* type = new UnitType;
   type->setUnitId(unitId);
   type->setUnitName(model);
   type->setUnitModel(model);
   type->setDatablockPrefix(prefix);
   type->setHitPoints(100.0f);
   SimObjectPtr<UnitType> held = registerOrDelete(type);
   if (!held)
      return nullptr;
   // The script runs with the type registered and may delete it, so the safe pointer is tested
   // again before the figure is made and before the type is deleted.
   Con::executefObject(held, 1, "createUnitDataBlock");
   Unit* figure = held ? Unit::createDisplayUnit(*held) : nullptr;
   // Placed where it stands, never moved between ticks: drawn where placed.
   if (figure)
      figure->setNoInterpolation(true);
   if (held)
      held->deleteObject();
   return figure;
}

TSStatic* makeHeroSceneShape(const char* shape, const Point3F& scale, const Point3F& position,
                             bool inScene)
{
   auto* object = new TSStatic;
   object->makeClientOnly();
   setScreenField(object, "shapeName", shape);
   MatrixF transform;
   transform.setPosition(position);
   object->setTransform(transform);
   object->setScale(scale);
   TSStatic* made = registerOrDelete(object);
   // Taking the shape out of the scene leaves it registered, so the caller still gets a usable
   // object.
   if (made && !inScene)
      made->removeFromScene();
   return made;
}

Sun* makeHeroSun()
{
   static const ScreenFields fields = {
       {"azimuth", "0"},
       {"elevation", "35"},
       {"color", "0.82 0.78 0.4 1"},
       {"ambient", "0.44 0.4 0.3 1"},
       {"castsShadows", "1"},
       {"useBloom", "1"},
       {"useToneMapping", "0"},
       {"useDynamicRangeLighting", "0"},
       {"DRLHighDynamicRange", "0"},
       {"DRLTarget", "0.5"},
       {"DRLMax", "1.4"},
       {"DRLMin", "0.5"},
       {"DRLMultiplier", "1.1"},
       {"bloomCutOff", "0.5"},
       {"bloomAmount", "0.3"},
       {"bloomSeedAmount", "1"}};
   auto* sun = new ClientOnlySun;
   for (const auto& [field, value] : fields)
      setScreenField(sun, field, value);
   return registerOrDelete(sun);
}

F32 heroYaw(const SceneObject& object)
{
   // Column 1 is the object's +y axis. With x as the first argument, a forward of (0, 1) gives yaw
   // 0 and (1, 0) gives pi/2.
   const Point3F forward = object.getTransform().getColumn(1);
   return std::atan2(forward.x, forward.y);
}

SimSet* heroLightSet()
{
   // The cast also gives null when an object of that name is not a SimSet.
   return dynamic_cast<SimSet*>(Sim::getStandardObject("LightSet"));
}
} // namespace Thaumarchs
