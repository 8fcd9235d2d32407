#include "qtlayer/core/atom_containers.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "qtlayer/core/errors.h"
#include "qtlayer/core/handles.h"

namespace qtl {
namespace {

constexpr OSType kRootType = QTL_FOUR_CC('s', 'e', 'a', 'n');

uint32_t Get32(const uint8_t* p) noexcept {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
uint16_t Get16(const uint8_t* p) noexcept { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
void Put32(uint8_t* p, uint32_t v) noexcept {
  p[0] = static_cast<uint8_t>(v >> 24), p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8), p[3] = static_cast<uint8_t>(v);
}
void Put16(uint8_t* p, uint16_t v) noexcept {
  p[0] = static_cast<uint8_t>(v >> 8), p[1] = static_cast<uint8_t>(v);
}

struct AtomHeader {
  size_t size;
  OSType type;
  QTAtomID id;
  uint16_t children;
};

AtomHeader HeaderAt(const uint8_t* bytes, size_t offset) noexcept {
  const uint8_t* p = bytes + offset;
  return {Get32(p), Get32(p + 4), static_cast<QTAtomID>(Get32(p + 8)), Get16(p + 14)};
}

void WriteHeader(uint8_t* p, uint32_t size, OSType type, QTAtomID id, uint16_t children) noexcept {
  std::memset(p, 0, kAtomHeaderSize);
  Put32(p, size);
  Put32(p + 4, type);
  Put32(p + 8, static_cast<uint32_t>(id));
  Put16(p + 14, children);
}

// The atom at `offset` and its descendants lie within [offset, end), and the children of each
// atom fill it exactly. Each child is at least a header long, so a count larger than the bytes
// can hold fails at the first child that does not fit: the walk is linear in the size.
bool AtomFits(const uint8_t* bytes, size_t offset, size_t end, int depth) noexcept {
  if (end - offset < kAtomHeaderSize) return false;
  const AtomHeader atom = HeaderAt(bytes, offset);
  if (atom.size < kAtomHeaderSize || atom.size > end - offset) return false;
  if (atom.children == 0) return true;
  if (depth >= kMaxAtomDepth) return false;
  const size_t atomEnd = offset + atom.size;
  size_t child = offset + kAtomHeaderSize;
  for (uint16_t i = 0; i < atom.children; ++i) {
    if (child >= atomEnd || !AtomFits(bytes, child, atomEnd, depth + 1)) return false;
    child += HeaderAt(bytes, child).size;
  }
  return child == atomEnd;
}

bool ContainerFits(const uint8_t* bytes, size_t size) noexcept {
  if (bytes == nullptr || size < kAtomContainerHeaderSize + kAtomHeaderSize) return false;
  if (HeaderAt(bytes, kAtomContainerHeaderSize).type != kRootType) return false;
  return AtomFits(bytes, kAtomContainerHeaderSize, size, 0);
}

// The offsets from the root down to `atom`, which must be the start of an atom of the container.
bool PathTo(const uint8_t* bytes, QTAtom atom, std::vector<size_t>* path) {
  size_t current = kAtomContainerHeaderSize;
  path->assign(1, current);
  if (atom == kParentAtomIsContainer || atom == kRootAtom) return true;
  if (atom < kRootAtom) return false;
  const auto target = static_cast<size_t>(atom);
  for (;;) {
    const AtomHeader parent = HeaderAt(bytes, current);
    if (parent.children == 0 || target >= current + parent.size) return false;
    size_t child = current + kAtomHeaderSize;
    for (uint16_t i = 0; i < parent.children; ++i) {
      const size_t childEnd = child + HeaderAt(bytes, child).size;
      if (target < childEnd) break;
      child = childEnd;
    }
    if (child > target) return false;  // inside a header
    path->push_back(child);
    if (child == target) return true;
    current = child;
  }
}

// The container's bytes after the whole-structure check; null (with the error) otherwise.
uint8_t* CheckedBytes(QTAtomContainer container, size_t* size, OSErr* err) noexcept {
  if (!IsLiveHandle(container)) {
    *err = nilHandleErr;
    return nullptr;
  }
  auto* bytes = reinterpret_cast<uint8_t*>(*container);
  *size = static_cast<size_t>(GetHandleSize(container));
  if (!ContainerFits(bytes, *size)) {
    *err = invalidAtomContainerErr;
    return nullptr;
  }
  *err = noErr;
  return bytes;
}

// The container's bytes and size after the whole-structure check, and the offsets from its root
// down to `atom` (0: the root); the error when either fails. May throw std::bad_alloc.
OSErr FindAtom(QTAtomContainer container, QTAtom atom, const uint8_t** bytes, size_t* size,
               std::vector<size_t>* path) {
  OSErr err = noErr;
  *bytes = CheckedBytes(container, size, &err);
  if (*bytes == nullptr) return err;
  if (!PathTo(*bytes, atom, path)) return invalidAtomErr;
  return noErr;
}

// The container's bytes and the offset of `atom` (0: the root) in it, after the whole-structure
// check; null, with the error recorded, when either fails.
const uint8_t* AtomIn(QTAtomContainer container, QTAtom atom, size_t* offset) noexcept {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  std::vector<size_t> path;
  OSErr err = noErr;
  // Out of memory while walking reads as an atom not found, as the lookups report nothing else.
  if (!Guarded(false, [&] {
        err = FindAtom(container, atom, &bytes, &size, &path);
        return true;
      }))
    err = invalidAtomErr;
  if (err != noErr) {
    Fail(err);
    return nullptr;
  }
  *offset = path.back();
  return bytes;
}

// Where a new child of type `type` goes and which id it gets, among the children of `parent`.
struct Placement {
  size_t offset = 0;
  QTAtomID id = 0;
  OSErr err = noErr;
};

Placement PlaceChild(const uint8_t* bytes, size_t parent, QTAtomType type, QTAtomID id,
                     int16_t index) noexcept {
  const AtomHeader header = HeaderAt(bytes, parent);
  Placement place;
  place.offset = parent + header.size;  // after the last child
  int ofType = 0;
  QTAtomID largest = 0;
  bool taken = false;
  size_t child = parent + kAtomHeaderSize;
  for (uint16_t i = 0; i < header.children; ++i) {
    const AtomHeader h = HeaderAt(bytes, child);
    if (h.type == type) {
      if (++ofType == index) place.offset = child;
      if (h.id > largest) largest = h.id;
      if (h.id == id) taken = true;
    }
    child += h.size;
  }
  if (header.children == std::numeric_limits<uint16_t>::max() || index < 0 || index > ofType + 1)
    place.err = paramErr;
  else if (taken)
    place.err = duplicateAtomTypeAndIDErr;
  else if (id == 0 && largest == std::numeric_limits<QTAtomID>::max())
    place.err = paramErr;
  place.id = id != 0 ? id : largest + 1;
  return place;
}

}  // namespace

AtomContainerView::AtomContainerView(const uint8_t* bytes, size_t size) noexcept
    : bytes_(bytes), size_(size), valid_(ContainerFits(bytes, size)) {}

QTAtom AtomContainerView::FindChild(QTAtom parent, QTAtomType type, QTAtomID id) const noexcept {
  if (!valid_) return 0;
  const size_t from = parent == kParentAtomIsContainer ? kAtomContainerHeaderSize : static_cast<size_t>(parent);
  if (from < kAtomContainerHeaderSize || from > size_ - kAtomHeaderSize) return 0;
  const AtomHeader header = HeaderAt(bytes_, from);
  size_t child = from + kAtomHeaderSize;
  for (uint16_t i = 0; i < header.children; ++i) {
    const AtomHeader h = HeaderAt(bytes_, child);
    if (h.type == type && h.id == id) return static_cast<QTAtom>(child);
    child += h.size;
  }
  return 0;
}

QTAtom AtomContainerView::FindChildByIndex(QTAtom parent, QTAtomType type, int index) const noexcept {
  if (!valid_ || index < 1) return 0;
  const size_t from = parent == kParentAtomIsContainer ? kAtomContainerHeaderSize : static_cast<size_t>(parent);
  if (from < kAtomContainerHeaderSize || from > size_ - kAtomHeaderSize) return 0;
  const AtomHeader header = HeaderAt(bytes_, from);
  size_t child = from + kAtomHeaderSize;
  for (uint16_t i = 0; i < header.children; ++i) {
    const AtomHeader h = HeaderAt(bytes_, child);
    if (h.type == type && --index == 0) return static_cast<QTAtom>(child);
    child += h.size;
  }
  return 0;
}

bool AtomContainerView::LeafData(QTAtom atom, const uint8_t** data, size_t* size) const noexcept {
  if (!valid_ || atom < kRootAtom || static_cast<size_t>(atom) > size_ - kAtomHeaderSize) return false;
  const AtomHeader header = HeaderAt(bytes_, static_cast<size_t>(atom));
  if (header.children != 0) return false;
  *data = bytes_ + atom + kAtomHeaderSize;
  *size = header.size - kAtomHeaderSize;
  return true;
}

bool AtomContainerView::LeafValue32(QTAtom atom, uint32_t* value) const noexcept {
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!LeafData(atom, &data, &size) || size < 4) return false;
  *value = Get32(data);
  return true;
}

OSErr QTNewAtomContainer(QTAtomContainer* atomData) noexcept {
  if (atomData == nullptr) return Fail(paramErr);
  *atomData = nullptr;
  Handle h = NewHandleClear(static_cast<Size>(kAtomContainerHeaderSize + kAtomHeaderSize));
  if (h == nullptr) return Fail(memFullErr);
  WriteHeader(reinterpret_cast<uint8_t*>(*h) + kAtomContainerHeaderSize, kAtomHeaderSize, kRootType, 1, 0);
  *atomData = h;
  return Succeed();
}

OSErr QTDisposeAtomContainer(QTAtomContainer atomData) noexcept {
  if (!IsLiveHandle(atomData)) return Fail(nilHandleErr);
  DisposeHandle(atomData);
  return Succeed();
}

OSErr QTInsertChild(QTAtomContainer container, QTAtom parentAtom, QTAtomType atomType, QTAtomID id,
                    int16_t index, int32_t dataSize, const void* data, QTAtom* newAtom) noexcept {
  return Guarded(OSErr{memFullErr}, [&]() -> OSErr {
    if (newAtom != nullptr) *newAtom = 0;
    if (dataSize < 0 || (dataSize > 0 && data == nullptr) || atomType == 0) return Fail(paramErr);
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    std::vector<size_t> path;
    if (const OSErr err = FindAtom(container, parentAtom, &bytes, &size, &path); err != noErr) return Fail(err);
    const size_t parent = path.back();
    const AtomHeader parentHeader = HeaderAt(bytes, parent);
    if (parentHeader.children == 0 && parentHeader.size > kAtomHeaderSize) return Fail(invalidAtomErr);
    const Placement place = PlaceChild(bytes, parent, atomType, id, index);
    if (place.err != noErr) return Fail(place.err);
    const size_t grow = kAtomHeaderSize + static_cast<size_t>(dataSize);
    // The root is the largest atom: when it still fits in 32 bits and the handle, all fit.
    if (size + grow > static_cast<size_t>(kMaxHandleSize)) return Fail(memFullErr);
    // The data may lie inside the container itself, which can move when it grows.
    const std::vector<uint8_t> copy(static_cast<const uint8_t*>(data),
                                    static_cast<const uint8_t*>(data) + dataSize);
    SetHandleSize(container, static_cast<Size>(size + grow));
    if (MemError() != noErr) return Fail(memFullErr);
    auto* out = reinterpret_cast<uint8_t*>(*container);
    std::memmove(out + place.offset + grow, out + place.offset, size - place.offset);
    WriteHeader(out + place.offset, static_cast<uint32_t>(grow), atomType, place.id, 0);
    if (!copy.empty()) std::memcpy(out + place.offset + kAtomHeaderSize, copy.data(), copy.size());
    for (size_t ancestor : path) Put32(out + ancestor, static_cast<uint32_t>(HeaderAt(out, ancestor).size + grow));
    Put16(out + parent + 14, static_cast<uint16_t>(parentHeader.children + 1));
    if (newAtom != nullptr) *newAtom = static_cast<QTAtom>(place.offset);
    return Succeed();
  });
}

OSErr QTCopyAtom(QTAtomContainer container, QTAtom atom, QTAtomContainer* targetContainer) noexcept {
  return Guarded(OSErr{memFullErr}, [&]() -> OSErr {
    if (targetContainer == nullptr) return Fail(paramErr);
    *targetContainer = nullptr;
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    std::vector<size_t> path;
    if (const OSErr err = FindAtom(container, atom, &bytes, &size, &path); err != noErr) return Fail(err);
    const size_t from = path.back();
    const size_t atomSize = HeaderAt(bytes, from).size;
    // The root is copied whole; any other atom becomes the only child of a new root.
    const bool whole = path.size() == 1;
    const size_t total = kAtomContainerHeaderSize + (whole ? 0 : kAtomHeaderSize) + atomSize;
    Handle copy = NewHandleClear(static_cast<Size>(total));
    if (copy == nullptr) return Fail(memFullErr);
    auto* out = reinterpret_cast<uint8_t*>(*copy);
    bytes = reinterpret_cast<const uint8_t*>(*container);
    if (whole) {
      std::memcpy(out, bytes, total);
    } else {
      WriteHeader(out + kAtomContainerHeaderSize, static_cast<uint32_t>(kAtomHeaderSize + atomSize),
                  kRootType, 1, 1);
      std::memcpy(out + kAtomContainerHeaderSize + kAtomHeaderSize, bytes + from, atomSize);
    }
    *targetContainer = copy;
    return Succeed();
  });
}

int16_t QTCountChildrenOfType(QTAtomContainer container, QTAtom parentAtom, QTAtomType childType) noexcept {
  size_t parent = 0;
  const uint8_t* bytes = AtomIn(container, parentAtom, &parent);
  if (bytes == nullptr) return 0;
  int count = 0;
  size_t child = parent + kAtomHeaderSize;
  for (uint16_t i = 0; i < HeaderAt(bytes, parent).children; ++i) {
    const AtomHeader h = HeaderAt(bytes, child);
    if (childType == 0 || h.type == childType) ++count;
    child += h.size;
  }
  Succeed();
  return static_cast<int16_t>(std::min<int>(count, std::numeric_limits<int16_t>::max()));
}

QTAtom QTFindChildByID(QTAtomContainer container, QTAtom parentAtom, QTAtomType atomType, QTAtomID id,
                       int16_t* index) noexcept {
  if (index != nullptr) *index = 0;
  size_t parent = 0;
  const uint8_t* bytes = AtomIn(container, parentAtom, &parent);
  if (bytes == nullptr) return 0;
  int16_t ofType = 0;
  size_t child = parent + kAtomHeaderSize;
  for (uint16_t i = 0; i < HeaderAt(bytes, parent).children; ++i) {
    const AtomHeader h = HeaderAt(bytes, child);
    if (h.type == atomType) {
      ++ofType;
      if (h.id == id) {
        if (index != nullptr) *index = ofType;
        Succeed();
        return static_cast<QTAtom>(child);
      }
    }
    child += h.size;
  }
  Succeed();
  return 0;
}

QTAtom QTFindChildByIndex(QTAtomContainer container, QTAtom parentAtom, QTAtomType atomType, int16_t index,
                          QTAtomID* id) noexcept {
  if (id != nullptr) *id = 0;
  size_t parent = 0;
  const uint8_t* bytes = AtomIn(container, parentAtom, &parent);
  if (bytes == nullptr) return 0;
  const size_t size = static_cast<size_t>(GetHandleSize(container));
  const QTAtom found = AtomContainerView(bytes, size).FindChildByIndex(static_cast<QTAtom>(parent), atomType, index);
  if (found != 0 && id != nullptr) *id = HeaderAt(bytes, static_cast<size_t>(found)).id;
  Succeed();
  return found;
}

OSErr QTGetAtomDataPtr(QTAtomContainer container, QTAtom atom, int32_t* dataSize, Ptr* atomData) noexcept {
  if (dataSize != nullptr) *dataSize = 0;
  if (atomData != nullptr) *atomData = nullptr;
  size_t at = 0;
  const uint8_t* bytes = AtomIn(container, atom, &at);
  if (bytes == nullptr) return GetMoviesError();
  const AtomHeader header = HeaderAt(bytes, at);
  if (at == static_cast<size_t>(kRootAtom) || header.children != 0) return Fail(invalidAtomErr);
  if (dataSize != nullptr) *dataSize = static_cast<int32_t>(header.size - kAtomHeaderSize);
  if (atomData != nullptr) *atomData = reinterpret_cast<Ptr>(*container) + at + kAtomHeaderSize;
  return Succeed();
}

}  // namespace qtl
