#include "qtlayer/standard_compression.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "qtlayer/core/components.h"
#include "qtlayer/core/dialog_responder.h"
#include "qtlayer/core/errors.h"
#include "qtlayer/sound/sound_formats.h"
#include "qtlayer/standard_image_compression.h"

namespace qtl {
namespace {

StandardSoundSettings* SoundSettingsOf(ComponentInstance ci) {
  QTLComponent* component = LiveComponentOf(ci, StandardCompressionType, StandardCompressionSubTypeSound);
  return component ? &component->sound : nullptr;
}

// The four settings' fields and widths by info type; null for another type.
void* FieldOf(StandardSoundSettings& s, OSType infoType, size_t& width) {
  switch (infoType) {
    case scSoundSampleRateType: width = sizeof s.sampleRate; return &s.sampleRate;
    case scSoundSampleSizeType: width = sizeof s.sampleSize; return &s.sampleSize;
    case scSoundChannelCountType: width = sizeof s.numChannels; return &s.numChannels;
    case scSoundCompressionType: width = sizeof s.compression; return &s.compression;
    default: return nullptr;
  }
}

ComponentResult ExchangeInfo(ComponentInstance ci, OSType infoType, void* info, bool set) {
  if (QTLComponent* component = LiveComponentOf(ci, StandardCompressionType, StandardCompressionSubType)) {
    const ComponentResult result = ExchangeImageInfo(*component, infoType, info, set);
    SetMoviesError(static_cast<OSErr>(result));
    return result;
  }
  StandardSoundSettings* settings = SoundSettingsOf(ci);
  ComponentResult result = noErr;
  size_t width = 0;
  void* field = settings ? FieldOf(*settings, infoType, width) : nullptr;
  if (!settings) {
    result = invalidComponentID;
  } else if (!field) {
    result = badComponentSelector;
  } else if (!info) {
    result = paramErr;
  } else if (set) {
    std::memcpy(field, info, width);  // the caller's field may be unaligned
  } else {
    std::memcpy(info, field, width);
  }
  SetMoviesError(static_cast<OSErr>(result));
  return result;
}

// --- the settings as dialog text ---

std::string RateText(uint32_t rate) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, rate / 65536.0).ptr;
  return std::string(text, end);
}

// A rate of samples per second, truncated to 16.16; 0 < rate < 65536.
bool ParseRate(const std::string& text, uint32_t& rate) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  if (!(value > 0 && value < 65536.0)) return false;
  rate = static_cast<uint32_t>(value * 65536.0);
  return rate != 0;
}

bool ParseInteger(const std::string& text, int lowest, int highest, int16_t& out) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  if (value < lowest || value > highest) return false;
  out = static_cast<int16_t>(value);
  return true;
}

bool IsCodeCharacter(char c) { return c > ' ' && c < 0x7F; }

// Up to four characters with the trailing spaces dropped, or 0xXXXXXXXX for a code whose
// characters a text of space-separated words cannot carry.
std::string CompressionText(OSType code) {
  char c[4];
  for (int i = 0; i < 4; ++i) c[i] = static_cast<char>(code >> (24 - 8 * i));
  int length = 4;
  while (length > 0 && c[length - 1] == ' ') --length;
  bool plain = length > 0;
  for (int i = 0; i < length; ++i) plain = plain && IsCodeCharacter(c[i]);
  if (plain) return std::string(c, length);
  char hex[11];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
  return hex;
}

bool ParseCompression(const std::string& text, OSType& code) {
  if (text.size() == 10 && text.compare(0, 2, "0x") == 0) {
    const auto [end, ec] = std::from_chars(text.data() + 2, text.data() + 10, code, 16);
    return ec == std::errc() && end == text.data() + 10;
  }
  if (text.empty() || text.size() > 4) return false;
  code = 0;
  for (size_t i = 0; i < 4; ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    if (i < text.size() && !IsCodeCharacter(c)) return false;
    code = (code << 8) | static_cast<uint8_t>(c);
  }
  return true;
}

DialogSettings ToDialog(const StandardSoundSettings& s) {
  return {{"rate", RateText(s.sampleRate)},
          {"size", std::to_string(s.sampleSize)},
          {"channels", std::to_string(s.numChannels)},
          {"compression", CompressionText(s.compression)}};
}

// Settings a real dialog could have offered: a known format, at 8 or 16 bits for the formats
// stored in both sizes; the other formats decode to one size, which they then take.
bool FromDialog(const DialogSettings& d, StandardSoundSettings& s) {
  if (d.size() != 4) return false;  // a name the dialog does not have
  StandardSoundSettings chosen;
  if (!ParseRate(d.at("rate"), chosen.sampleRate) ||
      !ParseInteger(d.at("size"), 1, 64, chosen.sampleSize) ||
      !ParseInteger(d.at("channels"), 1, 0x7FFF, chosen.numChannels) ||
      !ParseCompression(d.at("compression"), chosen.compression))
    return false;
  const SoundFormatInfo* row = FindSoundFormat(chosen.compression, chosen.sampleSize);
  if (!row) return false;
  chosen.sampleSize = row->sampleSize;
  s = chosen;
  return true;
}

}  // namespace

ComponentResult SCSetInfo(ComponentInstance ci, OSType infoType, void* info) noexcept {
  return ExchangeInfo(ci, infoType, info, true);
}

ComponentResult SCGetInfo(ComponentInstance ci, OSType infoType, void* info) noexcept {
  return ExchangeInfo(ci, infoType, info, false);
}

ComponentResult SCRequestImageSettings(ComponentInstance ci) noexcept {
  return Guarded<ComponentResult>(memFullErr, [&]() -> ComponentResult {
    StandardSoundSettings* settings = SoundSettingsOf(ci);
    if (!settings) {
      SetMoviesError(invalidComponentID);
      return invalidComponentID;
    }
    DialogSettings chosen;
    const DialogAnswer answer = AskDialog(kSoundSettingsDialog, ToDialog(*settings), chosen);
    ComponentResult result = noErr;
    if (answer == DialogAnswer::cancelled)
      result = scUserCancelled;
    else if (answer == DialogAnswer::unreadable || !FromDialog(chosen, *settings))
      result = paramErr;  // settings no dialog offers: the preset stays
    SetMoviesError(result == scUserCancelled ? OSErr{noErr} : static_cast<OSErr>(result));
    return result;
  });
}

}  // namespace qtl
