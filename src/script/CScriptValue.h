#pragma once
// Script values. Every value has a kind and holds a sequence of elements of that kind: a
// scalar holds one element, an array several, the empty value none.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class CScriptObject;
struct ScriptFunction;

// In the order of ScriptElement's alternatives, after Empty.
enum class ScriptKind { Empty, Number, String, Object, Function };

using ScriptElement = std::variant<int32_t, std::string, std::shared_ptr<CScriptObject>, ScriptFunction*>;

// The bytes held by a script's variables. Variables are charged before they change, so that
// a script cannot exhaust the program's memory (ScriptLimits::kMaxVariableBytes).
class CScriptMemory {
public:
    // Adds `delta` bytes; error 1104 (and nothing added) when the total would pass the limit.
    void Charge(ptrdiff_t delta);

private:
    size_t m_held = 0;
};

class CScriptValue {
public:
    CScriptValue() = default;
    explicit CScriptValue(int32_t number);
    explicit CScriptValue(std::string text);
    explicit CScriptValue(std::shared_ptr<CScriptObject> object);
    explicit CScriptValue(ScriptFunction* function);

    ScriptKind Kind() const;
    size_t Count() const { return m_elements.size(); }

    // Error 1100 unless the value holds exactly one element.
    void RequireScalar() const;
    // Conversions of a scalar: 1030 / 1031 for other kinds, then 1100 for no or several elements.
    int32_t ToNumber() const;
    std::string ToString() const;
    bool IsTrue() const { return ToNumber() != 0; }

    // The first element of a value of that kind; a programming error for another kind.
    const std::string& Text() const { return std::get<std::string>(m_elements.front()); }
    const std::shared_ptr<CScriptObject>& Object() const;
    ScriptFunction& Function() const { return *std::get<ScriptFunction*>(m_elements.front()); }

    // Element `index` as a scalar; 1101 at or beyond the end.
    CScriptValue Element(size_t index) const;

    // Whole-variable assignment: this variable and `value` must be scalars (1100). The
    // variable takes the value's kind and element.
    void Assign(const CScriptValue& value, CScriptMemory& memory);
    // Element assignment: an empty variable takes the value's kind; string arrays take numbers
    // as decimal text (others 1031), number arrays take strings as numbers (others 1030),
    // other arrays need the same kind (1103). Number and string arrays grow with 0 and "";
    // object and function arrays have no such filler and grow by one element at a time (1101).
    void AssignElement(size_t index, const CScriptValue& value, CScriptMemory& memory);

private:
    ScriptElement ConvertForElement(const CScriptValue& value) const;

    std::vector<ScriptElement> m_elements;
};

// The decimal number at the start of `text`: leading white space and one sign allowed, the
// first other character ends it, no digits give 0. Arithmetic wraps at 32 bits, like the
// script's own.
int32_t ScriptTextToNumber(std::string_view text);
