// The shape viewer's state, its frame step (animation, the named controls,
// the lighting sliders, orbit and free-flight cameras), its 3D view and
// the "show..." script functions.
#include "editor/shapeViewer.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "game/gameFunctions.h"
#include "console/simObjects/simSet.h"
#include "gfx/gfxDevice.h"
#include "gfx/materials/glowBuffer.h"
#include "gui/controls/guiSliderCtrl.h"
#include "gui/controls/guiTextCtrl.h"
#include "gui/controls/guiTextListCtrl.h"
#include "platform/platformString.h"
#include "sceneGraph/sceneGraph.h"
#include "shapes/tsShape.h"
#include "shapes/tsShapeConstructor.h"
#include "shapes/tsShapeInstance.h"
#include "shapes/tsThread.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Once per frame `advance` steps the shapes in "showSet", then matches the thread position and
// lighting controls with the state, and moves the camera last. All of it, the script functions
// included, works on the single `gState`, whose key amounts scripts write through variables bound
// in `init`. The camera is kept as a position, a yaw and a pitch; `cameraMatrix` builds the matrix
// from them whenever the view, a move or a new shape needs it. Changes to threads and sequences
// end in `updateThreadControls`, which brings the lists back in line with the current shape.
IMPLEMENT_CONOBJECT(ShowTSCtrl);

namespace ShapeViewer
{
namespace
{
constexpr F32 kNearPlane = 0.1f;
constexpr F32 kFarPlane = 2100.0f;
constexpr F32 kFov = 1.57075f;
constexpr S32 kListRowHeight = 16;
// How far in front of the camera a loaded shape stands.
constexpr F32 kLoadDistance = 20.0f;

// The script variables bound in `init` point at fields inside this object, so it has to keep one
// address for the whole run. Resetting it by assignment keeps those bindings good.
State gState;

// Gives null both for an unknown name and for an object that is not a control, so callers must
// check. Controls are looked up at each use and not kept, so scripts may create or delete them
// between frames.
GuiControl* findControl(const char* name)
{
   return dynamic_cast<GuiControl*>(Sim::findObject(name));
}

// A control's value: a slider's position, else its script value or its
// "value" field.
F32 controlValue(GuiControl* control)
{
   // The slider is asked first because its position is a number already; other controls go through
   // text. A control with neither a script value nor a "value" field counts as 0.
   if (auto* slider = dynamic_cast<GuiSliderCtrl*>(control))
      return slider->getValue();
   const char* text = control->getScriptValue();
   if (!text)
      text = control->getDataField(StringTable::insert("value"), nullptr);
   return text ? strToFloat(text) : 0.0f;
}

// Sliders take the value quietly (no command runs each frame).
void setControlValue(GuiControl* control, const char* format, F32 value)
{
   // The format must take exactly one double. A slider is also given the number read back from the
   // text, so it holds the rounded value: with "%g", 0.12345678 becomes 0.123457.
   char text[64];
   std::snprintf(text, sizeof(text), format, double(value));
   if (auto* slider = dynamic_cast<GuiSliderCtrl*>(control))
      slider->setValue(strToFloat(text), true);
   else
      control->setScriptValue(text);
}

// The selected row of a text list, -1 without one.
S32 selectedRow(const GuiTextListCtrl* list)
{
   return list->getSelectedCell().y;
}

// Drops the height and scales the rest to length 1, so (3, 4, 12) gives (0.6, 0.8, 0). A vertical
// axis has no level part and comes back as zero, which avoids dividing by a zero length.
Point3F flattened(const Point3F& axis)
{
   Point3F flat(axis.x, axis.y, 0.0f);
   return flat.isZero() ? flat : flat * (1.0f / flat.len());
}
} // namespace

State& state()
{
   return gState;
}

// The reset comes first, so the variables bound below start from the state's default values.
// Scripts then write the key amounts straight into the fields, and `advance` picks them up on the
// next frame with no call in between.
void init()
{
   gState = State();
   gState.cameraMatrix.setIdentity();
   gState.cameraMatrix.setPosition(gState.cameraPos);
   Con::addVariable("showForwardAction", TypeF32, &gState.forward);
   Con::addVariable("showBackwardAction", TypeF32, &gState.backward);
   Con::addVariable("showUpAction", TypeF32, &gState.up);
   Con::addVariable("showDownAction", TypeF32, &gState.down);
   Con::addVariable("showLeftAction", TypeF32, &gState.left);
   Con::addVariable("showRightAction", TypeF32, &gState.right);
   Con::addVariable("showMovementSpeed", TypeF32, &gState.movementSpeed);
   Con::addVariable("showPitch", TypeF32, &gState.pitch);
   Con::addVariable("showYaw", TypeF32, &gState.yaw);
}

// --- camera ----------------------------------------------------------------------------------

const MatrixF& cameraMatrix()
{
   // Pitch is applied inside yaw, so the camera turns about the world's vertical and never rolls.
   // Column 0 then points right, column 1 along the view and column 2 up, which the movement code
   // relies on.
   const MatrixF yaw(EulerF(0.0f, 0.0f, gState.yaw));
   const MatrixF pitch(EulerF(gState.pitch, 0.0f, 0.0f));
   // The result lives in the shared state: a returned reference shows the new values after the
   // next call, so copy the matrix if an older view must be kept.
   gState.cameraMatrix.mul(yaw, pitch);
   gState.cameraMatrix.setPosition(gState.cameraPos);
   return gState.cameraMatrix;
}

// Sets the point the camera circles and, unless the distance is to be kept, measures that distance
// from the present camera.
void setOrbit(const Point3F& point, bool keepDistance)
{
   // Only the address is stored. The point must outlive the orbit, and if its owner changes it,
   // the camera follows on the next frame.
   gState.orbitPoint = &point;
   // The distance is measured along the view direction, not straight to the point. A point 3 to
   // the side and 4 ahead gives 4; a point behind the camera gives a negative number, which the
   // minimum below replaces.
   if (!keepDistance)
      gState.orbitDist = mDot(cameraMatrix().getColumn(1), point - gState.cameraPos);
   gState.orbitDist = std::max(gState.orbitDist, gState.minOrbitDist);
}

void orbitCurrent()
{
   if (!gState.current)
      return;
   // The minimum has to be set before `setOrbit`, which clamps with it. With a radius of 5 and a
   // measured distance of 3, the orbit starts at 5, so the camera does not begin inside that
   // radius.
   gState.minOrbitDist = gState.current->getRadius();
   setOrbit(gState.current->getCentre(), false);
}

namespace
{
// The shape turns and (in keyboard mode) moves; the camera orbits it.
// True when the frame's camera movement is done.
bool orbitAndKeyboard(F32 step)
{
   ShowTSShape* shape = gState.current;
   if (!shape)
      return false;
   // The turn amounts cancel each other when equal. At a step of 1 and a right amount of 1 the
   // shape turns by 0.1 radians.
   const MatrixF turn(EulerF(0.0f, 0.0f, (gState.turnRight - gState.turnLeft) * step * 0.1f));
   shape->transformBy(turn);
   F32 forward = gState.forward - gState.backward;
   F32 side = gState.right - gState.left;
   F32 lift = gState.up - gState.down;
   if (gState.keyboardMode)
   {
      // Uses the flattened view axes, so the shape slides level in the direction the camera faces
      // even when the camera looks down on it. Height changes only through the up and down
      // amounts.
      const MatrixF& camera = cameraMatrix();
      const Point3F move = flattened(camera.getColumn(0)) * (step * side) +
                           flattened(camera.getColumn(1)) * (step * forward) +
                           Point3F(0, 0, step * lift);
      if (!gState.orbitPoint)
         gState.cameraPos += move;
      shape->setPosition(shape->getShapeTransform().getPosition() + move);
      if (!gState.orbitPoint)
         return false;
      // While orbiting, the keys have been spent on the shape. Clearing them keeps distance and
      // angles as they are, and the code below only places the camera around the orbit point
      // again.
      forward = side = lift = 0.0f;
   }
   if (!gState.orbitPoint)
      return false;
   // Forward shortens the orbit and backward lengthens it, never below the minimum distance.
   gState.orbitDist = std::max(gState.orbitDist - step * forward, gState.minOrbitDist);
   // Dividing the step by the distance keeps the sideways speed about the same near and far. A
   // distance close to zero gives no turn instead of a division by zero.
   const F32 f = gState.orbitDist > 0.001f ? 1.0f / gState.orbitDist : 0.0f;
   const F32 limit = gState.maxAngleStep;
   // The clamped number is the sine of the angle, not the angle itself, and `asin` below turns it
   // into radians. With step 1, distance 10 and side 1 the sine is -0.1, so the yaw falls by about
   // 0.1002 if the limit allows it.
   const F32 yawStep = std::clamp(step * f * -side, -limit, limit);
   const F32 pitchStep = std::clamp(step * f * lift, -limit, limit);
   gState.pitch += std::asin(pitchStep);
   gState.yaw += std::asin(yawStep);
   // Must follow the angle changes: the matrix is rebuilt with the new yaw and pitch, and backing
   // off along its view axis keeps the orbit point in the middle of the view.
   gState.cameraPos = *gState.orbitPoint - cameraMatrix().getColumn(1) * gState.orbitDist;
   return true;
}

// Moves along the camera's own tilted axes, unlike the keyboard move of a shape: flying forward
// while looking down also loses height.
void freeFlight(F32 step)
{
   const MatrixF& camera = cameraMatrix();
   gState.cameraPos += camera.getColumn(0) * (step * (gState.right - gState.left)) +
                       camera.getColumn(1) * (step * (gState.forward - gState.backward)) +
                       camera.getColumn(2) * (step * (gState.up - gState.down));
}

// --- the named controls ----------------------------------------------------------------------

void showThreadPosition()
{
   ShowTSShape* shape = gState.current;
   auto* threads = dynamic_cast<GuiTextListCtrl*>(findControl("threadList"));
   GuiControl* position = findControl("threadPosition");
   // Without a shape, a thread list or an awake position control there is nothing to match, and
   // the thread's position is left alone.
   if (!shape || !threads || !position || !position->isAwake())
      return;
   const S32 row = selectedRow(threads);
   if (!shape->isValidThread(row))
      return;
   TSThread* thread = shape->getThread(row);
   // The direction depends on the thread: a playing one drives the control, a stopped one is
   // driven by it. So dragging the control scrubs a stopped animation, while on a playing one the
   // control is overwritten each frame.
   if (shape->isPlaying(row))
      setControlValue(position, "%g", shape->getInstance()->getPos(thread));
   else
      shape->getInstance()->setPos(thread, controlValue(position));
   if (auto* signal = dynamic_cast<GuiTextCtrl*>(findControl("transitionSignal")))
      signal->setText(thread->isInTransition() ? "T" : " ");
}

// The three sliders' values, or false when one is missing.
bool readHsv(const char* h, const char* s, const char* v, Point3F& hsv)
{
   // All three controls must exist before `hsv` is written. On false the caller's value is
   // untouched, and the lighting colour stays as it was.
   GuiControl* controls[3] = {findControl(h), findControl(s), findControl(v)};
   if (!controls[0] || !controls[1] || !controls[2])
      return false;
   hsv.set(controlValue(controls[0]), controlValue(controls[1]), controlValue(controls[2]));
   return true;
}

void writeHsv(const char* h, const char* s, const char* v, const Point3F& rgb)
{
   // The state keeps its colours as red, green and blue, so they are converted before being
   // written. Each control is looked up by itself and a missing one is skipped, unlike in
   // `readHsv`.
   const Point3F hsv = rgbToHsv(rgb);
   const char* names[3] = {h, s, v};
   const F32 values[3] = {hsv.x, hsv.y, hsv.z};
   for (int i = 0; i < 3; ++i)
      if (GuiControl* control = findControl(names[i]))
      {
         char text[32];
         std::snprintf(text, sizeof(text), "%f", double(values[i]));
         control->setDataField(StringTable::insert("value"), nullptr, text);
      }
}

void followLightingControls()
{
   // On the first call the state is written into the controls before anything is read from them.
   // Without this, the controls' own starting values would replace the state's colours and alpha.
   if (!gState.colourControlsSetUp)
   {
      gState.colourControlsSetUp = true;
      if (GuiControl* emap = findControl("emapAlpha"))
         setControlValue(emap, "%f", gState.emapAlpha);
      writeHsv("ambH", "ambS", "ambV", gState.ambientColour);
      writeHsv("diffH", "diffS", "diffV", gState.lightColour);
   }
   if (GuiControl* emap = findControl("emapAlpha"))
      gState.emapAlpha = controlValue(emap);
   Point3F hsv;
   if (readHsv("ambH", "ambS", "ambV", hsv))
      gState.ambientColour = hsvToRgb(hsv);
   if (readHsv("diffH", "diffS", "diffV", hsv))
      gState.lightColour = hsvToRgb(hsv);
}
} // namespace

// The shapes are advanced before the controls are matched, so the position control shows this
// frame's animation and not the last one's.
void advance(U32 elapsedMs)
{
   if (auto* set = dynamic_cast<SimSet*>(Sim::findObject("showSet")))
      for (U32 i = 0; i < set->size(); ++i)
         if (auto* shape = dynamic_cast<ShowTSShape*>(set->at(i)))
            shape->advance(elapsedMs);
   showThreadPosition();
   followLightingControls();
   // Scales movement by the elapsed time, so speed does not depend on the frame rate: at movement
   // speed 1, a frame of 40 ms gives a step of 1.
   const F32 step = gState.movementSpeed * F32(elapsedMs) * 0.025f;
   if (!orbitAndKeyboard(step))
      freeFlight(step);
}

// --- thread and sequence lists ---------------------------------------------------------------

namespace
{
void fillThreadList(GuiTextListCtrl* list, const ShowTSShape& shape)
{
   list->setCellSize(Point2I(list->getExtent().x, kListRowHeight));
   // The rows hold nothing but their index, so an equal count means equal rows. Leaving them alone
   // spares a rebuild on each refresh.
   if (list->rowCount() != shape.threadCount())
   {
      list->clear();
      for (U32 i = 0; i < shape.threadCount(); ++i)
      {
         char text[16];
         std::snprintf(text, sizeof(text), "%i", S32(i));
         list->addEntry(i, text);
      }
   }
}

const char* sequenceName(const TSShape& shape, U32 index)
{
   // A sequence whose name index lies outside the shape's names is listed with an empty text, so
   // row numbers still match sequence numbers.
   const S32 name = shape.sequences[index].nameIndex;
   return name >= 0 && name < S32(shape.names.size()) ? shape.getName(name) : "";
}

void fillSequenceList(GuiTextListCtrl* list, const TSShape& shape)
{
   list->setCellSize(Point2I(list->getExtent().x, kListRowHeight));
   // Keeps the leading rows that already match and replaces only the rest. For a list of run,
   // walk, jump and a shape with run, walk, idle, die, `kept` is 2: jump is removed, then idle and
   // die are added as 2 and 3.
   U32 kept = 0;
   while (kept < list->rowCount() && kept < U32(shape.sequences.size()) &&
          list->getRow(S32(kept))->text == sequenceName(shape, kept))
      ++kept;
   // Rows are removed from the end, so the indexes of the rows still to be handled do not shift.
   while (list->rowCount() > kept)
      list->removeEntryByIndex(S32(list->rowCount()) - 1);
   for (U32 i = kept; i < U32(shape.sequences.size()); ++i)
      list->addEntry(i, sequenceName(shape, i));
}
} // namespace

// Selecting cells runs the lists' commands: the lists and the shape are
// held by safe pointers and checked after each selection.
void updateThreadControls()
{
   // Fills both lists, then makes the selections agree: first a thread, then the sequence that
   // thread plays, then the scale text for it.
   SimObjectPtr<GuiTextListCtrl> threads = dynamic_cast<GuiTextListCtrl*>(findControl("threadList"));
   SimObjectPtr<GuiTextListCtrl> sequences =
       dynamic_cast<GuiTextListCtrl*>(findControl("sequenceList"));
   if (!threads || !sequences)
      return;
   SimObjectPtr<ShowTSShape> shape = gState.current;
   if (!shape)
   {
      threads->clear();
      sequences->clear();
      return;
   }
   fillThreadList(threads, *shape);
   // An empty list loses its selection, and a filled list without one gets its first row, so that
   // a thread is selected whenever the shape has any.
   if (threads->rowCount() == 0 && selectedRow(threads) >= 0)
      threads->selectCell(Point2I(-1, -1));
   else if (threads->rowCount() > 0 && selectedRow(threads) < 0)
      threads->selectCell(Point2I(0, 0));
   if (!threads || !sequences || !shape)
      return;
   fillSequenceList(sequences, *shape->getInstance()->getShape());
   // The row is read again here, since the selection above and the commands it ran may have
   // changed it.
   const S32 row = selectedRow(threads);
   if (shape->isValidThread(row))
   {
      const S32 sequence = shape->getThread(row)->getSequenceIndex();
      // Selecting only on a difference matters: a list command that reaches `selectSequence` comes
      // back into this function, and equal rows end that loop.
      if (selectedRow(sequences) != sequence)
         sequences->selectCell(Point2I(0, sequence));
   }
   else if (selectedRow(sequences) >= 0)
      sequences->selectCell(Point2I(-1, -1));
   if (!threads || !shape)
      return;
   auto* scale = dynamic_cast<GuiTextCtrl*>(findControl("showScaleValue"));
   const S32 selected = selectedRow(threads);
   if (scale && shape->isValidThread(selected))
   {
      char text[32];
      std::snprintf(text, sizeof(text), "scale = %2.2f", double(shape->getTimeScale(selected)));
      scale->setText(text);
   }
}

void setDetailSlider()
{
   GuiControl* slider = findControl("showDetailSlider");
   if (!gState.current || !slider)
      return;
   TSShapeInstance* instance = gState.current->getInstance();
   // The range ends just under the number of details, so the slider's whole part stays a valid
   // detail index: 4 details give "0 3.99", and the values run from detail 0 to 3.
   const S32 details = S32(instance->getShape()->details.size());
   char text[32];
   std::snprintf(text, sizeof(text), "0 %g", double(F32(details) - 0.01f));
   slider->setStaticField("range", text);
   std::snprintf(text, sizeof(text), "%i", details);
   slider->setStaticField("ticks", text);
   std::snprintf(text, sizeof(text), "%i", instance->getCurrentDetail());
   slider->setStaticField("value", text);
}

// --- colours ---------------------------------------------------------------------------------

Point3F hsvToRgb(const Point3F& hsv)
{
   // Wraps the hue in degrees into one turn and counts it in sixths; the second `fmod` takes care
   // of negative hues. So -30 becomes 330, then 5.5, which is sector 5 with a fraction of 0.5.
   const F32 hue = std::fmod(std::fmod(hsv.x, 360.0f) + 360.0f, 360.0f) / 60.0f;
   const F32 s = hsv.y, v = hsv.z;
   const S32 sector = std::min(S32(hue), 5);
   const F32 f = hue - F32(sector);
   // In each sector one channel is at full value `v`, one at the lowest `p`, and the third falls
   // (`q`) or rises (`t`) across it. Hue 90 with s and v at 1 gives sector 1, f 0.5, q 0.5 and the
   // colour (0.5, 1, 0).
   const F32 p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
   switch (sector)
   {
   case 0: return Point3F(v, t, p);
   case 1: return Point3F(q, v, p);
   case 2: return Point3F(p, v, t);
   case 3: return Point3F(p, q, v);
   case 4: return Point3F(t, p, v);
   default: return Point3F(v, p, q);
   }
}

Point3F rgbToHsv(const Point3F& rgb)
{
   const F32 high = std::max({rgb.x, rgb.y, rgb.z});
   const F32 low = std::min({rgb.x, rgb.y, rgb.z});
   const F32 range = high - low;
   F32 hue = 0.0f;
   // The strongest channel picks the third of the colour circle and the other two the place within
   // it. (0.5, 1, 0) gives 60 * (-0.5 + 2) = 90. A grey has no range, so its hue stays 0.
   if (range > 0.0f)
   {
      if (high == rgb.x)
         hue = 60.0f * std::fmod((rgb.y - rgb.z) / range, 6.0f);
      else if (high == rgb.y)
         hue = 60.0f * ((rgb.z - rgb.x) / range + 2.0f);
      else
         hue = 60.0f * ((rgb.x - rgb.y) / range + 4.0f);
   }
   // Reds that lean towards blue come out negative: (1, 0, 0.5) gives -30, stored as 330.
   if (hue < 0.0f)
      hue += 360.0f;
   // The test on `high` keeps black from dividing by zero; its saturation is 0.
   return Point3F(hue, high > 0.0f ? range / high : 0.0f, high);
}
} // namespace ShapeViewer

// --- the 3D view -----------------------------------------------------------------------------

bool ShowTSCtrl::queryCamera(CameraSetup& query)
{
   // The view comes from the viewer's own camera and not from a game object, so no object is
   // named.
   query.object = nullptr;
   query.cameraMatrix = ShapeViewer::cameraMatrix();
   query.nearPlane = ShapeViewer::kNearPlane;
   query.farPlane = ShapeViewer::kFarPlane;
   query.fov = ShapeViewer::kFov;
   return true;
}

void ShowTSCtrl::drawWorld(const RectI& updateRect)
{
   ShapeViewer::State& viewer = ShapeViewer::state();
   // Done at the first draw only. The flag is set before the lookup, so the search is not repeated
   // each frame when there is no such buffer.
   if (!viewer.glowSetUp)
   {
      viewer.glowSetUp = true;
      if (auto* glow = dynamic_cast<GlowBuffer*>(Sim::findObject("GlowBufferData")))
         glow->init();
   }
   renderGameWorld();
   // Sets the clip rectangle to the control's update area after the world has been drawn, for the
   // drawing that follows.
   if (GFXDevice* device = GFXDevice::getActive())
      device->setClipRect(updateRect);
}

// --- script functions ------------------------------------------------------------------------

namespace
{
using ShapeViewer::gState;

// The current shape's thread at the script's index, or null.
TSThread* threadAt(const char* index, S32* outIndex = nullptr)
{
   const S32 i = strToInt(index);
   if (!gState.current || !gState.current->isValidThread(i))
      return nullptr;
   // Written only for a valid thread, so a caller that starts with -1 keeps -1 on failure.
   if (outIndex)
      *outIndex = i;
   return gState.current->getThread(i);
}

void setPlaying(S32 argc, const char** argv, bool play)
{
   ShowTSShape* shape = gState.current;
   if (!shape)
      return;
   // `argv[0]` is the function's own name, so a count below 2 means no index was given and the
   // call applies to every thread.
   if (argc < 2)
   {
      for (U32 i = 0; i < shape->threadCount(); ++i)
         shape->setPlaying(S32(i), play);
      return;
   }
   S32 index = -1;
   if (threadAt(argv[1], &index))
      shape->setPlaying(index, play);
}

// The sequence file's text, with an optional new name after a blank.
void loadSequence(const char* file, const char* name)
{
   ShowTSShape* shape = gState.current;
   if (!shape)
      return;
   // File and name share one field, parted by a blank: "walk.seq" with the name "stroll" becomes
   // "walk.seq stroll".
   std::string slot = file;
   if (name)
      slot += std::string(" ") + name;
   auto* constructor =
       dynamic_cast<TSShapeConstructor*>(AbstractClassRep::createByName("TSShapeConstructor"));
   if (!constructor)
      return;
   constructor->setDataField(StringTable::insert("baseShape"), nullptr, shape->getShapeName());
   constructor->setDataField(StringTable::insert("sequence0"), nullptr, slot.c_str());
   char error[256] = {};
   // An object that failed to register is still owned here and is freed with a plain `delete`.
   // Once registered it must go through `deleteObject`, as the failed preload below does.
   if (!constructor->registerObject())
   {
      delete constructor;
      return;
   }
   if (!constructor->preload(false, error))
   {
      Con::errorf("showSequenceLoad: preload failed for %s: %s.", shape->getShapeName(), error);
      constructor->deleteObject();
      return;
   }
   Sim::getRootGroup()->addObject(constructor);
}

void selectSequence()
{
   ShowTSShape* shape = gState.current;
   auto* threads = dynamic_cast<GuiTextListCtrl*>(ShapeViewer::findControl("threadList"));
   auto* sequences = dynamic_cast<GuiTextListCtrl*>(ShapeViewer::findControl("sequenceList"));
   if (!shape || !threads || !sequences)
      return;
   const S32 t = ShapeViewer::selectedRow(threads);
   const S32 s = ShapeViewer::selectedRow(sequences);
   TSShapeInstance* instance = shape->getInstance();
   // Both lists need a selection, and the rows are checked against the shape because the lists may
   // still show an earlier state of it.
   if (t < 0 || s < 0 || !shape->isValidThread(t) || s >= S32(instance->getShape()->sequences.size()))
      return;
   TSThread* thread = shape->getThread(t);
   const bool blend = instance->getShape()->sequences[s].flags & TSShape::Sequence::Blend;
   // Blend sequences switch at once even when transitions are turned on. The thread keeps its
   // position, so a change halfway through one sequence continues halfway through the next.
   if (!Con::getBoolVariable("$showTransition", false) || blend)
      instance->setSequence(thread, U32(s), instance->getPos(thread));
   else
   {
      GuiControl* target = ShapeViewer::findControl("transitionPosition");
      const bool synched = Con::getBoolVariable("$showTransitionSynched", true);
      // A synchronised transition enters the new sequence at the thread's present position;
      // otherwise the "transitionPosition" control decides, if it exists.
      const F32 pos = !synched && target ? ShapeViewer::controlValue(target) : instance->getPos(thread);
      instance->transitionToSequence(thread, U32(s), pos,
                                     Con::getFloatVariable("$showTransitionDuration", 0.2f),
                                     Con::getBoolVariable("$showTransitionTargetPlay", true));
   }
   // The position control is brought up to date at once, because `showThreadPosition` reads it
   // back into a stopped thread and an old value there would move it.
   GuiControl* position = ShapeViewer::findControl("threadPosition");
   if (position && position->findCanvas())
      ShapeViewer::setControlValue(position, "%g", instance->getPos(thread));
   ShapeViewer::updateThreadControls();
}
} // namespace

ConsoleFunction(showShapeLoad, void, 2, 3, "(shapeName)")
{
   auto* shape = new ShowTSShape(argv[1]);
   // The instance tells whether the shape could be loaded; without one the object is dropped
   // before it is ever registered.
   if (shape->getInstance())
   {
      const MatrixF& camera = ShapeViewer::cameraMatrix();
      shape->setPosition(gState.cameraPos + camera.getColumn(1) * ShapeViewer::kLoadDistance);
      if (shape->registerObject())
         Sim::getRootGroup()->addObject(shape);
      else
         delete shape;
   }
   else
   {
      Con::errorf("showShapeLoad: unable to load shape %s.", argv[1]);
      delete shape;
   }
   // Runs after a failure too, so the lists and the detail slider match whatever shape is current.
   ShapeViewer::updateThreadControls();
   ShapeViewer::setDetailSlider();
}

ConsoleFunction(showSequenceLoad, void, 2, 3, "(sequenceFile, [sequenceName])")
{
   loadSequence(argv[1], argc > 2 ? argv[2] : nullptr);
}

ConsoleFunction(showSelectSequence, void, 1, 1, "()")
{
   selectSequence();
}

ConsoleFunction(showSetDetailSlider, void, 1, 1, "()")
{
   ShapeViewer::setDetailSlider();
}

ConsoleFunction(showUpdateThreadControl, void, 1, 1, "()")
{
   ShapeViewer::updateThreadControls();
}

ConsoleFunction(showPlay, void, 1, 2, "([threadIndex])")
{
   setPlaying(argc, argv, true);
}

ConsoleFunction(showStop, void, 1, 2, "([threadIndex])")
{
   setPlaying(argc, argv, false);
}

ConsoleFunction(showSetScale, void, 3, 3, "(threadIndex, scale)")
{
   S32 index = -1;
   if (threadAt(argv[1], &index))
      gState.current->setTimeScale(index, strToFloat(argv[2]));
   // Refreshes the "scale =" text, which shows the selected thread and not necessarily the one
   // just changed.
   ShapeViewer::updateThreadControls();
}

ConsoleFunction(showSetPos, void, 3, 3, "(threadIndex, position)")
{
   if (TSThread* thread = threadAt(argv[1]))
      gState.current->getInstance()->setPos(thread, strToFloat(argv[2]));
}

ConsoleFunction(showNewThread, void, 1, 1, "()")
{
   if (gState.current)
      gState.current->newThread();
   ShapeViewer::updateThreadControls();
}

ConsoleFunction(showDeleteThread, void, 2, 2, "(threadIndex)")
{
   if (gState.current)
      gState.current->deleteThread(strToInt(argv[1]));
   // The number of threads may have changed, so the refresh rebuilds the rows and the selection.
   ShapeViewer::updateThreadControls();
}

ConsoleFunction(showToggleRoot, void, 1, 1, "()")
{
   if (gState.current)
      gState.current->toggleAnimateGround();
}

ConsoleFunction(showToggleStick, void, 1, 1, "()")
{
   if (gState.current)
      gState.current->toggleStickToTerrain();
}

namespace
{
// Only the first letter counts: "true" and "T" are true, while "1" and an empty text are false.
bool isTrueMode(const char* text)
{
   return text[0] == 't' || text[0] == 'T';
}
} // namespace

ConsoleFunction(showSetCamera, void, 2, 2, "(orbit)")
{
   // Any other mode, or no current shape, ends the orbit. Position, yaw and pitch stay as they
   // are, so free flight goes on from the same view.
   if (isTrueMode(argv[1]) && gState.current)
      ShapeViewer::orbitCurrent();
   else
      gState.orbitPoint = nullptr;
}

ConsoleFunction(showSetKeyboard, void, 2, 2, "(move)")
{
   gState.keyboardMode = isTrueMode(argv[1]);
}

ConsoleFunction(showTurnLeft, void, 2, 2, "(amount)")
{
   // The amount stays in force and turns the shape every frame until a script sets it back to 0.
   gState.turnLeft = strToFloat(argv[1]);
}

ConsoleFunction(showTurnRight, void, 2, 2, "(amount)")
{
   gState.turnRight = strToFloat(argv[1]);
}

ConsoleFunction(showSetLightDirection, void, 1, 1, "()")
{
   // The negated view axis points from the scene back towards the camera. It is taken once, so
   // moving the camera later leaves the light where it is.
   gState.lightVector = -ShapeViewer::cameraMatrix().getColumn(1);
}

// Calling this again resets the whole viewer state, the camera and the orbit included.
void registerShapeViewerFunctions()
{
   ShapeViewer::init();
}
