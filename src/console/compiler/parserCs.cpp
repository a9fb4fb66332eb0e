// Statements of the C-like dialect: blocks in braces, statements ended by ';'.
#include "console/compiler/parser.h"

namespace Compiler
{
// statement → if_statement | while_statement | for_statement | datablock_decl
//           | switch_statement | "break" ";" | "continue" ";" | "return" [expr] ";"
//           | effect_expr ";"
StmtNode* Parser::parseStatementCs()
{
   switch (peek().type)
   {
   case tok_rwIF: return parseIfCs();
   case tok_rwWHILE: return parseWhileCs();
   case tok_rwDO: return parseDoWhileCs();
   case tok_rwFOR: return parseForCs();
   case tok_rwSWITCH:
   case tok_rwSWITCHSTR: return parseSwitchCs();
   case tok_rwDATABLOCK: return parseDatablock();
   case tok_rwBREAK: return parseBreakOrExpr();
   case tok_rwCONTINUE:
      take();
      return expect(';') ? ContinueStmtNode::alloc() : nullptr;
   case tok_rwRETURN:
   {
      take();
      ExprNode* value = peek().type == ';' ? nullptr : parseExpr();
      return !failed() && expect(';') ? ReturnStmtNode::alloc(value) : nullptr;
   }
   default:
   {
      ExprNode* expr = parseEffectExpr();
      return expr && expect(';') ? expr : nullptr;
   }
   }
}

// body → "{" statements "}" | statement
StmtNode* Parser::parseBodyCs()
{
   if (!accept('{'))
      return parseStatement();
   return parseStatementsThen('}');
}

// "(" expr ")", the test of if, while and switch.
ExprNode* Parser::parseParenTest()
{
   return expect('(') ? parseExprThen(')') : nullptr;
}

// if_statement → "if" "(" expr ")" body ["else" body]
StmtNode* Parser::parseIfCs()
{
   S32 line = S32(take().intValue);
   ExprNode* test = parseParenTest();
   StmtNode* thenBody = test ? parseBodyCs() : nullptr;
   StmtNode* elseBody = !failed() && accept(tok_rwELSE) ? parseBodyCs() : nullptr;
   return failed() ? nullptr : IfStmtNode::alloc(line, test, thenBody, elseBody, false);
}

// while_statement → "while" "(" expr ")" body
StmtNode* Parser::parseWhileCs()
{
   S32 line = S32(take().intValue);
   ExprNode* test = parseParenTest();
   StmtNode* body = test ? parseBodyCs() : nullptr;
   return failed() ? nullptr : LoopStmtNode::alloc(line, nullptr, test, nullptr, body, false);
}

// while_statement → "do" body "while" "(" expr ")"   (no ';' follows)
StmtNode* Parser::parseDoWhileCs()
{
   take();
   StmtNode* body = parseBodyCs();
   if (failed() || peek().type != tok_rwWHILE)
      return fail(), nullptr;
   S32 line = S32(take().intValue);
   ExprNode* test = parseParenTest();
   return test ? LoopStmtNode::alloc(line, nullptr, test, nullptr, body, true) : nullptr;
}

// for_statement → "for" "(" [expr] ";" [expr] ";" [expr] ")" body
// A missing test is the integer 1.
StmtNode* Parser::parseForCs()
{
   S32 line = S32(take().intValue);
   if (!expect('('))
      return nullptr;
   ExprNode* init = peek().type == ';' ? nullptr : parseExpr();
   if (failed() || !expect(';'))
      return nullptr;
   ExprNode* test = peek().type == ';' ? IntNode::alloc(1) : parseExpr();
   if (failed() || !expect(';'))
      return nullptr;
   ExprNode* step = peek().type == ')' ? nullptr : parseExpr();
   if (failed() || !expect(')'))
      return nullptr;
   StmtNode* body = parseBodyCs();
   return failed() ? nullptr : LoopStmtNode::alloc(line, init, test, step, body, false);
}

// switch_statement → ("switch" | "switch$") "(" expr ")" "{" cases "}"
StmtNode* Parser::parseSwitchCs()
{
   bool string = take().type == tok_rwSWITCHSTR;
   ExprNode* value = parseParenTest();
   if (!value || !expect('{'))
      return nullptr;
   IfStmtNode* cases = parseCases(value, string);
   return cases && expect('}') ? cases : nullptr;
}
} // namespace Compiler
