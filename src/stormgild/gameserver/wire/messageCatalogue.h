// The game-server message catalogue: every message type of the protocol, the
// direction it travels in and whether the receive factory makes it. This list
// is the index that the controller's dispatch and every message class refer to.
//
//   X(type, name, direction, received)
//     type       the frame's type byte
//     name       the class is name + "Message" (types 4 and 5 share
//                MatchRequestMessage; 37 is ArmyHq::ArmyHqMessage; 46 is
//                UserMedalRequest)
//     direction  C client to server, S server to client, CS both
//     received   1: the receive factory makes it; 0: only the client sends it,
//                and a frame of that type from the server is "Unknown message
//                type" like any type missing from the list
//
// A received type reaches the factory when its class registers itself with a
// static MessageRegistration<Class> (networkMessage.h) in its own source file.
// Each class registers together with its row in the controller's dispatch, so
// a type never reaches the main thread without a handler to take it.
#pragma once

#include "platform/types.h"

namespace Thaumarchs::GameServer
{
#define THAUM_MESSAGE_TYPES(X)                                                                     \
   X(1, Login, C, 0)                                                                               \
   X(2, LoginResponse, S, 1)                                                                       \
   X(3, Logout, CS, 1)                                                                             \
   X(4, MatchRequest, C, 0)                                                                        \
   X(5, MatchRequestNamed, C, 0)                                                                   \
   X(6, MatchCancel, CS, 1)                                                                        \
   X(7, MatchInfo, S, 1)                                                                           \
   X(8, MatchDataRequest, C, 1)                                                                    \
   X(9, PvpMatchData, S, 1)                                                                        \
   X(10, HolePunch, S, 1)                                                                          \
   X(11, HolePunchInit, S, 1)                                                                      \
   X(12, VersionMismatch, S, 1)                                                                    \
   X(13, ConnectFailed, CS, 1)                                                                     \
   X(14, ServerShutdown, S, 1)                                                                     \
   X(15, SinglePlayerRequest, C, 0)                                                                \
   X(16, SinglePlayerData, S, 1)                                                                   \
   X(17, SinglePlayerListRequest, C, 0)                                                            \
   X(18, SinglePlayerQuestListRequest, C, 0)                                                       \
   X(19, SinglePlayerList, S, 1)                                                                   \
   X(20, PatriaData, S, 1)                                                                         \
   X(21, PlayerInfoRequest, C, 0)                                                                  \
   X(22, PlayerInfo, S, 1)                                                                         \
   X(23, MatchState, C, 0)                                                                         \
   X(24, MatchUpdate, S, 1)                                                                        \
   X(25, MissionDifficulty, C, 0)                                                                  \
   X(26, RequestError, S, 1)                                                                       \
   X(27, BattleMap, CS, 1)                                                                         \
   X(28, Proxy, S, 1)                                                                              \
   X(29, Ping, C, 0)                                                                               \
   X(30, FirewallCheck, C, 0)                                                                      \
   X(31, FirewallCheckFeedback, C, 0)                                                              \
   X(35, Customize, CS, 1)                                                                         \
   X(36, PatriaMap, CS, 1)                                                                         \
   X(37, ArmyHq, CS, 1)                                                                            \
   X(38, SingleSignOn, CS, 1)                                                                      \
   X(39, AccountRegistration, C, 0)                                                                \
   X(40, AccountRegistrationResponse, S, 1)                                                        \
   X(41, MatchAccept, CS, 1)                                                                       \
   X(42, PatriaSpecialMission, CS, 1)                                                              \
   X(43, LeaveQueue, C, 0)                                                                         \
   X(44, MedalData, S, 1)                                                                          \
   X(45, UserMedal, S, 1)                                                                          \
   X(46, UserMedalRequest, C, 0)

enum class MessageType : U8
{
#define THAUM_MESSAGE_ENUM(type, name, direction, received) name = type,
   THAUM_MESSAGE_TYPES(THAUM_MESSAGE_ENUM)
#undef THAUM_MESSAGE_ENUM
};

// The type's name in the list ("LoginResponse"), or null for a type the
// protocol does not know.
const char* getMessageTypeName(U8 type);
// Whether the receive factory is meant to make the type.
bool isReceivedMessageType(U8 type);
} // namespace Thaumarchs::GameServer
