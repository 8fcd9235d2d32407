// Movie controllers: what the host's movie player control drives. A controller shows one movie
// and moves its time; it does not own the movie unless OpenMovieController made it.
#pragma once

#include "qtlayer/dispatch.h"

namespace qtl {

MovieController QTL_CALL NewMovieController(::Movie theMovie, const Rect* movieRect,
                                            int32_t someFlags) noexcept;
void QTL_CALL DisposeMovieController(MovieController mc) noexcept;
::Movie QTL_CALL MCGetIndMovie(MovieController mc, int16_t index) noexcept;
TimeValue QTL_CALL MCGetCurrentTime(MovieController mc, TimeScale* scale) noexcept;
ComponentResult QTL_CALL MCDoAction(MovieController mc, int16_t action, void* params) noexcept;
ComponentResult QTL_CALL MCSetMovie(MovieController mc, ::Movie theMovie, void* movieWindow,
                                    int32_t where) noexcept;
OSErr QTL_CALL OpenMovieController(const char* path, MovieController* mc) noexcept;

}  // namespace qtl
