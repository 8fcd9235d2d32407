// The library's start, stop and version query.
#pragma once

#include "qtlayer/dispatch.h"

namespace qtl {

// The version that Gestalt reports for gestaltQuickTime: 0xMMmmb000 (major, minor, bug fix).
inline constexpr int32_t kLibraryVersion = 0x03008000;

// Every routine works without EnterMovies; it exists for the host's movie start.
OSErr QTL_CALL EnterMovies() noexcept;
void QTL_CALL ExitMovies() noexcept;
// Answers gestaltQuickTime; any other selector is gestaltUndefSelectorErr, response untouched.
OSErr QTL_CALL Gestalt(OSType selector, int32_t* response) noexcept;

}  // namespace qtl
