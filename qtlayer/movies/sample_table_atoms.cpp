#include "qtlayer/movies/sample_table_atoms.h"

#include <algorithm>
#include <limits>

namespace qtl {
namespace {

constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();

// Version and flags of a full atom, then its entry count, with room for that many entries.
bool ReadTableHeader(ByteReader& r, uint32_t& entries, size_t entrySize) {
  uint8_t version;
  uint32_t flags;
  return r.U8(version) && r.U24(flags) && version <= 1 && r.U32(entries) && r.Holds(entries, entrySize);
}

bool ReadDescriptions(ByteReader r, std::vector<SampleDescription>& descriptions) {
  uint32_t count;
  if (!ReadTableHeader(r, count, 16)) return false;
  descriptions.resize(count);
  for (SampleDescription& description : descriptions) {
    ByteReader peek = r;
    uint32_t size;
    peek.U32(size);
    if (size < 16 || size > r.Remaining()) return false;
    description.bytes.assign(r.Current(), r.Current() + size);
    description.dataFormat = GetU32(r.Current() + 4);
    r.Skip(size);
  }
  return true;
}

// `stsz`: one size for every sample, or a size per sample.
bool ReadSizes(ByteReader r, SampleTable& samples) {
  uint8_t version;
  uint32_t flags, commonSize, count;
  if (!r.U8(version) || !r.U24(flags) || version > 1 || !r.U32(commonSize) || !r.U32(count))
    return false;
  if (commonSize != 0) {
    samples.AddSizes(count, commonSize);
    return true;
  }
  if (!r.Holds(count, 4)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t size;
    r.U32(size);
    samples.AddSizes(1, size);
  }
  return true;
}

// `stts`: {count, duration} runs.
//
// A duration of 0 leaves a sample no time of its own: a walk by time could never stop at it,
// while other readers still deliver it, at the time of the sample after it. So each such sample
// is given one time unit, taken from the sample before it (or, at the start, the one after it):
// every other sample keeps its time and the media its length. Only where neither neighbour can
// spare the time do the samples take time of their own. A table whose samples all last 0 (no
// length at all) spreads them evenly over the media header's duration, which other readers then
// take for the media's length.
bool ReadDurations(ByteReader r, uint64_t mediaHeaderDuration, SampleTable& samples) {
  uint32_t entries;
  if (!ReadTableHeader(r, entries, 8)) return false;
  struct Run {
    uint64_t count;
    uint32_t duration;
  };
  std::vector<Run> runs;  // as read, empty runs left out, then as added
  runs.reserve(entries);
  for (uint32_t i = 0; i < entries; ++i) {
    uint32_t count, duration;
    r.U32(count);
    r.U32(duration);
    if (count != 0) runs.push_back({count, duration});
  }
  std::vector<Run> timed;  // every sample with a duration
  timed.reserve(runs.size() + 2);
  uint64_t zeros = 0;      // samples of duration 0 not yet given one
  const auto giveTime = [&](Run* next) {
    if (zeros == 0) return;
    if (!timed.empty() && timed.back().duration > zeros) {
      const uint32_t lender = timed.back().duration;
      if (--timed.back().count == 0) timed.pop_back();
      timed.push_back({1, uint32_t(lender - zeros)});
      timed.push_back({zeros, 1});
    } else if (next != nullptr && next->duration > zeros) {
      timed.push_back({zeros, 1});
      timed.push_back({1, uint32_t(next->duration - zeros)});
      --next->count;
    } else if (timed.empty() && next == nullptr && mediaHeaderDuration >= zeros) {
      const uint64_t each = std::min<uint64_t>(mediaHeaderDuration / zeros, kMax32 - 1);
      const uint64_t longer = each == kMax32 - 1 ? 0 : mediaHeaderDuration % zeros;
      timed.push_back({zeros - longer, uint32_t(each)});
      timed.push_back({longer, uint32_t(each + 1)});
    } else {
      timed.push_back({zeros, 1});
    }
    zeros = 0;
  };
  for (Run& run : runs) {
    if (run.duration == 0) {
      zeros += run.count;
      continue;
    }
    giveTime(&run);
    timed.push_back(run);
  }
  giveTime(nullptr);
  for (const Run& run : timed) samples.AddDurations(run.count, run.duration);
  return true;
}

// `ctts`: {count, offset} runs; the offset is signed in either version.
bool ReadCompositionOffsets(ByteReader r, SampleTable& samples) {
  uint32_t entries;
  if (!ReadTableHeader(r, entries, 8)) return false;
  for (uint32_t i = 0; i < entries; ++i) {
    uint32_t count;
    int32_t offset;
    r.U32(count);
    r.S32(offset);
    samples.AddCompositionOffsets(count, offset);
  }
  return true;
}

// `stco` / `co64`, then `stsc`: {first chunk (from 1), samples per chunk, description} runs.
bool ReadChunks(ByteReader offsets, size_t offsetSize, ByteReader runs, size_t descriptionCount,
                SampleTable& samples) {
  uint32_t chunks, entries;
  if (!ReadTableHeader(offsets, chunks, offsetSize) || !ReadTableHeader(runs, entries, 12))
    return false;
  for (uint32_t i = 0; i < chunks; ++i) {
    uint64_t offset = 0;
    if (offsetSize == 8) {
      offsets.U64(offset);
    } else {
      uint32_t offset32;
      offsets.U32(offset32);
      offset = offset32;
    }
    samples.AddChunkOffset(offset);
  }
  for (uint32_t i = 0; i < entries; ++i) {
    uint32_t firstChunk, perChunk, description;
    runs.U32(firstChunk);
    runs.U32(perChunk);
    runs.U32(description);
    if (firstChunk == 0 || description == 0 || description > descriptionCount) return false;
    samples.AddChunkRun(firstChunk - 1, perChunk, description);
  }
  return true;
}

// `stss`: the sync samples' numbers (from 1).
bool ReadSyncSamples(ByteReader r, SampleTable& samples) {
  uint32_t entries;
  if (!ReadTableHeader(r, entries, 4)) return false;
  for (uint32_t i = 0; i < entries; ++i) {
    uint32_t number;
    r.U32(number);
    if (number == 0) return false;
    samples.AddSyncSample(number - 1);
  }
  return true;
}

// Every chunk's samples lie within the file.
bool ChunksInFile(const SampleTable& samples, uint64_t fileSize) {
  const std::vector<SampleTable::ChunkRun>& runs = samples.ChunkRuns();
  const std::vector<uint64_t>& offsets = samples.ChunkOffsets();
  for (size_t r = 0; r < runs.size(); ++r) {
    const uint64_t end = r + 1 < runs.size() ? runs[r + 1].firstChunk : offsets.size();
    uint64_t first = runs[r].firstSample;
    for (uint64_t chunk = runs[r].firstChunk; chunk < end; ++chunk) {
      const uint64_t last = first + runs[r].samplesPerChunk;
      const uint64_t bytes = samples.BytesBefore(last) - samples.BytesBefore(first);
      if (offsets[chunk] > fileSize || bytes > fileSize - offsets[chunk]) return false;
      first = last;
    }
  }
  return true;
}

// A table of {run, value} entries from a column.
void PutRuns(AtomWriter& w, FourCC type, uint8_t version, const RunColumn& column) {
  const size_t atom = w.BeginFull(type, version, 0);
  const std::vector<RunColumn::Run>& runs = column.Runs();
  w.U32(uint32_t(runs.size()));
  for (size_t r = 0; r < runs.size(); ++r) {
    w.U32(uint32_t(column.RunEnd(r) - runs[r].firstSample));
    w.U32(runs[r].value);
  }
  w.End(atom);
}

}  // namespace

bool SampleTableAtoms::Take(const ChildAtom& child) {
  Table* table = nullptr;
  switch (child.type) {
    case kStsd: table = &descriptions; break;
    case kStts: table = &timeToSample; break;
    case kCtts: table = &compositionOffsets; break;
    case kStss: table = &syncSamples; break;
    case kStsc: table = &sampleToChunk; break;
    case kStsz: table = &sampleSizes; break;
    case kStco:
    case kCo64:
      table = &chunkOffsets;
      chunkOffsetSize = child.type == kCo64 ? 8 : 4;
      break;
    default: return false;
  }
  table->found = true;
  table->payload = child.payload;
  return true;
}

OSErr ReadSampleTables(const SampleTableAtoms& atoms, uint64_t fileSize, Media& media) {
  // Without any of these the samples cannot be placed: the media is not one we can represent.
  for (const SampleTableAtoms::Table* table :
       {&atoms.timeToSample, &atoms.sampleToChunk, &atoms.sampleSizes, &atoms.chunkOffsets})
    if (!table->found) return invalidSampleTable;
  // A media without samples may have no descriptions at all (no `stsd`); with samples, the chunk
  // map below finds none for them.
  if (atoms.descriptions.found && !ReadDescriptions(atoms.descriptions.payload, media.descriptions))
    return badPublicMovieAtom;
  SampleTable& samples = media.samples;
  samples = SampleTable{};
  const bool parsed =
      ReadSizes(atoms.sampleSizes.payload, samples) &&
      ReadDurations(atoms.timeToSample.payload, media.duration, samples) &&
      (!atoms.compositionOffsets.found ||
       ReadCompositionOffsets(atoms.compositionOffsets.payload, samples)) &&
      ReadChunks(atoms.chunkOffsets.payload, atoms.chunkOffsetSize, atoms.sampleToChunk.payload,
                 media.descriptions.size(), samples) &&
      (!atoms.syncSamples.found || ReadSyncSamples(atoms.syncSamples.payload, samples));
  if (!parsed || !samples.Finish(atoms.syncSamples.found) || !ChunksInFile(samples, fileSize) ||
      (!samples.empty() && media.descriptions.empty()))
    return invalidSampleTable;
  return noErr;
}

void PutTimeToSample(AtomWriter& w, const SampleTable& samples) {
  PutRuns(w, kStts, 0, samples.Durations());
}

void PutCompositionOffsets(AtomWriter& w, const SampleTable& samples) {
  const RunColumn& offsets = samples.CompositionOffsets();
  bool nonZero = false, negative = false;
  for (const RunColumn::Run& run : offsets.Runs()) {
    nonZero = nonZero || run.value != 0;
    negative = negative || int32_t(run.value) < 0;
  }
  if (nonZero) PutRuns(w, kCtts, negative ? 1 : 0, offsets);
}

void PutSyncSamples(AtomWriter& w, const SampleTable& samples) {
  if (samples.AllSync()) return;  // no table: every sample is a sync sample
  uint64_t count = 0;
  for (const SampleTable::SyncRun& run : samples.SyncRuns()) count += run.count;
  const size_t atom = w.BeginFull(kStss, 0, 0);
  w.U32(uint32_t(count));
  for (const SampleTable::SyncRun& run : samples.SyncRuns())
    for (uint64_t i = 0; i < run.count; ++i) w.U32(uint32_t(run.firstSample + i + 1));
  w.End(atom);
}

void PutSampleToChunk(AtomWriter& w, const SampleTable& samples) {
  const size_t atom = w.BeginFull(kStsc, 0, 0);
  w.U32(uint32_t(samples.ChunkRuns().size()));
  for (const SampleTable::ChunkRun& run : samples.ChunkRuns()) {
    w.U32(run.firstChunk + 1);
    w.U32(run.samplesPerChunk);
    w.U32(run.descriptionIndex);
  }
  w.End(atom);
}

void PutSampleSizes(AtomWriter& w, const SampleTable& samples) {
  // One size for all, unless that size is 0, which the format reads as "a table follows".
  const RunColumn& sizes = samples.Sizes();
  const bool common = sizes.Runs().size() == 1 && sizes.Runs()[0].value != 0;
  const size_t atom = w.BeginFull(kStsz, 0, 0);
  w.U32(common ? sizes.Runs()[0].value : 0);
  w.U32(uint32_t(samples.size()));
  if (!common)
    for (size_t r = 0; r < sizes.Runs().size(); ++r)
      for (uint64_t i = sizes.Runs()[r].firstSample; i < sizes.RunEnd(r); ++i)
        w.U32(sizes.Runs()[r].value);
  w.End(atom);
}

void PutChunkOffsets(AtomWriter& w, const SampleTable& samples) {
  const std::vector<uint64_t>& offsets = samples.ChunkOffsets();
  bool wide = false;
  for (uint64_t offset : offsets) wide = wide || offset > kMax32;
  const size_t atom = w.BeginFull(wide ? kCo64 : kStco, 0, 0);
  w.U32(uint32_t(offsets.size()));
  for (uint64_t offset : offsets) {
    if (wide)
      w.U64(offset);
    else
      w.U32(uint32_t(offset));
  }
  w.End(atom);
}

}  // namespace qtl
