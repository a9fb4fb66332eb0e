// File download is not built yet: a download run ends at once.
#include "sim/netConnection.h"

void NetConnection::sendNextFileRequest()
{
   mMissingFiles.clear();
   onFileDownloadsDone();
}

bool NetConnection::handleDownloadMessage(U32, U32)
{
   return false;
}
