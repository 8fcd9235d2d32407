#include "qtlayer/movies/sample_table.h"

#include <algorithm>
#include <atomic>

#include "qtlayer/core/time_scales.h"

namespace qtl {
namespace {

// a / b, in 32-bit arithmetic when a fits: a 64-bit division is a library call on 32-bit x86,
// and walks divide on every step.
uint64_t Divide(uint64_t a, uint32_t b) {
  return a <= UINT32_MAX ? uint64_t{static_cast<uint32_t>(a) / b} : a / b;
}

}  // namespace

// ---- RunColumn --------------------------------------------------------------------------------

void RunColumn::Add(uint64_t count, uint32_t value) {
  if (count == 0) return;
  if (runs_.empty() || runs_.back().value != value)
    runs_.push_back({static_cast<uint32_t>(count_), value, Sum()});
  count_ += count;
}

size_t RunColumn::FindRun(uint64_t i) const {
  const auto it = std::upper_bound(runs_.begin(), runs_.end(), i,
                                   [](uint64_t n, const Run& run) { return n < run.firstSample; });
  return static_cast<size_t>(it - runs_.begin()) - 1;
}

// ---- SampleTable ------------------------------------------------------------------------------

int64_t SampleTable::Saturated(uint64_t value) {
  return value >= static_cast<uint64_t>(kTimeLimit) ? kTimeLimit : static_cast<int64_t>(value);
}

void SampleTable::Touch() {
  // Unique across tables, so that a cache never takes a new table for the one it indexed.
  static std::atomic<uint64_t> revisions{0};
  revision_ = ++revisions;
}

Sample SampleTable::operator[](uint64_t i) const {
  Sample sample;
  sample.fileOffset = FileOffsetOf(i);
  sample.size = SizeOf(i);
  sample.duration = DurationOf(i);
  sample.descriptionIndex = DescriptionOf(i);
  sample.sync = IsSync(i);
  sample.compositionOffset = CompositionOffsetOf(i);
  return sample;
}

size_t SampleTable::ChunkRunOf(uint64_t i) const {
  // The last run that starts at or before i: runs of empty chunks share their first sample with
  // the run after them, which is the one that holds it.
  const auto it = std::upper_bound(
      chunkRuns_.begin(), chunkRuns_.end(), i,
      [](uint64_t n, const ChunkRun& run) { return n < run.firstSample; });
  return static_cast<size_t>(it - chunkRuns_.begin()) - 1;
}

uint64_t SampleTable::FileOffsetOf(uint64_t i) const {
  const ChunkRun& run = chunkRuns_[ChunkRunOf(i)];
  const uint64_t chunkInRun = Divide(i - run.firstSample, run.samplesPerChunk);
  const uint64_t chunkFirst = run.firstSample + chunkInRun * run.samplesPerChunk;
  return chunkOffsets_[run.firstChunk + chunkInRun] + (BytesBefore(i) - BytesBefore(chunkFirst));
}

int64_t SampleTable::FirstStartingAfter(int64_t t, bool orAt) const {
  if (count_ == 0) return -1;
  if (t < 0 || (orAt && t == 0)) return 0;
  const auto& runs = durations_.Runs();
  // The last run that starts before t (at or before t when strictly after is asked): the answer
  // is in it or is the first sample of the run after it.
  const auto it = std::upper_bound(runs.begin(), runs.end(), t, [&](int64_t time, const auto& run) {
    const int64_t start = Saturated(run.sumBefore);
    return orAt ? time <= start : time < start;
  });
  if (it == runs.begin()) return 0;
  const size_t r = static_cast<size_t>(it - runs.begin()) - 1;
  const auto& run = runs[r];
  const uint64_t end = durations_.RunEnd(r);
  if (run.value != 0) {
    const uint64_t elapsed = static_cast<uint64_t>(t - Saturated(run.sumBefore));
    const uint64_t steps = orAt ? Divide(elapsed + run.value - 1, run.value) : Divide(elapsed, run.value) + 1;
    if (steps < end - run.firstSample) return static_cast<int64_t>(run.firstSample + steps);
  }
  return end < count_ ? static_cast<int64_t>(end) : -1;
}

int64_t SampleTable::SampleAt(int64_t t) const {
  if (t < 0 || t >= TotalDuration()) return -1;
  const int64_t after = FirstStartingAfter(t, false);
  return (after < 0 ? static_cast<int64_t>(count_) : after) - 1;
}

int64_t SampleTable::BytesBetween(int64_t from, int64_t to) const {
  from = std::max<int64_t>(from, 0);
  to = std::min(to, TotalDuration());
  if (from >= to) return 0;
  const int64_t last = FirstStartingAfter(to, true);
  const uint64_t end = last < 0 ? count_ : static_cast<uint64_t>(last);
  return static_cast<int64_t>(BytesBefore(end) - BytesBefore(static_cast<uint64_t>(SampleAt(from))));
}

bool SampleTable::IsSync(uint64_t i) const {
  const int64_t sync = FirstSyncFrom(i);
  return sync >= 0 && static_cast<uint64_t>(sync) == i;
}

bool SampleTable::AllSync() const {
  return count_ == 0 || (syncRuns_.size() == 1 && syncRuns_[0].count == count_);
}

int64_t SampleTable::FirstSyncFrom(uint64_t i) const {
  auto it = std::upper_bound(syncRuns_.begin(), syncRuns_.end(), i,
                             [](uint64_t n, const SyncRun& run) { return n < run.firstSample; });
  if (it != syncRuns_.begin()) {
    const SyncRun& run = *(it - 1);
    if (i < uint64_t{run.firstSample} + run.count) return static_cast<int64_t>(i);
  }
  return it == syncRuns_.end() ? -1 : static_cast<int64_t>(it->firstSample);
}

bool SampleTable::Append(const Sample& first, uint64_t count) {
  if (count == 0) return true;
  if (count > kMaxSamples - count_) return false;
  const auto at = static_cast<uint32_t>(count_);
  // The chunk: the last one when the samples continue it, else a new one.
  bool continues = false;
  if (!chunkRuns_.empty()) {
    ChunkRun& last = chunkRuns_.back();
    const uint64_t lastChunk = chunkOffsets_.size() - 1;
    const uint64_t lastFirst =
        last.firstSample + (lastChunk - last.firstChunk) * uint64_t{last.samplesPerChunk};
    continues = last.descriptionIndex == first.descriptionIndex &&
                uint64_t{last.samplesPerChunk} + count <= UINT32_MAX &&
                chunkOffsets_.back() + (TotalBytes() - BytesBefore(lastFirst)) == first.fileOffset;
    if (continues) {
      if (last.firstChunk == lastChunk) {
        last.samplesPerChunk += static_cast<uint32_t>(count);
      } else {
        chunkRuns_.push_back({static_cast<uint32_t>(lastChunk), static_cast<uint32_t>(lastFirst),
                              static_cast<uint32_t>(last.samplesPerChunk + count),
                              first.descriptionIndex});
      }
    }
  }
  if (!continues) {
    chunkOffsets_.push_back(first.fileOffset);
    if (chunkRuns_.empty() || chunkRuns_.back().samplesPerChunk != count ||
        chunkRuns_.back().descriptionIndex != first.descriptionIndex)
      chunkRuns_.push_back({static_cast<uint32_t>(chunkOffsets_.size() - 1), at,
                            static_cast<uint32_t>(count), first.descriptionIndex});
  }
  durations_.Add(count, first.duration);
  sizes_.Add(count, first.size);
  // Offsets are kept once one is not 0; the samples before it had 0.
  if (first.compositionOffset != 0 || offsets_.Count() != 0) {
    if (offsets_.Count() == 0) offsets_.Add(count_, 0);
    offsets_.Add(count, static_cast<uint32_t>(first.compositionOffset));
  }
  if (first.sync) {
    if (!syncRuns_.empty() && uint64_t{syncRuns_.back().firstSample} + syncRuns_.back().count == count_)
      syncRuns_.back().count += static_cast<uint32_t>(count);
    else
      syncRuns_.push_back({at, static_cast<uint32_t>(count)});
  }
  count_ += count;
  Touch();
  return true;
}

bool SampleTable::Finish(bool hasSyncTable) {
  count_ = sizes_.Count();
  if (count_ > kMaxSamples || durations_.Count() != count_) return false;
  // Composition offsets may stop early (the samples after have none), but not run past the end.
  if (offsets_.Count() > count_) return false;
  if (offsets_.Count() != 0) offsets_.Add(count_ - offsets_.Count(), 0);
  // Chunk runs: strictly ascending first chunks, the first at chunk 0, covering every sample.
  uint64_t covered = 0;
  for (size_t r = 0; r < chunkRuns_.size(); ++r) {
    ChunkRun& run = chunkRuns_[r];
    const uint64_t endChunk = r + 1 < chunkRuns_.size() ? chunkRuns_[r + 1].firstChunk : chunkOffsets_.size();
    if ((r == 0 && run.firstChunk != 0) || run.firstChunk >= endChunk) return false;
    run.firstSample = static_cast<uint32_t>(covered);
    covered += (endChunk - run.firstChunk) * uint64_t{run.samplesPerChunk};
    if (covered > count_) return false;
  }
  if (covered != count_) return false;
  // Sync samples become runs.
  syncRuns_.clear();
  if (!hasSyncTable) {
    if (count_ != 0) syncRuns_.push_back({0, static_cast<uint32_t>(count_)});
  } else {
    std::sort(syncNumbers_.begin(), syncNumbers_.end());
    for (uint32_t number : syncNumbers_) {
      if (number >= count_) return false;
      const uint64_t end = syncRuns_.empty() ? 0 : uint64_t{syncRuns_.back().firstSample} + syncRuns_.back().count;
      if (!syncRuns_.empty() && number < end) continue;  // a repeat
      if (!syncRuns_.empty() && number == end)
        ++syncRuns_.back().count;
      else
        syncRuns_.push_back({number, 1});
    }
  }
  syncNumbers_ = {};
  Touch();
  return true;
}

}  // namespace qtl
