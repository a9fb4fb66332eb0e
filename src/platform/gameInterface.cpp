#include "platform/gameInterface.h"

#include "console/console.h"

GameInterface* Game = nullptr;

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
   dispatchEvent(event);
}

void GameInterface::dispatchEvent(const Event&) {}

void GameInterface::handlePacketReceiveEvent(const PacketReceiveEvent&)
{
   Con::printf("Nu");
}

bool GameInterface::startJournalRecording(const char*) { return false; }
bool GameInterface::startJournalPlayback(const char*, bool) { return false; }
void GameInterface::stopJournal() {}
void GameInterface::processJournal() {}
bool GameInterface::journalWrite(U32) { return false; }
bool GameInterface::journalRead(U32*) { return false; }
bool GameInterface::journalWrite(U32, const void*) { return false; }
bool GameInterface::journalRead(U32, void*) { return false; }
Stream* GameInterface::getJournalStream() { return nullptr; }

S32 Platform::runProcess(S32 argc, char** argv)
{
   static GameInterface fallback;
   return Game->main(argc, const_cast<const char**>(argv));
}
