// GuiEditCtrl: the in-engine GUI editor. It lies over a tree of controls
// (its root) and lets the user select, move, size, align, reorder, delete,
// save and paste back the controls of the container being edited (the
// current add set) with the mouse and keys, while the editor's screens
// follow through callbacks ("onClearSelected", "onAddSelected",
// "onRemoveSelected", "onSelect", "onDelete") and drive the rest through
// its methods. Editing is on while the control is active.
//
// The awake editor is published (activeGuiEditor, guiEditorAwake) for the
// controls whose editor hooks pick what to edit (the tab book).
//
// GuiEditorRuler: a pixel ruler along one edge of a scrolled editing area.
//
// Callbacks may delete any control, the editor included: the selection is
// held by safe pointers and the editor checks itself after each call.
// Main thread only.
#pragma once

#include "gui/core/guiControl.h"

#include <vector>

class GuiCursor;

class GuiEditCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiEditCtrl);

   enum MouseMode
   {
      Idle = 0,
      Moving = 1,
      Sizing = 2,
      RubberBand = 3,
   };
   enum SizingEdge : U32
   {
      SizeNone = 0,
      SizeLeft = 1,
      SizeRight = 2,
      SizeTop = 4,
      SizeBottom = 8,
   };

   GuiEditCtrl();

   // The awake editor, null when none.
   static GuiEditCtrl* activeGuiEditor();
   static bool guiEditorAwake();

   void setRoot(GuiControl* root);
   void setEditMode(bool on);
   void setCurrentAddSet(GuiControl* addSet);
   // Empties the selection with "onClearSelected"; the root becomes the add
   // set, any other unlocked control the only selection ("onAddSelected").
   void selectOnly(GuiControl* control);
   void selectControl(GuiControl* control);
   void addNewControl(GuiControl* control);
   void addSelection(GuiControl* control);
   void removeSelection(GuiControl* control);
   void clearSelection() { mSelection.clear(); }
   void selectAll();
   void justify(S32 mode);
   void bringToFront();
   void pushToBack();
   void deleteSelection();
   void moveSelection(const Point2I& delta);
   // Writes the selection as script that recreates it in a set named
   // "guiClipboard", and compiles it so that loadSelection can run it.
   bool saveSelection(const char* fileName);
   void loadSelection(const char* fileName);
   std::string getSelectedText() const;

   // The edges a point (editor coordinates) hits among a rectangle's knobs.
   static U32 hitKnob(const Point2I& point, const RectI& rect);

   std::vector<GuiControl*> getSelection() const;
   GuiControl* getCurrentAddSet() const { return mCurrentAddSet; }
   GuiControl* getRoot() const { return mRoot; }
   MouseMode getMouseMode() const { return mMouseMode; }

   bool onWake() override;
   void onSleep() override;
   void onPreRender() override;
   void onFocusLost() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEventInfo& lastEvent) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseDragged(const GuiEventInfo& event) override;
   void onRightMouseDown(const GuiEventInfo& event) override;
   bool onKeyDown(const GuiEventInfo& event) override;

private:
   bool isSelected(GuiControl* control) const;
   void selectAfresh(GuiControl* control, bool announce);
   // Empties the selection after "onClearSelected"; false when the call
   // deleted the editor.
   bool clearWithCallback();
   // Appends the control with "onAddSelected"; false when the call deleted
   // the editor.
   bool addWithCallback(GuiControl* control);
   void callback(const char* name, GuiControl* control = nullptr);
   void dropDeadSelection();
   void drawKnobs(const RectI& rect, const ColorI& outline, const ColorI& knob);
   void selectedOnly(); // "onSelect" when exactly one control is selected
   RectI globalRectOf(GuiControl* control) const;
   GuiControl* hitControl(const Point2I& local) const;
   bool lookUpCursors();

   std::vector<SimObjectPtr<GuiControl>> mSelection;
   SimObjectPtr<GuiControl> mCurrentAddSet;
   SimObjectPtr<GuiControl> mRoot;
   Point2I mLastMousePos{0, 0};
   Point2I mDragAnchor{0, 0};
   Point2I mMouseDownPoint{-1, -1};
   std::vector<Point2I> mStartPositions;
   SimObjectPtr<GuiCursor> mDefaultCursor, mLeftRightCursor, mUpDownCursor, mNWSECursor,
       mNESWCursor, mMoveCursor;
   MouseMode mMouseMode = Idle;
   U32 mSizingEdges = SizeNone;
};

class GuiEditorRuler : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiEditorRuler);
   static void registerFields();

   void onPreRender() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

private:
   StringTableEntry mRefCtrl = nullptr;
};
