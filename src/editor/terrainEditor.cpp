// TerrainEditor: attachment, the grid access layer, mouse strokes and the
// 30 ms repeat, undo and redo, whole-terrain operations, drawing and the
// script methods; see terrainEditor.h.
#include "editor/terrainEditor.h"

#include "console/consoleTypes.h"
#include "console/simObjects/simSet.h"
#include "core/frameTemp.h"
#include "editor/terrainActions.h"
#include "gfx/gfxDevice.h"
#include "gfx/primBuilder.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiCursor.h"
#include "interior/interior.h"
#include "interior/interiorPlacement.h"
#include "platform/platformWindow.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"
#include "terrain/terrData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

IMPLEMENT_CONOBJECT(TerrainEditor);

namespace
{
// Seven curve values falling from 1 to 0 in steps of a sixth.
const char* const kDefaultFilter = "1.000000 0.833333 0.666667 0.500000 0.333333 0.166667 0.000000";
// Counts the terminating zero, so getTerrainMaterials returns at most 4095 characters.
constexpr U32 kMaxMaterialText = 4096;

// The repeat of a held button: runs the current action once more and posts
// the next one, until the stroke's sequence number moves on.
class TerrainProcessActionEvent : public SimEvent
{
public:
   // Keeps the sequence number of the stroke that posted it, for processActionTick to compare with
   // the current one.
   explicit TerrainProcessActionEvent(U32 seq) : mSequence(seq) {}
   void run(SimObject* object) override
   {
      if (auto* editor = dynamic_cast<TerrainEditor*>(object))
         editor->processActionTick(mSequence);
   }

private:
   U32 mSequence;
};

// Depth-first search in set order: a nested set is searched to its end before the next sibling is
// looked at. Null means that no block was found.
TerrainBlock* findFirstBlock(SimSet* set)
{
   for (SimObject* object : *set)
   {
      if (auto* block = dynamic_cast<TerrainBlock*>(object))
         return block;
      if (auto* inner = dynamic_cast<SimSet*>(object))
         if (TerrainBlock* block = findFirstBlock(inner))
            return block;
   }
   return nullptr;
}

// Masks the coordinates so that points beyond one edge come back at the opposite one: -1 becomes
// Mask, and Mask + 1 becomes 0.
Point2I wrappedPoint(const Point2I& p)
{
   return Point2I(p.x & TerrainGrid::Mask, p.y & TerrainGrid::Mask);
}

bool inGrid(const Point2I& p)
{
   return p.x >= 0 && p.x <= TerrainGrid::Mask && p.y >= 0 && p.y <= TerrainGrid::Mask;
}
} // namespace

// The order in which actions are added is the index order that getActionName exposes to scripts,
// and the first one, select, starts as current. mCurrentAction points into mActions, which owns
// the objects.
TerrainEditor::TerrainEditor()
{
   mSoftSelectFilter = StringTable::insert(kDefaultFilter);
   mSoftSelectDefaultFilter = mSoftSelectFilter;
   mMouseBrush = std::make_unique<BoxBrush>(this);
   mActions.emplace_back(std::make_unique<SelectAction>(this));
   mActions.emplace_back(std::make_unique<SoftSelectAction>(this));
   mActions.emplace_back(std::make_unique<OutlineSelectAction>(this));
   mActions.emplace_back(std::make_unique<PaintMaterialAction>(this));
   mActions.emplace_back(std::make_unique<RaiseHeightAction>(this));
   mActions.emplace_back(std::make_unique<LowerHeightAction>(this));
   mActions.emplace_back(std::make_unique<SetHeightAction>(this));
   mActions.emplace_back(std::make_unique<SetEmptyAction>(this));
   mActions.emplace_back(std::make_unique<ClearEmptyAction>(this));
   mActions.emplace_back(std::make_unique<ScaleHeightAction>(this));
   mActions.emplace_back(std::make_unique<BrushAdjustHeightAction>(this));
   mActions.emplace_back(std::make_unique<AdjustHeightAction>(this));
   mActions.emplace_back(std::make_unique<FlattenHeightAction>(this));
   mActions.emplace_back(std::make_unique<SmoothHeightAction>(this));
   mActions.emplace_back(std::make_unique<SetMaterialGroupAction>(this));
   mActions.emplace_back(std::make_unique<SetModifiedAction>(this));
   mActions.emplace_back(std::make_unique<ClearModifiedAction>(this));
   selectAction(mActions.front().get());
}

TerrainEditor::~TerrainEditor() = default;

// Actions read most of these fields when they run, so a script can change a value between steps of
// a stroke. The soft-select filter is the exception: it is picked up at Begin or Process.
void TerrainEditor::registerFields()
{
   Parent::registerFields();
   addGroup("Misc");
   addField("isDirty", TypeBool, Offset(mIsDirty, TerrainEditor));
   addField("isMissionDirty", TypeBool, Offset(mIsMissionDirty, TerrainEditor));
   addField("renderBorder", TypeBool, Offset(mRenderBorder, TerrainEditor));
   addField("borderHeight", TypeF32, Offset(mBorderHeight, TerrainEditor));
   addField("borderFillColor", TypeColorI, Offset(mBorderFillColor, TerrainEditor));
   addField("borderFrameColor", TypeColorI, Offset(mBorderFrameColor, TerrainEditor));
   addField("borderLineMode", TypeBool, Offset(mBorderLineMode, TerrainEditor));
   addField("selectionHidden", TypeBool, Offset(mSelectionHidden, TerrainEditor));
   addField("enableSoftBrushes", TypeBool, Offset(mEnableSoftBrushes, TerrainEditor));
   addField("renderVertexSelection", TypeBool, Offset(mRenderVertexSelection, TerrainEditor));
   addField("processUsesBrush", TypeBool, Offset(mProcessUsesBrush, TerrainEditor));
   addField("adjustHeightVal", TypeF32, Offset(mAdjustHeightVal, TerrainEditor));
   addField("setHeightVal", TypeF32, Offset(mSetHeightVal, TerrainEditor));
   addField("scaleVal", TypeF32, Offset(mScaleVal, TerrainEditor));
   addField("smoothFactor", TypeF32, Offset(mSmoothFactor, TerrainEditor));
   addField("materialGroup", TypeS32, Offset(mMaterialGroup, TerrainEditor));
   addField("softSelectRadius", TypeF32, Offset(mSoftSelectRadius, TerrainEditor));
   addField("softSelectFilter", TypeString, Offset(mSoftSelectFilter, TerrainEditor));
   addField("softSelectDefaultFilter", TypeString, Offset(mSoftSelectDefaultFilter, TerrainEditor));
   addField("adjustHeightMouseScale", TypeF32, Offset(mAdjustHeightMouseScale, TerrainEditor));
   addField("paintMaterial", TypeCaseString, Offset(mPaintMaterial, TerrainEditor));
   endGroup("Misc");
}

// The named cursor must exist before the editor is added; without it, registration fails.
bool TerrainEditor::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mDefaultCursor = dynamic_cast<GuiCursor*>(Sim::findObject("EditorArrowCursor"));
   if (!mDefaultCursor)
   {
      Con::errorf("TerrainEditor::onAdd: failed to load cursor");
      return false;
   }
   return true;
}

// The cursor is hidden while a brush action hovers over terrain, as set by on3DMouseMove.
void TerrainEditor::get3DCursor(GuiCursor*& cursor, bool& visible, const Gui3DMouseEvent&)
{
   cursor = mCurrentCursor;
   visible = mCursorVisible;
}

void TerrainEditor::refreshGuiInfo()
{
   // The script callback is optional. It gets one string of four numbers: point count and average
   // height, first for the brush and then for the selection.
   if (!isMethod("onGuiUpdate"))
      return;
   char text[128];
   std::snprintf(text, sizeof(text), "%d %g %d %g", S32(mMouseBrush->size()), mMouseBrush->getAvgHeight(),
                 S32(mDefaultSel.size()), mDefaultSel.getAvgHeight());
   Con::executefObject(this, 2, "onGuiUpdate", text);
}

// --- attachment -------------------------------------------------------------------------------

void TerrainEditor::detach()
{
   // Drops the block only; the selection and the undo and redo lists stay.
   mTerrainBlock = nullptr;
}

// A null name takes the first block found in MissionGroup, otherwise the named object is used. A
// failed lookup detaches the editor, but a missing mission group returns earlier and leaves the
// present attachment.
void TerrainEditor::attachTerrain(const char* name)
{
   auto* missionGroup = dynamic_cast<SimSet*>(Sim::findObject("MissionGroup"));
   if (!missionGroup)
   {
      Con::errorf("TerrainEditor::attach: no mission group found");
      return;
   }
   TerrainBlock* block = nullptr;
   if (!name)
   {
      block = findFirstBlock(missionGroup);
      if (!block)
      {
         Con::errorf("TerrainEditor::attach: no TerrainBlock objects found!");
         detach();
         return;
      }
   }
   else
   {
      block = dynamic_cast<TerrainBlock*>(Sim::findObject(name));
      if (!block)
      {
         Con::errorf("TerrainEditor::attach: failed to attach to object '%s'", name);
         detach();
         return;
      }
   }
   // Edits are made on the server's block. The client's copy is reached through getClientTerrain,
   // which needs a server object to look up.
   if (block->isGhost())
   {
      Con::errorf("TerrainEditor::attach: cannot attach to client TerrainBlock");
      detach();
      return;
   }
   mTerrainBlock = block;
}

// Finds the client's counterpart of the attached block: its ghost index on the host's side of the
// local connection is resolved on the client's side. Null when detached, when either connection is
// absent or when the block is not ghosted.
TerrainBlock* TerrainEditor::getClientTerrain() const
{
   NetConnection* host = NetConnection::getLocalClientConnection();
   NetConnection* client = NetConnection::getConnectionToServer();
   if (!mTerrainBlock || !host || !client)
      return nullptr;
   const S32 index = host->getGhostIndex(mTerrainBlock);
   if (index < 0)
      return nullptr;
   return dynamic_cast<TerrainBlock*>(client->resolveGhost(index));
}

// operation is only the name printed in the error message.
bool TerrainEditor::attached(const char* operation) const
{
   if (mTerrainBlock)
      return true;
   Con::errorf("TerrainEditor::%s: not attached to a terrain block!", operation);
   return false;
}

// --- grid access layer ------------------------------------------------------------------------

bool TerrainEditor::worldToGrid(const Point3F& world, Point2I& grid) const
{
   // Adding half a square before the floor picks the nearest grid point. With squares of 8, an
   // offset of 11 gives floor(15 / 8) = 1 and 12 gives 2. floor also keeps this right below zero,
   // where a cast would round towards 0. grid is filled in even when the result is false.
   const Point3F origin = mTerrainBlock->getTransform().getPosition();
   const F32 s = F32(mTerrainBlock->getSquareSize());
   grid.x = S32(std::floor((world.x - origin.x + s / 2) / s));
   grid.y = S32(std::floor((world.y - origin.y + s / 2) / s));
   return inGrid(grid);
}

// Uses the block's position and square size but not its rotation. world is valid output for a
// point outside the grid too; the result just reports which case it is.
bool TerrainEditor::gridToWorld(const Point2I& grid, Point3F& world) const
{
   const Point3F origin = mTerrainBlock->getTransform().getPosition();
   const F32 s = F32(mTerrainBlock->getSquareSize());
   world.set(origin.x + s * F32(grid.x), origin.y + s * F32(grid.y), getGridHeight(grid));
   return inGrid(grid);
}

// Stored heights count in 1/32 units, so 3200 reads as 100. A block without a file reads as height
// 0.
F32 TerrainEditor::getGridHeight(const Point2I& grid) const
{
   const TerrainFile* file = mTerrainBlock->getFile();
   return file ? F32(file->getHeight(grid.x, grid.y)) * 0.03125f : 0.0f;
}

// Writes the height and widens the dirty rectangle, so a gridUpdateComplete or
// materialUpdateComplete must follow. The rectangle uses wrapped coordinates: a brush across the
// seam touches both 0 and Mask and so marks the full width.
void TerrainEditor::setGridHeight(const Point2I& grid, F32 height)
{
   const Point2I p = wrappedPoint(grid);
   mDirtyMin.x = std::min(mDirtyMin.x, p.x);
   mDirtyMin.y = std::min(mDirtyMin.y, p.y);
   mDirtyMax.x = std::max(mDirtyMax.x, p.x);
   mDirtyMax.y = std::max(mDirtyMax.y, p.y);
   mTerrainBlock->setGridHeight(grid, height);
}

U16 TerrainEditor::getGridMaterial(const Point2I& grid) const
{
   const TerrainFile* file = mTerrainBlock->getFile();
   return file ? file->getFlags(grid.x, grid.y) : 0;
}

void TerrainEditor::setGridMaterial(const Point2I& grid, U16 material)
{
   TerrainFile* file = mTerrainBlock->getFile();
   if (!file)
      return;
   U16& stored = file->mFlagMap[TerrainGrid::index(grid.x, grid.y)];
   // XOR leaves the bits that differ, so rewriting an unchanged flag word does not trigger the
   // rebuild in refreshEmptySquares.
   if ((stored ^ material) & GridInfo::Empty)
      mEmptySquaresChanged = true;
   stored = material;
}

// The client block's per-point material group setter has no effect in this
// engine: base materials change only through the whole-map operations below
// (mirror, the base-material stack, setLoneBaseMaterial).
void TerrainEditor::setGridMaterialGroup(const Point2I&, U8) {}

// Builds a fresh record from the grid as it is now, as a full-weight primary point. Callers that
// want a soft or painted point change those fields afterwards. The result tells whether the point
// lies inside the grid; the record is filled in either way.
bool TerrainEditor::getGridInfo(const Point2I& grid, GridInfo& info) const
{
   info.gridPos = grid;
   info.material = getGridMaterial(grid);
   info.height = getGridHeight(grid);
   info.weight = 1.0f;
   info.primarySelect = true;
   info.materialChanged = false;
   const TerrainFile* file = mTerrainBlock->getFile();
   info.materialGroup = file ? file->mBaseMaterialMap[TerrainGrid::index(grid.x, grid.y)] : 0;
   mTerrainBlock->readAlphas(grid.x, grid.y, info.materialAlpha);
   return inGrid(grid);
}

// Alphas are written back only for records marked as painted, so a height edit does not touch the
// paint.
void TerrainEditor::setGridInfo(const GridInfo& info)
{
   setGridHeight(info.gridPos, info.height);
   setGridMaterial(info.gridPos, info.material);
   setGridMaterialGroup(info.gridPos, info.materialGroup);
   if (info.materialChanged)
      mTerrainBlock->writeAlphas(info.gridPos.x, info.gridPos.y, info.materialAlpha);
}

// Refreshes the block over the rectangle gathered by setGridHeight, then resets it. The empty
// state is min 256 and max 0, so the first point written sets both ends. x and y grow together, so
// testing x is enough.
void TerrainEditor::gridUpdateComplete()
{
   if (mDirtyMax.x >= mDirtyMin.x && mTerrainBlock)
      mTerrainBlock->refreshHeightRange(mDirtyMin, mDirtyMax);
   mDirtyMin.set(256, 256);
   mDirtyMax.set(0, 0);
}

// Painting leaves heights alone but still goes through setGridInfo, whose setGridHeight call
// supplies the rectangle used here.
void TerrainEditor::materialUpdateComplete()
{
   if (mDirtyMax.x >= mDirtyMin.x && mTerrainBlock)
   {
      if (TerrainBlock* client = getClientTerrain())
         client->refreshMaterialBits(mDirtyMin, mDirtyMax);
      mTerrainBlock->refreshHeightRange(mDirtyMin, mDirtyMax);
   }
   mDirtyMin.set(256, 256);
   mDirtyMax.set(0, 0);
}

// Does its work only if an Empty bit changed since the last call. It runs once after a stroke, a
// script action or an undo step, not for each point.
void TerrainEditor::refreshEmptySquares()
{
   if (!mEmptySquaresChanged || !mTerrainBlock)
      return;
   mTerrainBlock->refreshEmptyBits();
   mTerrainBlock->packEmptySquares();
   mEmptySquaresChanged = false;
}

// For operations that write the file's maps directly and so leave no dirty rectangle. Callers
// check that a block is attached.
void TerrainEditor::rebuildTerrainGrid()
{
   mTerrainBlock->rebuildPyramid();
   mTerrainBlock->refreshEmptyBits();
   mTerrainBlock->packEmptySquares();
}

// --- mouse strokes ----------------------------------------------------------------------------

bool TerrainEditor::collide(const Gui3DMouseEvent& event, Point3F& hit) const
{
   // Casts a ray of 1000 times the event's direction vector. info.t is the fraction of that
   // segment at which it meets the ground; hit is left untouched on a miss.
   if (!mTerrainBlock)
      return false;
   const Point3F start = event.pos;
   const Point3F end = event.pos + event.vec * 1000.0f;
   RayInfo info;
   if (!mTerrainBlock->castRay(start, end, &info))
      return false;
   hit = start + (end - start) * info.t;
   return true;
}

void TerrainEditor::moveMouseBrush(const Point3F& hit)
{
   // on3DMouseDragged compares against this point to tell whether the mouse has reached another
   // grid point.
   mMousePos = hit;
   Point2I grid;
   worldToGrid(hit, grid);
   mMouseBrush->setPosition(grid);
}

void TerrainEditor::on3DMouseMove(const Gui3DMouseEvent& event)
{
   if (!mTerrainBlock)
      return;
   Point3F hit;
   // Off the terrain the brush is emptied and the cursor shown again, so that the mouse does not
   // vanish along with the brush.
   if (!collide(event, hit))
   {
      mMouseBrush->reset();
      mCursorVisible = true;
      return;
   }
   if (mUsesMouseBrush)
      mCursorVisible = false;
   moveMouseBrush(hit);
}

void TerrainEditor::on3DMouseDown(const Gui3DMouseEvent& event)
{
   if (!mTerrainBlock)
      return;
   // Cleared before the action runs, because a height drag sets it again during Begin.
   mHeightDragLock = false;
   captureMouse();
   // Any repeat still queued from an earlier stroke now carries an old number and will end itself.
   ++mProcessSequence;
   // Must exist before the Begin call, or the first changes would go unrecorded.
   mUndoSel = std::make_unique<Selection>();
   mCurrentAction->process(mMouseBrush.get(), event, true, TerrainAction::Begin);
   Sim::postEvent(this, new TerrainProcessActionEvent(mProcessSequence), Sim::getCurrentTime() + ProcessInterval);
}

void TerrainEditor::processActionTick(U32 seq)
{
   // A stale number means the button has been released or pressed again since the event was
   // posted. Returning without posting ends that chain.
   if (seq != mProcessSequence || !mTerrainBlock)
      return;
   Sim::postEvent(this, new TerrainProcessActionEvent(mProcessSequence), Sim::getCurrentTime() + ProcessInterval);
   // Passes selChanged as false, so actions that need a new grid point skip the repeat. The last
   // event gives height drags the current mouse ray.
   mCurrentAction->process(mMouseBrush.get(), getLastEvent(), false, TerrainAction::Update);
}

void TerrainEditor::on3DMouseDragged(const Gui3DMouseEvent& event)
{
   // While a height drag holds the lock the brush must stay in place; that drag is driven by
   // processActionTick.
   if (!mTerrainBlock || !holdsMouseCapture() || mHeightDragLock)
      return;
   Point3F hit;
   if (!collide(event, hit))
   {
      mMouseBrush->reset();
      return;
   }
   Point2I before, after;
   // Has to be read before moveMouseBrush, which overwrites mMousePos with the new hit.
   worldToGrid(mMousePos, before);
   worldToGrid(hit, after);
   moveMouseBrush(hit);
   // Movement within one grid point's area moves nothing on the grid and triggers no action.
   if (before != after)
      mCurrentAction->process(mMouseBrush.get(), event, true, TerrainAction::Update);
}

void TerrainEditor::on3DMouseUp(const Gui3DMouseEvent& event)
{
   if (!mTerrainBlock || !holdsMouseCapture())
      return;
   releaseMouse();
   // Retires the pending repeat, so no Update can follow the End below.
   ++mProcessSequence;
   mCurrentAction->process(mMouseBrush.get(), event, false, TerrainAction::End);
   mCurrentCursor = mDefaultCursor;
   // Comes after End, since raising and lowering still change heights in that phase and those
   // changes belong to the same undo step.
   finishUndoSelection();
   refreshEmptySquares();
}

// restorePoint matters only when unlocking, where the cursor is put back to it.
void TerrainEditor::lockCanvasMouse(bool locked, const Point2I& restorePoint)
{
   Platform::lockMouse(locked);
   if (!locked)
      if (GuiCanvas* canvas = findCanvas())
         canvas->setCursorPos(Point2F(F32(restorePoint.x), F32(restorePoint.y)));
}

// --- actions ----------------------------------------------------------------------------------

TerrainAction* TerrainEditor::findAction(const char* name) const
{
   // Names match without regard to case; null means there is no such action.
   for (const auto& action : mActions)
      if (strCompareNoCase(action->getName(), name) == 0)
         return action.get();
   return nullptr;
}

// action must not be null. The brush flag is cached here for the mouse and drawing code, so
// switching actions has to go through this method.
void TerrainEditor::selectAction(TerrainAction* action)
{
   mCurrentAction = action;
   mUsesMouseBrush = action->useMouseBrush();
}

// An unknown name returns false and keeps the current action.
bool TerrainEditor::setAction(const char* name)
{
   TerrainAction* action = findAction(name);
   if (action)
      selectAction(action);
   return action != nullptr;
}

const char* TerrainEditor::getActionName(S32 index) const
{
   if (index < 0 || index >= S32(mActions.size()))
      return "";
   return mActions[size_t(index)]->getName();
}

const char* TerrainEditor::getCurrentActionName() const
{
   return mCurrentAction->getName();
}

// Runs an action once, outside any mouse stroke, with its own undo step. A null or empty name
// means the current action.
void TerrainEditor::processAction(const char* name)
{
   if (!attached("processAction"))
      return;
   TerrainAction* action = mCurrentAction;
   if (name && *name)
   {
      action = findAction(name);
      if (!action)
      {
         Con::errorf("TerrainEditor::cProcessAction: invalid action name '%s'.", name);
         return;
      }
   }
   // The selection is the target unless processUsesBrush is set, and with no points in it there is
   // nothing to do.
   if (mDefaultSel.empty() && !mProcessUsesBrush)
      return;
   mUndoSel = std::make_unique<Selection>();
   // A default event without a real mouse ray; actions that need one ignore the Process phase.
   Gui3DMouseEvent event;
   Selection* target = mProcessUsesBrush ? static_cast<Selection*>(mMouseBrush.get()) : &mDefaultSel;
   action->process(target, event, true, TerrainAction::Process);
   refreshEmptySquares();
   finishUndoSelection();
}

// --- undo and redo ----------------------------------------------------------------------------

void TerrainEditor::addUndo(std::list<std::unique_ptr<Selection>>& list, std::unique_ptr<Selection> step)
{
   // Steps are kept newest first. The oldest is dropped as soon as the list reaches UndoLimit, so
   // UndoLimit - 1 steps remain at most.
   list.push_front(std::move(step));
   if (list.size() >= UndoLimit)
      list.pop_back();
   mIsDirty = true;
}

// Moving the selection out leaves mUndoSel null, which ends recording. A stroke that changed no
// terrain, such as selecting, files no step and keeps the redo list; a real change clears it,
// because the redo steps no longer follow from the present state.
void TerrainEditor::finishUndoSelection()
{
   std::unique_ptr<Selection> step = std::move(mUndoSel);
   if (!step || step->empty())
      return;
   addUndo(mUndoList, std::move(step));
   mRedoList.clear();
}

// Writes the newest step of from back and files the points' states from
// before that as the newest step of to. A record that carries painted
// alphas hands the flag on, so that the way back restores them too.
void TerrainEditor::swapStep(std::list<std::unique_ptr<Selection>>& from,
                             std::list<std::unique_ptr<Selection>>& to)
{
   if (from.empty())
      return;
   std::unique_ptr<Selection> step = std::move(from.front());
   from.pop_front();
   auto back = std::make_unique<Selection>();
   for (const GridInfo& stored : *step)
   {
      GridInfo current;
      // The present state has to be read before setGridInfo overwrites it, since it becomes the
      // step for the opposite direction.
      getGridInfo(stored.gridPos, current);
      current.materialChanged = stored.materialChanged;
      back->add(current);
      setGridInfo(stored);
   }
   gridUpdateComplete();
   addUndo(to, std::move(back));
   refreshEmptySquares();
}

void TerrainEditor::undo()
{
   if (attached("undoAction"))
      swapStep(mUndoList, mRedoList);
}

void TerrainEditor::redo()
{
   if (attached("redoAction"))
      swapStep(mRedoList, mUndoList);
}

// --- brushes and the selection ----------------------------------------------------------------

bool TerrainEditor::setBrushSize(S32 w, S32 h)
{
   // Both dimensions must be in range; otherwise neither the stored size nor the brush changes.
   if (w < 1 || w > MaxBrushSize || h < 1 || h > MaxBrushSize)
   {
      Con::errorf("TerrainEditor::cSetBrushSize: invalid brush dimension. [1-%d].", MaxBrushSize);
      return false;
   }
   mBrushSize.set(w, h);
   mMouseBrush->setSize(mBrushSize);
   return true;
}

// Replaces the brush object, so pointers to the old one from getMouseBrush become invalid. An
// unknown type keeps the present brush.
void TerrainEditor::setBrushType(const char* type)
{
   if (strCompareNoCase(type, "box") == 0)
      mMouseBrush = std::make_unique<BoxBrush>(this);
   else if (strCompareNoCase(type, "ellipse") == 0)
      mMouseBrush = std::make_unique<EllipseBrush>(this);
   else if (strCompareNoCase(type, "selection") == 0)
      mMouseBrush = std::make_unique<SelectionBrush>(this);
}

void TerrainEditor::setBrushPos(const Point2I& pos)
{
   // The grid access methods use mTerrainBlock unchecked, so a brush is not placed while detached.
   if (mTerrainBlock)
      mMouseBrush->setPosition(pos);
}

// Without clear, the points all stay but become secondary with weight 1. With clear, only the
// primary points survive, also with weight 1.
void TerrainEditor::resetSelWeights(bool clear)
{
   if (!clear)
   {
      for (GridInfo& info : mDefaultSel)
      {
         info.primarySelect = false;
         info.weight = 1.0f;
      }
      return;
   }
   // Survivors are copied out first, because the selection is emptied before being refilled.
   Selection primaries;
   for (const GridInfo& info : mDefaultSel)
      if (info.primarySelect)
      {
         GridInfo kept = info;
         kept.weight = 1.0f;
         primaries.add(kept);
      }
   mDefaultSel.reset();
   for (const GridInfo& info : primaries)
      mDefaultSel.add(info);
}

// --- whole-terrain operations -----------------------------------------------------------------

namespace
{
// Whether (x, y) lies in the half a mirror index overwrites, and its source.
bool mirrorSource(S32 index, S32 x, S32 y, Point2I& source)
{
   // Indices 4 to 7 copy the opposite way to 0 to 3. The source lies in the half that is kept, so
   // mirrorTerrain can copy in place in any order. For index 0, row 20 is read from row Mask - 20.
   // On the diagonals, points with x == y or x + y == m stay as they are.
   constexpr S32 m = TerrainGrid::Mask;
   switch (index)
   {
   case 0: source.set(x, m - y); return y <= 127;
   case 1: source.set(y, x); return x > y;
   case 2: source.set(m - x, y); return x >= 128;
   case 3: source.set(m - y, m - x); return x + y > m;
   case 4: source.set(x, m - y); return y >= 128;
   case 5: source.set(y, x); return y > x;
   case 6: source.set(m - x, y); return x <= 127;
   default: source.set(m - y, m - x); return x + y < m;
   }
}
} // namespace

void TerrainEditor::mirrorTerrain(S32 index)
{
   if (!attached("mirrorTerrain") || !mTerrainBlock->getFile())
      return;
   // A negative index counts back from 8 like a positive one counts up.
   index = ((index % 8) + 8) % 8;
   mIsDirty = true;
   TerrainFile* file = mTerrainBlock->getFile();
   auto step = std::make_unique<Selection>();
   for (S32 y = 0; y <= TerrainGrid::Mask; ++y)
      for (S32 x = 0; x <= TerrainGrid::Mask; ++x)
      {
         Point2I source;
         if (!mirrorSource(index, x, y, source))
            continue;
         GridInfo before;
         getGridInfo(Point2I(x, y), before);
         // Recorded before the copy below, while the grid still holds the old values.
         step->add(before);
         const U32 to = TerrainGrid::index(x, y);
         const U32 from = TerrainGrid::index(source.x, source.y);
         file->mHeightMap[to] = file->mHeightMap[from];
         file->mFlagMap[to] = file->mFlagMap[from];
         file->mBaseMaterialMap[to] = file->mBaseMaterialMap[from];
      }
   // The maps were written directly, past setGridHeight and setGridMaterial, so everything derived
   // from them is rebuilt at once.
   rebuildTerrainGrid();
   // Files the step directly, since no stroke is open; like a stroke's step, it makes the redo
   // list obsolete.
   addUndo(mUndoList, std::move(step));
   mRedoList.clear();
}

// Recomputes the Empty flag of every square from the interiors standing on the terrain. Flags set
// by hand are lost, and no undo step is filed.
void TerrainEditor::markEmptySquares()
{
   if (!attached("markEmptySquares") || !mTerrainBlock->getFile())
      return;
   // Gathered once up front, so the container is not walked again for each grid square.
   std::vector<SimObjectPtr<SceneObject>> interiors;
   for (SceneObject* object = gServerContainer.getFirstObject(); object;
        object = gServerContainer.getNextObject(object))
      if ((object->getType() & InteriorObjectType) && dynamic_cast<InteriorPlacement*>(object))
         interiors.emplace_back(object);
   TerrainFile* file = mTerrainBlock->getFile();
   const MatrixF& worldToTerrain = mTerrainBlock->getWorldTransform();
   for (S32 x = 0; x <= TerrainGrid::Mask; ++x)
      for (S32 y = 0; y <= TerrainGrid::Mask; ++y)
      {
         U16& flags = file->mFlagMap[TerrainGrid::index(x, y)];
         // Cleared first, so a square that no interior covers any more is solid again.
         flags = U16(flags & ~GridInfo::Empty);
         Point3F a, b;
         // The square's box comes from two opposite corners and their heights. At the last row or
         // column the second corner lies outside the grid, but gridToWorld still fills it in.
         gridToWorld(Point2I(x, y), a);
         gridToWorld(Point2I(x + 1, y + 1), b);
         Point3F low(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
         Point3F high(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
         worldToTerrain.mulPointInPlace(low);
         worldToTerrain.mulPointInPlace(high);
         const Box3F box(low, high);
         for (const SimObjectPtr<SceneObject>& object : interiors)
         {
            const Interior* interior =
                object ? dynamic_cast<InteriorPlacement*>(object.getObject())->getPlacedInterior(0) : nullptr;
            if (!interior)
               continue;
            // The box is in terrain space, so the matrix goes from terrain to world and from there
            // into the interior.
            MatrixF toInterior = object->getWorldTransform();
            toInterior.scale(object->getScale());
            toInterior.mul(mTerrainBlock->getTransform());
            // Releases the zone buffer at the end of each pass; without it, frame memory would
            // pile up over the whole grid.
            FrameTemp::Mark mark;
            // Asks for at least one entry, so an interior with no zones does not request an empty
            // buffer.
            const U32 zoneCount = std::max<U32>(interior->mZones.size(), 1);
            auto* zones = static_cast<U16*>(FrameTemp::alloc(zoneCount * sizeof(U16)));
            U32 found = 0;
            interior->scanZones(box, toInterior, zones, &found);
            if (found != 0)
            {
               Con::printf("%d %d", x, y);
               flags = U16(flags | GridInfo::Empty);
               // One interior that reaches the square is enough.
               break;
            }
         }
      }
   rebuildTerrainGrid();
}

// Clears one bit and leaves the others, Empty included, so nothing derived from them needs
// rebuilding. Files no undo step.
void TerrainEditor::clearModifiedFlags()
{
   if (!attached("clearModifiedFlags") || !mTerrainBlock->getFile())
      return;
   TerrainFile* file = mTerrainBlock->getFile();
   for (U32 i = 0; i < TerrainGrid::Points; ++i)
      file->mFlagMap[i] = U16(file->mFlagMap[i] & ~GridInfo::Modified);
}

// Saves copies of the material names and the whole base map on a stack, newest first. Later edits
// to the file do not reach the copies.
void TerrainEditor::pushBaseMaterialInfo()
{
   if (!attached("pushMaterialInfo") || !mTerrainBlock->getFile())
      return;
   const TerrainFile* file = mTerrainBlock->getFile();
   BaseMaterialInfo info;
   std::copy(std::begin(file->mMaterialFileName), std::end(file->mMaterialFileName), info.names);
   info.map.reset(new U8[TerrainGrid::Points]);
   std::memcpy(info.map.get(), file->mBaseMaterialMap, TerrainGrid::Points);
   mBaseMaterialInfos.push_front(std::move(info));
}

void TerrainEditor::popBaseMaterialInfo()
{
   if (!attached("popMaterialInfo") || !mTerrainBlock->getFile() || mBaseMaterialInfos.empty())
      return;
   TerrainFile* file = mTerrainBlock->getFile();
   // A reference into the stack, so both copies must be finished before pop_front destroys the
   // entry.
   const BaseMaterialInfo& info = mBaseMaterialInfos.front();
   std::copy(std::begin(info.names), std::end(info.names), file->mMaterialFileName);
   std::memcpy(file->mBaseMaterialMap, info.map.get(), TerrainGrid::Points);
   mBaseMaterialInfos.pop_front();
   mTerrainBlock->rebuildPyramid();
}

// Points the whole base map at slot 0 and gives that slot the name; the names in the other slots
// stay.
void TerrainEditor::setLoneBaseMaterial(const char* name)
{
   if (!attached("setLoneBaseMaterial") || !mTerrainBlock->getFile())
      return;
   TerrainFile* file = mTerrainBlock->getFile();
   file->mMaterialFileName[0] = StringTable::insert(name, true);
   std::memset(file->mBaseMaterialMap, 0, TerrainGrid::Points);
   mTerrainBlock->rebuildPyramid();
}

// Takes one name per line in slot order; an empty line or a missing one clears its slot. "a\n\nb"
// sets slot 0 to a, slot 1 to null, slot 2 to b and the rest to null.
void TerrainEditor::setTerrainMaterials(const char* text)
{
   if (!mTerrainBlock || !mTerrainBlock->getFile())
      return;
   TerrainFile* file = mTerrainBlock->getFile();
   const std::string all = text;
   size_t start = 0;
   for (U32 m = 0; m < TerrainGrid::MaterialSlots; ++m)
   {
      std::string piece;
      if (start <= all.size())
      {
         // find returns npos when no newline is left, and min turns that into the end of the text.
         // start then moves past the end, so the remaining slots get empty pieces.
         const size_t end = std::min(all.find('\n', start), all.size());
         piece = all.substr(start, end - start);
         start = end + 1;
      }
      file->mMaterialFileName[m] = piece.empty() ? nullptr : StringTable::insert(piece.c_str(), true);
   }
   if (TerrainBlock* client = getClientTerrain())
      client->rebuildMaterials();
}

// Writes the format that setTerrainMaterials reads. Empty slots still give a line, which keeps the
// later names in their slots.
std::string TerrainEditor::getTerrainMaterials() const
{
   std::string text;
   if (!mTerrainBlock || !mTerrainBlock->getFile())
      return text;
   const TerrainFile* file = mTerrainBlock->getFile();
   for (StringTableEntry name : file->mMaterialFileName)
   {
      if (name)
         text += name;
      text += '\n';
   }
   if (text.size() >= kMaxMaterialText)
      text.resize(kMaxMaterialText - 1);
   return text;
}

// --- drawing ----------------------------------------------------------------------------------

namespace
{
// Blue marks points outside the grid and red a weight outside 0..1. Otherwise the colour runs from
// green at 0 to red at 1: weight 0.25 gives a quarter red and three quarters green.
ColorF pointColour(const GridInfo& info)
{
   if (!inGrid(info.gridPos))
      return ColorF(0, 0, 1, 1);
   if (info.weight < 0.0f || info.weight > 1.0f)
      return ColorF(1, 0, 0, 1);
   return ColorF(info.weight, 1.0f - info.weight, 0, 1);
}
} // namespace

// Each point is a ring of five vertices (the fifth closes it): filled as a
// fan over its four corners, outlined as a strip through all five.
void TerrainEditor::renderPoints(const Selection& points, bool filled)
{
   // The corners of the grid square, in ring order. Each takes its own ground height through
   // gridToWorld, so the outline follows the slope. In vertex mode the ring is instead a flat
   // square, two units wide, centred on the point.
   const Point2I steps[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
   const Point3F vertexSquare[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
   for (const GridInfo& info : points)
   {
      Point3F ring[5];
      Point3F centre;
      gridToWorld(info.gridPos, centre);
      for (U32 k = 0; k < 4; ++k)
         if (mRenderVertexSelection)
            ring[k] = centre + vertexSquare[k];
         else
            gridToWorld(info.gridPos + steps[k], ring[k]);
      ring[4] = ring[0];
      GFX::primBegin(filled ? GFXTriangleFan : GFXLineStrip, filled ? 4 : 5);
      GFX::primColorF(pointColour(info));
      // Must send the same number of vertices as was announced to primBegin.
      for (U32 k = 0; k < (filled ? 4u : 5u); ++k)
         GFX::primVertex3fv(ring[k]);
      GFX::primEnd();
   }
}

void TerrainEditor::renderScene(const RectI&)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!mTerrainBlock || !device)
      return;
   // Blending is switched on for both passes and off again at the end; the blend factors stay as
   // set here.
   device->setRenderState(GFXRSAlphaBlendEnable, 1);
   device->setRenderState(GFXRSSrcBlend, GFXBlendSrcAlpha);
   device->setRenderState(GFXRSDestBlend, GFXBlendInvSrcAlpha);
   if (!mSelectionHidden)
      renderPoints(mDefaultSel, true);
   // The brush is drawn as an outline over the filled selection, and only while the current action
   // uses it.
   if (mUsesMouseBrush && !mMouseBrush->empty())
      renderPoints(*mMouseBrush, false);
   device->setRenderState(GFXRSAlphaBlendEnable, 0);
}

// --- script methods ---------------------------------------------------------------------------

ConsoleMethod(TerrainEditor, attachTerrain, void, 2, 3, "([terrain])")
{
   // Script arguments begin at argv[2]; a missing one becomes null, which attaches to the first
   // block found.
   object->attachTerrain(argc > 2 ? argv[2] : nullptr);
}

ConsoleMethod(TerrainEditor, setBrushType, void, 3, 3, "(box|ellipse|selection)")
{
   object->setBrushType(argv[2]);
}

ConsoleMethod(TerrainEditor, setBrushSize, void, 4, 4, "(width, height)")
{
   object->setBrushSize(strToInt(argv[2]), strToInt(argv[3]));
}

ConsoleMethod(TerrainEditor, getBrushPos, const char*, 2, 2, "")
{
   const Point2I& pos = object->getMouseBrush()->getPosition();
   // 32 bytes hold two full-length integers with sign, the space and the terminator, 24 characters
   // at most.
   char* result = Con::getReturnBuffer(32);
   std::snprintf(result, 32, "%d %d", pos.x, pos.y);
   return result;
}

ConsoleMethod(TerrainEditor, setBrushPos, void, 3, 4, "(\"x y\" | x, y)")
{
   // Stands in for any coordinate that sscanf cannot read: "5" gives (5, 0).
   Point2I pos(0, 0);
   if (argc == 3)
      std::sscanf(argv[2], "%d %d", &pos.x, &pos.y);
   else
      pos.set(strToInt(argv[2]), strToInt(argv[3]));
   object->setBrushPos(pos);
}

ConsoleMethod(TerrainEditor, setAction, void, 3, 3, "(name)")
{
   object->setAction(argv[2]);
}

// Valid indices run from 0 to getNumActions() - 1; others give an empty string.
ConsoleMethod(TerrainEditor, getActionName, const char*, 3, 3, "(index)")
{
   return object->getActionName(strToInt(argv[2]));
}

ConsoleMethod(TerrainEditor, getNumActions, S32, 2, 2, "")
{
   return S32(object->getNumActions());
}

ConsoleMethod(TerrainEditor, getCurrentAction, const char*, 2, 2, "")
{
   return object->getCurrentActionName();
}

ConsoleMethod(TerrainEditor, resetSelWeights, void, 3, 3, "(clear)")
{
   object->resetSelWeights(strToBool(argv[2]));
}

ConsoleMethod(TerrainEditor, clearSelection, void, 2, 2, "")
{
   object->getCurrentSelection()->reset();
}

ConsoleMethod(TerrainEditor, undo, void, 2, 2, "")
{
   object->undo();
}

ConsoleMethod(TerrainEditor, redo, void, 2, 2, "")
{
   object->redo();
}

ConsoleMethod(TerrainEditor, processAction, void, 2, 3, "([action])")
{
   // Without an argument the current action runs.
   object->processAction(argc > 2 ? argv[2] : nullptr);
}

ConsoleMethod(TerrainEditor, buildMaterialMap, void, 2, 2, "")
{
   // Acts on the attached server block, unlike setTerrainMaterials, which rebuilds the client's.
   if (TerrainBlock* block = object->getTerrainBlock())
      block->rebuildMaterials();
   else
      Con::errorf("TerrainEditor::buildMaterialMap: not attached to a terrain block!");
}

ConsoleMethod(TerrainEditor, getNumTextures, S32, 2, 2, "")
{
   TerrainBlock* block = object->getTerrainBlock();
   if (!block)
   {
      Con::errorf("TerrainEditor::getNumTextures: not attached to a terrain block!");
      return 0;
   }
   // Counts slots with a non-empty name, so gaps between used slots are not included.
   S32 count = 0;
   if (const TerrainFile* file = block->getFile())
      for (StringTableEntry name : file->mMaterialFileName)
         count += name && *name ? 1 : 0;
   return count;
}

ConsoleMethod(TerrainEditor, getTextureName, const char*, 3, 3, "(index)")
{
   if (!object->getTerrainBlock())
   {
      Con::errorf("TerrainEditor::getTextureName: not attached to a terrain block!");
      return "";
   }
   // Counts named slots, not slot numbers. With a in slot 0, nothing in slot 1 and b in slot 2,
   // index 1 returns b.
   S32 index = strToInt(argv[2]);
   TerrainBlock* client = object->getClientTerrain();
   if (index < 0 || index > 7 || !client || !client->getFile())
      return "";
   for (StringTableEntry name : client->getFile()->mMaterialFileName)
      if (name && *name && index-- == 0)
         return name;
   return "";
}

ConsoleMethod(TerrainEditor, markEmptySquares, void, 2, 2, "")
{
   object->markEmptySquares();
}

ConsoleMethod(TerrainEditor, clearModifiedFlags, void, 2, 2, "")
{
   object->clearModifiedFlags();
}

ConsoleMethod(TerrainEditor, mirrorTerrain, void, 3, 3, "(index)")
{
   object->mirrorTerrain(strToInt(argv[2]));
}

ConsoleMethod(TerrainEditor, pushBaseMaterialInfo, void, 2, 2, "")
{
   object->pushBaseMaterialInfo();
}

ConsoleMethod(TerrainEditor, popBaseMaterialInfo, void, 2, 2, "")
{
   object->popBaseMaterialInfo();
}

ConsoleMethod(TerrainEditor, setLoneBaseMaterial, void, 3, 3, "(name)")
{
   object->setLoneBaseMaterial(argv[2]);
}

ConsoleMethod(TerrainEditor, setTerraformOverlay, void, 3, 3, "(on)") {}

ConsoleMethod(TerrainEditor, setTerrainMaterials, void, 3, 3, "(names)")
{
   object->setTerrainMaterials(argv[2]);
}

ConsoleMethod(TerrainEditor, getTerrainMaterials, const char*, 2, 2, "")
{
   const std::string text = object->getTerrainMaterials();
   // The local string dies on return, so the text is copied into a console buffer; the extra byte
   // is for the terminator.
   char* result = Con::getReturnBuffer(U32(text.size() + 1));
   std::memcpy(result, text.c_str(), text.size() + 1);
   return result;
}
