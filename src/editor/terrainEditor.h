// TerrainEditor: the in-game editor of the legacy terrain block, a 3D view
// that scripts create inside the editor GUI ("ETerrainEditor") and attach to
// the mission's server-side TerrainBlock.
//
// The mouse brush follows the pointer; a press starts a stroke that calls
// the current action (terrainActions.h) on the brush at the press, at every
// new grid point of a drag, every 30 ms of simulation time while the button
// is held (a TerrainProcessActionEvent chain ended by the stroke's sequence
// number) and at the release. Every action first adds each point's record,
// as it was, to the stroke's undo selection; a non-empty one becomes an undo
// step (at most 19 kept, newest first). Undo and redo swap a step against
// the points' current records, painted alphas included.
//
// Grid access layer: the editor never touches the terrain's arrays outside
// getGridInfo/setGridInfo and the setters below; what they change widens
// the dirty region, which gridUpdateComplete and materialUpdateComplete hand
// to the block's refreshes. Heights are stored as world height x 32.
//
// markEmptySquares flags the squares whose box reaches a zone of a placed
// interior (a server scene object of InteriorObjectType that answers
// InteriorPlacement).
//
// The only script the editor runs itself is "onGuiUpdate" from its drawing
// (EditTSCtrl ends the frame when that deleted the view). The block is held
// by a safe pointer: a deleted block detaches the editor. Main thread only.
#pragma once

#include "core/stringTable.h"
#include "editor/terrainSelection.h"
#include "game/editTSCtrl.h"
#include "math/mMatrix.h"

#include <list>
#include <memory>
#include <vector>

class GuiCursor;
class TerrainAction;
class TerrainBlock;

class TerrainEditor : public EditTSCtrl
{
public:
   typedef EditTSCtrl Parent;
   DECLARE_CONOBJECT(TerrainEditor);
   static void registerFields();

   static constexpr U32 UndoLimit = 20;
   static constexpr S32 MaxBrushSize = 40;
   static constexpr SimTime ProcessInterval = 30;

   TerrainEditor();
   ~TerrainEditor() override;

   bool onAdd() override;
   void get3DCursor(GuiCursor*& cursor, bool& visible, const Gui3DMouseEvent& event) override;
   void refreshGuiInfo() override;
   void renderScene(const RectI& updateRect) override;
   void on3DMouseDown(const Gui3DMouseEvent& event) override;
   void on3DMouseUp(const Gui3DMouseEvent& event) override;
   void on3DMouseMove(const Gui3DMouseEvent& event) override;
   void on3DMouseDragged(const Gui3DMouseEvent& event) override;

   // --- attachment -------------------------------------------------------------------------
   // Attaches to the named block, or to the first block of "MissionGroup".
   void attachTerrain(const char* name);
   TerrainBlock* getTerrainBlock() const { return mTerrainBlock; }
   // The local client's ghost of the attached block; null without one.
   TerrainBlock* getClientTerrain() const;

   // --- grid access layer ------------------------------------------------------------------
   bool worldToGrid(const Point3F& world, Point2I& grid) const;
   bool gridToWorld(const Point2I& grid, Point3F& world) const;
   F32 getGridHeight(const Point2I& grid) const;
   void setGridHeight(const Point2I& grid, F32 height);
   U16 getGridMaterial(const Point2I& grid) const;
   void setGridMaterial(const Point2I& grid, U16 material);
   void setGridMaterialGroup(const Point2I& grid, U8 group);
   bool getGridInfo(const Point2I& grid, GridInfo& info) const;
   void setGridInfo(const GridInfo& info);
   void gridUpdateComplete();
   void materialUpdateComplete();
   void refreshEmptySquares();
   // Empty when max.x < min.x.
   const Point2I& getDirtyMin() const { return mDirtyMin; }
   const Point2I& getDirtyMax() const { return mDirtyMax; }

   // --- strokes, actions and undo ----------------------------------------------------------
   // The ray of event against the attached block.
   bool collide(const Gui3DMouseEvent& event, Point3F& hit) const;
   // The chain step of the 30 ms repeat: nothing when seq is stale.
   void processActionTick(U32 seq);
   // Applies the named (any case) or current action once; see the class comment.
   void processAction(const char* name);
   bool setAction(const char* name);
   const char* getActionName(S32 index) const;
   const char* getCurrentActionName() const;
   U32 getNumActions() const { return U32(mActions.size()); }
   void undo();
   void redo();
   U32 getUndoCount() const { return U32(mUndoList.size()); }
   U32 getRedoCount() const { return U32(mRedoList.size()); }
   U32 getProcessSequence() const { return mProcessSequence; }

   Selection* getCurrentSelection() { return &mDefaultSel; }
   // The selection of the stroke in progress; null between strokes.
   Selection* getUndoSelection() { return mUndoSel.get(); }
   Brush* getMouseBrush() { return mMouseBrush.get(); }
   const Point2I& getBrushSize() const { return mBrushSize; }
   bool setBrushSize(S32 w, S32 h);
   void setBrushType(const char* type);
   void setBrushPos(const Point2I& pos);
   void resetSelWeights(bool clear);

   const char* getSoftSelectFilter() const { return mSoftSelectFilter ? mSoftSelectFilter : ""; }
   bool softBrushesEnabled() const { return mEnableSoftBrushes; }
   bool isHeightDragLocked() const { return mHeightDragLock; }
   void setHeightDragLock(bool locked) { mHeightDragLock = locked; }
   void setMissionDirty() { mIsMissionDirty = true; }
   // The canvas mouse lock of interactive height drags.
   void lockCanvasMouse(bool locked, const Point2I& restorePoint);

   // --- whole-terrain operations -----------------------------------------------------------
   void mirrorTerrain(S32 index);
   void markEmptySquares();
   void clearModifiedFlags();
   void pushBaseMaterialInfo();
   void popBaseMaterialInfo();
   void setLoneBaseMaterial(const char* name);
   void setTerrainMaterials(const char* text);
   // Each of the eight names followed by "\n".
   std::string getTerrainMaterials() const;
   U32 getBaseMaterialDepth() const { return U32(mBaseMaterialInfos.size()); }

   // The fields (see registerFields), read by the actions and tests.
   bool mIsDirty = false;
   bool mIsMissionDirty = false;
   bool mRenderBorder = true;
   F32 mBorderHeight = 10.0f;
   ColorI mBorderFillColor{0, 255, 0, 20};
   ColorI mBorderFrameColor{0, 255, 0, 128};
   bool mBorderLineMode = false;
   bool mSelectionHidden = false;
   bool mEnableSoftBrushes = false;
   bool mRenderVertexSelection = false;
   bool mProcessUsesBrush = false;
   F32 mAdjustHeightVal = 10.0f;
   F32 mSetHeightVal = 100.0f;
   F32 mScaleVal = 1.0f;
   F32 mSmoothFactor = 0.1f;
   S32 mMaterialGroup = 0;
   F32 mSoftSelectRadius = 50.0f;
   StringTableEntry mSoftSelectFilter;
   StringTableEntry mSoftSelectDefaultFilter;
   F32 mAdjustHeightMouseScale = 0.1f;
   StringTableEntry mPaintMaterial = nullptr;

private:
   struct BaseMaterialInfo
   {
      StringTableEntry names[8] = {};
      std::unique_ptr<U8[]> map;
   };

   bool attached(const char* operation) const;
   void detach();
   TerrainAction* findAction(const char* name) const;
   void selectAction(TerrainAction* action);
   // Stores a finished stroke's undo selection (or drops an empty one).
   void finishUndoSelection();
   // Rule of both lists: newest first, at most UndoLimit - 1 kept.
   void addUndo(std::list<std::unique_ptr<Selection>>& list, std::unique_ptr<Selection> step);
   void swapStep(std::list<std::unique_ptr<Selection>>& from, std::list<std::unique_ptr<Selection>>& to);
   void moveMouseBrush(const Point3F& hit);
   void rebuildTerrainGrid();
   void renderPoints(const Selection& points, bool filled);

   SimObjectPtr<TerrainBlock> mTerrainBlock;
   Point2I mDirtyMin{255, 255};
   Point2I mDirtyMax{0, 0};
   bool mEmptySquaresChanged = false;
   U32 mProcessSequence = 0;
   Point3F mMousePos{0, 0, 0};
   Point2I mBrushSize{1, 1};
   std::unique_ptr<Brush> mMouseBrush;
   std::vector<std::unique_ptr<TerrainAction>> mActions;
   TerrainAction* mCurrentAction = nullptr;
   bool mUsesMouseBrush = true;
   Selection mDefaultSel;
   std::unique_ptr<Selection> mUndoSel;
   std::list<std::unique_ptr<Selection>> mUndoList;
   std::list<std::unique_ptr<Selection>> mRedoList;
   std::list<BaseMaterialInfo> mBaseMaterialInfos;
   SimObjectPtr<GuiCursor> mDefaultCursor;
   SimObjectPtr<GuiCursor> mCurrentCursor;
   bool mCursorVisible = true;
   bool mHeightDragLock = false;
};
