// The mission editor's frame. editMission(file) hosts a mission in this
// process: its objects are made on this client's own server and the client
// joins over a local connection, a free camera ("EditorCamera") as its
// control object. The 3D view fills the canvas; F11 shows and hides the
// editor screen (editorGui.ed.cs: the editor manager, the terrain editor's
// view, the object creator, brush and action buttons) and ctrl-s saves the
// terrain (TerrainBlock::save into its terrain file) and the mission
// (MissionGroup's save into the mission file: a ".mis" file is saved in
// place, a mission given as another script beside it as "<name>.mis", since
// only mission files run as text). main.cs starts here when the client is
// given "--edit FILE". W, A, S, D move the camera, Q and E lower and
// raise it.

exec("./editorGui.ed.cs");
exec("./terraformerExample.ed.cs");
exec("./missionAreaPane.ed.cs");
exec("./terraformerPane.ed.cs");

// The cursors the editors look up by name.
new GuiCursor(EditorArrowCursor)
{
   bitmapName = "vexa/client/editor/images/arrowCursor";
   hotSpot = "0 0";
};
new GuiCursor(EditorHandCursor)
{
   bitmapName = "vexa/client/editor/images/handCursor";
   hotSpot = "13 1";
};
new GuiCursor(EditorMoveCursor)
{
   bitmapName = "vexa/client/editor/images/moveCursor";
   hotSpot = "16 16";
};
new GuiCursor(EditorUpDownCursor)
{
   bitmapName = "vexa/client/editor/images/upDownCursor";
   hotSpot = "16 16";
};
new GuiCursor(EditorLeftRightCursor)
{
   bitmapName = "vexa/client/editor/images/leftRightCursor";
   hotSpot = "16 16";
};
new GuiCursor(EditorDiagRightCursor)
{
   bitmapName = "vexa/client/editor/images/diagRightCursor";
   hotSpot = "16 16";
};
new GuiCursor(EditorDiagLeftCursor)
{
   bitmapName = "vexa/client/editor/images/diagLeftCursor";
   hotSpot = "16 16";
};
new GuiCursor(EditorRotateCursor)
{
   bitmapName = "vexa/client/editor/images/rotateCursor";
   hotSpot = "16 16";
};

datablock CameraData(EditorCameraData)
{
   category = "editor";
};

// Where the camera starts: south of the map's middle, this high above the
// ground there, looking north and down.
$Editor::CameraStart = "0 -120";
$Editor::CameraHeight = 200;
$Editor::CameraPitch = "1 0 0 0.9";

// --- hosting ---------------------------------------------------------------------

// The file ctrl-s writes the mission to.
function editorMissionSaveName(%file)
{
   if (fileExt(%file) $= ".mis")
      return %file;
   return filePath(%file) @ "/" @ fileBase(%file) @ ".mis";
}

function editMission(%file)
{
   if (!isFile(%file))
   {
      error("editMission: there is no mission file " @ %file @ ".");
      return false;
   }
   editorCleanup();
   if (!isObject(TerrainBlenderShader))
      exec("vexa/client/outdoor/terrain.cs");
   new SimGroup(MissionCleanup);
   exec(%file);
   if (!isObject(MissionGroup))
   {
      error("editMission: " @ %file @ " makes no MissionGroup.");
      return false;
   }
   $Editor::MissionFile = %file;
   $Editor::SaveFile = editorMissionSaveName(%file);
   createEditorView();
   Canvas.setContent(EditorPlayGui);
   editorBindKeys();
   %connection = new GameConnection(ServerConnection);
   %refusal = %connection.connectLocal();
   if (%refusal !$= "")
   {
      error("editMission: the local connection failed: " @ %refusal);
      return false;
   }
   echo("Editing the mission " @ %file @ ".");
   return true;
}

// What an earlier editMission left: its connection, its mission, its screen.
function editorCleanup()
{
   if (isObject(EditorGui) && EditorGui.isAwake())
      Canvas.setContent(EditorPlayGui);
   if (isObject(ServerConnection))
      ServerConnection.delete();
   if (isObject(MissionGroup))
      MissionGroup.delete();
   if (isObject(MissionCleanup))
      MissionCleanup.delete();
}

function GameConnection::onConnect(%this)
{
   %this.transmitDataBlocks(1);
}

function GameConnection::onDataBlocksDone(%this, %sequence)
{
   %camera = new Camera(EditorCamera) { dataBlock = EditorCameraData; };
   MissionCleanup.add(%camera);
   %ground = editorGroundHeight($Editor::CameraStart);
   %camera.setTransform($Editor::CameraStart SPC (%ground + $Editor::CameraHeight) SPC
                        $Editor::CameraPitch);
   %this.activateGhosting();
   %this.setControlObject(%camera);
}

// The height of the ground (the terrain) under a point "x y"; 0 with none.
function editorGroundHeight(%at)
{
   %hit = containerRayCast(%at SPC 10000, %at SPC -10000, $TypeMasks::TerrainObjectType);
   return %hit $= "0" ? 0 : getWord(%hit, 3);
}

// The client has its camera: the mission shows and the editor can open.
function GameConnection::initialControlSet(%this)
{
   echo("The mission editor is ready: F11 shows the editor, ctrl-s saves.");
}

// The plain 3D view, which the canvas shows while the editor is hidden.
function createEditorView()
{
   if (isObject(EditorPlayGui))
      return;
   new GuiControlProfile(EditorPlayGuiProfile) { opaque = false; };
   new GameTSCtrl(EditorPlayGui)
   {
      profile = EditorPlayGuiProfile;
      horizSizing = "width";
      vertSizing = "height";
      position = "0 0";
      extent = Canvas.getExtent();
   };
}

// --- keys ------------------------------------------------------------------------

function editorBindKeys()
{
   GlobalActionMap.bindCmd(keyboard, "f11", "toggleEditor();", "");
   GlobalActionMap.bindCmd(keyboard, "ctrl s", "editorSave();", "");
   if (isObject(EditorMoveMap))
      return;
   new ActionMap(EditorMoveMap);
   EditorMoveMap.bind(keyboard, "w", editorMoveForward);
   EditorMoveMap.bind(keyboard, "s", editorMoveBackward);
   EditorMoveMap.bind(keyboard, "a", editorMoveLeft);
   EditorMoveMap.bind(keyboard, "d", editorMoveRight);
   EditorMoveMap.bind(keyboard, "e", editorMoveUp);
   EditorMoveMap.bind(keyboard, "q", editorMoveDown);
   EditorMoveMap.push();
}

function editorMoveForward(%value) { $mvForwardAction = %value; }
function editorMoveBackward(%value) { $mvBackwardAction = %value; }
function editorMoveLeft(%value) { $mvLeftAction = %value; }
function editorMoveRight(%value) { $mvRightAction = %value; }
function editorMoveUp(%value) { $mvUpAction = %value; }
function editorMoveDown(%value) { $mvDownAction = %value; }

// The editor screen in place of the plain view, or back.
function toggleEditor()
{
   if (!isObject(MissionGroup))
      return;
   if (isObject(EditorGui) && EditorGui.isAwake())
   {
      Canvas.setContent(EditorPlayGui);
      echo("Editor hidden.");
      return;
   }
   if (!isObject(EditorGui))
      createEditorGui();
   Canvas.setContent(EditorGui);
   editorAttachTerrain();
   echo("Editor shown.");
}

// --- saving ----------------------------------------------------------------------

// The first terrain block of the mission, depth first; 0 when none.
function editorFindTerrain(%group)
{
   for (%i = 0; %i < %group.getCount(); %i++)
   {
      %object = %group.getObject(%i);
      if (%object.getClassName() $= "TerrainBlock")
         return %object;
      if (%object.isMemberOfClass("SimSet"))
      {
         %found = editorFindTerrain(%object);
         if (%found)
            return %found;
      }
   }
   return 0;
}

// Saves the terrain into its own file, then the mission; the status line
// tells how it went.
function editorSave()
{
   if (!isObject(MissionGroup))
      return false;
   %terrain = editorFindTerrain(MissionGroup);
   %saved = true;
   if (%terrain)
   {
      %terrainFile = %terrain.terrainFile;
      if (%terrain.save(%terrainFile))
         echo("Saved the terrain to " @ %terrainFile @ ".");
      else
      {
         error("The terrain could not be saved to " @ %terrainFile @ ".");
         %saved = false;
      }
   }
   if (MissionGroup.save($Editor::SaveFile))
      echo("Saved the mission to " @ $Editor::SaveFile @ ".");
   else
   {
      error("The mission could not be saved to " @ $Editor::SaveFile @ ".");
      %saved = false;
   }
   if (%saved)
      editorStatus(LanguageParser::getPhrase("editor_status_saved", fileName($Editor::SaveFile)));
   else
      editorStatus(LanguageParser::getPhrase("editor_status_savefailed"));
   if (isObject(ETerrainEditor))
      ETerrainEditor.isDirty = false;
   return %saved;
}

// The world editor's view: its own file extends the functions above.
exec("./worldEditorGui.ed.cs");
