// The account registration exchange: the form's request and the server's
// verdict. Bodies in the field encodings of bufferStream.h:
//
//  39  AccountRegistrationRequest (client)
//        string user name, string (always empty), string e-mail,
//        bool no e-mail wanted, string first name, string last name,
//        s32 birth year, s32 birth month, s32 birth day, string country,
//        bool (always true), string password, string repeated password,
//        string gender ("F" or "M"), string phone, string mobile phone,
//        string city, string state, string postal code, string address 1,
//        string address 2, s32 3, s32 client build
//  40  AccountRegistrationResponse (server)
//        u32 error bits A, u32 error bits B, u32 error bits C
//
// The request zeroes its two password copies when it is destroyed.
#pragma once

#include "stormgild/gameserver/wire/messageCatalogue.h"
#include "stormgild/gameserver/wire/networkMessage.h"

#include <string>

namespace Thaumarchs::GameServer
{
class AccountRegistrationRequest : public NetworkMessage
{
public:
   static constexpr U32 Type = U32(MessageType::AccountRegistration);
   static constexpr S32 ClientBuild = 8661;

   AccountRegistrationRequest() : NetworkMessage(Type) {}
   ~AccountRegistrationRequest() override;
   AccountRegistrationRequest(const AccountRegistrationRequest&) = delete;
   AccountRegistrationRequest& operator=(const AccountRegistrationRequest&) = delete;

   void pack(BufferStream& body) const override;
   // The server never sends one; nothing is read.
   void unpack(NetworkStream&) override {}

   std::string userName;
   std::string unused;
   std::string email;
   bool noEmail = false;
   std::string firstName;
   std::string lastName;
   S32 birthYear = 0;
   S32 birthMonth = 0;
   S32 birthDay = 0;
   std::string country;
   bool constantFlag = true;
   std::string password;
   std::string repeatedPassword;
   std::string gender;
   std::string phone;
   std::string mobilePhone;
   std::string city;
   std::string state;
   std::string postalCode;
   std::string address1;
   std::string address2;
   S32 constantNumber = 3;
   S32 clientBuild = ClientBuild;
};

class AccountRegistrationResponse : public NetworkMessage
{
public:
   static constexpr U32 Type = U32(MessageType::AccountRegistrationResponse);

   AccountRegistrationResponse() : NetworkMessage(Type) {}
   void pack(BufferStream& body) const override;
   void unpack(NetworkStream& stream) override;

   U32 errorsA = 0;
   U32 errorsB = 0;
   U32 errorsC = 0;
};
} // namespace Thaumarchs::GameServer
