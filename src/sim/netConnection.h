// NetConnection: one end of a game connection over the connection protocol.
// This is its handshake part: the state the net interface keeps while it
// connects (sequence, cookie, sends), the hooks a connection class uses to
// add its own data to the connect request and accept and to learn how the
// handshake ended, the keep-alive of an established connection, the global
// list of established connections and the address hash that routes their
// datagrams; the data packets sent at the negotiated rate and the net events
// they carry (netConnectionEvents.cpp).
//
// Body of a data packet after the protocol header (bits, LSB first):
//
//   1      rate follows;   if 1: 10 update delay (ms), 10 packet size (bytes)
//   1      limits follow;  if 1: 10 update delay, 10 packet size
//   repeated unordered events: 1, class index, event data; then 0
//   repeated ordered events:   1, then 1 when the sequence is the previous
//          one + 1, else 0 and the sequence (7 bits); class index, event
//          data; then 0. The first event's previous is -2.
//
// Event sequences count from 0 and travel modulo 128; at most 126 ordered
// events are unacknowledged at a time.
//
// A connection is a console object (a SimGroup, so that it can own the ghosts
// it receives) and lives like one: scripts create it and call connect(); the
// host creates it from a valid connect request. Deleting it unlinks it from
// the list, the hash and its interface's pending list. Main thread only.
#pragma once

#include "console/simObject.h"
#include "console/simSet.h"
#include "platform/event.h"
#include "sim/connectionProtocol.h"

#include <memory>
#include <string>
#include <vector>

class ConnectionStringTable;
class FileStream;
class ResizeBitStream;
class NetEvent;
class Stream;
class NetInterface;

class NetConnection : public ConnectionProtocol, public SimGroup
{
public:
   typedef SimGroup Parent;

   enum TypeFlags : U32
   {
      ConnectionToServer = 1u << 0, // this process initiated it
      LocalConnection = 1u << 2,
      NetworkConnection = 1u << 3,
   };
   enum ConnectionState : U32
   {
      NotConnected = 0,
      AwaitingChallengeResponse = 1,
      AwaitingConnectResponse = 3,
   };
   // Keep-alive: a ping after this much silence, and at most this many
   // unanswered pings before the connection has timed out.
   static constexpr U32 PingTimeout = 4500;
   static constexpr U32 DefaultPingRetryLimit = 6;
   // The reason a connect request of another class group or class table gets.
   static constexpr const char* InvalidRequestReason = "CHR_INVALID";

   NetConnection();
   ~NetConnection() override;
   DECLARE_CONOBJECT(NetConnection);

   void onRemove() override;

   // A rate: ms between data packets and the nominal packet size in bytes.
   struct NetRate
   {
      U32 updateDelay = 102;
      U32 packetSize = 200;
      bool changed = false;
   };
   // One queued or in-flight event; sequence -1 outside the ordered stream.
   struct EventNote
   {
      NetEvent* event;
      S32 sequence;
      EventNote* next;
   };
   // One per data packet in flight, oldest first.
   struct PacketNotify
   {
      virtual ~PacketNotify() = default;
      bool rateChanged = false;
      bool maxRateChanged = false;
      U32 sendTime = 0;
      EventNote* eventList = nullptr;
      PacketNotify* nextPacket = nullptr;
   };
   // Rate fields are 10 bits wide: a delay of 1024 ms travels as 1023.
   static constexpr U32 RateFieldBits = 10;
   static constexpr U32 EventSequenceBits = 7;
   // Ordered events beyond the last acknowledged one that may be in flight.
   static constexpr S32 MaxUnackedOrderedEvents = 126;
   static constexpr U32 ErrorBufferSize = 256;

   // --- the protocol below ----------------------------------------------------
   // Sends the bytes written to the stream to the remote address, or hands
   // them to the partner of a local connection.
   void transmitPacket(BitStream* stream) override;
   void onPacketArrived() override;
   void onPacketNotify(bool delivered) override;
   void onPacketData(BitStream* stream) override;

   // --- packets -------------------------------------------------------------------
   // Builds and sends a data packet when the rate allows (always with force)
   // and the window is not full.
   void checkPacketSend(bool force);
   // Clamps the rate preferences and sets this end's limits from them.
   void checkMaxRate();
   const NetRate& getCurrentRate() const { return mCurRate; }
   const NetRate& getMaxRate() const { return mMaxRate; }
   // Test settings: loss 0..1 and latency in ms.
   void setSimulatedNetParams(F32 packetLoss, U32 latency);
   F32 getRoundTripTime() const { return mRoundTripTime; }
   F32 getPacketLoss() const { return mPacketLoss; }
   // The partner of a local connection (null for a network connection).
   void setRemoteConnectionObject(NetConnection* connection) { mRemoteConnection = connection; }
   NetConnection* getRemoteConnection() const { return mRemoteConnection; }
   // The process-wide delay between packets to a server (ms).
   static U32 getServerUpdateDelay() { return smServerUpdateDelay; }

   // The process-wide error text of the packet being read: a non-empty text
   // stops its processing. Formatted, at most 255 characters.
   static void setPacketError(const char* format, ...);
   static const char* getPacketError() { return smErrorBuffer; }
   static void clearPacketError() { smErrorBuffer[0] = 0; }

   // Connects this connection (it becomes the connection to the server) to a
   // new connection of its own class in this process, which becomes the
   // process's local client connection, named "LocalClientConnection" (the
   // script method connectLocal). The empty text on success, else the reason
   // ("Unknown Error" when there is none); on failure both are deleted.
   const char* connectLocal();
   // The host side of the process's local connection, or null.
   static NetConnection* getLocalClientConnection() { return smLocalClientConnection; }

   // --- events ----------------------------------------------------------------------
   // Takes over the caller's reference; false (and the event released) while
   // events are not being sent.
   bool queueEvent(NetEvent* event);
   void setSendingEvents(bool sending) { mSendingEvents = sending; }
   // True creates the tagged-string table of this connection; false drops it.
   void setTranslatesStrings(bool translates);
   bool translatesStrings() const { return mStringTable != nullptr; }
   // Null unless the connection translates strings.
   ConnectionStringTable* getStringTable() const { return mStringTable.get(); }
   // True while the connection's removal releases what it holds.
   bool isRemoving() const { return mRemoving; }
   // Notes in use across all connections (their chunks are freed at 0).
   static U32 getEventNotesInUse();

   // --- text and tagged-string packing (netStringPack.cpp) -----------------------
   // A remote-command argument: a 2-bit code, then
   //   0 empty text: nothing
   //   1 plain text: the string (at most 255 characters)
   //   2 tagged string (0x01 + slot index below 32): the index in 5 bits
   //   3 integer whose "%d" form is the text: flag negative; flag 7-bit
   //     magnitude, else flag 15-bit, else 31 bits; the magnitude
   // A text too long for the string form arrives cut to 255 characters.
   void packString(BitStream* stream, const char* text);
   // Restores what packString wrote into buffer; a tagged string comes back
   // as 0x01 and the sender's slot index, which the caller translates.
   void unpackString(BitStream* stream, char buffer[256]);
   // A string id: flag present; then flag confirmed and the slot index (5
   // bits), or the text (at most 255). Packing maps the id in this
   // connection's table when it has one (else it sends the text).
   void packNetStringHandle(BitStream* stream, U32 id);
   // The id with one handle reference the caller releases, 0 for none. A slot
   // index on a connection without a string table is "Invalid packet.".
   U32 unpackNetStringHandle(BitStream* stream);

   // --- remote commands (remoteCommand.cpp) -----------------------------------------
   // Sends the command argv[0] (a tagged string) with argv[1..argc-1] to the
   // peer of connection, which calls "serverCmd"/"clientCmd" + its name.
   // Trailing empty arguments are dropped; at most MaxRemoteCommandArgs.
   static constexpr U32 MaxRemoteCommandArgs = 20;
   static void sendRemoteCommand(S32 argc, const char* const* argv, NetConnection* connection);
   // Maps a tagged argument's id in this connection's table; a new mapping
   // queues its string event ahead of what is queued next.
   void prepareTaggedArgument(const char* argument);
   // The process's established connection to a server, or null.
   static NetConnection* getConnectionToServer();

   // --- connection messages (netConnectionMessage.cpp) ---------------------------------
   // Short notices between the ends of a connection, carried by an ordered
   // event: sequence (4 bytes), message (3 bits), ghost count (13 bits).
   enum ConnectionMessage : U32
   {
      ConnMsgGhostAlwaysDone = 0,     // server: the ghost-always objects were sent
      ConnMsgReadyForGhosts = 1,      // client: they are loaded; ghost normally
      ConnMsgEndGhosting = 2,         // server: ghosting stopped; delete all ghosts
      ConnMsgGhostAlwaysStart = 3,    // server: ghost count objects follow
      ConnMsgNextDownloadRequest = 4, // server: ask for the next files
      ConnMsgDownloadSize = 5,        // server: a file of sequence bytes follows
      ConnMsgCount = 6,
   };
   static constexpr U32 ConnectionMessageBits = 3;
   static constexpr U32 GhostCountBits = 13;
   void sendConnectionMessage(U32 message, U32 sequence = 0, U32 ghostCount = 0);
   // Runs a message from the peer: the ghosting messages, then the download ones.
   virtual void onConnectionMessage(U32 message, U32 sequence, U32 ghostCount);

   // --- ghosting (netGhost.cpp) ---------------------------------------------------------
   // The end of the download run the ghost-always loader started: resumes
   // loading the queued ghost-always objects.
   virtual void onFileDownloadsDone();
   // The ghost part of a connection message; false when it is not one.
   bool handleGhostMessage(U32 message, U32 sequence, U32 ghostCount);
   // The ghost state inside a recording's start block.
   void ghostWriteStartBlock(ResizeBitStream* stream);
   void ghostReadStartBlock(BitStream* stream);

   // --- file download (netDownload.cpp) -------------------------------------------------
   // The client fetches the files its ghost-always objects lack from the
   // server, one file at a time, and saves them below a mod path:
   //   client  FileDownloadRequestEvent  up to 31 names
   //   server  FileChunkEvent of 0 bytes for each name it cannot send, then
   //           ConnMsgDownloadSize (size) and the file in chunks of up to 63
   //           bytes, 32 chunks in flight; or ConnMsgNextDownloadRequest when
   //           it sends none of the names
   // Only data files travel (isDownloadableFile, isUploadableFile). A request
   // answered without a file drops its names, so a run always ends.
   static constexpr U32 MaxFileRequestNames = 31; // 5-bit count
   static constexpr U32 FileChunkSize = 63;       // 6-bit length
   static constexpr U32 FileChunksInFlight = 32;
   // Largest file a client accepts unless $pref::Net::MaxDownloadSize says
   // otherwise.
   static constexpr U32 DefaultMaxDownloadSize = 16u << 20;

   // Client: drops the names that exist now or may not be fetched; with none
   // left ends the download run (onFileDownloadsDone), else asks the peer for
   // up to 31 of them. Does nothing while an answer is still due.
   void sendNextFileRequest();
   // The download part of a connection message; false when it is not one.
   bool handleDownloadMessage(U32 message, U32 sequence);
   // Client: one chunk of the file in transfer; 0 bytes mean the server has
   // no such file. Bad chunks are a packet error.
   void receiveFileChunk(const U8* data, U32 length);
   // Server: answers a request for names: the first file it can send is sent,
   // or ConnMsgNextDownloadRequest tells the client to move on.
   void answerFileRequest(const std::vector<std::string>& names);
   // Server: starts sending a file (null: none is sent, and the client is
   // told to move on). False when it is not sent.
   bool startSendingFile(const char* fileName);
   // Server: queues the next chunk of the file being sent, if any.
   void sendFileChunk();
   // A client saves a file only when its name is a relative path below a mod
   // path of the resource manager that passes ResManager::isWritablePath,
   // is at most 255 characters without control characters, no path part
   // ends in '.' or ' ', and its extension (ignoring case) is a data file's:
   // images, shapes, interiors, terrains, sounds and a few more; never a
   // script, compiled script or program.
   static bool isDownloadableFile(const char* fileName);
   // A server sends the same names, except under any folder named "system".
   static bool isUploadableFile(const char* fileName);
   // $pref::Net::MaxDownloadSize when it is a positive byte count, else
   // DefaultMaxDownloadSize.
   static U32 getMaxDownloadSize();

   // The files this client still has to fetch, in order, and what the
   // current download run has saved so far.
   std::vector<std::string> mMissingFiles;
   U32 mFilesDownloaded = 0;
   // The error that stopped the ghost-always loader while files were fetched.
   char mLastFileError[ErrorBufferSize] = {};

   // --- recording and playback (netRecording.cpp) ---------------------------------------
   // A recording holds everything a connection received, so that playing it
   // back on a fresh connection runs the same events in the same order. It
   // is a file of the resource system, written only below the working
   // directory; values little-endian:
   //
   //   U32 protocolVersion
   //   U32 n, then n bytes: the recorded state (writeProtocolState) as a bit
   //       stream, n = bytes used + 1
   //   blocks: U16 header (type in the top 4 bits, data size in the low 12),
   //       then the data. Type 0 a received packet (its bytes), 1 a send
   //       opportunity (no data), 2..15 a subclass's.
   //
   // Playback reads each block into a 1500-byte buffer: a larger block, a
   // cut-off block or a bad state ends the playback with an error.
   enum RecordedBlockType : U32
   {
      BlockTypePacket = 0,
      BlockTypeSendPacket = 1,
      BlockTypeCount = 16,
   };
   static constexpr U32 BlockSizeBits = 12;
   static constexpr U32 MaxPlaybackBlockSize = 1500;

   // The recorded state, in this order: the protocol's, rttAverage and
   // packetLoss (F32 each), the client path table, the 32 remote strings,
   // U32 packets in flight, U32 nextReceiveEventSeq and the ordered events
   // received but not yet run (each flag 1, its 7-bit sequence, class index
   // and writeEvent data; then flag 0), last the ghost state. The stream is
   // the bit stream of a recording (writing: a ResizeBitStream). Reading
   // checks every count and index and answers false with an error.
   void writeProtocolState(Stream* stream) override;
   bool readProtocolState(Stream* stream) override;
   // Records the packet (block type 0) while recording, then processes it.
   void receivePacket(BitStream* stream) override;

   // Opens the file for writing and writes the header and the state; false
   // (with an error) when the file cannot be written.
   bool startRecording(const char* fileName);
   void stopRecording();
   bool isRecording() const { return mDemoRecordStream != nullptr; }
   // One block; types >= 16 and sizes >= 4096 are ignored. A failed write
   // stops the recording with an error.
   void recordBlock(U32 type, U32 size, const void* data);
   // Opens a recording through the resource manager, restores its state and
   // reads the first block header; false (with an error) when the file is
   // missing or bad or holds no block. The caller sets the type flags the
   // recorded end had (a client's recording plays on a connection to a
   // server). While playing, nothing is transmitted.
   bool startPlayback(const char* fileName);
   bool isPlayingBack() const { return mDemoPlayStream != nullptr; }
   // Plays one block and reads the next header, once per client tick. At the
   // end of the file, or on a bad block, calls onRecordingEnded, deletes the
   // connection and answers false: the caller must not touch it afterwards.
   bool playNextBlock();
   // Type 0 is received, type 1 sends a packet (forced); others are ignored.
   virtual void playRecordedBlock(U32 type, U32 size, const void* data);
   virtual void onRecordingEnded() {}
   // Set by the game connection's handshake; the first word of a recording.
   U32 getProtocolVersion() const { return mProtocolVersion; }
   void setProtocolVersion(U32 version) { mProtocolVersion = version; }

   // --- paths -----------------------------------------------------------------------------
   // Whether the server's whole path table was sent here (script transmitPaths).
   bool getPathsTransmitted() const { return mPathsTransmitted; }
   void setPathsTransmitted(bool sent) { mPathsTransmitted = sent; }

   // Binds the connection's console variables: pref::Net::PacketRateToServer,
   // pref::Net::PacketRateToClient, pref::Net::PacketSize and the
   // Stats::netBitsSent, Stats::netBitsReceived, Stats::netGhostUpdates
   // counters.
   static void registerFields();

   // --- packet hooks, for subclasses ---------------------------------------------------
   virtual PacketNotify* allocNotify() { return new PacketNotify; }
   virtual void readPacket(BitStream* stream);
   virtual void writePacket(BitStream* stream, PacketNotify* notify);
   virtual void onPacketDelivered(PacketNotify* notify);
   virtual void onPacketDropped(PacketNotify* notify);
   virtual void onConnectionError(const char* /*errorText*/) {}

   // --- handshake hooks ---------------------------------------------------------
   // Whether a connect request from elsewhere may create this class.
   virtual bool acceptsRemoteCreation() const { return false; }
   virtual void onConnectionTimedOut() {}
   virtual void onConnectRequestTimedOut() {}
   virtual void onConnectionDropped(const char* /*reason*/) {}
   virtual void onConnectRequestRejected(const char* /*reason*/) {}
   virtual void onConnectionEstablished(bool /*isInitiator*/) {}
   virtual void onConnectAcceptFailed(const char* /*reason*/) {}
   // U32 class group, U32 class check value of that group.
   virtual void writeConnectRequest(BitStream* stream);
   // Both must equal this end's; otherwise *reason is "CHR_INVALID".
   virtual bool readConnectRequest(BitStream* stream, const char** reason);
   virtual void writeConnectAccept(BitStream*) {}
   virtual bool readConnectAccept(BitStream*, const char** /*reason*/) { return true; }
   // Marks it established: at the head of the global list and, for a network
   // connection, in the address hash. Its keep-alive starts now.
   virtual void setEstablished();

   // The check value two ends of a connection must share for a class group:
   // see netConnection.cpp.
   static U32 getClassCheckValue(U32 group);

   // --- handshake state -----------------------------------------------------------
   const NetAddress& getNetAddress() const { return mNetAddress; }
   void setNetAddress(const NetAddress& address) { mNetAddress = address; }
   U32 getTypeFlags() const { return mTypeFlags; }
   void setTypeFlag(U32 flag) { mTypeFlags |= flag; }
   bool isNetworkConnection() const { return (mTypeFlags & NetworkConnection) != 0; }
   bool isLocalConnection() const { return (mTypeFlags & LocalConnection) != 0; }
   bool isConnectionToServer() const { return (mTypeFlags & ConnectionToServer) != 0; }
   U32 getNetClassGroup() const { return mNetClassGroup; }
   bool isConnectionEstablished() const { return mIsEstablished; }

   // The handshake's sequence (the protocol's connect sequence is set from it
   // once established).
   U32 getHandshakeSequence() const { return mConnectSequence; }
   void setHandshakeSequence(U32 sequence) { mConnectSequence = sequence; }
   U32 getConnectionState() const { return mConnectionState; }
   void setConnectionState(U32 state) { mConnectionState = state; }
   const U32* getConnectCookie() const { return mConnectCookie; }
   void setConnectCookie(const U32 cookie[4]);
   U32 getConnectSendCount() const { return mConnectSendCount; }
   U32 getConnectLastSendTime() const { return mConnectLastSendTime; }
   void resetConnectSendCount() { mConnectSendCount = 0; }
   // One more handshake packet sent at time.
   void noteConnectSend(U32 time);
   // The interface whose pending list holds it, or null.
   void setPendingInterface(NetInterface* netInterface) { mPendingInterface = netInterface; }
   NetInterface* getPendingInterface() const { return mPendingInterface; }

   // --- keep-alive ------------------------------------------------------------------
   // At time: pings after PingTimeout of silence; true when the ping limit has
   // gone unanswered (the caller ends the connection).
   bool checkTimeout(U32 time);
   U32 getPingSendCount() const { return mPingSendCount; }

   // --- established connections ---------------------------------------------------------
   // The global list, newest first; next of the last is null.
   static NetConnection* getConnectionList() { return smConnectionList; }
   NetConnection* getNext() const { return mNextConnection; }
   // The established network connection with that remote address, or null.
   static NetConnection* lookup(const NetAddress& address);

private:
   static constexpr U32 HashTableSize = 127;
   static U32 hashAddress(const NetAddress& address);
   // Leaves the global list, the hash and the pending list; harmless twice.
   void unlink();
   void unlinkFromHash();

   // Rate and event parts of the packet layout.
   void writeRates(BitStream* stream);
   void readRates(BitStream* stream);
   void eventWritePacket(BitStream* stream, PacketNotify* notify);
   void eventReadPacket(BitStream* stream);
   void eventPacketDelivered(PacketNotify* notify);
   void eventPacketDropped(PacketNotify* notify);
   enum WriteResult
   {
      Written,
      NoRoom,     // nothing written; it waits for the next packet
      Unsendable, // nothing written; no packet can carry it
   };
   // One event entry (flag, ordered sequence part, class index, data); the
   // ordered part is written when lastSequence is given.
   WriteResult writeEvent(BitStream* stream, EventNote* note, S32* lastSequence);
   void writeQueue(BitStream* stream, EventNote** queue, EventNote*** packetTail, bool ordered);
   NetEvent* readEvent(BitStream* stream);
   void insertReceived(NetEvent* event, S32 sequence);
   void executeWaitingEvents();
   void appendNotify(PacketNotify* notify);
   // Lost packets in flight and queued events are released (removal).
   void clearEventQueues();

   // File download state. The server reads one file at a time through the
   // resource manager; the client holds one file's bytes until it is whole.
   void startDownload(U32 size);
   void onNextDownloadRequest();
   void finishDownload();
   bool saveDownloadedFile(const char* fileName);
   void dropMissingFiles(U32 count);
   void endDownload();
   void endUpload();
   Stream* mUploadStream = nullptr; // returned with ResManager::closeStream
   U32 mUploadSize = 0;
   U32 mUploadSent = 0;
   std::unique_ptr<U8[]> mDownloadBuffer;
   U32 mDownloadSize = 0;
   U32 mDownloadReceived = 0;
   bool mDownloading = false;     // between ConnMsgDownloadSize and the last byte
   bool mRequestPending = false;  // a request sent and not yet answered
   U32 mRequestedFiles = 0;       // names at the head of mMissingFiles it asked for
                                  // that no zero-length chunk has answered yet

   // The connect request and accept of a local pair on the packet stream.
   bool exchangeLocalConnect(NetConnection* host, const char** reason);

   U32 mLastUpdateTime = 0;
   F32 mRoundTripTime = 0.0f;
   F32 mPacketLoss = 0.0f;
   U32 mSimulatedLatency = 0;
   F32 mSimulatedPacketLoss = 0.0f;
   U32 mSendDelayCredit = 0;
   NetRate mCurRate;
   NetRate mMaxRate;
   SimObjectPtr<NetConnection> mRemoteConnection;
   PacketNotify* mNotifyQueueHead = nullptr;
   PacketNotify* mNotifyQueueTail = nullptr;
   EventNote* mOrderedSendHead = nullptr;
   EventNote* mUnorderedSendHead = nullptr;
   EventNote* mWaitingReceiveList = nullptr;
   EventNote* mDeliveryWaitList = nullptr;
   bool mSendingEvents = true;
   S32 mNextSendEventSeq = 0;
   S32 mNextReceiveEventSeq = 0;
   S32 mLastAckedEventSeq = -1;

   std::unique_ptr<ConnectionStringTable> mStringTable;
   bool mRemoving = false;
   bool mPathsTransmitted = false;

   // Recording and playback (netRecording.cpp).
   struct PlayStreamCloser
   {
      void operator()(Stream* stream) const;
   };
   // The parts of the recorded state, each false on a bad or short stream.
   void writeEventState(ResizeBitStream* stream);
   bool readRateState(BitStream* stream);
   bool readPathState(BitStream* stream);
   bool readStringState(BitStream* stream);
   bool readNotifyState(BitStream* stream);
   bool readEventState(BitStream* stream);
   // The file's header and state block.
   bool readRecordedState();
   // Reads the next block header; false at the end of the file, and false
   // with an error for a cut-off or oversized block.
   bool readNextBlockHeader(bool* bad);
   // Ends a playback: onRecordingEnded, then the connection is deleted.
   void endPlayback();
   U32 mProtocolVersion = 0;
   std::unique_ptr<FileStream> mDemoRecordStream;
   std::unique_ptr<Stream, PlayStreamCloser> mDemoPlayStream;
   U32 mNextBlockType = 0;
   U32 mNextBlockSize = 0;

   static U32 smServerUpdateDelay;
   static SimObjectPtr<NetConnection> smLocalClientConnection;
   static char smErrorBuffer[ErrorBufferSize];

   NetConnection* mNextConnection = nullptr;
   NetConnection* mPrevConnection = nullptr;
   U32 mTypeFlags = 0;
   U32 mNetClassGroup = NetClassGroupGame;
   U32 mConnectSequence = 0;
   U32 mConnectCookie[4] = {};
   U32 mConnectionState = NotConnected;
   U32 mConnectSendCount = 0;
   U32 mConnectLastSendTime = 0;
   bool mIsEstablished = false;
   NetAddress mNetAddress;
   U32 mPingSendCount = 0;
   U32 mPingRetryLimit = DefaultPingRetryLimit;
   U32 mLastPingTime = 0;
   NetConnection* mNextInHash = nullptr;
   U32 mHashBucket = HashTableSize; // HashTableSize while not in the hash
   NetInterface* mPendingInterface = nullptr;

   static NetConnection* smConnectionList;
   static NetConnection* smHashTable[HashTableSize];
};
