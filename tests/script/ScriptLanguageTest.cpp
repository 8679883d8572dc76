// The script language, run through the lexer, parser and evaluator: each case is a script
// text and what it logged through the recording objects, or the error that ended it.

#include "ScriptHarness.h"

#include <gtest/gtest.h>

#include <span>

namespace {

using script_test::RunScript;

struct LogCase {
    const char* script;
    const char* log;
};

void ExpectLogs(std::span<const LogCase> cases)
{
    for (const LogCase& c : cases) {
        const script_test::Outcome outcome = RunScript(c.script);
        EXPECT_FALSE(outcome.error) << c.script << "\n -> E" << outcome.error->Code() << " " << outcome.error->Text();
        EXPECT_EQ(outcome.log, c.log) << c.script;
    }
}

TEST(ScriptExpressions, Evaluate)
{
    const LogCase cases[] = {
        {"Out(1 + 2 * 3);", "7"},
        {"Out(10 - 4 - 3);", "3"},
        {"Out(2 * (3 + 4), 20 / 2 / 5, 100 % 7 % 3);", "14,2,2"},
        {"Out(1 + 2 == 3, 1 == 1 && 2 == 2 || 0, 1 || 0 && 0);", "1,1,1"},
        // "+" and "==" follow the left operand's kind.
        {"Out('abc' + 1);", "\"abc1\""},
        {"Out(1 + '2');", "3"},
        {"Out('10' == 10, 10 == '10x', 'a' == 'A', 'ab' != 'ab');", "1,1,0,0"},
        {"Out('abc' < 'abd', 'abc' >= 'abd');", "0,1"},
        {"Out(1 < 2, 2 <= 2, 3 > 4, 4 >= 5, 1 != 2);", "1,1,0,0,1"},
        // "&&" and "||" give the right operand's number and skip it when the left decides.
        {"x = 0 && y; Out(x);", "0"},
        {"x = 0 || 5; Out(x);", "5"},
        {"x = 2 && 7; Out(x);", "7"},
        {"Out(1 || nowhere, 0 || 0, 3 && 0, 'x' || 0, '5' && '9z');", "1,0,0,0,9"},
        // Runs longer than two characters that begin with "==", "!=", "&&", "||".
        {"Out(5 === 5, 5 !== 5, 1 &&& 2, 0 ||| 3);", "1,0,2,3"},
        // "//" after an operator starts a comment.
        {"x = 1 +// note\n 2; y = 6 / // note\n 3; Out(x, y);", "3,2"},
        // 32-bit arithmetic: truncating division, remainder with the left operand's sign, wrap-around.
        {"x = 0 - 1; Out(x);", "-1"},
        {"Out((0 - 7) / 2, (0 - 7) % 2, 7 % (0 - 2), 7 / (0 - 2));", "-3,-1,1,-3"},
        {"Out(2147483647 + 1, 0 - 2147483647 - 2, 65536 * 65536 + 3);", "-2147483648,2147483647,3"},
        {"m = 0 - 2147483647 - 1; Out(m / (0 - 1), m % (0 - 1));", "-2147483648,0"},
        {"Out(4294967297, 99999999999);", "1,1215752191"},
        // Strings to numbers: white space and a sign, then digits up to the first other character.
        {"Out(0 + '  -12abc', 0 + 'abc', 0 + ' +7', 0 + '', 0 + '- 3', 0 + '\t\r\n42');", "-12,0,7,0,0,42"},
        {"Out('n' + (0 - 5), '' + 2147483647);", "\"n-5\",\"2147483647\""},
        // Truth is a number not 0.
        {"if ('1x') Out(1); if ('x') Out(2); if (0 - 1) Out(3);", "1|3"},
        // Parentheses around a name still name it.
        {"(a) = 4; Out(a);", "4"},
        {"Out(a = 3, a);", "3,3"},
        {"Out(Echo(5) + 1, Echo('s') + 1);", "6,\"s1\""},
    };
    ExpectLogs(cases);
}

TEST(ScriptExpressions, StringLiteralsUseTheControlCharacterNotation)
{
    const LogCase cases[] = {
        {"Out(\"<ESC>[0m\");", "\"\\x1b[0m\""},
        {"Out('<ESCAPE>', '<CR', '<CSI><DLO><DLE>');", "\"<ESCAPE>\",\"<CR\",\"\\x9b\\x10<DLE>\""},
        {"Out('^C', '^[', '^c');", "\"\\x03\",\"\\x1b\",\"^c\""},
        {"Out('\\x1B', '\\x1b\\\\');", "\"\\x1b\",\"\\x1b\\\""},
        // "\x" without two hexadecimal digits leaves the whole literal undecoded.
        {"Out('\\xZZ<CR>', '<CR>\\x1');", "\"\\xZZ<CR>\",\"<CR>\\x1\""},
        {"Out('say \"hi\"', \"it's\", '');", "\"say \"hi\"\",\"it's\",\"\""},
        // A literal may run over lines and holds no escapes of its own.
        {"Out('a\nb', 'c\\', 'd');", "\"a\\x0ab\",\"c\\\",\"d\""},
    };
    ExpectLogs(cases);
}

TEST(ScriptStatements, Execute)
{
    const LogCase cases[] = {
        {"if (1) Out(1); else Out(2); if (0) Out(3); else Out(4); if (0) Out(5); Out(6);", "1|4|6"},
        // "else" belongs to the nearest "if".
        {"if (1) if (0) Out(1); else Out(2);", "2"},
        {"if (0) if (1) Out(1); else Out(2); Out(3);", "3"},
        {"i = 0; while (i < 3) { Out(i); i = i + 1; } Out('end');", "0|1|2|\"end\""},
        {"while (0) Out(1); {} { { Out(2); } }", "2"},
        // Comments, blank lines, identifiers with dots and digits, `$` names.
        {"// first\n\n  Out(1); // trailing\r\n//last", "1"},
        {"x1 = obj; x1.Out(1); Out(x1.Name);", "1|\"rec\""},
        {"Out($Count, $Name, term.Count[3]);", "5,\"rec\",30"},
        {"$Level = 3; obj.Cells[2] = 'x'; obj.Level = obj.Count;",
         "term.Level[-1]=3|obj.Cells[2]=\"x\"|obj.Level[-1]=5"},
        // `return` at the outermost level ends the script; what follows is never parsed.
        {"Out(1); return; Out(2); @@@ (", "1"},
        {"{ Out(1); { return; } Out(2); } Out(3);", "1"},
        {"while (1) { Out(1); return; }", "1"},
    };
    ExpectLogs(cases);
}

TEST(ScriptStatements, Functions)
{
    const LogCase cases[] = {
        {"function add(a, b) Out(a + b); add(2, 3); add('x', 1);", "5|\"x1\""},
        {"function mul(a b) { Out(a * b); } mul(2 3); mul(4, 5,);", "6|20"},
        {"function f() { Out(1); return; Out(2); } f(); Out(3);", "1|3"},
        {"function f() { while (1) { Out(1); return; } } f(); Out(2);", "1|2"},
        // A definition assigns the function to its name in the global scope.
        {"f = 5; function f() Out('called'); f(); Out(f);", "\"called\"|function f"},
        {"function h(x) Out(x); function f(g) g(2); f(h); Out(Echo(h));", "2|function h"},
        // Definitions take effect when parsed: a block is parsed whole before it runs.
        {"{ f(); function f() Out(1); }", "1"},
        {"if (0) function f() Out(1); f();", "1"},
        // Variables a function creates belong to its scope and keep their values.
        {"function f(a) { if (a) k = a; Out(k); } f(5); f(0);", "5|5"},
        // Names not found in the function's scope are looked up in the calling scope.
        {"n = 1; function inc() n = n + 1; inc(); inc(); Out(n);", "3"},
        {"function g() Out(x); function f(x) g(); f(4); f('y');", "4|\"y\""},
        // Recursion shares the parameter variables with the call that made it.
        {"function f(n) { if (n > 0) f(n - 1); Out(n); } f(3);", "0|0|0|0"},
        {"function down(n) { Out(n); if (n > 0) down(n - 1); } down(3);", "3|2|1|0"},
        {"function a(n) { if (n > 0) b(n - 1); else Out('done'); } function b(n) a(n); a(3);", "\"done\""},
        // A function that is called again later gets the new caller as its parent.
        {"function show() Out(v); function one(v) show(); function two(v) show(); one(1); two(2); v = 3; show();",
         "1|2|3"},
        // Calls of names that are no function go to `term` ("wait", "send") or `sys`.
        {"wait('x'); send('y', 1); Wait('z'); Sleep(5);", "term.wait(\"x\")|term.send(\"y\",1)|sys.Wait(\"z\")|sys.Sleep(5)"},
        {"Sleep = 4; Sleep(1);", "sys.Sleep(1)"},
        {"function Sleep(ms) Out('mine'); Sleep(1); sys.Sleep(2);", "\"mine\"|sys.Sleep(2)"},
        // A runtime object calls a script function back.
        {"function each(c) Out(c); Each(each, 'x'); Each(each, 7);", "\"x\"|7"},
    };
    ExpectLogs(cases);
}

TEST(ScriptStatements, Arrays)
{
    const LogCase cases[] = {
        {"a[2] = 7; Out(a[0], a[1], a[2]);", "0,0,7"},
        {"s[1] = 'x'; s[2] = 5; Out(s[0], s[1], s[2]);", "\"\",\"x\",\"5\""},
        {"a[0] = 1; a[1] = '42abc'; a[0] = a[0] + a[1]; Out(a[0], a[1]);", "43,42"},
        {"a = 5; a[1] = 6; Out(a[0], a[1]);", "5,6"},
        {"a = 5; a[0] = 'x'; Out(a);", "0"},
        {"s = 'x'; s[0] = 9; Out(s);", "\"9\""},
        {"o[0] = obj; o[1] = term; p = o[1]; Out(p.Count); p.Out(o[0]);", "5|object"},
        {"function f() Out(1); function g() Out(2); h[0] = f; h[1] = g; k = h[1]; k();", "2"},
        {"i = 0; while (i < 3) { q[i] = i * i; i = i + 1; } Out(q[0], q[1], q[2]);", "0,1,4"},
    };
    ExpectLogs(cases);
}

TEST(ScriptStatements, StringVariablesOfferMethods)
{
    const LogCase cases[] = {
        {"s = 'Hello'; Out(s.Length, s.Length[0], s.Mid(1, 3), s.Mid(3, 10), s.Mid(9, 1), s.Mid(0 - 2, 2), s.Mid(1, 0 - 1));",
         "5,5,\"ell\",\"lo\",\"\",\"He\",\"\""},
        {"s = 'Hello'; Out(s.Find('l'), s.Find('l', 3), s.Find('z'), s.Find('o', 5), s.Find('', 5), s.Find('H', 0 - 4));",
         "2,3,-1,-1,5,0"},
        {"s = 'MiXed 1'; Out(s.MakeUpper(), s.MakeLower(), s);", "\"MIXED 1\",\"mixed 1\",\"MiXed 1\""},
        {"s = '\xc9t\xe9'; Out(s.MakeLower());", "\"\\xc9t\\xe9\""},
        {"n = 12; s = '' + n; Out(s.Length);", "2"},
    };
    ExpectLogs(cases);
}

// A script that ends with an error: what it logged before, and the error.
struct ErrorCase {
    std::string script;
    ScriptError code;
    int line;
    const char* text;
    const char* log;
};

TEST(ScriptErrors, EveryCheck)
{
    const ErrorCase cases[] = {
        {"function if() {}", ScriptError::InvalidFunctionName, 1, "if", ""},
        {"function 5() {}", ScriptError::InvalidFunctionName, 1, "5", ""},
        {"function", ScriptError::InvalidFunctionName, 1, "", ""},
        {"function f(a, 'b') {}", ScriptError::InvalidParameterName, 1, "b", ""},
        {"function f(a; b) {}", ScriptError::InvalidParameterName, 1, ";", ""},
        {"Out(1);\nOut(2);\n  #", ScriptError::InvalidCharacter, 3, "", "1|2"},
        {"my_name = 1;", ScriptError::InvalidCharacter, 1, "", ""},
        {"x = '\xe9'; x\xe9 = 1;", ScriptError::InvalidCharacter, 1, "", ""},
        // A missing "(", ")" or ";", or a token that cannot start an operand.
        {"Out(1);\nOut(2);\nOut(3", ScriptError::UnexpectedCharacter, 3, "", "1|2"},
        {"x = 1", ScriptError::UnexpectedCharacter, 1, "", ""},
        {"if 1 Out(1);", ScriptError::UnexpectedCharacter, 1, "", ""},
        {"while (1 Out(1);", ScriptError::UnexpectedCharacter, 1, "", ""},
        {"function f a {}", ScriptError::UnexpectedCharacter, 1, "", ""},
        {"return Out(1);", ScriptError::UnexpectedCharacter, 1, "", ""},
        {"x = (1 + 2;", ScriptError::UnexpectedCharacter, 1, "", ""},
        {"-1;", ScriptError::UnexpectedCharacter, 1, "", ""},
        {"Out(!y);", ScriptError::UnexpectedCharacter, 1, "", ""},
        {"x = 1 + ;", ScriptError::UnexpectedCharacter, 1, "", ""},
        {"Out('abc);", ScriptError::UnexpectedCharacter, 1, "", ""},
        {"}", ScriptError::UnexpectedCharacter, 1, "", ""},
        {"x = if;", ScriptError::UnexpectedCharacter, 1, "", ""},
        // A block without its "}" and a stray "else" end the script.
        {"Out(1);\n{ Out(2);\n", ScriptError::UnexpectedCharacter, 2, "", "1"},
        {"if (1) Out(1); Out(2); else Out(3);", ScriptError::UnexpectedCharacter, 1, "", "1|2"},
        {"else Out(1);", ScriptError::UnexpectedCharacter, 1, "", ""},
        // The end of the text is no statement inside another.
        {"Out(1);\nif (1)", ScriptError::UnexpectedCharacter, 2, "", "1"},
        {"if (0) Out(1); else", ScriptError::UnexpectedCharacter, 1, "", ""},
        {"while (0)", ScriptError::UnexpectedCharacter, 1, "", ""},
        {"function f()", ScriptError::UnexpectedCharacter, 1, "", ""},
        // An operator run that is no operator.
        {"x = -1;", ScriptError::UnexpectedOperator, 1, "", ""},
        {"x =-1;", ScriptError::UnexpectedOperator, 1, "", ""},
        {"x = 1 +\t\n - 1;", ScriptError::UnexpectedOperator, 1, "", ""},
        // Two operators in a row never form one, not even a known one.
        {"x = 1; y = x = = 1;", ScriptError::UnexpectedOperator, 1, "", ""},
        {"x = 1; y = x == = 1;", ScriptError::UnexpectedOperator, 1, "", ""},
        {"x = 1; y = x & & 1;", ScriptError::UnexpectedOperator, 1, "", ""},
        {"x = 1; x += 2;", ScriptError::UnexpectedOperator, 1, "", ""},
        {"x = 1 & 2;", ScriptError::UnexpectedOperator, 1, "", ""},
        {"x = 1 =< 2;", ScriptError::UnexpectedOperator, 1, "", ""},
        {"x = 1 <== 2;", ScriptError::UnexpectedOperator, 1, "", ""},
        {"x = 1 * 2 ! 3;", ScriptError::UnexpectedOperator, 1, "", ""},
        {"x = !y;", ScriptError::UnexpectedOperator, 1, "", ""},
        // Conversions.
        {"x = obj - 1;", ScriptError::NumberRequired, 1, "", ""},
        {"x = 1 + obj;", ScriptError::NumberRequired, 1, "", ""},
        {"x = Nothing() - 1;", ScriptError::NumberRequired, 1, "", ""},
        {"if (obj) Out(1);", ScriptError::NumberRequired, 1, "", ""},
        {"function f() {} x = 0 || f;", ScriptError::NumberRequired, 1, "", ""},
        {"a[0] = 1; a[1] = obj;", ScriptError::NumberRequired, 1, "", ""},
        {"x = 'a' + obj;", ScriptError::StringRequired, 1, "", ""},
        {"x = 'a' + Nothing();", ScriptError::StringRequired, 1, "", ""},
        {"x = 'a' == obj;", ScriptError::StringRequired, 1, "", ""},
        {"s[0] = 'a'; s[1] = obj;", ScriptError::StringRequired, 1, "", ""},
        // Dotted names whose variable is no object.
        {"n = 1; x = n.Size;", ScriptError::ObjectRequired, 1, "n", ""},
        {"s = 'a'; s.Length = 2;", ScriptError::ObjectRequired, 1, "s", ""},
        {"nowhere.Level = 1;", ScriptError::ObjectRequired, 1, "nowhere", ""},
        {"function f() {} f.x = 1;", ScriptError::ObjectRequired, 1, "f", ""},
        // The object part of a dotted name has at most 63 characters.
        {"x = " + std::string(64, 'o') + ".x;", ScriptError::NameTooLong, 1, "", ""},
        {std::string(64, 'o') + ".x();", ScriptError::NameTooLong, 1, "", ""},
        {std::string(64, 'o') + ".x = 1;", ScriptError::NameTooLong, 1, "", ""},
        {"x = " + std::string(63, 'o') + ".x;", ScriptError::VariableNotFound, 1, "", ""},
        // Methods.
        {"n = 1; n.Mid(0, 1);", ScriptError::InvalidObjectType, 1, "", ""},
        {"sys = 1; Sleep(1);", ScriptError::InvalidObjectType, 1, "", ""},
        {"s = 'a'; s.Reverse();", ScriptError::InvalidMethod, 1, "Reverse", ""},
        {"s = 'a'; s.Mid.x(1, 2);", ScriptError::InvalidMethod, 1, "Mid.x", ""},
        {"term.Bogus();", ScriptError::InvalidMethod, 1, "Bogus", ""},
        // A function defined after the point of the call is not known there.
        {"f();\nfunction f() Out(1);", ScriptError::InvalidMethod, 1, "f", ""},
        {"s = 'a'; x = s.Size;", ScriptError::InvalidProperty, 1, "Size", ""},
        {"Out(1); x = nowhere;", ScriptError::VariableNotFound, 1, "", "1"},
        {"X = 1; Out(x);", ScriptError::VariableNotFound, 1, "", ""},
        {"x = nowhere[0];", ScriptError::VariableNotFound, 1, "", ""},
        {"x = nowhere.Length;", ScriptError::VariableNotFound, 1, "", ""},
        {"nowhere.Run();", ScriptError::VariableNotFound, 1, "", ""},
        {"function f(a) { if (a) k = 1; } f(1); Out(k);", ScriptError::VariableNotFound, 1, "", ""},
        // Element references need exactly one index, not negative, inside the array.
        {"a[0] = 1; x = a[];", ScriptError::SubscriptRequired, 1, "", ""},
        {"a[0] = 1; x = a[0, 0];", ScriptError::SubscriptRequired, 1, "", ""},
        {"a[1 1] = 3;", ScriptError::SubscriptRequired, 1, "", ""},
        {"a[0] = 1; x = a[0 - 1];", ScriptError::SubscriptInvalid, 1, "", ""},
        {"a[0 - 1] = 1;", ScriptError::SubscriptInvalid, 1, "", ""},
        {"obj.Cells[0 - 1] = 1;", ScriptError::SubscriptInvalid, 1, "", ""},
        {"a[0] = 1; x = a[1];", ScriptError::SubscriptOutOfRange, 1, "", ""},
        {"s = 'abc'; x = s.Length[1];", ScriptError::SubscriptOutOfRange, 1, "", ""},
        {"a = 5; x = a[1];", ScriptError::SubscriptOutOfRange, 1, "", ""},
        {"o[1] = obj;", ScriptError::SubscriptOutOfRange, 1, "", ""},
        // Only variables and elements can be assigned; assignment associates to the left.
        {"a = b = 5;", ScriptError::CannotAssign, 1, "", ""},
        {"1 = 2;", ScriptError::CannotAssign, 1, "", ""},
        {"Echo(1) = 2;", ScriptError::CannotAssign, 1, "", ""},
        {"x + 1 = Out(1);", ScriptError::CannotAssign, 1, "", "1"},
        {"x = Nothing() + 1;", ScriptError::OperationNotSupported, 1, "", ""},
        {"x = obj + 1;", ScriptError::OperationNotSupported, 1, "", ""},
        {"function f() {} x = f == f;", ScriptError::OperationNotSupported, 1, "", ""},
        {"x = obj != 1;", ScriptError::OperationNotSupported, 1, "", ""},
        {"x = Nothing();", ScriptError::ValueRequired, 1, "", ""},
        {"function f() {} x = f();", ScriptError::ValueRequired, 1, "", ""},
        {"a[0] = Nothing();", ScriptError::ValueRequired, 1, "", ""},
        {"obj.Level = obj.Empty;", ScriptError::ValueRequired, 1, "", ""},
        {"function f(a) {} f(Nothing());", ScriptError::ValueRequired, 1, "", ""},
        {"x = 1 / 0;", ScriptError::DivisionByZero, 1, "", ""},
        {"x = 1 % (1 - 1);", ScriptError::DivisionByZero, 1, "", ""},
        {"x = term.Bogus;", ScriptError::CannotSetProperty, 1, "Bogus", ""},
        {"function f(a) {} f(1, 2);", ScriptError::ParameterCountMismatch, 1, "", ""},
        {"function f(a, b) {} f(1);", ScriptError::ParameterCountMismatch, 1, "", ""},
        {"function each() {} Each(each, 'x');", ScriptError::ParameterCountMismatch, 1, "", ""},
        // Arrays read whole, and arrays assigned whole.
        {"a[2] = 7; x = a;", ScriptError::ArrayWithoutSubscript, 1, "", ""},
        {"a[2] = 7; a = 1;", ScriptError::ArrayWithoutSubscript, 1, "", ""},
        {"s[1] = 'x'; x = s.Length;", ScriptError::ArrayWithoutSubscript, 1, "", ""},
        {"s[1] = 'x'; s.Find('x');", ScriptError::ArrayWithoutSubscript, 1, "", ""},
        {"a[1] = 0; x = 0 + a;", ScriptError::ArrayWithoutSubscript, 1, "", ""},
        {"function f() {} g[0] = f; g[1] = f; g();", ScriptError::ArrayWithoutSubscript, 1, "", ""},
        {"o[0] = obj; o[1] = 5;", ScriptError::ElementTypeMismatch, 1, "", ""},
        {"function f() {} g[0] = f; g[1] = 'f';", ScriptError::ElementTypeMismatch, 1, "", ""},
        // Arguments of methods.
        {"s = 'abc'; s.Mid(1);", ScriptError::ParameterMissing, 1, "", ""},
        {"s = 'abc'; s.Find(obj);", ScriptError::StringRequired, 1, "", ""},
        {"Each(1);", ScriptError::ParameterType, 1, "", ""},
    };
    for (const ErrorCase& c : cases) {
        const script_test::Outcome outcome = RunScript(c.script);
        if (!outcome.error) {
            ADD_FAILURE() << c.script << "\n -> no error";
            continue;
        }
        EXPECT_EQ(outcome.error->Code(), static_cast<int>(c.code)) << c.script;
        EXPECT_EQ(outcome.error->Line(), c.line) << c.script;
        EXPECT_EQ(outcome.error->Text(), c.text) << c.script;
        EXPECT_EQ(outcome.error->ScriptName(), "<No Name>") << c.script;
        EXPECT_EQ(outcome.log, c.log) << c.script;
    }
}

// The line reported is that of the statement being parsed or executed when the error arose.
TEST(ScriptErrors, ReportTheLineOfTheInnermostStatement)
{
    struct LineCase {
        const char* script;
        int line;
    };
    const LineCase cases[] = {
        {"function f() {\n  Out(1);\n  Out(nowhere);\n}\nf();", 3},
        {"function f() {\n  Out(1);\n}\nx =\n f() + 1;", 4},
        {"s = 'a\nb\nc';\nOut(nowhere);", 4},
        {"if (1)\n{\n  x = 1;\n  y = x\n}", 4},
        {"while (1)\n{\n  Out(1);\n  x = x +\n 1;\n}", 4},
        {"{\n  Out(1);\n", 1},
        {"x = 1;\n\n\n@", 4},
        {"x = 1 +\n\n- 1;\nOut(1);\nOut(nowhere);", 1},
        {"Out(1);\nx = 1 +\n\n- 1;", 2},
        {"x = 1 +\n\n- 1;", 1},
        {"x = 1 +\n\n 1;\nOut(1);\nOut(nowhere);", 5},
        {"function cb(c) {\n  Out(c);\n  Out(nowhere);\n}\nOut(0);\nEach(cb, 1);", 3},
        {"function cb() {}\nOut(0);\nEach(cb, 1);", 3},
    };
    for (const LineCase& c : cases) {
        const script_test::Outcome outcome = RunScript(c.script);
        ASSERT_TRUE(outcome.error) << c.script;
        EXPECT_EQ(outcome.error->Line(), c.line) << c.script;
    }
}

TEST(ScriptErrors, ReportText)
{
    struct ReportCase {
        const char* script;
        const char* report;
    };
    const ReportCase cases[] = {
        {"Out(1);\n\nterm.Bogus();", "Script Error:\n\n<No Name> (Line 3) : E1051 Invalid method name: \"Bogus\""},
        {"x = nowhere;", "Script Error:\n\n<No Name> (Line 1) : E1053 Variable not found"},
        {"x = 1 / 0;", "Script Error:\n\n<No Name> (Line 1) : E1073 Division by zero"},
    };
    for (const ReportCase& c : cases) {
        const script_test::Outcome outcome = RunScript(c.script);
        ASSERT_TRUE(outcome.error) << c.script;
        EXPECT_EQ(FormatScriptError(*outcome.error), c.report);
    }
    CScriptException other(static_cast<ScriptError>(1234), "x");
    other.SetLineIfUnknown(7);
    other.SetScriptName("/tmp/a.bts");
    EXPECT_EQ(FormatScriptError(other), "Script Error:\n\n/tmp/a.bts (Line 7) : E1234 Other error: \"x\"");
}

} // namespace
