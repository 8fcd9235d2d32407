// The tree a script is parsed into. Variables are resolved to slots when parsing, so running a
// script never looks a name up except the members and globals the host knows.
#pragma once

#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "xolmhost/declaration.h"

namespace xolmhost::script {

enum class Op {
  Add, Subtract, Multiply, Divide, IntDivide, Mod,
  Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Is,
  And, Or,
  Negate, Not,
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

// What the interpreter learnt about a call the first time it ran, for the class it ran on.
struct CallSite {
  bool known = false;
  const void* cls = nullptr;   // the ClassInfo of the object; null for globals
  bool builtin = false;        // a built-in, not a method of the host
  bool byRef = false;          // a declaration of this name and count has byref parameters
  // The kinds of the arguments (value alternative, and class for objects) that last found a
  // declaration: the same kinds again need no check before the call.
  bool fits = false;
  std::vector<std::pair<size_t, const void*>> fitted;
};

struct Expr {
  enum Kind {
    IntegerLiteral, DoubleLiteral, StringLiteral, ColorLiteral, BooleanLiteral, NilLiteral,
    Variable,  // slot
    Call,      // a global or built-in method: name, args
    Member,    // object.name, with or without (args)
    New,       // New name(args)
    Unary,     // op lhs
    Chain,     // lhs ops[0] args[0] ops[1] args[1] …, applied left to right
  } kind;
  int line = 0;
  int32_t integer = 0;   // IntegerLiteral, BooleanLiteral (0/1), ColorLiteral (as bits)
  double number = 0;     // DoubleLiteral
  std::string text;      // StringLiteral bytes; the name of a Call, Member or New
  int slot = -1;         // Variable
  bool parens = false;   // Call/Member written with parentheses
  Op op = Op::Add;        // Unary
  std::vector<Op> ops;    // Chain
  ExprPtr lhs;            // Member: the object; Unary: the operand; Chain: the first operand
  std::vector<ExprPtr> args;
  int height = 1;         // of the tree below, bounded by the parser
  mutable CallSite site;  // Call, Member, New
};

struct Stmt;

// Statements of one scope, and the variables declared in it (released when it ends).
struct Block {
  std::vector<std::unique_ptr<Stmt>> statements;
  std::vector<int> scoped;
};

struct Branch {
  ExprPtr condition;  // null for Else
  Block body;
};

struct Stmt {
  enum Kind {
    Dim,       // own: the variables, type; value (or New expression) may be null
    Assign,    // target (Variable or Member), value
    Call,      // value: the call expression
    Print,     // value, may be null
    If,        // branches
    For,       // slot, value = start, limit, step (may be null), body
    While,     // value = condition, body
    ExitFor,
    ExitWhile,
  } kind;
  int line = 0;
  int slot = -1;
  TypeSpec type;
  ExprPtr target, value, limit, step;
  std::vector<Branch> branches;
  Block body;
  std::vector<int> own;  // variables the statement itself declares (a Dim's, a For's counter)
};

struct Program {
  Block body;
  std::vector<std::string> names;     // per slot, for messages
  std::vector<TypeSpec> types;        // per slot
};

}  // namespace xolmhost::script
