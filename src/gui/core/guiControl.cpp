// GuiControl: registration, the tree of children, waking and sleeping with
// profile resolution, geometry and the sizing rules, drawing, hit testing,
// visibility, the bound variable and language tables.
#include "gui/core/guiControl.h"

#include "console/langTable.h"
#include "console/sim.h"
#include "console/simObjects/scriptObject.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiDefaultControlRender.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>
#include <typeinfo>

U64 GuiControl::smControlsGone = 0;

GuiControl::GuiControl() = default;
// A control freed without being unregistered (never registered, or
// refused) counts as gone too: a walk may hold it.
GuiControl::~GuiControl()
{
   ++smControlsGone;
}

void GuiControl::callScript(const char* method)
{
   if (isMethod(method))
      Con::executefObject(this, 1, method);
}

GuiControl::ChildSnapshot::ChildSnapshot(const GuiControl& control) : mCount(control.size())
{
   static_assert(std::is_trivially_destructible_v<Held> && std::is_trivially_copyable_v<Held>);
   if (mCount > InPlace)
   {
      mOnHeap = std::make_unique_for_overwrite<Held[]>(mCount);
      mChildren = mOnHeap.get();
   }
   else
      mChildren = reinterpret_cast<Held*>(mInPlace);
   for (U32 i = 0; i < mCount; ++i)
      new (&mChildren[i]) Held(static_cast<GuiControl*>(control.at(i)));
}

// --- registration ------------------------------------------------------------------------------

// The namespace chain: the object's name, then `class`, then `superclass`,
// then the classes of the class representation.
bool GuiControl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   const char* deepest = Con::linkScriptNamespaces(getClassRep()->getClassName(),
                                                   mSuperClassName, mClassName, getName());
   setNamespace(Con::lookupNamespace(deepest));
   if (!getGroup())
      if (SimGroup* group = dynamic_cast<SimGroup*>(Sim::getStandardObject("GuiGroup")))
         group->addObject(this);
   callScript("onAdd");
   return true;
}

void GuiControl::onRemove()
{
   ++smControlsGone;
   callScript("onRemove");
   Con::unlinkScriptNamespaces(getClassRep()->getClassName(), mSuperClassName, mClassName,
                               getName());
   clearFirstResponder();
   Parent::onRemove();
   if (GuiControl* parent = getParent())
      parent->onChildRemoved(this);
}

// An inspector's edit runs the control through onSleep and onWake, so that
// the new values take effect; its children are left as they are.
void GuiControl::beforeFieldEdit()
{
   if (!mAwake || dynamic_cast<GuiCanvas*>(this))
      return;
   onSleep();
   mAwake = true;
}

void GuiControl::afterFieldEdit()
{
   if (!mAwake || dynamic_cast<GuiCanvas*>(this))
      return;
   mAwake = false;
   onWake();
}

// A control that may not be saved hides its whole subtree from the file.
void GuiControl::writeObject(Stream& stream, U32 tabStop, U32 flags)
{
   if (canSaveWithAncestors())
      Parent::writeObject(stream, tabStop, flags);
}

bool GuiControl::canSaveWithAncestors() const
{
   for (const GuiControl* control = this; control; control = control->getParent())
      if (!control->mCanSave)
         return false;
   return true;
}

namespace
{
// The object as a T when its class representation descends from T's: a walk
// of pointers, where a dynamic_cast compares the names of the classes on the
// way (a string comparison each), on every step of every walk up the tree and
// every move of a control. Each class's representation names its C++ base
// (Parent), so both answer alike; an object without one is cast.
template <class T> T* classCast(SimObject* object)
{
   if (!object)
      return nullptr;
   if (const AbstractClassRep* rep = object->getClassRep())
      return rep->isClass(T::getStaticClassRep()) ? static_cast<T*>(object) : nullptr;
   return dynamic_cast<T*>(object);
}
} // namespace

// --- the tree -----------------------------------------------------------------------------------

void GuiControl::addObject(SimObject* object)
{
   GuiControl* control = classCast<GuiControl>(object);
   if (!control || control->getGroup() == this)
      return;
   // The canvas is the root of every tree of controls.
   if (classCast<GuiCanvas>(control))
   {
      Con::errorf("GuiControl::addObject - (%d) can't add the canvas (%d)", S32(getId()), S32(control->getId()));
      return;
   }
   if (control != this && control->containsControl(this))
   {
      Con::errorf("GuiControl::addObject - (%d) can't add its own ancestor (%d)", S32(getId()),
                  S32(control->getId()));
      return;
   }
   // Leaving its old parent puts the control to sleep, and waking it here
   // runs scripts: either may delete it or this control, or file it
   // elsewhere.
   SimObjectPtr<GuiControl> self = this;
   SimObjectPtr<GuiControl> child = control;
   Parent::addObject(control);
   if (!self || !child || child->getGroup() != this)
      return;
   if (mAwake)
      child->awaken(); // deletes a child whose onWake fails
   if (self && child)
      onChildAdded(child);
}

// While this control goes, the members its removal has already let go of
// (unregistered, not deleted) stay in the list: its destruction deletes
// them, and taken out (a script's onRemove popping the canvas's top dialog)
// they would belong to no one and never be freed.
void GuiControl::removeObject(SimObject* object)
{
   if (isRemoved() && object && object->isRemoved() && !object->isDeleted())
      return;
   GuiControl* control = classCast<GuiControl>(object);
   SimObjectPtr<GuiControl> self = this;
   SimObjectPtr<GuiControl> child = control;
   if (mAwake && control && control->getGroup() == this)
      control->sleep();
   if (!self || (control && !child))
      return; // deleted while the child went to sleep, and already gone
   Parent::removeObject(object);
}

GuiControl* GuiControl::getParent() const
{
   return classCast<GuiControl>(getGroup());
}

GuiCanvas* GuiControl::findCanvas() const
{
   const GuiControl* root = getParent();
   if (!root)
      return nullptr;
   while (const GuiControl* up = root->getParent())
      root = up;
   return classCast<GuiCanvas>(const_cast<GuiControl*>(root));
}

GuiControl* GuiControl::getChild(U32 index) const
{
   return index < size() ? static_cast<GuiControl*>(at(index)) : nullptr;
}

void GuiControl::toGlobalPoint(Point2I& out, const Point2I& local) const
{
   out = local;
   for (const GuiControl* control = this; control; control = control->getParent())
      out = out + control->getPosition();
}

void GuiControl::toLocalPoint(Point2I& out, const Point2I& global) const
{
   out = global;
   for (const GuiControl* control = this; control; control = control->getParent())
      out = out - control->getPosition();
}

Point2I GuiControl::localToGlobalCoord(const Point2I& local) const
{
   Point2I out;
   toGlobalPoint(out, local);
   return out;
}

Point2I GuiControl::globalToLocalCoord(const Point2I& global) const
{
   Point2I out;
   toLocalPoint(out, global);
   return out;
}

// --- waking and sleeping ---------------------------------------------------------------------

// Scripts run by the children's onWake may delete this control (or any
// other); the walk stops as soon as this control is gone.
void GuiControl::awaken()
{
   if (mAwake)
      return;
   SimObjectPtr<GuiControl> self = this;
   for (const Held& child : childSnapshot())
   {
      if (child && child->getGroup() == this && !child->isAwake())
         child->awaken();
      if (!self)
         return;
   }
   const bool woke = onWake();
   if (woke || !self || mAwake)
      return;
   Con::errorf("GuiControl::awaken: failed onWake for obj: %s", getName() ? getName() : "");
   deleteObject();
}

void GuiControl::sleep()
{
   if (!mAwake)
      return;
   SimObjectPtr<GuiControl> self = this;
   for (const Held& child : childSnapshot())
   {
      if (child && child->getGroup() == this && child->isAwake())
         child->sleep();
      if (!self)
         return;
   }
   onSleep();
}

// The profile of a control without one comes from its class name: the part
// before "Ctrl" (the whole name when there is none) followed by "Profile",
// so GuiButtonCtrl looks for GuiButtonProfile and GuiCanvas for
// GuiCanvasProfile; else "GuiDefaultProfile".
void GuiControl::resolveProfile()
{
   const char* className = getClassRep()->getClassName();
   const char* ctrl = std::strstr(className, "Ctrl");
   const size_t length = ctrl ? size_t(ctrl - className) : std::strlen(className);
   GuiControlProfile* profile = nullptr;
   if (length > 0)
   {
      char name[256];
      std::snprintf(name, sizeof(name), "%.*sProfile", int(length), className);
      Sim::findObject(name, profile);
   }
   if (!profile)
      Sim::findObject("GuiDefaultProfile", profile);
   mProfile = profile;
}

bool GuiControl::onWake()
{
   if (mAwake)
      return false;
   mLangTable = nullptr;
   if (!mProfile)
      resolveProfile();
   mAwake = true;
   GuiControl* parent = getParent();
   if (parent && !classCast<GuiCanvas>(parent))
      mLayer = parent->mLayer;
   if (!mFirstResponder)
      mFirstResponder = firstTabStop();
   // Taking the focus tells the old holder, whose script may delete this
   // control: then it is gone, not failed.
   SimObjectPtr<GuiControl> self = this;
   if (mProfile && mProfile->mTabable && mProfile->mCanKeyFocus)
      setFirstResponder();
   if (!self)
      return true;
   if (mProfile)
      mProfile->addUse();
   callScript("onWake");
   return true;
}

// The control is asleep before anything else hears of it (releasing the
// mouse tells the control under the cursor, then the script runs): a
// script that deletes the control or its parent puts it to sleep no second
// time, so the profile use is dropped once.
void GuiControl::onSleep()
{
   if (!mAwake)
      return;
   mAwake = false;
   if (mProfile)
      mProfile->dropUse();
   clearFirstResponder();
   SimObjectPtr<GuiControl> self = this;
   releaseMouse();
   if (self)
      callScript("onSleep");
}

void GuiControl::setProfile(GuiControlProfile* profile)
{
   if (profile == mProfile.getObject())
      return;
   if (mAwake)
   {
      if (mProfile)
         mProfile->dropUse();
      if (profile)
         profile->addUse();
   }
   mProfile = profile;
}

void GuiControl::onPreRender() {}
void GuiControl::onChildRemoved(GuiControl*) {}
void GuiControl::onChildAdded(GuiControl*) {}
void GuiControl::onChildResized(GuiControl*) {}

void GuiControl::preRender()
{
   const Held self(this);
   for (const Held& child : childSnapshot())
   {
      if (child && child->isAwake())
         child->preRender();
      if (!self)
         return;
   }
   if (mAwake)
      onPreRender();
}

// --- geometry ---------------------------------------------------------------------------------

void GuiControl::resize(const Point2I& newPosition, const Point2I& newExtent)
{
   const Point2I extent(std::max(newExtent.x, mMinExtent.x), std::max(newExtent.y, mMinExtent.y));
   if (extent == mBounds.extent)
   {
      mBounds.point = newPosition;
      return;
   }
   // The children's and the parent's handlers may run scripts that delete
   // this control.
   SimObjectPtr<GuiControl> self = this;
   invalidate();
   const Point2I oldExtent = mBounds.extent;
   for (const Held& child : childSnapshot())
   {
      if (child)
         child->onParentResized(oldExtent, extent);
      if (!self)
         return;
   }
   mBounds = RectI(newPosition, extent);
   if (GuiControl* parent = getParent())
      parent->onChildResized(this);
   if (self)
      invalidate();
}

void GuiControl::setPosition(const Point2I& position)
{
   resize(position, mBounds.extent);
}

void GuiControl::setExtent(const Point2I& extent)
{
   resize(mBounds.point, extent);
}

void GuiControl::setBounds(const RectI& bounds)
{
   resize(bounds.point, bounds.extent);
}

void GuiControl::setLeft(S32 x)
{
   resize(Point2I(x, mBounds.point.y), mBounds.extent);
}

void GuiControl::setTop(S32 y)
{
   resize(Point2I(mBounds.point.x, y), mBounds.extent);
}

void GuiControl::setWidth(S32 width)
{
   resize(mBounds.point, Point2I(width, mBounds.extent.y));
}

void GuiControl::setHeight(S32 height)
{
   resize(mBounds.point, Point2I(mBounds.extent.x, height));
}

namespace
{
// One axis of a sizing rule: the position and size along it after the
// parent's size went from oldParent to newParent.
void followParent(S32 rule, S32& position, S32& size, S32 oldParent, S32 newParent)
{
   switch (rule)
   {
   case GuiControl::SizeStretch:
      size += newParent - oldParent;
      break;
   case GuiControl::SizeFollow:
      position += newParent - oldParent;
      break;
   case GuiControl::SizeCenter:
      position = (newParent - size) >> 1; // rounds toward minus infinity
      break;
   case GuiControl::SizeRelative:
      if (oldParent != 0)
      {
         const S32 left = S32(S64(newParent) * position / oldParent);
         const S32 right = S32(S64(newParent) * (position + size) / oldParent);
         position = left;
         size = right - left;
      }
      break;
   default:
      break;
   }
}
} // namespace

void GuiControl::onParentResized(const Point2I& oldParentExtent, const Point2I& newParentExtent)
{
   Point2I position = mBounds.point, extent = mBounds.extent;
   followParent(mHorizSizing, position.x, extent.x, oldParentExtent.x, newParentExtent.x);
   followParent(mVertSizing, position.y, extent.y, oldParentExtent.y, newParentExtent.y);
   resize(position, extent);
}

void GuiControl::getScrollStep(S32& rowHeight, S32& columnWidth)
{
   rowHeight = 30;
   columnWidth = 30;
}

void GuiControl::getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEventInfo&)
{
   cursor = nullptr;
   showCursor = true;
}

void GuiControl::setVisible(bool visible)
{
   mVisible = visible;
   invalidate();
   for (const Held& child : childSnapshot())
      if (child)
         child->clearFirstResponder();
   if (GuiControl* parent = getParent())
      parent->onChildResized(this);
}

// --- drawing ----------------------------------------------------------------------------------

void GuiControl::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (device && mProfile && mProfile->mOpaque)
      device->drawRectFill(offset, offset + mBounds.extent - Point2I(1, 1), mProfile->mFillColor);
   if (device && mProfile && mProfile->mBorder)
      drawProfileBorder(RectI(offset, mBounds.extent), mProfile);
   drawChildren(offset, updateRect);
}

// onRender above draws the children plainly; a subclass may draw otherwise.
bool GuiControl::drawsChildrenPlainly() const
{
   return typeid(*this) == typeid(GuiControl);
}

bool GuiControl::placeChild(const GuiControl& child, const Point2I& offset, const RectI& updateRect,
                            Point2I& childOffset, RectI& clip)
{
   if (!child.isVisible())
      return false;
   childOffset = offset + child.getPosition();
   clip = RectI(childOffset, child.getExtent());
   return clip.intersect(updateRect);
}

// Children in child order, so later ones lie over earlier ones; each draws
// clipped to its rectangle's part of the update rectangle.
void GuiControl::drawChildren(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   for (const Held& child : childSnapshot())
   {
      Point2I childOffset;
      RectI clip;
      if (!child || !placeChild(*child, offset, updateRect, childOffset, clip))
         continue;
      device->setClipRect(clip);
      device->setRenderState(GFXRSCullMode, GFXCullNone);
      child->onRender(childOffset, clip);
   }
}

void GuiControl::drawAlignedText(const Point2I& offset, const Point2I& extent, const char* text)
{
   GFXDevice* device = GFXDevice::getActive();
   GFont* font = mProfile ? mProfile->mFont.getObject() : nullptr;
   if (!device || !font || !text)
      return;
   const S32 width = S32(font->getStrWidth(text));
   S32 x = 0;
   if (width <= extent.x && mProfile->mAlignment == GuiControlProfile::RightJustify)
      x = extent.x - width;
   else if (width <= extent.x && mProfile->mAlignment == GuiControlProfile::CenterJustify)
      x = (extent.x - width) / 2;
   const S32 height = S32(font->getHeight());
   const S32 y = height > extent.y ? -S32(U32(height - extent.y) / 2) : (extent.y - height) / 2;
   device->drawText(font, Point2I(offset.x + x, offset.y + y), text, mProfile->mFontColors,
                    GuiControlProfile::NumFontColors - 1);
}

void GuiControl::invalidate()
{
   invalidateRegion(Point2I(0, 0), mBounds.extent);
}

// One walk up the tree finds both the canvas at its root and the region's
// place on it (controls are invalidated many times a frame).
void GuiControl::invalidateRegion(const Point2I& offset, const Point2I& extent)
{
   Point2I global = offset + getPosition();
   GuiControl* root = nullptr;
   for (GuiControl* up = getParent(); up; up = up->getParent())
   {
      global = global + up->getPosition();
      root = up;
   }
   if (auto* canvas = classCast<GuiCanvas>(root))
      canvas->addDirtyRect(global.x, global.y, extent.x, extent.y);
}

bool GuiControl::wantsTooltip(const Point2I&, const char*)
{
   return mAwake && isSet(mTooltipProfile) && (isSet(mTooltipText) || isSet(mTooltipHeadline)) &&
          findCanvas();
}

// --- hit testing --------------------------------------------------------------------------------

bool GuiControl::pointInControl(const Point2I& point)
{
   const Point2I d = point - mBounds.point;
   return d.x >= 0 && d.y >= 0 && d.x < mBounds.extent.x && d.y < mBounds.extent.y;
}

// Top child first. Only a control whose profile is modal is ever hit: a hit
// on any other is transparent, and the search goes on below it and ends at
// this control.
GuiControl* GuiControl::findHitControl(const Point2I& point, S32 initialLayer)
{
   for (U32 i = size(); i-- > 0;)
   {
      GuiControl* child = getChild(i);
      if ((initialLayer >= 0 && child->mLayer > initialLayer) || !child->mVisible)
         continue;
      if (!child->pointInControl(point))
         continue;
      GuiControl* hit = child->findHitControl(point - child->getPosition(), -1);
      if (hit->mProfile && hit->mProfile->mModal)
         return hit;
   }
   return this;
}

// --- the bound variable and language tables -------------------------------------------------

void GuiControl::writeVariable(const char* value)
{
   if (isSet(mConsoleVariable))
      Con::setVariable(mConsoleVariable, value);
}

void GuiControl::writeIntVariable(S32 value)
{
   if (isSet(mConsoleVariable))
      Con::setIntVariable(mConsoleVariable, value);
}

void GuiControl::writeFloatVariable(F32 value)
{
   if (isSet(mConsoleVariable))
      Con::setFloatVariable(mConsoleVariable, value);
}

const char* GuiControl::readVariable() const
{
   return isSet(mConsoleVariable) ? Con::getVariable(mConsoleVariable) : nullptr;
}

F32 GuiControl::readFloatVariable() const
{
   return isSet(mConsoleVariable) ? Con::getFloatVariable(mConsoleVariable, 0.0f) : 0.0f;
}

// The first table up the chain: a cached one, or the one the first
// `langTableMod` names (cached on that control, even when it names none).
LangTable* GuiControl::findLangTable()
{
   for (GuiControl* control = this; control; control = control->getParent())
   {
      if (control->mLangTable)
         return control->mLangTable;
      if (isSet(control->mLangTableName))
      {
         control->mLangTable = LangTable::getModLangTable(control->mLangTableName);
         return control->mLangTable;
      }
   }
   return nullptr;
}

const char* GuiControl::lookupLangString(S32 id)
{
   LangTable* table = findLangTable();
   return table ? table->getString(id) : nullptr;
}
