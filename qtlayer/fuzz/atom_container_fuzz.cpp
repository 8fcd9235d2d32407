// Fuzz target for atom containers: any bytes as a container. The routines and the check must
// agree on what they accept; an accepted container is read where an effect description's atoms
// would be, and stays whole through an insertion and a copy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "qtlayer/core/atom_containers.h"
#include "qtlayer/core/errors.h"
#include "qtlayer/core/handles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qtl::AtomContainerView view(data, size);
  Handle h = nullptr;
  if (size > 0x100000 || qtl::PtrToHand(data, &h, static_cast<int32_t>(size)) != noErr) return 0;
  qtl::QTCountChildrenOfType(h, kParentAtomIsContainer, 0);
  const bool accepted = qtl::GetMoviesError() == noErr;
  if (accepted != view.Valid()) std::abort();
  if (accepted) {
    // Every leaf an effect reads, by id and by index, to its last byte.
    volatile uint8_t sum = 0;
    for (const OSType type : {QTL_FOUR_CC('w', 'h', 'a', 't'), QTL_FOUR_CC('s', 'r', 'c', ' '),
                              QTL_FOUR_CC('w', 'p', 'I', 'D')})
      for (int i = 1; i <= 3; ++i)
        for (const QTAtom atom : {view.FindChild(kParentAtomIsContainer, type, i),
                                  view.FindChildByIndex(kParentAtomIsContainer, type, i)}) {
          const uint8_t* leaf = nullptr;
          size_t length = 0;
          if (atom != 0 && view.LeafData(atom, &leaf, &length))
            for (size_t k = 0; k < length; ++k) sum = sum + leaf[k];
        }
    const uint8_t value[4] = {1, 2, 3, 4};
    if (qtl::QTInsertChild(h, kParentAtomIsContainer, QTL_FOUR_CC('f', 'u', 'z', 'z'), 0, 0, 4, value, nullptr) ==
        noErr) {
      QTAtomContainer copy = nullptr;
      if (qtl::QTCopyAtom(h, kParentAtomIsContainer, &copy) != noErr) std::abort();
      const qtl::AtomContainerView grown(reinterpret_cast<const uint8_t*>(*copy),
                                         static_cast<size_t>(qtl::GetHandleSize(copy)));
      if (!grown.Valid()) std::abort();
      qtl::DisposeHandle(copy);
    }
  }
  qtl::DisposeHandle(h);
  return 0;
}
