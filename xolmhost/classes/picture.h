// The Picture host class: 32-bit pixels of the picture's own size, offered to plug-ins through
// lockPictureDescription in the kind the picture says (1: a picture handle of the media library,
// 4: an offscreen world of it, 5: a device-independent bitmap in one of its handles; any other
// kind has no data). Every lock is counted: an unlock without a lock is a fault, and a picture
// still locked shows in the accounting report like a leak.
//
// Also the services XOLMBuildPictureFromGWorld (a new picture the caller owns, from a world whose
// pixels are locked) and XOLMBuildPictureFromDIB (a picture with no reference yet: the caller
// locks it once; the bitmap stays the caller's), and for scripts New Picture(width, height),
// Width, Height, Pixel(x, y), Kind, Save(folderItem) and FolderItem.OpenAsPicture.
#pragma once

#include <cstdint>
#include <string>

namespace xolmhost {

class Host;
class Object;

void InstallPicture(Host& host);

// A new white picture (kind 5); throws HostError for a size below 1 or too large.
Object NewPicture(Host& host, int32_t width, int32_t height);
// Pixel access for tests: 0x00RRGGBB; throws HostError outside the picture.
uint32_t PicturePixel(const Object& picture, int32_t x, int32_t y);
void SetPicturePixel(const Object& picture, int32_t x, int32_t y, uint32_t rgb);
int32_t PictureWidth(const Object& picture);
int32_t PictureHeight(const Object& picture);
// How many picture descriptions of the picture are locked now.
int32_t PictureDescriptionLocks(const Object& picture);

}  // namespace xolmhost
