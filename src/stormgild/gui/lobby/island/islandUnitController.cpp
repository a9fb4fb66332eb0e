// The world map's army figures (see islandUnitController.h).
#include "stormgild/gui/lobby/island/islandUnitController.h"

#include "stormgild/gameserver/worldMap/battleMap.h"
#include "stormgild/gameserver/worldMap/territoryPathFinder.h"
#include "stormgild/gui/lobby/island/islandUnit.h"

#include <algorithm>

namespace Thaumarchs
{
using GameServer::BattleMapTerritory;

// Keeps at most one figure per player on the world map and drives it from the territories'
// statuses. The constructor reads each territory's position from the scene once;
// applyTerritoryState then creates figures, places them by those positions and sets their states.
// A figure sent off is only marked Dying: it turns itself to Gone, and tick removes it.
// detachObjects and attachObjects delete and remake the figures' simulation objects, while the
// figures keep their states and positions.
IslandUnitController::IslandUnitController(const GameServer::TerritoryTransformSource* scene,
                                           std::shared_ptr<GameServer::BattleMapZone> zone)
    : mZone(std::move(zone))
{
   if (scene && mZone)
      for (const auto& [key, territory] : mZone->territories)
         mAnchors[territory->id] = scene->getTerritoryTransform(territory->id).getPosition();
   setTicking(true);
}

IslandUnitController::~IslandUnitController()
{
   setTicking(false);
}

std::shared_ptr<IslandUnit> IslandUnitController::findUnit(S32 playerId) const
{
   auto found = mUnits.find(playerId);
   return found == mUnits.end() ? nullptr : found->second;
}

// An existing figure is returned before looks and limit are tested, with the territory and looks
// it was made with, so callers compare its territory themselves. Player 0 stands for nobody and
// gets none.
std::shared_ptr<IslandUnit>
IslandUnitController::findOrCreateUnit(S32 playerId, S32 territoryId,
                                       const std::shared_ptr<UnitCustomizeData>& looks)
{
   if (playerId == 0)
      return nullptr;
   if (std::shared_ptr<IslandUnit> unit = findUnit(playerId))
      return unit;
   if (!looks)
      return nullptr;
   if (mUnits.size() >= maxUnits())
      return nullptr;
   auto unit = std::make_shared<IslandUnit>(playerId, territoryId, looks);
   mUnits[playerId] = unit;
   return unit;
}

size_t IslandUnitController::maxUnits() const
{
   // Counts at least one territory, so a map without any still allows MaxUnitsPerTerritory
   // figures; with ten territories the limit is ten times that.
   const size_t territories = std::max(mAnchors.size(), mZone ? mZone->territories.size() : 0);
   return MaxUnitsPerTerritory * std::max<size_t>(territories, 1);
}

void IslandUnitController::sendDying(S32 playerId, S32 territoryId)
{
   std::shared_ptr<IslandUnit> unit = playerId ? findUnit(playerId) : nullptr;
   // A player's figure may stand on another territory by now; then news from this one must not end
   // it.
   if (unit && unit->mTerritory == territoryId)
      unit->mState = IslandUnit::Dying;
}

void IslandUnitController::place(IslandUnit& unit, S32 territoryId, const Point3F& offset,
                                 const Point3F& rotation)
{
   // A territory without a recorded position leaves the figure where it is.
   auto anchor = mAnchors.find(territoryId);
   if (anchor != mAnchors.end())
      unit.setPosition(anchor->second + offset, rotation);
}

void IslandUnitController::applyTerritoryState(const BattleMapTerritory& territory)
{
   const S32 id = territory.id;
   switch (territory.status)
   {
   case GameServer::Unclaimed:
      sendDying(territory.previousContestingUser, id);
      sendDying(territory.previousChallengingUser, id);
      break;
   case GameServer::Contested:
      // Former users are sent off before the contester is set to Idle. If player 7 challenged
      // before and contests now, the figure is marked Dying here and revived below; the other
      // order would end it.
      sendDying(territory.previousChallengingUser, id);
      sendDying(territory.previousContestingUser, id);
      if (std::shared_ptr<IslandUnit> contester =
              findOrCreateUnit(territory.contestingUser, id, territory.contesterLooks))
      {
         contester->mState = IslandUnit::Idle;
         place(*contester, id, ContesterOffset, ContesterRotation);
      }
      sendDying(territory.challengingUser, id);
      break;
   case GameServer::Battle:
      // A player has one figure for the whole map, so one that belongs to another territory is
      // left alone, neither moved nor set fighting.
      if (std::shared_ptr<IslandUnit> challenger =
              findOrCreateUnit(territory.challengingUser, id, territory.challengerLooks);
          challenger && challenger->mTerritory == id)
      {
         place(*challenger, id, ChallengerOffset, ChallengerRotation);
         challenger->mState = IslandUnit::AttackingHome;
      }
      if (std::shared_ptr<IslandUnit> contester =
              findOrCreateUnit(territory.contestingUser, id, territory.contesterLooks);
          contester && contester->mTerritory == id)
      {
         contester->mState = IslandUnit::DefendingHome;
         place(*contester, id, ContesterOffset, ContesterRotation);
      }
      break;
   case GameServer::Claimed:
      // Both the former and the present fighters leave; an id that appears twice is just marked
      // twice, and 0 is skipped.
      sendDying(territory.previousContestingUser, id);
      sendDying(territory.previousChallengingUser, id);
      sendDying(territory.challengingUser, id);
      sendDying(territory.contestingUser, id);
      break;
   default:
      break;
   }
}

void IslandUnitController::tick()
{
   for (auto entry = mUnits.begin(); entry != mUnits.end(); ++entry)
      if (entry->second->mState == IslandUnit::Gone)
      {
         mUnits.erase(entry);
         // Erasing invalidates the iterator, so the walk ends here. Three figures gone at once
         // take three ticks to remove.
         return;
      }
}

std::vector<std::shared_ptr<IslandUnit>> IslandUnitController::heldUnits() const
{
   std::vector<std::shared_ptr<IslandUnit>> units;
   units.reserve(mUnits.size());
   for (const auto& [id, unit] : mUnits)
      units.push_back(unit);
   return units;
}

// Making a figure's object runs its unit type's script, which may clear or
// refill the figures: the walk holds its own references to them.
void IslandUnitController::attachObjects()
{
   for (const std::shared_ptr<IslandUnit>& unit : heldUnits())
   {
      if (unit->getDisplayUnit())
         continue;
      unit->createDisplayUnit();
      // Only the position is stored in the figure, so the new unit stands there with no yaw until
      // it is placed again.
      if (Unit* figure = unit->getDisplayUnit())
         figure->setPositionYaw(unit->mPosition, Point3F(0.0f, 0.0f, 0.0f));
      // The banner was put at the new unit's first position and has to follow the move just made.
      if (IslandUnitBanner* banner = unit->getBanner(); banner && unit->getDisplayUnit())
         banner->setPosition(unit->getDisplayUnit()->getPosition());
   }
}

// The figures stay in mUnits with hero, state and position. Deletion empties their pointers, which
// is how attachObjects knows which ones to rebuild.
void IslandUnitController::detachObjects()
{
   for (const std::shared_ptr<IslandUnit>& unit : heldUnits())
   {
      // The name plate goes too: it would stand alone over the next scene.
      if (unit->mBanner)
         unit->mBanner->deleteObject();
      if (unit->mUnit)
         unit->mUnit->deleteObject();
   }
}

// Drops only the controller's references: a figure also held elsewhere, as by the list
// attachObjects walks, lives until that holder lets go.
void IslandUnitController::clearUnits()
{
   for (auto& [id, unit] : mUnits)
      unit.reset();
   mUnits.clear();
}
} // namespace Thaumarchs
