// Tokenizer: splits a whole text file into tokens for the engine's simple text
// formats. Tokens are separated by spaces, tabs and line breaks; a token in
// double quotes may hold spaces (not line breaks); "//" starts a comment that
// runs to the end of the line. The tokenizer owns a copy of the whole text.
//
// Errors (an unclosed quote, a missing token that was required, a token longer
// than MaxTokenLength) are printed on the console and end the parse: the
// failing readToken and every later one return false until reset or reopened.
// A plain value owned by its user; one thread at a time.
#pragma once

#include "platform/types.h"

#include <memory>

class Stream;

class Tokenizer
{
public:
   static constexpr U32 MaxTokenLength = 1023; // the token buffer holds 1024 bytes
   static constexpr U32 FileNameSize = 1024;

   Tokenizer();
   ~Tokenizer();
   Tokenizer(const Tokenizer&) = delete;
   Tokenizer& operator=(const Tokenizer&) = delete;

   // Reads getStreamSize() bytes from the stream's position; the file name is
   // empty. False, with an error, when the stream cannot deliver them.
   bool openStream(Stream& stream);
   // Copies size bytes of text; fileName (may be null) is used in messages.
   bool openBuffer(const char* text, U32 size, const char* fileName);

   // Back to the start of the text; also clears an error.
   void reset();
   // Reads the next token (across line breaks when crossLine). True when a
   // token was read and text follows it; a token that ends exactly at the end
   // of the text is in token() although the result is false.
   bool readToken(bool crossLine, bool mustExist = false);

   const char* token() const { return mToken; }
   // Case-insensitive comparison with the current token.
   bool tokenIs(const char* text) const;
   bool atEnd() const { return mPosition >= mBufferSize; }

   // Moves to position and reads the token there (across lines, not required).
   void seek(U32 position);
   // Makes the previous token current again.
   void backUp();
   // Frees the text and empties every field.
   void clear();

   U32 getCurrentLine() const { return mCurrentLine; }
   U32 getPosition() const { return mPosition; }
   const char* getFileName() const { return mFileName; }
   // True after an error ended the parse.
   bool hasFailed() const { return mFailed; }

private:
   void adopt(std::unique_ptr<char[]> buffer, U32 size, const char* fileName);
   // Handles the byte at the position; true when the token is complete.
   bool scanByte(bool crossLine);
   void skipLineBreaks();
   void skipToLineEnd();
   void readQuoted();
   bool appendChar(char c);
   void fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

   char mFileName[FileNameSize];
   std::unique_ptr<char[]> mBuffer;
   U32 mBufferSize = 0;
   U32 mPosition = 0;
   U32 mCurrentLine = 0;
   U32 mPrevTokenStart = 0;
   U32 mCurrTokenStart = 0;
   char mToken[MaxTokenLength + 1];
   U32 mTokenLength = 0;
   bool mFailed = false;
};
