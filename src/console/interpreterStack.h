// The interpreter's value stacks: integers, floats and the string stack.
//
// One set serves every nested run of CodeBlock::exec (compiled callbacks may
// re-enter scripts). Every push and pop is bounds-checked: a stack that would
// overflow keeps its top slot and reports once per run, so a damaged or
// hostile code block can give wrong values but never touches memory outside
// the stacks. Main thread only.
//
// The string stack holds the current string at buffer + start (length in
// mLen). "advance" keeps the current string in place and begins a new one
// after it; "rewind" joins the later string onto the earlier one (which is how
// concatenation works). An argument frame records the start-stack depth and
// leaves 512 bytes for a result; each argument is a string ended by a zero.
//
//   buffer: ... | frame start S0 | 512 result bytes | arg1\0 | arg2\0 | current ...
//
// Beside the current string the stack keeps the plain integer it is
// (readPlainInt) when a number setter wrote it, and beside each pushed
// argument the same; a number read back from such a text needs no parsing.
//
// A plain integer set as a number has its text written only when the text is
// asked for (getString, getLength, or any step that joins or compares it): a
// number handed on as a number (a return value read as a float, a number
// stored into a local) is never formatted. Pushed as an argument, such a
// number keeps room for its text, which writeArgumentTexts writes in place
// for whoever reads the argument texts; a script function's parameter takes
// the number itself.
//
// The buffer grows and is never shrunk. Replaced buffers are kept until the
// outermost run ends (releaseRetired), because argv pointers handed to a
// callback may still point into them.
#pragma once

#include "console/compiler/compiler.h"
#include "platform/types.h"

#include <cstring>
#include <memory>
#include <vector>

class VariableEntry;

// What the string stack knows of a text besides its characters: its length
// and the plain integer it is (NoPlainInt when not known).
struct ScriptArgInfo
{
   S64 plainInt;
   U32 length; // PendingText: a number whose text is not written yet

   static constexpr U32 PendingText = 0xFFFFFFFFu;
   bool textPending() const { return length == PendingText; }
};

class ScriptStringStack
{
public:
   enum
   {
      MaxArgs = 20,           // arguments after the function name
      MaxStackDepth = 1024,   // saved starts and argument frames
      ReturnBufferSpace = 512 // left before the arguments of a call
   };

   ScriptStringStack();

   const char* getString()
   {
      if (mTextPending) writePendingText();
      return mBuffer + mStart;
   }
   U32 getLength()
   {
      if (mTextPending) writePendingText();
      return mLen;
   }
   // The plain integer the current string is, or NoPlainInt when not known.
   S64 getPlainInt() const { return mPlainInt; }
   // Whether the current string is a number whose text is not written yet
   // (its value is getPlainInt()).
   bool hasPendingText() const { return mTextPending; }
   // Null or empty gives the empty string. text may point into this stack.
   void setString(const char* text);
   void setString(const char* text, U32 length);
   // length bytes of a text outside this stack, with its plain integer (or
   // NoPlainInt). With `wide`, 16 bytes can be read at text (a variable's
   // buffer), so a short text is copied in one move.
   void setText(const char* text, U32 length, S64 plainInt, bool wide)
   {
      reserve(mStart + length + 2);
      char* to = mBuffer + mStart;
      if (wide && length < 16)
         std::memcpy(to, text, 16); // the buffer's slack takes what is past the text
      else
         std::memcpy(to, text, length);
      to[length] = 0;
      mLen = length;
      mPlainInt = plainInt;
      mTextPending = false;
   }
   // "%d", the value read as signed (its text written when asked for).
   void setInt(U32 value) { setPendingInt(S32(value)); }
   // "%g" (a plain integer's text written when asked for).
   THAUM_INTERP_INLINE void setFloat(F64 value)
   {
      if (Compiler::floatIsPlainInt(value)) return setPendingInt(S32(value));
      reserve(mStart + 32);
      mLen = Compiler::formatFloatText(mBuffer + mStart, value);
      mPlainInt = NoPlainInt;
      mTextPending = false;
   }

   void advance()
   {
      if (mTextPending) writePendingText();
      if (overflowed(mStartStackSize, "string")) return;
      mStartInfo[mStartStackSize] = {mPlainInt, mLen};
      mStartOffsets[mStartStackSize++] = mStart;
      mStart += mLen;
      mLen = 0;
      mPlainInt = NoPlainInt;
      reserve(mStart + 2);
      mBuffer[mStart] = 0;
   }
   void advanceChar(char c)
   {
      advance();
      reserve(mStart + 2);
      mBuffer[mStart] = c;
      mBuffer[mStart + 1] = 0;
      mStart += 1;
   }
   // Ends the current string as an argument of the innermost frame.
   THAUM_INTERP_INLINE void push()
   {
      if (!mTextPending || overflowed(mStartStackSize, "string")) return advanceChar(0);
      pushNumber(mPlainInt);
   }
   // setInt (or setFloat) and push at once: a plain integer is pushed
   // as a number without its text.
   THAUM_INTERP_INLINE void pushInt(S32 value)
   {
      if (mStartStackSize >= MaxStackDepth)
      {
         setPendingInt(value);
         return push();
      }
      reserve(mStart + PendingTextRoom + 2);
      pushNumber(value);
   }
   THAUM_INTERP_INLINE void pushFloat(F64 value)
   {
      if (Compiler::floatIsPlainInt(value)) return pushInt(S32(value));
      setFloat(value);
      push();
   }
   // The current string becomes the empty text.
   void clearCurrent()
   {
      mBuffer[mStart] = 0;
      mLen = 0;
      mPlainInt = NoPlainInt;
      mTextPending = false;
   }
   void rewind();
   void rewindTerminate();
   // Whether an advance has room on the start stack.
   bool canAdvance() const { return mStartStackSize < MaxStackDepth; }
   // The current string becomes head followed by it, as setting head,
   // advancing, setting the current string and rewinding would leave it
   // (an indexed variable's name: the array's name, then the index).
   void prependText(const char* head, U32 headLength)
   {
      if (mTextPending)
      {
         reserve(mStart + headLength + PendingTextRoom + 2);
         mLen = Compiler::formatInt(mBuffer + mStart + headLength, S32(mPlainInt));
         mTextPending = false;
      }
      else
      {
         reserve(mStart + headLength + mLen + 2);
         std::memmove(mBuffer + mStart + headLength, mBuffer + mStart, mLen + 1);
      }
      std::memcpy(mBuffer + mStart, head, headLength);
      mLen += headLength;
      mPlainInt = NoPlainInt;
   }
   // Case-blind comparison of the string before the last advance with the
   // current one; the current string becomes empty.
   bool compare();

   THAUM_INTERP_INLINE void pushFrame()
   {
      if (overflowed(mFrameCount, "argument frame") || overflowed(mStartStackSize, "string"))
         return;
      mFrameOffsets[mFrameCount++] = mStartStackSize;
      mStartInfo[mStartStackSize] = {NoPlainInt, 0};
      mStartOffsets[mStartStackSize++] = mStart;
      mStart += ReturnBufferSpace;
      mLen = 0;
      mPlainInt = NoPlainInt;
      mTextPending = false;
      reserve(mStart + 2);
      mBuffer[mStart] = 0;
   }
   // Pops the frame: argv[0] = name, then at most MaxArgs argument texts.
   // argsEnd is the offset just past the last argument (where a callback's
   // own script activity may start without overwriting its arguments).
   // With keepNumbers, numbers pushed without their text stay so (their
   // argv entry points at the room for it, see writeArgumentTexts).
   THAUM_INTERP_INLINE void getArgcArgv(const char* name, U32& argc, const char**& argv,
                                        U32& argsEnd, bool keepNumbers = false)
   {
      argv = mArgv;
      mArgv[0] = name;
      mArgInfo[0] = {NoPlainInt, 0};
      argsEnd = mStart;
      mPlainInt = NoPlainInt;
      mTextPending = false;
      mArgCount = mFrameCount ? takeArguments() : 0;
      argc = mArgCount + 1;
      if (!keepNumbers) writeArgumentTexts();
   }
   // The arguments of the innermost frame, by index (at most MaxArgs), for a
   // call that reads them in place rather than through getArgcArgv.
   struct ArgumentFrame
   {
      U32 first, count;
   };
   // False when no argument frame is open.
   THAUM_INTERP_INLINE bool peekArguments(ArgumentFrame& frame) const
   {
      if (!mFrameCount) return false;
      frame.first = mFrameOffsets[mFrameCount - 1] + 1;
      const U32 count = mStartStackSize > frame.first ? mStartStackSize - frame.first : 0;
      frame.count = count < U32(MaxArgs) ? count : U32(MaxArgs);
      return true;
   }
   // The text of an argument (unwritten while its info says its text is
   // pending) and what is known of it; valid after dropArguments until
   // anything else is written to the stack.
   const char* argumentText(U32 index) const { return mBuffer + mStartOffsets[index]; }
   const ScriptArgInfo& argumentInfo(U32 index) const { return mStartInfo[index]; }
   // Closes the innermost (open) argument frame: the current string is the
   // empty text at its start, where the call's result goes.
   THAUM_INTERP_INLINE void dropArguments()
   {
      mStartStackSize = mFrameOffsets[--mFrameCount];
      mStart = mStartOffsets[mStartStackSize];
      mLen = 0;
      mPlainInt = NoPlainInt;
      mTextPending = false;
      mArgCount = 0;
      mBuffer[mStart] = 0;
   }
   // What is known of the arguments the last getArgcArgv took, beside argv
   // (index 0, the name, has nothing known), until the next getArgcArgv.
   const ScriptArgInfo* getArgInfo() const { return mArgInfo; }
   // Writes the texts of the arguments the last getArgcArgv took that are
   // numbers without one, where their argv entries point. Only for the call
   // those arguments belong to, before anything else is written to the stack
   // (later, their room may hold other texts).
   void writeArgumentTexts()
   {
      for (U32 i = 1; i <= mArgCount; i++)
         if (mArgInfo[i].textPending())
            mArgInfo[i].length =
                Compiler::formatInt(const_cast<char*>(mArgv[i]), S32(mArgInfo[i].plainInt));
   }

   // The layout a run starts with, restored when a run is abandoned.
   struct Mark
   {
      U32 start, len, startStackSize, frameCount;
   };
   Mark mark() const { return {mStart, mLen, mStartStackSize, mFrameCount}; }
   void restore(const Mark& m);
   U32 getStart() const { return mStart; }
   // Moves the current string's start (to keep a callback's arguments safe).
   void setStart(U32 start);

   void releaseRetired() { mRetired.clear(); }

   // Bytes past the buffer's size that are allocated too: a text in the stack
   // can be read 16 bytes at a time, and a short text written so.
   enum
   {
      Slack = 16
   };

private:
   static constexpr S64 NoPlainInt = Compiler::NoPlainInt;
   // Room for the text of any 32-bit integer and its terminating zero.
   static constexpr U32 PendingTextRoom = 12;
   // The current string becomes the plain integer value, its text unwritten.
   void setPendingInt(S32 value)
   {
      reserve(mStart + 32);
      mLen = 0;
      mPlainInt = value;
      mTextPending = true;
   }
   // Pushes the number as an argument whose text is not written: the
   // number's room (its longest text and the zero after it) is kept for it,
   // and the current string is the empty text after that room.
   THAUM_INTERP_INLINE void pushNumber(S64 value)
   {
      mStartInfo[mStartStackSize] = {value, ScriptArgInfo::PendingText};
      mStartOffsets[mStartStackSize++] = mStart;
      mStart += PendingTextRoom;
      mBuffer[mStart - 1] = 0;
      mBuffer[mStart] = 0;
      mLen = 0;
      mPlainInt = NoPlainInt;
      mTextPending = false;
   }
   void writePendingText()
   {
      mLen = Compiler::formatInt(mBuffer + mStart, S32(mPlainInt));
      mTextPending = false;
   }
   void reserve(U32 needed)
   {
      if (needed > mBufferSize) validate(needed);
   }
   void validate(U32 needed);
   // getArgcArgv's work past the name: the count of arguments taken.
   THAUM_INTERP_INLINE U32 takeArguments()
   {
      ArgumentFrame frame;
      peekArguments(frame);
      for (U32 i = 0; i < frame.count; i++)
      {
         mArgv[i + 1] = mBuffer + mStartOffsets[frame.first + i];
         mArgInfo[i + 1] = mStartInfo[frame.first + i];
      }
      dropArguments();
      return frame.count;
   }
   bool overflowed(U32 depth, const char* what)
   {
      return depth >= MaxStackDepth && reportOverflow(what);
   }
   static bool reportOverflow(const char* what);

   char* mBuffer = nullptr;
   U32 mBufferSize = 0;
   std::unique_ptr<char[]> mOwned;
   std::vector<std::unique_ptr<char[]>> mRetired;
   const char* mArgv[MaxArgs + 1] = {};
   ScriptArgInfo mArgInfo[MaxArgs + 1] = {};
   U32 mFrameOffsets[MaxStackDepth] = {};
   U32 mStartOffsets[MaxStackDepth] = {};
   ScriptArgInfo mStartInfo[MaxStackDepth] = {}; // of the string at each saved start
   S64 mPlainInt = NoPlainInt;
   bool mTextPending = false; // the current string is mPlainInt, its text unwritten
   U32 mArgCount = 0;         // arguments the last getArgcArgv took
   U32 mFrameCount = 0;
   U32 mStart = 0;
   U32 mLen = 0;
   U32 mStartStackSize = 0;
};

// A fixed stack of numbers. Slot 0 is a floor that is never popped below; the
// top names the top value and a push pre-increments. The top is a pointer, so
// that the interpreter's loop can keep it in a register while it stores
// values.
template <class T> class ScriptValueStack
{
public:
   enum
   {
      Size = 1024
   };
   ScriptValueStack() = default;
   ScriptValueStack(const ScriptValueStack&) = delete;
   ScriptValueStack& operator=(const ScriptValueStack&) = delete;

   void push(T value)
   {
      if (mTop != mSlots + Size - 1)
         mTop++;
      else
         reportOverflow();
      *mTop = value;
   }
   T pop()
   {
      T value = *mTop;
      if (mTop != mSlots) mTop--;
      return value;
   }
   T& top() { return *mTop; }
   U32 getTop() const { return U32(mTop - mSlots); }
   void setTop(U32 top) { mTop = mSlots + (top < Size ? top : Size - 1); }

   // For HeldStack.
   T* topPointer() const { return mTop; }
   void setTopPointer(T* top) { mTop = top; }
   T* floor() { return mSlots; }
   T* ceiling() { return mSlots + Size - 1; }
   static void reportOverflow();

private:
   T mSlots[Size] = {};
   T* mTop = mSlots;
};

// A value stack whose top the interpreter's loop holds in a local (so in a
// register) with the same checks as the stack's own push and pop. The loop
// publishes the top to the shared stack before it calls anything that may
// use the stacks (a script call, object creation, a field's getter), and
// adopts it again afterwards.
template <class T> class HeldStack
{
public:
   explicit HeldStack(ScriptValueStack<T>& shared)
       : mShared(shared), mTop(shared.topPointer()), mFloor(shared.floor()),
         mCeiling(shared.ceiling())
   {
   }
   void push(T value)
   {
      if (mTop != mCeiling)
         mTop++;
      else
         ScriptValueStack<T>::reportOverflow();
      *mTop = value;
   }
   T pop()
   {
      T value = *mTop;
      if (mTop != mFloor) mTop--;
      return value;
   }
   T& top() { return *mTop; }
   void publish() { mShared.setTopPointer(mTop); }
   void adopt() { mTop = mShared.topPointer(); }

private:
   ScriptValueStack<T>& mShared;
   T* mTop;
   T* const mFloor;
   T* const mCeiling;
};

namespace Interpreter
{
// The stacks every run shares (made on first use).
inline ScriptStringStack& stringStack()
{
   static ScriptStringStack stack;
   return stack;
}
inline ScriptValueStack<U32>& intStack()
{
   static ScriptValueStack<U32> stack;
   return stack;
}
inline ScriptValueStack<F64>& floatStack()
{
   static ScriptValueStack<F64> stack;
   return stack;
}
// Lets the next stack overflow be reported again (at each outermost run).
void clearOverflowReport();
// Called when a variable entry is removed from a dictionary: the interpreter
// drops it from what it remembers for its variable look-ups.
void forgetVariable(VariableEntry* entry);
} // namespace Interpreter
