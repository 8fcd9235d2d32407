#include "qtlayer/movie_writer.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "qtlayer/time_scales.h"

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

// Begins a movie or media header: version (1 when a time needs 64 bits), flags, the times and
// the time scale, in the order both headers share.
size_t BeginTimedHeader(AtomWriter& w, FourCC type, uint64_t creation, uint64_t modification,
                        uint32_t timeScale, uint64_t duration) {
  const uint8_t version = std::max({creation, modification, duration}) > kMax32 ? 1 : 0;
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
  const size_t atom = BeginTimedHeader(w, kMvhd, movie.creationTime, movie.modificationTime,
                                       movie.timeScale, MovieDuration(movie));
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
  const uint64_t duration = TrackDuration(track, movieTimeScale);
  const uint8_t version =
      std::max({track.creationTime, track.modificationTime, duration}) > kMax32 ? 1 : 0;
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

void PutEdits(AtomWriter& w, const std::vector<Edit>& edits) {
  if (edits.empty()) return;
  bool wide = false;
  for (const Edit& edit : edits)
    wide = wide || uint64_t(edit.trackDuration) > kMax32 ||
           edit.mediaTime < std::numeric_limits<int32_t>::min() ||
           edit.mediaTime > std::numeric_limits<int32_t>::max();
  const size_t edts = w.Begin(kEdts);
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
  w.End(edts);
}

void PutMediaHeader(AtomWriter& w, const Media& media) {
  const size_t atom = BeginTimedHeader(w, kMdhd, media.creationTime, media.modificationTime,
                                       media.timeScale, MediaDuration(media));
  w.U16(media.language);
  w.U16(media.quality);
  w.End(atom);
}

void PutHandler(AtomWriter& w, const Handler& handler) {
  const size_t atom = w.BeginFull(kHdlr, 0, 0);
  w.U32(handler.componentType != 0 ? handler.componentType : kMhlr);
  w.U32(handler.componentSubtype);
  w.U32(handler.manufacturer);
  w.U32(handler.componentFlags);
  w.U32(handler.componentFlagsMask);
  PutPascalString(w, handler.name);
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

void PutDescriptions(AtomWriter& w, const std::vector<SampleDescription>& descriptions) {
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

// A run-length table of one 32-bit value per sample: {run, value} entries.
void PutSampleRuns(AtomWriter& w, FourCC type, uint8_t version, const std::vector<Sample>& samples,
                   uint32_t (*value)(const Sample&)) {
  const size_t atom = w.BeginFull(type, version, 0);
  const size_t countAt = w.Size();
  w.U32(0);
  uint32_t entries = 0;
  for (size_t i = 0; i < samples.size();) {
    size_t run = 1;
    while (i + run < samples.size() && value(samples[i + run]) == value(samples[i]) && run < kMax32)
      ++run;
    w.U32(uint32_t(run));
    w.U32(value(samples[i]));
    ++entries;
    i += run;
  }
  PutU32(w.Result().data() + countAt, entries);
  w.End(atom);
}

void PutTimeToSample(AtomWriter& w, const std::vector<Sample>& samples) {
  PutSampleRuns(w, kStts, 0, samples, [](const Sample& s) { return s.duration; });
}

// Only when some sample is displayed at another time than it is decoded; version 1 marks
// negative offsets.
void PutCompositionOffsets(AtomWriter& w, const std::vector<Sample>& samples) {
  const auto offsetOf = [](const Sample& s) { return uint32_t(s.compositionOffset); };
  if (std::all_of(samples.begin(), samples.end(), [](const Sample& s) { return s.compositionOffset == 0; }))
    return;
  const bool negative = std::any_of(samples.begin(), samples.end(),
                                    [](const Sample& s) { return s.compositionOffset < 0; });
  PutSampleRuns(w, kCtts, negative ? 1 : 0, samples, offsetOf);
}

void PutSyncSamples(AtomWriter& w, const std::vector<Sample>& samples) {
  const auto syncCount = size_t(std::count_if(samples.begin(), samples.end(),
                                              [](const Sample& s) { return s.sync; }));
  if (syncCount == samples.size()) return;  // no table: every sample is a sync sample
  const size_t atom = w.BeginFull(kStss, 0, 0);
  w.U32(uint32_t(syncCount));
  for (size_t i = 0; i < samples.size(); ++i)
    if (samples[i].sync) w.U32(uint32_t(i + 1));
  w.End(atom);
}

void PutSampleSizes(AtomWriter& w, const std::vector<Sample>& samples) {
  // One size for all, unless that size is 0, which the format reads as "a table follows".
  const bool common =
      !samples.empty() && samples.front().size != 0 &&
      std::all_of(samples.begin(), samples.end(),
                  [&](const Sample& s) { return s.size == samples.front().size; });
  const size_t atom = w.BeginFull(kStsz, 0, 0);
  w.U32(common ? samples.front().size : 0);
  w.U32(uint32_t(samples.size()));
  if (!common)
    for (const Sample& sample : samples) w.U32(sample.size);
  w.End(atom);
}

// Samples that follow each other in the file with one description share a chunk.
void PutChunks(AtomWriter& w, const std::vector<Sample>& samples) {
  std::vector<uint64_t> chunkOffsets;
  std::vector<uint32_t> chunkCounts, chunkDescriptions;
  for (size_t i = 0; i < samples.size(); ++i) {
    const Sample& sample = samples[i];
    const bool continues = i != 0 &&
                           samples[i - 1].fileOffset + samples[i - 1].size == sample.fileOffset &&
                           samples[i - 1].descriptionIndex == sample.descriptionIndex;
    if (continues) {
      ++chunkCounts.back();
    } else {
      chunkOffsets.push_back(sample.fileOffset);
      chunkCounts.push_back(1);
      chunkDescriptions.push_back(sample.descriptionIndex);
    }
  }
  const size_t stsc = w.BeginFull(kStsc, 0, 0);
  const size_t countAt = w.Size();
  w.U32(0);
  uint32_t entries = 0;
  for (size_t c = 0; c < chunkOffsets.size(); ++c) {
    if (c != 0 && chunkCounts[c] == chunkCounts[c - 1] &&
        chunkDescriptions[c] == chunkDescriptions[c - 1])
      continue;
    w.U32(uint32_t(c + 1));
    w.U32(chunkCounts[c]);
    w.U32(chunkDescriptions[c]);
    ++entries;
  }
  PutU32(w.Result().data() + countAt, entries);
  w.End(stsc);

  PutSampleSizes(w, samples);

  const bool wide = std::any_of(chunkOffsets.begin(), chunkOffsets.end(),
                                [](uint64_t offset) { return offset > kMax32; });
  const size_t offsets = w.BeginFull(wide ? kCo64 : kStco, 0, 0);
  w.U32(uint32_t(chunkOffsets.size()));
  for (uint64_t offset : chunkOffsets) {
    if (wide)
      w.U64(offset);
    else
      w.U32(uint32_t(offset));
  }
  w.End(offsets);
}

void PutUserData(AtomWriter& w, const UserDataList& list) {
  if (list.items.empty()) return;
  const size_t udta = w.Begin(kUdta);
  for (const UserDataItem& item : list.items) {
    const size_t atom = w.Begin(item.type);
    if (IsTextItemType(item.type)) {
      const std::vector<uint8_t> bytes = EncodeTextEntries(item.texts);
      w.Bytes(bytes.data(), bytes.size());
    } else {
      w.Bytes(item.bytes.data(), item.bytes.size());
    }
    w.End(atom);
  }
  w.End(udta);
}

void PutRawAtoms(AtomWriter& w, const std::vector<RawAtom>& atoms) {
  for (const RawAtom& atom : atoms) {
    const size_t begin = w.Begin(atom.type);
    w.Bytes(atom.payload.data(), atom.payload.size());
    w.End(begin);
  }
}

void PutTrack(AtomWriter& w, const Track& track, uint32_t movieTimeScale) {
  const Media& media = track.media;
  const size_t trak = w.Begin(kTrak);
  PutTrackHeader(w, track, movieTimeScale);
  PutEdits(w, track.edits);
  PutRawAtoms(w, track.otherAtoms);
  const size_t mdia = w.Begin(kMdia);
  PutMediaHeader(w, media);
  PutHandler(w, media.handler);
  const size_t minf = w.Begin(kMinf);
  PutMediaTypeHeader(w, media);
  PutDataInformation(w);
  const size_t stbl = w.Begin(kStbl);
  PutDescriptions(w, media.descriptions);
  PutTimeToSample(w, media.samples);
  PutCompositionOffsets(w, media.samples);
  PutSyncSamples(w, media.samples);
  PutChunks(w, media.samples);
  w.End(stbl);
  w.End(minf);
  w.End(mdia);
  PutUserData(w, track.userData);
  w.End(trak);
}

bool WriteAtomHeader(MovieFileIO& file, uint64_t offset, uint32_t size, FourCC type) {
  uint8_t header[8];
  PutU32(header, size);
  PutU32(header + 4, type);
  return file.Write(offset, header, sizeof header);
}

// Turns `size` bytes at `offset` into free space: one `free` atom, or a 64-bit one when it is
// that large. `size` is at least 8.
bool WriteFreeSpace(MovieFileIO& file, uint64_t offset, uint64_t size) {
  if (size <= kMax32) return WriteAtomHeader(file, offset, uint32_t(size), kFree);
  uint8_t header[16];
  PutU32(header, 1);
  PutU32(header + 4, kFree);
  PutU64(header + 8, size);
  return size >= 16 && file.Write(offset, header, sizeof header);
}

// Before anything is appended: give a last atom that runs to the end of the file its real size,
// so that it stops where the appended bytes begin.
// A file with a damaged tail takes nothing at its end.
bool CloseLastAtom(MovieFileIO& file, MovieFileLayout& layout) {
  if (layout.damagedTail) return false;
  if (!layout.lastAtomToEndOfFile) return true;
  const uint64_t size = file.Size() - layout.lastAtomOffset;
  if (size > kMax32) return false;  // its 8-byte header has no room for a 64-bit size
  uint8_t field[4];
  PutU32(field, uint32_t(size));
  if (!file.Write(layout.lastAtomOffset, field, 4)) return false;
  layout.lastAtomToEndOfFile = false;
  return true;
}

bool BuildInto(const Movie& movie, std::vector<uint8_t>& atom) {
  try {
    atom = BuildMovieAtom(movie);
    return atom.size() <= kMax32;
  } catch (const std::exception&) {  // out of memory, or a size past what a vector can hold
    return false;
  }
}

}  // namespace

uint64_t MediaDuration(const Media& media) {
  uint64_t total = 0;
  for (const Sample& sample : media.samples) total += sample.duration;
  return total;
}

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

std::vector<uint8_t> EncodeTextEntries(const std::vector<TextEntry>& entries) {
  AtomWriter w;
  for (const TextEntry& entry : entries) {
    const size_t length = std::min<size_t>(entry.text.size(), 0xFFFF);
    w.U16(uint16_t(length));
    w.U16(entry.regionCode);
    w.Bytes(entry.text.data(), length);
  }
  return std::move(w.Result());
}

std::vector<uint8_t> BuildMovieAtom(const Movie& movie) {
  AtomWriter w;
  const size_t moov = w.Begin(kMoov);
  PutMovieHeader(w, movie);
  for (const Track& track : movie.tracks) PutTrack(w, track, movie.timeScale);
  PutRawAtoms(w, movie.otherAtoms);
  PutUserData(w, movie.userData);
  w.End(moov);
  return std::move(w.Result());
}

OSErr StartMovieFile(MovieFileIO& file, MovieFileLayout& layout) {
  AtomWriter w;
  const size_t ftyp = w.Begin(kFtyp);
  w.U32(kQt);
  w.U32(0x20050300);
  w.U32(kQt);
  w.End(ftyp);
  w.End(w.Begin(kWide));
  w.End(w.Begin(kMdat));
  if (!file.Write(0, w.Result().data(), w.Size())) return ioErr;
  layout = MovieFileLayout{};
  layout.mediaDataOffset = w.Size() - 16;
  layout.mediaDataSize = 16;
  return noErr;
}

OSErr AppendMediaData(MovieFileIO& file, MovieFileLayout& layout, const void* data, size_t size,
                      uint64_t& offset) {
  if (!CloseLastAtom(file, layout)) return ioErr;
  const uint64_t end = file.Size();
  if (layout.mediaDataSize == 0 || layout.mediaDataOffset + layout.mediaDataSize != end) {
    // Start new media data at the end: a `wide` placeholder, then an empty `mdat`.
    if (!WriteAtomHeader(file, end, 8, kWide) || !WriteAtomHeader(file, end + 8, 8, kMdat))
      return ioErr;
    layout.mediaDataOffset = end;
    layout.mediaDataSize = 16;
  }
  offset = layout.mediaDataOffset + layout.mediaDataSize;
  if (size == 0) return noErr;
  if (!file.Write(offset, data, size)) return ioErr;
  layout.mediaDataSize += size;
  // The mdat header counts its data: 32 bits after the `wide`, or 64 bits over it past 4 GiB.
  const uint64_t mdatSize = layout.mediaDataSize - 8;
  if (mdatSize <= kMax32) {
    uint8_t field[4];
    PutU32(field, uint32_t(mdatSize));
    return file.Write(layout.mediaDataOffset + 8, field, 4) ? noErr : ioErr;
  }
  uint8_t header[16];
  PutU32(header, 1);
  PutU32(header + 4, kMdat);
  PutU64(header + 8, layout.mediaDataSize);
  return file.Write(layout.mediaDataOffset, header, sizeof header) ? noErr : ioErr;
}

OSErr AddMovieAtom(MovieFileIO& file, MovieFileLayout& layout, const Movie& movie) {
  std::vector<uint8_t> atom;
  if (!BuildInto(movie, atom)) return memFullErr;
  if (!CloseLastAtom(file, layout)) return ioErr;
  const uint64_t end = file.Size();
  if (!file.Write(end, atom.data(), atom.size())) return ioErr;
  if (layout.movieAtomSize != 0 && !WriteFreeSpace(file, layout.movieAtomOffset, layout.movieAtomSize))
    return ioErr;
  // Any other movie atom before the new one would be found first.
  uint8_t freeType[4];
  PutU32(freeType, kFree);
  for (uint64_t other : layout.laterMovieAtoms)
    if (!file.Write(other + 4, freeType, 4)) return ioErr;
  layout.laterMovieAtoms.clear();
  layout.movieAtomOffset = end;
  layout.movieAtomSize = atom.size();
  return noErr;
}

OSErr UpdateMovieAtom(MovieFileIO& file, MovieFileLayout& layout, const Movie& movie) {
  if (layout.movieAtomSize == 0) return AddMovieAtom(file, layout, movie);
  std::vector<uint8_t> atom;
  if (!BuildInto(movie, atom)) return memFullErr;
  // The room: the old atom and the free atoms right after it, or everything when it ends the file.
  const uint64_t fileSize = file.Size();
  uint64_t room = layout.movieAtomSize;
  TopLevelAtom next;
  while (ReadTopLevelAtom(file, layout.movieAtomOffset + room, fileSize, next) == AtomWalk::atom &&
         (next.type == kFree || next.type == kSkip))
    room += next.size;
  const bool endsFile = layout.movieAtomOffset + room >= fileSize;
  const uint64_t size = atom.size();
  const bool fits = endsFile ? (size >= room || room - size >= 8) : (size == room || size + 8 <= room);
  if (!fits) return AddMovieAtom(file, layout, movie);
  if (!file.Write(layout.movieAtomOffset, atom.data(), atom.size())) return ioErr;
  if (size < room && !WriteFreeSpace(file, layout.movieAtomOffset + size, room - size)) return ioErr;
  layout.movieAtomSize = size;
  if (endsFile) layout.lastAtomToEndOfFile = false;  // what ran to the end now has real sizes
  return noErr;
}

}  // namespace qtl
