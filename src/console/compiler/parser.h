// The recursive-descent parsers of both dialects: tokens to syntax-tree nodes,
// one routine per grammar production, each opening with the production it
// recognises. Expressions are shared (parserExpr.cpp); statements, blocks and
// declarations are per dialect (parserCs.cpp, parserBas.cpp). Internal to the
// compiler: other code reaches a parser through its ScriptParser record.
//
// The parse stops at the first syntax error (no recovery). Nesting is limited
// to MaxNestingDepth levels of expressions, statements, operator chains and
// switch cases, so that hostile text gives an error (result 2) instead of
// overflowing the stack of the parser or of the code generator that walks the
// tree it builds.
#pragma once

#include "console/compiler/ast.h"
#include "console/compiler/scanner.h"

namespace Compiler
{
class Parser
{
public:
   static constexpr S32 MaxNestingDepth = 1000;

   explicit Parser(Dialect dialect) : mScanner(dialect) {}

   void setScanBuffer(const char* text, const char* fileName);
   void restart();
   // 0 on success, 1 on a syntax error, 2 when the nesting limit is exceeded.
   // Complete top-level items are appended to the statement list as parsed.
   S32 parse();
   const Scanner& getScanner() const { return mScanner; }

private:
   // --- tokens (parser.cpp) ---
   // A failed parse holds no lookahead (fail empties it), so every peek
   // after a failure answers end of input through scanAhead.
   const Token& peek(U32 ahead = 0)
   {
      return ahead < mLookaheadCount ? mLookahead[ahead] : scanAhead(ahead);
   }
   const Token& scanAhead(U32 ahead);
   Token take()
   {
      Token token = peek();
      if (mLookaheadCount > 0)
      {
         mLookahead[0] = mLookahead[1];
         mLookaheadCount--;
      }
      return token;
   }
   bool accept(S32 type)
   {
      if (peek().type != type) return false;
      take();
      return true;
   }
   bool expect(S32 type);
   bool fail(S32 result = 1);
   bool failed() const { return mResult != 0; }
   bool isCLike() const { return mScanner.getDialect() == Dialect::CLike; }
   // Depth accounting: enter answers false (and fails) past the limit.
   bool enter();
   void leave(S32 levels = 1) { mDepth -= levels; }
   struct DepthGuard
   {
      Parser& parser;
      bool ok;
      explicit DepthGuard(Parser& p) : parser(p), ok(p.enter()) {}
      ~DepthGuard() { parser.leave(); }
   };

   // --- expressions (parserExpr.cpp) ---
   ExprNode* parseExpr(S32 minPrecedence = 2);
   // An expression followed by the token that closes it; null on failure.
   ExprNode* parseExprThen(S32 closer);
   ExprNode* parseUnary();
   ExprNode* parsePrimary();
   ExprNode* parsePostfix(ExprNode* object);
   ExprNode* parseMember(ExprNode* object, bool& assigned);
   ExprNode* parseVariable();
   ExprNode* parseIdentifierExpr();
   ExprNode* parseFieldAssign(ExprNode* object, StringTableEntry field, ExprNode* index);
   bool parseUpdateOp(S32& op, ExprNode*& operand);
   ExprNode* parseCallArgs();
   ExprNode* parseExprList();
   ExprNode* parseIndexList();
   ExprNode* parseEffectExpr();
   ExprNode* parseNewObject();
   ExprNode* parseClassExpr();
   StringTableEntry parseParent();
   void parseObjectBody(SlotAssignNode*& slots, ObjectDeclNode*& children);
   SlotAssignNode* parseFieldInits(bool required);
   SlotAssignNode* parseFieldInit();
   ExprNode* parseCaseValues();
   VarNode* parseParams();
   StmtNode* parseDatablock();
   bool startsExpression(S32 type) const;

   // --- both dialects' statements (parserCs.cpp / parserBas.cpp) ---
   StmtNode* parseTopItem();
   FunctionDeclStmtNode* parseFunctionDecl();
   StmtNode* parsePackage();
   StmtNode* parseStatements();
   // Statements and the token that closes them (check failed(): an empty
   // chain is null too).
   StmtNode* parseStatementsThen(S32 closer);
   bool parseQualifiedName(StringTableEntry& name, StringTableEntry& nameSpace);
   StmtNode* parseStatement();
   StmtNode* parseBreakOrExpr();
   IfStmtNode* parseCases(ExprNode* switchValue, bool string);
   IfStmtNode* parseCase();
   bool parseEndOfStatement();

   StmtNode* parseStatementCs();
   StmtNode* parseBodyCs();
   ExprNode* parseParenTest();
   StmtNode* parseIfCs();
   StmtNode* parseWhileCs();
   StmtNode* parseDoWhileCs();
   StmtNode* parseForCs();
   StmtNode* parseSwitchCs();

   StmtNode* parseStatementBas();
   StmtNode* parseIfBas();
   StmtNode* parseWhileBas();
   StmtNode* parseForBas();
   StmtNode* parseSwitchBas();

   Scanner mScanner;
   Token mLookahead[2];
   U32 mLookaheadCount = 0;
   S32 mDepth = 0;
   S32 mResult = 0;
   // The last node that stood in parentheses: "(%a = 1);" is an expression,
   // not an effect statement.
   ExprNode* mParenNode = nullptr;
};
} // namespace Compiler
