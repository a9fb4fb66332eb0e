// The chat protocol: one frame per message over the chat server's plain TCP
// connection, a five-byte header and a body whose layout the type fixes.
//
// Frame, integers big-endian, no padding, no length the reader could use:
//   offset 0  u16  declared size (getDeclaredSize; ignored when received)
//          2  u16  protocol version, 5
//          4  u8   message type (MessageType)
//          5  ...  body, packed and unpacked by the type's class
//
// Bodies ("C" client to server, "S" server to client):
//   1  LoginMessage            C    empty
//   2  StatusMessage           C S  u16 kind, the kind's payload (statusMessage.h)
//   3  ChannelMessage          C    u16 channel id, string text
//                              S    u16 channel id, string text, string sender
//   4  PrivateMessage          C S  string name (recipient sent, sender received),
//                                   string text
//   5  CommandMessage          C    u16 code, u16 n, n strings
//   6  AdminCommand            C    u16 code, u16 n, n u32
//   7  Announcement            C S  string text
//   8  SystemMessage           S    string text
//   9  LoginChallenge          S    block: the challenge
//   10 LoginChallengeResponse  C    string user name, block: 32-byte digest
// Strings and blocks: chatReader.h. A text is written up to its first zero
// byte; one over 65,535 bytes cannot be written and its message is refused
// (GameServer::ProtocolException) before anything is sent.
//
// The chat connection reads frames from its receive buffer (read) and writes
// them (send), all on the main thread.
#pragma once

#include "platform/types.h"
#include "stormgild/utility/exception.h"

#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs::GameServer
{
class BufferStream;
} // namespace Thaumarchs::GameServer

namespace Thaumarchs::Chat
{
class ChatReader;
using GameServer::BufferStream;

enum MessageType : U8
{
   LoginMessageType = 1,
   StatusMessageType = 2,
   ChannelMessageType = 3,
   PrivateMessageType = 4,
   CommandMessageType = 5,
   AdminCommandType = 6,
   AnnouncementType = 7,
   SystemMessageType = 8,
   LoginChallengeType = 9,
   LoginChallengeResponseType = 10,
};

// A frame of another protocol version; the rest of the frame stays unread.
class VersionMismatchException : public Exception
{
public:
   VersionMismatchException() : Exception("Incorrect protocol version.") {}
};

// A frame of a type the client does not receive; its body stays unread.
class UnknownMessageException : public Exception
{
public:
   UnknownMessageException() : Exception("Unknown message type received.") {}
};

class ChatMessage
{
public:
   static constexpr U16 ProtocolVersion = 5;
   static constexpr U32 HeaderBytes = 5;

   explicit ChatMessage(MessageType type) : mType(type) {}
   virtual ~ChatMessage() = default;

   // Writes the body; reads the body. A direction a class never travels in
   // writes or reads nothing.
   virtual void pack(BufferStream& body) const = 0;
   virtual void unpack(ChatReader& reader) = 0;
   // The header's first field.
   virtual U16 getDeclaredSize() const { return 6; }

   MessageType getType() const { return mType; }

   // Appends the whole frame of message, header and body, to frame.
   static void buildFrame(const ChatMessage& message, BufferStream& frame);
   // Decodes the frame at the reader's start: the new message, or
   // FrameIncomplete, VersionMismatchException, UnknownMessageException or
   // GameServer::ProtocolException.
   static std::unique_ptr<ChatMessage> read(ChatReader& reader);

private:
   MessageType mType;
};

// Bytes of a text as it is written: up to its first zero byte.
U32 writtenLength(const std::string& text);

class LoginMessage : public ChatMessage
{
public:
   LoginMessage() : ChatMessage(LoginMessageType) {}
   void pack(BufferStream&) const override {}
   void unpack(ChatReader&) override {}
};

class ChannelMessage : public ChatMessage
{
public:
   ChannelMessage() : ChatMessage(ChannelMessageType) {}
   ChannelMessage(S32 channelId, const std::string& text);
   void pack(BufferStream& body) const override;
   void unpack(ChatReader& reader) override;
   U16 getDeclaredSize() const override;

   S32 mChannelId = 0; // written as u16
   std::string mText;
   std::string mSenderName; // received only
};

class PrivateMessage : public ChatMessage
{
public:
   PrivateMessage() : ChatMessage(PrivateMessageType) {}
   PrivateMessage(const std::string& name, const std::string& text);
   void pack(BufferStream& body) const override;
   void unpack(ChatReader& reader) override;
   U16 getDeclaredSize() const override;

   std::string mName;
   std::string mText;
};

// Command codes the client sends.
enum CommandCode : U16
{
   LogoutCommand = 1,
   IgnoreCommand = 2,
   JoinChannelCommand = 4,
   AddFriendCommand = 5,
   RemoveFriendCommand = 6,
};

class CommandMessage : public ChatMessage
{
public:
   // The log-out command.
   CommandMessage() : ChatMessage(CommandMessageType) {}
   CommandMessage(U16 code, std::vector<std::string> arguments);
   void pack(BufferStream& body) const override;
   void unpack(ChatReader&) override {}
   U16 getDeclaredSize() const override;

   U16 mCode = LogoutCommand;
   std::vector<std::string> mArguments;
};

enum AdminCode : U16
{
   MuteCommand = 4,   // user id, duration in milliseconds
   UnmuteCommand = 5, // user id
};

class AdminCommand : public ChatMessage
{
public:
   AdminCommand(U16 code, std::vector<U32> arguments);
   void pack(BufferStream& body) const override;
   void unpack(ChatReader&) override {}
   U16 getDeclaredSize() const override;

   U16 mCode;
   std::vector<U32> mArguments;
};

class Announcement : public ChatMessage
{
public:
   Announcement() : ChatMessage(AnnouncementType) {}
   explicit Announcement(const std::string& text);
   void pack(BufferStream& body) const override;
   void unpack(ChatReader& reader) override;
   U16 getDeclaredSize() const override;

   std::string mText;

protected:
   explicit Announcement(MessageType type) : ChatMessage(type) {}
};

// Received only; read and sized as an announcement.
class SystemMessage : public Announcement
{
public:
   SystemMessage() : Announcement(SystemMessageType) {}
   void pack(BufferStream&) const override {}
};

class LoginChallenge : public ChatMessage
{
public:
   LoginChallenge() : ChatMessage(LoginChallengeType) {}
   void pack(BufferStream&) const override {}
   void unpack(ChatReader& reader) override;

   std::vector<U8> mChallenge;
};

class LoginChallengeResponse : public ChatMessage
{
public:
   LoginChallengeResponse(const std::string& userName, std::vector<U8> digest);
   void pack(BufferStream& body) const override;
   void unpack(ChatReader&) override {}

   std::string mUserName;
   std::vector<U8> mDigest;
};
} // namespace Thaumarchs::Chat
