// The single-player mission's action points and their buildings.
#include "stormgild/gameserver/match/singlePlayerMission.h"

#include "console/console.h"
#include "core/resManager.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "gui/core/guiControl.h"
#include "stormgild/battle/actionPointKinds.h"
#include "stormgild/battle/protectionLocation.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/userInfo.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/match/matchDataMessage.h"
#include "stormgild/gameserver/matchTraffic/matchUpdateMessage.h"
#include "stormgild/unit/body/rtsUnit.h"
#include "stormgild/utility/languageParser.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace Thaumarchs::GameServer
{
IMPLEMENT_CONOBJECT(SinglePlayerMission);

void SinglePlayerMission::handleMatchUpdate(MatchUpdateMessage& message)
{
   // A kind without a case here goes to the base match, so a new mission part needs its own case
   // to reach a mission handler.
   switch (MatchUpdateKind(message.getPartKind()))
   {
   case MatchUpdateKind::SpawnMob:
      return handleSpawnMobMessage(message);
   case MatchUpdateKind::PveMissionFailed:
      return handleMissionFailedMessage(message);
   case MatchUpdateKind::PveMissionCompleted:
      return handleMissionCompletedMessage(message);
   case MatchUpdateKind::MobOrderUpdate:
      return handleMobOrderUpdateMessage(message);
   case MatchUpdateKind::SpawnMobTemplate:
      return handleSpawnMobTemplateMessage(message);
   default:
      return Parent::handleMatchUpdate(message);
   }
}

// --- the mission's set-up ------------------------------------------------------------------

namespace
{
// The phrases of the mission types 0 to 5.
constexpr const char* kMissionTypePhrases[] = {
   "missioninfo_type_basic",       "missioninfo_type_boss",       "missioninfo_type_special",
   "missioninfo_type_convergence", "missioninfo_type_expedition", "missioninfo_type_treasure"};

// The translated type of a mission of types 0 to 5, or of a quest; "" for
// anything else.
std::string typeText(S32 kind, U32 type, bool spiritQuest)
{
   // The type number counts for missions alone and the spirit flag for quests alone. Type is
   // unsigned, so the upper bound is enough: mission type 5 gives the treasure phrase, type 6
   // leaves the key null and the text empty.
   const char* key = nullptr;
   if (kind == SinglePlayerDataMessage::Mission && type < std::size(kMissionTypePhrases))
      key = kMissionTypePhrases[type];
   else if (kind == SinglePlayerDataMessage::Quest)
      key = spiritQuest ? "questinfo_spiritquest" : "questinfo_quest";
   return key ? LanguageParser::getInstance()->findPhrase(key) : "";
}

// The server's icon name goes into "<bitmap:...>" markup below the item
// icons: only a plain relative name may, with no markup brackets, no
// control characters, no "." or ".." part and nothing absolute, so that
// the name can neither end the tag nor pick a file elsewhere.
bool isPlainIconName(const std::string& name)
{
   if (!ResManager::isWritablePath(name.c_str()) || name.find_first_of("<>") != std::string::npos)
      return false;
   // The parameter is unsigned on purpose: where char is signed, bytes from 0x80 up, as in UTF-8
   // names, would be negative and count as control characters.
   return std::none_of(name.begin(), name.end(),
                       [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

std::string iconMarkup(const std::string& name)
{
   if (isPlainIconName(name))
      return "<bitmap:vexa/data/icons/items/" + name + ">";
   // A refused name that is empty gets no log line; one with text is reported, and the mission
   // goes on without an icon.
   if (!name.empty())
      Con::errorf("Error, mission icon \"%s\" is not a plain file name; the mission shows no icon",
                  neutraliseMLText(name).c_str());
   return "";
}
} // namespace

void SinglePlayerMission::setup(MatchDataMessage& data)
{
   // The base set-up can end with this mission deleted. The pointer then reads null and the method
   // leaves before touching a member. Data of another class also stops here, with the mission's
   // fields left as they were.
   SimObjectPtr<SinglePlayerMission> alive(this);
   Parent::setup(data);
   auto* mission = dynamic_cast<SinglePlayerDataMessage*>(&data);
   if (!alive || !mission)
      return;
   mMissionKind = mission->mMissionKind;
   mSpiritQuest = mission->mSpiritQuest;
   mMobList = nullptr;
   mMissionInfo.mDescription = data.mFifthText;
   // Only a mission has a value; a quest never does.
   mMissionInfo.mValue = mMissionKind == SinglePlayerDataMessage::Mission ? mission->mMissionValue : 0;
   // Uses the kind and the spirit flag stored above, so those two have to be set first.
   mMissionInfo.mTypeText = typeText(mMissionKind, mission->mMissionType, mSpiritQuest);
   // The level is the 32-bit value after the race in the player's record.
   const MatchPlayer* local = findPlayer(0);
   // Without that player, or without its info, the level is 0.
   mMissionInfo.mPlayerLevel = local && local->mInfo ? S32(local->mInfo->valueI) : 0;
   mMissionInfo.mIcon = iconMarkup(mission->mIcon);
   mMissionExtra = mission->mThirdValue;
   // The flag can only hide the chat; when it is not set, the screen is left as it is.
   if (mission->mHideCombatChat)
      if (auto* chat = findScreen<GuiControl>("GUI_C_CombatChat"))
         chat->setVisible(false);
}

// --- the mission's outcome ------------------------------------------------------------------

void SinglePlayerMission::handleMissionCompletedMessage(MatchUpdateMessage&)
{
   Con::printf("Pve Mission is completed! We may now init combat resolution!");
   // Completion passes 0 and failure 1, the only difference between the two outcomes besides the
   // log line. The message's contents are not read.
   showResultsAndEnd(0);
}

void SinglePlayerMission::handleMissionFailedMessage(MatchUpdateMessage&)
{
   Con::printf("Pve Mission has failed! We may now init combat resolution!");
   showResultsAndEnd(1);
}

ActionPointLocation* SinglePlayerMission::createActionPoint(U32 type)
{
   // The second argument is false for a hospital on every machine; for other types it is true
   // unless this is the local host.
   return makeActionPointOfType(type, type != ActionPoint::HospitalLocation && !isLocalHost());
}

void SinglePlayerMission::createActionPointBuilding(ActionPointLocation* location)
{
   // A null location and a location without a record both end in a null record and the same error,
   // so the code below can rely on both.
   ActionPoint* record = location ? location->getRecord() : nullptr;
   if (!record)
   {
      Con::errorf("Error, location does not include an actionpoint");
      return;
   }
   switch (record->mType)
   {
   // Both destructable types share one builder, which looks at the type again to give the hostile
   // one its team.
   case ActionPoint::FriendlyDestructablePoint:
   case ActionPoint::HostileDestructablePoint: return createProtectionLocation(location);
   case ActionPoint::CapturePoint: return createCapturePoint(location);
   default: return Parent::createActionPointBuilding(location);
   }
}

namespace
{
// The capture point's datablock: its own for a shape the record names, the
// ready-made one without.
RTSUnitData* capturePointData(const ActionPoint& record)
{
   // No shape in the record means the shared datablock. The result is null if no object of that
   // name exists or it has another class, and createCapturePoint reports that.
   if (record.mShape.empty())
      return dynamic_cast<RTSUnitData*>(Sim::findObject("PveTacticalLocationData"));
   // The name is built from the point's id, so point 7 gets "CapturePoint7". The longest 32-bit
   // number takes 11 characters, 23 with the prefix, which fits the buffer.
   char name[32];
   std::snprintf(name, sizeof(name), "CapturePoint%d", S32(record.mActionPointId));
   // A datablock already registered under this name is used again, so a second call for the same
   // id creates nothing.
   if (auto* made = dynamic_cast<RTSUnitData*>(Sim::findObject(name)))
      return made;
   auto* data = new RTSUnitData;
   data->boxSize.set(5.0f, 5.0f, 6.0f);
   data->doShadow = true;
   // The cast result may be null, so callers have to test it like that of the lookup above.
   return dynamic_cast<RTSUnitData*>(registerServerShapeData(data, name, record.mShape));
}

// The destructable point's datablock: its own for a shape the record names
// (maximum damage from the record), the ready-made one without.
StrongholdData* destructableData(const ActionPoint& record)
{
   // The shared datablock is returned untouched, without the record's maximum damage;
   // createProtectionLocation sets that on the building itself.
   if (record.mShape.empty())
      return dynamic_cast<StrongholdData*>(Sim::findObject("StandardProtectionLocation"));
   char name[32];
   std::snprintf(name, sizeof(name), "Destructable%d", S32(record.mActionPointId));
   // As with capture points, one datablock serves each id: point 7 finds "Destructable7" if it was
   // made before.
   if (auto* made = dynamic_cast<StrongholdData*>(Sim::findObject(name)))
      return made;
   auto* data = new StrongholdData;
   data->boxSize.set(5.0f, 7.0f, 20.0f);
   data->doShadow = true;
   // Set before registration, so the datablock is complete when it is registered.
   data->maxDamage = F32(record.mMaxDamage);
   return dynamic_cast<StrongholdData*>(registerServerShapeData(data, name, record.mShape));
}
} // namespace

void SinglePlayerMission::createProtectionLocation(ActionPointLocation* location)
{
   ActionPoint* record = location ? location->getRecord() : nullptr;
   // Returns without a message, since createActionPointBuilding has already reported a missing
   // record before it gets here.
   if (!record)
      return;
   // The datablock is settled before the building is created, so a failure here leaves nothing
   // half made.
   StrongholdData* data = destructableData(*record);
   if (!data)
   {
      Con::errorf("Error, could not create/find the datablock for protectionlocation");
      return;
   }
   ProtectionLocation* building =
      ProtectionLocation::create(location->getPosition(), -1, data, record->mRotation, false);
   if (!building)
   {
      Con::errorf("Error, could not create ProtectPoint");
      return;
   }
   building->isHospital = false;
   building->setDefence(F32(record->mDefence));
   // Repeats what a datablock made for this point already holds, but is needed with the shared
   // one, which knows nothing of this record.
   building->setMaxDamage(F32(record->mMaxDamage));
   building->setScale(record->mScale);
   building->setAttackable(false);
   // Only the hostile kind is moved to the mobs' team and stripped of its owner; a friendly one
   // keeps what create gave it.
   if (record->mType == ActionPoint::HostileDestructablePoint)
   {
      building->setTeam(Con::getIntVariable("$ThaumarchsMobTeam"));
      building->setOwner(nullptr);
   }
   // Linked last, so each earlier return leaves the location without a new building.
   location->setLinkedBuilding(building);
}

void SinglePlayerMission::createCapturePoint(ActionPointLocation* location)
{
   ActionPoint* record = location ? location->getRecord() : nullptr;
   if (!record)
      return;
   // The team number is reduced to a yes or no: 0 gives false, while 1 and 2 both give true.
   // createProtectionLocation passes the number itself.
   const bool mobTeam = Con::getIntVariable("$ThaumarchsMobTeam") != 0;
   RTSUnitData* data = capturePointData(*record);
   if (!data)
   {
      Con::errorf("Error, could not create/find the datablock for CapturePoint");
      return;
   }
   // The capture value goes in through the constructor, so the object has it before it is placed
   // in the world.
   StrategicLocation* building =
      placeLocationBuilding(new CapturePointLocation(S32(record->mCaptureValue)), data, location->getPosition(),
                            record->mRotation, mobTeam);
   if (!building)
   {
      Con::errorf("Error, could not create StrategicLocation");
      return;
   }
   // The scale is applied to the placed building, and the link follows only once placing has
   // succeeded.
   building->setScale(record->mScale);
   location->setLinkedBuilding(building);
}
} // namespace Thaumarchs::GameServer
