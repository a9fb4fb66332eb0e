// The inspector rows with edit controls of their own, each bound to one
// console type when its class initialises: pop-up lists for enumerations,
// profiles and datablocks, a check box for booleans, and a text edit with a
// "..." button for file names and colours. The button calls a picker script
// ("getLoadFilename", "getColorI", "getColorF") that reads the current value
// from the row (readValue) and answers through the row's apply: no value is
// ever written into script text. Main thread only.
#pragma once

#include "gui/editor/guiInspector.h"

class GuiInspectorTypeEnum : public GuiInspectorField
{
public:
   typedef GuiInspectorField Parent;
   DECLARE_CONOBJECT(GuiInspectorTypeEnum);
   static void registerFields();

   GuiControl* makeEditor() override;
   void showValue(const char* text) override;
   void writeValue(const char* text) override;
   std::string readValue() override;
};

class GuiInspectorTypeGuiProfile : public GuiInspectorTypeEnum
{
public:
   typedef GuiInspectorTypeEnum Parent;
   DECLARE_CONOBJECT(GuiInspectorTypeGuiProfile);
   static void registerFields();
   GuiControl* makeEditor() override;
};

class GuiInspectorTypeCheckBox : public GuiInspectorField
{
public:
   typedef GuiInspectorField Parent;
   DECLARE_CONOBJECT(GuiInspectorTypeCheckBox);
   static void registerFields();
   GuiControl* makeEditor() override;
   void showValue(const char* text) override;
};

// A text edit with a "..." button at the right end of the row.
class GuiInspectorBrowseRow : public GuiInspectorField
{
public:
   typedef GuiInspectorField Parent;
   DECLARE_CONOBJECT(GuiInspectorBrowseRow);
   bool onAdd() override;
   GuiControl* makeEditor() override;
   GuiControl* getButton() const { return mBrowseButton; }

protected:
   void placeEditor() override;
   // The button's command; empty makes no button.
   virtual std::string buttonCommand() { return std::string(); }
   SimObjectPtr<GuiControl> mBrowseButton;
};

class GuiInspectorTypeFileName : public GuiInspectorBrowseRow
{
public:
   typedef GuiInspectorBrowseRow Parent;
   DECLARE_CONOBJECT(GuiInspectorTypeFileName);
   static void registerFields();

protected:
   std::string buttonCommand() override;
};

class GuiInspectorTypeColor : public GuiInspectorBrowseRow
{
public:
   typedef GuiInspectorBrowseRow Parent;
   DECLARE_CONOBJECT(GuiInspectorTypeColor);
   StringTableEntry getPickerName() const { return mColorFunction; }

protected:
   std::string buttonCommand() override;
   StringTableEntry mColorFunction = StringTable::insert("");
};

class GuiInspectorTypeColorI : public GuiInspectorTypeColor
{
public:
   typedef GuiInspectorTypeColor Parent;
   DECLARE_CONOBJECT(GuiInspectorTypeColorI);
   GuiInspectorTypeColorI();
   static void registerFields();
};

class GuiInspectorTypeColorF : public GuiInspectorTypeColor
{
public:
   typedef GuiInspectorTypeColor Parent;
   DECLARE_CONOBJECT(GuiInspectorTypeColorF);
   GuiInspectorTypeColorF();
   static void registerFields();
};

// Offers the datablocks of one class and its subclasses, sorted by name.
class GuiInspectorDatablockField : public GuiInspectorField
{
public:
   typedef GuiInspectorField Parent;
   DECLARE_CONOBJECT(GuiInspectorDatablockField);
   explicit GuiInspectorDatablockField(const char* className = nullptr);

   void setClassName(const char* className);
   AbstractClassRep* getDatablockClass() const { return mDesiredClass; }
   GuiControl* makeEditor() override;
   // Keeps the plain row's reading and writing (with the element index).
   void showValue(const char* text) override;

private:
   AbstractClassRep* mDesiredClass = nullptr;
};
