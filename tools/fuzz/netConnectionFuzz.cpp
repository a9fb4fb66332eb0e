// Fuzz target: arbitrary data packets into an established pair of local
// connections that translate strings: rates, unordered and ordered events
// (string mappings, a test event, connection messages, file requests and
// chunks) through both the packet header and the body handler. Nothing may
// crash, hang, leak or read outside its buffers; a bad packet sets the packet
// error and is dropped.
//
// The input is a list of records: one op byte, one length byte L, L bytes.
// Op bit 0 picks the receiving end, bit 1 whether the bytes are a whole
// datagram (header first) or a body after the header, bit 2 whether both
// ends then send a packet each (which the partner receives at once), bits
// 3-4 how many events of each guarantee type the client queues first, bit 5
// starts a file download both ways (the client asks, the host sends).
#include "console/console.h"
#include "console/sim.h"
#include "core/bitStream.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "fuzzSupport.h"
#include "netFuzzSupport.h"
#include "sim/net/netConnection.h"
#include "sim/net/netEvent.h"
#include "sim/net/netStringTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace
{
class FuzzConnection : public NetConnection
{
public:
   typedef NetConnection Parent;
   DECLARE_CONOBJECT(FuzzConnection);
};
IMPLEMENT_CONOBJECT(FuzzConnection);

// Carries a count and that many bytes; the count is checked.
class FuzzEvent : public NetEvent
{
public:
   typedef NetEvent Parent;
   DECLARE_CONOBJECT(FuzzEvent);
   void pack(NetConnection*, BitStream* stream) override
   {
      stream->writeInt(S32(mCount), 4);
      stream->writeBits(S32(mCount * 8), mBytes);
   }
   void unpack(NetConnection*, BitStream* stream) override
   {
      mCount = U32(stream->readInt(4));
      stream->readBits(S32(mCount * 8), mBytes);
   }
   void onReceived(NetConnection*) override {}
   U32 mCount = 3;
   U8 mBytes[16] = {1, 2, 3};
};
IMPLEMENT_CO_NETEVENT_V1(FuzzEvent);

constexpr const char* kHostFile = "common/art/host.png";
constexpr const char* kFetchedFile = "common/art/fetched.png";

void rescan()
{
   const char* modPaths[] = {"common"};
   ResourceManager->setModPaths(1, modPaths);
}

// The client asks for files it lacks (one the host has not either) and the
// host starts sending its file, so that chunks and size messages meet a
// download in progress. Files the client saves land in the scratch folder.
void startDownload(NetConnection* client, NetConnection* host)
{
   client->mMissingFiles = {kFetchedFile, "common/shapes/missing.dts"};
   client->mFilesDownloaded = 0;
   client->sendNextFileRequest();
   host->startSendingFile(kHostFile);
}

void queueEvents(NetConnection* end, U32 count)
{
   for (U32 i = 0; i < count; ++i)
   {
      auto* event = new FuzzEvent;
      event->mGuaranteeType = i % 3;
      end->queueEvent(event);
   }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
   enterScratchDirectory("thaumNetConnectionFuzz");
   if (mkdir("common", 0700) != 0)
      abort();
   initNetFuzzing();
   // The host's data: one file it can send.
   ResManager::create();
   FileStream file;
   U8 bytes[200];
   for (U32 i = 0; i < sizeof(bytes); ++i)
      bytes[i] = U8(i);
   if (!ResourceManager->openForWrite(file, kHostFile, Stream::Write) ||
       !file.writeBytes(sizeof(bytes), bytes))
      abort();
   file.close();
   rescan();
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   NetConnection* ends[2] = {new FuzzConnection, new FuzzConnection};
   for (NetConnection* end : ends)
   {
      end->registerObject();
      end->setTranslatesStrings(true);
   }
   ends[0]->setTypeFlag(NetConnection::ConnectionToServer | NetConnection::LocalConnection);
   ends[1]->setTypeFlag(NetConnection::LocalConnection);
   ends[0]->setRemoteConnectionObject(ends[1]);
   ends[1]->setRemoteConnectionObject(ends[0]);
   bool confirmed = false;
   ends[0]->getStringTable()->getSendIndex(NetStringTable::addString("fuzz"), &confirmed);
   forEachRecord(data, size, [&ends](U8 op, const uint8_t* bytes, size_t length) {
      queueEvents(ends[0], (op >> 3) & 3);
      if (op & 0x20)
         startDownload(ends[0], ends[1]);
      feed(ends[op & 1], bytes, length, (op & 2) != 0);
      if (op & 4)
         for (NetConnection* end : ends)
            end->checkPacketSend(true);
   });
   for (NetConnection* end : ends)
      end->deleteObject();
   // Each input starts without the files an earlier one saved.
   if (remove(kFetchedFile) == 0)
      rescan();
   return 0;
}
