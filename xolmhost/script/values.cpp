#include "xolmhost/script/values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "xolmhost/script/lexer.h"

namespace xolmhost::script {
namespace {

bool IsInteger(const Value& v) { return std::holds_alternative<int32_t>(v); }

// Integer results wrap around at 32 bits, as the host's Integer does.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

std::string_view BytesOf(const Value& v) {
  if (auto* s = std::get_if<String>(&v)) {
    StringValue* sv = s->get();
    if (!sv) return {};
    return {reinterpret_cast<const char*>(sv->textBefore + 1), static_cast<size_t>(sv->length)};
  }
  return {};
}

bool IsStringLike(const Value& v) {
  return std::holds_alternative<String>(v) || std::holds_alternative<NilValue>(v);
}
bool IsObjectLike(const Value& v) {
  return std::holds_alternative<Object>(v) || std::holds_alternative<NilValue>(v);
}
const void* Identity(const Value& v) {
  if (auto* o = std::get_if<Object>(&v)) return o->get();
  return nullptr;
}

Value Arithmetic(Op op, const Value& a, const Value& b) {
  if (IsInteger(a) && IsInteger(b)) {
    int64_t x = std::get<int32_t>(a), y = std::get<int32_t>(b);
    switch (op) {
      case Op::Add: return Value{Wrap(x + y)};
      case Op::Subtract: return Value{Wrap(x - y)};
      case Op::Multiply: return Value{Wrap(x * y)};
      case Op::Divide:
        if (y == 0) Fail("division by zero");
        return Value{static_cast<double>(x) / static_cast<double>(y)};
      default: break;
    }
  }
  if (op == Op::IntDivide || op == Op::Mod) {
    if (IsInteger(a) && IsInteger(b)) {
      int64_t x = std::get<int32_t>(a), y = std::get<int32_t>(b);
      if (y == 0) Fail("division by zero");
      return Value{Wrap(op == Op::IntDivide ? x / y : x % y)};
    }
    double x = NumberOf(a), y = NumberOf(b);
    if (op == Op::IntDivide) {
      int64_t xi = TruncateToInteger(x), yi = TruncateToInteger(y);
      if (yi == 0) Fail("division by zero");
      return Value{Wrap(xi / yi)};
    }
    if (y == 0) Fail("division by zero");
    return Value{std::fmod(x, y)};
  }
  double x = NumberOf(a), y = NumberOf(b);
  switch (op) {
    case Op::Add: return Value{x + y};
    case Op::Subtract: return Value{x - y};
    case Op::Multiply: return Value{x * y};
    case Op::Divide:
      if (y == 0) Fail("division by zero");
      return Value{x / y};
    default: break;
  }
  Fail("not an arithmetic operator");
}

const char* OpName(Op op) {
  switch (op) {
    case Op::Add: return "+";
    case Op::Subtract: return "-";
    case Op::Multiply: return "*";
    case Op::Divide: return "/";
    case Op::IntDivide: return "\\";
    case Op::Mod: return "Mod";
    case Op::Equal: return "=";
    case Op::NotEqual: return "<>";
    case Op::Less: return "<";
    case Op::LessEqual: return "<=";
    case Op::Greater: return ">";
    case Op::GreaterEqual: return ">=";
    case Op::Is: return "Is";
    case Op::And: return "And";
    case Op::Or: return "Or";
    case Op::Negate: return "-";
    case Op::Not: return "Not";
  }
  return "?";
}

[[noreturn]] void Mismatch(Op op, const Value& a, const Value& b) {
  Fail(std::string("cannot apply ") + OpName(op) + " to " + a.describe() + " and " + b.describe());
}

bool Ordered(Op op, int order) {
  switch (op) {
    case Op::Equal: return order == 0;
    case Op::NotEqual: return order != 0;
    case Op::Less: return order < 0;
    case Op::LessEqual: return order <= 0;
    case Op::Greater: return order > 0;
    default: return order >= 0;
  }
}

Value Comparison(Op op, const Value& a, const Value& b) {
  const bool equality = op == Op::Equal || op == Op::NotEqual;
  if (op == Op::Is) {
    if (!IsObjectLike(a) || !IsObjectLike(b)) Mismatch(op, a, b);
    return Value{Identity(a) == Identity(b)};
  }
  if (IsNumber(a) && IsNumber(b)) {
    if (IsInteger(a) && IsInteger(b)) {
      int32_t x = std::get<int32_t>(a), y = std::get<int32_t>(b);
      return Value{Ordered(op, x < y ? -1 : x > y ? 1 : 0)};
    }
    double x = NumberOf(a), y = NumberOf(b);
    if (std::isnan(x) || std::isnan(y)) return Value{op == Op::NotEqual};
    return Value{Ordered(op, x < y ? -1 : x > y ? 1 : 0)};
  }
  // Nil stands for the empty string beside a string, for no object beside an object.
  if (IsStringLike(a) && IsStringLike(b) &&
      (std::holds_alternative<String>(a) || std::holds_alternative<String>(b))) {
    int order = BytesOf(a).compare(BytesOf(b));
    return Value{Ordered(op, order)};
  }
  if (equality && IsObjectLike(a) && IsObjectLike(b)) return Value{Ordered(op, Identity(a) == Identity(b) ? 0 : 1)};
  if (equality && std::holds_alternative<bool>(a) && std::holds_alternative<bool>(b))
    return Value{Ordered(op, std::get<bool>(a) == std::get<bool>(b) ? 0 : 1)};
  if (equality && std::holds_alternative<Color>(a) && std::holds_alternative<Color>(b))
    return Value{Ordered(op, std::get<Color>(a) == std::get<Color>(b) ? 0 : 1)};
  Mismatch(op, a, b);
}

template <typename T>
std::string Shortest(T v) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, ec == std::errc() ? end : buffer);
}

}  // namespace

Value DefaultValue(const TypeSpec& type) {
  switch (type.kind) {
    case Kind::Integer: return Value{int32_t{0}};
    case Kind::Boolean: return Value{false};
    case Kind::Double: return Value{0.0};
    case Kind::Single: return Value{0.0f};
    case Kind::Color: return Value{Color{}};
    case Kind::String: return Value{String{}};
    case Kind::Object: return Value{Object{}};
  }
  return Value{};
}

int32_t TruncateToInteger(double d) {
  if (std::isnan(d)) return 0;
  if (d <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (d >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(d);
}

Value Coerce(Value v, const TypeSpec& type, const std::string& what) {
  switch (type.kind) {
    case Kind::Integer:
      if (IsInteger(v)) return v;
      if (IsNumber(v)) return Value{TruncateToInteger(NumberOf(v))};
      break;
    case Kind::Double:
      if (IsNumber(v)) return Value{NumberOf(v)};
      break;
    case Kind::Single:
      if (IsNumber(v)) return Value{static_cast<float>(NumberOf(v))};
      break;
    case Kind::Boolean:
      if (std::holds_alternative<bool>(v)) return v;
      break;
    case Kind::Color:
      if (std::holds_alternative<Color>(v)) return v;
      if (IsInteger(v)) return Value{Color{static_cast<uint32_t>(std::get<int32_t>(v))}};
      break;
    case Kind::String:
      if (std::holds_alternative<String>(v)) return v;
      if (std::holds_alternative<NilValue>(v)) return Value{String{}};
      break;
    case Kind::Object:
      if (std::holds_alternative<NilValue>(v)) return Value{Object{}};
      if (auto* o = std::get_if<Object>(&v))
        if (o->isNil() || o->isA(type.className)) return v;
      break;
  }
  Fail("cannot assign " + v.describe() + " to " + what + " As " + type.name());
}

std::string Format(const Value& v) {
  struct Visitor {
    std::string operator()(std::monostate) { Fail("the call gives no value"); }
    std::string operator()(int32_t i) { return std::to_string(i); }
    std::string operator()(bool b) { return b ? "True" : "False"; }
    std::string operator()(double d) { return Shortest(d); }
    std::string operator()(float f) { return Shortest(f); }
    std::string operator()(Color c) {
      char text[16];
      std::snprintf(text, sizeof text, c.value > 0xFFFFFF ? "&c%08X" : "&c%06X", static_cast<unsigned>(c.value));
      return text;
    }
    std::string operator()(const String& s) { return s.bytes(); }
    std::string operator()(const Object& o) {
      if (o.isNil()) return "Nil";
      Fail("a " + o.className() + " object has no printed form");
    }
    std::string operator()(NilValue) { return "Nil"; }
  };
  return std::visit(Visitor{}, static_cast<const ValueBase&>(v));
}

bool IsNumber(const Value& v) {
  return std::holds_alternative<int32_t>(v) || std::holds_alternative<double>(v) ||
         std::holds_alternative<float>(v);
}

double NumberOf(const Value& v) {
  if (!IsNumber(v)) Fail("expected a number, got " + v.describe());
  return v.d();
}

bool Truth(const Value& v, const char* what) {
  if (auto* b = std::get_if<bool>(&v)) return *b;
  Fail(std::string(what) + " needs a Boolean, got " + v.describe());
}

Value Apply(Op op, const Value& a, const Value& b) {
  switch (op) {
    case Op::Add:
      if (std::holds_alternative<String>(a) && std::holds_alternative<String>(b)) {
        std::string joined(BytesOf(a));
        joined += BytesOf(b);
        return Value{Host::Current().str(joined)};
      }
      [[fallthrough]];
    case Op::Subtract:
    case Op::Multiply:
    case Op::Divide:
    case Op::IntDivide:
    case Op::Mod:
      if (!IsNumber(a) || !IsNumber(b)) Mismatch(op, a, b);
      return Arithmetic(op, a, b);
    default:
      return Comparison(op, a, b);
  }
}

Value ApplyUnary(Op op, const Value& a) {
  if (op == Op::Negate) {
    if (IsInteger(a)) return Value{Wrap(-static_cast<int64_t>(std::get<int32_t>(a)))};
    if (std::holds_alternative<float>(a)) return Value{-std::get<float>(a)};
    if (std::holds_alternative<double>(a)) return Value{-std::get<double>(a)};
    Fail("cannot negate " + a.describe());
  }
  if (auto* b = std::get_if<bool>(&a)) return Value{!*b};
  if (IsInteger(a)) return Value{static_cast<int32_t>(~static_cast<uint32_t>(std::get<int32_t>(a)))};
  Fail("cannot apply Not to " + a.describe());
}

}  // namespace xolmhost::script
