// A media's samples in the run form that the file's sample tables use: runs of equal durations
// (`stts`), composition offsets (`ctts`), sizes (`stsz`), sync samples (`stss`) and chunks
// (`stsc`, `stco`), each run with the sum of what comes before it, so that a sample is found by
// number or by decoding time in O(log runs). An hour of equal samples (PCM sound) costs a few
// runs instead of bytes per sample, and appending equal samples extends the last runs.
//
// Sample numbers count from 0 here; the routine table counts from 1.
#ifndef QTLAYER_SAMPLE_TABLE_H
#define QTLAYER_SAMPLE_TABLE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qtl {

// One media sample: where its bytes are and how long it lasts.
struct Sample {
  uint64_t fileOffset = 0;         // absolute offset of the sample's bytes in the movie file
  uint32_t size = 0;               // byte count
  uint32_t duration = 0;           // in the media's time scale
  uint32_t descriptionIndex = 1;   // 1-based index into Media::descriptions
  bool sync = true;                // a key frame: decodable on its own
  int32_t compositionOffset = 0;   // display time minus decoding time, media time scale
};

// Samples in runs of one 32-bit value, with the sum of the values of the samples before each run.
class RunColumn {
 public:
  struct Run {
    uint32_t firstSample;  // the run lasts until the next run's first sample, the last to Count()
    uint32_t value;
    uint64_t sumBefore;    // sum of the values of samples 0 .. firstSample - 1
  };

  // Appends `count` samples of `value`; a run of the same value is extended.
  void Add(uint64_t count, uint32_t value);
  uint64_t Count() const { return count_; }
  uint64_t Sum() const { return SumBefore(count_); }
  // The run that holds sample i (i < Count()). Walks ask on every step: one run is the common
  // case (one duration, one size for every sample) and needs no search.
  size_t RunOf(uint64_t i) const { return runs_.size() == 1 ? 0 : FindRun(i); }
  uint64_t RunEnd(size_t run) const {
    return run + 1 < runs_.size() ? runs_[run + 1].firstSample : count_;
  }
  uint32_t ValueAt(uint64_t i) const { return runs_[RunOf(i)].value; }
  // Sum of the values of samples 0 .. i - 1, for i <= Count().
  uint64_t SumBefore(uint64_t i) const {
    if (i == 0 || runs_.empty()) return 0;
    const Run& run = runs_[RunOf(i - 1)];
    return run.sumBefore + (i - run.firstSample) * run.value;
  }
  const std::vector<Run>& Runs() const { return runs_; }

 private:
  size_t FindRun(uint64_t i) const;

  std::vector<Run> runs_;
  uint64_t count_ = 0;
};

class SampleTable {
 public:
  // A run of sync samples: count samples from firstSample on.
  struct SyncRun {
    uint32_t firstSample;
    uint32_t count;
  };
  // Chunks from firstChunk (0-based) to the next run's, each holding samplesPerChunk samples
  // back to back, the first of them sample firstSample.
  struct ChunkRun {
    uint32_t firstChunk;
    uint32_t firstSample;
    uint32_t samplesPerChunk;
    uint32_t descriptionIndex;  // 1-based
  };

  // Sample numbers are 32 bits wide in the file's tables.
  static constexpr uint64_t kMaxSamples = UINT32_MAX;

  uint64_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Sample i (i < size()), put together from the runs.
  Sample operator[](uint64_t i) const;
  Sample back() const { return (*this)[count_ - 1]; }
  void push_back(const Sample& sample) { Append(sample, 1); }
  // Appends `count` samples like `first`, their bytes back to back from first.fileOffset. A chunk
  // that ends where they begin, with their description, takes them in. False, with nothing
  // changed, when the table would pass kMaxSamples.
  bool Append(const Sample& first, uint64_t count);

  // Decoding times, in the media's time scale, saturated at kTimeLimit.
  int64_t TotalDuration() const { return Saturated(durations_.Sum()); }
  int64_t StartOf(uint64_t i) const { return Saturated(durations_.SumBefore(i)); }  // i <= size()
  uint32_t DurationOf(uint64_t i) const { return durations_.ValueAt(i); }
  // The sample whose decoding span holds t, -1 when t lies outside the media.
  int64_t SampleAt(int64_t t) const;
  // The first sample that starts after t (at t or after with `orAt`), -1 when none does.
  int64_t FirstStartingAfter(int64_t t, bool orAt) const;

  // Bytes of the samples whose decoding spans overlap [from, to).
  int64_t BytesBetween(int64_t from, int64_t to) const;
  uint32_t SizeOf(uint64_t i) const { return sizes_.ValueAt(i); }
  uint64_t BytesBefore(uint64_t i) const { return sizes_.SumBefore(i); }  // i <= size()
  uint64_t TotalBytes() const { return sizes_.Sum(); }
  uint64_t FileOffsetOf(uint64_t i) const;
  uint32_t DescriptionOf(uint64_t i) const { return chunkRuns_[ChunkRunOf(i)].descriptionIndex; }

  int32_t CompositionOffsetOf(uint64_t i) const {
    return offsets_.Count() == 0 ? 0 : static_cast<int32_t>(offsets_.ValueAt(i));
  }
  // Whether samples have different composition offsets, so that the display order may differ
  // from the decoding order.
  bool HasVaryingCompositionOffsets() const { return offsets_.Runs().size() > 1; }

  bool IsSync(uint64_t i) const;
  bool AllSync() const;
  // The first sync sample at i or after, -1 when none.
  int64_t FirstSyncFrom(uint64_t i) const;

  // The runs as the file's tables hold them, for the writer.
  const RunColumn& Durations() const { return durations_; }
  const RunColumn& Sizes() const { return sizes_; }
  const RunColumn& CompositionOffsets() const { return offsets_; }  // empty: all 0
  const std::vector<SyncRun>& SyncRuns() const { return syncRuns_; }
  const std::vector<ChunkRun>& ChunkRuns() const { return chunkRuns_; }
  const std::vector<uint64_t>& ChunkOffsets() const { return chunkOffsets_; }
  // Changes with every change of the table; lookup caches compare it.
  uint64_t Revision() const { return revision_; }

  // Building from the file's tables, column by column (the reader). Finish checks that the
  // columns describe the same samples and every chunk run a real chunk; false when they do not.
  void AddSizes(uint64_t count, uint32_t size) { sizes_.Add(count, size); }
  void AddDurations(uint64_t count, uint32_t duration) { durations_.Add(count, duration); }
  void AddCompositionOffsets(uint64_t count, int32_t offset) {
    offsets_.Add(count, static_cast<uint32_t>(offset));
  }
  void AddChunkOffset(uint64_t offset) { chunkOffsets_.push_back(offset); }
  // Chunks from firstChunk (0-based, ascending) on hold samplesPerChunk samples each.
  void AddChunkRun(uint32_t firstChunk, uint32_t samplesPerChunk, uint32_t descriptionIndex) {
    chunkRuns_.push_back({firstChunk, 0, samplesPerChunk, descriptionIndex});
  }
  // A sync sample (0-based); in any order, repeats allowed.
  void AddSyncSample(uint32_t sample) { syncNumbers_.push_back(sample); }
  // `hasSyncTable`: the samples added with AddSyncSample are the only sync samples; otherwise
  // every sample is one.
  bool Finish(bool hasSyncTable);

 private:
  static int64_t Saturated(uint64_t value);
  size_t ChunkRunOf(uint64_t i) const;
  void Touch();

  RunColumn durations_, sizes_, offsets_;
  std::vector<SyncRun> syncRuns_;
  std::vector<ChunkRun> chunkRuns_;
  std::vector<uint64_t> chunkOffsets_;
  std::vector<uint32_t> syncNumbers_;  // while reading only
  uint64_t count_ = 0;
  uint64_t revision_ = 0;
};

}  // namespace qtl

#endif  // QTLAYER_SAMPLE_TABLE_H
