#include "kinetar/user_data.h"

#include <algorithm>
#include <vector>

#include "host/references.h"
#include "kinetar/quicktime.h"

namespace kinetar {

namespace {

// Lists of movies that are still alive and have handed out QTUserData objects. A QTUserData
// keeps no lock on its movie, so one that outlives it finds its list gone from here and does
// nothing instead of reaching into a disposed movie.
std::vector<UserData>& LiveLists() {
  static std::vector<UserData> lists;
  return lists;
}

// The object's list while its movie lives; null otherwise.
UserData ListOf(xolm::ObjectRef self) {
  const UserData list = xolm::DataOf<UserDataData>(self, kUserDataClass).userData;
  const std::vector<UserData>& live = LiveLists();
  if (list == nullptr || std::find(live.begin(), live.end(), list) == live.end()) return nullptr;
  return list;
}

// A memory block holding a copy of a string's bytes, or null when none could be made.
Handle HandleOfBytes(xolm::StringRef value) {
  const int32_t length = xolm::LengthOf(value);
  Handle block = qt::NewHandle(length);
  if (block == nullptr) return nullptr;
  if (qt::GetHandleSize(block) != length) {
    qt::DisposeHandle(block);
    return nullptr;
  }
  if (length > 0) qt::BlockMoveData(xolm::TextOf(value), *block, length);
  return block;
}

// Runs one of the two reading operations into a fresh block; on success the block's bytes
// replace the string in `value`. An item the host cannot make a string of is not read: the
// answer is false and `value` keeps what it held.
template <typename Read>
bool ReadInto(xolm::StringRef* value, Read read) {
  Handle block = qt::NewHandle(0);
  if (block == nullptr) return false;
  bool found = read(block) == noErr;
  if (found) {
    qt::HLock(block);
    const xolm::StringRef text = xolm::host::XOLMBuildString(*block, qt::GetHandleSize(block));
    qt::HUnlock(block);
    found = text != nullptr;
    if (found) xolm::AssignByRef(value, text);
  }
  qt::DisposeHandle(block);
  return found;
}

}  // namespace

xolm::ObjectRef NewUserDataObject(UserData list) noexcept {
  // A movie without a list (none was made or opened) still gives an object, which does nothing.
  if (list != nullptr) {
    try {
      std::vector<UserData>& live = LiveLists();
      if (std::find(live.begin(), live.end(), list) == live.end()) live.push_back(list);
    } catch (...) {
      return nullptr;
    }
  }
  xolm::ObjectRef object = xolm::host::PluginNewInstance("QTUserData");
  if (object != nullptr) xolm::DataOf<UserDataData>(object, kUserDataClass).userData = list;
  return object;
}

void ForgetUserData(UserData list) noexcept {
  std::vector<UserData>& live = LiveLists();
  live.erase(std::remove(live.begin(), live.end(), list), live.end());
}

int32_t UserDataCount(xolm::ObjectRef self, xolm::StringRef udType) noexcept {
  const UserData list = ListOf(self);
  if (list == nullptr) return 0;
  return qt::CountUserDataType(list, FourCharCodeFromString(udType));
}

bool GetUserDataItem(xolm::ObjectRef self, xolm::StringRef udType, int32_t index,
                     xolm::StringRef* value) noexcept {
  const UserData list = ListOf(self);
  if (list == nullptr) return false;
  const OSType type = FourCharCodeFromString(udType);
  return ReadInto(value, [&](Handle block) { return qt::GetUserData(list, block, type, index); });
}

void AddUserDataItem(xolm::ObjectRef self, xolm::StringRef udType, xolm::StringRef value) noexcept {
  const UserData list = ListOf(self);
  if (list == nullptr) return;
  Handle block = HandleOfBytes(value);
  if (block == nullptr) return;
  qt::AddUserData(list, block, FourCharCodeFromString(udType));
  qt::DisposeHandle(block);
}

void RemoveUserDataItem(xolm::ObjectRef self, xolm::StringRef udType, int32_t index) noexcept {
  const UserData list = ListOf(self);
  if (list == nullptr) return;
  qt::RemoveUserData(list, FourCharCodeFromString(udType), index);
}

bool GetUserDataTextItem(xolm::ObjectRef self, xolm::StringRef udType, int32_t index,
                         xolm::StringRef* value, int32_t region) noexcept {
  const UserData list = ListOf(self);
  if (list == nullptr) return false;
  const OSType type = FourCharCodeFromString(udType);
  const auto tag = static_cast<int16_t>(region);
  return ReadInto(value, [&](Handle block) {
    return qt::GetUserDataText(list, block, type, index, tag);
  });
}

void SetUserDataTextItem(xolm::ObjectRef self, xolm::StringRef udType, int32_t index,
                         xolm::StringRef value, int32_t region) noexcept {
  const UserData list = ListOf(self);
  if (list == nullptr) return;
  Handle block = HandleOfBytes(value);
  if (block == nullptr) return;
  qt::AddUserDataText(list, block, FourCharCodeFromString(udType), index,
                      static_cast<int16_t>(region));
  qt::DisposeHandle(block);
}

}  // namespace kinetar
