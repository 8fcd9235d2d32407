// Whole files written so that a reader never sees half of one: the bytes go to a new file under
// a temporary name in the target's folder, which is renamed over the target only once every
// byte is written and flushed. On any failure the temporary file is removed and the target, if
// there was one, is left as it was. A target that exists but is not a regular file (a folder, a
// device) is refused before anything is written; a replaced file keeps its permissions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "qtlayer/dispatch.h"

namespace qtl {

// noErr, or: permErr for a target that is not a regular file, dirNFErr for a missing folder,
// wrPermErr for a folder or target that may not be written, dskFulErr for a full disk, ioErr for
// any other failure.
OSErr ReplaceFileWith(const std::string& path, const uint8_t* bytes, size_t size) noexcept;

// The temporary name beside `path` for attempt number `attempt`: ".NAME.XXXXXXXX.tmp".
std::string TemporaryNameBeside(const std::string& path, uint32_t attempt);

}  // namespace qtl
