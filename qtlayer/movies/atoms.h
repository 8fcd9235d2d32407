// Bounds-checked reading and plain writing of QuickTime-format atoms (big-endian).
//
// Reading: a ByteReader is a window on bytes that never reads past its end; NextChildAtom walks
// the children of a container inside such a window, and NextTopLevelAtom walks the atoms of a
// whole file. Neither accepts a size that leaves its parent, and both always move forward, so a
// walk over hostile bytes ends.
#ifndef QTLAYER_ATOMS_H
#define QTLAYER_ATOMS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qtlayer/movies/movie_file_io.h"
#include "qtlayer/movies/movie_model.h"

namespace qtl {

constexpr FourCC kFree = MakeFourCC('f', 'r', 'e', 'e');
constexpr FourCC kSkip = MakeFourCC('s', 'k', 'i', 'p');
constexpr FourCC kWide = MakeFourCC('w', 'i', 'd', 'e');
constexpr FourCC kMdat = MakeFourCC('m', 'd', 'a', 't');
constexpr FourCC kMoov = MakeFourCC('m', 'o', 'o', 'v');
constexpr FourCC kFtyp = MakeFourCC('f', 't', 'y', 'p');
constexpr FourCC kMvhd = MakeFourCC('m', 'v', 'h', 'd');
constexpr FourCC kTrak = MakeFourCC('t', 'r', 'a', 'k');
constexpr FourCC kUdta = MakeFourCC('u', 'd', 't', 'a');
constexpr FourCC kTkhd = MakeFourCC('t', 'k', 'h', 'd');
constexpr FourCC kEdts = MakeFourCC('e', 'd', 't', 's');
constexpr FourCC kElst = MakeFourCC('e', 'l', 's', 't');
constexpr FourCC kMdia = MakeFourCC('m', 'd', 'i', 'a');
constexpr FourCC kMdhd = MakeFourCC('m', 'd', 'h', 'd');
constexpr FourCC kHdlr = MakeFourCC('h', 'd', 'l', 'r');
constexpr FourCC kMinf = MakeFourCC('m', 'i', 'n', 'f');
constexpr FourCC kVmhd = MakeFourCC('v', 'm', 'h', 'd');
constexpr FourCC kSmhd = MakeFourCC('s', 'm', 'h', 'd');
constexpr FourCC kStbl = MakeFourCC('s', 't', 'b', 'l');
constexpr FourCC kStsd = MakeFourCC('s', 't', 's', 'd');
constexpr FourCC kStts = MakeFourCC('s', 't', 't', 's');
constexpr FourCC kStss = MakeFourCC('s', 't', 's', 's');
constexpr FourCC kCtts = MakeFourCC('c', 't', 't', 's');
constexpr FourCC kStsc = MakeFourCC('s', 't', 's', 'c');
constexpr FourCC kStsz = MakeFourCC('s', 't', 's', 'z');
constexpr FourCC kStco = MakeFourCC('s', 't', 'c', 'o');
constexpr FourCC kCo64 = MakeFourCC('c', 'o', '6', '4');
constexpr FourCC kMvex = MakeFourCC('m', 'v', 'e', 'x');
constexpr FourCC kMoof = MakeFourCC('m', 'o', 'o', 'f');
constexpr FourCC kGmhd = MakeFourCC('g', 'm', 'h', 'd');
constexpr FourCC kGmin = MakeFourCC('g', 'm', 'i', 'n');
constexpr FourCC kDinf = MakeFourCC('d', 'i', 'n', 'f');
constexpr FourCC kDref = MakeFourCC('d', 'r', 'e', 'f');
constexpr FourCC kAlis = MakeFourCC('a', 'l', 'i', 's');
constexpr FourCC kMhlr = MakeFourCC('m', 'h', 'l', 'r');
constexpr FourCC kDhlr = MakeFourCC('d', 'h', 'l', 'r');
constexpr FourCC kQt = MakeFourCC('q', 't', ' ', ' ');
constexpr FourCC kVide = MakeFourCC('v', 'i', 'd', 'e');
constexpr FourCC kSoun = MakeFourCC('s', 'o', 'u', 'n');

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t Remaining() const { return size_ - position_; }
  const uint8_t* Current() const { return data_ + position_; }
  // Every reader below fails without moving when fewer bytes remain than it needs.
  bool Skip(size_t count);
  bool U8(uint8_t& value);
  bool U16(uint16_t& value);
  bool S16(int16_t& value);
  bool U24(uint32_t& value);
  bool U32(uint32_t& value);
  bool S32(int32_t& value);
  bool U64(uint64_t& value);
  bool S64(int64_t& value);
  bool Bytes(void* out, size_t count);
  // Takes the next `count` bytes as a window of their own.
  bool Take(size_t count, ByteReader& window);
  // True when `count` entries of `entrySize` bytes fit in what remains: check a count read from
  // the file with this before sizing anything by it.
  bool Holds(uint64_t count, size_t entrySize) const {
    return entrySize != 0 && count <= Remaining() / entrySize;
  }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t position_ = 0;
};

struct ChildAtom {
  FourCC type = 0;
  ByteReader payload;     // the bytes after the header
  size_t headerSize = 8;  // 8, or 16 with a 64-bit size: the atom starts that far before payload
};

enum class AtomWalk { atom, end, malformed };

// The next child of a container. `end` when the container is used up (a tail of fewer than 8
// bytes that are all zero, or a zero size field, which old writers use to close a list, ends it
// too); `malformed` for a size below the header or past the container's end.
AtomWalk NextChildAtom(ByteReader& container, ChildAtom& child);

struct TopLevelAtom {
  FourCC type = 0;
  uint64_t offset = 0;      // where its header starts
  uint32_t headerSize = 0;  // 8, or 16 with a 64-bit size
  uint64_t size = 0;        // header included; a size of 0 in the file reads as "to end of file"
  bool toEndOfFile = false;  // the size field was 0
};

// The atom at `offset` of a file of `fileSize` bytes. `end` at the end of the file (or a tail of
// fewer than 8 bytes); `malformed` for an unreadable header, a size below the header or an atom
// that runs past the end of the file.
AtomWalk ReadTopLevelAtom(MovieFileIO& file, uint64_t offset, uint64_t fileSize, TopLevelAtom& atom);

// Builds atoms into a byte vector: Begin writes a header with a size to be filled in, End fills it.
class AtomWriter {
 public:
  size_t Begin(FourCC type);
  size_t BeginFull(FourCC type, uint8_t version, uint32_t flags);
  void End(size_t begin);
  void U8(uint8_t value) { bytes_.push_back(value); }
  void U16(uint16_t value);
  void U32(uint32_t value);
  void U64(uint64_t value);
  void Bytes(const void* data, size_t count);
  void Zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  size_t Size() const { return bytes_.size(); }
  std::vector<uint8_t>& Result() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

void PutU32(uint8_t* at, uint32_t value);
void PutU64(uint8_t* at, uint64_t value);
uint32_t GetU32(const uint8_t* at);

}  // namespace qtl

#endif  // QTLAYER_ATOMS_H
