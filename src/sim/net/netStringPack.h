// Helpers of the text packing and the tagged-string script functions that
// remote commands share with the packing (netStringPack.cpp).
#pragma once

#include "platform/types.h"

#include <string>

// The value of text of the form 0x01 followed only by decimal digits when it
// is below limit; false for anything else.
bool parseTaggedIndex(const char* text, U32 limit, U32* value);

// The text of tag with %1..%9 replaced by argv[0..argc-1], at most
// MaxBuiltTaggedString characters; the output stops at a placeholder beyond
// the arguments or at an argument that no longer fits. The script function
// buildTaggedString.
constexpr size_t MaxBuiltTaggedString = 511;
std::string buildTaggedString(const char* tag, S32 argc, const char* const* argv);
