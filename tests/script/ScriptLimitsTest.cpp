// Scripts that nest, recurse or grow without bound end with an error instead of exhausting
// the stack or the memory.

#include "ScriptHarness.h"
#include "script/ScriptLimits.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using script_test::RunScript;

// Concatenates count copies of piece; a count of zero or less gives an empty string.
std::string Repeat(std::string_view piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// script builds a text whose shape nests to the depth passed in.
struct NestingCase {
    const char* what;
    std::function<std::string(int depth)> script;
};

// Each shape nests `depth` levels; shallow ones run, deep ones are error 1014.
TEST(ScriptLimits, NestingWhenParsed)
{
    // In the chain shapes the n - 1 repeats plus the leading operand make n levels. The operator
    // chain at depth 20 is 1 followed by 19 " + 1" and logs 20.
    const NestingCase cases[] = {
        {"parentheses", [](int n) { return "x = " + Repeat("(", n) + "1" + Repeat(")", n) + "; Out(x);"; }},
        {"operator chain", [](int n) { return "x = 1" + Repeat(" + 1", n - 1) + "; Out(x);"; }},
        {"right operands", [](int n) { return "x = " + Repeat("1 + (", n - 1) + "1" + Repeat(")", n - 1) + "; Out(x);"; }},
        {"call arguments", [](int n) { return "x = " + Repeat("Echo(", n - 1) + "1" + Repeat(")", n - 1) + "; Out(x);"; }},
        {"indices", [](int n) { return "a[0] = 0; x = " + Repeat("a[", n - 1) + "0" + Repeat("]", n - 1) + "; Out(x + 1);"; }},
        {"blocks", [](int n) { return Repeat("{", n) + "Out(1);" + Repeat("}", n); }},
        {"if statements", [](int n) { return Repeat("if (1) ", n) + "Out(1);"; }},
        {"while statements", [](int n) { return Repeat("while (1) ", n) + "{ Out(1); return; }"; }},
        {"function bodies", [](int n) { return Repeat("function f() ", n) + "Out(1); Out(2);"; }},
    };
    for (const NestingCase& c : cases) {
        // Each shape at depth 20 must run and log something.
        const script_test::Outcome shallow = RunScript(c.script(20));
        EXPECT_FALSE(shallow.error) << c.what << ": E" << shallow.error->Code();
        EXPECT_FALSE(shallow.log.empty()) << c.what;
        // At depth 100000 the log must stay empty: the error is raised while the statement is
        // parsed, before any of its Out calls can run.
        const script_test::Outcome deep = RunScript(c.script(100000));
        ASSERT_TRUE(deep.error) << c.what;
        EXPECT_EQ(deep.error->Code(), static_cast<int>(ScriptError::NestedTooDeeply)) << c.what;
        EXPECT_TRUE(deep.log.empty()) << c.what;
    }
}

TEST(ScriptLimits, LongChainsWithinTheLimitEvaluate)
{
    // 1 plus 199 " + 1" is a chain of 200 operands summing to 200. The string chain joins 200
    // one-character strings, so the length is 200.
    EXPECT_EQ(RunScript("x = 1" + Repeat(" + 1", 199) + "; Out(x);").log, "200");
    EXPECT_EQ(RunScript("x = 's'" + Repeat(" + 's'", 199) + "; Out(x.Length);").log, "200");
}

TEST(ScriptLimits, RecursionEndsWithAnError)
{
    // The recursion comes about in four ways: direct self-calls, a self-call nested inside
    // statements and an expression, two functions calling each other, and a script function called
    // back through the runtime object's Each. Every one must end with CallsNestedTooDeeply.
    const char* scripts[] = {
        "function f(n) f(n + 1); f(0);",
        "function f() { if (1) { while (1) { x = 1 + (2 * f()); } } } f();",
        "function a() b(); function b() a(); a();",
        "function cb() Each(cb); Each(cb);",
    };
    for (const char* script : scripts) {
        const script_test::Outcome outcome = RunScript(script);
        ASSERT_TRUE(outcome.error) << script;
        EXPECT_EQ(outcome.error->Code(), static_cast<int>(ScriptError::CallsNestedTooDeeply)) << script;
    }
    // Recursion well within the limit runs.
    EXPECT_EQ(RunScript("n = 200; function f() { if (n > 0) { n = n - 1; f(); } } f(); Out(n);").log, "0");
}

TEST(ScriptLimits, Memory)
{
    struct MemoryCase {
        const char* script;
        ScriptError code;
    };
    // Doubling a string eventually exceeds the string limit. The other cases exceed the total held
    // by variables: one array index near 2^31, a string array of 100000001 elements, and elements
    // that each hold a 1048576-byte string.
    const MemoryCase cases[] = {
        {"s = 'x'; while (1) s = s + s;", ScriptError::StringTooLong},
        {"a[2147483647] = 1;", ScriptError::VariablesTooLarge},
        {"s[100000000] = 'x';", ScriptError::VariablesTooLarge},
        {"s = 'x'; while (s.Length < 1048576) s = s + s; i = 0; while (1) { a[i] = s; i = i + 1; }",
         ScriptError::VariablesTooLarge},
    };
    for (const MemoryCase& c : cases) {
        const script_test::Outcome outcome = RunScript(c.script);
        ASSERT_TRUE(outcome.error) << c.script;
        EXPECT_EQ(outcome.error->Code(), static_cast<int>(c.code)) << c.script;
    }
    // Up to the limits everything works, and replaced values give their memory back.
    EXPECT_EQ(RunScript("s = 'x'; while (s.Length < 1048576) s = s + s; Out(s.Length);").log, "1048576");
    // Assigning index 1000000 creates all 1000001 elements; the ones never set read as 0.
    EXPECT_EQ(RunScript("a[1000000] = 1; Out(a[999999], a[1000000]);").log, "0,1");
    // Each pass stores about 524288 bytes in t and then replaces it with ''. Over 200 passes that
    // is about 105 MB in all, so the loop completes only if replaced strings are released.
    EXPECT_EQ(RunScript("s = 'x'; while (s.Length < 524288) s = s + s;"
                        "i = 0; while (i < 200) { t = s + i; t = ''; i = i + 1; } Out(i);")
                  .log,
              "200");
}

// A string literal is held to the limit of the strings "+" builds, after its control-character
// names are decoded; the statements before it still run.
TEST(ScriptLimits, StringLiterals)
{
    const size_t limit = ScriptLimits::kMaxStringLength;
    struct LiteralCase {
        const char* what;
        std::string literal;
        size_t length;   // decoded; 0 when the literal is refused
    };
    // "<CR>" is four characters that decode to one byte. limit / 2 copies are 2 × limit characters
    // before decoding but limit / 2 after, so the literal is accepted. limit + 1 copies decode to
    // one byte over and are refused.
    const LiteralCase cases[] = {
        {"at the limit", std::string(limit, 'a'), limit},
        {"one byte over", std::string(limit + 1, 'a'), 0},
        {"ten megabytes", std::string(10 * limit, 'a'), 0},
        {"over the limit only before decoding", Repeat("<CR>", static_cast<int>(limit / 2)), limit / 2},
        {"over the limit after decoding", Repeat("<CR>", static_cast<int>(limit + 1)), 0},
    };
    for (const LiteralCase& c : cases) {
        SCOPED_TRACE(c.what);
        const script_test::Outcome outcome = RunScript("Out(1);\nx = '" + c.literal + "'; Out(x.Length);");
        if (c.length == 0) {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->Code(), static_cast<int>(ScriptError::StringTooLong));
            EXPECT_EQ(outcome.error->Line(), 2);
            EXPECT_EQ(outcome.log, "1");
        } else {
            EXPECT_FALSE(outcome.error);
            EXPECT_EQ(outcome.log, "1|" + std::to_string(c.length));
        }
    }
}

} // namespace
