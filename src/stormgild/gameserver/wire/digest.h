// Message digests over OpenSSL for the chat login: SHA-256 of a text, SHA-1
// of a byte buffer, and the upper-case hexadecimal form of a digest.
#pragma once

#include "platform/types.h"

#include <string>
#include <vector>

namespace Thaumarchs::GameServer
{
// The digest named by OpenSSL's name ("SHA256", "SHA1") over count bytes;
// empty when OpenSSL does not know the digest or cannot be loaded.
std::vector<U8> digestBuffer(const U8* bytes, size_t count, const char* digestName);
// The digest over the bytes of text, without its terminating zero.
std::vector<U8> digestString(const std::string& text, const char* digestName);

std::vector<U8> sha256OfString(const std::string& text);
std::vector<U8> sha1OfBuffer(const U8* bytes, size_t count);

// Two hexadecimal digits per byte, upper case: 0x0a 0xbc 0xff -> "0ABCFF".
std::string toHexUpper(const std::vector<U8>& bytes);
} // namespace Thaumarchs::GameServer
