// Tokens of the script language that `xolmhost run` reads: a small subset of the host
// language, one statement per line, keywords in any capitalisation.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace xolmhost::script {

// A parse or run-time error of a script, at a 1-based line (0 when no line applies).
struct ScriptError : std::runtime_error {
  ScriptError(int line, const std::string& message) : std::runtime_error(message), line(line) {}
  int line;
};

// A run-time error without a line of its own; the statement that ran it adds its line.
[[noreturn]] inline void Fail(const std::string& message) { throw ScriptError(0, message); }

enum class Tok {
  End,
  Newline,
  Ident,    // names and keywords alike; the parser tells them apart
  Integer,  // fits 32 bits
  Double,
  String,
  Color,
  LParen,
  RParen,
  Comma,
  Dot,
  Plus,
  Minus,
  Star,
  Slash,
  Backslash,
  Eq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,
};

struct Token {
  Tok kind = Tok::End;
  int line = 0;
  std::string text;  // identifier as written, or the bytes of a string literal
  int32_t integer = 0;
  double number = 0;
  uint32_t color = 0;
};

// Splits a whole script into tokens. Comments (' ... , // ... , Rem ...) are dropped, a line
// ending in " _" continues on the next, and every line ends in one Newline token (blank
// lines give none). Throws ScriptError for a malformed literal or an unknown character.
std::vector<Token> Tokenize(std::string_view source);

// Case-insensitive ASCII comparison against a lower-case word.
bool IsWord(const Token& t, std::string_view lowerWord);

}  // namespace xolmhost::script
