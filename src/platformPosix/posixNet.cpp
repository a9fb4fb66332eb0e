// POSIX sockets need no library start-up; no datagram port is open until the
// scripts ask for one, so a pass has nothing to drain yet.
#include "platform/platformNet.h"

bool Net::init()
{
   return true;
}

void Net::shutdown() {}

void Net::process() {}
