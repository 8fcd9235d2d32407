#include "kinetar/movie_pictures.h"

#include "kinetar/editable_movie.h"
#include "kinetar/picture_conversion.h"
#include "kinetar/quicktime.h"

namespace kinetar {

// The media library's picture goes through a device-independent bitmap to the host, and is
// killed once the host picture is built (HostPictureFromQtPicture takes it over): a program that
// reads a picture per frame leaves none behind.

xolm::ObjectRef MoviePicture(xolm::ObjectRef self) noexcept {
  const EditableMovieData& data = MovieData(self);
  PicHandle picture = qt::GetMoviePict(data.movie, data.currentTime);
  return picture != nullptr ? HostPictureFromQtPicture(picture) : nullptr;
}

xolm::ObjectRef MoviePoster(xolm::ObjectRef self) noexcept {
  PicHandle picture = qt::GetMoviePosterPict(MovieData(self).movie);
  return picture != nullptr ? HostPictureFromQtPicture(picture) : nullptr;
}

}  // namespace kinetar
