/*
 * Writes and reads the bodies of the messages that carry a field, and defines the registration
 * objects of four empty message types.
 */
#include "stormgild/gameserver/wire/simpleMessages.h"

#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/wire/networkStream.h"

namespace Thaumarchs::GameServer
{
namespace
{
const MessageRegistration<LogoutMessage> gLogout;
const MessageRegistration<MatchDataRequestMessage> gMatchDataRequest;
const MessageRegistration<ConnectFailedMessage> gConnectFailed;
const MessageRegistration<ServerShutdownMessage> gServerShutdown;
} // namespace

template <MessageType T>
void ValueMessage<T>::pack(BufferStream& body) const
{
   body.writeU32(value);
}

template <MessageType T>
void ValueMessage<T>::unpack(NetworkStream& stream)
{
   value = stream.readU32();
}

// The template's member bodies are in this source file only, so each value message used elsewhere
// is instantiated here; an alias without such a line would not link.
template class ValueMessage<MessageType::PlayerInfoRequest>;
template class ValueMessage<MessageType::MissionDifficulty>;

void MatchRequestMessage::pack(BufferStream& body) const
{
   // The constructor's choice of type decides the body: type 4 adds nothing, type 5 four bytes.
   if (getType() == U32(MessageType::MatchRequestNamed))
      body.writeU32(targetUserId);
}

void MatchCancelMessage::unpack(NetworkStream& stream)
{
   reason = stream.readString();
}
} // namespace Thaumarchs::GameServer
