#include "xolmhost/classes/sound.h"

#include <fstream>
#include <iterator>
#include <new>

#include "xolmhost/classes/folder_item.h"
#include "xolmhost/host.h"
#include "xolmhost/classes/movie_player.h"
#include "xolmhost/service_entry.h"
#include "xolmhost/classes/sound_file.h"
#include "xolmhost/classes/sound_resource.h"

namespace xolmhost {
namespace {

// What a Sound owns: its resource, in a handle of the media library.
struct SoundPayload : NativePayload {
  const QTDispatchTable* table = nullptr;
  ::Handle handle = nullptr;
  ~SoundPayload() override {
    if (handle) table->DisposeHandle(handle);
  }
};

SoundPayload* PayloadOf(const ObjectValue* o) {
  return o ? dynamic_cast<SoundPayload*>(o->payload) : nullptr;
}

// The sound service: soundKind 1 and the handle for a Sound that holds a resource; nothing is
// written for anything else, so the caller's cleared record says "no sound".
void SoundDataService(ObjectValue* sound, int32_t* record) {
  ServeVoid("", [&](Host& host) {
    if (!record || !sound) return;
    if (!host.isLiveObject(sound)) {
      host.fault("sound service of a dead object");
      return;
    }
    SoundPayload* payload = PayloadOf(sound);
    if (!payload || !payload->handle) return;
    record[0] = 1;
    record[1] = static_cast<int32_t>(reinterpret_cast<intptr_t>(payload->handle));
  });
}

uint32_t CodeOf(const std::string& text) {
  uint32_t code = 0;
  for (size_t i = 0; i < 4; ++i) code = (code << 8) | uint8_t(i < text.size() ? text[i] : ' ');
  return code;
}

// 16.16, truncated; 0 for a rate a sound resource cannot carry.
uint32_t FixedRate(double rate) {
  if (!(rate > 0 && rate < 65536.0)) return 0;
  return static_cast<uint32_t>(rate * 65536.0);
}

Object SoundOf(Host& host, const QTDispatchTable* table, const std::vector<uint8_t>& resource) {
  ::Handle handle = nullptr;
  if (table->PtrToHand(resource.data(), &handle, static_cast<int32_t>(resource.size())) != noErr)
    return Object{};
  auto payload = std::make_unique<SoundPayload>();
  payload->table = table;
  payload->handle = handle;
  Object sound = host.newObject("Sound");
  sound.get()->payload = payload.release();
  return sound;
}

Object MakeSound(Host& host, uint32_t format, int16_t sampleSize, int32_t channels, double rate,
                 const uint8_t* samples, size_t size) {
  const QTDispatchTable* table = HostMediaTable(host);
  const uint32_t fixedRate = FixedRate(rate);
  if (!table || fixedRate == 0 || channels < 1 || channels > 0x7FFF) return Object{};
  CompressionInfo info{};
  if (table->GetCompressionInfo(fixedCompression, format, int16_t(channels), sampleSize, &info) !=
          noErr ||
      size % info.bytesPerFrame != 0)
    return Object{};
  const SoundResourceFormat layout{format, int16_t(channels), sampleSize, fixedRate,
                                   static_cast<uint32_t>(size / info.bytesPerFrame)};
  return SoundOf(host, table, BuildSoundResource(layout, samples, size));
}

Value NewSoundGlobal(Host& host, const Object&, std::vector<Value>& args) {
  return Value{NewSound(host, args.at(0).bytes(), args.at(1).d(), args.at(2).i(), args.at(3).i(),
                        args.at(4).bytes())};
}

Value OpenAsSound(Host& host, const Object& self, std::vector<Value>&) {
  const std::string path = FolderItemPath(self);
  return Value{path.empty() ? Object{} : OpenSoundFile(host, path)};
}

}  // namespace

Object NewSound(Host& host, const std::string& samples, double rate, int32_t sampleSize,
                int32_t channels, const std::string& compression) {
  if (sampleSize < INT16_MIN || sampleSize > INT16_MAX) return Object{};
  return MakeSound(host, CodeOf(compression), int16_t(sampleSize), channels, rate,
                   reinterpret_cast<const uint8_t*>(samples.data()), samples.size());
}

Object SoundWithResource(Host& host, const std::vector<uint8_t>& resource) {
  const QTDispatchTable* table = HostMediaTable(host);
  return table ? SoundOf(host, table, resource) : Object{};
}

// A file too large for the memory at hand gives nil, as an unreadable one does.
Object OpenSoundFile(Host& host, const std::string& path) {
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Object{};
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    const std::optional<SoundFileContents> contents = ReadSoundFile(bytes);
    if (!contents) return Object{};
    return MakeSound(host, contents->format, contents->sampleSize, contents->numChannels,
                     contents->sampleRate, contents->samples.data(), contents->samples.size());
  } catch (const std::bad_alloc&) {
    return Object{};
  }
}

::Handle SoundHandle(const Object& sound) {
  SoundPayload* payload = PayloadOf(sound.get());
  return payload ? payload->handle : nullptr;
}

void InstallSound(Host& host) {
  host.addHostClass("Sound");
  host.addNativeGlobal(
      "NewSound(samples As String, rate As Double, sampleSize As Integer, channels As Integer, "
      "compression As String) As Sound",
      NewSoundGlobal);
  host.addNativeMethod("FolderItem", "OpenAsSound() As Sound", OpenAsSound);
  host.addService("", reinterpret_cast<void*>(&SoundDataService));
}

}  // namespace xolmhost
