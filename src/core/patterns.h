// Wildcard patterns: '*' stands for any run of characters, '?' for any one
// character; everything else matches itself (letters without regard to case
// unless the match is case-sensitive). Used to pick files, resources and
// variables by name. Stateless and safe on any thread, except a
// PatternMatchList, which belongs to its user.
//
// A '*' is never matched at the very end of the text: "abc*" does not match
// "abc" and "*" does not match the empty text.
#pragma once

#include "core/vector.h"
#include "platform/types.h"

#include <string>

// True when the whole text matches the pattern. Null arguments never match.
bool matchesPattern(const char* pattern, const char* text, bool caseSensitive = false);

// patterns is a list separated by spaces or tabs; true when the text matches
// any of them.
bool matchesAnyPattern(const char* patterns, const char* text, bool caseSensitive = false);

// Collects up to a maximum number of offered texts that match one pattern,
// without regard to case. The list keeps the caller's pointers, not copies:
// each text must outlive the list's use of it.
class PatternMatchList
{
public:
   // Texts longer than this are refused with an error.
   static constexpr U32 MaxTextLength = 511;

   PatternMatchList(const char* pattern, U32 maximumMatches);
   void setPattern(const char* pattern);

   // Appends text when the list has room and the text matches; true then.
   bool offer(const char* text, bool caseSensitive = false);

   U32 size() const { return mMatches.size(); }
   const char* operator[](U32 index) const { return mMatches[index]; }
   const Vector<const char*>& getMatches() const { return mMatches; }
   U32 getMaximumMatches() const { return mMaximumMatches; }

private:
   std::string mPattern; // upper-case copy
   U32 mMaximumMatches;
   Vector<const char*> mMatches;
};
