// Match: the client's model of one battle, owned by the connection
// controller (serverCoupling.h), which creates and deletes it on the main
// thread. What is here is what the controller itself reads: who plays, which
// player this client is, and which client hosts the battle (its address is
// where a client that does not host connects). The match flow builds the
// match's data, state and script methods on top.
#pragma once

#include "console/simObject.h"
#include "stormgild/gameserver/socket.h"

#include <map>
#include <memory>

namespace Thaumarchs::GameServer
{
struct UserInfo;

// One player of a match, owned by the match's player table.
struct MatchPlayer
{
   std::shared_ptr<UserInfo> mInfo;
   U16 mId = 0;
   // The player's first IPv4 address and second address, sharing one port;
   // the host's battle server listens on mAddress.
   SocketAddress mAddress;
   SocketAddress mSecondAddress;
   bool mIsHuman = true;
};

class Match : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(Match);

   virtual bool isSinglePlayer() const { return false; }

   // The player of an id (0: the local player), or null.
   MatchPlayer* getPlayer(U16 id);
   // The player under id, made when there is none (an id present is kept).
   MatchPlayer& addPlayer(U16 id);
   // The host becomes the player of id, or none when there is no such player.
   void setHostPlayer(U16 id);
   // This client hosts the battle: there is a host and it is the local player.
   bool isLocalHost() const;

   U16 mLocalPlayerId = 0;
   MatchPlayer* mHostPlayer = nullptr;
   std::map<U16, std::unique_ptr<MatchPlayer>> mPlayers;
};
} // namespace Thaumarchs::GameServer
