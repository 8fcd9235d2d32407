// Host services, each bound lazily by name through the stored resolver: resolved on first
// use, a non-null address cached for the life of the library, asked again while missing.
// A deliverable carries a binding only for the services it calls (templates instantiate on use).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "records.h"
#include "values.h"

namespace xolm {

// Maps a zero-terminated service name to its entry address, or null.
using Resolver = void* (*)(const char* name);

// The resolver handed to XOLMPluginMain; null before it runs.
Resolver& StoredResolver();

template <size_t N>
struct ServiceName {
  char text[N];
  constexpr ServiceName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

template <ServiceName Name, typename Signature>
struct Binding;

template <ServiceName Name, typename R, typename... A>
struct Binding<Name, R(A...)> {
  using Entry = R (*)(A...);
  static R Call(A... args) noexcept {
    static Entry cached = nullptr;
    if (cached == nullptr && StoredResolver() != nullptr)
      cached = reinterpret_cast<Entry>(StoredResolver()(Name.text));
    if (cached != nullptr) return cached(args...);
    if constexpr (!std::is_void_v<R>) return R{};
  }
};

// Four words through which a host picture's pixels are read.
struct PictureDescription {
  int32_t kind;
  void* data;
  int32_t width;
  int32_t height;
};

namespace host {
inline void RegisterPluginVersion(int32_t version) {
  Binding<"RegisterPluginVersion", void(int32_t)>::Call(version);
}
inline void PluginRegisterMethod(const MethodRecord* record) {
  Binding<"PluginRegisterMethod", void(const MethodRecord*)>::Call(record);
}
inline void PluginRegisterClassExtension(ClassRecord* record) {
  Binding<"PluginRegisterClassExtension", void(ClassRecord*)>::Call(record);
}
inline void PluginRegisterClass(ClassRecord* record) {
  Binding<"PluginRegisterClass", void(ClassRecord*)>::Call(record);
}
inline StringRef XOLMBuildString(const void* bytes, int32_t length) {
  return Binding<"XOLMBuildString", StringRef(const void*, int32_t)>::Call(bytes, length);
}
inline void XOLMLockString(StringRef s) { Binding<"XOLMLockString", void(StringRef)>::Call(s); }
inline void XOLMUnlockString(StringRef s) { Binding<"XOLMUnlockString", void(StringRef)>::Call(s); }
inline void XOLMLockObject(ObjectRef o) { Binding<"XOLMLockObject", void(ObjectRef)>::Call(o); }
inline void XOLMUnlockObject(ObjectRef o) { Binding<"XOLMUnlockObject", void(ObjectRef)>::Call(o); }
inline ObjectRef PluginNewInstance(const char* className) {
  return Binding<"PluginNewInstance", ObjectRef(const char*)>::Call(className);
}
inline ObjectRef newMemoryBlock(int32_t size) {
  return Binding<"newMemoryBlock", ObjectRef(int32_t)>::Call(size);
}
inline ObjectRef PtrToMemoryBlock(const void* address) {
  return Binding<"PtrToMemoryBlock", ObjectRef(const void*)>::Call(address);
}
inline const char* StringGetCString(StringRef s) {
  return Binding<"StringGetCString", const char*(StringRef)>::Call(s);
}
inline StringRef XOLMpathFromFolderItem(ObjectRef item) {
  return Binding<"XOLMpathFromFolderItem", StringRef(ObjectRef)>::Call(item);
}
inline void* getMoviePlayerController(ObjectRef player) {
  return Binding<"getMoviePlayerController", void*(ObjectRef)>::Call(player);
}
inline int32_t XOLMenterMovies() { return Binding<"XOLMenterMovies", int32_t()>::Call(); }
inline ObjectRef XOLMBuildPictureFromGWorld(void* world, int32_t zero) {
  return Binding<"XOLMBuildPictureFromGWorld", ObjectRef(void*, int32_t)>::Call(world, zero);
}
inline ObjectRef XOLMBuildPictureFromDIB(void* dib, int32_t one) {
  return Binding<"XOLMBuildPictureFromDIB", ObjectRef(void*, int32_t)>::Call(dib, one);
}
inline void lockPictureDescription(ObjectRef picture, PictureDescription* description) {
  Binding<"lockPictureDescription", void(ObjectRef, PictureDescription*)>::Call(picture, description);
}
inline void unlockPictureDescription(ObjectRef picture) {
  Binding<"unlockPictureDescription", void(ObjectRef)>::Call(picture);
}
// The sound-data service, which the host offers under an empty name: fills result[0] with 1
// and result[1] with the sample data handle when it knows the sound.
inline void SoundDataService(ObjectRef sound, int32_t* result) {
  Binding<"", void(ObjectRef, int32_t*)>::Call(sound, result);
}
}  // namespace host

}  // namespace xolm
