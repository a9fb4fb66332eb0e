/*
 * Decodes match events in two steps: unpack reads fields strictly in wire order, since no field
 * carries a tag, and completeOnMainThread finishes the two that need registration or the match. An
 * action point passes from mRead to mRegistered, and then to whoever calls takeActionPoint.
 */
#include "stormgild/gameserver/matchTraffic/matchEventParts.h"

namespace Thaumarchs::GameServer
{
void ActionPointInfoMessage::unpack(NetworkStream& stream)
{
   mRead = std::make_unique<ActionPoint>();
   mRead->read(stream);
}

void ActionPointInfoMessage::completeOnMainThread(const Match*)
{
   // Emptying mRead first makes a second call do nothing. Ownership is released only after
   // registerObject succeeds; until then the local pointer still deletes the point.
   std::unique_ptr<ActionPoint> point = std::move(mRead);
   if (point && point->registerObject())
      mRegistered = point.release();
}

ActionPointInfoMessage::~ActionPointInfoMessage()
{
   if (ActionPoint* point = mRegistered)
      point->deleteObject();
}

ActionPoint* ActionPointInfoMessage::takeActionPoint()
{
   ActionPoint* point = mRegistered;
   // Clearing the pointer keeps the destructor from deleting a point the caller now owns.
   mRegistered = nullptr;
   return point;
}

void StrategicLocationActions::ActionMessage::unpack(NetworkStream& stream)
{
   mActionPointId = stream.readU32();
   mActionKind = stream.readU8();
   // The kind selects the record class, so it must be read before the record itself.
   mAction = ActionData::create(mActionKind);
   mAction->read(stream);
}

void StrategicLocationActions::ActionMessage::completeOnMainThread(const Match* match)
{
   if (mAction)
      mAction->resolveName(match);
}

void ObjectiveUpdateMessage::unpack(NetworkStream& stream)
{
   mObjectiveId = stream.readU32();
   mParentId = stream.readU32();
   mCritical = stream.readBool();
   mCompleted = stream.readBool();
   mFailed = stream.readBool();
   mActive = stream.readBool();
   mTitle = stream.readString();
   mDescription = stream.readString();
}

ObjectiveUpdateMessage::Status ObjectiveUpdateMessage::getStatus() const
{
   // The flags may overlap: failed and active together give Failed.
   if (mCompleted)
      return Completed;
   if (mFailed)
      return Failed;
   return mActive ? Active : Inactive;
}

void PlayerDisconnectedMessage::unpack(NetworkStream& stream)
{
   mPlayerId = stream.readU32();
   mMatchOver = stream.readBool();
}

void MindControlMessage::unpack(NetworkStream& stream)
{
   mSquadId = stream.readU16();
   mControllerPlayerId = stream.readU8();
}

void MindControlExpirationMessage::unpack(NetworkStream& stream)
{
   mSquadId = stream.readU16();
}

void SplashMessage::unpack(NetworkStream& stream)
{
   mText = stream.readString();
}
} // namespace Thaumarchs::GameServer
