// GuiInspector: lists the fields of one object (the target) as editable
// rows, one collapsible group per field group of the target's class, a group
// "General" for the fields outside any group (left out when it has none) and
// a group "Dynamic Fields" for the fields the object got at run time. Each
// row (GuiInspectorField) has a caption and an edit control chosen by the
// field's console type (the rows of guiInspectorTypes.h); confirming an edit
// calls the row's script method apply, which writes the field from C++.
//
// The scripts the edit controls run name objects by id only, plus field
// names that pass SimObject::isScriptIdentifier: a value or a field name is
// never composed into script text. Every target pointer is a SimObjectPtr,
// so deleting the target (from any script) clears it everywhere.
// Main thread only.
#pragma once

#include "gui/containers/guiStackCtrl.h"
#include "gui/core/guiTickCtrl.h"

#include <string>
#include <vector>

struct FieldDescriptor;
class GuiInspectorGroup;
class GuiInspectorField;

class GuiInspector : public GuiStackControl
{
public:
   typedef GuiStackControl Parent;
   DECLARE_CONOBJECT(GuiInspector);
   GuiInspector();

   // Shows the object; the same object again refreshes the rows in place.
   void inspect(SimObject* object);
   void uninspect();
   SimObject* getTarget() const { return mTarget; }
   // The groups still alive, in creation order.
   std::vector<GuiInspectorGroup*> getGroups() const;
   // Sets a persistent field of an object from C++ (before or after it is
   // registered).
   static void setControlField(SimObject* object, const char* field, const char* value);
   // Registers a new object (under the name when one is given). Null when
   // that fails (the object is deleted then) or when a script it ran
   // deleted it. Scripts may delete anything else as well: callers check
   // what they hold afterwards.
   static SimObject* registerNew(SimObject* object, const char* name = nullptr);
   void onParentResized(const Point2I& oldParentExtent, const Point2I& newParentExtent) override;
   void onRemove() override;

private:
   void clearGroups();
   bool addGroup(GuiInspectorGroup* group, const char* caption);

   SimObjectPtr<SimObject> mTarget;
   std::vector<SimObjectPtr<GuiInspectorGroup>> mGroups; // children, in creation order
};

class GuiInspectorGroup : public GuiTickCtrl
{
public:
   typedef GuiTickCtrl Parent;
   DECLARE_CONOBJECT(GuiInspectorGroup);
   GuiInspectorGroup(SimObject* target = nullptr, const char* caption = "",
                     GuiInspector* inspector = nullptr);
   static void registerFields();

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseDown(const GuiEventInfo& event) override;
   void resize(const Point2I& newPosition, const Point2I& newExtent) override;
   void tick() override;

   virtual S32 openHeight();
   // A row for fields of that console type, registered by nobody yet; null
   // when the type has no editor of its own.
   virtual GuiInspectorField* editorForType(S32 typeId);
   virtual GuiInspectorField* findFieldByName(const char* name);
   virtual bool buildFields();

   // Starts the height animation towards height (nothing when already there).
   void animateTo(S32 height);
   StringTableEntry getCaption() const { return mCaption; }
   bool isExpanded() const { return mExpanded; }
   bool isAnimating() const { return mAnimating; }
   GuiInspector* getInspector() const { return mInspector; }
   GuiStackControl* getStack() const { return mStack; }
   // The rows still alive, in creation order.
   std::vector<GuiInspectorField*> getFields() const;

   static constexpr S32 DefaultIndent = 18;
   static constexpr S32 DefaultCaptionHeight = 18;

protected:
   // Registers the row, appends it and puts it on the stack; false (and the
   // row deleted) when it cannot be added.
   bool adoptRow(GuiInspectorField* row);
   void clearRows();
   void drawGroupFrame(const Point2I& offset);
   S32 captionPad() const;

   StringTableEntry mCaption;
   S32 mIndent = DefaultIndent;
   S32 mCaptionHeight = DefaultCaptionHeight;
   bool mExpanded = true;
   bool mAnimating = false;
   bool mCollapsing = true;
   S32 mAnimateDestHeight = DefaultCaptionHeight;
   S32 mAnimateStep = 1;
   SimObjectPtr<SimObject> mTarget;
   SimObjectPtr<GuiInspector> mInspector;
   std::vector<SimObjectPtr<GuiInspectorField>> mFields;
   SimObjectPtr<GuiStackControl> mStack; // a child, deleted with the group

private:
   bool takeField(const FieldDescriptor& field, const char* index, const char* rowName);
};

// The dynamic fields of the target, one GuiInspectorDynamicField each; its
// "Add Field" column on the left adds "NewDynamicField".
class GuiInspectorDynamicGroup : public GuiInspectorGroup
{
public:
   typedef GuiInspectorGroup Parent;
   DECLARE_CONOBJECT(GuiInspectorDynamicGroup);
   using GuiInspectorGroup::GuiInspectorGroup;

   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseDown(const GuiEventInfo& event) override;
   S32 openHeight() override;
   bool buildFields() override;

   // The dictionary entry of that name (any case), or null.
   virtual SimFieldDictionary::Entry* findDynamicEntry(const char* name);
   virtual class GuiInspectorDynamicField* findDynamicFieldByName(const char* name);
   void addDynamicField();

   static constexpr S32 AddFieldRoom = 60;
   static constexpr S32 AddFieldTop = 4;
};

class GuiInspectorField : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiInspectorField);
   GuiInspectorField();

   bool onAdd() override;
   void resize(const Point2I& newPosition, const Point2I& newExtent) override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   virtual void bindTarget(SimObject* target);
   virtual void bindGroup(GuiInspectorGroup* group);
   virtual void bindField(const FieldDescriptor* field, const char* arrayIndex);
   virtual GuiControl* makeEditor();
   virtual void showValue(const char* text);
   virtual std::string qualifiedName();
   virtual void writeValue(const char* text);
   virtual std::string readValue();

   GuiControl* getEditor() const { return mEdit; }
   const FieldDescriptor* getField() const { return mField; }
   SimObject* getTarget() const { return mTarget; }
   GuiInspectorGroup* getGroup() const { return mGroup; }
   StringTableEntry getCaption() const { return mCaption; }
   // The width of the caption column for a row of that width.
   static S32 captionWidth(S32 width) { return S32(width * 35 / 100); }
   // A new datablock row offering datablocks of that class (guiInspectorTypes.cpp).
   static GuiInspectorField* makeDatablockRow(const char* className);

protected:
   // Gives a new control the "profile", names it "IE_<class>_<target id>_Field"
   // and registers it; null (and the control deleted) when that fails.
   GuiControl* registerEditor(GuiControl* control, const char* profile);
   // Sets a field of a control before it is registered.
   static void setControlField(SimObject* control, const char* field, const std::string& value);
   // "<row id>.apply(<edit id>.getText());", the confirm script of text edits.
   std::string applyTextCommand(const GuiControl* edit) const;
   void drawFrames(const Point2I& offset);
   // The pop-up rows' edit control (guiInspectorTypes.cpp): a registered
   // GuiPopUpMenuCtrl of "InspectorTypeEnumProfile" showing readValue, or null.
   class GuiPopUpMenuCtrl* makePopUp();
   // "<target>.<field> = <pop-up>.getText();<inspector>.inspect(<target>);",
   // written through apply when the field's name is no identifier.
   std::string assignAndRefreshCommand(const GuiControl* popUp);
   std::string refreshCommand() const;
   virtual void placeEditor();
   S32 inspectorId() const;

   StringTableEntry mCaption = nullptr;
   SimObjectPtr<GuiInspectorGroup> mGroup;
   SimObjectPtr<SimObject> mTarget;
   const FieldDescriptor* mField = nullptr;
   StringTableEntry mFieldArrayIndex = nullptr;
   SimObjectPtr<GuiControl> mEdit;
};

// A row of one dynamic field: a rename edit over the caption, a delete
// button and the value edit. Renaming accepts identifiers only.
class GuiInspectorDynamicField : public GuiInspectorField
{
public:
   typedef GuiInspectorField Parent;
   DECLARE_CONOBJECT(GuiInspectorDynamicField);
   GuiInspectorDynamicField(GuiInspectorGroup* group = nullptr, SimObject* target = nullptr,
                            const char* fieldName = nullptr);

   bool onAdd() override;
   void resize(const Point2I& newPosition, const Point2I& newExtent) override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   std::string qualifiedName() override;
   void writeValue(const char* text) override;
   std::string readValue() override;

   bool renameField(const char* newName);
   // Removes the field from the target (an empty value removes it).
   void deleteField();
   GuiControl* getRenameEditor() const { return mRenameEdit; }

private:
   void makeRenameEditor();
   void placeRenameEditor();

   StringTableEntry mDynamicName = nullptr; // the entry shown
   SimObjectPtr<GuiControl> mRenameEdit;
   SimObjectPtr<GuiControl> mDeleteButton;
};
