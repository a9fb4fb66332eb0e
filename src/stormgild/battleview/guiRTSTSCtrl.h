// GuiRTSTSCtrl: the battle's 3D view, the script object "PlayGui". On top of
// the engine's editor view it picks what lies under the mouse, turns left
// clicks, drags and releases into selection changes (Selection), reports
// every mouse action to the scripts ("onMouseDown", "onMouseUp",
// "onRightMouseDown", "onMouseOverUnit", "onMouseOverTerrain"), asks them
// every frame for the cursor ("PlayGui.setCurrentCursor"), shows the area
// ring of an aimed ability ("AOEEffectRing"), sends the rally point of the
// owner's selected protection location on a right-click and corrects the
// field of view for the window's shape. The mouse is locked while awake.
//
// Every callback may delete any object, this view included: each handler
// holds the view by a safe pointer and stops once it is gone. Main thread
// only.
#pragma once

#include "game/editTSCtrl.h"
#include "stormgild/battleview/selection.h"
#include "stormgild/gui/combat/combatText.h"
#include "stormgild/unit/body/unitRing.h"

namespace Thaumarchs
{

class GuiRTSTSCtrl : public EditTSCtrl, public SelectionScene
{
public:
   typedef EditTSCtrl Parent;
   DECLARE_CONOBJECT(GuiRTSTSCtrl);

   // Type mask of the pick: terrain, streamed terrain, static shapes and
   // player-based objects (every battle unit); how far the ray reaches.
   static constexpr U32 PickMask = 0x6084;
   static constexpr U32 StreamedTerrainMask = 0x80;
   // The ground a pick looks through: streamed terrain and the classic
   // terrain block.
   static constexpr U32 GroundMask = StreamedTerrainMask | 0x4;
   static constexpr F32 PickReach = 500.0f;

   GuiRTSTSCtrl();
   ~GuiRTSTSCtrl() override;

   void onRemove() override;
   bool onWake() override;
   void onSleep() override;
   void onPreRender() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   // The selection's bars and drag rectangle, then the combat texts.
   void drawOverlay(const Point2I& offset, const RectI& updateRect) override;
   void onMouseEnter(const GuiEventInfo& event) override;
   void onMouseLeave(const GuiEventInfo& event) override;
   void refreshGuiInfo() override {}
   void on3DMouseUp(const Gui3DMouseEvent& event) override;
   void on3DMouseDown(const Gui3DMouseEvent& event) override;
   void on3DMouseMove(const Gui3DMouseEvent& event) override;
   void on3DMouseDragged(const Gui3DMouseEvent& event) override;
   void on3DMouseEnter(const Gui3DMouseEvent&) override {}
   void on3DMouseLeave(const Gui3DMouseEvent&) override {}
   void on3DRightMouseUp(const Gui3DMouseEvent&) override {}
   void on3DRightMouseDown(const Gui3DMouseEvent& event) override;

   // What the ray from origin along direction hits, with its point; false
   // when nothing was hit (outside a running match always, with the point
   // (0, 0, 0)).
   static bool pickObject(const Point3F& direction, const Point3F& origin, SceneObject** object,
                          Point3F* point);

   // The horizontal field of view, in degrees, that keeps fov (degrees) in
   // a 4:3 window of width x height.
   static F32 aspectFov(F32 fov, S32 width, S32 height);
   void setFov(F32 fov);
   void correctFov();

   // The rally point of the local player's selected protection location
   // goes to the battle's host and the location's flag moves there.
   void sendRallyPoint(const Point3F& point);

   void setAOEEffectActive(S32 abilityId);
   void setAOEEffectInactive();
   UnitRing* getAOERing() const { return mAOERing; }

   Selection& getSelection() { return mSelection; }
   CombatText& getCombatText() { return mCombatText; }
   bool isMouseOverGui() const { return mMouseOverGui; }

   // --- SelectionScene -------------------------------------------------------------------
   S32 getLocalTeam() override;
   bool project(const Point3F& world, Point2F* screen) override;
   Point2I getScreenSize() override;
   SceneObject* pick(const Point2I& point) override;
   std::vector<Unit*> getUnits() override;
   std::vector<Squad*> getSquads() override;
   std::vector<Building*> getBuildings() override;
   bool hasMatch() override;
   bool isSinglePlayer() override;
   void moveCameraTo(const Point3F& point) override;
   bool getBattleCameraPosition(Point3F* position) override;
   F32 projectRadiusPixels(F32 distance, F32 radius) override;
   U8 getHeldModifiers() override;

private:
   // "onMouseOverUnit" or "onMouseOverTerrain" from the hover state.
   void reportHover();
   // The named callback with the hovered object, the ground point and the
   // shift flag.
   void reportMouse(const char* callback, U8 modifiers);
   void placeAOERing();

   Selection mSelection;
   CombatText mCombatText;
   SimObjectPtr<UnitRing> mAOERing;
   // Pixels across of a unit radius at a unit distance in the last frame's
   // perspective.
   F32 mPixelsPerRadius = 0.0f;
   bool mMouseOverGui = false;
};
} // namespace Thaumarchs
