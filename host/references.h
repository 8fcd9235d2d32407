// Reference helpers: every path of a plug-in function releases what it made, and kept
// values follow the host's lock-then-release order. One set serves strings and objects alike.
#pragma once

#include <utility>

#include "services.h"

namespace xolm {

// The host's lock and release for each kind of reference.
inline void Lock(StringRef s) { host::XOLMLockString(s); }
inline void Lock(ObjectRef o) { host::XOLMLockObject(o); }
inline void Release(StringRef s) { host::XOLMUnlockString(s); }
inline void Release(ObjectRef o) { host::XOLMUnlockObject(o); }

// A reference the plug-in owns (made by a service); released unless handed on.
template <typename Ref>
class Owned {
 public:
  explicit Owned(Ref r = nullptr) : ref_(r) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { if (ref_) Release(ref_); }
  Ref get() const { return ref_; }
  explicit operator bool() const { return ref_ != nullptr; }
  // Hands the reference to the caller (as a result, or into a field).
  Ref release() { return std::exchange(ref_, nullptr); }

 private:
  Ref ref_;
};
using OwnedString = Owned<StringRef>;
using OwnedObject = Owned<ObjectRef>;

// Keeps `value` in `field`: lock the new value, release the old one, store.
template <typename Ref>
void Keep(Ref& field, Ref value) {
  if (value) Lock(value);
  if (field) Release(field);
  field = value;
}
// Stores a reference the plug-in already owns, releasing the value held before.
template <typename Ref>
void Adopt(Ref& field, Ref owned) {
  if (field) Release(field);
  field = owned;
}
// Releases a kept reference and clears the field.
template <typename Ref>
void Drop(Ref& field) { Adopt(field, Ref{nullptr}); }

// Returns a kept value or an argument with the one reference the caller will own.
template <typename Ref>
Ref ReturnKept(Ref r) {
  if (r) Lock(r);
  return r;
}

// Assigns a new string (owned by the plug-in) to a byref String variable.
inline void AssignByRef(StringRef* variable, StringRef owned) { Adopt(*variable, owned); }

}  // namespace xolm
