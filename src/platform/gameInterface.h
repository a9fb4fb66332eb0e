// GameInterface: the one game object of the process. It owns the start-up
// order, the main loop and the shutdown order, and it is the single entry of
// every platform event: `postEvent` records the event in the journal while
// recording and dispatches it at once, on the posting (main) thread.
//
// Journals: while recording, every posted event is appended to the journal in
// its byte layout (see event.h), together with the U32 values and script files
// that platform operations journal themselves; while playing back, the main
// loop feeds recorded events through `processJournal` and live events other
// than quit are dropped.
#pragma once

#include "platform/event.h"
#include "platform/types.h"

class Stream;

class GameInterface
{
public:
   enum JournalMode
   {
      JournalOff = 0,
      JournalSave = 1,
      JournalPlay = 2,
   };

   GameInterface();
   virtual ~GameInterface();

   virtual S32 main(S32 argc, const char** argv);
   virtual void releaseTextures() {}
   virtual void restoreTextures() {}
   virtual void refreshWindow() {}
   virtual void postEvent(const Event& event);
   virtual void processFrame() {}
   virtual void dispatchEvent(const Event& event);
   virtual void handlePacketReceiveEvent(const PacketReceiveEvent& event);
   virtual void handleMouseMoveEvent(const MouseMoveEvent&) {}
   virtual void handleInputEvent(const InputEvent&) {}
   virtual void handleQuitEvent(const QuitEvent&) {}
   virtual void handleTimeEvent(const TimeEvent&) {}
   virtual void handleConsoleEvent(const ConsoleEvent&) {}
   virtual void handleConnectedAcceptEvent(const ConnectedAcceptEvent&) {}
   virtual void handleConnectedReceiveEvent(const ConnectedReceiveEvent&) {}
   virtual void handleConnectedNotifyEvent(const ConnectedNotifyEvent&) {}

   bool isRunning() const { return mRunning; }
   void setRunning(bool running) { mRunning = running; }
   // Set by restartInstance: the process starts the client again after it
   // has shut down.
   bool isRestartRequested() const { return mRestart; }
   void setRestartRequested(bool restart) { mRestart = restart; }

   // --- journals --------------------------------------------------------
   JournalMode getJournalMode() const { return JournalMode(mJournalMode); }
   bool isJournalReading() const { return mJournalMode == JournalPlay; }
   bool isJournalWriting() const { return mJournalMode == JournalSave; }
   bool startJournalRecording(const char* path);
   bool startJournalPlayback(const char* path, bool quitAtEnd);
   void stopJournal();
   // One main-loop step: dispatches the next recorded event.
   void processJournal();

   // Values journalled by platform operations (socket tags, random seeds,
   // script files). A failed read leaves the value untouched and answers false.
   bool journalWrite(U32 value);
   bool journalRead(U32* value);
   bool journalWrite(U32 size, const void* data);
   bool journalRead(U32 size, void* data);
   Stream* getJournalStream();

private:
   void endJournalPlayback();

   S32 mJournalMode = JournalOff;
   bool mRunning = true;
   bool mRestart = false;
   bool mJournalQuitAtEnd = false;
};

// The process's game object (the last one constructed).
extern GameInterface* Game;

