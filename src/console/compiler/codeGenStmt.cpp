// Code generation for statements. Sizes are in code words; an offset is
// relative to the statement's first word, a target is an absolute index.
#include "console/compiler/ast.h"

#include "console/console.h"

using namespace Compiler;

namespace Compiler
{
U32 precompileBlock(StmtNode* block, U32 loopCount)
{
   U32 size = 0;
   for (; block; block = block->mNext)
      size += block->precompileStmt(loopCount);
   return size;
}

U32 compileBlock(StmtNode* block, CodeWord* code, U32 ip, U32 continuePoint, U32 breakPoint)
{
   for (; block; block = block->mNext)
      ip = block->compileStmt(code, ip, continuePoint, breakPoint);
   return ip;
}
} // namespace Compiler

namespace
{
// The test of an if, a loop or a ?: is an int when it prefers one, else a float.
ValueKind testKind(ExprNode* test)
{
   return test->getPreferredType() == KindInt ? KindInt : KindFloat;
}

U32 jumpIfZero(bool integer)
{
   return integer ? OP_JUMP_INT_ZERO : OP_JUMP_FLOAT_ZERO;
}
} // namespace

// An expression used as a statement: its value is not wanted.
U32 ExprNode::precompileStmt(U32)
{
   addBreakCount();
   return precompile(KindNone);
}

U32 ExprNode::compileStmt(CodeWord* code, U32 ip, U32, U32)
{
   addBreakLine(ip);
   return compile(code, ip, KindNone);
}

// --- break, continue, return ------------------------------------------------------
// Outside a loop both warn and emit nothing; inside one the targets are
// non-zero (a loop's continue and break points lie after its first word), so
// the second pass tells the two cases apart by the target.

namespace
{
U32 precompileLoopJump(const StmtNode* node, U32 loopCount, const char* word)
{
   if (loopCount)
      return 2;
   Con::warnf("%s (%d): %s outside of loop... ignoring.", node->getFileText(), node->mLine, word);
   return 0;
}

U32 compileLoopJump(CodeWord* code, U32 ip, U32 target)
{
   if (target)
   {
      code[ip++] = OP_JUMP;
      code[ip++] = target;
   }
   return ip;
}
} // namespace

U32 BreakStmtNode::precompileStmt(U32 loopCount)
{
   addBreakCount();
   return precompileLoopJump(this, loopCount, "break");
}

U32 BreakStmtNode::compileStmt(CodeWord* code, U32 ip, U32, U32 breakPoint)
{
   addBreakLine(ip);
   return compileLoopJump(code, ip, breakPoint);
}

U32 ContinueStmtNode::precompileStmt(U32 loopCount)
{
   addBreakCount();
   return precompileLoopJump(this, loopCount, "continue");
}

U32 ContinueStmtNode::compileStmt(CodeWord* code, U32 ip, U32 continuePoint, U32)
{
   addBreakLine(ip);
   return compileLoopJump(code, ip, continuePoint);
}

U32 ReturnStmtNode::precompileStmt(U32)
{
   addBreakCount();
   return (mExpr ? mExpr->precompile(KindString) : 0) + 1;
}

U32 ReturnStmtNode::compileStmt(CodeWord* code, U32 ip, U32, U32)
{
   addBreakLine(ip);
   if (mExpr)
      ip = mExpr->compile(code, ip, KindString);
   code[ip++] = OP_RETURN;
   return ip;
}

// --- if ----------------------------------------------------------------------------
//   test; JUMP_x_ZERO else|end; then-statements; [JUMP end; else-statements]

U32 IfStmtNode::precompileStmt(U32 loopCount)
{
   addBreakCount();
   mIntegerTest = testKind(mTestExpr) == KindInt;
   U32 testSize = mTestExpr->precompile(testKind(mTestExpr));
   U32 ifSize = precompileBlock(mIfBlock, loopCount);
   if (!mElseBlock)
      return mEndifOffset = testSize + ifSize + 2;
   mElseOffset = testSize + ifSize + 4;
   return mEndifOffset = mElseOffset + precompileBlock(mElseBlock, loopCount);
}

U32 IfStmtNode::compileStmt(CodeWord* code, U32 ip, U32 continuePoint, U32 breakPoint)
{
   U32 start = ip;
   addBreakLine(ip);
   ip = mTestExpr->compile(code, ip, mIntegerTest ? KindInt : KindFloat);
   code[ip++] = jumpIfZero(mIntegerTest);
   code[ip++] = start + (mElseBlock ? mElseOffset : mEndifOffset);
   ip = compileBlock(mIfBlock, code, ip, continuePoint, breakPoint);
   if (mElseBlock)
   {
      code[ip++] = OP_JUMP;
      code[ip++] = start + mEndifOffset;
      ip = compileBlock(mElseBlock, code, ip, continuePoint, breakPoint);
   }
   return ip;
}

// --- loops --------------------------------------------------------------------------
//   init; [test; JUMP_x_ZERO break]; body: statements; continue: step; test;
//   JUMP_x_NONZERO body; break:

U32 LoopStmtNode::precompileStmt(U32 loopCount)
{
   addBreakCount();
   mIntegerTest = testKind(mTestExpr) == KindInt;
   U32 initSize = mInitExpr ? mInitExpr->precompile(KindNone) : 0;
   U32 testSize = mTestExpr->precompile(mIntegerTest ? KindInt : KindFloat);
   U32 blockSize = precompileBlock(mLoopBlock, loopCount + 1);
   U32 stepSize = mEndLoopExpr ? mEndLoopExpr->precompile(KindNone) : 0;
   if (mIsDoLoop)
   {
      mLoopBlockStartOffset = initSize;
      mContinueOffset = initSize + blockSize;
      return mBreakOffset = initSize + blockSize + stepSize + testSize + 2;
   }
   mLoopBlockStartOffset = initSize + testSize + 2;
   mContinueOffset = initSize + testSize + blockSize + 2;
   return mBreakOffset = initSize + testSize * 2 + blockSize + stepSize + 4;
}

U32 LoopStmtNode::compileStmt(CodeWord* code, U32 ip, U32, U32)
{
   U32 start = ip;
   addBreakLine(ip);
   ValueKind kind = mIntegerTest ? KindInt : KindFloat;
   if (mInitExpr)
      ip = mInitExpr->compile(code, ip, KindNone);
   if (!mIsDoLoop)
   {
      ip = mTestExpr->compile(code, ip, kind);
      code[ip++] = jumpIfZero(mIntegerTest);
      code[ip++] = start + mBreakOffset;
   }
   ip = compileBlock(mLoopBlock, code, ip, start + mContinueOffset, start + mBreakOffset);
   if (mEndLoopExpr)
      ip = mEndLoopExpr->compile(code, ip, KindNone);
   ip = mTestExpr->compile(code, ip, kind);
   code[ip++] = mIntegerTest ? OP_JUMP_INT_NONZERO : OP_JUMP_FLOAT_NONZERO;
   code[ip++] = start + mLoopBlockStartOffset;
   return ip;
}

// --- function declarations ----------------------------------------------------------
//   DECLARE_FUNCTION name namespace package has-body end argc arg...; body; RETURN
// The body uses the function's constant tables and records line breaks.

U32 FunctionDeclStmtNode::precompileStmt(U32)
{
   useFunctionTables(true);
   precompileIdent(mFnName);
   precompileIdent(mNameSpace);
   precompileIdent(mPackage);
   mArgc = 0;
   for (StmtNode* walk = mArgs; walk; walk = walk->mNext)
   {
      precompileIdent(static_cast<VarNode*>(walk)->mVarName);
      mArgc++;
   }
   gInFunction = true;
   U32 bodySize = precompileBlock(mStmts, 0);
   gInFunction = false;
   useFunctionTables(false);
   return mEndOffset = bodySize + mArgc + 8;
}

U32 FunctionDeclStmtNode::compileStmt(CodeWord* code, U32 ip, U32, U32)
{
   U32 start = ip;
   code[ip] = OP_DECLARE_FUNCTION;
   code[ip + 1] = compileIdent(mFnName, ip + 1);
   code[ip + 2] = compileIdent(mNameSpace, ip + 2);
   code[ip + 3] = compileIdent(mPackage, ip + 3);
   code[ip + 4] = mStmts ? 1 : 0;
   code[ip + 5] = start + mEndOffset;
   code[ip + 6] = mArgc;
   ip += 7;
   for (StmtNode* walk = mArgs; walk; walk = walk->mNext, ip++)
      code[ip] = compileIdent(static_cast<VarNode*>(walk)->mVarName, ip);
   gInFunction = true;
   ip = compileBlock(mStmts, code, ip, 0, 0);
   gInFunction = false;
   code[ip++] = OP_RETURN;
   return ip;
}
