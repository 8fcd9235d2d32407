// EditableMovie: one movie kept in a movie file, made by the FolderItem methods CreateMovie and
// OpenEditableMovie and saved into its file by its destructor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/records.h"
#include "host/values.h"
#include "qtlayer/dispatch.h"

namespace kinetar {

extern xolm::ClassRecord kEditableMovieClass;

struct EditableMovieData {
  Movie movie;          // nil in an object that no creation method filled
  int16_t fileRefNum;   // the open movie file; 0 when none
  int16_t resourceId;   // movie resource the movie was read from; 0 for a created movie
  uint8_t hasFile;      // 1: the movie belongs to a movie file
  uint8_t isNewFile;    // 1: made by CreateMovie; 0: opened by OpenEditableMovie
  int32_t currentTime;  // this object's cursor in movie time units; never moves the movie itself
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(EditableMovieData) == 16);
static_assert(offsetof(EditableMovieData, currentTime) == 12);
#endif

inline EditableMovieData& MovieData(xolm::ObjectRef self) {
  return xolm::DataOf<EditableMovieData>(self, kEditableMovieClass);
}

// EditableMovie properties.
int32_t MovieTrackCount(xolm::ObjectRef self) noexcept;
double MoviePosition(xolm::ObjectRef self) noexcept;
void SetMoviePosition(xolm::ObjectRef self, int32_t param, double seconds) noexcept;
double MovieDuration(xolm::ObjectRef self) noexcept;
bool MovieEOF(xolm::ObjectRef self) noexcept;
xolm::ObjectRef MovieUserData(xolm::ObjectRef self) noexcept;
int32_t MovieTimeScale(xolm::ObjectRef self) noexcept;
void SetMovieTimeScale(xolm::ObjectRef self, int32_t param, int32_t scale) noexcept;
int32_t MovieTimeValue(xolm::ObjectRef self) noexcept;
void SetMovieTimeValue(xolm::ObjectRef self, int32_t param, int32_t time) noexcept;
int32_t MovieTimeDuration(xolm::ObjectRef self) noexcept;
int32_t MovieHandle(xolm::ObjectRef self) noexcept;

// EditableMovie methods (Track is with the tracks).
int32_t MovieDataSize(xolm::ObjectRef self, int32_t startTime, int32_t durationTime) noexcept;
void DestroyEditableMovie(xolm::ObjectRef self) noexcept;

// FolderItem extension.
xolm::ObjectRef CreateMovie(xolm::ObjectRef item) noexcept;
xolm::ObjectRef OpenEditableMovie(xolm::ObjectRef item) noexcept;

}  // namespace kinetar
