// The chat connection's handlers of received text: channel and private
// messages, announcements and system messages (chatLines.h).
#include "stormgild/chat/chatConnection.h"

#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/chat/channelList.h"
#include "stormgild/chat/chatLines.h"
#include "stormgild/chat/chatScreens.h"
#include "stormgild/chat/chatTabStore.h"
#include "stormgild/chat/chatUserDirectory.h"
#include "stormgild/chat/messages/chatMessage.h"

namespace Thaumarchs::Chat
{
void ChatConnection::handleChannelMessage(const ChannelMessage& message)
{
   // The lookup serves only the role colour. A sender the directory does not know gives a null
   // user, and the line is then written uncoloured.
   std::shared_ptr<User> sender = mUsers ? mUsers->findByName(message.mSenderName) : nullptr;
   // A message for a channel missing from the list is dropped before it reaches a tab or the
   // window.
   if (!mChannels->has(message.mChannelId))
      return;
   formatChannelLine(message, mChatTabs.get(), sender);
   showChatTab(*this, U16(message.mChannelId));
}

void ChatConnection::handlePrivateMessage(const PrivateMessage& message)
{
   std::shared_ptr<User> sender = mUsers ? mUsers->findByName(message.mName) : nullptr;
   formatPrivateLine(mChatTabs.get(), message, true, sender);
   // The name is kept exactly as received; only the copy written into the tab line is made safe
   // for markup.
   mLastTell = message.mName;
   showChatTab(*this, PrivateTab);
}

void ChatConnection::handleAnnouncement(const Announcement& message)
{
   formatAnnouncementLine(mChatTabs.get(), message);
   showChatTab(*this, MainTab);
   // The announcement box takes markup, so the raw text must be neutralised here too;
   // formatAnnouncementLine neutralises only the copy it stores in the main tab.
   if (AnnouncementFrame* frame = findAnnouncementFrame())
      frame->showAnnouncement("Announcement", neutraliseMLText(message.mText));
}

void ChatConnection::handleSystemMessage(const SystemMessage& message)
{
   formatSystemLine(mChatTabs.get(), message);
   showChatTab(*this, MainTab);
}
} // namespace Thaumarchs::Chat
