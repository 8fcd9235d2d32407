// The two "last error" values of the library: the movie routines' (GetMoviesError) and the
// memory routines' (MemError). Each routine sets its value on entry, so a caller reads the
// outcome of the last call it made.
#pragma once

#include "qtlayer/dispatch.h"

namespace qtl {

void SetMoviesError(OSErr err) noexcept;
void SetMemError(OSErr err) noexcept;

OSErr QTL_CALL GetMoviesError() noexcept;
OSErr QTL_CALL MemError() noexcept;

// A movie routine's way out: records the result as GetMoviesError and returns it.
inline OSErr Fail(OSErr err) noexcept {
  SetMoviesError(err);
  return err;
}
inline OSErr Succeed() noexcept {
  SetMoviesError(noErr);
  return noErr;
}

// Runs `body`, turning an exception (only allocation failures are possible) into memFullErr
// and `fallback`, so that no exception leaves a routine.
template <typename R, typename F>
R Guarded(R fallback, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    SetMoviesError(memFullErr);
    return fallback;
  }
}

template <typename F>
void Guarded(F&& body) noexcept {
  try {
    body();
  } catch (...) {
    SetMoviesError(memFullErr);
  }
}

}  // namespace qtl
