// The world editor's selection, services and script commands.
#include "worldEditorTestSupport.h"

#include <cmath>

// add and remove report whether they changed anything, so a duplicate add returns false and the
// size stays at two. The centroid is the mean of the members' positions: (2, 4, 6) and (4, 8, 10)
// give (6/2, 12/2, 16/2), printed as "3 6 8".
TEST_F(WorldEditorTest, TheSelectionKeepsOneEntryPerObjectAndAZeroCentroidWhenEmpty)
{
   EXPECT_EQ("0 0 0", call("EWorldEditor.getSelectionCentroid();"));
   Marker* a = addMarker("SelA", Point3F(2, 4, 6));
   Marker* b = addMarker("SelB", Point3F(4, 8, 10));
   WorldEditor::Selection& selection = mEditor->getSelection();
   EXPECT_TRUE(selection.add(a));
   EXPECT_FALSE(selection.add(a));
   EXPECT_TRUE(selection.add(b));
   EXPECT_EQ(2u, selection.size());
   EXPECT_EQ("3 6 8", call("EWorldEditor.getSelectionCentroid();"));
   // SelC exists but was never added, so remove returns false and both real entries stay.
   EXPECT_FALSE(selection.remove(addMarker("SelC", Point3F(0, 0, 0))));
   EXPECT_EQ(2u, selection.size());
   selection.clear();
   EXPECT_EQ("0 0 0", call("EWorldEditor.getSelectionCentroid();"));
}

namespace
{
// Told of a deletion after every watcher that started watching later.
class DeletionWitness : public SimObject
{
public:
   // Reads the flag at the moment of the notice, because the object is gone afterwards. The field
   // starts as true, so a witness that is never told fails the test instead of passing it by
   // default.
   void onObjectDeleted(SimObject* object) override { selectedWhenTold = object->isSelected(); }
   bool selectedWhenTold = true;
};
} // namespace

// Silently means that onUnSelect is not raised for a deletion. The flag still has to be cleared on
// the dying object itself, since other watchers can look at it while they are being told.
TEST_F(WorldEditorTest, ADeletedObjectLeavesTheSelectionSilentlyWithItsFlagCleared)
{
   Marker* marker = addMarker("Doomed", Point3F(1, 1, 1));
   SimObjectPtr<SceneObject> ghost(WorldEditor::findGhost(marker));
   ASSERT_TRUE(ghost);
   // The witness must ask for the notice before selectObject makes the editor watch the marker.
   // Later watchers are told first, so by the witness's turn the selection has already dropped the
   // marker and cleared its flag. With the order swapped, the witness could still see the flag
   // set.
   DeletionWitness witness;
   ASSERT_TRUE(witness.registerObject());
   witness.deleteNotify(marker);
   // The callback leaves a trace in $unselected, which is emptied just before the selection. If it
   // is still empty after the deletion, the callback did not run.
   eval("function EWorldEditor::onUnSelect(%this, %id) { $unselected = %id; }");
   call("$unselected = \"\"; EWorldEditor.selectObject(Doomed);");
   ASSERT_EQ(1u, mEditor->getSelection().size());
   EXPECT_TRUE(marker->isSelected());
   EXPECT_TRUE(ghost->isSelected());
   marker->deleteObject();
   EXPECT_EQ(0u, mEditor->getSelection().size());
   EXPECT_STREQ("", Con::getVariable("$unselected"));
   EXPECT_FALSE(witness.selectedWhenTold);
   // The witness lives on the stack, so it has to leave the registry before the test's scope ends.
   witness.unregisterObject();
}

TEST_F(WorldEditorTest, SnapFloatGoesToTheNearestStepAndHalvesTowardZero)
{
   const struct
   {
      F32 value, step, expected;
   } cases[] = {{7.5f, 5, 5}, {8, 5, 10}, {-8, 5, -10}, {-7, 5, -5}, {3.3f, 0, 3.3f}, {-12.25f, 0, -12.25f}};
   for (const auto& c : cases)
      EXPECT_FLOAT_EQ(c.expected, WorldEditor::snapFloat(c.value, c.step)) << c.value << " by " << c.step;
}

// The toggle turns the meaning of the list round: when off, listed classes are ignored; when on,
// every class but the listed ones is. Class names match in any letter case, and after
// clearIgnoreList a class counts as unlisted again, so the last row ignores Marker although it was
// listed before.
TEST_F(WorldEditorTest, TheIgnoreListAndItsToggleDecideWhichClassesCount)
{
   Marker* marker = addMarker("Listed", Point3F(0, 0, 0));
   const struct
   {
      bool toggle;
      const char* setup; // how the class entry of Marker stands
      bool ignored;
   } cases[] = {
       {false, "", false},
       {false, "EWorldEditor.ignoreObjClass(marker);", true},
       {false, "EWorldEditor.ignoreObjClass(Marker); EWorldEditor.clearIgnoreList();", false},
       {true, "", true},
       {true, "EWorldEditor.ignoreObjClass(MARKER);", false},
       {true, "EWorldEditor.ignoreObjClass(Marker); EWorldEditor.clearIgnoreList();", true},
   };
   for (const auto& c : cases)
   {
      // A fresh editor for each row: class entries are never removed.
      eval("if (isObject(IgnoreEditor)) IgnoreEditor.delete();"
           "new WorldEditor(IgnoreEditor) { profile = WorldEditorTestProfile; };");
      auto* editor = dynamic_cast<WorldEditor*>(Sim::findObject("IgnoreEditor"));
      ASSERT_TRUE(editor);
      eval(std::string("IgnoreEditor.toggleIgnoreList = ") + (c.toggle ? "1;" : "0;"));
      std::string setup = c.setup;
      // The rows are written for EWorldEditor and redirected to the fresh editor. Both names are
      // 12 characters long, and the search can restart from the beginning each time because the
      // replacement does not contain the text searched for.
      for (size_t at; (at = setup.find("EWorldEditor")) != std::string::npos;)
         setup.replace(at, 12, "IgnoreEditor");
      eval(setup);
      EXPECT_EQ(c.ignored, editor->isClassIgnored(marker)) << c.toggle << " " << c.setup;
      // Selecting by script obeys the same decision, so an ignored object leaves the selection
      // empty.
      eval("IgnoreEditor.selectObject(Listed);");
      EXPECT_EQ(c.ignored ? 0u : 1u, editor->getSelection().size()) << c.setup;
   }
   eval("IgnoreEditor.delete();");
}

// A positive limit keeps one entry fewer than its number: 40 with 45 pushes leaves 39, and 1
// leaves none at all. Zero and negative limits do not bound the list, so all 45 or all 3 pushes
// stay.
TEST_F(WorldEditorTest, TheUndoLimitBoundsEachList)
{
   addMarker("Limited", Point3F(0, 0, 0));
   call("EWorldEditor.selectObject(Limited);");
   const struct
   {
      const char* limit;
      U32 pushes, kept;
   } cases[] = {{"1", 3, 0}, {"0", 45, 45}, {"-2", 3, 3}, {"40", 45, 39}};
   for (const auto& c : cases)
   {
      call(std::string("EWorldEditor.undoLimit = ") + c.limit + ";");
      // Sixty undos are more than the 45 entries that the longest row can leave behind, so each
      // row starts with an empty undo list.
      for (U32 i = 0; i < 60; ++i)
         call("EWorldEditor.undo();"); // empties the undo list onto the redo list
      call("EWorldEditor.addUndoState();"); // and this clears the redo list
      const U32 start = U32(mEditor->getUndoList().size());
      // Starts at 1 because the push that cleared the redo list already counts as the first.
      for (U32 i = 1; i < c.pushes; ++i)
         call("EWorldEditor.addUndoState();");
      EXPECT_EQ(c.kept, mEditor->getUndoList().size()) << c.limit << " (first push left " << start << ")";
      EXPECT_TRUE(mEditor->getRedoList().empty());
   }
}

// A whole drag makes one undo entry, however many steps it has. That entry holds the position from
// before the press, which is why undo goes back to (5, 5, 0) and redo, using the same entry,
// leaves the marker there and does not return it to x 8, y 7.
TEST_F(WorldEditorTest, UndoRestoresAndRedoReappliesTheSameSnapshotOnServerAndGhost)
{
   Marker* marker = addMarker("Undone", Point3F(5, 5, 0));
   SceneObject* ghost = WorldEditor::findGhost(marker);
   ASSERT_TRUE(ghost);
   placeCamera(Point3F(0, -30, 20), 0.0f);
   // The dirty flag is cleared here so that the later check can only be met by the drag.
   call("EWorldEditor.selectObject(Undone); EWorldEditor.isDirty = 0;");
   // One plain drag of the selected marker: press, two drag steps, release.
   mEditor->on3DMouseDown(rayDown(5, 5));
   mEditor->on3DMouseDragged(rayDown(6, 5));
   mEditor->on3DMouseDragged(rayDown(8, 7));
   mEditor->on3DMouseUp(rayDown(8, 7));
   EXPECT_FLOAT_EQ(8.0f, marker->getPosition().x);
   EXPECT_FLOAT_EQ(7.0f, marker->getPosition().y);
   EXPECT_EQ(marker->getPosition(), ghost->getPosition());
   ASSERT_EQ(1u, mEditor->getUndoList().size());
   EXPECT_TRUE(mEditor->isDirty());

   call("EWorldEditor.undo();");
   EXPECT_EQ(Point3F(5, 5, 0), marker->getPosition());
   EXPECT_EQ(Point3F(5, 5, 0), ghost->getPosition());
   EXPECT_TRUE(mEditor->getUndoList().empty());
   ASSERT_EQ(1u, mEditor->getRedoList().size());
   // Redo applies the snapshot the undo applied and moves it back.
   call("EWorldEditor.redo();");
   EXPECT_EQ(Point3F(5, 5, 0), marker->getPosition());
   EXPECT_EQ(1u, mEditor->getUndoList().size());
   EXPECT_TRUE(mEditor->getRedoList().empty());
}

// The snapshot is taken while both markers exist, and GoneOne is deleted afterwards. Undo passes
// over the missing object, still brings KeptOne back from (1, 3, 0) to (1, 0, 0), and moves the
// entry to the redo list as usual.
TEST_F(WorldEditorTest, UndoSkipsDeletedObjects)
{
   Marker* kept = addMarker("KeptOne", Point3F(1, 0, 0));
   addMarker("GoneOne", Point3F(2, 0, 0));
   call("EWorldEditor.selectObject(KeptOne); EWorldEditor.selectObject(GoneOne);"
        "EWorldEditor.addUndoState(); GoneOne.delete();");
   mEditor->getSelection().translate(Point3F(0, 3, 0));
   call("EWorldEditor.undo();");
   EXPECT_EQ(Point3F(1, 0, 0), kept->getPosition());
   EXPECT_EQ(1u, mEditor->getRedoList().size());
}

TEST_F(WorldEditorTest, CopyFailsWholeForAnObjectOverTheBlockAndPasteEvaluatesAndSelects)
{
   Marker* small = addMarker("CopySmall", Point3F(1, 2, 3));
   call("EWorldEditor.selectObject(CopySmall); EWorldEditor.copySelection();");
   ASSERT_EQ(1u, mEditor->getCopyBlockCount());
   // The 30 characters compared are the full length of the expected opening. The leading return
   // hands the new object back to whoever evaluates the block.
   EXPECT_EQ(0, std::strncmp(mEditor->getCopyBlock(0), "return new Marker(CopySmall) {", 30));
   EXPECT_EQ("1", call("return EWorldEditor.canPasteSelection();"));

   // atCentroid leaves the pasted copy where the copied text puts it, so its position can be
   // compared with the original's.
   call("EWorldEditor.dropType = atCentroid; EWorldEditor.pasteSelection();");
   ASSERT_EQ(1u, mEditor->getSelection().size());
   SceneObject* pasted = mEditor->getSelection()[0];
   mMade.emplace_back(pasted);
   EXPECT_NE(small, pasted);
   EXPECT_STREQ("Marker", pasted->getClassName());
   EXPECT_EQ(small->getPosition(), pasted->getPosition());

   // A dynamic field long enough that the script form passes 2,048 bytes.
   small->setDataField(StringTable::insert("notes"), nullptr, std::string(2100, 'n').c_str());
   // By id: the pasted copy took the name.
   call("EWorldEditor.clearSelection(); EWorldEditor.selectObject(" + std::to_string(small->getId()) +
        "); EWorldEditor.copySelection();");
   ASSERT_EQ(small, mEditor->getSelection()[0]);
   // The earlier copy had left one block. A copy that fails empties the store as well, so nothing
   // old can be pasted by mistake.
   EXPECT_EQ(0u, mEditor->getCopyBlockCount());
   EXPECT_EQ("0", call("return EWorldEditor.canPasteSelection();"));
}

// Pasting evaluates the copied text as script. Written out as it stands, this name would close the
// parenthesis early and run quit(). The object is therefore copied without its name and without
// the field "a b", with one warning for each, while the field "fine" is kept.
TEST_F(WorldEditorTest, CopiedTextLeavesOutNamesThatAreNoIdentifiersWithAWarning)
{
   Marker* marker = addMarker("OddNamed", Point3F(0, 0, 0));
   marker->assignName("x);quit();//");
   marker->setDataField(StringTable::insert("a b"), nullptr, "1");
   marker->setDataField(StringTable::insert("fine"), nullptr, "2");
   mEditor->getSelection().add(marker);
   ConsoleCapture capture;
   ASSERT_TRUE(mEditor->copySelection());
   const std::string text = mEditor->getCopyBlock(0);
   EXPECT_EQ(0u, text.find("return new Marker() {")) << text;
   EXPECT_EQ(std::string::npos, text.find("quit")) << text;
   EXPECT_EQ(std::string::npos, text.find("a b")) << text;
   EXPECT_NE(std::string::npos, text.find("fine = \"2\";")) << text;
   ASSERT_EQ(2u, capture.warnings().size());
   EXPECT_NE(std::string::npos, capture.warnings()[0].find("no identifier"));
   EXPECT_NE(std::string::npos, capture.warnings()[1].find("no identifier"));
   marker->assignName("");
}

TEST_F(WorldEditorTest, DropTypesPlaceTheSelection)
{
   Marker* marker = addMarker("Dropped", Point3F(10, 20, 30));
   SceneObject* ghost = WorldEditor::findGhost(marker);
   // With box centers off, the centroid comes from the marker's position, so the expected points
   // need no allowance for the size of its box.
   call("EWorldEditor.objectsUseBoxCenter = 0; EWorldEditor.selectObject(Dropped);");
   placeCamera(Point3F(3, -40, 12), 0.0f);
   CameraSetup setup;
   ASSERT_TRUE(mEditor->queryCamera(setup));
   const Point3F camera = EditTSCtrl::getCameraPosition();
   // A camera at the origin would make atCamera and atOrigin expect the same point and prove
   // nothing.
   ASSERT_FALSE(camera.isZero());
   // The rows run in order on the same marker, each starting where the last one left it.
   // atCentroid expects the origin only because atOrigin has just put the marker there, and
   // belowCamera means 15 units under the camera along z.
   const struct
   {
      const char* type;
      Point3F expected;
   } cases[] = {
       {"atOrigin", Point3F(0, 0, 0)},
       {"atCentroid", Point3F(0, 0, 0)},
       {"atCamera", camera},
       {"belowCamera", camera - Point3F(0, 0, 15)},
       {"atOrigin", Point3F(0, 0, 0)},
       // No terrain below: the selection moves by camera - centroid instead.
       {"toGround", camera},
   };
   for (const auto& c : cases)
   {
      call(std::string("EWorldEditor.dropType = ") + c.type + "; EWorldEditor.dropSelection();");
      EXPECT_EQ(c.expected, marker->getPosition()) << c.type;
      EXPECT_EQ(c.expected, ghost->getPosition()) << c.type;
   }
}

TEST_F(WorldEditorTest, ScriptMisuseWarnsAndChangesNothing)
{
   addMarker("Only", Point3F(0, 0, 0));
   call("EWorldEditor.selectObject(Only); EWorldEditor.setMode(Rotate);");
   // Capturing starts after the setup calls, so the lists compared below hold messages from the
   // misuse alone. With one object selected only index 0 is valid: -1 and 1 each log an error and
   // return "-1".
   ConsoleCapture capture;
   EXPECT_EQ("-1", call("return EWorldEditor.getSelectedObject(-1);"));
   EXPECT_EQ("-1", call("return EWorldEditor.getSelectedObject(1);"));
   EXPECT_EQ(std::to_string(Sim::findObject("Only")->getId()), call("return EWorldEditor.getSelectedObject(0);"));
   call("EWorldEditor.setMode(spin);");
   EXPECT_EQ("rotate", call("return EWorldEditor.getMode();"));
   const std::vector<std::string> errors = {"WorldEditor::getSelectedObject: invalid object index",
                                            "WorldEditor::getSelectedObject: invalid object index"};
   EXPECT_EQ(errors, capture.errors());
   EXPECT_EQ(std::vector<std::string>{"worldEditor.setMode: invalid mode 'spin'"}, capture.warnings());
}

TEST_F(WorldEditorTest, LockAndHideActOnTheSelection)
{
   Marker* marker = addMarker("Shut", Point3F(0, 0, 0));
   SceneObject* ghost = WorldEditor::findGhost(marker);
   call("EWorldEditor.selectObject(Shut); EWorldEditor.lockSelection(true); EWorldEditor.hideSelection(true);");
   EXPECT_TRUE(marker->isLocked());
   EXPECT_TRUE(marker->isHidden());
   EXPECT_TRUE(ghost->isHidden());
   call("EWorldEditor.lockSelection(false); EWorldEditor.hideSelection(false);");
   EXPECT_FALSE(marker->isLocked());
   EXPECT_FALSE(ghost->isHidden());
   call("EWorldEditor.deleteSelection();");
   EXPECT_FALSE(Sim::findObject("Shut"));
   EXPECT_EQ(0u, mEditor->getSelection().size());
}

// onSelect runs inside selectObject, so the object or the editor itself may be gone when the
// callback returns. The first half deletes the object, the second the editor.
TEST_F(WorldEditorTest, ASelectCallbackThatDeletesTheEditorOrTheObjectStopsSafely)
{
   addMarker("Victim", Point3F(0, 0, 0));
   eval("function EWorldEditor::onSelect(%this, %id) { %id.delete(); }");
   call("EWorldEditor.selectObject(Victim);");
   EXPECT_FALSE(Sim::findObject("Victim"));
   EXPECT_EQ(0u, mEditor->getSelection().size());

   addMarker("Survivor", Point3F(0, 0, 0));
   eval("function EWorldEditor::onSelect(%this, %id) { %this.delete(); }");
   call("EWorldEditor.selectObject(Survivor);");
   // mEditor must not be used from here on, as its object is deleted. Survivor must still end up
   // unselected, or it would keep a flag that no editor is left to clear.
   EXPECT_FALSE(Sim::findObject("EWorldEditor"));
   ASSERT_TRUE(Sim::findObject("Survivor"));
   EXPECT_FALSE(Sim::findObject("Survivor")->isSelected());
   // Puts an empty callback in place of the deleting one, so that it does not stay defined for
   // later selections.
   eval("function EWorldEditor::onSelect(%this, %id) {}");
}

// Token names match in any letter case, an unknown token expands to nothing, and so does the name
// of a nameless object. At a dollar without a partner the output ends, keeping what came before:
// "keep $id$ then $name" stops after "then ". Long results are cut to 1023 characters.
TEST_F(WorldEditorTest, ExpandObjectTextReplacesTokensAndStopsAtAnUnclosedDollar)
{
   Marker* marker = addMarker("Texted", Point3F(0, 0, 0));
   Marker* nameless = addMarker("Nameless", Point3F(0, 0, 0));
   nameless->assignName("");
   const std::string id = std::to_string(marker->getId());
   const std::string otherId = std::to_string(nameless->getId());
   const struct
   {
      SimObject* object;
      const char* format;
      std::string expected;
   } cases[] = {
       {marker, "$id$: $name$", id + ": Texted"},
       {nameless, "$id$: $name$", otherId + ": "},
       {marker, "$CLASS$/$Namespace$", "Marker/Marker"},
       {marker, "$id", ""},
       {marker, "id=$id$", "id=" + id},
       {marker, "a$unknown$b", "ab"},
       {marker, "keep $id$ then $name", "keep " + id + " then "},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.expected, WorldEditor::expandObjectText(c.object, c.format)) << c.format;
   EXPECT_EQ(1023u, std::strlen(WorldEditor::expandObjectText(marker, std::string(3000, 'w').c_str())));
}

// Three causes are tried in turn: no object under the cursor's name, an object there that is no
// GuiCursor, and an icon that cannot be found. In each case the new editor is not registered, so
// looking it up by name finds nothing.
TEST_F(WorldEditorTest, AMissingCursorOrIconKeepsTheEditorOut)
{
   ConsoleCapture capture;
   eval("EditorMoveCursor.delete(); new WorldEditor(NoCursorEditor);");
   EXPECT_FALSE(Sim::findObject("NoCursorEditor"));
   EXPECT_NE(capture.errors().end(), std::find(capture.errors().begin(), capture.errors().end(),
                                               "WorldEditor::grabCursors: failed to find cursor 'EditorMoveCursor'."));
   eval("new SimObject(EditorMoveCursor); new WorldEditor(NotCursorEditor);");
   mMade.emplace_back(Sim::findObject("EditorMoveCursor"));
   EXPECT_FALSE(Sim::findObject("NotCursorEditor"));
   // A proper cursor is put back first, so that the missing icon is the only reason left for the
   // refusal.
   eval("EditorMoveCursor.delete(); new GuiCursor(EditorMoveCursor);"
        "new WorldEditor(NoIconEditor) { lockedHandle = \"common/editor/Missing\"; };");
   mMade.emplace_back(Sim::findObject("EditorMoveCursor"));
   EXPECT_FALSE(Sim::findObject("NoIconEditor"));
}

// The selections are registered objects: a script may delete one by its
// id. The editor then goes on with a new, empty selection.
TEST_F(WorldEditorTest, AScriptDeletingTheSelectionLeavesTheEditorAnEmptyOne)
{
   Marker* a = addMarker("KeptA", Point3F(2, 4, 6));
   ASSERT_TRUE(mEditor->getSelection().add(a));
   // The id is taken beforehand, because after the deletion getSelection returns the replacement,
   // not the deleted object.
   const S32 id = mEditor->getSelection().getId();
   eval("$doomedSelection = " + std::to_string(id) + "; $doomedSelection.delete();");
   EXPECT_FALSE(Sim::findObject(id));
   EXPECT_EQ(0u, mEditor->getSelection().size());
   EXPECT_EQ("0 0 0", call("EWorldEditor.getSelectionCentroid();"));
   call("EWorldEditor.selectObject(KeptA);");
   EXPECT_EQ(1u, mEditor->getSelection().size());
   EXPECT_EQ("2 4 6", call("EWorldEditor.getSelectionCentroid();"));
}
