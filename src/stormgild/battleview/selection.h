// Selection: what the player has selected in the battle view (a set of
// squads, or one building), what lies under the mouse and the drag box.
// It applies the rules of clicks, shift-clicks, double-clicks, drag boxes
// and the keyboard commands, tells the battle's host which squads are
// selected ("AddToSelection", "RemoveFromSelection", "ClearSelection") and
// asks the scripts to refresh the selection display and the ability
// shortcuts.
//
// The battle view embeds one selection and fills in a SelectionScene for it:
// the local team, projection to the screen, the pick ray, the client's
// units, squads and buildings, and the battle camera. The view installs its
// selection as the active one (setActive); the squads ask it whether they
// are selected and the control groups recall into it.
//
// Every script text the selection evaluates may delete any object, this
// selection's own squads included: the sets hold their members by delete
// notification and every squad held across an evaluation is a safe
// pointer, checked afterwards. Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "core/color.h"
#include "core/resManager.h"
#include "stormgild/battle/building.h"
#include "stormgild/unit/soldier/unit.h"
#include "math/mPoint.h"
#include "math/mRect.h"

#include <vector>

class GFont;
class Player;
class SceneObject;
class SimSet;

namespace Thaumarchs
{
class Squad;

// What the selection asks of the view it serves.
class SelectionScene
{
public:
   virtual ~SelectionScene() = default;
   virtual S32 getLocalTeam() = 0;
   // The screen point of a world point; false when it lies outside the
   // near and far planes.
   virtual bool project(const Point3F& world, Point2F* screen) = 0;
   // The size of the graphics device's current mode.
   virtual Point2I getScreenSize() = 0;
   // The object the pick ray through a control point hits, or null.
   virtual SceneObject* pick(const Point2I& point) = 0;
   // The client container's units, squads and buildings, in container order.
   virtual std::vector<Unit*> getUnits() = 0;
   virtual std::vector<Squad*> getSquads() = 0;
   virtual std::vector<Building*> getBuildings() = 0;
   // Whether a match runs, and whether it is a single-player mission.
   virtual bool hasMatch() = 0;
   virtual bool isSinglePlayer() = 0;
   // The battle camera's target moves to point (nothing without one).
   virtual void moveCameraTo(const Point3F& point) = 0;
   // The battle camera's position; false without a battle camera.
   virtual bool getBattleCameraPosition(Point3F* position) = 0;
   // Pixels across of a sphere of the radius at the distance, as the scene
   // was drawn.
   virtual F32 projectRadiusPixels(F32 distance, F32 radius) = 0;
   // The modifier keys held now (event.h's SI_ bits).
   virtual U8 getHeldModifiers() = 0;
};

// True only for a unit of a mob squad of team that the player does not
// control.
bool isUncontrollableBy(const Unit& unit, S32 team);

class Selection : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(Selection);

   // A drag starts once the mouse is more than this many pixels from the
   // press along an axis; a box narrower and lower than MinBox takes none.
   static constexpr S32 DragThreshold = 4;
   static constexpr S32 MinBox = 5;

   Selection() : Selection(nullptr) {}
   // scene stays the caller's and must outlive the selection.
   explicit Selection(SelectionScene* scene);
   ~Selection() override;

   // The selection of the battle view on screen, or null.
   static Selection* getActive();
   static void setActive(Selection* selection);

   // --- hover and mouse ---
   void setHoverObject(SceneObject* object);
   SceneObject* getHoverObject() const { return mHoverObject; }
   // The point of the view's last pick; (0, 0, 0) when nothing was hit.
   void setGroundPoint(const Point3F& point) { mGroundPoint = point; }
   const Point3F& getGroundPoint() const { return mGroundPoint; }
   Unit* getHoverUnit() const { return mHoverUnit; }
   Building* getHoverBuilding() const { return mHoverBuilding; }
   void onMouseDown(const Point2I& point);
   void updateDrag(const Point2I& point);
   // The left release at point; clickCount 2 is a double-click.
   void onMouseUp(const Point2I& point, U8 modifiers, S32 clickCount);
   void cancelDrag();
   // The frame's drag set: emptied, then rebuilt while dragging.
   void collectDragBox();
   bool isDragging() const { return mDragging; }
   const RectI& getDragBox() const { return mDragBox; }
   void disableDragSelection(bool off) { mDragDisabled = off; }
   void disableObjectSelection(bool off) { mObjectSelectionDisabled = off; }

   // --- selection rules ---
   void clearSelection();
   bool tryAddSquad(Squad* squad);
   void selectSquad(Squad* squad);
   void removeSquad(Squad* squad);
   void selectSquadsLikeThis(Squad* squad);
   // The selection becomes this squad alone (a click on the selected squad
   // button of the combat display).
   void selectOnly(Squad* squad);
   void addSquadSet(SimSet* set);
   void sortSquads();
   void clickSelect(U8 modifiers);
   void selectSameTypeOnScreen();
   void selectAllFriendlySquads();
   void toggleNextSquad();
   void toggleNextBuilding();
   // The building joins the building set (a control group's recall).
   void selectBuilding(Building* building);

   bool friendlySelected();
   bool isBuildingSelected(const SimObject* building) const;
   // The last selection step selected a building (clearing keeps it).
   bool getBuildingSelected() const { return mBuildingSelected; }
   bool isSquadSelected(const Squad* squad) const;
   // The squad's units show their selection rings: it is hovered, in the
   // open drag box or selected.
   bool showsRingOf(const Squad* squad) const;
   std::vector<Squad*> getSelectedSquads() const;
   SimSet* getSelectedSet() const { return mSelectedSquads; }
   SimSet* getBuildingSet() const { return mBuildingSet; }
   SimSet* getDragSet() const { return mDragSet; }
   void centreCameraOn(SceneObject* object);
   void moveCameraTo(const Point3F& point);

   // --- overlay (selectionOverlay.cpp) ---------------------------------------------------
   // The frame's drawing over the 3D scene: the drag set's rebuild, the
   // bars of units, buildings and captures, the hovered squad's or
   // building's bars, then the drag rectangle.
   void render(const Point2I& offset);
   void drawUnitHealthBar(Unit* unit, bool forced);
   void drawSquadHealthBars(Squad* squad);
   void drawBuildingHealthBar(Building* building, bool forced);
   void drawCaptureBar(Building* building);
   // Shows or hides the combat display's squad-box health and morale numbers.
   void setHealthTextsVisible(bool visible);
   bool areHealthTextsShown() const { return mHealthTextsShown; }
   void setShowAllHealthbars(bool show) { mShowAllHealthbars = show; }
   bool getShowAllHealthbars() const { return mShowAllHealthbars; }
   // The bars' font, "verdana" 10 from the font cache (none when it fails).
   void loadFont();
   GFont* getFont() const;

   // The colours of the overlay.
   static const ColorI FrameColor, MoraleColor, CaptureColor, DragColor, EnemyHealthColor,
      DamagedHealthColor, HealthyHealthColor;
   // A bar's height is its width / 16, clamped to these pixels.
   static constexpr S32 MinBarHeight = 4, MaxBarHeight = 7;

private:
   void applyDragBox(U8 modifiers);
   void keepOwnSquadsInDragBox();
   void testUnitInDragBox(Unit* unit, S32 localTeam);
   bool projectBoxCorners(Unit* unit, RectI* bounds);
   void selectIfOnScreen(Unit* unit);
   bool hasRoom() const;
   S32 localTeam() { return mScene ? mScene->getLocalTeam() : -1; }
   void scriptCount(const char* format);
   // Empties the selected squads and tells the scripts and the host; false
   // when their scripts deleted this selection.
   bool dropSelectedSquads();
   // "PlayGui.refreshSelectionDisplay();", then the shortcuts' setup.
   void announceChange();

   SelectionScene* mScene;
   SimObjectPtr<SceneObject> mHoverObject;
   SimObjectPtr<Unit> mHoverUnit;
   SimObjectPtr<Building> mHoverBuilding;
   Point3F mGroundPoint{0.0f, 0.0f, 0.0f};
   SimSet* mDragSet = nullptr;
   SimSet* mSelectedSquads = nullptr;
   SimSet* mBuildingSet = nullptr;
   Point2I mDragStart{0, 0};
   RectI mDragBox;
   bool mDragDisabled = false;
   bool mDragging = false;
   bool mObjectSelectionDisabled = false;
   bool mIgnoreNextRelease = false;
   bool mOwnInBox = false;
   bool mOthersInBox = false;
   bool mBuildingSelected = false;

   // The overlay's state; the preferences are read once per frame.
   struct BarPrefs
   {
      F32 offset = 0.0f;
      F32 unitLength = 0.0f;
      F32 buildingLength = 0.0f;
      bool alwaysShow = false;
   };
   struct BarPlace
   {
      S32 x = 0, y = 0, width = 0, height = 0;
   };
   void readBarPrefs();
   bool barsAsked() const;
   // Where an object's bar of the length goes; false when none is drawn.
   bool placeBar(Player* object, F32 length, BarPlace* place);
   void drawBar(const BarPlace& place, S32 row, F32 fraction, const ColorI& fill);
   void drawBarText(const BarPlace& place, S32 value, S32 maximum);
   ColorI healthColor(S32 team, bool damaged);

   bool mShowAllHealthbars = false;
   bool mHealthTextsShown = true;
   bool mAltHeld = false;
   // Within a frame the squad-box numbers take the last value asked.
   bool mTextsWanted = true;
   BarPrefs mPrefs;
   Resource<GFont> mFont;
};
} // namespace Thaumarchs
