/*
 * Runs two editing panes, one for dynamic meshes and one for particle systems, on a shared base.
 * GuiIslandItemsPane builds the list, the four buttons and the name field, keeps the rows and
 * checks names; the derived panes supply the texts, the second field and the tell functions that
 * pass each change to the editor. A row is known to the editor by its name alone, so add and apply
 * refuse a name that another row has. mRows and the visible list are changed together, and calls
 * that may delete objects are followed by checks of SimObjectPtr values.
 */
#include "stormgild/tools/island/guiIslandCpPanes.h"

#include "platform/platformMessageBox.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/tools/island/islandEditorLink.h"
#include "stormgild/tools/island/islandToolsInternal.h"
#include "stormgild/tools/island/islandZoneData.h"

namespace Thaumarchs
{
using namespace IslandPanes;

IMPLEMENT_CONOBJECT(GuiIslandDynamicMesh);
IMPLEMENT_CONOBJECT(GuiIslandParticleSystem);
IMPLEMENT_CONOBJECT(GuiIslandCpDynamicMeshesContent);
IMPLEMENT_CONOBJECT(GuiIslandCpParticleEffectsContent);

namespace
{
// In button order, matching the actions array in buildButtons and the name and tooltip arrays in
// Texts. All four are read with the same index.
const char* const kButtonCaptions[GuiIslandItemsPane::ButtonCount] = {
   "islandtool_add", "islandtool_remove", "islandtool_apply", "islandtool_transform"};
// The buttons stand right of the list, which ends at 4 + 220 = 224. With a step of 32 they start
// at y 4, 36, 68 and 100.
constexpr S32 kButtonX = 228;
constexpr S32 kButtonStep = 32;
constexpr S32 kListWidth = 220;
constexpr S32 kRowHeight = 16;
constexpr S32 kNameFieldY = 151;
// One row of 23 pixels below the name field. Each derived pane puts its own field here.
constexpr S32 kSecondFieldY = 174;

// Mesh type numbers 0 to 7 and their captions.
const char* const kMeshTypeKeys[GuiIslandCpDynamicMeshesContent::MeshTypeCount] = {
   "islandtool_meshtype_campfire", "islandtool_meshtype_ruin",  "islandtool_meshtype_stronghold",
   "islandtool_meshtype_city1",    "islandtool_meshtype_city2", "islandtool_meshtype_city3",
   "islandtool_meshtype_city4",    "islandtool_meshtype_city5"};
} // namespace

void showIslandToolWarning(const char* titleKey, const char* textKey)
{
   // The looked-up phrases are temporaries that live until the call returns, so their c_str()
   // pointers hold for the whole call.
   Platform::messageBoxOK(screenPhrase(titleKey).c_str(), screenPhrase(textKey).c_str(),
                          Platform::MessageBoxIcon::Warning);
}

// --- rows --------------------------------------------------------------------------------------

bool GuiIslandItemRow::onAdd()
{
   if (!Parent::onAdd())
      return false;
   auto* label = new GuiMLTextCtrl;
   label->setPosition(Point2I(2, 2));
   label->setExtent(Point2I(getExtent().x, 20));
   mLabel = buildScreenChild<GuiMLTextCtrl>(this, label, nullptr, {{"profile", "gui_profile_small_ml_text"}});
   // A name set before registration had no label to appear in; setting it again shows it now.
   setName(mName);
   return true;
}

void GuiIslandItemRow::onRemove()
{
   deleteScreenChild(mLabel);
   Parent::onRemove();
}

void GuiIslandItemRow::setName(const std::string& name)
{
   // The name is stored even when there is no label yet, so a row can be named before or after it
   // is registered.
   mName = name;
   if (GuiMLTextCtrl* label = mLabel)
      label->setText(name.c_str(), U32(name.size()));
}

// --- building a pane ---------------------------------------------------------------------------

bool GuiIslandItemsPane::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiIslandItemsPane> self = this;
   auto* scroll = new GuiExScrollCtrl;
   scroll->setPosition(Point2I(4, 4));
   // The 87 pixels left out keep room for the two fields: in a pane 200 tall the list area is 113
   // high and ends at 117, above the name field at 151.
   scroll->setExtent(Point2I(kListWidth, getExtent().y - 87));
   mScroll = buildScreenChild<GuiExScrollCtrl>(this, scroll, nullptr,
                                               {{"Profile", "gui_profile_scroll"}, {"hScrollBar", "alwaysOff"}});
   // Returns false only if the pane itself was deleted. If just the scroll area failed, the pane
   // stays registered but without list, buttons or fields.
   if (!self || !mScroll)
      return bool(self);
   auto* list = new GuiExListCtrl;
   list->setExtent(Point2I(kListWidth, 64));
   list->mMarginX = 10;
   list->mMarginY = 3;
   // The callback is a static function, so the pane is passed along as its target and recovered
   // there by a cast.
   list->setSelectCallback(&GuiIslandItemsPane::rowSelected, this);
   mList = buildScreenChild<GuiExListCtrl>(mScroll, list, texts().listName,
                                           {{"profile", "gui_profile_scroll_content"}});
   if (!self || !buildButtons())
      return bool(self);
   mNameField = addLabelledField(this, new GuiEditTextWithText, nullptr, kNameFieldY, "islandtool_field_name");
   // A virtual call, made here and not in a constructor so that the derived pane's version runs.
   if (self)
      buildSecondField();
   return true;
}

bool GuiIslandItemsPane::buildButtons()
{
   SimObjectPtr<GuiIslandItemsPane> self = this;
   // Pointers to the base class's functions serve both panes; what differs between them is reached
   // through the virtual functions these call.
   void (GuiIslandItemsPane::*const actions[ButtonCount])() = {
      &GuiIslandItemsPane::pressAdd, &GuiIslandItemsPane::pressRemove, &GuiIslandItemsPane::pressApply,
      &GuiIslandItemsPane::pressTransform};
   for (S32 i = 0; i < ButtonCount && self; ++i)
      mButtons[i] = addTextButton(this, this, actions[i], texts().buttonNames[i],
                                  Point2I(kButtonX, 4 + kButtonStep * i), kButtonCaptions[i],
                                  texts().tooltipKeys[i], i == TransformButton);
   return bool(self);
}

void GuiIslandItemsPane::onRemove()
{
   // The rows go first, while the list still exists to be cleared, and the list goes before the
   // scroll area that contains it. A derived pane deletes its second field before calling this.
   clearItems();
   deleteScreenChild(mNameField);
   for (SimObjectPtr<GuiCallbackButton>& button : mButtons)
      deleteScreenChild(button);
   deleteScreenChild(mList);
   deleteScreenChild(mScroll);
   Parent::onRemove();
}

// --- rows --------------------------------------------------------------------------------------

std::vector<GuiIslandItemRow*> GuiIslandItemsPane::getRows() const
{
   std::vector<GuiIslandItemRow*> rows;
   // Rows deleted elsewhere leave null entries in mRows; they are skipped, so callers get only
   // live rows.
   for (const SimObjectPtr<GuiIslandItemRow>& row : mRows)
      if (row)
         rows.push_back(row);
   return rows;
}

// Compares names exactly, including case. The except argument leaves one row out, so that
// pressApply does not find the row being edited as its own duplicate.
GuiIslandItemRow* GuiIslandItemsPane::findRow(const std::string& name, const GuiIslandItemRow* except) const
{
   for (GuiIslandItemRow* row : getRows())
      if (row != except && row->getName() == name)
         return row;
   return nullptr;
}

GuiIslandItemRow* GuiIslandItemsPane::selectedRow() const
{
   GuiExListCtrl* list = mList;
   // The list's selection counts only if it is also one of this pane's live rows; anything else,
   // or no selection, gives null.
   GuiIslandItemRow* selected = list ? dynamic_cast<GuiIslandItemRow*>(list->getSelectedObject()) : nullptr;
   for (GuiIslandItemRow* row : getRows())
      if (row == selected)
         return row;
   return nullptr;
}

std::string GuiIslandItemsPane::getSelectedName() const
{
   GuiIslandItemRow* row = selectedRow();
   // No selection gives an empty string, which pressRemove takes as nothing to remove.
   return row ? row->getName() : std::string();
}

void GuiIslandItemsPane::clearItems()
{
   std::vector<SimObjectPtr<GuiIslandItemRow>> rows;
   // The rows are moved to a local first, so mRows is already empty if deleting a row leads back
   // into this pane. The editor is not told: this empties the view and leaves its data alone.
   rows.swap(mRows);
   for (SimObjectPtr<GuiIslandItemRow>& row : rows)
      deleteScreenChild(row);
   if (GuiExListCtrl* list = mList)
      list->clear();
}

void GuiIslandItemsPane::renameRow(GuiIslandItemRow* row, const std::string& name)
{
   // The editor is told first, while the row still has the old name to report. Its reaction may
   // delete the row, hence the check before the new name is set.
   SimObjectPtr<GuiIslandItemRow> held = row;
   if (IslandPaneEditor* editor = findIslandEditor())
      tellRename(*editor, row->getName(), name);
   if (held)
      held->setName(name);
}

// Checks the name, registers a row, names it, shows it and only then tells the editor of the new
// item. A refused name or a missing list leaves the rows and the editor unchanged.
void GuiIslandItemsPane::addItem(const std::string& name, const std::string& emitter)
{
   if (findRow(name))
   {
      showIslandToolWarning(texts().clashTitleKey, texts().clashKey);
      return;
   }
   if (!mList)
      return;
   SimObjectPtr<GuiIslandItemsPane> self = this;
   GuiIslandItemRow* made = makeRow();
   made->setExtent(Point2I(getExtent().x, kRowHeight));
   // Null when registration failed; there is then no row to show, and the function stops.
   SimObjectPtr<GuiIslandItemRow> row = registerOrDelete(made);
   if (!row || !self)
      return;
   renameRow(row, name);
   // renameRow calls the editor, which can have deleted the row, the pane or the list, so all
   // three are checked again.
   if (!row || !self || !mList)
      return;
   // The list and mRows must both get the row: selectedRow accepts only a row found in both.
   mList->addRow(row);
   mRows.push_back(row);
   if (IslandPaneEditor* editor = findIslandEditor())
      tellAdd(*editor, name, emitter);
}

// Ignores the list and entry it is handed and asks the pane for its selected row, so a selection
// that is not one of the pane's rows does nothing.
void GuiIslandItemsPane::rowSelected(SimObject* target, GuiExListCtrl*, GuiExListObject*)
{
   auto* pane = dynamic_cast<GuiIslandItemsPane*>(target);
   GuiIslandItemRow* row = pane ? pane->selectedRow() : nullptr;
   if (!row)
      return;
   SimObjectPtr<GuiIslandItemsPane> self = pane;
   if (GuiEditTextWithText* field = pane->mNameField)
   {
      // Copies the name into the field and gives it the keyboard focus, ready for typing a new
      // one. pressApply later reads the name from this field.
      field->setValue(row->getName());
      if (GuiDynamicTextEdit* edit = field->getEdit())
         edit->makeFirstResponder(true);
   }
   if (self)
      pane->onRowSelected(row);
}

// --- buttons -----------------------------------------------------------------------------------

void GuiIslandItemsPane::pressAdd()
{
   onNewItem();
}

void GuiIslandItemsPane::pressRemove()
{
   const std::string name = getSelectedName();
   if (name.empty())
      return;
   // Finds the row again by name; this gives the selected one because add and apply keep names
   // unique.
   SimObjectPtr<GuiIslandItemRow> row = findRow(name);
   for (auto it = mRows.begin(); it != mRows.end(); ++it)
      if (*it == row)
      {
         // Erasing invalidates the iterator, so the loop must end here.
         mRows.erase(it);
         break;
      }
   if (GuiExListCtrl* list = mList)
      list->removeRow(row);
   // Told last, with the name copied at the start, so the call does not depend on the row.
   if (IslandPaneEditor* editor = findIslandEditor())
      tellRemove(*editor, name);
}

void GuiIslandItemsPane::pressApply()
{
   SimObjectPtr<GuiIslandItemRow> row = selectedRow();
   GuiEditTextWithText* field = mNameField;
   if (!row || !field)
      return;
   const std::string name = field->getValue();
   // The row's own name is allowed, so a press can change just the second field. With rows
   // Unnamed_0 and Unnamed_1, giving the first the name Unnamed_1 is refused, while keeping
   // Unnamed_0 goes through.
   if (findRow(name, row))
   {
      showIslandToolWarning("islandtool_invalid_name", texts().takenKey);
      return;
   }
   SimObjectPtr<GuiIslandItemsPane> self = this;
   renameRow(row, name);
   // Runs after the rename because the mesh pane files the type under the new name.
   if (self && row)
      applyToRow(row, name);
}

void GuiIslandItemsPane::pressTransform()
{
   // Needs no selected row; the derived panes turn this into a switch of the editor's move mode.
   if (IslandPaneEditor* editor = findIslandEditor())
      tellTransform(*editor);
}

// --- the dynamic meshes pane -------------------------------------------------------------------

const GuiIslandItemsPane::Texts& GuiIslandCpDynamicMeshesContent::texts() const
{
   // Built once, on the first call, and kept until the program ends, so the returned reference
   // stays valid. The names and tooltips inside follow the order add, remove, apply, transform.
   static const Texts meshTexts = {
      "GUI_I_DynamicMeshList",
      {"GUI_I_AddDynamicMeshButton", "GUI_I_RemoveDynamicMeshButton", "GUI_I_ApplyDynamicMeshButton",
       "GUI_I_MoveMeshButton"},
      {"islandtool_mesh_add_tooltip", "islandtool_mesh_remove_tooltip", "islandtool_mesh_apply_tooltip",
       "islandtool_mesh_transform_tooltip"},
      "islandtool_mesh_clash",
      "islandtool_mesh_clash_title",
      "islandtool_mesh_taken",
   };
   return meshTexts;
}

bool GuiIslandCpDynamicMeshesContent::buildSecondField()
{
   mTypeList = addLabelledField(this, new GuiDropdownWithText, nullptr, kSecondFieldY, "islandtool_field_meshtype");
   if (!mTypeList)
      return false;
   // The entry number is the mesh type itself, which applyToRow stores and sends to the island
   // data. Reordering kMeshTypeKeys would therefore change what existing numbers show.
   for (S32 type = 0; type < MeshTypeCount && mTypeList; ++type)
      mTypeList->addEntry(screenPhrase(kMeshTypeKeys[type]), type);
   return bool(mTypeList);
}

void GuiIslandCpDynamicMeshesContent::onRemove()
{
   deleteScreenChild(mTypeList);
   Parent::onRemove();
}

void GuiIslandCpDynamicMeshesContent::onNewItem()
{
   // The number is used up even if the add is refused, so the next press tries a new name: after
   // Unnamed_4 comes Unnamed_5.
   addMesh("Unnamed_" + std::to_string(sNextNumber++));
}

void GuiIslandCpDynamicMeshesContent::onRowSelected(GuiIslandItemRow* row)
{
   auto* mesh = dynamic_cast<GuiIslandDynamicMesh*>(row);
   GuiDropdownWithText* types = mTypeList;
   // Brings the list in line with the row. Otherwise Apply would give this row the type left over
   // from an earlier one.
   if (mesh && types && types->getDropdown())
      types->getDropdown()->setSelected(mesh->mType);
}

void GuiIslandCpDynamicMeshesContent::applyToRow(GuiIslandItemRow* row, const std::string& name)
{
   auto* mesh = dynamic_cast<GuiIslandDynamicMesh*>(row);
   GuiDropdownWithText* types = mTypeList;
   if (!mesh || !types)
      return;
   // The row keeps its type even with no editor or no current island, in which case only the
   // island data goes without the change. The name passed below must be the new one, since the
   // rename has already been sent.
   mesh->mType = types->getSelected();
   IslandPaneEditor* editor = findIslandEditor();
   if (IslandZoneData* island = editor ? editor->getCurrentZoneData() : nullptr)
      island->setDynamicMeshType(name, mesh->mType);
}

// Meshes have no emitter, so the last argument is ignored.
void GuiIslandCpDynamicMeshesContent::tellAdd(IslandPaneEditor& editor, const std::string& name,
                                              const std::string&)
{
   editor.addDynamicMesh(name);
}

void GuiIslandCpDynamicMeshesContent::tellRemove(IslandPaneEditor& editor, const std::string& name)
{
   editor.removeDynamicMesh(name);
}

void GuiIslandCpDynamicMeshesContent::tellRename(IslandPaneEditor& editor, const std::string& from,
                                                 const std::string& to)
{
   // Old name first, then new; the editor needs both to find the item and rename it.
   editor.changeDynamicMeshName(from, to);
}

void GuiIslandCpDynamicMeshesContent::tellTransform(IslandPaneEditor& editor)
{
   editor.toggleMoveMesh();
}

// --- the particle effects pane -----------------------------------------------------------------

const GuiIslandItemsPane::Texts& GuiIslandCpParticleEffectsContent::texts() const
{
   // The same layout as the mesh pane's texts, so the shared code can index both alike.
   static const Texts particleTexts = {
      "GUI_I_pSystemList",
      {"GUI_I_AddpSystemButton", "GUI_I_RemovepSystemButton", "GUI_I_ApplypSystemButton",
       "GUI_I_MovepSystemButton"},
      {"islandtool_particle_add_tooltip", "islandtool_particle_remove_tooltip",
       "islandtool_particle_apply_tooltip", "islandtool_particle_transform_tooltip"},
      "islandtool_particle_clash",
      "islandtool_particle_clash_title",
      "islandtool_particle_taken",
   };
   return particleTexts;
}

bool GuiIslandCpParticleEffectsContent::buildSecondField()
{
   mEmitterField = addLabelledField(this, new GuiEditTextWithText, nullptr, kSecondFieldY, "islandtool_field_emitter");
   return bool(mEmitterField);
}

void GuiIslandCpParticleEffectsContent::onRemove()
{
   // The pane's own field goes first, then the base removes the rows and shared controls.
   deleteScreenChild(mEmitterField);
   Parent::onRemove();
}

void GuiIslandCpParticleEffectsContent::onNewItem()
{
   GuiEditTextWithText* field = mEmitterField;
   const std::string emitter = field ? field->getValue() : std::string();
   // An emitter is required for a new system. The check comes before the number is taken, so a
   // refused press does not skip a name.
   if (emitter.empty())
   {
      showIslandToolWarning("islandtool_noemitter_title", "islandtool_noemitter");
      return;
   }
   addSystem("Unnamed_" + std::to_string(sNextNumber++), emitter);
}

void GuiIslandCpParticleEffectsContent::tellAdd(IslandPaneEditor& editor, const std::string& name,
                                                const std::string& emitter)
{
   // Here the emitter does reach the editor, together with the name under which later renames and
   // removals will find the system.
   editor.addParticleSystem(name, emitter);
}

void GuiIslandCpParticleEffectsContent::tellRemove(IslandPaneEditor& editor, const std::string& name)
{
   editor.removeParticleSystem(name);
}

void GuiIslandCpParticleEffectsContent::tellRename(IslandPaneEditor& editor, const std::string& from,
                                                   const std::string& to)
{
   editor.changeParticleSystemName(from, to);
}

void GuiIslandCpParticleEffectsContent::tellTransform(IslandPaneEditor& editor)
{
   editor.toggleMoveParticleSystem();
}
} // namespace Thaumarchs
