// FastReplaceAllB reads the Container, sFrom and sTo in place through MemoryBlock views. It
// counts the occurrences first, so that the result's exact length is known, and then writes the
// result straight into a new host string of that length: every result byte is written once, no
// buffer is ever grown or copied, and the work is linear in the sizes of Container and result.
#include "charset/replace_all.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "charset/host_views.h"
#include "charset/search_kernels.h"
#include "charset/string_functions.h"
#include "host/references.h"
#include "host/services.h"

namespace xolm::charset {
namespace {

// A new host string of `length` bytes for the result to be written into; nil when the host
// gives none or the length is more than a host string can hold.
StringRef NewResult(int64_t length) {
  if (length < 0 || length > INT32_MAX) return nullptr;
  return host::XOLMBuildString(nullptr, static_cast<int32_t>(length));
}

void Put(uint8_t*& out, const uint8_t* bytes, int32_t count) {
  if (count <= 0) return;
  std::memcpy(out, bytes, static_cast<size_t>(count));
  out += count;
}

// ---- patterns of two or more bytes ----

// Offsets of occurrences kept from the counting pass for the writing pass (at most 1 MiB of
// them); occurrences past the last kept one are searched for again while writing.
constexpr int32_t kMostKeptOffsets = 1 << 18;

// The occurrences of a pattern, left to right without overlap: all counted, the first ones kept.
// Should memory for more offsets run out, fewer are kept, which costs time only.
class Occurrences {
 public:
  Occurrences() = default;
  Occurrences(const Occurrences&) = delete;
  Occurrences& operator=(const Occurrences&) = delete;
  ~Occurrences() { std::free(kept_); }

  void Collect(ByteView text, ByteView pattern, int32_t first) {
    for (int32_t found = first; found >= 0;
         found = FindSegment(text, int64_t{found} + pattern.length, -1, pattern, 0, -1, kForward)) {
      if (keptCount_ < capacity_ || MakeRoom()) kept_[keptCount_++] = found;
      ++count_;
    }
  }

  int64_t count() const { return count_; }
  int32_t keptCount() const { return keptCount_; }
  const int32_t* kept() const { return kept_; }

 private:
  bool MakeRoom() {
    if (capacity_ >= kMostKeptOffsets) return false;
    const int32_t grown = capacity_ == 0 ? 1024 : 2 * capacity_;
    void* room = std::realloc(kept_, sizeof(int32_t) * static_cast<size_t>(grown));
    if (room == nullptr) {
      capacity_ = kMostKeptOffsets;  // keep no more; later occurrences are found again
      return false;
    }
    kept_ = static_cast<int32_t*>(room);
    capacity_ = grown;
    return true;
  }

  int32_t* kept_ = nullptr;
  int32_t capacity_ = 0;
  int32_t keptCount_ = 0;
  int64_t count_ = 0;
};

// Writes the replaced text into `out`, which holds exactly the result's length.
void WriteReplaced(ByteView text, ByteView pattern, ByteView replacement,
                   const Occurrences& occurrences, uint8_t* out) {
  int32_t done = 0;  // text before this offset has been written
  auto replaceAt = [&](int32_t found) {
    Put(out, text.data + done, found - done);
    Put(out, replacement.data, replacement.length);
    done = found + pattern.length;
  };
  for (int32_t i = 0; i < occurrences.keptCount(); ++i) replaceAt(occurrences.kept()[i]);
  if (occurrences.keptCount() < occurrences.count()) {
    for (int32_t found = FindSegment(text, done, -1, pattern, 0, -1, kForward); found >= 0;
         found = FindSegment(text, done, -1, pattern, 0, -1, kForward))
      replaceAt(found);
  }
  Put(out, text.data + done, text.length - done);
}

StringRef ReplaceSegments(ByteView text, ByteView pattern, ByteView replacement, int32_t first) {
  Occurrences occurrences;
  occurrences.Collect(text, pattern, first);
  const StringRef result = NewResult(
      text.length + occurrences.count() * (int64_t{replacement.length} - pattern.length));
  if (result) WriteReplaced(text, pattern, replacement, occurrences, MutableTextOf(result));
  return result;
}

// ---- one-byte patterns: every equal byte is an occurrence, so no search is needed ----

int64_t CountByte(const uint8_t* p, int32_t n, uint8_t value) {
  int64_t count = 0;
  int32_t k = 0;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(value));
  const __m128i zero = _mm_setzero_si128();
  while (n - k >= 16) {
    // Per-lane hit counts, summed before any lane can pass 255.
    __m128i lanes = zero;
    for (int32_t blocks = std::min((n - k) / 16, 255); blocks > 0; --blocks, k += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, wanted));
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    count += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
  }
#endif
  for (; k < n; ++k) count += p[k] == value;
  return count;
}

// Writes p..end with every byte equal to `value` replaced by `replacement` into out..outEnd,
// which holds exactly the result's length.
void ExpandByte(const uint8_t* p, const uint8_t* end, uint8_t value, ByteView replacement,
                uint8_t* out, uint8_t* outEnd) {
#if defined(__SSE2__)
  // Blocks of 16 input bytes. Short pieces are written with one 16-byte store where the output
  // has room for it; the bytes it writes past the piece are overwritten by the pieces after it.
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(value));
  uint8_t padded[16] = {};
  if (replacement.length >= 1 && replacement.length <= 16)
    std::memcpy(padded, replacement.data, static_cast<size_t>(replacement.length));
  const __m128i shortReplacement = _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded));
  auto putKept = [&](const uint8_t* from, int32_t count) {  // count <= 16, from + 16 <= end
    if (outEnd - out >= 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
      out += count;
    } else {
      Put(out, from, count);
    }
  };
  auto putReplacement = [&] {
    if (replacement.length <= 16 && outEnd - out >= 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), shortReplacement);
      out += replacement.length;
    } else {
      Put(out, replacement.data, replacement.length);
    }
  };
  while (end - p >= 32) {  // a piece may start anywhere in the block and read 16 bytes
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    uint32_t hits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
    int32_t at = 0;
    for (; hits != 0; hits &= hits - 1) {
      const int32_t hit = __builtin_ctz(hits);
      putKept(p + at, hit - at);
      putReplacement();
      at = hit + 1;
    }
    putKept(p + at, 16 - at);
    p += 16;
  }
#else
  (void)outEnd;
#endif
  for (; p < end; ++p) {
    if (*p == value) {
      Put(out, replacement.data, replacement.length);
    } else {
      *out++ = *p;
    }
  }
}

StringRef ReplaceByte(ByteView text, uint8_t value, ByteView replacement, int32_t first) {
  const int64_t count = CountByte(text.data + first, text.length - first, value);
  const StringRef result = NewResult(text.length + count * (int64_t{replacement.length} - 1));
  if (result == nullptr) return nullptr;
  uint8_t* out = MutableTextOf(result);
  Put(out, text.data, first);  // the bytes before the first occurrence stay as they are
  ExpandByte(text.data + first, text.data + text.length, value, replacement, out,
             MutableTextOf(result) + LengthOf(result));
  return result;
}

}  // namespace

StringRef FastReplaceAllB(StringRef container, StringRef from, StringRef to) noexcept {
  if (LengthOf(container) <= 0) return nullptr;            // nothing to replace in
  if (LengthOf(from) <= 0) return ReturnKept(container);   // nothing to look for
  const ByteView fromText = ViewOfString(from);
  const ByteView toText = ViewOfString(to);
  if (RangesEqual(toText, 0, int64_t{toText.length} - 1, fromText, 0, int64_t{fromText.length} - 1))
    return ReturnKept(container);                          // same bytes: nothing would change

  const OwnedObject fromView(NewBlockViewOfString(from));
  const OwnedObject containerView(NewBlockViewOfString(container));
  if (!fromView || !containerView) return nullptr;
  const ByteView pattern = ViewOfBlock(fromView.get());
  const ByteView text = ViewOfBlock(containerView.get());

  const bool oneByte = pattern.length == 1;
  const int32_t first = oneByte ? FindByte(text, 0, -1, pattern.data[0], kForward)
                                : FindSegment(text, 0, -1, pattern, 0, -1, kForward);
  if (first < 0) return ReturnKept(container);             // no occurrence

  // A nil sTo deletes the occurrences; any other sTo is read through a view too.
  const OwnedObject toView(to ? NewBlockViewOfString(to) : nullptr);
  if (to && !toView) return nullptr;
  const ByteView replacement = to ? ViewOfBlock(toView.get()) : ByteView{};

  return oneByte ? ReplaceByte(text, pattern.data[0], replacement, first)
                 : ReplaceSegments(text, pattern, replacement, first);
}

}  // namespace xolm::charset
