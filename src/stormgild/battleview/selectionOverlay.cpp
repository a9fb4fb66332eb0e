// The selection's overlay over the 3D view: a health bar over every unit
// and attackable building, a morale bar under each squad's commander, a
// capture bar over every strategic location being taken, the health
// numbers and the green drag rectangle.
//
// Unit and building bars show while Alt is held, while the scripts' show-all
// switch or "$pref::Interface::AlwaysShowHealthbars" is on, and for the
// hovered squad or building; capture bars always. Whether unit bars were
// drawn with their numbers also decides whether the combat display's squad
// boxes show theirs.
#include "stormgild/battleview/selection.h"

#include "console/console.h"
#include "console/simObjects/simSet.h"
#include "game/player/player.h"
#include "gfx/font/gFont.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiControl.h"
#include "platform/event.h"
#include "stormgild/battle/building.h"
#include "stormgild/battle/strategicLocation.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/squad.h"

#include <algorithm>
#include <cstdio>

namespace Thaumarchs
{
const ColorI Selection::FrameColor(0, 0, 0, 255);
const ColorI Selection::MoraleColor(239, 215, 131, 255);
const ColorI Selection::CaptureColor(255, 255, 255, 255);
const ColorI Selection::DragColor(75, 189, 45, 255);
const ColorI Selection::EnemyHealthColor(ColorF(0.92f, 0.25f, 0.25f, 1.0f));
const ColorI Selection::DamagedHealthColor(ColorF(1.0f, 0.6313f, 0.0f, 1.0f));
const ColorI Selection::HealthyHealthColor(ColorF(0.29f, 0.74f, 0.17f, 1.0f));

namespace
{
const char* const SquadBoxTexts[] = {
   "SmallSquadBoxHealthTextBackRight", "SmallSquadBoxHealthTextBackLeft",
   "SmallSquadBoxHealthTextFront",     "SmallSquadBoxMoraleTextBackLeft",
   "SmallSquadBoxMoraleTextBackRight", "SmallSquadBoxMoraleTextFront",
};

// Where a bar's text stands above its anchor row.
constexpr S32 TextRise = 18;

// Accepts null, so the hover pointers and list entries can be passed in unchecked. A true answer
// also guarantees a squad, which lets render() hand unit->getSquad() straight on.
bool isLiveSquadMember(const Unit* unit)
{
   return unit && unit->getDamageState() == ShapeBase::Enabled && unit->getSquad();
}
} // namespace

// Until this has run getFont() answers null, and the bars are then drawn without their numbers.
void Selection::loadFont()
{
   mFont = GFont::create("verdana", 10, "vexa/system/cache/fonts");
}

GFont* Selection::getFont() const
{
   return mFont.getObject();
}

// Looks up six text controls per selectable squad by name: with "$MaxSquadsSelectable" at 2, each
// entry of SquadBoxTexts is tried with the endings 0 and 1. A name without a control is skipped.
void Selection::setHealthTextsVisible(bool visible)
{
   // Render calls this every frame, so the name look-ups run only when the value changes. A
   // control created in between keeps its own visibility until the next change.
   if (visible == mHealthTextsShown)
      return;
   mHealthTextsShown = visible;
   const S32 count = Con::getIntVariable("$MaxSquadsSelectable", 0);
   char name[64];
   for (S32 index = 0; index < count; ++index)
      for (const char* text : SquadBoxTexts)
      {
         std::snprintf(name, sizeof(name), "%s%d", text, index);
         if (auto* control = dynamic_cast<GuiControl*>(Sim::findObject(name)))
            control->setVisible(visible);
      }
}

// --- the frame ---------------------------------------------------------------------------------

void Selection::readBarPrefs()
{
   // Read anew each frame before anything is drawn, since placeBar() and the show checks use
   // mPrefs; a script's change therefore acts on the next frame.
   mPrefs.offset = Con::getFloatVariable("$pref::Interface::HealthbarOffset", 0.0f);
   mPrefs.unitLength = Con::getFloatVariable("$pref::Interface::UnitHealthbarLength", 0.0f);
   mPrefs.buildingLength = Con::getFloatVariable("$pref::Interface::BuildingHealthbarLength", 0.0f);
   mPrefs.alwaysShow = Con::getIntVariable("$pref::Interface::AlwaysShowHealthbars", 0) != 0;
}

bool Selection::barsAsked() const
{
   return mShowAllHealthbars || mAltHeld;
}

void Selection::render(const Point2I& offset)
{
   (void)offset;
   // Runs before the device and scene checks, so the drag box is collected even in a frame that
   // draws nothing.
   collectDragBox();
   GFXDevice* device = GFXDevice::getActive();
   if (!device || !mScene)
      return;
   readBarPrefs();
   // Sampled once per frame, so that barsAsked() gives every bar of the frame the same answer
   // about Alt.
   mAltHeld = (mScene->getHeldModifiers() & SI_ALT) != 0;
   // Starts from the current state, so a frame without live squad members leaves the squad boxes
   // as they are. After that each unit may overwrite it, and the last one to do so decides.
   mTextsWanted = mHealthTextsShown;

   setAlphaBlend(true);
   // Units come before the hovered squad: without a reason to show bars they set mTextsWanted to
   // false, and the hovered squad's forced bars can then set it back to true.
   for (Unit* unit : mScene->getUnits())
      if (isLiveSquadMember(unit))
         drawUnitHealthBar(unit, false);
   for (Building* building : mScene->getBuildings())
   {
      if (building->isAttackable())
         drawBuildingHealthBar(building, false);
      // Called for each building, attackable or not; drawCaptureBar() itself picks out the
      // strategic locations.
      drawCaptureBar(building);
   }
   // With the bars asked for, the loops above have already drawn the hovered squad and building.
   if (!barsAsked())
   {
      if (Unit* unit = mHoverUnit; isLiveSquadMember(unit))
         drawSquadHealthBars(unit->getSquad());
      if (Building* building = mHoverBuilding; building && building->isAttackable())
         drawBuildingHealthBar(building, true);
   }
   setAlphaBlend(false);
   // Has to follow every unit bar, because only then is mTextsWanted final for this frame.
   setHealthTextsVisible(mTextsWanted);

   if (mDragging)
      device->drawRectOutlineI(mDragBox, DragColor);
}

// Hovering one unit shows the bars of its whole squad. They are forced, so they pass the Alt and
// preference checks.
void Selection::drawSquadHealthBars(Squad* squad)
{
   if (!squad)
      return;
   for (Unit* unit : squad->getUnits())
      if (isLiveSquadMember(unit))
         drawUnitHealthBar(unit, true);
}

// Stacks up to two bars upwards from the unit's anchor: row 0 is the commander's morale, row 1 the
// health. Health keeps row 1 for units without a morale bar too, so row 0 then stays empty.
void Selection::drawUnitHealthBar(Unit* unit, bool forced)
{
   if (!forced && !barsAsked() && !mPrefs.alwaysShow)
   {
      mTextsWanted = false;
      return;
   }
   BarPlace place;
   if (!placeBar(unit, mPrefs.unitLength, &place))
      return;
   Squad* squad = unit->getSquad();
   if (squad && squad->getCommander() == unit && squad->hasMorale())
   {
      const F32 maximum = squad->getMaxMorale();
      // A maximum of zero counts as all morale lost, which draws an empty bar and avoids the
      // division.
      const F32 lost = maximum > 0.0f ? squad->getMoraleLoss() / maximum : 1.0f;
      drawBar(place, 0, 1.0f - lost, MoraleColor);
   }
   const F32 maximum = unit->getMaxDamage();
   // Negative damage counts as none; otherwise the number shown could exceed the maximum.
   const F32 damage = std::max(unit->getDamageLevel(), 0.0f);
   // Damage 30 of 120 gives 0.75, and the text below reads 90/120.
   const F32 fraction = maximum > 0.0f ? 1.0f - damage / maximum : 0.0f;
   drawBar(place, 1, fraction, healthColor(unit->getTeam(), damage > 0.0f));
   if (getFont())
   {
      BarPlace raised = place;
      // Lifts the text by one row, as the health bar stands on row 1: a bar 4 pixels high moves it
      // up by 5.
      raised.y -= place.height + 1;
      drawBarText(raised, S32(maximum - damage), S32(maximum));
      mTextsWanted = true;
   }
}

void Selection::drawBuildingHealthBar(Building* building, bool forced)
{
   // A maximum damage of 1 or less means no bar, even for a hovered building.
   if (!building || building->getMaxDamage() <= 1.0f)
      return;
   if (!forced && !barsAsked() && !mPrefs.alwaysShow)
      return;
   BarPlace place;
   if (!placeBar(building, mPrefs.buildingLength, &place))
      return;
   const F32 damage = building->getDamageLevel();
   // Buildings have no morale, so their health takes row 0 and the text needs no lifting.
   drawBar(place, 0, 1.0f - building->getDamagePercent(),
           healthColor(building->getTeam(), damage > 0.0f));
   if (getFont())
      drawBarText(place, S32(building->getMaxDamage() - damage), S32(building->getMaxDamage()));
}

// Skips the Alt and preference checks of the other bars: the location's state alone decides.
// Neutral and Owned have nothing under way and draw nothing.
void Selection::drawCaptureBar(Building* building)
{
   auto* location = dynamic_cast<StrategicLocation*>(building);
   if (!location)
      return;
   const S32 state = location->getState();
   if (state == StrategicLocation::Neutral || state == StrategicLocation::Owned)
      return;
   BarPlace place;
   if (!placeBar(location, mPrefs.buildingLength, &place))
      return;
   const F32 progress = location->getProgress();
   // Capturing, and Decaying without an owner (id -1), show the progress itself. The remaining
   // states show what is left of it, so a progress of 0.25 fills three quarters of the bar.
   const bool rising = state == StrategicLocation::Capturing ||
                       (state == StrategicLocation::Decaying && location->getOwnerId() == -1);
   drawBar(place, 0, rising ? progress : 1.0f - progress, CaptureColor);
}

// --- bar geometry ------------------------------------------------------------------------------

bool Selection::placeBar(Player* object, F32 length, BarPlace* place)
{
   // The anchor lies above the object's position by its scaled box height plus the preference's
   // offset: a box 2 high at scale 1.5 with offset 0.5 gives 3.5. On false nothing has been
   // written to place, and the callers draw nothing.
   const Box3F& box = object->getBaseBox();
   Point3F anchor = object->getPosition();
   anchor.z += (box.maxExtents.z - box.minExtents.z) * object->getScale().z + mPrefs.offset;
   Point2F screen;
   if (!mScene->project(anchor, &screen))
      return false;
   Point3F camera;
   if (!mScene->getBattleCameraPosition(&camera))
      return false;
   const F32 distance = (anchor - camera).len();
   // The length is a world size turned into pixels for this distance, so the bar scales with the
   // view like the object under it.
   const F32 width = mScene->projectRadiusPixels(distance, length);
   place->width = S32(width);
   // One sixteenth of the width, held between the two limits: 64 pixels wide gives 4 before
   // clamping.
   place->height = std::clamp(S32(width * 0.0625f), MinBarHeight, MaxBarHeight);
   place->x = S32(screen.x - width * 0.5f);
   place->y = S32(screen.y);
   return true;
}

void Selection::drawBar(const BarPlace& place, S32 row, F32 fraction, const ColorI& fill)
{
   GFXDevice* device = GFXDevice::getActive();
   // Screen y grows downwards, so higher rows subtract; the extra pixel leaves a gap between two
   // bars.
   const S32 y = place.y - row * (place.height + 1);
   device->drawRectOutlineI(RectI(place.x, y, place.width, place.height), FrameColor);
   // The fill stays inside the one-pixel frame: width 50 leaves 48, and a fraction of 0.5 fills
   // 24. Clamping keeps damage beyond the maximum from giving a negative width.
   const S32 fillWidth = S32(F32(place.width - 2) * std::clamp(fraction, 0.0f, 1.0f));
   // A frame up to 2 pixels high has no inside to fill.
   if (fillWidth > 0 && place.height > 2)
      device->fillRectI(RectI(place.x + 1, y + 1, fillWidth, place.height - 2), fill);
}

void Selection::drawBarText(const BarPlace& place, S32 value, S32 maximum)
{
   char text[32];
   std::snprintf(text, sizeof(text), "%d/%d", value, maximum);
   GFXDevice* device = GFXDevice::getActive();
   // The font is drawn in the device's modulation colour, so it is set to white before the text.
   device->mBitmapModulation = ColorI(255, 255, 255, 255);
   device->drawText(getFont(), Point2I(place.x, place.y - TextRise), text);
}

// Each team other than the local one gets the enemy colour, whatever its damage; only the local
// team's bars tell damaged from unhurt.
ColorI Selection::healthColor(S32 team, bool damaged)
{
   if (team != localTeam())
      return EnemyHealthColor;
   return damaged ? DamagedHealthColor : HealthyHealthColor;
}
} // namespace Thaumarchs
