// Atom containers: a 12-byte header, then one root atom ('sean', id 1) whose children are atoms
// with 20-byte headers, all big-endian. An atom holds either data or children, never both.
//
// Every routine checks the whole container before it reads or changes it: sizes that leave
// their parent, child counts that do not match the children, and nesting deeper than
// kMaxAtomDepth are refused (invalidAtomContainerErr), so hostile bytes are never read past.
// QTAtom values are the offsets of atom headers inside the container; 0 (and the root's own
// offset, 12) name the root.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qtlayer/dispatch.h"

namespace qtl {

OSErr QTL_CALL QTNewAtomContainer(QTAtomContainer* atomData) noexcept;
OSErr QTL_CALL QTDisposeAtomContainer(QTAtomContainer atomData) noexcept;
OSErr QTL_CALL QTInsertChild(QTAtomContainer container, QTAtom parentAtom, QTAtomType atomType,
                             QTAtomID id, int16_t index, int32_t dataSize, const void* data,
                             QTAtom* newAtom) noexcept;
OSErr QTL_CALL QTCopyAtom(QTAtomContainer container, QTAtom atom,
                          QTAtomContainer* targetContainer) noexcept;
int16_t QTL_CALL QTCountChildrenOfType(QTAtomContainer container, QTAtom parentAtom,
                                       QTAtomType childType) noexcept;
QTAtom QTL_CALL QTFindChildByID(QTAtomContainer container, QTAtom parentAtom, QTAtomType atomType,
                                QTAtomID id, int16_t* index) noexcept;
QTAtom QTL_CALL QTFindChildByIndex(QTAtomContainer container, QTAtom parentAtom,
                                   QTAtomType atomType, int16_t index, QTAtomID* id) noexcept;
OSErr QTL_CALL QTGetAtomDataPtr(QTAtomContainer container, QTAtom atom, int32_t* dataSize,
                                Ptr* atomData) noexcept;

inline constexpr size_t kAtomContainerHeaderSize = 12;
inline constexpr size_t kAtomHeaderSize = 20;
inline constexpr QTAtom kRootAtom = static_cast<QTAtom>(kAtomContainerHeaderSize);
inline constexpr int kMaxAtomDepth = 64;

// Read-only access to the bytes of a container, for the library's own use (the effect renderer
// reads descriptions handed to it as plain bytes). Valid() checks the whole structure once;
// the lookups then trust it.
class AtomContainerView {
 public:
  AtomContainerView(const uint8_t* bytes, size_t size) noexcept;
  bool Valid() const noexcept { return valid_; }
  // The child of `parent` (0 for the root) with this type and id, or with this 1-based index
  // among the children of its type; 0 when there is none.
  QTAtom FindChild(QTAtom parent, QTAtomType type, QTAtomID id) const noexcept;
  QTAtom FindChildByIndex(QTAtom parent, QTAtomType type, int index) const noexcept;
  // The data of a leaf atom; false for an atom with children.
  bool LeafData(QTAtom atom, const uint8_t** data, size_t* size) const noexcept;
  // A leaf's first four data bytes as a big-endian value; false when it holds fewer.
  bool LeafValue32(QTAtom atom, uint32_t* value) const noexcept;

 private:
  const uint8_t* bytes_;
  size_t size_;
  bool valid_;
};

}  // namespace qtl
