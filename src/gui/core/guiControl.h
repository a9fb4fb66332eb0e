// GuiControl: the base of every element of the GUI, the canvas included. A
// control is a group whose members are its child controls (owned: deleting
// a control deletes its children, last first); it has a rectangle in its
// parent's coordinates, a look (a GuiControlProfile), sizing rules that
// move or stretch it when its parent is resized, and script bindings (its
// namespace chain, a bound variable, a command).
//
// A tree becomes live ("awake") when it hangs under the one canvas: only
// awake controls hold a use of their profile, get input and are drawn.
// Waking runs children before their parent, and so does sleeping; a control
// whose onWake fails is deleted. Registered controls without a parent
// control are owned by the group "GuiGroup".
//
// Files: guiControl.cpp (registration, the tree, waking, geometry, drawing,
// hit testing), guiControlInput.cpp (input, focus, Tab order, accelerators,
// the action) and guiControlConsole.cpp (fields and script methods).
//
// Links that may outlive their targets (the first responder, the profile,
// the language table) are safe pointers. Main thread only.
#pragma once

#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "gui/core/guiControlProfile.h"
#include "gui/core/guiTypes.h"
#include "math/mRect.h"

#include <memory>
#include <vector>

struct InputEvent;
class GuiCanvas;
class GuiCursor;
class LangTable;

class GuiControl : public SimGroup
{
public:
   typedef SimGroup Parent;

   // How a control follows its parent's resize along one axis. The script
   // texts: "right" / "bottom", "width" / "height", "left" / "top",
   // "center", "relative".
   enum SizingRule
   {
      SizeKeep = 0,     // right, bottom: nothing changes
      SizeStretch = 1,  // width, height: the extent grows with the parent
      SizeFollow = 2,   // left, top: the position moves with the parent's far edge
      SizeCenter = 3,   // centred
      SizeRelative = 4, // position and extent scale with the parent
   };

   GuiControl();
   ~GuiControl() override;
   DECLARE_CONOBJECT(GuiControl);
   static void registerFields();

   // --- SimObject and SimGroup ------------------------------------------------------------
   bool onAdd() override;
   void onRemove() override;
   void beforeFieldEdit() override;
   void afterFieldEdit() override;
   void writeObject(Stream& stream, U32 tabStop, U32 flags = 0) override;
   // Only controls become children; a child is woken when this control is awake.
   void addObject(SimObject* object) override;
   // A child of an awake control is put to sleep before it leaves.
   void removeObject(SimObject* object) override;

   // --- geometry (virtual) ------------------------------------------------------------------
   virtual void setVisible(bool visible);
   virtual void getScrollStep(S32& rowHeight, S32& columnWidth);
   // The cursor to show over the control; the base gives none and shows it.
   virtual void getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEventInfo& lastEvent);
   // Moves and sizes the control; the extent never falls below the minimum.
   virtual void resize(const Point2I& newPosition, const Point2I& newExtent);
   virtual void setPosition(const Point2I& position);
   virtual void setExtent(const Point2I& extent);
   virtual void setBounds(const RectI& bounds);
   virtual void setLeft(S32 x);
   virtual void setTop(S32 y);
   virtual void setWidth(S32 width);
   virtual void setHeight(S32 height);
   virtual void onChildResized(GuiControl* child);
   virtual void onParentResized(const Point2I& oldParentExtent, const Point2I& newParentExtent);

   // --- drawing and life (virtual) --------------------------------------------------------
   // offset: the control's top-left corner on screen; updateRect: the
   // clipped part to draw.
   virtual void onRender(Point2I offset, const RectI& updateRect);
   // Whether drawing the control covers every pixel of its rectangle (as
   // far as it is drawn) in opaque colour, whatever lies behind: a 3D view
   // under it need not draw there. False unless the class is sure.
   virtual bool coversItsRectOpaquely() const { return false; }
   // Whether the control's drawing draws its children as drawChildren
   // does, each at its rectangle, clipped only to this control's part
   // (what a 3D view counts on to find the opaque children over it). True
   // for a plain GuiControl; a subclass that draws its own says so.
   virtual bool drawsChildrenPlainly() const;
   virtual bool wantsTooltip(const Point2I& cursor, const char* text);
   virtual void invalidate();
   virtual bool onWake();
   virtual void onSleep();
   virtual void onPreRender();
   virtual void onChildRemoved(GuiControl* child);
   virtual void onChildAdded(GuiControl* child);
   virtual const char* getScriptValue();
   virtual void setScriptValue(const char* value);
   // point in the parent's coordinates.
   virtual bool pointInControl(const Point2I& point);
   // point in this control's coordinates; initialLayer 0 or more skips
   // children above that layer.
   virtual GuiControl* findHitControl(const Point2I& point, S32 initialLayer = -1);

   // --- input (virtual; guiControlInput.cpp) ------------------------------------------------
   virtual bool onInputEvent(const InputEvent& event);
   virtual void onMouseUp(const GuiEventInfo& event);
   virtual void onMouseDown(const GuiEventInfo& event);
   virtual void onMouseMove(const GuiEventInfo& event);
   virtual void onMouseDragged(const GuiEventInfo& event);
   virtual void onMouseEnter(const GuiEventInfo& event);
   virtual void onMouseLeave(const GuiEventInfo& event);
   virtual void onMouseEnterArea(const GuiEventInfo& event);
   virtual void onMouseLeaveArea(const GuiEventInfo& event);
   virtual void enterHoverChain(const GuiEventInfo& event);
   virtual void leaveHoverChain(const GuiEventInfo& event);
   virtual bool onMouseWheelUp(const GuiEventInfo& event);
   virtual bool onMouseWheelDown(const GuiEventInfo& event);
   virtual void onRightMouseDown(const GuiEventInfo& event);
   virtual void onRightMouseUp(const GuiEventInfo& event);
   virtual void onRightMouseDragged(const GuiEventInfo& event);
   virtual void onMiddleMouseDown(const GuiEventInfo& event);
   virtual void onMiddleMouseUp(const GuiEventInfo& event);
   virtual void onMiddleMouseDragged(const GuiEventInfo& event);
   // The GUI editor's hooks: true when the control handled the event.
   virtual bool editorMouseDown(const GuiEventInfo& event, const Point2I& offset);
   virtual bool editorMouseUp(const GuiEventInfo& event, const Point2I& offset);
   virtual bool editorRightMouseDown(const GuiEventInfo& event, const Point2I& offset);
   virtual bool editorMouseDragged(const GuiEventInfo& event, const Point2I& offset);
   virtual GuiControl* firstTabStop();
   virtual GuiControl* lastTabStop(bool firstCall = true);
   virtual GuiControl* prevTabStop(GuiControl* currentResponder, bool firstCall = true);
   virtual GuiControl* nextTabStop(GuiControl* currentResponder, bool firstCall = true);
   virtual bool containsControl(GuiControl* control);
   // Makes this control the keyboard focus.
   virtual void setFirstResponder();
   // Records the focus holder below this control and tells the parent.
   virtual void setFirstResponder(GuiControl* firstResponder);
   virtual void makeFirstResponder(bool value);
   virtual void onFocusLost();
   virtual void collectAccelerators();
   virtual void onAcceleratorDown(S32 index);
   virtual void onAcceleratorUp(S32 index);
   virtual bool onKeyDown(const GuiEventInfo& event);
   virtual bool onKeyUp(const GuiEventInfo& event);
   virtual bool onKeyRepeat(const GuiEventInfo& event);
   virtual void onAction();
   virtual void onMessage(GuiControl* sender, S32 message);
   virtual void onDialogPush();
   virtual void onDialogPop();

   // --- the tree -----------------------------------------------------------------------------
   // The owning group when it is a control.
   GuiControl* getParent() const;
   // The canvas the control hangs under, or null.
   GuiCanvas* findCanvas() const;
   // The child at an index of the child order (bottom first); null beyond it.
   GuiControl* getChild(U32 index) const;
   void toGlobalPoint(Point2I& out, const Point2I& local) const;
   void toLocalPoint(Point2I& out, const Point2I& global) const;
   Point2I localToGlobalCoord(const Point2I& local) const;
   Point2I globalToLocalCoord(const Point2I& global) const;

   // --- life and drawing -----------------------------------------------------------------------
   void awaken();
   void sleep();
   void preRender();
   void drawChildren(Point2I offset, const RectI& updateRect);
   // Where drawChildren draws a child under the offset and update rectangle:
   // its screen offset and its clip (its rectangle's part of the update
   // rectangle); false when it draws nothing (hidden, or outside).
   static bool placeChild(const GuiControl& child, const Point2I& offset, const RectI& updateRect,
                          Point2I& childOffset, RectI& clip);
   // One line of text in the profile's font within the screen rectangle
   // (offset, extent): placed by the profile's justification (a text wider
   // than the extent starts at its left) and centred on the font height.
   // The caller sets the text's colour as the device's bitmap modulation;
   // the profile's fontColors serve the text's colour codes.
   void drawAlignedText(const Point2I& offset, const Point2I& extent, const char* text);
   // Adds a region (control coordinates) to the canvas's dirty region.
   void invalidateRegion(const Point2I& offset, const Point2I& extent);
   void setProfile(GuiControlProfile* profile);
   GuiControlProfile* getControlProfile() const { return mProfile; }

   // --- state --------------------------------------------------------------------------------
   bool isVisible() const { return mVisible; }
   bool isActive() const { return mActive; }
   bool isAwake() const { return mAwake; }
   bool isMouseOver() const { return mMouseOver; }
   bool isInHoverChain() const { return mInHoverChain; }
   bool getCanSave() const { return mCanSave; }
   void setCanSave(bool canSave) { mCanSave = canSave; }
   bool canSaveWithAncestors() const;
   S32 getLayer() const { return mLayer; }
   void setLayer(S32 layer) { mLayer = layer; }
   const Point2I& getPosition() const { return mBounds.point; }
   const Point2I& getExtent() const { return mBounds.extent; }
   const Point2I& getMinExtent() const { return mMinExtent; }
   const RectI& getBounds() const { return mBounds; }
   S32 getHorizSizing() const { return mHorizSizing; }
   S32 getVertSizing() const { return mVertSizing; }
   GuiControl* getFirstResponder() const { return mFirstResponder; }
   // Stores the position without resizing, redrawing or telling anyone.
   void storePosition(const Point2I& position) { mBounds.point = position; }

   // --- the bound variable and language tables --------------------------------------------
   void writeVariable(const char* value);
   void writeIntVariable(S32 value);
   void writeFloatVariable(F32 value);
   // Null when no variable is bound.
   const char* readVariable() const;
   F32 readFloatVariable() const;
   LangTable* findLangTable();
   const char* lookupLangString(S32 id);

   // --- input and focus (guiControlInput.cpp) ------------------------------------------------
   void setActive(bool active);
   void captureMouse();
   void captureMouseFor(GuiControl* control);
   void releaseMouse();
   bool holdsMouseCapture() const;
   bool cursorInControl() const;
   bool holdsFirstResponder() const;
   // Forgets this control as the focus of every ancestor that names it.
   void clearFirstResponder();
   // Registers the Accelerator key with the canvas.
   void addAccelerator();
   void notifySiblings(S32 message);

protected:
   // Calls a script callback of the object with no arguments when its
   // namespace defines it.
   void callScript(const char* method);

   StringTableEntry mClassName = nullptr;
   StringTableEntry mSuperClassName = nullptr;
   GuiProfileRef mProfile; // a use held by the Profile field moves with it
   S32 mTipHoverTime = 1000;
   bool mVisible = true;
   bool mActive = false;
   bool mAwake = false;
   bool mCanSave = true;
   S32 mLayer = 0;
   RectI mBounds{0, 0, 64, 64};
   Point2I mMinExtent{8, 2};
   StringTableEntry mLangTableName = nullptr;
   SimObjectPtr<LangTable> mLangTable;
   SimObjectPtr<GuiControl> mFirstResponder;
   S32 mHorizSizing = SizeKeep;
   S32 mVertSizing = SizeKeep;
   bool mInHoverChain = false;
   StringTableEntry mConsoleVariable = nullptr;
   StringTableEntry mConsoleCommand = nullptr;
   StringTableEntry mAltConsoleCommand = nullptr;
   StringTableEntry mAcceleratorKey = nullptr;
   StringTableEntry mTooltipHeadline = nullptr;
   StringTableEntry mTooltipImage = nullptr;
   StringTableEntry mTooltipText = nullptr;
   StringTableEntry mTooltipProfile = nullptr;
   bool mMouseOver = false;

   // The Tab traversal's scratch: the tab stop last seen, and the control
   // recorded once the current responder has been passed.
   static GuiControl* smPrevResponder;
   static GuiControl* smCurResponder;
   // How many controls have been unregistered or freed (see Held).
   static U64 smControlsGone;

public:
   // A control held across calls that may run scripts, checked as a safe
   // pointer is: null once the control has been unregistered or freed. It
   // costs nothing to make: while no control at all has gone since it was
   // made (the common case, as in every frame that deletes nothing) the
   // control it holds is there; after that it is looked up by its id, which
   // no other object takes.
   class Held
   {
   public:
      // (Trivially copied and destroyed: snapshots place them in raw room.)
      Held() = default;
      explicit Held(GuiControl* control)
          : mControl(control), mId(control ? control->getId() : 0), mGoneAt(smControlsGone)
      {
      }
      GuiControl* get() const
      {
         if (mGoneAt == smControlsGone || !mControl)
            return mControl;
         return Sim::findObject(mId) == mControl ? mControl : nullptr;
      }
      operator GuiControl*() const { return get(); }
      GuiControl* operator->() const { return get(); }

   private:
      GuiControl* mControl = nullptr;
      U32 mId = 0;
      U64 mGoneAt = 0;
   };

protected:
   // The children in order, held safely: walking it stays valid while a
   // child deletes itself or others. Controls walk their children every
   // frame, so a few are held in place and only more take the heap.
   class ChildSnapshot
   {
   public:
      explicit ChildSnapshot(const GuiControl& control);
      ChildSnapshot(const ChildSnapshot&) = delete;
      ChildSnapshot& operator=(const ChildSnapshot&) = delete;
      const Held* begin() const { return mChildren; }
      const Held* end() const { return mChildren + mCount; }

   private:
      static constexpr U32 InPlace = 16;
      // Room for the children held in place, filled only as far as there
      // are children (a frame makes one snapshot per control it walks).
      alignas(Held) unsigned char mInPlace[InPlace * sizeof(Held)];
      std::unique_ptr<Held[]> mOnHeap;
      Held* mChildren = nullptr;
      U32 mCount = 0;
   };
   ChildSnapshot childSnapshot() const { return ChildSnapshot(*this); }

private:
   void resolveProfile();
};
