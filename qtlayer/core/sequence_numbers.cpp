#include "qtlayer/core/sequence_numbers.h"

namespace qtl {

ImageSequence NewSequenceNumber() noexcept {
  static ImageSequence last = 0;
  last = last == INT32_MAX ? 1 : last + 1;
  return last;
}

}  // namespace qtl
