// MatchStateMessage (type 23, client to server): what the client reports of
// a running match and what it asks for. Each message carries one client part
// (matchStateParts.h, thaumarchPanelParts.h), chosen by a state kind:
//
//   body: u32 state kind | the part's body (no length, no terminator)
//
// The message does not own its part: the sender builds both, usually on its
// stack, and hands the message to the controller's sendActionPointMessage,
// which writes it at once on the sender's thread (the socket serialises its
// writes against the reader; socket.h, bioSocket.h).
#pragma once

#include "stormgild/gameserver/matchTraffic/actionDataMessage.h"
#include "stormgild/gameserver/wire/networkMessage.h"

namespace Thaumarchs::GameServer
{
//   X(state kind, part class); kinds 1 and 17 are never sent by the client.
#define THAUM_MATCH_STATE_KINDS(X)                                                                 \
   X(0, ActivationStateChangedMessage)                                                             \
   X(2, MatchAssemblySetup)                                                                        \
   X(3, PveRequestReinforcementsMessage)                                                           \
   X(4, PveSurrenderMessage)                                                                       \
   X(5, BuildingStateChangedMessage)                                                               \
   X(6, TimeHasExceededMessage)                                                                    \
   X(7, LootPickedUpMessage)                                                                       \
   X(8, UnitEnterHospitalMessage)                                                                  \
   X(9, PrecautionRequestMessage)                                                                  \
   X(10, WaveSpawnRequestMessage)                                                                  \
   X(11, LeaderSpawnRequestMessage)                                                                \
   X(12, UnitKilledMessage)                                                                        \
   X(13, StrategicLocationStateMessage)                                                            \
   X(14, UnitReviveRequest)                                                                        \
   X(15, MatchStartRequest)                                                                        \
   X(16, PlayerReadyMessage)                                                                       \
   X(18, RequestSummonMessage)                                                                     \
   X(19, RequestResurrectMessage)                                                                  \
   X(20, MindControlRequest)                                                                       \
   X(21, StrategicLocationUpgradeRequest)                                                          \
   X(22, StrategicLocationCancelRequest)                                                           \
   X(23, PeerTimeout)                                                                              \
   X(24, ThaumarchPanelRequest)

class MatchStateMessage : public NetworkMessage
{
public:
   static constexpr U32 Type = 23;

   // part must outlive the message.
   MatchStateMessage(U32 stateKind, const ActionDataMessage& part)
      : NetworkMessage(Type), mStateKind(stateKind), mPart(part)
   {
   }
   // The state kind of the part's class.
   template <class Part>
   explicit MatchStateMessage(const Part& part) : MatchStateMessage(Part::StateKind, part)
   {
   }

   void pack(BufferStream& body) const override;
   // The client never receives a match state.
   void unpack(NetworkStream&) override {}
   // The part's figure plus 12, kept in 16 bits.
   U32 getSizeFigure() const override { return U16(mPart.getSizeFigure() + 12); }

   U32 getStateKind() const { return mStateKind; }
   const ActionDataMessage& getPart() const { return mPart; }

private:
   U32 mStateKind;
   const ActionDataMessage& mPart;
};
} // namespace Thaumarchs::GameServer
