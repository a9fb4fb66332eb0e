// Conversions between the program's 8-bit texts and 16-bit texts (the
// platform's wide texts on the original system). 16-bit texts are UTF-16
// with surrogate pairs; 8-bit texts are UTF-8. Whole texts are converted,
// whatever their length; an empty text gives an empty text.
#pragma once

#include <string>
#include <vector>

namespace Thaumarchs
{
std::string utf16ToUtf8String(const std::u16string& text);
// The UTF-8 form in one buffer per thread that the next call overwrites.
const char* textToUtf8(const std::u16string& text);
void appendUtf8(std::vector<std::string>& list, const std::u16string& text);
// A malformed UTF-8 byte becomes U+FFFD.
std::u16string ansiToUtf16String(const std::string& text);
} // namespace Thaumarchs
