#include "kinetar/editable_movie.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "host/references.h"
#include "kinetar/folder_item_files.h"
#include "kinetar/platform.h"
#include "kinetar/quicktime.h"
#include "kinetar/user_data.h"

namespace kinetar {

namespace {

// Seconds times a time scale, truncated toward zero and saturated to the signed 32-bit range
// (NaN gives 0), so that an absurd value never becomes an undefined conversion.
int32_t SecondsToTime(double seconds, int32_t scale) {
  const double product = std::trunc(seconds * scale);
  if (!(product == product)) return 0;
  if (product <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (product >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(product);
}

// A new EditableMovie object for an open file, or nil. The host matches the class name
// without regard to letter case.
xolm::ObjectRef NewMovieObject(Movie movie, int16_t fileRefNum, int16_t resourceId, bool isNew) {
  xolm::ObjectRef object = xolm::host::PluginNewInstance("editableMovie");
  if (object == nullptr) return nullptr;
  EditableMovieData& data = MovieData(object);
  data.movie = movie;
  data.fileRefNum = fileRefNum;
  data.resourceId = resourceId;
  data.hasFile = 1;
  data.isNewFile = isNew ? 1 : 0;
  return object;
}

// Gives back a movie and file that no object took over.
void CloseUnowned(Movie movie, int16_t fileRefNum) {
  if (movie != nullptr) qt::DisposeMovie(movie);
  if (fileRefNum != 0) qt::CloseMovieFile(fileRefNum);
}

constexpr OSType kCreatorCode = QTL_FOUR_CC('T', 'V', 'O', 'D');
constexpr int32_t kCreateFlags = createMovieFileDeleteCurFile | newMovieActive;

}  // namespace

int32_t MovieTrackCount(xolm::ObjectRef self) noexcept {
  return qt::GetMovieTrackCount(MovieData(self).movie);
}

double MoviePosition(xolm::ObjectRef self) noexcept {
  const EditableMovieData& data = MovieData(self);
  const TimeScale scale = qt::GetMovieTimeScale(data.movie);
  // A movie without a time scale has no position in seconds (not a division by zero).
  if (scale == 0) return 0.0;
  return static_cast<double>(data.currentTime) / scale;
}

void SetMoviePosition(xolm::ObjectRef self, int32_t, double seconds) noexcept {
  EditableMovieData& data = MovieData(self);
  const int32_t time = SecondsToTime(seconds, qt::GetMovieTimeScale(data.movie));
  const int32_t duration = qt::GetMovieDuration(data.movie);
  data.currentTime = time < 0 ? 0 : (time > duration ? duration : time);
}

double MovieDuration(xolm::ObjectRef self) noexcept {
  const Movie movie = MovieData(self).movie;
  const int64_t scale = qt::GetMovieTimeScale(movie);
  // Whole seconds only; a movie without a time scale has no length in seconds.
  if (scale == 0) return 0.0;
  return static_cast<double>(int64_t{qt::GetMovieDuration(movie)} / scale);
}

bool MovieEOF(xolm::ObjectRef self) noexcept {
  const EditableMovieData& data = MovieData(self);
  return data.currentTime >= qt::GetMovieDuration(data.movie);
}

xolm::ObjectRef MovieUserData(xolm::ObjectRef self) noexcept {
  return NewUserDataObject(qt::GetMovieUserData(MovieData(self).movie));
}

int32_t MovieTimeScale(xolm::ObjectRef self) noexcept {
  return qt::GetMovieTimeScale(MovieData(self).movie);
}

void SetMovieTimeScale(xolm::ObjectRef self, int32_t, int32_t scale) noexcept {
  qt::SetMovieTimeScale(MovieData(self).movie, scale);
}

int32_t MovieTimeValue(xolm::ObjectRef self) noexcept { return MovieData(self).currentTime; }

void SetMovieTimeValue(xolm::ObjectRef self, int32_t, int32_t time) noexcept {
  MovieData(self).currentTime = time;
}

int32_t MovieTimeDuration(xolm::ObjectRef self) noexcept {
  return qt::GetMovieDuration(MovieData(self).movie);
}

int32_t MovieHandle(xolm::ObjectRef self) noexcept {
  return static_cast<int32_t>(reinterpret_cast<uintptr_t>(&MovieData(self).movie));
}

int32_t MovieDataSize(xolm::ObjectRef self, int32_t startTime, int32_t durationTime) noexcept {
  return qt::GetMovieDataSize(MovieData(self).movie, startTime, durationTime);
}

namespace {

// The destructor has no caller to hand a failed save to: it is written on the debugger line.
void ReportFailedSave(OSErr err) noexcept {
  char line[96];
  std::snprintf(line, sizeof line, "EditableMovie: the movie was not saved into its file (result code %d)\r\n",
                static_cast<int>(err));
  DebuggerOutput(line);
}

}  // namespace

void DestroyEditableMovie(xolm::ObjectRef self) noexcept {
  EditableMovieData& data = MovieData(self);
  OSErr saved = noErr;
  if (data.isNewFile) {
    int16_t resourceId = 0;
    saved = qt::AddMovieResource(data.movie, data.fileRefNum, &resourceId, nullptr);
  } else if (data.hasFile) {
    saved = qt::UpdateMovieResource(data.movie, data.fileRefNum, data.resourceId, nullptr);
  }
  if (saved != noErr) ReportFailedSave(saved);
  if (data.movie != nullptr) {
    ForgetUserData(qt::GetMovieUserData(data.movie));
    qt::DisposeMovie(data.movie);
  }
  if (data.fileRefNum != 0) qt::CloseMovieFile(data.fileRefNum);
}

xolm::ObjectRef CreateMovie(xolm::ObjectRef item) noexcept {
  if (xolm::host::XOLMenterMovies() == 0) return nullptr;
  FSSpec spec;
  if (!SpecOfFolderItem(item, spec)) return nullptr;
  int16_t fileRefNum = 0;
  Movie movie = nullptr;
  // The creator code only means something where files carry one; it is passed along as is.
  if (qt::CreateMovieFile(&spec, kCreatorCode, 0, kCreateFlags, &fileRefNum, &movie) != noErr)
    return nullptr;
  xolm::ObjectRef object = NewMovieObject(movie, fileRefNum, 0, true);
  if (object == nullptr) CloseUnowned(movie, fileRefNum);
  return object;
}

xolm::ObjectRef OpenEditableMovie(xolm::ObjectRef item) noexcept {
  if (xolm::host::XOLMenterMovies() == 0) return nullptr;
  FSSpec spec;
  if (!SpecOfFolderItem(item, spec)) return nullptr;
  // Opened for reading; the media library gains write access when the movie is saved.
  int16_t fileRefNum = 0;
  if (qt::OpenMovieFile(&spec, &fileRefNum, fsRdPerm) != noErr) return nullptr;
  Movie movie = nullptr;
  int16_t resourceId = 0;
  if (qt::NewMovieFromFile(&movie, fileRefNum, &resourceId, nullptr, newMovieActive, nullptr) != noErr) {
    CloseUnowned(nullptr, fileRefNum);
    return nullptr;
  }
  xolm::ObjectRef object = NewMovieObject(movie, fileRefNum, resourceId, false);
  if (object == nullptr) CloseUnowned(movie, fileRefNum);
  return object;
}

}  // namespace kinetar
