// The inspector through the console: its groups and rows for a test class
// with one field of each console type, re-inspection, the dynamic fields
// (adding, renaming, deleting), the collapse animation driven tick by tick,
// the pop-up lists of the typed rows, and texts that look like script
// staying text. The fixed font makes every character 7 pixels wide.
#include "guiTestSupport.h"

#include "audio/audioDataBlock.h"
#include "console/consoleTypes.h"
#include "gui/controls/guiPopUpCtrl.h"
#include "gui/controls/guiTextEditCtrl.h"
#include "gui/core/guiControlProfile.h"
#include "gui/editor/guiInspectorTypes.h"

#include <algorithm>

namespace
{
// The values run 2, 0, 1, so table order differs from numeric order (Green, Blue, Red) and from
// alphabetical order (Blue, Green, Red). A pop-up list sorted either way would not pass the
// enumeration test.
const EnumTable::Enums kTintEntries[] = {{2, "Red"}, {0, "Green"}, {1, "Blue"}};
// The count is written by hand and has to match the number of entries above.
const EnumTable kTintTable = {3, kTintEntries};
} // namespace

// One field of each type the inspector has a row for, an array of four and
// two groups whose names differ in case only.
class InspectedThing : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(InspectedThing);
   // Registration order is what the tests expect to see: groups in the order they were opened, and
   // rows within a group in the order their fields were added.
   static void registerFields()
   {
      // The parent's fields come first. They bring the "SimBase" group, which the tests expect
      // ahead of "Looks".
      Parent::registerFields();
      // Fields added while no group is open are the ones shown under "General", here plain, slots
      // and tint.
      addField("plain", TypeString, Offset(mPlain, InspectedThing));
      // The element count has to match the size of mSlots, since the console reaches the elements
      // by offset from the first one.
      addField("slots", TypeS32, Offset(mSlots, InspectedThing), 4);
      // The element count of 1 is spelled out because the enumeration table is the argument after
      // it.
      addField("tint", TypeEnum, Offset(mTint, InspectedThing), 1, &kTintTable);
      addGroup("Looks");
      addField("colourI", TypeColorI, Offset(mColorI, InspectedThing));
      addField("colourF", TypeColorF, Offset(mColorF, InspectedThing));
      endGroup("Looks");
      addGroup("looks");
      addField("flag", TypeBool, Offset(mFlag, InspectedThing));
      addField("file", TypeFilename, Offset(mFile, InspectedThing));
      addField("skin", TypeGuiProfile, Offset(mProfile, InspectedThing));
      addField("sound", TypeAudioProfilePtr, Offset(mSound, InspectedThing));
      endGroup("looks");
   }
   // Counting both hooks lets a test check that a write through a row opens and closes exactly one
   // edit.
   void beforeFieldEdit() override { ++mEditsBegun; }
   void afterFieldEdit() override { ++mEditsEnded; }

   StringTableEntry mPlain = StringTable::insert("");
   S32 mSlots[4] = {0, 0, 0, 0};
   S32 mTint = 0;
   ColorI mColorI;
   ColorF mColorF;
   bool mFlag = false;
   StringTableEntry mFile = StringTable::insert("");
   GuiProfileRef mProfile;
   AudioProfile* mSound = nullptr;
   S32 mEditsBegun = 0;
   S32 mEditsEnded = 0;
};
IMPLEMENT_CONOBJECT(InspectedThing);

namespace
{
// Shared fixture: a canvas page with one inspector and one InspectedThing, plus helpers that look
// objects, groups and rows up afresh on every call. Tests rely on that after a rebuild, when
// pointers kept from before may be stale.
class InspectorTest : public GuiDataTest
{
protected:
   void SetUp() override
   {
      GuiDataTest::SetUp();
      // The font is installed before the profiles below name it as their fontType.
      installFixedFont(14);
      // The pixel numbers in the tests rest on this layout. The inspector is 400 wide at the
      // page's origin, and the page is the canvas content, so simulated mouse events reach the
      // rows.
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; fontType = \"Fixed\"; fontSize = 14;"
           "  canKeyFocus = true; };"
           "new GuiControlProfile(InspectorTypeEnumProfile) { fontType = \"Fixed\"; fontSize = 14; };"
           "new GuiControl(Page) { extent = \"800 600\";"
           "  new GuiInspector(Insp) { position = \"0 0\"; extent = \"400 20\"; }; };"
           "Canvas.setContent(Page);"
           "new InspectedThing(Thing);");
   }
   void TearDown() override
   {
      // The guard is needed because the re-inspection test deletes Thing itself.
      eval("if (isObject(Thing)) Thing.delete();");
      GuiDataTest::TearDown();
   }

   static GuiInspector* inspector() { return find<GuiInspector>("Insp"); }
   static InspectedThing* thing() { return find<InspectedThing>("Thing"); }

   static std::vector<std::string> captions()
   {
      std::vector<std::string> names;
      for (GuiInspectorGroup* group : inspector()->getGroups())
         names.emplace_back(group->getCaption());
      return names;
   }
   // Ignores case, so "Looks" also finds a group captioned "looks". Returns the first match in
   // group order, or null when there is none.
   static GuiInspectorGroup* group(const char* caption)
   {
      for (GuiInspectorGroup* g : inspector()->getGroups())
         if (strcasecmp(g->getCaption(), caption) == 0)
            return g;
      return nullptr;
   }
   // Searches the groups in order and returns the first row with that name, or null. Array
   // elements are found with their index appended, such as "slots2".
   static GuiInspectorField* row(const char* name)
   {
      for (GuiInspectorGroup* g : inspector()->getGroups())
         if (GuiInspectorField* r = g->findFieldByName(name))
            return r;
      return nullptr;
   }
   // Runs a script field of a control as the control would.
   static std::string runField(SimObject* control, const char* field)
   {
      // The script is copied before it runs, so the returned text stays valid even when the
      // command changes or deletes the control. Callers use that text to check what the command
      // contains.
      const std::string script = control->getDataField(StringTable::insert(field), nullptr);
      eval(script);
      return script;
   }
   // Gives an empty list when the row's editor is not a pop-up, because the failed cast ends the
   // loop at once. An empty result therefore does not tell a wrong editor from an empty list.
   static std::vector<std::string> popUpTexts(GuiInspectorField* r)
   {
      std::vector<std::string> texts;
      auto* popUp = dynamic_cast<GuiPopUpMenuCtrl*>(r->getEditor());
      for (U32 i = 0; popUp && i < popUp->getEntryCount(); ++i)
         texts.emplace_back(popUp->getEntry(i).text);
      return texts;
   }
};
} // namespace

TEST_F(InspectorTest, GroupsFollowTheClassMergingNamesThatDifferInCase)
{
   struct Case
   {
      const char* script;
      std::vector<std::string> groups;
   };
   // "General" comes first and "Dynamic Fields" last, even for an object without dynamic fields.
   // The merged group keeps the spelling registered first, "Looks".
   const Case cases[] = {
       {"Insp.inspect(Thing);", {"General", "SimBase", "Looks", "Dynamic Fields"}},
       // Every field of a plain object lies in a group: no "General".
       {"new SimObject(Bare); Insp.inspect(Bare);", {"SimBase", "Dynamic Fields"}},
   };
   for (const Case& c : cases)
   {
      eval(c.script);
      EXPECT_EQ(c.groups, captions()) << c.script;
   }
   // Bare is still the inspected object when it is deleted, so the next inspect call starts from a
   // target that has gone.
   eval("Bare.delete();");
   // The merged group holds the fields of both spellings.
   eval("Insp.inspect(Thing);");
   std::vector<std::string> looks;
   for (GuiInspectorField* r : group("Looks")->getFields())
      looks.push_back(r->qualifiedName());
   // The first two names were registered under "Looks" and the other four under "looks"; merging
   // appends the second set and keeps the registration order.
   EXPECT_EQ((std::vector<std::string>{"colourI", "colourF", "flag", "file", "skin", "sound"}),
             looks);
   EXPECT_EQ(thing()->getIdString(), eval("return Insp.getInspectObject();"));
}

TEST_F(InspectorTest, AnArrayFieldGetsOneRowPerElement)
{
   eval("Thing.slots[2] = 7; Insp.inspect(Thing);");
   std::vector<std::string> general;
   for (GuiInspectorField* r : group("General")->getFields())
      general.emplace_back(r->getCaption());
   // An element's caption is the field name with the index directly after it, without brackets. A
   // field with a single element, such as tint, gets no index.
   EXPECT_EQ((std::vector<std::string>{"plain", "slots0", "slots1", "slots2", "slots3", "tint"}),
             general);
   EXPECT_EQ("7", row("slots2")->readValue());
   row("slots1")->writeValue("5");
   EXPECT_EQ(5, thing()->mSlots[1]);
   // Exactly one edit has begun by now, the one from writeValue: neither the script assignment to
   // slots[2] nor the first inspection counted as an edit.
   EXPECT_EQ(1, thing()->mEditsBegun);
   EXPECT_EQ(1, thing()->mEditsEnded);
}

TEST_F(InspectorTest, EachConsoleTypeGetsItsRow)
{
   eval("Insp.inspect(Thing);");
   struct Case
   {
      const char* field;
      const char* rowClass;
      const char* editClass;
   };
   const Case cases[] = {
       {"plain", "GuiInspectorField", "GuiTextEditCtrl"},
       {"slots0", "GuiInspectorField", "GuiTextEditCtrl"},
       {"tint", "GuiInspectorTypeEnum", "GuiPopUpMenuCtrl"},
       {"colourI", "GuiInspectorTypeColorI", "GuiTextEditCtrl"},
       {"colourF", "GuiInspectorTypeColorF", "GuiTextEditCtrl"},
       {"flag", "GuiInspectorTypeCheckBox", "GuiCheckBoxCtrl"},
       {"file", "GuiInspectorTypeFileName", "GuiTextEditCtrl"},
       {"skin", "GuiInspectorTypeGuiProfile", "GuiPopUpMenuCtrl"},
       {"sound", "GuiInspectorDatablockField", "GuiPopUpMenuCtrl"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.field);
      GuiInspectorField* r = row(c.field);
      // This check is fatal, unlike the EXPECT lines, because the lines after it dereference the
      // row.
      ASSERT_NE(nullptr, r);
      EXPECT_STREQ(c.rowClass, r->getClassName());
      ASSERT_NE(nullptr, r->getEditor());
      EXPECT_STREQ(c.editClass, r->getEditor()->getClassName());
      // The name is built from the editor's class and the target's id and does not contain the
      // field's name. The rows for plain, slots0, colourI, colourF and file thus have editors of
      // the same name, so an editor has to be reached through its row and not by name.
      const std::string name = std::string("IE_") + c.editClass + "_" + thing()->getIdString() + "_Field";
      EXPECT_STREQ(name.c_str(), r->getEditor()->getName());
   }
   // Caption column and browse button places in the rows of a 400-pixel
   // inspector: the stacks make them 381 wide, so the caption is 133 wide.
   GuiInspectorField* file = row("file");
   ASSERT_EQ(381, file->getExtent().x);
   EXPECT_EQ(RectI(132, 0, 225, 20), file->getEditor()->getBounds());
   auto* browse = static_cast<GuiInspectorBrowseRow*>(file)->getButton();
   ASSERT_NE(nullptr, browse);
   // The button spans 355 to 375, leaving 6 pixels to the row's right edge at 381. The edit before
   // it ends at 132 + 225 = 357, so the two overlap by 2 pixels.
   EXPECT_EQ(RectI(355, 2, 20, 16), browse->getBounds());
   // Without a button the edit reaches 134 + 243 = 377, 4 pixels short of the row's edge, and
   // starts 2 pixels further right than in a browse row.
   EXPECT_EQ(RectI(134, 0, 243, 20), row("plain")->getEditor()->getBounds());
}

TEST_F(InspectorTest, ReinspectingKeepsRowsAndFocusAndRefreshesValues)
{
   eval("Thing.plain = \"before\"; Insp.inspect(Thing);");
   GuiInspectorField* plain = row("plain");
   GuiControl* edit = plain->getEditor();
   mCanvas->setFirstResponder(edit);
   // Read after the focus change, so the difference checked below covers the second script alone.
   const S32 begun = thing()->mEditsBegun;
   eval("Thing.plain = \"after\"; Insp.inspect(Thing);");
   // The same pointer means the row was kept and not rebuilt, which is why the edit inside it can
   // keep the focus.
   EXPECT_EQ(plain, row("plain"));
   EXPECT_STREQ("after", static_cast<GuiTextEditCtrl*>(edit)->getText());
   EXPECT_EQ(edit, mCanvas->getFirstResponder());
   EXPECT_EQ(begun + 1, thing()->mEditsBegun);

   // A name that finds nothing clears silently; a number reports.
   ConsoleCapture console;
   eval("Insp.inspect(NoSuchThing);");
   EXPECT_TRUE(inspector()->getGroups().empty());
   EXPECT_TRUE(console.errors().empty());
   eval("Insp.inspect(987654);");
   // The capture holds everything reported since it was made, so this exact list also confirms
   // that the unknown name added nothing.
   EXPECT_EQ((std::vector<std::string>{"inspect::inspect(): invalid object: 987654"}), console.errors());
   // Inspecting nothing emptied the groups, so these are new rows. The pointers plain and edit
   // from above must not be used past this point.
   eval("Insp.inspect(Thing);");
   EXPECT_EQ(4u, inspector()->getGroups().size());
   // Deleting the target clears every pointer to it.
   eval("Thing.delete();");
   EXPECT_EQ("", eval("return Insp.getInspectObject();"));
   // The rows outlive the target: the row is still found, but with no object behind it, it reads
   // as empty text.
   EXPECT_EQ("", row("plain")->readValue());
}

TEST_F(InspectorTest, AddingADynamicFieldTwiceReportsTheClash)
{
   eval("Insp.inspect(Thing);");
   auto* dynamic = dynamic_cast<GuiInspectorDynamicGroup*>(group("Dynamic Fields"));
   ASSERT_NE(nullptr, dynamic);
   ConsoleCapture console;
   // The group is addressed by its id, the same way the rows' own scripts address objects.
   eval(std::string(dynamic->getIdString()) + ".addDynamicField();");
   EXPECT_EQ("Default Value", eval("return Thing.NewDynamicField;"));
   EXPECT_TRUE(console.errors().empty());
   eval(std::string(dynamic->getIdString()) + ".addDynamicField();");
   // The new field's name is fixed, so a second call clashes until the first field is renamed or
   // deleted. The existing field is left alone and the group still has one row.
   EXPECT_EQ((std::vector<std::string>{"GuiInspectorDynamicGroup::addDynamicField - Dynamic Field "
                                       "already exists with name (NewDynamicField)"}),
             console.errors());
   EXPECT_EQ(1u, dynamic->getFields().size());
}

TEST_F(InspectorTest, DynamicFieldsRenameToIdentifiersOnlyAndDelete)
{
   eval("Thing.colour = \"red\"; Insp.inspect(Thing);");
   auto* field = dynamic_cast<GuiInspectorDynamicField*>(row("colour"));
   ASSERT_NE(nullptr, field);
   ConsoleCapture console;
   struct Case
   {
      const char* name;
      bool accepted;
   };
   // The first name holds quotes and punctuation, the second starts with a digit and the third
   // contains a space. Each refusal reports one error, which makes the three counted below; the
   // accepted name adds none.
   const Case cases[] = {{"\"; quit(); \"", false}, {"9lives", false}, {"a b", false},
                         {"shade_2", true}};
   for (const Case& c : cases)
      EXPECT_EQ(c.accepted, field->renameField(c.name)) << c.name;
   EXPECT_EQ(3u, console.errors().size());
   // Renaming carries the value over to the new name and leaves nothing under the old one, and the
   // row itself answers to the new name from then on.
   EXPECT_EQ("red", eval("return Thing.shade_2;"));
   EXPECT_EQ("", eval("return Thing.colour;"));
   EXPECT_EQ("shade_2", field->qualifiedName());

   // The value edit applies through the row, escapes decoded.
   auto* edit = static_cast<GuiTextEditCtrl*>(field->getEditor());
   // The edit receives a backslash followed by the letter t, two characters. Applying turns them
   // into one real tab, as the comparison below shows.
   edit->setText("blue\\tgreen");
   runField(edit, "AltCommand");
   EXPECT_EQ("blue\tgreen", eval("return Thing.shade_2;"));

   // The delete button removes the field and the inspector rebuilds.
   GuiControl* button = nullptr;
   // Children are walked until getChild returns null. The delete button is told apart by its
   // class, as the row keeps other controls beside it.
   for (U32 i = 0; GuiControl* child = field->getChild(i); ++i)
      if (strcmp(child->getClassName(), "GuiBitmapButtonCtrl") == 0)
         button = child;
   ASSERT_NE(nullptr, button);
   // Pressed through the canvas: its command deletes the button's own row.
   const Point2I at = button->localToGlobalCoord(Point2I(8, 5));
   moveTo(at.x, at.y);
   mouseButton(KEY_BUTTON0, true);
   mouseButton(KEY_BUTTON0, false);
   // The click has removed the row, so field, edit and button are dead pointers here. The checks
   // go through the console and a fresh group lookup instead.
   EXPECT_EQ("", eval("return Thing.shade_2;"));
   EXPECT_TRUE(group("Dynamic Fields")->getFields().empty());
}

TEST_F(InspectorTest, ACaptionClickCollapsesAHundredPixelsInThreeTicks)
{
   eval("Insp.inspect(Thing);");
   GuiInspectorGroup* looks = group("Looks");
   // A height of 118 is the 18-pixel caption strip plus the hundred pixels that are to collapse.
   looks->resize(looks->getPosition(), Point2I(looks->getExtent().x, 118));
   // This point lies inside the 18-pixel caption strip and to the right of the expand box, which
   // ends at x = 14.
   const Point2I caption = looks->localToGlobalCoord(Point2I(40, 5));
   moveTo(caption.x, caption.y);
   mouseButton(KEY_BUTTON0, true);
   mouseButton(KEY_BUTTON0, false);
   ASSERT_TRUE(looks->isAnimating());
   // A second click while it runs changes nothing.
   mouseButton(KEY_BUTTON0, true);
   mouseButton(KEY_BUTTON0, false);
   // The height drops by 50 a tick: 118 - 50 = 68, then 68 - 50 = 18. The third tick finds the
   // target height already reached, changes nothing and ends the animation.
   const S32 expected[] = {68, 18, 18};
   for (S32 i = 0; i < 3; ++i)
   {
      // Checked before each tick: the group still counts as expanded when its height is already
      // 18, and only the last tick makes it collapsed.
      EXPECT_TRUE(looks->isExpanded()) << i;
      looks->tick();
      EXPECT_EQ(expected[i], looks->getExtent().y) << i;
   }
   EXPECT_FALSE(looks->isAnimating());
   EXPECT_FALSE(looks->isExpanded());
   // The groups below moved up with it.
   GuiInspectorGroup* dynamic = group("Dynamic Fields");
   // The next group starts after the collapsed height of 18 plus the one pixel the stack leaves
   // between groups.
   EXPECT_EQ(looks->getPosition().y + 18 + 1, dynamic->getPosition().y);
}

TEST_F(InspectorTest, EnumerationListsItsTableInOrderAndChoosingSetsTheField)
{
   eval("Thing.tint = Blue; Insp.inspect(Thing);");
   GuiInspectorField* tint = row("tint");
   EXPECT_EQ((std::vector<std::string>{"Red", "Green", "Blue"}), popUpTexts(tint));
   auto* popUp = static_cast<GuiPopUpMenuCtrl*>(tint->getEditor());
   EXPECT_STREQ("Blue", popUp->getText());
   // Setting the text stands in for choosing an entry; the pop-up's command then carries the text
   // to the field.
   popUp->setText("Red");
   runField(popUp, "Command");
   // Red is the first entry but has the value 2, so this tells storing the table's value from
   // storing the list position.
   EXPECT_EQ(2, thing()->mTint);
}

TEST_F(InspectorTest, DatablockAndProfileListsAreFilteredAndSorted)
{
   // The sounds are created out of order so that creation order would not pass, and OtherKind is a
   // datablock of another class that must stay off the list.
   eval("datablock AudioProfile(zetaSound) { preload = false; };"
        "datablock AudioProfile(AlphaSound) { preload = false; };"
        "datablock AudioProfile(midSound) { preload = false; };"
        "datablock AudioDescription(OtherKind) { volume = 0.5; };"
        "new GuiControlProfile(bProfile); new GuiControlProfile(AProfile);"
        "Insp.inspect(Thing);");
   EXPECT_EQ((std::vector<std::string>{"AlphaSound", "midSound", "zetaSound"}), popUpTexts(row("sound")));
   std::vector<std::string> profiles = popUpTexts(row("skin"));
   // The order ignores case: bProfile comes before GuiDefaultProfile, where a plain byte
   // comparison would put it after. Only the order is checked here because other profiles may
   // exist as well; the names are looked up next.
   EXPECT_TRUE(std::is_sorted(profiles.begin(), profiles.end(), [](const std::string& a, const std::string& b) {
      return strcasecmp(a.c_str(), b.c_str()) < 0;
   }));
   for (const char* name : {"AProfile", "bProfile", "GuiDefaultProfile", "InspectorTypeEnumProfile"})
      EXPECT_NE(profiles.end(), std::find(profiles.begin(), profiles.end(), name)) << name;
   // Page is a control and not a profile, so it must not be offered.
   EXPECT_EQ(profiles.end(), std::find(profiles.begin(), profiles.end(), "Page"));

   auto* popUp = static_cast<GuiPopUpMenuCtrl*>(row("sound")->getEditor());
   popUp->setText("midSound");
   runField(popUp, "Command");
   EXPECT_EQ(find<SimObject>("midSound"), thing()->mSound);

   ConsoleCapture console;
   // The row is never registered, so the class lookup and its error come from the constructor
   // alone.
   GuiInspectorDatablockField field("NoSuchDataClass");
   EXPECT_EQ(nullptr, field.getDatablockClass());
   EXPECT_EQ((std::vector<std::string>{"GuiInspectorDatablockField::setClassName - no class "
                                       "'NoSuchDataClass' found!"}),
             console.errors());
}

TEST_F(InspectorTest, TheCheckBoxFollowsTheFieldAndAppliesItsValue)
{
   eval("Thing.flag = true; Insp.inspect(Thing);");
   GuiControl* box = row("flag")->getEditor();
   EXPECT_STREQ("1", box->getScriptValue());
   // Only the box changes here; its command is what writes the new state to the field.
   box->setScriptValue("0");
   runField(box, "Command");
   EXPECT_FALSE(thing()->mFlag);
}

// Values and field names that read as script stay text: the commands name
// objects by id and pickers read the value from the row.
TEST_F(InspectorTest, TextsThatLookLikeScriptStayText)
{
   // Pasted into a quoted argument, this text would close the string, call quit() and open another
   // string.
   const std::string hostile = "\"; quit(); \"";
   eval("function getLoadFilename(%filter, %callback, %value) { $Picked = %value; $Callback = %callback; }"
        "function getColorI(%value, %callback) { $Picked = %value; $Callback = %callback; }");
   // The values are set from C++, so no script quoting is involved. "note" is not a registered
   // field and therefore becomes a dynamic one.
   thing()->setDataField(StringTable::insert("file"), nullptr, hostile.c_str());
   thing()->setDataField(StringTable::insert("plain"), nullptr, hostile.c_str());
   thing()->setDataField(StringTable::insert("note"), nullptr, hostile.c_str());
   eval("Insp.inspect(Thing);");

   auto* file = static_cast<GuiInspectorBrowseRow*>(row("file"));
   const std::string command = runField(file->getButton(), "Command");
   // The command does not contain the value, yet the picker receives it, so the value is read from
   // the row when the command runs.
   EXPECT_EQ(std::string::npos, command.find("quit")) << command;
   EXPECT_EQ(hostile, eval("return $Picked;"));
   eval("$Picked = \"\";");
   // Does what a picker does once a file is chosen: the recorded callback text is completed with
   // an argument list and run, which must reach the file field.
   eval(eval("return $Callback;") + "(\"again\");");
   EXPECT_STREQ("again", thing()->mFile);

   GuiInspectorField* colour = row("colourI");
   colour->writeValue("1 2 3 4");
   runField(static_cast<GuiInspectorBrowseRow*>(colour)->getButton(), "Command");
   EXPECT_EQ("1 2 3 4", eval("return $Picked;"));

   // A typed value goes through apply as it is.
   auto* plainEdit = static_cast<GuiTextEditCtrl*>(row("plain")->getEditor());
   plainEdit->setText(hostile.c_str());
   runField(plainEdit, "AltCommand");
   EXPECT_EQ(hostile, std::string(thing()->mPlain));
   auto* noteEdit = static_cast<GuiTextEditCtrl*>(row("note")->getEditor());
   EXPECT_STREQ(hostile.c_str(), noteEdit->getText());
   runField(noteEdit, "AltCommand");
   EXPECT_EQ(hostile, eval("return Thing.note;"));

   // A dynamic field named like script: its row's scripts hold ids only.
   thing()->setDataField(StringTable::insert(hostile.c_str()), nullptr, "kept");
   eval("Insp.inspect(Thing);");
   auto* odd = dynamic_cast<GuiInspectorDynamicField*>(row(hostile.c_str()));
   ASSERT_NE(nullptr, odd);
   ASSERT_NE(nullptr, odd->getRenameEditor());
   // The rename edit has no object name, so the field's name does not turn up there either.
   EXPECT_EQ(nullptr, odd->getRenameEditor()->getName());
   // Covers each child of the row, the rename edit and the delete button included, for all three
   // script fields.
   for (U32 i = 0; GuiControl* child = odd->getChild(i); ++i)
      for (const char* field : {"Command", "AltCommand", "Validate"})
      {
         const std::string script = child->getDataField(StringTable::insert(field), nullptr);
         EXPECT_EQ(std::string::npos, script.find("quit")) << script;
      }
   static_cast<GuiTextEditCtrl*>(odd->getEditor())->setText("changed");
   runField(odd->getEditor(), "Validate");
   EXPECT_STREQ("changed", thing()->getFieldDictionary()->getFieldValue(StringTable::insert(hostile.c_str())));
   EXPECT_NE(nullptr, thing());
}

// A colour row made without a type has no picker function: its button
// calls one with an empty name, still with the value read from the row.
TEST_F(InspectorTest, APlainColourRowCallsAPickerWithAnEmptyName)
{
   eval("Insp.inspect(Thing);");
   auto* plain = new GuiInspectorTypeColor;
   // Target, group and field are bound before registration, and the button is asked for only
   // afterwards.
   plain->bindTarget(thing());
   plain->bindGroup(group("Looks"));
   plain->bindField(thing()->getClassRep()->findField(StringTable::insert("colourI")), nullptr);
   ASSERT_TRUE(plain->registerObject());
   const std::string command =
       plain->getButton()->getDataField(StringTable::insert("Command"), nullptr);
   // For a row with id 1234 the command reads (1234.readValue(), "1234.apply"); with nothing
   // before the opening bracket, where a typed row puts its picker's name.
   EXPECT_EQ("(" + std::string(plain->getIdString()) + ".readValue(), \"" + plain->getIdString() +
                 ".apply\");",
             command);
   EXPECT_EQ("getColorI", std::string(static_cast<GuiInspectorTypeColor*>(row("colourI"))->getPickerName()));
   plain->deleteObject();
}

// The group's frame, its white field area and its expand box, whose colours
// swap when collapsed; the caption and "Add Field" are text (textures).
TEST_F(InspectorTest, AGroupDrawsItsFrameFieldAreaAndExpandBox)
{
   // Each colour has its own number, so an entry in the drawing log shows which profile colour was
   // used.
   eval("new GuiControlProfile(GroupLook) { fontType = \"Fixed\"; fontSize = 14;"
        "  borderColorHL = \"1 1 1 255\"; fillColor = \"2 2 2 255\"; borderColorNA = \"3 3 3 255\";"
        "  fillColorNA = \"4 4 4 255\"; };"
        "new SimObject(Bare); Insp.inspect(Bare);");
   GuiInspectorGroup* dynamic = group("Dynamic Fields");
   ASSERT_NE(nullptr, dynamic);
   dynamic->setProfile(find<GuiControlProfile>("GroupLook"));
   // The inspector's stack keeps it 400 wide.
   dynamic->resize(dynamic->getPosition(), Point2I(400, 60));
   // Clears the log first, so each call returns the shapes of one render only. Drawing at offset
   // 0,0 makes the coordinates local to the group. Entries starting with "image" are dropped,
   // which leaves outlines and fills.
   const auto shapes = [&]() {
      mDevice->clearLog();
      dynamic->onRender(Point2I(0, 0), RectI(0, 0, 800, 600));
      std::vector<std::string> drawn = drawnShapes(*mDevice);
      drawn.erase(std::remove_if(drawn.begin(), drawn.end(),
                                 [](const std::string& s) { return s.rfind("image", 0) == 0; }),
                  drawn.end());
      return drawn;
   };
   // Right and bottom are inclusive, so a 400 by 60 group ends at 399,59. The fill lies one pixel
   // inside the frame, the white area starts below the 18-pixel caption strip, and the order of
   // the entries is the drawing order.
   EXPECT_EQ((std::vector<std::string>{"outline 0,0-399,59 1,1,1", "fill 1,1-398,58 2,2,2",
                                       "fill 18,18-398,58 255,255,255", "outline 3,3-14,14 3,3,3",
                                       "fill 4,4-13,13 4,4,4"}),
             shapes());
   dynamic->animateTo(18);
   while (dynamic->isAnimating())
      dynamic->tick();
   // At height 18 the frame ends at 17 and the white area is not drawn. The expand box now has the
   // fourth colour as its outline and the third as its fill.
   EXPECT_EQ((std::vector<std::string>{"outline 0,0-399,17 1,1,1", "fill 1,1-398,16 2,2,2",
                                       "outline 3,3-14,14 4,4,4", "fill 4,4-13,13 3,3,3"}),
             shapes());
   // The fixture's TearDown deletes only Thing, so this test removes its own object.
   eval("Bare.delete();");
}

// Inside a scroll control the inspector takes the scroll's width less its
// bar and 4 pixels.
TEST_F(InspectorTest, InsideAScrollTheWidthFollowsTheScroll)
{
   eval("new GuiScrollCtrl(Scroller) { extent = \"300 200\"; };"
        "Page.add(Scroller); Scroller.add(Insp);");
   auto* scroll = find<GuiControl>("Scroller");
   // The scroll starts 300 wide and is resized after the inspector was added, so the expected 260
   // - 16 - 4 = 240 can only come from following the new width.
   scroll->resize(Point2I(0, 0), Point2I(260, 200));
   EXPECT_EQ(260 - 16 - 4, inspector()->getExtent().x);
}
