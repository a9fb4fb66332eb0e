// MissionAreaEditor: the mission editor's map of the playable rectangle.
// It shows the terrain's heights as greys with the mission area's rectangle
// and its handles on top; the user drags the rectangle or its edges, or,
// with editing off or mirroring on, clicks to move the camera there.
// Scripts read and set the area ("getArea", "setArea"), re-centre the whole
// mission on it ("centerWorld") and hear of every change through "onUpdate"
// and "onWorldOffset".
//
// Every area the editor applies is snapped to the terrain's grid: x and y to
// multiples of the square size, width and height to multiples of twice it.
// The map fits the terrain block (256 squares, centred on the origin) to the
// control: pixel = scale * world + offset per axis, offset the control's
// centre. The mission area and the terrain are held by safe pointers: a
// script that deletes either leaves the editor with nothing to do, and every
// callback is followed by a check that the editor itself still exists.
// Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "core/color.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/core/guiCursor.h"
#include "math/mPoint.h"
#include "math/mRect.h"

#include <memory>

class GBitmap;
class MissionArea;
class TerrainBlock;

class MissionAreaEditor : public GuiBitmapCtrl
{
public:
   typedef GuiBitmapCtrl Parent;
   DECLARE_CONOBJECT(MissionAreaEditor);
   static void registerFields();

   // Hit flags of the area's rectangle.
   enum Hit : U32
   {
      HitLeft = 1,
      HitRight = 2,
      HitTop = 4,
      HitBottom = 8,
      HitInside = 16,
   };
   enum Cursor
   {
      DefaultCursor,
      HandCursor,
      MoveCursor,
      UpDownCursor,
      LeftRightCursor,
      DiagRightCursor,
      DiagLeftCursor,
      CursorCount,
   };
   static constexpr S32 HandleReach = 3;

   MissionAreaEditor();
   ~MissionAreaEditor() override;

   bool onAdd() override;
   bool onWake() override;
   void onSleep() override;
   void onParentResized(const Point2I& oldParentExtent, const Point2I& newParentExtent) override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEventInfo& lastEvent) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseMove(const GuiEventInfo& event) override;
   void onMouseDragged(const GuiEventInfo& event) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;

   // Looks up the server's mission area and first terrain block; false
   // without a mission area (the wake's lookups, also for tests).
   bool findObjects();
   MissionArea* getMissionArea() const;
   TerrainBlock* getTerrain() const;

   // Snaps the rectangle to the terrain's grid, gives it to the mission area
   // and calls "onUpdate"; nothing without a mission area or a terrain.
   void applyArea(const RectI& area);
   RectI snapArea(const RectI& area) const;
   // The area's rectangle in control pixels (world y grows downwards on the map).
   RectI getAreaPixels() const;
   U32 hitTest(const Point2I& local) const;
   static Cursor cursorFor(U32 hit);
   Cursor getCurrentCursor() const { return mCurrentCursor; }
   U32 getHitFlags() const { return mHitFlags; }
   Point2F worldToScreen(const Point2F& world) const;
   Point2F screenToWorld(const Point2F& screen) const;

   // Moves the mission group's objects and rolls its terrains so that the
   // area's centre lies at the origin.
   void centerWorld();
   // Rebuilds the grey map of the terrain's heights.
   void updateTerrainBitmap();
   const GBitmap* getTerrainBitmap() const { return mTerrainBitmap.get(); }

   // Script fields; the colours other than the bounds and handle colours,
   // the mirror index, squareBitmap and renderCamera are kept for scripts.
   bool mEnableMirroring = false;
   S32 mMirrorIndex = 0;
   ColorI mMirrorLineColor{255, 0, 255, 128};
   ColorI mMirrorArrowColor{255, 0, 255, 128};
   ColorI mHandleFrameColor{255, 255, 255, 255};
   ColorI mHandleFillColor{0, 0, 0, 255};
   ColorI mDefaultObjectColor{0, 255, 0, 100};
   ColorI mWaterObjectColor{0, 0, 255, 100};
   ColorI mMissionBoundsColor{255, 0, 0, 255};
   ColorI mCameraColor{255, 0, 0, 255};
   bool mSquareBitmap = true;
   bool mEnableEditing = true;
   bool mRenderCamera = true;

private:
   bool grabCursors();
   bool editingOn() const { return mEnableEditing && !mEnableMirroring; }
   void setCursor(Cursor cursor) { mCurrentCursor = cursor; }
   void moveCamera(const Point2I& local);
   void dragArea(const Point2I& local);
   void drawArea(const Point2I& offset);

   SimObjectPtr<MissionArea> mMissionArea;
   SimObjectPtr<TerrainBlock> mTerrain;
   SimObjectPtr<GuiCursor> mCursors[CursorCount];
   Cursor mCurrentCursor = DefaultCursor;
   U32 mHitFlags = 0;
   // Where the drag began and the area's pixels then: every drag step works
   // from these, so that a slow drag follows the mouse instead of adding up
   // one snapping per mouse move.
   Point2I mDragStart;
   RectI mDragStartPixels;
   std::unique_ptr<GBitmap> mTerrainBitmap;
   GFXTexHandle mTerrainTexture;
};
