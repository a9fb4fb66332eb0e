// Parser core: token lookahead, errors, depth, the top level and the
// declarations whose shape both dialects share; and the ScriptParser records.
#include "console/compiler/parser.h"

#include "console/console.h"
#include "core/stringTable.h"

#include <cstring>
#include <strings.h>

namespace Compiler
{
namespace
{
Parser gCLikeParser(Dialect::CLike);
Parser gKeywordParser(Dialect::Keyword);
// The parser whose file and line new nodes take.
const Parser* gActiveParser = nullptr;
} // namespace

StringTableEntry getCurrentFile()
{
   return gActiveParser ? gActiveParser->getScanner().getCurrentFile() : nullptr;
}

S32 getCurrentLine()
{
   return gActiveParser ? gActiveParser->getScanner().getCurrentLine() : 0;
}

// --- tokens ---------------------------------------------------------------------------

void Parser::setScanBuffer(const char* text, const char* fileName)
{
   mScanner.setScanBuffer(text, fileName);
   mLookaheadCount = 0;
}

void Parser::restart()
{
   mScanner.restart();
   mLookaheadCount = 0;
}

// Tokens are read only when needed, so a node built after its last token sees
// the line of that token (or of the one lookahead token it needed).
const Token& Parser::scanAhead(U32 ahead)
{
   static const Token endOfInput;
   if (failed())
      return endOfInput;
   while (mLookaheadCount <= ahead)
      mLookahead[mLookaheadCount++] = mScanner.next();
   return mLookahead[ahead];
}

bool Parser::expect(S32 type)
{
   return accept(type) || fail();
}

// Reports the first error of a parse; the scanner has reported its own.
bool Parser::fail(S32 result)
{
   if (!failed())
   {
      mResult = result;
      mLookaheadCount = 0;
      if (!mScanner.hadError())
         reportSyntaxError(mScanner);
   }
   return false;
}

bool Parser::enter()
{
   if (++mDepth <= MaxNestingDepth)
      return true;
   return fail(2);
}

// script → top_items;  top_items → empty | top_items top_item
S32 Parser::parse()
{
   gActiveParser = this;
   mResult = 0;
   mDepth = 0;
   mParenNode = nullptr;
   while (!failed() && peek().type != tok_END_OF_INPUT)
   {
      StmtNode* item = parseTopItem();
      if (!failed() && item)
         appendStatement(item);
   }
   if (!failed() && mScanner.hadError())
      mResult = 1;
   return mResult;
}

// top_item → statement | function_decl | package_decl
StmtNode* Parser::parseTopItem()
{
   if (peek().type == tok_rwDEFINE)
      return parseFunctionDecl();
   if (peek().type == tok_rwPACKAGE)
      return parsePackage();
   return parseStatement();
}

// function_decl → "function" IDENTIFIER ["::" IDENTIFIER] "(" params ")" body
//   body: C-like "{" statements "}", keyword "statements "end"
FunctionDeclStmtNode* Parser::parseFunctionDecl()
{
   take();
   StringTableEntry name, nameSpace;
   if (!parseQualifiedName(name, nameSpace) || !expect('('))
      return nullptr;
   VarNode* params = parseParams();
   if (!expect(')') || (isCLike() && !expect('{')))
      return nullptr;
   StmtNode* body = parseStatementsThen(isCLike() ? S32('}') : S32(tok_rwEND));
   return failed() ? nullptr : FunctionDeclStmtNode::alloc(name, nameSpace, params, body);
}

// IDENTIFIER ["::" IDENTIFIER]: the name, and the namespace when qualified.
bool Parser::parseQualifiedName(StringTableEntry& name, StringTableEntry& nameSpace)
{
   name = nameSpace = nullptr;
   if (peek().type != tok_IDENTIFIER)
      return fail();
   name = take().text;
   if (!accept(tok_opCOLONCOLON))
      return true;
   if (peek().type != tok_IDENTIFIER)
      return fail();
   nameSpace = name;
   name = take().text;
   return true;
}

// params → empty | param_list;  param_list → VARIABLE | param_list "," VARIABLE
VarNode* Parser::parseParams()
{
   if (peek().type != tok_VARIABLE)
      return nullptr;
   VarNode* first = VarNode::alloc(take().text, nullptr);
   VarNode* last = first;
   while (!failed() && accept(','))
   {
      if (peek().type != tok_VARIABLE)
         return fail(), nullptr;
      last->mNext = VarNode::alloc(take().text, nullptr);
      last = static_cast<VarNode*>(last->mNext);
   }
   return first;
}

// package_decl → "package" IDENTIFIER "{" function_decls "}" ";"   (C-like)
//              | "package" IDENTIFIER function_decls "end"          (keyword)
StmtNode* Parser::parsePackage()
{
   take();
   if (peek().type != tok_IDENTIFIER)
      return fail(), nullptr;
   StringTableEntry package = take().text;
   if (isCLike() && !expect('{'))
      return nullptr;
   StmtNode* first = nullptr;
   StmtNode* last = nullptr;
   do
   {
      if (peek().type != tok_rwDEFINE)
         return fail(), nullptr;
      StmtNode* function = parseFunctionDecl();
      if (!function)
         return nullptr;
      function->setPackage(package);
      (first ? last->mNext : first) = function;
      last = function;
   } while (peek().type == tok_rwDEFINE);
   if (isCLike() ? !(expect('}') && expect(';')) : !expect(tok_rwEND))
      return nullptr;
   return first;
}

// statements → empty | statements statement
// A chain up to the token that closes the enclosing block.
StmtNode* Parser::parseStatements()
{
   StmtNode* first = nullptr;
   StmtNode* last = nullptr;
   for (;;)
   {
      S32 type = peek().type;
      if (failed() || type == tok_END_OF_INPUT || type == '}' || type == tok_rwEND ||
          type == tok_rwELSE || type == tok_rwCASE || type == tok_rwDEFAULT)
         return first;
      StmtNode* statement = parseStatement();
      if (!statement)
         return first;
      (first ? last->mNext : first) = statement;
      last = statement;
   }
}

StmtNode* Parser::parseStatementsThen(S32 closer)
{
   StmtNode* statements = parseStatements();
   return !failed() && expect(closer) ? statements : nullptr;
}

StmtNode* Parser::parseStatement()
{
   DepthGuard guard(*this);
   if (!guard.ok)
      return nullptr;
   return isCLike() ? parseStatementCs() : parseStatementBas();
}

// C-like: ";"; keyword: semis → empty | semis ";"
bool Parser::parseEndOfStatement()
{
   if (isCLike())
      return expect(';');
   while (accept(';'))
      ;
   return !failed();
}

// statement → "break" end-of-statement, unless "break" begins an expression
// ("break" followed by '.' can only be a field or method of the text "break").
StmtNode* Parser::parseBreakOrExpr()
{
   if (peek(1).type == '.')
   {
      ExprNode* expr = parseEffectExpr();
      return expr && parseEndOfStatement() ? expr : nullptr;
   }
   take();
   if (!parseEndOfStatement())
      return nullptr;
   return BreakStmtNode::alloc();
}

// cases → "case" case_values ":" statements
//       | "case" case_values ":" statements "default" ":" statements
//       | "case" case_values ":" statements cases
// Each case is an if whose else branch is the next case (flagged to receive
// the switch value) or the default.
IfStmtNode* Parser::parseCases(ExprNode* switchValue, bool string)
{
   IfStmtNode* first = nullptr;
   IfStmtNode* last = nullptr;
   S32 levels = 0;
   while (!failed() && peek().type == tok_rwCASE)
   {
      levels++;
      IfStmtNode* node = enter() ? parseCase() : nullptr;
      if (!node)
         break;
      if (last)
      {
         last->mElseBlock = node;
         last->mPropagate = true;
      }
      first = first ? first : node;
      last = node;
      if (accept(tok_rwDEFAULT))
      {
         if (expect(':'))
            last->mElseBlock = parseStatements();
         break;
      }
   }
   leave(levels);
   if (!first || failed())
      return fail(), nullptr;
   first->propagateSwitchExpr(switchValue, string);
   return first;
}

// "case" case_values ":" statements, as an if with the values as its test.
IfStmtNode* Parser::parseCase()
{
   S32 line = S32(take().intValue);
   ExprNode* values = parseCaseValues();
   if (!values || !expect(':'))
      return nullptr;
   StmtNode* statements = parseStatements();
   return failed() ? nullptr : IfStmtNode::alloc(line, values, statements, nullptr, false);
}

// case_values → expr | case_values "or" expr
ExprNode* Parser::parseCaseValues()
{
   ExprNode* first = parseExpr();
   StmtNode* last = first;
   S32 levels = 0;
   while (first && !failed() && accept(tok_rwOR))
   {
      levels++;
      if (!enter())
         break;
      last->mNext = parseExpr();
      last = last->mNext;
   }
   leave(levels);
   return failed() ? nullptr : first;
}

// datablock_decl → "datablock" IDENTIFIER "(" IDENTIFIER parent ")"
//                  "{" field_inits "}" ";"        (C-like)
//                | ... ")" field_inits "end"      (keyword)
StmtNode* Parser::parseDatablock()
{
   take();
   if (peek().type != tok_IDENTIFIER)
      return fail(), nullptr;
   ExprNode* className = ConstantNode::alloc(take().text);
   if (!expect('(') || peek().type != tok_IDENTIFIER)
      return fail(), nullptr;
   ExprNode* name = ConstantNode::alloc(take().text);
   StringTableEntry parent = parseParent();
   if (failed() || !expect(')') || (isCLike() && !expect('{')))
      return nullptr;
   SlotAssignNode* fields = parseFieldInits(true);
   if (failed() || !(isCLike() ? expect('}') && expect(';') : expect(tok_rwEND)))
      return nullptr;
   return ObjectDeclNode::alloc(className, name, nullptr, parent, fields, nullptr, true);
}
} // namespace Compiler

// --- the ScriptParser records -----------------------------------------------------------
namespace
{
using Compiler::gCLikeParser;
using Compiler::gKeywordParser;

const char* currentFile()
{
   return Compiler::getCurrentFile();
}

S32 currentLine()
{
   return Compiler::getCurrentLine();
}

const ScriptParser gParsers[] = {
   {"cs", [](const char* text, const char* file) { gCLikeParser.setScanBuffer(text, file); },
    [] { gCLikeParser.restart(); }, [] { return gCLikeParser.parse(); }, currentFile, currentLine},
   {"bas", [](const char* text, const char* file) { gKeywordParser.setScanBuffer(text, file); },
    [] { gKeywordParser.restart(); }, [] { return gKeywordParser.parse(); }, currentFile,
    currentLine},
};
} // namespace

namespace Compiler
{
const ScriptParser* getDefaultParser()
{
   return &gParsers[0];
}

// The console's parser registry gets both front ends: "cs" (the default),
// then "bas", so that the registry lists "bas" first.
void registerScriptParsers()
{
   Con::addScriptParser(
      "cs", currentFile, currentLine, [] { return gCLikeParser.parse(); },
      [](void*) { gCLikeParser.restart(); },
      [](const char* text, const char* file) { gCLikeParser.setScanBuffer(text, file); }, true);
   Con::addScriptParser(
      "bas", currentFile, currentLine, [] { return gKeywordParser.parse(); },
      [](void*) { gKeywordParser.restart(); },
      [](const char* text, const char* file) { gKeywordParser.setScanBuffer(text, file); },
      false);
}

const ScriptParser* getParserForFile(const char* fileName)
{
   const char* dot = fileName ? strrchr(fileName, '.') : nullptr;
   if (dot)
      for (const ScriptParser& parser : gParsers)
         if (!strcasecmp(dot + 1, parser.extension))
            return &parser;
   return getDefaultParser();
}
} // namespace Compiler
