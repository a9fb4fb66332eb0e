/*
 * Draws a texture that scrolls with elapsed time and a grid of map cells with player icons, and
 * prints texture operation names to the console. The scrolling layers share one clock: onWake
 * takes a starting reading, then onRender has advance turn the milliseconds since the last reading
 * into texture offsets and draws one quad with them. The grid loads its icons in onWake and looks
 * the map up afresh in onRender, so it keeps no players or zones between frames.
 */
#include "stormgild/gui/kit/guiCloudLayer.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "gfx/gfxDevice.h"
#include "gfx/primBuilder.h"
#include "platform/platformTimer.h"
#include "stormgild/gameserver/worldMap/battleMap.h"

#include <algorithm>
#include <cmath>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiCloudLayer);
IMPLEMENT_CONOBJECT(GuiGridDrawer);

// The size is repeated in the header's extern declaration, so both change together.
const char* const gTextureOpNames[21] = {
    "disable",          "selectArg1",          "selectArg2",          "modulate",
    "modulate2X",       "modulate4X",          "add",                 "addSigned",
    "addSigned2X",      "subtract",            "addSmooth",           "blendDiffuseAlpha",
    "blendTextureAlpha", "blendFactorAlpha",   "blendTextureAlphaPM", "blendCurrentAlpha",
    "preModulate",      "modulateAlphaAddColor", "modulateColorAddAlpha",
    "modulateInvAlphaAddColor", "modulateInvColorAddAlpha",
};

namespace
{
GuiCloudLayer::TickClock gCloudClock = nullptr;

U32 cloudNow()
{
   return gCloudClock ? gCloudClock() : Platform::getTickCount();
}

// Into 0..1: 1.0 stays 1.0, as repeated subtraction would leave it.
F32 wrapOffset(F32 offset)
{
   // Subtracting the floor handles both directions and jumps of several pictures: 2.25 becomes
   // 0.25, and -0.25 becomes 0.75.
   if (offset > 1.0f || offset < 0.0f)
      offset -= std::floor(offset);
   return offset;
}

// Half away from zero, then toward zero.
S32 nearest(F32 value)
{
   return S32(value > 0.0f ? value + 0.5f : value - 0.5f);
}

// The zone position's scale: the world map spreads players over 1084 x 1200.
constexpr F32 kSpotScaleX = 0.00092250924f;
constexpr F32 kSpotScaleY = 0.00083333335f;
// Indexed by GuiGridDrawer::Icon, so the order must follow that enum: own, convergence, enemy.
const char* const kGridIcons[GuiGridDrawer::IconCount] = {"miniPatriaPlayer", "miniPatriaCV",
                                                          "miniPatriaEnemy"};
} // namespace

// --- cloud layer ---------------------------------------------------------------------------------

void GuiCloudLayer::registerFields()
{
   Parent::registerFields();
   addField("windX", TypeF32, Offset(mWindX, GuiCloudLayer));
   addField("windY", TypeF32, Offset(mWindY, GuiCloudLayer));
}

void GuiCloudLayer::setTickClock(TickClock clock)
{
   // Layers keep their last reading from the old clock, so one that is awake takes the difference
   // between the two clocks as elapsed time on its next advance.
   gCloudClock = clock;
}

bool GuiCloudLayer::onWake()
{
   // The onWake script may delete the layer.
   SimObjectPtr<GuiCloudLayer> self = this;
   if (!Parent::onWake() || !self)
      return false;
   // mLastTick starts at 0; without this the first frame would count the clock's whole reading as
   // elapsed time.
   mLastTick = cloudNow();
   return true;
}

void GuiCloudLayer::advance(const Point2I& size)
{
   const U32 now = cloudNow();
   // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
   // 32 ms.
   const F32 seconds = F32(now - mLastTick) * 0.001f;
   // Stored before the early returns, so time spent with an empty size or an unusable wind is
   // dropped, not made up in one jump later.
   mLastTick = now;
   const S32 shorter = std::min(size.x, size.y);
   if (shorter <= 0)
      return;
   const F32 scale = 1.0f / F32(shorter);
   // With a wind of 50, 20 ms and a 400 x 200 control, the step is 0.02 * 50 / 200 = 0.005 of the
   // picture, which is one pixel of its 200-pixel height.
   const F32 stepU = seconds * scale * mWindX;
   const F32 stepV = seconds * scale * mWindY;
   // An infinite or NaN step would turn the offset into NaN, and no later addition could bring it
   // back. One bad axis stops both.
   if (!std::isfinite(stepU) || !std::isfinite(stepV))
      return;
   mOffsetU = wrapOffset(mOffsetU + stepU);
   mOffsetV = wrapOffset(mOffsetV + stepV);
}

void GuiCloudLayer::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   GFXTextureObject* texture = mTextureObject;
   const Point2I size = getExtent();
   // Without a texture advance isn't called either, but the children are still drawn.
   if (device && texture)
   {
      advance(size);
      if (size.x > 0 && size.y > 0)
      {
         // Width over height keeps the picture's tiles square on screen: a 400 x 200 control shows
         // it twice across.
         const F32 repeats = F32(size.x) / F32(size.y);
         const F32 x = F32(offset.x);
         const F32 y = F32(offset.y);
         // The state changes below belong to this push; a return added before popStateLog would
         // leave the log unbalanced.
         device->pushStateLog();
         device->setTexture(0, texture);
         device->setRenderState(GFXRSAlphaBlendEnable, 1);
         device->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
         device->setRenderState(GFXRSDestBlend, GFXBlendInvSrcAlpha);
         // The coordinates run past 1 (up to 1 + repeats across), so the texture must wrap;
         // clamping would smear its edge pixels.
         for (U32 state : {GFXSAMPAddressU, GFXSAMPAddressV})
            device->setSamplerStateCached(0, state, GFXAddressWrap);
         for (U32 state : {GFXSAMPMagFilter, GFXSAMPMinFilter, GFXSAMPMipFilter})
            device->setSamplerStateCached(0, state, GFXTextureFilterLinear);
         // Strip order: top left, bottom left, top right, bottom right. The two triangles share
         // the middle two corners.
         GFX::primBegin(GFXTriangleStrip, 4);
         GFX::primColor3f(1.0f, 1.0f, 1.0f);
         GFX::primTexCoord2f(mOffsetU, mOffsetV);
         GFX::primVertex2f(x, y);
         GFX::primTexCoord2f(mOffsetU, mOffsetV + 1.0f);
         GFX::primVertex2f(x, y + F32(size.y));
         GFX::primTexCoord2f(mOffsetU + repeats, mOffsetV);
         GFX::primVertex2f(x + F32(size.x), y);
         GFX::primTexCoord2f(mOffsetU + repeats, mOffsetV + 1.0f);
         GFX::primVertex2f(x + F32(size.x), y + F32(size.y));
         GFX::primEnd();
         device->popStateLog();
      }
   }
   drawChildren(offset, updateRect);
}

// --- grid drawer ---------------------------------------------------------------------------------

bool GuiGridDrawer::onWake()
{
   // The onWake script may delete the drawer.
   SimObjectPtr<GuiGridDrawer> self = this;
   if (!Parent::onWake() || !self)
      return false;
   for (S32 icon = 0; icon < IconCount; ++icon)
   {
      const char* name = StringTable::insert(
          (std::string("vexa/client/ui/lobby/") + kGridIcons[icon]).c_str());
      // One icon that fails to load fails the whole wake.
      if (!mIcons[icon].setFromFile(name, &GFXDefaultGUIProfile))
         return false;
   }
   return true;
}

bool GuiGridDrawer::cellOf(S32 zoneId, S32 columns, S32 rows, const Point2I& size, Point2I& cell,
                           Point2I& columnRow)
{
   if (columns <= 0 || rows <= 0 || zoneId < 1)
      return false;
   // Zone ids count from 1, columns from 0: in a grid of 4 columns, zone 6 lies in column 5 % 4 =
   // 1.
   const S32 column = (zoneId - 1) % columns;
   const S32 row = (zoneId - 1) / rows;
   columnRow = Point2I(column, row);
   // Dividing size - 1 leaves room for the closing grid line on the control's last pixel. With a
   // width of 201 and 4 columns, column 1 starts at 200 / 4 = 50.
   cell = Point2I(nearest(F32(column) * F32(size.x - 1) / F32(columns)),
                  nearest(F32(row) * F32(size.y - 1) / F32(rows)));
   return true;
}

void GuiGridDrawer::onRender(Point2I offset, const RectI& updateRect)
{
   using GameServer::BattleMap;
   BattleMap* map = BattleMap::findRegistered();
   GFXDevice* device = GFXDevice::getActive();
   // Returning here skips the children as well.
   if (!map || !map->getCurrentZone() || !device)
      return;
   const S32 columns = map->getWidth();
   const S32 rows = map->getHeight();
   // A grid the server sent without columns or rows has no cells to draw.
   if (columns <= 0 || rows <= 0)
      return;
   const Point2I size = getExtent();
   const S32 zoneId = map->getCurrentZone()->id;
   const S32 own = map->getLocalUserId();
   const S32 ownConvergence = map->getUserConvergence(own);
   const F32 cellWidth = F32(size.x - 1) / F32(columns);
   const F32 cellHeight = F32(size.y - 1) / F32(rows);
   Point2I cell;
   Point2I columnRow;
   // If the zone has no cell, the icons are left out but the grid lines still follow.
   if (cellOf(zoneId, columns, rows, size, cell, columnRow))
      for (const auto& [id, user] : map->getUsers())
      {
         if (!user || user->zoneId != zoneId)
            continue;
         Icon icon = EnemyIcon;
         // Tested first, because the local user shares their own convergence and would otherwise
         // get the ally icon.
         if (user->id == own)
            icon = OwnIcon;
         else if (ownConvergence != 0 && map->getUserConvergence(user->id) == ownConvergence)
            icon = ConvergenceIcon;
         GFXTextureObject* texture = mIcons[icon];
         if (!texture)
            continue;
         const S32 iconWidth = S32(texture->getBitmapWidth());
         const S32 iconHeight = S32(texture->getBitmapHeight());
         // The free space is the cell less the icon and one pixel, and the final + 1 clears the
         // left line. In a cell 50 wide, a 16-pixel icon has 33 to move in: iconX 0 puts it at 1,
         // and 1084 at 34, so it ends at 49, just before the next line.
         const S32 x = offset.x + cell.x +
                       nearest((cellWidth - F32(iconWidth) - 1.0f) * F32(user->iconX) * kSpotScaleX) + 1;
         const S32 y = offset.y + cell.y +
                       nearest((cellHeight - F32(iconHeight) - 1.0f) * F32(user->iconY) * kSpotScaleY) + 1;
         // White modulation leaves the icon's own colours unchanged.
         device->mBitmapModulation = ColorI(255, 255, 255, 255);
         device->drawBitmapSubRect(texture, RectI(x, y, iconWidth, iconHeight),
                                   RectI(0, 0, iconWidth, iconHeight));
      }
   const ColorI black(0, 0, 0, 255);
   // Runs through i == columns to draw the closing line too. Each place is computed from i, so
   // rounding errors don't add up: 3 columns in a width of 101 give 0, 33, 67 and 100, the same
   // rounding cellOf uses.
   for (S32 i = 0; i <= columns; ++i)
   {
      const F32 x = F32(offset.x + nearest(F32(i) * F32(size.x - 1) / F32(columns)));
      device->drawLine(x, F32(offset.y), x, F32(offset.y + size.y - 1), black);
   }
   for (S32 j = 0; j <= rows; ++j)
   {
      const F32 y = F32(offset.y + nearest(F32(j) * F32(size.y - 1) / F32(rows)));
      device->drawLine(F32(offset.x), y, F32(offset.x + size.x - 1), y, black);
   }
   drawChildren(offset, updateRect);
}

// The argument limits count the function's own name, so 1, 1 means it takes none.
ConsoleFunction(availableTextureOps, void, 1, 1, "availableTextureOps()")
{
   for (const char* name : gTextureOpNames)
      Con::printf("%s", name);
}
} // namespace Thaumarchs
