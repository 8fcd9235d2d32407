// QTUserData: the user data items of a movie, addressed by four-char type and 1-based index.
#pragma once

#include <cstdint>

#include "host/records.h"
#include "host/values.h"
#include "qtlayer/dispatch.h"

namespace kinetar {

extern xolm::ClassRecord kUserDataClass;

// The object does not own the list and keeps no lock on the movie.
struct UserDataData {
  UserData userData;
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(UserDataData) == 4);
#endif

// A new QTUserData over `list` (a movie's user data; null for a movie without one), or nil when
// the host makes no object.
xolm::ObjectRef NewUserDataObject(UserData list) noexcept;
// Called before a movie is disposed of: QTUserData objects over its list then do nothing.
void ForgetUserData(UserData list) noexcept;

int32_t UserDataCount(xolm::ObjectRef self, xolm::StringRef udType) noexcept;
bool GetUserDataItem(xolm::ObjectRef self, xolm::StringRef udType, int32_t index,
                     xolm::StringRef* value) noexcept;
void AddUserDataItem(xolm::ObjectRef self, xolm::StringRef udType, xolm::StringRef value) noexcept;
void RemoveUserDataItem(xolm::ObjectRef self, xolm::StringRef udType, int32_t index) noexcept;
bool GetUserDataTextItem(xolm::ObjectRef self, xolm::StringRef udType, int32_t index,
                         xolm::StringRef* value, int32_t region) noexcept;
void SetUserDataTextItem(xolm::ObjectRef self, xolm::StringRef udType, int32_t index,
                         xolm::StringRef value, int32_t region) noexcept;

}  // namespace kinetar
