/*
 * Copies a whole text into an owned buffer and cuts it into tokens on demand. Both open calls
 * clear the old state, fill a new buffer and hand it to adopt, which rewinds. readToken then feeds
 * one byte at a time to scanByte until a token is complete, the text ends or an error occurs. The
 * scanning helpers share the position, token and failure flag, and an error in one of them stops
 * the loop through that flag.
 */
#include "core/tokenizer.h"

#include "console/console.h"
#include "core/stream.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

Tokenizer::Tokenizer()
{
   mFileName[0] = 0;
   mToken[0] = 0;
}

Tokenizer::~Tokenizer()
{
   clear();
}

bool Tokenizer::openStream(Stream& stream)
{
   clear();
   U32 size = stream.getStreamSize();
   std::unique_ptr<char[]> buffer(new char[size_t(size) + 1]);
   if (size > 0 && !stream.readBytes(size, buffer.get()))
   {
      Con::errorf("Tokenizer::openStream - could not read %u bytes from the stream", size);
      return false;
   }
   adopt(std::move(buffer), size, "");
   return true;
}

bool Tokenizer::openBuffer(const char* text, U32 size, const char* fileName)
{
   clear();
   if (!text && size > 0)
   {
      Con::errorf("Tokenizer::openBuffer - no text for %u bytes", size);
      return false;
   }
   std::unique_ptr<char[]> buffer(new char[size_t(size) + 1]);
   if (size > 0)
      std::memcpy(buffer.get(), text, size);
   adopt(std::move(buffer), size, fileName);
   return true;
}

void Tokenizer::adopt(std::unique_ptr<char[]> buffer, U32 size, const char* fileName)
{
   std::snprintf(mFileName, sizeof(mFileName), "%s", fileName ? fileName : "");
   mBuffer = std::move(buffer);
   mBufferSize = size;
   reset();
}

void Tokenizer::reset()
{
   mPosition = 0;
   mCurrentLine = 0;
   mPrevTokenStart = 0;
   mCurrTokenStart = 0;
   mTokenLength = 0;
   mToken[0] = 0;
   mFailed = false;
}

void Tokenizer::clear()
{
   mFileName[0] = 0;
   mBuffer.reset();
   mBufferSize = 0;
   reset();
}

bool Tokenizer::tokenIs(const char* text) const
{
   return text && strcasecmp(mToken, text) == 0;
}

void Tokenizer::seek(U32 position)
{
   mPosition = position < mBufferSize ? position : mBufferSize;
   readToken(true, false);
}

// Goes back one token only: seek records the token just left as the previous one, so a second call
// returns to it.
void Tokenizer::backUp()
{
   seek(mPrevTokenStart);
}

bool Tokenizer::readToken(bool crossLine, bool mustExist)
{
   // Both starts are where scanning began, before any skipped blanks or comments, so seek can
   // rescan from them.
   mPrevTokenStart = mCurrTokenStart;
   mCurrTokenStart = mPosition;
   mTokenLength = 0;
   mToken[0] = 0;
   if (mFailed)
      return false;

   bool complete = false;
   while (!complete && !mFailed && mPosition < mBufferSize)
      complete = scanByte(crossLine);
   mToken[mTokenLength] = 0;

   if (!mFailed && mustExist && mTokenLength == 0)
      fail("Error parsing: %s at or around line: %d", mFileName, S32(mCurrentLine));
   // A blank after a token is consumed but a line break is not: a text ending in "b " answers
   // false for b, while "b\n" answers true.
   return !mFailed && mPosition < mBufferSize && mTokenLength > 0;
}

bool Tokenizer::scanByte(bool crossLine)
{
   char c = mBuffer[mPosition];
   switch (c)
   {
   case ' ':
   case '\t':
      ++mPosition;
      return mTokenLength > 0;
   case '\r':
   case '\n':
      // The break stays unread, so further reads without crossLine find no token until one crosses
      // the line.
      if (!crossLine || mTokenLength > 0)
         return true;
      skipLineBreaks();
      return false;
   // Quoted text joins the bytes already collected, and the closing quote ends the token: ab"c d"
   // gives abc d. An empty pair of quotes counts as no token.
   case '"':
      readQuoted();
      return true;
   case '/':
      if (mPosition + 1 < mBufferSize && mBuffer[mPosition + 1] == '/')
      {
         skipToLineEnd();
         return mTokenLength > 0;
      }
      [[fallthrough]];
   default:
      // On failure the position is already at the end of the text, and a step more would pass it.
      if (appendChar(c))
         ++mPosition;
      return false;
   }
}

// A run of CR and LF bytes counts as one line.
void Tokenizer::skipLineBreaks()
{
   while (mPosition < mBufferSize && (mBuffer[mPosition] == '\r' || mBuffer[mPosition] == '\n'))
      ++mPosition;
   ++mCurrentLine;
}

// Moves to the CR or LF that ends the line (or the end of the text).
void Tokenizer::skipToLineEnd()
{
   while (mPosition < mBufferSize && mBuffer[mPosition] != '\r' && mBuffer[mPosition] != '\n')
      ++mPosition;
}

// Copies the bytes between the quote at the position and its closing quote
// into the token; the quotes are stepped over.
void Tokenizer::readQuoted()
{
   S32 quoteLine = S32(mCurrentLine);
   for (++mPosition;; ++mPosition)
   {
      if (mPosition >= mBufferSize)
         return fail("End of file before quote closed.  Quote started: (%s: %d)", mFileName,
                     quoteLine);
      char c = mBuffer[mPosition];
      if (c == '"')
      {
         ++mPosition;
         return;
      }
      if (c == '\r' || c == '\n')
         return fail("End of line reached before end of quote.  Quote started: (%s: %d)",
                     mFileName, quoteLine);
      if (!appendChar(c))
         return;
   }
}

bool Tokenizer::appendChar(char c)
{
   // Byte 1023 still fits and the next one fails, which keeps the last place for the terminating
   // 0.
   if (mTokenLength >= MaxTokenLength)
   {
      fail("Tokenizer::readToken - token longer than %u characters: (%s: %d)", MaxTokenLength,
           mFileName, S32(mCurrentLine));
      return false;
   }
   mToken[mTokenLength++] = c;
   return true;
}

// Reports a parse error and ends the parse: the position moves to the end of
// the text, so no further byte is read.
void Tokenizer::fail(const char* format, ...)
{
   va_list args;
   va_start(args, format);
   Con::printv(Con::Error, Con::General, format, args);
   va_end(args);
   // The position alone would not hold the error, since seek can move it back.
   mFailed = true;
   mPosition = mBufferSize;
}
