// The game connection (game/connection/): GameConnection over the
// networking core, its connection events (gameConnectionEvents.h), its
// script methods (gameConnectionScript.cpp), the moves it carries
// (moveRecord.h, moveList.h) and TickConnection, what the tick lists ask of
// it. The host's connections belong to "ClientGroup"; the client's one is
// held by a safe pointer (getConnectionToServer). Each connection owns its
// move list. Main thread only. A newcomer starts here, then moveList.h.
//
// GameConnection: the connection between a game client and its host. Over
// the networking core's packets, events and ghosting it carries the connect
// handshake fields, the player's moves, the client's control object (what
// its moves drive) and an optional separate camera object, the camera
// settings, the screen effects, the transfer of the host's datablocks and
// the sound and mission checksum events (gameConnectionEvents.h). The
// battle connection derives from it: it appends its fields to the connect
// request after these, checks them after these checks (calling this class
// first) and replaces the time-out and drop handling.
//
// Connect request after the core's part: "Thaumarchs", U32 protocol version
// (12), U32 lowest accepted version (12), the join password, U32 argument
// count, the arguments (strings of at most 255 characters). The host
// refuses with CHR_GAME, CHR_PROTOCOL_LESS, CHR_PROTOCOL_GREATER,
// CHR_PASSWORD, CR_INVALID_ARGS or the text its script "onConnectRequest"
// returns. Connect accept: U32 protocol version, which must be 12
// (else CHR_PROTOCOL).
//
// Before the core's packet data (bits, lowest first):
//   client:  1 third person blend is 0; U32 control checksum; the moves
//            (moveList.h); 1 first-person change (then 1 first person);
//            1 field of view change (then 8 degrees 1..179)
//   host:    U32 moves applied; 1 screen effects (then 1 flash, 7 flash,
//            1 white-out, 7 white-out / 1.5); 1 control object ghosted
//            (then 1 full: 12 ghost index + its control data, else F32 x y z
//            of its position, which becomes the pack origin); 1 camera
//            object ghosted (then 12 index + its control data); 1
//            first-person change (then 1 first person); 1 field of view
//            change (then 8 degrees)
//
// Main thread only. Script callbacks raised here may delete the connection
// or the objects it holds: both are held by safe pointers and checked.
#pragma once

#include "game/connection/moveList.h"
#include "game/connection/tickConnection.h"
#include "math/mMatrix.h"
#include "sim/net/netConnection.h"

#include <array>
#include <string>
#include <vector>

class ShapeBase;
class SimDataBlock;

class GameConnection : public NetConnection, public TickConnection
{
public:
   typedef NetConnection Parent;
   DECLARE_CONOBJECT(GameConnection);

   static constexpr const char* GameName = "Thaumarchs";
   static constexpr U32 ProtocolVersion = 12;
   static constexpr U32 MinRequiredProtocolVersion = 12;
   static constexpr U32 MaxConnectArgs = 16;
   static constexpr U32 FovBits = 8;
   static constexpr U32 ScreenEffectBits = 7;
   // Connection messages of the datablock transfer.
   enum : U32
   {
      DataBlocksDone = ConnMsgCount,    // host: every datablock was sent
      DataBlocksDownloadDone,           // client: every datablock is preloaded
   };
   static constexpr U32 DataBlockQueueCount = 16;
   // Client: what a host's datablock events may make the connection hold,
   // new datablocks in count and the bytes of all their fields (in-place
   // updates too); past either the connection ends. The game's own data is
   // a dozen datablocks and one per unit type, a few kilobytes in all.
   static constexpr U32 MaxDataBlocks = 4096;
   static constexpr U32 MaxDataBlockBytes = 4u << 20;

   GameConnection();
   ~GameConnection() override;
   static void registerFields();

   bool onAdd() override;
   void onRemove() override;
   void onObjectDeleted(SimObject* object) override;

   // --- handshake -----------------------------------------------------------------------------
   bool acceptsRemoteCreation() const override { return true; }
   void writeConnectRequest(BitStream* stream) override;
   bool readConnectRequest(BitStream* stream, const char** reason) override;
   void writeConnectAccept(BitStream* stream) override;
   bool readConnectAccept(BitStream* stream, const char** reason) override;
   void setJoinPassword(const char* password) { mJoinPassword = password; }
   // At most 16 are kept.
   void setConnectArgs(U32 argc, const char* const* argv);
   U32 getConnectArgCount() const { return U32(mConnectArgv.size()); }
   const char* getConnectArg(U32 index) const { return mConnectArgv[index].c_str(); }

   // --- the core's notices ------------------------------------------------------------------
   void onConnectionEstablished(bool isInitiator) override;
   void onConnectionTimedOut() override;
   void onConnectRequestTimedOut() override;
   void onConnectRequestRejected(const char* reason) override;
   void onConnectAcceptFailed(const char* reason) override { onConnectRequestRejected(reason); }
   void onConnectionDropped(const char* reason) override;
   void onConnectionError(const char* message) override;
   void onConnectionMessage(U32 message, U32 sequence, U32 ghostCount) override;
   void onFileDownloadsDone() override;

   // --- packets -------------------------------------------------------------------------------
   struct GamePacketNotify : PacketNotify
   {
      S32 sentCameraFov = 0; // -1 when the packet carried no field of view
   };
   PacketNotify* allocNotify() override { return new GamePacketNotify; }
   void readPacket(BitStream* stream) override;
   void writePacket(BitStream* stream, PacketNotify* notify) override;
   void onPacketDelivered(PacketNotify* notify) override;
   void onPacketDropped(PacketNotify* notify) override;
   void playRecordedBlock(U32 type, U32 size, const void* data) override;

   // --- demos (gameConnectionDemo.cpp) -------------------------------------------------
   // A recording's start block holds what the client knows when it starts,
   // in this order (bits, lowest first; strings of at most 255 characters):
   //   per datablock, ids 3..131074 in order: 1, its SimDataBlockEvent
   //       packed form; then 0
   //   U8 first person, F32 camera blend, F32 camera blend speed
   //   U32 last acknowledged, last applied, first move sequence
   //   string $Client::MissionFile
   //   U32 queued moves, each in its wire form
   //   per dynamic field named "demo..." (any case): 1, the name without
   //       its first four characters, the value; then 0
   //   the networking core's state (NetConnection::writeProtocolState)
   //   U32 control object's ghost index (all bits set: none), its control
   //       data; U32 camera object's index, its control data unless it is
   //       the control object
   // Moves follow as blocks of type 2 (MoveBlockType), the 64-byte record.
   // The start block is outside data when played: its datablocks pass the
   // checks and caps of a host's, the mission file must lie below a mod
   // path and field names are identifiers.
   static constexpr U32 MoveBlockType = 2;
   static constexpr U32 MaxDemoMoves = MoveList::MaxServerQueue;
   void writeProtocolState(Stream* stream) override;
   bool readProtocolState(Stream* stream) override;
   // Plays the recording (a path the caller expanded): the connection
   // becomes the process's connection to a server, restores the start block
   // and lights the scene. On failure it prints "Unable to open demo file",
   // deletes itself and answers false.
   bool playDemo(const char* fileName);
   // Posts "demoPlaybackComplete" at the current simulation time.
   void onRecordingEnded() override;

   // --- control and camera ----------------------------------------------------------------
   void setControlObject(ShapeBase* object);
   ShapeBase* getControlShape() const;
   void setCameraObject(ShapeBase* object);
   // The control object when there is no camera object or in first person.
   ShapeBase* getCameraObject() const;
   ShapeBase* getCameraObjectField() const;
   // The view for this frame; seconds eases the third-person blend.
   bool computeCameraTransform(F32 seconds, MatrixF* out);
   bool setControlCameraFov(F32 fov);
   bool getControlCameraFov(F32* fov);
   bool isValidControlCameraFov(F32 fov);
   Point3F getControlCameraVelocity();
   void setFirstPerson(bool firstPerson);
   bool isFirstPerson() const { return mCameraBlend == 0.0f; }
   void setBlackOut(bool fadeToBlack, S32 durationMs);
   F32 getBlackOut();
   F32 getDamageFlash() const { return mDamageFlash; }
   F32 getWhiteOut() const { return mWhiteOut; }
   // The chase camera: a delay of frames frames; 0 removes it. False when
   // unchanged or removed.
   static bool setChaseFrames(U32 frames);

   // --- moves (TickConnection) ------------------------------------------------------------
   GameBase* getControlObject() override;
   U32 getMoveList(const MoveRecord** moves) override;
   void consumeMoves(U32 count) override;
   bool hasMoves() override;
   void addMoveCredit(U32 ticks) override;
   bool isBacklogged() override;
   void collectMove() override;
   bool isPlayingDemo() override { return isPlayingBack(); }
   bool playNextDemoBlock(U32* blockType) override;
   bool getCameraTransform(MatrixF* transform) override { return computeCameraTransform(0.0f, transform); }
   void updateLagIcon() override;
   MoveList& moveList() { return mMoves; }

   // --- datablocks, sounds, mission checksum (gameConnectionEvents.cpp) -------------------
   void transmitDataBlocks(U32 sequence);
   // Host: an event for the datablock at index was delivered.
   void onDataBlockDelivered(U32 index, U32 total, U32 sequence);
   // Client: a received datablock waits for its preload (null ends a transfer).
   void appendDataBlockLoad(SimDataBlock* dataBlock);
   void preloadNextDataBlock(bool hadNewFiles);
   U32 getDataBlockSequence() const { return mDataBlockSequence; }
   S32 getDataBlockModifiedKey() const { return mDataBlockModifiedKey; }
   S32 getMaxDataBlockModifiedKey() const { return mMaxDataBlockModifiedKey; }
   void raiseMaxDataBlockModifiedKey(S32 key);
   U32 getDataBlockLoadCount() const { return U32(mDataBlockLoadList.size()); }
   // Client: a datablock event's fields, and a new datablock, counted
   // against the caps above; false with the connection's error set past one.
   bool countDataBlockBytes(U32 bytes);
   bool countNewDataBlock();
   S32 getMissionCRC() const { return mMissionCRC; }
   void setMissionCRC(S32 crc) { mMissionCRC = crc; }
   void setDisconnectReason(const char* reason);
   const char* getDisconnectReason() const { return mDisconnectReason.c_str(); }
   bool isAIControlled() const { return mAIControlled; }

   // The process's connection to its host, or null.
   static GameConnection* getConnectionToServer() { return smServerConnection; }

protected:
   // Whether the removal of a host's client connection calls the script
   // callback "onDrop" (the battle connection reports its losses itself).
   virtual bool scriptHearsOfDrop() const { return true; }
   bool mAIControlled = false;

private:
   // The start block's parts; each false when the stream is bad, the data
   // fails a check or a script deleted the connection (then self is null).
   void writeDemoDataBlocks(BitStream* stream);
   void writeDemoFields(BitStream* stream);
   void writeDemoObjects(BitStream* stream);
   bool readDemoDataBlocks(BitStream* stream, const SimObjectPtr<GameConnection>& self);
   bool readDemoState(BitStream* stream);
   bool readDemoFields(BitStream* stream);
   bool readDemoObject(BitStream* stream, bool camera, S32* controlIndex,
                       const SimObjectPtr<GameConnection>& self);

   // Drops obj from whatever else controls it, then tells it this one does.
   // False when a script deleted this connection or obj on the way.
   bool takeControlOf(ShapeBase* obj);
   void releaseControlOf(ShapeBase* obj);
   void updateScopeObject();
   void writeClientPacket(BitStream* stream);
   void writeHostPacket(BitStream* stream, GamePacketNotify* notify);
   // False when the packet is bad or a script deleted the connection.
   bool readClientPacket(BitStream* stream);
   bool readHostPacket(BitStream* stream);
   ShapeBase* resolveControlGhost(BitStream* stream);
   // The innermost object the camera object controls.
   ShapeBase* innermostControlled() const;

   SimObjectPtr<ShapeBase> mControlObject;
   SimObjectPtr<ShapeBase> mCameraObject;
   U32 mDataBlockSequence = 0;
   std::string mDisconnectReason;
   S32 mMissionCRC = -1;
   U32 mLastRecordedSyncTime = 0;
   S32 mDataBlockModifiedKey = 0;
   S32 mMaxDataBlockModifiedKey = 0;
   bool mFirstPerson = true;
   bool mFirstPersonChanged = false;
   bool mCameraFovChanged = false;
   F32 mCameraFov = 90.0f;
   F32 mCameraBlend = 0.0f;
   F32 mCameraBlendSpeed = 10.0f;
   std::vector<std::string> mConnectArgv;
   std::string mJoinPassword;
   MoveList mMoves;
   U32 mLastControlChecksum = 0;
   // Received datablocks in arrival order; an entry without one ends a
   // transfer (a datablock deleted meanwhile is skipped).
   struct DataBlockLoad
   {
      SimObjectPtr<SimDataBlock> dataBlock;
      bool endOfTransfer;
   };
   std::vector<DataBlockLoad> mDataBlockLoadList;
   U32 mDataBlocksReceived = 0;
   U64 mDataBlockBytes = 0;
   S32 mLastDeliveredTime = 0;
   bool mLagIconShown = false;
   F32 mDamageFlash = 0.0f;
   F32 mWhiteOut = 0.0f;
   F32 mBlackOut = 0.0f;
   S32 mBlackOutDuration = 0;
   S32 mBlackOutStart = 0;
   bool mFadeToBlack = false;
   // The refusal text of the last connect request read.
   char mRejectReason[256] = {};

   static SimObjectPtr<GameConnection> smServerConnection;
};
