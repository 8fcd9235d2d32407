#include "xolmhost/script/interpreter.h"

#include <optional>

#include "xolmhost/script/builtins.h"
#include "xolmhost/script/lexer.h"
#include "xolmhost/script/values.h"

namespace xolmhost::script {
namespace {

// The object that `member` is used on; `what` names the expression that gave it.
const Object& ObjectIn(const Value& v, const std::string& what, const std::string& member) {
  if (auto* o = std::get_if<Object>(&v)) {
    if (o->isNil()) Fail(what + "." + member + ": " + what + " is Nil");
    return *o;
  }
  if (std::holds_alternative<NilValue>(v)) Fail(what + "." + member + ": " + what + " is Nil");
  Fail(member + " needs an object, got " + v.describe());
}

// A Color's Red, Green and Blue, 0 to 255, as the host language reads them; nothing for other
// names.
std::optional<Value> ColorChannel(Color c, const std::string& name) {
  const int shift = NameEquals(name, "Red") ? 16 : NameEquals(name, "Green") ? 8 : NameEquals(name, "Blue") ? 0 : -1;
  if (shift < 0) return std::nullopt;
  return Value{static_cast<int32_t>(c.value >> shift & 0xFF)};
}

bool SameType(const TypeSpec& a, const TypeSpec& b) {
  return a.kind == b.kind && (a.kind != Kind::Object || NameEquals(a.className, b.className));
}

// Every method of this name: of the class chain, or the global methods when cls is null.
template <typename Visit>
void ForEachNamed(const Host& host, const ClassInfo* cls, std::string_view name, Visit visit) {
  auto one = [&](const MethodInfo& m) {
    if (NameEquals(m.decl.name, name)) visit(m);
  };
  if (!cls) {
    for (const MethodInfo& m : host.globals()) one(m);
    return;
  }
  for (const ClassInfo* c = cls; c; c = c->super)
    for (const MethodInfo& m : c->methods) one(m);
}

std::pair<size_t, const void*> KindOf(const Value& v) {
  const Object* o = std::get_if<Object>(&v);
  return {v.index(), o && !o->isNil() ? o->get()->cls : nullptr};
}

bool SameKinds(const std::vector<std::pair<size_t, const void*>>& kinds, const std::vector<Arg>& args) {
  if (kinds.size() != args.size()) return false;
  for (size_t i = 0; i < args.size(); ++i)
    if (kinds[i] != KindOf(args[i].value)) return false;
  return true;
}

[[noreturn]] void NoMatch(const Host& host, const ClassInfo* cls, std::string_view name, const std::vector<Arg>& args) {
  std::string declarations;
  ForEachNamed(host, cls, name, [&](const MethodInfo& m) {
    declarations += (declarations.empty() ? "" : "; ") + m.decl.text;
  });
  std::string owner = cls ? cls->name + "." : "";
  if (declarations.empty())
    Fail((cls ? cls->name + " has no method or property " : std::string("no global method ")) + std::string(name));
  std::string given;
  for (const Arg& a : args) given += (given.empty() ? "" : ", ") + a.value.describe();
  Fail(owner + std::string(name) + "(" + given + ") matches no declaration: " + declarations);
}

// Errors of the host and of value rules get the line of the statement (or ElseIf) that caused them.
template <typename Run>
auto AtLine(int line, Run run) {
  try {
    return run();
  } catch (const ScriptError& e) {
    if (e.line != 0) throw;
    throw ScriptError(line, e.what());
  } catch (const HostError& e) {
    throw ScriptError(line, e.what());
  }
}

}  // namespace

Interpreter::Interpreter(Host& host, const Program& program, std::ostream& out)
    : host_(host), program_(program), out_(out) {
  for (const TypeSpec& t : program.types) slots_.push_back(DefaultValue(t));
}

void Interpreter::run() { exec(program_.body); }

void Interpreter::release(const std::vector<int>& slots) {
  for (int slot : slots) slots_[slot] = DefaultValue(program_.types[slot]);
}

Interpreter::Flow Interpreter::exec(const Block& block) {
  Flow flow = Flow::Normal;
  for (const auto& s : block.statements) {
    flow = exec(*s);
    if (flow != Flow::Normal) break;
  }
  release(block.scoped);
  return flow;
}

Interpreter::Flow Interpreter::exec(const Stmt& s) {
  return AtLine(s.line, [&] { return execStatement(s); });
}

Interpreter::Flow Interpreter::execStatement(const Stmt& s) {
  switch (s.kind) {
    case Stmt::Dim:
      for (int slot : s.own)
        slots_[slot] = s.value ? Coerce(eval(*s.value), s.type, program_.names[slot]) : DefaultValue(s.type);
      return Flow::Normal;
    case Stmt::Assign:
      assign(s);
      return Flow::Normal;
    case Stmt::Call:
      eval(*s.value);
      return Flow::Normal;
    case Stmt::Print: {
      std::string text = s.value ? Format(eval(*s.value)) : std::string();
      text += '\n';
      out_.write(text.data(), static_cast<std::streamsize>(text.size()));
      return Flow::Normal;
    }
    case Stmt::If:
      for (const Branch& b : s.branches) {
        if (!b.condition) return exec(b.body);
        const bool taken = &b == &s.branches.front()
                               ? Truth(eval(*b.condition), "If")
                               : AtLine(b.condition->line, [&] { return Truth(eval(*b.condition), "ElseIf"); });
        if (taken) return exec(b.body);
      }
      return Flow::Normal;
    case Stmt::For:
      return execFor(s);
    case Stmt::While:
      while (Truth(eval(*s.value), "While")) {
        Flow flow = exec(s.body);
        if (flow == Flow::ExitWhile) break;
        if (flow == Flow::ExitFor) return flow;
      }
      return Flow::Normal;
    case Stmt::ExitFor: return Flow::ExitFor;
    case Stmt::ExitWhile: return Flow::ExitWhile;
  }
  return Flow::Normal;
}

// The limit and step are taken once; the counter is read again after each pass, so the body may
// change it. An Integer counter stops instead of wrapping past the Integer range.
Interpreter::Flow Interpreter::execFor(const Stmt& s) {
  const TypeSpec& type = program_.types[s.slot];
  const std::string& counter = program_.names[s.slot];
  Value start = Coerce(eval(*s.value), type, counter);
  Value limit = Coerce(eval(*s.limit), type, counter);
  Value step = Coerce(s.step ? eval(*s.step) : Value{1}, type, counter);
  const double stepValue = NumberOf(step), limitValue = NumberOf(limit);
  if (stepValue == 0) Fail("For Step must not be 0");
  const bool integer = type.kind == Kind::Integer;
  Flow result = Flow::Normal;
  slots_[s.slot] = std::move(start);
  for (;;) {
    if (integer) {
      int64_t now = std::get<int32_t>(slots_[s.slot]);
      int64_t last = std::get<int32_t>(limit);
      if (stepValue > 0 ? now > last : now < last) break;
    } else {
      double now = NumberOf(slots_[s.slot]);
      if (stepValue > 0 ? now > limitValue : now < limitValue) break;
    }
    Flow flow = exec(s.body);
    if (flow == Flow::ExitFor) break;
    if (flow == Flow::ExitWhile) {
      result = flow;
      break;
    }
    if (integer) {
      int64_t next = int64_t{std::get<int32_t>(slots_[s.slot])} + std::get<int32_t>(step);
      if (next > INT32_MAX || next < INT32_MIN) break;
      slots_[s.slot] = Value{static_cast<int32_t>(next)};
    } else {
      slots_[s.slot] = Coerce(Value{NumberOf(slots_[s.slot]) + stepValue}, type, counter);
    }
  }
  release(s.own);
  return result;
}

void Interpreter::assign(const Stmt& s) {
  const Expr& target = *s.target;
  if (target.kind == Expr::Variable) {
    slots_[target.slot] = Coerce(eval(*s.value), program_.types[target.slot], program_.names[target.slot]);
    return;
  }
  if (target.kind != Expr::Member) Fail("cannot assign to this expression");
  Value scratch;
  const Object& self = objectOf(*target.lhs, scratch, target.text);
  const ClassInfo* cls = self.get()->cls;
  if (!target.parens && target.args.empty()) {
    if (const PropertyInfo* p = host_.findProperty(cls, target.text)) {
      host_.set(self, target.text, Coerce(eval(*s.value), p->type, cls->name + "." + p->name));
      return;
    }
  }
  std::vector<Value> args = values(target.args);
  std::vector<Arg> passed(args.begin(), args.end());
  if (!host_.findMethod(cls, target.text, passed, true)) {
    bool any = false;
    ForEachNamed(host_, cls, target.text, [&](const MethodInfo&) { any = true; });
    if (!any) Fail(cls->name + " has no property or method " + target.text);
    Fail(cls->name + "." + target.text + " with these arguments cannot be assigned to");
  }
  host_.assign(self, target.text, std::move(passed), eval(*s.value));
}

std::vector<Value> Interpreter::values(const std::vector<ExprPtr>& args) {
  std::vector<Value> out;
  out.reserve(args.size());
  for (const ExprPtr& a : args) out.push_back(eval(*a));
  return out;
}

const Value& Interpreter::valueOf(const Expr& e, Value& scratch) {
  if (e.kind == Expr::Variable) return slots_[e.slot];
  scratch = eval(e);
  return scratch;
}

// The expression as a message names it: variables, members and calls as written, "(...)" for
// arguments, "the value" for anything else.
std::string Interpreter::named(const Expr& e) const {
  switch (e.kind) {
    case Expr::Variable: return program_.names[e.slot];
    case Expr::Member: return named(*e.lhs) + "." + e.text + (e.parens ? "(...)" : "");
    case Expr::Call: return e.text + (e.parens ? "(...)" : "");
    case Expr::New: return "New " + e.text;
    default: return "the value";
  }
}

const Object& Interpreter::objectOf(const Expr& target, Value& scratch, const std::string& member) {
  return ObjectIn(valueOf(target, scratch), named(target), member);
}

// A method of self (cls its class), or a global or built-in when self is null. Arguments go to
// byref parameters as the variables themselves, when the declaration asks for it.
Value Interpreter::call(const Expr& e, const Object* self, const ClassInfo* cls) {
  std::vector<Arg> args;
  args.reserve(e.args.size());
  for (const ExprPtr& a : e.args) args.emplace_back(eval(*a));
  CallSite& site = e.site;
  if (!site.known || site.cls != cls) {
    site = CallSite{true, cls, !self && !host_.hasGlobal(e.text), false, false, {}};
    ForEachNamed(host_, cls, e.text, [&](const MethodInfo& m) {
      if (m.decl.parameters.size() != args.size()) return;
      for (const Parameter& p : m.decl.parameters) site.byRef = site.byRef || p.byRef;
    });
  }
  if (site.builtin) {
    std::vector<Value> values;
    for (Arg& a : args) values.push_back(std::move(a.value));
    return CallBuiltin(e.text, values);
  }
  if (site.byRef) {
    // Try each declaration's pattern of byref parameters in turn.
    bool found = false;
    ForEachNamed(host_, cls, e.text, [&](const MethodInfo& m) {
      if (found || m.decl.parameters.size() != args.size()) return;
      std::vector<Arg> tried;
      for (size_t i = 0; i < args.size(); ++i) {
        const Parameter& p = m.decl.parameters[i];
        if (!p.byRef) {
          tried.push_back(args[i]);
          continue;
        }
        const Expr& a = *e.args[i];
        if (a.kind != Expr::Variable || !SameType(program_.types[a.slot], p.type)) return;
        tried.push_back(Arg::Ref(slots_[a.slot]));
      }
      if (host_.findMethod(cls, e.text, tried)) {
        args = std::move(tried);
        found = true;
      }
    });
    if (!found) NoMatch(host_, cls, e.text, args);
    return self ? host_.invoke(*self, e.text, std::move(args)) : host_.call(e.text, std::move(args));
  }
  if (!site.fits || !SameKinds(site.fitted, args)) {
    if (!host_.findMethod(cls, e.text, args)) NoMatch(host_, cls, e.text, args);
    site.fits = true;
    site.fitted.clear();
    for (const Arg& a : args) site.fitted.push_back(KindOf(a.value));
  }
  return self ? host_.invoke(*self, e.text, std::move(args)) : host_.call(e.text, std::move(args));
}

// obj.Name reads a property when there is one; otherwise, and with arguments, it calls a method.
// A Color has its three channels.
Value Interpreter::member(const Expr& e) {
  Value scratch;
  const Value& target = valueOf(*e.lhs, scratch);
  if (const Color* color = std::get_if<Color>(&target)) {
    std::optional<Value> channel = ColorChannel(*color, e.text);
    if (!channel || e.parens || !e.args.empty()) Fail("a Color has Red, Green and Blue, not " + e.text);
    return *channel;
  }
  const Object& self = ObjectIn(target, named(*e.lhs), e.text);
  const ClassInfo* cls = self.get()->cls;
  if (!e.parens && e.args.empty() && host_.findProperty(cls, e.text)) return host_.get(self, e.text);
  return call(e, &self, cls);
}

Value Interpreter::logical(Op op, const Value& a, const Expr& rhs) {
  const bool isAnd = op == Op::And;
  if (auto* b = std::get_if<bool>(&a)) {
    if (*b != isAnd) return Value{*b};  // False And …, True Or …: decided without the right side
    return Value{Truth(eval(rhs), isAnd ? "And" : "Or")};
  }
  Value b = eval(rhs);
  if (!std::holds_alternative<int32_t>(a) || !std::holds_alternative<int32_t>(b))
    Fail(std::string("cannot apply ") + (isAnd ? "And" : "Or") + " to " + a.describe() + " and " + b.describe());
  int32_t x = std::get<int32_t>(a), y = std::get<int32_t>(b);
  return Value{isAnd ? (x & y) : (x | y)};
}

// Each step applies to the value so far, as ((a op b) op c) … would.
Value Interpreter::chain(const Expr& e) {
  Value first, result;
  const Value* so = &valueOf(*e.lhs, first);
  for (size_t i = 0; i < e.args.size(); ++i) {
    const Op op = e.ops[i];
    if (op == Op::And || op == Op::Or) {
      result = logical(op, *so, *e.args[i]);
    } else {
      Value right;
      result = Apply(op, *so, valueOf(*e.args[i], right));
    }
    so = &result;
  }
  return result;
}

Value Interpreter::eval(const Expr& e) {
  switch (e.kind) {
    case Expr::IntegerLiteral: return Value{e.integer};
    case Expr::DoubleLiteral: return Value{e.number};
    case Expr::StringLiteral: return Value{host_.str(e.text)};  // a fresh string: plug-ins may change it in place
    case Expr::ColorLiteral: return Value{Color{static_cast<uint32_t>(e.integer)}};
    case Expr::BooleanLiteral: return Value{e.integer != 0};
    case Expr::NilLiteral: return Value{Nil};
    case Expr::Variable: return slots_[e.slot];
    case Expr::Call: return call(e, nullptr, nullptr);
    case Expr::Member: return member(e);
    case Expr::New: {
      Object o = host_.newObject(e.text);
      if (!e.args.empty()) call(e, &o, o.get()->cls);
      return Value{std::move(o)};
    }
    case Expr::Unary: return ApplyUnary(e.op, eval(*e.lhs));
    case Expr::Chain: return chain(e);
  }
  return Value{};
}

}  // namespace xolmhost::script
