// Expressions, shared by both dialects. Binary operators are parsed by
// precedence climbing over this table (loosest 2 to tightest 13, all grouping
// to the left); prefix operators bind at 14, '.' field access and calls at 15.
// Assignments and update operators are recognised where their target is
// parsed, with a right-hand side that extends as far as possible.
#include "console/compiler/parser.h"

#include "core/stringTable.h"

namespace Compiler
{
namespace
{
S32 binaryPrecedence(S32 type)
{
   switch (type)
   {
   case '?': return 2;
   case tok_opOR: return 3;
   case tok_opAND: return 4;
   case '|': return 5;
   case '^': return 6;
   case '&': return 7;
   case tok_opEQ: case tok_opNE: return 8;
   case '<': case '>': case tok_opLE: case tok_opGE: return 9;
   case tok_opCAT: case tok_opSTREQ: case tok_opSTRNE: return 10;
   case tok_opSHL: case tok_opSHR: return 11;
   case '+': case '-': return 12;
   case '*': case '/': case '%': return 13;
   default: return -1;
   }
}

ExprNode* makeBinary(const Token& op, ExprNode* left, ExprNode* right)
{
   switch (op.type)
   {
   case '+': case '-': case '*': case '/':
      return FloatBinaryExprNode::alloc(op.type, left, right);
   case tok_opSTREQ: return StreqExprNode::alloc(left, right, true);
   case tok_opSTRNE: return StreqExprNode::alloc(left, right, false);
   case tok_opCAT: return StrcatExprNode::alloc(left, right, S32(op.intValue));
   case tok_opEQ: return IntBinaryExprNode::alloc(::opEQ, left, right);
   case tok_opNE: return IntBinaryExprNode::alloc(::opNE, left, right);
   case tok_opGE: return IntBinaryExprNode::alloc(::opGE, left, right);
   case tok_opLE: return IntBinaryExprNode::alloc(::opLE, left, right);
   case tok_opAND: return IntBinaryExprNode::alloc(::opAND, left, right);
   case tok_opOR: return IntBinaryExprNode::alloc(::opOR, left, right);
   case tok_opSHL: return IntBinaryExprNode::alloc(::opSHL, left, right);
   case tok_opSHR: return IntBinaryExprNode::alloc(::opSHR, left, right);
   default: return IntBinaryExprNode::alloc(op.type, left, right);
   }
}

// The node operator of an update token ("+=" gives '+'), or 0.
S32 updateOperator(S32 type)
{
   switch (type)
   {
   case tok_opPLASN: return '+';
   case tok_opMIASN: return '-';
   case tok_opMLASN: return '*';
   case tok_opDVASN: return '/';
   case tok_opMODASN: return '%';
   case tok_opANDASN: return '&';
   case tok_opXORASN: return '^';
   case tok_opORASN: return '|';
   case tok_opSLASN: return ::opSHL;
   case tok_opSRASN: return ::opSHR;
   default: return 0;
   }
}
} // namespace

bool Parser::startsExpression(S32 type) const
{
   switch (type)
   {
   case '(': case '-': case '!': case '~': case '*':
   case tok_STRING: case tok_TAGGED_STRING: case tok_INTEGER: case tok_FLOAT:
   case tok_rwBREAK: case tok_IDENTIFIER: case tok_VARIABLE: case tok_rwNEW:
      return true;
   default:
      return false;
   }
}

// expr → expr op expr | expr "?" expr ":" expr | unary
ExprNode* Parser::parseExpr(S32 minPrecedence)
{
   DepthGuard guard(*this);
   if (!guard.ok)
      return nullptr;
   ExprNode* left = parseUnary();
   S32 levels = 0;
   while (!failed())
   {
      S32 precedence = binaryPrecedence(peek().type);
      if (precedence < minPrecedence)
         break;
      // Each operator deepens the tree its left operand sits in.
      levels++;
      if (!enter())
         break;
      Token op = take();
      if (op.type == '?')
      {
         ExprNode* whenTrue = parseExpr();
         if (!expect(':'))
            break;
         left = ConditionalExprNode::alloc(left, whenTrue, parseExpr(precedence + 1));
      }
      else
         left = makeBinary(op, left, parseExpr(precedence + 1));
   }
   leave(levels);
   return failed() ? nullptr : left;
}

ExprNode* Parser::parseExprThen(S32 closer)
{
   ExprNode* expr = parseExpr();
   return !failed() && expect(closer) ? expr : nullptr;
}

// unary → "-" unary | "!" unary | "~" unary | "*" unary | postfix
ExprNode* Parser::parseUnary()
{
   S32 type = peek().type;
   if (type != '-' && type != '!' && type != '~' && type != '*')
      return parsePostfix(parsePrimary());
   DepthGuard guard(*this);
   if (!guard.ok)
      return nullptr;
   take();
   ExprNode* operand = parseUnary();
   if (failed())
      return nullptr;
   if (type == '-')
      return FloatUnaryExprNode::alloc('-', operand);
   if (type == '*')
      return TTagDerefNode::alloc(operand);
   return IntUnaryExprNode::alloc(type, operand);
}

// primary → "(" expr ")" | STRING | TAGGED_STRING | INTEGER | FLOAT | "break"
//         | IDENTIFIER ... | VARIABLE ... | new_object
ExprNode* Parser::parsePrimary()
{
   const Token& token = peek();
   switch (token.type)
   {
   case '(':
   {
      take();
      ExprNode* inner = parseExpr();
      if (!expect(')'))
         return nullptr;
      return mParenNode = inner;
   }
   case tok_STRING:
   case tok_TAGGED_STRING:
   {
      Token string = take();
      return StrConstNode::alloc(const_cast<char*>(string.text), string.type == tok_TAGGED_STRING);
   }
   case tok_INTEGER: return IntNode::alloc(S32(take().intValue));
   case tok_FLOAT: return FloatNode::alloc(take().floatValue);
   case tok_rwBREAK: take(); return ConstantNode::alloc(StringTable::insert("break"));
   case tok_IDENTIFIER: return parseIdentifierExpr();
   case tok_VARIABLE: return parseVariable();
   case tok_rwNEW: return parseNewObject();
   default: fail(); return nullptr;
   }
}

// call_expr → IDENTIFIER "(" args ")" | IDENTIFIER "::" IDENTIFIER "(" args ")"
// expr → IDENTIFIER
ExprNode* Parser::parseIdentifierExpr()
{
   StringTableEntry name, nameSpace;
   if (!parseQualifiedName(name, nameSpace) || (nameSpace && peek().type != '('))
      return fail(), nullptr;
   if (peek().type != '(')
      return ConstantNode::alloc(name);
   ExprNode* args = parseCallArgs();
   if (failed())
      return nullptr;
   return FuncCallExprNode::alloc(name, nameSpace, args, false);
}

// expr → VARIABLE | VARIABLE "[" index_list "]"
// effect_expr → VARIABLE ["[" index_list "]"] "=" expr
//             | VARIABLE ["[" index_list "]"] update_op
ExprNode* Parser::parseVariable()
{
   StringTableEntry name = take().text;
   ExprNode* index = nullptr;
   if (accept('['))
   {
      index = parseIndexList();
      if (!expect(']'))
         return nullptr;
   }
   if (accept('='))
   {
      ExprNode* value = parseExpr();
      return failed() ? nullptr : AssignExprNode::alloc(name, index, value);
   }
   S32 op = 0;
   ExprNode* operand = nullptr;
   if (parseUpdateOp(op, operand))
      return failed() ? nullptr : AssignOpExprNode::alloc(name, index, operand, op);
   return VarNode::alloc(name, index);
}

// update_op → "++" | "--" | ("+=" | "-=" | ... | ">>=") expr
// False when the next token is no update operator.
bool Parser::parseUpdateOp(S32& op, ExprNode*& operand)
{
   S32 type = peek().type;
   if (type == tok_opPLUSPLUS || type == tok_opMINUSMINUS)
   {
      take();
      op = type == tok_opPLUSPLUS ? '+' : '-';
      operand = FloatNode::alloc(1);
      return true;
   }
   op = updateOperator(type);
   if (!op)
      return false;
   take();
   operand = parseExpr();
   return true;
}

// postfix → primary { "." member }
ExprNode* Parser::parsePostfix(ExprNode* object)
{
   S32 levels = 0;
   bool assigned = false;
   while (object && !assigned && !failed() && peek().type == '.')
   {
      levels++;
      if (!enter())
         break;
      take();
      object = parseMember(object, assigned);
   }
   leave(levels);
   return failed() ? nullptr : object;
}

// member → IDENTIFIER "(" args ")"            (method call)
//        | field_ref [ "=" ... | update_op ]  (field access or assignment)
// field_ref → expr "." IDENTIFIER | expr "." IDENTIFIER "[" index_list "]"
// An assignment takes the rest of the expression: `assigned` is set.
ExprNode* Parser::parseMember(ExprNode* object, bool& assigned)
{
   if (peek().type != tok_IDENTIFIER)
      return fail(), nullptr;
   StringTableEntry field = take().text;
   if (peek().type == '(')
   {
      // The object becomes the method's first argument.
      object->mNext = parseCallArgs();
      return FuncCallExprNode::alloc(field, nullptr, object, true);
   }
   ExprNode* index = nullptr;
   if (accept('[') && (!(index = parseIndexList()) || !expect(']')))
      return nullptr;
   S32 type = peek().type;
   assigned = type == '=' || type == tok_opPLUSPLUS || type == tok_opMINUSMINUS ||
              updateOperator(type);
   if (assigned)
      return parseFieldAssign(object, field, index);
   return SlotAccessNode::alloc(object, index, field);
}

// effect_expr → field_ref "=" expr | field_ref "=" "{" expr_list "}"
//             | field_ref update_op
// Of a braced list only the first element is stored.
ExprNode* Parser::parseFieldAssign(ExprNode* object, StringTableEntry field, ExprNode* index)
{
   if (accept('='))
   {
      ExprNode* value;
      if (accept('{'))
      {
         value = parseExprList();
         if (!value || !expect('}'))
            return nullptr;
         value->mNext = nullptr;
      }
      else
         value = parseExpr();
      return failed() ? nullptr : SlotAssignNode::alloc(object, index, field, value);
   }
   S32 op = 0;
   ExprNode* operand = nullptr;
   parseUpdateOp(op, operand);
   return failed() ? nullptr : SlotAssignOpNode::alloc(object, index, field, op, operand);
}

// args → empty | expr_list, between parentheses
ExprNode* Parser::parseCallArgs()
{
   if (!expect('('))
      return nullptr;
   ExprNode* args = peek().type == ')' ? nullptr : parseExprList();
   expect(')');
   return failed() ? nullptr : args;
}

// expr_list → expr | expr_list "," expr
ExprNode* Parser::parseExprList()
{
   ExprNode* first = parseExpr();
   StmtNode* last = first;
   while (first && !failed() && accept(','))
   {
      last->mNext = parseExpr();
      last = last->mNext;
   }
   return failed() ? nullptr : first;
}

// index_list → expr | index_list "," expr   (joined by CommaCatExprNode)
ExprNode* Parser::parseIndexList()
{
   ExprNode* index = parseExpr();
   S32 levels = 0;
   while (!failed() && accept(','))
   {
      levels++;
      if (!enter())
         break;
      index = CommaCatExprNode::alloc(index, parseExpr());
   }
   leave(levels);
   return failed() ? nullptr : index;
}

// statement → effect_expr: a call, a new object, an assignment or an update,
// not in parentheses.
ExprNode* Parser::parseEffectExpr()
{
   mParenNode = nullptr;
   ExprNode* expr = parseExpr();
   if (failed())
      return nullptr;
   if (!expr->isEffect() || expr == mParenNode)
      return fail(), nullptr;
   return expr;
}

// new_object → "new" class_expr "(" name_expr parent ctor_args ")" [object body]
//   body: C-like "{" object_body "}", keyword object_body "end"
// name_expr → empty | expr;  ctor_args → empty | "," expr_list
ExprNode* Parser::parseNewObject()
{
   DepthGuard guard(*this);
   if (!guard.ok)
      return nullptr;
   take();
   ExprNode* className = parseClassExpr();
   if (!className || !expect('('))
      return nullptr;
   S32 type = peek().type;
   ExprNode* name = type == ':' || type == ',' || type == ')' ? nullptr : parseExpr();
   StringTableEntry parent = parseParent();
   ExprNode* args = !failed() && accept(',') ? parseExprList() : nullptr;
   if (!expect(')'))
      return nullptr;
   SlotAssignNode* fields = nullptr;
   ObjectDeclNode* children = nullptr;
   type = peek().type;
   bool hasBody = isCLike() ? type == '{'
                            : type == tok_IDENTIFIER || type == tok_rwDATABLOCK ||
                                 type == tok_rwNEW || type == tok_rwEND;
   if (hasBody)
   {
      if (isCLike())
         take();
      parseObjectBody(fields, children);
      if (!expect(isCLike() ? S32('}') : S32(tok_rwEND)))
         return nullptr;
   }
   return ObjectDeclNode::alloc(className, name, args, parent, fields, children, false);
}

// class_expr → IDENTIFIER | "(" expr ")"
ExprNode* Parser::parseClassExpr()
{
   if (peek().type == tok_IDENTIFIER)
      return ConstantNode::alloc(take().text);
   if (!expect('('))
      return nullptr;
   ExprNode* expr = parseExpr();
   return expect(')') ? expr : nullptr;
}

// parent → empty | ":" IDENTIFIER
StringTableEntry Parser::parseParent()
{
   if (!accept(':'))
      return nullptr;
   if (peek().type != tok_IDENTIFIER)
      return fail(), nullptr;
   return take().text;
}

// object_body → empty | field_inits | child_objects | field_inits child_objects
// child_objects → new_object ";" | child_objects new_object ";"
void Parser::parseObjectBody(SlotAssignNode*& slots, ObjectDeclNode*& children)
{
   slots = parseFieldInits(false);
   ObjectDeclNode* last = nullptr;
   while (!failed() && peek().type == tok_rwNEW)
   {
      auto* child = static_cast<ObjectDeclNode*>(parseNewObject());
      if (!child || !parseEndOfStatement())
         return;
      if (children)
         last->mNext = child;
      else
         children = child;
      last = child;
   }
}

// field_inits → field_init | field_inits field_init
SlotAssignNode* Parser::parseFieldInits(bool required)
{
   SlotAssignNode* first = nullptr;
   SlotAssignNode* last = nullptr;
   while (!failed() && (peek().type == tok_IDENTIFIER || peek().type == tok_rwDATABLOCK))
   {
      SlotAssignNode* field = parseFieldInit();
      if (!field)
         return nullptr;
      if (first)
         last->mNext = field;
      else
         first = field;
      last = field;
   }
   if (required && !first)
      fail();
   return first;
}

// field_init → IDENTIFIER "=" expr end | "datablock" "=" expr end
//            | IDENTIFIER "[" index_list "]" "=" expr end
SlotAssignNode* Parser::parseFieldInit()
{
   Token name = take();
   StringTableEntry field =
      name.type == tok_rwDATABLOCK ? StringTable::insert("datablock") : name.text;
   ExprNode* index = nullptr;
   if (name.type == tok_IDENTIFIER && accept('['))
   {
      index = parseIndexList();
      if (!expect(']'))
         return nullptr;
   }
   if (!expect('='))
      return nullptr;
   ExprNode* value = parseExpr();
   if (failed() || !parseEndOfStatement())
      return nullptr;
   return SlotAssignNode::alloc(nullptr, index, field, value);
}
} // namespace Compiler
