// Reference helpers: every path of a plug-in function releases what it made, and kept
// values follow the host's lock-then-release order.
#pragma once

#include <utility>

#include "services.h"

namespace xolm {

// A string reference the plug-in owns (made by a service); released unless handed on.
class OwnedString {
 public:
  explicit OwnedString(StringRef s = nullptr) : ref_(s) {}
  OwnedString(const OwnedString&) = delete;
  OwnedString& operator=(const OwnedString&) = delete;
  ~OwnedString() { if (ref_) host::XOLMUnlockString(ref_); }
  StringRef get() const { return ref_; }
  explicit operator bool() const { return ref_ != nullptr; }
  // Hands the reference to the caller (as a result, or into a field).
  StringRef release() { return std::exchange(ref_, nullptr); }

 private:
  StringRef ref_;
};

// An object reference the plug-in owns (made by a service); released unless handed on.
class OwnedObject {
 public:
  explicit OwnedObject(ObjectRef o = nullptr) : ref_(o) {}
  OwnedObject(const OwnedObject&) = delete;
  OwnedObject& operator=(const OwnedObject&) = delete;
  ~OwnedObject() { if (ref_) host::XOLMUnlockObject(ref_); }
  ObjectRef get() const { return ref_; }
  explicit operator bool() const { return ref_ != nullptr; }
  ObjectRef release() { return std::exchange(ref_, nullptr); }

 private:
  ObjectRef ref_;
};

// Keeps `value` in `field`: lock the new value, release the old one, store.
inline void KeepString(StringRef& field, StringRef value) {
  if (value) host::XOLMLockString(value);
  if (field) host::XOLMUnlockString(field);
  field = value;
}
inline void KeepObject(ObjectRef& field, ObjectRef value) {
  if (value) host::XOLMLockObject(value);
  if (field) host::XOLMUnlockObject(field);
  field = value;
}
// Stores a reference the plug-in already owns, releasing the value held before.
inline void AdoptString(StringRef& field, StringRef owned) {
  if (field) host::XOLMUnlockString(field);
  field = owned;
}
inline void AdoptObject(ObjectRef& field, ObjectRef owned) {
  if (field) host::XOLMUnlockObject(field);
  field = owned;
}
// Releases a kept reference and clears the field.
inline void DropString(StringRef& field) { AdoptString(field, nullptr); }
inline void DropObject(ObjectRef& field) { AdoptObject(field, nullptr); }

// Returns a kept value or an argument with the one reference the caller will own.
inline StringRef ReturnKept(StringRef s) { if (s) host::XOLMLockString(s); return s; }
inline ObjectRef ReturnKept(ObjectRef o) { if (o) host::XOLMLockObject(o); return o; }

// Assigns a new string (owned by the plug-in) to a byref String variable.
inline void AssignByRef(StringRef* variable, StringRef owned) {
  if (*variable) host::XOLMUnlockString(*variable);
  *variable = owned;
}

}  // namespace xolm
