#include "xolmhost/script/lexer.h"

#include <cctype>
#include <charconv>
#include <limits>

namespace xolmhost::script {
namespace {

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

class Lexer {
 public:
  explicit Lexer(std::string_view s) : src_(s) {}

  std::vector<Token> run() {
    while (pos_ < src_.size()) {
      char c = src_[pos_];
      if (c == '\n') {
        newline();
        ++pos_;
        ++line_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '\'' || (c == '/' && peek(1) == '/')) {
        skipToLineEnd();
      } else if (c == '_' && !IsIdentChar(peek(1)) && restOfLineIsBlank(pos_ + 1)) {
        // Line continuation: the statement goes on after the line break.
        skipToLineEnd();
        if (pos_ < src_.size()) {
          ++pos_;
          ++line_;
        }
      } else if (IsIdentStart(c)) {
        identifier();
      } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                 (c == '.' && std::isdigit(static_cast<unsigned char>(peek(1))))) {
        number();
      } else if (c == '"') {
        string();
      } else if (c == '&') {
        prefixed();
      } else {
        punctuation(c);
      }
    }
    newline();
    push(Tok::End);
    return std::move(out_);
  }

 private:
  char peek(size_t ahead) const { return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : '\0'; }

  bool restOfLineIsBlank(size_t from) const {
    for (size_t i = from; i < src_.size() && src_[i] != '\n'; ++i) {
      if (src_[i] == '\'') return true;
      if (src_[i] != ' ' && src_[i] != '\t' && src_[i] != '\r') return false;
    }
    return true;
  }

  void skipToLineEnd() {
    while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
  }

  Token& push(Tok kind) {
    out_.push_back(Token{kind, line_, {}, 0, 0, 0});
    return out_.back();
  }

  void newline() {
    if (out_.empty() || out_.back().kind == Tok::Newline) return;
    int line = out_.back().line;
    push(Tok::Newline).line = line;
  }

  [[noreturn]] void fail(const std::string& message) const { throw ScriptError(line_, message); }

  void identifier() {
    size_t start = pos_;
    while (pos_ < src_.size() && IsIdentChar(src_[pos_])) ++pos_;
    std::string_view word = src_.substr(start, pos_ - start);
    if (word.size() == 3 && (word[0] | 0x20) == 'r' && (word[1] | 0x20) == 'e' && (word[2] | 0x20) == 'm') {
      skipToLineEnd();
      return;
    }
    push(Tok::Ident).text = std::string(word);
  }

  void number() {
    size_t start = pos_;
    bool isDouble = false;
    while (std::isdigit(static_cast<unsigned char>(peek(0)))) ++pos_;
    if (peek(0) == '.' && std::isdigit(static_cast<unsigned char>(peek(1)))) {
      isDouble = true;
      ++pos_;
      while (std::isdigit(static_cast<unsigned char>(peek(0)))) ++pos_;
    }
    if ((peek(0) == 'e' || peek(0) == 'E') &&
        (std::isdigit(static_cast<unsigned char>(peek(1))) ||
         ((peek(1) == '+' || peek(1) == '-') && std::isdigit(static_cast<unsigned char>(peek(2)))))) {
      isDouble = true;
      pos_ += 2;
      while (std::isdigit(static_cast<unsigned char>(peek(0)))) ++pos_;
    }
    if (IsIdentChar(peek(0))) fail("malformed number");
    const char* first = src_.data() + start;
    const char* last = src_.data() + pos_;
    if (!isDouble) {
      int64_t v = 0;
      auto [p, ec] = std::from_chars(first, last, v);
      if (ec == std::errc() && p == last && v <= std::numeric_limits<int32_t>::max()) {
        push(Tok::Integer).integer = static_cast<int32_t>(v);
        return;
      }
      // Too large for an Integer: the literal is a Double.
    }
    double d = 0;
    auto [p, ec] = std::from_chars(first, last, d);
    if (ec != std::errc() || p != last) fail("malformed number");
    push(Tok::Double).number = d;
  }

  void string() {
    std::string bytes;
    ++pos_;
    for (;;) {
      if (pos_ >= src_.size() || src_[pos_] == '\n') fail("unterminated string");
      char c = src_[pos_++];
      if (c == '"') {
        if (peek(0) != '"') break;
        ++pos_;
      }
      bytes += c;
    }
    push(Tok::String).text = std::move(bytes);
  }

  // &h hex, &o octal, &b binary integers (32 bits, wrapping into the sign bit), &c colours.
  void prefixed() {
    char kind = static_cast<char>(peek(1) | 0x20);
    int base = kind == 'h' || kind == 'c' ? 16 : kind == 'o' ? 8 : kind == 'b' ? 2 : 0;
    if (base == 0) fail("& is not part of the xolmhost script language (+ joins strings)");
    pos_ += 2;
    uint64_t v = 0;
    size_t digits = 0;
    while (DigitValue(peek(0), base) >= 0) {
      // Past 32 bits the value only has to stay too large, not wrap around 64 bits.
      if (v <= 0xFFFFFFFFull) v = v * static_cast<unsigned>(base) + static_cast<unsigned>(DigitValue(peek(0), base));
      ++pos_;
      if (++digits > 32) break;
    }
    if (IsIdentChar(peek(0)) || digits == 0) fail(std::string("malformed &") + kind + " literal");
    if (kind == 'c') {
      if (digits != 6 && digits != 8) fail("a colour literal has 6 or 8 hex digits (&cRRGGBB)");
      push(Tok::Color).color = static_cast<uint32_t>(v);
      return;
    }
    if (v > 0xFFFFFFFFull) fail(std::string("&") + kind + " literal does not fit 32 bits");
    push(Tok::Integer).integer = static_cast<int32_t>(static_cast<uint32_t>(v));
  }

  void punctuation(char c) {
    ++pos_;
    switch (c) {
      case '(': push(Tok::LParen); return;
      case ')': push(Tok::RParen); return;
      case ',': push(Tok::Comma); return;
      case '.': push(Tok::Dot); return;
      case '+': push(Tok::Plus); return;
      case '-': push(Tok::Minus); return;
      case '*': push(Tok::Star); return;
      case '/': push(Tok::Slash); return;
      case '\\': push(Tok::Backslash); return;
      case '=': push(Tok::Eq); return;
      case '<':
        if (peek(0) == '>') { ++pos_; push(Tok::Ne); return; }
        if (peek(0) == '=') { ++pos_; push(Tok::Le); return; }
        push(Tok::Lt);
        return;
      case '>':
        if (peek(0) == '=') { ++pos_; push(Tok::Ge); return; }
        push(Tok::Gt);
        return;
      default: break;
    }
    --pos_;
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) fail(std::string("unexpected character '") + c + "'");
    fail("unexpected byte " + std::to_string(u));
  }

  std::string_view src_;
  size_t pos_ = 0;
  int line_ = 1;
  std::vector<Token> out_;
};

}  // namespace

std::vector<Token> Tokenize(std::string_view source) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";  // left by some editors
  if (source.substr(0, 3) == kByteOrderMark) source.remove_prefix(3);
  return Lexer(source).run();
}

bool IsWord(const Token& t, std::string_view lowerWord) {
  if (t.kind != Tok::Ident || t.text.size() != lowerWord.size()) return false;
  for (size_t i = 0; i < lowerWord.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(t.text[i])) != lowerWord[i]) return false;
  return true;
}

}  // namespace xolmhost::script
