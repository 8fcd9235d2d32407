#include "qtlayer/movie_reader.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace qtl {
namespace {

// What the parse of one movie atom shares: the file's size, which every sample must lie within,
// and how many more samples the movie may still declare. A sample takes at least one byte of the
// file in any well-formed movie, so the file's size bounds the total and with it the memory used.
struct ParseContext {
  uint64_t fileSize = 0;
  uint64_t sampleBudget = 0;
};

// Version and flags of a full atom; only versions 0 and 1 exist for the atoms read here.
bool ReadVersion(ByteReader& r, uint8_t& version, uint32_t& flags) {
  return r.U8(version) && r.U24(flags) && version <= 1;
}

// A time field that is 32 bits wide in version 0 and 64 bits in version 1.
bool ReadTime(ByteReader& r, uint8_t version, uint64_t& value) {
  if (version == 1) return r.U64(value);
  uint32_t v32 = 0;
  if (!r.U32(v32)) return false;
  value = v32;
  return true;
}

bool ReadMatrix(ByteReader& r, Matrix& matrix) {
  for (int32_t& v : matrix.values)
    if (!r.S32(v)) return false;
  return true;
}

bool ReadMovieHeader(ByteReader r, Movie& movie) {
  uint8_t version;
  uint32_t flags;
  if (!ReadVersion(r, version, flags)) return false;
  movie.headerVersion = version;
  return ReadTime(r, version, movie.creationTime) &&
         ReadTime(r, version, movie.modificationTime) && r.U32(movie.timeScale) &&
         movie.timeScale != 0 && ReadTime(r, version, movie.duration) &&
         r.S32(movie.preferredRate) && r.S16(movie.preferredVolume) && r.Skip(10) &&
         ReadMatrix(r, movie.matrix) && r.U32(movie.previewTime) &&
         r.U32(movie.previewDuration) && r.U32(movie.posterTime) && r.U32(movie.selectionTime) &&
         r.U32(movie.selectionDuration) && r.U32(movie.currentTime) && r.U32(movie.nextTrackId);
}

bool ReadTrackHeader(ByteReader r, Track& track) {
  uint8_t version;
  uint32_t flags;
  uint32_t reserved;
  if (!ReadVersion(r, version, flags)) return false;
  track.headerVersion = version;
  track.enabled = (flags & 1) != 0;
  track.otherFlags = flags & ~1u;
  return ReadTime(r, version, track.creationTime) && ReadTime(r, version, track.modificationTime) &&
         r.U32(track.id) && r.U32(reserved) && ReadTime(r, version, track.duration) && r.Skip(8) &&
         r.S16(track.layer) && r.S16(track.alternateGroup) && r.S16(track.volume) && r.Skip(2) &&
         ReadMatrix(r, track.matrix) && r.S32(track.width) && r.S32(track.height);
}

bool ReadEditList(ByteReader r, std::vector<Edit>& edits) {
  uint8_t version;
  uint32_t flags, count;
  if (!ReadVersion(r, version, flags) || !r.U32(count)) return false;
  if (!r.Holds(count, version == 1 ? 20 : 12)) return false;
  edits.assign(count, Edit{});
  for (Edit& edit : edits) {
    if (version == 1) {
      uint64_t duration;
      r.U64(duration);
      r.S64(edit.mediaTime);
      if (duration > uint64_t(std::numeric_limits<int64_t>::max())) return false;
      edit.trackDuration = int64_t(duration);
    } else {
      uint32_t duration;
      int32_t mediaTime;
      r.U32(duration);
      r.S32(mediaTime);
      edit.trackDuration = duration;
      edit.mediaTime = mediaTime;
    }
    r.S32(edit.mediaRate);
  }
  return true;
}

bool ReadEdits(ByteReader r, std::vector<Edit>& edits) {
  ChildAtom child;
  AtomWalk walk;
  while ((walk = NextChildAtom(r, child)) == AtomWalk::atom)
    if (child.type == kElst && !ReadEditList(child.payload, edits)) return false;
  return walk == AtomWalk::end;
}

bool ReadMediaHeader(ByteReader r, Media& media) {
  uint8_t version;
  uint32_t flags;
  if (!ReadVersion(r, version, flags)) return false;
  media.headerVersion = version;
  return ReadTime(r, version, media.creationTime) &&
         ReadTime(r, version, media.modificationTime) && r.U32(media.timeScale) &&
         media.timeScale != 0 && ReadTime(r, version, media.duration) && r.U16(media.language) &&
         r.U16(media.quality);
}

bool ReadHandler(ByteReader r, Handler& handler) {
  uint8_t version;
  uint32_t flags;
  if (!ReadVersion(r, version, flags) || !r.U32(handler.componentType) ||
      !r.U32(handler.componentSubtype) || !r.U32(handler.manufacturer) ||
      !r.U32(handler.componentFlags) || !r.U32(handler.componentFlagsMask))
    return false;
  // The name is a counted string; some writers put a zero-terminated one instead, which shows
  // as a count that does not fit.
  const auto* at = reinterpret_cast<const char*>(r.Current());
  const size_t left = r.Remaining();
  if (left == 0) {
    handler.name.clear();
  } else if (size_t(uint8_t(at[0])) < left) {
    handler.name.assign(at + 1, uint8_t(at[0]));
  } else {
    handler.name.assign(at, std::find(at, at + left, '\0'));
    handler.nameTerminated = true;
  }
  return true;
}

bool ReadVideoMediaHeader(ByteReader r, Media& media) {
  uint8_t version;
  uint32_t flags;
  return ReadVersion(r, version, flags) && r.U16(media.graphicsMode) && r.U16(media.opColor[0]) &&
         r.U16(media.opColor[1]) && r.U16(media.opColor[2]);
}

bool ReadSoundMediaHeader(ByteReader r, Media& media) {
  uint8_t version;
  uint32_t flags;
  return ReadVersion(r, version, flags) && r.S16(media.balance);
}

// Keeps an atom the model does not interpret, after the interpreted sibling `after`.
void KeepRawAtom(const ChildAtom& child, FourCC after, std::vector<RawAtom>& atoms) {
  RawAtom& atom = atoms.emplace_back();
  atom.type = child.type;
  atom.payload.assign(child.payload.Current(), child.payload.Current() + child.payload.Remaining());
  atom.after = after;
}

// The whole atom, header included, as the file holds it.
std::vector<uint8_t> WholeAtom(const ChildAtom& child) {
  const uint8_t* start = child.payload.Current() - child.headerSize;
  return {start, child.payload.Current() + child.payload.Remaining()};
}

// The sample table atoms of one media, found before they are combined.
struct SampleTables {
  bool hasSyncTable = false;
  ByteReader descriptions, timeToSample, compositionOffsets, syncSamples, sampleToChunk,
      sampleSizes, chunkOffsets;
  size_t chunkOffsetSize = 4;
};

bool ReadDescriptions(ByteReader r, std::vector<SampleDescription>& descriptions) {
  uint8_t version;
  uint32_t flags, count;
  if (r.Remaining() == 0) return true;  // no stsd: a media without samples
  if (!ReadVersion(r, version, flags) || !r.U32(count) || !r.Holds(count, 16)) return false;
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

OSErr BuildSamples(const SampleTables& tables, Media& media, ParseContext& context) {
  if (!ReadDescriptions(tables.descriptions, media.descriptions)) return badPublicMovieAtom;

  // Sizes: the sample count comes from here and is checked before anything is sized by it.
  uint8_t version;
  uint32_t flags, commonSize = 0, count = 0;
  ByteReader sizes = tables.sampleSizes;
  if (sizes.Remaining() != 0) {
    if (!ReadVersion(sizes, version, flags) || !sizes.U32(commonSize) || !sizes.U32(count))
      return invalidSampleTable;
    if (commonSize == 0 ? !sizes.Holds(count, 4) : uint64_t(count) * commonSize > context.fileSize)
      return invalidSampleTable;
  }
  if (count > context.sampleBudget) return invalidSampleTable;
  context.sampleBudget -= count;
  std::vector<Sample>& samples = media.samples;
  samples.assign(count, Sample{});
  for (Sample& sample : samples) {
    sample.size = commonSize;
    if (commonSize == 0) sizes.U32(sample.size);
  }

  // Durations, run-length coded. Counts beyond the samples are ignored; too few are an error.
  ByteReader times = tables.timeToSample;
  size_t next = 0;
  if (times.Remaining() != 0) {
    uint32_t entries;
    if (!ReadVersion(times, version, flags) || !times.U32(entries) || !times.Holds(entries, 8))
      return invalidSampleTable;
    for (uint32_t i = 0; i < entries && next < count; ++i) {
      uint32_t run, delta;
      times.U32(run);
      times.U32(delta);
      const size_t end = next + std::min<size_t>(run, count - next);
      for (; next < end; ++next) samples[next].duration = delta;
    }
  }
  if (next != count) return invalidSampleTable;

  // Composition offsets, run-length coded like the durations; samples past the table have none.
  ByteReader offsets = tables.compositionOffsets;
  if (offsets.Remaining() != 0) {
    uint32_t entries;
    if (!ReadVersion(offsets, version, flags) || !offsets.U32(entries) || !offsets.Holds(entries, 8))
      return invalidSampleTable;
    next = 0;
    for (uint32_t i = 0; i < entries && next < count; ++i) {
      uint32_t run;
      int32_t offset;
      offsets.U32(run);
      offsets.S32(offset);
      const size_t end = next + std::min<size_t>(run, count - next);
      for (; next < end; ++next) samples[next].compositionOffset = offset;
    }
  }

  // Chunk offsets, then the chunks' samples: each chunk holds its samples back to back.
  ByteReader offsetTable = tables.chunkOffsets;
  std::vector<uint64_t> chunkOffsets;
  if (offsetTable.Remaining() != 0) {
    uint32_t entries;
    if (!ReadVersion(offsetTable, version, flags) || !offsetTable.U32(entries) ||
        !offsetTable.Holds(entries, tables.chunkOffsetSize))
      return invalidSampleTable;
    chunkOffsets.resize(entries);
    for (uint64_t& offset : chunkOffsets) {
      if (tables.chunkOffsetSize == 8) {
        offsetTable.U64(offset);
      } else {
        uint32_t offset32;
        offsetTable.U32(offset32);
        offset = offset32;
      }
    }
  }
  ByteReader chunks = tables.sampleToChunk;
  next = 0;
  if (chunks.Remaining() != 0) {
    uint32_t entries;
    if (!ReadVersion(chunks, version, flags) || !chunks.U32(entries) || !chunks.Holds(entries, 12))
      return invalidSampleTable;
    const uint64_t chunkCount = chunkOffsets.size();
    uint32_t firstChunk = 0, perChunk = 0, descriptionIndex = 0;
    if (entries != 0) {
      chunks.U32(firstChunk);
      chunks.U32(perChunk);
      chunks.U32(descriptionIndex);
    }
    for (uint32_t i = 0; i < entries && next < count; ++i) {
      uint64_t endChunk = chunkCount + 1;
      uint32_t nextFirst = 0, nextPerChunk = 0, nextDescription = 0;
      if (i + 1 < entries) {
        chunks.U32(nextFirst);
        chunks.U32(nextPerChunk);
        chunks.U32(nextDescription);
        endChunk = std::min<uint64_t>(nextFirst, endChunk);
      }
      if (firstChunk == 0 || firstChunk > chunkCount || (i + 1 < entries && nextFirst <= firstChunk))
        return invalidSampleTable;
      if (descriptionIndex == 0 || descriptionIndex > media.descriptions.size())
        return invalidSampleTable;
      for (uint64_t chunk = firstChunk; chunk < endChunk && next < count; ++chunk) {
        uint64_t offset = chunkOffsets[size_t(chunk - 1)];
        for (uint32_t s = 0; s < perChunk && next < count; ++s, ++next) {
          Sample& sample = samples[next];
          if (offset > context.fileSize || sample.size > context.fileSize - offset)
            return invalidSampleTable;
          sample.fileOffset = offset;
          sample.descriptionIndex = descriptionIndex;
          offset += sample.size;
        }
      }
      firstChunk = nextFirst;
      perChunk = nextPerChunk;
      descriptionIndex = nextDescription;
    }
  }
  if (next != count) return invalidSampleTable;

  // Sync samples: without the table every sample is one.
  if (tables.hasSyncTable) {
    ByteReader sync = tables.syncSamples;
    uint32_t entries;
    if (!ReadVersion(sync, version, flags) || !sync.U32(entries) || !sync.Holds(entries, 4))
      return invalidSampleTable;
    for (Sample& sample : samples) sample.sync = false;
    for (uint32_t i = 0; i < entries; ++i) {
      uint32_t number;
      sync.U32(number);
      if (number == 0 || number > count) return invalidSampleTable;
      samples[number - 1].sync = true;
    }
  }
  return noErr;
}

constexpr FourCC kSampleTableTypes[] = {kStsd, kStts, kCtts, kStss, kStsc, kStsz, kStco, kCo64};

OSErr ReadSampleTable(ByteReader r, Media& media, ParseContext& context) {
  SampleTables tables;
  ChildAtom child;
  AtomWalk walk;
  FourCC after = kAtStart;
  while ((walk = NextChildAtom(r, child)) == AtomWalk::atom) {
    if (std::find(std::begin(kSampleTableTypes), std::end(kSampleTableTypes), child.type) ==
        std::end(kSampleTableTypes)) {
      KeepRawAtom(child, after, media.sampleTableAtoms);
      continue;
    }
    after = child.type == kCo64 ? kStco : child.type;
    switch (child.type) {
      case kStsd: tables.descriptions = child.payload; break;
      case kStts: tables.timeToSample = child.payload; break;
      case kCtts: tables.compositionOffsets = child.payload; break;
      case kStss:
        tables.syncSamples = child.payload;
        tables.hasSyncTable = true;
        break;
      case kStsc: tables.sampleToChunk = child.payload; break;
      case kStsz: tables.sampleSizes = child.payload; break;
      case kStco:
        tables.chunkOffsets = child.payload;
        tables.chunkOffsetSize = 4;
        break;
      case kCo64:
        tables.chunkOffsets = child.payload;
        tables.chunkOffsetSize = 8;
        break;
      default: break;
    }
  }
  if (walk != AtomWalk::end) return badPublicMovieAtom;
  return BuildSamples(tables, media, context);
}

// Every data reference must point into this file (flag 1): samples are read from it alone.
bool DataIsInThisFile(ByteReader dataInformation) {
  ChildAtom child, entry;
  AtomWalk walk;
  while ((walk = NextChildAtom(dataInformation, child)) == AtomWalk::atom) {
    if (child.type != kDref) continue;
    ByteReader entries = child.payload;
    uint8_t version;
    uint32_t flags, count;
    if (!ReadVersion(entries, version, flags) || !entries.U32(count)) return false;
    AtomWalk entryWalk;
    while ((entryWalk = NextChildAtom(entries, entry)) == AtomWalk::atom)
      if (!ReadVersion(entry.payload, version, flags) || (flags & 1) == 0) return false;
    if (entryWalk != AtomWalk::end) return false;
  }
  return walk == AtomWalk::end;
}

OSErr ReadMediaInformation(ByteReader r, Media& media, ParseContext& context) {
  ChildAtom child;
  AtomWalk walk;
  FourCC after = kAtStart;
  media.informationAsRead = true;
  while ((walk = NextChildAtom(r, child)) == AtomWalk::atom) {
    if (child.type != kStbl) KeepRawAtom(child, after, media.informationAtoms);
    if (child.type == kDinf && !DataIsInThisFile(child.payload)) return couldNotResolveDataRef;
    if (child.type == kVmhd && !ReadVideoMediaHeader(child.payload, media)) return badPublicMovieAtom;
    if (child.type == kSmhd && !ReadSoundMediaHeader(child.payload, media)) return badPublicMovieAtom;
    if (child.type == kGmhd)
      media.baseMediaHeader.assign(child.payload.Current(),
                                   child.payload.Current() + child.payload.Remaining());
    if (child.type == kStbl) {
      const OSErr err = ReadSampleTable(child.payload, media, context);
      if (err != noErr) return err;
      after = kStbl;
      media.sampleTableAsRead = WholeAtom(child);
      media.samplesAsRead = media.samples.size();
      media.descriptionsAsRead = media.descriptions.size();
    }
  }
  return walk == AtomWalk::end ? noErr : badPublicMovieAtom;
}

OSErr ReadMedia(ByteReader r, Media& media, ParseContext& context) {
  bool hasHeader = false;
  ChildAtom child;
  AtomWalk walk;
  FourCC after = kAtStart;
  while ((walk = NextChildAtom(r, child)) == AtomWalk::atom) {
    if (child.type == kMdhd) {
      if (!ReadMediaHeader(child.payload, media)) return badPublicMovieAtom;
      hasHeader = true;
    } else if (child.type == kHdlr) {
      if (!ReadHandler(child.payload, media.handler)) return badPublicMovieAtom;
    } else if (child.type == kMinf) {
      const OSErr err = ReadMediaInformation(child.payload, media, context);
      if (err != noErr) return err;
    } else {
      KeepRawAtom(child, after, media.otherAtoms);
      continue;
    }
    after = child.type;
  }
  return walk == AtomWalk::end && hasHeader ? noErr : badPublicMovieAtom;
}

bool ReadUserData(ByteReader r, UserDataList& list) {
  ChildAtom child;
  AtomWalk walk;
  while ((walk = NextChildAtom(r, child)) == AtomWalk::atom) {
    UserDataItem& item = list.items.emplace_back();
    item.type = child.type;
    const uint8_t* at = child.payload.Current();
    const size_t size = child.payload.Remaining();
    if (IsTextItemType(item.type))
      item.texts = DecodeTextEntries(at, size);
    else
      item.bytes.assign(at, at + size);
  }
  return walk == AtomWalk::end;
}

OSErr ReadTrack(ByteReader r, Track& track, ParseContext& context) {
  bool hasHeader = false, hasMedia = false;
  ChildAtom child;
  AtomWalk walk;
  FourCC after = kAtStart;
  while ((walk = NextChildAtom(r, child)) == AtomWalk::atom) {
    if (child.type != kTkhd && child.type != kEdts && child.type != kMdia && child.type != kUdta) {
      KeepRawAtom(child, after, track.otherAtoms);
      continue;
    }
    after = child.type;
    switch (child.type) {
      case kTkhd:
        if (!ReadTrackHeader(child.payload, track)) return badPublicMovieAtom;
        hasHeader = true;
        break;
      case kEdts:
        if (!ReadEdits(child.payload, track.edits)) return badEditList;
        break;
      case kMdia: {
        if (hasMedia) return badPublicMovieAtom;
        const OSErr err = ReadMedia(child.payload, track.media, context);
        if (err != noErr) return err;
        hasMedia = true;
        break;
      }
      default:
        if (!ReadUserData(child.payload, track.userData)) return badPublicMovieAtom;
        break;
    }
  }
  return walk == AtomWalk::end && hasHeader && hasMedia ? noErr : badPublicMovieAtom;
}

}  // namespace

std::vector<TextEntry> DecodeTextEntries(const uint8_t* data, size_t size) {
  std::vector<TextEntry> entries;
  ByteReader r(data, size);
  uint16_t length;
  while (r.Remaining() >= 4) {
    TextEntry& entry = entries.emplace_back();
    r.U16(length);
    r.U16(entry.regionCode);
    const size_t take = std::min<size_t>(length, r.Remaining());
    entry.text.assign(reinterpret_cast<const char*>(r.Current()), take);
    r.Skip(take);
  }
  return entries;
}

OSErr ParseMovieAtom(const uint8_t* payload, size_t size, uint64_t fileSize, Movie& movie) {
  try {
    ParseContext context{fileSize, fileSize};
    ByteReader r(payload, size);
    bool hasHeader = false;
    ChildAtom child;
    AtomWalk walk;
    FourCC after = kAtStart;
    while ((walk = NextChildAtom(r, child)) == AtomWalk::atom) {
      if (child.type == kMvhd) {
        if (!ReadMovieHeader(child.payload, movie)) return badPublicMovieAtom;
        hasHeader = true;
      } else if (child.type == kTrak) {
        Track& track = movie.tracks.emplace_back();
        const OSErr err = ReadTrack(child.payload, track, context);
        if (err != noErr) return err;
        track.source.original = WholeAtom(child);
      } else if (child.type == kUdta) {
        if (!ReadUserData(child.payload, movie.userData)) return badPublicMovieAtom;
        movie.userDataSource.original = WholeAtom(child);
      } else if (child.type == kMvex) {
        return featureUnsupported;  // samples in movie fragments, which the model does not hold
      } else {
        KeepRawAtom(child, after, movie.otherAtoms);
        continue;
      }
      after = child.type;
    }
    return walk == AtomWalk::end && hasHeader ? noErr : badPublicMovieAtom;
  } catch (const std::exception&) {  // out of memory, or a size past what a vector can hold
    return memFullErr;
  }
}

}  // namespace qtl
