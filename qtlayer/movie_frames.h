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

// Composes the frame at movie time `time` into `picture`. `shown` tells whether any track shows a
// sample then (no picture otherwise, with noErr). A sample that does not decode fails the frame.
OSErr ComposeMovieFrame(QTLMovie& movie, int64_t time, PixelImage& picture, bool& shown);

}  // namespace qtl
