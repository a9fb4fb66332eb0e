/*
 * Turns one typed line into an action, a prepared message or a command text. parseString clears
 * the results of the previous line, cuts the line into words and runs the handler whose table word
 * equals the first one; other slash words go to channelMessage. Handlers leave their result in
 * mPending or mCommand, or act through the current ChatConnection, so a caller has to collect the
 * result before it parses the next line. Commands that take a user name followed by more text
 * share matchUserName, which finds where the name ends.
 */
#include "stormgild/chat/commandParser.h"

#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/chat/channelList.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/chat/chatInternal.h"
#include "stormgild/chat/chatLines.h"
#include "stormgild/chat/chatTabStore.h"
#include "stormgild/chat/chatUserDirectory.h"
#include "stormgild/chat/messages/chatMessage.h"

#include <cctype>
#include <climits>
#include <cstdlib>

namespace Thaumarchs::Chat
{
IMPLEMENT_CONOBJECT(CommandParser);

namespace
{
SimObjectPtr<CommandParser> gParser;

// Longest candidate user name that is still extended by another word.
constexpr size_t MaxNameCandidate = 44;

std::string lowered(const std::string& text)
{
   std::string out = text;
   for (char& c : out)
      c = char(std::tolower(static_cast<unsigned char>(c)));
   return out;
}

std::string playerName()
{
   ChatConnection* connection = ChatConnection::findInstance();
   return connection ? connection->getPlayerName() : std::string();
}

// The text is stored before the tab is shown, so that the display can include it. Without a tab
// store the text is dropped, but showChatTab is still called.
void addToMainTab(ChatConnection& connection, const std::string& text)
{
   if (ChatTabStore* tabs = connection.getChatTabs())
      tabs->appendToTab(MainTab, text);
   showChatTab(connection, MainTab);
}
} // namespace

S32 readDecimalNumber(const char* text)
{
   // strtoll stops at its own limits on overflow, so the clamp works on a defined value:
   // "99999999999" gives 2147483647.
   long long value = std::strtoll(text, nullptr, 10);
   return S32(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
}

std::vector<std::string> splitWords(const std::string& text)
{
   std::vector<std::string> words;
   size_t start = 0;
   // The loop runs one step past the last character so that the end of the text closes the last
   // word.
   for (size_t at = 0; at <= text.size(); ++at)
   {
      bool end = at == text.size();
      if (!end && text[at] != ' ' && text[at] != '\t')
         continue;
      // A separator always closes a word, even an empty one, while the end closes only a word with
      // characters: "a  b" gives "a", "" and "b", but "a " gives just "a". Empty text gives no
      // words.
      if (!end || at > start)
         words.push_back(text.substr(start, at - start));
      start = at + 1;
   }
   return words;
}

// One parsed line: its words, the command word in lower case, and the rest
// of the line after the command word and one separator.
struct CommandParser::Line
{
   std::string text;
   std::vector<std::string> words;
   std::string command;
   std::string rest;
};

namespace
{
// What the words after the command name, tried one more word at a time.
struct NameMatch
{
   std::shared_ptr<User> user;
   std::string name;      // the words as typed
   std::string remainder; // the line after the name and one separator
   size_t nextWord = 0;   // the first word after the name
};

// The first candidate that names a known user (other than the player when
// skipPlayer is set); no user when none does within the length limit.
NameMatch matchUserName(const std::vector<std::string>& words, const std::string& rest,
                        bool skipPlayer)
{
   NameMatch match;
   ChatConnection* connection = ChatConnection::findInstance();
   if (!connection || !connection->getUsers())
      return match;
   std::string candidate;
   std::string remainder = rest;
   for (size_t i = 1; i < words.size(); ++i)
   {
      // Takes the word and one separator off the front, keeping the spacing of what follows. For
      // "/tell Ann Lee hi" the remainder is "Lee hi" after the first pass and "hi" after the
      // second; if only "Ann Lee" is known, the match ends there with nextWord 3.
      remainder = remainder.size() > words[i].size() ? remainder.substr(words[i].size() + 1) : "";
      candidate += words[i];
      std::shared_ptr<User> user = connection->getUsers()->findByName(candidate);
      // The shortest known name wins: if "Ann" is known too, "Lee hi" becomes the remainder. With
      // skipPlayer set, the player's own name does not end the search, so a longer name that
      // begins with it can still be found.
      if (user && !(skipPlayer && user->name == connection->getPlayerName()))
         return NameMatch{user, candidate, remainder, i + 1};
      // Tested after the lookup, so a candidate that has just passed the limit still gets its one
      // try.
      if (candidate.size() > MaxNameCandidate)
         break;
      candidate += " ";
   }
   return match;
}
} // namespace

// Words must be written in lower case here, because the typed word is lowered before it is
// compared. The whole word has to match, so "/t" does not catch "/tell" and the order of the rows
// does not matter. The flag marks commands that do nothing without a second word.
const CommandParser::Command CommandParser::kCommands[] = {
    {"/ignore", false, &CommandParser::ignore},
    {"/addfriend", true, &CommandParser::addFriend},
    {"/removefriend", true, &CommandParser::removeFriend},
    {"/tell", false, &CommandParser::tell},
    {"/t", false, &CommandParser::tell},
    {"/help", false, &CommandParser::help},
    {"/ann", true, &CommandParser::announce},
    {"/mute", false, &CommandParser::mute},
    {"/unmute", false, &CommandParser::unmute},
    {"/reply", false, &CommandParser::reply},
    {"/r", false, &CommandParser::reply},
    {"/channels", false, &CommandParser::channels},
    {"/dumpusers", false, &CommandParser::dumpUsers},
    {"/dumpfriends", false, &CommandParser::dumpFriends},
};

CommandParser::CommandParser() = default;
CommandParser::~CommandParser() = default;

CommandParser* CommandParser::getInstance()
{
   return registeredSingleton(gParser);
}

bool CommandParser::parseString(const std::string& text)
{
   Line line{text, splitWords(text), "", ""};
   mPending.reset();
   mCommand.clear();
   // A line that starts with a blank or tab has an empty first word and is therefore no command,
   // even if a slash follows.
   if (line.words.empty() || line.words[0].empty())
      return false;
   line.command = lowered(line.words[0]);
   // A text longer than its first word has a separator right after it, so the start of the rest is
   // at most the text's length and substr cannot throw.
   if (text.size() > line.words[0].size())
      line.rest = text.substr(line.words[0].size() + 1);
   for (const Command& command : kCommands)
   {
      if (line.command != command.word)
         continue;
      // A command that lacks its second word still returns true, which keeps the caller from
      // sending it as a channel message.
      if (!command.needsSecondWord || line.words.size() >= 2)
         (this->*command.action)(line);
      return true;
   }
   if (line.command[0] != '/')
      return false;
   channelMessage(line);
   return true;
}

// --- prepared commands ------------------------------------------------------------------

void CommandParser::ignore(const Line& line)
{
   bool named = line.words.size() >= 2;
   if (named && line.rest == lowered(playerName()))
      return;
   // A bare /ignore is prepared with no argument. Otherwise the whole rest of the line is a single
   // argument, so a name with blanks stays in one piece.
   mPending = std::make_unique<CommandMessage>(
       IgnoreCommand, named ? std::vector<std::string>{line.rest} : std::vector<std::string>{});
}

void CommandParser::addFriend(const Line& line)
{
   prepareFriendCommand(line, AddFriendCommand);
}

void CommandParser::removeFriend(const Line& line)
{
   prepareFriendCommand(line, RemoveFriendCommand);
}

void CommandParser::prepareFriendCommand(const Line& line, U16 code)
{
   if (line.rest != lowered(playerName()))
      mPending = std::make_unique<CommandMessage>(code, std::vector<std::string>{line.rest});
}

// --- commands carried out at once --------------------------------------------------------

void CommandParser::tell(const Line& line)
{
   NameMatch match = matchUserName(line.words, line.rest, true);
   ChatConnection* connection = ChatConnection::findInstance();
   if (!match.user || !connection)
      return;
   // The name goes out as typed, not in the spelling the directory holds.
   PrivateMessage message(match.name, match.remainder);
   // The event is raised before the message is sent, and a false result stops the sending.
   if (connection->raise("onPrivateMessageSent", {message.mName, message.mText}))
      connection->sendPrivateMessage(message);
}

void CommandParser::announce(const Line& line)
{
   if (ChatConnection* connection = ChatConnection::findInstance())
      connection->sendAnnouncement(line.rest);
}

void CommandParser::mute(const Line& line)
{
   NameMatch match = matchUserName(line.words, line.rest, false);
   // In "/mute Ann Lee 60" nextWord is 3 and leads to the number; without a word there, nothing is
   // muted. A match implies that a connection was found, so findInstance needs no second null
   // test.
   if (match.user && match.nextWord < line.words.size())
      ChatConnection::findInstance()->mute(readDecimalNumber(line.words[match.nextWord].c_str()),
                                           match.user);
}

void CommandParser::unmute(const Line& line)
{
   NameMatch match = matchUserName(line.words, line.rest, false);
   if (match.user)
      ChatConnection::findInstance()->unmute(match.user);
}

void CommandParser::dumpUsers(const Line&)
{
   ChatConnection* connection = ChatConnection::findInstance();
   if (!connection || !connection->getUsers())
   {
      Con::errorf("User or channel list invalid.");
      return;
   }
   std::string text;
   for (const auto& [id, channel] : connection->getChannels().getChannels())
   {
      std::string names;
      U32 count = 0;
      // The directory is walked once for each channel, so names come out in ascending id order and
      // a member the directory does not know is neither listed nor counted.
      for (const std::shared_ptr<User>& user : connection->getUsers()->getAllUsers())
         if (channel.isMember(user->id))
            names += (count++ ? ", " : "") + neutraliseMLText(user->name);
      // Names are neutralised because a tab holds markup. A channel "Main" with two members gives
      // "Main (2): Ann, Bob".
      text += "\n" + neutraliseMLText(channel.name) + " (" + std::to_string(count) + "): " + names;
   }
   addToMainTab(*connection, text + "\n");
}

void CommandParser::dumpFriends(const Line&)
{
   ChatConnection* connection = ChatConnection::findInstance();
   if (!connection || !connection->getUsers())
   {
      Con::errorf("User list invalid.");
      return;
   }
   std::string names;
   for (U32 id : connection->getFriends())
      if (std::shared_ptr<User> user = connection->getUsers()->findById(id))
         names += (names.empty() ? "" : ", ") + neutraliseMLText(user->name);
   // The text for an empty list also appears when the directory knows none of the friend ids.
   addToMainTab(*connection, names.empty() ? "Friend list is empty.\n" : names + "\n");
}

// --- command texts for the scripts ----------------------------------------------------------

void CommandParser::help(const Line& line)
{
   mCommand = line.words.size() >= 2 ? "HELP " + line.words[1] : "HELP";
}

void CommandParser::reply(const Line&)
{
   mCommand = "REPLY";
}

void CommandParser::channels(const Line&)
{
   mCommand = "CHANNELS";
}

void CommandParser::channelMessage(const Line& line)
{
   // The line needs something after the number and one separator, and the number must be at least
   // 1. "/2 hello" gives "CHANNELMSG 2 hello", while "/2", "/0 hi" and an unknown word such as
   // "/foo bar" leave mCommand empty.
   if (line.command.size() >= 2 && line.text.size() > line.command.size() + 1 &&
       std::atoi(line.command.c_str() + 1) >= 1)
      mCommand = "CHANNELMSG " + line.command.substr(1) + " " + line.rest;
}
} // namespace Thaumarchs::Chat
