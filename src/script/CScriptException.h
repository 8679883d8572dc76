#pragma once
// Script errors: their codes and messages, the exception that carries one, and the report
// text that is shown for it.

#include <exception>
#include <string>
#include <string_view>

enum class ScriptError : int {
    Other = 0,
    InvalidFunctionName = 1001,
    InvalidParameterName = 1002,
    InvalidCharacter = 1010,
    UnexpectedCharacter = 1011,
    UnexpectedOperator = 1012,
    InvalidSymbol = 1013,
    NestedTooDeeply = 1014,
    ParameterMissing = 1020,
    ParameterType = 1021,
    NumberRequired = 1030,
    StringRequired = 1031,
    ObjectRequired = 1032,
    FunctionRequired = 1033,
    NameTooLong = 1040,
    InvalidObjectType = 1050,
    InvalidMethod = 1051,
    InvalidProperty = 1052,
    VariableNotFound = 1053,
    SubscriptRequired = 1060,
    SubscriptInvalid = 1061,
    CannotAssign = 1070,
    OperationNotSupported = 1071,
    ValueRequired = 1072,
    DivisionByZero = 1073,
    StringTooLong = 1074,
    CannotSetProperty = 1081,
    InvalidGetLength = 1082,
    MenuItemNotFound = 1083,
    FileNotOpen = 1084,
    BlockedInCallback = 1085,
    CannotWriteFile = 1086,
    CannotOpenFile = 1090,
    ProtectedFunction = 1091,
    InvalidParameters = 1092,
    ParameterCountMismatch = 1093,
    CallsNestedTooDeeply = 1094,
    ArrayWithoutSubscript = 1100,
    SubscriptOutOfRange = 1101,
    CannotAssignArray = 1102,
    ElementTypeMismatch = 1103,
    VariablesTooLarge = 1104,
};

// The message of `code`; "Other error" for a code without one of its own.
std::string_view ScriptErrorMessage(int code);

// An error that ends a script. It is raised where the check fails, without the line and the
// script's name: the statement being parsed or executed adds its line on the way out, and
// the run adds the name.
class CScriptException : public std::exception {
public:
    explicit CScriptException(ScriptError code, std::string text = {});

    int Code() const { return m_code; }
    std::string_view Message() const { return ScriptErrorMessage(m_code); }
    const std::string& Text() const { return m_text; }   // a name or token; may be empty
    int Line() const { return m_line; }                  // 0 until a statement adds it
    const std::string& ScriptName() const { return m_scriptName; }

    void SetLineIfUnknown(int line);
    void SetScriptName(std::string name) { m_scriptName = std::move(name); }

    const char* what() const noexcept override { return Message().data(); }

private:
    int m_code;
    std::string m_text;
    int m_line = 0;
    std::string m_scriptName;
};

// Ends a run that the host stopped (and, in the fuzz build, one that used up its statement
// budget); a runtime call that blocks throws it too when it sees the stop. Not an error:
// nothing is reported.
struct ScriptStopped {};

// "Script Error:\n\n<name> (Line <n>) : E<code> <message>", followed by ': "<text>"' when the
// error carries a text.
std::string FormatScriptError(const CScriptException& error);
