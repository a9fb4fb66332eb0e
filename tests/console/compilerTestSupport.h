// Helpers for the compiler tests: parse text and print the tree as an
// S-expression, compile text in memory and list the code, and a generator of
// random scripts (both dialects) for corpus checks.
#pragma once

#include "console/compiler/ast.h"
#include "console/codeBlock.h"

#include <cctype>
#include <cstdio>
#include <random>
#include <string>

namespace CompilerTest
{
// Prints syntax trees and compiled code as text, and generates random scripts to feed the
// compiler. treeOf is the entry for any node: it tries the printers for objects, calls, slots,
// statements and expressions, and these call treeOf again for their children, which is why it is
// declared first. parseTree runs a whole parse around it, using the global node storage and
// gSyntaxError, so it resets both before parsing. ScriptGenerator is independent of the printers:
// its methods call each other with a falling depth and draw from one random engine.
std::string treeOf(StmtNode* node);

// Follows mNext, which treeOf itself does not do: a list handed to treeOf prints only its head. An
// empty chain gives an empty string.
inline std::string chainOf(StmtNode* chain, const char* separator = " ")
{
   std::string out;
   for (; chain; chain = chain->mNext)
      out += (out.empty() ? "" : separator) + treeOf(chain);
   return out;
}

// Single-character operators use their character code as the op, so the default case turns the
// number back into text; the named cases have longer spellings. Update operators add "=" at the
// caller: opSHL prints as "<<=".
inline std::string opName(S32 op)
{
   switch (op)
   {
   case opEQ: return "==";
   case opNE: return "!=";
   case opGE: return ">=";
   case opLE: return "<=";
   case opAND: return "&&";
   case opOR: return "||";
   case opSHL: return "<<";
   case opSHR: return ">>";
   default: return std::string(1, char(op));
   }
}

// A character other than line feed, tab and space, zero included, prints as "@".
inline std::string concatName(S32 c)
{
   return c == '\n' ? "NL" : c == '\t' ? "TAB" : c == ' ' ? "SPC" : "@";
}

inline std::string nameOf(const char* text)
{
   return text ? text : "null";
}

// Expression nodes, "(op left right)" style; constants plainly.
inline std::string exprTreeOf(StmtNode* node)
{
   char number[64];
   if (auto* n = dynamic_cast<IntNode*>(node))
      return std::to_string(n->mValue);
   // The "f" tells a float from an integer of the same value: "1f" against "1".
   if (auto* n = dynamic_cast<FloatNode*>(node))
      return std::snprintf(number, sizeof(number), "%gf", n->mValue), number;
   if (auto* n = dynamic_cast<StrConstNode*>(node))
      return n->mTag ? "'" + std::string(n->mStr) + "'" : "\"" + std::string(n->mStr) + "\"";
   if (auto* n = dynamic_cast<ConstantNode*>(node))
      return n->mValue;
   // Just an indexed variable gets parentheses, "(%a[1])"; a plain one prints as its name.
   if (auto* n = dynamic_cast<VarNode*>(node))
      return n->mArrayIndex ? "(" + std::string(n->mVarName) + "[" + treeOf(n->mArrayIndex) + "])"
                            : n->mVarName;
   if (auto* n = dynamic_cast<AssignExprNode*>(node))
      return "(= " + std::string(n->mVarName) +
             (n->mArrayIndex ? "[" + treeOf(n->mArrayIndex) + "]" : "") + " " + treeOf(n->mExpr) + ")";
   if (auto* n = dynamic_cast<AssignOpExprNode*>(node))
      return "(" + opName(n->mOp) + "= " + n->mVarName +
             (n->mArrayIndex ? "[" + treeOf(n->mArrayIndex) + "]" : "") + " " + treeOf(n->mExpr) + ")";
   if (auto* n = dynamic_cast<StreqExprNode*>(node))
      return std::string(n->mEq ? "($= " : "(!$= ") + treeOf(n->mLeft) + " " + treeOf(n->mRight) + ")";
   if (auto* n = dynamic_cast<StrcatExprNode*>(node))
      return "(" + concatName(n->mAppendChar) + " " + treeOf(n->mLeft) + " " + treeOf(n->mRight) + ")";
   if (auto* n = dynamic_cast<CommaCatExprNode*>(node))
      return "(, " + treeOf(n->mLeft) + " " + treeOf(n->mRight) + ")";
   if (auto* n = dynamic_cast<BinaryExprNode*>(node))
      return "(" + opName(n->mOp) + " " + treeOf(n->mLeft) + " " + treeOf(n->mRight) + ")";
   if (auto* n = dynamic_cast<IntUnaryExprNode*>(node))
      return "(" + opName(n->mOp) + " " + treeOf(n->mExpr) + ")";
   if (auto* n = dynamic_cast<FloatUnaryExprNode*>(node))
      return "(neg " + treeOf(n->mExpr) + ")";
   if (auto* n = dynamic_cast<TTagDerefNode*>(node))
      return "(deref " + treeOf(n->mExpr) + ")";
   if (auto* n = dynamic_cast<ConditionalExprNode*>(node))
      return "(? " + treeOf(n->mTestExpr) + " " + treeOf(n->mTrueExpr) + " " +
             treeOf(n->mFalseExpr) + ")";
   // An empty result means that no type matched. treeOf calls this printer last, so an unknown
   // node leaves a gap in the tree.
   return "";
}

// Name and parent keep their places when absent, so "new A()" prints as "(new A - :)". Arguments,
// fields and sub-objects appear only when present, told apart by "(args ...)", braces and
// brackets.
inline std::string objectTreeOf(ObjectDeclNode* n)
{
   std::string out = std::string(n->mIsDatablock ? "(datablock " : "(new ") +
                     treeOf(n->mClassNameExpr) + " " +
                     (n->mObjectNameExpr ? treeOf(n->mObjectNameExpr) : "-") + " :" +
                     n->mParentObject;
   if (n->mArgList)
      out += " (args " + chainOf(n->mArgList) + ")";
   if (n->mSlotDecls)
      out += " {" + chainOf(n->mSlotDecls) + "}";
   if (n->mSubObjects)
      out += " [" + chainOf(n->mSubObjects) + "]";
   return out + ")";
}

inline std::string callTreeOf(FuncCallExprNode* n)
{
   // Indexed by mCallType, so the order must match the values of the call types.
   static const char* const kinds[] = {"call", "method", "parent"};
   std::string out = std::string("(") + kinds[n->mCallType] + " " +
                     (n->mNameSpace ? std::string(n->mNameSpace) + "::" : "") + n->mFuncName;
   return out + (n->mArgs ? " " + chainOf(n->mArgs) : "") + ")";
}

inline std::string slotTreeOf(StmtNode* node)
{
   // A field set in an object's body has no object expression; it prints "new" in that place, as
   // in "(.= new f 1)".
   auto field = [](ExprNode* object, StringTableEntry slot, ExprNode* index) {
      return (object ? treeOf(object) : "new") + " " + slot +
             (index ? "[" + treeOf(index) + "]" : "");
   };
   if (auto* n = dynamic_cast<SlotAccessNode*>(node))
      return "(. " + field(n->mObjectExpr, n->mSlotName, n->mArrayExpr) + ")";
   if (auto* n = dynamic_cast<SlotAssignNode*>(node))
      return "(.= " + field(n->mObjectExpr, n->mSlotName, n->mArrayExpr) + " " +
             treeOf(n->mValueExpr) + ")";
   if (auto* n = dynamic_cast<SlotAssignOpNode*>(node))
      return "(." + opName(n->mOp) + "= " + field(n->mObjectExpr, n->mSlotName, n->mArrayExpr) +
             " " + treeOf(n->mValueExpr) + ")";
   return "";
}

inline std::string stmtTreeOf(StmtNode* node)
{
   if (dynamic_cast<BreakStmtNode*>(node))
      return "(break)";
   if (dynamic_cast<ContinueStmtNode*>(node))
      return "(continue)";
   if (auto* n = dynamic_cast<ReturnStmtNode*>(node))
      return n->mExpr ? "(return " + treeOf(n->mExpr) + ")" : "(return)";
   if (auto* n = dynamic_cast<IfStmtNode*>(node))
      return "(if " + treeOf(n->mTestExpr) + " (" + chainOf(n->mIfBlock) + ")" +
             (n->mElseBlock ? " (" + chainOf(n->mElseBlock) + ")" : "") + ")";
   // One node type serves while, for and do loops, in the order start, test, step, body. A missing
   // start or step prints "-". The test has no such fallback because an empty one is parsed as the
   // constant 1.
   if (auto* n = dynamic_cast<LoopStmtNode*>(node))
      return std::string(n->mIsDoLoop ? "(do " : "(loop ") +
             (n->mInitExpr ? treeOf(n->mInitExpr) : "-") + " " + treeOf(n->mTestExpr) + " " +
             (n->mEndLoopExpr ? treeOf(n->mEndLoopExpr) : "-") + " (" + chainOf(n->mLoopBlock) +
             "))";
   if (auto* n = dynamic_cast<FunctionDeclStmtNode*>(node))
      return "(function " + (n->mPackage ? "[" + std::string(n->mPackage) + "] " : "") +
             (n->mNameSpace ? std::string(n->mNameSpace) + "::" : "") + n->mFnName + " (" +
             chainOf(n->mArgs) + ") (" + chainOf(n->mStmts) + "))";
   return "";
}

inline std::string treeOf(StmtNode* node)
{
   if (!node)
      return "null";
   // Objects and calls are tested first and return directly. The other printers answer "" for a
   // node that is not theirs, which passes it on to the next.
   if (auto* n = dynamic_cast<ObjectDeclNode*>(node))
      return objectTreeOf(n);
   if (auto* n = dynamic_cast<FuncCallExprNode*>(node))
      return callTreeOf(n);
   std::string text = slotTreeOf(node);
   if (text.empty())
      text = stmtTreeOf(node);
   if (text.empty())
      text = exprTreeOf(node);
   return text;
}

inline std::string lower(std::string text)
{
   for (char& c : text)
      c = char(std::tolower(U8(c)));
   return text;
}

// Parses text with the front end of fileName; the statement list as one
// S-expression per top-level item, or "error" after a syntax error. Letters
// are lowered: names are interned without regard to case, so their spelling
// is that of the first use anywhere in the process.
inline std::string parseTree(const char* text, const char* fileName = "test.cs")
{
   Compiler::freeNodes();
   // The flag stays set after a failed scan, so without this one bad text would turn the following
   // ones into "error".
   Compiler::gSyntaxError = false;
   const ScriptParser* parser = Compiler::getParserForFile(fileName);
   parser->setScanBuffer(text, fileName);
   parser->restart();
   S32 result = parser->parse();
   // Both signals are needed: an unclosed block comment sets gSyntaxError while the scanner simply
   // ends the input, so what came before it could still parse. The tree is copied into a string
   // before the nodes are freed.
   std::string tree =
      result || Compiler::gSyntaxError ? "error" : lower(chainOf(Compiler::gStatementList));
   Compiler::freeNodes();
   return tree;
}

// Compiles text in memory (anonymous unless a name is given) and lists it.
inline std::string listing(const char* text, const char* fileName = nullptr)
{
   CodeBlock* block = new CodeBlock;
   // The reference is held while the listing is made and given up only after the text has been
   // copied out.
   block->incRefCount();
   block->compileToMemory(fileName, text);
   std::string out = block->disassemble();
   block->decRefCount();
   return out;
}

// --- random scripts ----------------------------------------------------------------------
// Builds syntactically valid scripts of either dialect from a seed, covering
// every statement and expression form, so that the two passes and the file
// round trip can be compared over many shapes.
class ScriptGenerator
{
public:
   // The same seed and dialect repeat a script within one build. Another compiler or library may
   // give a different one, since the operands of + may be evaluated in any order and the
   // distribution's algorithm is not fixed by the standard.
   ScriptGenerator(U32 seed, bool keywordDialect) : mRandom(seed), mKeyword(keywordDialect) {}

   std::string script(U32 items)
   {
      std::string out;
      for (U32 i = 0; i < items; i++)
         out += topItem();
      return out;
   }

private:
   // Gives 0 to count - 1. The count must be at least 1, as 0 - 1 wraps to the largest U32, and it
   // has to follow the size of the table or switch it selects from.
   U32 pick(U32 count) { return std::uniform_int_distribution<U32>(0, count - 1)(mRandom); }

   std::string variable()
   {
      static const char* const names[] = {"%a", "%b", "$g", "$pref::x", "%i"};
      return names[pick(5)];
   }

   std::string constant()
   {
      switch (pick(7))
      {
      case 0: return std::to_string(pick(400));
      case 1: return std::to_string(pick(100)) + "." + std::to_string(pick(100));
      case 2: return "\"s" + std::to_string(pick(5)) + "\\n\"";
      case 3: return "'tag" + std::to_string(pick(3)) + "'";
      case 4: return "true";
      case 5: return "name" + std::to_string(pick(3));
      // Decimal digits from 10 to 89 are placed behind "0x", so the script contains 0x10 to 0x89.
      default: return "0x" + std::to_string(10 + pick(80));
      }
   }

   // Each level passes a smaller depth on, and depth 0 yields a single constant or variable, which
   // ends the recursion.
   std::string expr(U32 depth)
   {
      static const char* const binary[] = {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>",
                                           "<", ">", "<=", ">=", "==", "!=", "&&", "||",
                                           "@", "NL", "TAB", "SPC", "$=", "!$="};
      if (depth == 0)
         return pick(2) ? constant() : variable();
      switch (pick(10))
      {
      case 0: return "(" + expr(depth - 1) + " " + binary[pick(24)] + " " + expr(depth - 1) + ")";
      // Without parentheses the grouping is left to the parser's precedence, unlike the case
      // above.
      case 1: return expr(depth - 1) + " " + binary[pick(24)] + " " + expr(depth - 1);
      // The space after the operator keeps two signs apart: "- - 1" negates twice, while "--"
      // would be scanned as one token.
      case 2: return std::string(pick(2) ? "- " : pick(2) ? "! " : "~ ") + expr(depth - 1);
      // The spaces around ":" matter as well, because the scanner takes "%a:b" as one variable
      // name.
      case 3: return "(" + expr(depth - 1) + " ? " + expr(depth - 1) + " : " + expr(depth - 1) + ")";
      case 4: return variable() + "[" + expr(depth - 1) + ", " + expr(0) + "]";
      case 5: return variable() + "." + "field" + (pick(2) ? "[" + expr(0) + "]" : "");
      case 6: return call(depth - 1);
      // The parentheses limit the assignment: "(%a = 1) + 2" adds to its result, while "%a = 1 +
      // 2" would assign the sum.
      case 7: return "(" + effect(depth - 1) + ")";
      default: return constant();
      }
   }

   std::string call(U32 depth)
   {
      std::string args = pick(2) ? expr(depth) + (pick(2) ? ", " + expr(0) : "") : "";
      switch (pick(4))
      {
      case 0: return "echo(" + args + ")";
      case 1: return "Foo::bar(" + args + ")";
      case 2: return "Parent::baz(" + args + ")";
      default: return variable() + ".method(" + args + ")";
      }
   }

   std::string newObject(U32 depth)
   {
      // Name, parent and argument are drawn independently, so forms such as "( : Base, 7)" without
      // a name occur too.
      std::string out = "new ScriptObject(" + std::string(pick(2) ? "Obj" : "") +
                        (pick(2) ? " : Base" : "") + (pick(2) ? ", " + expr(0) : "") + ")";
      // A keyword-dialect object always has its "end": a statement after a
      // bodiless one would be read as its body.
      if (!mKeyword && pick(2))
         return out;
      out += mKeyword ? "\n" : " {\n";
      // Up to two fields, written before any sub-object. The number counts down and is part of the
      // name, so no field name repeats within one body.
      for (U32 n = pick(3); n > 0; n--)
         out += "field" + std::to_string(n) + (pick(2) ? "[" + expr(0) + "]" : "") + " = " +
                expr(depth) + ";\n";
      // The depth check bounds the nesting and keeps depth - 1 from wrapping.
      if (depth > 0 && pick(2))
         out += newObject(depth - 1) + ";\n";
      return out + (mKeyword ? "end" : "}");
   }

   // Yields the forms that may stand alone as a statement; a bare "%a + 1;" is a syntax error.
   // expr reuses them inside parentheses.
   std::string effect(U32 depth)
   {
      static const char* const updates[] = {"+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=",
                                            "<<=", ">>="};
      switch (pick(8))
      {
      case 0: return variable() + " = " + expr(depth);
      case 1: return variable() + "[" + expr(0) + "] = " + expr(depth);
      case 2: return variable() + (pick(2) ? "++" : "--");
      case 3: return variable() + " " + updates[pick(10)] + " " + expr(depth);
      case 4: return variable() + ".f = " + expr(depth);
      case 5: return variable() + ".f" + (pick(2) ? "++" : std::string(" ") + updates[pick(10)] + " 2");
      case 6: return newObject(depth);
      default: return call(depth);
      }
   }

   // Yields one to three statements, so a body is never empty.
   std::string block(U32 depth, bool inLoop)
   {
      std::string out;
      for (U32 n = 1 + pick(3); n > 0; n--)
         out += statement(depth, inLoop);
      return out;
   }

   // inLoop tells whether break and continue are allowed at this point; loops pass true to their
   // bodies, while if and switch hand on what they were given.
   std::string statement(U32 depth, bool inLoop)
   {
      std::string end = mKeyword ? (pick(2) ? "\n" : ";\n") : ";\n";
      // At depth 0 no further block is opened, which ends the recursion.
      if (depth == 0)
         return effect(1) + end;
      switch (pick(9))
      {
      case 0:
         // The C-like else takes a single statement, which may be another if and so form an
         // else-if chain; the keyword form takes a block closed by one shared "end".
         return mKeyword ? "if " + expr(2) + " then\n" + block(depth - 1, inLoop) +
                              (pick(2) ? "else\n" + block(depth - 1, inLoop) : "") + "end\n"
                         : "if (" + expr(2) + ") {\n" + block(depth - 1, inLoop) + "}" +
                              (pick(2) ? " else " + statement(depth - 1, inLoop) : "\n");
      case 1:
         return mKeyword ? "while " + expr(2) + " do\n" + block(depth - 1, true) + "end\n"
                         : "while (" + expr(2) + ")\n" + statement(depth - 1, true);
      case 2:
         // The keyword form is written with all three parts, while the C-like form may leave out
         // the start and the test.
         return mKeyword ? "for %i = 0, %i < 3, %i++ do\n" + block(depth - 1, true) + "end\n"
                         : "for (" + std::string(pick(2) ? "%i = 0" : "") + "; " +
                              (pick(2) ? expr(1) : "") + "; %i++) {\n" +
                              block(depth - 1, true) + "}\n";
      case 3:
         // The keyword dialect has no loop with the test at the end, so an endless while takes its
         // place. The C-like form is written without a ";" after the test, as that would be an
         // empty statement and an error.
         return mKeyword ? "while 1 do\n" + block(depth - 1, true) + "end\n"
                         : "do {\n" + block(depth - 1, true) + "} while (" + expr(1) + ")\n";
      case 4: return switchStatement(depth, inLoop);
      // The return carries a value each time. Line ends do not separate statements in the keyword
      // dialect, so a bare return could take the next statement as its value.
      case 5: return inLoop ? (pick(2) ? "break" : "continue") + end : "return " + expr(1) + end;
      case 6:
         return mKeyword ? "datablock Data(D" + std::to_string(pick(9)) + " : Base)\nx = 1;\nend\n"
                         : "datablock Data(D" + std::to_string(pick(9)) + ") { x = " + expr(1) +
                              "; };\n";
      default: return effect(2) + end;
      }
   }

   // A switch is parsed into nested ifs and is no target for break, so inLoop passes through
   // unchanged: a break in a case leaves the surrounding loop.
   std::string switchStatement(U32 depth, bool inLoop)
   {
      bool string = pick(2);
      std::string out = string ? "switch$ " : "switch ";
      out += mKeyword ? expr(1) + "\n" : "(" + expr(1) + ") {\n";
      // At least one case is written, because a switch with only a default is refused.
      for (U32 n = 1 + pick(3); n > 0; n--)
         out += "case " + constant() + (pick(2) ? " or " + constant() : "") + ":\n" +
                block(depth - 1, inLoop);
      if (pick(2))
         out += "default:\n" + block(depth - 1, inLoop);
      return out + (mKeyword ? "end\n" : "}\n");
   }

   // The body starts with inLoop false, even though the function may sit inside a package.
   std::string function()
   {
      std::string head = "function " + std::string(pick(2) ? "Space::" : "") + "fn" +
                         std::to_string(pick(50)) + "(" + (pick(2) ? "%a, %b" : "") + ")";
      return mKeyword ? head + "\n" + block(3, false) + "end\n"
                      : head + " {\n" + block(3, false) + "}\n";
   }

   // Half of the items are statements; the rest is split evenly between functions and packages of
   // two functions. Functions appear at these outer levels only, as they cannot nest.
   std::string topItem()
   {
      switch (pick(4))
      {
      case 0: return function();
      case 1:
         return mKeyword ? "package Pack\n" + function() + function() + "end\n"
                         : "package Pack {\n" + function() + function() + "};\n";
      default: return statement(3, false);
      }
   }

   // The one source of all choices: adding or removing a draw anywhere changes the rest of the
   // script for a given seed.
   std::mt19937 mRandom;
   bool mKeyword;
};
} // namespace CompilerTest
