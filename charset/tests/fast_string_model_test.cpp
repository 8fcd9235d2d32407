// FastString against an exact model of its buffer: random sequences of edits, property writes,
// Compact and self-appends, with positions at the 32-bit limits and blocks now and then refused
// by the host. The model keeps all Size bytes, spare room included, written straight from the
// growth, resize and editing rules (the reference host's new blocks hold zeros).
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "charset/tests/fast_string_fixture.h"

namespace charset_testing {
namespace {

// Predicts a FastString's buffer after each edit from the buffer, the content length and the
// increment. The invariant is 0 <= length <= size(). Positions are 1-based, and a refused edit
// changes nothing. The arithmetic is in 64 bits so that sums with INT32_MAX stay exact and reach
// the limit check in NewBlock instead of wrapping.
struct BufferModel {
  std::string buffer = std::string(256, '\0');  // all Size bytes
  int64_t length = 0;
  int64_t increment = 1024;
  bool refuseNextBlock = false;                 // the host will give no block next time

  int64_t size() const { return static_cast<int64_t>(buffer.size()); }
  std::string content() const { return buffer.substr(0, static_cast<size_t>(length)); }

  // A new block of n bytes holding the first min(Size, n) bytes of the old one.
  bool NewBlock(int64_t n) {
    // An impossible size fails before the refusal flag is looked at, so it does not use up a
    // pending refusal. With length 3 and increment INT32_MAX, the sum in Grow exceeds the limit
    // and ends here.
    if (n < 1 || n > INT32_MAX) return false;
    if (refuseNextBlock) {
      refuseNextBlock = false;
      return false;
    }
    std::string block(static_cast<size_t>(n), '\0');
    block.replace(0, static_cast<size_t>(std::min(size(), n)), buffer, 0, static_cast<size_t>(std::min(size(), n)));
    buffer = block;
    // A smaller block cuts the content too: length 10 in a new block of 4 bytes becomes 4.
    length = std::min(length, n);
    return true;
  }
  // The new size is counted from the content, not from the old Size: length 4, increment 1 and n =
  // 6 give 11 bytes.
  bool Grow(int64_t n) { return NewBlock(length + increment + n); }
  bool Room(int64_t n) { return size() - length >= n || Grow(n); }

  // The argument must not be the model's own buffer, because Room may replace that buffer before
  // the bytes are copied. Self-appends therefore pass a copy.
  void Append(const std::string& bytes) {
    const int64_t n = static_cast<int64_t>(bytes.size());
    if (n < 1 || !Room(n)) return;
    buffer.replace(static_cast<size_t>(length), bytes.size(), bytes);
    length += n;
  }
  // A section that runs past the end is refused whole, unlike in Clipped: from "hello", start 4
  // takes 2 bytes, but a count of 3 appends nothing.
  void AppendSection(const std::string& from, int64_t start, int64_t count) {
    if (start < 1 || start > static_cast<int64_t>(from.size()) || count < 1 ||
        start - 1 + count > static_cast<int64_t>(from.size()))
      return;
    Append(from.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count)));
  }
  void Insert(const std::string& bytes, int64_t dest) {
    const int64_t c = static_cast<int64_t>(bytes.size());
    if (dest < 1 || dest > length || c < 1 || !Room(c)) return;
    const size_t at = static_cast<size_t>(dest - 1), end = static_cast<size_t>(length);
    // The tail moves up over the first spare bytes and the size stays the same. For "abc" in 8
    // bytes, "xy" at 2 gives "a" + "xy" + "bc" + the last 3 bytes. Room has made sure that end + c
    // lies within the buffer, or the last substr would throw.
    buffer = buffer.substr(0, at) + bytes + buffer.substr(at, end - at) + buffer.substr(end + bytes.size());
    length += c;
  }
  void Overwrite(const std::string& bytes, int64_t dest) {
    const int64_t c = static_cast<int64_t>(bytes.size());
    // The free space asked for is dest + c beyond the content, more than the write itself uses:
    // two bytes at position 2 need 4 free bytes. The length stays as it is, even where the bytes
    // run past it.
    if (dest < 1 || dest > length || c < 1 || !Room(dest + c)) return;
    buffer.replace(static_cast<size_t>(dest - 1), bytes.size(), bytes);
  }
  void Delete(int64_t start, int64_t count) {
    if (start < 1 || start > length || count < 1) return;
    // A section that reaches the end only shortens the length; its bytes stay in the spare room,
    // where a later SetLength can uncover them.
    if (start - 1 + count >= length) {
      length = start - 1;
      return;
    }
    const size_t at = static_cast<size_t>(start - 1), from = at + static_cast<size_t>(count);
    const size_t end = static_cast<size_t>(length);
    // Only the tail moves down, so the last count bytes of the old content remain behind it.
    // Deleting 2 bytes at 2 from "abcdef" leaves "adefef" with length 4.
    buffer = buffer.substr(0, at) + buffer.substr(from, end - from) + buffer.substr(end - static_cast<size_t>(count));
    length -= count;
  }
  void SetSize(int64_t v) {
    // Size never falls below 1, and setting the present size asks for no block.
    const int64_t n = std::max<int64_t>(v, 1);
    if (n != size()) NewBlock(n);
  }
  void SetLength(int64_t v) {
    const int64_t n = std::max<int64_t>(v, 0);
    // Growing here takes exactly n bytes, without the increment. If the block is refused, the old
    // length stays.
    if (size() < n && !NewBlock(n)) return;
    length = n;
  }
};

// Section of `s` from 1-based start, clipped at its end (the insert and overwrite sections).
std::string Clipped(const std::string& s, int64_t start, int64_t count) {
  const int64_t len = static_cast<int64_t>(s.size());
  if (start < 1 || start > len) return {};
  // The start is already known to lie in 1..len, so at least one byte remains: "hello" from 4 with
  // count 10 is cut to 5 - 4 + 1 = 2 bytes, "lo".
  count = std::min(count, len - start + 1);
  return count < 1 ? std::string() : s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count));
}

class Random {
 public:
  explicit Random(uint32_t seed) : gen_(seed) {}
  // The upper bound is included, so upTo(99) has 100 outcomes and chance(12) is true for 12 of
  // them.
  int64_t upTo(int64_t n) { return std::uniform_int_distribution<int64_t>(0, n)(gen_); }
  bool chance(int percent) { return upTo(99) < percent; }
  std::string text() {
    // One string in ten may have up to 400 bytes, more than the 256 of a new buffer, so that a
    // single edit can force growth.
    std::string s(static_cast<size_t>(upTo(chance(10) ? 400 : 12)), '\0');
    for (auto& c : s) c = static_cast<char>('a' + upTo(25));
    return s;
  }
  // A position or count near `length`, or one at the 32-bit limits.
  int32_t position(int64_t length) {
    const int32_t limits[] = {INT32_MIN, INT32_MIN + 1, -1, 0, INT32_MAX - 1, INT32_MAX};
    if (chance(12)) return limits[upTo(5)];
    // Yields -1 to length + 2, so both edges of the content are hit often: for length 3, the
    // values -1 to 5.
    return static_cast<int32_t>(upTo(length + 3) - 1);
  }
  // A capacity figure small enough for the host to supply.
  int32_t capacity(int64_t length) { return static_cast<int32_t>(upTo(length + 600) - 3); }

 private:
  std::mt19937 gen_;
};

using FastStringModel = FastStringTest;

TEST_F(FastStringModel, RandomEditsMatchTheBufferModel) {
  Random r(20260101);
  for (int run = 0; run < 30; ++run) {
    Object fs = Make();
    BufferModel m;
    for (int step = 0; step < 400; ++step) {
      const std::string s = r.text();
      const Value arg = r.chance(5) ? Value(Nil) : Value(s);
      // Nil counts as an empty string in the model, so each method given nil has to leave the
      // buffer alone.
      const std::string bytes = arg.isNil() ? std::string() : s;
      const int32_t a = r.position(m.length), b = r.position(m.length);
      const int32_t c = r.position(static_cast<int64_t>(bytes.size())), d = r.position(bytes.size());
      // The host and the model are armed together, so both must fail at the same request.
      if (r.chance(8)) {
        host.failNth("newMemoryBlock", 1);
        m.refuseNextBlock = true;
      }
      std::string op;
      switch (r.upTo(20)) {
        case 0: op = "AppendString"; host.invoke(fs, op, {arg}); m.Append(bytes); break;
        case 1: op = "AppendSectString"; host.invoke(fs, op, {arg, c, d}); m.AppendSection(bytes, c, d); break;
        case 2: op = "AppendFastString self"; host.invoke(fs, "AppendFastString", {fs}); m.Append(m.content()); break;
        case 3: {
          op = "AppendSectFastString self";
          host.invoke(fs, "AppendSectFastString", {fs, a, b});
          m.AppendSection(m.content(), a, b);
          break;
        }
        case 4: op = "AppendByte"; host.invoke(fs, op, {a}); m.Append(std::string(1, static_cast<char>(a))); break;
        case 5: {
          op = "AppendInteger";
          host.invoke(fs, op, {a});
          const uint32_t u = static_cast<uint32_t>(a);
          // Lowest byte first; the shifts work on the unsigned copy so that negative numbers split
          // cleanly. -2 becomes FE FF FF FF.
          m.Append({static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16), static_cast<char>(u >> 24)});
          break;
        }
        case 6: op = "InsertString"; host.invoke(fs, op, {arg, a}); m.Insert(bytes, a); break;
        case 7: op = "InsertSectString"; host.invoke(fs, op, {arg, a, c, d}); m.Insert(Clipped(bytes, c, d), a); break;
        case 8: op = "ReplaceString"; host.invoke(fs, op, {arg, a}); m.Overwrite(bytes, a); break;
        case 9: op = "ReplaceSectString"; host.invoke(fs, op, {arg, a, c, d}); m.Overwrite(Clipped(bytes, c, d), a); break;
        case 10: case 11: op = "Delete"; host.invoke(fs, op, {a, b}); m.Delete(a, b); break;
        case 12: {
          op = "Length";
          const int32_t v = r.capacity(m.length);
          host.set(fs, op, v);
          m.SetLength(v);
          break;
        }
        case 13: {
          op = "Size";
          const int32_t v = r.capacity(m.length);
          host.set(fs, op, v);
          m.SetSize(v);
          break;
        }
        case 14: {
          op = "Increment";
          // An increment of INT32_MAX makes later growth fail on its size alone, until another
          // step sets a smaller one.
          const int32_t v = r.chance(5) ? INT32_MAX : static_cast<int32_t>(r.upTo(80) - 2);
          host.set(fs, op, v);
          m.increment = std::max(v, 1);
          break;
        }
        case 15: {
          op = "FreeSize";
          const int32_t v = r.chance(5) ? INT32_MAX : r.capacity(0);
          host.set(fs, op, v);
          // Enough spare room means no change; otherwise the increment is added on top. Length 4,
          // increment 1 and FreeSize 10 give a Size of 15.
          if (m.size() - m.length < v) m.Grow(v);
          break;
        }
        case 16: op = "Compact"; host.invoke(fs, op); if (m.size() - m.length > 0) m.SetSize(std::max<int64_t>(m.length, 1)); break;
        case 17: {
          op = "EnsureMinSize";
          const int32_t v = r.capacity(m.length);
          host.invoke(fs, op, {v});
          if (m.size() < v) m.NewBlock(v);
          break;
        }
        case 18: {
          op = "AppendMemoryBlock of Result";
          host.invoke(fs, "AppendMemoryBlock", {host.get(fs, "Result")});
          m.Append(std::string(m.buffer));
          break;
        }
        default: {
          op = "AppendSectMemoryBlock of Result";
          host.invoke(fs, "AppendSectMemoryBlock", {host.get(fs, "Result"), a, b});
          // Here the start is 0-based and the limit is Size, not the length, so spare bytes can be
          // appended. The 64-bit sum keeps a + b from wrapping at the limits.
          if (a >= 0 && a < m.size() && int64_t{a} + b <= m.size() && b >= 1)
            m.Append(m.buffer.substr(static_cast<size_t>(a), static_cast<size_t>(b)));
          break;
        }
      }
      if (m.refuseNextBlock) {  // the operation asked for no block: take the refusal back
        host.failNth("newMemoryBlock", INT_MAX);
        m.refuseNextBlock = false;
      }
      SCOPED_TRACE("run " + std::to_string(run) + " step " + std::to_string(step) + ": " + op + " " +
                   std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                   std::to_string(d) + " '" + bytes + "'");
      ASSERT_EQ(Length(fs), m.length);
      ASSERT_EQ(Size(fs), m.size());
      ASSERT_EQ(Increment(fs), m.increment);
      // Comparing the spare room as well catches stray writes that the content would not show
      // until a later Length change.
      ASSERT_EQ(Buffer(fs), m.buffer);
      // Self-appends can double the content at each step. Resetting only the length keeps Size and
      // the old bytes, so later steps still run on a used buffer.
      if (m.length > 20000) {  // keep the buffer small
        host.set(fs, "Length", 0);
        m.SetLength(0);
      }
    }
  }
}

}  // namespace
}  // namespace charset_testing
