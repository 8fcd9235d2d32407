// The search kernels against the plain models of their rules (one loop per kernel, no fast path).
// Views sit at odd offsets inside guarded buffers; under AddressSanitizer the guards are
// poisoned, otherwise they hold bytes that would turn any overread into a wrong answer.
#include "charset/search_kernels.h"
#include "charset/tests/search_model.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define GUARD_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define GUARD_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
// Both arguments are still evaluated and then discarded, so a poisoning call remains an ordinary
// statement in builds without AddressSanitizer.
#define GUARD_POISON(p, n) ((void)(p), (void)(n))
#define GUARD_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace xolm::charset {
namespace {

// ---- the plain models (shared with the adapters' differential tests), over views ----

std::string Bytes(ByteView v) {
  // The length is passed explicitly, so zero bytes inside a view survive the copy; strlen-style
  // copying would cut the text there and make the model search something shorter.
  return std::string(reinterpret_cast<const char*>(v.data), static_cast<size_t>(v.length));
}

int32_t ModelNotInSet(ByteView v, int64_t s, int64_t f, ByteView set, Direction d) {
  return charset_model::NotInSet(Bytes(v), s, f, Bytes(set), d == kForward);
}
// The model sets *index to -1 before searching, so a miss overwrites whatever the caller had
// there; with duplicate set members the lowest index wins.
int32_t ModelInSet(ByteView v, int64_t s, int64_t f, ByteView set, Direction d, int32_t* index) {
  return charset_model::InSet(Bytes(v), s, f, Bytes(set), d == kForward, index);
}
// ps and pf are inclusive. A negative pf, or one equal to the pattern length, means the last
// pattern byte, while a larger pf finds nothing.
int32_t ModelSegment(ByteView v, int64_t s, int64_t f, ByteView pat, int64_t ps, int64_t pf,
                     Direction d) {
  return charset_model::Segment(Bytes(v), s, f, Bytes(pat), ps, pf, d == kForward);
}
// The value is reduced modulo 256 in a way that also works for negatives: 321 looks for 65, and
// -159 looks for 97.
int32_t ModelByte(ByteView v, int64_t s, int64_t f, int32_t value, Direction d) {
  return charset_model::Byte(Bytes(v), s, f, value, d == kForward);
}
// Both limits belong to the range and the scan runs forward, hence no Direction. With lo greater
// than hi no byte is in range, so the first byte of the window is the hit.
int32_t ModelOutOfRange(ByteView v, int64_t s, int64_t f, int32_t lo, int32_t hi) {
  return charset_model::OutOfRange(Bytes(v), s, f, lo, hi);
}
bool ModelRangesEqual(ByteView a, int64_t af, int64_t al, ByteView b, int64_t bf, int64_t bl) {
  return charset_model::RangesEqual(Bytes(a), af, al, Bytes(b), bf, bl);
}

// ---- guarded buffers ----

// Holds `bytes` at a chosen misalignment with 64 guard bytes on either side.
class Guarded {
 public:
  static constexpr size_t kGuard = 64;
  // The text starts 64 to 79 bytes into the storage, which varies its alignment while keeping a
  // full guard in front of it.
  Guarded(const std::string& bytes, size_t misalign, uint8_t guardByte)
      : size_(bytes.size()), offset_(kGuard + misalign % 16),
        storage_(new uint8_t[offset_ + size_ + kGuard]) {
    // Filling has to precede poisoning, since AddressSanitizer would report a memset over poisoned
    // bytes. The fill covers the text area too, and the memcpy then replaces that part.
    std::memset(storage_.get(), guardByte, offset_ + size_ + kGuard);
    if (size_) std::memcpy(storage_.get() + offset_, bytes.data(), size_);
    GUARD_POISON(storage_.get(), offset_);
    GUARD_POISON(storage_.get() + offset_ + size_, kGuard);
  }
  // The guards are poisoned and unpoisoned once per allocation, so an object must stay the sole
  // owner of its storage.
  Guarded(const Guarded&) = delete;
  // The destructor body runs before storage_ is released, so the allocator gets the block back
  // with its poisoning lifted.
  ~Guarded() { GUARD_UNPOISON(storage_.get(), offset_ + size_ + kGuard); }
  // The view borrows the storage, so the Guarded object has to outlive it.
  ByteView view() const { return {storage_.get() + offset_, static_cast<int32_t>(size_)}; }

 private:
  // Members are initialised in declaration order and the allocation size is computed from size_
  // and offset_, so storage_ must stay below both.
  size_t size_;
  size_t offset_;
  std::unique_ptr<uint8_t[]> storage_;
};

// Seeds are fixed, so a failing round comes back when the same build is rerun. Adding or removing
// a draw shifts the inputs of all later rounds of that test.
class Random {
 public:
  explicit Random(uint32_t seed) : gen_(seed) {}
  // Both ends are included: upTo(3) gives 0, 1, 2 or 3. Callers that pick an index therefore pass
  // size - 1, and n must not be negative.
  int32_t upTo(int32_t n) { return std::uniform_int_distribution<int32_t>(0, n)(gen_); }
  bool chance(int percent) { return upTo(99) < percent; }
  // Bytes over a small alphabet (so that hits and near-misses are common), now and then any byte.
  std::string text(int32_t length, int alphabet) {
    std::string s(static_cast<size_t>(length), '\0');
    // The alphabet size must be at least 1. With 1, upTo(0) yields 'a' each time, and just the
    // five percent of arbitrary bytes break the run.
    for (auto& c : s) c = static_cast<char>(chance(5) ? upTo(255) : 'a' + upTo(alphabet - 1));
    return s;
  }
  // A bound from the extremes that matter, or an ordinary value near the view.
  int64_t bound(int32_t length) {
    // Three draws in ten reach the default case, which gives -3 to length + 3; for length 4 that
    // is -3 to 7. The result is 64-bit because INT32_MIN - 1 has no 32-bit form.
    switch (upTo(9)) {
      case 0: return int64_t{INT32_MIN} - 1;  // what a 1-based adapter passes for INT32_MIN
      case 1: return INT32_MAX;
      case 2: return -1;
      case 3: return 0;
      case 4: return length;
      case 5: return length - 1;
      case 6: return int64_t{length} * 10;
      default: return upTo(length + 6) - 3;
    }
  }
  Direction direction() { return chance(50) ? kForward : kReverse; }
  size_t misalign() { return static_cast<size_t>(upTo(15)); }

 private:
  std::mt19937 gen_;
};

std::string Describe(ByteView v, int64_t s, int64_t f, Direction d) {
  return "view '" + Bytes(v) +
         "' start " + std::to_string(s) + " finish " + std::to_string(f) + " dir " +
         std::to_string(static_cast<int>(d));
}

constexpr int kRounds = 20000;

TEST(SearchKernels, SetKernelsMatchTheModel) {
  Random r(1234);
  for (int round = 0; round < kRounds; ++round) {
    const std::string text = r.text(r.upTo(r.chance(20) ? 300 : 40), 2 + r.upTo(8));
    // Sets of 0..20 members: small ones take the vector path, larger ones the table.
    const std::string members = r.text(r.upTo(r.chance(30) ? 20 : 4), 2 + r.upTo(12));
    // The text guard 'a' is a likely set member, so reading past the text tends to produce a false
    // hit. The set guard 'z' lies outside both letter ranges, so it seldom coincides with a real
    // member.
    Guarded g(text, r.misalign(), 'a'), gs(members, r.misalign(), 'z');
    const ByteView v = g.view(), set = gs.view();
    const int64_t s = r.bound(v.length), f = r.bound(v.length);
    const Direction d = r.direction();
    SCOPED_TRACE(Describe(v, s, f, d) + " set '" + members + "'");
    // Both start at 7, a value the model replaces even on a miss, so a kernel that leaves the
    // index untouched fails the second assertion.
    int32_t index = 7, modelIndex = 7;
    ASSERT_EQ(FindInSet(v, s, f, set, d, &index), ModelInSet(v, s, f, set, d, &modelIndex));
    ASSERT_EQ(index, modelIndex);
    ASSERT_EQ(FindNotInSet(v, s, f, set, d), ModelNotInSet(v, s, f, set, d));
  }
}

TEST(SearchKernels, FindSegmentMatchesTheModel) {
  Random r(99);
  for (int round = 0; round < kRounds; ++round) {
    const int alphabet = 1 + r.upTo(4);
    const std::string text = r.text(r.upTo(r.chance(30) ? 400 : 40), alphabet);
    // Patterns: often a (slightly changed) piece of the text, so that long segments match too.
    std::string pattern;
    // The piece is 1 to 81 bytes long, cut short by substr at the end of the text. An empty text
    // has no offset to draw, hence the first condition.
    if (!text.empty() && r.chance(60)) {
      const int32_t at = r.upTo(static_cast<int32_t>(text.size()) - 1);
      pattern = text.substr(static_cast<size_t>(at), static_cast<size_t>(1 + r.upTo(80)));
      // Flipping the lowest bit gives a near miss: 'b' becomes 'c', and 'a' becomes the character
      // just before it.
      if (r.chance(30)) pattern[static_cast<size_t>(r.upTo(static_cast<int32_t>(pattern.size()) - 1))] ^= 1;
    } else {
      pattern = r.text(r.upTo(r.chance(20) ? 70 : 6), alphabet);
    }
    Guarded g(text, r.misalign(), 'a'), gp(pattern, r.misalign(), 'a');
    const ByteView v = g.view(), pat = gp.view();
    const int64_t s = r.bound(v.length), f = r.bound(v.length);
    const int64_t ps = r.chance(70) ? 0 : r.bound(pat.length);
    // The extra 1 makes a pf of pattern length + 1 more frequent, which must be rejected, whereas
    // the pattern length itself is accepted.
    const int64_t pf = r.chance(60) ? -1 : r.bound(pat.length) + (r.chance(10) ? 1 : 0);
    const Direction d = r.direction();
    SCOPED_TRACE(Describe(v, s, f, d) + " pattern '" + pattern + "' " + std::to_string(ps) + ".." +
                 std::to_string(pf));
    ASSERT_EQ(FindSegment(v, s, f, pat, ps, pf, d), ModelSegment(v, s, f, pat, ps, pf, d));
  }
}

// Long periodic needles in periodic text: the inputs that defeat naive shift rules.
TEST(SearchKernels, FindSegmentOnPeriodicText) {
  Random r(7);
  for (int round = 0; round < 4000; ++round) {
    // The unit has at least one byte; an empty one would keep the two loops below from ending.
    // Those loops cannot stop before 100 text bytes and 33 pattern bytes.
    const std::string unit = r.text(1 + r.upTo(5), 2);
    std::string text, pattern;
    while (text.size() < static_cast<size_t>(100 + r.upTo(300))) text += unit;
    while (pattern.size() < static_cast<size_t>(33 + r.upTo(60))) pattern += unit;
    // XOR with 3 turns 'a' into 'b' and 'b' into 'a', so the changed byte breaks the period yet
    // usually stays within the two-letter alphabet.
    if (r.chance(50)) pattern[static_cast<size_t>(r.upTo(static_cast<int32_t>(pattern.size()) - 1))] ^= 3;
    if (r.chance(50)) text[static_cast<size_t>(r.upTo(static_cast<int32_t>(text.size()) - 1))] ^= 3;
    Guarded g(text, r.misalign(), 'a'), gp(pattern, r.misalign(), 'a');
    const ByteView v = g.view(), pat = gp.view();
    const int64_t s = r.bound(v.length), f = r.bound(v.length);
    const Direction d = r.direction();
    SCOPED_TRACE(Describe(v, s, f, d) + " pattern '" + pattern + "'");
    ASSERT_EQ(FindSegment(v, s, f, pat, 0, -1, d), ModelSegment(v, s, f, pat, 0, -1, d));
  }
}

TEST(SearchKernels, ByteRangeAndEqualityKernelsMatchTheModel) {
  Random r(4321);
  // The draws below use upTo(9) for these ten values and upTo(11) for the twelve in kRange; a
  // change in either list needs the matching bound.
  const int32_t kValues[] = {0, 97, 98, 255, 256, 321, -1, -159, INT32_MIN, INT32_MAX};
  const int32_t kRange[] = {INT32_MIN, -1, 0, 1, 48, 57, 97, 98, 254, 255, 256, INT32_MAX};
  for (int round = 0; round < kRounds; ++round) {
    const std::string text = r.text(r.upTo(r.chance(20) ? 300 : 40), 2 + r.upTo(3));
    Guarded g(text, r.misalign(), 'a');
    const ByteView v = g.view();
    const int64_t s = r.bound(v.length), f = r.bound(v.length);
    const Direction d = r.direction();
    SCOPED_TRACE(Describe(v, s, f, d));
    const int32_t value = r.chance(50) ? kValues[r.upTo(9)] : 'a' + r.upTo(3);
    ASSERT_EQ(FindByte(v, s, f, value, d), ModelByte(v, s, f, value, d)) << "value " << value;
    // lo and hi are drawn independently, so inverted ranges occur as well.
    const int32_t lo = r.chance(50) ? kRange[r.upTo(11)] : 'a' + r.upTo(3) - 1;
    const int32_t hi = r.chance(50) ? kRange[r.upTo(11)] : 'a' + r.upTo(3) - 1;
    ASSERT_EQ(FindOutOfRange(v, s, f, lo, hi), ModelOutOfRange(v, s, f, lo, hi))
        << "range " << lo << ".." << hi;

    // Ranges of the same view (shared addresses included) and of a second view.
    const std::string other = r.chance(50) ? text : r.text(r.upTo(40), 2);
    Guarded go(other, r.misalign(), 'a');
    // Besides the same view, b can be an equal copy at another address, so equality by content and
    // by address are both exercised.
    const ByteView b = r.chance(30) ? v : go.view();
    const int64_t af = r.bound(v.length), al = r.bound(v.length);
    const int64_t bf = r.chance(50) ? af : r.bound(b.length);
    // Half the time the second range gets the length of the first, because independent bounds
    // would mostly differ in length and never reach the byte comparison.
    const int64_t bl = r.chance(50) ? bf + (al - af) : r.bound(b.length);
    ASSERT_EQ(RangesEqual(v, af, al, b, bf, bl), ModelRangesEqual(v, af, al, b, bf, bl))
        << af << ".." << al << " vs " << bf << ".." << bl;
  }
}

// The rules' own examples, through 0-based offsets.
TEST(SearchKernels, WorkedExamples) {
  auto view = [](const char* s) {
    return ByteView{reinterpret_cast<const uint8_t*>(s), static_cast<int32_t>(std::strlen(s))};
  };
  const ByteView abcabc = view("abcabc"), bc = view("bc");
  // Six bytes and a two-byte pattern leave start offsets 0 to 4; "bc" sits at 1 and 4, so the
  // direction decides which is reported.
  EXPECT_EQ(FindSegment(abcabc, 0, -1, bc, 0, -1, kForward), 1);
  EXPECT_EQ(FindSegment(abcabc, 0, -1, bc, 0, -1, kReverse), 4);
  EXPECT_EQ(FindSegment(abcabc, 2, 4, bc, 0, -1, kForward), 4);  // match runs past Finish
  EXPECT_EQ(FindSegment(abcabc, 2, 0, bc, 0, -1, kForward), -1);
  EXPECT_EQ(FindSegment(abcabc, 0, -1, bc, 0, 2, kForward), 1);   // PatFinish = M
  EXPECT_EQ(FindSegment(abcabc, 0, -1, bc, 0, 3, kForward), -1);  // PatFinish = M + 1
  EXPECT_EQ(FindSegment(abcabc, 0, -1, bc, 1, 0, kForward), -1);  // PatStart past PatFinish
  EXPECT_EQ(FindSegment(abcabc, 0, -1, view(""), 0, -1, kForward), -1);
  EXPECT_EQ(FindSegment(view("ab"), 0, -1, view("abc"), 0, -1, kForward), -1);

  EXPECT_EQ(FindNotInSet(view("   x"), 0, -1, view(" "), kForward), 3);
  // An empty set finds nothing, although no byte of the text belongs to it.
  EXPECT_EQ(FindNotInSet(view("   x"), 0, -1, view(""), kForward), -1);
  int32_t index = 0;
  EXPECT_EQ(FindInSet(view("hello"), 0, -1, view("xol"), kForward, &index), 2);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(FindInSet(view("hello"), 0, -1, view("lol"), kForward, &index), 2);
  EXPECT_EQ(index, 0);
  index = 5;
  EXPECT_EQ(FindInSet(view(""), 0, -1, view("a"), kForward, &index), -1);
  EXPECT_EQ(index, -1);

  // Built by hand because the view lambda uses strlen, which would stop at the embedded zero byte.
  const ByteView aA0 = {reinterpret_cast<const uint8_t*>("xA\0y"), 4};
  EXPECT_EQ(FindByte(aA0, 0, -1, 321, kForward), 1);
  EXPECT_EQ(FindByte(aA0, 0, -1, 256, kForward), 2);
  // Start -5 is raised to 0 and Finish 60 falls back to the last byte, so the reverse scan covers
  // all six and meets the 'a' at 3 first.
  EXPECT_EQ(FindByte(abcabc, -5, 60, 'a', kReverse), 3);
  EXPECT_EQ(FindByte(abcabc, 6, -1, 'c', kForward), -1);

  EXPECT_EQ(FindOutOfRange(view("123a"), 0, -1, 48, 57), 3);
  EXPECT_EQ(FindOutOfRange(view("1234"), 0, -1, 48, 57), -1);
  EXPECT_EQ(FindOutOfRange(view("1234"), 2, -1, 57, 48), 2);

  EXPECT_FALSE(RangesEqual(abcabc, 0, 0, view(""), 0, -1));
  EXPECT_FALSE(RangesEqual(abcabc, 0, 1, abcabc, 3, 5));   // prefix, different lengths
  EXPECT_TRUE(RangesEqual(abcabc, 1, 2, abcabc, 4, 5));
  EXPECT_TRUE(RangesEqual(abcabc, 1, 2, abcabc, 1, 2));    // same address
}

// Windows at the limits of 32-bit positions, as 1-based adapters pass them.
TEST(SearchKernels, ExtremeBoundsDoNotWrap) {
  const uint8_t text[] = {'x', 'y', 'x'};
  const ByteView v{text, 3};
  // A Finish below zero means the end of the view, so the reverse scan begins at the last 'x'.
  EXPECT_EQ(FindByte(v, ToOffset(INT32_MIN), ToOffset(INT32_MIN), 'x', kReverse), 2);
  EXPECT_EQ(FindByte(v, ToOffset(INT32_MAX), ToOffset(0), 'x', kForward), -1);
  // A pattern as long as the text leaves offset 0 as the sole candidate.
  EXPECT_EQ(FindSegment(v, ToOffset(INT32_MIN), ToOffset(INT32_MAX), v, 0, -1, kForward), 0);
  // PatStart alone would be raised to 0; the call fails because PatFinish exceeds the pattern
  // length.
  EXPECT_EQ(FindSegment(v, 0, -1, v, int64_t{INT32_MIN} - 1, INT32_MAX, kForward), -1);
  // The last offset, 2147483648, would turn negative in 32 bits and could then pass the check
  // against the view's length.
  EXPECT_FALSE(RangesEqual(v, 0, int64_t{INT32_MAX} + 1, v, 0, int64_t{INT32_MAX} + 1));
  EXPECT_EQ(ToPosition(FindByte(v, 0, -1, 'z', kForward)), 0);
}

}  // namespace
}  // namespace xolm::charset
