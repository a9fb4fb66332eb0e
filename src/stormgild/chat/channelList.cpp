/*
 * Keeps the joined channels in a map ordered by id, and answers failed read-only lookups with one
 * shared empty record so that readers need no null check.
 */
#include "stormgild/chat/channelList.h"

#include <iterator>

namespace Thaumarchs::Chat
{
const ChatChannel& ChannelList::noSuchChannel()
{
   // A function's static lives until the program ends, so references to it stay valid.
   static const ChatChannel none;
   return none;
}

const ChatChannel& ChannelList::findById(S32 id) const
{
   auto found = mChannels.find(id);
   return found == mChannels.end() ? noSuchChannel() : found->second;
}

const ChatChannel& ChannelList::findByName(const std::string& name) const
{
   for (const auto& [id, channel] : mChannels)
      if (channel.name == name)
         return channel;
   return noSuchChannel();
}

ChatChannel* ChannelList::find(S32 id)
{
   auto found = mChannels.find(id);
   return found == mChannels.end() ? nullptr : &found->second;
}

std::vector<S32> ChannelList::getIds() const
{
   std::vector<S32> ids;
   for (const auto& [id, channel] : mChannels)
      ids.push_back(id);
   return ids;
}

std::string ChannelList::getListText() const
{
   std::string text = "Channel list\n";
   if (mChannels.empty())
      return text + "Not a member of any channels.";
   for (const auto& [id, channel] : mChannels)
      text += std::to_string(id) + ". " + channel.name + "\n";
   return text;
}

void ChannelList::replace(std::map<S32, ChatChannel> channels)
{
   // The size check keeps std::next() within the map. Of 70 channels the six with the highest ids
   // are dropped.
   if (channels.size() > MaxChannels)
      channels.erase(std::next(channels.begin(), MaxChannels), channels.end());
   mChannels = std::move(channels);
}

bool ChannelList::join(S32 id, const std::string& name)
{
   // A known id passes even when the list is full, since replacing it adds nothing.
   if (!mChannels.count(id) && mChannels.size() >= MaxChannels)
      return false;
   ChatChannel channel;
   channel.id = id;
   channel.name = name;
   mChannels[id] = std::move(channel);
   return true;
}
} // namespace Thaumarchs::Chat
