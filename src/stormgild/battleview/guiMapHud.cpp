// GuiMapHud: mapping, the frame (dots, pings, camera frame), input and the
// script methods, in that order.
#include "stormgild/battleview/guiMapHud.h"

#include "console/consoleTypes.h"
#include "game/objects/missionArea.h"
#include "gfx/gfxDevice.h"
#include "gfx/primBuilder.h"
#include "gui/core/guiControlProfile.h"
#include "platform/platformString.h"
#include "platform/platformTimer.h"
#include "stormgild/battle/lootPickup.h"
#include "stormgild/battleview/advancedCamera.h"
#include "stormgild/battleview/groundHeight.h"
#include "stormgild/unit/soldier/unit.h"

#include <cmath>
#include <cstdio>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiMapHud);

Point2F GuiMapHud::smLastPingPosition(0.0f, 0.0f);

// --- mapping -----------------------------------------------------------------------------------

MinimapMapping::MinimapMapping(const RectI& missionArea, const Point2I& extent) : area(missionArea)
{
   // The shorter side of the area leaves a margin at both ends of the control, so the map sits in
   // the middle. An area of 1000 x 2000 on a 200 x 200 control gives w / h = 0.5, marginX = 0.5 *
   // 0.5 * 200 = 50 and a drawn width of 100, with the full height of 200. A square area keeps
   // both margins at 0.
   const F32 w = F32(area.extent.x), h = F32(area.extent.y);
   if (w < h && h > 0.0f)
      marginX = 0.5f * (1.0f - w / h) * F32(extent.x);
   else if (h < w && w > 0.0f)
      marginY = 0.5f * (1.0f - h / w) * F32(extent.y);
   width = F32(extent.x) - 2.0f * marginX;
   height = F32(extent.y) - 2.0f * marginY;
}

Point2F MinimapMapping::toMap(F32 x, F32 y) const
{
   const F32 w = F32(area.extent.x), h = F32(area.extent.y);
   // An empty area has no scale, so every point lands on the margin corner instead of dividing by
   // zero.
   if (w <= 0.0f || h <= 0.0f)
      return Point2F(marginX, marginY);
   // World y grows upward and pixel y downward, hence the 1 - y term. With an area at (-500,
   // -1000) of 1000 x 2000 on a 200 x 200 control, world (0, 500) gives x = 0.5 * 100 + 50 = 100
   // and y = (1 - 0.75) * 200 = 50.
   return Point2F((x - F32(area.point.x)) / w * width + marginX,
                  (1.0f - (y - F32(area.point.y)) / h) * height + marginY);
}

Point2F MinimapMapping::toWorld(const Point2F& local) const
{
   // The inverse of toMap, without clamping. A control with no drawn width or height yields the
   // area's own x or y origin instead of a division by zero.
   const F32 px = local.x - marginX, py = local.y - marginY;
   const F32 x = width > 0.0f ? px / width : 0.0f;
   const F32 y = height > 0.0f ? 1.0f - py / height : 0.0f;
   return Point2F(x * F32(area.extent.x) + F32(area.point.x), y * F32(area.extent.y) + F32(area.point.y));
}

bool MinimapMapping::onMap(F32 x, F32 y) const
{
   // Truncated toward zero, as whole world units; NaN is never on the map.
   if (!(std::fabs(x) < 2.0e9f) || !(std::fabs(y) < 2.0e9f))
      return false;
   // The range test above comes first because converting a float beyond the S32 range is
   // undefined. For an area from -500 to 500, x = -500.7 truncates to -500 and is inside, 499.9
   // becomes 499 and is inside, and 500.0 is outside.
   const S32 ix = S32(x), iy = S32(y);
   return ix >= area.point.x && ix < area.point.x + area.extent.x && iy >= area.point.y &&
          iy < area.point.y + area.extent.y;
}

MinimapMapping GuiMapHud::mapping() const
{
   // Built afresh on each call, so a changed mission area or a resized control takes effect at
   // once.
   return MinimapMapping(MissionArea::getGlobalArea(), getExtent());
}

Point3F GuiMapHud::screenToMapWorld(const Point2I& screen, bool withHeight) const
{
   const Point2I local = globalToLocalCoord(screen);
   const Point2F world = mapping().toWorld(Point2F(F32(local.x), F32(local.y)));
   F32 z = 0.0f;
   if (withHeight)
   {
      // A terrain block answers the height directly; the ray from 1000 down to -1000 is cast only
      // when there is none, and a ray that misses leaves the point at height 0.
      if (const TerrainBlock* terrain = BattleGround::sideTerrain(true))
         BattleGround::terrainHeightAt(terrain, world.x, world.y, &z);
      else if (!BattleGround::rayHeightAt(true, world.x, world.y, 1000.0f, -1000.0f,
                                          BattleGround::TerrainRayMask, &z))
         z = 0.0f;
   }
   return Point3F(world.x, world.y, z);
}

GuiMapHud::GuiMapHud() : mPingTextureName(StringTable::insert("")) {}

// --- pings -------------------------------------------------------------------------------------

void GuiMapHud::addPing(F32 x, F32 y, const ColorF& color)
{
   const MinimapMapping map = mapping();
   if (!map.onMap(x, y))
      return;
   Ping ping;
   // The point is fixed in control pixels here, so resizing the control later does not move a ping
   // that is already live.
   ping.point = map.toMap(x, y);
   ping.color = color;
   mPings.push_front(ping);
}

F32 GuiMapHud::pingHalfSize(U32 age)
{
   // The sine's absolute value repeats every 500 ms: age 0 gives 5, age 250 gives |10 * sin(pi /
   // 2)| + 5 = 15, and age 500 is back at 5.
   return std::fabs(10.0f * std::sin(F32(age) * 0.002f * F32(M_PI))) + 5.0f;
}

void GuiMapHud::agePings(U32 now)
{
   // Zero stands for no frame drawn yet; without this test the first frame would add the whole
   // clock value to each ping and drop them all.
   if (mLastRenderTime != 0)
   {
      // The time since the last frame includes any spent asleep, so old pings vanish on the first
      // frame after waking. The unsigned difference stays right when the clock wraps.
      const U32 elapsed = now - mLastRenderTime;
      for (Ping& ping : mPings)
         ping.age += elapsed;
      std::erase_if(mPings, [](const Ping& ping) { return ping.age > PingLifeMs; });
   }
   mLastRenderTime = now;
}

// --- the frame ---------------------------------------------------------------------------------

void GuiMapHud::onRender(Point2I offset, const RectI& updateRect)
{
   agePings(Platform::getVirtualTime());
   // A minimap that woke before the connection existed takes it now.
   if (!mConnection)
      mConnection = GameConnection::getConnectionToServer();
   GameConnection* connection = mConnection;
   if (connection)
   {
      // The drawing order is the stacking order: dots lowest, then pings, the camera frame and the
      // child controls on top. The offset is added to the dots here, while pings and frame add it
      // as they draw.
      collectDots(connection, offset);
      drawDots();
   }
   drawPings(offset);
   if (connection)
      drawCameraFrame(connection, offset);
   drawChildren(offset, updateRect);
}

namespace
{
// Whether the minimap shows the object: a battle object, not a unit that is
// dead or hidden, nor a pickup already taken.
RTSUnit* shownOnMinimap(SimObject* object)
{
   // The type bits are tested first, which spares the dynamic casts for the connection's other
   // objects.
   if (!(object->getType() & RTSUnit::RTSUnitObjectType))
      return nullptr;
   auto* unit = dynamic_cast<RTSUnit*>(object);
   if (!unit)
      return nullptr;
   if (auto* soldier = dynamic_cast<Unit*>(unit); soldier && (!soldier->isRendered() || soldier->isDead()))
      return nullptr;
   if (auto* pickup = dynamic_cast<LootPickup*>(unit); pickup && pickup->isTaken())
      return nullptr;
   return unit;
}
} // namespace

void GuiMapHud::collectDots(GameConnection* connection, const Point2I& offset)
{
   const MinimapMapping map = mapping();
   mDots.clear();
   for (SimObject* object : *connection)
   {
      RTSUnit* unit = shownOnMinimap(object);
      if (!unit)
         continue;
      const Point3F position = unit->getPosition();
      if (!map.onMap(position.x, position.y))
         continue;
      const Point2F dot = map.toMap(position.x, position.y) + Point2F(F32(offset.x), F32(offset.y));
      if (unit->isBuilding())
      {
         const ColorI black(0, 0, 0, 255);
         // Four black dots, one pixel off on each diagonal, go in before the coloured one and so
         // form a rim around it. A building therefore takes five vertices, any other object one.
         for (const Point2F corner : {Point2F(-1, -1), Point2F(1, -1), Point2F(-1, 1), Point2F(1, 1)})
            mDots.push_back({dot + corner, black});
      }
      ColorF color;
      unit->getMapColor(&color);
      mDots.push_back({dot, ColorI(color)});
   }
}

void GuiMapHud::drawDots()
{
   GFXDevice* device = GFXDevice::getActive();
   device->setTexture(0, nullptr);
   device->pushPointSize();
   device->setPointSize(DotSize);
   // One point list holds MaxDotVertices; a crowded map takes several.
   for (size_t first = 0; first < mDots.size(); first += MaxDotVertices)
   {
      // With 2,500 dots the lists hold 1024, 1024 and 452 vertices. Order is kept across lists, so
      // a building's coloured dot still covers its rim when the two fall into different lists.
      const size_t count = std::min<size_t>(MaxDotVertices, mDots.size() - first);
      GFX::primBegin(GFXPointList, U32(count));
      for (size_t i = first; i < first + count; ++i)
      {
         GFX::primColorI(mDots[i].color);
         GFX::primVertex2f(mDots[i].point.x, mDots[i].point.y);
      }
      GFX::primEnd();
   }
   device->popPointSize();
}

void GuiMapHud::drawPings(const Point2I& offset)
{
   if (mPings.empty())
      return;
   GFXDevice* device = GFXDevice::getActive();
   device->setTexture(0, mPingTexture);
   device->setRenderState(GFXRSAlphaBlendEnable, 1);
   device->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
   device->setRenderState(GFXRSDestBlend, GFXBlendInvSrcAlpha);
   for (const Ping& ping : mPings)
   {
      const F32 x = F32(offset.x) + ping.point.x, y = F32(offset.y) + ping.point.y;
      const F32 e = pingHalfSize(ping.age);
      // The strip runs lower left, upper left, lower right, upper right, which makes two triangles
      // of the square; the colour set once holds for all four vertices.
      GFX::primBegin(GFXTriangleStrip, 4);
      GFX::primColor4f(ping.color.red, ping.color.green, ping.color.blue, 1.0f);
      GFX::primTexCoord2f(0, 0);
      GFX::primVertex2f(x - e, y + e);
      GFX::primTexCoord2f(0, 1);
      GFX::primVertex2f(x - e, y - e);
      GFX::primTexCoord2f(1, 0);
      GFX::primVertex2f(x + e, y + e);
      GFX::primTexCoord2f(1, 1);
      GFX::primVertex2f(x + e, y - e);
      GFX::primEnd();
   }
   // Blending and the texture are switched off again so that the camera frame and child controls
   // don't inherit them.
   device->setRenderState(GFXRSAlphaBlendEnable, 0);
   device->setTexture(0, nullptr);
}

void GuiMapHud::drawCameraFrame(GameConnection* connection, const Point2I& offset)
{
   auto* camera = dynamic_cast<AdvancedCamera*>(connection->getControlObject());
   if (!camera)
      return;
   const RectF view = camera->getViewRect();
   const MinimapMapping map = mapping();
   const Point2F centre = map.toMap(view.point.x + view.extent.x * 0.5f, view.point.y + view.extent.y * 0.5f);
   const Point2F corner = map.toMap(view.point.x + view.extent.x, view.point.y + view.extent.y);
   // The corner has the larger world y, so it lies above the centre on screen and b is negative;
   // -b is then the near edge, below the centre.
   const F32 a = corner.x - centre.x, b = corner.y - centre.y;
   const F32 pitch = camera->mCameraRotation.x, yaw = camera->mCameraRotation.z;
   const F32 k = 0.5f * (45.0f - pitch);
   // The far edge is moved up by k and made k longer at each end, which turns the rectangle into a
   // trapezium.
   const Point2F corners[4] = {{a, -b}, {-a, -b}, {-a - k, b - k}, {a + k, b - k}};
   const F32 c = std::cos(yaw), s = std::sin(yaw);
   GFXDevice::getActive()->setTexture(0, nullptr);
   GFX::primBegin(GFXLineStrip, 5);
   GFX::primColor4i(255, 255, 255, 255);
   for (U32 i = 0; i < 5; ++i)
   {
      // The fifth vertex repeats the first to close the outline. Each corner is turned by the yaw
      // about the centre before the centre and the control's offset are added.
      const Point2F& p = corners[i % 4];
      GFX::primVertex2f(p.x * c - p.y * s + centre.x + F32(offset.x), p.x * s + p.y * c + centre.y + F32(offset.y));
   }
   GFX::primEnd();
}

// --- waking ------------------------------------------------------------------------------------

bool GuiMapHud::onWake()
{
   if (!Parent::onWake())
      return false;
   setActive(true);
   // Without a connection yet the minimap still wakes; the frame takes the
   // connection once there is one.
   mConnection = GameConnection::getConnectionToServer();
   // Dropped before loading, so a name cleared since the last waking leaves no old texture behind.
   mPingTexture = nullptr;
   if (mPingTextureName && *mPingTextureName)
      mPingTexture.setFromFile(mPingTextureName, &GFXDefaultGUIProfile);
   return true;
}

void GuiMapHud::onSleep()
{
   // The next wake or frame looks the connection up again; until then battleObjectNear finds
   // nothing.
   mConnection = nullptr;
   Parent::onSleep();
}

// --- input -------------------------------------------------------------------------------------

namespace
{
const char* mapPointText(const Point3F& point)
{
   char* text = Con::getReturnBuffer(96);
   std::snprintf(text, 96, "%f %f %f", point.x, point.y, point.z);
   return text;
}
} // namespace

void GuiMapHud::onMouseDown(const GuiEventInfo& event)
{
   // The capture keeps drags and the release coming when the cursor leaves the control. Such drags
   // can give world points outside the mission area, since toWorld does not clamp.
   captureMouse();
   mMouseDown = true;
   Point3F world = screenToMapWorld(event.mousePoint, false);
   world.z = 0.0f;
   Con::executefObject(this, 2, "onMouseDown", mapPointText(world));
}

void GuiMapHud::onMouseDragged(const GuiEventInfo& event)
{
   // A drag counts only after a press on this control.
   if (!mMouseDown)
      return;
   Point3F world = screenToMapWorld(event.mousePoint, false);
   world.z = 0.0f;
   Con::executefObject(this, 2, "onMouseDragged", mapPointText(world));
}

void GuiMapHud::onMouseUp(const GuiEventInfo&)
{
   releaseMouse();
   mMouseDown = false;
}

SimObject* GuiMapHud::battleObjectNear(const Point3F& point) const
{
   GameConnection* connection = mConnection;
   if (!connection)
      return nullptr;
   // The first match in connection order wins, not the nearest. The distance includes height,
   // which is why the right press asks screenToMapWorld for the ground's z.
   for (SimObject* object : *connection)
   {
      if (!(object->getType() & RTSUnit::RTSUnitObjectType))
         continue;
      auto* scene = dynamic_cast<SceneObject*>(object);
      if (scene && (scene->getPosition() - point).lenSquared() < PickRadius * PickRadius)
         return object;
   }
   return nullptr;
}

void GuiMapHud::onRightMouseDown(const GuiEventInfo& event)
{
   const Point3F world = screenToMapWorld(event.mousePoint, true);
   SimObject* near = battleObjectNear(world);
   char id[16];
   // Id 0 tells the script that no battle object is near.
   std::snprintf(id, sizeof(id), "%d", near ? S32(near->getId()) : 0);
   const char* point = mapPointText(world);
   Con::executefObject(this, 3, "onRightMouseDown", id, point);
}

// --- script ------------------------------------------------------------------------------------

void GuiMapHud::registerFields()
{
   Parent::registerFields();
   // The texture is loaded in onWake, so a name set while the control is awake shows from the next
   // waking.
   addField("pingTexture", TypeString, Offset(mPingTextureName, GuiMapHud));
}

namespace
{
// Up to four numbers of the text; alpha 1 unless given.
ColorF pingColor(const char* text)
{
   F32 c[4] = {0.0f, 0.0f, 0.0f, 1.0f};
   strScan(text, "%f %f %f %f", &c[0], &c[1], &c[2], &c[3]);
   return ColorF(c[0], c[1], c[2], c[3]);
}
} // namespace

ConsoleMethod(GuiMapHud, createPingEvent, void, 4, 4, "(\"x y\", \"red green blue\")")
{
   Point2F position(0.0f, 0.0f);
   strScan(argv[2], "%f %f", &position.x, &position.y);
   // Stored before the ping is tried, so a position off the map is remembered even though addPing
   // draws nothing for it.
   GuiMapHud::setLastPingPosition(position);
   object->addPing(position.x, position.y, pingColor(argv[3]));
}

ConsoleMethod(GuiMapHud, getLastPingPosition, const char*, 2, 2, "()")
{
   const Point2F last = GuiMapHud::getLastPingPosition();
   return mapPointText(Point3F(last.x, last.y, 0.0f));
}

// The game's own code pings through the scripts: a world point and a colour
// "red green blue alpha"; the last ping position stays.
ConsoleMethod(GuiMapHud, addPing, void, 5, 5, "(x, y, \"red green blue alpha\")")
{
   object->addPing(strToFloat(argv[2]), strToFloat(argv[3]), pingColor(argv[4]));
}
} // namespace Thaumarchs
