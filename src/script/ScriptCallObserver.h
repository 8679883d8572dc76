#pragma once
// The fuzz build's view of the runtime objects' methods: every call of a `term` or `sys`
// method is reported when it ends, with its arguments and how it ended, so that the fuzz
// harness can check what a script was refused. Only the fuzz build (BRINDLARK_FUZZ_BUILD)
// reports, and only that build defines these functions.
//
// Threads: a call is reported on the thread that made it (a script's worker thread, or the
// receiving thread for a `Wait` callback). The observer is set before any script starts.

#include "script/CScriptObject.h"
#include "script/CScriptValue.h"

#include <functional>
#include <string_view>

struct ScriptCallReport {
    static constexpr int kReturned = 0;
    static constexpr int kStopped = -1;

    std::string_view method;
    const CScriptArgs& args;
    int outcome;   // kReturned, kStopped, or the script error's code
};

using ScriptCallObserver = std::function<void(const ScriptCallReport&)>;

void SetScriptCallObserver(ScriptCallObserver observer);

// Runs `call`, the method `method` with `args`, and reports how it ended; what it returns
// or throws passes through.
CScriptValue ObserveScriptCall(std::string_view method, const CScriptArgs& args,
                               const std::function<CScriptValue()>& call);
