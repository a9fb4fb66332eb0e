/*
 * Builds the combat main panel and switches it between its squad look and its building look. onAdd
 * creates the children in a fixed order, which also decides what is drawn on top, and ends in
 * squad mode with the empty picture showing. setGuiMode then shows, hides, starts and stops the
 * parts. It reaches the panel's own parts through SimObjectPtr members, but looks up the squad and
 * building fields by name because they are separate objects. The build methods return false once
 * the panel has been deleted, which stops onAdd from touching it further.
 */
#include "stormgild/gui/combat/guiCombat.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "platform/iTickable.h"
#include "platform/platformString.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/battleview/guiMapHud.h"
#include "stormgild/gui/combat/guiActionField.h"
#include "stormgild/gui/combat/guiAbilityExtender.h"
#include "stormgild/gui/combat/guiBuffCtrl.h"
#include "stormgild/gui/combat/guiBuildingField.h"
#include "stormgild/gui/combat/guiEquipmentField.h"
#include "stormgild/gui/combat/guiSquadField.h"
#include "stormgild/gui/combat/guiSquadStats.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiCombat);

namespace
{
const char* const kMainPanelImages = "vexa/client/gui/combat/images/";

GuiBitmapCtrl* makeBackground(const char* name, const Point2I& position, const Point2I& extent)
{
   // The bitmap control is returned unregistered; the caller passes it to adoptChild.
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
   // Null is accepted, so callers can pass an empty SimObjectPtr or the result of a failed cast or
   // lookup directly.
   if (control)
      control->setVisible(visible);
}

// Shows or hides a panel and switches its periodic update with it.
void setShownTicking(GuiControl* control, bool on)
{
   setShown(control, on);
   // The cast goes across from GuiControl to the ticking interface. A control without that
   // interface is just shown or hidden, and a null control fails the cast too.
   if (auto* tickable = dynamic_cast<ITickable*>(control))
      tickable->setTicking(on);
}

// One of the four small menu buttons at the panel's top left.
struct MenuButtonLook
{
   const char* bitmap;
   S32 x;
   S32 width;
   // This is a phrase key, which screenPhrase turns into the tooltip text.
   const char* tooltip;
   // The name may be null. It also decides whether makeMenuButton makes the button "Pressable":
   // true with a name, false without.
   const char* name;
};
constexpr MenuButtonLook kOptionsLook{"vexa/client/gui/combat/images/small_button_menu", 31, 32, "match_tooltip_options", nullptr};
constexpr MenuButtonLook kRetreatLook{"vexa/client/gui/combat/images/small_button_retreat", 65, 32, "match_tooltip_retreat", nullptr};
constexpr MenuButtonLook kObjectivesLook{"vexa/client/gui/combat/images/small_button_objectives", 99, 32, "match_tooltip_objectives",
                                         "GUI_C_ObjectivesButton"};
constexpr MenuButtonLook kHelpLook{"vexa/client/gui/combat/images/small_button_help", 11, 18, "lobby_tooltip_help", "GUI_C_HelpButton"};
constexpr S32 kMenuButtonY = 4;
// The side tiles: the inner one of each side, then the plain ones.
const char* const kExtendRight = "vexa/client/gui/combat/images/main_panel_extend_right";
const char* const kExtendLeft = "vexa/client/gui/combat/images/main_panel_extend_left";
const char* const kExtend = "vexa/client/gui/combat/images/main_panel_extend";
constexpr S32 kMenuButtonHeight = 14;

template <class T> T* makeMenuButton(GuiCombat* panel, const MenuButtonLook& look)
{
   auto* button = placed(new T, Point2I(look.x, kMenuButtonY), Point2I(look.width, kMenuButtonHeight));
   T* made = buildScreenChild(panel, button, look.name,
                              {{"bitmap", look.bitmap}, {"Pressable", look.name ? "true" : "false"}});
   if (made)
      made->setTooltip(screenPhrase(look.tooltip));
   return made;
}
} // namespace

S32 GuiCombat::extensionTilesPerSide(S32 screenWidth, S32 panelWidth)
{
   // The integer division drops the remainder: a 1920 pixel screen and an 800 pixel panel give
   // 1120 / 600 + 1 = 2 tiles per side. Equal widths still give 1.
   return (screenWidth - panelWidth) / 600 + 1;
}

bool findMainPanel(GuiCombat*& panel)
{
   // The caller's pointer is overwritten in either case: it is null when the object is missing or
   // of another class, so an earlier value does not survive a failed lookup.
   panel = dynamic_cast<GuiCombat*>(Sim::findObject(GuiCombat::ObjectName));
   return panel != nullptr;
}

bool GuiCombat::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<GuiCombat> self = this;
   // The second step runs only if the first left the panel alive. The result is true even when it
   // did not, because the parent's onAdd had succeeded.
   if (!buildStatsAndFields() || !buildCounters())
      return true;
   buildExtensions();
   if (!self)
      return true;
   // This is added after the statistics, equipment and counters, so while visible it is drawn over
   // them.
   mEmptyBackground = adoptChild(this, makeBackground("main_panel_empty", Point2I(139, 64), Point2I(400, 82)));
   if (!self || !buildMenuButtons())
      return true;
   // Squad mode does not change the empty picture, so it is switched on separately afterwards.
   setGuiMode(0);
   if (self)
      setEmptyPanelVisible(true);
   return true;
}

bool GuiCombat::buildStatsAndFields()
{
   SimObjectPtr<GuiCombat> self = this;
   mSquadsBackground = adoptChild(this, makeBackground("main_panel_squads", Point2I(0, 0), getExtent()));
   if (!self)
      return false;
   // The two backgrounds share the same rectangle, so this one starts hidden; setGuiMode shows one
   // of them at a time.
   auto* buildings = makeBackground("main_panel_buildings", Point2I(0, 0), getExtent());
   buildings->setVisible(false);
   mBuildingsBackground = adoptChild(this, buildings);
   if (!self)
      return false;
   auto* stats = placed(new GuiSquadStats, Point2I(279, 76), Point2I(200, 67));
   stats->setStaticField("profile", "gui_profile_default");
   mSquadStats = adoptChild(this, stats);
   if (!self)
      return false;
   // The building statistics take the same rectangle as the squad statistics, which works because
   // setGuiMode never shows both.
   auto* buildingStats = placed(new GuiBuildingStats, Point2I(279, 76), Point2I(200, 67));
   buildingStats->setStaticField("profile", "gui_profile_default");
   mBuildingStats = adoptChild(this, buildingStats);
   if (!self)
      return false;
   auto* field = placed(new GuiActionField, Point2I(548, 22), Point2I(247, 124));
   // The cells are laid out before the field is adopted, so it enters the panel complete. The
   // equipment slots below are reset at the same stage.
   field->layoutCells(Point2I(1, 1));
   mActionField = adoptChild(this, field);
   if (!self)
      return false;
   auto* equipment = placed(new GuiEquipmentField, Point2I(147, 65), Point2I(200, 100));
   equipment->setStaticField("profile", "gui_profile_default");
   equipment->resetSlots();
   mEquipmentField = adoptChild(this, equipment);
   // The result tells onAdd whether the panel still exists after its last child was added.
   return bool(self);
}

bool GuiCombat::buildCounters()
{
   SimObjectPtr<GuiCombat> self = this;
   auto* buffs = placed(new GuiBuffCtrl, Point2I(398, 73), Point2I(139, 66));
   buffs->setStaticField("profile", "gui_profile_scroll_slim");
   buffs->setStaticField("hScrollBar", "alwaysOn");
   buffs->setStaticField("vScrollBar", "alwaysOff");
   mBuffCtrl = adoptChild(this, buffs);
   if (!self)
      return false;
   // The counter overlaps the buff list almost entirely: building mode shows the counter, squad
   // mode the list.
   auto* counter = placed(new GuiTPCounter, Point2I(400, 71), Point2I(134, 69));
   counter->setStaticField("profile", "gui_profile_default");
   mTPCounter = adoptChild(this, counter);
   if (!self)
      return false;
   auto* processQueue = placed(new GuiProcessQueue, Point2I(350, 11), Point2I(180, 40));
   processQueue->setStaticField("profile", "gui_profile_default");
   mProcessQueue = adoptChild(this, processQueue);
   return bool(self);
}

bool GuiCombat::buildMenuButtons()
{
   SimObjectPtr<GuiCombat> self = this;
   mOptionsButton = makeMenuButton<GuiOpenOptionsButton>(this, kOptionsLook);
   if (!self)
      return false;
   mRetreatButton = makeMenuButton<GuiRetreatButton>(this, kRetreatLook);
   if (!self)
      return false;
   mObjectivesButton = makeMenuButton<GuiObjectivesButton>(this, kObjectivesLook);
   if (!self)
      return false;
   mHelpButton = makeMenuButton<GuiCombatHelpButton>(this, kHelpLook);
   return bool(self);
}

void GuiCombat::onRemove()
{
   deleteParts(mSquadsBackground, mBuildingsBackground, mEmptyBackground, mActionField, mEquipmentField,
               mSquadStats, mBuildingStats, mBuffCtrl, mTPCounter, mProcessQueue, mOptionsButton,
               mRetreatButton, mObjectivesButton, mHelpButton);
   Parent::onRemove();
}

bool GuiCombat::onWake()
{
   if (!Parent::onWake())
      return false;
   // The default of 0 means that the music stays unchanged unless the preference is set.
   if (Con::getIntVariable("$pref::combatmusic", 0) != 0)
   {
      std::shared_ptr<SoundManager> sounds = SoundManager::getInstance();
      // The running sounds are faded out before the combat music starts, so that the new track is
      // not among them.
      sounds->fadeOutAll(1000);
      sounds->fadeIn("combat_music", 1000, false);
   }
   return true;
}

void GuiCombat::createMinimap(const char* bitmap)
{
   SimObjectPtr<GuiCombat> self = this;
   const Point2I at(9, 22);
   const Point2I size(120, 120);
   auto* picture = placed(new GuiBitmapCtrl, at, size);
   picture->setBitmap(bitmap);
   adoptChild(this, picture);
   if (!self)
      return;
   // The map control has the same place and size as the picture and is added after it, so its
   // content is drawn over the picture.
   buildScreenChild(this, placed(new GuiMapHud, at, size), "MinimapDynamicContent",
                    {{"profile", "xGuiSolidProfile"}, {"PingTexture", "vexa/client/ui/ring_white"}});
}

void GuiCombat::buildExtensions()
{
   std::vector<SimObjectPtr<GuiBitmapCtrl>> old;
   // The member is emptied before any tile is deleted, so it does not list tiles that are on their
   // way out, and the new tiles start from an empty list.
   old.swap(mExtensions);
   for (SimObjectPtr<GuiBitmapCtrl>& tile : old)
      deleteIfSet(tile);
   const Point2I screen = currentScreenSize();
   const S32 tiles = extensionTilesPerSide(screen.x, getExtent().x);
   // The tiles have the panel's height, so this places their lower edge on the bottom of the
   // screen.
   const S32 y = screen.y - getExtent().y;
   SimObjectPtr<GuiCombat> self = this;
   // The right side outwards, then the left side outwards.
   for (S32 side = 0; side < 2; ++side)
      for (S32 i = 0; i < tiles && self; ++i)
      {
         // The tiles lie outside the panel's rectangle and are therefore children of this root
         // control. It is looked up for each tile, because adding the previous one may have
         // removed it.
         auto* root = dynamic_cast<GuiControl*>(Sim::findObject("GUI_Combat"));
         if (!root)
            return;
         // With the panel at x 560 and 800 wide, the right tiles start at 1360 and continue at
         // 1360 plus one tile width. The left ones start one and two tile widths before 560.
         const S32 x = side == 0 ? getPosition().x + getExtent().x + ExtensionWidth * i
                                 : getPosition().x - ExtensionWidth - ExtensionWidth * i;
         const char* inner = side == 0 ? kExtendRight : kExtendLeft;
         addExtensionTile(root, i == 0 ? inner : kExtend, Point2I(x, y));
      }
}

void GuiCombat::addExtensionTile(GuiControl* root, const char* bitmap, const Point2I& position)
{
   SimObjectPtr<GuiCombat> self = this;
   auto* made = placed(new GuiBitmapCtrl, position, Point2I(ExtensionWidth, getExtent().y));
   made->setBitmap(bitmap);
   GuiBitmapCtrl* tile = adoptChild(root, made);
   // The tile is recorded only if both it and the panel survived the adoption; the list is a
   // member of the panel.
   if (tile && self)
      mExtensions.push_back(tile);
}

void GuiCombat::onMouseLeaveArea(const GuiEventInfo& event)
{
   // The parent's handler may delete the panel, so it is tested before going on.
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
   // Both backgrounds are hidden for every mode. A value other than 0 or 1 therefore leaves
   // neither visible and keeps the other parts as they were.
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
      // Each timer runs only while its part is shown, so the hidden look does no periodic work.
      if (GuiSquadStats* stats = mSquadStats)
         stats->setRefreshing(squads);
      setShown(mBuildingStats, !squads);
      if (GuiBuildingStats* stats = mBuildingStats)
         stats->setTimerActive(!squads);
      setShown(mBuffCtrl, squads);
      // The building field needs its ticking as well as its visibility, because its health bar,
      // queue and change reports are handled in its tick. If the field does not exist, the lookup
      // gives null and nothing happens.
      setShownTicking(dynamic_cast<GuiControl*>(Sim::findObject(GuiBuildingField::ObjectName)), !squads);
      setShown(dynamic_cast<GuiControl*>(Sim::findObject(GuiSquadField::ObjectName)), squads);
      setShown(dynamic_cast<GuiControl*>(Sim::findObject("GUI_C_BuildingField_overlay")), !squads);
      setShown(mProcessQueue, !squads);
      if (GuiProcessQueue* queue = mProcessQueue)
         queue->setTimerActive(!squads);
      setShown(mTPCounter, !squads);
      if (GuiTPCounter* counter = mTPCounter)
         counter->setTimerActive(!squads);
      // Only building mode touches the empty picture. On a return to squad mode it stays hidden
      // until setEmptyPanelVisible is called.
      if (!squads)
         setEmptyPanelVisible(false);
   }
   GuiSquadField* squadField = nullptr;
   GuiActionField* field = mActionField;
   // This runs for every mode value: without a single button in the squad field there is nobody to
   // order, so the three movement orders are hidden.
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
   // A missing equipment field counts as having no free slot, so a caller cannot tell it from a
   // full row.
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
   // The icon is created only after the test above, so nothing is left over when there is no
   // equipment field.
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

ConsoleMethod(GuiCombat, setGuiMode, void, 3, 3, "")
{
   // The number is passed on unchecked; setGuiMode itself deals with values other than 0 and 1.
   object->setGuiMode(strToInt(argv[2]));
}

ConsoleMethod(GuiCombat, createMinimap, void, 3, 3, "") { object->createMinimap(argv[2]); }
} // namespace Thaumarchs
