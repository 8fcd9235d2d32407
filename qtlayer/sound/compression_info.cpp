#include "qtlayer/sound/compression_info.h"

#include "qtlayer/core/errors.h"
#include "qtlayer/sound/sound_formats.h"

namespace qtl {

OSErr GetCompressionInfo(int16_t compressionID, OSType format, int16_t numChannels,
                         int16_t sampleSize, CompressionInfo* cp) noexcept {
  if (!cp) {
    SetMoviesError(paramErr);
    return paramErr;
  }
  const OSType resolved = FormatOfCompressionID(compressionID, format, sampleSize);
  *cp = CompressionInfo{};
  cp->recordSize = sizeof(CompressionInfo);
  cp->format = resolved ? resolved : format;
  cp->compressionID = compressionID;

  // Unknown: the record names the format asked for and has no figures.
  const SoundFormatInfo* row = FindSoundFormat(cp->format, sampleSize);
  if (!row) {
    SetMoviesError(siInvalidCompression);
    return siInvalidCompression;
  }
  cp->compressionID = row->compressionID;
  cp->samplesPerPacket = row->samplesPerPacket;
  cp->bytesPerPacket = row->bytesPerPacket;
  cp->bytesPerSample = row->bytesPerSample;

  const int32_t bytesPerFrame = int32_t{row->bytesPerPacket} * numChannels;
  const OSErr err = numChannels < 1 || bytesPerFrame > 0xFFFF ? paramErr : noErr;
  if (err == noErr) cp->bytesPerFrame = static_cast<uint16_t>(bytesPerFrame);
  SetMoviesError(err);
  return err;
}

}  // namespace qtl
