#include "kinetar/effects.h"

#include "host/services.h"
#include "kinetar/picture_conversion.h"
#include "kinetar/quicktime.h"

namespace kinetar {
namespace {

using xolm::ObjectRef;
namespace host = xolm::host;

constexpr OSType kDissolve = QTL_FOUR_CC('d', 's', 'l', 'v');
constexpr OSType kWhat = QTL_FOUR_CC('w', 'h', 'a', 't');
constexpr OSType kSource = QTL_FOUR_CC('s', 'r', 'c', ' ');
constexpr OSType kWipeId = QTL_FOUR_CC('w', 'p', 'I', 'D');
constexpr OSType kSourceA = QTL_FOUR_CC('s', 'r', 'c', 'A');
constexpr OSType kSourceB = QTL_FOUR_CC('s', 'r', 'c', 'B');
constexpr int16_t kDitherCopy = 64;
constexpr CodecQ kNormalQuality = 512;

EffectData& EffectDataOf(ObjectRef self) { return xolm::DataOf<EffectData>(self, kEffectClass); }
EffectSequenceData& SequenceDataOf(ObjectRef self) { return xolm::DataOf<EffectSequenceData>(self, kEffectSequenceClass); }

OSType SmpteType(int32_t id) noexcept {
  if (id <= 100) return QTL_FOUR_CC('s', 'm', 'p', 't');
  if (id <= 200) return QTL_FOUR_CC('s', 'm', 'p', '2');
  if (id <= 300) return QTL_FOUR_CC('s', 'm', 'p', '3');
  return QTL_FOUR_CC('s', 'm', 'p', '4');
}

// A 32-bit value as atom data: most significant byte first.
struct BigEndian32 {
  uint8_t bytes[4];
};
BigEndian32 BigEndian(uint32_t v) noexcept {
  return {{static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
           static_cast<uint8_t>(v)}};
}

OSErr InsertValue(QTAtomContainer container, OSType type, QTAtomID id, uint32_t value) noexcept {
  const BigEndian32 data = BigEndian(value);
  return qt::QTInsertChild(container, kParentAtomIsContainer, type, id, 0, sizeof data.bytes, data.bytes, nullptr);
}

ObjectRef NewEffect(OSType type) noexcept {
  if (!HasQT30 || host::XOLMenterMovies() == 0) return nullptr;
  ObjectRef object = host::PluginNewInstance("QTEffect");
  if (object == nullptr) return nullptr;
  EffectData& effect = EffectDataOf(object);
  effect.effectType = type;
  effect.description = NewEffectDescription(type);
  return object;
}

// The effect's image description: 86 bytes, every field not set here 0.
ImageDescriptionHandle NewEffectImageDescription(OSType type, int16_t width, int16_t height) noexcept {
  Handle h = qt::NewHandleClear(sizeof(ImageDescription));
  if (h == nullptr) return nullptr;
  auto* d = reinterpret_cast<ImageDescription*>(*h);
  d->idSize = sizeof(ImageDescription);
  d->cType = type;
  d->vendor = QTL_FOUR_CC('a', 'p', 'p', 'l');
  d->temporalQuality = kNormalQuality;
  d->spatialQuality = kNormalQuality;
  d->width = width;
  d->height = height;
  d->hRes = d->vRes = 72 << 16;
  d->frameCount = 1;
  d->depth = 0;
  d->clutID = -1;
  return reinterpret_cast<ImageDescriptionHandle>(h);
}

// One source of the sequence: its pixel map's description, a data source of that type, and
// the pixels handed over once.
bool AddSource(EffectSequenceData& s, GWorldPtr world, OSType type, ImageDescriptionHandle* description) noexcept {
  PixMapHandle pixels = qt::GetGWorldPixMap(world);
  if (pixels == nullptr || qt::MakeImageDescriptionForPixMap(pixels, description) != noErr) return false;
  ImageSequenceDataSource source = 0;
  if (qt::CDSequenceNewDataSource(s.sequence, &source, type, 1, reinterpret_cast<Handle>(*description), nullptr,
                                  nullptr) != noErr)
    return false;
  qt::CDSequenceSetSourceData(source, qt::GetPixBaseAddr(pixels), (**(*description)).dataSize);
  return true;
}

// Sets up the decompression sequence that renders into `port`; stops at the first failure and
// leaves what it made for the destructor.
void BeginEffectSequence(EffectSequenceData& s, CGrafPtr port, GDHandle device) noexcept {
  Handle description = s.description;
  qt::HLock(description);
  const OSErr begun = qt::DecompressSequenceBeginS(&s.sequence, s.effectImageDescription, *description,
                                                   qt::GetHandleSize(description), port, device, nullptr, nullptr,
                                                   kDitherCopy, nullptr, 0, kNormalQuality, nullptr);
  qt::HUnlock(description);
  if (begun != noErr) return;
  if (qt::GetGWorldPixMap(s.worldA) == nullptr || qt::GetGWorldPixMap(s.worldB) == nullptr) return;
  if (!AddSource(s, s.worldA, kSourceA, &s.sourceDescriptionA)) return;
  if (!AddSource(s, s.worldB, kSourceB, &s.sourceDescriptionB)) return;
  s.timeBase = qt::NewTimeBase();
  if (qt::GetMoviesError() != noErr) return;
  qt::SetTimeBaseRate(s.timeBase, 0);
  qt::CDSequenceSetTimeBase(s.sequence, s.timeBase);
}

void RenderEffectFrame(EffectSequenceData& s, int32_t n) noexcept {
  if (s.description == nullptr || s.sequence == 0) return;
  qt::SetTimeBaseValue(s.timeBase, n, s.frameCount);
  ICMFrameTimeRecord time{};
  time.value.lo = static_cast<uint32_t>(n);
  time.value.hi = 0;
  time.scale = s.frameCount;
  time.duration = s.frameCount;
  time.recordSize = sizeof time;
  time.frameNumber = 1;
  time.flags = icmFrameTimeHasVirtualStartTimeAndDuration;
  time.virtualDuration = s.frameCount;
  Handle description = s.description;
  qt::HLock(description);
  qt::DecompressSequenceFrameWhen(s.sequence, *description, qt::GetHandleSize(description), 0, nullptr, nullptr,
                                  &time);
  qt::HUnlock(description);
}

void RenderFrameToPicture(EffectSequenceData& s, int32_t n) noexcept {
  PixMapHandle pixels = qt::GetGWorldPixMap(s.resultWorld);
  const bool lockHere = (qt::GetPixelsState(pixels) & pixelsLocked) == 0;
  if (lockHere) qt::LockPixels(pixels);
  RenderEffectFrame(s, n);
  if (s.resultPicture != nullptr) host::XOLMUnlockObject(s.resultPicture);
  s.resultPicture = PictureFromWorld(s.resultWorld);
  if (lockHere) qt::UnlockPixels(pixels);
}

void ReleaseSource(xolm::ObjectRef picture, GWorldPtr world) noexcept {
  ReleaseSourceWorld(SourceWorld{world, picture});
}

// Everything a set-up made, released, and the fields cleared: the state of a new object.
void ReleaseSequence(EffectSequenceData& s) noexcept {
  if (s.sequence != 0) qt::CDSequenceEnd(s.sequence);
  if (s.description != nullptr) qt::QTDisposeAtomContainer(s.description);
  ReleaseSource(s.pictureA, s.worldA);
  ReleaseSource(s.pictureB, s.worldB);
  if (s.resultPicture != nullptr) host::XOLMUnlockObject(s.resultPicture);
  if (s.effectImageDescription != nullptr) qt::DisposeHandle(reinterpret_cast<Handle>(s.effectImageDescription));
  if (s.resultWorld != nullptr) qt::DisposeGWorld(s.resultWorld);
  if (s.timeBase != nullptr) qt::DisposeTimeBase(s.timeBase);
  if (s.sourceDescriptionA != nullptr) qt::DisposeHandle(reinterpret_cast<Handle>(s.sourceDescriptionA));
  if (s.sourceDescriptionB != nullptr) qt::DisposeHandle(reinterpret_cast<Handle>(s.sourceDescriptionB));
  s = EffectSequenceData{};
}

}  // namespace

QTAtomContainer NewEffectDescription(OSType type) noexcept {
  QTAtomContainer container = nullptr;
  if (qt::QTNewAtomContainer(&container) != noErr) return nullptr;
  if (InsertValue(container, kWhat, 1, type) != noErr) return container;
  if (InsertValue(container, kSource, 1, kSourceA) != noErr) return container;
  InsertValue(container, kSource, 2, kSourceB);
  return container;
}

ObjectRef GetQTSMPTEEffect(int32_t id) noexcept {
  if (id <= 0) return nullptr;  // the wipe numbers start at 1
  ObjectRef object = NewEffect(SmpteType(id));
  if (object != nullptr) InsertValue(EffectDataOf(object).description, kWipeId, 1, static_cast<uint32_t>(id));
  return object;
}

ObjectRef GetQTCrossFadeEffect() noexcept { return NewEffect(kDissolve); }

void DestroyEffect(ObjectRef self) noexcept {
  EffectData& effect = EffectDataOf(self);
  if (effect.description != nullptr) qt::QTDisposeAtomContainer(effect.description);
  effect.description = nullptr;
}

void ConstructEffectSequence(ObjectRef self, ObjectRef effect, ObjectRef image1, ObjectRef image2,
                             int32_t frames) noexcept {
  if (!HasQT30 || host::XOLMenterMovies() == 0 || effect == nullptr) return;
  const EffectData& from = EffectDataOf(effect);
  if (from.effectType == 0 || image1 == nullptr || image2 == nullptr) return;
  EffectSequenceData& s = SequenceDataOf(self);
  ReleaseSequence(s);  // a second run starts afresh
  s.renderedFrame = -1;
  s.frame = 0;
  s.timeBase = nullptr;

  xolm::PictureDescription first{};
  host::lockPictureDescription(image1, &first);
  host::unlockPictureDescription(image1);
  if (first.width <= 0 || first.height <= 0 || first.width > INT16_MAX || first.height > INT16_MAX) return;
  const auto width = static_cast<int16_t>(first.width), height = static_cast<int16_t>(first.height);
  Rect rect;
  qt::SetRect(&rect, 0, 0, width, height);
  const SourceWorld a = SourceWorldFromPicture(image1, rect);
  s.worldA = a.world;
  s.pictureA = a.picture;
  const SourceWorld b = SourceWorldFromPicture(image2, rect);
  s.worldB = b.world;
  s.pictureB = b.picture;

  s.effectType = from.effectType;
  qt::QTCopyAtom(from.description, kParentAtomIsContainer, &s.description);
  s.frameCount = frames;
  s.effectImageDescription = NewEffectImageDescription(s.effectType, width, height);
  qt::QTNewGWorld(&s.resultWorld, k24BGRPixelFormat, &rect, nullptr, nullptr, 0);
  s.resultPicture = nullptr;
  if (s.resultWorld == nullptr || s.description == nullptr) return;
  BeginEffectSequence(s, s.resultWorld, qt::GetGWorldDevice(s.resultWorld));
}

ObjectRef EffectSequenceImage(ObjectRef self) noexcept {
  EffectSequenceData& s = SequenceDataOf(self);
  if (s.resultWorld == nullptr) return nullptr;
  if (s.renderedFrame != s.frame) {
    RenderFrameToPicture(s, s.frame);
    s.renderedFrame = s.frame;
  }
  if (s.resultPicture != nullptr) host::XOLMLockObject(s.resultPicture);
  return s.resultPicture;
}

void DestroyEffectSequence(ObjectRef self) noexcept { ReleaseSequence(SequenceDataOf(self)); }

}  // namespace kinetar
