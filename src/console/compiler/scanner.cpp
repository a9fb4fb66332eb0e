// The scanner shared by both dialects.
#include "console/compiler/scanner.h"

#include "console/compiler/compiler.h"
#include "console/console.h"
#include "core/stringTable.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace Compiler
{
namespace
{
// The classes of each character, by table: the scanner asks them of every
// character of a script.
enum CharClass : U8
{
   Letter = 1, // a-z, A-Z and '_'
   Digit = 2,
   HexLetter = 4, // a-f, A-F
   Blank = 8, // space, tab, vertical tab, form feed
   // What may begin a run of blanks, line ends or a comment: blanks, CR, LF,
   // '/' and 'r' ("rem"); the scanner's skip stops at once on anything else.
   MaySkip = 16,
};

struct CharClasses
{
   U8 of[256];
   constexpr CharClasses() : of()
   {
      for (U32 c = 0; c < 256; c++)
      {
         const bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z';
         of[c] = U8((lower || upper || c == '_' ? Letter : 0) |
                    (c >= '0' && c <= '9' ? Digit : 0) |
                    ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ? HexLetter : 0) |
                    (c == ' ' || c == '\t' || c == '\v' || c == '\f' ? Blank | MaySkip : 0) |
                    (c == '\r' || c == '\n' || c == '/' || c == 'r' ? MaySkip : 0));
      }
   }
};
constexpr CharClasses gCharClasses;

bool isLetter(char c)
{
   return gCharClasses.of[U8(c)] & Letter;
}

bool isDigit(char c)
{
   return gCharClasses.of[U8(c)] & Digit;
}

bool isHexDigit(char c)
{
   return gCharClasses.of[U8(c)] & (Digit | HexLetter);
}

bool isBlank(char c)
{
   return gCharClasses.of[U8(c)] & Blank;
}

// A letter, '_' or a digit: the characters of a name after its first.
bool isNameChar(char c)
{
   return gCharClasses.of[U8(c)] & (Letter | Digit);
}

// A set of characters, tested by table.
struct CharSet
{
   bool member[256] = {};
   constexpr explicit CharSet(const char* chars)
   {
      for (; *chars; chars++)
         member[U8(*chars)] = true;
   }
   bool has(char c) const { return member[U8(c)]; }
};

// Keywords and the words that scan as other tokens, with the dialects that
// know them.
enum DialectMask : U8
{
   InCLike = 1,
   InKeyword = 2,
   InBoth = 3,
};

struct Word
{
   const char* text;
   U32 length;
   S32 type;
   U32 value;
   U8 dialects;
};

constexpr Word word(const char* text, S32 type, U32 value, U8 dialects)
{
   U32 length = 0;
   while (text[length])
      length++;
   return {text, length, type, value, dialects};
}

const Word gWords[] = {
   word("or", tok_rwOR, 0, InBoth),
   word("break", tok_rwBREAK, 0, InBoth),
   word("return", tok_rwRETURN, 0, InBoth),
   word("else", tok_rwELSE, 0, InBoth),
   word("while", tok_rwWHILE, 0, InBoth),
   word("do", tok_rwDO, 0, InBoth),
   word("begin", tok_rwDO, 0, InKeyword),
   word("if", tok_rwIF, 0, InBoth),
   word("then", tok_rwTHEN, 0, InKeyword),
   word("end", tok_rwEND, 0, InKeyword),
   word("for", tok_rwFOR, 0, InBoth),
   word("cfor", tok_rwCFOR, 0, InKeyword),
   word("to", tok_rwTO, 0, InKeyword),
   word("step", tok_rwSTEP, 0, InKeyword),
   word("continue", tok_rwCONTINUE, 0, InBoth),
   word("function", tok_rwDEFINE, 0, InBoth),
   word("sub", tok_rwDEFINE, 0, InKeyword),
   word("new", tok_rwNEW, 0, InBoth),
   word("datablock", tok_rwDATABLOCK, 0, InBoth),
   word("case", tok_rwCASE, 0, InBoth),
   word("switch$", tok_rwSWITCHSTR, 0, InBoth),
   word("switch", tok_rwSWITCH, 0, InBoth),
   word("default", tok_rwDEFAULT, 0, InBoth),
   word("package", tok_rwPACKAGE, 0, InBoth),
   word("namespace", tok_rwNAMESPACE, 0, InCLike),
   word("true", tok_INTEGER, 1, InBoth),
   word("false", tok_INTEGER, 0, InBoth),
   word("NL", tok_opCAT, '\n', InBoth),
   word("TAB", tok_opCAT, '\t', InBoth),
   word("SPC", tok_opCAT, ' ', InBoth),
};

// Operators of two and three characters; a third character of 0 marks a
// two-character one. Longest first, so that the first match is the longest.
struct Operator
{
   char text[3];
   S32 type;
};

const Operator gOperators[] = {
   {{'!', '$', '='}, tok_opSTRNE}, {{'<', '<', '='}, tok_opSLASN},
   {{'>', '>', '='}, tok_opSRASN}, {{'=', '='}, tok_opEQ},
   {{'!', '='}, tok_opNE},         {{'>', '='}, tok_opGE},
   {{'<', '='}, tok_opLE},         {{'&', '&'}, tok_opAND},
   {{'|', '|'}, tok_opOR},         {{':', ':'}, tok_opCOLONCOLON},
   {{'-', '-'}, tok_opMINUSMINUS}, {{'+', '+'}, tok_opPLUSPLUS},
   {{'$', '='}, tok_opSTREQ},      {{'<', '<'}, tok_opSHL},
   {{'>', '>'}, tok_opSHR},        {{'+', '='}, tok_opPLASN},
   {{'-', '='}, tok_opMIASN},      {{'*', '='}, tok_opMLASN},
   {{'/', '='}, tok_opDVASN},      {{'%', '='}, tok_opMODASN},
   {{'&', '='}, tok_opANDASN},     {{'^', '='}, tok_opXORASN},
   {{'|', '='}, tok_opORASN},
};

constexpr CharSet gSingleChars("?[]()+-*/<>|.!:;{},&%^~=");
// The first and the second character of every operator longer than one
// character: most pairs are none ("($", ");"), and the table is searched
// only for those that may be.
constexpr CharSet gOperatorFirsts("!<>=&|:-+$*/%^");
constexpr CharSet gOperatorSeconds("=&|:-+<>$");

// The words of gWords by their first character.
const std::vector<const Word*>& wordsStartingWith(char c)
{
   static const auto index = []
   {
      std::array<std::vector<const Word*>, 256> byFirst;
      for (const Word& word : gWords)
         byFirst[U8(word.text[0])].push_back(&word);
      return byFirst;
   }();
   return index[U8(c)];
}

// Names longer than this are interned through a copy (StringTable::insertN
// takes at most this many characters).
constexpr U32 MaxDirectName = 255;

StringTableEntry internName(const char* text, U32 length)
{
   if (length <= MaxDirectName)
      return StringTable::insertN(text, S32(length));
   return StringTable::insert(std::string(text, length).c_str());
}

#define THAUM_TOKEN_NAME(name, spelling) spelling,
const char* const gTokenNames[] = {THAUM_TOKEN_LIST(THAUM_TOKEN_NAME)};
#undef THAUM_TOKEN_NAME
static_assert(arrayCount(gTokenNames) == TokenEnd - FirstNamedToken);

Token makeToken(S32 type, U32 value = 0)
{
   Token token;
   token.type = type;
   token.intValue = value;
   return token;
}
} // namespace

const char* getTokenName(S32 type)
{
   static char single[2];
   if (type >= FirstNamedToken && type < TokenEnd)
      return gTokenNames[type - FirstNamedToken];
   single[0] = char(type);
   return single;
}

void reportSyntaxError(const Scanner& scanner)
{
   gSyntaxError = true;
   if (scanner.getCurrentFile())
      Con::errorf(Con::Script, "%s Line: %d - Syntax error.", scanner.getCurrentFile(),
                  scanner.getCurrentLine());
   else
      Con::errorf(Con::Script, "Syntax error in input.");
}

void Scanner::setScanBuffer(const char* text, const char* fileName)
{
   mText = text ? text : "";
   mLength = U32(std::strlen(mText));
   mFileName = fileName ? StringTable::insert(fileName, true) : nullptr;
   mPos = 0;
   mLine = 1;
   mError = false;
}

void Scanner::restart()
{
   mPos = 0;
}

Token Scanner::endOfInput()
{
   mPos = mLength;
   return makeToken(tok_END_OF_INPUT);
}

// Skips blanks, line ends (counting LFs) and comments. False when a block
// comment ran to the end of the text.
bool Scanner::skipBlanksAndComments()
{
   for (;;)
   {
      char c = peekChar();
      if (!(gCharClasses.of[U8(c)] & MaySkip))
         return true;
      if (isBlank(c) || c == '\r')
         mPos++;
      else if (c == '\n')
      {
         mPos++;
         mLine++;
      }
      else if (c == '/' && peekChar(1) == '/')
      {
         while (mPos < mLength && mText[mPos] != '\r' && mText[mPos] != '\n')
            mPos++;
      }
      else if (c == '/' && peekChar(1) == '*' && mDialect == Dialect::CLike)
      {
         if (!skipBlockComment())
            return false;
      }
      else if (mDialect == Dialect::Keyword && c == 'r' && peekChar(1) == 'e' &&
               peekChar(2) == 'm' && (peekChar(3) == ' ' || peekChar(3) == '\t'))
      {
         while (mPos < mLength && mText[mPos] != '\r' && mText[mPos] != '\n')
            mPos++;
      }
      else
         return true;
   }
}

bool Scanner::skipBlockComment()
{
   mPos += 2;
   while (mPos < mLength)
   {
      if (mText[mPos] == '*' && peekChar(1) == '/')
      {
         mPos += 2;
         return true;
      }
      if (mText[mPos] == '\n')
         mLine++;
      mPos++;
   }
   return false;
}

Token Scanner::next()
{
   if (!skipBlanksAndComments())
   {
      mError = true;
      reportSyntaxError(*this);
      return endOfInput();
   }
   char c = peekChar();
   if (mPos >= mLength)
      return endOfInput();
   if (isLetter(c))
      return scanWord();
   if ((c == '$' || c == '%') && (isLetter(peekChar(1)) || isDigit(peekChar(1))))
   {
      Token variable = scanVariable();
      if (variable.type != tok_END_OF_INPUT)
         return variable;
   }
   if (isDigit(c))
      return scanNumber();
   if (c == '"' || c == '\'')
      return scanString(c);
   return scanOperator();
}

Token Scanner::scanWord()
{
   // The text ends with a 0 at mLength, which ends the word.
   U32 start = mPos;
   while (isNameChar(mText[mPos]))
      mPos++;
   U32 length = mPos - start;
   if (length == 6 && !std::strncmp(mText + start, "switch", 6) && peekChar() == '$')
      length = ++mPos - start;
   U8 mask = mDialect == Dialect::CLike ? InCLike : InKeyword;
   const char* text = mText + start;
   for (const Word* word : wordsStartingWith(text[0]))
   {
      if (word->length == length && (word->dialects & mask) &&
          !std::memcmp(word->text, text, length))
         return makeToken(word->type, word->type == tok_INTEGER || word->type == tok_opCAT
                                         ? word->value
                                         : U32(mLine));
   }
   Token token = makeToken(tok_IDENTIFIER);
   token.text = internName(text, length);
   return token;
}

// '$' or '%', a letter or '_', then letters, digits, '_' and ':' not ending in
// ':'. A sigil followed by digits and then such a name is ILLEGAL. Answers end
// of input (consuming nothing) when the text is neither, so that the sigil
// scans as an operator.
Token Scanner::scanVariable()
{
   U32 start = mPos;
   U32 at = mPos + 1;
   bool illegal = isDigit(mText[at]);
   while (at < mLength && isDigit(mText[at]))
      at++;
   if (at >= mLength || !isLetter(mText[at]))
      return makeToken(tok_END_OF_INPUT);
   while (at < mLength && (isNameChar(mText[at]) || mText[at] == ':'))
      at++;
   while (mText[at - 1] == ':')
      at--;
   mPos = at;
   if (illegal)
      return makeToken(tok_ILLEGAL);
   Token token = makeToken(tok_VARIABLE);
   token.text = internName(mText + start, at - start);
   return token;
}

// "0x" or "0X" and hex digits; the low 32 bits of the value.
Token Scanner::scanHexNumber()
{
   U32 value = 0;
   for (mPos += 2; isHexDigit(peekChar()); mPos++)
   {
      char h = peekChar();
      value = value * 16 + U32(isDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
   }
   return makeToken(tok_INTEGER, value);
}

// INTEGER: digits (the low 32 bits of the value). FLOAT: digits "." digits,
// or digits with an optional "." digits part and an exponent.
Token Scanner::scanNumber()
{
   U32 start = mPos;
   if (mText[mPos] == '0' && (peekChar(1) | 0x20) == 'x' && isHexDigit(peekChar(2)))
      return scanHexNumber();
   U32 value = 0;
   for (; isDigit(peekChar()); mPos++)
      value = value * 10 + U32(peekChar() - '0');
   bool isFloat = false;
   if (peekChar() == '.' && isDigit(peekChar(1)))
   {
      isFloat = true;
      for (mPos++; isDigit(peekChar());)
         mPos++;
   }
   U32 sign = (peekChar(1) == '+' || peekChar(1) == '-') ? 1 : 0;
   if ((peekChar() | 0x20) == 'e' && isDigit(peekChar(1 + sign)))
   {
      isFloat = true;
      for (mPos += 1 + sign; isDigit(peekChar());)
         mPos++;
   }
   if (!isFloat)
      return makeToken(tok_INTEGER, value);
   // The reading stops where the token does: a float token is all that
   // strtod would take of the text.
   Token token = makeToken(tok_FLOAT);
   token.floatValue = readFloat(mText + start);
   return token;
}

// A quoted text on one line; a backslash escapes any character but LF. An
// unterminated quote is a lone ILLEGAL character. A malformed escape ends the
// input at this token.
Token Scanner::scanString(char quote)
{
   U32 at = mPos + 1;
   while (at < mLength && mText[at] != quote)
   {
      if (mText[at] == '\n' || mText[at] == '\r')
         break;
      if (mText[at] == '\\')
      {
         if (at + 1 >= mLength || mText[at + 1] == '\n')
            break;
         at++;
      }
      at++;
   }
   if (at >= mLength || mText[at] != quote)
   {
      mPos++;
      return makeToken(tok_ILLEGAL);
   }
   U32 length = at - mPos - 1;
   char* text = static_cast<char*>(allocNodeMemory(length + 2));
   std::memcpy(text, mText + mPos + 1, length);
   text[length] = 0;
   mPos = at + 1;
   if (!collapseEscape(text))
      return endOfInput();
   Token token = makeToken(quote == '"' ? tok_STRING : tok_TAGGED_STRING);
   token.text = text;
   return token;
}

Token Scanner::scanOperator()
{
   const char first = peekChar(), second = peekChar(1), third = peekChar(2);
   if (gOperatorFirsts.has(first) && gOperatorSeconds.has(second))
      for (const Operator& op : gOperators)
         if (op.text[0] == first && op.text[1] == second && (!op.text[2] || op.text[2] == third))
         {
            mPos += op.text[2] ? 3 : 2;
            return makeToken(op.type);
         }
   char c = mText[mPos++];
   if (c == '@')
      return makeToken(tok_opCAT, 0);
   if (gSingleChars.has(c))
      return makeToken(U8(c));
   return makeToken(tok_ILLEGAL);
}
} // namespace Compiler
