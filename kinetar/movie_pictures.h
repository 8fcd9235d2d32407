// EditableMovie.Picture and Poster: the frame a movie shows at the object's own position, and
// its poster frame, as new host pictures.
#pragma once

#include "host/values.h"

namespace kinetar {

// A new host picture (locked once for the caller) of the frame at the movie's currentTime; nil
// when the movie shows none there (its end, a movie without video) or the frame does not decode.
xolm::ObjectRef MoviePicture(xolm::ObjectRef self) noexcept;
// The same for the frame at the movie's poster time.
xolm::ObjectRef MoviePoster(xolm::ObjectRef self) noexcept;

}  // namespace kinetar
