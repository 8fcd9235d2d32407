// The parser's blocks and statements.
#include "xolmhost/script/parser_state.h"

#include <memory>

namespace xolmhost::script {

Block Parser::parseBlock(std::initializer_list<std::string_view> stops, const Stmt* opener) {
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

std::string Parser::unclosed(const Stmt& opener) {
  if (opener.kind == Stmt::For) return "For without Next";
  if (opener.kind == Stmt::While) return "While without Wend";
  return "If without End If";
}

std::unique_ptr<Stmt> Parser::make(Stmt::Kind kind, int line) {
  auto s = std::make_unique<Stmt>();
  s->kind = kind;
  s->line = line;
  return s;
}

std::unique_ptr<Stmt> Parser::statement(bool wholeLine) {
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
    // The host language's Print has no list of values; what a reader of other BASICs writes.
    if (at(Tok::Comma)) fail("Print takes one value: join values with + (Print a + \" \" + b; Str(n) for a number)");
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

std::unique_ptr<Stmt> Parser::dim() {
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

std::unique_ptr<Stmt> Parser::ifStatement() {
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

std::unique_ptr<Stmt> Parser::forStatement() {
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

std::unique_ptr<Stmt> Parser::whileStatement() {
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

std::unique_ptr<Stmt> Parser::callOrAssignment() {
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

}  // namespace xolmhost::script
