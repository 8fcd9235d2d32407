// FastReplaceAllB: every occurrence of one byte string in another replaced by a third, scanning
// left to right without overlap; the text inserted for an occurrence is never searched again.
#pragma once

#include "host/values.h"

namespace xolm::charset {

// The registered function ("FastReplaceAllB(Container as string, sFrom as string, sTo as
// string) as string"). Gives a new host string owned by the caller; the Container itself (one
// new reference) when there is nothing to replace: empty sFrom, sTo equal to sFrom, or no
// occurrence; nil for an empty Container and when the host supplies no view or no result string.
// A nil sTo deletes the occurrences.
StringRef FastReplaceAllB(StringRef container, StringRef from, StringRef to) noexcept;

}  // namespace xolm::charset
