// WorldEditor: the mission editor's 3D view for the objects of a running
// mission. It edits the server-side objects of the local server and copies
// every transform and scale change at once onto their client ghosts (found
// through the two local connections), so the view follows an edit in the
// same frame. It keeps a selection, lets the mouse pick, move, rotate and
// scale it (worldEditorMouse.cpp), draws boxes, the axis gizmo, icons and
// labels (worldEditorDraw.cpp) and gives scripts undo and redo of
// transforms, copy and paste as script text, drop, delete, hide, lock and a
// class ignore list (worldEditor.cpp).
//
// Scripts it runs: "onSelect", "onUnSelect", "onClearSelection" on the
// editor; "onClick", "onDblClick", "onEndDrag", "onGuiUpdate" on the
// redirect target; pasted script text. Any of them may delete the editor or
// any edited object: the editor is held by a safe pointer around each call
// and stops when it is gone; selections drop deleted objects through delete
// notices. Main thread only.
#pragma once

#include "game/editTSCtrl.h"
#include "gui/core/guiCursor.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "math/mBox.h"
#include "math/mMatrix.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class GuiCursor;
class Path;
struct RayInfo;
class SceneObject;

class WorldEditor : public EditTSCtrl
{
public:
   typedef EditTSCtrl Parent;

   // The selected objects in insertion order, without duplicates. A deleted
   // object leaves it through its delete notice; with flagging on, joining
   // sets the object's (and its ghost's) selected flag and leaving clears it.
   class Selection : public SimObject
   {
   public:
      explicit Selection(bool flagObjects);
      ~Selection() override;

      bool contains(SceneObject* object) const;
      bool add(SceneObject* object);
      bool remove(SceneObject* object);
      void clear();
      const Point3F& centroid();
      const Point3F& boxCentroid();
      void invalidateCentroid() { mCentroidValid = false; }

      void translate(const Point3F& offset);
      void rotate(const EulerF& rotation, const Point3F& centre);
      void scale(const Point3F& factors);
      void orientLike(const MatrixF& matrix);
      void suspendCollision();
      void resumeCollision();

      U32 size() const { return U32(mObjects.size()); }
      bool empty() const { return mObjects.empty(); }
      SceneObject* operator[](U32 index) const { return mObjects[index]; }
      void onObjectDeleted(SimObject* object) override;

   private:
      void updateCentroids();
      void flag(SceneObject* object, bool on);

      std::vector<SceneObject*> mObjects;
      Point3F mCentroid{0, 0, 0};
      Point3F mBoxCentroid{0, 0, 0};
      bool mCentroidValid = false;
      bool mFlagObjects;
   };

   struct PickInfo
   {
      SimObjectPtr<SceneObject> object;
      Point3F point{0, 0, 0};
      Point3F normal{0, 0, 0};
   };

   // One object's transform and scale; a snapshot holds one per object
   // selected when it was taken.
   struct UndoEntry
   {
      S32 id;
      MatrixF transform;
      Point3F scale;
   };
   using UndoSnapshot = std::vector<UndoEntry>;
   // Newest first.
   using UndoList = std::vector<std::unique_ptr<UndoSnapshot>>;

   // A class of the ignore list (or, without a name, the default icons).
   struct ClassEntry
   {
      StringTableEntry name = nullptr;
      bool ignore = false;
      GFXTexHandle defaultIcon;
      GFXTexHandle selectIcon;
      GFXTexHandle lockedIcon;
   };

   enum Mode : S32
   {
      Move = 0,
      Rotate = 1,
      Scale = 2,
   };
   enum DropType : S32
   {
      DropAtOrigin = 0,
      DropAtCamera,
      DropAtCameraWithRot,
      DropBelowCamera,
      DropAtScreenCenter,
      DropAtCentroid,
      DropToGround,
   };
   enum CursorIndex : U32
   {
      HandCursor = 0,
      RotateCursor,
      ScaleCursor,
      MoveCursor,
      ArrowCursor,
      DefaultCursor,
      CursorCount,
   };
   // Bytes of one copied object's script text, its terminator included.
   static constexpr U32 CopyBlockSize = 2048;
   // Modifier bits of a 3D mouse event.
   static constexpr U8 ShiftBits = 0x03, ControlBits = 0x0C, AltBits = 0x30;

   WorldEditor();
   ~WorldEditor() override;
   DECLARE_CONOBJECT(WorldEditor);
   static void registerFields();

   bool onAdd() override;
   void onEditorEnter() override;
   void refreshGuiInfo() override;
   void renderScene(const RectI& updateRect) override;
   void on3DMouseUp(const Gui3DMouseEvent& event) override;
   void on3DMouseDown(const Gui3DMouseEvent& event) override;
   void on3DMouseMove(const Gui3DMouseEvent& event) override;
   void on3DMouseDragged(const Gui3DMouseEvent& event) override;
   void on3DMouseEnter(const Gui3DMouseEvent&) override {}
   void on3DMouseLeave(const Gui3DMouseEvent&) override { setCursor(DefaultCursor); }
   void on3DRightMouseDown(const Gui3DMouseEvent&) override {}
   void on3DRightMouseUp(const Gui3DMouseEvent&) override {}
   void get3DCursor(GuiCursor*& cursor, bool& visible, const Gui3DMouseEvent& event) override;

   // --- services ------------------------------------------------------------------------
   bool pickObject(const Gui3DMouseEvent& event, PickInfo& info);
   bool isClassIgnored(SimObject* object) const;
   Point3F snapToGrid(const Point3F& point) const;
   static F32 snapFloat(F32 value, F32 step);
   static SceneObject* findGhost(SceneObject* object);
   static void mirrorToGhost(SceneObject* object, const MatrixF& transform, const Point3F& scale);
   static void syncGhosts(Selection& selection);
   static SceneObject* getControlObject();
   static Point3F getBoxCenter(const SceneObject* object);
   static EulerF matrixToEuler(const MatrixF& matrix);
   void setCursor(U32 index);
   // The template with "$id$", "$name$", "$class$" and "$namespace$"
   // replaced; the result lives until the next call.
   static const char* expandObjectText(SimObject* object, const char* format);

   // --- commands -----------------------------------------------------------------------
   UndoSnapshot takeSnapshot(const Selection& selection) const;
   void pushUndo(UndoList& list, std::unique_ptr<UndoSnapshot> snapshot);
   static void clearUndoList(UndoList& list) { list.clear(); }
   void applyUndo(UndoList& from, UndoList& to);
   void clearSelection();
   void selectObject(const char* name);
   void unselectObject(const char* name);
   void dropSelection();
   void deleteSelection();
   bool copySelection();
   void pasteSelection();
   void hideSelection(bool hide);
   void lockSelection(bool lock);
   void ignoreObjClass(const char* name);
   void clearIgnoreList();
   bool setModeByName(const char* name);
   void addUndoState();
   void undo() { applyUndo(mUndoList, mRedoList); }
   void redo() { applyUndo(mRedoList, mUndoList); }

   // --- gizmo ----------------------------------------------------------------------------
   void updateGizmo();
   bool hitGizmo(const Gui3DMouseEvent& event);

   // --- state for scripts and tests ------------------------------------------------------
   Selection& getSelection() { return *mSelected; }
   Selection& getDragSelection() { return *mDragSelected; }
   S32 getMode() const { return mCurrentMode; }
   void setMode(S32 mode) { mCurrentMode = mode; }
   // The mode setMode chose: the one a plain mouse (no alt) edits in.
   S32 getChosenMode() const { return mChosenMode; }
   const UndoList& getUndoList() const { return mUndoList; }
   const UndoList& getRedoList() const { return mRedoList; }
   U32 getCopyBlockCount() const { return U32(mCopyBuffer.size()); }
   const char* getCopyBlock(U32 index) const { return mCopyBuffer[index].data(); }
   S32 getSelectedAxis() const { return mGizmoSelAxis; }
   const Point3F& getGizmoCentre() const { return mGizmoCentre; }
   const Point3F& getGizmoAxis(U32 i) const { return mGizmoAxes[i]; }
   F32 getGizmoLength() const { return mGizmoLength; }
   SceneObject* getHitObject() const { return mHitObject; }
   GuiCursor* getCurrentCursor() const { return mCurrentCursor; }
   GuiCursor* getCursorAt(U32 index) const { return mCursors[index]; }
   bool isDirty() const { return mIsDirty; }
   S32 getRedirectTarget() const { return mRedirectId; }
   void setRedirectTarget(S32 id) { mRedirectId = id; }

private:
   bool grabCursors();
   bool loadDefaultIcons();
   ClassEntry* findClassEntry(const char* name) const;
   // The object whose id is the redirect target, else the editor.
   SimObject* redirectTarget();
   // "onSelect" style callback with an object id; false when it deleted the editor.
   bool callback(SimObject* on, const char* name, SimObject* object);
   Point3F anchor() { return mObjectsUseBoxCenter ? mSelected->boxCentroid() : mSelected->centroid(); }
   void setModeFromModifiers(U8 modifiers);
   bool anySelectedLocked() const;
   bool pickUnignored(const Gui3DMouseEvent& event, PickInfo& info);
   bool castServerRay(const Point3F& start, const Point3F& end, U32 mask, bool coarse, RayInfo& info);

   // mouse (worldEditorMouse.cpp)
   bool pressOnObject(const Gui3DMouseEvent& event, SceneObject* object);
   void dragRotate(const Gui3DMouseEvent& event);
   bool dragScale(const Gui3DMouseEvent& event);
   bool dragScaleFace(const Gui3DMouseEvent& event);
   void dragGizmoScale(const Gui3DMouseEvent& event);
   bool dragMove(const Gui3DMouseEvent& event);
   void dragGizmoMove(const Gui3DMouseEvent& event);
   bool dragVertical(const Gui3DMouseEvent& event);
   void dragPlain(const Gui3DMouseEvent& event);
   void finishDragSelection();

   // drawing (worldEditorDraw.cpp)
   void drawObjectBox(SceneObject* object, const ColorI& colour);
   void drawFaceHighlight(SceneObject* object, const Point3F& normal, const ColorI& colour);
   void drawGizmo();
   void drawGizmoLabels();
   void drawSelectionBounds();
   void drawGridPlane(const Point3F& centre);
   void drawPaths(SimObject* object);
   void drawPathArrows(Path* path);
   void drawObjectIcon(SceneObject* object, const Point2I& point);
   void drawPopupInfo();
   void drawObjectIcons();

public:
   // Whether the drawing of a looping or open path walks: its knots and the
   // start parameter (for tests of the path arrows).
   struct PathWalk
   {
      U32 knots = 0;
      F32 start = 0.0f;
      U32 arrows = 0;
   };
   const PathWalk& getLastPathWalk() const { return mLastPathWalk; }
   // Which face of the object's box a world normal points out of: 0 -x,
   // 1 +x, 2 -y, 3 +y, 4 -z, 5 +z.
   static U32 faceOfNormal(const SceneObject* object, const Point3F& normal);

private:
   // fields
   bool mIsDirty = false;
   bool mPlanarMovement = true;
   S32 mUndoLimit = 40;
   S32 mDropType = DropAtScreenCenter;
   F32 mProjectDistance = 2000.0f;
   bool mBoundingBoxCollision = true;
   bool mRenderPlane = true;
   bool mRenderPlaneHashes = true;
   ColorI mGridColor{255, 255, 255, 20};
   F32 mPlaneDim = 500.0f;
   Point3F mGridSize{10, 10, 10};
   bool mRenderPopupBackground = true;
   ColorI mPopupBackgroundColor{100, 100, 100, 255};
   ColorI mPopupTextColor{255, 255, 0, 255};
   ColorI mObjectTextColor{255, 255, 255, 255};
   bool mObjectsUseBoxCenter = true;
   S32 mAxisGizmoMaxScreenLen = 200;
   bool mAxisGizmoActive = true;
   F32 mMouseMoveScale = 0.2f;
   F32 mMouseRotateScale = 0.01f;
   F32 mMouseScaleScale = 0.01f;
   F32 mMinScaleFactor = 0.1f;
   F32 mMaxScaleFactor = 4000.0f;
   ColorI mObjSelectColor{255, 0, 0, 255};
   ColorI mObjMouseOverSelectColor{0, 0, 255, 255};
   ColorI mObjMouseOverColor{0, 255, 0, 255};
   bool mShowMousePopupInfo = true;
   ColorI mDragRectColor{255, 255, 0, 255};
   bool mRenderObjText = true;
   bool mRenderObjHandle = true;
   StringTableEntry mObjTextFormat;
   ColorI mFaceSelectColor{0, 0, 100, 100};
   bool mRenderSelectionBox = true;
   ColorI mSelectionBoxColor{255, 255, 0, 255};
   bool mSelectionLocked = false;
   bool mSnapToGrid = false;
   bool mSnapRotations = false;
   F32 mRotationSnap = 15.0f;
   bool mToggleIgnoreList = false;
   bool mRenderNav = false;
   StringTableEntry mSelectHandle;
   StringTableEntry mDefaultHandle;
   StringTableEntry mLockedHandle;

   // state
   S32 mCurrentMode = Move;
   // What setMode chose (a toolbar's mode buttons): plain presses and moves
   // edit in it; alt still rotates and ctrl-alt still scales while held.
   S32 mChosenMode = Move;
   // One of the editor's two selections. Each is a registered object (for
   // its delete notices), so a script may delete it by id: the editor then
   // finds a new, empty one instead of a dangling one.
   class OwnedSelection
   {
   public:
      explicit OwnedSelection(bool flagObjects) : mFlagObjects(flagObjects) {}
      ~OwnedSelection()
      {
         if (mSelection)
            mSelection->deleteObject();
      }
      OwnedSelection(const OwnedSelection&) = delete;
      OwnedSelection& operator=(const OwnedSelection&) = delete;
      Selection* get() const
      {
         if (!mSelection)
            mSelection = new Selection(mFlagObjects);
         return mSelection;
      }
      Selection* operator->() const { return get(); }
      Selection& operator*() const { return *get(); }

   private:
      bool mFlagObjects;
      mutable SimObjectPtr<Selection> mSelection;
   };
   OwnedSelection mSelected{true};
   OwnedSelection mDragSelected{false};
   S32 mRedirectId = 0;
   PickInfo mPickInfo;
   SimObjectPtr<SceneObject> mHitObject;
   bool mButtonHeld = false;
   bool mGizmoHot = false;
   bool mDragSelecting = false;
   bool mHasDragged = false;
   bool mPressChangedSelection = false;
   bool mControlAtPress = false;
   RectI mDragRect;
   Point2I mDragStart{0, 0};
   Point2I mPressPoint{0, 0};
   Point3F mPressCentroid{0, 0, 0};
   EulerF mPressRotation{0, 0, 0};
   Point3F mHitOffset{0, 0, 0};
   F32 mAppliedRotation = 0.0f;
   Gui3DMouseEvent mLastMouseEvent;
   Point3F mGizmoCentre{0, 0, 0};
   std::array<Point3F, 3> mGizmoAxes{Point3F(1, 0, 0), Point3F(0, 1, 0), Point3F(0, 0, 1)};
   F32 mGizmoLength = 0.0f;
   S32 mGizmoSelAxis = -1;
   UndoList mUndoList;
   UndoList mRedoList;
   std::vector<std::array<char, CopyBlockSize>> mCopyBuffer;
   std::vector<std::unique_ptr<ClassEntry>> mClassEntries;
   ClassEntry mDefaultClassEntry;
   std::array<SimObjectPtr<GuiCursor>, CursorCount> mCursors;
   SimObjectPtr<GuiCursor> mCurrentCursor;
   PathWalk mLastPathWalk;
};
