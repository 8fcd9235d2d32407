#include "qtlayer/core/errors.h"

namespace qtl {
namespace {
// One caller thread: plain process-wide values.
OSErr lastMoviesError = noErr;
OSErr lastMemError = noErr;
}  // namespace

void SetMoviesError(OSErr err) noexcept { lastMoviesError = err; }
void SetMemError(OSErr err) noexcept { lastMemError = err; }
OSErr GetMoviesError() noexcept { return lastMoviesError; }
OSErr MemError() noexcept { return lastMemError; }

}  // namespace qtl
