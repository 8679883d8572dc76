#include "script/CScriptException.h"

#include <algorithm>
#include <cstdio>

namespace {

struct ErrorMessage {
    ScriptError code;
    std::string_view message;
};

// The first entry must stay Other, because ScriptErrorMessage falls back to kMessages[0]. The
// other entries may be in any order, since the lookup is a linear search.
constexpr ErrorMessage kMessages[] = {
    {ScriptError::Other, "Other error"},
    {ScriptError::InvalidFunctionName, "Invalid function name"},
    {ScriptError::InvalidParameterName, "Invalid parameter name"},
    {ScriptError::InvalidCharacter, "Invalid character"},
    {ScriptError::UnexpectedCharacter, "Unexpected character"},
    {ScriptError::UnexpectedOperator, "Unexpected character near operator"},
    {ScriptError::InvalidSymbol, "Invalid symbol in expression"},
    {ScriptError::NestedTooDeeply, "Statements or expressions nested too deeply"},
    {ScriptError::ParameterMissing, "Required function parameter not supplied"},
    {ScriptError::ParameterType, "Incompatible parameter type"},
    {ScriptError::NumberRequired, "Number value required"},
    {ScriptError::StringRequired, "String value required"},
    {ScriptError::ObjectRequired, "Object required"},
    {ScriptError::FunctionRequired, "Function point required"},
    {ScriptError::NameTooLong, "Identifier name too long: maximum 64 characters"},
    {ScriptError::InvalidObjectType, "Invalid object type"},
    {ScriptError::InvalidMethod, "Invalid method name"},
    {ScriptError::InvalidProperty, "Invalid property name"},
    {ScriptError::VariableNotFound, "Variable not found"},
    {ScriptError::SubscriptRequired, "Array subscription required"},
    {ScriptError::SubscriptInvalid, "Array subscription invalid"},
    {ScriptError::CannotAssign, "Cannot assign value"},
    {ScriptError::OperationNotSupported, "Operation not supported"},
    {ScriptError::ValueRequired, "Value required"},
    {ScriptError::DivisionByZero, "Division by zero"},
    {ScriptError::StringTooLong, "String too long"},
    {ScriptError::CannotSetProperty, "Cannot set property: invalid name or index"},
    {ScriptError::InvalidGetLength, "term.Get: invalid length"},
    {ScriptError::MenuItemNotFound, "term.DoMenu: menu item not found"},
    {ScriptError::FileNotOpen, "File is not open"},
    {ScriptError::BlockedInCallback, "Cannot wait inside a Wait callback"},
    {ScriptError::CannotWriteFile, "Cannot write file"},
    {ScriptError::CannotOpenFile, "Cannot open file"},
    {ScriptError::ProtectedFunction, "Protected script function disabled"},
    {ScriptError::InvalidParameters, "Invalid parameter(s)"},
    {ScriptError::ParameterCountMismatch, "Parameter number mismatch"},
    {ScriptError::CallsNestedTooDeeply, "Function calls nested too deeply"},
    {ScriptError::ArrayWithoutSubscript, "Cannot access an array without subscription"},
    {ScriptError::SubscriptOutOfRange, "Array subscription out of range"},
    {ScriptError::CannotAssignArray, "Cannot assign array into a variable"},
    {ScriptError::ElementTypeMismatch, "Array element type mismatch"},
    {ScriptError::VariablesTooLarge, "Script variables too large"},
};

} // namespace

std::string_view ScriptErrorMessage(int code)
{
    const auto* found = std::find_if(std::begin(kMessages), std::end(kMessages),
        [code](const ErrorMessage& entry) { return static_cast<int>(entry.code) == code; });
    // A code with no entry, such as 9999, gets "Other error" rather than an empty view.
    return found != std::end(kMessages) ? found->message : kMessages[0].message;
}

CScriptException::CScriptException(ScriptError code, std::string text)
    : m_code(static_cast<int>(code)), m_text(std::move(text))
{
}

void CScriptException::SetLineIfUnknown(int line)
{
    if (m_line == 0)
        m_line = line;
}

std::string FormatScriptError(const CScriptException& error)
{
    char position[48];
    // The buffer holds the fixed text and two ints, 36 bytes at most with the null. "%04d" pads
    // the code, so Other gives "E0000" and 1053 gives "E1053".
    std::snprintf(position, sizeof position, " (Line %d) : E%04d ", error.Line(), error.Code());
    std::string report = "Script Error:\n\n" + error.ScriptName() + position;
    report += error.Message();
    if (!error.Text().empty())
        report += ": \"" + error.Text() + '"';
    return report;
}
