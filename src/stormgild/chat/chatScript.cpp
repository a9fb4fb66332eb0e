// The script methods of "ChatConnection" and "CommandParser". Argument counts
// include the method name and the object; getInstance is called on the
// namespace (ChatConnection::getInstance()) and counts only its name.
#include "stormgild/chat/channelList.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/chat/chatUserDirectory.h"
#include "stormgild/chat/commandParser.h"

#include "console/consoleObject.h"
#include "console/sim.h"

#include <cstring>

using Thaumarchs::Chat::ChatConnection;
using Thaumarchs::Chat::CommandParser;
using Thaumarchs::Chat::readDecimalNumber;

namespace
{
// Copies text into the console's return buffer, because several callers may pass a string that
// ends with the call. The extra byte carries the terminator.
const char* returnText(const std::string& text)
{
   char* buffer = Con::getReturnBuffer(U32(text.size() + 1));
   std::memcpy(buffer, text.c_str(), text.size() + 1);
   return buffer;
}

// Gives scripts the object's id, by which they can call its methods, or -1 with a console error
// when there is no connection.
S32 connectionInstance(SimObject*, S32, const char**)
{
   ChatConnection* connection = ChatConnection::getInstance();
   if (!connection)
   {
      Con::errorf("Could not get chat connection.");
      return -1;
   }
   return S32(connection->getId());
}

// Works like connectionInstance, but reports a missing parser by -1 alone.
S32 parserInstance(SimObject*, S32, const char**)
{
   CommandParser* parser = CommandParser::getInstance();
   return parser ? S32(parser->getId()) : -1;
}

// These file-level objects register the two functions when they are constructed at program start,
// so no other code has to call for it.
ConsoleRegistration gChatConnectionGetInstance("ChatConnection", "getInstance", connectionInstance,
                                               "", 1, 1);
ConsoleRegistration gCommandParserGetInstance("CommandParser", "getInstance", parserInstance, "", 1,
                                              1);
} // namespace

// Script arguments start at argv[2], after the method name and the object. Exceptions end here as
// console errors, so the script continues and learns of a failure only from the log.
ConsoleMethod(ChatConnection, connect, void, 4, 4, "")
{
   try
   {
      // The cast keeps the low 16 bits of the number: 65537 would become 1.
      object->connect(argv[2], U16(readDecimalNumber(argv[3])));
   }
   catch (const std::exception& error)
   {
      Con::errorf("Chat login error: %s", error.what());
   }
   catch (...)
   {
      Con::errorf("Unknown chat login error");
   }
}

// Reports failures in the same way as connect and with the same texts, so the log alone does not
// tell which of the two failed.
ConsoleMethod(ChatConnection, login, void, 4, 4, "")
{
   try
   {
      object->login(argv[2], argv[3]);
   }
   catch (const std::exception& error)
   {
      Con::errorf("Chat login error: %s", error.what());
   }
   catch (...)
   {
      Con::errorf("Unknown chat login error");
   }
}

// Catches everything under one message, without the error's own text.
ConsoleMethod(ChatConnection, logout, void, 2, 2, "")
{
   try
   {
      object->logout();
   }
   catch (...)
   {
      Con::errorf("Unknown chat logout error");
   }
}

ConsoleMethod(ChatConnection, sendMessage, void, 4, 4, "")
{
   object->sendMessage(readDecimalNumber(argv[2]), argv[3]);
}

ConsoleMethod(ChatConnection, sendCommand, void, 3, 3, "")
{
   CommandParser* parser = nullptr;
   // The lookup succeeds only for an existing object of type CommandParser; for anything else
   // nothing is sent and no error is printed.
   if (Sim::findObject(argv[2], parser))
      object->sendCommand(*parser);
}

ConsoleMethod(ChatConnection, setStatus, void, 3, 3, "")
{
   // The current status argument is handed back in, so that a script can change the code without
   // having to supply the argument again.
   object->setStatus(object->getStatusArgument(), ChatConnection::statusCodeOf(argv[2]));
}

ConsoleMethod(ChatConnection, muteUser, void, 4, 4, "")
{
   Thaumarchs::Chat::ChatUserDirectory* users = object->getUsers();
   // The script gives the name first and the number second, the reverse of the order mute takes.
   // An unknown name, or a missing directory, passes a null user on to mute.
   object->mute(readDecimalNumber(argv[3]), users ? users->findByName(argv[2]) : nullptr);
}

ConsoleMethod(ChatConnection, joinGeneralChannel, void, 3, 3, "")
{
   object->joinGeneralChannel(readDecimalNumber(argv[2]));
}

ConsoleMethod(ChatConnection, inChannel, bool, 3, 3, "")
{
   // The answer comes from the channel list, where an id of -1 marks a name that was not found.
   return object->getChannels().findByName(argv[2]).id != -1;
}

ConsoleMethod(ChatConnection, listChannels, const char*, 2, 2, "")
{
   return returnText(object->getChannels().getListText());
}

ConsoleMethod(ChatConnection, initChannelNames, void, 2, 2, "")
{
   object->initChannelNames();
}

ConsoleMethod(ChatConnection, getPlayerName, const char*, 2, 2, "")
{
   return returnText(object->getPlayerName());
}

ConsoleMethod(ChatConnection, getLastTell, const char*, 2, 2, "")
{
   return returnText(object->getLastTell());
}

// A parser object is parsed into first and then read by getCommand or passed to sendCommand, which
// take no text to parse themselves.
ConsoleMethod(CommandParser, parseString, bool, 3, 3, "")
{
   return object->parseString(argv[2]);
}

ConsoleMethod(CommandParser, getCommand, const char*, 2, 2, "")
{
   return returnText(object->getCommand());
}
