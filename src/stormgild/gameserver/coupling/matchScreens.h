// What the connection controller asks of the lobby's match screens and of
// the chat while a match is requested and set up. The start-match window is
// a simulation object registered as "MatchStartWindow" that implements
// MatchStartScreen; the controller looks it up at each use (findScreen,
// frontEndScreens.h), and a missing window is told nothing. Main thread only.
#pragma once

#include "platform/types.h"

#include <memory>
#include <string>

namespace Thaumarchs::Chat
{
struct User;
}

namespace Thaumarchs::GameServer
{
class Match;

class MatchStartScreen
{
public:
   virtual ~MatchStartScreen() = default;
   // Shows the announced match with its players, for the player to accept.
   virtual void showMatch(Match& match) = 0;
   // Empties the window after the match was cancelled.
   virtual void clear() = 0;
};

// The chat as the controller sees it: its users by name and by id, the name
// of the chat's own user and the player's own status. By default the chat
// connection's own directory and status; tests install their own
// (ServerCoupling::setChatLink).
class ChatLink
{
public:
   // Chat statuses the controller sets or reads.
   static constexpr U16 StatusInMatch = 3;
   static constexpr U16 StatusInMission = 6;
   static constexpr U16 StatusUnavailable = 9;

   virtual ~ChatLink() = default;
   // The user of that name: its id and chat status; false when unknown.
   virtual bool findUser(const std::string& name, U32& id, U16& status) = 0;
   // The user with that id; null when unknown.
   virtual std::shared_ptr<Chat::User> findUserById(U32 id) = 0;
   // The name the chat server gave this client's own user at its login;
   // empty before it.
   virtual std::string getPlayerName() = 0;
   virtual void setStatus(U16 status) = 0;
};
} // namespace Thaumarchs::GameServer
