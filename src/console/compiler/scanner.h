// The scanner of both script dialects: characters to tokens, longest match
// first, keywords before identifiers of the same text. The two dialects differ
// only in their keyword lists, block comments (C-like only) and "rem" comment
// words (keyword dialect only). Internal to the compiler.
#pragma once

#include "platform/types.h"

// Tokens other than single characters (which are their own character code).
// X(token, spelling); keywords first, then operators, then token classes.
#define THAUM_TOKEN_LIST(X)         \
   X(rwOR, "or")                    \
   X(rwBREAK, "break")              \
   X(rwRETURN, "return")            \
   X(rwELSE, "else")                \
   X(rwWHILE, "while")              \
   X(rwDO, "do")                    \
   X(rwIF, "if")                    \
   X(rwFOR, "for")                  \
   X(rwCONTINUE, "continue")        \
   X(rwDEFINE, "function")          \
   X(rwNEW, "new")                  \
   X(rwDATABLOCK, "datablock")      \
   X(rwCASE, "case")                \
   X(rwSWITCHSTR, "switch$")        \
   X(rwSWITCH, "switch")            \
   X(rwDEFAULT, "default")          \
   X(rwPACKAGE, "package")          \
   X(rwNAMESPACE, "namespace")      \
   X(rwTHEN, "then")                \
   X(rwEND, "end")                  \
   X(rwCFOR, "cfor")                \
   X(rwTO, "to")                    \
   X(rwSTEP, "step")                \
   X(opEQ, "==")                    \
   X(opNE, "!=")                    \
   X(opGE, ">=")                    \
   X(opLE, "<=")                    \
   X(opAND, "&&")                   \
   X(opOR, "||")                    \
   X(opCOLONCOLON, "::")            \
   X(opMINUSMINUS, "--")            \
   X(opPLUSPLUS, "++")              \
   X(opSTREQ, "$=")                 \
   X(opSTRNE, "!$=")                \
   X(opSHL, "<<")                   \
   X(opSHR, ">>")                   \
   X(opPLASN, "+=")                 \
   X(opMIASN, "-=")                 \
   X(opMLASN, "*=")                 \
   X(opDVASN, "/=")                 \
   X(opMODASN, "%=")                \
   X(opANDASN, "&=")                \
   X(opXORASN, "^=")                \
   X(opORASN, "|=")                 \
   X(opSLASN, "<<=")                \
   X(opSRASN, ">>=")                \
   X(opCAT, "@")                    \
   X(STRING, "string")              \
   X(TAGGED_STRING, "tagged string") \
   X(VARIABLE, "variable")          \
   X(IDENTIFIER, "identifier")      \
   X(INTEGER, "integer")            \
   X(FLOAT, "float")                \
   X(ILLEGAL, "illegal token")      \
   X(END_OF_INPUT, "end of input")

namespace Compiler
{
enum TokenType : S32
{
   FirstNamedToken = 256,
#define THAUM_TOKEN_ENUM(name, spelling) tok_##name,
   TokenBefore = FirstNamedToken - 1,
   THAUM_TOKEN_LIST(THAUM_TOKEN_ENUM)
#undef THAUM_TOKEN_ENUM
   TokenEnd
};

// The spelling of a token ("while", "<<=", "identifier", or the character).
const char* getTokenName(S32 type);

enum class Dialect
{
   CLike,   // ".cs" and console text
   Keyword, // ".bas"
};

struct Token
{
   S32 type = tok_END_OF_INPUT;
   // Keywords: the line they were scanned on. Concatenation: the inserted
   // character (10, 9, 32 or 0). Integers: the value.
   U32 intValue = 0;
   F64 floatValue = 0;
   // Identifiers and variables: interned text. Strings: the collapsed text in
   // the node arena (with room for the tag id written over it later).
   const char* text = nullptr;
};

class Scanner
{
public:
   explicit Scanner(Dialect dialect) : mDialect(dialect) {}

   // The text must stay alive and unchanged while it is scanned.
   void setScanBuffer(const char* text, const char* fileName);
   void restart();
   Token next();

   S32 getCurrentLine() const { return mLine; }
   StringTableEntry getCurrentFile() const { return mFileName; }
   Dialect getDialect() const { return mDialect; }
   // Set when a block comment ran to the end of the text (already reported).
   bool hadError() const { return mError; }

private:
   // The character ahead of the position, 0 past the end.
   char peekChar(U32 ahead = 0) const { return mPos + ahead < mLength ? mText[mPos + ahead] : 0; }
   bool skipBlanksAndComments();
   bool skipBlockComment();
   Token scanWord();
   Token scanVariable();
   Token scanNumber();
   Token scanHexNumber();
   Token scanString(char quote);
   Token scanOperator();
   Token endOfInput();

   Dialect mDialect;
   const char* mText = "";
   U32 mLength = 0;
   U32 mPos = 0;
   S32 mLine = 1;
   StringTableEntry mFileName = nullptr;
   bool mError = false;
};

// Reports a syntax error at the scanner's file and line and sets the error flag.
void reportSyntaxError(const Scanner& scanner);
} // namespace Compiler
