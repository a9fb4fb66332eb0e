// The process entry: main() in place of the Windows entry point.
#include "platform/platformProcess.h"

int main(int argc, char** argv)
{
   return Platform::runProcess(argc, argv);
}
