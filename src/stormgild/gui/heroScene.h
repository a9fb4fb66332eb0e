// What the screens that show the hero in 3D share (the lobby's hero view,
// the army headquarters' hero equipment and customisation panes): the hero
// figure of a unit type made for the purpose, client-only static shapes,
// and the warm sun of the hero's small scene. Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "math/mPoint.h"

class SceneObject;
class SimSet;
class TSStatic;
class Sun;

namespace Thaumarchs
{
class Unit;

// How the turn buttons of the hero panes turn the model while held: to the
// right, to the left, back to its start (the next tick), or not at all;
// each 32 ms tick turns by HeroTurnStep radians.
enum HeroTurnMode : S32
{
   TurnRight = 0,
   TurnLeft = 1,
   ResetTurn = 2,
   Idle = 3,
};
constexpr F32 HeroTurnStep = 0.03f;
// The preview window's target above a model's feet.
constexpr F32 HeroPreviewHeight = 4.14f;

// The figure of a new unit type (unit id, name and model `model`, datablock
// prefix, hit points 100) whose datablock the script method
// "createUnitDataBlock" defines, drawn where it is placed (no
// interpolation); the type is deleted once the figure is made (a figure
// needs it only to be made). Null when no datablock came of
// it. The script may delete anything: callers check their own objects
// afterwards.
Unit* makeHeroFigure(S32 unitId, const char* model, const char* prefix);

// A client-only static shape at position with the scale, registered; taken
// out of the scene unless inScene.
TSStatic* makeHeroSceneShape(const char* shape, const Point3F& scale, const Point3F& position,
                             bool inScene);

// A client-only sun with the hero scene's fields, registered (it joins the
// light set then); null when it cannot be registered.
Sun* makeHeroSun();

// The yaw (about +z) the object's transform turns it by: the angle of its
// forward axis. A figure's placement (Player::setPositionYaw) sets the
// transform alone, so this is where its yaw is read back.
F32 heroYaw(const SceneObject& object);

// The engine's light set; null when there is none.
SimSet* heroLightSet();
} // namespace Thaumarchs
