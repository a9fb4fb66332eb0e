/*
 * Writes and reads the bodies of the registration exchange. The fields carry no names or tags on
 * the wire, so the order of the calls is the format: moving one line shifts everything after it
 * for the other side. The response packs and unpacks its three words in the same order.
 */
#include "stormgild/gameserver/coupling/accountRegistration.h"

#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/utility/secureWipe.h"

namespace Thaumarchs::GameServer
{
namespace
{
const MessageRegistration<AccountRegistrationResponse> gAccountRegistrationResponse;
} // namespace

AccountRegistrationRequest::~AccountRegistrationRequest()
{
   wipeString(password);
   wipeString(repeatedPassword);
}

void AccountRegistrationRequest::pack(BufferStream& body) const
{
   body.writeString(userName);
   body.writeString(unused);
   body.writeString(email);
   body.writeBool(noEmail);
   body.writeString(firstName);
   body.writeString(lastName);
   // The casts keep the bit pattern, so a signed -1 would travel as 0xFFFFFFFF.
   body.writeU32(U32(birthYear));
   body.writeU32(U32(birthMonth));
   body.writeU32(U32(birthDay));
   body.writeString(country);
   body.writeBool(constantFlag);
   body.writeString(password);
   body.writeString(repeatedPassword);
   body.writeString(gender);
   // Pointers spare copying the strings; the list's order is the wire order.
   for (const std::string* text :
        {&phone, &mobilePhone, &city, &state, &postalCode, &address1, &address2})
      body.writeString(*text);
   body.writeU32(U32(constantNumber));
   body.writeU32(U32(clientBuild));
}

void AccountRegistrationResponse::pack(BufferStream& body) const
{
   body.writeU32(errorsA);
   body.writeU32(errorsB);
   body.writeU32(errorsC);
}

void AccountRegistrationResponse::unpack(NetworkStream& stream)
{
   errorsA = stream.readU32();
   errorsB = stream.readU32();
   errorsC = stream.readU32();
}
} // namespace Thaumarchs::GameServer
