#pragma once
// The script parser: reads one statement at a time from the lexer, so that a syntax error
// further down is found only when execution reaches it. Function definitions take effect
// when they are parsed.

#include "script/CScriptLexer.h"
#include "script/ScriptTree.h"

#include <string_view>

class CScriptEvaluator;

class CScriptParser {
public:
    CScriptParser(CScriptLexer& lexer, CScriptEvaluator& evaluator) : m_lexer(lexer), m_evaluator(evaluator) {}

    // Parses the statement at the current token and leaves the lexer on the token after it.
    // The end of the text is a return. Errors raised while parsing get the line of the
    // innermost statement being parsed.
    StatementPtr ParseStatement();

private:
    using StatementParser = StatementPtr (CScriptParser::*)(int line);

    StatementPtr ParseInnerStatement();
    StatementPtr ParseBlock(int line);
    StatementPtr ParseIf(int line);
    StatementPtr ParseWhile(int line);
    StatementPtr ParseFunction(int line);
    StatementPtr ParseReturn(int line);
    StatementPtr ParseEnd(int line);
    StatementPtr ParseExpressionStatement(int line);
    StatementParser StatementFor(const ScriptToken& token) const;

    // Precedence climbing: operators above `level` are taken, each with its right operand
    // parsed at its own precedence, so that equal precedences associate to the left.
    ExpressionPtr ParseExpression(int level);
    ExpressionPtr ParsePrimary();
    ExpressionPtr ParseNamed();
    // Expressions up to the closing delimiter, which is consumed; commas between them are optional.
    ExpressionList ParseList(std::string_view close);
    ExpressionPtr Checked(ExpressionPtr expression) const;

    // The current token; error 1010 when it is a character that starts no token.
    const ScriptToken& Token() const;
    void Next() { m_lexer.Next(); }
    // Consumes the delimiter, or error 1011.
    void Expect(std::string_view delimiter);

    CScriptLexer& m_lexer;
    CScriptEvaluator& m_evaluator;
    int m_nesting = 0;
};
