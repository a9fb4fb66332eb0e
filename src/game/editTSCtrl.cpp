// EditTSCtrl: the camera from the server connection, the world on grey with
// the mission objects' editor decorations, 3D mouse events and the right
// mouse pass-through.
#include "game/editTSCtrl.h"

#include "console/consoleTypes.h"
#include "console/simObjects/simSet.h"
#include "game/connection/gameConnection.h"
#include "game/gameBase.h"
#include "game/gameFunctions.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiControlProfile.h"
#include "platform/event.h"
#include "platform/platformInput.h"
#include "platform/platformWindow.h"
#include "sceneGraph/sceneGraph.h"

#include <algorithm>
#include <vector>

// Draws the world from the camera of the server connection and turns mouse input into rays through
// it. queryCamera stores the camera it finds in smCamMatrix and smCamPos, static members shared by
// the views, and make3DMouseEvent starts each ray at that position, so rays follow the last camera
// stored. drawWorld renders the scene, runs the script decorations and then calls the renderScene
// hook with overlay states. Hooks and scripts can delete the view in the middle of a call, so code
// that needs it afterwards checks a safe pointer first.
IMPLEMENT_CONOBJECT(EditTSCtrl);

MatrixF EditTSCtrl::smCamMatrix;
Point3F EditTSCtrl::smCamPos(0, 0, 0);

namespace
{
constexpr F32 kEditorFov = 3.14159265358979f / 2.0f;
constexpr F32 kDefaultVisibleDistance = 800.0f;
const ColorI kBackground(200, 200, 200, 255);

// The members of a set and of every set below it, in order, each set
// before its members.
void collectTree(SimSet* set, std::vector<SimObjectPtr<SimObject>>& out)
{
   // Each entry is a safe pointer, so an object deleted after the walk reads as null instead of
   // dangling. A set listed in two sets is entered twice, and so are its members.
   for (SimObject* object : *set)
   {
      out.emplace_back(object);
      if (auto* inner = dynamic_cast<SimSet*>(object))
         collectTree(inner, out);
   }
}
} // namespace

EditTSCtrl::EditTSCtrl() = default;

void EditTSCtrl::registerFields()
{
   Parent::registerFields();
   addGroup("Mission Area");
   addField("renderMissionArea", TypeBool, Offset(mRenderMissionArea, EditTSCtrl));
   addField("missionAreaFillColor", TypeColorI, Offset(mMissionAreaFillColor, EditTSCtrl));
   addField("missionAreaFrameColor", TypeColorI, Offset(mMissionAreaFrameColor, EditTSCtrl));
   endGroup("Mission Area");
   addGroup("Misc");
   addField("consoleFrameColor", TypeColorI, Offset(mConsoleFrameColor, EditTSCtrl));
   addField("consoleFillColor", TypeColorI, Offset(mConsoleFillColor, EditTSCtrl));
   addField("consoleSphereLevel", TypeS32, Offset(mConsoleSphereLevel, EditTSCtrl));
   addField("consoleCircleSegments", TypeS32, Offset(mConsoleCircleSegments, EditTSCtrl));
   addField("consoleLineWidth", TypeS32, Offset(mConsoleLineWidth, EditTSCtrl));
   endGroup("Misc");
   // An unset variable reads as an empty string, so a value that already exists is kept and only a
   // missing one gets 800.
   if (!*Con::getVariable("$pref::Editor::visibleDistance"))
      Con::setFloatVariable("$pref::Editor::visibleDistance", kDefaultVisibleDistance);
}

bool EditTSCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   setModStaticFields(true);
   return true;
}

F32 EditTSCtrl::getVisibleDistance()
{
   // The fallback of 800 and the floor of 50 work together: a setting of 20 gives 50, a setting of
   // 300 stays 300.
   const F32 distance = Con::getFloatVariable("$pref::Editor::visibleDistance", kDefaultVisibleDistance);
   return std::max(distance, MinVisibleDistance);
}

bool EditTSCtrl::queryCamera(CameraSetup& query)
{
   GameConnection* connection = GameConnection::getConnectionToServer();
   MatrixF view;
   // On failure neither query nor the shared camera has been written, so later rays still start
   // from the previous camera.
   if (!connection || !connection->computeCameraTransform(CameraQueryStep, &view))
      return false;
   query.object = connection->getControlObject();
   query.nearPlane = 0.1f;
   query.farPlane = getVisibleDistance();
   query.fov = kEditorFov;
   query.cameraMatrix = view;
   smCamMatrix = view;
   smCamPos = view.getPosition();
   return true;
}

void EditTSCtrl::drawWorld(const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   device->clear(GFXDevice::ClearTarget, kBackground, 1.0f, 0);
   setWorldRenderStates(device);
   if (gClientSceneGraph)
      gClientSceneGraph->renderScene(~0u);
   // A decoration callback may delete the view: the device's state is put
   // back all the same.
   if (renderDecorations())
   {
      // Subclasses draw their decorations in vertex colours over the scene,
      // none of the scene's shaders and texture stages left on; what they
      // set goes with them.
      device->pushStateLog();
      setBlendedOverlayStates(device, OverlayVertexColour);
      renderScene(updateRect);
      device->popStateLog();
   }
   device->setRenderState(GFXRSZEnable, false);
}

bool EditTSCtrl::renderDecorations()
{
   auto* missionGroup = dynamic_cast<SimSet*>(Sim::findObject("MissionGroup"));
   if (!missionGroup)
      return true;
   // The tree is copied first because a callback may add, remove or delete objects, which would
   // upset a walk over the live sets.
   std::vector<SimObjectPtr<SimObject>> objects;
   collectTree(missionGroup, objects);
   SimObjectPtr<EditTSCtrl> self(this);
   mRenderingDecorations = true;
   char viewId[16];
   std::snprintf(viewId, sizeof(viewId), "%d", S32(getId()));
   for (SimObjectPtr<SimObject>& object : objects)
   {
      if (!object || !object->isMethod("onEditorRender"))
         continue;
      Con::executefObject(object, 4, "onEditorRender", viewId, object->isSelected() ? "true" : "false",
                          object->isExpanded() ? "true" : "false");
      // After a deletion not even the flag may be touched: the members are gone, and the caller
      // learns it from the false.
      if (!self)
         return false;
   }
   mRenderingDecorations = false;
   return true;
}

void EditTSCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<EditTSCtrl> self(this);
   refreshGuiInfo();
   if (self)
      Parent::onRender(offset, updateRect);
}

// --- 3D mouse events ----------------------------------------------------------------------------

void EditTSCtrl::make3DMouseEvent(Gui3DMouseEvent& out, const GuiEventInfo& event)
{
   static_cast<GuiEventInfo&>(out) = event;
   Point3F world;
   screenToWorld(Point3F(F32(event.mousePoint.x), F32(event.mousePoint.y), 1.0f), world);
   out.pos = smCamPos;
   // The ray runs from the camera to the point: a camera at (0, 0, 10) and a point at (0, 4, 7)
   // give (0, 4, -3), which normalizes to (0, 0.8, -0.6). A zero vector has no direction and stays
   // as it is.
   out.vec = world - smCamPos;
   if (!out.vec.isZero())
      out.vec.normalize();
}

// Each generated handler fills mLastEvent before it calls the 3D operation, so getLastEvent
// returns the same event inside the handler. Nothing that uses members may follow the handler
// call, since it may delete the view.
#define EDIT_TS_MOUSE_EVENT(guiEvent, handler)                                                     \
   void EditTSCtrl::guiEvent(const GuiEventInfo& event)                                            \
   {                                                                                               \
      make3DMouseEvent(mLastEvent, event);                                                         \
      handler(mLastEvent);                                                                         \
   }
EDIT_TS_MOUSE_EVENT(onMouseUp, on3DMouseUp)
EDIT_TS_MOUSE_EVENT(onMouseDown, on3DMouseDown)
EDIT_TS_MOUSE_EVENT(onMouseMove, on3DMouseMove)
EDIT_TS_MOUSE_EVENT(onMouseDragged, on3DMouseDragged)
EDIT_TS_MOUSE_EVENT(onMouseEnter, on3DMouseEnter)
EDIT_TS_MOUSE_EVENT(onMouseLeave, on3DMouseLeave)
EDIT_TS_MOUSE_EVENT(onRightMouseUp, on3DRightMouseUp)
EDIT_TS_MOUSE_EVENT(onRightMouseDragged, on3DRightMouseDragged)
#undef EDIT_TS_MOUSE_EVENT

void EditTSCtrl::onRightMouseDown(const GuiEventInfo& event)
{
   make3DMouseEvent(mLastEvent, event);
   // The press handler runs first and may delete the view or clear mRightMousePassThrough; in
   // either case the mouse is not locked.
   SimObjectPtr<EditTSCtrl> self(this);
   on3DRightMouseDown(mLastEvent);
   if (!self || !mRightMousePassThrough)
      return;
   GuiControlProfile* profile = getControlProfile();
   if (!profile || !profile->mCanKeyFocus)
      return;
   Platform::lockMouse(true);
   if (GuiCanvas* canvas = findCanvas())
      canvas->enableCursor(false);
   setFirstResponder();
}

bool EditTSCtrl::onInputEvent(const InputEvent& event)
{
   // KEY_BUTTON0 + 1 is the right button and SI_BREAK its release. The unlock does not check
   // whether this view took the lock.
   if (mRightMousePassThrough && event.deviceType == MouseDeviceType && event.objType == SI_BUTTON &&
       event.objInst == KEY_BUTTON0 + 1 && event.action == SI_BREAK)
   {
      Platform::lockMouse(false);
      if (GuiCanvas* canvas = findCanvas())
         canvas->enableCursor(true);
   }
   return false;
}

void EditTSCtrl::getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEventInfo& lastEvent)
{
   make3DMouseEvent(mLastEvent, lastEvent);
   get3DCursor(cursor, showCursor, mLastEvent);
}

// --- script drawing: decorations are drawn by the views themselves -----------------------------

ConsoleMethod(EditTSCtrl, renderSphere, void, 4, 5, "(pos, radius, [subdivisions])") {}
// The argument limits count the method name and the object too, so 5 to 6 means three required
// values and an optional fourth.
ConsoleMethod(EditTSCtrl, renderCircle, void, 5, 6, "(pos, normal, radius, [segments])") {}
ConsoleMethod(EditTSCtrl, renderTriangle, void, 5, 5, "(a, b, c)") {}
ConsoleMethod(EditTSCtrl, renderLine, void, 4, 5, "(start, end, [thickness])") {}
