// Frames of movies: the picture a movie shows at a time, composed from every enabled video track
// that shows a sample then, into the movie's box (the union of the enabled video tracks'
// rectangles, each at its dimensions moved by its matrix's translation). Tracks with lower layer
// numbers lie on top; of two tracks in one layer, the earlier in the movie. What no track covers
// is white.
#pragma once

#include <cstdint>

#include "qtlayer/dispatch.h"
#include "qtlayer/pixel_image.h"

namespace qtl {

// Composes the frame at movie time `time`: `picture` points to it, or is null when no track shows
// a sample then (with noErr). A sample that does not decode fails the frame. The frame is
// composed in `canvas`, or is the one track's own decoded picture when that alone fills the box;
// either stays valid until the movie's next frame is asked for.
OSErr ComposeMovieFrame(QTLMovie& movie, int64_t time, PixelImage& canvas, const PixelImage*& picture);

PicHandle QTL_CALL GetMoviePict(::Movie theMovie, TimeValue time) noexcept;
PicHandle QTL_CALL GetMoviePosterPict(::Movie theMovie) noexcept;

}  // namespace qtl
