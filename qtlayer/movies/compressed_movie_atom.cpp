#include "qtlayer/movies/compressed_movie_atom.h"

#include <zlib.h>

namespace qtl {
namespace {

constexpr FourCC kDcom = MakeFourCC('d', 'c', 'o', 'm');
constexpr FourCC kCmvd = MakeFourCC('c', 'm', 'v', 'd');
constexpr FourCC kZlib = MakeFourCC('z', 'l', 'i', 'b');

// deflate makes at most about 1032 bytes of output from one byte of input.
constexpr uint64_t kMaxInflation = 1032;

}  // namespace

OSErr InflateMovieAtom(ByteReader compressed, std::vector<uint8_t>& inflated) {
  bool zlib = false, hasMethod = false;
  ByteReader data;
  bool hasData = false;
  ChildAtom child;
  AtomWalk walk;
  while ((walk = NextChildAtom(compressed, child)) == AtomWalk::atom) {
    uint32_t method = 0;
    if (child.type == kDcom) {
      if (!child.payload.U32(method)) return badPublicMovieAtom;
      hasMethod = true;
      zlib = method == kZlib;
    } else if (child.type == kCmvd) {
      data = child.payload;
      hasData = true;
    }
  }
  if (walk != AtomWalk::end || !hasMethod || !hasData) return badPublicMovieAtom;
  if (!zlib) return featureUnsupported;
  uint32_t size = 0;
  if (!data.U32(size) || size == 0 || size > data.Remaining() * kMaxInflation + 64)
    return badPublicMovieAtom;
  inflated.resize(size);
  uLongf length = size;
  if (uncompress(inflated.data(), &length, data.Current(), uLong(data.Remaining())) != Z_OK)
    return badPublicMovieAtom;
  inflated.resize(length);
  return noErr;
}

}  // namespace qtl
