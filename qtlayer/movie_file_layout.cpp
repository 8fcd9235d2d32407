#include "qtlayer/movie_file_layout.h"

#include <exception>
#include <limits>

#include "qtlayer/movie_reader.h"
#include "qtlayer/movie_writer.h"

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

OSErr ReadMovieFile(MovieFileIO& file, Movie& movie, MovieFileLayout& layout) {
  // Movie files have a handful of top-level atoms; a file of millions of tiny ones is not walked.
  constexpr uint32_t kMaxTopLevelAtoms = 1 << 16;
  const uint64_t fileSize = file.Size();
  TopLevelAtom atom;
  uint64_t offset = 0;
  uint32_t atoms = 0;
  for (;; ++atoms) {
    const AtomWalk walk = ReadTopLevelAtom(file, offset, fileSize, atom);
    if (walk == AtomWalk::end) return noMovieFound;
    if (walk == AtomWalk::malformed || atoms == kMaxTopLevelAtoms) return badPublicMovieAtom;
    if (atom.type == kMoov) break;
    offset += atom.size;
  }
  const uint64_t payloadSize = atom.size - atom.headerSize;
  if (payloadSize > std::numeric_limits<size_t>::max() / 2) return memFullErr;
  std::vector<uint8_t> payload;
  try {
    payload.resize(size_t(payloadSize));
  } catch (const std::exception&) {  // out of memory, or a size past what a vector can hold
    return memFullErr;
  }
  if (!file.Read(atom.offset + atom.headerSize, payload.data(), payload.size())) return ioErr;
  movie = Movie{};
  const OSErr err = ParseMovieAtom(payload.data(), payload.size(), fileSize, movie);
  if (err != noErr) return err;
  layout = MovieFileLayout{};
  layout.movieAtomOffset = atom.offset;
  layout.movieAtomSize = atom.size;
  // Whatever follows the movie atom only matters to a writer that appends: a last atom that runs
  // to the end of the file would swallow what is appended.
  TopLevelAtom last = atom, next;
  while (!last.toEndOfFile && ++atoms < kMaxTopLevelAtoms &&
         ReadTopLevelAtom(file, last.offset + last.size, fileSize, next) == AtomWalk::atom) {
    if (next.type == kMoov) layout.laterMovieAtoms.push_back(next.offset);
    last = next;
  }
  layout.lastAtomToEndOfFile = last.toEndOfFile;
  layout.lastAtomOffset = last.offset;
  layout.damagedTail = !last.toEndOfFile && last.offset + last.size != fileSize;  // or not walked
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
