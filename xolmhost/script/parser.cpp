// Recursive-descent parser of the script language. Operator precedence, loosest first: Or, And,
// Not, comparisons and Is, + and -, Mod, \, * and /, unary minus, member access and calls.
#include "xolmhost/script/parser.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <utility>

#include "xolmhost/host.h"
#include "xolmhost/script/builtins.h"
#include "xolmhost/script/lexer.h"

namespace xolmhost::script {
namespace {

constexpr std::string_view kKeywords[] = {
    "dim",  "as",   "new",  "if",    "then",  "else", "elseif", "end", "for", "to",
    "step", "next", "while", "wend", "exit",  "print", "and",   "or",  "not", "mod",
    "is",   "true", "false", "nil",  "byref",
};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Statements of the host language that scripts run by xolmhost do not have.
constexpr std::string_view kMissingStatements[] = {"sub", "function", "select", "case", "do", "loop",
                                                   "const", "return", "goto", "redim"};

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

class Parser {
 public:
  Parser(std::vector<Token> tokens, const Host& host) : tokens_(std::move(tokens)), host_(host) {}

  Program run() {
    scopes_.emplace_back();
    program_.body = parseBlock({});
    return std::move(program_);
  }

 private:
  // --- tokens ---
  const Token& peek(size_t ahead = 0) const {
    return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)];
  }
  const Token& next() {
    const Token& t = peek();
    if (pos_ < tokens_.size() - 1) ++pos_;
    return t;
  }
  bool at(Tok kind) const { return peek().kind == kind; }
  bool atWord(std::string_view w, size_t ahead = 0) const { return IsWord(peek(ahead), w); }
  bool accept(Tok kind) {
    if (!at(kind)) return false;
    next();
    return true;
  }
  bool acceptWord(std::string_view w) {
    if (!atWord(w)) return false;
    next();
    return true;
  }
  [[noreturn]] void fail(const std::string& message) const { throw ScriptError(peek().line, message); }
  void expect(Tok kind, const std::string& what) {
    if (!accept(kind)) fail("expected " + what + ", found " + Describe(peek()));
  }
  void expectWord(std::string_view w, const std::string& what) {
    if (!acceptWord(w)) fail("expected " + what + ", found " + Describe(peek()));
  }
  bool atLineEnd() const { return at(Tok::Newline) || at(Tok::End); }
  void expectLineEnd() {
    if (!atLineEnd()) fail("unexpected " + Describe(peek()) + " after the statement");
    accept(Tok::Newline);
  }
  std::string name(const std::string& what) {
    if (!at(Tok::Ident) || IsKeyword(peek())) fail("expected " + what + ", found " + Describe(peek()));
    return next().text;
  }

  // --- scopes ---
  int lookup(std::string_view n) const {
    std::string key = Lower(n);
    for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s)
      for (const auto& [k, slot] : *s)
        if (k == key) return slot;
    return -1;
  }
  int declare(const std::string& n, const TypeSpec& type, int line) {
    std::string key = Lower(n);
    for (const auto& [k, slot] : scopes_.back())
      if (k == key) throw ScriptError(line, n + " is already declared");
    int slot = static_cast<int>(program_.names.size());
    program_.names.push_back(n);
    program_.types.push_back(type);
    scopes_.back().emplace_back(key, slot);
    return slot;
  }
  std::vector<int> popScope() {
    std::vector<int> slots;
    for (const auto& entry : scopes_.back()) slots.push_back(entry.second);
    scopes_.pop_back();
    return slots;
  }

  TypeSpec type() {
    int line = peek().line;
    std::string n = name("a type name");
    auto t = ParseType(n);
    if (!t || (t->kind == Kind::Object && !host_.findClass(n))) throw ScriptError(line, "unknown type " + n);
    if (t->kind == Kind::Object) t->className = host_.findClass(n)->name;
    return *t;
  }

  // --- blocks and statements ---
  // Statements up to end of script or a line that starts with one of the stop words; `opener`
  // names the statement whose end is missing when the script ends first.
  Block parseBlock(std::initializer_list<std::string_view> stops, const Stmt* opener = nullptr) {
    Nesting nesting(*this);
    scopes_.emplace_back();
    Block block;
    for (;;) {
      while (accept(Tok::Newline)) {}
      if (at(Tok::End)) {
        if (opener) throw ScriptError(opener->line, unclosed(*opener));
        break;
      }
      bool stop = false;
      for (std::string_view w : stops) stop = stop || atWord(w);
      if (stop) break;
      block.statements.push_back(statement(true));
    }
    block.scoped = popScope();
    return block;
  }

  static std::string unclosed(const Stmt& opener) {
    if (opener.kind == Stmt::For) return "For without Next";
    if (opener.kind == Stmt::While) return "While without Wend";
    return "If without End If";
  }

  std::unique_ptr<Stmt> make(Stmt::Kind kind, int line) {
    auto s = std::make_unique<Stmt>();
    s->kind = kind;
    s->line = line;
    return s;
  }

  // A whole-line statement (with lineEnd) or the statement of a one-line If.
  std::unique_ptr<Stmt> statement(bool wholeLine) {
    const Token& first = peek();
    int line = first.line;
    std::unique_ptr<Stmt> s;
    if (wholeLine && IsWord(first, "dim")) s = dim();
    else if (wholeLine && IsWord(first, "if")) return ifStatement();
    else if (wholeLine && IsWord(first, "for")) return forStatement();
    else if (wholeLine && IsWord(first, "while")) return whileStatement();
    else if (IsWord(first, "print")) {
      next();
      s = make(Stmt::Print, line);
      if (!atLineEnd() && !atWord("else")) s->value = expression();
    } else if (IsWord(first, "exit")) {
      next();
      if (acceptWord("for")) {
        if (forDepth_ == 0) throw ScriptError(line, "Exit For outside a For loop");
        s = make(Stmt::ExitFor, line);
      } else if (acceptWord("while")) {
        if (whileDepth_ == 0) throw ScriptError(line, "Exit While outside a While loop");
        s = make(Stmt::ExitWhile, line);
      } else {
        fail("expected For or While after Exit");
      }
    } else if (IsWord(first, "next")) {
      fail("Next without For");
    } else if (IsWord(first, "wend")) {
      fail("Wend without While");
    } else if (IsWord(first, "else") || IsWord(first, "elseif")) {
      fail(first.text + " without If");
    } else if (IsWord(first, "end")) {
      fail(atWord("if", 1) ? "End If without If" : "unexpected End");
    } else if (IsMissingStatement(first) && lookup(first.text) < 0 && !host_.hasGlobal(first.text)) {
      fail(first.text + " is not part of the xolmhost script language");
    } else if (first.kind == Tok::Ident && !IsKeyword(first)) {
      s = callOrAssignment();
    } else {
      fail("expected a statement, found " + Describe(first));
    }
    if (wholeLine) expectLineEnd();
    return s;
  }

  std::unique_ptr<Stmt> dim() {
    int line = next().line;
    std::vector<std::pair<std::string, int>> names;
    do {
      int at = peek().line;
      names.emplace_back(name("a variable name"), at);
    } while (accept(Tok::Comma));
    expectWord("as", "As");
    ExprPtr value;
    TypeSpec t;
    if (atWord("new")) {
      value = newExpression();
      t = TypeSpec{Kind::Object, value->text};
    } else {
      t = type();
      if (accept(Tok::Eq)) value = expression();
    }
    if (value && names.size() > 1) throw ScriptError(line, "only one variable can be given a value in a Dim");
    auto s = make(Stmt::Dim, line);
    s->type = t;
    s->value = std::move(value);
    for (const auto& [n, at] : names) s->own.push_back(declare(n, t, at));
    return s;
  }

  std::unique_ptr<Stmt> ifStatement() {
    int line = next().line;
    auto s = make(Stmt::If, line);
    Branch first;
    first.condition = expression();
    expectWord("then", "Then");
    if (!atLineEnd()) {
      // One-line If: one statement, and optionally Else with one statement.
      scopes_.emplace_back();
      first.body.statements.push_back(statement(false));
      first.body.scoped = popScope();
      s->branches.push_back(std::move(first));
      if (acceptWord("else")) {
        Branch otherwise;
        scopes_.emplace_back();
        otherwise.body.statements.push_back(statement(false));
        otherwise.body.scoped = popScope();
        s->branches.push_back(std::move(otherwise));
      }
      expectLineEnd();
      return s;
    }
    first.body = parseBlock({"elseif", "else", "end"}, s.get());
    s->branches.push_back(std::move(first));
    for (;;) {
      if (acceptWord("elseif")) {
        Branch b;
        b.condition = expression();
        expectWord("then", "Then");
        expectLineEnd();
        b.body = parseBlock({"elseif", "else", "end"}, s.get());
        s->branches.push_back(std::move(b));
      } else if (acceptWord("else")) {
        Branch b;
        expectLineEnd();
        b.body = parseBlock({"end"}, s.get());
        s->branches.push_back(std::move(b));
      } else {
        break;
      }
    }
    expectWord("end", "End If");
    expectWord("if", "If after End");
    expectLineEnd();
    return s;
  }

  std::unique_ptr<Stmt> forStatement() {
    int line = next().line;
    auto s = make(Stmt::For, line);
    int nameLine = peek().line;
    std::string counter = name("a loop variable");
    scopes_.emplace_back();
    if (acceptWord("as")) {
      s->slot = declare(counter, type(), nameLine);
    } else {
      s->slot = lookup(counter);
      if (s->slot < 0) throw ScriptError(nameLine, counter + " is not declared");
    }
    Kind k = program_.types[s->slot].kind;
    if (k != Kind::Integer && k != Kind::Double && k != Kind::Single)
      throw ScriptError(nameLine, "the loop variable " + counter + " must be a number");
    expect(Tok::Eq, "'='");
    s->value = expression();
    expectWord("to", "To");
    s->limit = expression();
    if (acceptWord("step")) s->step = expression();
    expectLineEnd();
    ++forDepth_;
    s->body = parseBlock({"next"}, s.get());
    --forDepth_;
    s->own = popScope();
    expectWord("next", "Next");
    if (at(Tok::Ident)) {
      int at = peek().line;
      std::string n = next().text;
      if (!NameEquals(n, counter)) throw ScriptError(at, "Next " + n + " does not match For " + counter);
    }
    expectLineEnd();
    return s;
  }

  std::unique_ptr<Stmt> whileStatement() {
    int line = next().line;
    auto s = make(Stmt::While, line);
    s->value = expression();
    expectLineEnd();
    ++whileDepth_;
    s->body = parseBlock({"wend"}, s.get());
    --whileDepth_;
    expectWord("wend", "Wend");
    expectLineEnd();
    return s;
  }

  // name = v, obj.Prop = v, obj.Method(args) = v, obj.Method(args), obj.Method args, Global args
  std::unique_ptr<Stmt> callOrAssignment() {
    int line = peek().line;
    ExprPtr target = postfix();
    if (accept(Tok::Eq)) {
      if (target->kind == Expr::Call) throw ScriptError(line, "cannot assign to the method " + target->text);
      auto s = make(Stmt::Assign, line);
      s->target = std::move(target);
      s->value = expression();
      return s;
    }
    if (target->kind == Expr::Variable)
      throw ScriptError(line, program_.names[target->slot] + " is a variable, not a statement");
    if (target->kind != Expr::Call && target->kind != Expr::Member)
      throw ScriptError(line, "expected a call or an assignment");
    if (!atLineEnd() && !atWord("else")) {
      if (target->parens) fail("unexpected " + Describe(peek()) + " after the call");
      do target->args.push_back(expression());
      while (accept(Tok::Comma));
    }
    auto s = make(Stmt::Call, line);
    s->value = std::move(target);
    return s;
  }

  // --- expressions ---
  // Nesting (parentheses, unary operators, blocks) is bounded so that a hostile script cannot
  // exhaust the stack of the parser or of the interpreter that walks the tree.
  struct Nesting {
    explicit Nesting(Parser& p) : parser(p) {
      if (++parser.depth_ > kMaxDepth) parser.fail("nesting is deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    ~Nesting() { --parser.depth_; }
    Parser& parser;
  };
  static constexpr int kMaxDepth = 200;

  ExprPtr expression() {
    Nesting nesting(*this);
    return orExpr();
  }

  // Sets the height of a new unary or member node and checks it against the limit.
  ExprPtr measured(ExprPtr e) {
    if (e->lhs) e->height = std::max(e->height, e->lhs->height + 1);
    return checked(std::move(e));
  }
  ExprPtr checked(ExprPtr e) {
    if (e->height > kMaxDepth) fail("nesting is deeper than " + std::to_string(kMaxDepth) + " levels");
    return e;
  }

  // Operators apply left to right, so lhs op rhs adds one step to lhs when lhs is already a
  // chain: 1 + 1 + … is one flat node however long, and only real nesting counts as depth.
  ExprPtr binary(Op op, ExprPtr lhs, ExprPtr rhs) {
    if (lhs->kind != Expr::Chain) {
      auto chain = MakeExpr(Expr::Chain, lhs->line);
      chain->height = lhs->height + 1;
      chain->lhs = std::move(lhs);
      lhs = std::move(chain);
    }
    lhs->height = std::max(lhs->height, rhs->height + 1);
    lhs->ops.push_back(op);
    lhs->args.push_back(std::move(rhs));
    return checked(std::move(lhs));
  }

  ExprPtr orExpr() {
    ExprPtr e = andExpr();
    while (acceptWord("or")) e = binary(Op::Or, std::move(e), andExpr());
    return e;
  }
  ExprPtr andExpr() {
    ExprPtr e = notExpr();
    while (acceptWord("and")) e = binary(Op::And, std::move(e), notExpr());
    return e;
  }
  ExprPtr notExpr() {
    if (atWord("not")) {
      Nesting nesting(*this);
      auto e = MakeExpr(Expr::Unary, next().line);
      e->op = Op::Not;
      e->lhs = notExpr();
      return measured(std::move(e));
    }
    return comparison();
  }
  ExprPtr comparison() {
    ExprPtr e = additive();
    for (;;) {
      Op op;
      if (at(Tok::Eq)) op = Op::Equal;
      else if (at(Tok::Ne)) op = Op::NotEqual;
      else if (at(Tok::Lt)) op = Op::Less;
      else if (at(Tok::Le)) op = Op::LessEqual;
      else if (at(Tok::Gt)) op = Op::Greater;
      else if (at(Tok::Ge)) op = Op::GreaterEqual;
      else if (atWord("is")) op = Op::Is;
      else return e;
      next();
      e = binary(op, std::move(e), additive());
    }
  }
  ExprPtr additive() {
    ExprPtr e = modulo();
    for (;;) {
      if (accept(Tok::Plus)) e = binary(Op::Add, std::move(e), modulo());
      else if (accept(Tok::Minus)) e = binary(Op::Subtract, std::move(e), modulo());
      else return e;
    }
  }
  ExprPtr modulo() {
    ExprPtr e = intDivide();
    while (acceptWord("mod")) e = binary(Op::Mod, std::move(e), intDivide());
    return e;
  }
  ExprPtr intDivide() {
    ExprPtr e = multiplicative();
    while (accept(Tok::Backslash)) e = binary(Op::IntDivide, std::move(e), multiplicative());
    return e;
  }
  ExprPtr multiplicative() {
    ExprPtr e = unary();
    for (;;) {
      if (accept(Tok::Star)) e = binary(Op::Multiply, std::move(e), unary());
      else if (accept(Tok::Slash)) e = binary(Op::Divide, std::move(e), unary());
      else return e;
    }
  }
  ExprPtr unary() {
    if (at(Tok::Minus)) {
      Nesting nesting(*this);
      auto e = MakeExpr(Expr::Unary, next().line);
      e->op = Op::Negate;
      e->lhs = unary();
      return measured(std::move(e));
    }
    return postfix();
  }

  void arguments(Expr& call) {
    call.parens = true;
    expect(Tok::LParen, "'('");
    if (accept(Tok::RParen)) return;
    do call.args.push_back(expression());
    while (accept(Tok::Comma));
    expect(Tok::RParen, "')' or ','");
  }

  ExprPtr newExpression() {
    int line = next().line;
    int nameLine = peek().line;
    std::string cls = name("a class name");
    const ClassInfo* info = host_.findClass(cls);
    if (!info) throw ScriptError(nameLine, "unknown class " + cls);
    auto e = MakeExpr(Expr::New, line);
    e->text = info->name;
    if (at(Tok::LParen)) arguments(*e);
    return e;
  }

  ExprPtr postfix() {
    ExprPtr e = primary();
    while (accept(Tok::Dot)) {
      auto m = MakeExpr(Expr::Member, peek().line);
      if (!at(Tok::Ident)) fail("expected a member name after '.', found " + Describe(peek()));
      m->text = next().text;
      m->lhs = std::move(e);
      if (at(Tok::LParen)) arguments(*m);
      e = measured(std::move(m));
    }
    return e;
  }

  ExprPtr primary() {
    const Token& t = peek();
    int line = t.line;
    switch (t.kind) {
      case Tok::Integer: {
        auto e = MakeExpr(Expr::IntegerLiteral, line);
        e->integer = next().integer;
        return e;
      }
      case Tok::Double: {
        auto e = MakeExpr(Expr::DoubleLiteral, line);
        e->number = next().number;
        return e;
      }
      case Tok::String: {
        auto e = MakeExpr(Expr::StringLiteral, line);
        e->text = next().text;
        return e;
      }
      case Tok::Color: {
        auto e = MakeExpr(Expr::ColorLiteral, line);
        e->integer = static_cast<int32_t>(next().color);
        return e;
      }
      case Tok::LParen: {
        next();
        ExprPtr e = expression();
        expect(Tok::RParen, "')'");
        return e;
      }
      case Tok::Ident: break;
      default: fail("expected a value, found " + Describe(t));
    }
    if (IsWord(t, "true") || IsWord(t, "false")) {
      auto e = MakeExpr(Expr::BooleanLiteral, line);
      e->integer = IsWord(next(), "true") ? 1 : 0;
      return e;
    }
    if (IsWord(t, "nil")) {
      next();
      return MakeExpr(Expr::NilLiteral, line);
    }
    if (IsWord(t, "new")) return newExpression();
    if (IsKeyword(t)) fail("unexpected " + Describe(t));
    std::string n = next().text;
    int slot = lookup(n);
    if (slot >= 0) {
      if (at(Tok::LParen)) fail(n + " is a variable, not a method");
      auto e = MakeExpr(Expr::Variable, line);
      e->slot = slot;
      return e;
    }
    if (!host_.hasGlobal(n) && !IsBuiltin(n)) throw ScriptError(line, n + " is not declared");
    auto e = MakeExpr(Expr::Call, line);
    e->text = n;
    if (at(Tok::LParen)) arguments(*e);
    return e;
  }

  std::vector<Token> tokens_;
  size_t pos_ = 0;
  const Host& host_;
  Program program_;
  std::vector<std::vector<std::pair<std::string, int>>> scopes_;
  int depth_ = 0;
  int forDepth_ = 0;
  int whileDepth_ = 0;
};

}  // namespace

Program Parse(std::string_view source, const Host& host) { return Parser(Tokenize(source), host).run(); }

}  // namespace xolmhost::script
