// The script parser's state and its token and scope helpers, shared by its two halves:
// statements (statements.cpp) and expressions (expressions.cpp). Only the parser includes it;
// everyone else calls Parse (parser.h).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xolmhost/host.h"
#include "xolmhost/script/ast.h"
#include "xolmhost/script/lexer.h"

namespace xolmhost::script {

std::string Lower(std::string_view s);
// Statements of the host language that scripts run by xolmhost do not have.
bool IsMissingStatement(const Token& t);
bool IsKeyword(const Token& t);
// A token as messages name it ("end of line", "'('", "number 3").
std::string Describe(const Token& t);
ExprPtr MakeExpr(Expr::Kind kind, int line);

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
  Block parseBlock(std::initializer_list<std::string_view> stops, const Stmt* opener = nullptr);

  static std::string unclosed(const Stmt& opener);

  std::unique_ptr<Stmt> make(Stmt::Kind kind, int line);

  // A whole-line statement (with lineEnd) or the statement of a one-line If.
  std::unique_ptr<Stmt> statement(bool wholeLine);

  std::unique_ptr<Stmt> dim();

  std::unique_ptr<Stmt> ifStatement();

  std::unique_ptr<Stmt> forStatement();

  std::unique_ptr<Stmt> whileStatement();

  // name = v, obj.Prop = v, obj.Method(args) = v, obj.Method(args), obj.Method args, Global args
  std::unique_ptr<Stmt> callOrAssignment();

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

  ExprPtr expression();

  // Sets the height of a new unary or member node and checks it against the limit.
  ExprPtr measured(ExprPtr e);
  ExprPtr checked(ExprPtr e);

  // Operators apply left to right, so lhs op rhs adds one step to lhs when lhs is already a
  // chain: 1 + 1 + … is one flat node however long, and only real nesting counts as depth.
  ExprPtr binary(Op op, ExprPtr lhs, ExprPtr rhs);

  ExprPtr orExpr();
  ExprPtr andExpr();
  ExprPtr notExpr();
  ExprPtr comparison();
  ExprPtr additive();
  ExprPtr modulo();
  ExprPtr intDivide();
  ExprPtr multiplicative();
  ExprPtr unary();

  void arguments(Expr& call);

  ExprPtr newExpression();

  ExprPtr postfix();

  ExprPtr primary();

  std::vector<Token> tokens_;
  size_t pos_ = 0;
  const Host& host_;
  Program program_;
  std::vector<std::vector<std::pair<std::string, int>>> scopes_;
  int depth_ = 0;
  int forDepth_ = 0;
  int whileDepth_ = 0;
};

}  // namespace xolmhost::script
