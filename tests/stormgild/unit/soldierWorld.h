// The soldier tests' world: the battle-unit world plus the soldier shape of
// tests/fixtures/stormgild/unit (tools/makeSoldier.py), its datablocks
// ("TestSoldierData" 1 x 1 x 2, "ShortData" 1 x 1 x 0.5, "LongData" 3 x 1 x 2),
// the squads' datablock, the waypoint markers' flag shape (a static shape
// fixture) and helpers that make squads and units.
#pragma once

#include "unitWorld.h"

#include "stormgild/gameserver/match/match.h"
#include "stormgild/unit/soldier/battleRoster.h"
#include "stormgild/unit/squad/squad.h"
#include "stormgild/unit/soldier/unit.h"

#include <cmath>
#include <vector>

// A unit whose inner state the tests set and read.
class SoldierProbe : public Thaumarchs::Unit
{
public:
   using Unit::mAnimatedState;
   using Unit::mDamage;
   using Unit::mDamageState;
   using Unit::mDestination;
   using Unit::mDirectToGoal;
   using Unit::mFaceTarget;
   using Unit::mGoal;
   using Unit::mHitPoints;
   using Unit::mLastPosition;
   using Unit::mLastTargetPosition;
   using Unit::mNextPosition;
   using Unit::mPosition;
   using Unit::mRecentDestinations;
   using Unit::mRot;
   using Unit::mSelectable;
   using Unit::mSpeed;
   using Unit::mState;
   using Unit::mTargetPosition;
   using Unit::mTargetYaw;
   using Unit::mUnitScale;
   using Unit::updateRings;
   explicit SoldierProbe(S32 id = 0) : Unit(id) {}
   void makeGhost() { mNetFlags |= IsGhost; }
   // The name of the running action.
   const char* actionName() const;
};

// A battle map that holds every point within 100 of the origin in x and y.
class OpenSquare : public Thaumarchs::MapBoundary
{
public:
   bool isInsideMap(const Point3F& p) const override { return std::fabs(p.x) < 100 && std::fabs(p.y) < 100; }
   Point3F findClosestIntersection(const Point3F&, const Point3F&) const override { return {0, 0, 0}; }
   bool findCrossedBoundaryEdge(const Point3F&, const Point3F&, Edge*) const override { return false; }
   std::vector<Point3F> getIntersections(const Point3F&, const Point3F&) const override { return {}; }
};

class SoldierWorld : public UnitWorld
{
protected:
   static void SetUpTestSuite();
   void TearDown() override;

   SoldierProbe* makeSoldier(const Point3F& position, Thaumarchs::Squad* squad, bool ghost = false,
                             const char* dataBlock = "TestSoldierData");
   Thaumarchs::Squad* makeSquad(bool ghost = false);
   // A registered host squad of T ("Guards", spawn template 7, made with
   // initial units, 0: count) of count soldiers of team, one apart in x
   // from start.
   template <class T = Thaumarchs::Squad>
   T* squadOf(S32 count, S32 team, const Point3F& start, S32 initial = 0)
   {
      auto* squad = new T("Guards", initial ? initial : count, 7);
      squad->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("SquadDataBlock")));
      EXPECT_TRUE(squad->registerObject());
      keep(squad);
      for (S32 i = 0; i < count; ++i)
         makeSoldier(start + Point3F(F32(i), 0, 0), squad)->setTeam(team);
      squad->calcCenter();
      return squad;
   }
   // A registered match with settings, made the current one: the defence
   // curve (A, B, C, D) = (40, 1, 0.05, 0.8), on which a defence of 20 takes
   // 0.4 of a hit away, and the share of the maximum morale a broken squad
   // must win back.
   Thaumarchs::GameServer::Match* startBattleMatch(F32 moraleRecovery);
};

// Whether a line printed while capture lived holds text.
inline bool logged(const ConsoleCapture& capture, const std::string& text)
{
   for (const auto& line : capture.all())
      if (line.second.find(text) != std::string::npos)
         return true;
   return false;
}
