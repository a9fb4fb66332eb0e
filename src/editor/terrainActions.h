// The terrain editor's actions: one object per edit the editor can make,
// applied to a selection of grid records at each phase of a mouse stroke
// and by the script method processAction.
//
// Phases: Begin (button pressed), Update (the mouse reached another grid
// point, or the 30 ms repeat), End (button released), Process (script).
// selChanged is true for Begin, for Updates at a new grid point and for
// Process; false for the repeat and for End, so only raise and lower act on
// the repeat.
//
// Undo: an action that changes the terrain first adds each point's record,
// as it is before the change, to the editor's undo selection; add refuses a
// position already there, so a stroke's step keeps each point's state from
// before its first change. Paint marks its undo records materialChanged so
// that undo and redo write the alphas back too.
#pragma once

#include "editor/terrainSelection.h"
#include "gui/editor/guiFilterCtrl.h"
#include "math/mPoint.h"

#include <functional>

class TerrainEditor;
struct Gui3DMouseEvent;

class TerrainAction
{
public:
   enum Type
   {
      Begin = 0,
      Update = 1,
      End = 2,
      Process = 3,
   };

   explicit TerrainAction(TerrainEditor* editor) : mTerrainEditor(editor) {}
   virtual ~TerrainAction() = default;
   virtual const char* getName() = 0;
   virtual void process(Selection* sel, const Gui3DMouseEvent& event, bool selChanged, Type type) = 0;
   virtual bool useMouseBrush() { return true; }

protected:
   // Adds info, as it is, to the stroke's undo selection.
   void addUndo(const GridInfo& info);
   // For every point: undo, change, write back; then one grid update.
   void changeEach(Selection* sel, const std::function<void(GridInfo&)>& change);

   TerrainEditor* mTerrainEditor;
};

#define TERRAIN_ACTION(Class, name)                                                                \
   class Class : public TerrainAction                                                              \
   {                                                                                               \
   public:                                                                                         \
      using TerrainAction::TerrainAction;                                                          \
      const char* getName() override { return name; }                                              \
      void process(Selection* sel, const Gui3DMouseEvent& event, bool selChanged, Type type) override; \
   };
TERRAIN_ACTION(SelectAction, "select")
TERRAIN_ACTION(PaintMaterialAction, "paintMaterial")
TERRAIN_ACTION(RaiseHeightAction, "raiseHeight")
TERRAIN_ACTION(LowerHeightAction, "lowerHeight")
TERRAIN_ACTION(SetHeightAction, "setHeight")
TERRAIN_ACTION(SetEmptyAction, "setEmpty")
TERRAIN_ACTION(ClearEmptyAction, "clearEmpty")
TERRAIN_ACTION(ScaleHeightAction, "scaleHeight")
TERRAIN_ACTION(FlattenHeightAction, "flattenHeight")
TERRAIN_ACTION(SmoothHeightAction, "smoothHeight")
TERRAIN_ACTION(SetMaterialGroupAction, "setMaterialGroup")
TERRAIN_ACTION(SetModifiedAction, "setModified")
TERRAIN_ACTION(ClearModifiedAction, "clearModified")
#undef TERRAIN_ACTION

class SoftSelectAction : public TerrainAction
{
public:
   using TerrainAction::TerrainAction;
   const char* getName() override { return "softSelect"; }
   void process(Selection* sel, const Gui3DMouseEvent& event, bool selChanged, Type type) override;

private:
   Filter mFilter;
};

class OutlineSelectAction : public TerrainAction
{
public:
   using TerrainAction::TerrainAction;
   const char* getName() override { return "outlineSelect"; }
   void process(Selection* sel, const Gui3DMouseEvent& event, bool selChanged, Type type) override;
   bool useMouseBrush() override { return false; }
};

// Drags the ground under the brush up and down with the mouse: the begin
// event's hit fixes a vertical plane facing the camera, and each update sets
// every point to its start height plus the weighted rise of the ray's
// meeting with that plane. A begin ray that misses the terrain has no plane:
// the drag then does not start (no lock, no change).
class BrushAdjustHeightAction : public TerrainAction
{
public:
   using TerrainAction::TerrainAction;
   const char* getName() override { return "brushAdjustHeight"; }
   void process(Selection* sel, const Gui3DMouseEvent& event, bool selChanged, Type type) override;

protected:
   Point2I mMousePos{0, 0};
   Point3F mIntersectionNormal{0, 0, 1};
   F32 mIntersectionOffset = 0.0f;
   Point3F mTerrainUpVector{0, 0, 1};
   F32 mPreviousZ = 0.0f;
   bool mDragging = false;
};

class AdjustHeightAction : public BrushAdjustHeightAction
{
public:
   using BrushAdjustHeightAction::BrushAdjustHeightAction;
   const char* getName() override { return "adjustHeight"; }
   void process(Selection* sel, const Gui3DMouseEvent& event, bool selChanged, Type type) override;
   bool useMouseBrush() override { return false; }
};
