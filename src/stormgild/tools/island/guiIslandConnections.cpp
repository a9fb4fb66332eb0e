// The island connections editor's set-up and tear-down, its islands, files
// and the zone data the panes edit (see guiIslandConnections.h).
#include "stormgild/tools/island/guiIslandConnections.h"

#include "console/console.h"
#include "gui/controls/guiPopUpCtrl.h"
#include "platform/platformMessageBox.h"
#include "platform/platformProcessGuard.h"
#include "platform/platformWindow.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/frontend/guiEditTextWithText.h"
#include "stormgild/gui/heroScene.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/lobby/island/guiTerritoryTooltip.h"
#include "stormgild/gui/lobby/island/island3D.h"
#include "stormgild/gui/lobby/island/lobbyRenderWindow.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/tools/island/guiIslandCp.h"
#include "stormgild/tools/island/guiIslandCpPanes.h"
#include "stormgild/tools/island/island3DEdit.h"
#include "stormgild/tools/island/islandsFile.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/utility/scriptResult.h"
#include "stormgild/utility/settingsManager.h"
#include "stormgild/utility/unitCustomizeData.h"
#include "terrain/sun.h"

#include <cstdlib>

namespace Thaumarchs
{
// Builds a full-screen editor of island zone data and keeps one entry per listed island, holding
// its shapes and its zone record. Set-up makes the view, scene and panel, then adds the islands
// one by one; selecting one makes it current, and the mesh, particle and header edits go to that
// current entry. Pane rows and records work in both directions: rows are listed from the tables,
// and their callbacks change the tables. Making or deleting objects can run scripts that delete
// the editor, so longer operations hold a safe pointer to themselves and test it between steps.
// Zone files are matched to entries by file name.
IMPLEMENT_CONOBJECT(GuiIslandConnections);

namespace
{
// The fixed parts of the scene.
constexpr F32 kPanLimit = 2000.0f;
// The view takes these limits as one list in the order pan limit, maximum distance, minimum
// distance, pan speed, so the larger distance comes first.
constexpr F32 kMaxDistance = 10000.0f;
constexpr F32 kMinDistance = 100.0f;
constexpr F32 kPanSpeed = 512.0f;
constexpr const char* kSkyShape = "vexa/data/islands/pve/skySphere/skysphere.dts";
const Point3F kSkyPosition(0.0f, 0.0f, -450.0f);
constexpr const char* kIslandFolder = "vexa/data/islands/";
constexpr const char* kTooltipBackground = "vexa/client/gui/images/innerbg";

// The zone header fields in the order the editor fills them.
enum ZoneField
{
   // These positions are also the indexes into kZoneFieldNames, mZoneFields and the numbers array
   // of syncZoneFields. Reordering one without the others would write a value into the wrong
   // header field.
   ZoneIdField,
   ZoneNameField,
   SoulShardsField,
   ZoneLevelField,
};
// Index 1 is the one text field; the other three hold whole numbers, which syncZoneFields relies
// on.
const char* const kZoneFieldNames[] = {"GUI_I_ZoneId", "GUI_I_ZoneName", "GUI_I_SS", "GUI_I_ZoneLevel"};

// The control of that name when it is of the class; null otherwise.
template <class T> T* findControl(const char* name)
{
   // A missing control and one of another class both come out as null, so callers need a single
   // test.
   return dynamic_cast<T*>(Sim::findObject(name));
}

// Sets the island shape's four placing fields and registers it; null
// (deleted) when it cannot be registered.
template <class T> T* makeIslandShape(T* shape, const std::string& shapeName)
{
   // The fields go in before registration because registering runs the object's onAdd, which needs
   // the shape name by then.
   setScreenField(shape, "shapeName", shapeName);
   setScreenField(shape, "position", "0 0 0");
   setScreenField(shape, "rotation", "0 0 0 0");
   setScreenField(shape, "scale", "1 1 1");
   return registerOrDelete(shape);
}

// Empties the slot before deleting, so code run by the deletion finds null there and not an object
// half gone. The slot is not touched afterwards, and an empty slot is left as it is.
template <class T> void deleteHeld(SimObjectPtr<T>& slot)
{
   T* held = slot;
   slot = nullptr;
   if (held)
      held->deleteObject();
}
} // namespace

GuiIslandConnections::GuiIslandConnections() = default;
GuiIslandConnections::~GuiIslandConnections() = default;

// The default way out when addIsland cannot show an island; sTerminate replaces it when set.
// Masking with 3 looks at the two lowest bits of the log mode alone: a mode of 6 gives 2 and
// closes the log, a mode of 5 gives 1 and does not.
void GuiIslandConnections::endProcess(S32 code)
{
   // The console log file is written out when it is closed.
   if ((Con::getLogMode() & 3) == 2)
      Con::setLogMode(0);
   Platform::forceShutdown(code);
}

// --- state -----------------------------------------------------------------------------------------

Island3DEdit* GuiIslandConnections::getCurrentIsland() const
{
   // Null has two causes: no entry is current, or the current entry has no island shape. addIsland
   // uses the second to notice an island that could not be made.
   return mCurrent ? static_cast<Island3DEdit*>(mCurrent->island) : nullptr;
}

// The search runs in the order of adding, so of two entries with one file name the earlier is
// found. The entry belongs to mIslands; its address holds while the list grows, because the list
// stores pointers to entries.
GuiIslandConnections::IslandEntry* GuiIslandConnections::findIsland(const std::string& fileName) const
{
   for (const std::unique_ptr<IslandEntry>& entry : mIslands)
      if (entry->fileName == fileName)
         return entry.get();
   return nullptr;
}

LobbyRenderWindow* GuiIslandConnections::getView() const
{
   // Null until makeView has succeeded, and again once the view is deleted.
   return mView;
}

GuiIslandCp* GuiIslandConnections::getPanel() const
{
   return mPanel;
}

GuiTerritoryTooltip* GuiIslandConnections::getTooltip() const
{
   return mTooltip;
}

Unit* GuiIslandConnections::getDisplayUnit() const
{
   return mDisplayUnit;
}

SkySphere* GuiIslandConnections::getSkySphere() const
{
   return mSkySphere;
}

TSStatic* GuiIslandConnections::getPlacedMesh() const
{
   return mPlacedMesh;
}

IslandZoneData* GuiIslandConnections::getCurrentZoneData()
{
   // Points into the current entry itself, so edits through it change what saveToFile writes.
   // Fetch it again after another island is selected, or the edits go to the former one.
   return mCurrent ? &mCurrent->data : nullptr;
}

GuiIslandCpDynamicMeshesContent* GuiIslandConnections::meshPane() const
{
   // Looked up by name at each call and not kept, so a pane that is gone or not yet built gives
   // null.
   return findControl<GuiIslandCpDynamicMeshesContent>("GUI_I_DynamicMeshesContent");
}

GuiIslandCpParticleEffectsContent* GuiIslandConnections::particlePane() const
{
   return findControl<GuiIslandCpParticleEffectsContent>("GUI_I_ParticleEffectsContent");
}

// --- set-up ----------------------------------------------------------------------------------------

bool GuiIslandConnections::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // From here on the set-up may delete the editor. Those exits return true because the editor was
   // registered; false would report a failed registration.
   SimObjectPtr<GuiIslandConnections> self = this;
   const Point2I screen = currentScreenSize();
   resize(Point2I(0, 0), screen);
   // Without a view the editor stays registered but gets no scene, panel or islands.
   if (!makeView(screen))
      return true;
   makeSkySphere();
   if (self)
      makeDisplayUnit();
   if (self)
      mSun = makeHeroSun();
   // makePanel and makeTooltip answer false only when the editor itself is gone. The test stops at
   // the first false, so no later step runs on a deleted editor.
   if (!self || !makePanel(screen) || !makeTooltip())
      return true;
   // Needs the panel built, since the controls are found by name, and must come before the islands
   // are added, since addIsland fills the islands menu found here.
   findControls();
   for (const std::string& island : readIslandList())
   {
      // Adding also selects, so each listed island has its shape loaded once here and a bad one
      // shows up at start.
      addIsland(island);
      if (!self)
         return true;
   }
   // Unless an entry bears this name, the look-up fails. That removes the shapes of the last
   // island added and leaves the editor with no current island.
   selectIsland("none");
   if (self)
      Platform::lockMouse(true);
   return true;
}

bool GuiIslandConnections::makeView(const Point2I& screen)
{
   SimObjectPtr<GuiIslandConnections> self = this;
   mView = LobbyRenderWindow::addToolView(this, screen, {kPanLimit, kMaxDistance, kMinDistance, kPanSpeed});
   // False when the view could not be made, and also when the editor was deleted while making it;
   // self is tested first because mView is a member.
   return self && mView;
}

void GuiIslandConnections::makeSkySphere()
{
   auto* sky = new SkySphere;
   setScreenField(sky, "shapeName", kSkyShape);
   setScreenField(sky, "scale", "70 70 70");
   MatrixF at;
   at.setPosition(kSkyPosition);
   sky->setTransform(at);
   mSkySphere = registerOrDelete(sky);
}

// The figure standing on the territory under the mouse, wearing an empty
// customisation and playing its idle action. Without its datablock (the
// unit type's "createUnitDataBlock" defines it) the editor has no figure.
void GuiIslandConnections::makeDisplayUnit()
{
   SimObjectPtr<GuiIslandConnections> self = this;
   SimObjectPtr<Unit> unit = makeHeroFigure(1, "FemaleThaumarch", "PveIsland");
   if (!self)
   {
      // The editor's onRemove has already run and knew nothing of this figure, so it has to be
      // deleted here.
      deleteHeld(unit);
      return;
   }
   if (!unit)
      return;
   // Stored before the customisation steps, so that onRemove can delete the figure if one of them
   // ends the editor. The later steps go through the local safe pointer, which turns null when the
   // figure is deleted.
   mDisplayUnit = unit;
   unit->setScale(Point3F(1.0f, 1.0f, 1.0f));
   unit->setSharedUnitInfo(std::make_shared<UnitCustomizeData>());
   unit->applyCustomization();
   if (unit)
      unit->mountCustomizationImages();
   if (unit)
      unit->setActionThreadByName("Idle01", true, true, false);
}

bool GuiIslandConnections::makePanel(const Point2I& screen)
{
   SimObjectPtr<GuiIslandConnections> self = this;
   auto* panel = new GuiIslandCp;
   panel->setExtent(Point2I(PanelWidth, screen.y));
   // Stands against the right edge of the screen over its full height.
   panel->setPosition(Point2I(screen.x - PanelWidth, 0));
   mPanel = buildScreenChild<GuiIslandCp>(this, panel, nullptr);
   // Reports only whether the editor is still there. A panel that could not be built does not stop
   // the set-up; its controls are then simply not found.
   return self != nullptr;
}

bool GuiIslandConnections::makeTooltip()
{
   SimObjectPtr<GuiIslandConnections> self = this;
   mTooltip = buildScreenChild<GuiTerritoryTooltip>(
       this, new GuiTerritoryTooltip, nullptr, {{"Background", kTooltipBackground}, {"profile", "gui_profile_default"}});
   return self != nullptr;
}

void GuiIslandConnections::findControls()
{
   // Each of these pointers is null when its control is missing or of another class, so test them
   // before use.
   mEditModeButton = findControl<GuiCallbackBitmapButton>("GUI_I_EditModeButton");
   mPreviewButton = findControl<GuiCallbackButton>("GUI_I_PreviewModeButton");
   mAutoDetectButton = findControl<GuiCallbackButton>("GUI_I_AutoDetectButton");
   mSaveButton = findControl<GuiCallbackButton>("GUI_I_SaveButton");
   mEdgeCheckBox = findControl<GuiCallbackCheckBox>("GUI_I_EdgeCheckbox");
   mIslandsMenu = findControl<GuiPopUpMenuCtrl>("GUI_I_IslandsMenu");
   mOpenButton = findControl<GuiCallbackButton>("GUI_I_LoadIslandButton");
   mLoadButton = findControl<GuiCallbackButton>("GUI_I_LoadIslandsFromFileButton");
   mComplementButton = findControl<GuiCallbackButton>("GUI_I_ComplementLoadIslandsButton");
   mMoveMeshButton = findControl<GuiCallbackButton>("GUI_I_MoveMeshButton");
   mAddMeshButton = findControl<GuiCallbackButton>("GUI_I_AddDynamicMeshButton");
   mRemoveMeshButton = findControl<GuiCallbackButton>("GUI_I_RemoveDynamicMeshButton");
   mApplyMeshButton = findControl<GuiCallbackButton>("GUI_I_ApplyDynamicMeshButton");
   mMoveParticlesButton = findControl<GuiCallbackButton>("GUI_I_MovepSystemButton");
   mAddParticlesButton = findControl<GuiCallbackButton>("GUI_I_AddpSystemButton");
   mRemoveParticlesButton = findControl<GuiCallbackButton>("GUI_I_RemovepSystemButton");
   mApplyParticlesButton = findControl<GuiCallbackButton>("GUI_I_ApplypSystemButton");
   for (S32 i = 0; i < 4; ++i)
      mZoneFields[i] = findControl<GuiEditTextWithText>(kZoneFieldNames[i]);
}

// Keys reach the editor through the control holding the keyboard focus,
// which is the editor itself until a field of the panel takes it.
bool GuiIslandConnections::onWake()
{
   SimObjectPtr<GuiIslandConnections> self = this;
   const bool woke = Parent::onWake();
   if (!self)
      return true; // its script deleted it: gone, not failed
   // Only an editor that did wake takes the keyboard focus.
   if (woke)
      setFirstResponder();
   return woke;
}

// --- tear-down -------------------------------------------------------------------------------------

void GuiIslandConnections::onRemove()
{
   SimObjectPtr<GuiIslandConnections> self = this;
   deleteHeld(mView);
   // Has to run before the list is emptied below: the file is written from mIslands, and
   // afterwards it would hold no zones.
   saveToFile(AutosaveFile);
   deleteHeld(mSkySphere);
   deleteHeld(mSun);
   // The placed mesh is only let go of here; shapes recorded in the mesh tables are deleted with
   // their entries below.
   mPlacedMesh = nullptr;
   mPlacedEffect.reset();
   // The entries move to a local list and mCurrent is cleared before any island shape is deleted.
   // Scripts run by those deletions then see an editor without islands, and mCurrent is not left
   // pointing at a destroyed entry.
   std::vector<std::unique_ptr<IslandEntry>> islands;
   islands.swap(mIslands);
   mCurrent = nullptr;
   for (std::unique_ptr<IslandEntry>& entry : islands)
   {
      deleteHeld(entry->island);
      deleteHeld(entry->bottom);
      // Only the island shown has meshes in the scene; they go with it.
      for (auto& [name, mesh] : entry->data.dynamicMeshes())
         deleteHeld(mesh.object);
   }
   islands.clear();
   deleteHeld(mDisplayUnit);
   Parent::onRemove();
}

// --- islands ---------------------------------------------------------------------------------------

void GuiIslandConnections::addIsland(const std::string& fileName)
{
   SimObjectPtr<GuiIslandConnections> self = this;
   clearPanes();
   if (!self)
      return;
   // Taken before the entry is added, so the menu id equals the entry's index: 0 for the first
   // island, 2 for the third.
   const S32 id = S32(mIslands.size());
   if (GuiPopUpMenuCtrl* menu = mIslandsMenu)
   {
      menu->appendEntry(fileName.c_str(), id, 0);
      if (menu->getEntryCount() == 1)
         menu->setText(fileName.c_str());
   }
   // The entry must be in the list before selectIsland, which finds it there by file name.
   mIslands.push_back(std::make_unique<IslandEntry>(fileName));
   IslandEntry* entry = mIslands.back().get();
   selectIsland(fileName);
   if (!self)
      return;
   // A second entry of a file name shows the first one's island.
   if (Island3DEdit* island = getCurrentIsland())
   {
      // The territories come from the island shown but go to the new entry. For a repeated file
      // name these differ, and the new entry's record still gets its territories.
      for (S32 territory : island->getTerritoryIds())
         entry->data.addTerritory(territory);
      return;
   }
   // No shape was made for this island. The user is told, then the process ends with code 1.
   Platform::messageBoxOK(screenPhrase("islandtool_bad_island_title").c_str(),
                          screenPhrase("islandtool_bad_island").c_str(), Platform::MessageBoxIcon::Warning);
   (sTerminate ? sTerminate : &endProcess)(1);
}

void GuiIslandConnections::deleteCurrentShapes()
{
   // The entry and its zone record stay, so the shapes can be made again when the island is next
   // selected.
   if (!mCurrent)
      return;
   deleteHeld(mCurrent->island);
   deleteHeld(mCurrent->bottom);
}

void GuiIslandConnections::selectIsland(const std::string& fileName)
{
   SimObjectPtr<GuiIslandConnections> self = this;
   // Browse mode is set while the former island is still current and its shapes exist.
   setMode(BrowseMode);
   if (!self)
      return;
   deleteCurrentShapes();
   if (!self)
      return;
   IslandEntry* entry = findIsland(fileName);
   // An unknown name ends here with no current island. A known one becomes current before its
   // shapes are made, so it stays current even if its shape fails to register.
   mCurrent = entry;
   if (!entry)
      return;
   // Both shapes share this stem: a file name of "north" gives "vexa/data/islands/north.dts" and
   // "vexa/data/islands/northbottom.dts".
   const std::string stem = kIslandFolder + fileName;
   Island3DEdit* island = makeIslandShape(new Island3DEdit, stem + ".dts");
   if (!self)
      return;
   entry->island = island;
   // A new island's tints are unset until its first refresh: without one it
   // shows black until the mouse first moves over it.
   if (island)
      island->refreshTerritoryColours();
   if (!self)
      return;
   IslandBottom* bottom = makeIslandShape(new IslandBottom, stem + "bottom.dts");
   if (self)
      entry->bottom = bottom;
}

void GuiIslandConnections::openIsland()
{
   SimObjectPtr<GuiIslandConnections> self = this;
   GuiPopUpMenuCtrl* menu = mIslandsMenu;
   const std::string chosen = menu ? menu->getTextById(menu->getSelected()) : "";
   // The release steps work on the current entry, so they have to come before selectIsland changes
   // it. Listing comes last, when the chosen island is current and its records can fill the panes.
   releaseDynamicMeshObjects();
   if (self)
      releaseParticleEffects();
   if (self)
      clearPanes();
   if (self)
      selectIsland(chosen);
   if (self)
      listDynamicMeshes();
   if (self)
      listParticleSystems();
}

void GuiIslandConnections::releaseDynamicMeshObjects()
{
   if (GuiIslandCpDynamicMeshesContent* pane = meshPane())
      pane->clearItems();
   // Only the shapes go. The records keep their type, place, rotation and scale, from which
   // listDynamicMeshes brings the meshes back.
   if (mCurrent)
      for (auto& [name, mesh] : mCurrent->data.dynamicMeshes())
         deleteHeld(mesh.object);
   mPlacedMesh = nullptr;
}

void GuiIslandConnections::releaseParticleEffects()
{
   if (GuiIslandCpParticleEffectsContent* pane = particlePane())
      pane->clearItems();
   // As with the meshes, the records with their emitter names stay and only the running effects
   // are dropped.
   if (mCurrent)
      for (auto& [name, system] : mCurrent->data.particleSystems())
         system.effect.reset();
   mPlacedEffect.reset();
}

// Each row added calls back addDynamicMesh, which makes the mesh's shape.
void GuiIslandConnections::listDynamicMeshes()
{
   if (!mCurrent)
      return;
   SimObjectPtr<GuiIslandConnections> self = this;
   // Works on a copy, because the rows' callbacks may change the table during the loop. The copied
   // fields are also what is written back after each row, undoing any change made to them while
   // the row was added.
   std::vector<std::pair<std::string, DynamicMeshDefinition>> meshes;
   for (const auto& [name, mesh] : mCurrent->data.dynamicMeshes())
      meshes.emplace_back(name, mesh);
   for (const auto& [name, mesh] : meshes)
   {
      if (GuiIslandCpDynamicMeshesContent* pane = meshPane())
         pane->addMesh(name);
      if (!self)
         return;
      setDynamicMeshFields(name, mesh.type, mesh.x, mesh.y, mesh.z, mesh.rotation, mesh.scale);
   }
}

void GuiIslandConnections::listParticleSystems()
{
   if (!mCurrent)
      return;
   SimObjectPtr<GuiIslandConnections> self = this;
   // Names and emitters are copied first, so table changes made while rows are added cannot upset
   // the loop.
   std::vector<std::pair<std::string, std::string>> systems;
   for (const auto& [name, system] : mCurrent->data.particleSystems())
      systems.emplace_back(name, system.emitter);
   for (const auto& [name, emitter] : systems)
   {
      if (GuiIslandCpParticleEffectsContent* pane = particlePane())
         pane->addSystem(name, emitter);
      if (!self)
         return;
   }
}

void GuiIslandConnections::clearPanes()
{
   SimObjectPtr<GuiIslandConnections> self = this;
   // A header field with the keyboard focus writes its text into the current zone in
   // syncZoneFields. Taking the focus away first keeps text typed for one island from landing in
   // the next one selected.
   for (SimObjectPtr<GuiEditTextWithText>& field : mZoneFields)
      if (GuiEditTextWithText* held = field)
         if (GuiDynamicTextEdit* edit = held->getEdit(); edit && edit->holdsFirstResponder())
            edit->makeFirstResponder(false);
   if (GuiIslandCpDynamicMeshesContent* pane = meshPane())
      pane->clearItems();
   if (!self)
      return;
   if (GuiIslandCpParticleEffectsContent* pane = particlePane())
      pane->clearItems();
}

// --- files -----------------------------------------------------------------------------------------

bool GuiIslandConnections::confirm(const char* textKey) const
{
   return Platform::messageBoxYesNo(screenPhrase("islandtool_caption").c_str(), screenPhrase(textKey).c_str());
}

void GuiIslandConnections::saveToFile(const std::string& path)
{
   // Gathers the zones of all entries in list order, not just the island shown.
   std::vector<ZoneDefinition> zones;
   for (const std::unique_ptr<IslandEntry>& entry : mIslands)
      zones.push_back(entry->data.getDefinition());
   // A file that cannot be written is not reported to the user.
   if (!writeZoneDefinitions(zones, path))
      Con::warnf("GuiIslandConnections::saveToFile: could not write %s", path.c_str());
}

void GuiIslandConnections::save()
{
   if (confirm("islandtool_confirm_save"))
      saveToFile(ConnectionsFile);
}

template <class Apply> void GuiIslandConnections::applyZoneFile(const char* path, Apply apply)
{
   // A zone whose file name matches no entry is skipped, while entries sharing a file name each
   // receive it. Zones are applied in file order, so a repeated zone is applied again after the
   // first.
   const ZoneDefinitionFile file = readZoneDefinitions(path);
   for (const ZoneDefinition& zone : file.zones)
      for (const std::unique_ptr<IslandEntry>& entry : mIslands)
         if (entry->data.mFileName == zone.fileName)
            apply(entry->data, zone);
}

void GuiIslandConnections::loadFromFile()
{
   SimObjectPtr<GuiIslandConnections> self = this;
   // The question comes first and self is tested after it, as the editor may be gone by the time
   // the user answers.
   if (!confirm("islandtool_confirm_load") || !self)
      return;
   clearPanes();
   if (!self)
      return;
   mPlacedMesh = nullptr;
   mPlacedEffect.reset();
   applyZoneFile(ConnectionsFile, [](IslandZoneData& data, const ZoneDefinition& zone) { data.loadDefinition(zone); });
   // Opens the island chosen in the menu, which need not be the one shown before, and refills the
   // panes from the loaded records.
   openIsland();
}

void GuiIslandConnections::complement()
{
   SimObjectPtr<GuiIslandConnections> self = this;
   if (!confirm("islandtool_confirm_complement") || !self)
      return;
   // The panes stay empty after this; openIsland lists the rows again, with whatever was added.
   clearPanes();
   if (self)
      applyZoneFile(ComplementsFile,
                    [](IslandZoneData& data, const ZoneDefinition& zone) { data.complementFrom(zone); });
}

void GuiIslandConnections::updateAutosave()
{
   // Counts calls. If AutosaveFrames were 100, the call that brings the counter to 101 would pass,
   // and the subtraction below would leave 1, so the next pass comes exactly 100 calls later.
   if (++mFrameCounter <= AutosaveFrames)
      return;
   if (SettingsManager::getInstance()->getBool(AutosaveSetting))
      saveToFile(AutosaveFile);
   // Also done when the setting is off, so turning it on leads to a save at the next full interval
   // and not at once.
   mFrameCounter -= AutosaveFrames;
}

// A field being typed in writes the header; the others show it.
void GuiIslandConnections::syncZoneFields()
{
   if (!mCurrent)
      return;
   IslandZoneData& zone = mCurrent->data;
   // In the order of kZoneFieldNames; the null entry marks the zone name, which is handled as
   // text.
   S32* numbers[] = {&zone.mId, nullptr, &zone.mSoulShards, &zone.mLevel};
   for (S32 i = 0; i < 4; ++i)
   {
      GuiEditTextWithText* field = mZoneFields[i];
      GuiDynamicTextEdit* edit = field ? field->getEdit() : nullptr;
      if (!edit)
         continue;
      if (edit->holdsFirstResponder())
      {
         const std::string text = edit->getText();
         // Reads leading digits and gives 0 when there are none: "12ab" stores 12, and an emptied
         // field stores 0. Once the field loses the focus it shows the stored number, so "12ab"
         // turns into "12".
         if (numbers[i])
            *numbers[i] = std::atoi(text.c_str());
         else
            zone.mName = text;
         continue;
      }
      const std::string stored = numbers[i] ? std::to_string(*numbers[i]) : zone.mName;
      // Set only on a difference, so an unchanged field is left alone.
      if (edit->getText() != stored)
         edit->setText(stored);
   }
}

// --- the panes' items ------------------------------------------------------------------------------

void GuiIslandConnections::addDynamicMesh(const std::string& name)
{
   if (!mCurrent)
      return;
   IslandZoneData& zone = mCurrent->data;
   // Three cases: an unknown name gets a new record; a record without a shape has its own type set
   // again, which makes the shape; a record with a shape is left as it is. The second is how
   // listDynamicMeshes brings back a stored mesh.
   DynamicMeshDefinition* mesh = zone.findMesh(name);
   if (!mesh)
      zone.addDynamicMesh(name);
   else if (!mesh->object)
      zone.setDynamicMeshType(name, mesh->type);
}

void GuiIslandConnections::removeDynamicMesh(const std::string& name)
{
   if (!mCurrent)
      return;
   DynamicMeshTable& meshes = mCurrent->data.dynamicMeshes();
   auto found = meshes.find(name);
   if (found == meshes.end())
      return;
   // The shape's pointer is taken out before the record is erased, and the shape is deleted last,
   // so scripts run by that deletion find the table already up to date.
   SimObjectPtr<TSStatic> object = found->second.object;
   meshes.erase(found);
   deleteHeld(object);
}

void GuiIslandConnections::changeDynamicMeshName(const std::string& oldName, const std::string& newName)
{
   if (!mCurrent || oldName == newName)
      return;
   DynamicMeshTable& meshes = mCurrent->data.dynamicMeshes();
   auto found = meshes.find(oldName);
   if (found == meshes.end())
      return;
   // Copied because erasing destroys the record. Renaming "a" to "b" carries the fields and the
   // shape over; if "b" exists, it stays and the record of "a" is lost.
   DynamicMeshDefinition moved = found->second;
   meshes.erase(found);
   // A name in use keeps its record; the moved one's shape goes with it.
   if (!meshes.emplace(newName, moved).second)
      deleteHeld(moved.object);
}

void GuiIslandConnections::addParticleSystem(const std::string& name, const std::string& emitter)
{
   if (!mCurrent)
      return;
   IslandZoneData& zone = mCurrent->data;
   // An existing record takes the given emitter only while it has no effect. With an effect
   // running, the record keeps its emitter even if another is passed.
   ParticleSystemDefinition* system = zone.findParticleSystem(name);
   if (!system)
      zone.addParticleSystem(name, emitter);
   else if (!system->effect)
      zone.setParticleEmitter(name, emitter);
}

void GuiIslandConnections::removeParticleSystem(const std::string& name)
{
   if (mCurrent)
      mCurrent->data.particleSystems().erase(name);
}

void GuiIslandConnections::changeParticleSystemName(const std::string& oldName, const std::string& newName)
{
   if (!mCurrent || oldName == newName)
      return;
   ParticleSystemTable& systems = mCurrent->data.particleSystems();
   auto found = systems.find(oldName);
   if (found == systems.end())
      return;
   // The copy keeps the record's hold on its effect while the old entry is erased. If the new name
   // is taken, that record stays and the copy is dropped on return.
   ParticleSystemDefinition moved = found->second;
   systems.erase(found);
   systems.emplace(newName, moved);
}

void GuiIslandConnections::setDynamicMeshFields(const std::string& name, S32 type, F32 x, F32 y, F32 z,
                                                F32 rotation, F32 scale)
{
   // Changes the record alone, not the mesh's shape in the scene. With no current island or an
   // unknown name it does nothing.
   DynamicMeshDefinition* mesh = mCurrent ? mCurrent->data.findMesh(name) : nullptr;
   if (!mesh)
      return;
   mesh->type = type;
   mesh->x = x;
   mesh->y = y;
   mesh->z = z;
   mesh->rotation = rotation;
   mesh->scale = scale;
}

// --- script methods --------------------------------------------------------------------------------

ConsoleMethod(GuiIslandConnections, addIsland, void, 3, 3, "")
{
   // The counts of a script method include its name and the object, so 3 means one argument, found
   // in argv[2], and 2 means none.
   object->addIsland(argv[2]);
}

ConsoleMethod(GuiIslandConnections, selectIsland, void, 3, 3, "")
{
   object->selectIsland(argv[2]);
}

ConsoleMethod(GuiIslandConnections, openIsland, void, 2, 2, "")
{
   object->openIsland();
}

ConsoleMethod(GuiIslandConnections, saveToFile, void, 3, 3, "")
{
   object->saveToFile(argv[2]);
}

ConsoleMethod(GuiIslandConnections, loadFromFile, void, 2, 2, "")
{
   object->loadFromFile();
}

ConsoleMethod(GuiIslandConnections, complement, void, 2, 2, "")
{
   object->complement();
}

// The file name of the island shown; "" while none is.
ConsoleMethod(GuiIslandConnections, getCurrentIslandName, const char*, 2, 2, "")
{
   GuiIslandConnections::IslandEntry* entry = object->getCurrent();
   if (!entry)
      return "";
   return returnText(entry->fileName);
}

ConsoleMethod(GuiIslandConnections, getIslandCount, S32, 2, 2, "")
{
   // Counts entries, so a file name listed twice counts as two.
   return S32(object->getIslands().size());
}
} // namespace Thaumarchs
