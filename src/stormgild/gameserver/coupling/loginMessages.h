// The messages that open and accompany a stay on the game server: the login
// with its machine description and two optional requests, its response,
// leaving the login queue, the hero customisation, the web single sign-on and
// the server's report of a failed request. Bodies in the field encodings of
// bufferStream.h:
//
//   1  LoginMessage (client)
//        u16 0, u16 0, u16 client build 8661, string user name,
//        string password, u32 local IPv4 address (first octet first),
//        u16 client port, u32 program checksum, bool terms accepted,
//        SystemInfo record (systemInfo.h),
//        bool patria request present [+ CreatePatriaRequest],
//        bool customisation request present [+ CustomizeMessage body,
//        client form]
//        CreatePatriaRequest: u32 race code, bool join previous convergence
//   2  LoginResponseMessage (server)
//        u32 result, string text, bool customisation flag,
//        u32 required quest, u8 present [+ u8 patria-creation code],
//        u8 present [+ u8 customisation code], string second text,
//        u32 queue position, u32 waiting value
//        (a code follows only a presence byte of exactly 1)
//  43  LeaveQueueMessage (client): string user name, string password
//  35  CustomizeMessage
//        client: u8 1, UnitCustomizeData (four numbers), bool name present
//                [+ string hero name]
//        server: u8 flag; only for 1 a UnitCustomizeData with image names
//  38  SingleSignOnMessage (both): bool request flag, string text
//  26  RequestErrorMessage (server): u16 request kind, u16 error code,
//        string text
//
// Messages that carry the password zero it when they are destroyed.
#pragma once

#include "stormgild/gameserver/wire/messageCatalogue.h"
#include "stormgild/gameserver/wire/networkMessage.h"
#include "stormgild/gameserver/wire/socket.h"
#include "stormgild/gameserver/coupling/systemInfo.h"
#include "stormgild/utility/unitCustomizeData.h"

#include <memory>
#include <string>

namespace Thaumarchs::GameServer
{
class CustomizeMessage;

class CreatePatriaRequest
{
public:
   CreatePatriaRequest(U32 race = 0, bool joinPrevious = false)
      : raceCode(race), joinPreviousConvergence(joinPrevious)
   {
   }
   virtual ~CreatePatriaRequest() = default;
   virtual void pack(BufferStream& stream) const;

   U32 raceCode;
   bool joinPreviousConvergence;
};

class LoginMessage : public NetworkMessage
{
public:
   static constexpr U32 Type = U32(MessageType::Login);
   static constexpr U16 ClientBuild = 8661;

   LoginMessage() : NetworkMessage(Type) {}
   ~LoginMessage() override;
   void pack(BufferStream& body) const override;
   // The client never receives a login; nothing is read.
   void unpack(NetworkStream&) override {}

   std::string userName;
   std::string password;
   SocketAddress localAddress;
   U16 clientPort = 0;
   U32 programChecksum = 0;
   bool termsAccepted = false;
   SystemInfo systemInfo;
   std::shared_ptr<CreatePatriaRequest> patriaRequest;
   std::shared_ptr<CustomizeMessage> customizeRequest;
   U16 clientBuild = ClientBuild;
};

class LoginResponseMessage : public NetworkMessage
{
public:
   static constexpr U32 Type = U32(MessageType::LoginResponse);
   static constexpr U32 SizeFigure = 532;

   LoginResponseMessage() : NetworkMessage(Type) {}
   // The client never sends a response; nothing is written.
   void pack(BufferStream&) const override {}
   void unpack(NetworkStream& stream) override;
   U32 getSizeFigure() const override { return SizeFigure; }
   virtual bool getCustomizationFlag() const { return customizationFlag; }

   U32 result = 0;
   std::string text;
   bool customizationFlag = false;
   U32 requiredQuest = 0;
   U8 patriaCreationCode = 0;
   U8 customizationCode = 0;
   std::string secondText;
   U32 queuePosition = 0;
   U32 waitingValue = 0;
};

class LeaveQueueMessage : public NetworkMessage
{
public:
   static constexpr U32 Type = U32(MessageType::LeaveQueue);

   LeaveQueueMessage(const std::string& user = "", const std::string& pass = "")
      : NetworkMessage(Type), userName(user), password(pass)
   {
   }
   ~LeaveQueueMessage() override;
   void pack(BufferStream& body) const override;
   void unpack(NetworkStream&) override {}

   std::string userName;
   std::string password;
};

class CustomizeMessage : public NetworkMessage
{
public:
   static constexpr U32 Type = U32(MessageType::Customize);

   CustomizeMessage() : NetworkMessage(Type) {}
   CustomizeMessage(const UnitCustomizeData& data, const std::string& name)
      : NetworkMessage(Type), customization(data), heroName(name)
   {
   }
   // The client form.
   void pack(BufferStream& body) const override;
   // The server form.
   void unpack(NetworkStream& stream) override;

   UnitCustomizeData customization;
   std::string heroName;
};

class SingleSignOnMessage : public NetworkMessage
{
public:
   static constexpr U32 Type = U32(MessageType::SingleSignOn);

   SingleSignOnMessage(bool request = false, const std::string& body = "")
      : NetworkMessage(Type), requestFlag(request), text(body)
   {
   }
   void pack(BufferStream& body) const override;
   void unpack(NetworkStream& stream) override;
   // Sends this message through the connection controller.
   virtual void send() const;

   bool requestFlag;
   std::string text;
};

class RequestErrorMessage : public NetworkMessage
{
public:
   static constexpr U32 Type = U32(MessageType::RequestError);

   RequestErrorMessage() : NetworkMessage(Type) {}
   void pack(BufferStream&) const override {}
   void unpack(NetworkStream& stream) override;

   U16 requestKind = 0;
   U16 errorCode = 0;
   std::string text;
};

// The web page of a single sign-on: opens the message's text in the default
// browser when it is an http or https address without blanks or control
// characters; anything else is refused with an error (the address itself is
// not logged: it may carry a token). The request flag is not used.
void openSingleSignOn(const NetworkMessage& message);

// Where openSingleSignOn hands an accepted address (SDL_OpenURL by default;
// null restores it). Tests install their own.
using UrlOpener = void (*)(const std::string& url);
void setUrlOpener(UrlOpener opener);
// Hands url to the installed opener (the web browser by default).
void openWebPage(const std::string& url);
// Whether an address may be given to the browser: "http://" or "https://"
// (any case) followed by a host, and no blank or control character.
bool isWebAddress(const std::string& url);
} // namespace Thaumarchs::GameServer
