// Code generation for expressions. Each node produces its value in the kind
// the parent asks for, appending one conversion opcode when the kind it
// produces naturally differs; the conversion counts in its size.
#include "console/compiler/ast.h"

#include "console/console.h"

#include <strings.h>

using namespace Compiler;

namespace
{
// Pairs with emitConv: a node adds this to its size for the same two kinds that its compile later
// hands to emitConv, so the passes agree word for word. KindNone as the target differs from a real
// kind too, so an unwanted value still costs one word.
U32 convSize(ValueKind from, ValueKind to)
{
   return from == to ? 0 : 1;
}

U32 emitConv(CodeWord* code, U32 ip, ValueKind from, ValueKind to)
{
   if (from != to)
      code[ip++] = conversionOp(from, to);
   return ip;
}

// The number a string or identifier constant stands for: its decimal reading;
// when that is 0, "true" gives 1 and anything but "false" gives 0 with a warning.
F64 constantNumber(const char* text, const StmtNode* node)
{
   // A non-zero reading is taken before the words are looked at, so the two comparisons below see
   // just those texts that read as 0. A node without a file name gets its 0 with no warning.
   F64 value = readFloat(text);
   if (value != 0)
      return value;
   if (!strcasecmp(text, "true"))
      return 1;
   if (strcasecmp(text, "false") && node->mFileName)
      Con::warnf("%s (%d): string always evaluates to 0.", node->mFileName, node->mLine);
   return 0;
}

// A number for an int or float parent: PUSH_INT_CONST value, or PUSH_FLOAT_CONST
// with the index the first pass stored in `index`.
U32 precompileNumber(F64 value, ValueKind kind, U32& index)
{
   // An unwanted constant takes no words and adds nothing to the float table.
   if (kind == KindNone)
      return 0;
   // The table is chosen by where the node stands, global code or function body, so the index is
   // fixed now and kept for the second pass. An int needs no entry, as its value goes straight
   // into the code.
   if (kind == KindFloat)
      index = gCurrentFloats->add(value);
   return 2;
}

// KindNone matches neither branch and emits nothing, in step with the size 0 of precompileNumber.
// KindString would also emit nothing, though it is sized as 2, so callers must deal with strings
// before they come here.
U32 compileNumber(CodeWord* code, U32 ip, F64 value, ValueKind kind, U32 index)
{
   if (kind == KindInt)
   {
      code[ip++] = OP_PUSH_INT_CONST;
      code[ip++] = floatToInt(value);
   }
   else if (kind == KindFloat)
   {
      code[ip++] = OP_PUSH_FLOAT_CONST;
      code[ip++] = index;
   }
   return ip;
}

// A kind other than int or float selects the string opcode, KindNone included. Callers therefore
// rule KindNone out first, as VarNode does, or pass a subtype that is already settled.
U32 loadVarOp(ValueKind kind)
{
   return kind == KindInt ? OP_LOAD_VAR_INT : kind == KindFloat ? OP_LOAD_VAR_FLOAT : OP_LOAD_VAR_STRING;
}

U32 storeVarOp(ValueKind kind)
{
   return kind == KindInt ? OP_STORE_VAR_INT : kind == KindFloat ? OP_STORE_VAR_FLOAT : OP_STORE_VAR_STRING;
}

U32 loadFieldOp(ValueKind kind)
{
   return kind == KindInt ? OP_LOAD_FIELD_INT : kind == KindFloat ? OP_LOAD_FIELD_FLOAT : OP_LOAD_FIELD_STRING;
}

U32 storeFieldOp(ValueKind kind)
{
   return kind == KindInt ? OP_STORE_FIELD_INT : kind == KindFloat ? OP_STORE_FIELD_FLOAT : OP_STORE_FIELD_STRING;
}

// Selecting an indexed variable: PUSH_IDENT_CONST name, STRING_ADVANCE, the
// index as string, STRING_REWIND (the name and index now read as one text),
// then the select opcode. 5 words plus the index.
U32 compileIndexedSelect(CodeWord* code, U32 ip, StringTableEntry name, ExprNode* index, U32 op)
{
   code[ip++] = OP_PUSH_IDENT_CONST;
   // compileIdent needs the index of the very word it fills, so ip moves on in a step of its own
   // afterwards.
   code[ip] = compileIdent(name, ip);
   ip++;
   code[ip++] = OP_STRING_ADVANCE;
   ip = index->compile(code, ip, KindString);
   code[ip++] = OP_STRING_REWIND;
   code[ip++] = op;
   return ip;
}

U32 compileSelect(CodeWord* code, U32 ip, StringTableEntry name, U32 op)
{
   code[ip++] = op;
   code[ip] = compileIdent(name, ip);
   return ip + 1;
}

// Field access: [index, STRING_ADVANCE]; object; SELECT_OBJECT; SELECT_FIELD
// name; [STRING_REWIND_TERMINATE, SELECT_FIELD_INDEX]. 4 words, 3 more and the
// index with an index, plus the object.
U32 precompileFieldSelect(ExprNode* object, ExprNode* index, StringTableEntry slot)
{
   // The 3 with an index are STRING_ADVANCE, STRING_REWIND_TERMINATE and SELECT_FIELD_INDEX; the 3
   // for the object are SELECT_OBJECT, SELECT_FIELD and the name. A 2-word index and a 3-word
   // object give 2 + 3 + 3 + 3 = 11. The load or store that follows is counted by the caller.
   U32 size = index ? index->precompile(KindString) + 3 : 0;
   size += object->precompile(KindString) + 3;
   precompileIdent(slot);
   return size;
}

U32 compileFieldSelect(CodeWord* code, U32 ip, ExprNode* object, ExprNode* index,
                       StringTableEntry slot)
{
   // The index text is built first and set aside by the advance, because the object expression is
   // evaluated as a string too and would otherwise overwrite it. The terminate after the field
   // name brings the index back for SELECT_FIELD_INDEX.
   if (index)
   {
      ip = index->compile(code, ip, KindString);
      code[ip++] = OP_STRING_ADVANCE;
   }
   ip = object->compile(code, ip, KindString);
   code[ip++] = OP_SELECT_OBJECT;
   ip = compileSelect(code, ip, slot, OP_SELECT_FIELD);
   if (index)
   {
      code[ip++] = OP_STRING_REWIND_TERMINATE;
      code[ip++] = OP_SELECT_FIELD_INDEX;
   }
   return ip;
}
} // namespace

// --- constants ------------------------------------------------------------------------

U32 IntNode::precompile(ValueKind kind)
{
   // mIndex holds a string table index for a string parent and a float table index for a float
   // parent. Both passes must therefore ask for the same kind, or the second would use an index
   // from the wrong table. The same holds for the other constant nodes.
   if (kind == KindString)
   {
      mIndex = gCurrentStrings->addInt(U32(mValue));
      return 2;
   }
   return precompileNumber(F64(mValue), kind, mIndex);
}

U32 IntNode::compile(CodeWord* code, U32 ip, ValueKind kind)
{
   // An int parent gets the value as it is, without the detour through F64 and floatToInt that
   // compileNumber would take.
   if (kind == KindInt)
   {
      code[ip++] = OP_PUSH_INT_CONST;
      code[ip++] = U32(mValue);
   }
   else if (kind == KindString)
   {
      code[ip++] = OP_PUSH_STRING_CONST;
      code[ip++] = mIndex;
   }
   else
      ip = compileNumber(code, ip, F64(mValue), kind, mIndex);
   return ip;
}

// The constant is turned into the parent's kind while compiling, so no conversion opcode follows
// it: int, float and string forms each take 2 words.
U32 FloatNode::precompile(ValueKind kind)
{
   if (kind == KindString)
   {
      mIndex = gCurrentStrings->addFloat(mValue);
      return 2;
   }
   return precompileNumber(mValue, kind, mIndex);
}

U32 FloatNode::compile(CodeWord* code, U32 ip, ValueKind kind)
{
   if (kind != KindString)
      return compileNumber(code, ip, mValue, kind, mIndex);
   code[ip++] = OP_PUSH_STRING_CONST;
   code[ip++] = mIndex;
   return ip;
}

U32 StrConstNode::precompile(ValueKind kind)
{
   if (kind == KindString)
   {
      mIndex = gCurrentStrings->add(mStr, true, mTag);
      return 2;
   }
   // The number is worked out once, in the first pass, and kept in mFVal, so a warning appears
   // once per precompile and not again when the code is written. A string whose value is not
   // wanted is never read as a number and gives no warning.
   if (kind != KindNone)
      mFVal = constantNumber(mStr, this);
   return precompileNumber(mFVal, kind, mIndex);
}

U32 StrConstNode::compile(CodeWord* code, U32 ip, ValueKind kind)
{
   if (kind != KindString)
      return compileNumber(code, ip, mFVal, kind, mIndex);
   // The tag matters in the string form alone; as a number, a tagged string is read from its text
   // like a plain one.
   code[ip++] = mTag ? OP_PUSH_TAG_CONST : OP_PUSH_STRING_CONST;
   code[ip++] = mIndex;
   return ip;
}

// Unlike a quoted string, the string form goes through the identifier functions and not through
// the current string table. Its second word is therefore written by compileIdent and mIndex stays
// unused for it.
U32 ConstantNode::precompile(ValueKind kind)
{
   if (kind == KindString)
   {
      precompileIdent(mValue);
      return 2;
   }
   if (kind != KindNone)
      mFVal = constantNumber(mValue, this);
   return precompileNumber(mFVal, kind, mIndex);
}

U32 ConstantNode::compile(CodeWord* code, U32 ip, ValueKind kind)
{
   if (kind != KindString)
      return compileNumber(code, ip, mFVal, kind, mIndex);
   code[ip++] = OP_PUSH_IDENT_CONST;
   code[ip] = compileIdent(mValue, ip);
   return ip + 1;
}

// --- variables ----------------------------------------------------------------------------

U32 VarNode::precompile(ValueKind kind)
{
   // Reading a variable for no purpose emits nothing, and its index expression is dropped with it,
   // so a call inside that index does not run. compile makes the same early exit.
   if (kind == KindNone)
      return 0;
   precompileIdent(mVarName);
   // The 6 are the five words of compileIndexedSelect and the load; the 3 are the select opcode,
   // the name and the load. With a 2-word constant index, %a[1] takes 2 + 6 = 8 words.
   return mArrayIndex ? mArrayIndex->precompile(KindString) + 6 : 3;
}

U32 VarNode::compile(CodeWord* code, U32 ip, ValueKind kind)
{
   if (kind == KindNone)
      return ip;
   if (mArrayIndex)
      ip = compileIndexedSelect(code, ip, mVarName, mArrayIndex, OP_SELECT_VAR_INDEXED);
   else
      ip = compileSelect(code, ip, mVarName, OP_SELECT_VAR);
   code[ip++] = loadVarOp(kind);
   return ip;
}

// value; [STRING_ADVANCE]; select with create; [STRING_REWIND_TERMINATE]; store.
// The advance and terminate keep a string value while the indexed name is built.
U32 AssignExprNode::precompile(ValueKind kind)
{
   // The stored kind is what the expression prefers, else what the parent wants, else string. For
   // a statement with no preference on either side that means a string store, and then one
   // conversion word because the parent asked for KindNone. compile relies on the choice kept in
   // mSubType.
   mSubType = mExpr->getPreferredType();
   if (mSubType == KindNone)
      mSubType = kind;
   if (mSubType == KindNone)
      mSubType = KindString;
   U32 size = mExpr->precompile(mSubType);
   precompileIdent(mVarName);
   if (mArrayIndex)
      size += mArrayIndex->precompile(KindString) + 5 + (mSubType == KindString ? 2 : 0);
   else
      size += 2;
   // The 1 is the store opcode. A 2-word int constant assigned to a plain variable as a statement
   // takes 2 + 2 + 1 + 1 = 6 words, the last one being the conversion to KindNone.
   return size + 1 + convSize(mSubType, kind);
}

U32 AssignExprNode::compile(CodeWord* code, U32 ip, ValueKind kind)
{
   ip = mExpr->compile(code, ip, mSubType);
   if (mArrayIndex)
   {
      if (mSubType == KindString)
         code[ip++] = OP_STRING_ADVANCE;
      ip = compileIndexedSelect(code, ip, mVarName, mArrayIndex, OP_SELECT_VAR_INDEXED_CREATE);
      if (mSubType == KindString)
         code[ip++] = OP_STRING_REWIND_TERMINATE;
   }
   else
      ip = compileSelect(code, ip, mVarName, OP_SELECT_VAR_CREATE);
   code[ip++] = storeVarOp(mSubType);
   return emitConv(code, ip, mSubType, kind);
}

// operand; select with create; LOAD; operator; STORE. The operand is computed
// first, so the loaded variable is the left operand of the operator.
U32 AssignOpExprNode::precompile(ValueKind kind)
{
   // mSubType is read here but not chosen, so it must be set before the first pass, as must
   // mOperand before the second. The final 3 words are load, operator and store.
   U32 size = mExpr->precompile(mSubType);
   precompileIdent(mVarName);
   size += mArrayIndex ? mArrayIndex->precompile(KindString) + 5 : 2;
   return size + 3 + convSize(mSubType, kind);
}

U32 AssignOpExprNode::compile(CodeWord* code, U32 ip, ValueKind kind)
{
   ip = mExpr->compile(code, ip, mSubType);
   // No STRING_ADVANCE protects the operand while an indexed name is built, so this layout suits a
   // numeric mSubType; a string operand would be overwritten by the name.
   if (mArrayIndex)
      ip = compileIndexedSelect(code, ip, mVarName, mArrayIndex, OP_SELECT_VAR_INDEXED_CREATE);
   else
      ip = compileSelect(code, ip, mVarName, OP_SELECT_VAR_CREATE);
   // One select serves both the load and the store, so an index expression with side effects runs
   // once.
   code[ip++] = loadVarOp(mSubType);
   code[ip++] = mOperand;
   code[ip++] = storeVarOp(mSubType);
   return emitConv(code, ip, mSubType, kind);
}

// --- operators ----------------------------------------------------------------------------

U32 FloatUnaryExprNode::precompile(ValueKind kind)
{
   return mExpr->precompile(KindFloat) + 1 + convSize(KindFloat, kind);
}

U32 FloatUnaryExprNode::compile(CodeWord* code, U32 ip, ValueKind kind)
{
   ip = mExpr->compile(code, ip, KindFloat);
   code[ip++] = OP_FLOAT_NEG;
   return emitConv(code, ip, KindFloat, kind);
}

U32 IntUnaryExprNode::precompile(ValueKind kind)
{
   ValueKind prefer = mExpr->getPreferredType();
   // "~" works on an int whatever its operand prefers. "!" tests a float or string operand as a
   // float, so that 0.5 is not turned into an int before it is compared with zero.
   mIntegerOperand = mOp == '~' || (prefer != KindFloat && prefer != KindString);
   return mExpr->precompile(mIntegerOperand ? KindInt : KindFloat) + 1 + convSize(KindInt, kind);
}

U32 IntUnaryExprNode::compile(CodeWord* code, U32 ip, ValueKind kind)
{
   ip = mExpr->compile(code, ip, mIntegerOperand ? KindInt : KindFloat);
   if (mOp == '~')
      code[ip++] = OP_INT_COMPLEMENT;
   else
      code[ip++] = mIntegerOperand ? OP_INT_NOT : OP_FLOAT_NOT;
   return emitConv(code, ip, KindInt, kind);
}

namespace
{
U32 floatBinaryOp(S32 op)
{
   switch (op)
   {
   case '+': return OP_FLOAT_ADD;
   case '-': return OP_FLOAT_SUB;
   case '*': return OP_FLOAT_MUL;
   case '/': return OP_FLOAT_DIV;
   default: return OP_INVALID;
   }
}

// The opcode of an integer-result operator and the kind of its operands.
U32 intBinaryOp(S32 op, ValueKind& operandKind)
{
   // Comparisons give an int but take float operands, so 1 < 1.5 is decided on the unconverted
   // values. The operators in the second switch take int operands.
   operandKind = KindFloat;
   switch (op)
   {
   case '<': return OP_FLOAT_LT;
   case '>': return OP_FLOAT_GT;
   case opLE: return OP_FLOAT_LE;
   case opGE: return OP_FLOAT_GE;
   case opEQ: return OP_FLOAT_EQ;
   case opNE: return OP_FLOAT_NE;
   default: break;
   }
   operandKind = KindInt;
   switch (op)
   {
   case '^': return OP_INT_XOR;
   case '%': return OP_INT_MOD;
   case '&': return OP_INT_AND;
   case '|': return OP_INT_OR;
   case opSHL: return OP_INT_SHL;
   case opSHR: return OP_INT_SHR;
   case opAND: return OP_LOGICAL_AND;
   case opOR: return OP_LOGICAL_OR;
   default: return OP_INVALID;
   }
}
} // namespace

U32 FloatBinaryExprNode::precompile(ValueKind kind)
{
   U32 size = mRight->precompile(KindFloat);
   size += mLeft->precompile(KindFloat);
   return size + 1 + convSize(KindFloat, kind);
}

U32 FloatBinaryExprNode::compile(CodeWord* code, U32 ip, ValueKind kind)
{
   // The right operand is computed first so that the left one ends on top, where the operator
   // expects it: 10 - 4 pushes 4, then 10, then FLOAT_SUB. A call in the right operand therefore
   // runs before one in the left.
   ip = mRight->compile(code, ip, KindFloat);
   ip = mLeft->compile(code, ip, KindFloat);
   code[ip++] = floatBinaryOp(mOp);
   return emitConv(code, ip, KindFloat, kind);
}

// "&&" and "||" short-circuit: left; JUMP_ZERO_KEEP / JUMP_NONZERO_KEEP end;
// right. The others: right; left; operator.
U32 IntBinaryExprNode::precompile(ValueKind kind)
{
   // The first pass visits the operands in the order the second emits them.
   mOperand = intBinaryOp(mOp, mSubType);
   ExprNode* first = isShortCircuit() ? mLeft : mRight;
   U32 size = first->precompile(mSubType);
   size += (first == mLeft ? mRight : mLeft)->precompile(mSubType);
   // A short circuit costs a jump and its target; the other operators cost one opcode.
   return size + (isShortCircuit() ? 2 : 1) + convSize(KindInt, kind);
}

U32 IntBinaryExprNode::compile(CodeWord* code, U32 ip, ValueKind kind)
{
   if (isShortCircuit())
   {
      // KindInt here equals the mSubType that precompile used, because intBinaryOp sets int
      // operands for both logical operators. Changing one place alone would break the size match.
      ip = mLeft->compile(code, ip, KindInt);
      code[ip++] = mOp == opAND ? OP_JUMP_ZERO_KEEP : OP_JUMP_NONZERO_KEEP;
      // The target is not known yet, so its word is left free and filled in once the right operand
      // is written. With a 3-word left operand at 10, the jump is at 13, the free word at 14, a
      // 3-word right operand at 15 to 17 and the target is 18.
      U32 jumpSlot = ip++;
      ip = mRight->compile(code, ip, KindInt);
      // The target lies before the conversion below, so the kept left value and the computed right
      // value both pass through it.
      code[jumpSlot] = ip;
   }
   else
   {
      ip = mRight->compile(code, ip, mSubType);
      ip = mLeft->compile(code, ip, mSubType);
      code[ip++] = mOperand;
   }
   return emitConv(code, ip, KindInt, kind);
}

U32 StreqExprNode::precompile(ValueKind kind)
{
   U32 size = mLeft->precompile(KindString);
   // The 2 are STRING_ADVANCE_NUL and STRING_COMPARE. The "not equal" form reuses the same
   // comparison and adds INT_NOT, which is the extra word in the return.
   size += mRight->precompile(KindString) + 2;
   return size + (mEq ? 0 : 1) + convSize(KindInt, kind);
}

U32 StreqExprNode::compile(CodeWord* code, U32 ip, ValueKind kind)
{
   ip = mLeft->compile(code, ip, KindString);
   code[ip++] = OP_STRING_ADVANCE_NUL;
   ip = mRight->compile(code, ip, KindString);
   code[ip++] = OP_STRING_COMPARE;
   if (!mEq)
      code[ip++] = OP_INT_NOT;
   return emitConv(code, ip, KindInt, kind);
}

U32 StrcatExprNode::precompile(ValueKind kind)
{
   U32 size = mLeft->precompile(KindString);
   size += mRight->precompile(KindString) + 1;
   // The joining character needs an opcode and an operand word, while a plain join needs just the
   // advance. The 1 added above is the closing STRING_REWIND. Two 3-word operands joined by a
   // character thus take 3 + 3 + 1 + 2 = 9 words.
   return size + (mAppendChar ? 2 : 1) + convSize(KindString, kind);
}

U32 StrcatExprNode::compile(CodeWord* code, U32 ip, ValueKind kind)
{
   ip = mLeft->compile(code, ip, KindString);
   if (mAppendChar)
   {
      code[ip++] = OP_STRING_ADVANCE_CHAR;
      code[ip++] = U32(mAppendChar);
   }
   else
      code[ip++] = OP_STRING_ADVANCE;
   ip = mRight->compile(code, ip, KindString);
   code[ip++] = OP_STRING_REWIND;
   return emitConv(code, ip, KindString, kind);
}

// Array index lists join their parts with '_': %a[1, 2] names %a1_2.
U32 CommaCatExprNode::precompile(ValueKind kind)
{
   // This is a warning and not an error: the joined text is still built and converted to the
   // number asked for.
   if (kind == KindInt || kind == KindFloat)
      Con::warnf("%s (%d): converting comma string to a number... probably wrong.", getFileText(),
                 mLine);
   U32 size = mLeft->precompile(KindString);
   size += mRight->precompile(KindString) + 2;
   return size + convSize(KindString, kind);
}

U32 CommaCatExprNode::compile(CodeWord* code, U32 ip, ValueKind kind)
{
   ip = mLeft->compile(code, ip, KindString);
   code[ip++] = OP_STRING_ADVANCE_UNDERSCORE;
   ip = mRight->compile(code, ip, KindString);
   code[ip++] = OP_STRING_REWIND;
   return emitConv(code, ip, KindString, kind);
}

// test; JUMP_x_ZERO false; true; JUMP end; false.
U32 ConditionalExprNode::precompile(ValueKind kind)
{
   // The test kind is kept so that both passes agree on it. Both branches are produced directly in
   // the parent's kind, so whichever runs leaves the same kind of value and no conversion follows.
   // The 4 are two jumps with their targets.
   mIntegerTest = mTestExpr->getPreferredType() == KindInt;
   U32 size = mTestExpr->precompile(mIntegerTest ? KindInt : KindFloat);
   size += mTrueExpr->precompile(kind);
   return size + mFalseExpr->precompile(kind) + 4;
}

U32 ConditionalExprNode::compile(CodeWord* code, U32 ip, ValueKind kind)
{
   ip = mTestExpr->compile(code, ip, mIntegerTest ? KindInt : KindFloat);
   code[ip++] = mIntegerTest ? OP_JUMP_INT_ZERO : OP_JUMP_FLOAT_ZERO;
   U32 falseSlot = ip++;
   ip = mTrueExpr->compile(code, ip, kind);
   code[ip++] = OP_JUMP;
   U32 endSlot = ip++;
   // The false branch starts here, past the JUMP and its target. With a 3-word test at 20 and
   // 2-word branches, the true branch is at 25, this target is 29 and the end is 31.
   code[falseSlot] = ip;
   ip = mFalseExpr->compile(code, ip, kind);
   code[endSlot] = ip;
   return ip;
}

// Tag dereferences emit nothing of their own; a parent that wants a value
// gets 0 in its kind so that the value stacks stay balanced.
U32 TTagDerefNode::precompile(ValueKind kind)
{
   return kind == KindNone ? 0 : 2 + convSize(KindInt, kind);
}

U32 TTagDerefNode::compile(CodeWord* code, U32 ip, ValueKind kind)
{
   if (kind == KindNone)
      return ip;
   code[ip++] = OP_PUSH_INT_CONST;
   code[ip++] = 0;
   return emitConv(code, ip, KindInt, kind);
}

// --- calls ----------------------------------------------------------------------------------
//   PUSH_ARG_FRAME; (argument; PUSH_ARG)...; CALL(_UNRESOLVED) name namespace kind

U32 FuncCallExprNode::precompile(ValueKind kind)
{
   // The 5 are PUSH_ARG_FRAME and the four words of the call. Two 2-word arguments add 3 each,
   // with PUSH_ARG, for 11 words; used as a statement the call takes a twelfth to convert its
   // string result to KindNone.
   U32 size = 5;
   for (StmtNode* walk = mArgs; walk; walk = walk->mNext)
      size += static_cast<ExprNode*>(walk)->precompile(KindString) + 1;
   precompileIdent(mFuncName);
   precompileIdent(mNameSpace);
   return size + convSize(KindString, kind);
}

U32 FuncCallExprNode::compile(CodeWord* code, U32 ip, ValueKind kind)
{
   code[ip++] = OP_PUSH_ARG_FRAME;
   for (StmtNode* walk = mArgs; walk; walk = walk->mNext)
   {
      ip = static_cast<ExprNode*>(walk)->compile(code, ip, KindString);
      code[ip++] = OP_PUSH_ARG;
   }
   // Both opcodes are followed by the same three operand words, so the choice does not affect the
   // size.
   code[ip] = mCallType == FunctionCall ? OP_CALL_UNRESOLVED : OP_CALL;
   code[ip + 1] = compileIdent(mFuncName, ip + 1);
   code[ip + 2] = compileIdent(mNameSpace, ip + 2);
   code[ip + 3] = mCallType;
   return emitConv(code, ip + 4, KindString, kind);
}

// --- fields ------------------------------------------------------------------------------------

U32 SlotAccessNode::precompile(ValueKind kind)
{
   // As with a variable, an unwanted field read emits nothing, and its object and index
   // expressions are not evaluated either.
   if (kind == KindNone)
      return 0;
   return precompileFieldSelect(mObjectExpr, mArrayExpr, mSlotName) + 1;
}

U32 SlotAccessNode::compile(CodeWord* code, U32 ip, ValueKind kind)
{
   if (kind == KindNone)
      return ip;
   ip = compileFieldSelect(code, ip, mObjectExpr, mArrayExpr, mSlotName);
   code[ip++] = loadFieldOp(kind);
   return ip;
}

// value; STRING_ADVANCE; [index; STRING_ADVANCE]; object and SELECT_OBJECT, or
// SELECT_NEW_OBJECT inside an object body; SELECT_FIELD; [STRING_REWIND_TERMINATE;
// SELECT_FIELD_INDEX]; STRING_REWIND_TERMINATE; STORE_FIELD_STRING.
U32 SlotAssignNode::precompile(ValueKind kind)
{
   // The value is asked for as a string whatever it prefers, since the store below is always the
   // string one.
   U32 size = mValueExpr->precompile(KindString) + 1;
   if (mArrayExpr)
      size += mArrayExpr->precompile(KindString) + 3;
   // SELECT_OBJECT and SELECT_NEW_OBJECT each take one word, so just the object expression makes a
   // difference. The 4 in the return are SELECT_FIELD, the name, STRING_REWIND_TERMINATE and the
   // store.
   size += mObjectExpr ? mObjectExpr->precompile(KindString) + 1 : 1;
   precompileIdent(mSlotName);
   return size + 4 + convSize(KindString, kind);
}

U32 SlotAssignNode::compile(CodeWord* code, U32 ip, ValueKind kind)
{
   ip = mValueExpr->compile(code, ip, KindString);
   code[ip++] = OP_STRING_ADVANCE;
   if (mArrayExpr)
   {
      ip = mArrayExpr->compile(code, ip, KindString);
      code[ip++] = OP_STRING_ADVANCE;
   }
   // A missing object expression means that the field belongs to the object being declared around
   // it, so nothing has to be looked up.
   if (mObjectExpr)
   {
      ip = mObjectExpr->compile(code, ip, KindString);
      code[ip++] = OP_SELECT_OBJECT;
   }
   else
      code[ip++] = OP_SELECT_NEW_OBJECT;
   ip = compileSelect(code, ip, mSlotName, OP_SELECT_FIELD);
   // The advances are undone in reverse order: this terminate brings back the index, and the one
   // after it brings back the value that was set aside first. Each advance above needs its own
   // terminate here.
   if (mArrayExpr)
   {
      code[ip++] = OP_STRING_REWIND_TERMINATE;
      code[ip++] = OP_SELECT_FIELD_INDEX;
   }
   code[ip++] = OP_STRING_REWIND_TERMINATE;
   code[ip++] = OP_STORE_FIELD_STRING;
   return emitConv(code, ip, KindString, kind);
}

// mSubType must be set beforehand, as in AssignOpExprNode. The 3 are load, operator and store,
// which share a single field selection, so the object and index expressions run once.
U32 SlotAssignOpNode::precompile(ValueKind kind)
{
   U32 size = mValueExpr->precompile(mSubType);
   size += precompileFieldSelect(mObjectExpr, mArrayExpr, mSlotName);
   return size + 3 + convSize(mSubType, kind);
}

U32 SlotAssignOpNode::compile(CodeWord* code, U32 ip, ValueKind kind)
{
   ip = mValueExpr->compile(code, ip, mSubType);
   ip = compileFieldSelect(code, ip, mObjectExpr, mArrayExpr, mSlotName);
   code[ip++] = loadFieldOp(mSubType);
   code[ip++] = mOperand;
   code[ip++] = storeFieldOp(mSubType);
   return emitConv(code, ip, mSubType, kind);
}

// --- objects --------------------------------------------------------------------------------------
// As an expression: PUSH_INT_CONST 0 (the result when creation fails), then
// the object. One object at s:
//   PUSH_ARG_FRAME; class, PUSH_ARG; name, PUSH_ARG; (argument, PUSH_ARG)...;
//   NEW_OBJECT parent datablock s+fail; fields; REGISTER_OBJECT root;
//   children; CLOSE_OBJECT root-or-datablock
// The fail offset is the object's size: the index just after CLOSE_OBJECT.

U32 ObjectDeclNode::precompile(ValueKind kind)
{
   return 2 + precompileSubObject(true) + convSize(KindInt, kind);
}

U32 ObjectDeclNode::compile(CodeWord* code, U32 ip, ValueKind kind)
{
   code[ip++] = OP_PUSH_INT_CONST;
   code[ip++] = 0;
   ip = compileSubObject(code, ip, true);
   return emitConv(code, ip, KindInt, kind);
}

// The flag is not needed for the size: being the root changes the values of two operand words but
// not their number.
U32 ObjectDeclNode::precompileSubObject(bool)
{
   U32 size = mClassNameExpr->precompile(KindString) + 1;
   if (mObjectNameExpr)
      size += mObjectNameExpr->precompile(KindString);
   // The name's PUSH_ARG is counted with or without a name expression, so the name keeps its place
   // in the frame and the arguments start after it.
   size += 1;
   for (StmtNode* walk = mArgList; walk; walk = walk->mNext)
      size += static_cast<ExprNode*>(walk)->precompile(KindString) + 1;
   precompileIdent(mParentObject);
   // Fields are compiled for KindNone, so each assignment's size includes the word that drops its
   // string result.
   for (StmtNode* walk = mSlotDecls; walk; walk = walk->mNext)
      size += static_cast<ExprNode*>(walk)->precompile(KindNone);
   for (StmtNode* walk = mSubObjects; walk; walk = walk->mNext)
      size += static_cast<ObjectDeclNode*>(walk)->precompileSubObject(false);
   // The 9 are PUSH_ARG_FRAME, four words of NEW_OBJECT, two of REGISTER_OBJECT and two of
   // CLOSE_OBJECT. With a 2-word class, no name, arguments, fields or children, the size is 2 + 1
   // + 1 + 9 = 13; started at 42, the object ends at 54 and the fail target is 55.
   return mFailOffset = size + 9;
}

U32 ObjectDeclNode::compileSubObject(CodeWord* code, U32 ip, bool root)
{
   // The stored fail offset is relative to this first word, so it has to be remembered before ip
   // moves.
   U32 start = ip;
   code[ip++] = OP_PUSH_ARG_FRAME;
   ip = mClassNameExpr->compile(code, ip, KindString);
   code[ip++] = OP_PUSH_ARG;
   if (mObjectNameExpr)
      ip = mObjectNameExpr->compile(code, ip, KindString);
   code[ip++] = OP_PUSH_ARG;
   for (StmtNode* walk = mArgList; walk; walk = walk->mNext)
   {
      ip = static_cast<ExprNode*>(walk)->compile(code, ip, KindString);
      code[ip++] = OP_PUSH_ARG;
   }
   code[ip] = OP_NEW_OBJECT;
   code[ip + 1] = compileIdent(mParentObject, ip + 1);
   code[ip + 2] = mIsDatablock;
   // A failed creation jumps past this object's fields, children and CLOSE_OBJECT. For a child
   // that is still inside the parent's code, so the next sibling follows as usual.
   code[ip + 3] = start + mFailOffset;
   ip += 4;
   // The field assignments stand between NEW_OBJECT and REGISTER_OBJECT, so the fields have their
   // values before the object is registered.
   for (StmtNode* walk = mSlotDecls; walk; walk = walk->mNext)
      ip = static_cast<ExprNode*>(walk)->compile(code, ip, KindNone);
   code[ip++] = OP_REGISTER_OBJECT;
   code[ip++] = root;
   // Children come after the parent's registration and before its CLOSE_OBJECT, so the parent is
   // registered and still open while they are created. They are never roots.
   for (StmtNode* walk = mSubObjects; walk; walk = walk->mNext)
      ip = static_cast<ObjectDeclNode*>(walk)->compileSubObject(code, ip, false);
   code[ip++] = OP_CLOSE_OBJECT;
   code[ip++] = root || mIsDatablock;
   return ip;
}
