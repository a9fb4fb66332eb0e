#include "stormgild/gui/combat/guiCombat.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "platform/platformString.h"
#include "stormgild/gui/combat/guiActionField.h"
#include "stormgild/gui/combat/guiAbilityExtender.h"
#include "stormgild/gui/combat/guiBuffCtrl.h"
#include "stormgild/gui/combat/guiBuildingField.h"
#include "stormgild/gui/combat/guiEquipmentField.h"
#include "stormgild/gui/combat/guiSquadField.h"
#include "stormgild/gui/combat/guiSquadStats.h"
#include "stormgild/gui/kit/kitChildren.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiCombat);

namespace
{
const char* const kMainPanelImages = "vexa/client/gui/combat/images/";

GuiBitmapCtrl* makeBackground(const char* name, const Point2I& position, const Point2I& extent)
{
   auto* background = new GuiBitmapCtrl;
   background->setBitmap((std::string(kMainPanelImages) + name).c_str());
   background->setPosition(position);
   background->setExtent(extent);
   return background;
}

template <class T> T* placed(T* control, const Point2I& position, const Point2I& extent)
{
   control->setPosition(position);
   control->setExtent(extent);
   return control;
}

void setShown(GuiControl* control, bool visible)
{
   if (control)
      control->setVisible(visible);
}
} // namespace

bool findMainPanel(GuiCombat*& panel)
{
   panel = dynamic_cast<GuiCombat*>(Sim::findObject(GuiCombat::ObjectName));
   return panel != nullptr;
}

bool GuiCombat::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiCombat> self = this;
   mSquadsBackground = adoptChild(this, makeBackground("main_panel_squads", Point2I(0, 0), getExtent()));
   if (!self)
      return true;
   auto* buildings = makeBackground("main_panel_buildings", Point2I(0, 0), getExtent());
   buildings->setVisible(false);
   mBuildingsBackground = adoptChild(this, buildings);
   if (!self)
      return true;
   auto* stats = placed(new GuiSquadStats, Point2I(279, 76), Point2I(200, 67));
   stats->setStaticField("profile", "gui_profile_default");
   mSquadStats = adoptChild(this, stats);
   if (!self)
      return true;
   auto* buildingStats = placed(new GuiBuildingStats, Point2I(279, 76), Point2I(200, 67));
   buildingStats->setStaticField("profile", "gui_profile_default");
   mBuildingStats = adoptChild(this, buildingStats);
   if (!self)
      return true;
   auto* field = placed(new GuiActionField, Point2I(548, 22), Point2I(247, 124));
   field->layoutCells(Point2I(1, 1));
   mActionField = adoptChild(this, field);
   if (!self)
      return true;
   auto* equipment = placed(new GuiEquipmentField, Point2I(147, 65), Point2I(200, 100));
   equipment->setStaticField("profile", "gui_profile_default");
   equipment->resetSlots();
   mEquipmentField = adoptChild(this, equipment);
   if (!self)
      return true;
   auto* buffs = placed(new GuiBuffCtrl, Point2I(398, 73), Point2I(139, 66));
   buffs->setStaticField("profile", "gui_profile_scroll_slim");
   buffs->setStaticField("hScrollBar", "alwaysOn");
   buffs->setStaticField("vScrollBar", "alwaysOff");
   mBuffCtrl = adoptChild(this, buffs);
   if (!self)
      return true;
   auto* processQueue = placed(new GuiProcessQueue, Point2I(350, 11), Point2I(180, 40));
   processQueue->setStaticField("profile", "gui_profile_default");
   mProcessQueue = adoptChild(this, processQueue);
   if (!self)
      return true;
   mEmptyBackground = adoptChild(this, makeBackground("main_panel_empty", Point2I(139, 64), Point2I(400, 82)));
   if (!self)
      return true;
   setGuiMode(0);
   if (self)
      setEmptyPanelVisible(true);
   return true;
}

void GuiCombat::onRemove()
{
   deleteParts(mSquadsBackground, mBuildingsBackground, mEmptyBackground, mActionField, mEquipmentField,
               mSquadStats, mBuildingStats, mBuffCtrl, mProcessQueue);
   Parent::onRemove();
}

void GuiCombat::onMouseLeaveArea(const GuiEventInfo& event)
{
   SimObjectPtr<GuiCombat> self = this;
   Parent::onMouseLeaveArea(event);
   if (!self)
      return;
   GuiSquadField* squads = nullptr;
   if (findSquadField(squads))
      setShown(squads->getAbilityExtender(), false);
}

void GuiCombat::setGuiMode(S32 mode)
{
   SimObjectPtr<GuiCombat> self = this;
   setShown(mSquadsBackground, false);
   setShown(mBuildingsBackground, false);
   const bool squads = mode == 0;
   if (mode == 0 || mode == 1)
   {
      setShown(squads ? mSquadsBackground : mBuildingsBackground, true);
      if (GuiActionField* field = mActionField)
         field->setSquadMode(squads);
      if (!self)
         return;
      setShown(mEquipmentField, squads);
      setShown(mSquadStats, squads);
      setShown(mBuffCtrl, squads);
      setShown(mBuildingStats, !squads);
      setShown(mProcessQueue, !squads);
      if (auto* building = dynamic_cast<GuiBuildingField*>(Sim::findObject(GuiBuildingField::ObjectName)))
         building->setTicking(!squads);
      setShown(dynamic_cast<GuiControl*>(Sim::findObject(GuiBuildingField::ObjectName)), !squads);
      setShown(dynamic_cast<GuiControl*>(Sim::findObject(GuiSquadField::ObjectName)), squads);
      setShown(dynamic_cast<GuiControl*>(Sim::findObject("GUI_C_BuildingField_overlay")), !squads);
      if (!squads)
         setEmptyPanelVisible(false);
   }
   GuiSquadField* squadField = nullptr;
   GuiActionField* field = mActionField;
   if (field && findSquadField(squadField) && squadField->getButtonCount() == 0)
   {
      field->showMoveButton(false);
      field->showAttackMoveButton(false);
      field->showHoldPositionButton(false);
   }
}

void GuiCombat::setEmptyPanelVisible(bool visible) { setShown(mEmptyBackground, visible); }

S32 GuiCombat::countFreeTopRowSlots() const
{
   GuiEquipmentField* equipment = mEquipmentField;
   return equipment ? S32(equipment->countFreeTopRowSlots()) : 0;
}

S32 GuiCombat::countFreeBottomRowSlots() const
{
   GuiEquipmentField* equipment = mEquipmentField;
   return equipment ? S32(equipment->countFreeBottomRowSlots()) : 0;
}

void GuiCombat::addTopRowEquipment(const std::string& bitmap, const std::string& tooltip)
{
   addEquipment(true, bitmap, tooltip);
}

void GuiCombat::addBottomRowEquipment(const std::string& bitmap, const std::string& tooltip)
{
   addEquipment(false, bitmap, tooltip);
}

void GuiCombat::addEquipment(bool topRow, const std::string& bitmap, const std::string& tooltip)
{
   GuiEquipmentField* equipment = mEquipmentField;
   if (!equipment)
      return;
   auto* icon = new GuiBitmapWithTooltip;
   icon->setBitmap(bitmap.c_str());
   icon->setExtent(Point2I(25, 25));
   if (topRow)
      equipment->addToTopRow(icon, tooltip);
   else
      equipment->addToBottomRow(icon, tooltip);
}

// Kept for the battle scripts that still call it; the field is the panel's own.
ConsoleMethod(GuiCombat, setActionField, void, 5, 5, "") {}

ConsoleMethod(GuiCombat, emptyAllEquipmentFields, void, 2, 2, "")
{
   if (GuiEquipmentField* equipment = object->getEquipmentField())
      equipment->clearSlots();
}

ConsoleMethod(GuiCombat, setGuiMode, void, 3, 3, "(mode)")
{
   object->setGuiMode(strToInt(argv[2]));
}
} // namespace Thaumarchs
