// The event parts of the game server's match updates: an action point and
// its verdict, a strategic location's action, the mission's end, an objective's state, a player leaving or
// winning, mind control, a splash text, a consumable used. Each is read by
// itself on the reader thread (bodies after the u32 part kind; integers
// big-endian, flag = 1 byte, true only for 1, string = u16 n + n bytes):
//
//   kind  class                           body
//    0    ActionPointInfoMessage          one action point record
//                                         (actionPoint.h)
//    2    ActionPointActivatedMessage     u32 action point id
//    3    ActionPointFailedMessage        u32 action point id
//    4    ActionPointCompletedMessage     u32 action point id
//    5    PveMissionFailedMessage         -
//    6    PveMissionCompletedMessage      -
//    9    ObjectiveUpdateMessage          u32 objective id, u32 parent id,
//                                         flag critical, flag completed,
//                                         flag failed, flag active,
//                                         string title, string description
//   14    PlayerSurrenderedMessage        u32 player id
//   15    PlayerWonMessage                u32 player id
//   16    PlayerDisconnectedMessage       u32 player id, flag match over
//   18    MatchReadyMessage               -
//   22    MatchStartMessage               -
//   26    MindControlMessage              u16 squad id, u8 controlling player
//   27    MindControlExpirationMessage    u16 squad id
//   28    SplashMessage                   string splash text
//   31    StrategicLocationActions::      u32 action point id, u8 action
//         ActionMessage                   kind, the action record of that kind
//                                         (strategicLocationActions.h; any
//                                         kind but 1 to 3: a plain action)
//   34    ConsumableUseMessage            u32 (kept), u32 consumable item id,
//                                         u32 squad id
#pragma once

#include "stormgild/gameserver/matchTraffic/actionDataMessage.h"
#include "stormgild/gameserver/match/actionPoint.h"
#include "stormgild/gameserver/match/strategicLocationActions.h"

#include <memory>
#include <string>

namespace Thaumarchs::GameServer
{
// --- action points ----------------------------------------------------------------------

// A new action point of the mission. It is read on the reader thread and
// registered on the main thread; one the simulation refuses is deleted, and
// one the match does not take goes with the message.
class ActionPointInfoMessage : public ActionDataMessage
{
public:
   ~ActionPointInfoMessage() override;
   void unpack(NetworkStream& stream) override;
   void completeOnMainThread(const Match*) override;

   // The registered point, or null (not yet registered, refused, or taken).
   ActionPoint* getActionPoint() const { return mRegistered.getObject(); }
   // Hands the registered point over: the match deletes it from then on.
   ActionPoint* takeActionPoint();

private:
   std::unique_ptr<ActionPoint> mRead;
   SimObjectPtr<ActionPoint> mRegistered;
};


class ActionPointVerdictPart : public U32FieldsPart<1>
{
public:
   U32 getActionPointId() const { return mFields[0]; }
};

class ActionPointActivatedMessage : public ActionPointVerdictPart
{
};

class ActionPointFailedMessage : public ActionPointVerdictPart
{
};

class ActionPointCompletedMessage : public ActionPointVerdictPart
{
};

namespace StrategicLocationActions
{
// An action at an upgradeable strategic location; its name is found in the
// match on the main thread.
class ActionMessage : public ActionDataMessage
{
public:
   void unpack(NetworkStream& stream) override;
   void completeOnMainThread(const Match* match) override;

   U32 mActionPointId = 0;
   U8 mActionKind = 0;
   std::unique_ptr<ActionData> mAction;
};
} // namespace StrategicLocationActions

// --- events without a body -----------------------------------------------------------

class PveMissionFailedMessage : public EmptyPart
{
};

class PveMissionCompletedMessage : public EmptyPart
{
};

class MatchReadyMessage : public EmptyPart
{
};

class MatchStartMessage : public EmptyPart
{
};

// --- objectives -----------------------------------------------------------------------

class ObjectiveUpdateMessage : public ActionDataMessage
{
public:
   // The objective's status as the objectives report it to scripts.
   enum Status : S32
   {
      Completed = 0,
      Failed = 1,
      Active = 2,
      Inactive = 3,
   };

   void unpack(NetworkStream& stream) override;

   // Completed over failed over active.
   Status getStatus() const;

   U32 mObjectiveId = 0;
   U32 mParentId = 0;
   bool mCritical = false;
   bool mCompleted = false;
   bool mFailed = false;
   bool mActive = false;
   std::string mTitle;
   std::string mDescription;
};

// --- players --------------------------------------------------------------------------

class PlayerSurrenderedMessage : public U32FieldsPart<1>
{
public:
   U32 getPlayerId() const { return mFields[0]; }
};

class PlayerWonMessage : public U32FieldsPart<1>
{
public:
   U32 getPlayerId() const { return mFields[0]; }
};

class PlayerDisconnectedMessage : public ActionDataMessage
{
public:
   void unpack(NetworkStream& stream) override;

   U32 mPlayerId = 0;
   // True: the match ends and its combat resolution follows; false: only
   // the notice that the opponent left.
   bool mMatchOver = false;
};

// --- mind control ----------------------------------------------------------------------

class MindControlMessage : public ActionDataMessage
{
public:
   void unpack(NetworkStream& stream) override;

   U16 mSquadId = 0;
   U8 mControllerPlayerId = 0;
};

class MindControlExpirationMessage : public ActionDataMessage
{
public:
   void unpack(NetworkStream& stream) override;

   U16 mSquadId = 0;
};

// --- texts and consumables ---------------------------------------------------------------

class SplashMessage : public ActionDataMessage
{
public:
   void unpack(NetworkStream& stream) override;

   std::string mText;
};

class ConsumableUseMessage : public U32FieldsPart<3>
{
public:
   U32 getFirstValue() const { return mFields[0]; }
   U32 getItemId() const { return mFields[1]; }
   U32 getSquadId() const { return mFields[2]; }
};
} // namespace Thaumarchs::GameServer
