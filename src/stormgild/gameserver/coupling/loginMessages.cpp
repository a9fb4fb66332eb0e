/*
 * Turns the login-phase messages into bytes and back, and opens the web page a single sign-on
 * names. Fields carry no names on the wire, so the order of the writes and reads is the format:
 * moving or dropping one shifts everything after it. A sign-on passes from openSingleSignOn
 * through isWebAddress to openWebPage, which calls the installed opener.
 */
#include "stormgild/gameserver/coupling/loginMessages.h"

#include "console/console.h"
#include "stormgild/gameserver/wire/bufferStream.h"
#include "stormgild/gameserver/wire/networkStream.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/utility/secureWipe.h"

#include <SDL.h>

#include <cctype>

namespace Thaumarchs::GameServer
{
namespace
{
const MessageRegistration<LoginResponseMessage> gLoginResponse;
const MessageRegistration<CustomizeMessage> gCustomize;
const MessageRegistration<SingleSignOnMessage> gSingleSignOn;

// An optional byte: present only behind a presence byte of exactly 1.
U8 readOptionalByte(NetworkStream& stream)
{
   // Bytes 1, 7 yield 7 and use up two bytes; a first byte of 0 or 2 yields 0 and uses up one. A
   // code of 0 after a 1 therefore looks the same as no code.
   return stream.readU8() == 1 ? stream.readU8() : 0;
}

void openWithSdl(const std::string& url)
{
   if (SDL_OpenURL(url.c_str()) != 0)
      Con::errorf("Single sign-on: the web browser could not be started: %s", SDL_GetError());
}

UrlOpener gUrlOpener = openWithSdl;
} // namespace

void CreatePatriaRequest::pack(BufferStream& stream) const
{
   stream.writeU32(raceCode);
   stream.writeBool(joinPreviousConvergence);
}

LoginMessage::~LoginMessage()
{
   // The destructor body runs before the members are destroyed, so the characters are still there
   // to overwrite.
   wipeString(password);
}

void LoginMessage::pack(BufferStream& body) const
{
   body.writeU16(0);
   body.writeU16(0);
   body.writeU16(clientBuild);
   body.writeString(userName);
   body.writeString(password);
   body.writeBytes(localAddress.octets.data(), 4);
   body.writeU16(clientPort);
   body.writeU32(programChecksum);
   body.writeBool(termsAccepted);
   systemInfo.pack(body);
   // Written even when there is no request, so that the reader knows whether a record follows or
   // the next flag does.
   body.writeBool(patriaRequest != nullptr);
   if (patriaRequest)
      patriaRequest->pack(body);
   body.writeBool(customizeRequest != nullptr);
   if (customizeRequest)
      customizeRequest->pack(body);
}

void LoginResponseMessage::unpack(NetworkStream& stream)
{
   result = stream.readU32();
   text = stream.readString();
   customizationFlag = stream.readBool();
   requiredQuest = stream.readU32();
   patriaCreationCode = readOptionalByte(stream);
   customizationCode = readOptionalByte(stream);
   secondText = stream.readString();
   queuePosition = stream.readU32();
   waitingValue = stream.readU32();
}

LeaveQueueMessage::~LeaveQueueMessage()
{
   wipeString(password);
}

void LeaveQueueMessage::pack(BufferStream& body) const
{
   body.writeString(userName);
   body.writeString(password);
}

void CustomizeMessage::pack(BufferStream& body) const
{
   body.writeU8(1);
   customization.pack(body);
   body.writeBool(!heroName.empty());
   if (!heroName.empty())
      body.writeString(heroName);
}

void CustomizeMessage::unpack(NetworkStream& stream)
{
   // With any other flag nothing more is read and customization keeps the values it had.
   if (stream.readU8() == 1)
      customization.unpack(stream);
}

void SingleSignOnMessage::pack(BufferStream& body) const
{
   body.writeBool(requestFlag);
   body.writeString(text);
}

void SingleSignOnMessage::unpack(NetworkStream& stream)
{
   requestFlag = stream.readBool();
   text = stream.readString();
}

void SingleSignOnMessage::send() const
{
   ServerCoupling::getInstance()->sendMessage(*this);
}

void RequestErrorMessage::unpack(NetworkStream& stream)
{
   requestKind = stream.readU16();
   errorCode = stream.readU16();
   text = stream.readString();
}

// --- single sign-on ---------------------------------------------------------------------

bool isWebAddress(const std::string& url)
{
   std::string scheme;
   // Without "://" find returns npos and the whole text becomes the scheme; a bare "http" then
   // passes the scheme test but fails the length test, 4 against 7.
   for (char c : url.substr(0, url.find("://")))
      scheme += char(std::tolower(static_cast<unsigned char>(c)));
   size_t hostStart = scheme.size() + 3;
   if ((scheme != "http" && scheme != "https") || url.size() <= hostStart ||
       url.compare(scheme.size(), 3, "://") != 0)
      return false;
   // As unsigned values, bytes from 0x80 up stay above the limit; where char is signed they would
   // be negative and count as control characters.
   for (unsigned char c : url)
      if (c <= 0x20 || c == 0x7F)
         return false;
   return true;
}

void setUrlOpener(UrlOpener opener)
{
   gUrlOpener = opener ? opener : openWithSdl;
}

void openWebPage(const std::string& url)
{
   gUrlOpener(url);
}

void openSingleSignOn(const NetworkMessage& message)
{
   auto* signOn = dynamic_cast<const SingleSignOnMessage*>(&message);
   if (!signOn)
      return;
   if (!isWebAddress(signOn->text))
   {
      Con::errorf("Single sign-on: the server's page is not an http or https address; it is "
                  "not opened.");
      return;
   }
   openWebPage(signOn->text);
}
} // namespace Thaumarchs::GameServer
