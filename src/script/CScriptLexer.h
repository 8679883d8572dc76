#pragma once
// The script lexer: turns the text into tokens one at a time, keeping the current token and
// a line counter that starts at 1.

#include "script/CScriptException.h"

#include <string>
#include <string_view>

enum class TokenKind { End, Number, String, Identifier, Keyword, Delimiter, Operator, Invalid };

struct ScriptToken {
    TokenKind kind = TokenKind::End;
    std::string text;   // string literals decoded; operators as the whole run, blanks included
    int line = 1;       // where the token starts
    // What an Invalid token is reported as: a character that starts no token, or a string
    // literal longer than a script string may be.
    ScriptError invalid = ScriptError::InvalidCharacter;

    bool Is(TokenKind k, std::string_view t) const { return kind == k && text == t; }
};

class CScriptLexer {
public:
    // Holds the text and goes back to its start, line 1; the current token is End until Next.
    void Load(std::string text);

    // Reads the token after the current one. A character that starts no token, or a string
    // literal above the string limit, gives an Invalid token, which the parser reports when it
    // looks at it, so that the statements before it still run.
    void Next();
    const ScriptToken& Token() const { return m_token; }

private:
    void SkipBlanksAndComments();
    void ReadIdentifier();
    void ReadNumber();
    void ReadString();
    void ReadTermName();
    void ReadDelimiter();
    void ReadOperator();
    void ReadInvalid();
    std::string_view TakeWhile(bool (*accepts)(char));

    std::string m_text;
    size_t m_pos = 0;
    int m_line = 1;
    ScriptToken m_token;
};
