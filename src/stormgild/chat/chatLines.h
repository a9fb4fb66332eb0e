// The chat's lines on screen: every received or sent message, announcement,
// system message and notice becomes one line of markup (the tags of the
// markup text control) appended to a chat tab's text (chatTabStore.h), and
// the whole tab text then goes to the chat window on screen.
//
// Line forms (time stamp first when the settings ask for one):
//   channel   [role colour] <a:PM\t name>name</a>: text \n [<spop>]
//   private   [role colour] phrase "chat_privatemessage" or
//             "chat_privatemessage_sent" (name link, text) \n [<spop>]
//   announce  <spush><color:9ed5ff> phrase "chat_announcement" (text) <spop>\n
//   system    <spush><color:ea3f3f> phrase "chat_systemmessage" (text) <spop>\n
//   notice    <spush><color:beee60> text <spop>\n
// Role colours: roles bit 8 "<spush><linkcolor:72abd3><color:72abd3>", else
// bit 16 "<spush><linkcolor:6fbb3c><color:6fbb3c>".
//
// Text from the chat server never becomes markup: names, message texts,
// announcements and system messages pass through neutraliseMLText (channel
// and private texts through StripMLControlChars first, which also cuts them
// to 63 bytes), and a name that a link cannot carry is written without one.
// Main thread only.
#pragma once

#include "platform/types.h"

#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs::Chat
{
class Announcement;
class ChannelMessage;
class ChatConnection;
class ChatTabStore;
class PrivateMessage;
class SystemMessage;
struct User;

// "[hh:mm] " or "[hh:mm:ss] " by the settings "messagetimestamps" and
// "messagetimestampseconds"; empty when time stamps are off.
std::string getChatTimestampPrefix();
// A link that starts a private message to name, showing name.
std::string nameLink(const std::string& name);
// The phrase of key with its "${n}" placeholders filled by the arguments.
std::string chatPhrase(const char* key, const std::vector<std::string>& arguments = {});

// The line builders; a null store, or a store without the tab, drops the line.
void formatChannelLine(const ChannelMessage& message, ChatTabStore* store,
                       const std::shared_ptr<User>& sender);
void formatPrivateLine(ChatTabStore* store, const PrivateMessage& message, bool received,
                       const std::shared_ptr<User>& otherUser);
void formatAnnouncementLine(ChatTabStore* store, const Announcement& message);
void formatSystemLine(ChatTabStore* store, const SystemMessage& message);
// A notice (markupText: already safe markup) in the main tab, shown at once.
void postChatNotice(ChatConnection& connection, const std::string& markupText);

// Hands the whole text of the tab of key to the chat window on screen, if
// one exists, which flashes the tab when it is not selected.
void showChatTab(ChatConnection& connection, U16 key);
} // namespace Thaumarchs::Chat
