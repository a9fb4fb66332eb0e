// The strategic-location tests' world: the soldier world with a match of
// two players (1: race 1, blue; 2: race 2, red), the host's battle
// connections bound to them (in "ClientGroup", teams 0 and 1), a location
// datablock on the soldier shape and script callbacks that log what the
// locations call into $calls.
#pragma once

#include "../unit/soldierWorld.h"

#include "stormgild/battle/strategicLocation.h"
#include "stormgild/gameserver/thaumarchsConnection.h"

#include <string>
#include <vector>

// A location whose inner state the tests set and read.
template <class T> class LocationProbe : public T
{
public:
   explicit LocationProbe(S32 captureMs = 0) : T(captureMs) {}
   using T::mProgress;
   using T::mCaptureTicks;
   using T::mDecayTicks;
   using T::setDurations;
   void makeGhost() { this->mNetFlags |= NetObject::IsGhost; }
};

// A listener that logs what it is told.
class ListenerLog : public Thaumarchs::StrategicLocationListener
{
public:
   void locationCaptured(Thaumarchs::Squad* squad) override
   {
      calls.push_back("captured");
      takers.push_back(squad);
   }
   void neutraliseStarted() override { calls.push_back("neutralise"); }
   void locationLost() override { calls.push_back("lost"); }
   std::vector<std::string> calls;
   std::vector<Thaumarchs::Squad*> takers;
};

class LocationWorld : public SoldierWorld
{
protected:
   static void SetUpTestSuite();
   void SetUp() override;
   void TearDown() override;

   // A registered location of class T at position (capture duration in
   // milliseconds), of team -1 unless told.
   // Decay and neutralisation in milliseconds, 0 for the capture's.
   template <class T>
   LocationProbe<T>* makeLocation(S32 captureMs, S32 decayMs = 0, S32 neutraliseMs = 0,
                                  const Point3F& at = Point3F(0, 0, 0))
   {
      auto* location = new LocationProbe<T>(captureMs);
      location->setDurations(captureMs, decayMs, neutraliseMs);
      location->team = -1;
      return placeLocation(location, at) ? location : nullptr;
   }
   bool placeLocation(Thaumarchs::Building* building, const Point3F& at);
   // A squad of player (its units' controlling connection is the player's).
   Thaumarchs::Squad* squadOf(S32 player, S32 units = 0, const Point3F& at = Point3F(0, 0, 0));
   // Ticks the location until done answers true; the tick it did, or 0.
   template <class Done> static S32 ticksUntil(Thaumarchs::StrategicLocation* location, S32 limit, Done done)
   {
      for (S32 t = 1; t <= limit; ++t)
      {
         location->simulateTick(nullptr);
         if (done())
            return t;
      }
      return 0;
   }
   static std::string calls() { return eval("return $calls;"); }

   Thaumarchs::GameServer::Match* match = nullptr;
   ThaumarchsConnection* connections[3] = {};
};
