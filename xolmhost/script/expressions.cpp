// The parser's expressions, by operator precedence loosest first.
#include "xolmhost/script/parser_state.h"

#include <memory>

#include "xolmhost/script/builtins.h"

namespace xolmhost::script {

ExprPtr Parser::expression() {
  Nesting nesting(*this);
  return orExpr();
}

ExprPtr Parser::measured(ExprPtr e) {
  if (e->lhs) e->height = std::max(e->height, e->lhs->height + 1);
  return checked(std::move(e));
}

ExprPtr Parser::checked(ExprPtr e) {
  if (e->height > kMaxDepth) fail("nesting is deeper than " + std::to_string(kMaxDepth) + " levels");
  return e;
}

ExprPtr Parser::binary(Op op, ExprPtr lhs, ExprPtr rhs) {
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

ExprPtr Parser::orExpr() {
  ExprPtr e = andExpr();
  while (acceptWord("or")) e = binary(Op::Or, std::move(e), andExpr());
  return e;
}

ExprPtr Parser::andExpr() {
  ExprPtr e = notExpr();
  while (acceptWord("and")) e = binary(Op::And, std::move(e), notExpr());
  return e;
}

ExprPtr Parser::notExpr() {
  if (atWord("not")) {
    Nesting nesting(*this);
    auto e = MakeExpr(Expr::Unary, next().line);
    e->op = Op::Not;
    e->lhs = notExpr();
    return measured(std::move(e));
  }
  return comparison();
}

ExprPtr Parser::comparison() {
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

ExprPtr Parser::additive() {
  ExprPtr e = modulo();
  for (;;) {
    if (accept(Tok::Plus)) e = binary(Op::Add, std::move(e), modulo());
    else if (accept(Tok::Minus)) e = binary(Op::Subtract, std::move(e), modulo());
    else return e;
  }
}

ExprPtr Parser::modulo() {
  ExprPtr e = intDivide();
  while (acceptWord("mod")) e = binary(Op::Mod, std::move(e), intDivide());
  return e;
}

ExprPtr Parser::intDivide() {
  ExprPtr e = multiplicative();
  while (accept(Tok::Backslash)) e = binary(Op::IntDivide, std::move(e), multiplicative());
  return e;
}

ExprPtr Parser::multiplicative() {
  ExprPtr e = unary();
  for (;;) {
    if (accept(Tok::Star)) e = binary(Op::Multiply, std::move(e), unary());
    else if (accept(Tok::Slash)) e = binary(Op::Divide, std::move(e), unary());
    else return e;
  }
}

ExprPtr Parser::unary() {
  if (at(Tok::Minus)) {
    Nesting nesting(*this);
    auto e = MakeExpr(Expr::Unary, next().line);
    e->op = Op::Negate;
    e->lhs = unary();
    return measured(std::move(e));
  }
  return postfix();
}

void Parser::arguments(Expr& call) {
  call.parens = true;
  expect(Tok::LParen, "'('");
  if (accept(Tok::RParen)) return;
  do call.args.push_back(expression());
  while (accept(Tok::Comma));
  expect(Tok::RParen, "')' or ','");
}

ExprPtr Parser::newExpression() {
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

ExprPtr Parser::postfix() {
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

ExprPtr Parser::primary() {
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

}  // namespace xolmhost::script
