#include "platform/gameInterface.h"

#include "console/console.h"
#include "core/fileStream.h"
#include "platform/platformAssert.h"

#include <memory>

GameInterface* Game = nullptr;

namespace
{
// The one journal stream of the process: recording appends events and
// journalled values to it, playback reads them back in the same order.
std::unique_ptr<FileStream> gJournal;

FileStream& journal()
{
   if (!gJournal)
      gJournal = std::make_unique<FileStream>();
   return *gJournal;
}

U16 readU16(const U8* p)
{
   return U16(p[0] | (p[1] << 8));
}
} // namespace

GameInterface::GameInterface()
{
   Game = this;
}

GameInterface::~GameInterface()
{
   if (Game == this)
      Game = nullptr;
}

S32 GameInterface::main(S32, const char**)
{
   return 0;
}

void GameInterface::postEvent(const Event& event)
{
   if (mJournalMode == JournalPlay && event.type != QuitEventType)
      return; // the journal supplies the events
   if (mJournalMode == JournalSave)
   {
      U8 bytes[MaxEventSize];
      U32 size = encodeEvent(event, bytes);
      if (size == 0)
      {
         Con::errorf("GameInterface::postEvent - malformed event of type %u and size %u not posted",
                     event.type, event.size);
         return;
      }
      journal().writeBytes(size, bytes);
      journal().flush();
   }
   dispatchEvent(event);
}

void GameInterface::dispatchEvent(const Event& event)
{
   if (!mRunning || PlatformAssert::isProcessing())
      return;
   switch (event.type)
   {
   case InputEventType: handleInputEvent(static_cast<const InputEvent&>(event)); break;
   case MouseMoveEventType: handleMouseMoveEvent(static_cast<const MouseMoveEvent&>(event)); break;
   case PacketReceiveEventType:
      handlePacketReceiveEvent(static_cast<const PacketReceiveEvent&>(event));
      break;
   case TimeEventType: handleTimeEvent(static_cast<const TimeEvent&>(event)); break;
   case QuitEventType: handleQuitEvent(static_cast<const QuitEvent&>(event)); break;
   case ConsoleEventType: handleConsoleEvent(static_cast<const ConsoleEvent&>(event)); break;
   case ConnectedReceiveEventType:
      handleConnectedReceiveEvent(static_cast<const ConnectedReceiveEvent&>(event));
      break;
   case ConnectedAcceptEventType:
      handleConnectedAcceptEvent(static_cast<const ConnectedAcceptEvent&>(event));
      break;
   case ConnectedNotifyEventType:
      handleConnectedNotifyEvent(static_cast<const ConnectedNotifyEvent&>(event));
      break;
   default: break;
   }
}

void GameInterface::handlePacketReceiveEvent(const PacketReceiveEvent&)
{
   Con::printf("Nu");
}

// --- journals ------------------------------------------------------------

bool GameInterface::startJournalRecording(const char* path)
{
   stopJournal();
   if (!journal().open(path, Stream::Write))
   {
      Con::errorf("GameInterface::startJournalRecording - unable to open journal '%s'", path);
      return false;
   }
   mJournalMode = JournalSave;
   return true;
}

bool GameInterface::startJournalPlayback(const char* path, bool quitAtEnd)
{
   // A journal that cannot be opened ends the playback at the first pass of
   // the main loop, exactly as one that reached its end.
   stopJournal();
   mJournalMode = JournalPlay;
   mJournalQuitAtEnd = quitAtEnd;
   if (!journal().open(path, Stream::Read))
   {
      Con::errorf("GameInterface::startJournalPlayback - unable to open journal '%s'", path);
      return false;
   }
   return true;
}

void GameInterface::stopJournal()
{
   if (gJournal)
      gJournal->close();
   mJournalMode = JournalOff;
}

void GameInterface::endJournalPlayback()
{
   if (mJournalQuitAtEnd)
      mRunning = false;
   stopJournal();
}

void GameInterface::processJournal()
{
   if (mJournalMode != JournalPlay)
      return;
   // Each record is a whole event: header (type, size) then size - 4 bytes.
   // A size outside 4..3076 is a corrupt journal and ends the playback as the
   // end of the file would; nothing is read past the buffer.
   U8 bytes[MaxEventSize];
   FileStream& stream = journal();
   bool ok = stream.readBytes(4, bytes);
   U32 size = ok ? readU16(bytes + 2) : 0;
   ok = ok && size >= 4 && size <= MaxEventSize && stream.readBytes(size - 4, bytes + 4);
   if (!ok)
   {
      endJournalPlayback();
      return;
   }
   if (mJournalQuitAtEnd && stream.getPosition() >= stream.getStreamSize())
      Platform::debugBreak(); // the last event: stop here when a debugger is attached

   EventBuffer event;
   if (decodeEvent(bytes, size, event))
      dispatchEvent(event.header);
   else if (readU16(bytes) <= ConnectedNotifyEventType)
   {
      Con::errorf("GameInterface::processJournal - corrupt event of type %u and size %u; "
                  "playback ends",
                  readU16(bytes), size);
      endJournalPlayback();
   }
}

bool GameInterface::journalWrite(U32 value)
{
   return mJournalMode == JournalSave && journal().write(value) && journal().flush();
}

bool GameInterface::journalRead(U32* value)
{
   return mJournalMode == JournalPlay && journal().read(value);
}

bool GameInterface::journalWrite(U32 size, const void* data)
{
   return mJournalMode == JournalSave && journal().writeBytes(size, data) && journal().flush();
}

bool GameInterface::journalRead(U32 size, void* data)
{
   return mJournalMode == JournalPlay && journal().readBytes(size, data);
}

Stream* GameInterface::getJournalStream()
{
   return mJournalMode == JournalOff ? nullptr : &journal();
}
