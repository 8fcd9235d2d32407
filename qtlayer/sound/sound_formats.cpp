#include "qtlayer/sound/sound_formats.h"

namespace qtl {
namespace {

using enum SoundEncoding;

constexpr SoundFormatInfo kSoundFormats[] = {
    // format               bits  compression id    spp  bpp  bps  encoding
    {kOffsetBinary,            8, notCompressed,      1,   1,   1, offsetBinary},
    {kTwosComplement,          8, notCompressed,      1,   1,   1, signedBigEndian},
    {kTwosComplement,         16, notCompressed,      1,   2,   2, signedBigEndian},
    {k16BitLittleEndianFormat, 8, notCompressed,      1,   1,   1, signedLittleEndian},
    {k16BitLittleEndianFormat, 16, notCompressed,     1,   2,   2, signedLittleEndian},
    {k24BitFormat,            24, notCompressed,      1,   3,   2, signedBigEndian},
    {k32BitFormat,            32, notCompressed,      1,   4,   2, signedBigEndian},
    {kFloat32Format,          32, notCompressed,      1,   4,   2, floatBigEndian},
    {kFloat64Format,          64, notCompressed,      1,   8,   2, floatBigEndian},
    {kULawCompression,        16, fixedCompression,   1,   1,   2, muLaw},
    {kALawCompression,        16, fixedCompression,   1,   1,   2, aLaw},
    {kIMACompression,         16, fixedCompression,  64,  34,   2, ima4},
    {kMACE3Compression,        8, threeToOne,         6,   2,   1, mace3},
    {kMACE6Compression,        8, sixToOne,           6,   1,   1, mace6},
};

// Formats stored in more than one sample size pick their row by size.
bool HasSizedRows(OSType format) {
  return format == kTwosComplement || format == k16BitLittleEndianFormat;
}

}  // namespace

const SoundFormatInfo* FindSoundFormat(OSType format, int sampleSize) noexcept {
  const bool sized = HasSizedRows(format);
  for (const SoundFormatInfo& row : kSoundFormats)
    if (row.format == format && (!sized || row.sampleSize == sampleSize)) return &row;
  return nullptr;
}

OSType FormatOfCompressionID(int16_t compressionID, OSType format, int sampleSize) noexcept {
  switch (compressionID) {
    case fixedCompression:
    case variableCompression: return format;
    case notCompressed: return sampleSize == 8 ? kOffsetBinary : kTwosComplement;
    case threeToOne: return kMACE3Compression;
    case sixToOne: return kMACE6Compression;
    default: return 0;
  }
}

}  // namespace qtl
