// Building syntax-tree nodes in the node arena, and the switch rewrite.
#include "console/compiler/ast.h"

#include "core/stringTable.h"

#include <new>
#include <strings.h>

namespace
{
// The common way to create a node. T() runs the StmtNode constructor and the member defaults, so
// each alloc only has to store its own arguments, and any field it does not mention has the
// default from the header.
template <class T>
T* newNode()
{
   // Placement new into arena memory. The result must not be passed to delete, because the memory
   // goes back only when the arena is emptied.
   return new (Compiler::allocNodeMemory(sizeof(T))) T();
}
} // namespace

// Takes a snapshot of the compiler's position. For a node built after its parts this is where
// parsing has got to, not where the construct began.
StmtNode::StmtNode() : mFileName(Compiler::getCurrentFile()), mLine(Compiler::getCurrentLine())
{
}

// Links the whole of next, including whatever already follows it: appending B, C to A gives A, B,
// C. A null next changes nothing. Appending a node that is already in this chain would close it
// into a loop and later walks would not end.
void StmtNode::append(StmtNode* next)
{
   // Each call starts from this node, so building a long list by appending to its head costs more
   // with every item.
   StmtNode* walk = this;
   while (walk->mNext)
      walk = walk->mNext;
   walk->mNext = next;
}

void StmtNode::addBreakCount()
{
   // This test must give the same answer for a statement here and in addBreakLine. If gInFunction
   // differed between the passes, the number of records written would not match the number
   // counted.
   if (Compiler::gInFunction)
      Compiler::gLineBreakCount++;
}

void StmtNode::addBreakLine(U32 ip)
{
   if (!Compiler::gInFunction)
      return;
   // Slots are handed out in the order statements are compiled. gLineBreaks must have room for two
   // words per counted record, as no bound is checked here.
   U32 slot = Compiler::gLineBreaksWritten++;
   // A record is a line and then a code index. The third record has slot 2, so its line goes to
   // entry 4 and its code index to entry 5.
   Compiler::gLineBreaks[slot * 2] = CodeWord(U32(mLine));
   Compiler::gLineBreaks[slot * 2 + 1] = ip;
}

// --- statements -------------------------------------------------------------------

BreakStmtNode* BreakStmtNode::alloc()
{
   return newNode<BreakStmtNode>();
}

ContinueStmtNode* ContinueStmtNode::alloc()
{
   return newNode<ContinueStmtNode>();
}

ReturnStmtNode* ReturnStmtNode::alloc(ExprNode* expr)
{
   ReturnStmtNode* node = newNode<ReturnStmtNode>();
   node->mExpr = expr;
   return node;
}

IfStmtNode* IfStmtNode::alloc(S32 line, ExprNode* test, StmtNode* ifBlock, StmtNode* elseBlock,
                              bool propagate)
{
   IfStmtNode* node = newNode<IfStmtNode>();
   node->mLine = line;
   node->mTestExpr = test;
   node->mIfBlock = ifBlock;
   node->mElseBlock = elseBlock;
   node->mPropagate = propagate;
   return node;
}

namespace
{
// (switch value == v1) || (switch value == v2) || ..., the first value
// leftmost; "$=" in place of "==" for a string switch.
ExprNode* buildCaseTest(ExprNode* switchValue, ExprNode* values, bool string)
{
   // Stays null if the chain is empty, and then null is returned. For values 1, 2, 3 it becomes
   // first the test for 1, then (1 or 2), then ((1 or 2) or 3).
   ExprNode* test = nullptr;
   while (values)
   {
      ExprNode* value = values;
      // The link must be read before the next statement clears it, or the remaining values would
      // be lost.
      values = static_cast<ExprNode*>(values->mNext);
      // The value now becomes an operand of a comparison, so it must no longer point to the other
      // case values.
      value->mNext = nullptr;
      // Each comparison gets the same switchValue pointer, so the result is a tree with a shared
      // node, and a walk reaches that node once per case value. The cast gives both branches of
      // the conditional a common pointer type.
      ExprNode* compare = string ? static_cast<ExprNode*>(StreqExprNode::alloc(switchValue, value, true))
                                 : IntBinaryExprNode::alloc(opEQ, switchValue, value);
      test = test ? IntBinaryExprNode::alloc(opOR, test, compare) : compare;
   }
   return test;
}
} // namespace

// Call this once, on the first case of the chain. Afterwards mTestExpr holds a finished test, and
// a second call would compare the switch value with that test.
void IfStmtNode::propagateSwitchExpr(ExprNode* left, bool string)
{
   for (IfStmtNode* walk = this; walk;)
   {
      // The value chain is taken apart and replaced in place, so the old list can no longer be
      // walked.
      walk->mTestExpr = buildCaseTest(left, walk->mTestExpr, string);
      // The flag is what makes the cast valid. With two cases and a default, the first node leads
      // to the second; the second has the flag clear, so the loop stops before it could take the
      // default body for an IfStmtNode.
      walk = walk->mPropagate ? static_cast<IfStmtNode*>(walk->mElseBlock) : nullptr;
   }
}

LoopStmtNode* LoopStmtNode::alloc(S32 line, ExprNode* init, ExprNode* test, ExprNode* step,
                                  StmtNode* body, bool isDoLoop)
{
   LoopStmtNode* node = newNode<LoopStmtNode>();
   // The caller passes the line where the loop starts, since the body has already been parsed and
   // the constructor saw a later one.
   node->mLine = line;
   node->mInitExpr = init;
   node->mTestExpr = test;
   node->mEndLoopExpr = step;
   node->mLoopBlock = body;
   node->mIsDoLoop = isDoLoop;
   return node;
}

FunctionDeclStmtNode* FunctionDeclStmtNode::alloc(StringTableEntry name, StringTableEntry nameSpace,
                                                  VarNode* args, StmtNode* stmts)
{
   FunctionDeclStmtNode* node = newNode<FunctionDeclStmtNode>();
   node->mFnName = name;
   node->mNameSpace = nameSpace;
   node->mArgs = args;
   node->mStmts = stmts;
   return node;
}

void FunctionDeclStmtNode::setPackage(StringTableEntry packageName)
{
   // The pointer is stored as it is, so the caller must pass an interned name that outlives the
   // tree.
   mPackage = packageName;
}

// --- expressions ----------------------------------------------------------------

IntUnaryExprNode* IntUnaryExprNode::alloc(S32 op, ExprNode* expr)
{
   IntUnaryExprNode* node = newNode<IntUnaryExprNode>();
   node->mOp = op;
   node->mExpr = expr;
   return node;
}

FloatUnaryExprNode* FloatUnaryExprNode::alloc(S32 op, ExprNode* expr)
{
   FloatUnaryExprNode* node = newNode<FloatUnaryExprNode>();
   node->mOp = op;
   node->mExpr = expr;
   return node;
}

VarNode* VarNode::alloc(StringTableEntry name, ExprNode* arrayIndex)
{
   VarNode* node = newNode<VarNode>();
   node->mVarName = name;
   node->mArrayIndex = arrayIndex;
   return node;
}

IntNode* IntNode::alloc(S32 value)
{
   IntNode* node = newNode<IntNode>();
   node->mValue = value;
   return node;
}

FloatNode* FloatNode::alloc(F64 value)
{
   FloatNode* node = newNode<FloatNode>();
   node->mValue = value;
   return node;
}

StrConstNode* StrConstNode::alloc(char* str, bool tag)
{
   StrConstNode* node = newNode<StrConstNode>();
   // Only the pointer is kept, so the caller must already have placed the text in lasting memory.
   node->mStr = str;
   node->mTag = tag;
   return node;
}

ConstantNode* ConstantNode::alloc(StringTableEntry value)
{
   ConstantNode* node = newNode<ConstantNode>();
   node->mValue = value;
   return node;
}

ConditionalExprNode* ConditionalExprNode::alloc(ExprNode* test, ExprNode* trueExpr,
                                                ExprNode* falseExpr)
{
   ConditionalExprNode* node = newNode<ConditionalExprNode>();
   node->mTestExpr = test;
   node->mTrueExpr = trueExpr;
   node->mFalseExpr = falseExpr;
   return node;
}

AssignExprNode* AssignExprNode::alloc(StringTableEntry name, ExprNode* arrayIndex, ExprNode* expr)
{
   AssignExprNode* node = newNode<AssignExprNode>();
   node->mVarName = name;
   node->mArrayIndex = arrayIndex;
   node->mExpr = expr;
   return node;
}

namespace
{
// The opcode and working kind of an update operator.
void getAssignOpTypeOp(S32 op, ValueKind& kind, U32& opcode)
{
   using namespace Compiler;
   // Integer is the default, and the four arithmetic cases below change it to float. So x /= 2
   // with x at 7 works in floating point and gives 3.5, while x %= 2 works on integers and gives
   // 1.
   kind = KindInt;
   switch (op)
   {
   case '+': kind = KindFloat; opcode = OP_FLOAT_ADD; break;
   case '-': kind = KindFloat; opcode = OP_FLOAT_SUB; break;
   case '*': kind = KindFloat; opcode = OP_FLOAT_MUL; break;
   case '/': kind = KindFloat; opcode = OP_FLOAT_DIV; break;
   case '%': opcode = OP_INT_MOD; break;
   case '&': opcode = OP_INT_AND; break;
   case '^': opcode = OP_INT_XOR; break;
   case '|': opcode = OP_INT_OR; break;
   // The shift codes lie above 255, so they can share this switch with the character cases.
   case opSHL: opcode = OP_INT_SHL; break;
   case opSHR: opcode = OP_INT_SHR; break;
   // An operator with no update form, such as '<', ends up with OP_INVALID and KindInt. No error
   // is raised here.
   default: opcode = OP_INVALID; break;
   }
}
} // namespace

AssignOpExprNode* AssignOpExprNode::alloc(StringTableEntry name, ExprNode* arrayIndex,
                                          ExprNode* expr, S32 op)
{
   AssignOpExprNode* node = newNode<AssignOpExprNode>();
   node->mVarName = name;
   node->mArrayIndex = arrayIndex;
   node->mExpr = expr;
   node->mOp = op;
   // Opcode and kind are settled while the tree is built, so getPreferredType can be asked by a
   // parent at any time after this.
   getAssignOpTypeOp(op, node->mSubType, node->mOperand);
   return node;
}

TTagDerefNode* TTagDerefNode::alloc(ExprNode* expr)
{
   TTagDerefNode* node = newNode<TTagDerefNode>();
   node->mExpr = expr;
   return node;
}

FuncCallExprNode* FuncCallExprNode::alloc(StringTableEntry name, StringTableEntry nameSpace,
                                          ExprNode* args, bool methodCall)
{
   FuncCallExprNode* node = newNode<FuncCallExprNode>();
   node->mFuncName = name;
   node->mNameSpace = nameSpace;
   node->mArgs = args;
   // The method flag wins, and the namespace is not looked at then. Otherwise "Parent" is matched
   // without regard to case, so PARENT also gives ParentCall; the null test comes first because
   // strcasecmp needs a real string. Other names keep the default FunctionCall.
   if (methodCall)
      node->mCallType = Compiler::MethodCall;
   else if (nameSpace && !strcasecmp(nameSpace, "Parent"))
      node->mCallType = Compiler::ParentCall;
   return node;
}

SlotAccessNode* SlotAccessNode::alloc(ExprNode* object, ExprNode* arrayExpr, StringTableEntry slot)
{
   SlotAccessNode* node = newNode<SlotAccessNode>();
   node->mObjectExpr = object;
   node->mArrayExpr = arrayExpr;
   node->mSlotName = slot;
   return node;
}

SlotAssignNode* SlotAssignNode::alloc(ExprNode* object, ExprNode* arrayExpr, StringTableEntry slot,
                                      ExprNode* value)
{
   SlotAssignNode* node = newNode<SlotAssignNode>();
   node->mObjectExpr = object;
   node->mArrayExpr = arrayExpr;
   node->mSlotName = slot;
   node->mValueExpr = value;
   return node;
}

SlotAssignOpNode* SlotAssignOpNode::alloc(ExprNode* object, ExprNode* arrayExpr,
                                          StringTableEntry slot, S32 op, ExprNode* value)
{
   SlotAssignOpNode* node = newNode<SlotAssignOpNode>();
   node->mObjectExpr = object;
   node->mArrayExpr = arrayExpr;
   node->mSlotName = slot;
   node->mOp = op;
   node->mValueExpr = value;
   // Uses the same table as AssignOpExprNode::alloc, so an update operator has the same opcode and
   // kind on a slot as on a variable.
   getAssignOpTypeOp(op, node->mSubType, node->mOperand);
   return node;
}

ObjectDeclNode* ObjectDeclNode::alloc(ExprNode* classExpr, ExprNode* nameExpr, ExprNode* args,
                                      StringTableEntry parent, SlotAssignNode* slots,
                                      ObjectDeclNode* subObjects, bool datablock)
{
   ObjectDeclNode* node = newNode<ObjectDeclNode>();
   node->mClassNameExpr = classExpr;
   node->mObjectNameExpr = nameExpr;
   node->mArgList = args;
   // Replaces null with the interned empty string, so later code can use the parent name without a
   // null test.
   node->mParentObject = parent ? parent : StringTable::empty();
   node->mSlotDecls = slots;
   // Takes the head of an already linked chain of children. A child has a single mNext, so it can
   // belong to one parent only.
   node->mSubObjects = subObjects;
   node->mIsDatablock = datablock;
   return node;
}

FloatBinaryExprNode* FloatBinaryExprNode::alloc(S32 op, ExprNode* left, ExprNode* right)
{
   FloatBinaryExprNode* node = newNode<FloatBinaryExprNode>();
   node->mOp = op;
   node->mLeft = left;
   node->mRight = right;
   return node;
}

// The caller picks the node class, and with it the kind of the result. The opcode is not chosen
// here, unlike in the update nodes, so mOperand stays 0 for now.
IntBinaryExprNode* IntBinaryExprNode::alloc(S32 op, ExprNode* left, ExprNode* right)
{
   IntBinaryExprNode* node = newNode<IntBinaryExprNode>();
   node->mOp = op;
   node->mLeft = left;
   node->mRight = right;
   return node;
}

// Leaves mOp at 0; eq alone tells equal from not equal.
StreqExprNode* StreqExprNode::alloc(ExprNode* left, ExprNode* right, bool eq)
{
   StreqExprNode* node = newNode<StreqExprNode>();
   node->mLeft = left;
   node->mRight = right;
   node->mEq = eq;
   return node;
}

StrcatExprNode* StrcatExprNode::alloc(ExprNode* left, ExprNode* right, S32 appendChar)
{
   StrcatExprNode* node = newNode<StrcatExprNode>();
   node->mLeft = left;
   node->mRight = right;
   // Kept as a number next to the operands and not as a node of its own, so a walk over mLeft and
   // mRight does not meet it.
   node->mAppendChar = appendChar;
   return node;
}

CommaCatExprNode* CommaCatExprNode::alloc(ExprNode* left, ExprNode* right)
{
   CommaCatExprNode* node = newNode<CommaCatExprNode>();
   node->mLeft = left;
   node->mRight = right;
   return node;
}
