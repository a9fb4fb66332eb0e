// File download: a client fetches from its server the files that its
// ghost-always objects need and it lacks, and saves them below a mod path.
//
// Wire forms (ordered, guaranteed events):
//   FileDownloadRequestEvent  count (5 bits, 0..31), then count names (the
//                             bit stream's string form, at most 255 each)
//   FileChunkEvent            length (6 bits, 0..63), then length raw bytes;
//                             length 0 means "no such file"
// and two connection messages: ConnMsgDownloadSize (sequence = file size in
// bytes) and ConnMsgNextDownloadRequest.
//
// Requests travel only from client to server and chunks only from server to
// client, and only data files travel (see isDownloadableFile): a server
// cannot make a client send or save anything else, nor a client make a
// server send scripts or what lies outside its mod paths.
//
// A download run always ends. A server answers a request with a zero-length
// chunk for every name it cannot send and ConnMsgNextDownloadRequest when it
// sends none; a server that only sends that message (it refuses uploads)
// has the requested names dropped by it. A file of 0 bytes is complete when
// its size arrives.
#include "console/console.h"
#include "core/bitStream.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "platform/platformFile.h"
#include "platform/platformString.h"
#include "sim/net/netConnection.h"
#include "sim/net/netEvent.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace
{
constexpr S32 RequestCountBits = 5;
constexpr S32 ChunkLengthBits = 6;
static_assert(NetConnection::MaxFileRequestNames == (1u << RequestCountBits) - 1);
static_assert(NetConnection::FileChunkSize == (1u << ChunkLengthBits) - 1);

// Client to server: the names of up to 31 missing files.
class FileDownloadRequestEvent : public NetEvent
{
public:
   typedef NetEvent Parent;
   DECLARE_CONOBJECT(FileDownloadRequestEvent);
   FileDownloadRequestEvent() = default;
   explicit FileDownloadRequestEvent(std::vector<std::string> names) : mNames(std::move(names)) {}

   void pack(NetConnection*, BitStream* stream) override
   {
      stream->writeInt(S32(mNames.size()), RequestCountBits);
      for (const std::string& name : mNames)
         stream->writeString(name.c_str());
   }
   void unpack(NetConnection*, BitStream* stream) override
   {
      U32 count = U32(stream->readInt(RequestCountBits));
      char name[256];
      for (U32 i = 0; i < count && !stream->hasError(); ++i)
      {
         stream->readString(name);
         mNames.emplace_back(name);
      }
   }
   void onReceived(NetConnection* connection) override { connection->answerFileRequest(mNames); }

private:
   std::vector<std::string> mNames;
};
IMPLEMENT_CO_CLIENTEVENT_V1(FileDownloadRequestEvent);

// Server to client: the next up to 63 bytes of the file being sent. The
// delivery of a chunk with data lets the server send the next one, which
// keeps 32 chunks in flight.
class FileChunkEvent : public NetEvent
{
public:
   typedef NetEvent Parent;
   DECLARE_CONOBJECT(FileChunkEvent);
   FileChunkEvent() = default;
   FileChunkEvent(const U8* data, U32 length) : mLength(length)
   {
      if (length) std::memcpy(mData, data, length);
   }

   void pack(NetConnection*, BitStream* stream) override
   {
      stream->writeInt(S32(mLength), ChunkLengthBits);
      stream->writeBits(S32(mLength * 8), mData);
   }
   void unpack(NetConnection*, BitStream* stream) override
   {
      mLength = U32(stream->readInt(ChunkLengthBits));
      stream->readBits(S32(mLength * 8), mData);
   }
   void onReceived(NetConnection* connection) override
   {
      connection->receiveFileChunk(mData, mLength);
   }
   void onDelivered(NetConnection* connection, bool delivered) override
   {
      if (delivered && mLength && !connection->isRemoving()) connection->sendFileChunk();
   }

private:
   U32 mLength = 0;
   U8 mData[NetConnection::FileChunkSize] = {};
};
IMPLEMENT_CO_SERVEREVENT_V1(FileChunkEvent);

// --- which files may travel -----------------------------------------------------------

// Extensions of the data files a game downloads: images, shapes, interiors,
// terrains and their chunks, maps, image lists and sounds.
constexpr const char* DataExtensions[] = {
    ".png", ".jpg", ".jpeg", ".bmp",   ".gif", ".dds", ".tga", ".dbm", ".dts",
    ".dif", ".ter", ".map",  ".atlas", ".chu", ".ifl", ".wav", ".ogg",
};

bool hasDataExtension(const char* fileName)
{
   const char* dot = std::strrchr(fileName, '.');
   if (!dot || std::strchr(dot, '/')) return false;
   for (const char* extension : DataExtensions)
      if (strCompareNoCase(dot, extension) == 0) return true;
   return false;
}

// Every path part is non-empty, free of control characters and does not end
// in '.' or ' ' (which a Windows file system would strip, turning "a.cs."
// into "a.cs"). With refuseSystem, also no part named "system".
bool hasPlainParts(const char* fileName, bool refuseSystem)
{
   for (const char* part = fileName;;)
   {
      const char* end = std::strchr(part, '/');
      size_t length = end ? size_t(end - part) : std::strlen(part);
      if (length == 0 || part[length - 1] == '.' || part[length - 1] == ' ') return false;
      for (size_t i = 0; i < length; ++i)
         if (U8(part[i]) < 0x20 || part[i] == 0x7F) return false;
      if (refuseSystem && length == 6 && strCompareNoCaseN(part, "system", 6) == 0) return false;
      if (!end) return true;
      part = end + 1;
   }
}

bool isTransferable(const char* fileName, bool upload)
{
   return fileName && std::strlen(fileName) <= BitStream::MaxStringLength &&
          ResManager::isWritablePath(fileName) && hasPlainParts(fileName, upload) &&
          hasDataExtension(fileName) && ResourceManager &&
          ResourceManager->isBelowModPath(fileName);
}

// Bytes the names of one request may take, so that the request always fits
// a packet (a request too large for any packet could never be sent, and its
// answer would never come): a string takes at most its length + 2 bytes.
constexpr U32 RequestNameBytes = 1024;

// How many of the first names go into the next request: at most 31 and as
// many as fit RequestNameBytes, but always one (a name has at most 255
// characters).
U32 requestNameCount(const std::vector<std::string>& names)
{
   U32 count = 0, bytes = 0;
   for (const std::string& name : names)
   {
      bytes += U32(name.size()) + 2;
      if (count == NetConnection::MaxFileRequestNames || (count > 0 && bytes > RequestNameBytes))
         break;
      ++count;
   }
   return count;
}

bool neverUploadFiles()
{
   return Con::getBoolVariable("$NetConnection::neverUploadFiles");
}
} // namespace

bool NetConnection::smPreloadingDataBlocks = false;

bool NetConnection::isDownloadableFile(const char* fileName)
{
   return isTransferable(fileName, false);
}

bool NetConnection::isUploadableFile(const char* fileName)
{
   return isTransferable(fileName, true);
}

U32 NetConnection::getMaxDownloadSize()
{
   S32 size = Con::getIntVariable("$pref::Net::MaxDownloadSize", S32(DefaultMaxDownloadSize));
   return size > 0 ? U32(size) : DefaultMaxDownloadSize;
}

// --- client: requests ------------------------------------------------------------------

void NetConnection::sendNextFileRequest()
{
   if (mRequestPending || mDownloading) return;
   bool neverDownload = Con::getBoolVariable("$NetConnection::neverDownloadFiles");
   std::erase_if(mMissingFiles,
                 [neverDownload](const std::string& name)
                 {
                    if (neverDownload || (ResourceManager && ResourceManager->lookup(name.c_str())))
                       return true;
                    if (isDownloadableFile(name.c_str())) return false;
                    Con::warnf(
                        "Not requesting file %s: only data files below a mod path are downloaded.",
                        name.c_str());
                    return true;
                 });
   if (mMissingFiles.empty()) return onFileDownloadsDone();
   U32 count = requestNameCount(mMissingFiles);
   std::vector<std::string> names(mMissingFiles.begin(), mMissingFiles.begin() + count);
   for (const std::string& name : names)
      Con::printf("Sending request for file %s", name.c_str());
   if (!queueEvent(new FileDownloadRequestEvent(std::move(names))))
   {
      // Nothing can answer a request that was never sent: the run ends.
      mMissingFiles.clear();
      return onFileDownloadsDone();
   }
   mRequestPending = true;
   mRequestedFiles = count;
}

bool NetConnection::handleDownloadMessage(U32 message, U32 sequence)
{
   if (message == ConnMsgDownloadSize)
      startDownload(sequence);
   else if (message == ConnMsgNextDownloadRequest)
      onNextDownloadRequest();
   else
      return false;
   return true;
}

// The server sends the first name of the request it can (the names before it
// were answered by zero-length chunks). Its size must fit the cap.
void NetConnection::startDownload(U32 size)
{
   if (!mRequestPending || mRequestedFiles == 0 || mMissingFiles.empty())
      return setPacketError("Invalid file size from server.");
   if (size > getMaxDownloadSize())
   {
      Con::errorf("NetConnection - the server announced %s of %u bytes; "
                  "$pref::Net::MaxDownloadSize allows %u",
                  mMissingFiles.front().c_str(), size, getMaxDownloadSize());
      return setPacketError("Invalid file size from server.");
   }
   mDownloadBuffer.reset(new (std::nothrow) U8[std::max<U32>(size, 1)]);
   if (!mDownloadBuffer)
      return setPacketError("Couldn't allocate memory for file downloaded by server.");
   mRequestPending = false;
   mRequestedFiles = 0;
   mDownloading = true;
   mDownloadSize = size;
   mDownloadReceived = 0;
   if (size == 0) finishDownload();
}

// The server sends none of the names still unanswered, or gave up on the
// file it was sending. A further notice for a request already answered (a
// server that refuses uploads may send one per name) changes nothing.
void NetConnection::onNextDownloadRequest()
{
   if (mDownloading)
   {
      Con::warnf("The server stopped sending file %s.", mMissingFiles.front().c_str());
      endDownload();
      dropMissingFiles(1);
   }
   else if (mRequestPending)
      dropMissingFiles(mRequestedFiles);
   else
      return;
   mRequestPending = false;
   mRequestedFiles = 0;
   sendNextFileRequest();
}

void NetConnection::dropMissingFiles(U32 count)
{
   count = std::min<U32>(count, U32(mMissingFiles.size()));
   mMissingFiles.erase(mMissingFiles.begin(), mMissingFiles.begin() + count);
}

// --- client: chunks ----------------------------------------------------------------------

void NetConnection::receiveFileChunk(const U8* data, U32 length)
{
   if (length == 0)
   {
      if (!mRequestPending || mRequestedFiles == 0 || mMissingFiles.empty())
         return setPacketError("Invalid file chunk from server.");
      dropMissingFiles(1);
      --mRequestedFiles;
      return;
   }
   if (!mDownloading || U64(mDownloadReceived) + length > mDownloadSize)
   {
      endDownload();
      return setPacketError("Invalid file chunk from server.");
   }
   std::memcpy(mDownloadBuffer.get() + mDownloadReceived, data, length);
   mDownloadReceived += length;
   if (mDownloadReceived == mDownloadSize) return finishDownload();
   if (Con::isFunction("onFileChunkReceived"))
      Con::executef(4, "onFileChunkReceived", mMissingFiles.front().c_str(),
                    std::to_string(mDownloadReceived).c_str(),
                    std::to_string(mDownloadSize).c_str());
}

void NetConnection::finishDownload()
{
   std::string fileName = mMissingFiles.front();
   Con::printf("Saving file %s.", fileName.c_str());
   bool saved = saveDownloadedFile(fileName.c_str());
   endDownload();
   if (!saved) return;
   dropMissingFiles(1);
   ++mFilesDownloaded;
   sendNextFileRequest();
}

// Writes the whole buffer; a file that could not be written completely is
// removed again, so that no truncated file is taken for the real one later.
bool NetConnection::saveDownloadedFile(const char* fileName)
{
   FileStream stream;
   if (!isDownloadableFile(fileName) ||
       !ResourceManager->openForWrite(stream, fileName, Stream::Write))
   {
      setPacketError("Couldn't open file downloaded by server.");
      return false;
   }
   bool written = (mDownloadSize == 0 || stream.writeBytes(mDownloadSize, mDownloadBuffer.get())) &&
                  stream.flush();
   stream.close();
   if (written) return true;
   Platform::deleteFile(fileName);
   setPacketError("Couldn't write file downloaded by server.");
   return false;
}

void NetConnection::endDownload()
{
   mDownloadBuffer.reset();
   mDownloading = false;
   mDownloadSize = 0;
   mDownloadReceived = 0;
}

// --- server ------------------------------------------------------------------------------

// A server that refuses uploads answers the whole request with one notice,
// so that a request never brings more than one answer.
void NetConnection::answerFileRequest(const std::vector<std::string>& names)
{
   if (!neverUploadFiles())
      for (const std::string& name : names)
         if (startSendingFile(name.c_str())) return;
   startSendingFile(nullptr);
}

bool NetConnection::startSendingFile(const char* fileName)
{
   if (!fileName || neverUploadFiles())
   {
      sendConnectionMessage(ConnMsgNextDownloadRequest);
      return false;
   }
   endUpload();
   bool allowed = isUploadableFile(fileName);
   ResourceObject* entry = allowed && ResourceManager ? ResourceManager->lookup(fileName) : nullptr;
   mUploadStream = entry ? ResourceManager->openStream(entry) : nullptr;
   if (!mUploadStream)
   {
      if (!allowed) Con::warnf("NetConnection::startSendingFile - refused to send '%s'.", fileName);
      Con::printf("No such file '%s'.", fileName);
      queueEvent(new FileChunkEvent(nullptr, 0));
      return false;
   }
   Con::printf("Sending file '%s'.", fileName);
   mUploadSize = entry->mFileSize;
   mUploadSent = 0;
   sendConnectionMessage(ConnMsgDownloadSize, mUploadSize);
   for (U32 i = 0; i < FileChunksInFlight; ++i)
      sendFileChunk();
   return true;
}

// The stream is returned as soon as its last byte is queued. A file that
// cannot be read to its end is abandoned and the client told to move on.
void NetConnection::sendFileChunk()
{
   if (!mUploadStream) return;
   U32 length = std::min(FileChunkSize, mUploadSize - mUploadSent);
   U8 data[FileChunkSize];
   if (length > 0 && !mUploadStream->readBytes(length, data))
   {
      Con::errorf("NetConnection::sendFileChunk - could not read the file being sent; "
                  "it is abandoned");
      endUpload();
      return sendConnectionMessage(ConnMsgNextDownloadRequest);
   }
   mUploadSent += length;
   if (length > 0) queueEvent(new FileChunkEvent(data, length));
   if (mUploadSent == mUploadSize) endUpload();
}

void NetConnection::endUpload()
{
   if (mUploadStream && ResourceManager)
      ResourceManager->closeStream(mUploadStream);
   else
      delete mUploadStream; // the manager is gone: at least the file is closed
   mUploadStream = nullptr;
   mUploadSize = 0;
   mUploadSent = 0;
}
