#include "qtlayer/movies/movie_writer.h"

#include <algorithm>
#include <limits>

#include "qtlayer/movies/sample_table_atoms.h"
#include "qtlayer/core/time_scales.h"

namespace qtl {
namespace {

constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();

void PutTime(AtomWriter& w, uint8_t version, uint64_t value) {
  if (version == 1)
    w.U64(value);
  else
    w.U32(uint32_t(value));
}

void PutMatrix(AtomWriter& w, const Matrix& matrix) {
  for (int32_t v : matrix.values) w.U32(uint32_t(v));
}

void PutPascalString(AtomWriter& w, const std::string& text) {
  const size_t length = std::min<size_t>(text.size(), 255);
  w.U8(uint8_t(length));
  w.Bytes(text.data(), length);
}

// A header's version: the one it was read with, or 1 when a time needs 64 bits.
uint8_t HeaderVersion(uint8_t asRead, std::initializer_list<uint64_t> times) {
  return std::max(times) > kMax32 ? 1 : asRead;
}

// Begins a movie or media header: version, flags, the times and the time scale, in the order
// both headers share.
size_t BeginTimedHeader(AtomWriter& w, FourCC type, uint8_t versionAsRead, uint64_t creation,
                        uint64_t modification, uint32_t timeScale, uint64_t duration) {
  const uint8_t version = HeaderVersion(versionAsRead, {creation, modification, duration});
  const size_t atom = w.BeginFull(type, version, 0);
  PutTime(w, version, creation);
  PutTime(w, version, modification);
  w.U32(timeScale);
  PutTime(w, version, duration);
  return atom;
}

void PutMovieHeader(AtomWriter& w, const Movie& movie) {
  uint32_t nextTrackId = 1;
  for (const Track& track : movie.tracks) nextTrackId = std::max(nextTrackId, track.id + 1);
  const uint64_t duration = DurationToWrite(MovieDuration(movie), movie.derivedWhenStored, movie.duration);
  const size_t atom = BeginTimedHeader(w, kMvhd, movie.headerVersion, movie.creationTime,
                                       movie.modificationTime, movie.timeScale, duration);
  w.U32(uint32_t(movie.preferredRate));
  w.U16(uint16_t(movie.preferredVolume));
  w.Zeros(10);
  PutMatrix(w, movie.matrix);
  w.U32(movie.previewTime);
  w.U32(movie.previewDuration);
  w.U32(movie.posterTime);
  w.U32(movie.selectionTime);
  w.U32(movie.selectionDuration);
  w.U32(movie.currentTime);
  w.U32(nextTrackId);
  w.End(atom);
}

void PutTrackHeader(AtomWriter& w, const Track& track, uint32_t movieTimeScale) {
  const uint64_t duration =
      DurationToWrite(TrackDuration(track, movieTimeScale), track.derivedWhenStored, track.duration);
  const uint8_t version =
      HeaderVersion(track.headerVersion, {track.creationTime, track.modificationTime, duration});
  const size_t atom = w.BeginFull(kTkhd, version, (track.otherFlags & ~1u) | (track.enabled ? 1 : 0));
  PutTime(w, version, track.creationTime);
  PutTime(w, version, track.modificationTime);
  w.U32(track.id);
  w.U32(0);
  PutTime(w, version, duration);
  w.Zeros(8);
  w.U16(uint16_t(track.layer));
  w.U16(uint16_t(track.alternateGroup));
  w.U16(uint16_t(track.volume));
  w.U16(0);
  PutMatrix(w, track.matrix);
  w.U32(uint32_t(track.width));
  w.U32(uint32_t(track.height));
  w.End(atom);
}

void PutMediaHeader(AtomWriter& w, const Media& media) {
  const uint64_t duration = DurationToWrite(MediaDuration(media), media.derivedWhenStored, media.duration);
  const size_t atom = BeginTimedHeader(w, kMdhd, media.headerVersion, media.creationTime,
                                       media.modificationTime, media.timeScale, duration);
  w.U16(media.language);
  w.U16(media.quality);
  w.End(atom);
}

// A handler read from a file keeps its component type (0 in some formats) and its name's form.
void PutHandler(AtomWriter& w, const Handler& handler, bool asRead) {
  const size_t atom = w.BeginFull(kHdlr, 0, 0);
  w.U32(handler.componentType != 0 || asRead ? handler.componentType : kMhlr);
  w.U32(handler.componentSubtype);
  w.U32(handler.manufacturer);
  w.U32(handler.componentFlags);
  w.U32(handler.componentFlagsMask);
  if (handler.nameTerminated) {
    w.Bytes(handler.name.data(), handler.name.size());
    w.U8(0);
  } else {
    PutPascalString(w, handler.name);
  }
  w.End(atom);
}

// The media-type specific header of `minf`: video, sound, or the base one of other media.
void PutMediaTypeHeader(AtomWriter& w, const Media& media) {
  const FourCC type = media.handler.componentSubtype;
  if (type == kSoun) {
    const size_t atom = w.BeginFull(kSmhd, 0, 0);
    w.U16(uint16_t(media.balance));
    w.U16(0);
    w.End(atom);
    return;
  }
  const auto putGraphics = [&] {
    w.U16(media.graphicsMode);
    for (uint16_t c : media.opColor) w.U16(c);
  };
  if (type == kVide) {
    const size_t atom = w.BeginFull(kVmhd, 0, 1);  // flag 1: no lean ahead
    putGraphics();
    w.End(atom);
    return;
  }
  const size_t gmhd = w.Begin(kGmhd);
  if (!media.baseMediaHeader.empty()) {  // as read: it may hold more than the base information
    w.Bytes(media.baseMediaHeader.data(), media.baseMediaHeader.size());
    w.End(gmhd);
    return;
  }
  const size_t gmin = w.BeginFull(kGmin, 0, 0);
  putGraphics();
  w.U16(uint16_t(media.balance));
  w.U16(0);
  w.End(gmin);
  w.End(gmhd);
}

// The data reference: one alias that points at this very file.
void PutDataInformation(AtomWriter& w) {
  const size_t hdlr = w.BeginFull(kHdlr, 0, 0);
  w.U32(kDhlr);
  w.U32(kAlis);
  w.Zeros(12);
  PutPascalString(w, "Alias Data Handler");
  w.End(hdlr);
  const size_t dinf = w.Begin(kDinf);
  const size_t dref = w.BeginFull(kDref, 0, 0);
  w.U32(1);
  w.End(w.BeginFull(kAlis, 0, 1));  // flag 1: the data is in the same file
  w.End(dref);
  w.End(dinf);
}

// A media without samples may have no description: it then gets no `stsd`, since readers
// refuse one without entries (and with it the whole file).
void PutDescriptions(AtomWriter& w, const std::vector<SampleDescription>& descriptions) {
  if (descriptions.empty()) return;
  const size_t atom = w.BeginFull(kStsd, 0, 0);
  w.U32(uint32_t(descriptions.size()));
  for (const SampleDescription& description : descriptions) {
    std::vector<uint8_t> bytes = description.bytes;
    if (bytes.size() < 16) bytes.resize(16, 0);
    PutU32(bytes.data(), uint32_t(bytes.size()));
    PutU32(bytes.data() + 4, description.dataFormat);
    bytes[14] = 0;  // one data reference: this file
    bytes[15] = 1;
    w.Bytes(bytes.data(), bytes.size());
  }
  w.End(atom);
}

void PutUserData(AtomWriter& w, const UserDataList& list) {
  if (list.items.empty()) return;
  const size_t udta = w.Begin(kUdta);
  for (const UserDataItem& item : list.items) {
    const size_t atom = w.Begin(item.type);
    w.Bytes(item.bytes.data(), item.bytes.size());
    w.End(atom);
  }
  w.End(udta);
}

// Writes a container's uninterpreted atoms back in their places: `In(slot)` puts those that
// followed the interpreted atom `slot` in the file (kAtStart: those before all of them); atoms
// with no place of their own go where the container's `usual` slot is.
struct RawPlaces {
  AtomWriter& w;
  const std::vector<RawAtom>& atoms;
  FourCC usual;
  void In(FourCC slot) const {
    for (const RawAtom& atom : atoms) {
      if ((atom.after == 0 ? usual : atom.after) != slot) continue;
      const size_t begin = w.Begin(atom.type);
      w.Bytes(atom.payload.data(), atom.payload.size());
      w.End(begin);
    }
  }
};

// The edit list, among the other atoms of `edts` as they were read.
void PutEdits(AtomWriter& w, const Track& track) {
  const std::vector<Edit>& edits = track.edits;
  if (edits.empty() && track.editAtoms.empty()) return;
  bool wide = false;
  for (const Edit& edit : edits)
    wide = wide || uint64_t(edit.trackDuration) > kMax32 ||
           edit.mediaTime < std::numeric_limits<int32_t>::min() ||
           edit.mediaTime > std::numeric_limits<int32_t>::max();
  const RawPlaces raw{w, track.editAtoms, kElst};
  const size_t edts = w.Begin(kEdts);
  raw.In(kAtStart);
  if (edits.empty()) {
    raw.In(kElst);
    w.End(edts);
    return;
  }
  const size_t elst = w.BeginFull(kElst, wide ? 1 : 0, 0);
  w.U32(uint32_t(edits.size()));
  for (const Edit& edit : edits) {
    if (wide) {
      w.U64(uint64_t(edit.trackDuration));
      w.U64(uint64_t(edit.mediaTime));
    } else {
      w.U32(uint32_t(edit.trackDuration));
      w.U32(uint32_t(int32_t(edit.mediaTime)));
    }
    w.U32(uint32_t(edit.mediaRate));
  }
  w.End(elst);
  raw.In(kElst);
  w.End(edts);
}

void PutSampleTable(AtomWriter& w, const Media& media) {
  if (!media.sampleTableAsRead.empty() && media.samples.size() == media.samplesAsRead &&
      media.descriptions.size() == media.descriptionsAsRead) {
    w.Bytes(media.sampleTableAsRead.data(), media.sampleTableAsRead.size());
    return;
  }
  const RawPlaces raw{w, media.sampleTableAtoms, kStco};
  const size_t stbl = w.Begin(kStbl);
  raw.In(kAtStart);
  PutDescriptions(w, media.descriptions);
  raw.In(kStsd);
  PutTimeToSample(w, media.samples);
  raw.In(kStts);
  PutCompositionOffsets(w, media.samples);
  raw.In(kCtts);
  PutSyncSamples(w, media.samples);
  raw.In(kStss);
  PutSampleToChunk(w, media.samples);
  raw.In(kStsc);
  PutSampleSizes(w, media.samples);
  raw.In(kStsz);
  PutChunkOffsets(w, media.samples);
  raw.In(kStco);
  w.End(stbl);
}

// A media read from a file keeps its media header and data reference as they were.
void PutMediaInformation(AtomWriter& w, const Media& media) {
  const RawPlaces raw{w, media.informationAtoms, kStbl};
  const size_t minf = w.Begin(kMinf);
  if (media.informationAsRead) {
    raw.In(kAtStart);
  } else {
    PutMediaTypeHeader(w, media);
    PutDataInformation(w);
  }
  PutSampleTable(w, media);
  raw.In(kStbl);
  w.End(minf);
}

void PutMedia(AtomWriter& w, const Media& media) {
  const RawPlaces raw{w, media.otherAtoms, kHdlr};
  const size_t mdia = w.Begin(kMdia);
  raw.In(kAtStart);
  PutMediaHeader(w, media);
  raw.In(kMdhd);
  PutHandler(w, media.handler, media.informationAsRead);
  raw.In(kHdlr);
  PutMediaInformation(w, media);
  raw.In(kMinf);
  w.End(mdia);
}

void PutTrack(AtomWriter& w, const Track& track, uint32_t movieTimeScale) {
  const RawPlaces raw{w, track.otherAtoms, kEdts};
  const size_t trak = w.Begin(kTrak);
  raw.In(kAtStart);
  PutTrackHeader(w, track, movieTimeScale);
  raw.In(kTkhd);
  PutEdits(w, track);
  raw.In(kEdts);
  PutMedia(w, track.media);
  raw.In(kMdia);
  PutUserData(w, track.userData);
  raw.In(kUdta);
  w.End(trak);
}

}  // namespace

uint64_t DurationToWrite(uint64_t derived, uint64_t derivedWhenStored, uint64_t stored) {
  return derived == derivedWhenStored ? stored : derived;
}

uint64_t MediaDuration(const Media& media) { return media.samples.Durations().Sum(); }

uint64_t TrackDuration(const Track& track, uint32_t movieTimeScale) {
  if (track.edits.empty()) {
    const int64_t length = int64_t(MediaDuration(track.media));
    return uint64_t(RescaleTime(length, track.media.timeScale, movieTimeScale, Rounding::nearest));
  }
  uint64_t total = 0;
  for (const Edit& edit : track.edits) total += uint64_t(std::max<int64_t>(edit.trackDuration, 0));
  return total;
}

uint64_t MovieDuration(const Movie& movie) {
  uint64_t longest = 0;
  for (const Track& track : movie.tracks)
    longest = std::max(longest, TrackDuration(track, movie.timeScale));
  return longest;
}

// The parts of the movie atom that the writer makes anew each time: tracks and user data.
void BuildParts(const Movie& movie, MovieParts& parts) {
  parts.tracks.clear();
  parts.tracks.reserve(movie.tracks.size());
  for (const Track& track : movie.tracks) {
    AtomWriter w;
    PutTrack(w, track, movie.timeScale);
    parts.tracks.push_back(std::move(w.Result()));
  }
  AtomWriter w;
  PutUserData(w, movie.userData);
  parts.userData = std::move(w.Result());
}

std::vector<uint8_t> WriteMovieAtom(const Movie& movie,
                                   const std::vector<const std::vector<uint8_t>*>& tracks,
                                   const std::vector<uint8_t>& userData) {
  AtomWriter w;
  const RawPlaces raw{w, movie.otherAtoms, kTrak};
  const size_t moov = w.Begin(kMoov);
  raw.In(kAtStart);
  PutMovieHeader(w, movie);
  raw.In(kMvhd);
  for (const std::vector<uint8_t>* track : tracks) w.Bytes(track->data(), track->size());
  raw.In(kTrak);
  w.Bytes(userData.data(), userData.size());
  raw.In(kUdta);
  w.End(moov);
  return std::move(w.Result());
}

}  // namespace qtl
