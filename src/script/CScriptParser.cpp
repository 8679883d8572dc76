/*
 * Turns lexer tokens into statement and expression trees, one statement per ParseStatement call.
 * The current token picks a statement parser from a table. Each parser consumes its tokens through
 * Next and Expect, and recurses through ParseInnerStatement or ParseExpression. Every level of
 * that recursion holds a NestingGuard on the shared m_nesting counter, which bounds how deep
 * parsing can go. Expressions use precedence climbing, and finished operations, calls and element
 * references are checked for tree depth. A function definition is handed to the evaluator while it
 * is parsed and leaves a do-nothing statement in its place.
 */
#include "script/CScriptParser.h"

#include "script/CScriptEvaluator.h"
#include "script/CScriptException.h"
#include "script/ScriptLimits.h"
#include "script/ScriptOperators.h"

#include <algorithm>
#include <iterator>

namespace {

// Counts the parser's recursion; error 1014 past the limit.
class NestingGuard {
public:
    // The check comes before the increment, so a throw leaves the counter unchanged; the
    // destructor of a guard whose constructor threw never runs, so nothing is decremented twice.
    explicit NestingGuard(int& nesting) : m_nesting(nesting)
    {
        if (m_nesting >= ScriptLimits::kMaxNesting)
            throw CScriptException(ScriptError::NestedTooDeeply);
        ++m_nesting;
    }
    ~NestingGuard() { --m_nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int& m_nesting;
};

} // namespace

const ScriptToken& CScriptParser::Token() const
{
    const ScriptToken& token = m_lexer.Token();
    if (token.kind == TokenKind::Invalid)
        throw CScriptException(token.invalid);
    return token;
}

void CScriptParser::Expect(std::string_view delimiter)
{
    if (!Token().Is(TokenKind::Delimiter, delimiter))
        throw CScriptException(ScriptError::UnexpectedCharacter);
    Next();
}

CScriptParser::StatementParser CScriptParser::StatementFor(const ScriptToken& token) const
{
    struct Entry {
        TokenKind kind;
        std::string_view text;
        StatementParser parse;
    };
    // Searched in order with find_if; the first entry whose kind and text match the token supplies
    // the member-function pointer that ParseStatement calls with the line.
    static constexpr Entry kStatements[] = {
        {TokenKind::Delimiter, "{", &CScriptParser::ParseBlock},
        {TokenKind::Keyword, "if", &CScriptParser::ParseIf},
        {TokenKind::Keyword, "while", &CScriptParser::ParseWhile},
        {TokenKind::Keyword, "function", &CScriptParser::ParseFunction},
        {TokenKind::Keyword, "return", &CScriptParser::ParseReturn},
        {TokenKind::End, "", &CScriptParser::ParseEnd},
    };
    // Anything else is an expression statement; a stray "else" cannot start an operand (1011).
    const auto* found = std::find_if(std::begin(kStatements), std::end(kStatements),
        [&token](const Entry& entry) { return token.Is(entry.kind, entry.text); });
    return found != std::end(kStatements) ? found->parse : &CScriptParser::ParseExpressionStatement;
}

StatementPtr CScriptParser::ParseStatement()
{
    const NestingGuard nesting(m_nesting);
    // The line is read from the lexer directly, before Token() can throw on an invalid character,
    // so that error also gets this statement's line.
    const int line = m_lexer.Token().line;
    try {
        return (this->*StatementFor(Token()))(line);
    } catch (CScriptException& error) {
        error.SetLineIfUnknown(line);
        throw;
    }
}

// The end of the text is a return only at the outermost level. Inside another statement it
// is a missing statement (1011): a block without its "}" ends the script instead of reading
// returns forever, and "if (x)" at the end is not taken as complete.
StatementPtr CScriptParser::ParseInnerStatement()
{
    if (Token().kind == TokenKind::End)
        throw CScriptException(ScriptError::UnexpectedCharacter);
    return ParseStatement();
}

StatementPtr CScriptParser::ParseBlock(int line)
{
    Next();
    StatementList statements;
    while (!Token().Is(TokenKind::Delimiter, "}"))
        statements.push_back(ParseInnerStatement());
    Next();
    return MakeBlock(line, std::move(statements));
}

StatementPtr CScriptParser::ParseIf(int line)
{
    Next();
    Expect("(");
    ExpressionPtr condition = ParseExpression(0);
    Expect(")");
    StatementPtr then = ParseInnerStatement();
    // Left null when no else follows; in "if (a) if (b) x; else y;" the inner ParseIf sees the
    // else first, so it binds to the innermost if.
    StatementPtr otherwise;
    if (Token().Is(TokenKind::Keyword, "else")) {
        Next();
        otherwise = ParseInnerStatement();
    }
    return MakeIf(line, std::move(condition), std::move(then), std::move(otherwise));
}

StatementPtr CScriptParser::ParseWhile(int line)
{
    Next();
    Expect("(");
    ExpressionPtr condition = ParseExpression(0);
    Expect(")");
    return MakeWhile(line, std::move(condition), ParseInnerStatement());
}

StatementPtr CScriptParser::ParseFunction(int line)
{
    Next();
    if (Token().kind != TokenKind::Identifier)
        throw CScriptException(ScriptError::InvalidFunctionName, Token().text);
    auto function = std::make_unique<ScriptFunction>();
    function->name = Token().text;
    Next();
    Expect("(");
    // Commas are skipped wherever they appear, so "f(a b)" and "f(,a,,b)" both declare the
    // parameters a and b.
    while (!Token().Is(TokenKind::Delimiter, ")")) {
        if (Token().Is(TokenKind::Delimiter, ",")) {
            Next();
            continue;
        }
        if (Token().kind != TokenKind::Identifier)
            throw CScriptException(ScriptError::InvalidParameterName, Token().text);
        function->parameters.push_back(Token().text);
        Next();
    }
    Next();
    // The body can be any statement, not only a block, and reaching the end of the text here is
    // error 1011.
    function->body = ParseInnerStatement();
    // Registered now, during parsing, so the function becomes known only once the parser has
    // passed its definition.
    m_evaluator.DefineFunction(std::move(function));
    return MakeNothing(line);
}

StatementPtr CScriptParser::ParseReturn(int line)
{
    Next();
    Expect(";");
    return MakeReturn(line);
}

StatementPtr CScriptParser::ParseEnd(int line)
{
    // The lexer is not advanced and stays on End, so each later call of ParseStatement at the
    // outermost level returns again.
    return MakeReturn(line);
}

StatementPtr CScriptParser::ParseExpressionStatement(int line)
{
    ExpressionPtr expression = ParseExpression(0);
    Expect(";");
    return MakeExpressionStatement(line, std::move(expression));
}

ExpressionPtr CScriptParser::ParseExpression(int level)
{
    const NestingGuard nesting(m_nesting);
    ExpressionPtr left = ParsePrimary();
    // Example, if * has a higher precedence than +: for "1+2*3", + is taken at level 0 and its
    // right side is parsed at +'s precedence. That inner call takes *, giving 1+(2*3). In "a-b-c",
    // the second - fails precedence > level inside the right operand, so the outer loop takes it:
    // (a-b)-c.
    while (Token().kind == TokenKind::Operator) {
        const ScriptOperator* op = FindScriptOperator(Token().text);
        // An operator token with no table entry is an error rather than the end of the expression.
        if (!op)
            throw CScriptException(ScriptError::UnexpectedOperator);
        if (op->precedence <= level)
            break;
        Next();
        ExpressionPtr right = ParseExpression(op->precedence);
        // The loop builds left-nested trees without recursing, so the guard does not see their
        // depth; Checked bounds it separately.
        left = Checked(MakeOperation(*op, std::move(left), std::move(right)));
    }
    return left;
}

// There are no unary operators: "-1" and "!x" cannot start an operand.
ExpressionPtr CScriptParser::ParsePrimary()
{
    const ScriptToken& token = Token();
    switch (token.kind) {
    case TokenKind::Identifier:
        return ParseNamed();
    case TokenKind::Number: {
        // Number literals use the same lenient conversion as strings, so an over-long literal
        // wraps at 32 bits instead of failing.
        ExpressionPtr constant = MakeConstant(CScriptValue(ScriptTextToNumber(token.text)));
        Next();
        return constant;
    }
    case TokenKind::String: {
        ExpressionPtr constant = MakeConstant(CScriptValue(token.text));
        Next();
        return constant;
    }
    default:
        if (!token.Is(TokenKind::Delimiter, "("))
            throw CScriptException(ScriptError::UnexpectedCharacter);
        Next();
        // Parentheses only group: the inner expression is returned without a node of its own, and
        // its level starts again at 0.
        ExpressionPtr inner = ParseExpression(0);
        Expect(")");
        return inner;
    }
}

// A call "name(...)", an element reference "name[...]" or a variable reference.
ExpressionPtr CScriptParser::ParseNamed()
{
    std::string name = Token().text;
    Next();
    // Calls and element references are depth-checked too, since their argument lists can nest as
    // deeply as operators.
    if (Token().Is(TokenKind::Delimiter, "("))
        return Checked(MakeCall(std::move(name), ParseList(")")));
    if (Token().Is(TokenKind::Delimiter, "["))
        return Checked(MakeElement(std::move(name), ParseList("]")));
    return MakeVariable(std::move(name));
}

ExpressionList CScriptParser::ParseList(std::string_view close)
{
    Next();
    ExpressionList list;
    while (!Token().Is(TokenKind::Delimiter, close)) {
        // Commas are skipped, so "f(1 2)" and "f(1,,2)" both pass two arguments. Text that ends
        // before the closing delimiter fails in ParsePrimary with 1011.
        if (Token().Is(TokenKind::Delimiter, ","))
            Next();
        else
            list.push_back(ParseExpression(0));
    }
    Next();
    return list;
}

ExpressionPtr CScriptParser::Checked(ExpressionPtr expression) const
{
    // Measured on the finished node, against the same limit as the recursion counter.
    if (expression->Depth() > ScriptLimits::kMaxNesting)
        throw CScriptException(ScriptError::NestedTooDeeply);
    return expression;
}
