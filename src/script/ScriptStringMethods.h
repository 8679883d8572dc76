#pragma once
// What a variable holding a string offers: the property "Length" and the methods Mid, Find,
// MakeLower and MakeUpper, which work on a copy and leave the variable as it is.

#include "script/CScriptObject.h"
#include "script/CScriptValue.h"

#include <string>
#include <string_view>

// Error 1052 with the name for any property but "Length".
CScriptValue ScriptStringProperty(const std::string& text, std::string_view name);
// Error 1051 with the name for an unknown method.
CScriptValue CallScriptStringMethod(const std::string& text, std::string_view name, const CScriptArgs& args);
