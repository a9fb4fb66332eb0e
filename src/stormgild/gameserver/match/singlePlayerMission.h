// SinglePlayerMission: the match of a mission or a quest that one player
// fights against the game's own forces. It is always single-player, so the
// local player hosts its battle. Its set-up keeps what the mission screens
// show of it (the mission information record, getMissionInfo); it ends only
// through its own outcome parts (kinds 5 and 6), never through a surrender.
//
// Its action points differ from the match's in their buildings: a capture
// point gets a CapturePointLocation (createCapturePoint), a destructable
// point a protection location (createProtectionLocation), and a hospital is
// always ghosted.
#pragma once

#include "stormgild/gameserver/match/match.h"

#include <string>

namespace Thaumarchs::GameServer
{
// What the mission screens show of a mission or quest (the assembly's event
// information frame): its value (the enemy rating), the player's level, the
// icon as inline markup, the description and the translated type text.
struct MissionInfo
{
   U32 mValue = 0;
   S32 mPlayerLevel = 0;
   std::string mIcon;
   std::string mDescription;
   std::string mTypeText;
};

class SinglePlayerMission : public Match
{
public:
   typedef Match Parent;
   DECLARE_CONOBJECT(SinglePlayerMission);

   bool isSinglePlayer() const override { return true; }

   // The match's set-up, then the mission's own fields from the
   // single-player data. A mission type outside 0 to 5 gives no type text,
   // a quest no value; an icon name that is not a plain relative name gives
   // no icon (logged). The hide-chat flag hides the combat chat.
   void setup(MatchDataMessage& data) override;
   MissionInfo getMissionInfo() const { return mMissionInfo; }

   // Kinds 1, 5, 6, 10 and 32 are the mission's own; every other kind goes
   // to the match.
   void handleMatchUpdate(MatchUpdateMessage& message) override;

   ActionPointLocation* createActionPoint(U32 type) override;
   void createActionPointBuilding(ActionPointLocation* location) override;
   // The building of a destructable point (types 3 and 4): a
   // ProtectionLocation of the local player (a hostile one of the mob team,
   // without owner) on the datablock "Destructable<id>" made for the
   // record's shape (only a shape below the mod paths), else on
   // "StandardProtectionLocation".
   virtual void createProtectionLocation(ActionPointLocation* location);
   // The building of a capture point: a CapturePointLocation on the
   // datablock "CapturePoint<id>" made for the record's shape (only a shape
   // below the mod paths), else on "PveTacticalLocationData".
   virtual void createCapturePoint(ActionPointLocation* location);

protected:
   // A mob spawned by the mission (kind 1) or from a mob template (kind 32)
   // (singlePlayerMissionSpawns.cpp).
   void handleSpawnMobMessage(MatchUpdateMessage& message) override;
   virtual void handleSpawnMobTemplateMessage(MatchUpdateMessage& message);
   // The mission's outcome (kinds 6 and 5): the results screen, the end of
   // the match and the victory or defeat music.
   virtual void handleMissionCompletedMessage(MatchUpdateMessage& message);
   virtual void handleMissionFailedMessage(MatchUpdateMessage& message);
   // Only at the start, whatever the part's flags; the army headquarters
   // frame is left alone (singlePlayerMissionUpdates.cpp).
   void handleAssemblyInitMessage(MatchUpdateMessage& message) override;
   // A mission ends only through its own outcome.
   void handlePlayerSurrenderedMessage(MatchUpdateMessage&) override {}

public:
   S32 mMissionKind = 0; // 1 mission, 2 quest (SinglePlayerDataMessage)
   bool mSpiritQuest = false;
   MissionInfo mMissionInfo;
   // The data's third mission value: the expedition's health.
   U32 mMissionExtra = 0;
   // Neither comes with the single-player data: the drop object id stays 0
   // and the mob list none until the mission's scripts or battle give them.
   U32 mDropObjectId = 0;
   SimObjectPtr<SimObject> mMobList;
};
} // namespace Thaumarchs::GameServer
