// What the island control panel and its panes need of the island
// connections editor, and how they find it: at each use, by the object name
// IslandEditorName, and only when that object is an editor (implements this
// interface); anything else of that name (the title screen, whose name the
// tools borrow while they run in its place) is skipped, so the panes still
// change their own rows while no editor exists. The script that creates the
// editor (a GuiControl) gives it that name.
#pragma once

#include "platform/types.h"

#include <string>

namespace Thaumarchs
{
class IslandZoneData;

inline constexpr const char* IslandEditorName = "GUI_Mainmenu";

class IslandPaneEditor
{
public:
   virtual ~IslandPaneEditor() = default;

   // --- the current island's items (the meshes and particle panes) ------------------------------
   virtual void addDynamicMesh(const std::string& name) = 0;
   virtual void removeDynamicMesh(const std::string& name) = 0;
   virtual void changeDynamicMeshName(const std::string& oldName, const std::string& newName) = 0;
   virtual void addParticleSystem(const std::string& name, const std::string& emitter) = 0;
   virtual void removeParticleSystem(const std::string& name) = 0;
   virtual void changeParticleSystemName(const std::string& oldName, const std::string& newName) = 0;
   virtual void toggleMoveMesh() = 0;
   virtual void toggleMoveParticleSystem() = 0;
   // The zone data of the island shown; null while none is.
   virtual IslandZoneData* getCurrentZoneData() = 0;

   // --- the panel's buttons ---------------------------------------------------------------------
   // An editor that is a SimObject keeps that class's save(file) with a
   // using-declaration.
   virtual void save() = 0;
   virtual void openIsland() = 0;
   virtual void loadFromFile() = 0;
   virtual void complement() = 0;
   virtual void toggleEditMode() = 0;
   virtual void setEdge(bool edge) = 0;
   virtual void autoDetect() = 0;
   virtual void togglePreview() = 0;
};

// The editor registered under IslandEditorName, or null.
IslandPaneEditor* findIslandEditor();
} // namespace Thaumarchs
