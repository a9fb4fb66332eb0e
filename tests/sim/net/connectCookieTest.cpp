// The connect cookie's MD5 compression against the published MD5 digests of
// one-block messages, the cookie's message words, and the class check value.
#include "sim/net/connectCookie.h"

#include "core/crc.h"
#include "sim/net/netConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A message of at most 55 bytes padded to one MD5 block as RFC 1321 does:
// 0x80, zeros, the bit length as a little-endian U64 in words 14 and 15.
void paddedBlock(const char* text, U32 block[16])
{
   U8 bytes[64] = {};
   U32 length = U32(std::strlen(text));
   std::memcpy(bytes, text, length);
   bytes[length] = 0x80;
   bytes[56] = U8(length * 8);
   for (U32 i = 0; i < 16; ++i)
      block[i] = U32(bytes[4 * i]) | U32(bytes[4 * i + 1]) << 8 | U32(bytes[4 * i + 2]) << 16 |
                 U32(bytes[4 * i + 3]) << 24;
}

// The digest's bytes in the usual text form (the state words little-endian).
std::string hexDigest(const U32 state[4])
{
   std::string text;
   char pair[3];
   for (U32 i = 0; i < 16; ++i)
   {
      std::snprintf(pair, sizeof(pair), "%02x", (state[i / 4] >> (8 * (i % 4))) & 0xFF);
      text += pair;
   }
   return text;
}

TEST(ConnectCookie, CompressionGivesTheDigestsOfOneBlockMessages)
{
   const struct
   {
      const char* text;
      const char* digest;
   } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
   };
   for (const auto& c : cases)
   {
      U32 block[16], state[4];
      paddedBlock(c.text, block);
      ConnectCookie::md5Compress(block, state);
      EXPECT_EQ(c.digest, hexDigest(state)) << "message \"" << c.text << "\"";
   }
}

TEST(ConnectCookie, CookieIsTheCompressionOfItsSixteenWords)
{
   NetAddress address;
   address.type = NetAddress::IPAddress;
   const U8 ip[4] = {127, 0, 0, 1};
   std::memcpy(address.netNum, ip, 4);
   address.port = 28000;
   U32 secret[ConnectCookie::SecretWords];
   for (U32 i = 0; i < ConnectCookie::SecretWords; ++i)
      secret[i] = 0x01010101u * (i + 1);

   U32 block[16] = {0, 0x7F000001u, 28000, 0xCAFEBABEu};
   std::memcpy(block + 4, secret, sizeof(secret));
   U32 expected[4], cookie[4];
   ConnectCookie::md5Compress(block, expected);
   ConnectCookie::compute(address, 0xCAFEBABEu, secret, cookie);
   EXPECT_EQ(0, std::memcmp(expected, cookie, sizeof(cookie)));

   address.port = 28001;
   ConnectCookie::compute(address, 0xCAFEBABEu, secret, cookie);
   EXPECT_NE(0, std::memcmp(expected, cookie, sizeof(cookie)));
}

// The check value follows its definition: the class names of each network
// type of the group in id order (ids go by name), each closed by a 0 byte,
// and a 0 byte after each type.
U32 expectedCheckValue(U32 group)
{
   U32 crc = InitialCRCValue;
   for (S32 type = 0; type < NetClassTypesCount; ++type)
   {
      std::vector<std::string> names;
      for (AbstractClassRep* rep = AbstractClassRep::getClassList(); rep; rep = rep->nextClass)
         if (rep->mClassType == type && (rep->mClassGroupMask & (1 << group)))
            names.push_back(rep->getClassName());
      std::sort(names.begin(), names.end());
      for (const std::string& name : names)
         crc = calculateCRC(name.c_str(), U32(name.size()) + 1, crc);
      crc = calculateCRC("", 1, crc);
   }
   return crc;
}

TEST(ClassCheckValue, CoversTheGroupsClassNamesInIdOrder)
{
   for (U32 group = 0; group < NetClassGroupsCount; ++group)
      EXPECT_EQ(expectedCheckValue(group), NetConnection::getClassCheckValue(group)) << group;
   // The game group has classes (this executable's test connections at least).
   EXPECT_NE(calculateCRC("\0\0\0", 3), NetConnection::getClassCheckValue(NetClassGroupGame));
}
} // namespace
