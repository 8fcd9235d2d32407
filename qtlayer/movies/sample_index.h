// Lookup forms of a track's timing, so that every question about "which sample is showing at
// this time" and "what is the next interesting time" costs O(log n) in the number of samples
// and edits: the media's samples in the order they are shown, and the edit list as absolute
// track segments.
//
// A track shows a sample at its display time: its decoding time plus its composition offset,
// mapped through the edit list. Searches, walks and data sizes of tracks and movies use display
// times; the media routines keep to decoding times, as the sample table stores them.
#pragma once

#include <cstdint>
#include <vector>

#include "qtlayer/movies/movie_model.h"
#include "qtlayer/core/time_scales.h"

namespace qtl {

// A media's samples in display order. Positions in that order ("ranks") count from 0. When all
// samples share one composition offset the rank is the sample number and nothing is stored;
// otherwise the order is built once per change of the sample table, with the sync samples and
// the byte counts in that order.
class SampleTimes {
 public:
  // Brings the order up to date with media.samples; call before each use.
  void Refresh(const Media& media);

  int64_t Count() const { return static_cast<int64_t>(table_->size()); }
  // The media's length in decoding time.
  int64_t TotalDuration() const { return table_->TotalDuration(); }
  // Where the last sample to show stops showing: the media's length, or later when composition
  // offsets show samples past it (a track without an edit list shows them all, as other readers
  // do).
  int64_t ShownUntil() const;
  // Where the sample at `rank` begins to show, and where its duration ends, in media time.
  int64_t StartOf(int64_t rank) const;
  int64_t EndOf(int64_t rank) const;
  // The rank showing at media time t, -1 when none is.
  int64_t ShowingAt(int64_t t) const;
  // The first rank starting after t (or at t when `orAt`), -1 if none.
  int64_t FirstStartingAfter(int64_t t, bool orAt) const;
  // The first sync sample's rank starting after t (or at t when `orAt`), -1 if none.
  int64_t FirstSyncStartingAfter(int64_t t, bool orAt) const;
  bool IsSync(int64_t rank) const;
  // Bytes of the samples whose display spans overlap [from, to) in media time.
  int64_t BytesBetween(int64_t from, int64_t to) const;

 private:
  uint64_t SampleOf(int64_t rank) const {
    return reordered_ ? samples_[static_cast<size_t>(rank)] : static_cast<uint64_t>(rank);
  }
  void BuildOrder();

  const SampleTable* table_ = nullptr;
  uint64_t revision_ = 0;
  int64_t sharedOffset_ = 0;  // the composition offset of every sample, when not reordered
  int64_t displayEnd_ = 0;    // when reordered: the latest end of a sample's display span
  bool reordered_ = false;
  // When reordered, by rank:
  std::vector<int64_t> starts_;       // display start
  std::vector<uint32_t> samples_;     // the sample number
  std::vector<uint64_t> bytesBefore_; // bytes of the ranks before (one more entry: the total)
  std::vector<uint32_t> syncRanks_;   // ranks of sync samples, ascending
};

// One piece of a track's timeline: `duration` movie units from `trackStart`, showing the media
// from `mediaTime` at `rate` (16.16), or nothing when mediaTime is -1.
struct TrackSegment {
  int64_t trackStart = 0;
  int64_t duration = 0;
  int64_t mediaTime = -1;
  int32_t rate = 0x10000;
  // Media units per track unit, as a reduced fraction (set by TrackTimeline).
  uint64_t mediaPerTrackNum = 1;
  uint64_t mediaPerTrackDen = 1;
};

struct InterestingTime {
  int64_t time = 0;      // track (movie) time units
  int64_t duration = 0;  // how long what starts there lasts in the track
};

// A track's edit list as absolute segments, with the lookups that map through it.
class TrackTimeline {
 public:
  // Rebuilds the segments when the edits (as counted by `editRevision`, which the caller bumps
  // on every change of the edit list), either time scale or the media length changed.
  void Refresh(const Track& track, const SampleTimes& times, uint32_t movieScale,
               uint64_t editRevision);

  int64_t Duration() const { return duration_; }

  // The media time showing at track time t, -1 when none.
  int64_t MediaTimeAt(int64_t t) const;
  // The next interesting time after t (or at t with nextTimeEdgeOK) for the flags
  // nextTimeMediaSample / nextTimeStep / nextTimeSyncSample / nextTimeTrackEdit /
  // nextTimeMediaEdit; false when there is none.
  bool NextInterestingTime(const SampleTimes& times, int flags, int64_t t,
                           InterestingTime& answer) const;
  // Bytes of media data shown in [start, start + duration) of the track.
  int64_t DataSize(const SampleTimes& times, int64_t start, int64_t duration) const;

 private:
  struct Key {
    uint64_t editRevision = 0;
    uint32_t movieScale = 0;
    uint32_t mediaScale = 0;
    int64_t mediaDuration = -1;
    bool operator==(const Key&) const = default;
  };
  void SetRatio(TrackSegment& segment) const;
  int64_t MediaOffset(const TrackSegment& segment, int64_t trackOffset) const;  // floor
  int64_t TrackOffset(const TrackSegment& segment, int64_t mediaOffset) const;  // ceil
  // Whether segment k shows a candidate at its start (any sample, or a sync one).
  bool StartsWithCandidate(const SampleTimes& times, const TrackSegment& segment,
                           bool syncOnly) const;
  bool Answer(const SampleTimes& times, const TrackSegment& segment, int64_t trackTime,
              int64_t sample, InterestingTime& answer) const;

  bool valid_ = false;
  Key key_;
  uint32_t movieScale_ = 600;
  uint32_t mediaScale_ = 600;
  std::vector<TrackSegment> segments_;
  std::vector<int64_t> segmentStarts_;
  int64_t duration_ = 0;
};

}  // namespace qtl
