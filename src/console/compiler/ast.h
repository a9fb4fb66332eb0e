// The syntax tree both script front ends build and the code generator walks.
//
// Every node is a StmtNode; expressions derive from ExprNode. Nodes live in
// the compiler's node arena (Compiler::getNodeAllocator) and are never freed
// one by one: the arena is emptied after each compile, so nodes have no
// destructors that matter and hold no owning pointers. Texts are interned
// (names) or copied into the same arena (string constants).
//
// Code generation runs twice over the tree: precompile answers the number of
// code words a node will emit (and fills the constant tables), compile writes
// exactly that many words starting at ip and answers the index after them.
#pragma once

#include "console/compiler/compiler.h"

// Operator codes of binary and update nodes: a character for the one-character
// operators ('+', '-', '*', '/', '%', '&', '^', '|', '<', '>'), these above 255
// for the others.
enum OperatorCode : S32
{
   // Plain characters are at most 255, so one S32 field can hold either sort of operator without a
   // clash: '<' is 60 and opGE is 258. A new named operator must stay above 255.
   opEQ = 256,
   opNE,
   opGE,
   opLE,
   opAND,
   opOR,
   opSHL,
   opSHR,
};

// The single mNext link serves statement lists as well as expression lists such as call arguments
// and case values. A node can therefore sit in only one list at a time, and a node used as an
// operand should not carry a leftover link.
struct StmtNode
{
   // Null marks the end of a chain, and append finds the end by looking for it.
   StmtNode* mNext = nullptr;
   // May be null, so messages should go through getFileText rather than read this directly.
   StringTableEntry mFileName;
   // Set by the constructor to the compiler's current line at the moment the node is built. The if
   // and loop nodes replace it, because their bodies are already parsed by then.
   S32 mLine;

   // Reads the compiler's current file and line, so both must be up to date before any node is
   // allocated.
   StmtNode();
   virtual ~StmtNode() = default;

   // Must run over a node before compileStmt does, as the word count it answers is what the output
   // is sized and laid out by.
   virtual U32 precompileStmt(U32 loopCount) = 0;
   virtual U32 compileStmt(CodeWord* code, U32 ip, U32 continuePoint, U32 breakPoint) = 0;
   // Does nothing by default, so a caller can run it over a mixed chain of statements without
   // checking their types. FunctionDeclStmtNode overrides it to record the name.
   virtual void setPackage(StringTableEntry) {}

   // Counts this statement's line-break record (first pass) and writes it
   // (second pass); both only inside a function body.
   void addBreakCount();
   void addBreakLine(U32 ip);
   // Appends a chain at the end of this node's chain.
   void append(StmtNode* next);
   // The file name for messages; "<input>" for text without one.
   const char* getFileText() const { return mFileName ? mFileName : "<input>"; }
};

// Being a statement too, an expression can be linked into a statement chain. The two statement
// methods are overridden once here, and the concrete expressions below supply only the value
// versions and their preferred kind.
struct ExprNode : StmtNode
{
   U32 precompileStmt(U32 loopCount) override;
   U32 compileStmt(CodeWord* code, U32 ip, U32 continuePoint, U32 breakPoint) override;

   // The kind is the form in which the parent wants the value. Give the same kind to compile
   // afterwards: a different one could need a different number of words and break the match
   // between the passes.
   virtual U32 precompile(ValueKind kind) = 0;
   virtual U32 compile(CodeWord* code, U32 ip, ValueKind kind) = 0;
   // Tells a parent which kind this expression yields most naturally. KindNone means it has no
   // preference, as with variables and slots, and the parent has to choose.
   virtual ValueKind getPreferredType() = 0;
   // True for the effect expressions that may stand alone as a statement.
   virtual bool isEffect() const { return false; }
};

// Holds the operands for all two-sided expressions. It has no alloc of its own and stays abstract,
// since the value methods are left to the derived nodes.
struct BinaryExprNode : ExprNode
{
   // Set by the float and integer nodes only. The string comparison and joining nodes leave it at
   // 0 because their type already says what to do.
   S32 mOp = 0;
   ExprNode* mLeft = nullptr;
   ExprNode* mRight = nullptr;
};

// --- statements -----------------------------------------------------------------

struct BreakStmtNode : StmtNode
{
   // Takes no arguments: the file and line stamped by the constructor are all this node carries.
   static BreakStmtNode* alloc();
   U32 precompileStmt(U32 loopCount) override;
   U32 compileStmt(CodeWord* code, U32 ip, U32 continuePoint, U32 breakPoint) override;
};

struct ContinueStmtNode : StmtNode
{
   static ContinueStmtNode* alloc();
   U32 precompileStmt(U32 loopCount) override;
   U32 compileStmt(CodeWord* code, U32 ip, U32 continuePoint, U32 breakPoint) override;
};

struct ReturnStmtNode : StmtNode
{
   ExprNode* mExpr = nullptr;
   static ReturnStmtNode* alloc(ExprNode* expr);
   U32 precompileStmt(U32 loopCount) override;
   U32 compileStmt(CodeWord* code, U32 ip, U32 continuePoint, U32 breakPoint) override;
};

// Serves both an ordinary if and one case of a switch. For a case, mTestExpr first holds the chain
// of case values, and propagateSwitchExpr must turn it into a real test before code is generated.
struct IfStmtNode : StmtNode
{
   ExprNode* mTestExpr = nullptr;
   StmtNode* mIfBlock = nullptr;
   // When mPropagate is set this must be null or another IfStmtNode, the next case, because the
   // switch rewrite casts it without a check. Otherwise it can be any statement chain.
   StmtNode* mElseBlock = nullptr;
   // This offset, mElseOffset and mIntegerTest are not filled by alloc, so they mean nothing on a
   // freshly built node.
   U32 mEndifOffset = 0;
   U32 mElseOffset = 0;
   bool mIntegerTest = false;
   // Tells propagateSwitchExpr to go on into mElseBlock. It is false on the last case, whose else
   // block, if there is one, is the body to run when no case matches.
   bool mPropagate = false;

   static IfStmtNode* alloc(S32 line, ExprNode* test, StmtNode* ifBlock, StmtNode* elseBlock,
                            bool propagate);
   // Turns a parsed case chain into comparisons against the switch value.
   void propagateSwitchExpr(ExprNode* left, bool string);
   U32 precompileStmt(U32 loopCount) override;
   U32 compileStmt(CodeWord* code, U32 ip, U32 continuePoint, U32 breakPoint) override;
};

// One node covers the loop forms: mIsDoLoop marks the do form, and the init, test and step parts
// are kept as separate expressions. The offsets and mIntegerTest keep their defaults through
// alloc.
struct LoopStmtNode : StmtNode
{
   ExprNode* mTestExpr = nullptr;
   ExprNode* mInitExpr = nullptr;
   ExprNode* mEndLoopExpr = nullptr;
   StmtNode* mLoopBlock = nullptr;
   bool mIsDoLoop = false;
   U32 mBreakOffset = 0;
   U32 mContinueOffset = 0;
   U32 mLoopBlockStartOffset = 0;
   bool mIntegerTest = false;

   static LoopStmtNode* alloc(S32 line, ExprNode* init, ExprNode* test, ExprNode* step,
                              StmtNode* body, bool isDoLoop);
   U32 precompileStmt(U32 loopCount) override;
   U32 compileStmt(CodeWord* code, U32 ip, U32 continuePoint, U32 breakPoint) override;
};

// FunctionDeclStmtNode needs only a pointer to this type, so the name is enough here and the full
// definition can stay among the expressions.
struct VarNode;

struct FunctionDeclStmtNode : StmtNode
{
   StringTableEntry mFnName = nullptr;
   // Head of the parameter list: the parameters are VarNode objects linked by mNext.
   VarNode* mArgs = nullptr;
   StmtNode* mStmts = nullptr;
   StringTableEntry mNameSpace = nullptr;
   // Stays null unless setPackage is called after the node is built, so null means the function
   // was declared outside a package.
   StringTableEntry mPackage = nullptr;
   U32 mEndOffset = 0;
   // Alloc does not count the parameters. Until a later step sets this it reads 0 even when mArgs
   // holds a list.
   U32 mArgc = 0;

   static FunctionDeclStmtNode* alloc(StringTableEntry name, StringTableEntry nameSpace,
                                      VarNode* args, StmtNode* stmts);
   U32 precompileStmt(U32 loopCount) override;
   U32 compileStmt(CodeWord* code, U32 ip, U32 continuePoint, U32 breakPoint) override;
   void setPackage(StringTableEntry packageName) override;
};

// --- expressions ----------------------------------------------------------------

struct IntUnaryExprNode : ExprNode
{
   S32 mOp = 0;
   ExprNode* mExpr = nullptr;
   // Not set by alloc. The node answers KindInt for its result whatever its operand prefers, so
   // the operand's kind has to be tracked apart.
   bool mIntegerOperand = false;
   static IntUnaryExprNode* alloc(S32 op, ExprNode* expr);
   U32 precompile(ValueKind kind) override;
   U32 compile(CodeWord* code, U32 ip, ValueKind kind) override;
   ValueKind getPreferredType() override { return KindInt; }
};

struct FloatUnaryExprNode : ExprNode
{
   S32 mOp = 0;
   ExprNode* mExpr = nullptr;
   static FloatUnaryExprNode* alloc(S32 op, ExprNode* expr);
   U32 precompile(ValueKind kind) override;
   U32 compile(CodeWord* code, U32 ip, ValueKind kind) override;
   ValueKind getPreferredType() override { return KindFloat; }
};

// Used both for reading a variable inside an expression and as an entry in a function's parameter
// list. mArrayIndex is null for a plain variable.
struct VarNode : ExprNode
{
   StringTableEntry mVarName = nullptr;
   ExprNode* mArrayIndex = nullptr;
   static VarNode* alloc(StringTableEntry name, ExprNode* arrayIndex);
   U32 precompile(ValueKind kind) override;
   U32 compile(CodeWord* code, U32 ip, ValueKind kind) override;
   // A script variable has no kind fixed at compile time, so the choice is left to whoever uses
   // the value.
   ValueKind getPreferredType() override { return KindNone; }
};

struct IntNode : ExprNode
{
   S32 mValue = 0;
   U32 mIndex = 0; // float table index or string table offset
   static IntNode* alloc(S32 value);
   U32 precompile(ValueKind kind) override;
   U32 compile(CodeWord* code, U32 ip, ValueKind kind) override;
   ValueKind getPreferredType() override { return KindInt; }
};

struct FloatNode : ExprNode
{
   F64 mValue = 0;
   U32 mIndex = 0;
   static FloatNode* alloc(F64 value);
   U32 precompile(ValueKind kind) override;
   U32 compile(CodeWord* code, U32 ip, ValueKind kind) override;
   ValueKind getPreferredType() override { return KindFloat; }
};

struct StrConstNode : ExprNode
{
   // Alloc keeps this pointer and does not copy the text, so the characters must live as long as
   // the tree.
   char* mStr = nullptr;
   // Not filled by alloc: it stays 0 even for a text such as "12" until a later step sets it.
   F64 mFVal = 0;
   U32 mIndex = 0;
   bool mTag = false;
   static StrConstNode* alloc(char* str, bool tag);
   U32 precompile(ValueKind kind) override;
   U32 compile(CodeWord* code, U32 ip, ValueKind kind) override;
   ValueKind getPreferredType() override { return KindString; }
};

// Differs from StrConstNode in holding an interned name, which needs no copy in the arena, and in
// having no tag flag.
struct ConstantNode : ExprNode
{
   StringTableEntry mValue = nullptr;
   F64 mFVal = 0;
   U32 mIndex = 0;
   static ConstantNode* alloc(StringTableEntry value);
   U32 precompile(ValueKind kind) override;
   U32 compile(CodeWord* code, U32 ip, ValueKind kind) override;
   ValueKind getPreferredType() override { return KindString; }
};

struct ConditionalExprNode : ExprNode
{
   ExprNode* mTestExpr = nullptr;
   ExprNode* mTrueExpr = nullptr;
   ExprNode* mFalseExpr = nullptr;
   bool mIntegerTest = false;
   static ConditionalExprNode* alloc(ExprNode* test, ExprNode* trueExpr, ExprNode* falseExpr);
   U32 precompile(ValueKind kind) override;
   U32 compile(CodeWord* code, U32 ip, ValueKind kind) override;
   // Only the true branch is asked. With an integer as the true branch and a string as the false
   // one the answer is KindInt, so swapping the branches can change the kind. mTrueExpr must not
   // be null.
   ValueKind getPreferredType() override { return mTrueExpr->getPreferredType(); }
};

struct AssignExprNode : ExprNode
{
   StringTableEntry mVarName = nullptr;
   ExprNode* mExpr = nullptr;
   ExprNode* mArrayIndex = nullptr;
   // Alloc leaves this at KindNone, and getPreferredType does not read it, unlike in
   // AssignOpExprNode.
   ValueKind mSubType = KindNone;
   static AssignExprNode* alloc(StringTableEntry name, ExprNode* arrayIndex, ExprNode* expr);
   U32 precompile(ValueKind kind) override;
   U32 compile(CodeWord* code, U32 ip, ValueKind kind) override;
   // Passes the question on to the right side, which must not be null. For a = b = 3 the outer
   // node asks the inner assignment, that one asks the IntNode, and the answer is KindInt; for a =
   // b it is KindNone.
   ValueKind getPreferredType() override { return mExpr->getPreferredType(); }
   bool isEffect() const override { return true; }
};

struct AssignOpExprNode : ExprNode
{
   StringTableEntry mVarName = nullptr;
   ExprNode* mExpr = nullptr;
   ExprNode* mArrayIndex = nullptr;
   S32 mOp = 0;
   U32 mOperand = 0; // the opcode
   // Filled together with mOperand by alloc from the operator, so getPreferredType gives a valid
   // answer before precompile runs.
   ValueKind mSubType = KindNone;
   static AssignOpExprNode* alloc(StringTableEntry name, ExprNode* arrayIndex, ExprNode* expr,
                                  S32 op);
   U32 precompile(ValueKind kind) override;
   U32 compile(CodeWord* code, U32 ip, ValueKind kind) override;
   // Depends on the operator and not on the operand: '+' gives KindFloat even with an integer on
   // the right, while '%' gives KindInt.
   ValueKind getPreferredType() override { return mSubType; }
   bool isEffect() const override { return true; }
};

// The tag forms parse but emit no code; used for a value they give 0.
struct TTagDerefNode : ExprNode
{
   ExprNode* mExpr = nullptr;
   static TTagDerefNode* alloc(ExprNode* expr);
   U32 precompile(ValueKind kind) override;
   U32 compile(CodeWord* code, U32 ip, ValueKind kind) override;
   ValueKind getPreferredType() override { return KindNone; }
};

struct FuncCallExprNode : ExprNode
{
   StringTableEntry mFuncName = nullptr;
   StringTableEntry mNameSpace = nullptr;
   // Head of the argument list, linked by mNext. The call node owns that link while it holds the
   // list, so an argument cannot also be in another chain.
   ExprNode* mArgs = nullptr;
   // A plain function call unless alloc finds a method call or the Parent namespace.
   U32 mCallType = Compiler::FunctionCall;
   static FuncCallExprNode* alloc(StringTableEntry name, StringTableEntry nameSpace,
                                  ExprNode* args, bool methodCall);
   U32 precompile(ValueKind kind) override;
   U32 compile(CodeWord* code, U32 ip, ValueKind kind) override;
   ValueKind getPreferredType() override { return KindString; }
   bool isEffect() const override { return true; }
};

struct SlotAccessNode : ExprNode
{
   ExprNode* mObjectExpr = nullptr;
   ExprNode* mArrayExpr = nullptr;
   StringTableEntry mSlotName = nullptr;
   static SlotAccessNode* alloc(ExprNode* object, ExprNode* arrayExpr, StringTableEntry slot);
   U32 precompile(ValueKind kind) override;
   U32 compile(CodeWord* code, U32 ip, ValueKind kind) override;
   // Like a variable, a slot has no kind known at compile time.
   ValueKind getPreferredType() override { return KindNone; }
};

// Works as an expression of its own and also as an entry in the slot list of an ObjectDeclNode,
// where the entries are linked by mNext.
struct SlotAssignNode : ExprNode
{
   ExprNode* mObjectExpr = nullptr;
   ExprNode* mArrayExpr = nullptr;
   StringTableEntry mSlotName = nullptr;
   ExprNode* mValueExpr = nullptr;
   static SlotAssignNode* alloc(ExprNode* object, ExprNode* arrayExpr, StringTableEntry slot,
                                ExprNode* value);
   U32 precompile(ValueKind kind) override;
   U32 compile(CodeWord* code, U32 ip, ValueKind kind) override;
   // Fixed at string whatever mValueExpr prefers, unlike AssignExprNode, which passes on the kind
   // of its right side.
   ValueKind getPreferredType() override { return KindString; }
   bool isEffect() const override { return true; }
};

struct SlotAssignOpNode : ExprNode
{
   ExprNode* mObjectExpr = nullptr;
   ExprNode* mArrayExpr = nullptr;
   StringTableEntry mSlotName = nullptr;
   S32 mOp = 0;
   ExprNode* mValueExpr = nullptr;
   // The opcode, which alloc chooses from mOp together with mSubType. Changing mOp later without
   // redoing that choice would leave the three out of step.
   U32 mOperand = 0;
   ValueKind mSubType = KindNone;
   static SlotAssignOpNode* alloc(ExprNode* object, ExprNode* arrayExpr, StringTableEntry slot,
                                  S32 op, ExprNode* value);
   U32 precompile(ValueKind kind) override;
   U32 compile(CodeWord* code, U32 ip, ValueKind kind) override;
   ValueKind getPreferredType() override { return mSubType; }
   bool isEffect() const override { return true; }
};

// Declarations nest: mSubObjects heads a chain of child declarations, each with its own slots and
// children. The value methods handle the whole expression, and the SubObject pair handles one
// object in it, with root telling the outermost one from a child.
struct ObjectDeclNode : ExprNode
{
   ExprNode* mClassNameExpr = nullptr;
   // Alloc stores the interned empty string when no parent is given, so this is not null on a node
   // built that way.
   StringTableEntry mParentObject = nullptr;
   ExprNode* mObjectNameExpr = nullptr;
   ExprNode* mArgList = nullptr;
   SlotAssignNode* mSlotDecls = nullptr;
   ObjectDeclNode* mSubObjects = nullptr;
   bool mIsDatablock = false;
   U32 mFailOffset = 0;

   static ObjectDeclNode* alloc(ExprNode* classExpr, ExprNode* nameExpr, ExprNode* args,
                                StringTableEntry parent, SlotAssignNode* slots,
                                ObjectDeclNode* subObjects, bool datablock);
   U32 precompile(ValueKind kind) override;
   U32 compile(CodeWord* code, U32 ip, ValueKind kind) override;
   ValueKind getPreferredType() override { return KindInt; }
   bool isEffect() const override { return true; }
   // One object (root or child) without the leading failure result.
   U32 precompileSubObject(bool root);
   // Needs the same root value as the matching precompileSubObject call, or the words written may
   // not match the words counted.
   U32 compileSubObject(CodeWord* code, U32 ip, bool root);
};

struct FloatBinaryExprNode : BinaryExprNode
{
   static FloatBinaryExprNode* alloc(S32 op, ExprNode* left, ExprNode* right);
   U32 precompile(ValueKind kind) override;
   U32 compile(CodeWord* code, U32 ip, ValueKind kind) override;
   ValueKind getPreferredType() override { return KindFloat; }
};

// Covers comparisons and logical operators as well as integer arithmetic, so the result is an
// integer even when the operands are not. Alloc leaves mSubType and mOperand unset, unlike the
// update nodes.
struct IntBinaryExprNode : BinaryExprNode
{
   ValueKind mSubType = KindNone;
   U32 mOperand = 0;
   static IntBinaryExprNode* alloc(S32 op, ExprNode* left, ExprNode* right);
   U32 precompile(ValueKind kind) override;
   U32 compile(CodeWord* code, U32 ip, ValueKind kind) override;
   ValueKind getPreferredType() override { return KindInt; }
   // These operators may skip their right side once the left decides the result, so they need
   // different code from the rest. The bitwise '&' and '|' are separate operators and answer false
   // here.
   bool isShortCircuit() const { return mOp == opAND || mOp == opOR; }
};

struct StreqExprNode : BinaryExprNode
{
   // True for "$=", as the switch rewrite uses it, and false for the opposite test. One node type
   // thus serves both without using mOp.
   bool mEq = true;
   static StreqExprNode* alloc(ExprNode* left, ExprNode* right, bool eq);
   U32 precompile(ValueKind kind) override;
   U32 compile(CodeWord* code, U32 ip, ValueKind kind) override;
   ValueKind getPreferredType() override { return KindInt; }
};

struct StrcatExprNode : BinaryExprNode
{
   S32 mAppendChar = 0;
   static StrcatExprNode* alloc(ExprNode* left, ExprNode* right, S32 appendChar);
   U32 precompile(ValueKind kind) override;
   U32 compile(CodeWord* code, U32 ip, ValueKind kind) override;
   ValueKind getPreferredType() override { return KindString; }
};

struct CommaCatExprNode : BinaryExprNode
{
   static CommaCatExprNode* alloc(ExprNode* left, ExprNode* right);
   U32 precompile(ValueKind kind) override;
   U32 compile(CodeWord* code, U32 ip, ValueKind kind) override;
   ValueKind getPreferredType() override { return KindString; }
};
