#include "qtlayer/standard_image_compression.h"

#include <charconv>
#include <cstring>
#include <string>

#include "qtlayer/codecs/image_compression.h"
#include "qtlayer/codecs/image_compressors.h"
#include "qtlayer/core/components.h"
#include "qtlayer/core/errors.h"
#include "qtlayer/core/handles.h"
#include "qtlayer/core/dialog_responder.h"

namespace qtl {
namespace {

QTLComponent* ImageComponentOf(ComponentInstance ci) {
  return LiveComponentOf(ci, StandardCompressionType, StandardCompressionSubType);
}

ComponentResult Result(ComponentResult result) {
  SetMoviesError(static_cast<OSErr>(result));
  return result;
}

// --- the settings as dialog text ---

// The codecs by their dialog names: the four-char code without trailing blanks.
std::string CodecText(OSType code) {
  char c[4];
  for (int i = 0; i < 4; ++i) c[i] = static_cast<char>(code >> (24 - 8 * i));
  int length = 4;
  while (length > 0 && c[length - 1] == ' ') --length;
  return std::string(c, static_cast<size_t>(length));
}

bool ParseCodec(const std::string& text, OSType& code) {
  if (text.empty() || text.size() > 4) return false;
  code = 0;
  for (size_t i = 0; i < 4; ++i)
    code = (code << 8) | static_cast<uint8_t>(i < text.size() ? text[i] : ' ');
  return FindCompressor(code) != nullptr;
}

template <typename T>
bool ParseNumber(const std::string& text, T lowest, T highest, T& out) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !(value >= lowest && value <= highest))
    return false;
  out = value;
  return true;
}

std::string RateText(Fixed rate) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, rate / 65536.0).ptr;
  return std::string(text, end);
}

DialogSettings ToDialog(const StandardImageSettings& s) {
  return {{"codec", CodecText(s.codecType)},
          {"depth", std::to_string(s.depth)},
          {"quality", std::to_string(s.spatialQuality)},
          {"keyframes", std::to_string(s.keyFrameRate)},
          {"rate", RateText(s.frameRate)}};
}

// The depths the dialog offers for a codec: every 'raw ' depth, PNG with and without alpha,
// colour for the others.
bool OffersDepth(OSType codec, int16_t depth) {
  if (codec == QTL_FOUR_CC('r', 'a', 'w', ' ')) return depth == 16 || depth == 24 || depth == 32;
  if (codec == QTL_FOUR_CC('p', 'n', 'g', ' ')) return depth == 24 || depth == 32;
  return depth == 24;
}

bool FromDialog(const DialogSettings& d, StandardImageSettings& s) {
  if (d.size() != 5) return false;  // a name the dialog does not have
  StandardImageSettings chosen = s;
  double rate = 0;
  if (!ParseCodec(d.at("codec"), chosen.codecType) ||
      !ParseNumber<int16_t>(d.at("depth"), 1, 32, chosen.depth) ||
      !OffersDepth(chosen.codecType, chosen.depth) ||
      !ParseNumber<uint32_t>(d.at("quality"), 0, 1023, chosen.spatialQuality) ||
      !ParseNumber<int32_t>(d.at("keyframes"), 0, INT32_MAX, chosen.keyFrameRate) ||
      !ParseNumber<double>(d.at("rate"), 0.0, 65535.99, rate))
    return false;
  chosen.frameRate = static_cast<Fixed>(rate * 65536.0);
  s = chosen;
  return true;
}

}  // namespace

ComponentResult ExchangeImageInfo(QTLComponent& component, OSType infoType, void* info, bool set) {
  StandardImageSettings& s = component.image;
  SCSpatialSettings spatial{s.codecType, nullptr, s.depth, s.spatialQuality};
  SCTemporalSettings temporal{s.temporalQuality, s.frameRate, s.keyFrameRate};
  void* field = nullptr;
  size_t width = 0;
  if (infoType == scSpatialSettingsType) field = &spatial, width = sizeof spatial;
  else if (infoType == scTemporalSettingsType) field = &temporal, width = sizeof temporal;
  else return badComponentSelector;
  if (info == nullptr) return paramErr;
  if (!set) {
    std::memcpy(info, field, width);  // the caller's record may be unaligned
    return noErr;
  }
  std::memcpy(field, info, width);
  if (infoType == scSpatialSettingsType) {
    s.codecType = spatial.codecType, s.depth = spatial.depth, s.spatialQuality = spatial.spatialQuality;
  } else {
    s.temporalQuality = temporal.temporalQuality, s.frameRate = temporal.frameRate,
    s.keyFrameRate = temporal.keyFrameRate;
  }
  return noErr;
}

ComponentResult SCRequestSequenceSettings(ComponentInstance ci) noexcept {
  return Guarded<ComponentResult>(memFullErr, [&]() -> ComponentResult {
    QTLComponent* component = ImageComponentOf(ci);
    if (!component) return Result(invalidComponentID);
    DialogSettings chosen;
    const DialogAnswer answer = AskDialog(kCompressionSettingsDialog, ToDialog(component->image), chosen);
    if (answer == DialogAnswer::cancelled) {
      SetMoviesError(noErr);
      return scUserCancelled;
    }
    if (answer == DialogAnswer::unreadable || !FromDialog(chosen, component->image))
      return Result(paramErr);  // settings no dialog offers: the preset stays
    return Result(noErr);
  });
}

ComponentResult SCCompressSequenceBegin(ComponentInstance ci, PixMapHandle src, const Rect* srcRect,
                                        ImageDescriptionHandle* desc) noexcept {
  return Guarded<ComponentResult>(memFullErr, [&]() -> ComponentResult {
    QTLComponent* component = ImageComponentOf(ci);
    if (!component) return Result(invalidComponentID);
    EndImageSequence(*component);
    component->releaseResources = EndImageSequence;
    StandardImageRun& run = component->imageRun;
    const StandardImageSettings& s = component->image;
    run.description = reinterpret_cast<ImageDescriptionHandle>(NewHandle(sizeof(ImageDescription)));
    if (run.description == nullptr) return Result(memFullErr);
    OSErr err = CompressSequenceBegin(&run.sequence, src, nullptr, srcRect, nullptr, s.depth,
                                      s.codecType, nullptr, s.spatialQuality, s.temporalQuality,
                                      s.keyFrameRate, nullptr, 0, run.description);
    if (err == noErr) {
      run.data = NewHandle(SequenceMaxCompressedSize(run.sequence));
      if (run.data == nullptr) err = memFullErr;
    }
    if (err != noErr) {
      EndImageSequence(*component);
      return Result(err);
    }
    if (desc != nullptr) *desc = run.description;
    return Result(noErr);
  });
}

ComponentResult SCCompressSequenceFrame(ComponentInstance ci, PixMapHandle src, const Rect* srcRect,
                                        Handle* data, int32_t* dataSize,
                                        int16_t* notSyncFlag) noexcept {
  QTLComponent* component = ImageComponentOf(ci);
  if (!component) return Result(invalidComponentID);
  StandardImageRun& run = component->imageRun;
  if (run.sequence == 0) return Result(paramErr);  // no SCCompressSequenceBegin
  int32_t size = 0;
  uint8_t similarity = 0;
  HLock(run.data);
  const OSErr err = CompressSequenceFrame(run.sequence, src, srcRect, 0, *run.data, &size,
                                          &similarity, nullptr);
  HUnlock(run.data);
  if (err != noErr) return Result(err);
  if (data != nullptr) *data = run.data;
  if (dataSize != nullptr) *dataSize = size;
  if (notSyncFlag != nullptr) *notSyncFlag = similarity == 0 ? 0 : mediaSampleNotSync;
  return Result(noErr);
}

ComponentResult SCCompressSequenceEnd(ComponentInstance ci) noexcept {
  QTLComponent* component = ImageComponentOf(ci);
  if (!component) return Result(invalidComponentID);
  EndImageSequence(*component);
  return Result(noErr);
}

void EndImageSequence(QTLComponent& component) noexcept {
  StandardImageRun& run = component.imageRun;
  if (run.sequence != 0) EndCompressionSequence(run.sequence);
  if (run.description != nullptr) DisposeHandle(reinterpret_cast<Handle>(run.description));
  if (run.data != nullptr) DisposeHandle(run.data);
  run = StandardImageRun{};
}

}  // namespace qtl
