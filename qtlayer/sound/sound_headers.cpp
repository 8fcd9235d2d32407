#include "qtlayer/sound/sound_headers.h"

#include "qtlayer/core/errors.h"
#include "qtlayer/core/handles.h"
#include "qtlayer/sound/snd_resource.h"

namespace qtl {

OSErr ParseSndHeader(Handle sndHandle, SoundComponentData* sndInfo, uint32_t* numFrames,
                     uint32_t* dataOffset) noexcept {
  OSErr err = noErr;
  SndResourceSound sound;
  if (sndHandle == nullptr) {
    err = nilHandleErr;
  } else if (!IsLiveHandle(sndHandle)) {
    err = memWZErr;
  } else {
    err = ReadSndResource(reinterpret_cast<const uint8_t*>(*sndHandle),
                          static_cast<size_t>(GetHandleSize(sndHandle)), sound);
  }
  SetMoviesError(err);
  if (err != noErr) return err;
  if (sndInfo) {
    *sndInfo = SoundComponentData{};
    sndInfo->format = sound.format;
    sndInfo->numChannels = sound.numChannels;
    sndInfo->sampleSize = sound.sampleSize;
    sndInfo->sampleRate = sound.sampleRate;
    sndInfo->sampleCount = static_cast<int32_t>(sound.numFrames);
  }
  if (numFrames) *numFrames = sound.numFrames;
  if (dataOffset) *dataOffset = sound.dataOffset;
  return noErr;
}

}  // namespace qtl
