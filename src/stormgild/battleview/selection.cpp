// The selection's rules, in the order the view drives them: hover and the
// mouse, the drag box, then the rules that add and remove squads and the
// keyboard commands.
//
// Scripts it runs (each may delete any object, so every squad held across
// one is a safe pointer, checked after it):
//   "commandToServer('AddToSelection', %d.getGhostID());"      a squad added
//   "commandToServer('RemoveFromSelection', %d.getGhostID());" a squad removed
//   "commandToServer('ClearSelection');"                        cleared
//   "PlayGui.refreshSelectionDisplay();"                        after each change
//   "PlayGui.resetAllAbilityShortcuts(%d);"                     before adding or removing
//   "PlayGui.setupAllAbilityShortcuts(%d);"                     after adding or removing
//   "resetAllAbilityShortcuts(%d);"                             before clearing
// %d is the first unit's id or the number of selected squads.
#include "stormgild/battleview/selection.h"

#include "console/console.h"
#include "console/simObjects/simSet.h"
#include "platform/event.h"
#include "stormgild/battle/building.h"
#include "stormgild/unit/soldier/unit.h"
#include "stormgild/unit/squad/mobSquad.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/unit/squad/squadHooks.h"

#include <algorithm>
#include <cstdlib>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(Selection);

namespace
{
// A safe pointer, so getActive gives null rather than a stale address once the active selection is
// deleted.
SimObjectPtr<Selection> sActive;

const char* const RefreshDisplay = "PlayGui.refreshSelectionDisplay();";
const char* const ResetShortcuts = "PlayGui.resetAllAbilityShortcuts(%d);";
const char* const SetupShortcuts = "PlayGui.setupAllAbilityShortcuts(%d);";

// The first unit stands for its squad in the rules below: its team decides whose squad it is, and
// its id goes into the host commands. Null for a null squad or one without units.
Unit* firstUnit(Squad* squad)
{
   std::vector<Unit*> units = squad ? squad->getUnits() : std::vector<Unit*>();
   return units.empty() ? nullptr : units.front();
}

bool isAlive(const Unit* unit)
{
   return unit && unit->getDamageState() == ShapeBase::Enabled;
}

// Registration gives the set an id that scripts can look up. The set is owned by the selection,
// whose destructor deletes it.
SimSet* makeSet()
{
   auto* set = new SimSet;
   set->registerObject();
   return set;
}

// A squad's commander is of team and the player controls it.
bool commandedBy(Squad* squad, S32 team)
{
   // A squad without a commander counts as not commanded by anyone.
   Unit* commander = squad->getCommander();
   return commander && commander->getTeam() == team && !isUncontrollableBy(*commander, team);
}

// Takes members out from the end without deleting them.
void emptySet(SimSet* set)
{
   while (!set->empty())
      set->removeObject(set->last());
}

// A snapshot to loop over while the set itself changes: the loops that use it remove members or
// run scripts, either of which would upset iteration over the live set. Members that are not
// squads are left out.
std::vector<SimObjectPtr<Squad>> squadsOf(SimSet* set)
{
   std::vector<SimObjectPtr<Squad>> squads;
   for (SimObject* member : *set)
      if (auto* squad = dynamic_cast<Squad*>(member))
         squads.emplace_back(squad);
   return squads;
}
} // namespace

bool isUncontrollableBy(const Unit& unit, S32 team)
{
   // A unit without a squad, or in a squad that is no MobSquad, fails the cast and gives false. So
   // does a mob of another team, which the callers therefore treat like any other foreign squad.
   auto* mob = dynamic_cast<const MobSquad*>(unit.getSquad());
   return mob && unit.getTeam() == team && !SquadHooks::get().isPlayerControlled(*mob);
}

Selection::Selection(SelectionScene* scene) : mScene(scene)
{
   mDragSet = makeSet();
   mSelectedSquads = makeSet();
   mBuildingSet = makeSet();
}

Selection::~Selection()
{
   for (SimSet* set : {mDragSet, mSelectedSquads, mBuildingSet})
      set->deleteObject();
}

Selection* Selection::getActive()
{
   return sActive;
}

void Selection::setActive(Selection* selection)
{
   sActive = selection;
}

void Selection::scriptCount(const char* format)
{
   // The format must take exactly one integer. The count is read before the script runs, so
   // callers choose the old or the new number by calling this before or after they change the set.
   Con::evaluatef(format, S32(mSelectedSquads->size()));
}

void Selection::announceChange()
{
   // The refresh script may delete this selection, and scriptCount reads a member, hence the check
   // between the two.
   SimObjectPtr<Selection> self(this);
   Con::evaluate(RefreshDisplay);
   if (self)
      scriptCount(SetupShortcuts);
}

bool Selection::hasRoom() const
{
   // The limit is read on each call, so a script can change it during a battle. With a limit of
   // 12, a twelfth squad still fits and a thirteenth does not.
   return S32(mSelectedSquads->size()) < Con::getIntVariable("$MaxSquadsSelectable");
}

// --- hover and the mouse ----------------------------------------------------------------------

void Selection::setHoverObject(SceneObject* object)
{
   // The object is kept in three views. A dead unit stays the hover object but leaves both
   // mHoverUnit and mHoverBuilding null, so clicks find nothing to select; a null object clears
   // all three.
   mHoverObject = object;
   auto* unit = dynamic_cast<Unit*>(object);
   mHoverUnit = isAlive(unit) ? unit : nullptr;
   mHoverBuilding = dynamic_cast<Building*>(object);
}

// A press only records where a drag might start. Until updateDrag passes the threshold, the
// release counts as a click.
void Selection::onMouseDown(const Point2I& point)
{
   mDragStart = point;
   mDragBox = RectI(point, Point2I(0, 0));
   mDragging = false;
}

void Selection::updateDrag(const Point2I& point)
{
   if (mDragDisabled || mIgnoreNextRelease)
      return;
   const Point2I delta(std::abs(point.x - mDragStart.x), std::abs(point.y - mDragStart.y));
   // From a press at x 100, x 104 is still a click and x 105 starts the drag. Once started, the
   // drag stays on even if the mouse returns to the press point.
   if (delta.x > DragThreshold || delta.y > DragThreshold)
      mDragging = true;
   // The box is kept with a top left corner and a positive extent whichever way the mouse went: a
   // drag from (100, 100) to (80, 130) gives the corner (80, 100) and the extent 20 by 30.
   if (mDragging)
      mDragBox = RectI(std::min(point.x, mDragStart.x), std::min(point.y, mDragStart.y), delta.x, delta.y);
}

void Selection::onMouseUp(const Point2I& point, U8 modifiers, S32 clickCount)
{
   // The release that ends a cancelled drag is swallowed, and the flag with it, so the next press
   // and release work normally.
   if (mIgnoreNextRelease)
   {
      mIgnoreNextRelease = false;
      return;
   }
   SimObjectPtr<Selection> self(this);
   SimObjectPtr<SceneObject> hit = mScene ? mScene->pick(point) : nullptr;
   if (mDragging)
   {
      // The drag set comes from the last collectDragBox and is not rebuilt here. The answer is
      // saved because applyDragBox empties the set before it is needed again below.
      const bool boxed = !mDragSet->empty();
      mDragging = false;
      if (boxed)
      {
         scriptCount(ResetShortcuts);
         if (self)
            applyDragBox(modifiers);
      }
      else if (hit)
      {
         // A drag that boxed no squad but ends on an object counts as a click. clickSelect works
         // on the hover objects as they stood before this release; the hover moves to the hit
         // afterwards.
         clickSelect(modifiers);
         if (self)
            setHoverObject(hit);
      }
      if ((boxed || hit) && self)
         announceChange();
      // collectDragBox resets these flags only while dragging, so they are cleared here for the
      // next drag.
      if (self)
         mOwnInBox = mOthersInBox = false;
      return;
   }
   // The switch for object selection stops clicks only; a finished drag has already returned
   // above.
   if (mObjectSelectionDisabled || !hit)
      return;
   setHoverObject(hit);
   Unit* unit = mHoverUnit;
   // A unit of the local team can be clicked at any time, a unit of another team only while the
   // attack button variable is false.
   if (unit && (unit->getTeam() == localTeam() || !Con::getBoolVariable("$AttackButtonPressed")))
   {
      // Even counts are double-clicks, so 2 and 4 select by type while 1 and 3 are plain clicks.
      // Ctrl with a single click does the same as a double-click.
      if (clickCount % 2 == 0 || (modifiers & SI_CTRL))
         selectSameTypeOnScreen();
      else
         clickSelect(modifiers);
      if (self)
         announceChange();
   }
   else if (!unit && mHoverBuilding)
      clickSelect(modifiers);
}

void Selection::cancelDrag()
{
   if (!mDragging)
      return;
   emptySet(mDragSet);
   mDragging = false;
   // The button is still down at this point. Without the flag its release would act as a click,
   // and further mouse moves would start a new drag from the same press.
   mIgnoreNextRelease = true;
}

// --- the drag box -----------------------------------------------------------------------------------

void Selection::collectDragBox()
{
   // Emptied before the early return, so that no members linger once the drag has ended.
   emptySet(mDragSet);
   if (!mDragging || !mScene)
      return;
   mOwnInBox = mOthersInBox = false;
   const S32 team = localTeam();
   for (Unit* unit : mScene->getUnits())
      if (isAlive(unit) && unit->getSquad())
         testUnitInDragBox(unit, team);
}

// Finds the screen rectangle around the eight projected corners of the unit's bounding box. If any
// corner cannot be projected, the whole unit is given up and bounds is left untouched.
bool Selection::projectBoxCorners(Unit* unit, RectI* bounds)
{
   Box3F box = unit->getBaseBox();
   const Point3F& scale = unit->getScale();
   // The base box is in object space, so the scale is applied to it before the unit's transform
   // turns and moves the corners.
   box.minExtents = Point3F(box.minExtents.x * scale.x, box.minExtents.y * scale.y, box.minExtents.z * scale.z);
   box.maxExtents = Point3F(box.maxExtents.x * scale.x, box.maxExtents.y * scale.y, box.maxExtents.z * scale.z);
   Point2F low(0.0f, 0.0f);
   Point2F high(0.0f, 0.0f);
   for (U32 i = 0; i < 8; ++i)
   {
      // The low three bits of i choose maximum or minimum for x, y and z: i = 5 (binary 101) takes
      // maximum x, minimum y and maximum z.
      Point3F corner((i & 1) ? box.maxExtents.x : box.minExtents.x, (i & 2) ? box.maxExtents.y : box.minExtents.y,
                     (i & 4) ? box.maxExtents.z : box.minExtents.z);
      unit->getTransform().mulPointInPlace(corner);
      Point2F screen;
      if (!mScene->project(corner, &screen))
         return false;
      // The first corner replaces the zeros set above; otherwise the screen origin would count as
      // part of each rectangle.
      low = i ? Point2F(std::min(low.x, screen.x), std::min(low.y, screen.y)) : screen;
      high = i ? Point2F(std::max(high.x, screen.x), std::max(high.y, screen.y)) : screen;
   }
   // Both ends are cut to whole pixels before the subtraction: 10.7 to 20.2 becomes a start of 10
   // and a width of 10.
   bounds->set(S32(low.x), S32(low.y), S32(high.x) - S32(low.x), S32(high.y) - S32(low.y));
   return true;
}

void Selection::testUnitInDragBox(Unit* unit, S32 team)
{
   // Both sides must be short for the box to be ignored: 4 by 4 takes nothing, while 3 by 40 still
   // selects.
   if (mDragBox.extent.x < MinBox && mDragBox.extent.y < MinBox)
      return;
   Squad* squad = unit->getSquad();
   RectI bounds;
   // One unit in the box is enough for its squad, so the projection is skipped for the rest of a
   // squad already taken.
   if (mDragSet->isMember(squad) || !projectBoxCorners(unit, &bounds))
      return;
   const RectI& box = mDragBox;
   // Rectangles that merely touch do not overlap: with a box from x 100 and 50 wide, a unit whose
   // bounds start at 150 is outside.
   if (bounds.point.x + bounds.extent.x <= box.point.x || bounds.point.y + bounds.extent.y <= box.point.y ||
       bounds.point.x >= box.point.x + box.extent.x || bounds.point.y >= box.point.y + box.extent.y)
      return;
   (unit->getTeam() != team ? mOthersInBox : mOwnInBox) = true;
   // The flags are set before this test, so a mob of the local team that the player does not
   // control still marks the box as holding own units, although its squad is not taken.
   if (!isUncontrollableBy(*unit, team))
      mDragSet->addObject(squad);
}

void Selection::keepOwnSquadsInDragBox()
{
   const S32 team = localTeam();
   for (const SimObjectPtr<Squad>& squad : squadsOf(mDragSet))
   {
      Unit* first = firstUnit(squad);
      // A squad that has lost its units goes too, since no unit is left to show its team.
      if (!first || first->getTeam() != team)
         mDragSet->removeObject(squad);
   }
}

void Selection::applyDragBox(U8 modifiers)
{
   SimObjectPtr<Selection> self(this);
   // Shift toggles own squads within the present selection. Without own units in the box, shift
   // has no effect and the box replaces the selection like a plain drag.
   if ((modifiers & SI_SHIFT) && mOwnInBox)
   {
      keepOwnSquadsInDragBox();
      std::vector<SimObjectPtr<Squad>> boxed = squadsOf(mDragSet);
      // Squads are removed only if the whole box is already selected; one unselected squad among
      // them turns the action into adding.
      const bool allSelected =
         std::all_of(boxed.begin(), boxed.end(), [&](Squad* squad) { return mSelectedSquads->isMember(squad); });
      for (const SimObjectPtr<Squad>& squad : boxed)
         if (self && squad)
            allSelected ? removeSquad(squad) : (void)tryAddSquad(squad);
   }
   else
   {
      // Copied before clearSelection runs its scripts, so the choice below rests on the box as it
      // was released.
      const bool own = mOwnInBox;
      const bool others = mOthersInBox;
      clearSelection();
      if (!self)
         return;
      if (own)
         keepOwnSquadsInDragBox();
      std::vector<SimObjectPtr<Squad>> boxed = squadsOf(mDragSet);
      // Foreign squads are taken one at a time: a box over three of them and no own unit selects
      // just the first.
      if (!own && others && !boxed.empty())
         boxed.resize(1);
      for (const SimObjectPtr<Squad>& squad : boxed)
         if (self && squad && (own || others))
            tryAddSquad(squad);
   }
   if (!self)
      return;
   emptySet(mDragSet);
   sortSquads();
   Con::evaluate(RefreshDisplay);
}

// --- the rules --------------------------------------------------------------------------------------

bool Selection::tryAddSquad(Squad* squad)
{
   // Adding is silent towards the display: callers sort and refresh afterwards, so that several
   // squads can be added for one refresh. A null squad or one without units is refused.
   Unit* first = firstUnit(squad);
   if (!first || !hasRoom())
      return false;
   const S32 team = localTeam();
   if (!mSelectedSquads->empty())
   {
      // An uncontrolled mob may be selected alone but never joins others, nor do others join it.
      // Checking the first selected squad is enough, because such a mob would be the only one
      // there.
      Unit* selectedFirst = firstUnit(dynamic_cast<Squad*>(mSelectedSquads->first()));
      if (isUncontrollableBy(*first, team) || (selectedFirst && isUncontrollableBy(*selectedFirst, team)))
         return false;
   }
   mSelectedSquads->addObject(squad);
   Con::evaluatef("commandToServer('AddToSelection', %d.getGhostID());", S32(first->getId()));
   mBuildingSelected = false;
   return true;
}

void Selection::selectSquad(Squad* squad)
{
   SimObjectPtr<Selection> self(this);
   SimObjectPtr<Squad> held(squad);
   // The shortcuts are reset with the old count and set up again with the new one: going from two
   // squads to three runs the reset with 2 and the setup with 3. The announcement also follows a
   // refused squad, so the reset shortcuts come back.
   scriptCount(ResetShortcuts);
   if (self && held)
      tryAddSquad(held);
   if (!self)
      return;
   sortSquads();
   announceChange();
}

void Selection::removeSquad(Squad* squad)
{
   SimObjectPtr<Selection> self(this);
   SimObjectPtr<Squad> held(squad);
   scriptCount(ResetShortcuts);
   if (!self || !held)
      return;
   mSelectedSquads->removeObject(held);
   // The host knows the squad by the ghost id of a unit, so a squad without units leaves the set
   // with no message sent.
   if (Unit* first = firstUnit(held))
      Con::evaluatef("commandToServer('RemoveFromSelection', %d.getGhostID());", S32(first->getId()));
   if (self)
      announceChange();
}

bool Selection::dropSelectedSquads()
{
   SimObjectPtr<Selection> self(this);
   // The scripts need the count of squads about to go, so this runs before the set is emptied. The
   // building set is not touched here; clearSelection empties it as well.
   Con::evaluatef("resetAllAbilityShortcuts(%d);", S32(mSelectedSquads->size()));
   if (!self)
      return false;
   emptySet(mSelectedSquads);
   Con::evaluate("commandToServer('ClearSelection');");
   return self != nullptr;
}

// Runs scripts that may delete this selection, so callers hold a safe pointer to it and check that
// before using a member again.
void Selection::clearSelection()
{
   if (!dropSelectedSquads())
      return;
   emptySet(mBuildingSet);
   Con::evaluate(RefreshDisplay);
}

void Selection::selectSquadsLikeThis(Squad* squad)
{
   SimObjectPtr<Selection> self(this);
   SimObjectPtr<Squad> like(squad);
   // The loop runs over a snapshot because each removeSquad changes the set and runs scripts. The
   // given squad serves as the pattern and is not itself added.
   for (const SimObjectPtr<Squad>& other : squadsOf(mSelectedSquads))
      if (self && like && other && other->getUnitTypeId() != like->getUnitTypeId())
         removeSquad(other);
}

void Selection::selectOnly(Squad* squad)
{
   SimObjectPtr<Selection> self(this);
   // Held before the drop, whose scripts may delete the squad; the selection is then simply left
   // empty.
   SimObjectPtr<Squad> only(squad);
   if (!dropSelectedSquads())
      return;
   emptySet(mDragSet);
   if (only)
      tryAddSquad(only);
   if (self)
      Con::evaluate(RefreshDisplay);
}

void Selection::addSquadSet(SimSet* set)
{
   SimObjectPtr<Selection> self(this);
   // The set must not be null. Squads are tried in set order, so when the limit is reached the
   // later ones are left out.
   for (const SimObjectPtr<Squad>& squad : squadsOf(set))
      if (self && squad)
         tryAddSquad(squad);
   if (!self)
      return;
   sortSquads();
   Con::evaluate(RefreshDisplay);
}

void Selection::sortSquads()
{
   // An exchange sort that moves a later, smaller squad in front: equal
   // order numbers keep their order. The set is registered, so a script
   // may have put anything in it: only squads are compared.
   for (U32 i = 0; i < mSelectedSquads->size(); ++i)
      for (U32 j = i + 1; j < mSelectedSquads->size(); ++j)
      {
         // Both places are read afresh on each step, because a reorder shifts the members between
         // them. Orders 3, 1, 2 become 1, 3, 2 in the first pass and 1, 2, 3 in the second.
         auto* front = dynamic_cast<Squad*>(mSelectedSquads->at(i));
         auto* later = dynamic_cast<Squad*>(mSelectedSquads->at(j));
         if (front && later && later->getDisplayOrder() < front->getDisplayOrder())
            mSelectedSquads->reorderChild(later, front);
      }
}

void Selection::selectBuilding(Building* building)
{
   // Adds to whatever the set already holds; a caller that wants this building alone clears the
   // selection first, as clickSelect does.
   mBuildingSet->addObject(building);
   mBuildingSelected = true;
   Con::evaluate(RefreshDisplay);
}

void Selection::clickSelect(U8 modifiers)
{
   SimObjectPtr<Selection> self(this);
   if (SimObjectPtr<Building> building = mHoverBuilding.getObject())
   {
      // Buildings can be selected only in a match that is not single-player. Otherwise the click
      // leaves the present selection as it is.
      if (!mScene || !mScene->hasMatch() || mScene->isSinglePlayer())
         return;
      clearSelection();
      if (self && building)
         selectBuilding(building);
      return;
   }
   SimObjectPtr<Unit> unit = mHoverUnit.getObject();
   SimObjectPtr<Squad> squad = unit ? unit->getSquad() : nullptr;
   if (!squad)
      return;
   if (!(modifiers & SI_SHIFT))
   {
      clearSelection();
      if (self && squad)
         selectSquad(squad);
      return;
   }
   const S32 team = localTeam();
   if (unit->getTeam() != team)
      return;
   // A lone foreign squad gives way to a shift-clicked own squad instead of sharing the selection
   // with it. The single member is enough to look at, as foreign squads are not gathered in
   // numbers by clicks or boxes.
   Unit* only = mSelectedSquads->size() == 1 ? firstUnit(dynamic_cast<Squad*>(mSelectedSquads->first())) : nullptr;
   if (only && only->getTeam() != team)
      clearSelection();
   if (!self || !squad)
      return;
   // Shift-click toggles the one squad.
   mSelectedSquads->isMember(squad) ? removeSquad(squad) : selectSquad(squad);
}

void Selection::selectSameTypeOnScreen()
{
   SimObjectPtr<Selection> self(this);
   clearSelection();
   // Read after the clearing, whose scripts may have deleted the hovered unit.
   Unit* hovered = self ? mHoverUnit.getObject() : nullptr;
   Squad* like = hovered ? hovered->getSquad() : nullptr;
   if (!like || !mScene)
      return;
   // The type is copied because the squad itself may be deleted once the selecting below starts
   // running scripts.
   const S32 typeId = like->getUnitTypeId();
   const S32 team = localTeam();
   std::vector<SimObjectPtr<Unit>> units;
   for (Unit* unit : mScene->getUnits())
      if (isAlive(unit) && unit->getSquad() && unit->getTeam() == team && unit->getSquad()->getUnitTypeId() == typeId)
         units.emplace_back(unit);
   for (const SimObjectPtr<Unit>& unit : units)
      if (self && unit)
         selectIfOnScreen(unit);
}

void Selection::selectIfOnScreen(Unit* unit)
{
   Squad* squad = unit->getSquad();
   Point2F screen;
   // A squad chosen through an earlier unit is skipped, so one unit on screen brings in its squad
   // once.
   if (!squad || mSelectedSquads->isMember(squad) || !mScene->project(unit->getPosition(), &screen))
      return;
   const Point2I size = mScene->getScreenSize();
   // project checks only the near and far planes, so points beside the screen have to be excluded
   // here. The edges count as on screen.
   if (screen.x >= 0.0f && screen.x <= F32(size.x) && screen.y >= 0.0f && screen.y <= F32(size.y))
      selectSquad(squad);
}

// --- keyboard commands ---------------------------------------------------------------------------

void Selection::selectAllFriendlySquads()
{
   SimObjectPtr<Selection> self(this);
   clearSelection();
   if (!self || !mScene)
      return;
   const S32 team = localTeam();
   std::vector<SimObjectPtr<Squad>> squads;
   for (Squad* squad : mScene->getSquads())
      squads.emplace_back(squad);
   // Squads are taken in the scene's order until the limit is reached; sorting happens only
   // afterwards and does not affect which ones get in.
   for (const SimObjectPtr<Squad>& squad : squads)
      if (self && squad && squad->getUnitCount() && commandedBy(squad, team) && squad->isControllable())
         tryAddSquad(squad);
   // The combat display's main panel is to hear of an empty result here
   // once it exists.
   if (!self)
      return;
   sortSquads();
   announceChange();
}

void Selection::toggleNextSquad()
{
   SimObjectPtr<Selection> self(this);
   // Read before clearSelection empties the set; it marks where the search for the next squad
   // resumes.
   SimObjectPtr<Squad> last = mSelectedSquads->empty() ? nullptr : dynamic_cast<Squad*>(mSelectedSquads->last());
   clearSelection();
   if (!self || !mScene)
      return;
   const S32 team = localTeam();
   std::vector<Squad*> squads = mScene->getSquads();
   Squad* next = nullptr;
   // Without a last squad, or with one no longer listed, place is the end and the first loop does
   // nothing, leaving the search to the loop from the start.
   auto place = last ? std::find(squads.begin(), squads.end(), last.getObject()) : squads.end();
   for (auto it = place == squads.end() ? place : place + 1; it != squads.end() && !next; ++it)
      if ((*it)->isControllable() && commandedBy(*it, team))
         next = *it;
   // Wraps round: with A, B, C and C selected last, this finds A. It can also come back to the
   // last squad itself when no other qualifies.
   for (auto it = squads.begin(); it != squads.end() && !next; ++it)
      if (commandedBy(*it, team))
         next = *it;
   SimObjectPtr<Squad> chosen(next);
   if (chosen)
      selectSquad(chosen);
   if (self && chosen && chosen->getCommander())
      centreCameraOn(chosen->getCommander());
}

void Selection::toggleNextBuilding()
{
   SimObjectPtr<Selection> self(this);
   // Taken before clearSelection empties the building set, which would lose the place to continue
   // from.
   SimObjectPtr<Building> last = mBuildingSet->empty() ? nullptr : dynamic_cast<Building*>(mBuildingSet->first());
   clearSelection();
   if (!self || !mScene)
      return;
   std::vector<SimObjectPtr<Building>> buildings;
   for (Building* building : mScene->getBuildings())
      buildings.emplace_back(building);
   auto isNext = [](Building* building) { return building && building->isLocalPlayer(); };
   auto place = std::find(buildings.begin(), buildings.end(), last.getObject());
   if (last && place != buildings.end())
   {
      auto next = std::find_if(place + 1, buildings.end(), isNext);
      if (next != buildings.end())
      {
         // Selecting through the hover object and clickSelect applies the same match rules as a
         // mouse click, so the building set may still be empty afterwards.
         setHoverObject(*next);
         clickSelect(0);
      }
   }
   // A building selected by the forward search ends the command here without moving the camera.
   // The test for an empty list also protects the back() below.
   if (!self || !mBuildingSet->empty() || buildings.empty())
      return;
   // From the start; without a building of the local player the camera goes
   // to the last one examined.
   auto first = std::find_if(buildings.begin(), buildings.end(), isNext);
   SimObjectPtr<Building> chosen = first != buildings.end() ? first->getObject() : buildings.back().getObject();
   if (first != buildings.end())
   {
      setHoverObject(chosen);
      clickSelect(0);
   }
   if (self && chosen)
      centreCameraOn(chosen);
}

// --- questions ------------------------------------------------------------------------------------------

bool Selection::friendlySelected()
{
   // A selected building decides the answer alone; the squads are looked at only without one. An
   // empty selection is not friendly.
   if (auto* building = mBuildingSet->empty() ? nullptr : dynamic_cast<Building*>(mBuildingSet->first()))
      return building->getTeam() == localTeam();
   for (const SimObjectPtr<Squad>& squad : squadsOf(mSelectedSquads))
      if (Unit* first = firstUnit(squad))
         if (first->getTeam() == localTeam())
            return true;
   return false;
}

bool Selection::isBuildingSelected(const SimObject* building) const
{
   return building && mBuildingSet->isMember(const_cast<SimObject*>(building));
}

bool Selection::isSquadSelected(const Squad* squad) const
{
   return squad && mSelectedSquads->isMember(const_cast<Squad*>(squad));
}

bool Selection::showsRingOf(const Squad* squad) const
{
   if (!squad)
      return false;
   if (Unit* hovered = mHoverUnit; hovered && hovered->getSquad() == squad)
      return true;
   // The drag set counts only during a drag, since it may still hold the squads of an earlier
   // frame.
   if (mDragging && mDragSet->isMember(const_cast<Squad*>(squad)))
      return true;
   return isSquadSelected(squad);
}

std::vector<Squad*> Selection::getSelectedSquads() const
{
   // Plain pointers in selection order, good only until the next script evaluation, which may
   // delete a squad.
   std::vector<Squad*> squads;
   for (SimObject* member : *mSelectedSquads)
      if (auto* squad = dynamic_cast<Squad*>(member))
         squads.push_back(squad);
   return squads;
}

void Selection::centreCameraOn(SceneObject* object)
{
   if (object)
      moveCameraTo(object->getPosition());
}

void Selection::moveCameraTo(const Point3F& point)
{
   if (mScene)
      mScene->moveCameraTo(point);
}
} // namespace Thaumarchs
