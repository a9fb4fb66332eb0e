// GameConnection: handshake, life cycle, packets, control and camera objects.
#include "game/connection/gameConnection.h"

#include "console/console.h"
#include "console/consoleInternal.h"
#include "console/simObjects/simDataBlock.h"
#include "core/bitStream.h"
#include "game/gameFunctions.h"
#include "game/gameProcess.h"
#include "game/shapeBase/shapeBase.h"
#include "platform/platformNet.h"
#include "platform/platformTimer.h"
#include "sim/net/netInterface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Joins a client to its host, then carries moves one way and the state of the controlled objects
// the other. The connect request is read in the order it is written, and onConnectionEstablished
// then splits the roles: the initiator becomes the process's server connection, the accepting end
// joins "ClientGroup" and calls "onConnect". From there the packet and move methods branch on that
// role, and each packet holds this class's section before the core's. The client reports a
// checksum of its control object, and the host answers with full control data just when its own
// differs. Code that can run scripts holds a SimObjectPtr to the connection and tests it before
// touching members again.
IMPLEMENT_CONOBJECT(GameConnection);

SimObjectPtr<GameConnection> GameConnection::smServerConnection;

namespace
{
S32 gLagThreshold = 0;
bool gSpecialFog = false;

// The chase camera: the views of the last frames, the oldest shown.
struct ChaseRing
{
   std::vector<MatrixF> slots;
   U32 head = 0;
   U32 tail = 0;
};
// One ring serves the whole process, which is why setChaseFrames can be static; it is not part of
// any connection's state.
ChaseRing& chaseRing()
{
   static ChaseRing ring;
   return ring;
}

// Equal texts, in a time that does not depend on where they differ.
bool sameSecret(const std::string& a, const std::string& b)
{
   const size_t length = std::max(a.size(), b.size());
   // The length difference is noted up front because missing bytes are read as 0 below: without it
   // a text and the same text with a trailing zero byte would count as equal.
   U8 difference = a.size() == b.size() ? 0 : 1;
   for (size_t i = 0; i < length; ++i)
   {
      U8 left = i < a.size() ? U8(a[i]) : 0;
      U8 right = i < b.size() ? U8(b[i]) : 0;
      difference |= U8(left ^ right);
   }
   return difference == 0;
}

S32 clampedFov(F32 fov)
{
   // Written as a negated test so that NaN, which fails every comparison, also gives 1. Fractions
   // are cut: 90.9 gives 90, and 200.0 gives 179.
   if (!(fov > 1.0f))
      return 1;
   return std::min(S32(fov), 179);
}

S32 simNow()
{
   return S32(Sim::getCurrentTime());
}
} // namespace

GameConnection::GameConnection() = default;

GameConnection::~GameConnection() = default;

void GameConnection::registerFields()
{
   Parent::registerFields();
   Con::addVariable("Pref::Net::LagThreshold", &gLagThreshold);
   Con::addVariable("specialFog", &gSpecialFog);
}

bool GameConnection::onAdd()
{
   return Parent::onAdd();
}

void GameConnection::setConnectArgs(U32 argc, const char* const* argv)
{
   mConnectArgv.assign(argv, argv + std::min(argc, MaxConnectArgs));
}

void GameConnection::setDisconnectReason(const char* reason)
{
   // Null becomes an empty reason, and longer text is cut to the 255 characters a string on the
   // wire can hold.
   mDisconnectReason.assign(reason ? reason : "", 0, 255);
}

// --- handshake ---------------------------------------------------------------------------------

void GameConnection::writeConnectRequest(BitStream* stream)
{
   // The parent's part goes first and the fields follow in exactly the order readConnectRequest
   // takes them; a change here needs the same change there.
   Parent::writeConnectRequest(stream);
   stream->writeString(GameName);
   stream->write(ProtocolVersion);
   stream->write(MinRequiredProtocolVersion);
   stream->writeString(mJoinPassword.c_str());
   stream->write(U32(mConnectArgv.size()));
   for (const std::string& argument : mConnectArgv)
      stream->writeString(argument.c_str());
}

bool GameConnection::readConnectRequest(BitStream* stream, const char** reason)
{
   if (!Parent::readConnectRequest(stream, reason))
      return false;
   char text[256];
   stream->readString(text);
   if (std::strcmp(text, GameName) != 0)
   {
      *reason = "CHR_GAME";
      return false;
   }
   U32 version = 0, lowest = 0;
   stream->read(&version);
   stream->read(&lowest);
   // The versions are tested from both sides: the client must not be older than the host accepts,
   // and the host must not be older than the client accepts. A client sending 13 with a lowest of
   // 12 passes both tests, one sending 13 with 13 fails the second.
   if (version < MinRequiredProtocolVersion)
   {
      *reason = "CHR_PROTOCOL_LESS";
      return false;
   }
   if (lowest > ProtocolVersion)
   {
      *reason = "CHR_PROTOCOL_GREATER";
      return false;
   }
   setProtocolVersion(ProtocolVersion);

   // The password is never printed or kept beyond this check.
   stream->readString(text);
   const char* hostPassword = Con::getVariable("Pref::Server::Password");
   // An empty host password admits everyone, whatever the client sent.
   const bool passwordOk = !*hostPassword || sameSecret(text, hostPassword);
   std::memset(text, 0, sizeof(text));
   if (!passwordOk)
   {
      *reason = "CHR_PASSWORD";
      return false;
   }

   U32 argc = 0;
   stream->read(&argc);
   // The count is checked before the loop uses it, so a corrupt number cannot ask for billions of
   // strings. The error test catches a stream that ended early and left argc unreliable.
   if (argc > MaxConnectArgs || stream->hasError())
   {
      *reason = "CR_INVALID_ARGS";
      return false;
   }
   mConnectArgv.clear();
   for (U32 i = 0; i < argc; ++i)
   {
      stream->readString(text);
      mConnectArgv.emplace_back(text);
   }
   if (stream->hasError())
   {
      *reason = "CR_INVALID_ARGS";
      return false;
   }

   char address[256];
   Net::formatAddress(getNetAddress(), address, sizeof(address));
   // The script sees the address first and the client's arguments after it: one argument "Bob"
   // gives the callback name, the null slot, the address and "Bob", a count of 4. The pointers
   // lead into mConnectArgv, which must not change until the call returns.
   std::vector<const char*> argv = {"onConnectRequest", nullptr, address};
   for (const std::string& argument : mConnectArgv)
      argv.push_back(argument.c_str());
   SimObjectPtr<GameConnection> self(this);
   const char* refusal = Con::execute(this, S32(argv.size()), argv.data());
   // When the script has deleted the connection, its members are gone, so the reason here has to
   // be a literal and not mRejectReason.
   if (!self)
   {
      *reason = "CR_INVALID_ARGS";
      return false;
   }
   if (refusal && *refusal)
   {
      // The refusal is copied into a member because the caller reads reason after this method has
      // returned. Text beyond 255 characters is cut.
      std::snprintf(mRejectReason, sizeof(mRejectReason), "%s", refusal);
      *reason = mRejectReason;
      return false;
   }
   return true;
}

void GameConnection::writeConnectAccept(BitStream* stream)
{
   Parent::writeConnectAccept(stream);
   stream->write(ProtocolVersion);
}

bool GameConnection::readConnectAccept(BitStream* stream, const char** reason)
{
   if (!Parent::readConnectAccept(stream, reason))
      return false;
   U32 version = 0;
   // The accept must name exactly this version, unlike the range test on the request. A short
   // stream is refused the same way.
   if (!stream->read(&version) || version != ProtocolVersion)
   {
      *reason = "CHR_PROTOCOL";
      return false;
   }
   setProtocolVersion(version);
   return true;
}

// --- the core's notices ------------------------------------------------------------------------

void GameConnection::onConnectionEstablished(bool isInitiator)
{
   setSendingEvents(true);
   setTranslatesStrings(true);
   if (isInitiator)
   {
      allocateReceivingTable();
      setTypeFlag(ConnectionToServer);
      // Set before the callback below, so a script that asks for the server connection in
      // "onConnectionAccepted" already finds this one.
      smServerConnection = this;
      Con::printf("Connection established %d", getId());
      Con::executefObject(this, 1, "onConnectionAccepted");
      return;
   }
   allocateGhostingTables();
   // The connection joins the group before "onConnect" runs, so a script that walks the clients
   // there meets the newcomer too.
   if (auto* clients = dynamic_cast<SimGroup*>(Sim::getStandardObject("ClientGroup")))
      clients->addObject(this);
   std::vector<const char*> argv = {"onConnect", nullptr};
   for (const std::string& argument : mConnectArgv)
      argv.push_back(argument.c_str());
   Con::execute(this, S32(argv.size()), argv.data());
}

void GameConnection::onConnectionTimedOut()
{
   if (isConnectionToServer())
   {
      Con::printf("Connection to server timed out");
      Con::executefObject(this, 1, "onConnectionTimedOut");
   }
   else
   {
      Con::printf("Client %d timed out.", getId());
      // The host calls no script at this point. The reason is kept until onRemove, which passes it
      // to "onDrop" and, on a network connection, to the disconnect packet.
      setDisconnectReason("TimedOut");
   }
}

void GameConnection::onConnectRequestTimedOut()
{
   Con::executefObject(this, 1, "onConnectRequestTimedOut");
}

void GameConnection::onConnectRequestRejected(const char* reason)
{
   Con::executefObject(this, 2, "onConnectRequestRejected", reason);
}

void GameConnection::onConnectionDropped(const char* reason)
{
   if (isConnectionToServer())
   {
      Con::printf("Connection with server lost.");
      Con::executefObject(this, 2, "onConnectionDropped", reason);
   }
   else
   {
      Con::printf("Client %d disconnected.", getId());
      setDisconnectReason(reason);
   }
}

void GameConnection::onConnectionError(const char* message)
{
   std::string text(message); // the core's buffer may be reused by scripts
   SimObjectPtr<GameConnection> self(this);
   if (isConnectionToServer())
   {
      Con::printf("Connection error: %s.", text.c_str());
      Con::executefObject(this, 2, "onConnectionError", text.c_str());
   }
   else
   {
      Con::printf("Client %d packet error: %s.", getId(), text.c_str());
      setDisconnectReason("Packet Error.");
   }
   // The script may have deleted the connection already, or begun to, so both are tested before
   // deleting it here.
   if (self && !isRemoving())
      deleteObject();
}

void GameConnection::onRemove()
{
   // A network connection tells its peer with a packet. A local client end has its host in the
   // same process and deletes that end directly.
   if (isNetworkConnection() && isConnectionEstablished() && GNet)
      GNet->sendDisconnectPacket(this, mDisconnectReason.c_str());
   else if (isLocalConnection() && isConnectionToServer())
   {
      if (NetConnection* host = getRemoteConnection())
      {
         // The link is cut before the host end is deleted, so this end no longer points at an
         // object on its way out. The host end does not delete this one in return, since that
         // branch runs for the client end alone.
         setRemoteConnectionObject(nullptr);
         if (!host->isRemoving())
            host->deleteObject();
      }
   }
   // "onDrop" is for a host's established clients that are not AI. It is called before the control
   // object is let go and before the parent's removal, so the script can still reach the player's
   // object.
   if (!isConnectionToServer() && !mAIControlled && isConnectionEstablished() && scriptHearsOfDrop())
      Con::executefObject(this, 2, "onDrop", mDisconnectReason.c_str());
   // The object outlives the connection, so its back reference has to be cleared here.
   if (mControlObject)
      mControlObject->setControllingConnection(nullptr);
   if (smServerConnection == this)
      smServerConnection = nullptr;
   Parent::onRemove();
}

void GameConnection::onObjectDeleted(SimObject* object)
{
   Parent::onObjectDeleted(object);
}

void GameConnection::onConnectionMessage(U32 message, U32 sequence, U32 ghostCount)
{
   if (message == DataBlocksDone)
   {
      if (!isConnectionToServer())
         return;
      mDataBlockSequence = sequence;
      // Two ends in a row are one: a host cannot grow the list with them.
      if (!mDataBlockLoadList.empty() && mDataBlockLoadList.back().endOfTransfer)
         return;
      mDataBlockLoadList.push_back({nullptr, true});
      // A list of one means the end marker has nothing before it and can be handled now. Otherwise
      // it waits behind the datablocks that arrived earlier.
      if (mDataBlockLoadList.size() == 1)
         preloadNextDataBlock(true);
      return;
   }
   if (message == DataBlocksDownloadDone)
   {
      // An answer that carries another sequence belongs to a different transfer and is ignored: a
      // report for 3 does nothing while the current sequence is 4.
      if (!isConnectionToServer() && sequence == mDataBlockSequence)
      {
         char text[16];
         std::snprintf(text, sizeof(text), "%u", sequence);
         Con::executefObject(this, 2, "onDataBlocksDone", text);
      }
      return;
   }
   Parent::onConnectionMessage(message, sequence, ghostCount);
}

void GameConnection::onFileDownloadsDone()
{
   SimObjectPtr<GameConnection> self(this);
   // Datablocks still in the list resume their preload now that the downloads have ended, and are
   // told whether files actually arrived. This can delete the connection, hence the test before
   // the parent is called.
   if (!mDataBlockLoadList.empty())
      preloadNextDataBlock(mFilesDownloaded != 0);
   if (self)
      Parent::onFileDownloadsDone();
}

// --- packets -------------------------------------------------------------------------------------

void GameConnection::writePacket(BitStream* stream, PacketNotify* notify)
{
   // No string buffer is attached: events and ghosts are written through
   // scratch streams of their own, so the two ends would not share it.
   stream->clearPackOrigin();
   // The reader branches on the same role from the other end, so writeClientPacket pairs with
   // readClientPacket and writeHostPacket with readHostPacket. The cast in the host branch relies
   // on allocNotify having made the record.
   if (isConnectionToServer())
      writeClientPacket(stream);
   else
      writeHostPacket(stream, static_cast<GamePacketNotify*>(notify));
   // Ghosts and events are packed into scratch streams of their own, from
   // no origin: the reader takes them from no origin either (below).
   stream->clearPackOrigin();
   Parent::writePacket(stream, notify);
   stream->clearPackOrigin();
}

void GameConnection::writeClientPacket(BitStream* stream)
{
   // One bit is all the host learns of the blend: a client halfway through the change, at 0.4, is
   // read as 1.0, full third person.
   stream->writeFlag(mCameraBlend == 0.0f);
   U32 checksum = 0;
   if (ShapeBase* control = mControlObject)
   {
      // The checksum of the tick state, which is what the host compares;
      // then the object goes back to where it stood. A demo plays its send
      // steps inside the tick loop, where the objects stand at their tick
      // state: blending them by the last frame's fraction there would start
      // the next tick from a point between two ticks.
      const F32 fraction = F32(getClientTickList().getCurrentBlendMs()) / F32(GameTickList::TickMs);
      control->blendTick(0.0f);
      checksum = control->getControlDataChecksum(this);
      control->blendTick(fraction);
   }
   if (isRecording())
   {
      // A full control update at least every 5 s of the recording.
      const U32 now = Platform::getVirtualTime();
      if (now - mLastRecordedSyncTime > 5000)
      {
         // A checksum of 0 replaces the real one so that the host's comparison fails and it sends
         // full control data, which the recording then holds. With the last sync at 20000 ms this
         // happens at 25001, not yet at 25000.
         checksum = 0;
         mLastRecordedSyncTime = now;
      }
   }
   stream->write(checksum);
   mMoves.writeMoves(stream);
   // writeFlag hands back the flag it wrote, so the bit in the stream and the branch taken here
   // cannot disagree. The same pattern is used throughout the packet code.
   if (stream->writeFlag(mFirstPersonChanged))
   {
      stream->writeFlag(mFirstPerson);
      mFirstPersonChanged = false;
   }
   if (stream->writeFlag(mCameraFovChanged))
   {
      stream->writeInt(clampedFov(mCameraFov), FovBits);
      mCameraFovChanged = false;
   }
}

void GameConnection::writeHostPacket(BitStream* stream, GamePacketNotify* notify)
{
   stream->write(mMoves.getAcknowledgement());
   ShapeBase* control = mControlObject;
   if (control)
   {
      const F32 flash = control->getDamageFlash();
      const F32 whiteOut = control->getWhiteOut();
      if (stream->writeFlag(flash != 0.0f || whiteOut != 0.0f))
      {
         if (stream->writeFlag(flash != 0.0f))
            stream->writeFloat(std::clamp(flash, 0.0f, 1.0f), ScreenEffectBits);
         // White-out runs to 1.5 and is scaled to fit the 0 to 1 range of writeFloat; the reader
         // multiplies by 1.5 again. A value of 0.75 travels as 0.5, and 2.0 is capped and arrives
         // as 1.5.
         if (stream->writeFlag(whiteOut != 0.0f))
            stream->writeFloat(std::clamp(whiteOut / 1.5f, 0.0f, 1.0f), ScreenEffectBits);
      }
   }
   else
      stream->writeFlag(false);

   // An object the client has no ghost of gives -1 and is left out, since the client could not
   // resolve it.
   const S32 controlIndex = control ? getGhostIndex(control) : -1;
   if (stream->writeFlag(controlIndex != -1))
   {
      // mLastControlChecksum is what the client last reported. If it matches the host's state, the
      // client's prediction was right and three floats are enough; if not, the full data corrects
      // it.
      if (stream->writeFlag(control->getControlDataChecksum(this) != mLastControlChecksum))
      {
         stream->writeInt(controlIndex, GhostIndexBits);
         control->writeControlData(this, stream);
      }
      else
      {
         const Point3F position = control->getPosition();
         stream->write(position.x);
         stream->write(position.y);
         stream->write(position.z);
         stream->setPackOrigin(position);
      }
   }

   ShapeBase* camera = mCameraObject;
   // A camera that is also the control object is not sent twice. The client then clears its camera
   // object, and getCameraObject falls back to the control object, which gives the same view.
   if (camera && camera != control)
   {
      const S32 cameraIndex = getGhostIndex(camera);
      if (stream->writeFlag(cameraIndex != -1))
      {
         stream->writeInt(cameraIndex, GhostIndexBits);
         camera->writeControlData(this, stream);
      }
   }
   else
      stream->writeFlag(false);

   if (stream->writeFlag(mFirstPersonChanged))
   {
      stream->writeFlag(mFirstPerson);
      mFirstPersonChanged = false;
   }
   notify->sentCameraFov = -1;
   if (stream->writeFlag(mCameraFovChanged))
   {
      const S32 fov = clampedFov(mCameraFov);
      stream->writeInt(fov, FovBits);
      notify->sentCameraFov = fov;
      mCameraFovChanged = false;
   }
}

void GameConnection::readPacket(BitStream* stream)
{
   stream->clearPackOrigin();
   SimObjectPtr<GameConnection> self(this);
   const bool read = isConnectionToServer() ? readHostPacket(stream) : readClientPacket(stream);
   if (!self)
      return;
   // The control object's origin served its own section only.
   stream->clearPackOrigin();
   // The core's part follows directly in the bit stream, so it is read only if this section ended
   // cleanly; after a misread the remaining bits would be taken at the wrong position.
   if (read && !getPacketError()[0] && !stream->hasError())
      Parent::readPacket(stream);
   if (self)
      stream->clearPackOrigin();
}

bool GameConnection::readClientPacket(BitStream* stream)
{
   mCameraBlend = stream->readFlag() ? 0.0f : 1.0f;
   // Kept for the next packet the host writes, where it decides between full control data and the
   // position alone.
   stream->read(&mLastControlChecksum);
   mMoves.readMoves(stream);
   if (stream->readFlag())
      mFirstPerson = stream->readFlag();
   if (stream->readFlag())
   {
      S32 fov = stream->readInt(FovBits);
      // Eight bits can hold 0 to 255, so the value is brought into 1..179 here: 0 becomes 1 and
      // 200 becomes 179.
      fov = fov > 179 ? 179 : fov < 2 ? 1 : fov;
      setControlCameraFov(F32(fov));
      F32 current = 0.0f;
      // The object may not accept the value as asked. If it did, the client already knows it and
      // no echo is needed. If a request for 60 left the object at 75, the flag stays up and the
      // host sends 75 back.
      if (getControlCameraFov(&current) && S32(current) == fov)
         mCameraFovChanged = false;
   }
   return !stream->hasError();
}

// A ghost index from the stream that names a shape object, else a packet error.
ShapeBase* GameConnection::resolveControlGhost(BitStream* stream)
{
   const S32 index = stream->readInt(GhostIndexBits);
   // After a stream error the index means nothing, so it is not looked up. The cast also rejects
   // ghosts that exist but are not shapes.
   auto* object = stream->hasError() ? nullptr : dynamic_cast<ShapeBase*>(resolveGhost(index));
   if (!object)
      setPacketError("Invalid packet (control or camera object %d).", index);
   return object;
}

bool GameConnection::readHostPacket(BitStream* stream)
{
   SimObjectPtr<GameConnection> self(this);
   U32 acknowledged = 0;
   stream->read(&acknowledged);
   mMoves.readAcknowledgement(acknowledged);

   // The effects are cleared with each packet, since the host leaves out those that are 0; without
   // this a flash would never end.
   mDamageFlash = mWhiteOut = 0.0f;
   if (stream->readFlag())
   {
      if (stream->readFlag())
         mDamageFlash = stream->readFloat(ScreenEffectBits);
      if (stream->readFlag())
         mWhiteOut = stream->readFloat(ScreenEffectBits) * 1.5f;
   }

   if (stream->readFlag())
   {
      if (stream->readFlag())
      {
         ShapeBase* object = resolveControlGhost(stream);
         if (!object)
            return false;
         SimObjectPtr<ShapeBase> alive(object);
         // Noted before setControlObject fills the field. "initialControlSet" is raised after the
         // control data has been read, so the script meets the object in the host's state.
         const bool first = !mControlObject;
         if (object != mControlObject)
            setControlObject(object);
         if (!self || !alive)
            return false;
         object->readControlData(this, stream);
         if (first)
            Con::executefObject(this, 1, "initialControlSet");
         if (!self)
            return false;
      }
      else
      {
         Point3F position;
         stream->read(&position.x);
         stream->read(&position.y);
         stream->read(&position.z);
         // The host set the same origin after writing the same three floats. Both ends must do so
         // at the same point, or whatever is packed relative to it later in this section would
         // decode to other positions.
         stream->setPackOrigin(position);
      }
   }

   if (stream->readFlag())
   {
      ShapeBase* object = resolveControlGhost(stream);
      if (!object)
         return false;
      SimObjectPtr<ShapeBase> alive(object);
      setCameraObject(object);
      if (!self || !alive)
         return false;
      object->readControlData(this, stream);
   }
   else
   {
      // A cleared bit means no separate camera, or one not ghosted yet, so an earlier camera
      // object is dropped here.
      setCameraObject(nullptr);
      if (!self)
         return false;
   }

   if (stream->readFlag())
      mFirstPerson = stream->readFlag();
   mFirstPersonChanged = false;

   if (stream->readFlag())
   {
      const S32 fov = stream->readInt(FovBits);
      setControlCameraFov(F32(fov));
      F32 current = 0.0f;
      if (getControlCameraFov(&current) && S32(current) == fov)
         mCameraFovChanged = false;
      setCameraFovNow(F32(fov));
   }
   return !stream->hasError();
}

void GameConnection::onPacketDelivered(PacketNotify* notify)
{
   // updateLagIcon measures the silence from this moment.
   mLastDeliveredTime = simNow();
   Parent::onPacketDelivered(notify);
}

void GameConnection::onPacketDropped(PacketNotify* notify)
{
   // Read before the parent handles the notice, so the record is not touched afterwards.
   const S32 sentFov = static_cast<GamePacketNotify*>(notify)->sentCameraFov;
   Parent::onPacketDropped(notify);
   // The lost number itself is not sent again, just the flag is raised. If 80 was lost and the
   // view is at 75 by now, the next packet carries 75.
   if (sentFov != -1)
      mCameraFovChanged = true;
}

// --- control and camera ----------------------------------------------------------------------

bool GameConnection::takeControlOf(ShapeBase* object)
{
   SimObjectPtr<GameConnection> self(this);
   SimObjectPtr<ShapeBase> alive(object);
   // Former holders let go in turn, first an object that drives this one, then another connection,
   // and only then is the object claimed. Claiming it earlier would let their release undo the new
   // link.
   if (ShapeBase* driver = object->getControllingObject())
      driver->setControlObject(nullptr);
   auto* other = dynamic_cast<GameConnection*>(object->getControllingConnection());
   if (other && other != this)
   {
      if (other->mControlObject == object)
         other->setControlObject(nullptr);
      else if (other->mCameraObject == object)
         other->setCameraObject(nullptr);
   }
   if (!self || !alive)
      return false;
   object->setControllingConnection(this);
   return self && alive;
}

void GameConnection::releaseControlOf(ShapeBase* object)
{
   // Released only while this connection still holds it; if another has taken the object
   // meanwhile, its claim stays.
   if (object && object->getControllingConnection() == this)
      object->setControllingConnection(nullptr);
}

void GameConnection::updateScopeObject()
{
   // The camera object takes precedence, so the scope follows what the player looks through and
   // not necessarily what the moves drive.
   setScopeObject(mCameraObject ? mCameraObject.getObject() : mControlObject.getObject());
}

void GameConnection::setControlObject(ShapeBase* object)
{
   if (mControlObject == object)
      return;
   SimObjectPtr<GameConnection> self(this);
   ShapeBase* previous = mControlObject;
   // The field is emptied before anything else is called, so code that calls back in does not find
   // the old object here. It is filled again only after the new object was taken, so a failed
   // claim leaves no control object.
   mControlObject = nullptr;
   // One object can serve as both control and camera. It is released only when the other field no
   // longer names it.
   if (previous && previous != mCameraObject)
      releaseControlOf(previous);
   if (!self)
      return;
   if (object && !takeControlOf(object))
      return;
   mControlObject = object;
   if (!mCameraObject)
      updateScopeObject();
}

void GameConnection::setCameraObject(ShapeBase* object)
{
   if (mCameraObject == object)
      return;
   SimObjectPtr<GameConnection> self(this);
   ShapeBase* previous = mCameraObject;
   mCameraObject = nullptr;
   if (previous && previous != mControlObject)
      releaseControlOf(previous);
   if (!self)
      return;
   if (object && !takeControlOf(object))
      return;
   mCameraObject = object;
   updateScopeObject();
   // On the client a new camera object brings its own default field of view. The host may still
   // override it later in the same packet.
   if (object && isConnectionToServer())
      setCameraFovNow(object->getDefaultCameraFov());
}

ShapeBase* GameConnection::getControlShape() const
{
   return mControlObject;
}

ShapeBase* GameConnection::getCameraObjectField() const
{
   return mCameraObject;
}

ShapeBase* GameConnection::getCameraObject() const
{
   // First person needs a control object to look from: with a camera object alone, the camera is
   // used even when mFirstPerson is set.
   if (!mCameraObject || (mFirstPerson && mControlObject))
      return mControlObject;
   return mCameraObject;
}

ShapeBase* GameConnection::innermostControlled() const
{
   ShapeBase* object = getCameraObject();
   // The depth limit ends the walk if objects control each other in a circle, such as A, B, A; one
   // that controls itself ends it at once.
   for (U32 depth = 0; object && depth < 16; ++depth)
   {
      ShapeBase* next = object->getControlObject();
      if (!next || next == object)
         break;
      object = next;
   }
   return object;
}

bool GameConnection::computeCameraTransform(F32 seconds, MatrixF* out)
{
   ShapeBase* object = getCameraObject();
   if (!object)
      return false;
   // The last object of the chain that wants its own eye point is looked through.
   for (ShapeBase* walk = object->getControlObject(); walk && walk != object;
        walk = walk->getControlObject())
   {
      if (walk->useObjectsEyePoint())
         object = walk;
      if (walk->getControlObject() == walk)
         break;
   }
   const bool firstPersonOnly = object->onlyFirstPerson();
   if (seconds != 0.0f)
   {
      // At the default speed of 10, a frame of 0.05 s moves the blend by 0.5, so the full change
      // takes two such frames. With seconds at 0, as from getCameraTransform, neither the blend
      // nor the ring advances.
      const F32 step = mCameraBlendSpeed * seconds;
      mCameraBlend += (mFirstPerson || firstPersonOnly) ? -step : step;
      mCameraBlend = std::clamp(mCameraBlend, 0.0f, 1.0f);
   }
   ChaseRing& ring = chaseRing();
   if (ring.slots.empty() || mFirstPerson || firstPersonOnly)
   {
      object->getCameraTransform(&mCameraBlend, out);
      return true;
   }
   // The new view goes in at head and the one at tail is shown; once head catches up, tail moves
   // on too. With 3 slots, frames 1 to 3 show view 1 and frame 4 shows view 2.
   object->getCameraTransform(&mCameraBlend, &ring.slots[ring.head]);
   *out = ring.slots[ring.tail];
   if (seconds != 0.0f)
   {
      ring.head = (ring.head + 1) % U32(ring.slots.size());
      if (ring.head == ring.tail)
         ring.tail = (ring.tail + 1) % U32(ring.slots.size());
   }
   return true;
}

bool GameConnection::setChaseFrames(U32 frames)
{
   ChaseRing& ring = chaseRing();
   if (frames == ring.slots.size())
      return false;
   ring.slots.assign(frames, MatrixF());
   // With both indices at 0, the first frame afterwards shows the slot it has just written and not
   // an empty matrix. It also keeps old indices from pointing past a shorter ring.
   ring.head = ring.tail = 0;
   return frames != 0;
}

bool GameConnection::setControlCameraFov(F32 fov)
{
   ShapeBase* object = innermostControlled();
   if (!object)
      return false;
   fov = fov > 1.0f ? std::min(fov, 179.0f) : 1.0f;
   object->setCameraFov(fov);
   const F32 applied = object->getCameraFov();
   // Compared in whole degrees because that is what a packet carries: going from 75.2 to 75.8
   // sends nothing. The applied value counts, as the object may settle on another than the one
   // asked for.
   if (S32(applied) != S32(mCameraFov))
      mCameraFovChanged = true;
   mCameraFov = applied;
   return true;
}

bool GameConnection::getControlCameraFov(F32* fov)
{
   ShapeBase* object = innermostControlled();
   if (!object)
      return false;
   *fov = object->getCameraFov();
   return true;
}

bool GameConnection::isValidControlCameraFov(F32 fov)
{
   ShapeBase* object = innermostControlled();
   return object && object->isValidCameraFov(fov);
}

Point3F GameConnection::getControlCameraVelocity()
{
   ShapeBase* object = getCameraObject();
   return object ? object->getVelocity() : Point3F();
}

void GameConnection::setFirstPerson(bool firstPerson)
{
   // Just the choice changes here. isFirstPerson tests the blend, which computeCameraTransform
   // moves over the following frames, so its answer can lag behind.
   mFirstPerson = firstPerson;
   mFirstPersonChanged = true;
}

void GameConnection::setBlackOut(bool fadeToBlack, S32 durationMs)
{
   mFadeToBlack = fadeToBlack;
   mBlackOutDuration = durationMs;
   mBlackOutStart = simNow();
   // Without a duration the end value is set at once. getBlackOut comes to the same result,
   // because it treats a duration of 0 or less as finished.
   if (durationMs <= 0)
      mBlackOut = fadeToBlack ? 1.0f : 0.0f;
}

F32 GameConnection::getBlackOut()
{
   const S32 now = simNow();
   // The test for a positive duration also guards the division below. A fade to black of 2000 ms
   // begun at 10000 gives 0.25 at 10500; a fade from black gives 0.75 at that time.
   if (mBlackOutDuration > 0 && now < mBlackOutStart + mBlackOutDuration)
   {
      const F32 share = F32(now - mBlackOutStart) / F32(mBlackOutDuration);
      mBlackOut = mFadeToBlack ? share : 1.0f - share;
   }
   else
      mBlackOut = mFadeToBlack ? 1.0f : 0.0f;
   return mBlackOut;
}

void GameConnection::updateLagIcon()
{
   // With a threshold of 400 ms and the last delivery at 1000, the icon appears at 1401. The
   // script is called only when the state changes, not on every update.
   const bool lagging = simNow() - mLastDeliveredTime > gLagThreshold;
   if (lagging != mLagIconShown)
   {
      mLagIconShown = lagging;
      Con::executefObject(this, 2, "setLagIcon", lagging ? "true" : "false");
   }
}

// --- moves ---------------------------------------------------------------------------------------

GameBase* GameConnection::getControlObject()
{
   return mControlObject;
}

U32 GameConnection::getMoveList(const MoveRecord** moves)
{
   // Both ends share one MoveList type but use different halves of it. consumeMoves has to branch
   // the same way, so that the moves removed come from the list handed out here.
   return isConnectionToServer() ? mMoves.getClientMoves(moves) : mMoves.getServerMoves(moves);
}

void GameConnection::consumeMoves(U32 count)
{
   if (isConnectionToServer())
      mMoves.consumeClientMoves(count);
   else
      mMoves.consumeServerMoves(count);
}

bool GameConnection::hasMoves()
{
   return isConnectionToServer() ? mMoves.clientHasMoves() : mMoves.size() != 0;
}

void GameConnection::addMoveCredit(U32 ticks)
{
   mMoves.addMoveCredit(ticks, mControlObject != nullptr);
}

bool GameConnection::isBacklogged()
{
   return isConnectionToServer() && mMoves.isBacklogged();
}

void GameConnection::collectMove()
{
   // During playback the moves come from the recording's own blocks, so none are built from input.
   if (isPlayingBack())
      return;
   MoveRecord move;
   if (!mMoves.buildNextMove(&move))
      return;
   mMoves.queueMove(move);
   // Cleared after queueMove was given the record, so the recorded block holds 0 in both fields
   // whatever the queue does with them.
   move.sequence = move.timesSent = 0;
   recordBlock(MoveBlockType, sizeof(move), &move);
}

bool GameConnection::playNextDemoBlock(U32* blockType)
{
   *blockType = getNextBlockType();
   // The type is fetched before this call, because playing the block may leave a different one as
   // next.
   return playNextBlock();
}
