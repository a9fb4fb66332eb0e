// NetConnection's recordings: the recorded state of a connection and the
// blocks of a recording file, written while recording and played back on a
// fresh connection (file layout in netConnection.h).
#include "sim/net/netConnection.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "platform/platformTimer.h"
#include "sim/net/netEvent.h"
#include "sim/net/netStringTable.h"
#include "sim/pathManager.h"

#include <cmath>
#include <memory>

namespace
{
constexpr U32 kBlockSizeMask = (1u << NetConnection::BlockSizeBits) - 1;
constexpr S32 kRecordedSequenceMask = (1 << NetConnection::EventSequenceBits) - 1;
// A next receive sequence, or a packet sequence, above this cannot come from
// a sound connection and would overflow when sequences are widened against it.
constexpr U32 kMaxEventSequence = 0x3FFFFFFF;
// The largest recorded state read; a bit stream addresses 2^31 bits.
constexpr U32 kMaxStateSize = 1u << 24;
// The largest round trip a recording may restore (ms).
constexpr F32 kMaxRoundTripTime = 1.0e7f;

const char* nameOf(const char* fileName)
{
   return fileName ? fileName : "";
}
} // namespace

void NetConnection::PlayStreamCloser::operator()(Stream* stream) const
{
   if (ResourceManager)
      ResourceManager->closeStream(stream);
   else
      delete stream;
}

// --- the recorded state ------------------------------------------------------------------

void NetConnection::writeProtocolState(Stream* stream)
{
   auto* bits = dynamic_cast<ResizeBitStream*>(stream);
   if (!bits)
   {
      Con::errorf("NetConnection::writeProtocolState - the state needs a resizable bit stream");
      return;
   }
   ConnectionProtocol::writeProtocolState(bits);
   bits->write(mRoundTripTime);
   bits->write(mPacketLoss);
   bits->ensureSpace();
   if (gClientPathManager)
      gClientPathManager->dumpState(bits);
   else
      PathManager(false).dumpState(bits); // an empty table
   bits->ensureSpace();
   ConnectionStringTable::writeRecordedState(mStringTable.get(), bits);
   U32 inFlight = 0;
   for (PacketNotify* walk = mNotifyQueueHead; walk; walk = walk->nextPacket)
      ++inFlight;
   bits->write(inFlight);
   writeEventState(bits);
   bits->ensureSpace();
   ghostWriteStartBlock(bits);
}

// The waiting events keep their 7-bit sequences: they wait because an
// earlier event is missing, which a later recorded packet brings.
void NetConnection::writeEventState(ResizeBitStream* stream)
{
   stream->write(U32(mNextReceiveEventSeq));
   for (EventNote* note = mWaitingReceiveList; note; note = note->next)
   {
      stream->ensureSpace();
      stream->writeFlag(true);
      stream->writeInt(note->sequence & kRecordedSequenceMask, EventSequenceBits);
      writeNetClassIndex(stream, NetClassTypeEvent, U32(getNetClassId(note->event)));
      note->event->writeEvent(this, stream);
   }
   stream->writeFlag(false);
}

bool NetConnection::readProtocolState(Stream* stream)
{
   auto* bits = dynamic_cast<BitStream*>(stream);
   clearPacketError();
   bool good = bits && ConnectionProtocol::readProtocolState(bits) && !bits->hasError() &&
               hasSoundSequences() && readRateState(bits) && readPathState(bits) &&
               readStringState(bits) && readNotifyState(bits) && readEventState(bits);
   if (good)
   {
      ghostReadStartBlock(bits);
      good = !bits->hasError() && !smErrorBuffer[0];
   }
   if (!good)
      Con::errorf("NetConnection::readProtocolState - the recorded state is cut short or "
                  "corrupt%s%s",
                  smErrorBuffer[0] ? ": " : "", smErrorBuffer);
   clearPacketError();
   return good;
}

// The protocol's sequences as a live connection has them: far from the top
// of their range (widening and the acknowledgement loop must not wrap), and
// at most a window sent beyond the highest acknowledged one.
bool NetConnection::hasSoundSequences() const
{
   U32 sent = getLastSendSequence(), acked = getHighestAckedSequence();
   return sent <= kMaxEventSequence && getLastReceivedSequence() <= kMaxEventSequence &&
          acked <= sent && sent - acked <= WindowSize;
}

// Round trip and loss: finite, not negative, loss at most 1.
bool NetConnection::readRateState(BitStream* stream)
{
   F32 roundTrip = 0.0f, loss = 0.0f;
   if (!stream->read(&roundTrip) || !stream->read(&loss) || !std::isfinite(roundTrip) ||
       !(roundTrip >= 0.0f && roundTrip <= kMaxRoundTripTime) || !(loss >= 0.0f && loss <= 1.0f))
      return false;
   mRoundTripTime = roundTrip;
   mPacketLoss = loss;
   return true;
}

// The client path table; without a client path manager it is read and
// dropped.
bool NetConnection::readPathState(BitStream* stream)
{
   if (gClientPathManager)
      return gClientPathManager->readState(stream);
   PathManager discard(false);
   return discard.readState(stream);
}

// A recording with any remote string was made by a connection that
// translates strings: this one does too from now on.
bool NetConnection::readStringState(BitStream* stream)
{
   U32 ids[ConnectionStringTable::EntryCount];
   if (!ConnectionStringTable::readRecordedState(stream, ids))
      return false;
   bool any = false;
   for (U32 id : ids)
      any |= id != 0;
   if (any)
      setTranslatesStrings(true);
   for (U32 i = 0; i < ConnectionStringTable::EntryCount; ++i)
   {
      if (mStringTable)
         mStringTable->mapRemoteString(i, ids[i]);
      NetStringTable::releaseString(ids[i]);
   }
   return true;
}

// The packets in flight become empty records sent now; their fate arrives
// with the recorded acknowledgements. At most a window's worth.
bool NetConnection::readNotifyState(BitStream* stream)
{
   U32 inFlight = 0;
   if (!stream->read(&inFlight) || inFlight > WindowSize)
      return false;
   for (U32 i = 0; i < inFlight; ++i)
   {
      PacketNotify* notify = allocNotify();
      notify->sendTime = Platform::getVirtualTime();
      appendNotify(notify);
   }
   return true;
}

bool NetConnection::readEventState(BitStream* stream)
{
   U32 next = 0;
   if (!stream->read(&next) || next > kMaxEventSequence)
      return false;
   mNextReceiveEventSeq = S32(next);
   while (stream->readFlag())
   {
      S32 sequence = stream->readInt(EventSequenceBits);
      NetEvent* event = readEvent(stream); // checks the class index and the data
      if (!event)
         return false;
      insertReceived(event, sequence);
   }
   return !stream->hasError();
}

// --- recording -------------------------------------------------------------------------------

bool NetConnection::startRecording(const char* fileName)
{
   stopRecording();
   auto file = std::make_unique<FileStream>();
   if (!ResourceManager || !ResourceManager->openForWrite(*file, fileName, Stream::Write))
   {
      Con::errorf("NetConnection::startRecording - cannot write '%s'", nameOf(fileName));
      return false;
   }
   InfiniteBitStream state;
   writeProtocolState(&state);
   U32 size = state.getPosition() + 1; // the buffer keeps free bytes beyond it
   if (!file->write(mProtocolVersion) || !file->write(size) ||
       !file->writeBytes(size, state.getBuffer()))
   {
      Con::errorf("NetConnection::startRecording - cannot write '%s'", nameOf(fileName));
      return false;
   }
   mDemoRecordStream = std::move(file);
   return true;
}

void NetConnection::stopRecording()
{
   mDemoRecordStream.reset();
}

void NetConnection::recordBlock(U32 type, U32 size, const void* data)
{
   if (!mDemoRecordStream || type >= BlockTypeCount || size > kBlockSizeMask)
      return;
   U16 header = U16(type << BlockSizeBits | size);
   if (mDemoRecordStream->write(header) &&
       (size == 0 || mDemoRecordStream->writeBytes(size, data)))
      return;
   Con::errorf("NetConnection::recordBlock - cannot write the recording; recording stopped");
   stopRecording();
}

void NetConnection::receivePacket(BitStream* stream)
{
   if (isRecording())
      recordBlock(BlockTypePacket, stream->getStreamSize(), stream->getBuffer());
   ConnectionProtocol::receivePacket(stream);
}

// --- playback ----------------------------------------------------------------------------------

bool NetConnection::startPlayback(const char* fileName)
{
   mDemoPlayStream.reset(ResourceManager ? ResourceManager->openStreamByPath(fileName) : nullptr);
   if (!mDemoPlayStream)
   {
      Con::errorf("NetConnection::startPlayback - cannot open '%s'", nameOf(fileName));
      return false;
   }
   // Restoring the state registers objects, whose scripts may delete the
   // connection.
   SimObjectPtr<NetConnection> self(this);
   const bool restored = readRecordedState();
   if (!self)
      return false;
   bool bad = true;
   if (restored && readNextBlockHeader(&bad))
      return true;
   if (!bad)
      Con::errorf("NetConnection::startPlayback - '%s' holds no recorded blocks",
                  nameOf(fileName));
   mDemoPlayStream.reset();
   return false;
}

// The file's header and state block; false with an error when either is
// cut short or the state does not restore.
bool NetConnection::readRecordedState()
{
   Stream* file = mDemoPlayStream.get();
   U32 size = 0;
   bool good = file->read(&mProtocolVersion) && file->read(&size) && size <= kMaxStateSize &&
               size <= file->getStreamSize() - file->getPosition();
   std::unique_ptr<U8[]> state(new U8[good && size ? size : 1]());
   good = good && file->readBytes(size, state.get());
   if (!good)
   {
      Con::errorf("NetConnection::startPlayback - the recording's state block is cut short");
      return false;
   }
   BitStream stream(state.get(), S32(size));
   return readProtocolState(&stream);
}

bool NetConnection::readNextBlockHeader(bool* bad)
{
   Stream* file = mDemoPlayStream.get();
   U16 header = 0;
   *bad = false;
   if (file->getPosition() >= file->getStreamSize())
      return false; // the end of the recording
   *bad = true;
   if (!file->read(&header))
   {
      Con::errorf("NetConnection::playNextBlock - the recording ends inside a block header");
      return false;
   }
   mNextBlockType = U32(header) >> BlockSizeBits;
   mNextBlockSize = header & kBlockSizeMask;
   if (mNextBlockSize > MaxPlaybackBlockSize)
   {
      Con::errorf("NetConnection::playNextBlock - a recorded block of %u bytes exceeds the "
                  "%u-byte buffer",
                  mNextBlockSize, MaxPlaybackBlockSize);
      return false;
   }
   *bad = false;
   return true;
}

bool NetConnection::playNextBlock()
{
   if (!mDemoPlayStream)
      return false;
   U8 data[MaxPlaybackBlockSize];
   if (mNextBlockSize != 0 && !mDemoPlayStream->readBytes(mNextBlockSize, data))
   {
      Con::errorf("NetConnection::playNextBlock - the recording ends inside a block");
      endPlayback();
      return false;
   }
   // A block may end the connection (an error the game connection answers
   // by disconnecting).
   SimObjectPtr<NetConnection> self(this);
   playRecordedBlock(mNextBlockType, mNextBlockSize, data);
   if (self.isNull())
      return false;
   bool bad = false;
   if (readNextBlockHeader(&bad))
      return true;
   endPlayback();
   return false;
}

void NetConnection::endPlayback()
{
   mDemoPlayStream.reset();
   onRecordingEnded();
   deleteObject();
}

void NetConnection::playRecordedBlock(U32 type, U32 size, const void* data)
{
   if (type == BlockTypePacket)
   {
      // The stream only reads the block's bytes.
      BitStream stream(const_cast<void*>(data), S32(size));
      receivePacket(&stream);
   }
   else if (type == BlockTypeSendPacket)
      checkPacketSend(true);
}
