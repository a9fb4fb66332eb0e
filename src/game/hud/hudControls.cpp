/*
 * Draws each heads-up control straight to the active graphics device, with the arithmetic for
 * bars, opacities and clock text kept in static functions that need no device or connection. The
 * clock depends on the virtual time alone; the others fetch the connection's control object anew
 * at each render and keep no shape pointer between frames. The cross-hair and the shape names test
 * sight with rays through the client container, and shapes that would block their own test have
 * collision suspended around it, so each suspend must meet its resume. Fills are drawn first and
 * frames over them.
 */
#include "game/hud/hudControls.h"

#include "console/consoleTypes.h"
#include "game/connection/gameConnection.h"
#include "game/shapeBase/shapeBase.h"
#include "gfx/gfxDevice.h"
#include "gfx/font/gFont.h"
#include "gui/core/guiTSCtrl.h"
#include "math/mathTypes.h"
#include "platform/platformString.h"
#include "platform/platformTimer.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/container.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

IMPLEMENT_CONOBJECT(GuiClockHud);
IMPLEMENT_CONOBJECT(GuiCrossHairHud);
IMPLEMENT_CONOBJECT(GuiHealthBarHud);
IMPLEMENT_CONOBJECT(GuiShapeNameHud);

namespace
{
// What hides a shape from the camera: terrain, interiors, atlas terrain and
// other shapes.
constexpr U32 SightMask = TerrainObjectType | InteriorObjectType | AtlasObjectType | ShapeBaseObjectType;
// A renumbering of the object types that alters the combined mask stops the build here instead of
// quietly changing what blocks sight.
static_assert(SightMask == 0x88C);

// The given alpha replaces the colour's own, so the alpha of a field drawn through this has no
// effect. The colour is a copy and the field stays unchanged.
ColorI withAlpha(ColorF color, F32 alpha)
{
   color.alpha = alpha;
   return ColorI(color);
}

// The modulation stays set on the device, so without this reset the text colour would tint bitmaps
// drawn later.
void resetModulation(GFXDevice* device)
{
   device->mBitmapModulation = GFXVertexColor(ColorI(255, 255, 255, 255));
}

// The server connection's control object when it is a player, else null.
ShapeBase* controlPlayer()
{
   GameConnection* connection = GameConnection::getConnectionToServer();
   ShapeBase* control = connection ? connection->getControlShape() : nullptr;
   return control && (control->getType() & PlayerObjectType) ? control : nullptr;
}

F32 visibleDistance()
{
   // Without a scene graph the distance is 0: the aiming ray then has no length and nameOpacity
   // rejects every point.
   return gClientSceneGraph ? gClientSceneGraph->getVisibleDistance() : 0.0f;
}
} // namespace

// --- GuiClockHud ---------------------------------------------------------------------------

GuiClockHud::GuiClockHud() = default;

// Each script name is bound to a member by its offset, and the members are read at render time, so
// a changed field shows at the next render.
void GuiClockHud::registerFields()
{
   Parent::registerFields();
   addGroup("Misc");
   addField("showFill", TypeBool, Offset(mShowFill, GuiClockHud));
   addField("showFrame", TypeBool, Offset(mShowFrame, GuiClockHud));
   addField("fillColor", TypeColorF, Offset(mFillColor, GuiClockHud));
   addField("frameColor", TypeColorF, Offset(mFrameColor, GuiClockHud));
   addField("textColor", TypeColorF, Offset(mTextColor, GuiClockHud));
   endGroup("Misc");
}

std::string GuiClockHud::formatTime(U32 seconds)
{
   char text[16];
   // 3725 seconds give 125 / 60 = 2 minutes and 5 seconds, "02:05". Both parts stay below 60, so
   // the buffer is large enough.
   std::snprintf(text, sizeof text, "%02u:%02u", (seconds % 3600) / 60, seconds % 60);
   return text;
}

void GuiClockHud::setTime(F32 seconds)
{
   // The offset wraps with the millisecond clock, as the sum in getTime does;
   // a time beyond any number of milliseconds reads as 0.
   F64 exact = F64(seconds) * 1000.0;
   // NaN and infinity must go before the conversion below, which is undefined for them; fmod would
   // turn infinity into NaN.
   if (!std::isfinite(exact))
      exact = 0.0;
   // The remainder lies within 2^32 either side of zero and so fits S64; its sign follows the
   // given time.
   const S64 milliseconds = S64(std::fmod(exact, 4294967296.0));
   // Only the low 32 bits of the difference are kept. At virtual time 5000, setTime(2) stores 2000
   // - 5000 = -3000; at 6000 getTime then reads 3 seconds.
   mTimeOffset = S32(U32(U64(milliseconds) - Platform::getVirtualTime()));
}

F32 GuiClockHud::getTime() const
{
   // The sum is unsigned and wraps, so the clock never reads negative: right after setTime(-1) it
   // shows about 4294966 seconds, and one second later it passes 0.
   return F32(Platform::getVirtualTime() + U32(mTimeOffset)) * 0.001f;
}

void GuiClockHud::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (device && mShowFill)
      device->fillRectI(updateRect, ColorI(mFillColor));
   if (device && mProfile && mProfile->mFont)
   {
      const std::string text = formatTime(U32(getTime()));
      GFont* font = mProfile->mFont.getObject();
      // Centres the text in the control: a text 40 wide in an extent of 100 starts 30 in. A text
      // wider than the control starts left of its edge.
      const Point2I at(offset.x + (mBounds.extent.x - S32(font->getStrWidth(text.c_str()))) / 2,
                       offset.y + (mBounds.extent.y - S32(font->getHeight())) / 2);
      device->mBitmapModulation = GFXVertexColor(ColorI(mTextColor));
      device->drawText(font, at, text.c_str());
      resetModulation(device);
   }
   if (device && mShowFrame)
      device->drawRectOutlineI(updateRect, ColorI(mFrameColor));
   drawChildren(offset, updateRect);
}

ConsoleMethod(GuiClockHud, setTime, void, 3, 3, "")
{
   object->setTime(strToFloat(argv[2]));
}

ConsoleMethod(GuiClockHud, getTime, F32, 2, 2, "")
{
   return object->getTime();
}

// --- GuiCrossHairHud -----------------------------------------------------------------------

GuiCrossHairHud::GuiCrossHairHud() = default;

void GuiCrossHairHud::registerFields()
{
   Parent::registerFields();
   addGroup("Damage");
   addField("damageFillColor", TypeColorF, Offset(mDamageFillColor, GuiCrossHairHud));
   addField("damageFrameColor", TypeColorF, Offset(mDamageFrameColor, GuiCrossHairHud));
   addField("damageRect", TypePoint2I, Offset(mDamageRect, GuiCrossHairHud));
   addField("damageOffset", TypePoint2I, Offset(mDamageOffset, GuiCrossHairHud));
   endGroup("Damage");
}

RectI GuiCrossHairHud::damageFillRect(const RectI& bar, F32 value)
{
   // Clamping passes NaN through, and converting NaN to an integer is undefined, so it counts as
   // an empty bar.
   value = std::clamp(std::isnan(value) ? 0.0f : value, 0.0f, 1.0f);
   // For the default 50 by 4 bar, 0.5 gives 49 * 0.5 = 24 pixels, 0.03 gives 1 and is widened to
   // 2, and 0.01 gives 0, which draws nothing.
   S32 width = S32(F32(bar.extent.x - 1) * value);
   if (width == 1)
      width = 2;
   if (width <= 0)
      return RectI(bar.point + Point2I(1, 1), Point2I(0, 0));
   return RectI(bar.point + Point2I(1, 1), Point2I(width, bar.extent.y - 1));
}

// The caller must have checked that a device is active. Damage is turned into remaining health
// here: 0.25 damage fills the bar at 0.75.
void GuiCrossHairHud::drawDamage(const Point2I& topMiddle, F32 damagePercent, F32 opacity)
{
   GFXDevice* device = GFXDevice::getActive();
   const RectI bar(Point2I(topMiddle.x - mDamageRect.x / 2, topMiddle.y), mDamageRect);
   device->drawRectOutlineI(bar, withAlpha(mDamageFrameColor, opacity));
   const RectI fill = damageFillRect(bar, 1.0f - damagePercent);
   if (fill.extent.x > 0)
      device->fillRectI(fill, withAlpha(mDamageFillColor, opacity));
}

ShapeBase* GuiCrossHairHud::aimedShape(ShapeBase* control, const MatrixF& camera) const
{
   Point3F start, forward;
   // Column 3 of the camera matrix is its position and column 1 its forward axis.
   camera.getColumn(3, start);
   camera.getColumn(1, forward);
   const Point3F end = start + forward * visibleDistance();
   RayInfo hit;
   // The camera may sit inside the control object, which the ray would otherwise hit first. No
   // return may come between this and the resume.
   control->suspendCollision();
   const bool struck = gClientContainer.castRay(start, end, SightMask, &hit);
   control->resumeCollision();
   // Terrain or an interior nearer than the shape is what the ray hits, and the cast then gives
   // null, so a covered shape shows no bar.
   auto* shape = struck ? dynamic_cast<ShapeBase*>(hit.object) : nullptr;
   return shape && *shape->getShapeName() ? shape : nullptr;
}

void GuiCrossHairHud::onRender(Point2I offset, const RectI& updateRect)
{
   GameConnection* connection = GameConnection::getConnectionToServer();
   ShapeBase* control = controlPlayer();
   MatrixF camera;
   // A control object implies a connection, so the connection needs no check of its own. Failing
   // here leaves out the cross-hair bitmap as well as the bar.
   if (!control || !connection->isFirstPerson() || !connection->computeCameraTransform(0.0f, &camera))
      return;
   Parent::onRender(offset, updateRect);
   if (ShapeBase* shape = aimedShape(control, camera); shape && GFXDevice::getActive())
   {
      const Point2I centre = updateRect.point + Point2I(updateRect.extent.x / 2, updateRect.extent.y / 2);
      drawDamage(centre + mDamageOffset, shape->getDamagePercent(), 1.0f);
   }
}

// --- GuiHealthBarHud -----------------------------------------------------------------------

GuiHealthBarHud::GuiHealthBarHud() = default;

void GuiHealthBarHud::registerFields()
{
   Parent::registerFields();
   addGroup("Colors");
   addField("fillColor", TypeColorF, Offset(mFillColor, GuiHealthBarHud));
   addField("frameColor", TypeColorF, Offset(mFrameColor, GuiHealthBarHud));
   addField("damageFillColor", TypeColorF, Offset(mDamageFillColor, GuiHealthBarHud));
   endGroup("Colors");
   addGroup("Pulse");
   addField("pulseRate", TypeS32, Offset(mPulseRate, GuiHealthBarHud));
   addField("pulseThreshold", TypeF32, Offset(mPulseThreshold, GuiHealthBarHud));
   endGroup("Pulse");
   addGroup("Misc");
   addField("showFill", TypeBool, Offset(mShowFill, GuiHealthBarHud));
   addField("showFrame", TypeBool, Offset(mShowFrame, GuiHealthBarHud));
   addField("displayEnergy", TypeBool, Offset(mDisplayEnergy, GuiHealthBarHud));
   endGroup("Misc");
}

RectI GuiHealthBarHud::barRect(const RectI& rect, F32 value)
{
   value = std::clamp(std::isnan(value) ? 0.0f : value, 0.0f, 1.0f);
   RectI bar = rect;
   // A square counts as upright.
   if (rect.extent.x > rect.extent.y)
      bar.extent.x = S32(F32(rect.extent.x) * value);
   else
   {
      bar.extent.y = S32(F32(rect.extent.y) * value);
      // The bar keeps its bottom edge: for a height of 100 from y = 20, value 0.25 gives a height
      // of 25 starting at y = 95.
      bar.point.y = rect.point.y + rect.extent.y - bar.extent.y;
   }
   return bar;
}

F32 GuiHealthBarHud::pulseAlpha(F32 value, S32 pulseRate, F32 threshold, U32 time)
{
   // The rate test also keeps the remainder below from dividing by zero.
   if (pulseRate <= 0 || value >= threshold)
      return 1.0f;
   // Runs from 0 to 2 over one period, and the half above 1 is folded back. With a rate of 1000,
   // time 250 gives 0.5, 500 gives 1 and 750 gives 1.5, folded to 0.5.
   const F32 a = F32(time % U32(pulseRate)) / (F32(pulseRate) * 0.5f);
   return a <= 1.0f ? a : 2.0f - a;
}

void GuiHealthBarHud::onRender(Point2I offset, const RectI& updateRect)
{
   ShapeBase* control = controlPlayer();
   GFXDevice* device = GFXDevice::getActive();
   // Returning here leaves the last value as it was and draws no children.
   if (!control || !device)
      return;
   // Stored unclamped; barRect limits its own copy.
   mValue = mDisplayEnergy ? control->getEnergyPercent() : 1.0f - control->getDamagePercent();
   if (mShowFill)
      device->fillRectI(updateRect, ColorI(mFillColor));
   const F32 alpha = pulseAlpha(mValue, mPulseRate, mPulseThreshold, Platform::getVirtualTime());
   const RectI bar = barRect(updateRect, mValue);
   if (bar.extent.x > 0 && bar.extent.y > 0)
      device->fillRectI(bar, withAlpha(mDamageFillColor, alpha));
   if (mShowFrame)
      device->drawRectOutlineI(updateRect, ColorI(mFrameColor));
   drawChildren(offset, updateRect);
}

// --- GuiShapeNameHud -----------------------------------------------------------------------

GuiShapeNameHud::GuiShapeNameHud() = default;

void GuiShapeNameHud::registerFields()
{
   Parent::registerFields();
   addGroup("Colors");
   addField("fillColor", TypeColorF, Offset(mFillColor, GuiShapeNameHud));
   addField("frameColor", TypeColorF, Offset(mFrameColor, GuiShapeNameHud));
   addField("textColor", TypeColorF, Offset(mTextColor, GuiShapeNameHud));
   endGroup("Colors");
   addGroup("Misc");
   addField("showFill", TypeBool, Offset(mShowFill, GuiShapeNameHud));
   addField("showFrame", TypeBool, Offset(mShowFrame, GuiShapeNameHud));
   addField("verticalOffset", TypeF32, Offset(mVerticalOffset, GuiShapeNameHud));
   addField("distanceFade", TypeF32, Offset(mDistanceFade, GuiShapeNameHud));
   endGroup("Misc");
}

F32 GuiShapeNameHud::nameOpacity(const View& view, const Point3F& point)
{
   Point3F direction = point - view.position;
   const F32 squared = direction.lenSquared();
   // A point at the camera has no direction and would divide by zero below. Comparing squares
   // spares the root for points out of range.
   if (squared == 0.0f || squared >= view.visibleDistance * view.visibleDistance)
      return -1.0f;
   const F32 distance = std::sqrt(squared);
   direction *= 1.0f / distance;
   // The dot product is the cosine of the angle off the axis: it is compared
   // with the cosine of half the field of view, not with the angle itself.
   if (mDot(direction, view.forward) < std::cos(view.halfFov))
      return -1.0f;
   // The second test covers a fade distance at or beyond the visible one, where the division below
   // would have a zero or negative divisor.
   if (distance < view.fadeDistance || view.visibleDistance <= view.fadeDistance)
      return 1.0f;
   // With a visible distance of 1000 and a fade distance of 100, a shape at 550 gets 1 - 450 / 900
   // = 0.5.
   return 1.0f - (distance - view.fadeDistance) / (view.visibleDistance - view.fadeDistance);
}

void GuiShapeNameHud::drawName(Point2I point, const char* name, F32 opacity)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!mProfile || !mProfile->mFont)
      return;
   GFont* font = mProfile->mFont.getObject();
   // The point is the bottom middle of the text, so the text moves left by half its width and up
   // by its height.
   point.x -= S32(font->getStrWidth(name)) / 2;
   point.y -= S32(font->getHeight());
   device->mBitmapModulation = GFXVertexColor(withAlpha(mTextColor, opacity));
   device->drawText(font, point, name);
   resetModulation(device);
}

void GuiShapeNameHud::drawShapeName(ShapeBase* shape, const View& view)
{
   Point3F point = shape->getRenderTransform().getPosition();
   // A player is tested and labelled at its eyes, other shapes at their origin.
   if (shape->getType() & PlayerObjectType)
   {
      MatrixF eye;
      shape->getRenderEyeTransform(&eye);
      point = eye.getPosition();
   }
   const F32 opacity = nameOpacity(view, point);
   if (opacity < 0.0f)
      return;
   // The ray ends at the shape itself, so the shape, and the object it is mounted on, must not
   // count as what hides it. Both are resumed before any return.
   ShapeBase* mount = shape->getObjectMount();
   shape->suspendCollision();
   if (mount)
      mount->suspendCollision();
   RayInfo hit;
   const bool hidden = gClientContainer.castRay(view.position, point, SightMask, &hit);
   if (mount)
      mount->resumeCollision();
   shape->resumeCollision();
   // Raised only after the ray test, so the offset moves the label and not the point that must be
   // in sight.
   point.z += mVerticalOffset;
   Point3F screen;
   // This unchecked cast relies on onRender having found the parent to be a 3D view.
   auto* view3D = static_cast<GuiTSCtrl*>(getParent());
   if (hidden || !view3D->project(point, screen))
      return;
   const Point2I at(S32(screen.x), S32(screen.y));
   // Recorded before drawing, so the list also holds names that drawName leaves out for want of a
   // font.
   mDrawn.push_back({shape->getShapeName(), at, opacity});
   drawName(at, shape->getShapeName(), opacity);
}

void GuiShapeNameHud::drawNamesIn(SimSet* set, const View& view, ShapeBase* control)
{
   for (SimObject* object : *set)
   {
      // An object that is both a set and a shape is handled as both, its contents first. A shape
      // that stands in two of the sets is drawn twice.
      if (auto* inner = dynamic_cast<SimSet*>(object))
         drawNamesIn(inner, view, control);
      auto* shape = dynamic_cast<ShapeBase*>(object);
      if (shape && shape != control && (shape->getType() & ShapeBaseObjectType) &&
          *shape->getShapeName())
         drawShapeName(shape, view);
   }
}

void GuiShapeNameHud::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   // Cleared before the checks below, so a render without a camera leaves an empty list and not
   // the previous names.
   mDrawn.clear();
   if (mShowFill)
      device->fillRectI(updateRect, ColorI(mFillColor));
   GameConnection* connection = GameConnection::getConnectionToServer();
   ShapeBase* control = connection ? connection->getControlShape() : nullptr;
   MatrixF camera;
   F32 fov = 0.0f;
   // Failing here leaves only the fill drawn, without the frame or the children.
   if (!dynamic_cast<GuiTSCtrl*>(getParent()) || !control ||
       !connection->computeCameraTransform(0.0f, &camera) || !connection->getControlCameraFov(&fov))
      return;
   View view;
   view.position = camera.getPosition();
   camera.getColumn(1, view.forward);
   view.forward.normalize();
   // The camera gives the full angle in degrees; 90 becomes about 0.785 radians.
   view.halfFov = fov * F32(M_PI) / 180.0f / 2.0f;
   view.visibleDistance = visibleDistance();
   view.fadeDistance = view.visibleDistance * mDistanceFade;
   // Suspended once around the whole walk, since every sight ray starts at the camera, which may
   // be inside the control object.
   control->suspendCollision();
   drawNamesIn(connection, view, control);
   control->resumeCollision();
   if (mShowFrame)
      device->drawRectOutlineI(updateRect, ColorI(mFrameColor));
   drawChildren(offset, updateRect);
}
