// User data lists: items of four-char-code types, counted per type from 1. International text
// items (types whose first byte is 0xA9) hold one text per region code. Reading such an item
// with GetUserData gives its entries in the file's form ({u16 length, u16 region, text}...);
// adding one with AddUserData takes bytes of that form, or, when the bytes are not of that form,
// stores them as the item's text for region 0.
#pragma once

#include "qtlayer/dispatch.h"

namespace qtl {

UserData QTL_CALL NewUserData() noexcept;
OSErr QTL_CALL DisposeUserData(UserData theUserData) noexcept;
int16_t QTL_CALL CountUserDataType(UserData theUserData, OSType udType) noexcept;
OSType QTL_CALL GetNextUserDataType(UserData theUserData, OSType udType) noexcept;
OSErr QTL_CALL GetUserData(UserData theUserData, Handle data, OSType udType, int32_t index) noexcept;
OSErr QTL_CALL AddUserData(UserData theUserData, Handle data, OSType udType) noexcept;
OSErr QTL_CALL RemoveUserData(UserData theUserData, OSType udType, int32_t index) noexcept;
OSErr QTL_CALL GetUserDataText(UserData theUserData, Handle data, OSType udType, int32_t index,
                               int16_t itlRegionTag) noexcept;
OSErr QTL_CALL AddUserDataText(UserData theUserData, Handle data, OSType udType, int32_t index,
                               int16_t itlRegionTag) noexcept;
OSErr QTL_CALL RemoveUserDataText(UserData theUserData, OSType udType, int32_t index,
                                  int16_t itlRegionTag) noexcept;

}  // namespace qtl
