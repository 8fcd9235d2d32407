// FastReplaceAllB reads the Container, sFrom and sTo in place through MemoryBlock views and
// builds the result in a private working buffer that grows geometrically, so the work is linear
// in the size of the result; the host string is made once, at the end.
#include "charset/replace_all.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "charset/host_views.h"
#include "charset/search_kernels.h"
#include "charset/string_functions.h"
#include "host/references.h"
#include "host/services.h"

namespace xolm::charset {
namespace {

// The longest text a host string can hold.
constexpr int64_t kMaxResultLength = INT32_MAX;

// Plain memory for the result under construction. Capacity at least doubles on each growth, so
// every byte is moved a bounded number of times whatever the sizes involved.
class WorkingBuffer {
 public:
  WorkingBuffer() = default;
  WorkingBuffer(const WorkingBuffer&) = delete;
  WorkingBuffer& operator=(const WorkingBuffer&) = delete;
  ~WorkingBuffer() { std::free(data_); }

  // Room for `more` bytes after the content; false when the result would outgrow a host string
  // or memory runs out (the content is then unchanged).
  bool Reserve(int64_t more) {
    const int64_t needed = length_ + more;
    if (needed <= capacity_) return true;
    if (needed > kMaxResultLength) return false;
    const int64_t grown = std::min(std::max(needed, 2 * capacity_), kMaxResultLength);
    void* data = std::realloc(data_, static_cast<size_t>(grown));
    if (data == nullptr) return false;
    data_ = static_cast<uint8_t*>(data);
    capacity_ = grown;
    return true;
  }

  // Appends bytes for which Reserve has made room.
  void Put(const uint8_t* bytes, int32_t count) {
    if (count <= 0) return;
    std::memcpy(data_ + length_, bytes, static_cast<size_t>(count));
    length_ += count;
  }

  const uint8_t* data() const { return data_; }
  int32_t length() const { return static_cast<int32_t>(length_); }

 private:
  uint8_t* data_ = nullptr;
  int64_t length_ = 0;
  int64_t capacity_ = 0;
};

// Offset of the next occurrence of `pattern` at or after `start`, or -1. A one-byte pattern needs
// only a byte scan, which finds the same offset as the segment search.
int32_t NextOccurrence(ByteView text, int32_t start, ByteView pattern) {
  if (pattern.length == 1) return FindByte(text, start, -1, pattern.data[0], kForward);
  return FindSegment(text, start, -1, pattern, 0, -1, kForward);
}

// Appends the replaced text to `out`: the gap before each occurrence, then the replacement; the
// search resumes behind the occurrence. `first` is the first occurrence's offset.
bool AppendReplaced(ByteView text, ByteView pattern, ByteView replacement, int32_t first,
                    WorkingBuffer& out) {
  int32_t kept = 0;  // text before this offset has been handled
  for (int32_t found = first; found >= 0; found = NextOccurrence(text, kept, pattern)) {
    const int32_t gap = found - kept;
    if (!out.Reserve(int64_t{gap} + replacement.length)) return false;
    out.Put(text.data + kept, gap);
    out.Put(replacement.data, replacement.length);
    kept = found + pattern.length;
  }
  const int32_t tail = text.length - kept;
  if (!out.Reserve(tail)) return false;
  out.Put(text.data + kept, tail);
  return true;
}

// Room to reserve before the first append: the whole result when it cannot be longer than the
// Container, else the Container plus two replacements (more is added as the result grows).
int64_t InitialCapacity(int32_t textLength, int32_t patternLength, int32_t replacementLength) {
  if (replacementLength <= patternLength) return textLength;
  return int64_t{textLength} + 2 * int64_t{replacementLength};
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

  const int32_t first = NextOccurrence(text, 0, pattern);
  if (first < 0) return ReturnKept(container);             // no occurrence

  // A nil sTo deletes the occurrences; any other sTo is read through a view too.
  const OwnedObject toView(to ? NewBlockViewOfString(to) : nullptr);
  if (to && !toView) return nullptr;
  const ByteView replacement = to ? ViewOfBlock(toView.get()) : ByteView{};

  WorkingBuffer out;
  if (!out.Reserve(InitialCapacity(text.length, pattern.length, replacement.length)) ||
      !AppendReplaced(text, pattern, replacement, first, out))
    return nullptr;
  return host::XOLMBuildString(out.data(), out.length());
}

}  // namespace xolm::charset
