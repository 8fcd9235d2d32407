#include "qtlayer/movies/sample_index.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "qtlayer/dispatch.h"

namespace qtl {

// ---- SampleTimes ------------------------------------------------------------------------------

void SampleTimes::Refresh(const Media& media) {
  table_ = &media.samples;
  if (revision_ == table_->Revision() && revision_ != 0) return;
  revision_ = table_->Revision();
  reordered_ = table_->HasVaryingCompositionOffsets();
  sharedOffset_ = table_->empty() ? 0 : table_->CompositionOffsetOf(0);
  starts_.clear();
  samples_.clear();
  bytesBefore_.clear();
  syncRanks_.clear();
  if (reordered_) BuildOrder();
}

void SampleTimes::BuildOrder() {
  const SampleTable& table = *table_;
  const size_t count = static_cast<size_t>(table.size());
  std::vector<int64_t> displayStart(count);
  for (size_t i = 0; i < count; ++i)
    displayStart[i] = table.StartOf(i) + table.CompositionOffsetOf(i);
  samples_.resize(count);
  std::iota(samples_.begin(), samples_.end(), 0u);
  std::stable_sort(samples_.begin(), samples_.end(),
                   [&](uint32_t a, uint32_t b) { return displayStart[a] < displayStart[b]; });
  starts_.resize(count);
  bytesBefore_.resize(count + 1);
  bytesBefore_[0] = 0;
  displayEnd_ = 0;
  for (size_t rank = 0; rank < count; ++rank) {
    const uint32_t sample = samples_[rank];
    starts_[rank] = displayStart[sample];
    displayEnd_ = std::max(displayEnd_, displayStart[sample] + int64_t{table.DurationOf(sample)});
    bytesBefore_[rank + 1] = bytesBefore_[rank] + table.SizeOf(sample);
    if (table.IsSync(sample)) syncRanks_.push_back(static_cast<uint32_t>(rank));
  }
}

int64_t SampleTimes::ShownUntil() const {
  const int64_t decoded = table_->TotalDuration();
  return std::min(std::max(decoded, reordered_ ? displayEnd_ : decoded + sharedOffset_), kTimeLimit);
}

int64_t SampleTimes::StartOf(int64_t rank) const {
  if (reordered_) return starts_[static_cast<size_t>(rank)];
  return table_->StartOf(static_cast<uint64_t>(rank)) + sharedOffset_;
}

int64_t SampleTimes::EndOf(int64_t rank) const {
  if (!reordered_) return table_->StartOf(static_cast<uint64_t>(rank) + 1) + sharedOffset_;
  return StartOf(rank) + table_->DurationOf(SampleOf(rank));
}

int64_t SampleTimes::FirstStartingAfter(int64_t t, bool orAt) const {
  if (!reordered_) return table_->FirstStartingAfter(t - sharedOffset_, orAt);
  const auto it = orAt ? std::lower_bound(starts_.begin(), starts_.end(), t)
                       : std::upper_bound(starts_.begin(), starts_.end(), t);
  return it == starts_.end() ? -1 : it - starts_.begin();
}

int64_t SampleTimes::ShowingAt(int64_t t) const {
  if (!reordered_) return table_->SampleAt(t - sharedOffset_);
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), t);
  if (it == starts_.begin()) return -1;
  const int64_t rank = (it - starts_.begin()) - 1;
  return t < EndOf(rank) ? rank : -1;
}

int64_t SampleTimes::FirstSyncStartingAfter(int64_t t, bool orAt) const {
  const int64_t rank = FirstStartingAfter(t, orAt);
  if (rank < 0) return -1;
  if (!reordered_) return table_->FirstSyncFrom(static_cast<uint64_t>(rank));
  const auto it = std::lower_bound(syncRanks_.begin(), syncRanks_.end(), static_cast<uint32_t>(rank));
  return it == syncRanks_.end() ? -1 : static_cast<int64_t>(*it);
}

bool SampleTimes::IsSync(int64_t rank) const {
  return rank >= 0 && rank < Count() && table_->IsSync(SampleOf(rank));
}

int64_t SampleTimes::BytesBetween(int64_t from, int64_t to) const {
  if (!reordered_) return table_->BytesBetween(from - sharedOffset_, to - sharedOffset_);
  if (from >= to || starts_.empty()) return 0;
  int64_t first = ShowingAt(from);
  if (first < 0) first = FirstStartingAfter(from, true);
  if (first < 0) return 0;
  int64_t last = FirstStartingAfter(to, true);
  if (last < 0) last = Count();
  if (last <= first) return 0;
  return static_cast<int64_t>(bytesBefore_[static_cast<size_t>(last)] -
                              bytesBefore_[static_cast<size_t>(first)]);
}

// ---- TrackTimeline ----------------------------------------------------------------------------

void TrackTimeline::Refresh(const Track& track, const SampleTimes& times, uint32_t movieScale,
                            uint64_t editRevision) {
  const Key key{editRevision, movieScale, track.media.timeScale,
                track.edits.empty() ? times.ShownUntil() : -1};
  if (valid_ && key == key_) return;
  key_ = key;
  valid_ = true;
  movieScale_ = movieScale;
  mediaScale_ = track.media.timeScale;
  segments_.clear();
  segmentStarts_.clear();
  int64_t start = 0;
  if (track.edits.empty()) {
    // Without an edit list the whole media plays once from time 0, for its length rounded to
    // the nearest movie unit, as the file's headers give it, up to its last frame's end when
    // composition offsets show frames after that.
    if (times.ShownUntil() > 0 && mediaScale_ != 0) {
      const int64_t length = RescaleTime(times.ShownUntil(), mediaScale_, movieScale_, Rounding::nearest);
      segments_.push_back({0, length, 0, 0x10000});
      start = length;
    }
  } else {
    segments_.reserve(track.edits.size());
    for (const Edit& edit : track.edits) {
      const int64_t length = std::clamp<int64_t>(edit.trackDuration, 0, kTimeLimit);
      segments_.push_back({start, length, edit.mediaTime < 0 ? -1 : edit.mediaTime, edit.mediaRate});
      start = std::min(start + length, kTimeLimit);
    }
  }
  segmentStarts_.reserve(segments_.size());
  for (TrackSegment& segment : segments_) {
    SetRatio(segment);
    segmentStarts_.push_back(segment.trackStart);
  }
  duration_ = start;
}

void TrackTimeline::SetRatio(TrackSegment& segment) const {
  uint64_t num = mediaScale_;
  uint64_t den = movieScale_;
  if (segment.rate != 0x10000 && segment.rate > 0) {
    num *= static_cast<uint64_t>(segment.rate);
    den *= 0x10000;
  }
  const uint64_t common = std::gcd(num, den);
  segment.mediaPerTrackNum = common > 1 ? num / common : num;
  segment.mediaPerTrackDen = common > 1 ? den / common : den;
}

int64_t TrackTimeline::MediaOffset(const TrackSegment& segment, int64_t trackOffset) const {
  return ScaleFloor(trackOffset, segment.mediaPerTrackNum, segment.mediaPerTrackDen);
}

int64_t TrackTimeline::TrackOffset(const TrackSegment& segment, int64_t mediaOffset) const {
  // The first track time at which the media has reached mediaOffset.
  return ScaleCeil(mediaOffset, segment.mediaPerTrackDen, segment.mediaPerTrackNum);
}

// A segment that plays: it shows media, at a positive rate, for some time, in usable scales.
static bool Plays(const TrackSegment& segment, uint32_t movieScale, uint32_t mediaScale) {
  return segment.mediaTime >= 0 && segment.duration > 0 && segment.rate > 0 && movieScale != 0 &&
         mediaScale != 0;
}

int64_t TrackTimeline::MediaTimeAt(int64_t t) const {
  const auto it = std::upper_bound(segmentStarts_.begin(), segmentStarts_.end(), t);
  if (it == segmentStarts_.begin()) return -1;
  const TrackSegment& segment = segments_[static_cast<size_t>(it - segmentStarts_.begin() - 1)];
  if (!Plays(segment, movieScale_, mediaScale_) || t >= segment.trackStart + segment.duration)
    return -1;
  return segment.mediaTime + MediaOffset(segment, t - segment.trackStart);
}

bool TrackTimeline::StartsWithCandidate(const SampleTimes& times, const TrackSegment& segment,
                                        bool syncOnly) const {
  const int64_t rank = times.ShowingAt(segment.mediaTime);
  return rank >= 0 && (!syncOnly || times.IsSync(rank));
}

bool TrackTimeline::Answer(const SampleTimes& times, const TrackSegment& segment,
                           int64_t trackTime, int64_t sample, InterestingTime& answer) const {
  const int64_t segmentEnd = segment.trackStart + segment.duration;
  if (trackTime >= segmentEnd) return false;
  const int64_t sampleEnd = times.EndOf(sample);
  const int64_t shownUntil =
      sampleEnd <= segment.mediaTime
          ? trackTime
          : segment.trackStart + TrackOffset(segment, sampleEnd - segment.mediaTime);
  answer.time = trackTime;
  answer.duration = std::max<int64_t>(std::min(shownUntil, segmentEnd) - trackTime, 0);
  return true;
}

bool TrackTimeline::NextInterestingTime(const SampleTimes& times, int flags, int64_t t,
                                        InterestingTime& answer) const {
  const bool edgeOK = (flags & nextTimeEdgeOK) != 0;
  const bool syncOnly = (flags & nextTimeSyncSample) != 0;
  const bool samples = (flags & (nextTimeMediaSample | nextTimeStep | nextTimeSyncSample)) != 0;
  const bool edits = (flags & (nextTimeTrackEdit | nextTimeMediaEdit)) != 0;
  bool found = false;

  if (edits) {
    const auto it = edgeOK ? std::lower_bound(segmentStarts_.begin(), segmentStarts_.end(), t)
                           : std::upper_bound(segmentStarts_.begin(), segmentStarts_.end(), t);
    if (it != segmentStarts_.end()) {
      const TrackSegment& segment = segments_[static_cast<size_t>(it - segmentStarts_.begin())];
      answer = {segment.trackStart, segment.duration};
      found = true;
    }
  }
  if (!samples) return found;

  InterestingTime sampleAnswer;
  bool sampleFound = false;
  const auto it = std::upper_bound(segmentStarts_.begin(), segmentStarts_.end(), t);
  size_t next = static_cast<size_t>(it - segmentStarts_.begin());
  if (next > 0) {
    // t lies in segment next-1 (or after its end).
    const TrackSegment& segment = segments_[next - 1];
    if (Plays(segment, movieScale_, mediaScale_) && t < segment.trackStart + segment.duration) {
      if (edgeOK && t == segment.trackStart && StartsWithCandidate(times, segment, syncOnly)) {
        sampleFound = Answer(times, segment, t, times.ShowingAt(segment.mediaTime), sampleAnswer);
      } else {
        const int64_t m = segment.mediaTime + MediaOffset(segment, t - segment.trackStart);
        auto firstAfter = [&](bool orAt) {
          return syncOnly ? times.FirstSyncStartingAfter(m, orAt) : times.FirstStartingAfter(m, orAt);
        };
        auto trackTimeOf = [&](int64_t sample) {
          return segment.trackStart + TrackOffset(segment, times.StartOf(sample) - segment.mediaTime);
        };
        int64_t sample = firstAfter(edgeOK);
        int64_t at = sample >= 0 ? trackTimeOf(sample) : t;
        // A sample that begins at m but was already showing before t is not "at t".
        if (at < t) {
          sample = firstAfter(false);
          if (sample >= 0) at = trackTimeOf(sample);
        }
        if (sample >= 0) sampleFound = Answer(times, segment, at, sample, sampleAnswer);
      }
    }
  }
  // Later segments: the first one that shows a candidate at its start or further in.
  for (; !sampleFound && next < segments_.size(); ++next) {
    const TrackSegment& segment = segments_[next];
    if (!Plays(segment, movieScale_, mediaScale_)) continue;
    if (StartsWithCandidate(times, segment, syncOnly)) {
      sampleFound = Answer(times, segment, segment.trackStart, times.ShowingAt(segment.mediaTime),
                           sampleAnswer);
    } else {
      // Nothing (or no key frame) shows at the segment's start: the first that begins in it.
      const int64_t sample = syncOnly ? times.FirstSyncStartingAfter(segment.mediaTime, false)
                                      : times.FirstStartingAfter(segment.mediaTime, false);
      if (sample >= 0) {
        const int64_t at =
            segment.trackStart + TrackOffset(segment, times.StartOf(sample) - segment.mediaTime);
        sampleFound = Answer(times, segment, at, sample, sampleAnswer);
      }
    }
  }
  if (sampleFound && (!found || sampleAnswer.time < answer.time)) {
    answer = sampleAnswer;
    found = true;
  }
  return found;
}

int64_t TrackTimeline::DataSize(const SampleTimes& times, int64_t start, int64_t duration) const {
  if (duration <= 0) return 0;
  const int64_t end = std::min(start + duration, kTimeLimit);
  auto it = std::upper_bound(segmentStarts_.begin(), segmentStarts_.end(), start);
  size_t index = it == segmentStarts_.begin() ? 0 : static_cast<size_t>(it - segmentStarts_.begin() - 1);
  int64_t total = 0;
  for (; index < segments_.size() && segments_[index].trackStart < end; ++index) {
    const TrackSegment& segment = segments_[index];
    if (!Plays(segment, movieScale_, mediaScale_)) continue;
    const int64_t from = std::max(start, segment.trackStart) - segment.trackStart;
    const int64_t to = std::min(end, segment.trackStart + segment.duration) - segment.trackStart;
    if (from >= to) continue;
    total += times.BytesBetween(
        segment.mediaTime + MediaOffset(segment, from),
        segment.mediaTime + ScaleCeil(to, segment.mediaPerTrackNum, segment.mediaPerTrackDen));
  }
  return total;
}

}  // namespace qtl
