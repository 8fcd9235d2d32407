// Editing a track's edit list: splitting at a track time, inserting and deleting spans, and
// keeping the list in the form the file format allows (no empty edit at the end, neighbouring
// gaps merged). Times are in the movie's scale, media times in the media's.
#pragma once

#include <cstdint>
#include <vector>

#include "qtlayer/movies/movie_model.h"

namespace qtl {

// Gives a track without an edit list the single edit it implies (its whole media from time 0).
void MaterializeEdits(Track& track, int64_t mediaDuration, uint32_t movieScale);
// Makes an edit begin exactly at track time t and returns its index (edits.size() at the end).
// A time past the end is reached with a gap.
size_t SplitEditsAt(Track& track, int64_t t, uint32_t movieScale);
// Removes empty edits at the end (the format allows none there), drops zero-length edits and
// merges neighbouring gaps. A list left with nothing keeps one empty edit of length 0, so that
// it does not turn into "no edit list" (which plays the whole media).
void NormalizeEdits(std::vector<Edit>& edits);
// Sum of the edits' durations.
int64_t EditsDuration(const std::vector<Edit>& edits);
// A media span's length in the track: mediaDuration media units played at `rate` (16.16).
int64_t TrackLengthOf(int64_t mediaDuration, uint32_t mediaScale, uint32_t movieScale, int32_t rate);

}  // namespace qtl
