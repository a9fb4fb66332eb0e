// The match traffic (stormgild/gameserver/matchTraffic/): the messages that
// drive a running match: the server's updates with their parts (this
// header), the client's states (matchStateMessage.h) and the handler
// through which the match takes the updates on the main thread
// (matchUpdateHandler.h). A newcomer starts with this header.
//
// MatchUpdateMessage (type 24, server to client): how the game server drives
// a match. Each message carries exactly one part, chosen by a part kind:
//
//   body: u32 part kind | the part's body (the rest of the frame; no length,
//         no terminator)
//
// The kinds and their part classes are THAUM_MATCH_UPDATE_PARTS below; each
// part's layout is drawn in its own header (matchEventParts.h, spawnParts.h,
// precautionParts.h, pointsUpdateMessage.h, assemblyInitMessage.h,
// combatResolutionInit.h, thaumarchPanelParts.h, ...).
//
// Reading: a kind outside the table makes no part; the message is delivered
// without one (the match ignores it) and the rest of its body is skipped by
// the frame reader. A part that cannot read its body (an unknown nested kind,
// a record that does not fit, a corrupted action point) throws
// MessageFormatException: the receiver drops this frame alone and the
// connection reads on.
//
// Threads: read on the controller's reader thread; completeOnMainThread and
// everything after it on the main thread (matchUpdateHandler.h).
#pragma once

#include "stormgild/gameserver/matchTraffic/actionDataMessage.h"
#include "stormgild/gameserver/wire/networkMessage.h"

#include <memory>

namespace Thaumarchs::GameServer
{
//   X(kind, name): the part class is name + "Message", but for the kinds
//   whose class the comment beside it names.
#define THAUM_MATCH_UPDATE_KINDS(X)                                                                \
   X(0, ActionPointInfo)                                                                           \
   X(1, SpawnMob)                                                                                  \
   X(2, ActionPointActivated)                                                                      \
   X(3, ActionPointFailed)                                                                         \
   X(4, ActionPointCompleted)                                                                      \
   X(5, PveMissionFailed)                                                                          \
   X(6, PveMissionCompleted)                                                                       \
   X(7, SpawnUnitWave)                                                                             \
   X(8, SpawnUnitSquad)                                                                            \
   X(9, ObjectiveUpdate)                                                                           \
   X(10, MobOrderUpdate)                                                                           \
   X(11, PointsUpdate)                                                                             \
   X(12, PrecautionResult)                                                                         \
   X(13, WaveSpawnStatus)                                                                          \
   X(14, PlayerSurrendered)                                                                        \
   X(15, PlayerWon)                                                                                \
   X(16, PlayerDisconnected)                                                                       \
   X(17, AssemblyInit)                                                                             \
   X(18, MatchReady)                                                                               \
   X(19, PrecautionInit)                                                                           \
   X(20, CombatResolutionInit) /* CombatResolutionInit */                                          \
   X(21, PrecautionTurnInit)                                                                       \
   X(22, MatchStart)                                                                               \
   X(23, SpawnSpiritSquad)                                                                         \
   X(24, SpawnSummon)                                                                              \
   X(25, PerformResurrect)                                                                         \
   X(26, MindControl)                                                                              \
   X(27, MindControlExpiration)                                                                    \
   X(28, Splash)                                                                                   \
   X(29, SpawnCivilianSquad)                                                                       \
   X(30, PrecautionStatus)                                                                         \
   X(31, StrategicLocationAction) /* StrategicLocationActions::ActionMessage */                    \
   X(32, SpawnMobTemplate)                                                                         \
   X(33, ThaumarchPanel)                                                                           \
   X(34, ConsumableUse)                                                                            \
   X(35, SpawnArmyUnitTemplate)

enum class MatchUpdateKind : U32
{
#define THAUM_MATCH_UPDATE_ENUM(kind, name) name = kind,
   THAUM_MATCH_UPDATE_KINDS(THAUM_MATCH_UPDATE_ENUM)
#undef THAUM_MATCH_UPDATE_ENUM
};

class MatchUpdateMessage : public NetworkMessage
{
public:
   static constexpr U32 Type = 24;
   // Kinds 0 to KindCount - 1 have a part.
   static constexpr U32 KindCount = 36;

   MatchUpdateMessage() : NetworkMessage(Type) {}

   // The client never sends a match update.
   void pack(BufferStream&) const override {}
   void unpack(NetworkStream& stream) override;

   // A new empty part of a kind, or null for a kind outside the table.
   static std::unique_ptr<ActionDataMessage> makePart(U32 kind);

   U32 getPartKind() const { return mPartKind; }
   // The part, owned by the message; null for a kind outside the table.
   ActionDataMessage* getPart() const { return mPart.get(); }
   // The part when it is a T, else null (the match checks each kind's class).
   template <class T>
   T* getPartAs() const
   {
      return dynamic_cast<T*>(mPart.get());
   }

   // Main thread: the part registers what it read with the simulation and
   // resolves what it names in the match (once; later calls do nothing).
   void completeOnMainThread(const Match* match);

private:
   void readPart(NetworkStream& stream);

   U32 mPartKind = 0;
   std::unique_ptr<ActionDataMessage> mPart;
   bool mCompleted = false;
};
} // namespace Thaumarchs::GameServer
