// Track routines: the track header, its place in the movie timeline (offset, duration, edit
// list) and the lookups through the edit list. Track times are in the movie's scale.
#pragma once

#include "qtlayer/dispatch.h"

namespace qtl {

::Track QTL_CALL NewMovieTrack(::Movie theMovie, Fixed width, Fixed height, int16_t trackVolume) noexcept;
void QTL_CALL DisposeMovieTrack(::Track theTrack) noexcept;
::Movie QTL_CALL GetTrackMovie(::Track theTrack) noexcept;
::Media QTL_CALL GetTrackMedia(::Track theTrack) noexcept;
int32_t QTL_CALL GetTrackID(::Track theTrack) noexcept;
Boolean QTL_CALL GetTrackEnabled(::Track theTrack) noexcept;
void QTL_CALL SetTrackEnabled(::Track theTrack, Boolean isEnabled) noexcept;
void QTL_CALL GetTrackDimensions(::Track theTrack, Fixed* width, Fixed* height) noexcept;
void QTL_CALL SetTrackDimensions(::Track theTrack, Fixed width, Fixed height) noexcept;
int16_t QTL_CALL GetTrackVolume(::Track theTrack) noexcept;
void QTL_CALL SetTrackVolume(::Track theTrack, int16_t volume) noexcept;
TimeValue QTL_CALL GetTrackDuration(::Track theTrack) noexcept;
TimeValue QTL_CALL GetTrackOffset(::Track theTrack) noexcept;
void QTL_CALL SetTrackOffset(::Track theTrack, TimeValue movieOffsetTime) noexcept;
int32_t QTL_CALL GetTrackDataSize(::Track theTrack, TimeValue startTime, TimeValue duration) noexcept;
UserData QTL_CALL GetTrackUserData(::Track theTrack) noexcept;
void QTL_CALL GetTrackNextInterestingTime(::Track theTrack, int16_t interestingTimeFlags,
                                          TimeValue time, Fixed rate, TimeValue* interestingTime,
                                          TimeValue* interestingDuration) noexcept;
TimeValue QTL_CALL TrackTimeToMediaTime(TimeValue value, ::Track theTrack) noexcept;
OSErr QTL_CALL InsertMediaIntoTrack(::Track theTrack, TimeValue trackStart, TimeValue mediaTime,
                                    TimeValue mediaDuration, Fixed mediaRate) noexcept;
OSErr QTL_CALL InsertEmptyTrackSegment(::Track dstTrack, TimeValue dstIn, TimeValue dstDuration) noexcept;
OSErr QTL_CALL DeleteTrackSegment(::Track theTrack, TimeValue startTime, TimeValue duration) noexcept;

}  // namespace qtl
