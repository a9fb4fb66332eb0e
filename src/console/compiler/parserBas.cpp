// Statements of the keyword dialect: blocks closed by "end", statement
// separators optional.
#include "console/compiler/parser.h"

namespace Compiler
{
// statement → if_statement | while_statement | for_statement | datablock_decl
//           | switch_statement | "break" semis | "continue" semis
//           | "return" [expr] semis | effect_expr semis
StmtNode* Parser::parseStatementBas()
{
   switch (peek().type)
   {
   case tok_rwIF: return parseIfBas();
   case tok_rwWHILE: return parseWhileBas();
   case tok_rwFOR: return parseForBas();
   case tok_rwSWITCH:
   case tok_rwSWITCHSTR: return parseSwitchBas();
   case tok_rwDATABLOCK: return parseDatablock();
   case tok_rwBREAK: return parseBreakOrExpr();
   case tok_rwCONTINUE:
      take();
      return parseEndOfStatement() ? ContinueStmtNode::alloc() : nullptr;
   case tok_rwRETURN:
   {
      take();
      ExprNode* value = startsExpression(peek().type) ? parseExpr() : nullptr;
      return !failed() && parseEndOfStatement() ? ReturnStmtNode::alloc(value) : nullptr;
   }
   default:
   {
      ExprNode* expr = parseEffectExpr();
      return expr && parseEndOfStatement() ? expr : nullptr;
   }
   }
}

// if_statement → "if" expr "then" statements ["else" statements] "end"
StmtNode* Parser::parseIfBas()
{
   S32 line = S32(take().intValue);
   ExprNode* test = parseExprThen(tok_rwTHEN);
   StmtNode* thenBody = test ? parseStatements() : nullptr;
   StmtNode* elseBody = !failed() && accept(tok_rwELSE) ? parseStatements() : nullptr;
   if (failed() || !expect(tok_rwEND))
      return nullptr;
   return IfStmtNode::alloc(line, test, thenBody, elseBody, false);
}

// while_statement → "while" expr "do" statements "end"   ("begin" for "do")
StmtNode* Parser::parseWhileBas()
{
   S32 line = S32(take().intValue);
   ExprNode* test = parseExprThen(tok_rwDO);
   StmtNode* body = test ? parseStatementsThen(tok_rwEND) : nullptr;
   return failed() ? nullptr : LoopStmtNode::alloc(line, nullptr, test, nullptr, body, false);
}

// for_statement → "for" expr "," expr "," expr "do" statements "end"
StmtNode* Parser::parseForBas()
{
   S32 line = S32(take().intValue);
   ExprNode* init = parseExprThen(',');
   ExprNode* test = init ? parseExprThen(',') : nullptr;
   ExprNode* step = test ? parseExprThen(tok_rwDO) : nullptr;
   StmtNode* body = step ? parseStatementsThen(tok_rwEND) : nullptr;
   return failed() ? nullptr : LoopStmtNode::alloc(line, init, test, step, body, false);
}

// switch_statement → ("switch" | "switch$") expr cases "end"
StmtNode* Parser::parseSwitchBas()
{
   bool string = take().type == tok_rwSWITCHSTR;
   ExprNode* value = parseExpr();
   if (failed())
      return nullptr;
   IfStmtNode* cases = parseCases(value, string);
   return cases && expect(tok_rwEND) ? cases : nullptr;
}
} // namespace Compiler
