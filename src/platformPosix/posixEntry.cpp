// The process entry: main() in place of the Windows entry point.
#include "platform/platformProcess.h"
#include "platform/platformWindow.h"

int main(int argc, char** argv)
{
   // What of the window layer may fork or load libraries starts before any
   // other thread exists.
   Platform::startEarly();
   return Platform::runProcess(argc, argv);
}
