// Remote commands: a script on one end of a connection calls a script
// function on the other by name, "serverCmd" + name on the server (with the
// sending connection's id first) and "clientCmd" + name on the client. The
// name is a tagged string, so after its first use only its 5-bit slot index
// crosses the wire. A command travels as a guaranteed ordered event behind
// the string events of the tags it uses, so every mapping arrives first.
#include "console/console.h"
#include "console/consoleObject.h"
#include "console/sim.h"
#include "core/bitStream.h"
#include "sim/net/netConnection.h"
#include "sim/net/netEvent.h"
#include "sim/net/netStringPack.h"
#include "sim/net/netStringTable.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr U32 MaxArgs = NetConnection::MaxRemoteCommandArgs;
constexpr U32 ExpandBufferSize = 1024;
constexpr S32 ArgCountBits = 5;

// Wire form: argc (5 bits, 1..20), then each argument in the text packing of
// NetConnection::packString. Slot 0 of argv is the function name at
// dispatch; slots 1..argc hold the command tag and its arguments. A tagged
// argument travels as 0x01 + its sender slot index; its id is held in
// mTagHandles while the event lives.
class RemoteCommandEvent : public NetEvent
{
public:
   typedef NetEvent Parent;
   DECLARE_CONOBJECT(RemoteCommandEvent);
   RemoteCommandEvent() = default;
   RemoteCommandEvent(S32 argc, const char* const* argv, NetConnection* connection);
   ~RemoteCommandEvent() override;
   void pack(NetConnection* connection, BitStream* stream) override;
   void unpack(NetConnection* connection, BitStream* stream) override;
   void onReceived(NetConnection* connection) override;

private:
   void expandTags(NetConnection* connection);

   U32 mArgc = 0;
   std::string mArgv[MaxArgs + 1];
   U32 mTagHandles[MaxArgs + 1] = {};
};
IMPLEMENT_CO_NETEVENT_V1(RemoteCommandEvent);

// Every text that starts with 0x01 is a tag, also the expanded form
// "0x01 id blank text" a script received and passes on: the id of its
// number. 0 for any other text.
U32 tagId(const char* text)
{
   return *text == 1 ? NetStringTable::tagToId(text) : 0;
}

// A tag whose string was removed names nothing: mapping its id would hand
// the slot a string that a later tag may reuse for another text.
bool isLiveTag(U32 id)
{
   return NetStringTable::lookupString(id) != nullptr;
}

RemoteCommandEvent::RemoteCommandEvent(S32 argc, const char* const* argv,
                                       NetConnection* connection)
{
   AssertFatal(argc >= 1 && U32(argc) <= MaxArgs, "RemoteCommandEvent: bad argument count");
   mArgc = U32(argc);
   ConnectionStringTable* table = connection->getStringTable();
   for (U32 i = 1; i <= mArgc; ++i)
   {
      const char* argument = argv[i - 1];
      U32 id = tagId(argument);
      if (!id)
      {
         mArgv[i] = argument;
         continue;
      }
      if (!isLiveTag(id))
         continue; // travels as the empty text
      NetStringTable::retainString(id);
      mTagHandles[i] = id;
      mArgv[i] = "\x01" + std::to_string(table->findSendIndex(id));
   }
}

RemoteCommandEvent::~RemoteCommandEvent()
{
   for (U32 id : mTagHandles)
      if (id)
         NetStringTable::releaseString(id);
}

void RemoteCommandEvent::pack(NetConnection* connection, BitStream* stream)
{
   stream->writeInt(S32(mArgc), ArgCountBits);
   for (U32 i = 1; i <= mArgc; ++i)
      connection->packString(stream, mArgv[i].c_str());
}

// Refused ("Invalid packet."): a count of 0 or above 20, an unreadable
// argument, a first argument that is not a tag index, or a connection that
// does not translate strings (it cannot resolve the command's tag).
void RemoteCommandEvent::unpack(NetConnection* connection, BitStream* stream)
{
   mArgc = U32(stream->readInt(ArgCountBits));
   if (stream->hasError() || mArgc == 0 || mArgc > MaxArgs)
   {
      NetConnection::setPacketError("Invalid packet.");
      mArgc = 0;
      return;
   }
   char buffer[256];
   for (U32 i = 1; i <= mArgc && !stream->hasError(); ++i)
   {
      connection->unpackString(stream, buffer);
      mArgv[i] = buffer;
   }
   U32 index = 0;
   bool command = parseTaggedIndex(mArgv[1].c_str(), ConnectionStringTable::EntryCount, &index);
   if (stream->hasError() || !command || !connection->getStringTable())
   {
      NetConnection::setPacketError("Invalid packet.");
      mArgc = 0;
   }
}

// From the last argument back to the first, so that a tag's %1..%9 take
// arguments that are already expanded.
void RemoteCommandEvent::expandTags(NetConnection* connection)
{
   ConnectionStringTable* table = connection->getStringTable();
   const char* following[MaxArgs];
   char expanded[ExpandBufferSize];
   for (U32 i = mArgc; i >= 1; --i)
   {
      U32 index = 0;
      if (!table || !parseTaggedIndex(mArgv[i].c_str(), ConnectionStringTable::EntryCount, &index))
         continue;
      U32 count = mArgc - i;
      for (U32 k = 0; k < count; ++k)
         following[k] = mArgv[i + 1 + k].c_str();
      U32 id = table->lookupRemoteString(index);
      NetStringTable::expandTaggedString(id, expanded, ExpandBufferSize, S32(count), following);
      NetStringTable::releaseString(id);
      mArgv[i] = expanded;
   }
}

// The receiver of a connection to a server is the client: "clientCmd" + name
// with arguments 2..argc. Otherwise "serverCmd" + name with the connection's
// id, then arguments 2..argc. The name is what follows the first blank of
// the expanded tag, cut so that the function name stays below 1024.
void RemoteCommandEvent::onReceived(NetConnection* connection)
{
   if (mArgc == 0)
      return;
   expandTags(connection);
   const std::string& command = mArgv[1];
   size_t blank = command.find(' ');
   std::string name = blank == std::string::npos ? std::string() : command.substr(blank + 1);
   bool toClient = connection->isConnectionToServer();
   name.insert(0, toClient ? "clientCmd" : "serverCmd");
   name.resize(std::min<size_t>(name.size(), ExpandBufferSize - 1));
   const char* argv[MaxArgs + 1];
   for (U32 i = 2; i <= mArgc; ++i)
      argv[i] = mArgv[i].c_str();
   std::string id = std::to_string(connection->getId());
   argv[toClient ? 1 : 0] = name.c_str();
   if (!toClient)
      argv[1] = id.c_str();
   if (toClient)
      Con::execute(S32(mArgc), argv + 1);
   else
      Con::execute(S32(mArgc) + 1, argv);
}
} // namespace

void NetConnection::prepareTaggedArgument(const char* argument)
{
   bool confirmed = false;
   if (U32 id = tagId(argument); id && isLiveTag(id) && mStringTable)
      mStringTable->getSendIndex(id, &confirmed);
}

void NetConnection::sendRemoteCommand(S32 argc, const char* const* argv,
                                      NetConnection* connection)
{
   if (argc < 1 || !isLiveTag(tagId(argv[0])))
   {
      Con::errorf("Remote Command Error - command must be a tag.");
      return;
   }
   while (argc > 1 && !argv[argc - 1][0])
      --argc;
   if (U32(argc) > MaxRemoteCommandArgs)
   {
      Con::errorf("Remote Command Error - more than %u arguments.", MaxRemoteCommandArgs);
      return;
   }
   if (!connection->getStringTable())
   {
      Con::errorf("Remote Command Error - the connection does not translate strings.");
      return;
   }
   for (S32 i = 0; i < argc; ++i)
      connection->prepareTaggedArgument(argv[i]);
   connection->queueEvent(new RemoteCommandEvent(argc, argv, connection));
}

NetConnection* NetConnection::getConnectionToServer()
{
   for (NetConnection* walk = smConnectionList; walk; walk = walk->getNext())
      if (walk->isConnectionToServer())
         return walk;
   return nullptr;
}

// --- script functions ---------------------------------------------------------------------

ConsoleFunction(commandToServer, void, 2, 21, "")
{
   if (NetConnection* connection = NetConnection::getConnectionToServer())
      NetConnection::sendRemoteCommand(argc - 1, argv + 1, connection);
}

ConsoleFunction(commandToClient, void, 3, 22, "")
{
   auto* connection = dynamic_cast<NetConnection*>(Sim::findObject(argv[1]));
   if (connection)
      NetConnection::sendRemoteCommand(argc - 2, argv + 2, connection);
}
