// The interpreter's value stacks (see interpreterStack.h).
#include "console/interpreterStack.h"

#include "console/console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

using namespace Compiler;

namespace
{
// One report per outermost run (Interpreter::clearOverflowReport), so a
// runaway loop does not flood the log.
bool gOverflowReported = false;

void reportStackOverflow(const char* what)
{
   if (gOverflowReported) return;
   gOverflowReported = true;
   Con::errorf("Script stack overflow: the %s stack is full; values are lost.", what);
}
} // namespace

template <> void ScriptValueStack<U32>::reportOverflow()
{
   reportStackOverflow("integer");
}

template <> void ScriptValueStack<F64>::reportOverflow()
{
   reportStackOverflow("float");
}

ScriptStringStack::ScriptStringStack()
{
   validate(4096);
   mBuffer[0] = 0;
}

// Grows the buffer to needed + 2048 bytes, or to twice its size when that is
// more (a long text built piece by piece then grows the stack a few times,
// not at every piece); the old buffer is retired, not freed, so pointers into
// it (callback arguments, results) stay readable.
void ScriptStringStack::validate(U32 needed)
{
   if (needed <= mBufferSize) return;
   U32 size = std::max(needed + 2048, mBufferSize * 2);
   std::unique_ptr<char[]> grown(new char[size + Slack]());
   if (mBuffer) std::memcpy(grown.get(), mBuffer, mBufferSize);
   if (mOwned) mRetired.push_back(std::move(mOwned));
   mOwned = std::move(grown);
   mBuffer = mOwned.get();
   mBufferSize = size;
}

bool ScriptStringStack::reportOverflow(const char* what)
{
   reportStackOverflow(what);
   return true;
}

void ScriptStringStack::setString(const char* text)
{
   setString(text, text ? U32(std::strlen(text)) : 0);
}

// The current string handed back as it is keeps its plain integer.
void ScriptStringStack::setString(const char* text, U32 length)
{
   if (text == mBuffer + mStart && !mTextPending)
   {
      if (length != mLen) mPlainInt = NoPlainInt;
      mLen = length;
      return;
   }
   mPlainInt = NoPlainInt;
   mTextPending = false;
   validate(mStart + length + 2);
   if (length) std::memmove(mBuffer + mStart, text, length);
   mBuffer[mStart + length] = 0;
   mLen = length;
}

void ScriptStringStack::rewind()
{
   if (mTextPending) writePendingText();
   if (!mStartStackSize) return;
   mStart = mStartOffsets[--mStartStackSize];
   mLen = U32(std::strlen(mBuffer + mStart));
   mPlainInt = NoPlainInt;
}

void ScriptStringStack::rewindTerminate()
{
   mTextPending = false;
   mBuffer[mStart] = 0;
   rewind();
}

bool ScriptStringStack::compare()
{
   if (mTextPending) writePendingText();
   if (!mStartStackSize) return false;
   U32 later = mStart;
   mStart = mStartOffsets[--mStartStackSize];
   bool equal = strcasecmp(mBuffer + mStart, mBuffer + later) == 0;
   mLen = 0;
   mPlainInt = NoPlainInt;
   mBuffer[mStart] = 0;
   return equal;
}

void ScriptStringStack::restore(const Mark& m)
{
   mStart = m.start;
   mLen = m.len;
   mStartStackSize = m.startStackSize;
   mFrameCount = m.frameCount;
   mPlainInt = NoPlainInt;
   mTextPending = false;
   validate(mStart + mLen + 2);
   mBuffer[mStart + mLen] = 0;
}

void ScriptStringStack::setStart(U32 start)
{
   mStart = start;
   mLen = 0;
   mPlainInt = NoPlainInt;
   mTextPending = false;
   validate(mStart + 2);
   mBuffer[mStart] = 0;
}

namespace Interpreter
{
void clearOverflowReport()
{
   gOverflowReported = false;
}
} // namespace Interpreter
