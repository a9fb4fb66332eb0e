/*
 * Turns chat messages into frames and received frames back into message objects. buildFrame writes
 * the header and lets the message's pack add the body; read checks the header, has makeReceived
 * create the object for the type byte and lets its unpack take the fields. No length marks the end
 * of a body, so pack and unpack must handle fields in exactly the order the other side expects.
 * Failures leave as exceptions, and no half-read message is returned.
 */
#include "stormgild/chat/messages/chatMessage.h"

#include "stormgild/chat/messages/chatReader.h"
#include "stormgild/chat/messages/statusMessage.h"
#include "stormgild/gameserver/wire/bufferStream.h"

#include <cstring>

namespace Thaumarchs::Chat
{
U32 writtenLength(const std::string& text)
{
   // Counts what c_str passes to writeString: a text holding "ab", a zero byte and "cd" counts as
   // 2.
   return U32(std::strlen(text.c_str()));
}

// --- framing -------------------------------------------------------------------

void ChatMessage::buildFrame(const ChatMessage& message, BufferStream& frame)
{
   frame.writeU16(message.getDeclaredSize());
   frame.writeU16(ProtocolVersion);
   frame.writeU8(message.getType());
   message.pack(frame);
}


namespace
{
std::unique_ptr<ChatMessage> makeReceived(U8 type)
{
   switch (type)
   {
   case StatusMessageType:
      return std::make_unique<StatusMessage>();
   case ChannelMessageType:
      return std::make_unique<ChannelMessage>();
   case PrivateMessageType:
      return std::make_unique<PrivateMessage>();
   case AnnouncementType:
      return std::make_unique<Announcement>();
   case SystemMessageType:
      return std::make_unique<SystemMessage>();
   case LoginChallengeType:
      return std::make_unique<LoginChallenge>();
   default:
      // Types that only the client sends, such as a log-in or a command, end up here as well.
      throw UnknownMessageException();
   }
}
} // namespace

std::unique_ptr<ChatMessage> ChatMessage::read(ChatReader& reader)
{
   // The two bytes must still be consumed, or the version would be read from the wrong place.
   reader.readU16(); // the declared size tells the reader nothing
   if (reader.readU16() != ProtocolVersion)
      throw VersionMismatchException();
   std::unique_ptr<ChatMessage> message = makeReceived(reader.readU8());
   // If the body is cut short, the exception destroys the new message on its way out.
   message->unpack(reader);
   return message;
}

// --- messages --------------------------------------------------------------------

ChannelMessage::ChannelMessage(S32 channelId, const std::string& text)
    : ChatMessage(ChannelMessageType), mChannelId(channelId), mText(text)
{
}

void ChannelMessage::pack(BufferStream& body) const
{
   body.writeU16(U16(mChannelId));
   body.writeString(mText.c_str());
}

void ChannelMessage::unpack(ChatReader& reader)
{
   mChannelId = reader.readU16();
   mText = reader.readString();
   // The sender follows the text only in received messages; pack writes no such field.
   mSenderName = reader.readString();
}

U16 ChannelMessage::getDeclaredSize() const
{
   // For "hello" this declares 12 + 5 = 17.
   return U16(12 + writtenLength(mText));
}

PrivateMessage::PrivateMessage(const std::string& name, const std::string& text)
    : ChatMessage(PrivateMessageType), mName(name), mText(text)
{
}

void PrivateMessage::pack(BufferStream& body) const
{
   body.writeString(mName.c_str());
   body.writeString(mText.c_str());
}

void PrivateMessage::unpack(ChatReader& reader)
{
   mName = reader.readString();
   mText = reader.readString();
}

U16 PrivateMessage::getDeclaredSize() const
{
   return U16(10 + writtenLength(mName) + writtenLength(mText));
}

CommandMessage::CommandMessage(U16 code, std::vector<std::string> arguments)
    : ChatMessage(CommandMessageType), mCode(code), mArguments(std::move(arguments))
{
}

void CommandMessage::pack(BufferStream& body) const
{
   body.writeU16(mCode);
   // The count goes ahead of the strings because nothing else tells the receiver where the list
   // ends.
   body.writeU16(U16(mArguments.size()));
   for (const std::string& argument : mArguments)
      body.writeString(argument.c_str());
}

U16 CommandMessage::getDeclaredSize() const
{
   U32 size = 10;
   // Each argument adds two to its written length: the single argument "Bob" gives 10 + 2 + 3 =
   // 15.
   for (const std::string& argument : mArguments)
      size += 2 + writtenLength(argument);
   return U16(size);
}

AdminCommand::AdminCommand(U16 code, std::vector<U32> arguments)
    : ChatMessage(AdminCommandType), mCode(code), mArguments(std::move(arguments))
{
}

void AdminCommand::pack(BufferStream& body) const
{
   body.writeU16(mCode);
   body.writeU16(U16(mArguments.size()));
   for (U32 argument : mArguments)
      body.writeU32(argument);
}

U16 AdminCommand::getDeclaredSize() const
{
   // Every argument is written as four bytes, so two of them give 10 + 8 = 18.
   return U16(10 + 4 * mArguments.size());
}

Announcement::Announcement(const std::string& text) : ChatMessage(AnnouncementType), mText(text) {}

void Announcement::pack(BufferStream& body) const
{
   body.writeString(mText.c_str());
}

void Announcement::unpack(ChatReader& reader)
{
   mText = reader.readString();
}

U16 Announcement::getDeclaredSize() const
{
   return U16(8 + writtenLength(mText));
}

void LoginChallenge::unpack(ChatReader& reader)
{
   // The limit makes readBlock refuse an oversized length before it allocates memory for it.
   mChallenge = reader.readBlock(ChatReader::MaxChallengeBytes);
}

LoginChallengeResponse::LoginChallengeResponse(const std::string& userName, std::vector<U8> digest)
    : ChatMessage(LoginChallengeResponseType), mUserName(userName), mDigest(std::move(digest))
{
}

void LoginChallengeResponse::pack(BufferStream& body) const
{
   body.writeString(mUserName.c_str());
   // The length is 32 bits wide, the form readBlock expects, unlike the 16-bit length of a string.
   body.writeU32(U32(mDigest.size()));
   body.writeBytes(mDigest.data(), U32(mDigest.size()));
}
} // namespace Thaumarchs::Chat
