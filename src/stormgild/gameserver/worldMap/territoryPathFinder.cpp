/*
 * Searches outward from a start territory along neighbour links until the goal is at the front of
 * the open list, then reads the chain back. findPath seeds mOpen, search keeps taking its front,
 * and expand adds unseen neighbours and moves the entry to mClosed, where buildResult looks up
 * parents. Neither list is emptied between searches, so a finder serves one call of findPath or
 * findPathPoints.
 */
#include "stormgild/gameserver/worldMap/territoryPathFinder.h"

#include "stormgild/gameserver/worldMap/patriaMap.h"

#include <algorithm>

namespace Thaumarchs::GameServer
{
void TerritoryPathFinder::setup(const TerritoryTransformSource* island,
                                std::shared_ptr<PatriaMapZone> zone)
{
   mIsland = island;
   mZone = std::move(zone);
}

Point3F TerritoryPathFinder::positionOf(S32 territoryId) const
{
   return mIsland->getTerritoryTransform(territoryId).getPosition();
}

std::vector<S32> TerritoryPathFinder::findPath(S32 start, S32 goal)
{
   // positionOf uses mIsland unchecked, so this test has to come first.
   if (!mIsland || start == goal)
      return {};
   mStart = start;
   mGoal = goal;
   mOpen.push_back(Entry{start, -1, 0.0f});
   mStartPosition = positionOf(start);
   return search();
}

std::vector<Point3F> TerritoryPathFinder::findPathPoints(S32 start, S32 goal)
{
   std::vector<Point3F> points;
   for (S32 id : findPath(start, goal))
      points.push_back(positionOf(id));
   return points;
}

bool TerritoryPathFinder::isOpen(S32 id) const
{
   return std::any_of(mOpen.begin(), mOpen.end(), [id](const Entry& e) { return e.id == id; });
}

bool TerritoryPathFinder::isClosed(S32 id) const
{
   return std::any_of(mClosed.begin(), mClosed.end(), [id](const Entry& e) { return e.id == id; });
}

// After every entry of an equal or smaller distance, so that ties keep the
// order in which they were reached.
void TerritoryPathFinder::insertOpen(const Entry& entry)
{
   // With distances 2, 5, 5, 8 a new 5 goes in before the 8.
   auto after = std::find_if(mOpen.begin(), mOpen.end(),
                             [&](const Entry& e) { return e.distance > entry.distance; });
   mOpen.insert(after, entry);
}

void TerritoryPathFinder::expand(const Entry& entry)
{
   std::shared_ptr<PatriaMapTerritory> territory = mZone ? mZone->findTerritory(entry.id) : nullptr;
   if (territory)
      for (S32 neighbour : territory->neighbours)
      {
         F32 distance = (positionOf(neighbour) - mStartPosition).len();
         if (!isOpen(neighbour) && !isClosed(neighbour))
            insertOpen(Entry{neighbour, entry.id, distance});
      }
   // Looked up by id after the insertions: a neighbour nearer the start may now stand in front of
   // this entry.
   auto open =
       std::find_if(mOpen.begin(), mOpen.end(), [&](const Entry& e) { return e.id == entry.id; });
   if (open != mOpen.end())
      mOpen.erase(open);
   if (!isClosed(entry.id))
      mClosed.push_back(entry);
}

std::vector<S32> TerritoryPathFinder::search()
{
   while (!mOpen.empty())
   {
      // A copy, since expand inserts into and erases from mOpen.
      Entry current = front();
      if (current.id == mGoal)
         return buildResult(current);
      expand(current);
   }
   return {};
}

std::vector<S32> TerritoryPathFinder::buildResult(const Entry& goal) const
{
   std::vector<S32> path;
   Entry current = goal;
   // For the chain 1, 4, 7 this collects 7 and 4 and stops at 1, whose parent is -1; reversed, the
   // path is 4, 7.
   while (current.parent != -1)
   {
      path.push_back(current.id);
      auto parent = std::find_if(mClosed.begin(), mClosed.end(),
                                 [&](const Entry& e) { return e.id == current.parent; });
      if (parent == mClosed.end())
         break;
      current = *parent;
   }
   std::reverse(path.begin(), path.end());
   return path;
}
} // namespace Thaumarchs::GameServer
