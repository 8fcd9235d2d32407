#include "qtlayer/movies/movie_reader.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "qtlayer/movies/compressed_movie_atom.h"
#include "qtlayer/movies/sample_table_atoms.h"

namespace qtl {
namespace {

// What the parse of one movie atom shares: the file's size, which every sample must lie within.
// Samples are kept in the run form of their tables, so memory stays within a multiple of the
// movie atom's size whatever the sample counts say.
struct ParseContext {
  uint64_t fileSize = 0;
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

// The edit list, and the other atoms of `edts` as they are.
bool ReadEdits(ByteReader r, Track& track) {
  ChildAtom child;
  AtomWalk walk;
  FourCC after = kAtStart;
  while ((walk = NextChildAtom(r, child)) == AtomWalk::atom) {
    if (child.type != kElst) {
      KeepRawAtom(child, after, track.editAtoms);
      continue;
    }
    if (!ReadEditList(child.payload, track.edits)) return false;
    after = kElst;
  }
  return walk == AtomWalk::end;
}

// The whole atom, header included, as the file holds it.
std::vector<uint8_t> WholeAtom(const ChildAtom& child) {
  const uint8_t* start = child.payload.Current() - child.headerSize;
  return {start, child.payload.Current() + child.payload.Remaining()};
}

OSErr ReadSampleTable(ByteReader r, Media& media, const ParseContext& context) {
  SampleTableAtoms tables;
  ChildAtom child;
  AtomWalk walk;
  FourCC after = kAtStart;
  while ((walk = NextChildAtom(r, child)) == AtomWalk::atom) {
    if (!tables.Take(child)) {
      KeepRawAtom(child, after, media.sampleTableAtoms);
      continue;
    }
    after = child.type == kCo64 ? kStco : child.type;
  }
  if (walk != AtomWalk::end) return badPublicMovieAtom;
  return ReadSampleTables(tables, context.fileSize, media);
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

// A media's samples are found only through its sample table: a media information atom without
// one is refused, never taken for a media without samples.
OSErr ReadMediaInformation(ByteReader r, Media& media, const ParseContext& context) {
  bool hasSampleTable = false;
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
      if (hasSampleTable) return invalidSampleTable;
      const OSErr err = ReadSampleTable(child.payload, media, context);
      if (err != noErr) return err;
      hasSampleTable = true;
      after = kStbl;
      media.sampleTableAsRead = WholeAtom(child);
      media.samplesAsRead = media.samples.size();
      media.descriptionsAsRead = media.descriptions.size();
    }
  }
  if (walk != AtomWalk::end) return badPublicMovieAtom;
  return hasSampleTable ? noErr : invalidSampleTable;
}

OSErr ReadMedia(ByteReader r, Media& media, const ParseContext& context) {
  bool hasHeader = false, hasInformation = false;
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
      if (hasInformation) return invalidSampleTable;
      const OSErr err = ReadMediaInformation(child.payload, media, context);
      if (err != noErr) return err;
      hasInformation = true;
    } else {
      KeepRawAtom(child, after, media.otherAtoms);
      continue;
    }
    after = child.type;
  }
  if (walk != AtomWalk::end || !hasHeader) return badPublicMovieAtom;
  return hasInformation ? noErr : invalidSampleTable;
}

bool ReadUserData(ByteReader r, UserDataList& list) {
  ChildAtom child;
  AtomWalk walk;
  while ((walk = NextChildAtom(r, child)) == AtomWalk::atom) {
    UserDataItem& item = list.items.emplace_back();
    item.type = child.type;
    item.bytes.assign(child.payload.Current(), child.payload.Current() + child.payload.Remaining());
  }
  return walk == AtomWalk::end;
}

OSErr ReadTrack(ByteReader r, Track& track, const ParseContext& context) {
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
        if (!ReadEdits(child.payload, track)) return badEditList;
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

// The children of a movie atom. A compressed movie atom (`cmov`) among them is inflated and
// its children read in its place; one inside another is refused.
OSErr ReadMovieChildren(ByteReader r, const ParseContext& context, bool inflated, Movie& movie,
                        bool& hasHeader) {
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
      // Items of a second `udta` join the first's; the file's atoms are kept all the same.
      if (!ReadUserData(child.payload, movie.userData)) return badPublicMovieAtom;
      const std::vector<uint8_t> atom = WholeAtom(child);
      movie.userDataSource.original.insert(movie.userDataSource.original.end(), atom.begin(), atom.end());
    } else if (child.type == kCmov) {
      if (inflated) return badPublicMovieAtom;
      std::vector<uint8_t> bytes;
      if (const OSErr err = InflateMovieAtom(child.payload, bytes); err != noErr) return err;
      // The inflated bytes are the movie atom, header included; a bare list of its children
      // (which other readers take too) is read as it is.
      ByteReader whole(bytes.data(), bytes.size()), children = whole;
      ChildAtom movieAtom;
      if (NextChildAtom(whole, movieAtom) == AtomWalk::atom && movieAtom.type == kMoov &&
          whole.Remaining() == 0)
        children = movieAtom.payload;
      if (const OSErr err = ReadMovieChildren(children, context, true, movie, hasHeader); err != noErr)
        return err;
    } else {
      KeepRawAtom(child, after, movie.otherAtoms);  // `mvex` among them: movie_fragments.h reads it
      continue;
    }
    after = child.type;
  }
  return walk == AtomWalk::end ? noErr : badPublicMovieAtom;
}

}  // namespace

OSErr ParseMovieAtom(const uint8_t* payload, size_t size, uint64_t fileSize, Movie& movie) {
  try {
    bool hasHeader = false;
    const OSErr err = ReadMovieChildren(ByteReader(payload, size), ParseContext{fileSize}, false,
                                        movie, hasHeader);
    if (err != noErr) return err;
    return hasHeader ? noErr : badPublicMovieAtom;
  } catch (const std::exception&) {  // out of memory, or a size past what a vector can hold
    return memFullErr;
  }
}

}  // namespace qtl
