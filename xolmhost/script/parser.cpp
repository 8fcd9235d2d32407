// Recursive-descent parser of the script language. Operator precedence, loosest first: Or, And,
// Not, comparisons and Is, + and -, Mod, \, * and /, unary minus, member access and calls.
#include "xolmhost/script/parser.h"

#include <algorithm>
#include <cctype>

#include "xolmhost/script/parser_state.h"

namespace xolmhost::script {
namespace {

constexpr std::string_view kKeywords[] = {
    "dim",  "as",   "new",  "if",    "then",  "else", "elseif", "end", "for", "to",
    "step", "next", "while", "wend", "exit",  "print", "and",   "or",  "not", "mod",
    "is",   "true", "false", "nil",  "byref",
};

// Statements of the host language that scripts run by xolmhost do not have.
constexpr std::string_view kMissingStatements[] = {"sub", "function", "select", "case", "do", "loop",
                                                   "const", "return", "goto", "redim"};

}  // namespace

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsMissingStatement(const Token& t) {
  if (t.kind != Tok::Ident) return false;
  std::string word = Lower(t.text);
  return std::find(std::begin(kMissingStatements), std::end(kMissingStatements), word) != std::end(kMissingStatements);
}

bool IsKeyword(const Token& t) {
  if (t.kind != Tok::Ident) return false;
  std::string word = Lower(t.text);
  return std::find(std::begin(kKeywords), std::end(kKeywords), word) != std::end(kKeywords);
}

std::string Describe(const Token& t) {
  switch (t.kind) {
    case Tok::End: return "end of script";
    case Tok::Newline: return "end of line";
    case Tok::Ident: return "'" + t.text + "'";
    case Tok::Integer: return "number " + std::to_string(t.integer);
    case Tok::Double: return "number";
    case Tok::String: return "string \"" + t.text + "\"";
    case Tok::Color: return "colour";
    case Tok::LParen: return "'('";
    case Tok::RParen: return "')'";
    case Tok::Comma: return "','";
    case Tok::Dot: return "'.'";
    case Tok::Plus: return "'+'";
    case Tok::Minus: return "'-'";
    case Tok::Star: return "'*'";
    case Tok::Slash: return "'/'";
    case Tok::Backslash: return "'\\'";
    case Tok::Eq: return "'='";
    case Tok::Ne: return "'<>'";
    case Tok::Lt: return "'<'";
    case Tok::Le: return "'<='";
    case Tok::Gt: return "'>'";
    case Tok::Ge: return "'>='";
  }
  return "token";
}

ExprPtr MakeExpr(Expr::Kind kind, int line) {
  auto e = std::make_unique<Expr>();
  e->kind = kind;
  e->line = line;
  return e;
}

Program Parse(std::string_view source, const Host& host) { return Parser(Tokenize(source), host).run(); }

}  // namespace xolmhost::script
