#include "qtlayer/movies/atoms.h"

#include <cstring>

namespace qtl {

bool ByteReader::Skip(size_t count) {
  if (count > Remaining()) return false;
  position_ += count;
  return true;
}

bool ByteReader::Bytes(void* out, size_t count) {
  if (count > Remaining()) return false;
  if (count != 0) std::memcpy(out, Current(), count);
  position_ += count;
  return true;
}

bool ByteReader::Take(size_t count, ByteReader& window) {
  if (count > Remaining()) return false;
  window = ByteReader(Current(), count);
  position_ += count;
  return true;
}

bool ByteReader::U8(uint8_t& value) { return Bytes(&value, 1); }

bool ByteReader::U16(uint16_t& value) {
  uint8_t b[2];
  if (!Bytes(b, 2)) return false;
  value = uint16_t((b[0] << 8) | b[1]);
  return true;
}

bool ByteReader::S16(int16_t& value) {
  uint16_t u;
  if (!U16(u)) return false;
  value = int16_t(u);
  return true;
}

bool ByteReader::U24(uint32_t& value) {
  uint8_t b[3];
  if (!Bytes(b, 3)) return false;
  value = (uint32_t(b[0]) << 16) | (uint32_t(b[1]) << 8) | b[2];
  return true;
}

bool ByteReader::U32(uint32_t& value) {
  if (Remaining() < 4) return false;
  value = GetU32(Current());
  position_ += 4;
  return true;
}

bool ByteReader::S32(int32_t& value) {
  uint32_t u;
  if (!U32(u)) return false;
  value = int32_t(u);
  return true;
}

bool ByteReader::U64(uint64_t& value) {
  uint32_t high, low;
  if (Remaining() < 8) return false;
  U32(high);
  U32(low);
  value = (uint64_t(high) << 32) | low;
  return true;
}

bool ByteReader::S64(int64_t& value) {
  uint64_t u;
  if (!U64(u)) return false;
  value = int64_t(u);
  return true;
}

namespace {

bool AllZero(const uint8_t* at, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (at[i] != 0) return false;
  return true;
}

}  // namespace

AtomWalk NextChildAtom(ByteReader& container, ChildAtom& child) {
  const size_t left = container.Remaining();
  if (left == 0) return AtomWalk::end;
  if (left < 8) return AllZero(container.Current(), left) ? AtomWalk::end : AtomWalk::malformed;
  ByteReader header = container;
  uint32_t size32 = 0;
  header.U32(size32);
  header.U32(child.type);
  if (size32 == 0) {
    container.Skip(left);
    return AtomWalk::end;
  }
  uint64_t size = size32;
  size_t headerSize = 8;
  if (size32 == 1) {
    if (!header.U64(size)) return AtomWalk::malformed;
    headerSize = 16;
  }
  if (size < headerSize || size > left) return AtomWalk::malformed;
  container.Skip(headerSize);
  container.Take(size_t(size) - headerSize, child.payload);
  child.headerSize = headerSize;
  return AtomWalk::atom;
}

AtomWalk ReadTopLevelAtom(MovieFileIO& file, uint64_t offset, uint64_t fileSize, TopLevelAtom& atom) {
  if (offset >= fileSize || fileSize - offset < 8) return AtomWalk::end;
  uint8_t header[16];
  if (!file.Read(offset, header, 8)) return AtomWalk::malformed;
  const uint64_t left = fileSize - offset;
  uint64_t size = GetU32(header);
  atom.type = GetU32(header + 4);
  atom.offset = offset;
  atom.headerSize = 8;
  atom.toEndOfFile = size == 0;
  if (size == 0) {
    size = left;
  } else if (size == 1) {
    if (left < 16 || !file.Read(offset + 8, header + 8, 8)) return AtomWalk::malformed;
    size = (uint64_t(GetU32(header + 8)) << 32) | GetU32(header + 12);
    atom.headerSize = 16;
  }
  if (size < atom.headerSize || size > left) return AtomWalk::malformed;
  atom.size = size;
  return AtomWalk::atom;
}

void PutU32(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value >> 24);
  at[1] = uint8_t(value >> 16);
  at[2] = uint8_t(value >> 8);
  at[3] = uint8_t(value);
}

void PutU64(uint8_t* at, uint64_t value) {
  PutU32(at, uint32_t(value >> 32));
  PutU32(at + 4, uint32_t(value));
}

uint32_t GetU32(const uint8_t* at) {
  return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3];
}

size_t AtomWriter::Begin(FourCC type) {
  const size_t begin = bytes_.size();
  U32(0);
  U32(type);
  return begin;
}

size_t AtomWriter::BeginFull(FourCC type, uint8_t version, uint32_t flags) {
  const size_t begin = Begin(type);
  U32((uint32_t(version) << 24) | (flags & 0xFFFFFF));
  return begin;
}

void AtomWriter::End(size_t begin) { PutU32(bytes_.data() + begin, uint32_t(bytes_.size() - begin)); }

void AtomWriter::U16(uint16_t value) {
  bytes_.push_back(uint8_t(value >> 8));
  bytes_.push_back(uint8_t(value));
}

void AtomWriter::U32(uint32_t value) {
  uint8_t b[4];
  PutU32(b, value);
  Bytes(b, 4);
}

void AtomWriter::U64(uint64_t value) {
  uint8_t b[8];
  PutU64(b, value);
  Bytes(b, 8);
}

void AtomWriter::Bytes(const void* data, size_t count) {
  const auto* at = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), at, at + count);
}

}  // namespace qtl
