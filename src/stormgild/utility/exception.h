// The game's exceptions. Game code throws these and catches them at its
// boundaries (a controller operation, a loader, a script function), where the
// text is logged or shown; the engine never sees them.
#pragma once

#include <stdexcept>
#include <string>

namespace Thaumarchs
{
// Base of every exception the game throws; what() is a short English text.
class Exception : public std::runtime_error
{
public:
   explicit Exception(const std::string& text) : std::runtime_error(text) {}
};

namespace GameServer
{
// The socket layer failed: no connection, a closed or reset peer, a failed
// handshake or certificate check.
class SocketException : public Exception
{
public:
   using Exception::Exception;
};

// The peer broke the frame or field format: an oversize or truncated body, a
// count or length beyond the frame, a bad blob.
class ProtocolException : public Exception
{
public:
   using Exception::Exception;
};

// One message's body broke its own layout (a kind it cannot read, a record
// that does not fit). The frame around it was read whole, so the connection
// is still in step: the receiver drops this message and reads on.
class MessageFormatException : public ProtocolException
{
public:
   using ProtocolException::ProtocolException;
};
} // namespace GameServer
} // namespace Thaumarchs
