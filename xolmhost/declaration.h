// Parser for the declarations of registered methods:
//   "Name(p as Type, byref q as Integer) as Type", keywords in any capitalisation,
//   parentheses optional when there are no parameters ("RequestSettings As Boolean").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xolmhost {

enum class Kind { Integer, Boolean, Double, Single, Color, String, Object };

struct TypeSpec {
  Kind kind = Kind::Integer;
  std::string className;  // for Kind::Object: the class as written
  std::string name() const;
};

struct Parameter {
  std::string name;
  TypeSpec type;
  bool byRef = false;
};

struct Declaration {
  std::string name;
  std::vector<Parameter> parameters;
  std::optional<TypeSpec> result;
  std::string text;  // as registered
};

// Type by name ("integer", "String", "MemoryBlock", ...); nullopt for an empty or invalid name.
std::optional<TypeSpec> ParseType(std::string_view name);

// Parses a declaration; on failure returns nullopt and sets *error to the reason.
std::optional<Declaration> ParseDeclaration(std::string_view text, std::string* error);

// Case-insensitive ASCII comparison, as the host language compares names.
bool NameEquals(std::string_view a, std::string_view b);
// The name with ASCII capitals made small: equal for every pair of names NameEquals matches.
std::string FoldedName(std::string_view name);

}  // namespace xolmhost
