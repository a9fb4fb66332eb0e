// sim/net: the game's network layer. NetInterface (netInterface.h, the
// process's GNet) reads every datagram of the game port, runs the handshake
// and hands each connection's packets to its NetConnection (here), a
// ConnectionProtocol (connectionProtocol.h) that carries net events
// (netEvent.h), ghosts of NetObjects (netObject.h), tagged strings
// (netStringTable.h), remote commands and file downloads. A connection is a
// SimGroup deleted like any object; events are reference counted. Main thread
// only. Start with the packet body below, then netInterface.h.
//
// NetConnection: one end of a game connection over the connection protocol.
// This is its handshake part: the state the net interface keeps while it
// connects (sequence, cookie, sends), the hooks a connection class uses to
// add its own data to the connect request and accept and to learn how the
// handshake ended, the keep-alive of an established connection, the global
// list of established connections and the address hash that routes their
// datagrams; the data packets sent at the negotiated rate and the net events
// they carry (netConnectionEvents.cpp); the ghosting of net objects
// (netGhost.cpp, netGhostAlways.cpp).
//
// Body of a data packet after the protocol header (bits, LSB first):
//
//   1      rate follows;   if 1: 10 update delay (ms), 10 packet size (bytes)
//   1      limits follow;  if 1: 10 update delay, 10 packet size
//   repeated unordered events: 1, class index, event data; then 0
//   repeated ordered events:   1, then 1 when the sequence is the previous
//          one + 1, else 0 and the sequence (7 bits); class index, event
//          data; then 0. The first event's previous is -2.
//   ghost section (a connection with ghosting tables writes it, one with a
//   receiving table reads it):
//   1      ghosting on; when 0 the section ends
//   4      index width - 3 (the width is 3..12)
//   repeated: 1, ghost index (index width bits), 1 deleted; unless deleted,
//          for a new ghost its class index (object classes), then the
//          object's packUpdate data; then 0
//
// Event sequences count from 0 and travel modulo 128; at most 126 ordered
// events are unacknowledged at a time.
//
// A connection is a console object (a SimGroup, so that it can own the ghosts
// it receives) and lives like one: scripts create it and call connect(); the
// host creates it from a valid connect request. Deleting it unlinks it from
// the list, the hash and its interface's pending list. Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "console/simObjects/simSet.h"
#include "platform/event.h"
#include "sim/net/connectionProtocol.h"
#include "sim/net/netObject.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class ConnectionStringTable;
class FileStream;
class ResizeBitStream;
class NetEvent;
class Stream;
class NetInterface;
struct GhostUpdateRef;

// One per connection and object in scope of it (the connection's pool holds
// 4096; record i has ghost index i). Flags:
//   0x2 in scope, 0x4 scope always, 0x8 not yet ghosted, 0x10 creation in
//   flight, 0x20 to be deleted, 0x40 deletion in flight, 0x80 sent in the
//   ghost-always phase, 0x100 scoped to this client by script.
struct GhostRecord
{
   enum Flags : U32
   {
      InScope = 0x2,
      ScopeAlways = 0x4,
      NotYetGhosted = 0x8,
      CreationInFlight = 0x10,
      ToBeDeleted = 0x20,
      DeletionInFlight = 0x40,
      SentInGhostAlwaysPhase = 0x80,
      ScopedByScript = 0x100,
      // A record with any of these is no live ghost for look-ups.
      NotLive = NotYetGhosted | CreationInFlight | ToBeDeleted | DeletionInFlight,
   };
   NetObject* object = nullptr;       // null once detached
   U32 updateMask = 0;                // non-zero exactly in the dirty run
   GhostUpdateRef* updateChain = nullptr; // newest first
   U32 flags = 0;
   F32 priority = 0.0f;
   U32 updateSkipCount = 0;           // send passes since it was last written
   GhostRecord* nextObjectRef = nullptr; // the object's records on all connections
   GhostRecord* prevObjectRef = nullptr;
   NetConnection* connection = nullptr;
   GhostRecord* nextLookup = nullptr; // chain of the look-up bucket
   U32 index = 0;                     // the ghost index, fixed per record
   U32 arrayIndex = 0;                // position in the ghost array
   U32 lookupBucket = 0;              // the bucket it was filed in
};

// One per ghost written into a packet: what it carried, in the packet's list
// and in its record's update chain (newest first).
struct GhostUpdateRef
{
   enum Kind : U32
   {
      Update = 0,
      Creation = 0x10,
      Deletion = 0x40,
   };
   U32 mask = 0;
   U32 kind = Update;
   GhostRecord* record = nullptr;
   GhostUpdateRef* nextInPacket = nullptr;
   GhostUpdateRef* nextOlder = nullptr;
};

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
   // One queued or in-flight event; sequence -1 outside the ordered stream,
   // and S32_MAX for an ordered event that was never written into a packet.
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
      GhostUpdateRef* ghostList = nullptr;
      PacketNotify* nextPacket = nullptr;
   };
   // Rate fields are 10 bits wide: a delay of 1024 ms travels as 1023.
   static constexpr U32 RateFieldBits = 10;
   static constexpr U32 EventSequenceBits = 7;
   // Ordered events beyond the last acknowledged one that may be in flight.
   static constexpr S32 MaxUnackedOrderedEvents = 126;
   // Room in a packet for what follows the rates: the 1500-byte buffer less
   // the longest protocol header and both rate blocks.
   static constexpr S32 MaxPacketBodyBits =
      S32(MaxPacketDataSize * 8 - MaxHeaderBits - 2 * (1 + 2 * RateFieldBits));
   // The largest event entry (flags, sequence, class index and data) that a
   // packet can carry: the body less the end flags of the two event sections
   // and the ghost section's flag. A larger event can never be sent.
   static constexpr S32 MaxEventEntryBits = MaxPacketBodyBits - 3;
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
   // events are not being sent, and false with an error and the event's
   // delivery notice (undelivered) for an event no packet can carry: a class
   // without an id on this connection or an entry over MaxEventEntryBits.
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
      ConnMsgCount = 6,               // subclasses use the codes from here to 7
   };
   static constexpr U32 ConnectionMessageBits = 3;
   static constexpr U32 GhostCountBits = 13;
   void sendConnectionMessage(U32 message, U32 sequence = 0, U32 ghostCount = 0);
   // Runs a message from the peer: the ghosting messages, then the download ones.
   virtual void onConnectionMessage(U32 message, U32 sequence, U32 ghostCount);

   // --- ghosting (netGhost.cpp, netGhostAlways.cpp) ---------------------------------------
   // The host ghosts objects to the initiator. The game connection, once
   // established, allocates the ghosting tables on the host and the
   // receiving table on the initiator; both are kept until destruction.
   // Ghosting side: 4096 records, the ghost array in three runs
   //   [0, dirty)      records with a non-zero update mask
   //   [dirty, used)   records with nothing to send
   //   [used, 4096)    free records
   // and 4096 look-up buckets by object id & 0xFFF. Receiving side: the
   // ghost of each index.
   //
   // Index 4095 is never handed out: object references in ghost updates are
   // 12-bit fields whose all-ones value (-1) means "none", so an object
   // holding 4095 could not be named there. The pool keeps record 4095 at
   // the end of the array; at most 4095 objects are ghosted at once.
   static constexpr U32 MaxGhostCount = 4096;
   static constexpr U32 GhostIndexBits = 12;
   static constexpr U32 NoGhostIndex = (1u << GhostIndexBits) - 1;
   static constexpr U32 UsableGhostCount = NoGhostIndex;
   static constexpr U32 GhostIndexWidthBits = 4; // the width - 3 travels
   static constexpr U32 MinGhostIndexWidth = 3;
   // The largest ghost entry a packet can carry: the body less the two event
   // end flags, the ghosting flag, the index width and the section's end flag.
   static constexpr S32 MaxGhostEntryBits =
      MaxPacketBodyBits - 2 - 1 - S32(GhostIndexWidthBits) - 1;
   void allocateGhostingTables();
   void allocateReceivingTable();
   bool hasGhostingTables() const { return mGhostTables != nullptr; }
   bool hasReceivingTable() const { return mLocalGhosts != nullptr; }

   // From NetObject::queryScope: the object is in scope for this pass (while
   // scoping; a local-only object only on a local connection; ghosts and
   // objects that are not ghostable never). With all 4095 records in use a
   // new object is not ghosted.
   void markInScope(NetObject* object);
   // The bits of an object's state that its ghost-always event could not
   // carry: its record sends them once normal ghosting starts.
   void keepGhostBits(NetObject* object, U32 bits);
   // The script's scopeToClient / clearScopeToClient: in scope now, and the
   // record keeps (or stops keeping) itself in scope across passes.
   void setScopedByScript(NetObject* object, bool scoped);
   // The object whose queryScope picks the ghosts (the control object).
   void setScopeObject(NetObject* object) { mScopeObject = object; }
   NetObject* getScopeObject() const { return mScopeObject; }

   // Host: starts scoping and the ghost-always phase (a new ghosting
   // sequence); normal ghosting starts when the client is ready.
   void activateGhosting();
   // Host: stops ghosting; the client deletes its ghosts.
   void resetGhosting();
   bool isGhosting() const { return mGhosting; }
   bool isScoping() const { return mScoping; }
   U32 getGhostingSequence() const { return mGhostingSequence; }

   // The object's ghost index on this connection, -1 when it has none: a
   // ghost held in the receiving table, else the live record's index.
   S32 getGhostIndex(NetObject* object) const;
   // The client's ghost of an index, or null (also for a bad index).
   NetObject* resolveGhost(S32 index) const;
   // The host's object of an index, or null (also for a bad index).
   NetObject* resolveObjectFromGhostIndex(S32 index) const;
   U32 getGhostsActive() const { return mGhostsActive; }
   // Ghost records in use and of them those with pending updates.
   U32 getGhostRecordsInUse() const;
   U32 getDirtyGhostRecords() const;

   // The end of the download run the ghost-always loader started: resumes
   // loading the queued ghost-always objects.
   virtual void onFileDownloadsDone();
   // The ghost part of a connection message; false when it is not one.
   bool handleGhostMessage(U32 message, U32 sequence, U32 ghostCount);
   // The ghost state inside a recording's start block (a connection with a
   // receiving table writes and reads it; others nothing):
   //   U32 ghosting sequence; per held slot: 1, index (12 bits), class
   //   index; then 0; then slot by slot the packUpdate data of all bits.
   void ghostWriteStartBlock(ResizeBitStream* stream);
   void ghostReadStartBlock(BitStream* stream);
   // A ghost-always object received (by GhostAlwaysObjectEvent): flagged as
   // the ghost of index and queued for loading; the connection owns it.
   void queueGhostAlwaysObject(NetObject* object, U32 index);
   // The class index of a ghost (object classes of this connection's class
   // group); false, with nothing written, for a class that cannot travel.
   bool writeGhostClass(BitStream* stream, NetObject* object) const;
   // Reads a class index and creates that class as the ghost of index (not
   // registered; the caller owns it); null with "Invalid packet." set for
   // an index or class that is no net object.
   NetObject* readGhostClass(BitStream* stream, U32 index);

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
   // up to 31 of them (as many as fit a packet). Does nothing while an answer
   // is still due.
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
   // Set while the client preloads the datablocks its host sent (new files
   // may have arrived): a datablock checks its files only then.
   static void setPreloadingDataBlocks(bool on) { smPreloadingDataBlocks = on; }
   static bool isPreloadingDataBlocks() { return smPreloadingDataBlocks; }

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
   // The type of the block playNextBlock plays next.
   U32 getNextBlockType() const { return mNextBlockType; }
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

   // --- missing files, for subclasses that load what the host sent --------------------
   // Moves the files the resource manager logged as missing to the end of
   // mMissingFiles and switches the log off; true when any was added.
   bool collectMissingFiles();
   void setMissingFileLog(bool on);

   // --- packet hooks, for subclasses ---------------------------------------------------
   virtual PacketNotify* allocNotify() { return new PacketNotify; }
   // The events readPacket runs may delete the connection (a script that
   // kicks a client): it then returns at once, and an override that does
   // more after calling it checks a SimObjectPtr first.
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

   // Class indices on this connection: the id of the object's class in this
   // connection's group (-1 when it has none), written in the width of the
   // type (NetClassTypeObject, NetClassTypeEvent).
   S32 getNetClassId(const ConsoleObject* object) const;
   void writeNetClassIndex(BitStream* stream, U32 type, U32 classId) const;
   // Reads a class index of the type and creates an object of that class;
   // null when the index, the stream or the class is bad.
   ConsoleObject* readNetClassObject(BitStream* stream, U32 type) const;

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
   // False when an event deleted the connection (see runReceivedEvent).
   bool eventReadPacket(BitStream* stream);
   void eventPacketDelivered(PacketNotify* notify);
   void eventPacketDropped(PacketNotify* notify);
   enum WriteResult
   {
      Written,
      NoRoom,     // nothing written; it waits for the next packet
      Unsendable, // nothing written; no packet can carry it
   };
   // One event entry (flag, ordered sequence part, class index, data) into
   // item; the ordered part is written when lastSequence is given. False,
   // with the reason, for an entry no packet can carry.
   bool packEventEntry(BitStream* item, NetEvent* event, S32 sequence, const S32* lastSequence,
                       const char** reason);
   WriteResult writeEvent(BitStream* stream, EventNote* note, S32 sequence, S32* lastSequence);
   void writeQueue(BitStream* stream, EventNote** queue, EventNote*** packetTail, bool ordered);
   NetEvent* readEvent(BitStream* stream);
   void insertReceived(NetEvent* event, S32 sequence);
   bool executeWaitingEvents();
   bool runReceivedEvent(NetEvent* event);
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
   bool hasSoundSequences() const;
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

   // Ghosting (netGhost.cpp, netGhostAlways.cpp).
   friend class NetObject;
   // The records lie in blocks of BlockRecords: each block and each of the
   // two tables of pointers is an allocation of under 128 KB, which the heap
   // serves from memory it keeps and reuses, where one allocation of all
   // (some 420 KB) would be fresh pages mapped for each connection and
   // returned when it goes.
   struct GhostTables
   {
      static constexpr U32 BlockRecords = 1024;
      GhostTables();
      GhostRecord& record(U32 index) { return blocks[index / BlockRecords][index % BlockRecords]; }
      std::unique_ptr<GhostRecord[]> blocks[MaxGhostCount / BlockRecords];
      std::unique_ptr<GhostRecord*[]> array;
      std::unique_ptr<GhostRecord*[]> lookup;
      U32 dirtyCount = 0;
      U32 usedCount = 0;
   };
   // A received ghost-always object waiting to be loaded; a null object
   // ends the phase and index holds its ghosting sequence.
   struct GhostAlwaysEntry
   {
      NetObject* object;
      U32 index;
   };
   void ghostWritePacket(BitStream* stream, PacketNotify* notify);
   void ghostReadPacket(BitStream* stream);
   void ghostPacketDelivered(PacketNotify* notify);
   void ghostPacketDropped(PacketNotify* notify);
   // Record runs: each move is one swap with the run's boundary.
   void swapGhostSlots(U32 a, U32 b);
   void ghostPushToDirty(GhostRecord* record);
   void ghostPushToClean(GhostRecord* record);
   void ghostPushToFree(GhostRecord* record);
   void freeGhostRecord(GhostRecord* record);
   // Points the array at the pool with every record free: see activateGhosting.
   void arrangeGhostArray(U32 reserved);
   GhostRecord* findGhostRecord(NetObject* object) const;
   GhostRecord* allocGhostRecord(NetObject* object);
   // The record loses its object and is to be deleted on the client.
   void detachObject(GhostRecord* record);
   // Scoping and prioritising of a send pass; the largest pending index.
   U32 prepareGhostPass(CameraScopeInfo* camera);
   U32 prioritiseGhosts(CameraScopeInfo* camera);
   // One ghost into the packet; false when it did not fit.
   bool writeGhost(BitStream* stream, GhostRecord* record, U32 indexWidth,
                   GhostUpdateRef** packetList);
   U32 packGhost(BitStream* item, GhostRecord* record, U32 indexWidth, U32* remaining,
                 bool* classWritten);
   void applyGhostWritten(GhostRecord* record, U32 kind, U32 remaining);
   void unlinkGhostRef(GhostUpdateRef* ref, U32* newerBits);
   bool readGhost(BitStream* stream, U32 index);
   bool readNewGhost(BitStream* stream, U32 index);
   // A ghost leaves the receiving table (it is being deleted).
   void ghostRemoved(NetObject* ghost);
   // Puts a ghost into its slot of the receiving table.
   void storeGhost(NetObject* ghost, U32 index);
   // The records' packet refs of packets in flight go (none is acted on).
   void dropGhostRefs();
   // Frees every record (host) and deletes every ghost (client).
   void clearGhostState();
   void releaseLocalGhosts(bool deleteGhosts);
   void deleteGhostAlwaysQueue();
   // Ghost-always loading: registers the queued objects in order.
   void appendGhostAlwaysEntry(const GhostAlwaysEntry& entry);
   void loadGhostAlwaysObjects(bool hadNewFiles);
   bool loadGhostAlwaysObject(const GhostAlwaysEntry& entry, bool hadNewFiles);
   void onGhostAlwaysObjectFailed(bool hadNewFiles);
   void onReadyForGhosts(U32 sequence);
   void sendGhostAlwaysObjects();

   std::unique_ptr<GhostTables> mGhostTables;
   std::unique_ptr<NetObject*[]> mLocalGhosts;
   U32 mGhostsActive = 0;
   bool mGhosting = false;
   bool mScoping = false;
   U32 mGhostingSequence = 0;
   SimObjectPtr<NetObject> mScopeObject;
   std::deque<GhostAlwaysEntry> mGhostAlwaysQueue;

   static U32 smServerUpdateDelay;
   static SimObjectPtr<NetConnection> smLocalClientConnection;
   static char smErrorBuffer[ErrorBufferSize];
   static bool smPreloadingDataBlocks;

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
