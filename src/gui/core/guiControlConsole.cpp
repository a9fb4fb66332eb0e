// GuiControl's class registration, fields and script methods. Results that
// are texts are formatted into 64-byte return buffers.
#include "gui/core/guiControl.h"

#include "console/consoleTypes.h"
#include "console/sim.h"
#include "math/mathTypes.h"
#include "platform/platformString.h"

#include <cstdio>

IMPLEMENT_CONOBJECT(GuiControl);

namespace
{
// Both axes share one set of sizing values but spell them differently: SizeFollow is "left" here
// and "top" in the vertical table. The count in the table below must match the number of rows
// here.
const EnumTable::Enums kHorizSizingEnums[] = {
   {GuiControl::SizeKeep, "right"},     {GuiControl::SizeStretch, "width"},
   {GuiControl::SizeFollow, "left"},    {GuiControl::SizeCenter, "center"},
   {GuiControl::SizeRelative, "relative"},
};
const EnumTable kHorizSizingTable = {5, kHorizSizingEnums};

const EnumTable::Enums kVertSizingEnums[] = {
   {GuiControl::SizeKeep, "bottom"},    {GuiControl::SizeStretch, "height"},
   {GuiControl::SizeFollow, "top"},     {GuiControl::SizeCenter, "center"},
   {GuiControl::SizeRelative, "relative"},
};
const EnumTable kVertSizingTable = {5, kVertSizingEnums};

// Two 32-bit numbers take at most 11 characters each, so "x y" with its terminator needs 24 bytes
// and fits.
constexpr U32 ResultSize = 64;

// The text lives in a console return buffer, so the caller does not own it and must not free it.
const char* pointText(const Point2I& point)
{
   char* text = Con::getReturnBuffer(ResultSize);
   std::snprintf(text, ResultSize, "%d %d", point.x, point.y);
   return text;
}

// "x y" read with "%d %d"; what the text does not give stays 0.
Point2I pointOf(const char* text)
{
   // Parsing stops at the first character that does not fit: "5,7" gives (5, 0), because the comma
   // ends the match before y is read.
   S32 x = 0, y = 0;
   std::sscanf(text, "%d %d", &x, &y);
   return Point2I(x, y);
}

// Integer division drops the remainder, so an extent of (101, 40) gives (50, 20). getCenter and
// setCenter both use this half, which makes a centre that was set read back unchanged even for odd
// sizes.
Point2I halfOf(const Point2I& extent)
{
   return Point2I(extent.x / 2, extent.y / 2);
}
} // namespace

void GuiControl::registerFields()
{
   // Each field is bound to a member by its offset, so assigning it from script writes the member
   // through the field's type and not through setters such as setVisible or resize.
   Parent::registerFields();
   addGroup("Parent");
   addField("class", TypeString, Offset(mClassName, GuiControl), "Script Class of object.");
   addField("superclass", TypeString, Offset(mSuperClassName, GuiControl),
            "Script SuperClass of object.");
   // The setter of TypeGuiProfile casts the member to GuiProfileRef and takes a use of the
   // profile, so this type and the type of mProfile have to change together.
   addField("Profile", TypeGuiProfile, Offset(mProfile, GuiControl));
   // The table is passed by address, which is why it is a constant at file scope and not a local
   // of this method.
   addField("HorizSizing", TypeEnum, Offset(mHorizSizing, GuiControl), 1, &kHorizSizingTable);
   addField("VertSizing", TypeEnum, Offset(mVertSizing, GuiControl), 1, &kVertSizingTable);
   // Position and Extent are the two halves of the one rectangle mBounds.
   addField("Position", TypePoint2I, Offset(mBounds.point, GuiControl));
   addField("Extent", TypePoint2I, Offset(mBounds.extent, GuiControl));
   addField("MinExtent", TypePoint2I, Offset(mMinExtent, GuiControl));
   addField("canSave", TypeBool, Offset(mCanSave, GuiControl));
   addField("Visible", TypeBool, Offset(mVisible, GuiControl));
   addDeprecatedField("Modal"); // the profile carries modality
   addDeprecatedField("SetFirstResponder");
   addField("Variable", TypeString, Offset(mConsoleVariable, GuiControl));
   addField("Command", TypeString, Offset(mConsoleCommand, GuiControl));
   addField("AltCommand", TypeString, Offset(mAltConsoleCommand, GuiControl));
   addField("Accelerator", TypeString, Offset(mAcceleratorKey, GuiControl));
   endGroup("Parent");
   addGroup("ToolTip");
   // Unlike Profile, this holds only the text of a name, so setting it takes no use of any
   // profile.
   addField("TooltipProfile", TypeString, Offset(mTooltipProfile, GuiControl));
   addField("TooltipHeadline", TypeString, Offset(mTooltipHeadline, GuiControl));
   addField("TooltipImage", TypeString, Offset(mTooltipImage, GuiControl));
   addField("TooltipText", TypeString, Offset(mTooltipText, GuiControl));
   addField("hovertime", TypeS32, Offset(mTipHoverTime, GuiControl));
   endGroup("ToolTip");
   addGroup("I18N");
   addField("langTableMod", TypeString, Offset(mLangTableName, GuiControl));
   endGroup("I18N");
}

// --- the tree and state ------------------------------------------------------------------------

ConsoleMethod(GuiControl, setCanSave, void, 3, 3, "(bool canSave)")
{
   // Script arguments start at argv[2], after the method name and the object. The two counts in
   // each ConsoleMethod include those two, so 3, 3 means exactly one argument.
   object->setCanSave(strToBool(argv[2]));
}

ConsoleMethod(GuiControl, pointInControl, bool, 4, 4, "(x, y) in the parent's coordinates")
{
   return object->pointInControl(Point2I(strToInt(argv[2]), strToInt(argv[3])));
}

ConsoleMethod(GuiControl, addGuiControl, void, 3, 3, "(control)")
{
   GuiControl* control = nullptr;
   // A text that finds no control leaves the tree as it is, without a message.
   if (Sim::findObject(argv[2], control))
      object->addObject(control);
}

ConsoleMethod(GuiControl, reorderChild, void, 4, 4, "(child id, target id)")
{
   // Both arguments are converted to numeric ids first, so object names do not work here as they
   // do in addGuiControl. A missing object or one of another class becomes null and the call does
   // nothing.
   auto* child = dynamic_cast<GuiControl*>(Sim::findObject(U32(strToInt(argv[2]))));
   auto* target = dynamic_cast<GuiControl*>(Sim::findObject(U32(strToInt(argv[3]))));
   if (child && target)
      object->reorderChild(child, target);
}

ConsoleMethod(GuiControl, getParent, S32, 2, 2, "()")
{
   GuiControl* parent = object->getParent();
   // Script receives the id, and 0 stands for a control without a parent.
   return parent ? S32(parent->getId()) : 0;
}

ConsoleMethod(GuiControl, setValue, void, 3, 3, "(value)")
{
   object->setScriptValue(argv[2]);
}

ConsoleMethod(GuiControl, getValue, const char*, 2, 2, "()")
{
   const char* value = object->getScriptValue();
   // GuiControl's own getScriptValue returns null; script gets an empty text in its place.
   return value ? value : "";
}

ConsoleMethod(GuiControl, setActive, void, 3, 3, "(bool active)")
{
   object->setActive(strToBool(argv[2]));
}

ConsoleMethod(GuiControl, isActive, bool, 2, 2, "()")
{
   return object->isActive();
}

ConsoleMethod(GuiControl, setVisible, void, 3, 3, "(bool visible)")
{
   object->setVisible(strToBool(argv[2]));
}

ConsoleMethod(GuiControl, makeFirstResponder, void, 3, 3, "(bool isFirst)")
{
   // False clears the focus only along the ancestors that name this control, so it does not take
   // the focus from another one.
   object->makeFirstResponder(strToBool(argv[2]));
}

ConsoleMethod(GuiControl, isVisible, bool, 2, 2, "()")
{
   return object->isVisible();
}

ConsoleMethod(GuiControl, isAwake, bool, 2, 2, "()")
{
   return object->isAwake();
}

ConsoleMethod(GuiControl, cursorInControl, bool, 2, 2, "()")
{
   return object->cursorInControl();
}

ConsoleMethod(GuiControl, setProfile, void, 3, 3, "(profile)")
{
   GuiControlProfile* profile = nullptr;
   // An unknown name keeps the current profile, whereas assigning the Profile field falls back to
   // "GuiDefaultProfile".
   if (Sim::findObject(argv[2], profile))
      object->setProfile(profile);
}

ConsoleMethod(GuiControl, setFirstResponder, void, 2, 2, "()")
{
   object->setFirstResponder();
}

// --- geometry -----------------------------------------------------------------------------------

ConsoleMethod(GuiControl, resize, void, 6, 6, "(x, y, width, height)")
{
   object->resize(Point2I(strToInt(argv[2]), strToInt(argv[3])),
                  Point2I(strToInt(argv[4]), strToInt(argv[5])));
}

ConsoleMethod(GuiControl, resize2, void, 4, 4, "(\"x y\", \"width height\")")
{
   object->resize(pointOf(argv[2]), pointOf(argv[3]));
}

ConsoleMethod(GuiControl, getPosition, const char*, 2, 2, "()")
{
   return pointText(object->getPosition());
}

ConsoleMethod(GuiControl, getCenter, const char*, 2, 2, "()")
{
   // The result is in the parent's coordinates: position (10, 20) with extent (101, 40) gives "60
   // 40".
   return pointText(object->getPosition() + halfOf(object->getExtent()));
}

ConsoleMethod(GuiControl, setCenter, void, 4, 4, "(x, y)")
{
   const Point2I center(strToInt(argv[2]), strToInt(argv[3]));
   // For centre (200, 100) and extent (101, 20) the half is (50, 10), so the control moves to
   // (150, 90). This goes through the control's setPosition, not storePosition.
   object->setPosition(center - halfOf(object->getExtent()));
}

ConsoleMethod(GuiControl, getGlobalCenter, const char*, 2, 2, "()")
{
   // Half the extent is already a point in the control's own coordinates, so the position must not
   // be added before converting.
   return pointText(object->localToGlobalCoord(halfOf(object->getExtent())));
}

ConsoleMethod(GuiControl, getGlobalPosition, const char*, 2, 2, "()")
{
   return pointText(object->localToGlobalCoord(Point2I(0, 0)));
}

// The two position setters store the position only: no resize, no redraw
// request, no notification.
ConsoleMethod(GuiControl, setPositionGlobal, void, 4, 4, "(x, y)")
{
   const Point2I global(strToInt(argv[2]), strToInt(argv[3]));
   const Point2I origin = object->localToGlobalCoord(Point2I(0, 0));
   // Shifts the parent-relative position by the distance still to go on screen. With position (10,
   // 10), origin (110, 60) and target (200, 100), the new position is (100, 50).
   object->storePosition(object->getPosition() + global - origin);
}

ConsoleMethod(GuiControl, setPosition, void, 4, 4, "(x, y)")
{
   object->storePosition(Point2I(strToInt(argv[2]), strToInt(argv[3])));
}

ConsoleMethod(GuiControl, getExtent, const char*, 2, 2, "()")
{
   return pointText(object->getExtent());
}

ConsoleMethod(GuiControl, setExtent, void, 4, 4, "(width, height)")
{
   // Goes through the control's setExtent, while the Extent field is bound straight to the member.
   object->setExtent(Point2I(strToInt(argv[2]), strToInt(argv[3])));
}

ConsoleMethod(GuiControl, getMinExtent, const char*, 2, 2, "()")
{
   return pointText(object->getMinExtent());
}
