// Registration steps of the engine's game objects, called by the game
// start-up, and the client-side glue between the game connection and the
// screen: the camera's field of view with its zoom, the game view's camera
// query and world rendering, and the script functions of the game
// (gameFunctions.cpp).
//
// Field of view (degrees, process-wide): the current value follows the
// target at zoomSpeed milliseconds per 90 degrees of virtual time, once per
// rendered frame (updateCameraFov), and is published in "$cameraFov".
// Main thread only.
#pragma once

#include "math/mMatrix.h"
#include "math/mPoint.h"

#include <string>
#include <string_view>

struct CameraSetup;
class MatInstance;
class SceneObject;
class SceneState;
struct RenderInst;

void registerGameFunctions();
void registerMoveVariables();
// The chat bad-word filter's start-up (chat/badWordFilter.cpp): registers
// $pref::enableBadWordFilter and makes the filter with its built-in words.
void initBadWordFilter();

// --- field of view ----------------------------------------------------------------------------
// The current and the target field of view at once (a new camera object, a
// field of view from the host).
void setCameraFovNow(F32 degrees);
F32 getCameraFov();
F32 getTargetCameraFov();
// One step of the zoom toward the target by the virtual time since the last
// step; the control object then gets the value (or corrects it).
void updateCameraFov();

// --- the game view's camera -------------------------------------------------------------------
// The step of the third-person blend a view's camera query asks for.
constexpr F32 CameraQueryStep = 0.032f;
// The view of the connection to the server and its camera object's
// velocity; false without a connection or a view.
bool getCameraTransformAndVelocity(MatrixF* transform, Point3F* velocity);
// The camera of the game view: the connection's view, near plane 0.1, the
// far plane of getGameVisibleDistance and the control object's field of
// view. False when any of them is missing.
bool processGameCameraQuery(CameraSetup& query);
// The device's states for drawing the world: depth test on (less or
// equal), no face culling.
class GFXDevice;
void setWorldRenderStates(GFXDevice* device);
// The device's states for loose geometry blended over the world by its
// alpha (rings, tints, name plates): no shaders, culling or lighting,
// depth tested but not written; stage 0 takes arg for colour and alpha.
enum OverlaySource : U32
{
   OverlayVertexColour = 0,
   OverlayTexture = 2,
};
void setBlendedOverlayStates(GFXDevice* device, U32 arg);

// Loose world-space geometry an object draws itself: submitObjectRender
// queues an object render instance of it for the scene state (with the
// material, when it has one; among the translucent draws, after the opaque
// scene, when asked or when the material is translucent) that keeps the
// world matrix current now; the
// object's renderObject draws inside an ObjectRenderScope, which pushes
// the device's state log and world matrix, sets the instance's matrix and
// pops both again.
void submitObjectRender(SceneObject* object, SceneState* state, MatInstance* material = nullptr,
                        bool translucent = false);
class ObjectRenderScope
{
public:
   ObjectRenderScope(GFXDevice* device, const RenderInst* inst);
   ~ObjectRenderScope();
   ObjectRenderScope(const ObjectRenderScope&) = delete;
   ObjectRenderScope& operator=(const ObjectRenderScope&) = delete;

private:
   GFXDevice* mDevice;
};
// Draws the client scene with the depth test on (less or equal) and no
// face culling, then turns the depth test off again.
void renderGameWorld();

// The far plane of the game view: the visible distance of the client
// scene's current sky, or 1000 when the scene has no sky. The sky answers
// through the hook it installs (null removes it).
constexpr F32 DefaultGameVisibleDistance = 1000.0f;
using SkyVisibleDistanceFn = F32 (*)(SceneObject* sky);
void setSkyVisibleDistanceFn(SkyVisibleDistanceFn fn);
F32 getGameVisibleDistance();

// "lightScene" starts the scene lighting through the hook its system
// installs (callback name, flags 1 force always, 2 force writable); without
// one no lighting starts.
using SceneLightingFn = bool (*)(const char* callback, U32 flags);
void setSceneLightingFn(SceneLightingFn fn);
// Starts the scene lighting through that hook; false without one.
bool startSceneLighting(const char* callback, U32 flags);

// The debug test ray of the game view's mouse: written while not snapped.
struct DebugTestRay
{
   Point3F start;
   Point3F end;
   bool snapped = false;
};
DebugTestRay& debugTestRay();

// A player name cleaned for showing: no leading blanks or underscores, no
// runs of them, none of ' , . ` or control characters, at most 16
// characters, no markup control characters.
std::string strToPlayerName(std::string_view text);
