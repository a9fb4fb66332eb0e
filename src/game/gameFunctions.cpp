// The field of view, the game view's camera and world rendering, and the
// game's script functions.
#include "game/gameFunctions.h"

#include "console/console.h"
#include "core/frameTemp.h"
#include "game/connection/gameConnection.h"
#include "game/shapeBase/shapeBase.h"
#include "gfx/gfxDevice.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "gui/core/guiTSCtrl.h"
#include "platform/platformTimer.h"
#include "platform/platformWindow.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/container.h"
#include "terrain/terrData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{
constexpr F32 kDegreesToRadians = 3.14159265358979f / 180.0f;
constexpr F32 kMinFov = 1.0f;
constexpr F32 kMaxFov = 179.0f;
// The slowest zoom setZoomSpeed accepts: 2000 ms for 90 degrees, or 45 degrees a second.
constexpr S32 kMaxZoomSpeed = 2000;

struct FovState
{
   F32 defaultFov = 90.0f;
   F32 cameraFov = 90.0f;
   // A zoom is running while this differs from cameraFov; updateCameraFov closes the gap.
   F32 targetFov = 90.0f;
   S32 zoomSpeed = 500; // milliseconds for 90 degrees
   // Virtual time in milliseconds of the last updateCameraFov, stored even when nothing moved, so
   // a zoom that starts later does not count the idle time before it.
   U32 lastUpdateTime = 0;
};
FovState gFov;

// Both hooks stay null until their setters are called, so they are tested before each call.
SkyVisibleDistanceFn gSkyVisibleDistance = nullptr;
SceneLightingFn gSceneLighting = nullptr;
DebugTestRay gTestRay;

// The last box search of the server container and the next to return.
struct BoxSearch
{
   // Ids rather than pointers, so an object deleted between two script calls leaves no dangling
   // pointer here.
   Vector<U32> found;
   // Index of the next id to hand out; it never passes found.size(), and equal to it means the
   // search is used up.
   U32 next = 0;
};
BoxSearch gBoxSearch;

// Values not above 1 give 1.
F32 clampFov(F32 degrees)
{
   // The comparison is written so that NaN also fails it and gives 1. Text that atof cannot read
   // arrives as 0 and gives 1 too; 200 gives 179.
   return degrees > kMinFov ? std::min(degrees, kMaxFov) : kMinFov;
}

// "%g" of a value into the console's return buffer.
const char* floatResult(F32 value)
{
   // The text has to outlive this call, so it goes into the console's buffer and not a local one.
   // %g keeps six significant digits: 1234567 comes out as 1.23457e+06.
   char* buffer = Con::getReturnBuffer(32);
   std::snprintf(buffer, 32, "%g", value);
   return buffer;
}

const char* idResult(U32 id)
{
   // The longest 32-bit number, -2147483648, takes 11 characters and the terminator, so 16 bytes
   // are enough.
   char* buffer = Con::getReturnBuffer(16);
   std::snprintf(buffer, 16, "%d", S32(id));
   return buffer;
}

// The client's control object on its host's connection; null without one
// or when it is no ghost.
ShapeBase* clientControlGhost()
{
   GameConnection* connection = GameConnection::getConnectionToServer();
   ShapeBase* control = connection ? connection->getControlShape() : nullptr;
   return control && control->isGhost() ? control : nullptr;
}

// The point whose height above ground counts: the lowest corner of the
// mount's box when mounted, the object's position otherwise.
Point3F altitudePoint(ShapeBase* control)
{
   ShapeBase* mount = control->getObjectMount();
   if (!mount)
      return control->getPosition();
   const Box3F& box = mount->getObjBox();
   const Point3F& scale = mount->getScale();
   // The box is in the mount's unscaled object space, so the scale is applied by hand before the
   // transform takes the corner to world space.
   const Point3F corner(box.minExtents.x * scale.x, box.minExtents.y * scale.y,
                        box.minExtents.z * scale.z);
   Point3F world;
   mount->getTransform().mulPoint(corner, world);
   return world;
}

} // namespace

// --- field of view --------------------------------------------------------------------------

void setCameraFovNow(F32 degrees)
{
   // With both values equal no zoom is left to run, so the next updateCameraFov passes this value
   // on unchanged. Nothing is clamped here; callers give a usable angle.
   gFov.cameraFov = degrees;
   gFov.targetFov = degrees;
}

F32 getCameraFov()
{
   return gFov.cameraFov;
}

F32 getTargetCameraFov()
{
   return gFov.targetFov;
}

void updateCameraFov()
{
   const U32 time = Platform::getVirtualTime();
   // The unsigned difference read as signed stays right when the millisecond clock wraps: from
   // 0xFFFFFFFB to 5 is 10. A clock that stood still or went back gives 0 or less, and no step is
   // taken.
   const S32 elapsed = S32(time - gFov.lastUpdateTime);
   if (gFov.targetFov != gFov.cameraFov && elapsed > 0)
   {
      // Speed 0 means an immediate change and also keeps the division below from dividing by zero.
      if (gFov.zoomSpeed == 0)
         gFov.cameraFov = gFov.targetFov;
      else
      {
         // At 500 ms per 90 degrees, a 32 ms frame moves 90 * 32 / 500 = 5.76 degrees. A gap no
         // larger than the step lands exactly on the target, so the value never swings past it and
         // the inequality test above ends the zoom.
         const F32 step = 90.0f * F32(elapsed) / F32(gFov.zoomSpeed);
         const F32 delta = gFov.targetFov - gFov.cameraFov;
         gFov.cameraFov = std::fabs(delta) <= step ? gFov.targetFov
                                                   : gFov.cameraFov + (delta > 0 ? step : -step);
      }
   }
   if (GameConnection* connection = GameConnection::getConnectionToServer())
   {
      // A value the connection finds valid is simply handed over. Otherwise it is still offered,
      // and when that call succeeds the value the control object really holds is read back into
      // both current and target, so the zoom stops there instead of pushing against it every
      // frame.
      if (connection->isValidControlCameraFov(gFov.cameraFov))
         connection->setControlCameraFov(gFov.cameraFov);
      else if (connection->setControlCameraFov(gFov.cameraFov))
      {
         F32 taken = gFov.cameraFov;
         if (connection->getControlCameraFov(&taken))
            gFov.cameraFov = gFov.targetFov = taken;
      }
   }
   // Published after the correction above, so scripts see the value in force.
   Con::setFloatVariable("cameraFov", gFov.cameraFov);
   gFov.lastUpdateTime = time;
}

// --- the game view's camera ---------------------------------------------------------------

bool getCameraTransformAndVelocity(MatrixF* transform, Point3F* velocity)
{
   GameConnection* connection = GameConnection::getConnectionToServer();
   if (!connection || !connection->computeCameraTransform(0.0f, transform))
      return false;
   *velocity = connection->getControlCameraVelocity();
   return true;
}

// The query is filled in only after both the view and the field of view were obtained; a false
// return leaves it untouched.
bool processGameCameraQuery(CameraSetup& query)
{
   GameConnection* connection = GameConnection::getConnectionToServer();
   MatrixF view;
   if (!connection || !connection->computeCameraTransform(CameraQueryStep, &view))
      return false;
   F32 fov = 0.0f;
   if (!connection->getControlCameraFov(&fov))
      return false;
   query.object = connection->getControlObject();
   query.nearPlane = 0.1f;
   query.farPlane = getGameVisibleDistance();
   // The connection works in degrees, the query in radians: 90 becomes about 1.571.
   query.fov = fov * kDegreesToRadians;
   query.cameraMatrix = view;
   return true;
}

void setWorldRenderStates(GFXDevice* device)
{
   device->setRenderState(GFXRSZEnable, true);
   device->setRenderState(GFXRSZFunc, GFXCmpLessEqual);
   device->setRenderState(GFXRSCullMode, GFXCullNone);
}

void setBlendedOverlayStates(GFXDevice* device, U32 arg)
{
   // Leaves all these states set on the device. A caller that must not disturb later draws wraps
   // the call in a saved state log, as ObjectRenderScope does.
   device->disableShaders();
   device->setRenderState(GFXRSCullMode, GFXCullNone);
   device->setRenderState(GFXRSLighting, 0);
   device->setRenderState(GFXRSAlphaBlendEnable, 1);
   // Source alpha weighs the new colour and its complement the old one: alpha 0.25 gives a quarter
   // overlay and three quarters of the scene.
   device->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
   device->setRenderState(GFXRSDestBlend, GFXBlendInvSrcAlpha);
   device->setRenderState(GFXRSZEnable, 1);
   // Without depth writes an overlay cannot hide what is drawn behind it later.
   device->setRenderState(GFXRSZWriteEnable, 0);
   // SelectArg1 passes the argument through alone, so texture and vertex colour are not multiplied
   // together.
   device->setTextureStageState(0, GFXTSSColorOp, GFXTOPSelectArg1);
   device->setTextureStageState(0, GFXTSSColorArg1, arg);
   device->setTextureStageState(0, GFXTSSAlphaOp, GFXTOPSelectArg1);
   device->setTextureStageState(0, GFXTSSAlphaArg1, arg);
}

void submitObjectRender(SceneObject* object, SceneState* state, MatInstance* material, bool translucent)
{
   RenderInst* inst = gRenderInstManager.allocInst();
   inst->type = RenderInst::Object;
   inst->translucent = translucent;
   inst->obj = object;
   inst->state = state;
   inst->matInst = material;
   GFXDevice* device = GFXDevice::getActive();
   // The matrix is taken at queueing time because the draw happens later, when the device's world
   // matrix may be another object's; ObjectRenderScope sets it again then.
   inst->worldXform = gRenderInstManager.allocMatrix(device ? device->getWorldMatrix() : MatrixF());
   gRenderInstManager.addInst(inst);
}

ObjectRenderScope::ObjectRenderScope(GFXDevice* device, const RenderInst* inst) : mDevice(device)
{
   mDevice->pushStateLog();
   mDevice->pushWorldMatrix();
   // With no instance, or one without a matrix, the device's current world matrix stays in use.
   // The device itself must not be null.
   if (inst && inst->worldXform)
      mDevice->setWorldMatrix(*inst->worldXform);
}

ObjectRenderScope::~ObjectRenderScope()
{
   // Popped in the reverse order of the constructor's pushes.
   mDevice->popWorldMatrix();
   mDevice->popStateLog();
}

void renderGameWorld()
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !gClientSceneGraph)
      return;
   // Whatever the frame's objects take from the scratch allocator goes with
   // the frame.
   FrameTemp::Mark scratch;
   setWorldRenderStates(device);
   gClientSceneGraph->renderScene(~0u);
   device->setRenderState(GFXRSZEnable, false);
}

void setSkyVisibleDistanceFn(SkyVisibleDistanceFn fn)
{
   gSkyVisibleDistance = fn;
}

F32 getGameVisibleDistance()
{
   SceneObject* sky = gClientSceneGraph ? gClientSceneGraph->getCurrentSky() : nullptr;
   // Both a sky and its hook are needed; a sky without a hook gets the default distance as well.
   if (sky && gSkyVisibleDistance)
      return gSkyVisibleDistance(sky);
   return DefaultGameVisibleDistance;
}

bool startSceneLighting(const char* callback, U32 flags)
{
   return gSceneLighting && gSceneLighting(callback, flags);
}

void setSceneLightingFn(SceneLightingFn fn)
{
   gSceneLighting = fn;
}

DebugTestRay& debugTestRay()
{
   return gTestRay;
}

// --- player names -----------------------------------------------------------------------------

std::string strToPlayerName(std::string_view text)
{
   // Counted in bytes, so a name of multi-byte characters holds fewer than 16 of them.
   constexpr size_t MaxLength = 16;
   size_t at = 0;
   while (at < text.size() && (text[at] == ' ' || text[at] == '_'))
      ++at;
   std::string name;
   bool lastWasBlank = false;
   for (; at < text.size() && name.size() < MaxLength; ++at)
   {
      // Unsigned, so that UTF-8 bytes from 128 up are not taken for control characters below 32.
      const unsigned char c = static_cast<unsigned char>(text[at]);
      if (c < 32 || c == '\'' || c == ',' || c == '.' || c == '`')
         continue;
      const bool blank = c == ' ' || c == '_';
      // Blanks and underscores count as one kind, and the first of a run is kept. Dropped
      // characters leave lastWasBlank as it was, so "__Joe _Bl'ow" becomes "Joe Blow", and "a ' b"
      // becomes "a b".
      if (blank && lastWasBlank)
         continue;
      name += char(c);
      lastWasBlank = blank;
   }
   // The cut never leaves half a UTF-8 sequence behind.
   size_t lead = name.size();
   // Steps back over continuation bytes (10xxxxxx) to just after the last lead byte. With 15
   // letters and then a two-byte character, the cut keeps its lead byte alone: length is 2, one
   // byte is present, and the name shrinks to 15. A complete last character stays.
   while (lead > 0 && (static_cast<unsigned char>(name[lead - 1]) & 0xC0) == 0x80)
      --lead;
   if (lead > 0 && static_cast<unsigned char>(name[lead - 1]) >= 0xC0)
   {
      const unsigned char first = static_cast<unsigned char>(name[lead - 1]);
      const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
      if (name.size() - (lead - 1) < length)
         name.resize(lead - 1);
   }
   return StripMLControlChars(name);
}

// --- start-up -----------------------------------------------------------------------------------

namespace
{
void setDefault(const char* name, const char* value)
{
   // A variable that already holds text keeps it, so values set before registration win over these
   // defaults.
   if (!*Con::getVariable(name))
      Con::setVariable(name, value);
}
} // namespace

void registerGameFunctions()
{
   // Gives scripts a value before the first updateCameraFov.
   Con::setFloatVariable("cameraFov", gFov.cameraFov);
   setDefault("movementSpeed", "1");
   setDefault("$pref::TS::autoDetail", "1");
   setDefault("$pref::visibleDistanceMod", "1");
}

// --- script functions ---------------------------------------------------------------------------

ConsoleFunction(lightScene, bool, 1, 3, "([completeCallbackFn], [mode])")
{
   // Modes are compared without regard to case; a missing or unknown one leaves 0, neither kind of
   // forcing.
   U32 flag = 0;
   if (argc > 2)
   {
      if (!strcasecmp(argv[2], "forceAlways"))
         flag = 1;
      else if (!strcasecmp(argv[2], "forceWritable"))
         flag = 2;
   }
   return startSceneLighting(argc > 1 ? argv[1] : "", flag);
}

ConsoleFunction(strToPlayerName, const char*, 2, 2, "(string name)")
{
   const std::string name = strToPlayerName(argv[1]);
   // The extra byte is the terminator, which the copy below takes along.
   char* buffer = Con::getReturnBuffer(U32(name.size() + 1));
   std::memcpy(buffer, name.c_str(), name.size() + 1);
   return buffer;
}

ConsoleFunction(flushTextureCache, void, 1, 1, "()")
{
   if (GFXDevice* device = GFXDevice::getActive())
   {
      // The two calls belong together in this order: resurrect brings back the resources zombify
      // made the device give up. Without a device nothing happens.
      device->zombify();
      device->resurrect();
   }
}

ConsoleFunction(setDefaultFov, void, 2, 2, "(degrees)")
{
   gFov.defaultFov = clampFov(F32(std::atof(argv[1])));
   // A zoom under way keeps its own target; at rest, the view starts zooming to the new default.
   if (gFov.cameraFov == gFov.targetFov)
      gFov.targetFov = gFov.defaultFov;
}

ConsoleFunction(setZoomSpeed, void, 2, 2, "(milliseconds)")
{
   // Unreadable text gives 0, which makes zooms immediate; negative values are raised to 0 as
   // well.
   gFov.zoomSpeed = std::clamp(std::atoi(argv[1]), 0, kMaxZoomSpeed);
}

ConsoleFunction(setFov, void, 2, 2, "(degrees)")
{
   // Sets the target alone; the view gets there through updateCameraFov.
   gFov.targetFov = clampFov(F32(std::atof(argv[1])));
}

ConsoleFunction(getControlObjectAltitude, const char*, 1, 1, "()")
{
   ShapeBase* control = clientControlGhost();
   if (!control)
      return "0";
   Point3F point = altitudePoint(control);
   auto* terrain = dynamic_cast<TerrainBlock*>(gClientSceneGraph ? gClientSceneGraph->getCurrentTerrain() : nullptr);
   // Without a terrain, or where getHeight gives no ground, the altitude is the plain world
   // height.
   F32 height = point.z;
   if (terrain)
   {
      Point3F local;
      terrain->getWorldTransform().mulPoint(point, local);
      const Point3F& scale = terrain->getScale();
      // getHeight takes unscaled terrain coordinates: 80 units along an axis of scale 8 is
      // position 10. The ground height is then scaled and taken back to world space, so it can be
      // subtracted from the point's world height.
      local.x /= scale.x;
      local.y /= scale.y;
      F32 ground = 0.0f;
      if (terrain->getHeight(Point2F(local.x, local.y), &ground))
      {
         Point3F surface(local.x * scale.x, local.y * scale.y, ground * scale.z), world;
         terrain->getTransform().mulPoint(surface, world);
         height -= world.z;
      }
   }
   // A point below the ground reads 0; 12.7 reads 12.
   return floatResult(std::floor(std::max(height, 0.0f)));
}

ConsoleFunction(getControlObjectSpeed, const char*, 1, 1, "()")
{
   ShapeBase* control = clientControlGhost();
   if (!control)
      return "0";
   const F32 speed = control->getVelocity().len();
   const F32 whole = std::floor(speed);
   char* buffer = Con::getReturnBuffer(64);
   // Whole part and first decimal are printed as two numbers, cut and not rounded: 12.37 gives 12
   // and 3, so "12.3".
   std::snprintf(buffer, 64, "%g.%g", whole, std::floor((speed - whole) * 10.0f));
   return buffer;
}

ConsoleFunction(containerFindFirst, const char*, 6, 6, "(typeMask, point, x, y, z)")
{
   // Read as 64 bits and then narrowed, so a mask with the top bit set survives: 4294967295 keeps
   // all 32 bits.
   const U32 mask = U32(std::strtoll(argv[1], nullptr, 10));
   Point3F centre(0, 0, 0);
   std::sscanf(argv[2], "%f %f %f", &centre.x, &centre.y, &centre.z);
   // The sizes are half extents: 10 searches 20 units across. Taking them without sign keeps the
   // box's minimum below its maximum.
   const Point3F half(std::fabs(F32(std::atof(argv[3]))), std::fabs(F32(std::atof(argv[4]))),
                      std::fabs(F32(std::atof(argv[5]))));
   Vector<SceneObject*> found;
   gServerContainer.findObjects(Box3F(centre - half, centre + half), mask, found);
   // One search is held for all scripts, so starting another one inside a containerFindNext loop
   // replaces the outer loop's results.
   gBoxSearch.found.clear();
   for (SceneObject* object : found)
      gBoxSearch.found.push_back(object->getId());
   gBoxSearch.next = 0;
   if (gBoxSearch.found.empty())
      return "";
   return idResult(gBoxSearch.found[gBoxSearch.next++]);
}

ConsoleFunction(containerFindNext, const char*, 1, 1, "()")
{
   // Also true before any search was made; once the end is reached, further calls keep returning
   // the empty text.
   if (gBoxSearch.next >= gBoxSearch.found.size())
      return "";
   return idResult(gBoxSearch.found[gBoxSearch.next++]);
}

ConsoleFunction(snapToggle, void, 1, 1, "()")
{
   gTestRay.snapped = !gTestRay.snapped;
}
