#include "qtlayer/movies/movie_file_layout.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <limits>
#include <string_view>

#include "qtlayer/movies/movie_fragments.h"
#include "qtlayer/movies/movie_reader.h"
#include "qtlayer/movies/movie_atom_sources.h"

namespace qtl {
namespace {

constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();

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
  const uint64_t size = layout.end - layout.lastAtomOffset;
  if (size > kMax32) return false;  // its 8-byte header has no room for a 64-bit size
  uint8_t field[4];
  PutU32(field, uint32_t(size));
  if (!file.Write(layout.lastAtomOffset, field, 4)) return false;
  layout.lastAtomToEndOfFile = false;
  return true;
}

bool IsFreeSpace(FourCC type) { return type == kFree || type == kSkip; }

// Walks the top-level atoms: where the first movie atom is, what follows it, where appended
// atoms go. Bytes that do not parse before the movie atom make the file unreadable; after it they
// are a damaged tail. A tail shorter than an atom header is no atom at all: readers stop before
// it, and what is appended goes over it. So is free space cut off by the end of the file: a save
// that was interrupted while it appended its movie atom leaves that (the atom is written as free
// space until it is whole).
OSErr WalkFile(MovieFileIO& file, MovieFileLayout& layout, TopLevelAtom& movieAtom) {
  // Movie files have a handful of top-level atoms; a file of millions of tiny ones is not walked.
  constexpr uint32_t kMaxTopLevelAtoms = 1 << 16;
  layout = MovieFileLayout{};
  layout.fileSize = file.Size();
  uint64_t offset = 0;
  for (uint32_t atoms = 0;; ++atoms) {
    TopLevelAtom atom;
    const AtomWalk walk = atoms == kMaxTopLevelAtoms
                              ? AtomWalk::malformed
                              : ReadTopLevelAtom(file, offset, layout.fileSize, atom);
    if (walk == AtomWalk::end) break;
    if (walk == AtomWalk::malformed) {
      if (atom.offset == offset && IsFreeSpace(atom.type) && atoms != kMaxTopLevelAtoms) break;
      if (layout.movieAtomSize == 0) return badPublicMovieAtom;
      layout.damagedTail = true;
      break;
    }
    if (atom.type == kMoov && layout.movieAtomSize == 0) {
      movieAtom = atom;
      layout.movieAtomOffset = atom.offset;
      layout.movieAtomSize = atom.size;
    } else if (atom.type == kMoov) {
      layout.laterMovieAtoms.push_back(atom.offset);
    }
    layout.fragmented = layout.fragmented || atom.type == kMoof;
    layout.lastAtomToEndOfFile = atom.toEndOfFile;
    layout.lastAtomOffset = atom.offset;
    offset = atom.offset + atom.size;
  }
  layout.end = offset;
  return layout.movieAtomSize == 0 ? noMovieFound : noErr;
}

// True while the file is as the layout last saw it: its size, and its movie atom where it was.
// Our own writes keep the layout up to date; a file that another movie over the same file or
// another program wrote to fails this.
bool StillAsSeen(MovieFileIO& file, const MovieFileLayout& layout) {
  if (file.Size() != layout.fileSize) return false;
  if (layout.movieAtomSize == 0) return true;
  TopLevelAtom atom;
  return ReadTopLevelAtom(file, layout.movieAtomOffset, layout.fileSize, atom) == AtomWalk::atom &&
         atom.type == kMoov && atom.size == layout.movieAtomSize;
}

// Before every write: a layout the file no longer matches is taken from the file again, so that
// nothing is laid out from a stale picture of it. A file of movie fragments is read, never
// written (featureUnsupported): a movie atom written into it would leave out, or contradict, the
// samples of its fragments.
OSErr Refresh(MovieFileIO& file, MovieFileLayout& layout) {
  if (layout.fragmented) return featureUnsupported;
  if (StillAsSeen(file, layout)) return noErr;
  MovieFileLayout fresh;
  TopLevelAtom movieAtom;
  const OSErr err = WalkFile(file, fresh, movieAtom);
  if (err != noErr && err != noMovieFound) return err;
  if (fresh.fragmented) return featureUnsupported;
  layout = std::move(fresh);
  return noErr;
}

// Records that bytes up to `end` were written.
void Wrote(MovieFileLayout& layout, uint64_t end) {
  layout.end = std::max(layout.end, end);
  layout.fileSize = std::max(layout.fileSize, end);
}

OSErr Build(const Movie& movie, MovieAtom& atom) {
  try {
    atom = BuildMovieAtomParts(movie);
    return atom.bytes.size() <= kMax32 ? noErr : memFullErr;
  } catch (const std::exception&) {  // out of memory, or a size past what a vector can hold
    return memFullErr;
  }
}

size_t DigestOf(const uint8_t* bytes, size_t count) {
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes), count));
}

// Where a new movie atom goes: `size` bytes at `offset`, over free space of `room` bytes.
struct Room {
  uint64_t offset = 0;
  uint64_t room = 0;    // the free space written over; 0 when it is appended at the end
  bool endsFile = false;  // the free space runs to the end of the file, so the atom may pass it
};

// The first run of free atoms that the atom fits, exactly or with room for a free atom after it
// (a run that ends the file takes any size), else the end of the file. Never the live movie
// atom: it stays whole until the new one is.
Room FindRoom(MovieFileIO& file, const MovieFileLayout& layout, uint64_t size) {
  const auto fits = [&](uint64_t room, bool endsFile) {
    return room == size || size + 8 <= room || (endsFile && size > room);
  };
  uint64_t runStart = 0, run = 0;
  TopLevelAtom atom;
  for (uint64_t offset = 0; ReadTopLevelAtom(file, offset, layout.end, atom) == AtomWalk::atom;
       offset += atom.size) {
    if (!IsFreeSpace(atom.type)) {
      if (run != 0 && fits(run, false)) return {runStart, run, false};
      run = 0;
      continue;
    }
    if (run == 0) runStart = offset;
    run += atom.size;
  }
  const bool runEndsFile = run != 0 && runStart + run == layout.end && !layout.damagedTail;
  if (run != 0 && fits(run, runEndsFile)) return {runStart, run, runEndsFile};
  return {layout.end, 0, true};
}

// Only free atoms lie between `offset` and the end of the file.
bool OnlyFreeSpaceAfter(MovieFileIO& file, const MovieFileLayout& layout, uint64_t offset) {
  if (layout.damagedTail) return false;
  TopLevelAtom atom;
  while (ReadTopLevelAtom(file, offset, layout.end, atom) == AtomWalk::atom && IsFreeSpace(atom.type))
    offset += atom.size;
  return offset >= layout.end;
}

bool WriteType(MovieFileIO& file, uint64_t atomOffset, FourCC type) {
  uint8_t field[4];
  PutU32(field, type);
  return file.Write(atomOffset + 4, field, 4);
}

// Takes the layout from the file again, keeping the open media data that saves never touch.
void Rewalk(MovieFileIO& file, MovieFileLayout& layout) {
  const uint64_t mediaDataOffset = layout.mediaDataOffset, mediaDataSize = layout.mediaDataSize;
  const size_t digest = layout.movieAtomDigest;
  TopLevelAtom movieAtom;
  WalkFile(file, layout, movieAtom);
  layout.movieAtomDigest = digest;
  if (mediaDataSize != 0 && mediaDataOffset + mediaDataSize <= layout.end) {
    layout.mediaDataOffset = mediaDataOffset;
    layout.mediaDataSize = mediaDataSize;
  }
}

// Writes the movie atom so that at every moment the file holds a whole movie atom over intact
// samples: the new atom goes whole into free space or at the end of the file, first as free space
// (a cut-off tail of it is free space too), and is made durable; then it becomes the movie atom
// and the old one free space, each a four-byte type change made durable in turn. Where the old
// atom ended the file, the file is then cut back. A failure before the old atom is freed takes
// back what was written.
OSErr PlaceMovieAtom(MovieFileIO& file, MovieFileLayout& layout, const std::vector<uint8_t>& atom) {
  const uint64_t size = atom.size();
  const uint64_t sizeBefore = layout.fileSize;
  const Room room = FindRoom(file, layout, size);
  const bool appends = room.room == 0;
  if (appends && !CloseLastAtom(file, layout)) return ioErr;
  const bool hadMovieAtom = layout.movieAtomSize != 0;
  const uint64_t oldOffset = layout.movieAtomOffset;
  const bool oldEndsFile = hadMovieAtom && room.offset < oldOffset &&
                           OnlyFreeSpaceAfter(file, layout, oldOffset + layout.movieAtomSize);
  bool typed = false;
  const auto takeBack = [&] {
    if (typed) WriteType(file, room.offset, kFree);
    if (file.Size() > sizeBefore) file.Truncate(sizeBefore);
    if (room.room != 0) WriteFreeSpace(file, room.offset, room.room);
    file.Flush();
    Rewalk(file, layout);
    return ioErr;
  };
  const bool remainder = room.room > size;
  if (remainder && !WriteFreeSpace(file, room.offset + size, room.room - size)) return takeBack();
  // A tail past the last whole atom (cut-off free space) that the new atom reaches into but does
  // not cover becomes free space, so that none of its bytes read as atoms after the new one.
  const uint64_t atomEnd = room.offset + size;
  if (atomEnd >= layout.end && atomEnd + 8 <= sizeBefore && !WriteFreeSpace(file, atomEnd, sizeBefore - atomEnd))
    return takeBack();
  if (!WriteAtomHeader(file, room.offset, uint32_t(size), kFree) ||
      !file.Write(room.offset + 8, atom.data() + 8, atom.size() - 8) || !file.Flush())
    return takeBack();
  typed = true;
  if (!WriteType(file, room.offset, kMoov) || !file.Flush()) return takeBack();
  // Readers take the first movie atom: the others go first, the one they take now last.
  for (uint64_t other : layout.laterMovieAtoms)
    if (!WriteType(file, other, kFree)) return takeBack();
  if (hadMovieAtom && !WriteType(file, oldOffset, kFree)) return takeBack();
  const bool durable = file.Flush();
  if (oldEndsFile) file.Truncate(oldOffset);  // what is left there is free space: cut off if it can be
  Rewalk(file, layout);
  layout.movieAtomDigest = DigestOf(atom.data() + 8, atom.size() - 8);
  return durable ? noErr : ioErr;
}

// Writes `atom` after the file's layout was checked, and remembers it as saved.
OSErr WriteMovieAtom(MovieFileIO& file, MovieFileLayout& layout, Movie& movie, MovieAtom&& atom) {
  if (atom.bytes.size() > kMax32) return memFullErr;
  if (const OSErr err = Refresh(file, layout); err != noErr) return err;
  if (layout.fragmented) return featureUnsupported;
  if (const OSErr err = PlaceMovieAtom(file, layout, atom.bytes); err != noErr) return err;
  RememberSaved(movie, std::move(atom));
  return noErr;
}

}  // namespace

OSErr ReadMovieFile(MovieFileIO& file, Movie& movie, MovieFileLayout& layout) {
  TopLevelAtom atom;
  MovieFileLayout walked;
  if (const OSErr err = WalkFile(file, walked, atom); err != noErr) return err;
  const uint64_t payloadSize = atom.size - atom.headerSize;
  if (payloadSize > std::numeric_limits<size_t>::max() / 2) return memFullErr;
  std::vector<uint8_t> payload;
  try {
    payload.resize(size_t(payloadSize));
  } catch (const std::exception&) {  // out of memory, or a size past what a vector can hold
    return memFullErr;
  }
  if (!file.Read(atom.offset + atom.headerSize, payload.data(), payload.size())) return ioErr;
  walked.movieAtomDigest = DigestOf(payload.data(), payload.size());
  movie = Movie{};
  if (const OSErr err = ParseMovieAtom(payload.data(), payload.size(), walked.fileSize, movie);
      err != noErr)
    return err;
  if (walked.fragmented)
    if (const OSErr err = ReadMovieFragments(file, walked.fileSize, movie); err != noErr) return err;
  try {
    RememberSource(movie);
  } catch (const std::exception&) {
    return memFullErr;
  }
  layout = std::move(walked);
  return noErr;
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
  layout.lastAtomOffset = w.Size() - 8;
  Wrote(layout, w.Size());
  return noErr;
}

OSErr AppendMediaData(MovieFileIO& file, MovieFileLayout& layout, const void* data, size_t size,
                      uint64_t& offset) {
  if (const OSErr err = Refresh(file, layout); err != noErr) return err;
  if (!CloseLastAtom(file, layout)) return ioErr;
  if (layout.mediaDataSize == 0 || layout.mediaDataOffset + layout.mediaDataSize != layout.end) {
    // Start new media data at the end: a `wide` placeholder, then an empty `mdat`.
    const uint64_t end = layout.end;
    if (!WriteAtomHeader(file, end, 8, kWide) || !WriteAtomHeader(file, end + 8, 8, kMdat))
      return ioErr;
    layout.mediaDataOffset = end;
    layout.mediaDataSize = 16;
    layout.lastAtomOffset = end + 8;
    Wrote(layout, end + 16);
  }
  offset = layout.mediaDataOffset + layout.mediaDataSize;
  if (size == 0) return noErr;
  if (!file.Write(offset, data, size)) return ioErr;
  layout.mediaDataSize += size;
  Wrote(layout, offset + size);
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
  layout.lastAtomOffset = layout.mediaDataOffset;
  return file.Write(layout.mediaDataOffset, header, sizeof header) ? noErr : ioErr;
}

OSErr AddMovieAtom(MovieFileIO& file, MovieFileLayout& layout, Movie& movie, MovieAtom&& atom) {
  return WriteMovieAtom(file, layout, movie, std::move(atom));
}

OSErr UpdateMovieAtom(MovieFileIO& file, MovieFileLayout& layout, Movie& movie, MovieAtom&& atom) {
  return WriteMovieAtom(file, layout, movie, std::move(atom));
}

OSErr AddMovieAtom(MovieFileIO& file, MovieFileLayout& layout, Movie& movie) {
  MovieAtom atom;
  if (const OSErr err = Build(movie, atom); err != noErr) return err;
  return AddMovieAtom(file, layout, movie, std::move(atom));
}

OSErr UpdateMovieAtom(MovieFileIO& file, MovieFileLayout& layout, Movie& movie) {
  MovieAtom atom;
  if (const OSErr err = Build(movie, atom); err != noErr) return err;
  if (IsSaved(movie, atom)) return noErr;
  return UpdateMovieAtom(file, layout, movie, std::move(atom));
}

bool DigestOfMovieAtom(MovieFileIO& file, uint64_t offset, uint64_t size, size_t& digest) {
  TopLevelAtom atom;
  if (ReadTopLevelAtom(file, offset, file.Size(), atom) != AtomWalk::atom || atom.type != kMoov ||
      atom.size != size || size - atom.headerSize > std::numeric_limits<size_t>::max() / 2)
    return false;
  try {
    std::vector<uint8_t> payload(size_t(size - atom.headerSize));
    if (!file.Read(offset + atom.headerSize, payload.data(), payload.size())) return false;
    digest = DigestOf(payload.data(), payload.size());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace qtl
