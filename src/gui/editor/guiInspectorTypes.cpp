// The typed inspector rows. Each binds itself to its console type in
// registerFields (which runs once, when the classes initialise); datablock
// types need no binding, every one of them gets a GuiInspectorDatablockField.
// The script texts the controls run hold ids and identifier field names only.
#include "gui/editor/guiInspectorTypes.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "console/simObjects/simDataBlock.h"
#include "console/simObjects/simSet.h"
#include "gui/controls/guiButtonCtrl.h"
#include "gui/controls/guiPopUpCtrl.h"
#include "gui/controls/guiTextEditCtrl.h"
#include "gui/core/guiControlProfile.h"

#include <algorithm>
#include <strings.h>

IMPLEMENT_CONOBJECT(GuiInspectorTypeEnum);
IMPLEMENT_CONOBJECT(GuiInspectorTypeGuiProfile);
IMPLEMENT_CONOBJECT(GuiInspectorTypeCheckBox);
IMPLEMENT_CONOBJECT(GuiInspectorBrowseRow);
IMPLEMENT_CONOBJECT(GuiInspectorTypeFileName);
IMPLEMENT_CONOBJECT(GuiInspectorTypeColor);
IMPLEMENT_CONOBJECT(GuiInspectorTypeColorI);
IMPLEMENT_CONOBJECT(GuiInspectorTypeColorF);
IMPLEMENT_CONOBJECT(GuiInspectorDatablockField);

namespace
{
const char* const kEnumProfile = "InspectorTypeEnumProfile";

// A null object gives "0", so a command can still be composed when the target or the inspector has
// gone.
std::string idOf(const SimObject* object)
{
   return std::to_string(object ? object->getId() : 0);
}

// Does nothing when the edit control has been deleted or is no pop-up, so callers pass mEdit on
// untested.
void showInPopUp(GuiControl* edit, const char* text)
{
   if (auto* popUp = dynamic_cast<GuiPopUpMenuCtrl*>(edit))
      popUp->setText(text);
}

void bindType(S32 typeId, const char* editorClass)
{
   // An id without a registered console type is skipped.
   if (ConsoleBaseType* type = ConsoleBaseType::getType(typeId))
      type->setInspectorEditorClass(editorClass);
}

// The names of the objects of a set that pass the test, sorted without
// regard to case.
template <class Test>
std::vector<std::string> sortedNames(SimSet* set, Test test)
{
   std::vector<std::string> names;
   // A null set gives an empty list. Objects without a name are left out before the test runs,
   // because the menu entry is the name itself.
   for (U32 i = 0; set && i < set->size(); ++i)
   {
      SimObject* object = set->at(i);
      if (object->getName() && test(object))
         names.emplace_back(object->getName());
   }
   // Names that differ only in case compare as equal, so their order among themselves is not
   // fixed.
   std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return strcasecmp(a.c_str(), b.c_str()) < 0;
   });
   return names;
}
} // namespace

// --- shared by the pop-up rows -------------------------------------------------------------------

GuiPopUpMenuCtrl* GuiInspectorField::makePopUp()
{
   // The cast holds because registerEditor hands back the control it was given, or null after
   // deleting it.
   auto* popUp = static_cast<GuiPopUpMenuCtrl*>(registerEditor(new GuiPopUpMenuCtrl, kEnumProfile));
   if (popUp)
      popUp->setText(readValue().c_str());
   return popUp;
}

std::string GuiInspectorField::refreshCommand() const
{
   // With inspector 1200 and target 1345 this gives "1200.inspect(1345);", which refreshes the
   // rows in place as long as 1345 is still the object shown.
   return std::to_string(inspectorId()) + ".inspect(" + idOf(mTarget) + ");";
}

std::string GuiInspectorField::assignAndRefreshCommand(const GuiControl* popUp)
{
   // Example with row 1410, pop-up 1411, target 1345 and inspector 1200: a field "shape" gives
   // "1345.shape = 1411.getText();1200.inspect(1345);". A name that is no identifier must stay out
   // of the script, so that field gets "1410.apply(1411.getText());1200.inspect(1345);".
   if (!mField || !SimObject::isScriptIdentifier(mField->pFieldname))
      return idOf(this) + ".apply(" + idOf(popUp) + ".getText());" + refreshCommand();
   return idOf(mTarget) + "." + mField->pFieldname + " = " + idOf(popUp) + ".getText();" +
          refreshCommand();
}

// --- enumerations and profiles -----------------------------------------------------------------

void GuiInspectorTypeEnum::registerFields()
{
   Parent::registerFields();
   bindType(TypeEnum, "GuiInspectorTypeEnum");
}

GuiControl* GuiInspectorTypeEnum::makeEditor()
{
   GuiPopUpMenuCtrl* popUp = makePopUp();
   if (!popUp)
      return nullptr;
   // A field without an enum table gets an empty menu that still shows the current value. The
   // table's index becomes the entry's id, but the command reads getText, so picking an entry
   // assigns its label.
   for (S32 i = 0; mField && mField->table && i < mField->table->size; ++i)
      popUp->appendEntry(mField->table->table[i].label, mField->table->table[i].index, 0);
   // The command names the pop-up by id, so it is composed only after makePopUp has registered the
   // control.
   setControlField(popUp, "Command", assignAndRefreshCommand(popUp));
   return popUp;
}

void GuiInspectorTypeEnum::showValue(const char* text)
{
   showInPopUp(mEdit, text);
}

std::string GuiInspectorTypeEnum::readValue()
{
   if (!mTarget || !mField)
      return std::string();
   const char* value = mTarget->getDataField(mField->pFieldname, nullptr);
   // A std::string must not be built from a null pointer, so a missing value reads as empty.
   return value ? value : "";
}

void GuiInspectorTypeEnum::writeValue(const char* text)
{
   // mTarget becomes null when the target is deleted, which can happen while the row still exists.
   if (!mTarget || !mField)
      return;
   mTarget->setDataField(mField->pFieldname, nullptr, text);
   // Shows the text as given, without reading the field back. Writing may run scripts that delete
   // the edit control; showInPopUp copes with that.
   showValue(text);
}

void GuiInspectorTypeGuiProfile::registerFields()
{
   Parent::registerFields();
   bindType(TypeGuiProfile, "GuiInspectorTypeGuiProfile");
}

GuiControl* GuiInspectorTypeGuiProfile::makeEditor()
{
   GuiPopUpMenuCtrl* popUp = makePopUp();
   if (!popUp)
      return nullptr;
   // If the group is not found or is no set, the cast gives null and sortedNames returns nothing,
   // so the menu stays empty.
   auto* group = dynamic_cast<SimSet*>(Sim::getStandardObject("GuiDataGroup"));
   const auto isProfile = [](SimObject* o) { return dynamic_cast<GuiControlProfile*>(o) != nullptr; };
   for (const std::string& name : sortedNames(group, isProfile))
      popUp->appendEntry(name.c_str(), 0, 0);
   // A pick goes through the row's apply and, unlike in the enum rows, does not ask the inspector
   // to refresh.
   setControlField(popUp, "Command", idOf(this) + ".apply(" + idOf(popUp) + ".getText());");
   return popUp;
}

// --- check box -----------------------------------------------------------------------------------

void GuiInspectorTypeCheckBox::registerFields()
{
   Parent::registerFields();
   bindType(TypeBool, "GuiInspectorTypeCheckBox");
}

GuiControl* GuiInspectorTypeCheckBox::makeEditor()
{
   auto* box = new GuiCheckBoxCtrl;
   setControlField(box, "text", "");
   // On failure the box is already deleted, so from here on only the returned pointer may be used.
   GuiControl* made = registerEditor(box, "InspectorTypeCheckboxProfile");
   if (!made)
      return nullptr;
   // The value is set before the command exists, so filling in the start value cannot trigger a
   // write to the target.
   made->setScriptValue(readValue().c_str());
   setControlField(made, "Command", idOf(this) + ".apply(" + idOf(made) + ".getValue());");
   return made;
}

void GuiInspectorTypeCheckBox::showValue(const char* text)
{
   if (mEdit)
      mEdit->setScriptValue(text);
}

// --- file names and colours ----------------------------------------------------------------------

GuiControl* GuiInspectorBrowseRow::makeEditor()
{
   GuiControl* edit = Parent::makeEditor();
   const std::string command = buttonCommand();
   // An empty command means a row without a button; it keeps the plain edit control.
   if (!edit || command.empty())
      return edit;
   auto* button = new GuiButtonCtrl;
   setControlField(button, "text", "...");
   setControlField(button, "Profile", "GuiInspectorTypeFileNameProfile");
   setControlField(button, "Command", command);
   // Registration can fail, or a script can delete the button. The row then works with the edit
   // control alone, and later uses of mBrowseButton test it for null.
   mBrowseButton = static_cast<GuiControl*>(GuiInspector::registerNew(button));
   return edit;
}

bool GuiInspectorBrowseRow::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // makeEditor only creates and registers the button; here it becomes a child of the row.
   if (mBrowseButton)
      addObject(mBrowseButton);
   // Placed once more, now that the button belongs to the row too.
   placeEditor();
   return true;
}

void GuiInspectorBrowseRow::placeEditor()
{
   const Point2I extent = getExtent();
   // For a row 200 wide and 18 high, captionWidth is 70 and c is 68: the edit starts at 69 and is
   // 107 wide, the button starts at 174, is 20 by 14 and leaves 6 free on the right.
   const S32 c = captionWidth(extent.x) - 2;
   if (mEdit)
      mEdit->resize(Point2I(c + 1, 0), Point2I(extent.x - c - 25, extent.y));
   if (mBrowseButton)
      mBrowseButton->resize(Point2I(extent.x - 26, 2), Point2I(20, extent.y - 4));
}

void GuiInspectorTypeFileName::registerFields()
{
   Parent::registerFields();
   bindType(TypeFilename, "GuiInspectorTypeFileName");
}

// The picker starts from the row's value as it is when pressed.
std::string GuiInspectorTypeFileName::buttonCommand()
{
   // Row 1410 gives getLoadFilename("*.*", "1410.apply", 1410.readValue()); where the second
   // argument is the callback's name as a string and the third is evaluated on the press.
   return "getLoadFilename(\"*.*\", \"" + idOf(this) + ".apply\", " + idOf(this) + ".readValue());";
}

std::string GuiInspectorTypeColor::buttonCommand()
{
   // Needs mColorFunction set, which the constructors of the two derived rows do. The current
   // value comes first and the callback second, the reverse of the file picker:
   // getColorI(1410.readValue(), "1410.apply");
   return std::string(mColorFunction) + "(" + idOf(this) + ".readValue(), \"" + idOf(this) +
          ".apply\");";
}

GuiInspectorTypeColorI::GuiInspectorTypeColorI()
{
   mColorFunction = StringTable::insert("getColorI");
}

void GuiInspectorTypeColorI::registerFields()
{
   Parent::registerFields();
   bindType(TypeColorI, "GuiInspectorTypeColorI");
}

GuiInspectorTypeColorF::GuiInspectorTypeColorF()
{
   mColorFunction = StringTable::insert("getColorF");
}

void GuiInspectorTypeColorF::registerFields()
{
   Parent::registerFields();
   bindType(TypeColorF, "GuiInspectorTypeColorF");
}

// --- datablocks ----------------------------------------------------------------------------------

GuiInspectorField* GuiInspectorField::makeDatablockRow(const char* className)
{
   // The row is returned unregistered; the caller has to register or delete it.
   return new GuiInspectorDatablockField(className);
}

GuiInspectorDatablockField::GuiInspectorDatablockField(const char* className)
{
   if (className)
      setClassName(className);
}

void GuiInspectorDatablockField::setClassName(const char* className)
{
   // Compares without regard to case and takes the first match in the class list.
   for (AbstractClassRep* rep = AbstractClassRep::getClassList(); rep; rep = rep->nextClass)
      if (strcasecmp(rep->getClassName(), className) == 0)
      {
         mDesiredClass = rep;
         return;
      }
   // An unknown name is only logged, and mDesiredClass keeps its earlier value.
   Con::errorf("GuiInspectorDatablockField::setClassName - no class '%s' found!", className);
}

GuiControl* GuiInspectorDatablockField::makeEditor()
{
   GuiPopUpMenuCtrl* popUp = makePopUp();
   if (!popUp)
      return nullptr;
   AbstractClassRep* wanted = mDesiredClass;
   // Without a wanted class no datablock passes, so the menu is empty though the current value
   // still shows.
   const auto offered = [wanted](SimObject* o) { return wanted && o->getClassRep()->isClass(wanted); };
   for (const std::string& name : sortedNames(Sim::getDataBlockGroup(), offered))
      popUp->appendEntry(name.c_str(), 0, 0);
   // A field called "datablock", in any case, is set through the target's setDatablock method
   // instead of a field assignment, as in "1345.setDatablock(1411.getText());1200.inspect(1345);".
   if (mField && strcasecmp(mField->pFieldname, "datablock") == 0)
      setControlField(popUp, "Command", idOf(mTarget) + ".setDatablock(" + idOf(popUp) +
                                            ".getText());" + refreshCommand());
   else
      setControlField(popUp, "Command", assignAndRefreshCommand(popUp));
   return popUp;
}

void GuiInspectorDatablockField::showValue(const char* text)
{
   showInPopUp(mEdit, text);
}
