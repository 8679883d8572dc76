/*
 * Stores each value as a vector of variant elements, and derives the kind from the first element's
 * alternative. Conversions and assignments need scalars. Every assignment is charged to the shared
 * CScriptMemory before anything changes, so a failed charge leaves the variable as it was. Element
 * assignment converts the value to the array's kind and grows number and string arrays with
 * filler. ScriptTextToNumber is the lenient text-to-number rule that string conversions use.
 */
#include "script/CScriptValue.h"

#include "script/CScriptException.h"
#include "script/ScriptLimits.h"

#include <algorithm>

namespace {

ptrdiff_t Footprint(const ScriptElement& element)
{
    const auto* text = std::get_if<std::string>(&element);
    // An estimate of the bytes held: the variant's size plus a string's characters, so "abc"
    // counts sizeof(ScriptElement) + 3.
    return static_cast<ptrdiff_t>(sizeof(ScriptElement) + (text ? text->size() : 0));
}

ptrdiff_t Footprint(const std::vector<ScriptElement>& elements)
{
    ptrdiff_t total = 0;
    for (const ScriptElement& element : elements)
        total += Footprint(element);
    return total;
}

// Arrays of numbers and strings grow with 0 and ""; other kinds have no such filler.
bool HasFiller(ScriptKind kind)
{
    return kind == ScriptKind::Number || kind == ScriptKind::String;
}

ScriptElement Filler(ScriptKind kind)
{
    return kind == ScriptKind::Number ? ScriptElement(int32_t{0}) : ScriptElement(std::string());
}

} // namespace

void CScriptMemory::Charge(ptrdiff_t delta)
{
    // Compared as limit minus held, which cannot overflow while held stays at or under the limit;
    // a negative delta is never refused.
    if (delta > 0 && static_cast<size_t>(delta) > ScriptLimits::kMaxVariableBytes - m_held)
        throw CScriptException(ScriptError::VariablesTooLarge);
    // A negative delta wraps when converted to size_t, and the unsigned addition then subtracts
    // its magnitude.
    m_held += static_cast<size_t>(delta);
}

CScriptValue::CScriptValue(int32_t number) : m_elements{ScriptElement(number)} {}

CScriptValue::CScriptValue(std::string text) : m_elements{ScriptElement(std::move(text))} {}

CScriptValue::CScriptValue(std::shared_ptr<CScriptObject> object) : m_elements{ScriptElement(std::move(object))} {}

CScriptValue::CScriptValue(ScriptFunction* function) : m_elements{ScriptElement(function)} {}

ScriptKind CScriptValue::Kind() const
{
    // Variant index 0 (int32_t) maps to Number, 1 to String and so on, so the enum's order must
    // follow the variant's alternatives.
    return m_elements.empty() ? ScriptKind::Empty : static_cast<ScriptKind>(m_elements.front().index() + 1);
}

void CScriptValue::RequireScalar() const
{
    if (m_elements.size() != 1)
        throw CScriptException(ScriptError::ArrayWithoutSubscript);
}

int32_t CScriptValue::ToNumber() const
{
    const ScriptKind kind = Kind();
    if (kind != ScriptKind::Number && kind != ScriptKind::String)
        throw CScriptException(ScriptError::NumberRequired);
    RequireScalar();
    // Strings are parsed leniently: "12abc" gives 12 and "abc" gives 0.
    return kind == ScriptKind::Number ? std::get<int32_t>(m_elements.front()) : ScriptTextToNumber(Text());
}

std::string CScriptValue::ToString() const
{
    const ScriptKind kind = Kind();
    if (kind != ScriptKind::Number && kind != ScriptKind::String)
        throw CScriptException(ScriptError::StringRequired);
    RequireScalar();
    return kind == ScriptKind::String ? Text() : std::to_string(std::get<int32_t>(m_elements.front()));
}

const std::shared_ptr<CScriptObject>& CScriptValue::Object() const
{
    return std::get<std::shared_ptr<CScriptObject>>(m_elements.front());
}

CScriptValue CScriptValue::Element(size_t index) const
{
    if (index >= m_elements.size())
        throw CScriptException(ScriptError::SubscriptOutOfRange);
    CScriptValue element;
    element.m_elements.push_back(m_elements[index]);
    return element;
}

void CScriptValue::Assign(const CScriptValue& value, CScriptMemory& memory)
{
    // Checked before anything is charged, so a refused assignment charges nothing.
    if (m_elements.size() > 1)
        throw CScriptException(ScriptError::ArrayWithoutSubscript);
    value.RequireScalar();
    // Only the difference is charged: assigning 7 over "hello" charges -5, since each side counts
    // one element.
    memory.Charge(Footprint(value.m_elements) - Footprint(m_elements));
    m_elements = value.m_elements;
}

ScriptElement CScriptValue::ConvertForElement(const CScriptValue& value) const
{
    switch (Kind()) {
    case ScriptKind::Empty:
        // An empty variable keeps the value's own element, so it takes the value's kind.
        return value.m_elements.front();
    case ScriptKind::String:
        return value.ToString();
    case ScriptKind::Number:
        return value.ToNumber();
    default:
        if (value.Kind() != Kind())
            throw CScriptException(ScriptError::ElementTypeMismatch);
        return value.m_elements.front();
    }
}

void CScriptValue::AssignElement(size_t index, const CScriptValue& value, CScriptMemory& memory)
{
    value.RequireScalar();
    ScriptElement element = ConvertForElement(value);
    const size_t size = m_elements.size();
    const ScriptKind kind = static_cast<ScriptKind>(element.index() + 1);
    // Object and function elements can replace an existing index or be appended at exactly index
    // == size.
    if (index > size && !HasFiller(kind))
        throw CScriptException(ScriptError::SubscriptOutOfRange);

    // Growth is charged before anything is allocated; `index` may be far beyond the end.
    const ptrdiff_t growth = index >= size
        ? static_cast<ptrdiff_t>((index - size) * sizeof(ScriptElement))
        : -Footprint(m_elements[index]);
    memory.Charge(growth + Footprint(element));
    if (index < size) {
        m_elements[index] = std::move(element);
        return;
    }
    // Filler takes positions size through index-1, then the new element goes at index.
    m_elements.resize(index, Filler(kind));
    m_elements.push_back(std::move(element));
}

int32_t ScriptTextToNumber(std::string_view text)
{
    static constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
    // min turns npos, from text that is all white space, into size, so nothing below is read.
    size_t i = std::min(text.find_first_not_of(kWhiteSpace), text.size());
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    uint32_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = magnitude * 10 + static_cast<uint32_t>(text[i] - '0');
    return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}
