// The island connections editor's interactive half: modes, the mouse over
// the island, the keys F5, F6 and F8, connections by hand and by distance,
// placing meshes and particle systems, and the per-frame update (see
// guiIslandConnections.h).
#include "stormgild/tools/island/guiIslandConnections.h"

#include "console/console.h"
#include "game/objects/tsStatic.h"
#include "platform/platformInput.h"
#include "platform/platformMessageBox.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/heroScene.h"
#include "stormgild/gui/kit/guiExListCtrl.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/lobby/island/guiTerritoryTooltip.h"
#include "stormgild/gui/lobby/island/island3D.h"
#include "stormgild/gui/lobby/island/lobbyRenderWindow.h"
#include "stormgild/tools/island/guiIslandCp.h"
#include "stormgild/tools/island/guiIslandCpPanes.h"
#include "stormgild/tools/island/island3DEdit.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/utility/scriptResult.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Thaumarchs
{
namespace
{
// Placements follow the pointer across the screen: scale and angle run
// from 0 to this at the right edge.
constexpr F32 kPlacementRange = 16.0f;
// Used where the pointer sits at the left edge: the computed scale is 0 there and would collapse
// the mesh to nothing.
constexpr F32 kSmallestScale = 0.1f;
// Picks of other shapes' materials never count as the island's.
constexpr S32 kHighestMaterial = 1000;
// The figure's place while no territory is under the mouse.
const Point3F kOutOfSight(0.0f, 0.0f, -10000.0f);
// One frame of the figure's animation.
constexpr F32 kFrameSeconds = 0.032f;

// These three modes work on mPlacedMesh. setMode looks the mesh up when entering one of them and
// drops it for every other mode.
bool isMeshPlacement(S32 mode)
{
   return mode == GuiIslandConnections::MoveMeshMode || mode == GuiIslandConnections::ScaleMeshMode ||
          mode == GuiIslandConnections::RotateMeshMode;
}

// Activates or deactivates a panel button, its caption taking the look.
template <class Button> void setButtonActive(const SimObjectPtr<Button>& button, bool active)
{
   // The pointer is null when the control was not found or has been deleted. setActive runs on a
   // change alone, because updateButtons comes through here on every drawn frame.
   Button* held = button;
   if (held && held->isActive() != active)
      held->setActive(active);
}

template <class Button> void setButtonPressed(const SimObjectPtr<Button>& button, bool pressed)
{
   if (Button* held = button)
      held->setPressed(pressed);
}

// A missing control, or one of another class, counts as no selection: dynamic_cast passes a null
// through as null.
bool listHasSelection(const char* name)
{
   auto* list = dynamic_cast<GuiExListCtrl*>(Sim::findObject(name));
   return list && list->getSelectedObject();
}
} // namespace

// --- modes -----------------------------------------------------------------------------------------

void GuiIslandConnections::setMode(S32 mode)
{
   SimObjectPtr<GuiIslandConnections> self = this;
   // The old mode is kept because mMode changes before the commit, so code called from the commit
   // already sees the new mode.
   const S32 old = mMode;
   mMode = mode;
   // Leaving edit mode is the one point where pane values go back into the zone data. It has to
   // happen while the edited territory is still selected, since outside edit mode the next mouse
   // move selects another one.
   if (old == EditMode && mode != EditMode)
      commitTerritoryPane();
   if (!self)
      return;
   if (Island3DEdit* island = getCurrentIsland())
   {
      // The dark look is set or cleared on every mode change, so each way out of preview restores
      // the island. The edge list is rebuilt from the zone data each time and so includes flags
      // changed since the last preview.
      std::vector<S32> edges;
      for (const auto& [id, territory] : mCurrent->data.territories())
         if (territory.isEdge)
            edges.push_back(id);
      island->setPreview(mode == PreviewMode, edges);
   }
   // Going from move to scale to turn passes through here each time and looks the mesh up again by
   // the name chosen in the pane. If the lookup finds nothing, the pointer from the previous step
   // stays.
   if (!isMeshPlacement(mode))
      mPlacedMesh = nullptr;
   else if (GuiIslandCpDynamicMeshesContent* pane = meshPane())
   {
      DynamicMeshDefinition* mesh = mCurrent ? mCurrent->data.findMesh(pane->getSelectedName()) : nullptr;
      if (mesh)
         mPlacedMesh = mesh->object;
   }
   // The record is shared with the definition, so the reset gives up the editor's share and leaves
   // the definition's effect in place.
   if (mode != MoveParticlesMode)
      mPlacedEffect.reset();
   else if (GuiIslandCpParticleEffectsContent* pane = particlePane())
   {
      ParticleSystemDefinition* system =
          mCurrent ? mCurrent->data.findParticleSystem(pane->getSelectedName()) : nullptr;
      if (system)
         mPlacedEffect = system->effect;
   }
   // Scaling and turning press none of these buttons; the mesh button shows the first of the three
   // placement steps.
   setButtonPressed(mEditModeButton, mode == EditMode);
   setButtonPressed(mPreviewButton, mode == PreviewMode);
   setButtonPressed(mMoveMeshButton, mode == MoveMeshMode);
   setButtonPressed(mMoveParticlesButton, mode == MoveParticlesMode);
}

void GuiIslandConnections::commitTerritoryPane()
{
   GuiIslandCp* panel = mPanel;
   if (!panel || !mCurrent)
      return;
   // The values are taken as a copy before showTerritory(nullptr) empties the pane below.
   const TerritoryDefinition values = panel->getTerritory();
   Island3DEdit* island = getCurrentIsland();
   const S32 selected = island ? island->getSelectedTerritory() : -1;
   // Only the values the pane shows of that territory go back into it: an
   // empty pane (edit mode entered without a click) overwrites nothing.
   TerritoryDefinition* territory = selected == mPaneTerritory ? mCurrent->data.findTerritory(selected) : nullptr;
   // Reset after the comparison above, so that a further commit without a new click finds no match
   // for the selected territory and writes nothing.
   mPaneTerritory = -1;
   if (territory)
   {
      // The edge flag is not copied here: setEdge writes it straight into the zone data. The same
      // goes for neighbours, which clicks change at once.
      territory->name = values.name;
      territory->icon = values.icon;
      territory->comment = values.comment;
      territory->level = values.level;
      territory->maxLevel = values.maxLevel;
      territory->preferredIngredient = values.preferredIngredient;
      territory->climateMaps = values.climateMaps;
      territory->bonus = values.bonus;
      territory->description = values.description;
      territory->sound = values.sound;
      territory->territoryType = values.territoryType;
   }
   panel->showTerritory(nullptr);
}

void GuiIslandConnections::toggleEditMode()
{
   setMode(mMode == EditMode ? BrowseMode : EditMode);
}

void GuiIslandConnections::togglePreview()
{
   setMode(mMode == PreviewMode ? BrowseMode : PreviewMode);
}

void GuiIslandConnections::toggleMoveMesh()
{
   // From the scale or turn step this goes back to moving, because those are different modes; it
   // ends the placement from the move step alone.
   setMode(mMode == MoveMeshMode ? BrowseMode : MoveMeshMode);
}

void GuiIslandConnections::toggleMoveParticleSystem()
{
   setMode(mMode == MoveParticlesMode ? BrowseMode : MoveParticlesMode);
}

void GuiIslandConnections::setEdge(bool edge)
{
   // The flag goes to the selected territory, which is the clicked one in edit mode and the one
   // under the mouse otherwise.
   Island3DEdit* island = getCurrentIsland();
   if (mCurrent && island)
      mCurrent->data.setEdge(island->getSelectedTerritory(), edge);
}

// --- connections by distance -----------------------------------------------------------------------

void GuiIslandConnections::autoDetect()
{
   // The question comes first because detectNeighbours throws away every link of the island,
   // including those made by hand.
   SimObjectPtr<GuiIslandConnections> self = this;
   if (!confirm("islandtool_confirm_autodetect") || !self)
      return;
   GuiIslandCp* panel = mPanel;
   GuiIslandCpTerritoryContent* pane = panel ? panel->getTerritoryPane() : nullptr;
   if (pane)
      detectNeighbours(pane->getAutoDetectDistance());
}

void GuiIslandConnections::detectNeighbours(F32 distance)
{
   Island3DEdit* island = getCurrentIsland();
   if (!mCurrent || !island)
      return;
   IslandZoneData& zone = mCurrent->data;
   // Detection replaces the old links instead of adding to them, so a smaller distance also
   // removes links found earlier with a larger one.
   zone.clearNeighbours();
   // Each territory gets links from its own search. If the search from 3 yields 3 and 5, then 3 is
   // skipped as itself and 5 joins the list of 3; the list of 5 gains 3 only when the search from
   // 5 yields it too.
   for (S32 id : island->getTerritoryIds())
      for (S32 near : island->findNearbyTerritories(id, distance))
         if (near != id)
            zone.addNeighbour(id, near);
}

// --- placing ---------------------------------------------------------------------------------------

void GuiIslandConnections::storeDynamicMeshTransform()
{
   // Copies the scene object's state into the definition. The definition is found by the name
   // selected in the pane, so that selection must still name the mesh being placed.
   TSStatic* object = mPlacedMesh;
   GuiIslandCpDynamicMeshesContent* pane = meshPane();
   DynamicMeshDefinition* mesh = object && pane && mCurrent ? mCurrent->data.findMesh(pane->getSelectedName()) : nullptr;
   if (!mesh)
      return;
   const Point3F position = object->getPosition();
   mesh->x = position.x;
   mesh->y = position.y;
   mesh->z = position.z;
   // The angle is read back from the matrix, which cannot hold whole turns: an angle of 7.0 set by
   // the pointer is stored as its equivalent, about 0.72.
   mesh->rotation = object->getTransform().toEuler().z;
   // One axis is enough because the scale step sets all three alike.
   mesh->scale = object->getScale().x;
}

void GuiIslandConnections::storeParticleSystemPosition()
{
   // Same pattern as for meshes: the shared effect record holds the live position, and the
   // definition selected in the pane receives it.
   GuiIslandCpParticleEffectsContent* pane = particlePane();
   ParticleSystemDefinition* system =
       mPlacedEffect && pane && mCurrent ? mCurrent->data.findParticleSystem(pane->getSelectedName()) : nullptr;
   if (!system)
      return;
   system->x = mPlacedEffect->position.x;
   system->y = mPlacedEffect->position.y;
   system->z = mPlacedEffect->position.z;
}

// --- the mouse -------------------------------------------------------------------------------------

GuiIslandConnections::IslandPick GuiIslandConnections::pickIsland(const Point2I& point) const
{
   IslandPick pick;
   Island3DEdit* island = getCurrentIsland();
   LobbyRenderWindow* view = mView;
   RayInfo info;
   if (island && view && view->pickObject(point, island, &info))
   {
      pick.hit = true;
      pick.point = info.point;
      // The face number of the hit serves as the territory id throughout the editor.
      pick.material = info.face;
   }
   return pick;
}

void GuiIslandConnections::onMouseMove(const GuiEventInfo& event)
{
   if (getCurrentIsland())
      mouseMovedTo(event.mousePoint, pickIsland(event.mousePoint));
}

void GuiIslandConnections::onMouseUp(const GuiEventInfo& event)
{
   if (getCurrentIsland())
      mouseReleasedAt(pickIsland(event.mousePoint));
}

void GuiIslandConnections::highlightNeighbours(S32 territory)
{
   Island3DEdit* island = getCurrentIsland();
   if (!island || !mCurrent)
      return;
   // Highlights already on the island are not cleared here. Callers clear them first, since
   // highlighting a lit territory again can turn it off; the edit click in mouseReleasedAt relies
   // on that.
   const std::vector<S32> neighbours = mCurrent->data.getNeighbours(territory);
   for (S32 neighbour : neighbours)
      island->highlightTerritory(neighbour);
}

void GuiIslandConnections::placeDisplayUnit(S32 territory)
{
   Unit* unit = mDisplayUnit;
   Island3DEdit* island = getCurrentIsland();
   if (!unit || !island)
      return;
   const Point3F turn(0.0f, 0.0f, heroYaw(*unit));
   // Territory ids double as node indices of the island shape. A miss (-1) or an id beyond the
   // nodes moves the figure far below the scene instead of hiding it.
   if (territory >= 0 && territory < island->getNodeCount())
   {
      // On the territory's joint, at its height: the islands' ground lies
      // above the shape's origin, where a figure at height 0 is buried.
      unit->setPositionYaw(island->getNodePosition(territory), turn);
   }
   else
      unit->setPositionYaw(kOutOfSight, turn);
}

void GuiIslandConnections::mouseMovedTo(const Point2I& point, const IslandPick& pick)
{
   SimObjectPtr<GuiIslandConnections> self = this;
   Island3DEdit* island = getCurrentIsland();
   if (!mCurrent || !island)
      return;
   const S32 material = pick.hit ? pick.material : -1;
   if (pick.hit)
      island->setHoverTerritory(material);
   else
      island->clearHover();
   // On a screen 1920 wide, x = 960 gives 960 * 16 / 1920 = 8, taken as a scale of 8 or as an
   // angle of 8 radians. The max keeps a width of 0 from dividing by zero.
   const F32 across = F32(point.x) * kPlacementRange / F32(std::max(1, currentScreenSize().x));
   TSStatic* mesh = mPlacedMesh;
   switch (mMode)
   {
   case MoveMeshMode:
      if (pick.hit && material < kHighestMaterial && mesh)
      {
         // Starting from the present transform keeps the mesh's rotation; just the position is
         // replaced. The height is set to 0 whatever the height of the point hit.
         MatrixF transform = mesh->getTransform();
         transform.setPosition(Point3F(pick.point.x, pick.point.y, 0.0f));
         mesh->setTransform(transform);
         storeDynamicMeshTransform();
      }
      break;
   case ScaleMeshMode:
      if (mesh)
      {
         const F32 scale = across > 0.0f ? across : kSmallestScale;
         mesh->setScale(Point3F(scale, scale, scale));
         storeDynamicMeshTransform();
      }
      break;
   case RotateMeshMode:
      if (mesh)
      {
         // The new matrix holds the turn about z alone, so the position must be put back or the
         // mesh would jump to the origin.
         MatrixF transform(EulerF(0.0f, 0.0f, across));
         transform.setPosition(mesh->getPosition());
         mesh->setTransform(transform);
         mesh->setRenderTransform(transform);
         storeDynamicMeshTransform();
      }
      break;
   case MoveParticlesMode:
      if (mPlacedEffect && pick.hit)
      {
         // updateFrame emits from this same record, so the particles follow the pointer from the
         // next frame while the definition is updated alongside.
         mPlacedEffect->position.set(pick.point.x, pick.point.y, 0.0f);
         storeParticleSystemPosition();
      }
      break;
   default: break;
   }
   // Outside edit mode the selection follows the mouse, during placements too. In edit mode it
   // must stay on the clicked territory, because commitTerritoryPane and the neighbour clicks
   // refer to it; hover and tooltip still follow the mouse.
   if (mMode != EditMode)
   {
      // This comes before the check box is set, since setEdge applies to the selected territory
      // and a value reported back must land on this one.
      island->selectTerritory(material);
      island->clearHighlights();
      if (mMode != PreviewMode)
         highlightNeighbours(material);
      // Through the action path, which reports the same value back.
      if (GuiCallbackCheckBox* edge = mEdgeCheckBox)
         edge->setStateViaAction(mCurrent->data.isEdge(material));
      // Setting the check box can run scripts, so the editor and its island are looked up again
      // and the earlier island pointer is not used after this.
      if (!self || !getCurrentIsland())
         return;
      placeDisplayUnit(material);
   }
   if (GuiTerritoryTooltip* tooltip = mTooltip)
   {
      tooltip->setPosition(Point2I(point.x + 32, point.y));
      // On a miss the tooltip is still called, with id -1, so that it can react to the pointer
      // leaving the island.
      tooltip->showTerritory(mCurrent->data.findTerritory(material), material);
   }
}

void GuiIslandConnections::mouseReleasedAt(const IslandPick& pick)
{
   SimObjectPtr<GuiIslandConnections> self = this;
   Island3DEdit* island = getCurrentIsland();
   if (!mCurrent || !island)
      return;
   // A click during a placement ends the current step wherever it lands, even off the island. The
   // order is move (3), scale (5), turn (4), then browse (0), which is not the numeric order of
   // the modes.
   switch (mMode)
   {
   case MoveMeshMode: setMode(ScaleMeshMode); return;
   case ScaleMeshMode: setMode(RotateMeshMode); return;
   case RotateMeshMode:
   case MoveParticlesMode: setMode(BrowseMode); return;
   default: break;
   }
   const S32 material = pick.material;
   // Hits with an id beyond the island's nodes are ignored, so no link or selection is made for a
   // territory that does not exist.
   if (!pick.hit || material < 0 || material >= island->getNodeCount())
      return;
   Con::printf("Material (ID: %d).", material);
   IslandZoneData& zone = mCurrent->data;
   if (mMode == EditMode)
   {
      const S32 edited = island->getSelectedTerritory();
      // Without a territory being edited a click links nothing.
      if (material == edited || edited < 0)
         return;
      // The highlight is switched first and its new state decides the link. While editing 4, a
      // first click on 7 lights it and adds 7 to the list of 4; a second click darkens it and
      // removes 7 again. The list of 7 stays as it is.
      island->highlightTerritory(material);
      if (island->isHighlighted(material))
         zone.addNeighbour(edited, material);
      else
         zone.removeNeighbour(edited, material);
      return;
   }
   // A click in preview just returns to browsing; it does not open the territory that was hit.
   if (mMode == PreviewMode)
   {
      island->clearHighlights();
      setMode(BrowseMode);
      return;
   }
   // Selected before the mode changes, because from then on mouse moves leave the selection alone
   // and this territory remains the one being edited.
   island->selectTerritory(material);
   setMode(EditMode);
   island = self ? getCurrentIsland() : nullptr;
   if (!island)
      return;
   island->clearHighlights();
   highlightNeighbours(material);
   const TerritoryDefinition* shown = mCurrent->data.findTerritory(material);
   // Remembers whose values the pane is about to show, so that commitTerritoryPane can match them
   // with the selection. A territory without a definition gives -1 and an empty pane, and nothing
   // is written back for it.
   mPaneTerritory = shown ? material : -1;
   if (GuiIslandCp* panel = mPanel)
      panel->showTerritory(shown);
}

// --- keys ------------------------------------------------------------------------------------------

bool GuiIslandConnections::handleEditorKey(U8 keyCode)
{
   Island3DEdit* island = getCurrentIsland();
   // Relies on the function keys having consecutive codes, counted from F1.
   const bool f5 = keyCode == KEY_F1 + 4, f6 = keyCode == KEY_F1 + 5, f8 = keyCode == KEY_F1 + 7;
   // F5 lights the territories without neighbours, F6 those with an ingredient. Both are refused
   // in edit mode, where the highlights stand for the edited territory's links and a click reads
   // them to add or remove one.
   if ((f5 || f6) && mMode != EditMode && mCurrent && island)
   {
      island->clearHighlights();
      const std::vector<S32> ids =
          f5 ? mCurrent->data.territoriesWithoutNeighbours() : mCurrent->data.territoriesWithIngredient();
      for (S32 id : ids)
         island->highlightTerritory(id);
   }
   if (f8 && mMode == EditMode)
      setMode(BrowseMode);
   // True for these three keys even when the mode or a missing island kept them from doing
   // anything.
   return f5 || f6 || f8;
}

bool GuiIslandConnections::onKeyDown(const GuiEventInfo& event)
{
   SimObjectPtr<GuiIslandConnections> self = this;
   // The result is not used: handled keys go on to the parent as well, provided the editor still
   // exists.
   handleEditorKey(event.keyCode);
   return self && Parent::onKeyDown(event);
}

// --- every frame -----------------------------------------------------------------------------------

void GuiIslandConnections::onRender(Point2I offset, const RectI& updateRect)
{
   SimObjectPtr<GuiIslandConnections> self = this;
   Parent::onRender(offset, updateRect);
   if (self)
      updateFrame();
}

void GuiIslandConnections::updateFrame()
{
   // The button serves to leave edit mode, so it is inactive elsewhere; editing normally starts
   // with a click on a territory.
   if (Island3DEdit* island = getCurrentIsland())
      setButtonActive(mEditModeButton, mMode == EditMode && island->hasPlainSelection());
   updateAutosave();
   if (Unit* unit = mDisplayUnit)
   {
      // The step is fixed per drawn frame rather than measured, so the figure's speed follows the
      // frame rate.
      unit->advanceAnimThreads(kFrameSeconds);
      unit->advanceActionThread();
   }
   // Emission is driven from here for the current island alone; definitions without a live effect
   // are passed over.
   if (mCurrent)
      for (const auto& [name, system] : mCurrent->data.particleSystems())
         if (system.effect)
            emitIslandParticles(*system.effect);
   updateButtons();
   syncZoneFields();
}

void GuiIslandConnections::updateButtons()
{
   // The states are worked out anew every frame from the mode and the list selections, so code
   // that changes either need not update the buttons itself.
   const bool browsing = mMode == BrowseMode;
   for (const SimObjectPtr<GuiCallbackButton>* button :
        {&mAutoDetectButton, &mSaveButton, &mOpenButton, &mLoadButton, &mComplementButton, &mAddMeshButton,
         &mAddParticlesButton})
      setButtonActive(*button, browsing);
   // A toggle button stays active in its own mode as well, otherwise it could not be used to
   // switch that mode off again.
   setButtonActive(mPreviewButton, browsing || mMode == PreviewMode);
   const bool meshChosen = listHasSelection("GUI_I_DynamicMeshList");
   setButtonActive(mRemoveMeshButton, browsing && meshChosen);
   setButtonActive(mApplyMeshButton, browsing && meshChosen);
   setButtonActive(mMoveMeshButton, (browsing || mMode == MoveMeshMode) && meshChosen);
   const bool systemChosen = listHasSelection("GUI_I_pSystemList");
   setButtonActive(mRemoveParticlesButton, browsing && systemChosen);
   setButtonActive(mApplyParticlesButton, browsing && systemChosen);
   setButtonActive(mMoveParticlesButton, (browsing || mMode == MoveParticlesMode) && systemChosen);
}

// --- script methods --------------------------------------------------------------------------------

ConsoleMethod(GuiIslandConnections, setMode, void, 3, 3, "")
{
   // Text that is not a number gives 0 and therefore selects browse mode; numbers outside 0 to 6
   // are refused below.
   const S32 mode = std::atoi(argv[2]);
   if (mode < GuiIslandConnections::BrowseMode || mode > GuiIslandConnections::MoveParticlesMode)
   {
      Con::errorf("GuiIslandConnections::setMode: no mode %d", mode);
      return;
   }
   object->setMode(mode);
}

ConsoleMethod(GuiIslandConnections, getMode, S32, 2, 2, "")
{
   return object->getMode();
}

ConsoleMethod(GuiIslandConnections, toggleEditMode, void, 2, 2, "")
{
   object->toggleEditMode();
}

ConsoleMethod(GuiIslandConnections, togglePreview, void, 2, 2, "")
{
   object->togglePreview();
}

ConsoleMethod(GuiIslandConnections, autoDetect, void, 2, 2, "")
{
   object->autoDetect();
}

ConsoleMethod(GuiIslandConnections, detectNeighbours, void, 3, 3, "")
{
   // Runs at once, without the question autoDetect asks, and replaces all links of the current
   // island.
   object->detectNeighbours(zoneFloatFromText(argv[2]));
}
// The territory being edited or under the mouse; -1 for none.
ConsoleMethod(GuiIslandConnections, getSelectedTerritory, S32, 2, 2, "")
{
   Island3DEdit* island = object->getCurrentIsland();
   return island ? island->getSelectedTerritory() : -1;
}

// The territory's neighbour ids, separated by blanks.
ConsoleMethod(GuiIslandConnections, getNeighbours, const char*, 3, 3, "")
{
   IslandZoneData* zone = object->getCurrentZoneData();
   if (!zone)
      return "";
   std::string list;
   for (S32 id : zone->getNeighbours(std::atoi(argv[2])))
      list += (list.empty() ? "" : " ") + std::to_string(id);
   return returnText(list);
}

// "x y" of the territory's position on the screen as of the last frame
// drawn; "" without an island, for an unknown territory or a point outside
// the view's depth.
ConsoleMethod(GuiIslandConnections, getTerritoryOnScreen, const char*, 3, 3, "")
{
   Island3DEdit* island = object->getCurrentIsland();
   LobbyRenderWindow* view = object->getView();
   const S32 id = std::atoi(argv[2]);
   Point3F screen;
   // The id's range is tested before getNodePosition uses it as an index; the order of these
   // conditions matters.
   if (!island || !view || id < 0 || id >= island->getNodeCount() ||
       !view->projectToScreen(island->getNodePosition(id), screen))
      return "";
   // Two numbers of at most 11 characters, the blank and the terminator come to 24, so 32 bytes
   // are enough. Fractions of a pixel are cut off, not rounded.
   char* text = Con::getReturnBuffer(32);
   std::snprintf(text, 32, "%d %d", S32(screen.x), S32(screen.y));
   return text;
}
} // namespace Thaumarchs
