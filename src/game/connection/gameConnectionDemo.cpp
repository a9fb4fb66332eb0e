// GameConnection's part of demos: the start block of a recording (layout in
// gameConnection.h), playback start and end, and the script methods.
#include "game/connection/gameConnection.h"

#include "console/console.h"
#include "console/consoleObject.h"
#include "console/sim.h"
#include "console/simObjects/simDataBlock.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "game/connection/gameConnectionEvents.h"
#include "game/gameFunctions.h"
#include "game/shapeBase/shapeBase.h"
#include "platform/platformString.h"
#include "platform/platformTimer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Stands in the start block for a control or camera object that is null or has no ghost index; the
// reader then takes no object and no control data.
constexpr U32 kNoGhost = 0xFFFFFFFFu;
constexpr const char* kFieldPrefix = "demo";
// Must equal the length of kFieldPrefix: writeDemoFields skips this many characters, so demoName
// is stored as Name and readDemoFields puts the prefix back.
constexpr U32 kFieldPrefixLength = 4;
// A script's expanded path, as the script methods take it.
constexpr U32 kDemoPathSize = 1024;

bool isDemoField(const char* name)
{
   return strCompareNoCaseN(name, kFieldPrefix, kFieldPrefixLength) == 0;
}

// What follows "demo" in a field name: letters, digits and '_' only, so that
// a recording sets plain fields and nothing else (no array element, no
// internal field).
bool isFieldSuffix(const char* text)
{
   // The cast keeps bytes above 127 from reaching isalnum as negative values, which it does not
   // accept. Empty text passes, and the field is then plain demo.
   for (; *text; ++text)
      if (!std::isalnum(static_cast<unsigned char>(*text)) && *text != '_')
         return false;
   return true;
}

// The recording's mission file must be one this client could load itself:
// a plain relative path inside its mod paths; none at all is fine too.
bool isAcceptableMissionFile(const char* path)
{
   return !*path || (ResourceManager && ResourceManager->isDataFileAllowed(path, false));
}

void reportBadStartBlock(const char* why)
{
   Con::errorf("GameConnection::playDemo - the demo's start block %s", why);
}
} // namespace

// --- writing ------------------------------------------------------------------------------------

void GameConnection::writeProtocolState(Stream* stream)
{
   auto* bits = dynamic_cast<ResizeBitStream*>(stream);
   if (!bits)
   {
      Parent::writeProtocolState(stream); // reports the wrong stream
      return;
   }
   // The order here is the format: readProtocolState takes datablocks, state, fields, the parent's
   // part and objects in the same sequence. The objects come last because they are stored as ghost
   // indices, which resolve only once the parent has restored the ghosts.
   writeDemoDataBlocks(bits);
   bits->write(U8(mFirstPerson ? 1 : 0));
   bits->write(mCameraBlend);
   bits->write(mCameraBlendSpeed);
   bits->write(mMoves.lastAckedMove());
   bits->write(mMoves.lastAppliedMove());
   bits->write(mMoves.firstMoveSequence());
   bits->writeString(Con::getVariable("$Client::MissionFile"));
   bits->write(mMoves.size());
   for (U32 i = 0; i < mMoves.size(); ++i)
      mMoves[i].pack(bits);
   writeDemoFields(bits);
   bits->ensureSpace();
   Parent::writeProtocolState(bits);
   bits->ensureSpace();
   writeDemoObjects(bits);
   mLastRecordedSyncTime = Platform::getVirtualTime();
}

// In id order, each as the host's datablock event packs it. A client's
// datablocks belong to the connection that received them, not to the
// datablock group: they are found by id.
void GameConnection::writeDemoDataBlocks(BitStream* stream)
{
   auto* resizable = static_cast<ResizeBitStream*>(stream);
   std::vector<SimDataBlock*> dataBlocks;
   // Both ends of the id range are included, and ids held by other kinds of objects, or by none,
   // are passed over.
   for (U32 id = SimDataBlock::FirstId; id <= SimDataBlock::LastId; ++id)
      if (auto* dataBlock = dynamic_cast<SimDataBlock*>(Sim::findObject(id)))
         dataBlocks.push_back(dataBlock);
   const U32 total = U32(dataBlocks.size());
   for (U32 index = 0; index < total; ++index)
   {
      // Says that another datablock follows. pack writes a second flag of its own, so a datablock
      // it declines to send still takes an entry, which unpack leaves empty.
      stream->writeFlag(true);
      SimDataBlockEvent event(dataBlocks[index], index, total);
      event.pack(this, stream);
      resizable->ensureSpace();
   }
   stream->writeFlag(false);
}

void GameConnection::writeDemoFields(BitStream* stream)
{
   if (SimFieldDictionary* fields = getFieldDictionary())
      for (SimFieldDictionaryIterator it(fields); *it; ++it)
      {
         const SimFieldDictionary::Entry* entry = *it;
         if (!isDemoField(entry->slotName))
            continue;
         stream->writeFlag(true);
         stream->writeString(entry->slotName + kFieldPrefixLength);
         stream->writeString(entry->value);
      }
   stream->writeFlag(false);
}

void GameConnection::writeDemoObjects(BitStream* stream)
{
   ShapeBase* control = mControlObject;
   // An object without a ghost on this connection cannot be named in the recording, so a negative
   // index is written as kNoGhost and its control data is left out.
   const S32 controlIndex = control ? getGhostIndex(control) : -1;
   stream->write(controlIndex < 0 ? kNoGhost : U32(controlIndex));
   if (controlIndex >= 0)
      control->writeControlData(this, stream);
   ShapeBase* camera = mCameraObject;
   const S32 cameraIndex = camera ? getGhostIndex(camera) : -1;
   stream->write(cameraIndex < 0 ? kNoGhost : U32(cameraIndex));
   // When the control object is also the camera, its data is already in the stream. With both at
   // ghost 12 the stream holds 12, the data, 12, and readDemoObject stops after the second 12.
   if (cameraIndex >= 0 && cameraIndex != controlIndex)
      camera->writeControlData(this, stream);
}

// --- reading ------------------------------------------------------------------------------------

bool GameConnection::readProtocolState(Stream* stream)
{
   auto* bits = dynamic_cast<BitStream*>(stream);
   if (!bits)
      return Parent::readProtocolState(stream);
   // Script called while datablocks arrive can delete this connection; self then turns null and is
   // tested before members are touched again.
   SimObjectPtr<GameConnection> self(this);
   clearPacketError();
   if (!readDemoDataBlocks(bits, self) || !readDemoState(bits) || !readDemoFields(bits))
   {
      if (self && getPacketError()[0])
         reportBadStartBlock(getPacketError());
      // setPacketError is static, so the text would outlast this call and could be taken for a
      // later packet's error.
      clearPacketError();
      return false;
   }
   if (!Parent::readProtocolState(bits))
      return false;
   // Carries the control object's index from the first call to the second, which needs it to tell
   // whether the camera is the same object.
   S32 controlIndex = -1;
   if (!readDemoObject(bits, false, &controlIndex, self) ||
       !readDemoObject(bits, true, &controlIndex, self))
      return false;
   return true;
}

// Each datablock is received as from a host (its checks and caps), then
// the ones still waiting are preloaded, with no files to fetch.
bool GameConnection::readDemoDataBlocks(BitStream* stream, const SimObjectPtr<GameConnection>& self)
{
   while (stream->readFlag())
   {
      SimDataBlockEvent event;
      event.unpack(this, stream);
      if (stream->hasError() && !getPacketError()[0])
         setPacketError("is cut short in its datablocks");
      if (getPacketError()[0])
         return false;
      event.onReceived(this);
      if (!self || getPacketError()[0])
         return false;
   }
   // One call may load several datablocks or leave the first one waiting, so the loop runs until
   // none wait. The guard bounds it: with 3 waiting, at most 7 calls are made.
   for (U32 guard = getDataBlockLoadCount() * 2 + 1;
        self && getDataBlockLoadCount() && !getPacketError()[0] && guard; --guard)
      preloadNextDataBlock(false);
   if (self && getDataBlockLoadCount() && !getPacketError()[0])
      setPacketError("has a datablock that does not preload");
   return self && !getPacketError()[0] && !stream->hasError();
}

bool GameConnection::readDemoState(BitStream* stream)
{
   // Everything up to the move count is read into locals, so a block refused by the checks below
   // leaves the camera and the move list unchanged.
   U8 firstPerson = 0;
   F32 blend = 0.0f, blendSpeed = 0.0f;
   U32 acked = 0, applied = 0, first = 0, count = 0;
   char missionFile[256];
   stream->read(&firstPerson);
   stream->read(&blend);
   stream->read(&blendSpeed);
   stream->read(&acked);
   stream->read(&applied);
   stream->read(&first);
   stream->readString(missionFile);
   stream->read(&count);
   if (stream->hasError())
   {
      setPacketError("is cut short");
      return false;
   }
   if (!isAcceptableMissionFile(missionFile))
   {
      setPacketError("names a mission file outside the mod paths: %s", missionFile);
      return false;
   }
   // Checked before the loop, so that a damaged count cannot make it queue an unbounded number of
   // moves.
   if (count > MaxDemoMoves)
   {
      setPacketError("holds %u moves, more than %u", count, MaxDemoMoves);
      return false;
   }
   // The camera values feed every frame's view: only numbers are taken.
   mFirstPerson = firstPerson != 0;
   // clamp would let a NaN through, as its comparisons are false, hence the test first. A blend of
   // 1.5 becomes 1.0; an infinite one keeps the present value.
   if (std::isfinite(blend))
      mCameraBlend = std::clamp(blend, 0.0f, 1.0f);
   if (std::isfinite(blendSpeed))
      mCameraBlendSpeed = blendSpeed;
   mMoves.clear();
   mMoves.setCounters(first, acked, applied);
   for (U32 i = 0; i < count; ++i)
   {
      MoveRecord move;
      move.unpack(stream);
      mMoves.queueMove(move);
   }
   Con::setVariable("$Client::MissionFile", missionFile);
   if (stream->hasError())
      setPacketError("is cut short in its moves");
   return !stream->hasError();
}

bool GameConnection::readDemoFields(BitStream* stream)
{
   char name[256], value[256];
   while (stream->readFlag())
   {
      stream->readString(name);
      stream->readString(value);
      if (stream->hasError())
      {
         setPacketError("is cut short in its fields");
         return false;
      }
      if (!isFieldSuffix(name))
      {
         setPacketError("has a field name that is no identifier: demo%s", name);
         return false;
      }
      // The prefix is added here and not read, so a recording reaches only fields that start with
      // demo: Name gives demoName. The null array argument below means no array element.
      const std::string field = std::string(kFieldPrefix) + name;
      setDataField(StringTable::insert(field.c_str()), nullptr, value);
   }
   return !stream->hasError();
}

// The control object (camera false) or the camera object: a ghost the core
// restored, which then reads its control data.
bool GameConnection::readDemoObject(BitStream* stream, bool camera, S32* controlIndex,
                                    const SimObjectPtr<GameConnection>& self)
{
   U32 index = kNoGhost;
   if (!stream->read(&index))
   {
      reportBadStartBlock("is cut short in its control objects");
      return false;
   }
   if (index == kNoGhost || (camera && S32(index) == *controlIndex))
      return true;
   auto* object = dynamic_cast<ShapeBase*>(resolveGhost(S32(index)));
   if (!object)
   {
      Con::errorf("GameConnection::playDemo - the demo's %s object %u is no restored shape",
                  camera ? "camera" : "control", index);
      return false;
   }
   SimObjectPtr<ShapeBase> alive(object);
   if (camera)
      setCameraObject(object);
   else
   {
      setControlObject(object);
      *controlIndex = S32(index);
   }
   // Setting the object may have deleted the connection or the object itself; the two pointers
   // show it before either is used.
   if (!self || !alive)
      return false;
   object->readControlData(this, stream);
   if (stream->hasError())
      reportBadStartBlock("is cut short in its control data");
   return self && !stream->hasError();
}

// --- playback -----------------------------------------------------------------------------------

bool GameConnection::playDemo(const char* fileName)
{
   // Copied so that the name still holds after the calls below, whatever they do to the caller's
   // buffer; null becomes an empty name.
   const std::string name(fileName ? fileName : "");
   SimObjectPtr<GameConnection> self(this);
   onConnectionEstablished(true);
   if (!self)
      return false;
   setEstablished();
   if (startPlayback(name.c_str()))
   {
      startSceneLighting("", 0);
      return true;
   }
   Con::printf("Unable to open demo file %s.", name.c_str());
   // A false result leaves no usable connection: it is deleted here unless that has already
   // happened. Callers must drop their pointer.
   if (self)
      deleteObject();
   return false;
}

void GameConnection::onRecordingEnded()
{
   const char* argv[] = {"demoPlaybackComplete"};
   // Posted rather than called, so the script function runs from the event queue and not inside
   // this call; the root group as target does not depend on this connection staying alive.
   Sim::postEvent(Sim::getRootGroup(), new SimConsoleEvent(1, argv, false), Sim::getCurrentTime());
   Parent::onRecordingEnded();
}

// A collected move is recorded as the client made it; a replayed one too,
// when the playing connection records.
void GameConnection::playRecordedBlock(U32 type, U32 size, const void* data)
{
   if (type != MoveBlockType)
   {
      Parent::playRecordedBlock(type, size, data);
      return;
   }
   // memcpy below reads exactly one MoveRecord, so a block of another size is dropped rather than
   // read past its end.
   if (size != sizeof(MoveRecord))
      return;
   MoveRecord move;
   std::memcpy(&move, data, sizeof(move));
   mMoves.queueMove(move);
   recordBlock(MoveBlockType, size, data);
}

// --- script methods ------------------------------------------------------------------------------

namespace
{
bool expandDemoPath(const char* fileName, char path[kDemoPathSize])
{
   if (Con::expandScriptFilename(path, kDemoPathSize, fileName))
      return true;
   Con::errorf("GameConnection - cannot expand the demo file name %s", fileName);
   return false;
}
} // namespace

ConsoleMethod(GameConnection, startRecording, void, 3, 3, "(fileName)")
{
   char path[kDemoPathSize];
   if (expandDemoPath(argv[2], path))
      object->startRecording(path);
}

ConsoleMethod(GameConnection, stopRecording, void, 2, 2, "()")
{
   object->stopRecording();
}

ConsoleMethod(GameConnection, playDemo, bool, 3, 3, "(fileName)")
{
   char path[kDemoPathSize];
   if (!expandDemoPath(argv[2], path))
   {
      // Ends like a failed GameConnection::playDemo, with the same message, the connection deleted
      // and false returned, so a script handles both cases alike.
      Con::printf("Unable to open demo file %s.", argv[2]);
      object->deleteObject();
      return false;
   }
   return object->playDemo(path);
}

ConsoleMethod(GameConnection, isDemoPlaying, bool, 2, 2, "()")
{
   return object->isPlayingBack();
}

ConsoleMethod(GameConnection, isDemoRecording, bool, 2, 2, "()")
{
   return object->isRecording();
}
