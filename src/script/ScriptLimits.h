#pragma once
// Limits that keep any script text from exhausting the stack or the memory. Passing one is a
// script error, in every build.

#include <cstddef>

namespace ScriptLimits {

// Statements nested in statements, and expressions nested in expressions, when parsed
// (error 1014). Bounds the parser's recursion and the depth of the trees it builds.
inline constexpr int kMaxNesting = 256;

// Statements and expressions being executed at once, across script function calls
// (error 1094). One parsed statement nests at most 2 * kMaxNesting levels, so only calls
// reach it. At the limit a run uses well under 1 MiB of stack in an optimised build.
inline constexpr int kMaxEvaluationDepth = 1024;

// The longest string "+" may build, and the longest string literal (error 1074).
inline constexpr size_t kMaxStringLength = size_t{1} << 20;

// The largest script file that loads.
inline constexpr size_t kMaxScriptFileBytes = size_t{4} << 20;

// Bytes held by all variables of a script together (error 1104).
inline constexpr size_t kMaxVariableBytes = size_t{64} << 20;

} // namespace ScriptLimits
