// Definition records through which a plug-in registers global methods, classes and class
// extensions with the host. Word layouts are the host's 32-bit interface; the host keeps a
// pointer to each record for the life of the library, and writes word 5 of class records.
#pragma once

#include <cstddef>
#include <cstdint>

namespace xolm {

// Function words hold plain function addresses; the host calls them cdecl.
using FunctionWord = const void*;

// Getter/setter word of a field property: the host reads and writes the field itself.
inline const FunctionWord kFieldAccess = reinterpret_cast<FunctionWord>(intptr_t{-1});

// One global method, or one method of a class (three words).
struct MethodRecord {
  FunctionWord function;     // the method, or the getter of an assignable method
  FunctionWord setter;       // null, or the setter of an assignable method (value last)
  const char* declaration;   // "Name(p as Type, byref q as Integer) as Type"
};

// One property of a class (ten words).
struct PropertyRecord {
  const char* group = nullptr;
  const char* name;
  const char* type;
  int32_t flags = 0;
  FunctionWord getter;        // function, or kFieldAccess
  FunctionWord setter;        // function, null (read-only) or kFieldAccess
  int32_t param = 0;          // field offset inside the class's instance data
  int32_t editor = 0;
  int32_t enumCount = 0;
  const void* enumEntries = nullptr;
};

// A class or class extension (eighteen words). Must live in writable storage.
struct ClassRecord {
  int32_t version = 5;
  const char* name;
  const char* superName = nullptr;
  int32_t dataSize = 0;
  int32_t dataOffset = 0;     // written by the host at registration
  FunctionWord constructor = nullptr;
  FunctionWord destructor = nullptr;
  const PropertyRecord* properties = nullptr;
  int32_t propertyCount = 0;
  const MethodRecord* methods = nullptr;
  int32_t methodCount = 0;
  const void* events = nullptr;
  int32_t eventCount = 0;
  const void* eventInstances = nullptr;
  int32_t eventInstanceCount = 0;
  const char* interfaces = nullptr;
  int32_t reserved1 = 0;
  int32_t reserved2 = 0;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(MethodRecord) == 12);
static_assert(sizeof(PropertyRecord) == 40);
static_assert(sizeof(ClassRecord) == 72);
#endif

// Function word of a plug-in function, whatever its signature.
template <typename F>
FunctionWord Fn(F* function) {
  return reinterpret_cast<FunctionWord>(function);
}

template <size_t N>
constexpr int32_t CountOf(const MethodRecord (&)[N]) { return static_cast<int32_t>(N); }
template <size_t N>
constexpr int32_t CountOf(const PropertyRecord (&)[N]) { return static_cast<int32_t>(N); }

}  // namespace xolm
