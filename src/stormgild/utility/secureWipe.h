// Zeroing secrets (passwords) in place before their memory is let go or a
// crash report could copy it.
#pragma once

#include <cstring>
#include <string>

namespace Thaumarchs
{
// Zeroes every byte the string owns, its spare capacity included, then
// empties it. Allocates nothing, so a crash handler may call it.
inline void wipeString(std::string& text) noexcept
{
   explicit_bzero(text.data(), text.capacity());
   text.clear();
}
} // namespace Thaumarchs
