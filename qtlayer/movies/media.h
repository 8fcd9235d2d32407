// Media routines: a track's media, its time scale and handler, and its samples. Sample times
// and durations are in the media's scale; sample numbers count from 1.
#pragma once

#include "qtlayer/dispatch.h"

namespace qtl {

::Media QTL_CALL NewTrackMedia(::Track theTrack, OSType mediaType, TimeScale timeScale,
                               Handle dataRef, OSType dataRefType) noexcept;
void QTL_CALL DisposeTrackMedia(::Media theMedia) noexcept;
::Track QTL_CALL GetMediaTrack(::Media theMedia) noexcept;
TimeScale QTL_CALL GetMediaTimeScale(::Media theMedia) noexcept;
void QTL_CALL SetMediaTimeScale(::Media theMedia, TimeScale timeScale) noexcept;
TimeValue QTL_CALL GetMediaDuration(::Media theMedia) noexcept;
void QTL_CALL GetMediaHandlerDescription(::Media theMedia, OSType* mediaType, StringPtr creatorName,
                                         OSType* creatorManufacturer) noexcept;
OSErr QTL_CALL BeginMediaEdits(::Media theMedia) noexcept;
OSErr QTL_CALL EndMediaEdits(::Media theMedia) noexcept;
OSErr QTL_CALL AddMediaSample(::Media theMedia, Handle dataIn, int32_t inOffset, uint32_t size,
                              TimeValue durationPerSample,
                              SampleDescriptionHandle sampleDescriptionH, int32_t numberOfSamples,
                              int16_t sampleFlags, TimeValue* sampleTime) noexcept;
int32_t QTL_CALL GetMediaSampleCount(::Media theMedia) noexcept;
int32_t QTL_CALL GetMediaSampleDescriptionCount(::Media theMedia) noexcept;
void QTL_CALL GetMediaSampleDescription(::Media theMedia, int32_t index,
                                        SampleDescriptionHandle descH) noexcept;
OSErr QTL_CALL GetMediaSample(::Media theMedia, Handle dataOut, int32_t maxSizeToGrow, int32_t* size,
                              TimeValue time, TimeValue* sampleTime, TimeValue* durationPerSample,
                              SampleDescriptionHandle sampleDescriptionH,
                              int32_t* sampleDescriptionIndex, int32_t maxNumberOfSamples,
                              int32_t* numberOfSamples, int16_t* sampleFlags) noexcept;
void QTL_CALL GetMediaNextInterestingTime(::Media theMedia, int16_t interestingTimeFlags,
                                          TimeValue time, Fixed rate, TimeValue* interestingTime,
                                          TimeValue* interestingDuration) noexcept;
void QTL_CALL MediaTimeToSampleNum(::Media theMedia, TimeValue time, int32_t* sampleNum,
                                   TimeValue* sampleTime, TimeValue* sampleDuration) noexcept;
void QTL_CALL SampleNumToMediaTime(::Media theMedia, int32_t logicalSampleNum, TimeValue* sampleTime,
                                   TimeValue* sampleDuration) noexcept;
int32_t QTL_CALL GetMediaDataSize(::Media theMedia, TimeValue startTime, TimeValue duration) noexcept;

}  // namespace qtl
