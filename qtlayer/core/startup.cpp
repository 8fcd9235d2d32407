#include "qtlayer/core/startup.h"

#include "qtlayer/core/errors.h"

namespace qtl {

OSErr EnterMovies() noexcept {
  SetMoviesError(noErr);
  return noErr;
}

void ExitMovies() noexcept { SetMoviesError(noErr); }

OSErr Gestalt(OSType selector, int32_t* response) noexcept {
  if (selector != gestaltQuickTime) return gestaltUndefSelectorErr;
  if (response == nullptr) return paramErr;
  *response = kLibraryVersion;
  return noErr;
}

}  // namespace qtl
