// Ground heights, the range query and the damage-position list.
#include "stormgild/unit/soldier/unitQueries.h"

#include "console/console.h"
#include "game/gameBase.h"
#include "platform/platformString.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/container.h"
#include "stormgild/unit/soldier/unit.h"
#include "terrain/terrData.h"

#include <cmath>

namespace
{
// The ray runs from 1000 down to -1000, so ground outside that span is not hit and callers keep
// their own height.
constexpr F32 kRayTop = 1000.0f;
constexpr F32 kSameHeight = 0.01f;
constexpr F32 kDamageReach = 16.0f;

// The streamed terrain's height at (x, y) through one container.
bool rayHeight(Container& container, F32 x, F32 y, F32* height)
{
   RayInfo hit;
   if (!container.castRay(Point3F(x, y, kRayTop), Point3F(x, y, -kRayTop), GroundRayMask, &hit))
      return false;
   *height = hit.point.z;
   return true;
}

// Small differences keep the caller's height: with own at 5.0, a candidate of 5.005 gives 5.0 and
// one of 5.3 gives 5.3.
F32 chooseHeight(bool found, F32 candidate, F32 own)
{
   return found && std::fabs(candidate - own) > kSameHeight ? candidate : own;
}

std::vector<DamagePosition>& damageList()
{
   // Built on first use and shared by all the functions of DamagePositions.
   static std::vector<DamagePosition> entries;
   return entries;
}
} // namespace

// --- ground -----------------------------------------------------------------------------------

F32 getObjectGroundHeight(const GameBase* object)
{
   const Point3F position = object->getPosition();
   const bool client = object->isGhost();
   // Ghosts look in the client's scene, other objects in the server's; the ray below picks its
   // container by the same rule.
   SceneGraph* scene = client ? gClientSceneGraph : gServerSceneGraph;
   auto* terrain = scene ? dynamic_cast<TerrainBlock*>(scene->getCurrentTerrain()) : nullptr;
   F32 candidate = position.z;
   bool found = false;
   if (terrain)
   {
      Point3F local;
      terrain->getWorldTransform().mulPoint(position, local);
      const Point3F& scale = terrain->getScale();
      // A zero scale would divide by zero, so the lookup is skipped and the object keeps its own
      // height. With a scale of 2, a local x of 30 is looked up at 15.
      if (scale.x != 0.0f && scale.y != 0.0f)
         found = terrain->getHeight(Point2F(local.x / scale.x, local.y / scale.y), &candidate);
   }
   else
      found = rayHeight(client ? gClientContainer : gServerContainer, position.x, position.y, &candidate);
   return chooseHeight(found, candidate, position.z);
}

F32 getGroundHeightAt(F32 x, F32 y, F32 defaultZ, bool server)
{
   F32 height = defaultZ;
   const bool found = rayHeight(server ? gServerContainer : gClientContainer, x, y, &height);
   return chooseHeight(found, height, defaultZ);
}

// --- the range query -------------------------------------------------------------------------------

UnitRangeQuery::UnitRangeQuery(const Point3F& centre, F32 radius) : mCentre(centre), mRadius(radius)
{
}

UnitRangeQuery::UnitRangeQuery(F32 radius, bool includeOwnTeam, bool includeOtherTeams, S32 team, F64 x,
                               F64 y, F64 z)
   : mCentre(F32(x), F32(y), F32(z)), mRadius(radius), mIncludeOwnTeam(includeOwnTeam),
     mIncludeOtherTeams(includeOtherTeams), mTeam(team)
{
}

void UnitRangeQuery::test(SceneObject* object)
{
   if (!object)
      return;
   // Squared distances are compared, filed and later reported, which saves the root and keeps the
   // same order.
   const F32 distanceSquared = (object->getPosition() - mCentre).lenSquared();
   // An object exactly at the radius is still taken.
   if (mRadius > 0.0f && mRadius * mRadius < distanceSquared)
      return;
   if (object->getType() & UnitObjectType)
   {
      // Only soldiers carry the bit; anything else that does is refused.
      auto* unit = dynamic_cast<Thaumarchs::Unit*>(object);
      if (!unit)
         return;
      // The team filter works only when exactly one of the two flags is set; with both or neither,
      // units of every team pass. Objects without the unit bit skip it altogether.
      if (mIncludeOwnTeam && !mIncludeOtherTeams && unit->getTeam() != mTeam)
         return;
      if (mIncludeOtherTeams && !mIncludeOwnTeam && unit->getTeam() == mTeam)
         return;
   }
   add(distanceSquared, object);
}

void UnitRangeQuery::add(F32 distanceSquared, SceneObject* object)
{
   // Equal keys keep their order of insertion.
   mResults.emplace(distanceSquared, object);
}

SceneObject* UnitRangeQuery::next()
{
   if (mResults.empty())
   {
      mCurrentDistance = 0.0f;
      return nullptr;
   }
   const auto first = mResults.begin();
   // This is the key as filed by test, so an object 5 away reports 25. Key and object are copied
   // out before the erase, which ends the iterator's life.
   mCurrentDistance = first->first;
   SceneObject* object = first->second;
   mResults.erase(first);
   return object;
}

// --- damage positions ------------------------------------------------------------------------------

void DamagePositions::add(F32 x, F32 y, S32 id)
{
   std::vector<DamagePosition>& entries = damageList();
   // Room is made before the push, so the list never grows past MaxEntries. New entries go to the
   // back, which keeps the oldest at the front.
   if (entries.size() >= MaxEntries)
      entries.erase(entries.begin());
   entries.push_back({x, y, id});
}

bool DamagePositions::remove(F32 x, F32 y, S32 id)
{
   std::vector<DamagePosition>& entries = damageList();
   // The search runs from the oldest entry and returns right after the erase, since the iterator
   // is no longer valid. Both limits are strict: an entry at x 100 matches 115 but not 116.
   for (auto it = entries.begin(); it != entries.end(); ++it)
      if (std::fabs(it->x - x) < kDamageReach && std::fabs(it->y - y) < kDamageReach && it->id == id)
      {
         entries.erase(it);
         return true;
      }
   return false;
}

const std::vector<DamagePosition>& DamagePositions::list()
{
   // This is the live list, not a copy: a later add, remove or clear can invalidate iterators and
   // references into it.
   return damageList();
}

void DamagePositions::clear()
{
   damageList().clear();
}

ConsoleFunction(onRemoveDamage, void, 4, 4, "")
{
   // argv[0] is the function's own name, so the count of 4 means three arguments: x, y and the id.
   if (!DamagePositions::remove(strToFloat(argv[1]), strToFloat(argv[2]), strToInt(argv[3])))
      Con::errorf("Unable to find the position to remove");
}

// Files a damage position, so that scripts can fill the list that
// "onRemoveDamage" empties.
ConsoleFunction(onAddDamage, void, 4, 4, "")
{
   DamagePositions::add(strToFloat(argv[1]), strToFloat(argv[2]), strToInt(argv[3]));
}
