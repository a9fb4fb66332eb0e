/*
 * Builds the island editor's control panel and carries values between its controls and a
 * TerritoryDefinition. The panel creates five panes, and buildSection registers each one in turn
 * into a collapsible section; each pane builds its own controls in its onAdd and deletes them in
 * its onRemove. Button presses go out through tellEditor, while territory values pass through
 * getTerritory and showTerritory, both driven by one table indexed by Field. Controls are held by
 * SimObjectPtr, which turns null when its object is deleted, so building steps test these pointers
 * before going on.
 */
#include "stormgild/tools/island/guiIslandCp.h"

#include "platform/platformString.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/tools/island/guiIslandCpPanes.h"
#include "stormgild/tools/island/islandEditorLink.h"
#include "stormgild/tools/island/islandToolsInternal.h"
#include "stormgild/tools/island/islandsFile.h"

namespace Thaumarchs
{
using namespace IslandPanes;

// Registers the classes with the console, so that script can create and name them like other
// engine objects.
IMPLEMENT_CONOBJECT(GuiIslandCpEditContent);
IMPLEMENT_CONOBJECT(GuiIslandCpZoneContent);
IMPLEMENT_CONOBJECT(GuiIslandCpTerritoryContent);
IMPLEMENT_CONOBJECT(GuiIslandCp);

namespace
{
// Calls the editor's operation when an editor is there.
void tellEditor(void (IslandPaneEditor::*operation)())
{
   // The editor is looked up at each press and no pointer to it is kept, so it can come and go
   // while the panel stands. Without one the press does nothing.
   if (IslandPaneEditor* editor = findIslandEditor())
      (editor->*operation)();
}

// The array is taken by reference so that N is deduced; a new entry in a Button, Field or Section
// enum is therefore covered without a change here.
template <class T, size_t N> void deleteAll(SimObjectPtr<T> (&slots)[N])
{
   for (SimObjectPtr<T>& slot : slots)
      deleteScreenChild(slot);
}
} // namespace

// --- the file commands ---------------------------------------------------------------------------

bool GuiIslandCpEditContent::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Turns null if the pane is deleted while a child is being registered. Each further control is
   // built only while it still points to the pane.
   SimObjectPtr<GuiIslandCpEditContent> self = this;
   mButtons[SaveButton] = addTextButton(this, this, &GuiIslandCpEditContent::pressSave, "GUI_I_SaveButton",
                                        Point2I(64, 32), "islandtool_save", "islandtool_save_tooltip");
   if (self)
      mButtons[OpenButton] = addTextButton(this, this, &GuiIslandCpEditContent::pressOpen, "GUI_I_LoadIslandButton",
                                           Point2I(8, 32), "islandtool_open", "islandtool_open_tooltip");
   if (self)
      mButtons[LoadButton] =
          addTextButton(this, this, &GuiIslandCpEditContent::pressLoad, "GUI_I_LoadIslandsFromFileButton",
                        Point2I(120, 32), "islandtool_load", "islandtool_load_tooltip");
   if (self)
   {
      auto* menu = new GuiPopUpMenuCtrl;
      menu->setPosition(Point2I(8, 8));
      // Leaves 8 pixels free on both sides: a pane 300 wide gets a menu 284 wide. The extent must
      // be set before registration, which buildSection does.
      menu->setExtent(Point2I(getExtent().x - 16, 16));
      mIslandsMenu = buildScreenChild<GuiPopUpMenuCtrl>(this, menu, "GUI_I_IslandsMenu",
                                                        {{"profile", "gui_profile_dropdown"}});
   }
   if (self)
      mButtons[ComplementButton] =
          addTextButton(this, this, &GuiIslandCpEditContent::pressComplement, "GUI_I_ComplementLoadIslandsButton",
                        Point2I(210, 32), "islandtool_complement", "islandtool_complement_tooltip");
   return true;
}

void GuiIslandCpEditContent::onRemove()
{
   // The pane's own controls go first and the base class's removal runs last.
   deleteAll(mButtons);
   deleteScreenChild(mIslandsMenu);
   Parent::onRemove();
}

void GuiIslandCpEditContent::pressSave()
{
   tellEditor(&IslandPaneEditor::save);
}

void GuiIslandCpEditContent::pressOpen()
{
   tellEditor(&IslandPaneEditor::openIsland);
}

void GuiIslandCpEditContent::pressLoad()
{
   tellEditor(&IslandPaneEditor::loadFromFile);
}

void GuiIslandCpEditContent::pressComplement()
{
   tellEditor(&IslandPaneEditor::complement);
}

// --- the zone header -----------------------------------------------------------------------------

bool GuiIslandCpZoneContent::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Rows stand in the order of the Field enum, because the loop below uses the same index for the
   // table and for mFields. A reordered row would put a control under the wrong Field.
   const struct
   {
      const char* name;
      const char* labelKey;
   } fields[FieldCount] = {{"GUI_I_ZoneName", "islandtool_zone_name"},
                           {"GUI_I_ZoneId", "islandtool_zone_id"},
                           {"GUI_I_SS", "islandtool_zone_soulshards"},
                           {"GUI_I_ZoneLevel", "islandtool_zone_level"}};
   SimObjectPtr<GuiIslandCpZoneContent> self = this;
   // Rows are 23 pixels apart, at y 8, 31, 54 and 77, which fits the 106 pixels given to this pane
   // in kSections. The loop ends early if the pane is deleted on the way.
   for (S32 i = 0; i < FieldCount && self; ++i)
      mFields[i] = addLabelledField(this, new GuiEditTextWithText, fields[i].name, 8 + 23 * i, fields[i].labelKey);
   return true;
}

void GuiIslandCpZoneContent::onRemove()
{
   deleteAll(mFields);
   Parent::onRemove();
}

// --- the territory's properties --------------------------------------------------------------

namespace
{
// Describes one labelled field: its caption, whether it is a dropdown or a text box, and the
// member of TerritoryDefinition it stands for. Building, reading and filling all follow this
// description, so a new text property needs a Field entry and a table row but no new branch.
struct TerritoryField
{
   const char* labelKey;
   bool list;
   std::string TerritoryDefinition::*text; // null for the two levels
};
// Indexed by Field, so the order must match the enum: row 5 is IngredientList and goes with
// preferredIngredient. The two rows with a null member are handled by levelOf.
const TerritoryField kTerritoryFields[GuiIslandCpTerritoryContent::FieldCount] = {
   {"islandtool_field_name", false, &TerritoryDefinition::name},
   {"islandtool_field_icon", false, &TerritoryDefinition::icon},
   {"islandtool_field_comment", false, &TerritoryDefinition::comment},
   {"islandtool_field_level", false, nullptr},
   {"islandtool_field_maxlevel", false, nullptr},
   {"islandtool_field_ingredient", true, &TerritoryDefinition::preferredIngredient},
   {"islandtool_field_climate", true, &TerritoryDefinition::climateMaps},
   {"islandtool_field_bonus", true, &TerritoryDefinition::bonus},
   {"islandtool_field_type", true, &TerritoryDefinition::territoryType},
   {"islandtool_field_description", false, &TerritoryDefinition::description},
   {"islandtool_field_sound", false, &TerritoryDefinition::sound},
};
// The first field starts below the edge checkbox, which ends at 112 + 20 = 132. The eleventh
// starts at 151 + 23 * 10 = 381, within the pane's height of 410; more fields need a larger
// contentHeight in kSections.
constexpr S32 kFirstFieldY = 151;
constexpr S32 kFieldStep = 23;
// The Type list's fixed entries, numbered from 0.
const char* const kTerritoryTypes[] = {"", "GENERATED_MISSION", "PEACEFUL", "ENABLED_GENERATED_MISSION", "CITY"};

// Returns a reference so that the same choice serves reading and writing. Every field other than
// LevelField gives maxLevel, so call it only for the rows whose text member is null.
S32& levelOf(TerritoryDefinition& territory, GuiIslandCpTerritoryContent::Field field)
{
   return field == GuiIslandCpTerritoryContent::LevelField ? territory.level : territory.maxLevel;
}

// The empty choice numbered 0, then the texts from 1.
void fillChoices(GuiDropdownWithText* list, const std::vector<std::string>& texts)
{
   // A null list is accepted and nothing is added. For the single text "a" the entries become ""
   // as 0 and "a" as 1; number 0 has to stay the empty choice because showTerritory selects it
   // when there is no territory.
   SimObjectPtr<GuiDropdownWithText> held = list;
   if (held)
      held->addEntry("", 0);
   for (size_t i = 0; i < texts.size() && held; ++i)
      held->addEntry(texts[i], S32(i + 1));
}
} // namespace

// The stages depend on each other: loadChoices fills lists that buildFields has made. Both
// building stages return false only when the pane was deleted meanwhile, and then nothing more is
// touched. The result of loadChoices is not used.
bool GuiIslandCpTerritoryContent::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The pane stands whatever the islands file holds.
   if (buildButtons() && buildFields())
      loadChoices();
   return true;
}

bool GuiIslandCpTerritoryContent::buildButtons()
{
   SimObjectPtr<GuiIslandCpTerritoryContent> self = this;
   auto* edit = new GuiCallbackBitmapButton(this, &GuiIslandCpTerritoryContent::pressEditMode);
   edit->setPosition(Point2I(8, 8));
   edit->setExtent(Point2I(96, 96));
   edit->setTooltip(screenPhrase("islandtool_edit_tooltip"));
   // Kept in a local so that the pointer from c_str() stays valid for as long as the button is
   // being built.
   const std::string editCaption = screenPhrase("islandtool_edit");
   mEditModeButton = buildScreenChild<GuiCallbackBitmapButton>(
       this, edit, "GUI_I_EditModeButton",
       {{"Bitmap", ButtonBitmap}, {"text", editCaption.c_str()}, {"pressable", "true"}});
   if (mEditModeButton)
      mEditModeButton->setBitmap("vexa/client/gui/lobby/images/afk_button");
   if (!self)
      return false;
   auto* edge = new GuiCallbackCheckBox(this, &GuiIslandCpTerritoryContent::edgeChanged);
   edge->setPosition(Point2I(8, 112));
   edge->setExtent(Point2I(200, 20));
   const std::string edgeCaption = screenPhrase("islandtool_isedge");
   mEdgeCheckBox = buildScreenChild<GuiCallbackCheckBox>(
       this, edge, "GUI_I_EdgeCheckbox", {{"profile", "gui_profile_checkbox"}, {"text", edgeCaption.c_str()}});
   // Unchecked through the action path, and the handler hears of it.
   if (mEdgeCheckBox)
      mEdgeCheckBox->setStateViaAction(false);
   // Passes the cleared flag on through edgeChanged, so an editor that exists at this moment gets
   // setEdge(false) in step with the unchecked box.
   if (self && mEdgeCheckBox)
      edgeChanged(false);
   if (self)
      mAutoDetectButton = addTextButton(this, this, &GuiIslandCpTerritoryContent::pressAutoDetect,
                                        "GUI_I_AutoDetectButton", Point2I(112, 8), "islandtool_autodetect", nullptr);
   if (!self)
      return false;
   auto* distance = new GuiDynamicTextEdit;
   distance->setPosition(Point2I(200, 13));
   distance->setExtent(Point2I(80, 19));
   mDistanceField = buildScreenChild<GuiDynamicTextEdit>(this, distance, nullptr,
                                                         {{"profile", "gui_profile_default"}, {"visible", "true"}});
   if (mDistanceField)
      mDistanceField->setText("200.0");
   if (self)
      mPreviewButton = addTextButton(this, this, &GuiIslandCpTerritoryContent::pressPreview,
                                     "GUI_I_PreviewModeButton", Point2I(112, 45), "islandtool_preview", nullptr);
   // False means the pane itself is gone. A single control that failed to build does not count.
   return bool(self);
}

// Makes the controls in table order, field i at y 151 + 23 * i, so the ingredient list (5) lands
// at 266. They are registered without names and are reached through mFields, which holds plain
// GuiControl pointers because it mixes dropdowns and text boxes.
bool GuiIslandCpTerritoryContent::buildFields()
{
   SimObjectPtr<GuiIslandCpTerritoryContent> self = this;
   for (S32 i = 0; i < FieldCount && self; ++i)
   {
      const S32 y = kFirstFieldY + kFieldStep * i;
      const char* label = kTerritoryFields[i].labelKey;
      if (kTerritoryFields[i].list)
         mFields[i] = addLabelledField(this, new GuiDropdownWithText, nullptr, y, label);
      else
         mFields[i] = addLabelledField(this, new GuiEditTextWithText, nullptr, y, label);
   }
   return bool(self);
}

void GuiIslandCpTerritoryContent::onRemove()
{
   deleteAll(mFields);
   deleteScreenChild(mEditModeButton);
   deleteScreenChild(mEdgeCheckBox);
   deleteScreenChild(mAutoDetectButton);
   deleteScreenChild(mDistanceField);
   deleteScreenChild(mPreviewButton);
   Parent::onRemove();
}

GuiEditTextWithText* GuiIslandCpTerritoryContent::getTextField(Field field) const
{
   // The inner cast takes the raw pointer out of the SimObjectPtr; the dynamic_cast then gives
   // null for an empty slot or another kind of control. getTerritory and showTerritory rely on
   // that null to tell the kinds apart.
   return dynamic_cast<GuiEditTextWithText*>(static_cast<GuiControl*>(mFields[field]));
}

GuiDropdownWithText* GuiIslandCpTerritoryContent::getList(Field field) const
{
   return dynamic_cast<GuiDropdownWithText*>(static_cast<GuiControl*>(mFields[field]));
}

// Fills the Type list first, so its entries are there even when the islands file cannot be read.
// The lists are not cleared beforehand: onAdd calls this once, on newly built lists.
bool GuiIslandCpTerritoryContent::loadChoices()
{
   if (GuiDropdownWithText* types = getList(TypeList))
   {
      SimObjectPtr<GuiDropdownWithText> held = types;
      for (size_t i = 0; i < std::size(kTerritoryTypes) && held; ++i)
         held->addEntry(kTerritoryTypes[i], S32(i));
   }
   const IslandChoices choices = readIslandChoices();
   if (!choices.loaded)
      return false;
   // A file that was read but has no islands still counts as success; the three lists then stay
   // without entries, even the empty choice.
   if (choices.hasIslands)
   {
      fillChoices(getList(BonusList), choices.bonuses);
      fillChoices(getList(IngredientList), choices.ingredients);
      fillChoices(getList(ClimateList), choices.climateMaps);
   }
   return true;
}

TerritoryDefinition GuiIslandCpTerritoryContent::getTerritory() const
{
   // Starts from the defaults, so members with no field here keep them. A field whose control is
   // missing reads as empty text.
   TerritoryDefinition territory;
   for (S32 i = 0; i < FieldCount; ++i)
   {
      const Field field = Field(i);
      std::string text;
      if (GuiDropdownWithText* list = getList(field))
         text = list->getSelectedText();
      else if (GuiEditTextWithText* edit = getTextField(field))
         text = edit->getValue();
      // Text rows are stored through the member pointer. The level rows are converted: "12"
      // becomes 12, and an empty box becomes 0.
      if (kTerritoryFields[i].text)
         territory.*kTerritoryFields[i].text = text;
      else
         levelOf(territory, field) = strToInt(text.c_str());
   }
   return territory;
}

void GuiIslandCpTerritoryContent::showTerritory(const TerritoryDefinition* territory)
{
   // Works on a copy, because levelOf needs a territory it may write to, and a null argument then
   // simply means default values.
   TerritoryDefinition shown = territory ? *territory : TerritoryDefinition();
   for (S32 i = 0; i < FieldCount; ++i)
   {
      const Field field = Field(i);
      // Three cases: a text row shows its member, a level row shows its number (3 as "3"), and a
      // level row without a territory shows an empty box instead of the default number.
      const std::string text = kTerritoryFields[i].text ? shown.*kTerritoryFields[i].text
                               : territory                ? std::to_string(levelOf(shown, field))
                                                          : std::string();
      if (GuiDropdownWithText* list = getList(field))
      {
         // With no territory the choice goes back to entry 0, the empty one that loadChoices and
         // fillChoices put first.
         if (territory)
            list->selectByText(text);
         else
            list->setSelected(0);
         list->setActive(territory != nullptr);
      }
      else if (GuiEditTextWithText* edit = getTextField(field))
      {
         edit->setValue(text);
         edit->setActive(territory != nullptr);
         // The text box inside the labelled field is switched as well as the field around it.
         if (GuiDynamicTextEdit* inner = edit->getEdit())
            inner->setActive(territory != nullptr);
      }
   }
}

F32 GuiIslandCpTerritoryContent::getAutoDetectDistance() const
{
   // Without the field the distance is 0, not the 200 the field starts with.
   GuiDynamicTextEdit* field = mDistanceField;
   return field ? zoneFloatFromText(field->getText().c_str()) : 0.0f;
}

void GuiIslandCpTerritoryContent::pressEditMode()
{
   tellEditor(&IslandPaneEditor::toggleEditMode);
}

void GuiIslandCpTerritoryContent::pressAutoDetect()
{
   tellEditor(&IslandPaneEditor::autoDetect);
}

void GuiIslandCpTerritoryContent::pressPreview()
{
   tellEditor(&IslandPaneEditor::togglePreview);
}

// Called when the checkbox changes, and once by buildButtons to announce the starting state.
void GuiIslandCpTerritoryContent::edgeChanged(bool edge)
{
   if (IslandPaneEditor* editor = findIslandEditor())
      editor->setEdge(edge);
}

// --- the panel -----------------------------------------------------------------------------------

namespace
{
// Sets how one section is built. The section's height and its pane's height are separate: the
// territory section starts at 200 while its pane is 410 tall. A null contentName registers the
// pane without a name.
struct SectionLook
{
   const char* titleKey;
   S32 height;        // the section's first height
   S32 contentHeight; // its pane's
   const char* contentName;
};
// Indexed by Section, in the same order as the contents array in onAdd; the two must be changed
// together.
const SectionLook kSections[GuiIslandCp::SectionCount] = {
   {"islandtool_section_header", 64, 64, nullptr},
   {"islandtool_section_zone", 106, 106, nullptr},
   {"islandtool_section_territory", 200, 410, nullptr},
   {"islandtool_section_meshes", 200, 200, "GUI_I_DynamicMeshesContent"},
   {"islandtool_section_particles", 200, 200, "GUI_I_ParticleEffectsContent"},
};
} // namespace

// Named before the base links the script namespaces, which include the
// object's name (the removal unlinks the same chain).
bool GuiIslandCp::onAdd()
{
   assignName("GUI_I_IslandCp");
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiIslandCp> self = this;
   // All five panes are created before any is registered. buildSection takes over one per call,
   // whatever it returns; the rest still belong to this function.
   GuiControl* contents[SectionCount] = {new GuiIslandCpEditContent, new GuiIslandCpZoneContent,
                                         new GuiIslandCpTerritoryContent, new GuiIslandCpDynamicMeshesContent,
                                         new GuiIslandCpParticleEffectsContent};
   for (S32 i = 0; i < SectionCount; ++i)
      if (!buildSection(Section(i), contents[i], kSections[i].contentHeight))
      {
         // Reached only when the panel was deleted while section i was built. If that happens at
         // section 1, panes 2 to 4 were never handed over and are deleted here; this cleanup uses
         // locals only.
         for (S32 j = i + 1; j < SectionCount; ++j)
            delete contents[j];
         break;
      }
   return true;
}

// Registers the section, then the pane, then joins them, checking after each step what still
// exists. The result speaks of the panel alone: a section that fails while the panel lives gives
// true, and onAdd goes on with the next one.
bool GuiIslandCp::buildSection(Section section, GuiControl* content, S32 contentHeight)
{
   SimObjectPtr<GuiIslandCp> self = this;
   const S32 width = getExtent().x;
   auto* collapse = new GuiCollapseCtrl;
   collapse->setExtent(Point2I(width, kSections[section].height));
   collapse->mOwner = this;
   SimObjectPtr<GuiCollapseCtrl> held = buildScreenChild<GuiCollapseCtrl>(this, collapse, nullptr);
   mSections[section] = held;
   if (!self || !held)
   {
      delete content; // never registered
      return bool(self);
   }
   held->setTitle(screenPhrase(kSections[section].titleKey));
   content->setExtent(Point2I(width, contentHeight));
   // No parent is given here, since addContent puts the pane into the section below. Its extent is
   // set before this call because the panes lay out their controls from it in onAdd.
   SimObjectPtr<GuiControl> pane = buildScreenChild<GuiControl>(nullptr, content, kSections[section].contentName);
   if (section == TerritorySection)
      mTerritoryPane = dynamic_cast<GuiIslandCpTerritoryContent*>(static_cast<GuiControl*>(pane));
   // If only the pane failed, its section stays in the column with a title and no content.
   if (!self || !held || !pane)
      return bool(self);
   held->addContent(pane);
   if (!self || !held)
      return bool(self);
   // The header section stays open and takes its height from the content just added; the others
   // are toggled shut.
   if (section == HeaderSection)
      held->updateHeight();
   else
      held->toggle();
   return bool(self);
}

void GuiIslandCp::onRemove()
{
   // Cleared before the sections are deleted, so a getTerritory call during the removal gets a
   // default territory and does not reach a pane that is going away.
   mTerritoryPane = nullptr;
   deleteAll(mSections);
   Parent::onRemove();
}

TerritoryDefinition GuiIslandCp::getTerritory() const
{
   GuiIslandCpTerritoryContent* pane = mTerritoryPane;
   return pane ? pane->getTerritory() : TerritoryDefinition();
}

void GuiIslandCp::showTerritory(const TerritoryDefinition* territory)
{
   // Without the pane the call has no effect, just as getTerritory then answers with defaults.
   if (GuiIslandCpTerritoryContent* pane = mTerritoryPane)
      pane->showTerritory(territory);
}
} // namespace Thaumarchs
