// A QuickTime Image file: an 'idsc' atom with the 86-byte image description of the picture,
// then an 'idat' atom with its compressed bytes (PNG, so the file keeps every pixel).
#include <cstring>

#include "qtlayer/movies/atoms.h"
#include "qtlayer/codecs/image_encoders.h"
#include "qtlayer/movies/sample_descriptions.h"

namespace qtl {
namespace {

constexpr uint32_t kLosslessQuality = 0x400;
constexpr int16_t kDepth = 24;

ImageDescription DescriptionOf(const ImageView& image, size_t dataSize) {
  ImageDescription d{};
  d.idSize = sizeof(ImageDescription);
  d.cType = QTL_FOUR_CC('p', 'n', 'g', ' ');
  d.vendor = QTL_FOUR_CC('a', 'p', 'p', 'l');
  d.spatialQuality = kLosslessQuality;
  d.width = static_cast<int16_t>(image.width);
  d.height = static_cast<int16_t>(image.height);
  d.hRes = d.vRes = 72 << 16;
  d.dataSize = static_cast<int32_t>(dataSize);
  d.frameCount = 1;
  static constexpr char kName[] = "PNG";
  d.name[0] = sizeof kName - 1;
  std::memcpy(d.name + 1, kName, sizeof kName - 1);
  d.depth = kDepth;
  d.clutID = -1;
  return d;
}

}  // namespace

bool EncodeQuickTimeImage(const ImageView& image, ImageBytes& out) {
  if (image.width > 0x7FFF || image.height > 0x7FFF) return false;
  ImageBytes png;
  if (!EncodePng(image, png) || png.size() > INT32_MAX - 16) return false;
  const ImageDescription native = DescriptionOf(image, png.size());
  const std::vector<uint8_t> description =
      DescriptionToFileOrder(VideoMediaType, reinterpret_cast<const uint8_t*>(&native), sizeof native);
  AtomWriter atoms;
  size_t atom = atoms.Begin(QTL_FOUR_CC('i', 'd', 's', 'c'));
  atoms.Bytes(description.data(), description.size());
  atoms.End(atom);
  atom = atoms.Begin(QTL_FOUR_CC('i', 'd', 'a', 't'));
  atoms.Bytes(png.data(), png.size());
  atoms.End(atom);
  out = std::move(atoms.Result());
  return true;
}

}  // namespace qtl
