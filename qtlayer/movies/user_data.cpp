#include "qtlayer/movies/user_data.h"

#include <algorithm>

#include "qtlayer/core/errors.h"
#include "qtlayer/core/handles.h"
#include "qtlayer/movies/objects.h"
#include "qtlayer/movies/text_entries.h"

namespace qtl {
namespace {

// The item of `type` at `index` (from 1), or null.
UserDataItem* ItemAt(UserDataList& list, OSType type, int32_t index) {
  if (index < 1) return nullptr;
  for (UserDataItem& item : list.items)
    if (item.type == type && --index == 0) return &item;
  return nullptr;
}

int64_t CountOf(const UserDataList& list, OSType type) {
  return std::count_if(list.items.begin(), list.items.end(),
                       [&](const UserDataItem& item) { return item.type == type; });
}

// The handle's bytes, which must be readable.
std::vector<uint8_t> BytesOf(Handle data) {
  const Size size = GetHandleSize(data);
  const auto* begin = reinterpret_cast<const uint8_t*>(*data);
  return std::vector<uint8_t>(begin, begin + size);
}

// The text entries of an item; writing them back replaces the item's bytes, which happens only
// when a program sets or removes one of its texts.
std::vector<TextEntry> TextsOf(const UserDataItem& item) {
  return DecodeTextEntries(item.bytes.data(), item.bytes.size());
}

void SetTexts(UserDataItem& item, const std::vector<TextEntry>& texts) {
  item.bytes = EncodeTextEntries(texts);
}

// The entry for a region (the low 16 bits of the tag), or texts.end().
std::vector<TextEntry>::iterator FindRegion(std::vector<TextEntry>& texts, int16_t regionTag) {
  const auto region = static_cast<uint16_t>(regionTag);
  return std::find_if(texts.begin(), texts.end(),
                      [&](const TextEntry& entry) { return entry.regionCode == region; });
}

// The list of a routine that moves an item's bytes through `data`; null (the error set) when the
// list or the handle is refused.
QTLUserData* ListAndHandle(UserData theUserData, Handle data) {
  QTLUserData* userData = UserDataOf(theUserData);
  if (userData != nullptr && !IsLiveHandle(data)) {
    SetMoviesError(nilHandleErr);
    return nullptr;
  }
  return userData;
}

}  // namespace

UserData NewUserData() noexcept {
  return Guarded<UserData>(nullptr, [] {
    auto userData = std::make_unique<QTLUserData>();
    userData->own = std::make_unique<UserDataList>();
    userData->list = userData->own.get();
    RegisterUserData(userData.get());
    SetMoviesError(noErr);
    return userData.release();
  });
}

OSErr DisposeUserData(UserData theUserData) noexcept {
  QTLUserData* userData = UserDataOf(theUserData);
  if (userData == nullptr) return GetMoviesError();
  // Lists of movies and tracks go with their owner.
  if (!userData->own) return Fail(paramErr);
  UnregisterUserData(userData);
  delete userData;
  return Succeed();
}

int16_t CountUserDataType(UserData theUserData, OSType udType) noexcept {
  QTLUserData* userData = UserDataOf(theUserData);
  if (userData == nullptr) return 0;
  SetMoviesError(noErr);
  return static_cast<int16_t>(std::min<int64_t>(CountOf(*userData->list, udType), INT16_MAX));
}

OSType GetNextUserDataType(UserData theUserData, OSType udType) noexcept {
  QTLUserData* userData = UserDataOf(theUserData);
  if (userData == nullptr) return 0;
  SetMoviesError(noErr);
  const auto& items = userData->list->items;
  auto it = items.begin();
  if (udType != 0) {
    // Types in order of their first item; continue after the first item of udType.
    it = std::find_if(items.begin(), items.end(), [&](const UserDataItem& item) { return item.type == udType; });
    if (it == items.end()) return 0;
    ++it;
  }
  for (; it != items.end(); ++it) {
    const OSType type = it->type;
    const bool seenBefore = std::any_of(items.begin(), it, [&](const UserDataItem& item) { return item.type == type; });
    if (!seenBefore) return type;
  }
  return 0;
}

OSErr GetUserData(UserData theUserData, Handle data, OSType udType, int32_t index) noexcept {
  QTLUserData* userData = ListAndHandle(theUserData, data);
  if (userData == nullptr) return GetMoviesError();
  return Guarded<OSErr>(memFullErr, [&] {
    const UserDataItem* item = ItemAt(*userData->list, udType, index);
    if (item == nullptr) return Fail(userDataItemNotFound);
    if (!AssignHandle(data, item->bytes.data(), item->bytes.size())) return Fail(memFullErr);
    return Succeed();
  });
}

OSErr AddUserData(UserData theUserData, Handle data, OSType udType) noexcept {
  QTLUserData* userData = ListAndHandle(theUserData, data);
  if (userData == nullptr) return GetMoviesError();
  return Guarded<OSErr>(memFullErr, [&] {
    userData->list->items.push_back(UserDataItem{udType, BytesOf(data)});
    return Succeed();
  });
}

OSErr RemoveUserData(UserData theUserData, OSType udType, int32_t index) noexcept {
  QTLUserData* userData = UserDataOf(theUserData);
  if (userData == nullptr) return GetMoviesError();
  UserDataItem* item = ItemAt(*userData->list, udType, index);
  if (item == nullptr) return Fail(userDataItemNotFound);
  auto& items = userData->list->items;
  items.erase(items.begin() + (item - items.data()));
  return Succeed();
}

OSErr GetUserDataText(UserData theUserData, Handle data, OSType udType, int32_t index,
                      int16_t itlRegionTag) noexcept {
  QTLUserData* userData = ListAndHandle(theUserData, data);
  if (userData == nullptr) return GetMoviesError();
  return Guarded<OSErr>(memFullErr, [&] {
    const UserDataItem* item = ItemAt(*userData->list, udType, index);
    if (item == nullptr) return Fail(userDataItemNotFound);
    std::vector<TextEntry> texts = TextsOf(*item);
    const auto it = FindRegion(texts, itlRegionTag);
    if (it == texts.end()) return Fail(userDataItemNotFound);
    if (!AssignHandle(data, it->text.data(), it->text.size())) return Fail(memFullErr);
    return Succeed();
  });
}

OSErr AddUserDataText(UserData theUserData, Handle data, OSType udType, int32_t index,
                      int16_t itlRegionTag) noexcept {
  QTLUserData* userData = ListAndHandle(theUserData, data);
  if (userData == nullptr) return GetMoviesError();
  return Guarded<OSErr>(memFullErr, [&] {
    UserDataList& list = *userData->list;
    const std::vector<uint8_t> bytes = BytesOf(data);
    // An entry's length field is 16 bits: a longer text is refused, never cut.
    if (bytes.size() > kMaxTextEntryLength) return Fail(paramErr);
    UserDataItem* item = ItemAt(list, udType, index);
    if (item == nullptr) {
      if (index != CountOf(list, udType) + 1) return Fail(userDataItemNotFound);
      list.items.push_back(UserDataItem{udType, {}});
      item = &list.items.back();
    }
    std::vector<TextEntry> texts = TextsOf(*item);
    const auto it = FindRegion(texts, itlRegionTag);
    std::string text(bytes.begin(), bytes.end());
    if (it != texts.end()) it->text = std::move(text);
    else texts.push_back({static_cast<uint16_t>(itlRegionTag), std::move(text)});
    SetTexts(*item, texts);
    return Succeed();
  });
}

OSErr RemoveUserDataText(UserData theUserData, OSType udType, int32_t index,
                         int16_t itlRegionTag) noexcept {
  QTLUserData* userData = UserDataOf(theUserData);
  if (userData == nullptr) return GetMoviesError();
  return Guarded<OSErr>(memFullErr, [&] {
    UserDataItem* item = ItemAt(*userData->list, udType, index);
    if (item == nullptr) return Fail(userDataItemNotFound);
    std::vector<TextEntry> texts = TextsOf(*item);
    const auto it = FindRegion(texts, itlRegionTag);
    if (it == texts.end()) return Fail(userDataItemNotFound);
    texts.erase(it);
    if (texts.empty()) {
      auto& items = userData->list->items;
      items.erase(items.begin() + (item - items.data()));
    } else {
      SetTexts(*item, texts);
    }
    return Succeed();
  });
}

}  // namespace qtl
