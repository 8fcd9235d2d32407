#include "xolmhost/declaration.h"

#include <cctype>

namespace xolmhost {

namespace {
// ASCII letters only, whatever the C locale: names are compared as the host language does.
constexpr unsigned char FoldCase(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}
}  // namespace

bool NameEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = static_cast<char>(FoldCase(c));
  return folded;
}

std::string TypeSpec::name() const {
  switch (kind) {
    case Kind::Integer: return "Integer";
    case Kind::Boolean: return "Boolean";
    case Kind::Double: return "Double";
    case Kind::Single: return "Single";
    case Kind::Color: return "Color";
    case Kind::String: return "String";
    case Kind::Object: return className;
  }
  return "?";
}

namespace {

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool IsIdentifier(std::string_view s) {
  if (s.empty() || !IsIdentStart(s[0])) return false;
  for (char c : s)
    if (!IsIdentChar(c)) return false;
  return true;
}

// A cursor over the declaration text that skips blanks between tokens.
struct Cursor {
  std::string_view text;
  size_t pos = 0;

  void skipBlanks() {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  }
  bool atEnd() { skipBlanks(); return pos == text.size(); }
  bool take(char c) {
    skipBlanks();
    if (pos < text.size() && text[pos] == c) { ++pos; return true; }
    return false;
  }
  std::string_view word() {
    skipBlanks();
    size_t start = pos;
    if (pos < text.size() && IsIdentStart(text[pos]))
      while (pos < text.size() && IsIdentChar(text[pos])) ++pos;
    return text.substr(start, pos - start);
  }
  std::string_view peekWord() {
    size_t saved = pos;
    std::string_view w = word();
    pos = saved;
    return w;
  }
};

}  // namespace

std::optional<TypeSpec> ParseType(std::string_view name) {
  if (!IsIdentifier(name)) return std::nullopt;
  static const std::pair<const char*, Kind> kBuiltIn[] = {
      {"integer", Kind::Integer}, {"boolean", Kind::Boolean}, {"double", Kind::Double},
      {"single", Kind::Single},   {"color", Kind::Color},     {"string", Kind::String}};
  for (const auto& [word, kind] : kBuiltIn)
    if (NameEquals(name, word)) return TypeSpec{kind, {}};
  return TypeSpec{Kind::Object, std::string(name)};
}

std::optional<Declaration> ParseDeclaration(std::string_view text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<Declaration> {
    if (error) *error = why + " in \"" + std::string(text) + "\"";
    return std::nullopt;
  };
  Declaration decl;
  decl.text = std::string(text);
  Cursor in{text};
  std::string_view name = in.word();
  if (name.empty()) return fail("missing method name");
  decl.name = std::string(name);

  auto parseTypeAfterAs = [&](TypeSpec* out) -> bool {
    if (!NameEquals(in.word(), "as")) return false;
    auto type = ParseType(in.word());
    if (!type) return false;
    *out = *type;
    return true;
  };

  if (in.take('(')) {
    if (!in.take(')')) {
      do {
        Parameter p;
        if (NameEquals(in.peekWord(), "byref")) {
          in.word();
          p.byRef = true;
        }
        std::string_view pname = in.word();
        if (pname.empty() || NameEquals(pname, "as")) return fail("missing parameter name");
        p.name = std::string(pname);
        if (!parseTypeAfterAs(&p.type)) return fail("parameter " + p.name + " needs 'as Type'");
        decl.parameters.push_back(std::move(p));
      } while (in.take(','));
      if (!in.take(')')) return fail("expected ',' or ')'");
    }
  }
  if (!in.atEnd()) {
    TypeSpec result;
    if (!parseTypeAfterAs(&result)) return fail("expected 'as Type' after the parameters");
    decl.result = result;
  }
  if (!in.atEnd()) return fail("unexpected text after the declaration");
  return decl;
}

}  // namespace xolmhost
