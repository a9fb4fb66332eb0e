// GuiMapHud: the battle's minimap ("MinimapDynamicContent"). It maps the
// mission area onto its own rectangle and draws, each frame, a dot for every
// battle object of the server connection, the live pings and the ground the
// battle camera sees; it draws no 3D scene (the map picture under it is
// another control's). Left presses and drags become world points for the
// scripts ("onMouseDown", "onMouseDragged"), a right press a world point on
// the ground and the battle object near it ("onRightMouseDown"). Each
// callback is the last thing its handler does: a script may delete the
// control.
//
// The connection is held by a safe pointer and looked for again at every
// frame while there is none, so a minimap that woke before the connection
// existed shows its dots as soon as one does. Pings age by virtual time
// and live 2,000 ms; they survive sleep. Main thread only.
#pragma once

#include "game/connection/gameConnection.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "gui/core/guiTSCtrl.h"
#include "math/mRect.h"

#include <deque>
#include <vector>

namespace Thaumarchs
{
// The mission area (world x, y, width, height; north up) on a control of
// the given extent: a non-square area keeps its shape, centred between two
// margins along its short side.
struct MinimapMapping
{
   MinimapMapping(const RectI& area, const Point2I& extent);

   // Control pixels of a world point.
   Point2F toMap(F32 x, F32 y) const;
   // The world point (z 0) of a control point; margins map outside the area.
   Point2F toWorld(const Point2F& local) const;
   // Whether the world point lies in the area (its far edges excluded).
   bool onMap(F32 x, F32 y) const;

   RectI area;
   F32 width, height; // the control's extent less the margins
   F32 marginX = 0.0f, marginY = 0.0f;
};

class GuiMapHud : public GuiTSCtrl
{
public:
   typedef GuiTSCtrl Parent;
   DECLARE_CONOBJECT(GuiMapHud);
   GuiMapHud();
   static void registerFields();

   // Vertices in one point list of dots; more make further lists.
   static constexpr U32 MaxDotVertices = 1024;
   static constexpr U32 PingLifeMs = 2000;
   static constexpr F32 DotSize = 4.0f;
   // A right press names a battle object within this distance.
   static constexpr F32 PickRadius = 16.0f;

   struct Ping
   {
      Point2F point; // control pixels
      ColorF color;
      U32 age = 0;   // milliseconds
   };

   // A ping at the world point when it lies on the map (newest first);
   // nothing otherwise.
   void addPing(F32 x, F32 y, const ColorF& color);
   const std::deque<Ping>& getPings() const { return mPings; }
   // Half the side of a ping's square: 5..15 pixels, pulsing every 500 ms.
   static F32 pingHalfSize(U32 age);
   // The world x and y of the last ping the scripts asked for (all minimaps).
   static Point2F getLastPingPosition() { return smLastPingPosition; }
   static void setLastPingPosition(const Point2F& point) { smLastPingPosition = point; }

   MinimapMapping mapping() const;
   // A screen point in world space; with the ground's height when wanted.
   Point3F screenToMapWorld(const Point2I& screen, bool withHeight) const;
   GameConnection* getConnection() const { return mConnection; }

   // --- the control ---------------------------------------------------------------------------
   void onRender(Point2I offset, const RectI& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseDragged(const GuiEventInfo& event) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onRightMouseDown(const GuiEventInfo& event) override;

private:
   struct DotVertex
   {
      Point2F point;
      ColorI color;
   };

   void agePings(U32 now);
   void collectDots(GameConnection* connection, const Point2I& offset);
   void drawDots();
   void drawPings(const Point2I& offset);
   void drawCameraFrame(GameConnection* connection, const Point2I& offset);
   // The first battle object of the connection within the pick radius.
   SimObject* battleObjectNear(const Point3F& point) const;

   std::deque<Ping> mPings;
   U32 mLastRenderTime = 0;
   bool mMouseDown = false;
   SimObjectPtr<GameConnection> mConnection;
   StringTableEntry mPingTextureName;
   GFXTexHandle mPingTexture;
   std::vector<DotVertex> mDots; // this frame's, kept to spare allocations

   static Point2F smLastPingPosition;
};
} // namespace Thaumarchs
