// Built-in functions. Character forms treat a string as UTF-8 (a byte that starts no valid
// sequence counts as one character); the …B forms count bytes. Positions are 1-based.
// TargetWindows tells a script which platform it runs on.
#include "xolmhost/script/builtins.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <string>

#include "xolmhost/script/lexer.h"
#include "xolmhost/script/platform.h"
#include "xolmhost/script/values.h"

namespace xolmhost::script {
namespace {

using Args = std::vector<Value>;


std::string_view StringArg(const Args& args, size_t i, std::string_view fn) {
  const Value& v = args[i];
  if (std::holds_alternative<NilValue>(v)) return {};
  if (auto* s = std::get_if<String>(&v)) {
    if (!s->get()) return {};
    return {reinterpret_cast<const char*>(s->get()->textBefore + 1), static_cast<size_t>(s->get()->length)};
  }
  Fail(std::string(fn) + " needs a String as argument " + std::to_string(i + 1) + ", got " + v.describe());
}

int32_t IntegerArg(const Args& args, size_t i, std::string_view fn) {
  const Value& v = args[i];
  if (auto* n = std::get_if<int32_t>(&v)) return *n;
  if (IsNumber(v)) return TruncateToInteger(v.d());
  Fail(std::string(fn) + " needs a number as argument " + std::to_string(i + 1) + ", got " + v.describe());
}

Value Text(std::string_view bytes) { return Value{Host::Current().str(bytes)}; }

// Bytes of the UTF-8 character starting at i (1 for a byte that starts no valid sequence).
size_t CharSize(std::string_view s, size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 1;
  if (i + n > s.size()) return 1;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

// A string seen as a run of characters or of bytes: unit k (0-based) starts at offset(k);
// offset(count()) is the string's length.
class Units {
 public:
  Units(std::string_view s, bool bytes) : s_(s), bytes_(bytes) {
    if (bytes) return;
    for (size_t i = 0; i < s.size(); i += CharSize(s, i)) starts_.push_back(i);
    starts_.push_back(s.size());
  }
  size_t count() const { return bytes_ ? s_.size() : starts_.size() - 1; }
  size_t offset(size_t unit) const { return bytes_ ? unit : starts_[unit]; }
  // The unit that contains byte offset `at`.
  size_t unitAt(size_t at) const {
    if (bytes_) return at;
    return static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), at) - starts_.begin()) - 1;
  }
  // Units [first, first + n) clamped to the string.
  std::string_view slice(size_t first, size_t n) const {
    first = std::min(first, count());
    size_t last = n > count() - first ? count() : first + n;
    return s_.substr(offset(first), offset(last) - offset(first));
  }

 private:
  std::string_view s_;
  bool bytes_;
  std::vector<size_t> starts_;
};

bool IsByteForm(std::string_view fn) { return fn.back() == 'B' || fn.back() == 'b'; }

Value Len(const Args& a, std::string_view fn) {
  return Value{static_cast<int32_t>(Units(StringArg(a, 0, fn), IsByteForm(fn)).count())};
}

Value Mid(const Args& a, std::string_view fn) {
  Units u(StringArg(a, 0, fn), IsByteForm(fn));
  int32_t start = IntegerArg(a, 1, fn);
  if (start < 1) Fail(std::string(fn) + " start must be 1 or more, got " + std::to_string(start));
  size_t length = u.count();
  if (a.size() == 3) {
    int32_t n = IntegerArg(a, 2, fn);
    if (n < 0) Fail(std::string(fn) + " length must not be negative, got " + std::to_string(n));
    length = static_cast<size_t>(n);
  }
  return Text(u.slice(static_cast<size_t>(start) - 1, length));
}

Value Left(const Args& a, std::string_view fn) {
  Units u(StringArg(a, 0, fn), IsByteForm(fn));
  int32_t n = IntegerArg(a, 1, fn);
  if (n < 0) Fail(std::string(fn) + " count must not be negative, got " + std::to_string(n));
  return Text(u.slice(0, static_cast<size_t>(n)));
}

Value Right(const Args& a, std::string_view fn) {
  Units u(StringArg(a, 0, fn), IsByteForm(fn));
  int32_t n = IntegerArg(a, 1, fn);
  if (n < 0) Fail(std::string(fn) + " count must not be negative, got " + std::to_string(n));
  size_t take = std::min(static_cast<size_t>(n), u.count());
  return Text(u.slice(u.count() - take, take));
}

// The string without the blanks, tabs and line endings at its end.
Value RTrim(const Args& a, std::string_view fn) {
  std::string_view s = StringArg(a, 0, fn);
  const size_t keep = s.find_last_not_of(" \t\r\n");
  return Text(s.substr(0, keep == std::string_view::npos ? 0 : keep + 1));
}

// InStr([start,] s, find): the 1-based position of find in s from start, or 0.
Value InStr(const Args& a, std::string_view fn) {
  size_t k = a.size() == 3 ? 1 : 0;
  int32_t start = k ? IntegerArg(a, 0, fn) : 1;
  if (start < 1) Fail(std::string(fn) + " start must be 1 or more, got " + std::to_string(start));
  std::string_view s = StringArg(a, k, fn), find = StringArg(a, k + 1, fn);
  Units u(s, IsByteForm(fn));
  if (static_cast<size_t>(start) > u.count() + 1) return Value{0};
  size_t from = u.offset(static_cast<size_t>(start) - 1);
  size_t at = s.find(find, from);
  if (at == std::string_view::npos) return Value{0};
  return Value{static_cast<int32_t>(u.unitAt(at) + 1)};
}

Value Asc(const Args& a, std::string_view fn) {
  std::string_view s = StringArg(a, 0, fn);
  if (s.empty()) return Value{0};
  auto lead = static_cast<unsigned char>(s[0]);
  size_t n = IsByteForm(fn) ? 1 : CharSize(s, 0);
  if (n == 1) return Value{static_cast<int32_t>(lead)};
  uint32_t code = lead & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) code = code << 6 | (static_cast<unsigned char>(s[k]) & 0x3F);
  return Value{static_cast<int32_t>(code)};
}

Value Chr(const Args& a, std::string_view fn) {
  int32_t code = IntegerArg(a, 0, fn);
  if (IsByteForm(fn)) {
    if (code < 0 || code > 255) Fail("ChrB needs a byte value 0 to 255, got " + std::to_string(code));
    return Text(std::string(1, static_cast<char>(code)));
  }
  if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    Fail("Chr needs a Unicode code point, got " + std::to_string(code));
  auto c = static_cast<uint32_t>(code);
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return Text(out);
}

Value Str(const Args& a, std::string_view fn) {
  if (!IsNumber(a[0]) && !std::holds_alternative<bool>(a[0]))
    Fail(std::string(fn) + " needs a number, got " + a[0].describe());
  return Text(Format(a[0]));
}

Value CStr(const Args& a, std::string_view) { return Text(Format(a[0])); }

// The number at the start of the text (after blanks), &h hex included; 0 when there is none.
Value Val(const Args& a, std::string_view fn) {
  std::string_view s = StringArg(a, 0, fn);
  size_t i = s.find_first_not_of(" \t");
  if (i == std::string_view::npos) return Value{0.0};
  s.remove_prefix(i);
  if (s.size() > 2 && s[0] == '&' && (s[1] | 0x20) == 'h') {
    uint32_t v = 0;
    std::from_chars(s.data() + 2, s.data() + s.size(), v, 16);
    return Value{static_cast<double>(static_cast<int32_t>(v))};
  }
  bool negative = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  // Only digits make a number: not a second sign, nor words such as "inf" or "nan".
  if (s.empty() || (!std::isdigit(static_cast<unsigned char>(s[0])) && s[0] != '.')) return Value{0.0};
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (ec != std::errc() && ec != std::errc::result_out_of_range) v = 0;
  (void)end;
  return Value{negative ? -v : v};
}

Value Hex(const Args& a, std::string_view fn) {
  char text[16];
  auto v = static_cast<uint32_t>(IntegerArg(a, 0, fn));
  auto [end, ec] = std::to_chars(text, text + sizeof text, v, 16);
  std::string out(text, end);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return Text(out);
}

Value Abs(const Args& a, std::string_view fn) {
  const Value& v = a[0];
  if (auto* n = std::get_if<int32_t>(&v)) return Value{*n < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(*n)) : *n};
  if (auto* f = std::get_if<float>(&v)) return Value{*f < 0 ? -*f : *f};
  if (auto* d = std::get_if<double>(&v)) return Value{*d < 0 ? -*d : *d};
  Fail(std::string(fn) + " needs a number, got " + v.describe());
}

Value EncodeHex(const Args& a, std::string_view fn) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : StringArg(a, 0, fn)) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return Text(out);
}

// Pairs of hex digits to bytes; blanks between pairs are allowed.
Value DecodeHex(const Args& a, std::string_view fn) {
  std::string digits;
  for (char c : StringArg(a, 0, fn)) {
    if (c == ' ' || c == '\t') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) Fail("DecodeHex: '" + std::string(1, c) + "' is no hex digit");
    digits += c;
  }
  if (digits.size() % 2) Fail("DecodeHex needs an even number of hex digits");
  std::string out;
  for (size_t i = 0; i < digits.size(); i += 2) {
    unsigned v = 0;
    std::from_chars(digits.data() + i, digits.data() + i + 2, v, 16);
    out += static_cast<char>(v);
  }
  return Text(out);
}

Value Microseconds(const Args&, std::string_view) {
  static const auto start = std::chrono::steady_clock::now();
  std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
  return Value{elapsed.count()};
}

Value TargetWindows(const Args&, std::string_view) { return Value{kTargetWindows}; }

struct Builtin {
  std::string_view name;
  size_t minArgs, maxArgs;
  Value (*fn)(const Args&, std::string_view);
};

constexpr Builtin kBuiltins[] = {
    {"Len", 1, 1, Len},         {"LenB", 1, 1, Len},
    {"Asc", 1, 1, Asc},         {"AscB", 1, 1, Asc},
    {"Chr", 1, 1, Chr},         {"ChrB", 1, 1, Chr},
    {"Mid", 2, 3, Mid},         {"MidB", 2, 3, Mid},
    {"Left", 2, 2, Left},       {"LeftB", 2, 2, Left},
    {"Right", 2, 2, Right},     {"RightB", 2, 2, Right},
    {"InStr", 2, 3, InStr},     {"InStrB", 2, 3, InStr},
    {"Str", 1, 1, Str},         {"Val", 1, 1, Val},
    {"Hex", 1, 1, Hex},         {"CStr", 1, 1, CStr},
    {"Abs", 1, 1, Abs},         {"EncodeHex", 1, 1, EncodeHex},
    {"DecodeHex", 1, 1, DecodeHex}, {"Microseconds", 0, 0, Microseconds},
    {"RTrim", 1, 1, RTrim},     {"TargetWindows", 0, 0, TargetWindows},
};

const Builtin* Find(std::string_view name) {
  for (const Builtin& b : kBuiltins)
    if (NameEquals(b.name, name)) return &b;
  return nullptr;
}

}  // namespace

bool IsBuiltin(std::string_view name) { return Find(name) != nullptr; }

Value CallBuiltin(std::string_view name, const std::vector<Value>& args) {
  const Builtin* b = Find(name);
  if (!b) Fail("no built-in named " + std::string(name));
  if (args.size() < b->minArgs || args.size() > b->maxArgs) {
    std::string count = b->minArgs == b->maxArgs ? std::to_string(b->minArgs)
                                                 : std::to_string(b->minArgs) + " or " + std::to_string(b->maxArgs);
    Fail(std::string(b->name) + " takes " + count + " argument" + (b->maxArgs == 1 ? "" : "s") + ", given " +
         std::to_string(args.size()));
  }
  return b->fn(args, b->name);
}

}  // namespace xolmhost::script
