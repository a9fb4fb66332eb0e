// GuiIslandCp ("GUI_I_IslandCp"): the island editor's control panel beside
// its 3D view, a column of five collapsible sections stacked by the panel:
// the file commands (GuiIslandCpEditContent, expanded), the zone header
// fields (GuiIslandCpZoneContent), the territory's properties
// (GuiIslandCpTerritoryContent), the dynamic meshes and the particle
// effects (guiIslandCpPanes.h), the last four collapsed. The panes keep no
// island data: their buttons call the island connections editor found by
// name (islandEditorLink.h), and the editor reads and fills their fields
// through the names they register ("GUI_I_..."). The owner gives the panel
// its extent before registering it. Main thread only.
#pragma once

#include "gui/controls/guiPopUpCtrl.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/frontend/guiEditTextWithText.h"
#include "stormgild/gui/kit/guiCollapseCtrl.h"
#include "stormgild/gui/kit/guiExPopUpMenuCtrl.h"
#include "stormgild/gui/kit/guiExScrollDummy.h"
#include "stormgild/tools/island/zoneDefinition.h"

#include <string>

namespace Thaumarchs
{
class GuiIslandCpTerritoryContent;

class GuiIslandCpEditContent : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiIslandCpEditContent);
   enum Button
   {
      SaveButton,
      OpenButton,
      LoadButton,
      ComplementButton,
      ButtonCount,
   };
   bool onAdd() override;
   void onRemove() override;

   void pressSave();
   void pressOpen();
   void pressLoad();
   void pressComplement();
   GuiCallbackButton* getButton(Button button) const { return mButtons[button]; }
   GuiPopUpMenuCtrl* getIslandsMenu() const { return mIslandsMenu; }

private:
   SimObjectPtr<GuiCallbackButton> mButtons[ButtonCount];
   SimObjectPtr<GuiPopUpMenuCtrl> mIslandsMenu;
};

class GuiIslandCpZoneContent : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiIslandCpZoneContent);
   enum Field
   {
      NameField,
      IdField,
      SoulShardsField,
      LevelField,
      FieldCount,
   };
   bool onAdd() override;
   void onRemove() override;
   GuiEditTextWithText* getField(Field field) const { return mFields[field]; }

private:
   SimObjectPtr<GuiEditTextWithText> mFields[FieldCount];
};

class GuiIslandCpTerritoryContent : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiIslandCpTerritoryContent);
   // The labelled fields from top to bottom.
   enum Field
   {
      NameField,
      IconField,
      CommentField,
      LevelField,
      MaxLevelField,
      IngredientList,
      ClimateList,
      BonusList,
      TypeList,
      DescriptionField,
      SoundField,
      FieldCount,
   };
   bool onAdd() override;
   void onRemove() override;

   // The pane's texts and choices as a territory (edge flag and neighbours
   // at their defaults); Level and Max level read as atoi.
   TerritoryDefinition getTerritory() const;
   // Fills the fields from the territory and makes them active; without
   // one, empties them and makes them inactive.
   void showTerritory(const TerritoryDefinition* territory);
   // The distance field's text as atof (200 until changed).
   F32 getAutoDetectDistance() const;
   // The Type list's fixed entries, then the bonus, ingredient and climate
   // choices of the islands file; false when it cannot be read.
   bool loadChoices();

   void pressEditMode();
   void pressAutoDetect();
   void pressPreview();
   void edgeChanged(bool edge);

   GuiEditTextWithText* getTextField(Field field) const;
   GuiDropdownWithText* getList(Field field) const;
   GuiCallbackBitmapButton* getEditModeButton() const { return mEditModeButton; }
   GuiCallbackCheckBox* getEdgeCheckBox() const { return mEdgeCheckBox; }
   GuiCallbackButton* getAutoDetectButton() const { return mAutoDetectButton; }
   GuiCallbackButton* getPreviewButton() const { return mPreviewButton; }
   GuiDynamicTextEdit* getDistanceField() const { return mDistanceField; }

private:
   bool buildButtons();
   bool buildFields();

   SimObjectPtr<GuiCallbackBitmapButton> mEditModeButton;
   SimObjectPtr<GuiCallbackCheckBox> mEdgeCheckBox;
   SimObjectPtr<GuiCallbackButton> mAutoDetectButton;
   SimObjectPtr<GuiCallbackButton> mPreviewButton;
   SimObjectPtr<GuiDynamicTextEdit> mDistanceField;
   SimObjectPtr<GuiControl> mFields[FieldCount];
};

class GuiIslandCp : public GuiExScrollDummy
{
public:
   typedef GuiExScrollDummy Parent;
   DECLARE_CONOBJECT(GuiIslandCp);
   enum Section
   {
      HeaderSection,
      ZoneSection,
      TerritorySection,
      MeshesSection,
      ParticlesSection,
      SectionCount,
   };
   bool onAdd() override;
   void onRemove() override;

   TerritoryDefinition getTerritory() const;
   void showTerritory(const TerritoryDefinition* territory);

   GuiCollapseCtrl* getSection(Section section) const { return mSections[section]; }
   GuiIslandCpTerritoryContent* getTerritoryPane() const { return mTerritoryPane; }

private:
   // The section with its title and its content pane (which it takes:
   // registered into the section, or deleted); false when the panel went.
   bool buildSection(Section section, GuiControl* content, S32 contentHeight);

   SimObjectPtr<GuiCollapseCtrl> mSections[SectionCount];
   SimObjectPtr<GuiIslandCpTerritoryContent> mTerritoryPane;
};
} // namespace Thaumarchs
