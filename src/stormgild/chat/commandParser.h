// CommandParser (script class "CommandParser"): the slash commands typed into
// the chat input lines. Every line goes through parseString before it is
// sent; a line that is no command is sent by the caller as a channel
// message.
//
// What a command does:
//   at once      /tell /t (private message), /ann, /mute, /unmute,
//                /dumpusers, /dumpfriends
//   prepared     /ignore, /addfriend, /removefriend: a command message the
//                caller sends with ChatConnection::sendCommand
//   for scripts  a command text in mCommand: "HELP", "HELP <word>", "REPLY"
//                (/reply, /r), "CHANNELS", "CHANNELMSG <n> <text>" (/<n> text)
// Words are cut at every blank and tab (an empty word between two of them
// counts); only the command word is compared without regard to case. User
// names may hold blanks: /tell, /mute and /unmute try the words after the
// command one more at a time as the name (at most 45 characters).
//
// One parser is shared by the client (getInstance); others may be made.
// Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "stormgild/chat/messages/chatMessage.h"

#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs::Chat
{
// The words of text: see above. A trailing empty piece is no word.
std::vector<std::string> splitWords(const std::string& text);
// A decimal number as the C library reads it (leading digits, 0 for none),
// held to the 32-bit range instead of overflowing.
S32 readDecimalNumber(const char* text);

class CommandParser : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(CommandParser);

   CommandParser();
   ~CommandParser() override;

   static CommandParser* getInstance();

   // True when the line was a command (handled, prepared or swallowed).
   bool parseString(const std::string& line);
   const std::string& getCommand() const { return mCommand; }
   const ChatMessage* getPending() const { return mPending.get(); }
   // The prepared command message, handed over.
   std::unique_ptr<ChatMessage> takePending() { return std::move(mPending); }

private:
   struct Line;
   using Action = void (CommandParser::*)(const Line&);
   struct Command
   {
      const char* word;
      bool needsSecondWord;
      Action action;
   };
   static const Command kCommands[];

   void ignore(const Line& line);
   void addFriend(const Line& line);
   void removeFriend(const Line& line);
   void prepareFriendCommand(const Line& line, U16 code);
   void tell(const Line& line);
   void help(const Line& line);
   void announce(const Line& line);
   void mute(const Line& line);
   void unmute(const Line& line);
   void reply(const Line& line);
   void channels(const Line& line);
   void dumpUsers(const Line& line);
   void dumpFriends(const Line& line);
   void channelMessage(const Line& line);

   std::unique_ptr<ChatMessage> mPending;
   std::string mCommand;
};
} // namespace Thaumarchs::Chat
