#include "script/CScriptLexer.h"

#include "settings/KeyString.h"
#include "script/ScriptLimits.h"

#include <algorithm>
#include <iterator>

namespace {

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetterOrDigit(char c)
{
    return IsLetter(c) || IsDigit(c);
}

bool IsIdentifierPart(char c)
{
    return IsLetterOrDigit(c) || c == '.';
}

bool IsQuote(char c)
{
    return c == '"' || c == '\'';
}

bool IsDollar(char c)
{
    return c == '$';
}

bool IsDelimiter(char c)
{
    return std::string_view("()[]{};,").find(c) != std::string_view::npos;
}

bool IsOperatorCharacter(char c)
{
    return std::string_view("+-*/%=<>!&|").find(c) != std::string_view::npos;
}

bool IsAny(char)
{
    return true;
}

constexpr std::string_view kKeywords[] = {"if", "else", "while", "function", "return"};

// What the first character of a token selects; the last row takes any other character.
struct TokenStart {
    bool (*starts)(char);
    void (CScriptLexer::*read)();
};

} // namespace

void CScriptLexer::Load(std::string text)
{
    m_text = std::move(text);
    m_pos = 0;
    m_line = 1;
    m_token = ScriptToken();
}

void CScriptLexer::Next()
{
    static constexpr TokenStart kStarts[] = {
        {IsLetter, &CScriptLexer::ReadIdentifier},
        {IsDigit, &CScriptLexer::ReadNumber},
        {IsQuote, &CScriptLexer::ReadString},
        {IsDollar, &CScriptLexer::ReadTermName},
        {IsDelimiter, &CScriptLexer::ReadDelimiter},
        {IsOperatorCharacter, &CScriptLexer::ReadOperator},
        {IsAny, &CScriptLexer::ReadInvalid},
    };
    SkipBlanksAndComments();
    m_token.line = m_line;
    m_token.invalid = ScriptError::InvalidCharacter;
    if (m_pos >= m_text.size()) {
        m_token.kind = TokenKind::End;
        m_token.text.clear();
        return;
    }
    const char first = m_text[m_pos];
    const auto* start = std::find_if(std::begin(kStarts), std::end(kStarts),
        [first](const TokenStart& s) { return s.starts(first); });
    (this->*start->read)();
}

void CScriptLexer::SkipBlanksAndComments()
{
    while (m_pos < m_text.size()) {
        const char c = m_text[m_pos];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            m_line += c == '\n';
            ++m_pos;
        } else if (std::string_view(m_text).substr(m_pos, 2) == "//") {
            m_pos = std::min(m_text.find_first_of("\r\n", m_pos), m_text.size());
        } else {
            return;
        }
    }
}

std::string_view CScriptLexer::TakeWhile(bool (*accepts)(char))
{
    const size_t start = m_pos;
    while (m_pos < m_text.size() && accepts(m_text[m_pos]))
        ++m_pos;
    return std::string_view(m_text).substr(start, m_pos - start);
}

void CScriptLexer::ReadIdentifier()
{
    m_token.text = TakeWhile(IsIdentifierPart);
    const bool keyword = std::find(std::begin(kKeywords), std::end(kKeywords), m_token.text) != std::end(kKeywords);
    m_token.kind = keyword ? TokenKind::Keyword : TokenKind::Identifier;
}

void CScriptLexer::ReadNumber()
{
    m_token.kind = TokenKind::Number;
    m_token.text = TakeWhile(IsDigit);
}

// Up to the next quote of the same kind, or the end of the text. Line feeds inside count
// as lines, so that later errors report the line they are on. A literal whose "\x" is not
// followed by two hexadecimal digits keeps its undecoded text. A literal longer than a
// string may grow by "+" is refused (error 1074) as well.
void CScriptLexer::ReadString()
{
    const char quote = m_text[m_pos++];
    const size_t close = std::min(m_text.find(quote, m_pos), m_text.size());
    const std::string_view raw = std::string_view(m_text).substr(m_pos, close - m_pos);
    m_line += static_cast<int>(std::count(raw.begin(), raw.end(), '\n'));
    m_pos = std::min(close + 1, m_text.size());
    m_token.kind = TokenKind::String;
    m_token.text = DecodeKeyString(raw).value_or(std::string(raw));
    if (m_token.text.size() > ScriptLimits::kMaxStringLength) {
        m_token.kind = TokenKind::Invalid;
        m_token.invalid = ScriptError::StringTooLong;
        m_token.text.clear();
    }
}

// "$UserID" is the identifier "term.UserID".
void CScriptLexer::ReadTermName()
{
    ++m_pos;
    m_token.kind = TokenKind::Identifier;
    m_token.text = "term.";
    m_token.text += TakeWhile(IsLetterOrDigit);
}

void CScriptLexer::ReadDelimiter()
{
    m_token.kind = TokenKind::Delimiter;
    m_token.text.assign(1, m_text[m_pos++]);
}

// A run takes white space between operator characters along, so that "x = -1" is the one
// run "= -", which is no operator: two operators in a row are reported as an operator error.
// "//" always starts a comment, also right after an operator.
void CScriptLexer::ReadOperator()
{
    const size_t start = m_pos;
    size_t next = m_pos;
    while (next < m_text.size() && IsOperatorCharacter(m_text[next]) && m_text.compare(next, 2, "//") != 0) {
        m_pos = next + 1;
        next = std::min(m_text.find_first_not_of(" \t\r\n", m_pos), m_text.size());
    }
    m_token.kind = TokenKind::Operator;
    m_token.text.assign(m_text, start, m_pos - start);
    m_line += static_cast<int>(std::count(m_token.text.begin(), m_token.text.end(), '\n'));
}

void CScriptLexer::ReadInvalid()
{
    m_token.kind = TokenKind::Invalid;
    m_token.text.assign(1, m_text[m_pos++]);
}
