// ChannelList: the channels the player is in, by id, with their members.
// Held by the chat connection for its whole life (a log-out leaves it
// filled); changed only by the server's channel messages. Main thread only.
//
// Lookups that find nothing answer one shared, read-only record with id -1,
// an empty name and no members.
//
// The server fills the list: it keeps at most MaxChannels channels (the
// lowest ids of a longer list; joins past that many are refused).
#pragma once

#include "stormgild/chat/messages/chatRecords.h"

#include <map>
#include <string>
#include <vector>

namespace Thaumarchs::Chat
{
class ChannelList
{
public:
   static constexpr size_t MaxChannels = 64;

   static const ChatChannel& noSuchChannel();

   const ChatChannel& findById(S32 id) const;
   // The first channel in id order whose name is exactly name (with case).
   const ChatChannel& findByName(const std::string& name) const;
   bool has(S32 id) const { return mChannels.count(id) != 0; }
   // The channel to change, or null.
   ChatChannel* find(S32 id);
   std::vector<S32> getIds() const;
   const std::map<S32, ChatChannel>& getChannels() const { return mChannels; }
   size_t size() const { return mChannels.size(); }

   // "Channel list\n", then "<id>. <name>\n" per channel in id order, or
   // "Not a member of any channels." when there is none.
   std::string getListText() const;

   void replace(std::map<S32, ChatChannel> channels);
   // A channel of that id and name without members, replacing any of that
   // id; false (nothing joined) when a new channel would pass MaxChannels.
   bool join(S32 id, const std::string& name);
   void leave(S32 id) { mChannels.erase(id); }

private:
   std::map<S32, ChatChannel> mChannels;
};
} // namespace Thaumarchs::Chat
