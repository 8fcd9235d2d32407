// Movie routines: the movie header, tracks by index or id, duration, data size, user data,
// poster time and the movie's time base.
#pragma once

#include "qtlayer/dispatch.h"

namespace qtl {

void QTL_CALL DisposeMovie(::Movie theMovie) noexcept;
TimeScale QTL_CALL GetMovieTimeScale(::Movie theMovie) noexcept;
// Converts the movie's own times (edits, poster, selection, preview) to the new scale.
void QTL_CALL SetMovieTimeScale(::Movie theMovie, TimeScale timeScale) noexcept;
TimeValue QTL_CALL GetMovieDuration(::Movie theMovie) noexcept;
TimeBase QTL_CALL GetMovieTimeBase(::Movie theMovie) noexcept;
TimeValue QTL_CALL GetMovieTime(::Movie theMovie, TimeRecord* currentTime) noexcept;
void QTL_CALL SetMovieTime(::Movie theMovie, const TimeRecord* newTime) noexcept;
void QTL_CALL SetMovieTimeValue(::Movie theMovie, TimeValue newTime) noexcept;
int32_t QTL_CALL GetMovieTrackCount(::Movie theMovie) noexcept;
::Track QTL_CALL GetMovieIndTrack(::Movie theMovie, int32_t index) noexcept;
::Track QTL_CALL GetMovieTrack(::Movie theMovie, int32_t trackID) noexcept;
int32_t QTL_CALL GetMovieDataSize(::Movie theMovie, TimeValue startTime, TimeValue duration) noexcept;
UserData QTL_CALL GetMovieUserData(::Movie theMovie) noexcept;
TimeValue QTL_CALL GetMoviePosterTime(::Movie theMovie) noexcept;
void QTL_CALL SetMoviePosterTime(::Movie theMovie, TimeValue posterTime) noexcept;
Fixed QTL_CALL GetMoviePreferredRate(::Movie theMovie) noexcept;
void QTL_CALL SetMoviePreferredRate(::Movie theMovie, Fixed rate) noexcept;
void QTL_CALL GetMovieNextInterestingTime(::Movie theMovie, int16_t interestingTimeFlags,
                                          int16_t numMediaTypes, const OSType* whichMediaTypes,
                                          TimeValue time, Fixed rate, TimeValue* interestingTime,
                                          TimeValue* interestingDuration) noexcept;

// The movie's duration in movie units (the longest track), for the library's own use.
int64_t MovieTimelineDuration(QTLMovie& movie);
// Clamps a 64-bit count into a TimeValue / 32-bit result.
int32_t ClampToInt32(int64_t value) noexcept;

}  // namespace qtl
