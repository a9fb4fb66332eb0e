// Tab completion of function, method and global variable names.
#include "console/consoleInternal.h"

#include "console/sim.h"
#include "console/simObjects/simObject.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace Con
{
// Prefix matching covers only the first mBaseLen characters, ignoring case, while ordering uses
// the whole of mPrev. Forward keeps the smallest name above mPrev, backward the largest below it,
// so callers may offer names in any order.
void CompletionPicker::offer(const char* name)
{
   if (strncasecmp(name, mPrev, size_t(mBaseLen)) != 0)
      return;
   S32 order = strcasecmp(name, mPrev);
   // A bare typed base sorts before every longer name sharing it, so going backward from it would
   // find nothing; this lets it start at the last match. With "echo" and "eck", "ec" goes forward
   // to "echo" and backward to "eck".
   bool bareBase = !mForward && S32(std::strlen(mPrev)) == mBaseLen;
   if (mForward ? order <= 0 : (order >= 0 && !bareBase))
      return;
   if (!mBest || (mForward != (strcasecmp(name, mBest) > 0)))
      mBest = name;
}
} // namespace Con

const char* Namespace::tabComplete(const char* prevText, S32 baseLen, bool forward)
{
   Con::CompletionPicker picker(prevText, baseLen, forward);
   for (Namespace* ns = this; ns; ns = ns->mParent)
      for (NamespaceEntry* entry = ns->mEntryList; entry; entry = entry->mNext)
         if (lookup(entry->mFunctionName) == entry)
            picker.offer(entry->mFunctionName);
   return picker.best();
}

namespace
{
// The state of the completion being cycled through.
struct CompletionState
{
   std::string lastCompleted;
   S32 start = 0;
   S32 baseLength = 0; // of the word as typed; candidates share it
   SimObjectPtr<SimObject> object;
};

CompletionState& completion()
{
   static CompletionState state;
   return state;
}

// Index after the nearest ' ', '(' (or, with dot, '.') before end; 0 when none.
S32 wordStart(const char* text, S32 end, bool dot)
{
   for (S32 i = end; i > 0; --i)
      if (text[i - 1] == ' ' || text[i - 1] == '(' || (dot && text[i - 1] == '.'))
         return i;
   return 0;
}

// Starts a new completion at the cursor; false when the word after a '.'
// names no object.
bool startCompletion(const char* buffer, S32 cursorPos)
{
   CompletionState& state = completion();
   state.start = wordStart(buffer, cursorPos, true);
   state.baseLength = cursorPos - state.start;
   state.object = nullptr;
   if (state.start == 0 || buffer[state.start - 1] != '.')
      return true;
   // For "foo(bar.ge" with the cursor at 10, start is 8, baseLength 2 and dot 7; the object name
   // runs from 4 to 7, "bar".
   S32 dot = state.start - 1;
   if (dot == 0)
      return false;
   S32 objectStart = wordStart(buffer, dot, false);
   std::string name(buffer + objectStart, size_t(dot - objectStart));
   state.object = Sim::findObject(name.c_str());
   return !state.object.isNull();
}

const char* nextCandidate(const char* word, S32 length, bool forward)
{
   SimObject* object = completion().object;
   if (object)
      return object->getNamespace() ? object->getNamespace()->tabComplete(word, length, forward)
                                    : nullptr;
   if (word[0] == '$')
      return Con::evalState().globalVars.tabComplete(word, length, forward);
   Namespace* global = Namespace::global();
   return global ? global->tabComplete(word, length, forward) : nullptr;
}
} // namespace

S32 Con::tabComplete(char* inputBuffer, S32 cursorPos, S32 maxResultLength, bool forward)
{
   if (!inputBuffer[0])
      return cursorPos;
   maxResultLength = maxResultLength > 4096 ? 4096 : maxResultLength;
   CompletionState& state = completion();
   S32 length = S32(std::strlen(inputBuffer));
   cursorPos = cursorPos > length ? length : cursorPos < 0 ? 0 : cursorPos;
   // Unchanged text means cycling: start and baseLength stay as typed, since measuring the
   // completed word again would narrow the matches to that name.
   if (state.lastCompleted != inputBuffer && !startCompletion(inputBuffer, cursorPos))
      return cursorPos;
   // Text after the cursor is dropped, even when no candidate follows, because the picker compares
   // against the word up to its terminator.
   inputBuffer[cursorPos] = 0;
   const char* word = inputBuffer + state.start;
   if (const char* candidate = nextCandidate(word, state.baseLength, forward))
   {
      // One byte is reserved for the terminator: a limit of 256 with start 8 leaves 247.
      S32 room = maxResultLength - state.start - 1;
      S32 copied = S32(std::strlen(candidate));
      copied = copied > room ? (room > 0 ? room : 0) : copied;
      std::memmove(inputBuffer + state.start, candidate, size_t(copied));
      inputBuffer[state.start + copied] = 0;
      cursorPos = state.start + copied;
   }
   state.lastCompleted = inputBuffer;
   return cursorPos;
}
