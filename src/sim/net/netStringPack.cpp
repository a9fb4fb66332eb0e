// Packing of remote-command texts and string handles on a connection, and the
// script functions of tagged strings.
#include "sim/net/netStringPack.h"
#include "console/console.h"
#include "console/consoleObject.h"
#include "core/bitStream.h"
#include "sim/net/netConnection.h"
#include "sim/net/netStringTable.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
enum PackCode : S32
{
   PackEmpty = 0,
   PackPlain = 1,
   PackTag = 2,
   PackInteger = 3,
};
// Two bits hold exactly the four codes above. The codes and these widths are the wire format, so
// both ends must agree on them.
constexpr S32 PackCodeBits = 2;
constexpr S32 ByteMagnitudeBits = 7;
constexpr S32 ShortMagnitudeBits = 15;
constexpr S32 IntMagnitudeBits = 31;

// The integer of text when printing it with "%d" gives the text back and its
// magnitude fits 31 bits (so "-2147483648" stays plain text).
bool exactInteger(const char* text, S32* value)
{
   if (*text != '-' && (*text < '0' || *text > '9'))
      return false;
   // strtoll sets errno on overflow but does not clear it, so a stale value would reject a good
   // number.
   errno = 0;
   long long parsed = std::strtoll(text, nullptr, 10);
   if (errno || parsed <= -(1ll << IntMagnitudeBits) || parsed >= (1ll << IntMagnitudeBits))
      return false;
   char printed[16];
   // Printing back rejects what the parse let through: "007" prints as "7", "-0" as "0" and "12ab"
   // as "12", so these travel as plain text.
   std::snprintf(printed, sizeof(printed), "%d", S32(parsed));
   *value = S32(parsed);
   return std::strcmp(printed, text) == 0;
}

// Writes sign, size flags, magnitude: 5 takes 1 + 1 + 7 = 9 bits, 300 takes 1 + 2 + 15 = 18. The
// smallest S32 must not come here, as its negation overflows; exactInteger keeps it out.
void writeInteger(BitStream* stream, S32 value)
{
   stream->writeFlag(value < 0);
   U32 magnitude = value < 0 ? U32(-value) : U32(value);
   if (stream->writeFlag(magnitude < (1u << ByteMagnitudeBits)))
      stream->writeInt(S32(magnitude), ByteMagnitudeBits);
   else if (stream->writeFlag(magnitude < (1u << ShortMagnitudeBits)))
      stream->writeInt(S32(magnitude), ShortMagnitudeBits);
   else
      stream->writeInt(S32(magnitude), IntMagnitudeBits);
}

S32 readInteger(BitStream* stream)
{
   bool negative = stream->readFlag();
   // The second flag is read only when the first is false, matching how writeInteger writes them.
   S32 bits = stream->readFlag()   ? ByteMagnitudeBits
              : stream->readFlag() ? ShortMagnitudeBits
                                   : IntMagnitudeBits;
   S32 magnitude = stream->readInt(bits);
   return negative ? -magnitude : magnitude;
}
} // namespace

bool parseTaggedIndex(const char* text, U32 limit, U32* value)
{
   if (*text != 1 || !text[1])
      return false;
   U64 number = 0;
   for (const char* digit = text + 1; *digit; ++digit)
   {
      if (*digit < '0' || *digit > '9')
         return false;
      number = number * 10 + U64(*digit - '0');
      // Checked after each digit, so number is below a 32-bit limit before the next multiplication
      // and cannot wrap.
      if (number >= limit)
         return false;
   }
   *value = U32(number);
   return true;
}

// A tag number of 32 or more fails parseTaggedIndex, and since 0x01 is no digit it also fails
// exactInteger, so it goes out as plain text.
void NetConnection::packString(BitStream* stream, const char* text)
{
   U32 index = 0;
   S32 value = 0;
   if (!*text)
      stream->writeInt(PackEmpty, PackCodeBits);
   else if (parseTaggedIndex(text, ConnectionStringTable::EntryCount, &index))
   {
      stream->writeInt(PackTag, PackCodeBits);
      stream->writeInt(S32(index), ConnectionStringTable::EntryBitSize);
   }
   else if (exactInteger(text, &value))
   {
      stream->writeInt(PackInteger, PackCodeBits);
      writeInteger(stream, value);
   }
   else
   {
      stream->writeInt(PackPlain, PackCodeBits);
      stream->writeString(text);
   }
}

void NetConnection::unpackString(BitStream* stream, char buffer[256])
{
   buffer[0] = 0;
   switch (stream->readInt(PackCodeBits))
   {
   case PackPlain:
      stream->readString(buffer);
      break;
   case PackTag:
      std::snprintf(buffer, 256, "\x01%d", stream->readInt(ConnectionStringTable::EntryBitSize));
      break;
   case PackInteger:
      std::snprintf(buffer, 256, "%d", readInteger(stream));
      break;
   default:
      break;
   }
   // A short stream can leave partial text or an index made of missing bits; the caller gets empty
   // text instead.
   if (stream->hasError())
      buffer[0] = 0;
}

void NetConnection::packNetStringHandle(BitStream* stream, U32 id)
{
   if (!stream->writeFlag(id != 0))
      return;
   bool confirmed = false;
   // Until the peer is known to have the mapping, confirmed is false and the text itself is sent,
   // as it is without a table.
   U32 index = mStringTable ? mStringTable->getSendIndex(id, &confirmed) : 0;
   if (stream->writeFlag(confirmed))
      stream->writeInt(S32(index), ConnectionStringTable::EntryBitSize);
   else
   {
      const char* text = NetStringTable::lookupString(id);
      stream->writeString(text ? text : "");
   }
}

U32 NetConnection::unpackNetStringHandle(BitStream* stream)
{
   if (!stream->readFlag())
      return 0;
   if (stream->readFlag())
   {
      U32 index = U32(stream->readInt(ConnectionStringTable::EntryBitSize));
      if (!mStringTable)
      {
         setPacketError("Invalid packet.");
         return 0;
      }
      // The error test comes first so that a cut-off index takes no handle reference.
      return stream->hasError() ? 0 : mStringTable->lookupRemoteString(index);
   }
   char text[256];
   stream->readString(text);
   return stream->hasError() ? 0 : NetStringTable::addString(text);
}

// --- script functions ------------------------------------------------------------------------

std::string buildTaggedString(const char* tag, S32 argc, const char* const* argv)
{
   const char* text = getTaggedString(tag);
   std::string out;
   for (; *text; ++text)
   {
      // Only '%' followed by 1 to 9 is a placeholder; any other '%', even at the end, is copied as
      // it stands.
      if (*text != '%' || text[1] < '1' || text[1] > '9')
      {
         if (out.size() == MaxBuiltTaggedString)
            break;
         out += *text;
         continue;
      }
      // "%3" gives index 2. text now rests on the digit, which the loop's increment passes.
      S32 index = *++text - '1';
      if (index >= argc || out.size() + std::strlen(argv[index]) > MaxBuiltTaggedString)
         break;
      out += argv[index];
   }
   return out;
}

namespace
{
const char* returnText(const std::string& text)
{
   // The std::string is gone once the script function returns, so the text is copied with its
   // terminator.
   char* buffer = Con::getReturnBuffer(U32(text.size() + 1));
   std::memcpy(buffer, text.c_str(), text.size() + 1);
   return buffer;
}
} // namespace

ConsoleFunction(addTaggedString, const char*, 2, 2, "")
{
   return returnText(addTaggedString(argv[1]));
}

ConsoleFunction(removeTaggedString, void, 2, 2, "")
{
   removeTaggedString(argv[1]);
}

ConsoleFunction(getTaggedString, const char*, 2, 2, "")
{
   // Needs no copy: a text stays allocated until the table is destroyed, even after its entry is
   // freed.
   return getTaggedString(argv[1]);
}

ConsoleFunction(buildTaggedString, const char*, 2, 11, "")
{
   // argv[1] is the tag, so %1 is argv[2]; the limit of 11 leaves room for nine arguments.
   return returnText(buildTaggedString(argv[1], argc - 2, argv + 2));
}
