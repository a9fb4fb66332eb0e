// IslandUnitController: the army figures (IslandUnit) of one world-map zone.
// From each territory record the world map passes on, it decides which
// players' figures stand on the territory, where, facing which way and in
// which animation state: the contester (the player capturing it) stands 2
// to the +x side of the territory's joint facing -x, the challenger 2 to the
// -x side facing +x. Figures of players who left the territory are sent
// dying; a figure whose death has played out leaves, one per 32 ms tick.
//
// The world map keeps one controller per zone visited. While the map is
// hidden the figures' 3D objects are deleted (detachObjects) and the
// figures only record where they stand; attachObjects makes the objects
// again there.
//
// The server's records choose the players: a controller keeps at most
// MaxUnitsPerTerritory figures per territory of its zone (a contester, a
// challenger and those still dying), and makes no more past that.
//
// Main thread only; creating a figure runs its unit type's script
// (createUnitDataBlock).
#pragma once

#include "math/mPoint.h"
#include "platform/iTickable.h"

#include <map>
#include <memory>
#include <vector>

namespace Thaumarchs
{
class IslandUnit;
class UnitCustomizeData;
namespace GameServer
{
class BattleMapTerritory;
class BattleMapZone;
class TerritoryTransformSource;
} // namespace GameServer

class IslandUnitController : public virtual ITickable
{
public:
   static constexpr F32 HalfGap = 2.0f;
   static constexpr F32 QuarterTurn = 1.5707964f;
   static constexpr size_t MaxUnitsPerTerritory = 4;

   // The anchors of the zone's territories from the scene (null: none).
   IslandUnitController(const GameServer::TerritoryTransformSource* scene,
                        std::shared_ptr<GameServer::BattleMapZone> zone);
   ~IslandUnitController() override;

   // Updates the figures of one territory by its state.
   void applyTerritoryState(const GameServer::BattleMapTerritory& territory);
   // A new 3D object for every figure without one, where the figure stands.
   void attachObjects();
   // Deletes every figure's 3D object; the figures stay.
   void detachObjects();
   // Releases every figure.
   void clearUnits();

   // The player's figure; a new one on the territory with the looks when
   // there is none and looks are given. Null for player 0.
   std::shared_ptr<IslandUnit> findOrCreateUnit(S32 playerId, S32 territoryId,
                                                const std::shared_ptr<UnitCustomizeData>& looks);
   // The player's figure, or null.
   std::shared_ptr<IslandUnit> findUnit(S32 playerId) const;
   // The most figures the controller keeps at once.
   size_t maxUnits() const;

   // Removes the first figure whose death has played out.
   void tick() override;
   void interpolate(F32) override {}
   void advanceFrame(F32) override {}

   const std::map<S32, std::shared_ptr<IslandUnit>>& getUnits() const { return mUnits; }
   const std::map<S32, Point3F>& getAnchors() const { return mAnchors; }
   const std::shared_ptr<GameServer::BattleMapZone>& getZone() const { return mZone; }

   const Point3F ContesterOffset{HalfGap, 0.0f, 0.0f};
   const Point3F ChallengerOffset{-HalfGap, 0.0f, 0.0f};
   const Point3F ContesterRotation{0.0f, 0.0f, -QuarterTurn};
   const Point3F ChallengerRotation{0.0f, 0.0f, QuarterTurn};

private:
   // The player's figure, when it stands on this territory, starts dying.
   void sendDying(S32 playerId, S32 territoryId);
   // The figures, each held for a walk that runs scripts.
   std::vector<std::shared_ptr<IslandUnit>> heldUnits() const;
   // Stands the figure at the territory's anchor plus the offset, turned.
   void place(IslandUnit& unit, S32 territoryId, const Point3F& offset, const Point3F& rotation);

   std::map<S32, std::shared_ptr<IslandUnit>> mUnits;
   std::shared_ptr<GameServer::BattleMapZone> mZone;
   std::map<S32, Point3F> mAnchors;
};
} // namespace Thaumarchs
