/*
 * Computes digests through OpenSSL and turns digest bytes into hexadecimal text. The string and
 * buffer helpers all end in digestBuffer, so a failed calculation reaches their callers as an
 * empty vector too.
 */
#include "stormgild/gameserver/wire/digest.h"

#include "stormgild/gameserver/wire/openSsl.h"

namespace Thaumarchs::GameServer
{
std::vector<U8> digestBuffer(const U8* bytes, size_t count, const char* digestName)
{
   const OpenSsl* ssl = openSsl();
   const EVP_MD* digest = ssl ? ssl->EVP_get_digestbyname(digestName) : nullptr;
   // Sized for the largest digest; EVP_Digest reports the length it really wrote, 32 for SHA-256
   // or 20 for SHA-1, and the resize below trims to that.
   std::vector<U8> result(EVP_MAX_MD_SIZE);
   unsigned int size = 0;
   if (!digest || ssl->EVP_Digest(bytes, count, result.data(), &size, digest, nullptr) != 1)
      return {};
   result.resize(size);
   return result;
}

std::vector<U8> digestString(const std::string& text, const char* digestName)
{
   return digestBuffer(reinterpret_cast<const U8*>(text.data()), text.size(), digestName);
}

std::vector<U8> sha256OfString(const std::string& text)
{
   return digestString(text, "SHA256");
}

std::vector<U8> sha1OfBuffer(const U8* bytes, size_t count)
{
   return digestBuffer(bytes, count, "SHA1");
}

std::string toHexUpper(const std::vector<U8>& bytes)
{
   static const char digits[] = "0123456789ABCDEF";
   std::string text;
   for (U8 byte : bytes)
   {
      // High half first: 0x3E gives '3', then index 14, 'E'.
      text += digits[byte >> 4];
      text += digits[byte & 15];
   }
   return text;
}
} // namespace Thaumarchs::GameServer
