// Both parsers: precedence and grouping, the rule-to-node mapping, statement
// forms of each dialect, syntax errors and the nesting limit.
#include "../compilerTestSupport.h"

#include "../../core/consoleCapture.h"

#include <gtest/gtest.h>

using CompilerTest::parseTree;

namespace
{
// Feeds script text to the two parsers and compares the tree they build, printed as an
// S-expression, with an expected string. The table tests go through parseTree, which picks a
// parser by file name, returns lowered text or "error", and frees the nodes. Three tests drive the
// parser by hand because they need its return code or the nodes themselves; they call freeNodes,
// setScanBuffer, restart and parse in that order. The nodes hang off the global
// Compiler::gStatementList, so a tree has to be read before the next freeNodes.
struct ParseCase
{
   const char* text;
   const char* tree;
};
} // namespace

// String comparison and joining share one level and group to the left, so "%a $= %b NL %c !$= %d"
// nests as ((a $= b) NL c) !$= d. The conditional also groups to the left: in "%a ? %b : %c ? %d :
// %e" the whole first conditional is the test of the second.
TEST(ParserTest, PrecedenceAndGrouping)
{
   // An assignment is an expression whose right side reaches as far as it can, even in the middle
   // of a sum: "1 + %x = 2" adds 1 to the result of the assignment.
   const ParseCase cases[] = {
      {"%r = 1 + 2 * 3;", "(= %r (+ 1 (* 2 3)))"},
      {"%r = 1 - 2 - 3;", "(= %r (- (- 1 2) 3))"},
      {"%r = 2 * 3 % 4 / 5;", "(= %r (/ (% (* 2 3) 4) 5))"},
      {"%r = %a ? %b : %c ? %d : %e;", "(= %r (? (? %a %b %c) %d %e))"},
      {"%r = %a ? %b : %c || %d;", "(= %r (? %a %b (|| %c %d)))"},
      {"%r = %a || %b && %c;", "(= %r (|| %a (&& %b %c)))"},
      {"%r = %a && %b | %c;", "(= %r (&& %a (| %b %c)))"},
      {"%r = %a | %b ^ %c & %d;", "(= %r (| %a (^ %b (& %c %d))))"},
      {"%r = %a & %b == %c;", "(= %r (& %a (== %b %c)))"},
      {"%r = %a != %b < %c;", "(= %r (!= %a (< %b %c)))"},
      {"%r = %a >= %b @ %c;", "(= %r (>= %a (@ %b %c)))"},
      {"%r = %a $= %b NL %c !$= %d;", "(= %r (!$= (NL ($= %a %b) %c) %d))"},
      {"%r = %a @ %b << 1;", "(= %r (@ %a (<< %b 1)))"},
      {"%r = %a >> 1 + 2;", "(= %r (>> %a (+ 1 2)))"},
      {"%r = -%a * 2;", "(= %r (* (neg %a) 2))"},
      {"%r = !%a == ~%b;", "(= %r (== (! %a) (~ %b)))"},
      {"%r = -%o.f.g;", "(= %r (neg (. (. %o f) g)))"},
      {"%r = *%a;", "(= %r (deref %a))"},
      {"%r = %x = 1 + 2;", "(= %r (= %x (+ 1 2)))"},
      {"%r = 1 + %x = 2;", "(= %r (+ 1 (= %x 2)))"},
      {"%r = %x += %y ? 1 : 2;", "(= %r (+= %x (? %y 1 2)))"},
      {"%r = (1 + 2) * 3;", "(= %r (* (+ 1 2) 3))"},
      {"%r = %a TAB %b SPC %c;", "(= %r (SPC (TAB %a %b) %c))"},
   };
   // The expected trees are lowered because parseTree lowers its result: "NL" in a row is compared
   // as "nl".
   for (const ParseCase& c : cases)
      EXPECT_EQ(CompilerTest::lower(c.tree), parseTree(c.text)) << "text: " << c.text;
}

TEST(ParserTest, ExpressionForms)
{
   // Some forms are rewritten in the tree: "%a++" becomes += with the float 1, an index list folds
   // to the left into comma nodes, and a method call carries its object as first argument. For "{
   // 1, 2 }" just the first value shows, as treeOf prints one node and does not follow mNext. An
   // unnamed object prints "-", and a missing parent leaves the ":" bare.
   const ParseCase cases[] = {
      {"%r = %a[1, 2, 3];", "(= %r (%a[(, (, 1 2) 3)]))"},
      {"%a[%i] = 5;", "(= %a[%i] 5)"},
      {"%a++;", "(+= %a 1f)"},
      {"%a[1]--;", "(-= %a[1] 1f)"},
      {"%a <<= 2;", "(<<= %a 2)"},
      {"%a |= 4;", "(|= %a 4)"},
      {"%o.f = 1;", "(.= %o f 1)"},
      {"%o.f[2] = 1;", "(.= %o f[2] 1)"},
      {"%x.y = { 1, 2 };", "(.= %x y 1)"},
      {"%o.f *= 3;", "(.*= %o f 3)"},
      {"%o.f++;", "(.+= %o f 1f)"},
      {"echo(1, \"a\", 'b', 1.5, name);", "(call echo 1 \"a\" 'b' 1.5f name)"},
      {"Foo::bar();", "(call Foo::bar)"},
      {"PARENT::bar(%x);", "(parent PARENT::bar %x)"},
      {"%o.go(1).again();", "(method again (method go %o 1))"},
      {"break.x();", "(method x break)"},
      {"\"str\".len();", "(method len \"str\")"},
      {"new ScriptObject();", "(new ScriptObject - :)"},
      {"new (%c)(%n : Base, 1, 2);", "(new %c %n :Base (args 1 2))"},
      {"new A(x) { f = 1; g[1] = 2; datablock = d; new B(); new C() {}; };",
       "(new A x : {(.= new f 1) (.= new g[1] 2) (.= new datablock d)} [(new B - :) (new C - :)])"},
      {"%r = new A() { };", "(= %r (new A - :))"},
      {"datablock Data(Name : Parent) { x = 1; };", "(datablock Data Name :Parent {(.= new x 1)})"},
   };
   for (const ParseCase& c : cases)
      EXPECT_EQ(CompilerTest::lower(c.tree), parseTree(c.text)) << "text: " << c.text;
}

TEST(ParserTest, StatementsOfTheCLikeDialect)
{
   // A switch turns into nested ifs: a case compares with ==, or with $= under switch$, "or" joins
   // two comparisons with ||, and the default is the last else. An empty for test becomes the
   // constant 1. A package adds no level: its functions join the top-level list, each marked [P].
   const ParseCase cases[] = {
      {"if (%a) echo(1);", "(if %a ((call echo 1)))"},
      {"if (%a) { } else { echo(2); echo(3); }", "(if %a () ((call echo 2) (call echo 3)))"},
      {"if (%a) x(); else if (%b) y();", "(if %a ((call x)) ((if %b ((call y)))))"},
      {"while (%i < 3) %i++;", "(loop - (< %i 3) - ((+= %i 1f)))"},
      {"for (;;) { break; }", "(loop - 1 - ((break)))"},
      {"for (%i = 0; %i < 2; %i @ \"x\") continue;",
       "(loop (= %i 0) (< %i 2) (@ %i \"x\") ((continue)))"},
      {"do { x(); } while (%a)", "(do - %a - ((call x)))"},
      {"return;", "(return)"},
      {"return %a + 1;", "(return (+ %a 1))"},
      {"function f(%a, %b) { return %a; }", "(function f (%a %b) ((return %a)))"},
      {"function Space::f() { }", "(function Space::f () ())"},
      {"package P { function f() {} function g() {} };",
       "(function [P] f () ()) (function [P] g () ())"},
      {"switch (%a) { case 1: x(); case 2 or 3: y(); default: z(); }",
       "(if (== %a 1) ((call x)) ((if (|| (== %a 2) (== %a 3)) ((call y)) ((call z)))))"},
      {"switch$ (%a) { case \"x\" or \"y\": echo(1); }",
       "(if (|| ($= %a \"x\") ($= %a \"y\")) ((call echo 1)))"},
   };
   for (const ParseCase& c : cases)
      EXPECT_EQ(CompilerTest::lower(c.tree), parseTree(c.text)) << "text: " << c.text;
}

TEST(ParserTest, StatementsOfTheKeywordDialect)
{
   // Semicolons are optional here and may repeat, where the C-like parser refuses a lone ";".
   // "namespace" is a plain identifier in this dialect, so "namespace = 1" fails as an assignment
   // to a bare name, while "%namespace" is a variable.
   const ParseCase cases[] = {
      {"if %a == 1 then echo(1) end", "(if (== %a 1) ((call echo 1)))"},
      {"%x = 1;;;", "(= %x 1)"},
      {"%x = 1 %y = 2", "(= %x 1) (= %y 2)"},
      {"if %a then x() else y() z() end", "(if %a ((call x)) ((call y) (call z)))"},
      {"while %i < 3 begin %i++ end", "(loop - (< %i 3) - ((+= %i 1f)))"},
      {"for %i = 0, %i < 2, %i++ do continue end",
       "(loop (= %i 0) (< %i 2) (+= %i 1f) ((continue)))"},
      {"sub f(%a) return %a end", "(function f (%a) ((return %a)))"},
      {"function f() return end", "(function f () ((return)))"},
      {"package P function f() end end", "(function [P] f () ())"},
      {"switch$ %a case \"x\": y() default: z() end",
       "(if ($= %a \"x\") ((call y)) ((call z)))"},
      {"datablock D(N) x = 1 end", "(datablock D N : {(.= new x 1)})"},
      {"new A() f = 1; new B() end; end", "(new A - : {(.= new f 1)} [(new B - :)])"},
      {"namespace = 1", "error"},
      {"%namespace = 1", "(= %namespace 1)"},
      {"rem comment\nx()", "(call x)"},
   };
   // The .bas name is what makes parseTree select the keyword parser.
   for (const ParseCase& c : cases)
      EXPECT_EQ(CompilerTest::lower(c.tree), parseTree(c.text, "script.bas")) << "text: " << c.text;
}

TEST(ParserTest, DialectIsChosenByExtensionIgnoringCase)
{
   // Valid in the keyword dialect alone: the test has no parentheses and "end" closes the block.
   // An "error" therefore shows that the C-like parser was picked.
   const char* keywordText = "if 1 then x() end";
   EXPECT_NE("error", parseTree(keywordText, "foo.BAS"));
   EXPECT_NE("error", parseTree(keywordText, "dir/foo.bas"));
   EXPECT_EQ("error", parseTree(keywordText, "foo.gui"));
   EXPECT_EQ("error", parseTree(keywordText, "foo"));
   // The dot belongs to the directory, so the file itself has no extension.
   EXPECT_EQ("error", parseTree(keywordText, "dir.bas/foo"));
   EXPECT_EQ(Compiler::getDefaultParser(), Compiler::getParserForFile(nullptr));
}

TEST(ParserTest, SyntaxErrors)
{
   // An expression without effect is no statement, not even an assignment in parentheses. The ";"
   // after the closing brace of an if counts as an empty statement, which this dialect lacks. A
   // datablock or package needs something in its body, and a switch at least one case.
   const char* const cLike[] = {
      "%a + 1;", "(%a = 1);", "1;", "\"x\";", "f()", "if (%a) { };", ";", "%1a = 2;",
      "do { } while (1);", "for (%i; %i) x();", "switch (%a) { default: x(); }",
      "datablock D(N) { };", "function f() { function g() {} }", "namespace x;",
      "new A() { new B() {} x = 1; };", "%a = 1 #;", "x() }", "package P { };",
      "%a = \"\\xZZ\";", "echo(%a.);", "else x();",
   };
   for (const char* text : cLike)
      EXPECT_EQ("error", parseTree(text)) << "text: " << text;
   // Blocks need their "end", and a stray one is refused too. After "new A()" the next line is
   // read as the start of the object's body, so a call there fails.
   const char* const keyword[] = {
      "if %a then end;", "x() ;; end", "while 1 do x()", "for %i, 1 do end", "do x() while 1",
      "new A()\nx()", "cfor", "f(1) +",
   };
   for (const char* text : keyword)
      EXPECT_EQ("error", parseTree(text, "k.bas")) << "text: " << text;
}

TEST(ParserTest, SyntaxErrorMessageNamesFileAndLine)
{
   {
      // The inner block ends this capture before the second one starts, so each sees the messages
      // of its own parse.
      ConsoleCapture capture;
      EXPECT_EQ("error", parseTree("x();\n\n%a = ;\n", "dir/file.cs"));
      // ASSERT leaves the test when the count is wrong, as errors()[0] must not be read from an
      // empty list.
      ASSERT_EQ(1u, capture.errors().size());
      EXPECT_EQ("dir/file.cs Line: 3 - Syntax error.", capture.errors()[0]);
   }
   ConsoleCapture anonymous;
   EXPECT_EQ("error", parseTree("%a = ;", nullptr));
   EXPECT_EQ(std::vector<std::string>{"Syntax error in input."}, anonymous.errors());
}

TEST(ParserTest, ItemsBeforeASyntaxErrorStayInTheStatementList)
{
   Compiler::freeNodes();
   const ScriptParser* parser = Compiler::getDefaultParser();
   // The error lies in the third item, when a() and b() are already complete and linked. parseTree
   // cannot show this: it answers "error" and frees the list.
   parser->setScanBuffer("a(); b(); %c = ;", nullptr);
   parser->restart();
   EXPECT_EQ(1, parser->parse());
   EXPECT_EQ("(call a) (call b)", CompilerTest::lower(CompilerTest::chainOf(Compiler::gStatementList)));
   Compiler::freeNodes();
}

TEST(ParserTest, NestingBeyondTheLimitIsRefusedWithoutOverflow)
{
   std::string parens = "%a = " + std::string(5000, '(') + "1" + std::string(5000, ')') + ";";
   std::string unary = "%a = " + std::string(20000, '!') + "1;";
   // The text is flat, but left grouping makes the tree deep: "1 + 1 + 1" is (+ (+ 1 1) 1), so
   // 20000 additions nest 20000 levels.
   std::string chain = "%a = 1";
   for (int i = 0; i < 20000; i++)
      chain += " + 1";
   chain += ";";
   std::string ifs;
   for (int i = 0; i < 5000; i++)
      ifs += "if (1) ";
   ifs += "x();";
   for (const std::string& text : {parens, unary, chain, ifs})
   {
      ConsoleCapture capture;
      Compiler::freeNodes();
      const ScriptParser* parser = Compiler::getDefaultParser();
      parser->setScanBuffer(text.c_str(), "deep.cs");
      parser->restart();
      // Reaching the limit has its own return code, 2, apart from the 1 of a syntax error.
      EXPECT_EQ(2, parser->parse()) << text.substr(0, 40);
      EXPECT_EQ(1u, capture.errors().size());
   }
   // 200 pairs of parentheses must still parse, which keeps the limit from being set too low.
   std::string fine = "%a = " + std::string(200, '(') + "1" + std::string(200, ')') + ";";
   EXPECT_NE("error", parseTree(fine.c_str()));
}

TEST(ParserTest, NodesTakeTheFileAndLine)
{
   Compiler::freeNodes();
   const ScriptParser* parser = Compiler::getDefaultParser();
   parser->setScanBuffer("\n\nif (1)\n  x();\nwhile (0)\n{}", "lines.cs");
   parser->restart();
   ASSERT_EQ(0, parser->parse());
   StmtNode* ifNode = Compiler::gStatementList;
   ASSERT_TRUE(ifNode && ifNode->mNext);
   EXPECT_EQ(3, ifNode->mLine);
   EXPECT_STREQ("lines.cs", ifNode->mFileName);
   EXPECT_EQ(4, static_cast<IfStmtNode*>(ifNode)->mIfBlock->mLine);
   EXPECT_EQ(5, ifNode->mNext->mLine);
   Compiler::freeNodes();
}
