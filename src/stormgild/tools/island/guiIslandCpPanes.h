// The island control panel's two item panes: the dynamic meshes placed on
// the island ("GUI_I_DynamicMeshesContent") and its particle systems
// ("GUI_I_ParticleEffectsContent"). Each lists its items' names as rows
// (GuiIslandDynamicMesh, GuiIslandParticleSystem) with Add, Remove, Apply
// and Transform buttons, a Name field and the mesh type list or the emitter
// field. The items themselves belong to the island connections editor: the
// panes tell it of every change (islandEditorLink.h), and change only their
// rows while it is missing. Names compare byte for byte. New items are named
// "Unnamed_" + a program-wide counter per pane kind; a name a row already
// has is refused with a warning box and changes nothing.
//
// Registering a child may run scripts that delete the pane: the pane holds
// its children by safe pointers and checks itself after each step. Main
// thread only.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/frontend/guiEditTextWithText.h"
#include "stormgild/gui/kit/guiExListCtrl.h"
#include "stormgild/gui/kit/guiExPopUpMenuCtrl.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"

#include <string>
#include <vector>

namespace Thaumarchs
{
class IslandPaneEditor;

// A row: the item's name in a markup text.
class GuiIslandItemRow : public GuiExListObject
{
public:
   typedef GuiExListObject Parent;
   using Parent::Parent;

   bool onAdd() override;
   void onRemove() override;

   const std::string& getName() const { return mName; }
   // Stores the name and shows it.
   void setName(const std::string& name);
   GuiMLTextCtrl* getLabel() const { return mLabel; }

private:
   std::string mName;
   SimObjectPtr<GuiMLTextCtrl> mLabel;
};

class GuiIslandDynamicMesh : public GuiIslandItemRow
{
public:
   typedef GuiIslandItemRow Parent;
   using Parent::Parent;
   DECLARE_CONOBJECT(GuiIslandDynamicMesh);
   S32 mType = 0; // set only by Apply
};

class GuiIslandParticleSystem : public GuiIslandItemRow
{
public:
   typedef GuiIslandItemRow Parent;
   using Parent::Parent;
   DECLARE_CONOBJECT(GuiIslandParticleSystem);
};

// What the two panes share; the kinds differ in texts, rows, their second
// field and the editor operations they call.
class GuiIslandItemsPane : public GuiControl
{
public:
   typedef GuiControl Parent;
   enum Button
   {
      AddButton,
      RemoveButton,
      ApplyButton,
      TransformButton,
      ButtonCount,
   };

   bool onAdd() override;
   void onRemove() override;

   // The selected row's name; empty when none is selected.
   std::string getSelectedName() const;
   // Deletes every row (the editor's items stay).
   void clearItems();

   void pressAdd();
   void pressRemove();
   void pressApply();
   void pressTransform();

   GuiExListCtrl* getList() const { return mList; }
   GuiExScrollCtrl* getScroll() const { return mScroll; }
   GuiCallbackButton* getButton(Button button) const { return mButtons[button]; }
   GuiEditTextWithText* getNameField() const { return mNameField; }
   // The live rows in the order they were added.
   std::vector<GuiIslandItemRow*> getRows() const;

protected:
   struct Texts
   {
      const char* listName;
      const char* buttonNames[ButtonCount];
      const char* tooltipKeys[ButtonCount];
      const char* clashKey;      // adding a name a row has
      const char* clashTitleKey;
      const char* takenKey;      // applying a name another row has
   };
   virtual const Texts& texts() const = 0;
   virtual GuiIslandItemRow* makeRow() = 0;
   // Builds the control under the Name field; false when the pane went.
   virtual bool buildSecondField() = 0;
   virtual void onNewItem() = 0;
   virtual void onRowSelected(GuiIslandItemRow*) {}
   // Apply's last steps for the kind.
   virtual void applyToRow(GuiIslandItemRow*, const std::string&) {}
   virtual void tellAdd(IslandPaneEditor& editor, const std::string& name, const std::string& emitter) = 0;
   virtual void tellRemove(IslandPaneEditor& editor, const std::string& name) = 0;
   virtual void tellRename(IslandPaneEditor& editor, const std::string& from, const std::string& to) = 0;
   virtual void tellTransform(IslandPaneEditor& editor) = 0;

   // A row and the editor's item for the name; refused (box) when a row
   // has the name.
   void addItem(const std::string& name, const std::string& emitter);
   void renameRow(GuiIslandItemRow* row, const std::string& name);
   GuiIslandItemRow* findRow(const std::string& name, const GuiIslandItemRow* except = nullptr) const;
   GuiIslandItemRow* selectedRow() const;

private:
   static void rowSelected(SimObject* target, GuiExListCtrl* list, GuiExListObject* row);
   bool buildButtons();

   SimObjectPtr<GuiExScrollCtrl> mScroll;
   SimObjectPtr<GuiExListCtrl> mList;
   SimObjectPtr<GuiCallbackButton> mButtons[ButtonCount];
   SimObjectPtr<GuiEditTextWithText> mNameField;
   std::vector<SimObjectPtr<GuiIslandItemRow>> mRows;
};

class GuiIslandCpDynamicMeshesContent : public GuiIslandItemsPane
{
public:
   typedef GuiIslandItemsPane Parent;
   DECLARE_CONOBJECT(GuiIslandCpDynamicMeshesContent);
   static constexpr S32 MeshTypeCount = 8;

   void onRemove() override;
   void addMesh(const std::string& name) { addItem(name, std::string()); }
   GuiDropdownWithText* getTypeList() const { return mTypeList; }

   // Numbers the next new mesh; counts up for the whole run.
   static inline U32 sNextNumber = 0;

protected:
   const Texts& texts() const override;
   GuiIslandItemRow* makeRow() override { return new GuiIslandDynamicMesh(getList()); }
   bool buildSecondField() override;
   void onNewItem() override;
   void onRowSelected(GuiIslandItemRow* row) override;
   void applyToRow(GuiIslandItemRow* row, const std::string& name) override;
   void tellAdd(IslandPaneEditor& editor, const std::string& name, const std::string&) override;
   void tellRemove(IslandPaneEditor& editor, const std::string& name) override;
   void tellRename(IslandPaneEditor& editor, const std::string& from, const std::string& to) override;
   void tellTransform(IslandPaneEditor& editor) override;

private:
   SimObjectPtr<GuiDropdownWithText> mTypeList;
};

class GuiIslandCpParticleEffectsContent : public GuiIslandItemsPane
{
public:
   typedef GuiIslandItemsPane Parent;
   DECLARE_CONOBJECT(GuiIslandCpParticleEffectsContent);

   void onRemove() override;
   void addSystem(const std::string& name, const std::string& emitter) { addItem(name, emitter); }
   GuiEditTextWithText* getEmitterField() const { return mEmitterField; }

   // Numbers the next new particle system; counts up for the whole run.
   static inline U32 sNextNumber = 0;

protected:
   const Texts& texts() const override;
   GuiIslandItemRow* makeRow() override { return new GuiIslandParticleSystem(getList()); }
   bool buildSecondField() override;
   void onNewItem() override;
   void tellAdd(IslandPaneEditor& editor, const std::string& name, const std::string& emitter) override;
   void tellRemove(IslandPaneEditor& editor, const std::string& name) override;
   void tellRename(IslandPaneEditor& editor, const std::string& from, const std::string& to) override;
   void tellTransform(IslandPaneEditor& editor) override;

private:
   SimObjectPtr<GuiEditTextWithText> mEmitterField;
};

// The warning box of the island tools: title and text from phrase keys.
void showIslandToolWarning(const char* titleKey, const char* textKey);
} // namespace Thaumarchs
