#pragma once
// Limits that keep any script text from exhausting the stack or the memory (passing one is a
// script error, in every build), and the fuzz build's limit on waits.

#include "platform/CDeadline.h"

#include <chrono>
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

// The longest one Sleep, Wait or Get lasts: as long as the script asks, except in the fuzz
// build, whose runs end by their statement budget rather than by the clock. Not inline: the
// fuzz harnesses, built without the fuzz build's definitions, see the other value.
#ifdef BRINDLARK_FUZZ_BUILD
constexpr std::chrono::milliseconds kMaxWait{1};
#else
constexpr std::chrono::milliseconds kMaxWait = kWaitForever;
#endif

} // namespace ScriptLimits
