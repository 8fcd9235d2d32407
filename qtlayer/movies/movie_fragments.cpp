#include "qtlayer/movies/movie_fragments.h"

#include <exception>
#include <limits>
#include <vector>

#include "qtlayer/movies/atoms.h"

namespace qtl {
namespace {

constexpr FourCC kTrex = MakeFourCC('t', 'r', 'e', 'x');
constexpr FourCC kTraf = MakeFourCC('t', 'r', 'a', 'f');
constexpr FourCC kTfhd = MakeFourCC('t', 'f', 'h', 'd');
constexpr FourCC kTrun = MakeFourCC('t', 'r', 'u', 'n');

// Track fragment header (`tfhd`) flags: which fields follow the track ID.
constexpr uint32_t kHasBaseDataOffset = 0x1, kHasDescriptionIndex = 0x2, kHasDefaultDuration = 0x8,
                   kHasDefaultSize = 0x10, kHasDefaultFlags = 0x20, kBaseIsMoof = 0x20000;
// Track run (`trun`) flags: the run's fields, then the fields each sample gives.
constexpr uint32_t kHasDataOffset = 0x1, kHasFirstSampleFlags = 0x4, kHasSampleDuration = 0x100,
                   kHasSampleSize = 0x200, kHasSampleFlags = 0x400, kHasCompositionOffset = 0x800;
// Sample flags that make a video sample no key frame.
constexpr uint32_t kNotSync = 0x10000, kDependsOnOthers = 0x1000000;

// Movie files have a handful of top-level atoms, fragmented ones two per fragment; the walk
// stops where the file layout's walk does.
constexpr uint32_t kMaxTopLevelAtoms = 1 << 16;

// What a track's samples in fragments are where a fragment does not say.
struct SampleDefaults {
  uint32_t descriptionIndex = 1;
  uint32_t duration = 0;
  uint32_t size = 0;
  uint32_t flags = 0;
};

// A track that fragments may add samples to (a `trex` of the movie's `mvex`).
struct FragmentTrack {
  uint32_t id = 0;
  SampleDefaults defaults;
  Track* track = nullptr;
};

// Where the samples of the track fragment being read go.
struct TrackFragment {
  FragmentTrack* track = nullptr;
  SampleDefaults defaults;
  uint64_t base = 0;  // the base data offset
  uint64_t next = 0;  // where a run that gives no offset starts: after the run before it
};

bool ReadVersion(ByteReader& r, uint32_t& flags) {
  uint8_t version;
  return r.U8(version) && r.U24(flags);
}

// The movie's fragment tracks, from its `mvex`, which the reader keeps among the movie's other
// atoms. A `trex` for a track the movie does not have is passed over.
bool ReadTrackExtends(Movie& movie, std::vector<FragmentTrack>& tracks) {
  for (const RawAtom& atom : movie.otherAtoms) {
    if (atom.type != kMvex) continue;
    ByteReader r(atom.payload.data(), atom.payload.size());
    ChildAtom child;
    AtomWalk walk;
    while ((walk = NextChildAtom(r, child)) == AtomWalk::atom) {
      if (child.type != kTrex) continue;
      FragmentTrack extends;
      uint32_t flags;
      ByteReader p = child.payload;
      if (!ReadVersion(p, flags) || !p.U32(extends.id) || !p.U32(extends.defaults.descriptionIndex) ||
          !p.U32(extends.defaults.duration) || !p.U32(extends.defaults.size) ||
          !p.U32(extends.defaults.flags))
        return false;
      for (Track& track : movie.tracks)
        if (track.id == extends.id) extends.track = &track;
      if (extends.track != nullptr) tracks.push_back(extends);
    }
    if (walk != AtomWalk::end) return false;
  }
  return true;
}

OSErr ReadTrackFragmentHeader(ByteReader r, uint64_t moofOffset, uint64_t implicitOffset,
                              std::vector<FragmentTrack>& tracks, TrackFragment& fragment) {
  uint32_t flags, id;
  if (!ReadVersion(r, flags) || !r.U32(id)) return badPublicMovieAtom;
  for (FragmentTrack& track : tracks)
    if (track.id == id) fragment.track = &track;
  if (fragment.track == nullptr) return badPublicMovieAtom;  // a track the movie does not announce
  fragment.defaults = fragment.track->defaults;
  // Without an offset of its own a fragment's data starts at its `moof` when it says so, else
  // after the data of the track fragment before it in the same `moof` (or at the `moof`).
  fragment.base = (flags & kBaseIsMoof) != 0 ? moofOffset : implicitOffset;
  if (((flags & kHasBaseDataOffset) != 0 && !r.U64(fragment.base)) ||
      ((flags & kHasDescriptionIndex) != 0 && !r.U32(fragment.defaults.descriptionIndex)) ||
      ((flags & kHasDefaultDuration) != 0 && !r.U32(fragment.defaults.duration)) ||
      ((flags & kHasDefaultSize) != 0 && !r.U32(fragment.defaults.size)) ||
      ((flags & kHasDefaultFlags) != 0 && !r.U32(fragment.defaults.flags)))
    return badPublicMovieAtom;
  fragment.next = fragment.base;
  return noErr;
}

// Appends the samples of one track run, each checked against the file.
OSErr ReadTrackRun(ByteReader r, uint64_t fileSize, TrackFragment& fragment) {
  uint32_t flags, count;
  int32_t dataOffset = 0;
  uint32_t firstFlags = fragment.defaults.flags;
  if (!ReadVersion(r, flags) || !r.U32(count) ||
      ((flags & kHasDataOffset) != 0 && !r.S32(dataOffset)) ||
      ((flags & kHasFirstSampleFlags) != 0 && !r.U32(firstFlags)))
    return badPublicMovieAtom;
  const size_t entrySize = 4 * (((flags & kHasSampleDuration) != 0) + ((flags & kHasSampleSize) != 0) +
                                ((flags & kHasSampleFlags) != 0) + ((flags & kHasCompositionOffset) != 0));
  if (entrySize != 0 && !r.Holds(count, entrySize)) return invalidSampleTable;
  uint64_t offset = fragment.next;
  if ((flags & kHasDataOffset) != 0) {
    if (dataOffset < 0 && uint64_t(-int64_t{dataOffset}) > fragment.base) return invalidSampleTable;
    offset = fragment.base + uint64_t(int64_t{dataOffset});
  }
  Media& media = fragment.track->track->media;
  const uint32_t description = fragment.defaults.descriptionIndex;
  if (description == 0 || description > media.descriptions.size()) return invalidSampleTable;
  const bool sound = media.handler.componentSubtype == kSoun;
  Sample sample;
  sample.descriptionIndex = description;
  for (uint64_t i = 0; i < count;) {
    uint32_t sampleFlags = i == 0 ? firstFlags : fragment.defaults.flags;
    sample.duration = fragment.defaults.duration;
    sample.size = fragment.defaults.size;
    uint32_t compositionOffset = 0;
    if ((flags & kHasSampleDuration) != 0) r.U32(sample.duration);
    if ((flags & kHasSampleSize) != 0) r.U32(sample.size);
    if ((flags & kHasSampleFlags) != 0) r.U32(sampleFlags);
    if ((flags & kHasCompositionOffset) != 0) r.U32(compositionOffset);
    // Signed in version 1; version 0 files do not reach past 2^31 either.
    sample.compositionOffset = int32_t(compositionOffset);
    sample.sync = sound || (sampleFlags & (kNotSync | kDependsOnOthers)) == 0;
    // With nothing given per sample, the samples after the first are all alike: added at once.
    const uint64_t alike = entrySize == 0 && i > 0 ? count - i : 1;
    if (sample.size == 0 || offset > fileSize || alike > (fileSize - offset) / sample.size)
      return invalidSampleTable;
    sample.fileOffset = offset;
    if (!media.samples.Append(sample, alike)) return invalidSampleTable;
    offset += alike * sample.size;
    i += alike;
  }
  fragment.next = offset;
  return noErr;
}

// One `moof`: the runs of each of its track fragments.
OSErr ReadFragment(ByteReader moof, uint64_t moofOffset, uint64_t fileSize,
                   std::vector<FragmentTrack>& tracks) {
  uint64_t implicitOffset = moofOffset;
  ChildAtom traf, child;
  AtomWalk walk;
  while ((walk = NextChildAtom(moof, traf)) == AtomWalk::atom) {
    if (traf.type != kTraf) continue;
    TrackFragment fragment;
    AtomWalk inner;
    while ((inner = NextChildAtom(traf.payload, child)) == AtomWalk::atom) {
      OSErr err = noErr;
      if (child.type == kTfhd) {
        if (fragment.track != nullptr) return badPublicMovieAtom;
        err = ReadTrackFragmentHeader(child.payload, moofOffset, implicitOffset, tracks, fragment);
      } else if (child.type == kTrun) {
        if (fragment.track == nullptr) return badPublicMovieAtom;
        err = ReadTrackRun(child.payload, fileSize, fragment);
        implicitOffset = fragment.next;
      }
      if (err != noErr) return err;
    }
    if (inner != AtomWalk::end) return badPublicMovieAtom;
  }
  return walk == AtomWalk::end ? noErr : badPublicMovieAtom;
}

}  // namespace

OSErr ReadMovieFragments(MovieFileIO& file, uint64_t fileSize, Movie& movie) {
  try {
    std::vector<FragmentTrack> tracks;
    if (!ReadTrackExtends(movie, tracks)) return badPublicMovieAtom;
    TopLevelAtom atom;
    uint64_t offset = 0;
    std::vector<uint8_t> payload;
    // The fragments that a reader walking the file reaches: up to its end or to bytes that do
    // not parse.
    for (uint32_t atoms = 0;
         atoms < kMaxTopLevelAtoms && ReadTopLevelAtom(file, offset, fileSize, atom) == AtomWalk::atom;
         ++atoms) {
      offset = atom.offset + atom.size;
      if (atom.type != kMoof) continue;
      if (atom.size - atom.headerSize > std::numeric_limits<size_t>::max() / 2) return memFullErr;
      payload.resize(size_t(atom.size - atom.headerSize));
      if (!file.Read(atom.offset + atom.headerSize, payload.data(), payload.size())) return ioErr;
      const OSErr err =
          ReadFragment(ByteReader(payload.data(), payload.size()), atom.offset, fileSize, tracks);
      if (err != noErr) return err;
    }
    // The file's movie atom is the form of these tracks that a save would start from: the
    // writer keeps it as read, fragments not included.
    for (Track& track : movie.tracks) track.media.samplesAsRead = track.media.samples.size();
    return noErr;
  } catch (const std::exception&) {  // out of memory, or a size past what a vector can hold
    return memFullErr;
  }
}

}  // namespace qtl
