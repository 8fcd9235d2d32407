// User data lists: items of four-char-code types, counted per type from 1. GetUserData and
// AddUserData move an item's bytes exactly as they are, whatever its type. The text routines
// read and set one text per region code in the item's bytes taken as text entries
// ({u16 length, u16 region, text}..., the form of international text items, types whose first
// byte is 0xA9); a text longer than an entry can hold (65,535 bytes) is refused with paramErr.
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
