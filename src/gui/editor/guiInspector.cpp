// The inspector, its groups and its rows. A group collects the declared
// fields between the start and end entries of its field group ("General"
// those outside any group) and animates its height on the 32 ms ticks when
// its caption bar is clicked. Rows write the target through setDataField;
// the scripts their edit controls run are built from object ids and field
// names that are script identifiers, never from values.
#include "gui/editor/guiInspector.h"

#include "console/compiler/compiler.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "gfx/gfxDevice.h"
#include "gui/controls/guiBitmapButtonCtrl.h"
#include "gui/controls/guiScrollCtrl.h"
#include "gui/controls/guiTextEditCtrl.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiControlProfile.h"

#include <strings.h>

IMPLEMENT_CONOBJECT(GuiInspector);
IMPLEMENT_CONOBJECT(GuiInspectorGroup);
IMPLEMENT_CONOBJECT(GuiInspectorDynamicGroup);
IMPLEMENT_CONOBJECT(GuiInspectorField);
IMPLEMENT_CONOBJECT(GuiInspectorDynamicField);

namespace
{
const char* const kTextEditProfile = "GuiInspectorTextEditProfile";

// Ids enter script text as decimal numbers; a null object gives 0.
std::string idText(const SimObject* object)
{
   return std::to_string(object ? object->getId() : 0);
}

// Null counts as empty text and case is ignored. Captions, row names and dynamic field names are
// all matched through this.
bool sameText(const char* a, const char* b)
{
   return strcasecmp(a ? a : "", b ? b : "") == 0;
}
} // namespace

// --- GuiInspector ---------------------------------------------------------------------------

GuiInspector::GuiInspector()
{
   setControlField(this, "Padding", "1");
}

void GuiInspector::setControlField(SimObject* object, const char* field, const char* value)
{
   object->setDataField(StringTable::insert(field), nullptr, value);
}

// Takes ownership of a new object. Registering can run scripts that delete it, so a guarded
// pointer is checked before the result is used, and a failed registration deletes the object here.
// After a null result the caller must not touch its own raw pointer again.
SimObject* GuiInspector::registerNew(SimObject* object, const char* name)
{
   SimObjectPtr<SimObject> held = object;
   const bool added = name ? object->registerObject(name) : object->registerObject();
   if (!held)
      return nullptr;
   if (!added)
   {
      delete object;
      return nullptr;
   }
   return object;
}

// The objects a list of pointers still holds.
template <class T>
static std::vector<T*> alive(const std::vector<SimObjectPtr<T>>& list)
{
   // The result is a snapshot, so a caller can empty the list or delete its members while walking
   // the copy. The copied pointers are plain ones and don't turn null when an object dies.
   std::vector<T*> objects;
   for (const SimObjectPtr<T>& object : list)
      if (object)
         objects.push_back(object);
   return objects;
}

std::vector<GuiInspectorGroup*> GuiInspector::getGroups() const
{
   return alive(mGroups);
}

std::vector<GuiInspectorField*> GuiInspectorGroup::getFields() const
{
   return alive(mFields);
}

void GuiInspector::onRemove()
{
   // The list is emptied before the base class removes the control, so code run during the removal
   // finds no groups through it.
   mGroups.clear();
   Parent::onRemove();
}

void GuiInspector::clearGroups()
{
   std::vector<GuiInspectorGroup*> groups = getGroups();
   // The member list is emptied before the deletions, so a callback run by one of them can't reach
   // a half-deleted group through getGroups.
   mGroups.clear();
   for (GuiInspectorGroup* group : groups)
      group->deleteObject();
}

void GuiInspector::uninspect()
{
   clearGroups();
   mTarget = nullptr;
}

// Takes ownership of the group. A caption already in use deletes the newcomer, so two field groups
// of one name in a class's list share a single group, whose buildFields gathers the fields of
// both. True means that the group is registered, listed and added, and that it and the inspector
// are still alive.
bool GuiInspector::addGroup(GuiInspectorGroup* group, const char* caption)
{
   for (GuiInspectorGroup* existing : getGroups())
      if (sameText(existing->getCaption(), caption))
      {
         delete group;
         return false;
      }
   SimObjectPtr<GuiInspector> self = this;
   SimObjectPtr<GuiInspectorGroup> added = static_cast<GuiInspectorGroup*>(registerNew(group));
   if (!self || !added)
      return false;
   mGroups.push_back(added);
   addObject(added);
   return self && added;
}

void GuiInspector::inspect(SimObject* object)
{
   GuiCanvas* canvas = findCanvas();
   if (!canvas)
      return;
   // Rebuilding rows can take the keyboard focus from the control that has it, so that control is
   // remembered here and gets the focus back at the end if it still exists.
   SimObjectPtr<GuiControl> focus = canvas->getFirstResponder();
   SimObjectPtr<GuiInspector> self = this;
   // Inspecting the present target again refreshes the existing groups instead of replacing them,
   // so their open or closed state is kept.
   if (object && object == mTarget)
   {
      object->beforeFieldEdit();
      object->afterFieldEdit();
      // The loop walks a copy of guarded pointers, since building rows can run scripts that change
      // mGroups, delete a group or delete the inspector.
      for (const SimObjectPtr<GuiInspectorGroup>& group : std::vector(mGroups))
         if (self && group)
            group->buildFields();
   }
   else
   {
      clearGroups();
      mTarget = object;
      if (!object)
         return;
      SimObjectPtr<SimObject> target = object;
      // General is added first, so that it sits at index 0, where the check for an empty one looks
      // for it below. Each group fills itself while it is being registered, from its onAdd.
      addGroup(new GuiInspectorGroup(object, "General", this), "General");
      // The class's list is fixed once the classes are initialised.
      const Vector<FieldDescriptor>& fields = object->getClassRep()->mFieldList;
      for (U32 i = 0; i < fields.size() && self && target; ++i)
         if (fields[i].type == FieldDescriptor::StartGroupFieldType)
            addGroup(new GuiInspectorGroup(target, fields[i].pGroupname, this), fields[i].pGroupname);
      if (self && target)
         addGroup(new GuiInspectorDynamicGroup(target, "Dynamic Fields", this), "Dynamic Fields");
      if (!self)
         return;
      // General goes away when the class has no usable fields outside its field groups. The
      // caption is compared too, because another group stands at index 0 if General couldn't be
      // added.
      if (!mGroups.empty() && mGroups[0] && sameText(mGroups[0]->getCaption(), "General") &&
          mGroups[0]->getFields().empty())
      {
         GuiInspectorGroup* general = mGroups[0];
         mGroups.erase(mGroups.begin());
         general->deleteObject();
         updateStack();
      }
   }
   if (self && focus && canvas->getFirstResponder() != focus)
      canvas->setFirstResponder(focus);
}

void GuiInspector::onParentResized(const Point2I& oldParentExtent, const Point2I& newParentExtent)
{
   auto* scroll = dynamic_cast<GuiScrollCtrl*>(getParent());
   if (!scroll)
   {
      Parent::onParentResized(oldParentExtent, newParentExtent);
      return;
   }
   // Inside a scroll control the width follows the parent less its bar and 4 pixels: a parent of
   // 220 with a bar of 16 gives 200. The height stays as it is, since the groups determine it.
   const S32 width = newParentExtent.x - scroll->getScrollBarThickness() - 4;
   resize(getPosition(), Point2I(width, getExtent().y));
}

// --- GuiInspectorGroup ------------------------------------------------------------------------

GuiInspectorGroup::GuiInspectorGroup(SimObject* target, const char* caption,
                                     GuiInspector* inspector)
    : mCaption(StringTable::insert(caption ? caption : "")), mTarget(target), mInspector(inspector)
{
   mActive = true; // takes the caption bar's clicks
   mBounds.extent.set(200, 20);
}

void GuiInspectorGroup::registerFields()
{
   Parent::registerFields();
   addField("Caption", TypeString, Offset(mCaption, GuiInspectorGroup));
}

bool GuiInspectorGroup::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Registering the stack, adding it and building rows can each run scripts, so this group and
   // the stack are checked after the steps. The stack has to exist before buildFields, because
   // adoptRow deletes a row when there is no stack to put it in.
   SimObjectPtr<GuiInspectorGroup> self = this;
   auto* stack = new GuiStackControl;
   GuiInspector::setControlField(stack, "Padding", "1.0");
   mStack = static_cast<GuiStackControl*>(GuiInspector::registerNew(stack));
   if (!self || !mStack)
      return false;
   addObject(mStack);
   if (!self || !mStack)
      return false;
   // The rows lie right of the indent and below the caption, one pixel further in. openHeight adds
   // the same caption height and pixel back, so the two must change together.
   mStack->resize(Point2I(mIndent + 1, mCaptionHeight + 1),
                  Point2I(getExtent().x - mIndent - 1, getExtent().y - mCaptionHeight - 1));
   setTicking(true);
   buildFields();
   return bool(self);
}

void GuiInspectorGroup::onRemove()
{
   mFields.clear();
   mStack = nullptr;
   Parent::onRemove();
}

void GuiInspectorGroup::clearRows()
{
   std::vector<GuiInspectorField*> rows = getFields();
   // As in clearGroups, the list is emptied before its members are deleted.
   mFields.clear();
   for (GuiInspectorField* row : rows)
      row->deleteObject();
}

// The open height comes from the stack, which therefore has to keep its full height while the
// group is closed. A caption of 18 and a stack of 100 give 119. Without rows it equals the
// caption, so a click has nothing to animate.
S32 GuiInspectorGroup::openHeight()
{
   if (mStack && mStack->size() > 0)
      return mStack->getExtent().y + mCaptionHeight + 1;
   return mCaptionHeight;
}

// Chooses the row class from the field's type: a datablock type gets a datablock row, another type
// the editor class it names. Null tells takeField to use a plain GuiInspectorField. The caller
// owns the returned row, which isn't registered yet.
GuiInspectorField* GuiInspectorGroup::editorForType(S32 typeId)
{
   ConsoleBaseType* type = ConsoleBaseType::getType(typeId);
   if (!type)
      return nullptr;
   if (type->isDatablockType())
      return GuiInspectorField::makeDatablockRow(type->getTypeClassName());
   const char* editorClass = type->getInspectorEditorClass();
   if (!editorClass)
      return nullptr;
   ConsoleObject* object = AbstractClassRep::createByName(editorClass);
   // The class is created from a name, so the object may turn out not to be a row; it is then
   // deleted and the plain row takes its place.
   if (auto* row = dynamic_cast<GuiInspectorField*>(object))
      return row;
   delete object;
   return nullptr;
}

// Compares names with the array index attached, so "slot2" finds the row for element 2 of slot.
GuiInspectorField* GuiInspectorGroup::findFieldByName(const char* name)
{
   for (GuiInspectorField* row : getFields())
      if (sameText(row->qualifiedName().c_str(), name))
         return row;
   return nullptr;
}

// Takes ownership of the row. Registering runs the row's onAdd, which builds its edit controls and
// can run scripts, hence the guarded pointers. After false the caller must not use the row or
// assume that this group still exists.
bool GuiInspectorGroup::adoptRow(GuiInspectorField* row)
{
   if (!mStack)
   {
      delete row;
      return false;
   }
   SimObjectPtr<GuiInspectorGroup> self = this;
   SimObjectPtr<GuiInspectorField> added = static_cast<GuiInspectorField*>(GuiInspector::registerNew(row));
   if (!self || !added || !mStack)
      return false;
   mFields.push_back(added);
   mStack->addObject(added);
   return self && added;
}

// Refreshes the row of that name or makes it; true when a row was made.
bool GuiInspectorGroup::takeField(const FieldDescriptor& field, const char* index,
                                  const char* rowName)
{
   // An existing row just receives the current value, so its controls survive a refresh.
   if (GuiInspectorField* row = findFieldByName(rowName))
   {
      row->showValue(row->readValue().c_str());
      return false;
   }
   GuiInspectorField* row = editorForType(field.type);
   if (!row)
      row = new GuiInspectorField;
   // Binding has to precede adoptRow: the row's onAdd fails without a target and reads its first
   // value through the bound field.
   row->bindTarget(mTarget);
   row->bindGroup(this);
   row->bindField(&field, index);
   return adoptRow(row);
}

bool GuiInspectorGroup::buildFields()
{
   if (!mTarget)
      return false;
   // The General group collects what lies outside the markers, so it tracks every start and end,
   // while a named group reacts to its own markers alone.
   const bool general = sameText(mCaption, "General");
   bool inside = false;
   bool madeRow = false;
   SimObjectPtr<GuiInspectorGroup> self = this;
   // A copy: a row's script may not touch the class, but the list is walked
   // while rows are registered.
   const Vector<FieldDescriptor>& fields = mTarget->getClassRep()->mFieldList;
   for (U32 i = 0; i < fields.size() && self && mTarget; ++i)
   {
      const FieldDescriptor& field = fields[i];
      if (field.type == FieldDescriptor::StartGroupFieldType)
      {
         if (general || sameText(field.pGroupname, mCaption))
            inside = true;
         continue;
      }
      if (field.type == FieldDescriptor::EndGroupFieldType)
      {
         if (general || sameText(field.pGroupname, mCaption))
            inside = false;
         continue;
      }
      // A named group wants inside to be true and General wants it false, so equality of the two
      // flags means that the field belongs elsewhere.
      if (field.type == FieldDescriptor::DeprecatedFieldType || inside == general)
         continue;
      // A single field makes one row without an index. An array makes one row per element: slot
      // with 3 elements yields slot0, slot1 and slot2.
      if (field.elementCount < 2)
      {
         madeRow |= takeField(field, nullptr, field.pFieldname);
         continue;
      }
      for (S32 element = 0; element < field.elementCount; ++element)
      {
         const std::string index = std::to_string(element);
         madeRow |= takeField(field, index.c_str(), (field.pFieldname + index).c_str());
      }
   }
   // When existing rows were merely refreshed the height is left alone. True is also returned when
   // a script has deleted this group, so the result doesn't show that it is still there.
   if (!self || (!madeRow && !getFields().empty()))
      return true;
   if (mExpanded && getExtent().y != openHeight())
      setHeight(openHeight());
   if (getFields().empty())
      setHeight(mCaptionHeight);
   invalidate();
   return true;
}

// --- animation -----------------------------------------------------------------------------------

void GuiInspectorGroup::animateTo(S32 height)
{
   const S32 current = getExtent().y;
   if (height == current)
      return;
   mAnimateDestHeight = height;
   mCollapsing = height < current;
   // Each tick covers half the distance. From 100 to 20 the step is 40, so the heights are 60 and
   // 20, and a third tick ends the animation. An odd distance of 79 takes steps of 39, 39 and 1.
   mAnimateStep = std::abs(current - height) / 2;
   mAnimating = true;
}

void GuiInspectorGroup::tick()
{
   if (!mAnimating)
      return;
   // A distance of one pixel halves to 0; without a step of at least 1 the height would never
   // arrive.
   const S32 step = mAnimateStep > 0 ? mAnimateStep : 1;
   S32 height = getExtent().y;
   // Arrival is noticed on the tick after the last step. mExpanded changes here and not at the
   // click, so during the movement it still holds the old state.
   if (height == mAnimateDestHeight)
   {
      mAnimating = false;
      mExpanded = !mCollapsing;
      return;
   }
   if (mCollapsing)
      height = height - step < mAnimateDestHeight ? mAnimateDestHeight : height - step;
   else
      height = height + step > mAnimateDestHeight ? mAnimateDestHeight : height + step;
   // The height goes straight into the bounds and not through resize, so the parent has to be told
   // of it here.
   mBounds.extent.y = height;
   if (GuiControl* parent = getParent())
      parent->onChildResized(this);
   invalidate();
}

void GuiInspectorGroup::resize(const Point2I& newPosition, const Point2I& newExtent)
{
   Parent::resize(newPosition, newExtent);
   // A moving or closed group leaves its stack alone; squeezing the stack would spoil the height
   // that openHeight reads for the next opening.
   if (mAnimating || !mExpanded || !mStack)
      return;
   mStack->resize(mStack->getPosition(), Point2I(getExtent().x - mIndent - 1,
                                                 getExtent().y - mCaptionHeight - 1));
}

void GuiInspectorGroup::onMouseDown(const GuiEventInfo& event)
{
   const Point2I local = globalToLocalCoord(event.mousePoint);
   // Clicks during an animation are dropped, because mExpanded doesn't yet show the state the
   // group is heading for.
   if (local.y >= mCaptionHeight || local.x < mIndent || mAnimating)
      return;
   animateTo(mExpanded ? mCaptionHeight : openHeight());
}

// --- drawing --------------------------------------------------------------------------------

S32 GuiInspectorGroup::captionPad() const
{
   GFont* font = mProfile ? mProfile->mFont.getObject() : nullptr;
   // The space above the text that centres it in the caption bar: a caption of 18 and a font
   // height of 12 give 3.
   return font ? (mCaptionHeight - S32(font->getHeight())) / 2 : 0;
}

// For a box of 10 by 10 at the origin the fill is given the corners (1, 1) and (8, 8), which
// leaves the one-pixel outline visible.
static void drawFramedBox(GFXDevice* device, const RectI& box, const ColorI& border,
                          const ColorI& fill)
{
   device->drawRectOutlineI(box, border);
   device->drawRectFill(box.point + Point2I(1, 1), box.point + box.extent - Point2I(2, 2), fill);
}

// The profile, its font and the device must exist; both onRender methods check them before calling
// this. Children are drawn afterwards, on top of the frame.
void GuiInspectorGroup::drawGroupFrame(const Point2I& offset)
{
   GFXDevice* device = GFXDevice::getActive();
   GFont* font = mProfile->mFont.getObject();
   const Point2I extent = getExtent();
   drawFramedBox(device, RectI(offset, extent), mProfile->mBorderColorHL, mProfile->mFillColor);
   // mExpanded stays true until a collapse has ended, but is still false while the group opens, so
   // the second condition brings in the white area during the opening.
   if (mExpanded || (mAnimating && !mCollapsing))
   {
      const Point2I area = offset + Point2I(mIndent, mCaptionHeight);
      device->drawRectFill(area, area + Point2I(extent.x - mIndent - 2, extent.y - mCaptionHeight - 2),
                           ColorI(255, 255, 255, 255));
   }
   const S32 pad = captionPad();
   device->mBitmapModulation = mProfile->mFontColor;
   device->drawText(font, offset + Point2I(mIndent, pad), mCaption, mProfile->mFontColors);
   // The marker fits between indent and caption edges: with both at 18 and a pad of 3 it is a box
   // of 10 by 10 at (4, 4).
   const RectI box(offset + Point2I(pad + 1, pad + 1),
                   Point2I(mIndent - 2 * pad - 2, mCaptionHeight - 2 * pad - 2));
   // The same two colours swap roles to tell an open group from a closed one.
   if (mExpanded)
      drawFramedBox(device, box, mProfile->mBorderColorNA, mProfile->mFillColorNA);
   else
      drawFramedBox(device, box, mProfile->mFillColorNA, mProfile->mBorderColorNA);
}

void GuiInspectorGroup::onRender(Point2I offset, const RectI& updateRect)
{
   if (!mProfile || !mProfile->mFont.getObject() || !GFXDevice::getActive())
      return;
   drawGroupFrame(offset);
   drawChildren(offset, updateRect);
}

// --- GuiInspectorDynamicGroup -----------------------------------------------------------------

S32 GuiInspectorDynamicGroup::openHeight()
{
   if (mStack && mStack->size() > 0)
      return mStack->getExtent().y + mCaptionHeight + 1;
   // Unlike the base group, this one opens even without rows, so that there is room for the Add
   // Field label.
   return mCaptionHeight + AddFieldRoom;
}

bool GuiInspectorDynamicGroup::buildFields()
{
   if (!mTarget)
      return false;
   // Rows are made anew on each call instead of being refreshed, so fields that were renamed or
   // deleted disappear when inspect is called again for the same target.
   clearRows();
   // Names first: making a row registers it, which may run scripts.
   Vector<StringTableEntry> names;
   if (SimFieldDictionary* dictionary = mTarget->getFieldDictionary())
      for (SimFieldDictionaryIterator it(dictionary); *it; ++it)
         names.push_back((*it)->slotName);
   SimObjectPtr<GuiInspectorDynamicGroup> self = this;
   for (StringTableEntry name : names)
   {
      // Adopting the previous row may have run a script that deleted this group or the target.
      if (!self || !mTarget)
         return false;
      adoptRow(new GuiInspectorDynamicField(this, mTarget, name));
   }
   if (!self)
      return false;
   if (mExpanded)
      setHeight(openHeight());
   invalidate();
   return true;
}

// Walks the dictionary and ignores case. The returned entry belongs to the target's dictionary,
// not to the caller; null means that the target, its dictionary or the field doesn't exist.
SimFieldDictionary::Entry* GuiInspectorDynamicGroup::findDynamicEntry(const char* name)
{
   SimFieldDictionary* dictionary = mTarget ? mTarget->getFieldDictionary() : nullptr;
   if (!dictionary)
      return nullptr;
   for (SimFieldDictionaryIterator it(dictionary); *it; ++it)
      if (sameText((*it)->slotName, name))
         return *it;
   return nullptr;
}

GuiInspectorDynamicField* GuiInspectorDynamicGroup::findDynamicFieldByName(const char* name)
{
   return dynamic_cast<GuiInspectorDynamicField*>(findFieldByName(name));
}

void GuiInspectorDynamicGroup::addDynamicField()
{
   if (!mTarget || !mStack)
   {
      Con::errorf("GuiInspectorDynamicGroup::addDynamicField - no target SimObject to add a "
                  "dynamic field to.");
      return;
   }
   const char* const name = "NewDynamicField";
   // The target gets the field before the row is made, because the row takes its name from the
   // dictionary's entry. If no entry turns up after the write, no row is made.
   mTarget->setDataField(StringTable::insert(name), nullptr, "Default Value");
   SimFieldDictionary::Entry* entry = findDynamicEntry(name);
   if (!entry)
   {
      Con::errorf("GuiInspectorDynamicGroup::addDynamicField - Unable to locate new dynamic field");
      return;
   }
   if (findDynamicFieldByName(entry->slotName))
   {
      Con::errorf("GuiInspectorDynamicGroup::addDynamicField - Dynamic Field already exists with "
                  "name (%s)",
                  entry->slotName);
      return;
   }
   SimObjectPtr<GuiInspectorDynamicGroup> self = this;
   // The row is already in the stack at this point, so openHeight includes it and the group grows
   // smoothly from its present height.
   if (adoptRow(new GuiInspectorDynamicField(this, mTarget, entry->slotName)) && self)
      animateTo(openHeight());
}

void GuiInspectorDynamicGroup::onRender(Point2I offset, const RectI& updateRect)
{
   GFont* font = mProfile ? mProfile->mFont.getObject() : nullptr;
   GFXDevice* device = GFXDevice::getActive();
   if (!font || !device)
      return;
   drawGroupFrame(offset);
   if (mExpanded)
   {
      const S32 fontHeight = S32(font->getHeight());
      const RectI oldClip = device->getClipRect();
      // The label is limited to the part that is both being redrawn and inside the current clip;
      // with no overlap it is skipped. The old clip has to be back in place before the children
      // are drawn.
      RectI clip = updateRect;
      if (clip.intersect(oldClip))
      {
         device->setClipRect(clip);
         device->mBitmapModulation = mProfile->mFontColor;
         const Point2I at = offset + Point2I((mIndent - fontHeight) / 2 + fontHeight,
                                             mCaptionHeight + AddFieldTop);
         device->drawText(font, at, "Add Field", mProfile->mFontColors, 9, -90.0f);
         device->setClipRect(oldClip);
      }
   }
   drawChildren(offset, updateRect);
}

void GuiInspectorDynamicGroup::onMouseDown(const GuiEventInfo& event)
{
   Parent::onMouseDown(event);
   GFont* font = mProfile ? mProfile->mFont.getObject() : nullptr;
   const S32 fontHeight = font ? S32(font->getHeight()) : 0;
   const Point2I local = globalToLocalCoord(event.mousePoint);
   // The left edge is the one used for the label in onRender: it centres a strip as wide as the
   // font is high within the indent.
   const S32 left = (mIndent - fontHeight) / 2;
   const S32 top = mCaptionHeight + AddFieldTop;
   if (local.x >= left && local.x < left + mIndent && local.y >= top &&
       local.y < top + getExtent().y)
      addDynamicField();
}

// --- GuiInspectorField ----------------------------------------------------------------------

GuiInspectorField::GuiInspectorField()
{
   mBounds = RectI(0, 0, 100, 20);
   mCaption = StringTable::insert("");
}

void GuiInspectorField::bindTarget(SimObject* target)
{
   mTarget = target;
}

void GuiInspectorField::bindGroup(GuiInspectorGroup* group)
{
   mGroup = group;
}

// The descriptor is kept by pointer, so it must outlive the row. The index is interned and needs
// no owner; null means that the field isn't an array element. The caption is set last because
// qualifiedName reads both members.
void GuiInspectorField::bindField(const FieldDescriptor* field, const char* arrayIndex)
{
   mField = field;
   mFieldArrayIndex = arrayIndex ? StringTable::insert(arrayIndex) : nullptr;
   mCaption = StringTable::insert(qualifiedName().c_str());
}

std::string GuiInspectorField::qualifiedName()
{
   if (!mField)
      return std::string();
   return std::string(mField->pFieldname) + (mFieldArrayIndex ? mFieldArrayIndex : "");
}

std::string GuiInspectorField::readValue()
{
   if (!mTarget || !mField)
      return std::string();
   const char* value = mTarget->getDataField(mField->pFieldname, mFieldArrayIndex);
   return value ? value : "";
}

void GuiInspectorField::writeValue(const char* text)
{
   if (!mTarget || !mField)
      return;
   // The hooks around the write can run code that deletes the target, so a guarded local pointer
   // is tested again after beforeFieldEdit and before afterFieldEdit.
   SimObjectPtr<SimObject> target = mTarget;
   target->beforeFieldEdit();
   if (!target)
      return;
   target->setDataField(mField->pFieldname, mFieldArrayIndex, text);
   showValue(text);
   if (target)
      target->afterFieldEdit();
}

void GuiInspectorField::showValue(const char* text)
{
   // An editor that isn't a text edit is left unchanged here.
   if (auto* edit = dynamic_cast<GuiTextEditCtrl*>(mEdit.getObject()))
      edit->setText(text);
}

void GuiInspectorField::setControlField(SimObject* control, const char* field,
                                        const std::string& value)
{
   GuiInspector::setControlField(control, field, value.c_str());
}

S32 GuiInspectorField::inspectorId() const
{
   GuiInspector* inspector = mGroup ? mGroup->getInspector() : nullptr;
   return inspector ? S32(inspector->getId()) : 0;
}

// For row 1203 and edit 1204 this gives "1203.apply(1204.getText());". The text is fetched when
// the command runs, so the command stays valid whatever the user types.
std::string GuiInspectorField::applyTextCommand(const GuiControl* edit) const
{
   return idText(this) + ".apply(" + idText(edit) + ".getText());";
}

// Takes ownership of the control; null means that it is gone. The name joins class and target id,
// as in IE_GuiTextEditCtrl_1203_Field, and so isn't unique among the rows of one target. Commands
// have to use the control's id.
GuiControl* GuiInspectorField::registerEditor(GuiControl* control, const char* profile)
{
   setControlField(control, "profile", profile);
   const std::string name = std::string("IE_") + control->getClassName() + "_" +
                            idText(mTarget) + "_Field";
   // Deleting this row while it is being added waits until the add ends,
   // but the script may delete the new control.
   return static_cast<GuiControl*>(GuiInspector::registerNew(control, name.c_str()));
}

GuiControl* GuiInspectorField::makeEditor()
{
   auto* edit = new GuiTextEditCtrl;
   // The command names the edit by id: it is known only once registered.
   GuiControl* made = registerEditor(edit, kTextEditProfile);
   if (!made)
      return nullptr;
   // Both hooks carry the same command, so whichever of them runs leads through apply to
   // writeValue.
   setControlField(made, "AltCommand", applyTextCommand(made));
   setControlField(made, "Validate", applyTextCommand(made));
   return made;
}

void GuiInspectorField::placeEditor()
{
   if (!mEdit)
      return;
   const S32 captionW = captionWidth(getExtent().x);
   // In a row 200 wide with a caption of 80, the edit starts at 81 and is 115 wide, which leaves 4
   // pixels free at the right.
   mEdit->resize(Point2I(captionW + 1, 0), Point2I(getExtent().x - captionW - 5, getExtent().y));
}

bool GuiInspectorField::onAdd()
{
   // A row without a target refuses to register, and registerNew then deletes it.
   if (!mTarget || !Parent::onAdd())
      return false;
   SimObjectPtr<GuiInspectorField> self = this;
   mEdit = makeEditor();
   if (!self || !mEdit)
      return false;
   addObject(mEdit);
   if (!self || !mEdit)
      return false;
   placeEditor();
   GuiControlProfile* profile = nullptr;
   // Without a profile of that name the row keeps the one it has.
   if (Sim::findObject("GuiInspectorFieldProfile", profile))
      setProfile(profile);
   // The value is shown last, when the editor is certain to exist.
   showValue(readValue().c_str());
   return bool(self);
}

void GuiInspectorField::resize(const Point2I& newPosition, const Point2I& newExtent)
{
   Parent::resize(newPosition, newExtent);
   // A resize can come before onAdd has made the editor; placeEditor then does nothing, and onAdd
   // places it later.
   placeEditor();
}

void GuiInspectorField::drawFrames(const Point2I& offset)
{
   GFXDevice* device = GFXDevice::getActive();
   const S32 captionW = captionWidth(getExtent().x);
   const S32 height = getExtent().y;
   // The split is the same as in placeEditor, so the second box lies exactly behind the editor.
   // Change both together.
   drawFramedBox(device, RectI(offset, Point2I(captionW, height)), mProfile->mBorderColor,
                 mProfile->mFillColor);
   drawFramedBox(device, RectI(offset + Point2I(captionW + 1, 0),
                               Point2I(getExtent().x - captionW - 5, height)),
                 mProfile->mBorderColor, mProfile->mFillColor);
}

void GuiInspectorField::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !mProfile)
      return;
   drawFrames(offset);
   GFont* font = mProfile->mFont.getObject();
   const RectI oldClip = device->getClipRect();
   // Clipping to the caption column keeps a long name from running into the editor. If no part of
   // the column is visible, the text is skipped.
   RectI clip(offset, Point2I(captionWidth(getExtent().x), getExtent().y));
   if (font && clip.intersect(oldClip))
   {
      device->setClipRect(clip);
      device->mBitmapModulation = mProfile->mFontColor;
      const S32 y = (getExtent().y - S32(font->getHeight())) / 2;
      device->drawText(font, offset + Point2I(6, y), mCaption, mProfile->mFontColors);
      device->setClipRect(oldClip);
   }
   drawChildren(offset, updateRect);
}

// --- GuiInspectorDynamicField -------------------------------------------------------------------

GuiInspectorDynamicField::GuiInspectorDynamicField(GuiInspectorGroup* group, SimObject* target,
                                                   const char* fieldName)
    : mDynamicName(fieldName ? StringTable::insert(fieldName) : nullptr)
{
   // No descriptor is bound for a dynamic field. Its name alone identifies it, and readValue looks
   // that name up in the target's dictionary.
   mGroup = group;
   mTarget = target;
   mCaption = mDynamicName ? mDynamicName : StringTable::insert("");
}

std::string GuiInspectorDynamicField::qualifiedName()
{
   return mDynamicName ? mDynamicName : "";
}

std::string GuiInspectorDynamicField::readValue()
{
   if (!mTarget || !mDynamicName || !mTarget->getFieldDictionary())
      return std::string();
   const char* value = mTarget->getFieldDictionary()->getFieldValue(mDynamicName);
   return value ? value : "";
}

void GuiInspectorDynamicField::writeValue(const char* text)
{
   if (!mTarget || !mDynamicName)
      return;
   // The edit's text with its escapes decoded; room for the marker byte
   // collapsing may put in front.
   std::string value = mEdit ? mEdit->getScriptValue() : "";
   value.resize(value.size() + 2, '\0');
   Compiler::collapseEscape(value.data());
   // Drops the padding and whatever the shorter decoded text left behind. The four characters a,
   // backslash, n and b, for example, collapse to three.
   value.resize(strlen(value.c_str()));
   mTarget->setDataField(mDynamicName, nullptr, value.c_str());
   showValue(text);
}

void GuiInspectorDynamicField::deleteField()
{
   // Deleting is writing an empty value, so emptying the row's edit and confirming it does the
   // same to the target.
   if (mTarget && mDynamicName)
      mTarget->setDataField(mDynamicName, nullptr, "");
}

bool GuiInspectorDynamicField::onAdd()
{
   // The base class builds the value edit and can fail the row. A missing rename edit or delete
   // button doesn't: the row is then kept without it.
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiInspectorDynamicField> self = this;
   makeRenameEditor();
   return bool(self);
}

void GuiInspectorDynamicField::makeRenameEditor()
{
   auto* rename = new GuiTextEditCtrl;
   setControlField(rename, "profile", kTextEditProfile);
   const std::string name = std::string("IE_") + rename->getClassName() + "_" + idText(mTarget) +
                            "_" + (mDynamicName ? mDynamicName : "") + "_Rename";
   // A field name that is no identifier makes no object name either.
   const bool named = mDynamicName && SimObject::isScriptIdentifier(mDynamicName);
   mRenameEdit = static_cast<GuiControl*>(GuiInspector::registerNew(rename, named ? name.c_str() : nullptr));
   if (!mRenameEdit)
      return;
   rename->setText(mDynamicName ? mDynamicName : "");
   const std::string edit = idText(rename);
   // Like the value edit's command, this is built from ids and so has to follow the registration.
   // The test in the script keeps an emptied edit from calling renameField.
   const std::string command =
       "if( " + edit + ".getText() !$= \"\" ) " + idText(this) + ".renameField(" + edit + ".getText());";
   setControlField(rename, "AltCommand", command);
   setControlField(rename, "Validate", command);
   addObject(mRenameEdit);
   placeRenameEditor();

   auto* button = new GuiBitmapButtonCtrl;
   setControlField(button, "Bitmap", "common/ui/inspector_delete");
   setControlField(button, "Text", "X");
   mDeleteButton = static_cast<GuiControl*>(GuiInspector::registerNew(button));
   if (!mDeleteButton)
      return;
   // The order counts: the field is cleared first, then inspecting the same target again rebuilds
   // the dynamic rows without it. The other way round, the row would come back.
   setControlField(button, "Command", idText(this) + ".deleteField();" +
                                          std::to_string(inspectorId()) + ".inspect(" +
                                          idText(mTarget) + ");");
   addObject(mDeleteButton);
   // The button fills the 16 pixels that placeRenameEditor leaves free at the left, with a margin
   // of 2 above and below.
   if (mDeleteButton)
      mDeleteButton->resize(Point2I(0, 2), Point2I(16, getExtent().y - 4));
}

void GuiInspectorDynamicField::placeRenameEditor()
{
   // With a caption width of 80 the rename edit covers pixels 16 to 79, where a plain row draws
   // its caption.
   if (mRenameEdit)
      mRenameEdit->resize(Point2I(16, 0),
                          Point2I(captionWidth(getExtent().x) - 16, getExtent().y));
}

void GuiInspectorDynamicField::resize(const Point2I& newPosition, const Point2I& newExtent)
{
   Parent::resize(newPosition, newExtent);
   placeRenameEditor();
}

void GuiInspectorDynamicField::onRender(Point2I offset, const RectI& updateRect)
{
   if (!GFXDevice::getActive() || !mProfile)
      return;
   // No caption text is drawn, since the rename edit shows the name in that place.
   drawFrames(offset);
   drawChildren(offset, updateRect);
}

// Copies the value to the new name, clears the old one and lets this row carry on under the new
// name. Each false return comes before the old field is cleared, so the old value is still there
// after a failure.
bool GuiInspectorDynamicField::renameField(const char* newName)
{
   if (!mTarget || !mDynamicName || !mGroup || !mEdit)
   {
      Con::errorf("GuiInspectorDynamicField::renameField - No target object or dynamic field data "
                  "found!");
      return false;
   }
   if (!newName || !*newName || !SimObject::isScriptIdentifier(newName))
   {
      Con::errorf("GuiInspectorDynamicField::renameField - Invalid field name specified!");
      return false;
   }
   // A name that differs in case alone counts as unchanged and succeeds without touching the
   // target.
   if (sameText(newName, mDynamicName))
      return true;
   auto* group = dynamic_cast<GuiInspectorDynamicGroup*>(mGroup.getObject());
   if (!group)
   {
      Con::errorf("GuiInspectorDynamicField::renameField - Unable to locate "
                  "GuiInspectorDynamicGroup parent!");
      return false;
   }
   const std::string value = readValue();
   StringTableEntry name = StringTable::insert(newName);
   mTarget->setDataField(name, nullptr, value.c_str());
   // Finding the entry shows that the target took the new field. Only then is the old one cleared;
   // the other order could lose the value.
   SimFieldDictionary::Entry* entry = group->findDynamicEntry(newName);
   if (!entry)
   {
      Con::errorf("GuiInspectorDynamicField::renameField - Unable to find new field!");
      return false;
   }
   StringTableEntry newSlot = entry->slotName;
   mTarget->setDataField(mDynamicName, nullptr, "");
   mDynamicName = newSlot;
   mCaption = newSlot;
   // Confirming the value applies it from C++ under the new name.
   setControlField(mEdit, "AltCommand", applyTextCommand(mEdit));
   setControlField(mEdit, "Validate", applyTextCommand(mEdit));
   return true;
}

// --- script methods ---------------------------------------------------------------------------

ConsoleMethod(GuiInspector, inspect, void, 3, 3, "(object)")
{
   SimObject* target = Sim::findObject(argv[2]);
   if (!target)
   {
      // A target that can't be found empties the inspector. An error is reported just for text
      // that starts with a positive number, so "1234" complains, while "", "0" or an unknown name
      // clears silently.
      if (atoi(argv[2]) > 0)
         Con::errorf("%s::inspect(): invalid object: %s", argv[0], argv[2]);
      object->uninspect();
      return;
   }
   object->inspect(target);
}

ConsoleMethod(GuiInspector, uninspect, void, 2, 2, "")
{
   (void)argv;
   object->uninspect();
}

ConsoleMethod(GuiInspector, getInspectObject, const char*, 2, 2, "")
{
   (void)argv;
   SimObject* target = object->getTarget();
   return target ? target->getIdString() : "";
}

ConsoleMethod(GuiInspector, setName, void, 3, 3, "(name)")
{
   if (SimObject* target = object->getTarget())
      target->assignName(argv[2]);
}

ConsoleMethod(GuiInspectorField, apply, void, 3, 3, "(text)")
{
   object->writeValue(argv[2]);
}

// The row's current value, for pickers that start from it.
ConsoleMethod(GuiInspectorField, readValue, const char*, 2, 2, "")
{
   (void)argv;
   const std::string value = object->readValue();
   // The string dies when this function returns, so the script gets a copy in the console's return
   // buffer, with one byte more for the terminator.
   char* buffer = Con::getReturnBuffer(U32(value.size() + 1));
   memcpy(buffer, value.c_str(), value.size() + 1);
   return buffer;
}

ConsoleMethod(GuiInspectorDynamicGroup, addDynamicField, void, 2, 2, "")
{
   (void)argv;
   object->addDynamicField();
}

ConsoleMethod(GuiInspectorDynamicField, renameField, void, 3, 3, "(name)")
{
   // The rename edit's command ends here. The result is dropped, so a script learns of a failure
   // from the console alone.
   object->renameField(argv[2]);
}

ConsoleMethod(GuiInspectorDynamicField, deleteField, void, 2, 2, "")
{
   (void)argv;
   // This clears the field on the target but leaves the row; the delete button's command follows
   // it with inspect to refresh the list.
   object->deleteField();
}
