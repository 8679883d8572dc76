#include "script/ScriptCallObserver.h"

#include "script/CScriptException.h"

namespace {

ScriptCallObserver& Observer()
{
    static ScriptCallObserver observer;
    return observer;
}

void Report(std::string_view method, const CScriptArgs& args, int outcome)
{
    if (Observer())
        Observer()({method, args, outcome});
}

} // namespace

void SetScriptCallObserver(ScriptCallObserver observer)
{
    Observer() = std::move(observer);
}

CScriptValue ObserveScriptCall(std::string_view method, const CScriptArgs& args,
                               const std::function<CScriptValue()>& call)
{
    try {
        CScriptValue result = call();
        Report(method, args, ScriptCallReport::kReturned);
        return result;
    } catch (const CScriptException& error) {
        Report(method, args, error.Code());
        throw;
    } catch (const ScriptStopped&) {
        Report(method, args, ScriptCallReport::kStopped);
        throw;
    }
}
