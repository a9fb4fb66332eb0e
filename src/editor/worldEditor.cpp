// WorldEditor: fields, the selection, picking, snapping, ghost mirroring,
// the class ignore list, cursors and icons, then the commands (undo and
// redo, copy and paste, drop, delete, hide, lock) and the script methods.
//
// Pasting runs the copied blocks as script: they are the objects' own
// script form (SimObject::writeObject), which writes values escaped and
// names only when they are identifiers, so a block creates one object and
// runs nothing else.
#include "editor/worldEditor.h"

#include "console/consoleInternal.h"
#include "console/consoleTypes.h"
#include "console/simObjects/simSet.h"
#include "core/memStream.h"
#include "game/connection/gameConnection.h"
#include "game/gameBase.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "gui/core/guiCursor.h"
#include "math/mathTypes.h"
#include "platform/platformString.h"
#include "sim/container.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Edits the server's scene objects from the script methods at the end, which forward to the
// commands above them. Most commands work on mSelected, whose objects are the server's own; where
// a client runs in the same process, the result is then copied to the matching ghosts. Code that
// moves objects without going through Selection has to invalidate its cached centroid itself.
// Commands that go on after running script hold a SimObjectPtr to the editor and stop once it is
// gone, because a callback may delete it.
IMPLEMENT_CONOBJECT(WorldEditor);

namespace
{
const EnumTable::Enums kDropTypeEnums[] = {
   {WorldEditor::DropAtOrigin, "atOrigin"},
   {WorldEditor::DropAtCamera, "atCamera"},
   {WorldEditor::DropAtCameraWithRot, "atCameraRot"},
   {WorldEditor::DropBelowCamera, "belowCamera"},
   {WorldEditor::DropAtScreenCenter, "screenCenter"},
   {WorldEditor::DropAtCentroid, "atCentroid"},
   {WorldEditor::DropToGround, "toGround"},
};
// The 7 is the number of entries in kDropTypeEnums and has to change with it.
const EnumTable kDropTypeTable = {7, kDropTypeEnums};

// Indexed by cursor number: grabCursors puts the object found under name i into mCursors[i], so
// the order must follow the cursor constants. Two numbers share the rotate cursor.
const char* const kCursorNames[WorldEditor::CursorCount] = {
   "EditorHandCursor", "EditorRotateCursor", "EditorRotateCursor",
   "EditorMoveCursor", "EditorArrowCursor",  "DefaultCursor",
};
// The position of a name is the mode's value: setModeByName stores the index and the getMode
// script method reads the name back by it.
const char* const kModeNames[] = {"move", "rotate", "scale"};

// The terrain kinds a drop to the ground lands on.
constexpr U32 kGroundMask = TerrainObjectType | AtlasObjectType;
// The drop ray runs from minus this height to plus this height, so ground outside that range is
// not found.
constexpr F32 kGroundRayHeight = 2000.0f;
constexpr F32 kBelowCameraDrop = 15.0f;

// Shared by all calls of expandObjectText, so a returned text lasts only until the next call.
char sExpandedText[1024];
} // namespace

// --- selection -----------------------------------------------------------------------------------

WorldEditor::Selection::Selection(bool flagObjects) : mFlagObjects(flagObjects)
{
   registerObject();
}

WorldEditor::Selection::~Selection()
{
   // Goes through remove for each object, so that no delete notice or selected flag outlives the
   // selection.
   clear();
}

bool WorldEditor::Selection::contains(SceneObject* object) const
{
   return std::find(mObjects.begin(), mObjects.end(), object) != mObjects.end();
}

// Marks both the server object and its ghost. A selection made without flagObjects leaves the
// flags alone, so it can hold objects without making them appear selected.
void WorldEditor::Selection::flag(SceneObject* object, bool on)
{
   if (!mFlagObjects)
      return;
   object->setSelected(on);
   if (SceneObject* ghost = findGhost(object))
      ghost->setSelected(on);
}

// Refuses null and duplicates, so each object is held once and has one delete notice from here.
// That is why remove and onObjectDeleted can stop at the first match.
bool WorldEditor::Selection::add(SceneObject* object)
{
   if (!object || contains(object))
      return false;
   mCentroidValid = false;
   mObjects.push_back(object);
   deleteNotify(object);
   flag(object, true);
   return true;
}

bool WorldEditor::Selection::remove(SceneObject* object)
{
   auto at = std::find(mObjects.begin(), mObjects.end(), object);
   if (at == mObjects.end())
      return false;
   mCentroidValid = false;
   mObjects.erase(at);
   clearNotify(object);
   flag(object, false);
   return true;
}

void WorldEditor::Selection::clear()
{
   // Removing from the front until nothing is left avoids iterating over a list that remove is
   // changing.
   while (!mObjects.empty())
      remove(mObjects.front());
}

// The object is being destroyed: only its SimObject part is left, and it is
// no longer ghosted, so only its own flag is cleared.
void WorldEditor::Selection::onObjectDeleted(SimObject* object)
{
   // The comparison is made on SimObject pointers: a dynamic_cast of the dying object back to
   // SceneObject would no longer succeed.
   for (auto at = mObjects.begin(); at != mObjects.end(); ++at)
      if (static_cast<SimObject*>(*at) == object)
      {
         mCentroidValid = false;
         mObjects.erase(at);
         if (mFlagObjects)
            object->setSelected(false);
         return;
      }
}

// Averages the positions and the box centres on demand, and keeps both until something clears
// mCentroidValid. Positions (0, 0, 0) and (4, 2, 0) give (2, 1, 0). An empty selection gives the
// origin and returns before the division by its size.
void WorldEditor::Selection::updateCentroids()
{
   if (mCentroidValid)
      return;
   mCentroidValid = true;
   mCentroid.set(0, 0, 0);
   mBoxCentroid.set(0, 0, 0);
   if (mObjects.empty())
      return;
   for (SceneObject* object : mObjects)
   {
      mCentroid += object->getPosition();
      mBoxCentroid += getBoxCenter(object);
   }
   const F32 inverse = 1.0f / F32(mObjects.size());
   mCentroid *= inverse;
   mBoxCentroid *= inverse;
}

const Point3F& WorldEditor::Selection::centroid()
{
   updateCentroids();
   return mCentroid;
}

const Point3F& WorldEditor::Selection::boxCentroid()
{
   updateCentroids();
   return mBoxCentroid;
}

// Moves the server objects only; the caller brings the ghosts along, as dropSelection does with
// syncGhosts.
void WorldEditor::Selection::translate(const Point3F& offset)
{
   for (SceneObject* object : mObjects)
   {
      MatrixF transform = object->getTransform();
      transform.setPosition(transform.getPosition() + offset);
      object->setTransform(transform);
   }
   mCentroidValid = false;
}

// Gives every object the rotation of matrix while each keeps its own position, so the matrix's
// translation has no effect.
void WorldEditor::Selection::orientLike(const MatrixF& matrix)
{
   for (SceneObject* object : mObjects)
   {
      MatrixF transform = matrix;
      transform.setPosition(object->getPosition());
      object->setTransform(transform);
   }
   mCentroidValid = false;
}

// A single object turns about its own axes, but several turn together about the world axes, so
// that they keep their arrangement around centre.
void WorldEditor::Selection::rotate(const EulerF& rotation, const Point3F& centre)
{
   const MatrixF turn(rotation);
   if (mObjects.size() == 1)
   {
      // M x T(-d) x R x T(d): the object turns about its own axes around the centre.
      SceneObject* object = mObjects.front();
      MatrixF transform = object->getTransform();
      Point3F d = object->getPosition() - centre;
      // The steps below are multiplied on the right and so act in the object's own space; the
      // offset has to be expressed there first.
      object->getWorldTransform().mulVector(d, d);
      MatrixF step;
      step.setPosition(-d);
      transform.mul(step);
      transform.mul(turn);
      step.setPosition(d);
      transform.mul(step);
      object->setTransform(transform);
   }
   else
   {
      for (SceneObject* object : mObjects)
      {
         // The offset from centre is turned separately and set as the position at the end, which
         // replaces the translation that the matrix product leaves behind.
         Point3F offset = object->getPosition() - centre;
         turn.mulVectorInPlace(offset);
         MatrixF transform;
         transform.mul(turn, object->getTransform());
         Point3F x = transform.getColumn(0), y = transform.getColumn(1);
         // Rebuilds three perpendicular unit axes from the product, so that rounding errors do not
         // build up as skew or scale over many small turns. The x axis keeps its direction; z and
         // then y are derived from it.
         Point3F z = mCross(x, y);
         y = mCross(z, x);
         x.normalize();
         y.normalize();
         z.normalize();
         transform.setColumn(0, x);
         transform.setColumn(1, y);
         transform.setColumn(2, z);
         transform.setPosition(centre + offset);
         object->setTransform(transform);
      }
   }
   mCentroidValid = false;
}

// Multiplies each object's scale per axis and leaves positions alone: a factor of (2, 1, 1) turns
// scale (3, 3, 3) into (6, 3, 3). The centroids are still invalidated because the box centre
// depends on the scale.
void WorldEditor::Selection::scale(const Point3F& factors)
{
   for (SceneObject* object : mObjects)
   {
      Point3F value = object->getScale();
      value.mulComponents(factors, value);
      object->setScale(value);
   }
   mCentroidValid = false;
}

// Pair this with resumeCollision on the same set of objects: one that leaves the selection in
// between is not resumed by it.
void WorldEditor::Selection::suspendCollision()
{
   for (SceneObject* object : mObjects)
      object->suspendCollision();
}

void WorldEditor::Selection::resumeCollision()
{
   for (SceneObject* object : mObjects)
      object->resumeCollision();
}

// --- construction and fields ---------------------------------------------------------------------

WorldEditor::WorldEditor()
    : mObjTextFormat(StringTable::insert("$id$: $name$")),
      mSelectHandle(StringTable::insert("common/editor/SelectHandle")),
      mDefaultHandle(StringTable::insert("common/editor/DefaultHandle")),
      mLockedHandle(StringTable::insert("common/editor/LockedHandle"))
{
}

WorldEditor::~WorldEditor()
{
   mUndoList.clear();
   mRedoList.clear();
}

void WorldEditor::registerFields()
{
   Parent::registerFields();
   addGroup("Misc");
   addField("isDirty", TypeBool, Offset(mIsDirty, WorldEditor));
   addField("planarMovement", TypeBool, Offset(mPlanarMovement, WorldEditor));
   // Zero or a negative value sets no limit, as pushUndo trims only for a positive one.
   addField("undoLimit", TypeS32, Offset(mUndoLimit, WorldEditor));
   addField("dropType", TypeEnum, Offset(mDropType, WorldEditor), 1, &kDropTypeTable);
   // Length of the pick ray; objects farther than this from the ray's start cannot be picked.
   addField("projectDistance", TypeF32, Offset(mProjectDistance, WorldEditor));
   addField("boundingBoxCollision", TypeBool, Offset(mBoundingBoxCollision, WorldEditor));
   addField("renderPlane", TypeBool, Offset(mRenderPlane, WorldEditor));
   addField("renderPlaneHashes", TypeBool, Offset(mRenderPlaneHashes, WorldEditor));
   addField("gridColor", TypeColorI, Offset(mGridColor, WorldEditor));
   addField("planeDim", TypeF32, Offset(mPlaneDim, WorldEditor));
   // The snapping step per axis; a zero component leaves that axis unsnapped.
   addField("gridSize", TypePoint3F, Offset(mGridSize, WorldEditor));
   addField("renderPopupBackground", TypeBool, Offset(mRenderPopupBackground, WorldEditor));
   addField("popupBackgroundColor", TypeColorI, Offset(mPopupBackgroundColor, WorldEditor));
   addField("popupTextColor", TypeColorI, Offset(mPopupTextColor, WorldEditor));
   addField("objectTextColor", TypeColorI, Offset(mObjectTextColor, WorldEditor));
   addField("objectsUseBoxCenter", TypeBool, Offset(mObjectsUseBoxCenter, WorldEditor));
   addField("axisGizmoMaxScreenLen", TypeS32, Offset(mAxisGizmoMaxScreenLen, WorldEditor));
   addField("axisGizmoActive", TypeBool, Offset(mAxisGizmoActive, WorldEditor));
   addField("mouseMoveScale", TypeF32, Offset(mMouseMoveScale, WorldEditor));
   addField("mouseRotateScale", TypeF32, Offset(mMouseRotateScale, WorldEditor));
   addField("mouseScaleScale", TypeF32, Offset(mMouseScaleScale, WorldEditor));
   addField("minScaleFactor", TypeF32, Offset(mMinScaleFactor, WorldEditor));
   addField("maxScaleFactor", TypeF32, Offset(mMaxScaleFactor, WorldEditor));
   addField("objSelectColor", TypeColorI, Offset(mObjSelectColor, WorldEditor));
   addField("objMouseOverSelectColor", TypeColorI, Offset(mObjMouseOverSelectColor, WorldEditor));
   addField("objMouseOverColor", TypeColorI, Offset(mObjMouseOverColor, WorldEditor));
   addField("showMousePopupInfo", TypeBool, Offset(mShowMousePopupInfo, WorldEditor));
   addField("dragRectColor", TypeColorI, Offset(mDragRectColor, WorldEditor));
   addField("renderObjText", TypeBool, Offset(mRenderObjText, WorldEditor));
   addField("renderObjHandle", TypeBool, Offset(mRenderObjHandle, WorldEditor));
   addField("objTextFormat", TypeString, Offset(mObjTextFormat, WorldEditor));
   addField("faceSelectColor", TypeColorI, Offset(mFaceSelectColor, WorldEditor));
   addField("renderSelectionBox", TypeBool, Offset(mRenderSelectionBox, WorldEditor));
   addField("selectionBoxColor", TypeColorI, Offset(mSelectionBoxColor, WorldEditor));
   addField("selectionLocked", TypeBool, Offset(mSelectionLocked, WorldEditor));
   addField("snapToGrid", TypeBool, Offset(mSnapToGrid, WorldEditor));
   addField("snapRotations", TypeBool, Offset(mSnapRotations, WorldEditor));
   addField("rotationSnap", TypeF32, Offset(mRotationSnap, WorldEditor));
   // Turns the ignore list into its opposite: only the listed classes can then be picked or
   // selected.
   addField("toggleIgnoreList", TypeBool, Offset(mToggleIgnoreList, WorldEditor));
   addField("renderNav", TypeBool, Offset(mRenderNav, WorldEditor));
   addField("selectHandle", TypeFilename, Offset(mSelectHandle, WorldEditor));
   addField("defaultHandle", TypeFilename, Offset(mDefaultHandle, WorldEditor));
   addField("lockedHandle", TypeFilename, Offset(mLockedHandle, WorldEditor));
   endGroup("Misc");
}

// Looks the cursors up by name, so the cursor objects must exist before the editor is registered.
// One that is missing or of another type makes this fail, and onAdd with it.
bool WorldEditor::grabCursors()
{
   for (U32 i = 0; i < CursorCount; ++i)
   {
      SimObject* object = Sim::findObject(kCursorNames[i]);
      if (!object)
      {
         Con::errorf("WorldEditor::grabCursors: failed to find cursor '%s'.", kCursorNames[i]);
         return false;
      }
      mCursors[i] = dynamic_cast<GuiCursor*>(object);
      if (!mCursors[i])
      {
         Con::errorf("WorldEditor::grabCursors: object is not a cursor '%s'.", kCursorNames[i]);
         return false;
      }
   }
   setCursor(DefaultCursor);
   return true;
}

bool WorldEditor::loadDefaultIcons()
{
   mDefaultClassEntry.defaultIcon = GFXTexHandle(mDefaultHandle, &GFXDefaultStaticDiffuseProfile);
   mDefaultClassEntry.selectIcon = GFXTexHandle(mSelectHandle, &GFXDefaultStaticDiffuseProfile);
   mDefaultClassEntry.lockedIcon = GFXTexHandle(mLockedHandle, &GFXDefaultStaticDiffuseProfile);
   return mDefaultClassEntry.defaultIcon && mDefaultClassEntry.selectIcon && mDefaultClassEntry.lockedIcon;
}

bool WorldEditor::onAdd()
{
   if (!Parent::onAdd() || !grabCursors())
      return false;
   if (!loadDefaultIcons())
   {
      Con::errorf("WorldEditor::onAdd: failed to load the handle icons");
      return false;
   }
   return true;
}

void WorldEditor::onEditorEnter()
{
   // Ghosts live in the same object tree as the server objects when both run in one process. They
   // are skipped as sources, and each server object passes its hidden flag on to its ghost.
   for (SimSetIterator it(Sim::getRootGroup()); *it; ++it)
   {
      auto* object = dynamic_cast<SceneObject*>(*it);
      if (!object || object->isGhost())
         continue;
      if (SceneObject* ghost = findGhost(object))
         ghost->setHidden(object->isHidden());
   }
}

void WorldEditor::setCursor(U32 index)
{
   // An index out of range is ignored and the current cursor stays.
   if (index < CursorCount)
      mCurrentCursor = mCursors[index];
}

void WorldEditor::get3DCursor(GuiCursor*& cursor, bool& visible, const Gui3DMouseEvent&)
{
   cursor = mCurrentCursor;
   visible = true;
}

// --- services ------------------------------------------------------------------------------------

bool WorldEditor::castServerRay(const Point3F& start, const Point3F& end, U32 mask, bool coarse,
                                RayInfo& info)
{
   // Both casts search the server container, so a hit names the server's object and not its ghost.
   return coarse ? gServerContainer.castRayCoarse(start, end, mask, &info)
                 : gServerContainer.castRay(start, end, mask, &info);
}

bool WorldEditor::pickObject(const Gui3DMouseEvent& event, PickInfo& info)
{
   // The ray may start inside the object the user controls, which would then be the first hit, so
   // its collision is off during the cast. It must be resumed on a miss too, hence before the test
   // of hit.
   SimObjectPtr<SceneObject> control(getControlObject());
   if (control)
      control->suspendCollision();
   RayInfo ray;
   // event.vec has to be a unit vector for mProjectDistance to be the real length of the ray.
   const Point3F end = event.pos + event.vec * mProjectDistance;
   const bool hit = castServerRay(event.pos, end, ~0u, mBoundingBoxCollision, ray);
   if (control)
      control->resumeCollision();
   if (!hit)
      return false;
   info.object = ray.object;
   info.point = ray.point;
   info.normal = ray.normal;
   return true;
}

// Only the nearest hit counts: an ignored object in front hides whatever is behind it. On failure
// info keeps its old contents.
bool WorldEditor::pickUnignored(const Gui3DMouseEvent& event, PickInfo& info)
{
   PickInfo pick;
   if (!pickObject(event, pick) || !pick.object || isClassIgnored(pick.object))
      return false;
   info = pick;
   return true;
}

// Compares without regard to case. The entry belongs to mClassEntries through a unique_ptr, so the
// pointer stays valid when the list grows.
WorldEditor::ClassEntry* WorldEditor::findClassEntry(const char* name) const
{
   for (const std::unique_ptr<ClassEntry>& entry : mClassEntries)
      if (strcasecmp(entry->name, name) == 0)
         return entry.get();
   return nullptr;
}

bool WorldEditor::isClassIgnored(SimObject* object) const
{
   const ClassEntry* entry = findClassEntry(object->getClassName());
   const bool listed = entry && entry->ignore;
   // With the toggle on, a class without an entry counts as ignored, so an empty list then ignores
   // everything.
   return mToggleIgnoreList ? !listed : listed;
}

// Rounds to the nearest multiple of step, with an exact half going towards zero. With step 5, 7
// leaves r = 2 and becomes 5, while 8 leaves r = 3 and becomes 8 + 5 - 3 = 10.
F32 WorldEditor::snapFloat(F32 value, F32 step)
{
   // A step of zero means no snapping; fmod would return NaN for it.
   if (step == 0.0f)
      return value;
   const F32 r = std::fmod(value, step);
   // fmod gives r the sign of value, so the step is applied away from zero on either side: -8
   // leaves r = -3 and becomes -8 - 5 + 3 = -10.
   if (std::fabs(r) > step / 2.0f)
      return value < 0.0f ? value - step - r : value + step - r;
   return value - r;
}

Point3F WorldEditor::snapToGrid(const Point3F& point) const
{
   if (!mSnapToGrid)
      return point;
   return Point3F(snapFloat(point.x, mGridSize.x), snapFloat(point.y, mGridSize.y),
                  snapFloat(point.z, mGridSize.z));
}

// Needs both ends of a local connection in this process: the server end turns the object into a
// ghost index and the client end turns the index into its own object. Returns null without such a
// connection or when the object is not ghosted to it.
SceneObject* WorldEditor::findGhost(SceneObject* object)
{
   NetConnection* host = NetConnection::getLocalClientConnection();
   NetConnection* client = NetConnection::getConnectionToServer();
   if (!object || !host || !client)
      return nullptr;
   const S32 index = host->getGhostIndex(object);
   if (index < 0)
      return nullptr;
   return dynamic_cast<SceneObject*>(client->resolveGhost(index));
}

// Takes the transform and scale as arguments instead of reading them from object, so applyUndo can
// call it before the object itself has changed.
void WorldEditor::mirrorToGhost(SceneObject* object, const MatrixF& transform, const Point3F& scale)
{
   if (SceneObject* ghost = findGhost(object))
   {
      ghost->setTransform(transform);
      ghost->setScale(scale);
   }
}

void WorldEditor::syncGhosts(Selection& selection)
{
   for (U32 i = 0; i < selection.size(); ++i)
      mirrorToGhost(selection[i], selection[i]->getTransform(), selection[i]->getScale());
}

SceneObject* WorldEditor::getControlObject()
{
   auto* host = dynamic_cast<GameConnection*>(NetConnection::getLocalClientConnection());
   return host ? dynamic_cast<SceneObject*>(host->getControlObject()) : nullptr;
}

// Averages the eight corners after scaling and placing them. A box from (0, 0, 0) to (2, 2, 4)
// with scale (1, 1, 2), unrotated at (10, 0, 0), gives (11, 1, 4).
Point3F WorldEditor::getBoxCenter(const SceneObject* object)
{
   const Box3F& box = object->getObjBox();
   const Point3F& scale = object->getScale();
   Point3F sum(0, 0, 0);
   for (U32 corner = 0; corner < 8; ++corner)
   {
      // The bits of corner choose the extents: 4 for x, 2 for y and 1 for z. Corner 5 is thus
      // maximum x, minimum y, maximum z.
      Point3F p((corner & 4) ? box.maxExtents.x : box.minExtents.x,
                (corner & 2) ? box.maxExtents.y : box.minExtents.y,
                (corner & 1) ? box.maxExtents.z : box.minExtents.z);
      p.mulComponents(scale, p);
      object->getTransform().mulPointInPlace(p);
      sum += p;
   }
   return sum * 0.125f;
}

EulerF WorldEditor::matrixToEuler(const MatrixF& matrix)
{
   return matrix.toEuler();
}

// Replaces the tokens $id$, $name$, $class$ and $namespace$, in any case. For object 1234 named
// Tree, "$id$: $name$" gives "1234: Tree". An unknown token, or one longer than 63 characters,
// yields nothing, and a null format gives an empty text.
const char* WorldEditor::expandObjectText(SimObject* object, const char* format)
{
   std::string out;
   for (const char* c = format ? format : ""; *c;)
   {
      if (*c != '$')
      {
         out += *c++;
         continue;
      }
      const char* close = std::strchr(c + 1, '$');
      if (!close)
         break; // an unclosed token ends the text
      const std::string token(c + 1, size_t(close - c - 1));
      c = close + 1;
      if (token.size() > 63)
         continue;
      if (strcasecmp(token.c_str(), "id") == 0)
         out += std::to_string(object->getId());
      else if (strcasecmp(token.c_str(), "name") == 0)
         out += object->getName() ? object->getName() : "";
      else if (strcasecmp(token.c_str(), "class") == 0)
         out += object->getClassName();
      else if (strcasecmp(token.c_str(), "namespace") == 0 && object->getNamespace())
         out += object->getNamespace()->mName ? object->getNamespace()->mName : "";
   }
   // Longer texts are cut so that the terminator still fits into the buffer.
   const size_t length = std::min(out.size(), sizeof(sExpandedText) - 1);
   std::memcpy(sExpandedText, out.data(), length);
   sExpandedText[length] = '\0';
   return sExpandedText;
}

// An id of 0 means no redirection. If the target no longer exists, callbacks fall back to the
// editor.
SimObject* WorldEditor::redirectTarget()
{
   if (mRedirectId)
      if (SimObject* target = Sim::findObject(U32(mRedirectId)))
         return target;
   return this;
}

// Returns false when the script deleted the editor; the caller must then not touch any member. The
// script may also have deleted object, so a caller that goes on using it holds its own
// SimObjectPtr, as selectObject does.
bool WorldEditor::callback(SimObject* on, const char* name, SimObject* object)
{
   SimObjectPtr<WorldEditor> self(this);
   SimObjectPtr<SimObject> target(on);
   const std::string id = std::to_string(object->getId());
   Con::executefObject(target, 3, name, id.c_str());
   return bool(self);
}

// Alt and ctrl-alt pick rotate and scale while they are held; without alt
// the mode is the one setMode chose (move until a script chooses another).
void WorldEditor::setModeFromModifiers(U8 modifiers)
{
   // Tested first because the test for alt alone would also match ctrl-alt.
   if ((modifiers & AltBits) && (modifiers & ControlBits))
      mCurrentMode = Scale;
   else if (modifiers & AltBits)
      mCurrentMode = Rotate;
   else
      mCurrentMode = mChosenMode;
}

bool WorldEditor::anySelectedLocked() const
{
   for (U32 i = 0; i < mSelected->size(); ++i)
      if ((*mSelected)[i]->isLocked())
         return true;
   return false;
}

// --- undo and redo -------------------------------------------------------------------------------

WorldEditor::UndoSnapshot WorldEditor::takeSnapshot(const Selection& selection) const
{
   UndoSnapshot snapshot;
   // Objects are recorded by id and not by pointer, so a snapshot may outlive them; applyUndo
   // skips ids it can no longer find. Only transform and scale are kept, so hiding, locking and
   // deleting are not recorded.
   for (U32 i = 0; i < selection.size(); ++i)
      snapshot.push_back({S32(selection[i]->getId()), selection[i]->getTransform(), selection[i]->getScale()});
   return snapshot;
}

void WorldEditor::pushUndo(UndoList& list, std::unique_ptr<UndoSnapshot> snapshot)
{
   // A list that reaches the limit loses its oldest: at most limit - 1 stay.
   list.insert(list.begin(), std::move(snapshot));
   if (mUndoLimit > 0 && list.size() == size_t(mUndoLimit))
      list.pop_back();
   mIsDirty = true;
}

void WorldEditor::applyUndo(UndoList& from, UndoList& to)
{
   if (from.empty())
      return;
   std::unique_ptr<UndoSnapshot> snapshot = std::move(from.front());
   from.erase(from.begin());
   for (const UndoEntry& entry : *snapshot)
   {
      auto* object = dynamic_cast<SceneObject*>(Sim::findObjectById(U32(entry.id)));
      if (!object)
         continue;
      mirrorToGhost(object, entry.transform, entry.scale);
      object->setTransform(entry.transform);
      object->setScale(entry.scale);
   }
   pushUndo(to, std::move(snapshot));
   // The objects were moved directly and not through Selection, so its cached centroid may be
   // stale.
   mSelected->invalidateCentroid();
}

// Call this before changing the objects: the snapshot holds the state that undo writes back.
void WorldEditor::addUndoState()
{
   pushUndo(mUndoList, std::make_unique<UndoSnapshot>(takeSnapshot(*mSelected)));
   clearUndoList(mRedoList);
}

// --- selection commands --------------------------------------------------------------------------

void WorldEditor::clearSelection()
{
   if (mSelectionLocked)
      return;
   SimObjectPtr<WorldEditor> self(this);
   // The script runs while the selection is still filled, so it can look at what is about to be
   // dropped.
   Con::executefObject(this, 2, "onClearSelection");
   if (self)
      mSelected->clear();
}

void WorldEditor::selectObject(const char* name)
{
   if (mSelectionLocked)
      return;
   SimObjectPtr<SceneObject> object(dynamic_cast<SceneObject*>(Sim::findObject(name)));
   if (!object || isClassIgnored(object))
      return;
   // onSelect runs before the object joins the selection, and runs again for one already in it.
   // Both the editor and the object are checked afterwards, since the script may have deleted
   // either.
   if (callback(this, "onSelect", object) && object)
      mSelected->add(object);
}

void WorldEditor::unselectObject(const char* name)
{
   if (mSelectionLocked)
      return;
   SimObjectPtr<SceneObject> object(dynamic_cast<SceneObject*>(Sim::findObject(name)));
   if (!object || isClassIgnored(object))
      return;
   mSelected->remove(object);
   // Called even if the object was not selected. It stays the last step, as the script may delete
   // the editor.
   callback(this, "onUnSelect", object);
}

void WorldEditor::hideSelection(bool hide)
{
   for (U32 i = 0; i < mSelected->size(); ++i)
   {
      SceneObject* object = (*mSelected)[i];
      // Hides or shows the server object and its ghost together; an object without a ghost is left
      // as it is.
      if (SceneObject* ghost = findGhost(object))
      {
         ghost->setHidden(hide);
         object->setHidden(hide);
      }
   }
}

// Locks the objects themselves, which is separate from mSelectionLocked, the flag that freezes the
// selection's membership.
void WorldEditor::lockSelection(bool lock)
{
   for (U32 i = 0; i < mSelected->size(); ++i)
      (*mSelected)[i]->setLocked(lock);
}

void WorldEditor::deleteSelection()
{
   if (mSelected->empty())
      return;
   mIsDirty = true;
   // Each deletion leaves the selection through its delete notice; an
   // object's removal script may delete the editor too.
   SimObjectPtr<WorldEditor> self(this);
   while (self && !mSelected->empty())
   {
      // The pointer turns null when the object goes away. If it survives the call, it is removed
      // by hand below, as the loop would otherwise never end.
      SimObjectPtr<SceneObject> object((*mSelected)[0]);
      object->deleteObject();
      if (self && object)
         mSelected->remove(object);
   }
}

// Keeps one entry per class name whatever its case, so naming a class twice adds nothing.
void WorldEditor::ignoreObjClass(const char* name)
{
   if (ClassEntry* entry = findClassEntry(name))
   {
      entry->ignore = true;
      return;
   }
   auto entry = std::make_unique<ClassEntry>();
   entry->name = StringTable::insert(name);
   entry->ignore = true;
   mClassEntries.push_back(std::move(entry));
}

void WorldEditor::clearIgnoreList()
{
   // Only the flags are cleared; the entries stay and ignoreObjClass reuses them.
   for (std::unique_ptr<ClassEntry>& entry : mClassEntries)
      entry->ignore = false;
}

bool WorldEditor::setModeByName(const char* name)
{
   for (S32 i = 0; i < 3; ++i)
      if (strcasecmp(name, kModeNames[i]) == 0)
      {
         // Sets the chosen mode as well, so that setModeFromModifiers returns to it when alt is
         // released.
         mCurrentMode = mChosenMode = i;
         return true;
      }
   Con::warnf("worldEditor.setMode: invalid mode '%s'", name);
   return false;
}

// --- copy, paste and drop ------------------------------------------------------------------------

bool WorldEditor::copySelection()
{
   // Each selected object gets one block of fixed size holding "return " and its script form, so
   // that evaluating the block hands pasteSelection the new object. An empty selection leaves an
   // empty buffer and still counts as success.
   mCopyBuffer.clear();
   for (U32 i = 0; i < mSelected->size(); ++i)
   {
      mCopyBuffer.emplace_back();
      std::array<char, CopyBlockSize>& block = mCopyBuffer.back();
      MemStream stream(CopyBlockSize, block.data());
      static const char kReturn[] = "return ";
      stream.writeBytes(U32(sizeof(kReturn) - 1), kReturn);
      (*mSelected)[i]->writeObject(stream, 0);
      // A text that did not fit filled the block to its end: no room for the terminator.
      if (stream.getPosition() >= CopyBlockSize || !stream.write(U8(0)))
      {
         // One object that does not fit discards the whole copy, so a paste never brings back just
         // part of a selection.
         mCopyBuffer.clear();
         return false;
      }
   }
   return true;
}

void WorldEditor::pasteSelection()
{
   SimObjectPtr<WorldEditor> self(this);
   if (!mSelectionLocked)
      mSelected->clear();
   // Copies: a pasted script may copy again and replace the buffer.
   const std::vector<std::array<char, CopyBlockSize>> blocks = mCopyBuffer;
   for (const std::array<char, CopyBlockSize>& block : blocks)
   {
      // The script's return value names the created object. The code inside may have deleted the
      // editor, so self is checked before any member is used again.
      const std::string name = Con::evaluate(block.data());
      if (!self)
         return;
      auto* object = dynamic_cast<SceneObject*>(Sim::findObject(name.c_str()));
      if (object && !mSelectionLocked)
         mSelected->add(object);
   }
   dropSelection();
   if (!mSelected->empty() && isMethod("onClick"))
      callback(redirectTarget(), "onClick", (*mSelected)[0]);
}

void WorldEditor::dropSelection()
{
   if (mSelected->empty())
      return;
   mIsDirty = true;
   // Taken by value before anything moves. The modes that shift the selection as a whole add one
   // offset to every object, which keeps their arrangement.
   const Point3F c = anchor();
   const Point3F camera = getCameraPosition();
   switch (mDropType)
   {
   case DropAtOrigin:
      mSelected->translate(-c);
      break;
   case DropAtCamera:
      mSelected->translate(camera - c);
      break;
   case DropAtCameraWithRot:
      mSelected->translate(camera - c);
      // Works in either order with the translation, since orientLike leaves positions alone.
      mSelected->orientLike(getCameraMatrix());
      break;
   case DropBelowCamera:
      // With the camera at height 100 the anchor ends up at 85.
      mSelected->translate(camera - c - Point3F(0, 0, kBelowCameraDrop));
      break;
   case DropAtScreenCenter:
   {
      // The middle of the control in global coordinates. Unprojecting it gives a second point on
      // the view ray, and the direction is taken from the camera to it.
      const Point2I centre = localToGlobalCoord(Point2I(0, 0)) + Point2I(getExtent().x / 2, getExtent().y / 2);
      Point3F world;
      screenToWorld(Point3F(F32(centre.x), F32(centre.y), 1.0f), world);
      Gui3DMouseEvent event;
      event.pos = camera;
      event.vec = world - camera;
      // A zero vector has no direction to normalise; otherwise pickObject needs unit length for
      // its ray.
      if (!event.vec.isZero())
         event.vec.normalize();
      PickInfo pick;
      // When the ray meets nothing, the selection goes to the camera instead.
      const Point3F target = pickObject(event, pick) ? pick.point : camera;
      mSelected->translate(target - c);
      break;
   }
   // Leaves the objects where they are; only the ghosts are synchronised below.
   case DropAtCentroid:
      break;
   case DropToGround:
      for (U32 i = 0; i < mSelected->size(); ++i)
      {
         SceneObject* object = (*mSelected)[i];
         const Point3F p = object->getPosition();
         RayInfo ray;
         // Casts straight up through the object's x and y against ground types only, so neither
         // the object's own height nor other kinds of object matter. On a hit the object's
         // position becomes the hit point and its rotation stays.
         if (castServerRay(Point3F(p.x, p.y, -kGroundRayHeight), Point3F(p.x, p.y, kGroundRayHeight),
                           kGroundMask, mBoundingBoxCollision, ray))
         {
            MatrixF transform = object->getTransform();
            transform.setPosition(ray.point);
            object->setTransform(transform);
         }
         else
            mSelected->translate(camera - c);
      }
      mSelected->invalidateCentroid();
      break;
   default:
      break;
   }
   // Runs after the switch so that the ghosts receive the final transforms of whichever mode ran.
   syncGhosts(*mSelected);
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(WorldEditor, ignoreObjClass, void, 3, 0, "(class, ...)")
{
   // argv[0] and argv[1] are the method name and the object, so script arguments start at 2. The
   // maximum of 0 in the declaration allows any number of classes.
   for (S32 i = 2; i < argc; ++i)
      object->ignoreObjClass(argv[i]);
}

ConsoleMethod(WorldEditor, clearIgnoreList, void, 2, 2, "")
{
   object->clearIgnoreList();
}

ConsoleMethod(WorldEditor, undo, void, 2, 2, "")
{
   object->undo();
}

ConsoleMethod(WorldEditor, redo, void, 2, 2, "")
{
   object->redo();
}

ConsoleMethod(WorldEditor, clearSelection, void, 2, 2, "")
{
   object->clearSelection();
}

ConsoleMethod(WorldEditor, selectObject, void, 3, 3, "(object)")
{
   object->selectObject(argv[2]);
}

ConsoleMethod(WorldEditor, unselectObject, void, 3, 3, "(object)")
{
   object->unselectObject(argv[2]);
}

ConsoleMethod(WorldEditor, getSelectionSize, S32, 2, 2, "")
{
   return S32(object->getSelection().size());
}

// Returns the object's id, or -1 with an error message for an index outside the selection.
ConsoleMethod(WorldEditor, getSelectedObject, S32, 3, 3, "(index)")
{
   const S32 index = strToInt(argv[2]);
   if (index < 0 || index >= S32(object->getSelection().size()))
   {
      Con::errorf("WorldEditor::getSelectedObject: invalid object index");
      return -1;
   }
   return S32(object->getSelection()[U32(index)]->getId());
}

// Gives "0 0 0" for an empty selection. Three %g numbers take far fewer than 100 characters.
ConsoleMethod(WorldEditor, getSelectionCentroid, const char*, 2, 2, "")
{
   const Point3F& c = object->getSelection().centroid();
   char* buffer = Con::getReturnBuffer(100);
   std::snprintf(buffer, 100, "%g %g %g", c.x, c.y, c.z);
   return buffer;
}

ConsoleMethod(WorldEditor, dropSelection, void, 2, 2, "")
{
   object->dropSelection();
}

ConsoleMethod(WorldEditor, deleteSelection, void, 2, 2, "")
{
   object->deleteSelection();
}

// The result is not passed to the script, which can ask canPasteSelection instead: a failed copy
// leaves the buffer empty.
ConsoleMethod(WorldEditor, copySelection, void, 2, 2, "")
{
   object->copySelection();
}

ConsoleMethod(WorldEditor, pasteSelection, void, 2, 2, "")
{
   object->pasteSelection();
}

ConsoleMethod(WorldEditor, canPasteSelection, bool, 2, 2, "")
{
   return object->getCopyBlockCount() > 0;
}

ConsoleMethod(WorldEditor, hideSelection, void, 3, 3, "(hide)")
{
   object->hideSelection(strToBool(argv[2]));
}

ConsoleMethod(WorldEditor, lockSelection, void, 3, 3, "(lock)")
{
   object->lockSelection(strToBool(argv[2]));
}

// Passing 0 sends the callbacks to the editor again.
ConsoleMethod(WorldEditor, redirectConsole, void, 3, 3, "(objectId)")
{
   object->setRedirectTarget(strToInt(argv[2]));
}

ConsoleMethod(WorldEditor, getMode, const char*, 2, 2, "")
{
   const S32 mode = object->getMode();
   if (mode < 0 || mode > 2)
   {
      Con::warnf("worldEditor.getMode: unknown mode");
      return "";
   }
   return kModeNames[mode];
}

// An unknown name logs a warning and leaves the mode unchanged.
ConsoleMethod(WorldEditor, setMode, void, 3, 3, "(move|rotate|scale)")
{
   object->setModeByName(argv[2]);
}

// dropSelection, for one, records no undo state itself, so a script that wants to undo a drop
// calls this first.
ConsoleMethod(WorldEditor, addUndoState, void, 2, 2, "")
{
   object->addUndoState();
}
