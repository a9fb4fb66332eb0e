// GuiIslandConnections: the island connections editor, a developer tool
// inside the client with which world-map makers link an island's
// territories to their neighbours and place dynamic meshes and particle
// effects on it. It fills the screen with the lobby's 3D view
// (LobbyRenderWindow) showing one island of the islands file at a time
// (Island3DEdit, its underside, a sky sphere, a display figure standing on
// the territory under the mouse), the control panel (GuiIslandCp) 300
// pixels wide at the right and a territory tooltip beside the mouse.
//
// The zone data of every island of the islands file stays in memory, one
// IslandEntry each; only the current entry has its island shapes and its
// meshes' shapes. Three zone definition files of the working folder hold
// it: "island_connections.xml" (Save, Load from file),
// "island_complements.xml" (Complement) and "islandautosave.tmp" (every
// 1000 frames while the setting "tool::islandautosave" is on, and when the
// editor goes).
//
// Editing modes: 0 browse (the territory under the mouse shows its
// neighbours), 1 edit (a clicked territory stays selected; clicks on others
// toggle them in its neighbour list; its properties are in the territory
// pane and go back into it when the mode is left), 2 preview (the edge
// territories dark), 3, 5, 4 placing a dynamic mesh (move, scale, turn: one
// click each), 6 placing a particle system. Links are directed: editing by
// hand changes the edited territory's list only.
//
// The panel's panes find the editor by the name "GUI_Mainmenu" (the script
// that creates the editor gives it that name) and check its class. Scripts
// run from registrations and message boxes may delete anything: every
// object is held by a safe pointer and checked after each such call.
// Main thread only.
#pragma once

#include "gui/core/guiControl.h"
#include "math/mPoint.h"
#include "stormgild/tools/island/islandEditorLink.h"
#include "stormgild/tools/island/islandZoneData.h"

#include <memory>
#include <string>
#include <vector>

class GuiPopUpMenuCtrl;
class Sun;
class TSStatic;

namespace Thaumarchs
{
class GuiCallbackBitmapButton;
class GuiCallbackButton;
class GuiCallbackCheckBox;
class GuiEditTextWithText;
class GuiIslandCp;
class GuiIslandCpDynamicMeshesContent;
class GuiIslandCpParticleEffectsContent;
class GuiTerritoryTooltip;
class IslandBottom;
class Island3DEdit;
class LobbyRenderWindow;
class SkySphere;
class Unit;
struct IslandEmitterRecord;

class GuiIslandConnections : public GuiControl, public IslandPaneEditor
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiIslandConnections);
   // The object's own saving (to a file) stays reachable beside save().
   using GuiControl::save;

   enum Mode : S32
   {
      BrowseMode = 0,
      EditMode = 1,
      PreviewMode = 2,
      MoveMeshMode = 3,
      RotateMeshMode = 4,
      ScaleMeshMode = 5,
      MoveParticlesMode = 6,
   };

   static constexpr const char* ConnectionsFile = "island_connections.xml";
   static constexpr const char* ComplementsFile = "island_complements.xml";
   static constexpr const char* AutosaveFile = "islandautosave.tmp";
   static constexpr const char* AutosaveSetting = "tool::islandautosave";
   static constexpr S32 AutosaveFrames = 1000;
   static constexpr S32 PanelWidth = 300;

   // Ends the process after a bad island: writes out the console log and
   // exits with a non-zero code. Tests put a recorder here; when it returns
   // the editor goes on without the island.
   using Terminator = void (*)(S32 code);
   static inline Terminator sTerminate = nullptr; // null: endProcess
   static void endProcess(S32 code);

   struct IslandEntry
   {
      explicit IslandEntry(const std::string& file) : fileName(file), data(file) {}
      std::string fileName;
      SimObjectPtr<Island3DEdit> island; // only while current
      SimObjectPtr<IslandBottom> bottom; // only while current
      IslandZoneData data;
   };

   // What a pick under the mouse met: a point on the current island and
   // the territory (material) there; material -1 and no hit for a miss.
   struct IslandPick
   {
      bool hit = false;
      Point3F point{0.0f, 0.0f, 0.0f};
      S32 material = -1;
   };

   GuiIslandConnections();
   ~GuiIslandConnections() override;

   bool onAdd() override;
   void onRemove() override;
   bool onWake() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseUp(const GuiEventInfo& event) override;
   void onMouseMove(const GuiEventInfo& event) override;
   bool onKeyDown(const GuiEventInfo& event) override;

   // --- islands and files (guiIslandConnections.cpp) ---------------------------------------------
   void addIsland(const std::string& fileName);
   void selectIsland(const std::string& fileName);
   void openIsland() override;
   void saveToFile(const std::string& path);
   void save() override;
   void loadFromFile() override;
   void complement() override;
   void updateAutosave();
   void syncZoneFields();
   void clearPanes();
   void releaseDynamicMeshObjects();
   void releaseParticleEffects();
   void listDynamicMeshes();
   void listParticleSystems();

   void addDynamicMesh(const std::string& name) override;
   void removeDynamicMesh(const std::string& name) override;
   void changeDynamicMeshName(const std::string& oldName, const std::string& newName) override;
   void addParticleSystem(const std::string& name, const std::string& emitter) override;
   void removeParticleSystem(const std::string& name) override;
   void changeParticleSystemName(const std::string& oldName, const std::string& newName) override;
   void setDynamicMeshFields(const std::string& name, S32 type, F32 x, F32 y, F32 z, F32 rotation, F32 scale);
   IslandZoneData* getCurrentZoneData() override;

   // --- modes and editing (guiIslandConnectionsEditing.cpp) ------------------------------------
   void setMode(S32 mode);
   void commitTerritoryPane();
   void toggleEditMode() override;
   void togglePreview() override;
   void toggleMoveMesh() override;
   void toggleMoveParticleSystem() override;
   void setEdge(bool edge) override;
   void autoDetect() override;
   void detectNeighbours(F32 distance);
   void storeDynamicMeshTransform();
   void storeParticleSystemPosition();
   // The mouse handlers' work for a pointer at point (screen) and what the
   // pick there met.
   void mouseMovedTo(const Point2I& point, const IslandPick& pick);
   void mouseReleasedAt(const IslandPick& pick);
   // F5, F6 and F8's work; false for other keys.
   bool handleEditorKey(U8 keyCode);
   // The pick of the current island under the point (other objects in the
   // way are passed); a miss without view or island.
   IslandPick pickIsland(const Point2I& point) const;
   // The per-frame work after drawing.
   void updateFrame();

   // --- state -----------------------------------------------------------------------------------
   S32 getMode() const { return mMode; }
   IslandEntry* getCurrent() const { return mCurrent; }
   Island3DEdit* getCurrentIsland() const;
   const std::vector<std::unique_ptr<IslandEntry>>& getIslands() const { return mIslands; }
   IslandEntry* findIsland(const std::string& fileName) const;
   LobbyRenderWindow* getView() const;
   GuiIslandCp* getPanel() const;
   GuiTerritoryTooltip* getTooltip() const;
   Unit* getDisplayUnit() const;
   SkySphere* getSkySphere() const;
   S32 getFrameCounter() const { return mFrameCounter; }
   TSStatic* getPlacedMesh() const;
   const std::shared_ptr<IslandEmitterRecord>& getPlacedEffect() const { return mPlacedEffect; }

private:
   bool makeView(const Point2I& screen);
   void makeSkySphere();
   void makeDisplayUnit();
   bool makePanel(const Point2I& screen);
   bool makeTooltip();
   void findControls();
   void deleteCurrentShapes();
   void highlightNeighbours(S32 territory);
   void placeDisplayUnit(S32 territory);
   void updateButtons();
   GuiIslandCpDynamicMeshesContent* meshPane() const;
   GuiIslandCpParticleEffectsContent* particlePane() const;
   // Asks the question (Yes and No) under the tool's caption.
   bool confirm(const char* textKey) const;
   // Reads a zone file and hands each zone to every entry of its file name.
   template <class Apply> void applyZoneFile(const char* path, Apply apply);

   SimObjectPtr<LobbyRenderWindow> mView;
   SimObjectPtr<SkySphere> mSkySphere;
   SimObjectPtr<Sun> mSun;
   std::vector<std::unique_ptr<IslandEntry>> mIslands;
   IslandEntry* mCurrent = nullptr;
   S32 mMode = BrowseMode;
   // The territory whose values the territory pane shows; -1 for none.
   S32 mPaneTerritory = -1;

   // The panel's controls, found once by name.
   SimObjectPtr<GuiCallbackBitmapButton> mEditModeButton;
   SimObjectPtr<GuiCallbackButton> mPreviewButton;
   SimObjectPtr<GuiCallbackButton> mAutoDetectButton;
   SimObjectPtr<GuiCallbackButton> mSaveButton;
   SimObjectPtr<GuiCallbackCheckBox> mEdgeCheckBox;
   SimObjectPtr<GuiPopUpMenuCtrl> mIslandsMenu;
   SimObjectPtr<GuiCallbackButton> mOpenButton;
   SimObjectPtr<GuiCallbackButton> mLoadButton;
   SimObjectPtr<GuiCallbackButton> mComplementButton;
   SimObjectPtr<GuiCallbackButton> mMoveMeshButton;
   SimObjectPtr<GuiCallbackButton> mAddMeshButton;
   SimObjectPtr<GuiCallbackButton> mRemoveMeshButton;
   SimObjectPtr<GuiCallbackButton> mApplyMeshButton;
   SimObjectPtr<GuiCallbackButton> mMoveParticlesButton;
   SimObjectPtr<GuiCallbackButton> mAddParticlesButton;
   SimObjectPtr<GuiCallbackButton> mRemoveParticlesButton;
   SimObjectPtr<GuiCallbackButton> mApplyParticlesButton;
   // Id, name, soul shards, level.
   SimObjectPtr<GuiEditTextWithText> mZoneFields[4];

   SimObjectPtr<GuiTerritoryTooltip> mTooltip;
   SimObjectPtr<GuiIslandCp> mPanel;
   S32 mFrameCounter = 0;
   SimObjectPtr<Unit> mDisplayUnit;
   SimObjectPtr<TSStatic> mPlacedMesh;
   std::shared_ptr<IslandEmitterRecord> mPlacedEffect;
};
} // namespace Thaumarchs
