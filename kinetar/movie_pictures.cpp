#include "kinetar/movie_pictures.h"

#include "kinetar/editable_movie.h"
#include "kinetar/picture_conversion.h"
#include "kinetar/quicktime.h"

namespace kinetar {

// The frame comes as a device-independent bitmap straight from the media library and the poster
// as a picture through one; either is disposed of once the host picture is built: a program that
// reads a picture per frame leaves none behind.

xolm::ObjectRef MoviePicture(xolm::ObjectRef self) noexcept {
  const EditableMovieData& data = MovieData(self);
  Handle dib = nullptr;
  if (qt::GetMovieDIB(data.movie, data.currentTime, &dib) != noErr) return nullptr;
  return HostPictureFromDIB(dib);
}

xolm::ObjectRef MoviePoster(xolm::ObjectRef self) noexcept {
  PicHandle picture = qt::GetMoviePosterPict(MovieData(self).movie);
  return picture != nullptr ? HostPictureFromQtPicture(picture) : nullptr;
}

}  // namespace kinetar
