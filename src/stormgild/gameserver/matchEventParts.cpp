/*
 * Reads the bodies of small match-event parts, each field in wire order, and reduces an
 * objective's separate flags to one status.
 */
#include "stormgild/gameserver/matchEventParts.h"

namespace Thaumarchs::GameServer
{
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
   // The order of the tests settles overlapping flags: completed and active together give
   // Completed, failed and active give Failed.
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
   // The widths differ: two bytes for the squad, then one for the player.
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
