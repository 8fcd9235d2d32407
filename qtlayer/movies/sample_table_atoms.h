// The sample table atoms of a media (the children of `stbl` that say where each sample is and
// how long it lasts): read into a SampleTable, checked against each other, and written back
// from it in the same run form.
#ifndef QTLAYER_SAMPLE_TABLE_ATOMS_H
#define QTLAYER_SAMPLE_TABLE_ATOMS_H

#include <cstdint>

#include "qtlayer/movies/atoms.h"
#include "qtlayer/dispatch.h"
#include "qtlayer/movies/movie_model.h"

namespace qtl {

// The payloads of one `stbl`'s tables, as found; a table the atom lacks stays empty (`found`
// false).
struct SampleTableAtoms {
  struct Table {
    bool found = false;
    ByteReader payload;
  };
  Table descriptions, timeToSample, compositionOffsets, syncSamples, sampleToChunk, sampleSizes,
      chunkOffsets;
  size_t chunkOffsetSize = 4;  // 8 for `co64`
  // Takes the child atom when it is one of the tables; false for other atoms.
  bool Take(const ChildAtom& child);
};

// Fills media.descriptions and media.samples. badPublicMovieAtom when the descriptions do not
// parse; invalidSampleTable when a table is missing (the sync and composition offset tables may
// be, and the descriptions of a media without samples), does not parse, or disagrees with another
// (sample counts of the durations, sizes and chunks; composition offsets past the samples; chunk
// runs; description indexes), or when a sample's bytes do not lie within the first `fileSize`
// bytes of the file.
OSErr ReadSampleTables(const SampleTableAtoms& atoms, uint64_t fileSize, Media& media);

// The tables, each as one atom: `stts`; `ctts` only when some offset is not 0 (version 1 when
// one is negative); `stss` only when some sample is not a sync sample; `stsc`; `stsz` (one common
// size when every sample has it); `stco`, or `co64` when a chunk lies past 4 GiB.
void PutTimeToSample(AtomWriter& w, const SampleTable& samples);
void PutCompositionOffsets(AtomWriter& w, const SampleTable& samples);
void PutSyncSamples(AtomWriter& w, const SampleTable& samples);
void PutSampleToChunk(AtomWriter& w, const SampleTable& samples);
void PutSampleSizes(AtomWriter& w, const SampleTable& samples);
void PutChunkOffsets(AtomWriter& w, const SampleTable& samples);

}  // namespace qtl

#endif  // QTLAYER_SAMPLE_TABLE_ATOMS_H
