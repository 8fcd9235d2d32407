// Runs a parsed script against a host: variables in slots, calls through the host as a host
// program makes them. Every value the script holds is released when its variable is reassigned,
// when its block ends, and when the interpreter goes away.
#pragma once

#include <ostream>
#include <vector>

#include "xolmhost/host.h"
#include "xolmhost/script/ast.h"

namespace xolmhost::script {

class Interpreter {
 public:
  Interpreter(Host& host, const Program& program, std::ostream& out);

  // Throws ScriptError with the line of the statement that failed.
  void run();

 private:
  enum class Flow { Normal, ExitFor, ExitWhile };

  Flow exec(const Block& block);
  Flow exec(const Stmt& s);
  Flow execStatement(const Stmt& s);
  Flow execFor(const Stmt& s);
  void assign(const Stmt& s);
  void release(const std::vector<int>& slots);

  Value eval(const Expr& e);
  // The value of e without a copy when e is a variable.
  const Value& valueOf(const Expr& e, Value& scratch);
  Value logical(Op op, const Value& a, const Expr& rhs);
  Value chain(const Expr& e);
  Value member(const Expr& e);
  Value call(const Expr& e, const Object* self, const ClassInfo* cls);
  std::vector<Value> values(const std::vector<ExprPtr>& args);
  const Object& objectOf(const Expr& target, Value& scratch, const std::string& member);
  std::string named(const Expr& e) const;

  Host& host_;
  const Program& program_;
  std::ostream& out_;
  std::vector<Value> slots_;
};

}  // namespace xolmhost::script
