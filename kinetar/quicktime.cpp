/*
 * Binds the media library on demand: MediaTable loads it, fetches its routine table through the
 * dispatcher and caches the pointer that later calls use. The version flags are read through that
 * same table. The two converters map a four-char code to text and back, first character in the top
 * byte.
 */
#include "kinetar/quicktime.h"

#include "host/services.h"
#include "kinetar/platform.h"

namespace kinetar {

bool HasQT21 = false;
bool HasQT30 = false;

namespace {
// Non-null once the loader has retired.
const QTDispatchTable* boundTable = nullptr;
}  // namespace

// A failed attempt is not remembered, so the next call tries the load again.
const QTDispatchTable* MediaTable() noexcept {
  if (boundTable != nullptr) return boundTable;
  MediaEntries entries;
  if (!LoadMediaLibrary(entries)) return nullptr;
  const QTDispatchTable* table = reinterpret_cast<QTDispatcherProc>(entries.dispatcher)();
  // A table of another protocol, or shorter than ours, is treated like a missing library.
  if (table == nullptr || table->version != QTL_DISPATCH_VERSION ||
      table->size < sizeof(QTDispatchTable)) {
    UnloadMediaLibrary();
    return nullptr;
  }
  boundTable = table;
  return boundTable;
}

void ReadMediaVersion() noexcept {
  int32_t version = 0;
  if (qt::Gestalt(gestaltQuickTime, &version) != noErr) return;
  const auto level = static_cast<uint32_t>(version);
  HasQT21 = level >= 0x02100000u;
  HasQT30 = level >= 0x03000000u;
}

// Overwrites spaces from the top byte down: "ab" gives 0x61622020, and a fifth character is
// ignored.
OSType FourCharCodeFromString(xolm::StringRef s) noexcept {
  const uint8_t* text = xolm::TextOf(s);
  const int32_t length = xolm::LengthOf(s);
  OSType code = 0x20202020u;
  for (int32_t i = 0; i < length && i < 4; ++i) {
    const int shift = 24 - 8 * i;
    code = (code & ~(0xFFu << shift)) | (OSType{text[i]} << shift);
  }
  return code;
}

xolm::StringRef StringFromFourCharCode(OSType code) noexcept {
  const uint8_t text[4] = {static_cast<uint8_t>(code >> 24), static_cast<uint8_t>(code >> 16),
                           static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
  return xolm::host::XOLMBuildString(text, 4);
}

}  // namespace kinetar
