// What the runtime uses: global variables, stopping a run, calling script functions back,
// and fetching method arguments.

#include "ScriptHarness.h"
#include "HangGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using script_test::Log;
using script_test::Recorder;

// Stop() ends the run cleanly rather than as an error, so the log holds only the value logged
// before it and Out(2) never runs.
TEST(ScriptHost, StopEndsTheRunBeforeTheNextStatement)
{
    const script_test::Outcome outcome = script_test::RunScript("Out(1); Stop(); Out(2);");
    EXPECT_TRUE(outcome.stopped);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.log, "1");
}

TEST(ScriptHost, StopFromAnotherThreadEndsAnEndlessLoop)
{
    // The script loops forever on its own, so only the stop request can end Run.
    HangGuard guard("stopping an endless script");
    CScriptInterpreter interpreter;
    interpreter.Load("<No Name>", "while (1) { x = 1; }");
    // The starting value is Finished, so the check below fails if Run never reports Stopped.
    CScriptInterpreter::RunEnd end = CScriptInterpreter::RunEnd::Finished;
    // end is written on the worker thread and read only after join, which orders the two.
    std::thread run([&] { end = interpreter.Run(); });
    // The request may come before Run starts on the other thread; the test still expects Stopped,
    // so the request has to stay in force until Run checks it.
    interpreter.RequestStop();
    run.join();
    EXPECT_EQ(end, CScriptInterpreter::RunEnd::Stopped);
    // Run does not clear the request when it ends.
    EXPECT_TRUE(interpreter.StopRequested());
}

TEST(ScriptHost, GlobalsAndFunctionsOutliveTheRun)
{
    Log log;
    CScriptInterpreter interpreter;
    interpreter.SetGlobal("sys", CScriptValue(std::make_shared<Recorder>("sys", log, interpreter)));
    interpreter.SetGlobal("base", CScriptValue(10));
    // n starts as a copy of base, 10, and the definition puts add into the global scope, where
    // FindGlobal finds it after the run.
    interpreter.Load("first.bts", "n = base; function add(by) { n = n + by; Out(n); }");
    EXPECT_EQ(interpreter.Run(), CScriptInterpreter::RunEnd::Finished);

    const CScriptValue* add = interpreter.FindGlobal("add");
    ASSERT_TRUE(add);
    ASSERT_EQ(add->Kind(), ScriptKind::Function);
    const CScriptValue three[] = {CScriptValue(3)};
    // Called from the host with 3: n becomes 10 + 3 = 13, and 13 is logged.
    interpreter.CallFunction(add->Function(), three);
    EXPECT_EQ(log.Text(), "13");

    interpreter.Load("second.bts", "add(5);\nadd();");
    try {
        interpreter.Run();
        ADD_FAILURE() << "no error";
    } catch (const CScriptException& error) {
        EXPECT_EQ(FormatScriptError(error), "Script Error:\n\nsecond.bts (Line 2) : E1093 Parameter number mismatch");
    }
    EXPECT_EQ(log.Text(), "13|18");
    EXPECT_EQ(interpreter.FindGlobal("n")->ToNumber(), 18);
    // The parameter by lives in the function's scope, not among the globals.
    EXPECT_FALSE(interpreter.FindGlobal("by"));
}

TEST(ScriptHost, ArgumentFetch)
{
    ScriptFunction function;
    // These are, in order, a number, a string with a leading space, an object value holding no
    // object, a function and an empty value.
    const CScriptValue values[] = {
        CScriptValue(5), CScriptValue(std::string(" 12ab")), CScriptValue(std::shared_ptr<CScriptObject>()),
        CScriptValue(&function), CScriptValue(),
    };
    const CScriptArgs args(values);

    EXPECT_EQ(args.Count(), 5u);
    EXPECT_EQ(args.String(0), "5");
    // Leading white space is skipped and digits are read up to the first other character, so "
    // 12ab" gives 12.
    EXPECT_EQ(args.Number(1), 12);
    EXPECT_EQ(args.String(1, "unused"), " 12ab");
    // Index 5 is one past the last argument, so the default is returned instead of an error.
    EXPECT_EQ(args.String(5, "fallback"), "fallback");
    EXPECT_EQ(args.Number(5, -3), -3);
    EXPECT_EQ(&args.Value(3, ScriptKind::Function).Function(), &function);
    EXPECT_EQ(args.OptionalValue(5, ScriptKind::Function), nullptr);

    struct FailingFetch {
        std::function<void()> fetch;
        ScriptError code;
    };
    // A default only covers a missing index. At 2 (no object) and 4 (empty) the argument is
    // present, so Number(4, 1) still fails with NumberRequired. A mismatched kind in Value or
    // OptionalValue gives ParameterType.
    const FailingFetch failures[] = {
        {[&] { args.String(5); }, ScriptError::ParameterMissing},
        {[&] { args.Number(7); }, ScriptError::ParameterMissing},
        {[&] { args.Value(5, ScriptKind::Number); }, ScriptError::ParameterMissing},
        {[&] { args.Number(2); }, ScriptError::NumberRequired},
        {[&] { args.Number(4, 1); }, ScriptError::NumberRequired},
        {[&] { args.String(3); }, ScriptError::StringRequired},
        {[&] { args.Value(1, ScriptKind::Number); }, ScriptError::ParameterType},
        {[&] { args.OptionalValue(0, ScriptKind::String); }, ScriptError::ParameterType},
    };
    for (size_t i = 0; i < std::size(failures); ++i) {
        try {
            failures[i].fetch();
            ADD_FAILURE() << "fetch " << i << " did not fail";
        } catch (const CScriptException& error) {
            // The code is compared as an int, the form the exception reports.
            EXPECT_EQ(error.Code(), static_cast<int>(failures[i].code)) << "fetch " << i;
        }
    }
}

} // namespace
