/*
 * Builds the markup lines of the chat and passes them to the tab store and the window. Each format
 * function makes its texts safe, wraps them in colour tags and a time stamp, and appends the
 * result through appendTo. Storing and showing are separate steps: after a format function the
 * caller must call showChatTab, while postChatNotice does both.
 */
#include "stormgild/chat/chatLines.h"

#include "gui/controls/guiMLTextMarkup.h"
#include "platform/platformTimer.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/chat/chatScreens.h"
#include "stormgild/chat/chatTabStore.h"
#include "stormgild/chat/messages/chatMessage.h"
#include "stormgild/chat/messages/chatRecords.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/settingsManager.h"

#include <cstdio>

namespace Thaumarchs::Chat
{
namespace
{
// Longest name written as a link: well inside the longest tag the layout reads.
constexpr size_t MaxLinkedNameBytes = 255;

// Characters a link's target cannot hold: they would end or break its tag.
bool linkCanCarry(const std::string& name)
{
   if (name.empty() || name.size() > MaxLinkedNameBytes)
      return false;
   // The cast makes bytes above 127 compare as 128 to 255 where char is signed; without it they
   // would be negative and names with accented letters would lose their link.
   for (char c : name)
      if (static_cast<unsigned char>(c) < 32 || c == ':' || c == '<' || c == '>')
         return false;
   return true;
}

// The first role wins when a user has both bits. The result is never null, so colouredLine can
// test its first character to see whether there is a colour.
const char* roleColour(const User* user)
{
   if (!user)
      return "";
   if (user->roles & User::FirstRoleColour)
      return "<spush><linkcolor:72abd3><color:72abd3>";
   if (user->roles & User::SecondRoleColour)
      return "<spush><linkcolor:6fbb3c><color:6fbb3c>";
   return "";
}

// A player's message text as it may be shown.
std::string safeMessageText(const std::string& text)
{
   // Stripping comes first so that its length cut counts the text as received and cannot fall
   // inside anything neutraliseMLText writes.
   return neutraliseMLText(StripMLControlChars(text));
}

// Time stamp, role colour, body, line break and the colour's end.
std::string colouredLine(const User* user, const std::string& body)
{
   const char* colour = roleColour(user);
   // The closing tag is written only when roleColour opened one. Tab lines are joined into one
   // text, so an unmatched push or pop would affect the lines after it.
   return getChatTimestampPrefix() + colour + body + "\n" + (*colour ? "<spop>" : "");
}

void appendTo(ChatTabStore* store, U16 key, const std::string& line)
{
   if (store)
      store->appendToTab(key, line);
}
} // namespace

std::string getChatTimestampPrefix()
{
   std::shared_ptr<SettingsManager> settings = SettingsManager::getInstance();
   // The seconds setting counts only when time stamps are on at all.
   if (!settings->getBool("messagetimestamps"))
      return "";
   LocalTime now;
   Platform::getLocalTime(now);
   // The longer form, such as "[09:05:07] ", takes 11 characters and the terminator, which fits in
   // 16.
   char text[16];
   if (settings->getBool("messagetimestampseconds"))
      std::snprintf(text, sizeof(text), "[%02d:%02d:%02d] ", now.hour, now.min, now.sec);
   else
      std::snprintf(text, sizeof(text), "[%02d:%02d] ", now.hour, now.min);
   return text;
}

std::string nameLink(const std::string& name)
{
   std::string shown = neutraliseMLText(name);
   // The link target holds the raw name, since it must name the player exactly, while the visible
   // part is neutralised. A name such as "a:b" fails the check and is returned as plain text.
   if (!linkCanCarry(name))
      return shown;
   return "<a:PM\t" + name + ">" + shown + "</a>";
}

std::string chatPhrase(const char* key, const std::vector<std::string>& arguments)
{
   // Arguments are added in order and unescaped, so callers must neutralise outside text before
   // passing it; this also lets a ready-made name link through as markup.
   LocalizedText phrase(LanguageParser::getInstance(), key);
   for (const std::string& argument : arguments)
      phrase.addArg(argument);
   return phrase.format();
}

void formatChannelLine(const ChannelMessage& message, ChatTabStore* store,
                       const std::shared_ptr<User>& sender)
{
   std::string body = nameLink(message.mSenderName) + ": " + safeMessageText(message.mText);
   // The channel id doubles as the tab key, narrowed to 16 bits just as handleChannelMessage does
   // when it shows the tab.
   appendTo(store, U16(message.mChannelId), colouredLine(sender.get(), body));
}

void formatPrivateLine(ChatTabStore* store, const PrivateMessage& message, bool received,
                       const std::shared_ptr<User>& otherUser)
{
   std::string body = chatPhrase(received ? "chat_privatemessage" : "chat_privatemessage_sent",
                                 {nameLink(message.mName), safeMessageText(message.mText)});
   appendTo(store, PrivateTab, colouredLine(otherUser.get(), body));
}

void formatAnnouncementLine(ChatTabStore* store, const Announcement& message)
{
   appendTo(store, MainTab,
            getChatTimestampPrefix() + "<spush><color:9ed5ff>" +
                chatPhrase("chat_announcement", {neutraliseMLText(message.mText)}) + "<spop>\n");
}

void formatSystemLine(ChatTabStore* store, const SystemMessage& message)
{
   appendTo(store, MainTab,
            getChatTimestampPrefix() + "<spush><color:ea3f3f>" +
                chatPhrase("chat_systemmessage", {neutraliseMLText(message.mText)}) + "<spop>\n");
}

void postChatNotice(ChatConnection& connection, const std::string& markupText)
{
   appendTo(connection.getChatTabs(), MainTab,
            getChatTimestampPrefix() + "<spush><color:beee60>" + markupText + "<spop>\n");
   showChatTab(connection, MainTab);
}

void showChatTab(ChatConnection& connection, U16 key)
{
   ChatWindow* window = findChatWindow();
   if (!window)
      return;
   static const std::string none;
   ChatTabStore* store = connection.getChatTabs();
   // Both branches are const strings that outlive the call, so the tab text is passed by reference
   // without a copy. Without a store the window gets an empty text, which changes nothing.
   window->setChannelText(store ? store->getTabText(key) : none, key, true);
}
} // namespace Thaumarchs::Chat
