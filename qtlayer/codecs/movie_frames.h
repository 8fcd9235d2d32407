// Frames of movies: the picture a movie shows at a time, composed from every enabled video track
// that shows a sample then, into the movie's box (the union of the enabled video tracks'
// rectangles, each at its dimensions taken through its matrix and then the movie's, as players
// show the movie: a rotated phone movie stands upright). Tracks with lower layer numbers lie on
// top; of two tracks in one layer, the earlier in the movie. What no track covers is white.
#pragma once

#include <cstdint>

#include "qtlayer/dispatch.h"

namespace qtl {

// Composes the frame at movie time `time` into a new picture (the caller kills it), or leaves
// `picture` null when no track shows a sample then (with noErr). A sample that does not decode
// fails the frame. Each track's picture is converted straight into the frame's pixels.
OSErr ComposeMovieFrame(QTLMovie& movie, int64_t time, PicHandle& picture);
// The same frame as a new top-down 32-bit bitmap (the caller disposes of it), or `dib` null.
OSErr ComposeMovieDIB(QTLMovie& movie, int64_t time, Handle& dib);

PicHandle QTL_CALL GetMoviePict(::Movie theMovie, TimeValue time) noexcept;
PicHandle QTL_CALL GetMoviePosterPict(::Movie theMovie) noexcept;
OSErr QTL_CALL GetMovieDIB(::Movie theMovie, TimeValue time, Handle* dib) noexcept;

}  // namespace qtl
