// The process entry: main() in place of the Windows entry point.
#include "platform/platformProcess.h"
#include "platform/platformWindow.h"
#include "platformPosix/posixMemory.h"

int main(int argc, char** argv)
{
   // This thread loads the GL driver while the game starts: its heap (the
   // loader's and the driver's start-up blocks) in huge pages too.
   PosixMemory::reserveLargePageHeap(4u << 20);
   // What of the window layer may fork or load libraries starts before any
   // other thread exists.
   Platform::startEarly();
   return Platform::runProcess(argc, argv);
}
